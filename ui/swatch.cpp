// The swatch: the colour on a checker (so alpha shows) beside its label; clicked as a button.
#include "ui/swatch.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/color.h"
#include "ui/draw.h"

namespace {

// Draws a live colour sample and calls a callback on a click, or on Space while focused. ui_swatch
// fills a swatch_s on its own stack and ui_add sends it as UI_SET, where the handler copies it
// whole into the block allocated at UI_CREATE. The colour stays a pointer read at each draw, so a
// change to it shows on the next frame.
constexpr float SWATCH_W = 36.0f;
constexpr float SWATCH_H = 18.0f;
constexpr float SWATCH_FONT_SIZE = 15.0f;

struct swatch_s {
  char label[48];
  // Must stay valid until the swatch is destroyed or ui_swatch_show replaces it; null draws as 0,
  // fully transparent.
  const uint32_t* color;
  ui_click_fn on_open;
  void* user;
};

void swatch_draw(widget_s* widget, swatch_s* s, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  const float by = std::round((d->h - SWATCH_H) / 2.0f);
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_fill_color(draw, 0xffffffffu);
  draw_rect(draw, 0.0f, by, SWATCH_W, SWATCH_H);
  draw_fill_color(draw, 0xffa0a0a0u);
  // Four 9 by 9 grey cells span the 36 units, even ones in the top half, odd ones in the bottom: i
  // = 3 starts at x = 27, 9 below the top.
  for (int i = 0; i < 4; i++)
    draw_rect(draw, static_cast<float>(i) * 9.0f, by + ((i & 1) ? SWATCH_H / 2.0f : 0.0f), 9.0f,
              SWATCH_H / 2.0f);
  draw_fill_color(draw, s->color ? *s->color : 0u);
  draw_stroke_color(draw, widget_has_capture(widget) ? theme_accent() : 0xff202020u);
  draw_rect(draw, 0.0f, by, SWATCH_W, SWATCH_H);
  draw_font(draw, "text", SWATCH_FONT_SIZE);
  float tw, th;
  draw_text_size(draw, s->label, &tw, &th);
  draw_fill_color(draw, theme_label(false));
  draw_text(draw, SWATCH_W + 8.0f, std::round((d->h - th) / 2.0f), s->label);
}

bool swatch_handler(widget_s* widget, int32_t code, void* data) {
  swatch_s* s = static_cast<swatch_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(swatch_s)); return true;
    case UI_DESTROY:
      free(s);
      widget->data = nullptr;
      return true;
    case UI_SET: {
      const swatch_s* set = static_cast<const swatch_s*>(data);
      *s = *set;
      return true;
    }
    case UI_KEY_DOWN: {
      const ui_key_s* key = static_cast<const ui_key_s*>(data);
      // Space also arrives when the pointer merely lies over the swatch; the focus test declines
      // it then, and false lets the key go on to the shortcuts.
      if (widget->ui->focus != widget || key->key != UI_KEY_SPACE) return false;
      if (s->on_open) s->on_open(s->user);
      return true;
    }
    case UI_DOWN: widget_capture(widget); return true;
    case UI_MOVE: return true;
    case UI_UP:
      // widget_click_ends comes first because it also releases the capture, which must happen even
      // without a callback.
      if (widget_click_ends(widget, static_cast<const ui_pointer_s*>(data)) && s->on_open)
        s->on_open(s->user);
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      m->h = UI_SWATCH_HEIGHT;
      return true;
    }
    case UI_DRAW: swatch_draw(widget, s, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_swatch(ui_s* ui, const char* label, const uint32_t* color, ui_click_fn on_open,
                    void* user) {
  swatch_s set = {};
  snprintf(set.label, sizeof set.label, "%s", label ? label : "");
  set.color = color;
  set.on_open = on_open;
  set.user = user;
  widget_s* made = ui_add(ui, swatch_handler, &set);
  made->focusable = true;
  return made;
}

void ui_swatch_show(widget_s* swatch, const uint32_t* color) {
  static_cast<swatch_s*>(swatch->data)->color = color;
}
