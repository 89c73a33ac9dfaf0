// The SDL2 + OpenGL back end of window.h's message box.
//
// Implements: a hidden, then shown and raised, fixed-size SDL window with the windowing
// system's frame and its own GL 3.2 core context (depth 24, stencil 8, double buffered) and
// drawing context; placement through the client's callback from display 0's bounds and the
// frame's border sizes (none when the windowing system does not tell them); a loop that waits
// for events (250 ms at most) instead of redrawing continuously; dismissal by Enter, keypad
// Enter, Escape, a left press in the box, a close request of the box or a quit request, the
// quit request then dropped so it never reaches the caller's loop.
// Does not implement: an owner window (the box is placed over the whole screen, as an
// ownerless dialog is); the caption strip, sizing, input to widgets and file drops of
// window_create's window.
#include <SDL.h>

#include "platform/sdl/window_sdl_internal.h"
#include "ui/draw.h"

namespace {

void window_box_frame(SDL_Window* native, draw_s* drawing, const window_box_s& box, float scale) {
  box.draw(box.user, drawing, box.width, box.height, scale);
  SDL_GL_SwapWindow(native);
}

// True for the events that dismiss the box: Enter, Escape, a left press, a close request.
bool window_box_dismisses(const SDL_Event& e, uint32_t window_id) {
  switch (e.type) {
    case SDL_QUIT: return true;
    case SDL_KEYDOWN:
      return e.key.windowID == window_id &&
             (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
              e.key.keysym.sym == SDLK_ESCAPE);
    case SDL_MOUSEBUTTONDOWN:
      return e.button.windowID == window_id && e.button.button == SDL_BUTTON_LEFT;
    case SDL_WINDOWEVENT:
      return e.window.windowID == window_id && e.window.event == SDL_WINDOWEVENT_CLOSE;
    default: return false;
  }
}

}  // namespace

window_box_result window_box_show(const window_box_s& box) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    window_error_set(SDL_GetError());
    return WINDOW_BOX_NO_DISPLAY;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  SDL_Window* native =
      SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, box.width, box.height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext gl = native ? SDL_GL_CreateContext(native) : nullptr;
  if (!gl) {
    window_error_set(SDL_GetError());
    if (native) SDL_DestroyWindow(native);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return WINDOW_BOX_NO_GL;
  }
  window_error_set(nullptr);
  // As big on the display as at a scale of 1, like the filter's window.
  float ppp = 1.0f;
  const float scale = window_sdl_display_scale(native, &ppp);
  const int width = caption_px(scale / ppp, static_cast<float>(box.width));
  const int height = caption_px(scale / ppp, static_cast<float>(box.height));
  SDL_SetWindowSize(native, width, height);
  SDL_GL_MakeCurrent(native, gl);
  draw_s* drawing = draw_new();
  if (box.init) box.init(box.user, drawing);

  if (box.place) {
    SDL_Rect screen = {0, 0, 0, 0};
    SDL_GetDisplayBounds(0, &screen);
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(native, &top, &left, &bottom, &right) != 0)
      top = left = bottom = right = 0;
    window_place_s place = {
        screen.x, screen.y, screen.w, screen.h, width + left + right, height + top + bottom,
        top,      0,        0};
    box.place(box.user, &place);
    SDL_SetWindowPosition(native, place.x + left, place.y + top);
  }
  SDL_ShowWindow(native);
  SDL_RaiseWindow(native);

  const uint32_t id = SDL_GetWindowID(native);
  bool done = false;
  while (!done) {
    window_box_frame(native, drawing, box, scale);
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, 250)) {
      done = window_box_dismisses(e, id);
      while (!done && SDL_PollEvent(&e)) done = window_box_dismisses(e, id);
    }
  }

  draw_free(drawing);
  SDL_GL_MakeCurrent(native, nullptr);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(native);
  // A quit request that closed the box is the box's; it must not end the caller's session.
  SDL_FlushEvent(SDL_QUIT);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return WINDOW_BOX_SHOWN;
}
