// The simulation view widget: the session's progress while it prepares, then its picture on
// a dark ground, zoomed about the pointer and panned within a limit, coloured by the look, and
// split against the original; pause, restart, save and split keys. The view never owns the
// session.
#include "ui/rd_view.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/debug.h"
#include "base/timer.h"
#include "image/color.h"
#include "image/image.h"
#include "sim/rd.h"
#include "ui/draw.h"
#include "ui/ui.h"

#include "render/render_colour.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t VIEW_GROUND = 0xff282828u;
constexpr uint32_t VIEW_PROGRESS_TEXT = 0xffffffffu;
constexpr uint32_t VIEW_STEP_TEXT = 0x40ffffffu;
constexpr uint32_t VIEW_BADGE_GROUND = 0xd0202020u;
constexpr uint32_t VIEW_BADGE_TEXT = 0xffe0e0e0u;
constexpr float VIEW_TEXT_SIZE = 16.0f;
// The step count and the badges keep this far from the view's edges and outline.
constexpr float VIEW_INSET = 12.0f;
constexpr float VIEW_BADGE_PAD_X = 8.0f;
constexpr float VIEW_BADGE_PAD_Y = 4.0f;
constexpr float VIEW_ZOOM_MAX = 16.0f;
constexpr float VIEW_ZOOM_MIN = 0.0625f;
// Transparent pixels show a checkerboard of these two greys in squares of this many units.
constexpr uint32_t VIEW_CHECKER_LIGHT = 0xff9a9a9au;
constexpr uint32_t VIEW_CHECKER_DARK = 0xff6a6a6au;
constexpr uint32_t VIEW_CHECKER_SQUARE = 8;
// The split line: light on a dark edge, the accent while the pointer is over it or holds it.
constexpr uint32_t VIEW_SPLIT_LINE = 0xffe8e8e8u;
constexpr uint32_t VIEW_SPLIT_EDGE = 0x80000000u;
constexpr float VIEW_SPLIT_WIDTH = 2.0f;
constexpr float VIEW_SPLIT_KNOB_W = 14.0f;
constexpr float VIEW_SPLIT_KNOB_H = 32.0f;

// The picture the session's display mode shows: 0 the simulation, 3 the source, else none.
image_s* rd_view_picture(rd_s* rd) {
  if (rd_vis(rd) == 0) return rd_display(rd);
  if (rd_vis(rd) == 3) return rd_source(rd);
  return nullptr;
}

// True when the view's look changes the pattern's pixels (a look away from its defaults).
bool rd_view_recolours(const rd_view_s* view) {
  return view->look && !render_colour_is_identity(*view->look);
}

void rd_view_save(rd_view_s* view) {
  if (!view->rd || !view->save) return;
  image_s* picture = rd_view_result(view);
  if (picture) view->save(view->save_ctx, picture);
}

// Two squares each way at the display's pixels, repeated under the picture.
image_s* rd_view_checker(rd_view_s* view) {
  if (view->checker) return view->checker;
  const uint32_t side = 2 * VIEW_CHECKER_SQUARE;
  image_s* tile = image_new(side, side);
  if (!tile) return nullptr;
  uint32_t* px = image_lock(tile);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x)
      px[y * side + x] = ((x < VIEW_CHECKER_SQUARE) == (y < VIEW_CHECKER_SQUARE))
                             ? VIEW_CHECKER_LIGHT
                             : VIEW_CHECKER_DARK;
  image_unlock(tile, true);
  tile->flags |= IMAGE_FLAG_REPEAT;  // read once, when its texture is made
  view->checker = tile;
  return tile;
}

float rd_view_split_x(const rd_view_s* view) {
  return view->pan_zoom.img_x + view->split_at * view->pan_zoom.img_w;
}

// The line's place from the pointer's x, kept on the picture.
void rd_view_split_follow(rd_view_s* view, float x) {
  const view_zoom_s& z = view->pan_zoom;
  if (!(z.img_w > 0.0f)) return;
  const float at = (x - z.img_x) / z.img_w;
  view->split_at = at < 0.0f ? 0.0f : at > 1.0f ? 1.0f : at;
}

