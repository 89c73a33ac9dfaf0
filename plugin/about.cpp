// The about box: an SDL window with a GL 3.2 core context, drawn with the drawing context,
// showing the module's about text until Enter, Escape or a left click ends it.
#include "plugin/about.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/resources.h"
#include "base/resource.h"
#include "ui/draw.h"

namespace {

// 200 × 120 dialog units of an 8-point face: 3/2 pixels across, 13/8 down per unit.
constexpr int ABOUT_WIDTH = 300;
constexpr int ABOUT_HEIGHT = 195;
// The text's control sits at (10, 7) units.
constexpr float ABOUT_TEXT_X = 15.0f;
constexpr float ABOUT_TEXT_Y = 11.0f;
constexpr float ABOUT_FONT_SIZE = 14.0f;

std::vector<std::string> about_lines() {
  // The text control holds at most 255 characters.
  std::string text(about_text());
  if (text.size() > 255) text.resize(255);
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

void about_draw(SDL_Window* window, draw_s* draw, const std::vector<std::string>& lines) {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window, &w, &h);
  draw_begin(draw, w, h, 1);
  draw_clear(draw, theme_background());
  draw_font(draw, "text", ABOUT_FONT_SIZE);
  draw_fill_color(draw, theme_label(false));
  float width = 0.0f, line_height = 0.0f;
  draw_text_size(draw, "Vornix", &width, &line_height);
  if (line_height <= 0.0f) line_height = ABOUT_FONT_SIZE;
  float y = ABOUT_TEXT_Y;
  for (const std::string& line : lines) {
    if (!line.empty()) draw_text(draw, ABOUT_TEXT_X, y, line.c_str());
    y += line_height;
  }
  draw_end(draw);
  SDL_GL_SwapWindow(window);
}

// True for the events that dismiss the box: Enter, Escape, a left press, a close request.
bool about_dismisses(const SDL_Event& e, uint32_t window_id) {
  switch (e.type) {
    case SDL_QUIT:
      return true;
    case SDL_KEYDOWN:
      return e.key.windowID == window_id &&
             (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER ||
              e.key.keysym.sym == SDLK_ESCAPE);
    case SDL_MOUSEBUTTONDOWN:
      return e.button.windowID == window_id && e.button.button == SDL_BUTTON_LEFT;
    case SDL_WINDOWEVENT:
      return e.window.windowID == window_id && e.window.event == SDL_WINDOWEVENT_CLOSE;
    default:
      return false;
  }
}

}  // namespace

bool about_show(about_record_s* about) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "The about box needs a display: %s\n", SDL_GetError());
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  SDL_Window* window =
      SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, ABOUT_WIDTH,
                       ABOUT_HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) {
    std::fprintf(stderr, "The about box needs a display with OpenGL 3.2: %s\n", SDL_GetError());
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_GL_MakeCurrent(window, gl);
  draw_s* draw = draw_new();
  uint32_t font_size = 0;
  unsigned char* font = resource_load("RobotoLight", &font_size);
  if (font) draw_add_text_font(draw, font_size, font);

  // Our host has no main window to own the box (platformData's hwnd is null): it is placed
  // over the whole screen, as for an ownerless dialog. The caption buttons of a decorated
  // window are as wide as its caption is high.
  SDL_Rect screen = {0, 0, 0, 0};
  SDL_GetDisplayBounds(0, &screen);
  (void)about;
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0)
    top = left = bottom = right = 0;
  int outer_w = ABOUT_WIDTH + left + right, outer_h = ABOUT_HEIGHT + top + bottom;
  int32_t x = 0, y = 0;
  about_position({screen.x, screen.y, screen.w, screen.h}, outer_w, outer_h, screen.w, screen.h,
                 top, false, &x, &y);
  SDL_SetWindowPosition(window, x + left, y + top);
  SDL_ShowWindow(window);
  SDL_RaiseWindow(window);

  const std::vector<std::string> lines = about_lines();
  const uint32_t id = SDL_GetWindowID(window);
  bool done = false;
  while (!done) {
    about_draw(window, draw, lines);
    SDL_Event e;
    // Nothing moves in the box: wait for input instead of redrawing continuously.
    if (SDL_WaitEventTimeout(&e, 250)) {
      done = about_dismisses(e, id);
      while (!done && SDL_PollEvent(&e)) done = about_dismisses(e, id);
    }
  }

  draw_free(draw);
  std::free(font);
  SDL_GL_MakeCurrent(window, nullptr);
  SDL_GL_DeleteContext(gl);
  SDL_DestroyWindow(window);
  // A quit request that closed the box is the box's; it must not end the host's session.
  SDL_FlushEvent(SDL_QUIT);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return true;
}
