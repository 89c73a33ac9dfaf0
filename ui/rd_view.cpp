// The simulation view widget: the session's progress while it prepares, then its picture on
// a dark ground, zoomed about the pointer and panned within a limit; pause, restart and save
// keys. The view never owns the session.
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

// The picture the session's display mode shows: 0 the simulation, 3 the source, else none.
image_s* rd_view_picture(rd_s* rd) {
  if (rd_vis(rd) == 0) return rd_display(rd);
  if (rd_vis(rd) == 3) return rd_source(rd);
  return nullptr;
}

void rd_view_save(const rd_view_s* view) {
  if (!view->rd || !view->save) return;
  image_s* picture = rd_view_picture(view->rd);
  if (picture) view->save(view->save_ctx, picture);
}

void rd_view_key(const rd_view_s* view, const ui_key_s* key) {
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
  const int i = static_cast<int>(v);
  return i < 0 ? 0u : static_cast<unsigned>(i);
}

void rd_view_draw(rd_view_s* view, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  const float w = d->w, h = d->h;
  view_zoom_s* z = &view->pan_zoom;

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
  if (image_s* picture = rd_view_picture(rd))
    draw_image(draw, picture, static_cast<int>(x), static_cast<int>(y), static_cast<unsigned>(w),
               static_cast<unsigned>(h));
}

bool rd_view_handler(widget_s* widget, int32_t code, void* data) {
  rd_view_s* view = static_cast<rd_view_s*>(widget_data(widget));
  switch (code) {
    case UI_CREATE: {
      view = static_cast<rd_view_s*>(calloc(1, sizeof(rd_view_s)));
      view->rd = static_cast<rd_s*>(data);
      widget_set_data(widget, view);
      return view_zoom_handle(&view->pan_zoom, widget, UI_CREATE, data);
    }
    case UI_DESTROY:
      free(view);
      widget_set_data(widget, nullptr);
      return true;
    case UI_KEY_DOWN: rd_view_key(view, static_cast<const ui_key_s*>(data)); break;
    case UI_DOWN: widget_capture(widget); return true;
    case UI_UP: widget_release(widget); return true;
    case UI_MOVE: return true;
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
      if (z->zoom * f > VIEW_ZOOM_MAX)
        f = VIEW_ZOOM_MAX / z->zoom;
      else if (z->zoom * f < VIEW_ZOOM_MIN)
        f = VIEW_ZOOM_MIN / z->zoom;
      z->zoom = z->zoom * f;
      // The picture point under the pointer stays under it.
      z->pan_x = f * z->pan_x + cx - f * cx;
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
  if (Z * z->content_w < W) z->pan_x = 0.0f;
  if (Z * z->content_h < H) z->pan_y = 0.0f;
  const float m = W > H ? W : H;
  if (Z * z->content_w > W) {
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
  if (data) data->rd = rd;
}
