// The slider: label, value and reset mark on one line, a track with a thumb below; a press on
// the track jumps there and drags, arrows step it, a double-click or the mark resets it.
#include "ui/slider.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/timer.h"
#include "image/color.h"
#include "ui/draw.h"

namespace {

constexpr float SLIDER_FONT_SIZE = 15.0f;
constexpr float SLIDER_LINE = 18.0f;     // the label's line; the track lies below it
constexpr float SLIDER_TRACK_Y = 28.0f;  // centre of the track
constexpr float SLIDER_INSET = 7.0f;     // the thumb's radius: it never leaves the widget
constexpr float SLIDER_MARK = 16.0f;     // the reset mark's box
constexpr double SLIDER_DOUBLE_CLICK = 0.4;
constexpr float SLIDER_DOUBLE_SLOP = 4.0f;
constexpr uint32_t SLIDER_LABEL = 0xffcececeu;
constexpr uint32_t SLIDER_VALUE = 0xffffffffu;
constexpr uint32_t SLIDER_TRACK = 0xff303030u;

struct slider_s {
  ui_slider_def_s def;
  char label[48];
  char unit[8];
  double last_press;       // timer_seconds() of the last press on the widget
  float press_x, press_y;  // where it was
  float mark_x;            // left edge of the reset mark as last drawn; < 0 while none is shown
};

float slider_step(const slider_s* s) { return static_cast<float>(std::pow(10.0, s->def.step_exp)); }

void slider_set(slider_s* s, float value) {
  const float v = ui_slider_snap(s->def, value);
  if (v == *s->def.value) return;
  *s->def.value = v;
  if (s->def.on_change) s->def.on_change(s->def.user);
}

bool slider_key(widget_s* widget, slider_s* s, const ui_key_s* key) {
  if (widget->ui->focus != widget) return false;
  float steps = 0.0f;
  if (key->key == UI_VK_LEFT || key->key == UI_VK_DOWN) steps = -1.0f;
  if (key->key == UI_VK_RIGHT || key->key == UI_VK_UP) steps = 1.0f;
  if (steps == 0.0f || (key->mods & (UI_MOD_CTRL | UI_MOD_ALT))) return false;
  if (key->mods & UI_MOD_SHIFT) steps *= 10.0f;
  slider_set(s, *s->def.value + steps * slider_step(s));
  return true;
}

void slider_down(widget_s* widget, slider_s* s, const ui_pointer_s* p) {
  const double now = timer_seconds();
  // Two presses make a double-click when they come soon one after the other at one spot.
  const bool twice = now - s->last_press < SLIDER_DOUBLE_CLICK &&
                     std::fabs(p->x - s->press_x) <= SLIDER_DOUBLE_SLOP &&
                     std::fabs(p->y - s->press_y) <= SLIDER_DOUBLE_SLOP;
  s->last_press = now;
  s->press_x = p->x;
  s->press_y = p->y;
  const bool on_mark = s->mark_x >= 0.0f && p->y < SLIDER_LINE && p->x >= s->mark_x &&
                       p->x < s->mark_x + SLIDER_MARK;
  if (twice || on_mark) {
    // A reset is not the start of a drag, so the second press of a double-click cannot
    // move the value off the default again.
    s->last_press = twice ? -1.0 : now;
    slider_set(s, s->def.fallback);
    return;
  }
  if (p->y < SLIDER_LINE) return;
  widget_capture(widget);
  slider_set(s, ui_slider_value_at(s->def, p->x, widget->w));
}

void slider_draw(widget_s* widget, slider_s* s, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  const float v = *s->def.value;
  char text[48];
  ui_slider_text(s->def, v, text, sizeof text);

  draw_font(draw, "text", SLIDER_FONT_SIZE);
  draw_fill_color(draw, SLIDER_LABEL);
  draw_text(draw, 0.0f, 0.0f, s->label);
  float tw, th;
  draw_text_size(draw, text, &tw, &th);
  draw_fill_color(draw, SLIDER_VALUE);
  draw_text(draw, std::round(d->w - tw), 0.0f, text);

  s->mark_x = -1.0f;
  if (v != s->def.fallback) {
    s->mark_x = std::round(d->w - tw - SLIDER_MARK - 4.0f);
    draw_font(draw, "icon", 12.0f);
    draw_fill_color(draw, SLIDER_LABEL);
    draw_text(draw, s->mark_x + 2.0f, 2.0f, "x");  // the "back to start" mark
  }

  const float span = d->w - 2.0f * SLIDER_INSET;
  const float t = s->def.hi > s->def.lo ? (v - s->def.lo) / (s->def.hi - s->def.lo) : 0.0f;
  const float tx = SLIDER_INSET + t * span;
  draw_stroke_color(draw, SLIDER_TRACK);
  draw_fill_color(draw, SLIDER_TRACK);
  draw_rounded_rect(draw, SLIDER_INSET, SLIDER_TRACK_Y - 2.0f, span, 4.0f, 2.0f, CORNER_ALL);
  draw_fill_color(draw, theme_accent());
  draw_stroke_color(draw, theme_accent());
  draw_rounded_rect(draw, SLIDER_INSET, SLIDER_TRACK_Y - 2.0f, tx - SLIDER_INSET, 4.0f, 2.0f,
                    CORNER_ALL);
  const bool pressed = widget_has_capture(widget);
  draw_fill_color(draw, pressed ? theme_accent() : color_lighten(theme_button(), 0.5f));
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_rounded_rect(draw, tx - SLIDER_INSET, SLIDER_TRACK_Y - SLIDER_INSET, 2.0f * SLIDER_INSET,
                    2.0f * SLIDER_INSET, SLIDER_INSET, CORNER_ALL);
}

bool slider_handler(widget_s* widget, int32_t code, void* data) {
  slider_s* s = static_cast<slider_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(slider_s)); return true;
    case UI_DESTROY:
      free(s);
      widget->data = nullptr;
      return true;
    case UI_SET: {
      const ui_slider_def_s* def = static_cast<const ui_slider_def_s*>(data);
      s->def = *def;
      snprintf(s->label, sizeof s->label, "%s", def->label ? def->label : "");
      snprintf(s->unit, sizeof s->unit, "%s", def->unit ? def->unit : "");
      s->def.label = s->label;
      s->def.unit = s->unit;
      s->mark_x = -1.0f;
      s->last_press = -1.0;  // the clock starts near 0: no press before the first one
      return true;
    }
    case UI_KEY_DOWN: return slider_key(widget, s, static_cast<const ui_key_s*>(data));
    case UI_DOWN: slider_down(widget, s, static_cast<const ui_pointer_s*>(data)); return true;
    case UI_MOVE:
      if (widget_has_capture(widget))
        slider_set(
            s, ui_slider_value_at(s->def, static_cast<const ui_pointer_s*>(data)->x, widget->w));
      return true;
    case UI_UP: widget_release(widget); return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      m->h = UI_SLIDER_HEIGHT;
      return true;
    }
    case UI_DRAW: slider_draw(widget, s, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_slider(ui_s* ui, const ui_slider_def_s& def) {
  ui_slider_def_s copy = def;
  widget_s* made = ui_add(ui, slider_handler, &copy);
  made->focusable = true;
  return made;
}

float ui_slider_snap(const ui_slider_def_s& def, float value) {
  // Through the decimal: 10^-k steps land on the float nearest "0.04", as typed values do.
  const double scale = std::pow(10.0, -def.step_exp);
  float v = static_cast<float>(std::round(static_cast<double>(value) * scale) / scale);
  if (!(v >= def.lo)) v = def.lo;
  if (v > def.hi) v = def.hi;
  return v;
}

float ui_slider_value_at(const ui_slider_def_s& def, float x, float w) {
  const float span = w - 2.0f * SLIDER_INSET;
  float t = span > 0.0f ? (x - SLIDER_INSET) / span : 0.0f;
  if (t < 0.0f) t = 0.0f;
  if (t > 1.0f) t = 1.0f;
  return ui_slider_snap(def, def.lo + t * (def.hi - def.lo));
}

void ui_slider_text(const ui_slider_def_s& def, float value, char* text, int size) {
  const int decimals = def.step_exp < 0 ? -def.step_exp : 0;
  const bool unit = def.unit && def.unit[0];
  snprintf(text, static_cast<size_t>(size), "%.*f%s%s", decimals, static_cast<double>(value),
           unit && strcmp(def.unit, "%") ? " " : "", unit ? def.unit : "");
}
