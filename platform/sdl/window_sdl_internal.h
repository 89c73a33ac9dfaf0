// The SDL back end's part of a window (window_core.h holds the rest), shared by its window
// code (window_sdl.cpp) and its input translation (input_sdl.cpp), and read by the back
// end's own tests.
#pragma once
#include <cmath>
#include <cstdint>

#include <SDL.h>

#include "platform/window_core.h"

struct window_native_s {
  SDL_GLContext gl;           // the GL 3.2 core context
  SDL_Window* window;         // the native window
  uint32_t id;                // SDL's id of the window, to match its events
  float pixels_per_point;     // drawable pixels per unit of SDL's window coordinates
  int32_t text_font;          // caption face on the drawing context; -1 until looked up
  unsigned char* font_bytes;  // the caption face's bytes when the window registered it itself
  SDL_Cursor* resize_cursor;  // made the first time a widget asks for it; null before
};

// The window's outer size in pixels.
inline void window_sdl_outer_size(const window_s* window, int* width, int* height) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window->native->window, &w, &h);
  const float ppp = window->native->pixels_per_point;
  *width = static_cast<int>(std::lround(static_cast<float>(w) * ppp));
  *height = static_cast<int>(std::lround(static_cast<float>(h) * ppp));
}
// The scale for the display the window is on (window_sdl_pick_scale from what the display
// tells), and how many drawable pixels SDL gives per unit of its window coordinates.
float window_sdl_display_scale(SDL_Window* native, float* pixels_per_point);
// The display's scale for a drawable-to-window ratio, a GDK_SCALE value (null when unset),
// an Xft.dpi value (0 when unset) and the display's horizontal dots per inch (0 when
// unknown): the ratio when above 1 (the windowing system scales for us), else GDK_SCALE
// when it is a whole number from 1 on, else Xft.dpi / 96, else the display's dots per inch /
// 96, each rounded down to a quarter and never below 1.
float window_sdl_pick_scale(float ratio, const char* gdk_scale, float xft_dpi, float display_dpi);
