// The window record and the window's behaviour that is the same on every windowing system:
// the settings, the size rule, the display scale, the pointer gestures (client input, the
// zoom and pan drags), file drops and the caption strip's model (caption.h). A back end
// (platform/sdl, platform/win32) makes the native window, turns native events into calls
// here and paints; nothing above the platform layer includes this: there a window_s is only
// ever a handle.
#pragma once
#include <cstdint>

#include "platform/caption.h"
#include "platform/window.h"

// What the back end keeps for a window (native window, GL context, ...): its own record.
struct window_native_s;

// Allocated zero-filled by window_core_create, freed only by window_core_destroy.
struct window_s {
  draw_s* drawing;          // made after the GL context is current; handed to every callback
  char title[128];          // caption text (UTF-8), at most 127 bytes
  ui_s* ui;                 // receives the translated input; set by the client, not owned
  window_native_s* native;  // the back end's part
  float scale;              // the display's scale: 1 at 96 dots per inch, 2 at 192
  int32_t width, height;    // drawing size in pixels: outer width + 1, client height + 1
  window_draw_fn draw;
  void* draw_user;
  window_drop_fn drop;
  void* drop_user;
  int32_t drag;             // pointer drag: 0 none, 1 zoom drag, 2 pan drag
  float last_x, last_y;     // client position (widget units) where the current drag last acted
  uint32_t client_buttons;  // pointer buttons held since a press in the client area (bits)
  int32_t cursor;           // UI_CURSOR_*: the pointer's shape over the client area
  caption_s caption;
  int32_t drop_count;  // names gathered so far by a drop in progress
  char** drop_names;
};

// Sets what window_error tells (a copy of text), or clears it with null.
void window_error_set(const char* text);
// Sets it from a format, as printf does.
void window_error_format(const char* format, ...);

// ---- Records ---------------------------------------------------------------------------
// A record for a width × height window at scale 1, with nothing native in it yet.
window_s* window_core_create(int width, int height);
// Frees what a drop in progress gathered and the record (not the native part).
void window_core_destroy(window_s* window);
// Copies the first 127 bytes of text, never ending inside a UTF-8 sequence.
void window_core_title(window_s* window, const char* text);

// ---- Size and scale --------------------------------------------------------------------
// Smallest outer size a user can drag the window to at the scale.
void window_min_size(float scale, int32_t* width, int32_t* height);
// The outer size is now outer_width × outer_height pixels: the drawing size and the caption
// layout follow it.
void window_core_resized(window_s* window, int outer_width, int outer_height);
// The display's scale is now scale (clamped to 1 … 4); the caption is laid out again for
// the window's outer width.
void window_core_set_scale(window_s* window, float scale, int outer_width);
// The draw callback with the drawing size in widget units (pixels / scale, rounded up) and
// the scale as its pixel ratio.
void window_core_draw(window_s* window);

// ---- Pointer ---------------------------------------------------------------------------
// Pointer events of the client area, in pixels from the client's top-left corner (the
// caption strip's bottom edge); widgets get them in their units (pixels / scale). A press
// with Ctrl, or of the middle button, starts a drag (1 zoom: Ctrl with any button; 2 pan:
// the middle button alone) instead of reaching the widgets.
void window_core_pointer_down(window_s* window, int x, int y, int32_t button, int32_t mods);
// True when no button pressed in the client area is held any more.
bool window_core_pointer_up(window_s* window, int x, int y, int32_t button, int32_t mods);
// Drag 2 pans by the movement since the last move; drag 1 zooms by the horizontal movement
// / 100, anchored where the drag last acted (vertical movement alone does nothing).
// True when the pointer's shape changed (the back end then shows window->cursor).
bool window_core_pointer_move(window_s* window, int x, int y, int32_t mods);
void window_core_wheel(window_s* window, int x, int y, float amount);
// The pointer's shape over the client area from now on (UI_CURSOR_*): true when it changed,
// and the back end then shows it. The core never calls the back end: it only keeps the shape.
bool window_core_set_cursor(window_s* window, int32_t cursor);
// Each back end's: shows the shape while the pointer is over the client area.
void window_native_cursor(window_s* window, int32_t cursor);

// ---- Drops -----------------------------------------------------------------------------
// A drop's names arrive one by one and reach the drop callback in one call, in order.
void window_drop_begin(window_s* window);
void window_drop_add(window_s* window, const char* name);
void window_drop_finish(window_s* window);
