// The filter session: the interactive run in a window of its own (reduce, window, live
// simulation, OK or Cancel, enlarge, ordered teardown). Like the windowless renders
// (render/render.h) it borrows the picture: the caller keeps its reference and releases it.
#pragma once
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "sim/rd.h"

#include "settings/settings.h"

struct image_s;
struct draw_s;
struct window_s;
struct ui_s;
struct values_s;
struct rd_s;
struct widget_s;

// The key (a virtual-key code, without Ctrl or Alt) that opens and closes the settings panel,
// as its button in the view's corner does: P.
constexpr int32_t FS_PANEL_KEY = 80;

// Longest side of the picture the window works on; larger ones are reduced to it.
constexpr uint32_t FS_REDUCE_LIMIT = 1024;

// What an interactive run hands back.
struct filter_session_result_s {
  bool accepted;     // the window's loop ended with OK
  image_s* picture;  // what OK took, at the target size, with a reference for the caller;
                     // null unless accepted, and null when it could not be enlarged back
  int32_t steps;     // the steps of the pattern OK took; 0 unless accepted
  // How that pattern grew: render_pattern on the same picture with FS_REDUCE_LIMIT and these
  // options (seeded with recipe.seed, params recipe.params, changes as below), then
  // render_colour with settings, gives the same pixels. Zero unless accepted.
  rd_recipe_s recipe;
  std::vector<rd_change_s> changes;  // the shape's changes while it grew, in step order
  // The settings on screen at OK, with the seed the pattern grew from; the settings the run
  // was given when not accepted.
  settings_s settings;
};

// Runs the window on the picture (borrowed) with the settings (checked: a run is not opened
// with settings that settings_check refuses); parent (may be null) stays below it. A run
// without a window (window_error tells why) is a cancel. The accepted picture has been through
// render_colour with the settings at OK, against the picture when it has the target size.
filter_session_result_s filter_session_run(image_s* picture, int32_t target_width,
                                           int32_t target_height, void* parent,
                                           const settings_s& settings);

// For a caller whose OK keeps nothing: the OK button reads label instead, and the view
// shows notice for its first seconds. Null for either keeps the usual (OK, no notice). The
// texts are kept, not copied; runs opened from then on use them.
void filter_session_set_ok(const char* label, const char* notice);

// ---- Parts of a run --------------------------------------------------------------------
// What filter_session_run does step by step, for tests and benchmarks that drive the window
// themselves. A process has one session at a time, and the parts act on it.

// Opens the 640 × 480 window titled "vornix" that draws with filter_session_draw and builds
// the session in it from the picture (borrowed; the session holds its own reference until
// the teardown) with the settings. False when no window could be had (window_error tells why).
bool filter_session_open(image_s* picture, const settings_s& settings = settings_s{});
// The settings of the run: what the simulation was made with and the window shows. Window
// thread only; null without a session.
settings_s* filter_session_settings();
// The session's parts, null without a session; the simulation is also null when it could
// not be made. Window thread only: the run frees them when it ends.
window_s* filter_session_window();
// The settings panel (hidden while closed) and the button that opens it.
widget_s* filter_session_panel();
widget_s* filter_session_panel_button();
ui_s* filter_session_ui();
values_s* filter_session_values();
rd_s* filter_session_rd();
// Completed steps of the run's simulation once prepared, else −1 (also without a run). Any
// thread may ask: the answer is read under the lock the teardown takes before freeing.
int32_t filter_session_steps();
// Hands over the picture OK took (the caller gets the reference); null when there is none.
image_s* filter_session_take_result();
// True when no window, widgets, values, picture, simulation or untaken result are held.
bool filter_session_idle();

// Window callbacks and button actions; user is not used.
void filter_session_draw(void* user, draw_s* drawing, int width, int height, float ratio);
void filter_session_ok(void* user);
void filter_session_cancel(void* user);
// Stops the simulation before its window and GL context go, then releases the widgets, the
// values, the window and a picture nobody took. Also after a run cut short by an exception.
void filter_session_teardown();
