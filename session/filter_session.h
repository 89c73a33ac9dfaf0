// The filter session: the interactive run in a window of its own (reduce, window, live
// simulation, OK or Cancel, enlarge, ordered teardown) and the windowless batch rendering.
#pragma once
#include <cstdint>

#include "image/image.h"

struct image_s;
struct draw_s;
struct window_s;
struct ui_s;
struct values_s;
struct rd_s;

// Process-wide slots of the one run at a time; null between runs.
extern window_s* fs_window;
extern ui_s* fs_ui;
extern values_s* fs_values;
extern rd_s* fs_sim;
extern image_s* fs_result;  // handed back by OK; the caller writes, releases and clears it

// Takes the picture over; true when the window's loop ended with OK. parent may be null.
bool filter_session_run(image_s* picture, int32_t target_width, int32_t target_height,
                        void* parent);
// Takes the picture over; returns the line drawing (a new reference for the caller). progress
// hears the orientation field's share of the work (0 … 1); it may be null.
image_s* filter_batch_run(image_s* picture, progress_fn progress, void* user);

// Window callbacks and button actions.
void filter_session_build(void* picture, draw_s* drawing);
void filter_session_draw(void* user, draw_s* drawing, int width, int height, float ratio);
void filter_session_ok(void* user);
void filter_session_cancel(void* user);
void filter_session_teardown();