void rd_view_key(rd_view_s* view, const ui_key_s* key) {
  rd_s* rd = view->rd;
  debug_print("key %d\n", key->key);
  if (!rd) return;
  if (key->key == RD_VIEW_KEY_PAUSE) {
    // Also during preparation: the worker then starts paused.
    rd_set_paused(rd, !rd_paused(rd));
  } else if (key->key == RD_VIEW_KEY_RANDOMIZE) {
    if (rd_prepared(rd)) rd_request_randomize(rd);
  } else if (key->key == RD_VIEW_KEY_SAVE && (key->mods & UI_MOD_CTRL)) {
    rd_view_save(view);
  } else if (key->key == RD_VIEW_KEY_SPLIT && !(key->mods & (UI_MOD_CTRL | UI_MOD_ALT))) {
    view->split = !view->split;
    view->split_drag = view->split_over = false;
  }
}

// Light text on a dark plate, readable over the ground and over any picture alike. x is the
// plate's left edge, or its right edge when right is set; y is its top edge.
void rd_view_badge(draw_s* draw, float x, float y, bool right, const char* text) {
  draw_font(draw, "text", VIEW_TEXT_SIZE);
  float tw, th;
  draw_text_size(draw, text, &tw, &th);
  const float bw = tw + 2.0f * VIEW_BADGE_PAD_X, bh = th + 2.0f * VIEW_BADGE_PAD_Y;
  const float bx = std::round(right ? x - bw : x), by = std::round(y);
  draw_fill_color(draw, VIEW_BADGE_GROUND);
  draw_stroke_color(draw, VIEW_BADGE_GROUND);
  draw_rounded_rect(draw, bx, by, bw, bh, 4.0f, CORNER_ALL);
  draw_fill_color(draw, VIEW_BADGE_TEXT);
  draw_text(draw, bx + VIEW_BADGE_PAD_X, by + VIEW_BADGE_PAD_Y, text);
}

// A scissor of negative size (a window smaller than the margins) would wrap to a huge one.
unsigned rd_view_extent(float v) {
  // widget_place subtracts margins without a lower bound, so v can be negative. Truncation comes
  // first: 99.9 gives 99, while -0.5 and -20 both give 0.
  const int i = static_cast<int>(v);
  return i < 0 ? 0u : static_cast<unsigned>(i);
}

// The split line over the picture rectangle's height, with a knob where the view's middle
// meets it, and which side is which.
void rd_view_draw_split(rd_view_s* view, draw_s* draw, float y, float h) {
  const float lx = rd_view_split_x(view);
  const uint32_t line = view->split_over ? theme_accent() : VIEW_SPLIT_LINE;
  draw_fill_color(draw, VIEW_SPLIT_EDGE);
  draw_stroke_color(draw, 0u);
  draw_rect(draw, lx - VIEW_SPLIT_WIDTH, y, 2.0f * VIEW_SPLIT_WIDTH, h);
  draw_fill_color(draw, line);
  draw_rect(draw, lx - VIEW_SPLIT_WIDTH * 0.5f, y, VIEW_SPLIT_WIDTH, h);

  const float top = y > 0.0f ? y : 0.0f;
  const float bottom = y + h < view->view_h ? y + h : view->view_h;
  const float ky = std::round((top + bottom) * 0.5f - VIEW_SPLIT_KNOB_H * 0.5f);
  const float kx = std::round(lx - VIEW_SPLIT_KNOB_W * 0.5f);
  draw_fill_color(draw, line);
  draw_stroke_color(draw, VIEW_SPLIT_EDGE);
  draw_rounded_rect(draw, kx, ky, VIEW_SPLIT_KNOB_W, VIEW_SPLIT_KNOB_H, VIEW_SPLIT_KNOB_W * 0.5f,
                    CORNER_ALL);
  draw_fill_color(draw, VIEW_SPLIT_EDGE);
  draw_stroke_color(draw, 0u);
  for (float gx : {kx + 4.0f, kx + VIEW_SPLIT_KNOB_W - 5.0f})
    draw_rect(draw, gx, ky + 9.0f, 1.0f, VIEW_SPLIT_KNOB_H - 18.0f);

  // Above the bottom notice's place, so a notice and the names never meet.
  const float by = bottom - VIEW_INSET - 2.0f * (VIEW_TEXT_SIZE + 2.0f * VIEW_BADGE_PAD_Y);
  rd_view_badge(draw, lx - VIEW_INSET, by, true, "Original");
  rd_view_badge(draw, lx + VIEW_INSET, by, false, "Result");
}

