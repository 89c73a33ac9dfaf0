// window_s: the program's one top-level window: a GL 3.2 core context, a caption strip it
// draws itself, the drawing context, and a modal loop that redraws continuously until it is
// ended with a code. The windowing layer behind it lives in one back-end file.
#pragma once
#include <cstdint>

struct draw_s;
struct ui_s;

// ---- Callbacks -------------------------------------------------------------------------
// Once per frame, with the drawing size and the pixel ratio.
using window_draw_fn = void (*)(void* user, draw_s* drawing, int width, int height, float ratio);
// Once, from window_init, before the first frame.
using window_init_fn = void (*)(void* user, draw_s* drawing);
// Files dropped on the window; the names and the array belong to the window and go after
// the call returns.
using window_drop_fn = void (*)(void* user, int count, char** names);

// Height of the self-drawn caption strip at the top of the window, in pixels.
constexpr int WINDOW_CAPTION_HEIGHT = 24;
// Smallest outer size a user can drag the window to.
constexpr int WINDOW_MIN_WIDTH = 600;
constexpr int WINDOW_MIN_HEIGHT = 450;
// "None" for hover and pressed: the caption buttons are 0 minimize, 1 maximize, 2 close.
constexpr int32_t WINDOW_NO_BUTTON = 3;

// ---- Record ----------------------------------------------------------------------------
// Allocated zero-filled by window_create, freed only by window_destroy.
struct window_s {
  draw_s* drawing;          // made after the GL context is current; handed to every callback
  char title[128];          // caption text, at most 127 characters
  ui_s* ui;                 // receives the translated input; set by the client, not owned
  void* tablet;             // pen tablet context; always null on back ends without one
  void* gl;                 // the GL 3.2 core context
  void* native;             // the native window
  int32_t width, height;    // drawing size: outer width + 1, outer height − 23
  int32_t ratio;            // pixel ratio, always 1
  window_draw_fn draw;
  void* draw_user;
  window_drop_fn drop;
  void* drop_user;
  int32_t drag;             // pointer drag: 0 none, 1 zoom drag, 2 pan drag
  int32_t last_x, last_y;   // client position where the current drag last acted
  float buttons[3][4];      // caption buttons (x, y, w, h), window pixels; set when painted
  int32_t hover;            // caption button under the pointer, or WINDOW_NO_BUTTON
  int32_t pressed;          // caption button the left button went down on, or WINDOW_NO_BUTTON

  // Back-end state.
  uint32_t native_id;       // the windowing layer's id of the window, to match its events
  uint32_t client_buttons;  // pointer buttons held since a press in the client area (bits)
  int32_t drop_count;       // names gathered so far by a drop in progress
  char** drop_names;
  int32_t text_font;        // caption face on the drawing context; -1 until looked up
  unsigned char* font_bytes;  // the caption face's bytes when the window registered it itself
};

// ---- Records ---------------------------------------------------------------------------
// Creates and shows a width × height window (outer size) with its GL context and drawing
// context. Null when the display, the window or a GL 3.2 core context cannot be had; what
// was made is released again, and window_error tells why.
window_s* window_create(int width, int height);
// Releases the drawing context, the GL context and the native window, then the record.
// Null is fine.
void window_destroy(window_s* window);
// Why the last window_create failed, or null after a success.
const char* window_error();

// ---- Settings --------------------------------------------------------------------------
// Keeps the first 127 characters; the caption shows it from the next frame on.
void window_set_title(window_s* window, const char* text);
void window_set_draw(window_s* window, window_draw_fn draw, void* user);
void window_set_drop(window_s* window, window_drop_fn drop, void* user);
void window_set_ui(window_s* window, ui_s* ui);
draw_s* window_drawing(window_s* window);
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
