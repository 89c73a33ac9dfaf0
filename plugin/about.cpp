// The about box: the platform's message box, drawn with the drawing context, showing the
// module's about text until Enter, Escape or a left click ends it.
#include "plugin/about.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "base/resource.h"
#include "platform/window.h"
#include "plugin/resources.h"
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

// What the box's callbacks share: the text, and the face's bytes, which must outlive the
// drawing context that reads them.
struct about_box_s {
  std::vector<std::string> lines;
  unsigned char* font = nullptr;
};

void about_init(void* user, draw_s* draw) {
  auto* box = static_cast<about_box_s*>(user);
  uint32_t font_size = 0;
  box->font = resource_load("RobotoLight", &font_size);
  if (box->font) draw_add_text_font(draw, font_size, box->font);
}

void about_draw(void* user, draw_s* draw, int w, int h, float ratio) {
  const auto* box = static_cast<const about_box_s*>(user);
  draw_begin(draw, w, h, ratio);
  draw_clear(draw, theme_background());
  draw_font(draw, "text", ABOUT_FONT_SIZE);
  draw_fill_color(draw, theme_label(false));
  float width = 0.0f, line_height = 0.0f;
  draw_text_size(draw, "Vornix", &width, &line_height);
  if (line_height <= 0.0f) line_height = ABOUT_FONT_SIZE;
  float y = ABOUT_TEXT_Y;
  for (const std::string& line : box->lines) {
    if (!line.empty()) draw_text(draw, ABOUT_TEXT_X, y, line.c_str());
    y += line_height;
  }
  draw_end(draw);
}

// Our host has no main window to own the box (platformData's hwnd is null): it is placed
// over the whole screen, as for an ownerless dialog. The caption buttons of a decorated
// window are as wide as its caption is high.
void about_place(void*, window_place_s* place) {
  about_position({place->screen_x, place->screen_y, place->screen_w, place->screen_h},
                 place->outer_w, place->outer_h, place->screen_w, place->screen_h, place->caption,
                 false, &place->x, &place->y);
}

}  // namespace

bool about_show(about_record_s* about) {
  (void)about;
  about_box_s box;
  box.lines = about_lines();
  window_box_s layout = {ABOUT_WIDTH, ABOUT_HEIGHT, about_init, about_draw, about_place, &box};
  window_box_result shown = window_box_show(layout);
  std::free(box.font);
  if (shown == WINDOW_BOX_NO_DISPLAY) {
    std::fprintf(stderr, "The about box needs a display: %s\n", window_error());
    return false;
  }
  if (shown == WINDOW_BOX_NO_GL) {
    std::fprintf(stderr, "The about box needs a display with OpenGL 3.2: %s\n", window_error());
    return false;
  }
  return true;
}