void rd_view_draw(rd_view_s* view, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  const float w = d->w, h = d->h;
  view_zoom_s* z = &view->pan_zoom;
  view->view_h = h;

  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_fill_color(draw, VIEW_GROUND);
  draw_rect(draw, 0.0f, 0.0f, w, h);
  if (!view->rd) return;

  // One picture pixel per screen pixel at zoom 1, whatever the display's scale: the
  // picture's size in widget units shrinks as the units grow.
  const float ratio = draw_ratio(draw);
  z->content_w = static_cast<float>(image_width(rd_source(view->rd))) / ratio;
  z->content_h = static_cast<float>(image_height(rd_source(view->rd))) / ratio;
  const float sw = z->zoom * z->content_w;
  const float sh = z->zoom * z->content_h;
  z->img_x = w * 0.5f + z->pan_x - sw * 0.5f;
  z->img_y = h * 0.5f + z->pan_y - sh * 0.5f;
  z->img_w = sw;
  z->img_h = sh;

  draw_save(draw);
  draw_scissor(draw, 0, 0, rd_view_extent(w), rd_view_extent(h));
  rd_view_draw_content(view, draw, z->img_x, z->img_y, z->img_w, z->img_h);
  draw_restore(draw);

  // Across from the step count, so the two never meet whatever the count's width.
  if (rd_paused(view->rd)) rd_view_badge(draw, w - VIEW_INSET, VIEW_INSET, true, "Paused");
  if (view->notice[0] && timer_seconds() < view->notice_until) {
    float tw, th;
    draw_font(draw, "text", VIEW_TEXT_SIZE);
    draw_text_size(draw, view->notice, &tw, &th);
    const float bh = th + 2.0f * VIEW_BADGE_PAD_Y;
    rd_view_badge(draw, (w - tw) * 0.5f - VIEW_BADGE_PAD_X, h - VIEW_INSET - bh, false,
                  view->notice);
  }
}

}  // namespace

void rd_view_set_save(widget_s* view, rd_view_save_fn fn, void* ctx) {
  rd_view_s* data = static_cast<rd_view_s*>(widget_data(view));
  if (!data) return;
  data->save = fn;
  data->save_ctx = ctx;
}

void rd_view_notice(widget_s* view, const char* text, double seconds) {
  rd_view_s* data = static_cast<rd_view_s*>(widget_data(view));
  if (!data) return;
  snprintf(data->notice, sizeof data->notice, "%s", text ? text : "");
  data->notice_until = timer_seconds() + seconds;
}

int rd_view_progress_percent(float progress) {
  return static_cast<int>(std::round(progress * 100.0f));
}

