// The push button: a flat rounded face with a centred caption; a press on it followed by a
// release on it calls its click function.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "image/color.h"
#include "ui/draw.h"
#include "ui/ui.h"

namespace {

constexpr int BUTTON_LABEL_MAX = 64;
constexpr float BUTTON_HEIGHT = 48.0f;
constexpr float BUTTON_FONT_SIZE = 20.0f;
constexpr float BUTTON_RADIUS = 4.0f;
constexpr float BUTTON_ICON_FACE = 32.0f;
constexpr float BUTTON_ICON_SIZE = 18.0f;

struct button_s {
  char label[BUTTON_LABEL_MAX + 1];  // always zero-terminated
  float text_w, text_h;              // caption size at the last measure or draw
  void* user;
  ui_click_fn on_click;
  bool icon;  // the label is a glyph of the icon font, on a square face
};

void button_click_rule(widget_s* widget, button_s* button, const ui_pointer_s* up) {
  if (widget_click_ends(widget, up) && button->on_click) button->on_click(button->user);
}

void button_draw(widget_s* widget, button_s* button, const ui_draw_s* d) {
  const float w = d->w, h = d->h;
  const bool inside =
      0.0f <= d->pointer_x && d->pointer_x < w && 0.0f <= d->pointer_y && d->pointer_y < h;
  // Pressed wins over hovered and lasts while the capture does, wherever the pointer is.
  const bool pressed = widget_has_capture(widget);
  uint32_t face = theme_button();
  if (pressed)
    face = theme_accent();
  else if (inside)
    face = color_lighten(face, 0.125f);

  draw_fill_color(d->draw, face);
  draw_stroke_color(d->draw, color_darken(theme_background(), 0.125f));
  draw_rounded_rect(d->draw, 0.0f, 0.0f, w, h, BUTTON_RADIUS, CORNER_ALL);

  if (button->icon) {
    draw_font(d->draw, "icon", BUTTON_ICON_SIZE);
    draw_text_size(d->draw, button->label, &button->text_w, &button->text_h);
    draw_fill_color(d->draw, theme_label(pressed));
    draw_text(d->draw, std::round((w - button->text_w) / 2.0f),
              std::round((h - button->text_h) / 2.0f), button->label);
    return;
  }
  draw_font(d->draw, "text", BUTTON_FONT_SIZE);
  draw_text_size(d->draw, button->label, &button->text_w, &button->text_h);
  // Sits gap / 2 left of the exact centre, on a whole unit so the glyphs stay crisp.
  const float gap = (h - button->text_h) / 4.0f;
  const float left = std::round((w - (button->text_w + gap)) / 2.0f);
  draw_fill_color(d->draw, theme_label(pressed));
  draw_text(d->draw, left, (h - button->text_h) / 2.0f, button->label);
}

bool button_handler(widget_s* widget, int32_t code, void* data) {
  button_s* button = static_cast<button_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(button_s)); return true;
    case UI_DESTROY:
      free(button);
      widget->data = nullptr;
      return true;
    case UI_SET: {
      const ui_button_set_s* set = static_cast<const ui_button_set_s*>(data);
      button->on_click = set->on_click;
      button->user = set->user;
      strncpy(button->label, set->label ? set->label : "", BUTTON_LABEL_MAX);
      button->label[BUTTON_LABEL_MAX] = '\0';
      return true;
    }
    case UI_DOWN: widget_capture(widget); return true;
    case UI_MOVE: return true;
    case UI_KEY_DOWN:
      // Space clicks the focused button; Enter and Escape keep their dialog meaning.
      if (static_cast<const ui_key_s*>(data)->key != UI_KEY_SPACE) return false;
      if (widget->ui->focus != widget) return false;
      if (button->on_click) button->on_click(button->user);
      return true;
    case UI_ACTIVATE:
      if (button->on_click) button->on_click(button->user);
      return true;
    case UI_UP:
      button_click_rule(widget, button, static_cast<const ui_pointer_s*>(data));
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      if (button->icon) {
        m->w = m->h = BUTTON_ICON_FACE;
        return true;
      }
      draw_font(m->draw, "text", BUTTON_FONT_SIZE);
      draw_text_size(m->draw, button->label, &button->text_w, &button->text_h);
      // As wide as the caption plus, each side, half of what its height falls short of 48.
      const float pad = (BUTTON_HEIGHT - button->text_h) / 2.0f;
      m->w = button->text_w + 2.0f * pad;
      m->h = BUTTON_HEIGHT;
      return true;
    }
    case UI_DRAW: button_draw(widget, button, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_button(ui_s* ui, const char* label, ui_click_fn on_click, void* user) {
  ui_button_set_s set = {label, user, on_click};
  widget_s* made = ui_add(ui, button_handler, &set);
  made->focusable = true;
  return made;
}

widget_s* ui_icon_button(ui_s* ui, const char* glyph, ui_click_fn on_click, void* user) {
  widget_s* button = ui_button(ui, glyph, on_click, user);
  static_cast<button_s*>(button->data)->icon = true;
  return button;
}
