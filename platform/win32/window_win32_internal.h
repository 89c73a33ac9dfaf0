// The Win32 back end's window record, shared by its window procedure and frames
// (window_win32.cpp), caption strip (caption_win32.cpp), input translation (input_win32.cpp)
// and pen tablet (tablet_win32.cpp), and read by the back end's own tests. Nothing above the
// platform layer includes it: there a window_s is only ever a handle.
#pragma once
#include <cstdint>

#include <windows.h>
// The system's hot-key modifier names would hide the widgets' modifier bits of the same names.
#undef MOD_ALT
#undef MOD_SHIFT

#include "platform/win32/tablet_win32.h"
#include "platform/window.h"

// The private message that window_end posts: the first parameter carries the code.
constexpr UINT WINDOW_END_MESSAGE = WM_APP + 0x13A;

// Allocated zero-filled by window_create, freed only by window_destroy.
struct window_s {
  draw_s* drawing;        // made after the GL context is current; handed to every callback
  char title[128];        // caption text (UTF-8), at most 127 bytes
  ui_s* ui;               // receives the translated input; set by the client, not owned
  HCTX tablet;            // the window's pen tablet context, or null without a tablet
  HDC dc;                 // the window's own device context (the class asks for one)
  HGLRC gl;               // the GL 3.2 core context
  HWND hwnd;              // the native window
  int32_t width, height;  // drawing size: outer width + 1, outer height − 23
  int32_t ratio;          // pixel ratio, always 1
  window_draw_fn draw;
  void* draw_user;
  window_drop_fn drop;
  void* drop_user;
  int32_t drag;            // pointer drag: 0 none, 1 zoom drag, 2 pan drag
  int32_t last_x, last_y;  // client position where the current drag last acted
  float buttons[3][4];     // caption buttons (x, y, w, h), window pixels; set when painted
  int32_t hover;           // caption button under the pointer, or WINDOW_NO_BUTTON
  int32_t pressed;         // caption button the left button went down on, or WINDOW_NO_BUTTON
};

// Sets what window_error tells (a copy of text), or clears it with null.
void window_error_set(const char* text);
// Registers a window class of the host process; a class of that name left behind by an
// earlier load of this module (whose window procedure is gone with it) is replaced.
bool window_class_register(const WNDCLASSEXW& window_class);