void rd_view_draw_content(rd_view_s* view, draw_s* draw, float x, float y, float w, float h) {
  rd_s* rd = view->rd;
  if (!rd_prepared(rd)) {
    char text[64];
    snprintf(text, sizeof text, "Preparing %d%%", rd_view_progress_percent(rd_progress(rd)));
    draw_fill_color(draw, VIEW_PROGRESS_TEXT);
    float tw, th;
    draw_text_size(draw, text, &tw, &th);
    draw_text(draw, x + (w - tw) * 0.5f, y + (h - th) * 0.5f, text);
    return;
  }

  // Drawn before the picture, which covers the count wherever the two overlap. Set from its
  // top edge, so the whole of every digit lies inside the view.
  char text[32];
  snprintf(text, sizeof text, "%d", rd_shown(rd));
  draw_font(draw, "text", VIEW_TEXT_SIZE);
  draw_fill_color(draw, VIEW_STEP_TEXT);
  draw_text(draw, VIEW_INSET, VIEW_INSET + VIEW_BADGE_PAD_Y, text);

  draw_shadow(draw, x, y, w, h);
  image_s* picture = rd_view_result(view);
  if (!picture) return;
  const int ix = static_cast<int>(x), iy = static_cast<int>(y);
  const unsigned iw = static_cast<unsigned>(w), ih = static_cast<unsigned>(h);
  const bool split = view->split && rd_vis(rd) == 0;
  const float lx = rd_view_split_x(view);
  if (split) {
    draw_save(draw);
    draw_intersect_scissor(draw, x, y, lx - x, h);
    draw_image(draw, rd_source(rd), ix, iy, iw, ih);
    draw_restore(draw);
    draw_save(draw);
    draw_intersect_scissor(draw, lx, y, x + w - lx, h);
  }
  // Transparent pixels over a checkerboard, which the ground would hide.
  if (rd_view_recolours(view) && view->look->transparent_background && rd_vis(rd) == 0) {
    if (image_s* checker = rd_view_checker(view)) {
      const float side = float(2 * VIEW_CHECKER_SQUARE) / draw_ratio(draw);
      draw_image_tiled(draw, checker, x, y, w, h, side, side);
    }
  }
  draw_image(draw, picture, ix, iy, iw, ih);
  if (split) {
    draw_restore(draw);
    rd_view_draw_split(view, draw, y, h);
  }
}

void rd_view_set_look(widget_s* view, const settings_s* settings) {
  rd_view_s* data = static_cast<rd_view_s*>(widget_data(view));
  if (!data) return;
  data->look = settings;
  data->look_stale = true;
}

void rd_view_look_changed(widget_s* view) {
  if (rd_view_s* data = static_cast<rd_view_s*>(widget_data(view))) data->look_stale = true;
}

image_s* rd_view_result(rd_view_s* view) {
  rd_s* rd = view->rd;
  if (!rd) return nullptr;
  image_s* picture = rd_view_picture(rd);
  // Until a step is shown the display is all zero words: nothing to colour yet.
  if (picture != rd_display(rd) || !rd_view_recolours(view) || rd_shown(rd) <= 0) return picture;
  const uint32_t width = image_width(picture), height = image_height(picture);
  if (!view->coloured) {
    view->coloured = image_new(width, height);
    if (!view->coloured) return picture;
    view->look_stale = true;
  }
  // Once per shown step or change of the look, not per frame: at 1024 pixels a pass takes up
  // to a few milliseconds.
  if (view->look_stale || view->coloured_from != picture->version) {
    if (!render_colour_into(picture, rd_source(rd), *view->look, view->coloured)) return picture;
    view->coloured_from = picture->version;
    view->look_stale = false;
  }
  return view->coloured;
}

bool rd_view_split_hit(const rd_view_s* view, float x, float y) {
  if (!view->split || !view->rd || !rd_prepared(view->rd) || rd_vis(view->rd) != 0) return false;
  const view_zoom_s& z = view->pan_zoom;
  return std::fabs(x - rd_view_split_x(view)) <= RD_VIEW_SPLIT_GRAB && y >= z.img_y &&
         y <= z.img_y + z.img_h;
}

bool rd_view_handler(widget_s* widget, int32_t code, void* data) {
  rd_view_s* view = static_cast<rd_view_s*>(widget_data(widget));
  switch (code) {
    case UI_CREATE: {
      view = static_cast<rd_view_s*>(calloc(1, sizeof(rd_view_s)));
      view->rd = static_cast<rd_s*>(data);
      view->split_at = 0.5f;
      widget_set_data(widget, view);
      return view_zoom_handle(&view->pan_zoom, widget, UI_CREATE, data);
    }
    case UI_DESTROY:
      image_release(view->coloured);
      image_release(view->checker);
      free(view);
      widget_set_data(widget, nullptr);
      return true;
    case UI_KEY_DOWN: rd_view_key(view, static_cast<const ui_key_s*>(data)); break;
    case UI_DOWN: {
      const ui_pointer_s* p = static_cast<const ui_pointer_s*>(data);
      widget_capture(widget);
      if (p->button == BUTTON_LEFT && rd_view_split_hit(view, p->x, p->y))
        view->split_drag = view->split_over = true;
      return true;
    }
    case UI_UP:
      view->split_drag = false;
      widget_release(widget);
      return true;
    case UI_MOVE: {
      const ui_pointer_s* p = static_cast<const ui_pointer_s*>(data);
      if (view->split_drag) rd_view_split_follow(view, p->x);
      view->split_over = view->split_drag || rd_view_split_hit(view, p->x, p->y);
      if (view->split_over) widget_set_cursor(widget, UI_CURSOR_RESIZE_H);
      return true;
    }
    case UI_LEAVE:
      if (!view->split_drag) view->split_over = false;
      break;
    case UI_MEASURE: {
      // No size of its own: the column gives it the free space by its weight.
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      m->h = -1.0f;
      return true;
    }
    case UI_DRAW: rd_view_draw(view, static_cast<const ui_draw_s*>(data)); return true;
    default: break;
  }
  return view_zoom_handle(&view->pan_zoom, widget, code, data);
}

