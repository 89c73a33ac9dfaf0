// The colour picker: hue, saturation and value kept as floats while it is open (so the hue
// survives a drag through grey), the colour written back on every change.
#include "ui/color_picker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/color.h"
#include "ui/draw.h"

namespace {

constexpr uint32_t PICKER_DIM = 0x99000000u;
constexpr uint32_t PICKER_GROUND = 0xff383838u;

// Created zeroed, so color is null until ui_color_picker_open sets it. Drawing, dragging and
// Escape all dereference it, and the word must outlive the open picker.
struct picker_s {
  uint32_t* color;
  uint32_t before;  // what Escape puts back
  ui_click_fn on_change;
  void* user;
  // The working colour while the picker is open. *color is derived from these and never read back
  // into them, because a grey or black word would lose the hue.
  float h, s, v;
  int32_t drag;          // 0 none, 1 the square, 2 the hue bar
  widget_s* last_focus;  // given back when the picker closes
};

float clamp01(float t) { return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t; }

// Drawing and hit testing both take the corner from here, so they agree. A window narrower than
// the box gives a negative corner: width 200 puts x at -18.
void picker_box(const widget_s* widget, float* x, float* y) {
  *x = std::round((widget->w - UI_PICKER_W) / 2.0f);
  *y = std::round((widget->h - UI_PICKER_H) / 2.0f);
}

// The alpha byte comes from the current word, so it survives each write. Moving the hue at zero
// saturation changes p->h but yields the same word, and on_change then stays silent.
void picker_write(picker_s* p) {
  const uint32_t c = color_from_hsv(p->h, p->s, p->v, *p->color >> 24);
  if (c == *p->color) return;
  *p->color = c;
  if (p->on_change) p->on_change(p->user);
}

// Leaves the colour alone, so a caller that wants the old one back must restore it first.
void picker_close(widget_s* widget, picker_s* p) {
  p->drag = 0;
  widget_release(widget);
  ui_set_hidden(widget, true);
  ui_focus(widget->ui, p->last_focus);
}

// The pointer in box units drives the part the drag began on.
void picker_drag(picker_s* p, float bx, float by) {
  // Clamping pins the value to the nearest edge when a drag leaves the square. At bx 102, by 57,
  // saturation is 90 / 180 = 0.5 and value is 1 - 45 / 180 = 0.75.
  if (p->drag == 1) {
    p->s = clamp01((bx - UI_PICKER_SQUARE_X) / UI_PICKER_SQUARE);
    p->v = 1.0f - clamp01((by - UI_PICKER_SQUARE_Y) / UI_PICKER_SQUARE);
  } else if (p->drag == 2) {
    // The bottom end gives hue 1, which color_from_hsv turns into red like 0 while the marker
    // stays at the bottom.
    p->h = clamp01((by - UI_PICKER_SQUARE_Y) / UI_PICKER_SQUARE);
  }
  picker_write(p);
}

void picker_down(widget_s* widget, picker_s* p, const ui_pointer_s* at) {
  float x0, y0;
  picker_box(widget, &x0, &y0);
  const float bx = at->x - x0, by = at->y - y0;
  if (bx < 0.0f || by < 0.0f || bx >= UI_PICKER_W || by >= UI_PICKER_H) {
    picker_close(widget, p);
    return;
  }
  // The square and the hue bar share these rows. A press in the 12-unit gap between them, or
  // elsewhere in the box, starts no drag and leaves the picker open.
  const bool in_rows = by >= UI_PICKER_SQUARE_Y && by < UI_PICKER_SQUARE_Y + UI_PICKER_SQUARE;
  if (in_rows && bx >= UI_PICKER_SQUARE_X && bx < UI_PICKER_SQUARE_X + UI_PICKER_SQUARE)
    p->drag = 1;
  else if (in_rows && bx >= UI_PICKER_HUE_X && bx < UI_PICKER_HUE_X + UI_PICKER_HUE_W)
    p->drag = 2;
  else
    return;
  widget_capture(widget);
  // Applied at once, so a click without any movement already picks a colour.
  picker_drag(p, bx, by);
}

void picker_draw(widget_s* widget, picker_s* p, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  draw_fill_color(draw, PICKER_DIM);
  // draw_rect also outlines, so the stroke has to be set too or the edge would take the colour of
  // an earlier shape.
  draw_stroke_color(draw, PICKER_DIM);
  draw_rect(draw, 0.0f, 0.0f, d->w, d->h);
  float x0, y0;
  picker_box(widget, &x0, &y0);
  draw_shadow(draw, x0, y0, UI_PICKER_W, UI_PICKER_H);
  draw_fill_color(draw, PICKER_GROUND);
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_rounded_rect(draw, x0, y0, UI_PICKER_W, UI_PICKER_H, 6.0f, CORNER_ALL);

  // The square: white to the hue across, then clear to black downwards over it.
  const float sx = x0 + UI_PICKER_SQUARE_X, sy = y0 + UI_PICKER_SQUARE_Y, n = UI_PICKER_SQUARE;
  const uint32_t pure = color_from_hsv(p->h, 1.0f, 1.0f, 255);
  // The order matters: the black blend goes over the hue blend. Halfway down it is half opaque and
  // halves each channel, which is what value 0.5 means.
  draw_gradient_rect(draw, sx, sy, n, n, sx, sy, sx + n, sy, 0xffffffffu, pure);
  draw_gradient_rect(draw, sx, sy, n, n, sx, sy, sx, sy + n, 0x00000000u, 0xff000000u);
  // The hue bar in six blends, red to red.
  const float hx = x0 + UI_PICKER_HUE_X, seg = n / 6.0f;
  // Within each sixth of the hue only one channel changes, and linearly, so plain two-colour
  // blends show the exact hues.
  for (int i = 0; i < 6; i++) {
    const float top = sy + static_cast<float>(i) * seg;
    draw_gradient_rect(draw, hx, top, UI_PICKER_HUE_W, seg, hx, top, hx, top + seg,
                       color_from_hsv(static_cast<float>(i) / 6.0f, 1.0f, 1.0f, 255),
                       color_from_hsv(static_cast<float>(i + 1) / 6.0f, 1.0f, 1.0f, 255));
  }
  // Markers: a ring at saturation/value, a bar at the hue; dark and light so either shows.
  draw_fill_color(draw, 0x00000000u);
  draw_stroke_color(draw, p->v > 0.5f ? 0xff000000u : 0xffffffffu);
  // Shifting by the radius 5 centres the 10-unit ring on the chosen point.
  draw_rounded_rect(draw, sx + p->s * n - 5.0f, sy + (1.0f - p->v) * n - 5.0f, 10.0f, 10.0f, 5.0f,
                    CORNER_ALL);
  draw_stroke_color(draw, 0xffffffffu);
  draw_rect(draw, hx - 2.0f, sy + p->h * n - 2.0f, UI_PICKER_HUE_W + 4.0f, 4.0f);

  const float ry = y0 + UI_PICKER_SQUARE_Y + n + 12.0f;
  // Forced opaque, so a colour with low alpha is still visible in the sample.
  draw_fill_color(draw, *p->color | 0xff000000u);
  draw_stroke_color(draw, 0xff202020u);
  draw_rect(draw, sx, ry, 40.0f, 28.0f);
  char hex[8];
  color_hex_text(*p->color, hex);
  draw_font(draw, "text", 18.0f);
  draw_fill_color(draw, theme_label(false));
  draw_text(draw, sx + 52.0f, ry + 3.0f, hex);
  draw_font(draw, "text", 13.0f);
  draw_text(draw, sx + 130.0f, ry + 7.0f, "Esc undoes");
}

bool picker_handler(widget_s* widget, int32_t code, void* data) {
  // During UI_CREATE the state does not exist yet, so that case must not use p.
  picker_s* p = static_cast<picker_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(picker_s)); return true;
    case UI_DESTROY:
      free(p);
      widget->data = nullptr;
      return true;
    case UI_KEY_DOWN: {
      // Every key stays here while the picker is open: Tab must not walk the panel below.
      const ui_key_s* key = static_cast<const ui_key_s*>(data);
      if (key->key == UI_KEY_ESCAPE) {
        // Compares words, so dragging back to the starting colour counts as no change. The h, s
        // and v left behind are stale, but the next open recomputes them.
        if (*p->color != p->before) {
          *p->color = p->before;
          if (p->on_change) p->on_change(p->user);
        }
        picker_close(widget, p);
      } else if (key->key == UI_KEY_ENTER) {
        // Nothing to commit: each change was already written to *color.
        picker_close(widget, p);
      }
      return true;
    }
    case UI_DOWN: picker_down(widget, p, static_cast<const ui_pointer_s*>(data)); return true;
    case UI_MOVE:
      // Without a drag the move is still reported as handled, but changes nothing.
      if (p->drag) {
        const ui_pointer_s* at = static_cast<const ui_pointer_s*>(data);
        float x0, y0;
        picker_box(widget, &x0, &y0);
        picker_drag(p, at->x - x0, at->y - y0);
      }
      return true;
    case UI_UP:
      p->drag = 0;
      widget_release(widget);
      return true;
    case UI_WHEEL:
    case UI_PAN: return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      m->h = -1.0f;
      return true;
    }
    case UI_DRAW: picker_draw(widget, p, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_color_picker(ui_s* ui) {
  widget_s* picker = ui_add(ui, picker_handler, nullptr);
  picker->hidden = true;
  picker->focusable = true;
  return picker;
}

void ui_color_picker_open(widget_s* picker, uint32_t* color, ui_click_fn on_change, void* user) {
  picker_s* p = static_cast<picker_s*>(picker->data);
  p->color = color;
  p->before = *color;
  p->on_change = on_change;
  p->user = user;
  p->drag = 0;
  color_to_hsv(*color, &p->h, &p->s, &p->v);
  // Must be read before ui_focus below, or closing would hand the focus back to the picker itself.
  p->last_focus = picker->ui->focus;
  ui_set_hidden(picker, false);
  ui_focus(picker->ui, picker);
  // A press still held elsewhere (the swatch's) would keep the pointer from the picker.
  picker->ui->captured = nullptr;
}

bool ui_color_picker_is_open(const widget_s* picker) { return !picker->hidden; }

void ui_color_picker_box(const widget_s* picker, float* x, float* y) { picker_box(picker, x, y); }

// Hue is counted in sixths from the largest channel: red 0, green 2, blue 4. Adding 6 keeps reds
// that lean to blue positive: 0xffff0080 gives -0.5 + 6 = 5.5, so h is about 0.92. Greys get hue 0
// and saturation 0, and black avoids the division by zero.
void color_to_hsv(uint32_t color, float* h, float* s, float* v) {
  const float r = static_cast<float>(color >> 16 & 255) / 255.0f;
  const float g = static_cast<float>(color >> 8 & 255) / 255.0f;
  const float b = static_cast<float>(color & 255) / 255.0f;
  const float hi = std::fmax(r, std::fmax(g, b)), lo = std::fmin(r, std::fmin(g, b));
  const float c = hi - lo;
  float hue = 0.0f;
  if (c > 0.0f) {
    // Exact comparison works because fmax returns one of its arguments unchanged.
    if (hi == r)
      hue = std::fmod((g - b) / c + 6.0f, 6.0f);
    else if (hi == g)
      hue = (b - r) / c + 2.0f;
    else
      hue = (r - g) / c + 4.0f;
  }
  *h = hue / 6.0f;
  *s = hi > 0.0f ? c / hi : 0.0f;
  *v = hi;
}

uint32_t color_from_hsv(float h, float s, float v, uint32_t alpha) {
  // Folding 1 to 0 keeps the sector within 0 to 5 for hues from 0 to 1.
  const float hue = (h >= 1.0f ? 0.0f : h) * 6.0f;
  const int sector = static_cast<int>(hue);
  const float f = hue - static_cast<float>(sector);
  // p is the lowest channel, q falls and t rises across the sector. Hue 0.5 at full saturation and
  // value gives sector 3 with f = 0, so p = 0 and q = 1: cyan.
  const float p = v * (1.0f - s), q = v * (1.0f - s * f), t = v * (1.0f - s * (1.0f - f));
  float r = v, g = t, b = p;
  // Sector 0 keeps the initial v, t, p through the default case.
  switch (sector) {
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
    default: break;
  }
  const auto byte = [](float c) { return static_cast<uint32_t>(std::lround(clamp01(c) * 255.0f)); };
  return (alpha & 255) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void color_hex_text(uint32_t color, char text[8]) {
  // The masks hold each channel to two digits, so the seven characters and terminator exactly fill
  // the buffer. Alpha is dropped: 0xfff89b18 becomes #f89b18.
  snprintf(text, 8, "#%02x%02x%02x", color >> 16 & 255, color >> 8 & 255, color & 255);
}
