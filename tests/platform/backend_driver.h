// How the window behaviour suite (window_behaviour_test.cpp) drives a back end: each back
// end's test file (window_sdl_test.cpp, window_win32_test.cpp) implements these with native
// events or messages, sent or queued as the windowing system would, and reads the state back.
// Points are window pixels (the outer window's top-left corner is (0, 0)).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/caption.h"
#include "platform/window_core.h"

// Makes a window of width × height widget units on a display of the scale (1 or 2), as big
// on the display as the same window at 1; null with window_error telling why.
window_s* driver_create(int width, int height, float scale);
// Why this display cannot show the caption strip as painted, or null when it can.
const char* driver_strip_unreadable();
// Drops every event queued so far.
void driver_discard();

// What the windowing system answers for the point.
caption_region driver_hit(window_s* window, int x, int y);
// A pointer event at (x, y) with modifier bits; button is a widget button (BUTTON_LEFT …).
// The system decides whether the frame or the client gets it, as for real input.
enum driver_pointer_kind { DRIVER_MOVE, DRIVER_DOWN, DRIVER_UP };
void driver_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x, int y,
                    int32_t mods);
// The same, queued for the modal loop instead of handled at once.
void driver_queue_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x, int y);
// The pointer left the window.
void driver_leave(window_s* window);
// A wheel turned by notches (fractions for high-resolution wheels) with the pointer at (x, y).
void driver_wheel(window_s* window, int x, int y, float notches);
// Files dropped on the window, in order.
void driver_drop(window_s* window, const std::vector<std::string>& names);

// A key press queued for the modal loop: a letter or digit ('A', '1') or End (35).
void driver_queue_key(window_s* window, int32_t key);
// The first key press still queued (its letter, digit or 35), or 0 when none is.
int32_t driver_queued_key(window_s* window);
// A quit request and the window's close request, queued.
void driver_queue_quit();
void driver_queue_close(window_s* window);

// Asks the system for outer size width × height pixels and waits until a frame at the new
// size could be drawn.
void driver_resize(window_s* window, int width, int height);
// The window's outer size in pixels.
void driver_outer_size(window_s* window, int* width, int* height);
// Draws a frame (strip included) as when the window is uncovered, without presenting it.
void driver_render(window_s* window);
// A pixel of the frame just drawn as the window shows it (0xAARRGGBB).
uint32_t driver_pixel(window_s* window, int x, int y);
// The pointer shape the system shows over the client area now (UI_CURSOR_*).
int32_t driver_cursor(window_s* window);
// Whether the window is maximized now.
bool driver_maximized(window_s* window);
// Whether the two windows have native windows and GL contexts of their own.
bool driver_apart(window_s* a, window_s* b);

#ifndef _WIN32
// One drop event of SDL's (SDL_DROPBEGIN, SDL_DROPFILE with its file, SDL_DROPCOMPLETE),
// handled at once.
void driver_sdl_drop(window_s* window, uint32_t type, const char* file);
#else
#include <windows.h>
// A drop as the shell hands it over: a DROPFILES header followed by the names, each ended
// by a zero and the list by a second one; wide names (the shell's own form) or ANSI ones (an
// older program's).
HDROP driver_make_drop(const std::vector<std::string>& names, bool wide);
// Sets which of Shift, Ctrl and Alt the thread's key state says are held, as real key
// presses would; posted and sent messages leave that state alone.
void driver_hold_keys(bool shift, bool ctrl, bool alt);
#endif

// A pixel of the GL frame just drawn into the back buffer, at window point (x, y) below the
// caption strip; the back ends' driver_pixel use it for the client area.
uint32_t driver_gl_pixel(window_s* window, int x, int y);
