// The toggle: a ticked or empty box and its label; the click rule is the button's (a press
// and a release on it), so a press dragged off flips nothing.
#include "ui/toggle.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/color.h"
#include "ui/draw.h"

namespace {

// Shows a caller's bool as a box, filled and ticked when true, and flips it on a click or on Space
// while focused. That bool is the only copy of the state: drawing reads it each frame, so a change
// made elsewhere shows without telling the toggle. Both input paths end in toggle_flip, and
// ui_toggle hands its arguments to the handler as a toggle_set_s through ui_add.
constexpr float TOGGLE_BOX = 16.0f;
constexpr float TOGGLE_FONT_SIZE = 15.0f;

struct toggle_s {
  char label[48];
  // Must point to a live bool for as long as the toggle can be drawn or flipped.
  bool* value;
  ui_click_fn on_change;
  void* user;
};

struct toggle_set_s {
  const char* label;
  bool* value;
  ui_click_fn on_change;
  void* user;
};

// Writes the new value before the callback, so on_change already reads the flipped state.
void toggle_flip(toggle_s* t) {
  *t->value = !*t->value;
  if (t->on_change) t->on_change(t->user);
}

void toggle_draw(widget_s* widget, toggle_s* t, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  const float by = std::round((d->h - TOGGLE_BOX) / 2.0f);
  const bool on = *t->value;
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  // The lighter pressed shade shows only while the box is off; when on, the accent colour wins
  // even during a press.
  draw_fill_color(draw, on                           ? theme_accent()
                        : widget_has_capture(widget) ? color_lighten(theme_button(), 0.125f)
                                                     : theme_button());
  draw_rounded_rect(draw, 0.0f, by, TOGGLE_BOX, TOGGLE_BOX, 3.0f, CORNER_ALL);
  if (on) {
    draw_font(draw, "icon", 14.0f);
    draw_fill_color(draw, theme_label(true));
    draw_text(draw, 1.0f, by + 1.0f, "r");  // check mark
  }
  draw_font(draw, "text", TOGGLE_FONT_SIZE);
  float tw, th;
  draw_text_size(draw, t->label, &tw, &th);
  draw_fill_color(draw, theme_label(false));
  draw_text(draw, TOGGLE_BOX + 8.0f, std::round((d->h - th) / 2.0f), t->label);
}

bool toggle_handler(widget_s* widget, int32_t code, void* data) {
  toggle_s* t = static_cast<toggle_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(toggle_s)); return true;
    case UI_DESTROY:
      free(t);
      widget->data = nullptr;
      return true;
    case UI_SET: {
      const toggle_set_s* set = static_cast<const toggle_set_s*>(data);
      // Copied and cut to 47 characters, so the caller's string need not outlive ui_toggle; null
      // becomes an empty label.
      snprintf(t->label, sizeof t->label, "%s", set->label ? set->label : "");
      t->value = set->value;
      t->on_change = set->on_change;
      t->user = set->user;
      return true;
    }
    case UI_KEY_DOWN: {
      const ui_key_s* key = static_cast<const ui_key_s*>(data);
      if (widget->ui->focus != widget || key->key != UI_KEY_SPACE) return false;
      toggle_flip(t);
      return true;
    }
    case UI_DOWN: widget_capture(widget); return true;
    case UI_MOVE: return true;
    case UI_UP:
      // The capture brings the release here wherever it happens. On a toggle 200 wide, a release
      // at x = 199 within its height flips it, and one at x = 200 only ends the capture.
      if (widget_click_ends(widget, static_cast<const ui_pointer_s*>(data))) toggle_flip(t);
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      m->h = UI_TOGGLE_HEIGHT;
      return true;
    }
    case UI_DRAW: toggle_draw(widget, t, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_toggle(ui_s* ui, const char* label, bool* value, ui_click_fn on_change, void* user) {
  toggle_set_s set = {label, value, on_change, user};
  widget_s* made = ui_add(ui, toggle_handler, &set);
  made->focusable = true;
  return made;
}
