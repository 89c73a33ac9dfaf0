// window_s: the program's one top-level window: a GL 3.2 core context, a caption strip it
// draws itself, the drawing context, and a modal loop that redraws continuously until it is
// ended with a code. Also the display kept open across windows, and a small message box.
// The windowing layer behind them is the back end's business: nothing here names it.
#pragma once
#include <cstdint>

struct draw_s;
struct ui_s;

// ---- Callbacks -------------------------------------------------------------------------
// Once per frame, with the drawing size in widget units and the pixel ratio (the display's
// scale: pixels per widget unit).
using window_draw_fn = void (*)(void* user, draw_s* drawing, int width, int height, float ratio);
// Once, from window_init, before the first frame.
using window_init_fn = void (*)(void* user, draw_s* drawing);
// Files dropped on the window; the names and the array belong to the window and go after
// the call returns.
using window_drop_fn = void (*)(void* user, int count, char** names);

// Height of the self-drawn caption strip at the top of the window, in pixels at a scale of
// 1; the strip, its buttons and text, the minimum size and the hit regions grow with the
// display's scale (window_core.h).
constexpr int WINDOW_CAPTION_HEIGHT = 24;
// Smallest outer size a user can drag the window to, at a scale of 1.
constexpr int WINDOW_MIN_WIDTH = 600;
constexpr int WINDOW_MIN_HEIGHT = 450;
// "None" for hover and pressed: the caption buttons are 0 minimize, 1 maximize, 2 close.
constexpr int32_t WINDOW_NO_BUTTON = 3;

// ---- Records ---------------------------------------------------------------------------
// A handle: what a window holds belongs to the back end, and the operations below are all
// its clients get.
struct window_s;

// Creates and shows a width × height window (outer size) with its GL context and drawing
// context. Null when the display, the window or a GL 3.2 core context cannot be had; what
// was made is released again, and window_error tells why.
window_s* window_create(int width, int height);
// Releases the drawing context, the GL context and the native window, then the record.
// Null is fine.
void window_destroy(window_s* window);
// Why the last window_create, window_display_hold or window_box_show failed, or null after a
// success.
const char* window_error();

// ---- Settings --------------------------------------------------------------------------
// Keeps the first 127 characters; the caption shows it from the next frame on.
void window_set_title(window_s* window, const char* text);
void window_set_draw(window_s* window, window_draw_fn draw, void* user);
void window_set_drop(window_s* window, window_drop_fn drop, void* user);
void window_set_ui(window_s* window, ui_s* ui);
draw_s* window_drawing(window_s* window);
// The widget context window_set_ui gave, or null.
ui_s* window_ui(const window_s* window);
// The drawing size the draw callback gets, in widget units: outer width + 1 and client
// height + 1 (the client area and the row under the caption strip) in pixels, divided by the
// display's scale and rounded up. At a scale of 1: outer width + 1, outer height − 23.
void window_size(const window_s* window, int32_t* width, int32_t* height);
// The window's outer size in pixels, and the height of its caption strip in pixels (both
// grow with the display's scale).
void window_outer_size(const window_s* window, int32_t* width, int32_t* height);
int32_t window_caption_height(const window_s* window);
// Calls init(user, drawing) once, at once.
void window_init(window_s* window, window_init_fn init, void* user);

// ---- Modal loop ------------------------------------------------------------------------
// Runs until window_end or a close request; returns the code (0 for a close request). Takes
// every waiting event without blocking and draws a frame whenever none is left. parent (the
// native window of the caller, or null) stays below this window while the loop runs.
int32_t window_run_modal(window_s* window, void* parent);
// Posts the end event carrying code and returns at once; the loop leaves as soon as it takes
// the event, without handling later events or drawing another frame. Safe from any thread.
void window_end(window_s* window, int32_t code);

// ---- Frames ----------------------------------------------------------------------------
// Draws one frame into the back buffer without presenting it: the draw callback, then the
// caption strip over the top of the window.
void window_render(window_s* window);
// window_render, then presents the frame and waits for the GL to finish.
void window_frame(window_s* window);
// Reads the window's outer size again and sets the drawing size and the GL viewport from it.
void window_resized(window_s* window);
// Makes the window wider by units widget units (narrower when negative), moving it left as
// far as it must to stay inside the screen's work area. False, changing nothing, when the
// window is maximized or the wider window would not fit that area.
bool window_widen(window_s* window, int units);

// ---- Display ---------------------------------------------------------------------------
// Opens the display connection and keeps it open until window_display_release, so windows
// made meanwhile (also by a module loaded into the process) find it as it was: a bare X
// server resets when its last client leaves and refuses connections while it does. With
// check_gl, also makes sure a GL 3.2 core context can be had, on a hidden window that is
// never shown. False, with window_error telling why, when either cannot be had; nothing is
// kept open then.
bool window_display_hold(bool check_gl);
// Gives back what a successful window_display_hold kept open.
void window_display_release();
// Gives back what the back end keeps between windows (the display connection the first
// window keeps, a loaded tablet library), so that none of it, nor any thread it runs, stays
// behind when the module holding it is unloaded; the next window takes them again. Only
// while no window of ours is open.
void window_release_kept();

// ---- Message box -----------------------------------------------------------------------
// Where a box goes: the screen's area, the box's outer size and the height of the frame
// above its client area come in; the outer top-left corner goes out.
struct window_place_s {
  int32_t screen_x, screen_y, screen_w, screen_h;
  int32_t outer_w, outer_h;
  int32_t caption;
  int32_t x, y;
};
using window_place_fn = void (*)(void* user, window_place_s* place);

// A small fixed-size window with the windowing system's own frame, showing what draw paints
// until Enter, Escape, a left click in it or a close request dismisses it.
struct window_box_s {
  int32_t width, height;  // client size in widget units (pixels at a scale of 1)
  window_init_fn init;    // once, before the first frame (fonts)
  window_draw_fn draw;    // after input and every 250 ms: nothing in the box moves
  window_place_fn place;  // null: wherever the windowing system puts it
  void* user;             // for the three callbacks
};

// What window_box_show did.
enum window_box_result : int32_t {
  WINDOW_BOX_SHOWN = 0,       // shown and dismissed
  WINDOW_BOX_NO_DISPLAY = 1,  // no display; window_error tells why
  WINDOW_BOX_NO_GL = 2,       // no window with a GL 3.2 core context; window_error tells why
};

// Shows the box with a GL context and a drawing context of its own, returns once it is
// dismissed. A close request that dismissed it is not left for the caller's loop.
window_box_result window_box_show(const window_box_s& box);