bool view_zoom_handle(view_zoom_s* z, widget_s* widget, int32_t code, void* data) {
  switch (code) {
    case UI_CREATE:
      z->zoom = 1.0f;
      z->pan_x = 0.0f;
      z->pan_y = 0.0f;
      return true;
    case UI_WHEEL: {
      const ui_wheel_s* wheel = static_cast<const ui_wheel_s*>(data);
      const float W = widget_width(widget), H = widget_height(widget);
      float f = wheel->amount + 1.0f;
      const float cx = wheel->x - W * 0.5f;
      const float cy = wheel->y - H * 0.5f;
      // The factor itself is limited because the pan below uses it too: at zoom 10 an amount of 1
      // gives f = 2, cut to 1.6 to land on 16. An amount of -1 or less makes f zero or negative
      // and so ends at the minimum.
      if (z->zoom * f > VIEW_ZOOM_MAX)
        f = VIEW_ZOOM_MAX / z->zoom;
      else if (z->zoom * f < VIEW_ZOOM_MIN)
        f = VIEW_ZOOM_MIN / z->zoom;
      z->zoom = z->zoom * f;
      // The picture point under the pointer stays under it.
      z->pan_x = f * z->pan_x + cx - f * cx;
      // With cy = 100, pan_y = 0 and f = 1.25 the pan becomes -25: the point once 100 from the
      // centre is now 125 - 25 = 100 from it.
      z->pan_y = f * z->pan_y + cy - f * cy;
      view_zoom_limit(z, W, H);
      return true;
    }
    case UI_PAN: {
      const ui_pan_s* pan = static_cast<const ui_pan_s*>(data);
      z->pan_x += pan->dx;
      z->pan_y += pan->dy;
      view_zoom_limit(z, widget_width(widget), widget_height(widget));
      return true;
    }
    default: return false;
  }
}

void view_zoom_limit(view_zoom_s* z, float W, float H) {
  const float Z = z->zoom;
  // Each axis is judged alone, so a wide, low picture can pan sideways yet stay centred
  // vertically. Before the first draw the content size is 0, which resets any pan.
  if (Z * z->content_w < W) z->pan_x = 0.0f;
  if (Z * z->content_h < H) z->pan_y = 0.0f;
  const float m = W > H ? W : H;
  if (Z * z->content_w > W) {
    // For a view of 800 by 600 and a scaled width of 1000, L = 500 - 400 + 200 = 300. Panned that
    // far, the left edge stands at 400 + 300 - 500 = 200, a quarter of 800.
    const float L = Z * z->content_w * 0.5f - W * 0.5f + m * 0.25f;
    if (std::fabs(z->pan_x) > L) z->pan_x = z->pan_x >= 0.0f ? L : -L;
  }
  if (Z * z->content_h > H) {
    const float L = Z * z->content_h * 0.5f - H * 0.5f + m * 0.25f;
    if (std::fabs(z->pan_y) > L) z->pan_y = z->pan_y >= 0.0f ? L : -L;
  }
}

void rd_view_set_rd(widget_s* view, rd_s* rd) {
  rd_view_s* data = static_cast<rd_view_s*>(widget_data(view));
  if (!data) return;
  data->rd = rd;
  // The coloured copy was made from the other session's display, whose versions say nothing
  // about this one's.
  data->look_stale = true;
}
