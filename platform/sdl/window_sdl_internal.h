// The SDL back end's window record, shared by its window code (window_sdl.cpp) and its input
// translation (input_sdl.cpp), and read by the back end's own tests. Nothing above the
// platform layer includes it: there a window_s is only ever a handle.
#pragma once
#include <cstdint>

#include <SDL.h>

#include "platform/window.h"

// Allocated zero-filled by window_create, freed only by window_destroy.
struct window_s {
  draw_s* drawing;        // made after the GL context is current; handed to every callback
  char title[128];        // caption text, at most 127 characters
  ui_s* ui;               // receives the translated input; set by the client, not owned
  SDL_GLContext gl;       // the GL 3.2 core context
  SDL_Window* native;     // the native window
  int32_t width, height;  // drawing size: outer width + 1, outer height − 23
  int32_t ratio;          // pixel ratio, always 1
  window_draw_fn draw;
  void* draw_user;
  window_drop_fn drop;
  void* drop_user;
  int32_t drag;             // pointer drag: 0 none, 1 zoom drag, 2 pan drag
  int32_t last_x, last_y;   // client position where the current drag last acted
  float buttons[3][4];      // caption buttons (x, y, w, h), window pixels; set when painted
  int32_t hover;            // caption button under the pointer, or WINDOW_NO_BUTTON
  int32_t pressed;          // caption button the left button went down on, or WINDOW_NO_BUTTON
  uint32_t native_id;       // SDL's id of the window, to match its events
  uint32_t client_buttons;  // pointer buttons held since a press in the client area (bits)
  int32_t drop_count;       // names gathered so far by a drop in progress
  char** drop_names;
  int32_t text_font;          // caption face on the drawing context; -1 until looked up
  unsigned char* font_bytes;  // the caption face's bytes when the window registered it itself
};

// Sets what window_error tells (a copy of text), or clears it with null.
void window_error_set(const char* text);
