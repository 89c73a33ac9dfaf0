// The drawing context: a thin layer over NanoVG that takes colour words, plus the palette.
// Every operation is a no-op on a context whose NanoVG creation failed, so a window without
// a working GL back end shows nothing instead of crashing.
#include "ui/draw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ui/gl_api.h"

#include "nanovg.h"
#include "nanovg_gl.h"

// Translates colour words, shapes, text and pictures into NanoVG calls, and draws nothing while
// the context is null. A frame is draw_begin, draw_clear, any number of state and shape calls,
// then draw_end. NanoVG only queues the shapes and renders them in draw_end, whereas the clear
// reaches GL at once. Colours, font, scissor and translation stay in NanoVG's current state until
// they are changed or a restore brings back the saved ones.
static NVGcolor draw_nvg_color(uint32_t color) {
  return nvgRGBA((color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff, (color >> 24) & 0xff);
}

draw_s* draw_new() {
  draw_s* draw = static_cast<draw_s*>(calloc(1, sizeof(draw_s)));
  // Stencil strokes keep a translucent outline from being blended twice where it overlaps itself;
  // they need a stencil buffer in the GL context.
  draw->vg = nvgCreateGL3(NVG_ANTIALIAS | NVG_STENCIL_STROKES | NVG_DEBUG);
  if (!draw->vg) fputs("Could not init nanovg.\n", stderr);
  return draw;
}

void draw_free(draw_s* draw) {
  if (!draw) return;
  if (draw->vg) nvgDeleteGL3(draw->vg);
  free(draw);
}

NVGcontext* draw_vg(draw_s* draw) { return draw->vg; }

int draw_add_text_font(draw_s* draw, uint32_t size, unsigned char* bytes) {
  if (!draw->vg) return -1;
  // The final 0 tells NanoVG not to free the bytes itself.
  return nvgCreateFontMem(draw->vg, "text", bytes, static_cast<int>(size), 0);
}

int draw_add_icon_font(draw_s* draw, uint32_t size, unsigned char* bytes) {
  if (!draw->vg) return -1;
  return nvgCreateFontMem(draw->vg, "icon", bytes, static_cast<int>(size), 0);
}

void draw_begin(draw_s* draw, int width, int height, float ratio) {
  if (!draw->vg) return;
  if (!(ratio > 0.0f)) ratio = 1.0f;
  draw->ratio = ratio;
  glViewport(0, 0, static_cast<GLsizei>(std::lround(static_cast<float>(width) * ratio)),
             static_cast<GLsizei>(std::lround(static_cast<float>(height) * ratio)));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  nvgBeginFrame(draw->vg, static_cast<float>(width), static_cast<float>(height), ratio);
  // In the frame's bottom state, so every stroke of the frame gets them unless changed.
  nvgLineCap(draw->vg, NVG_ROUND);
  nvgLineJoin(draw->vg, NVG_ROUND);
}

float draw_ratio(const draw_s* draw) { return draw->ratio > 0.0f ? draw->ratio : 1.0f; }

void draw_clear(draw_s* draw, uint32_t color) {
  if (!draw->vg) return;
  glClearColor(static_cast<float>((color >> 16) & 0xff) / 255.0f,
               static_cast<float>((color >> 8) & 0xff) / 255.0f,
               static_cast<float>(color & 0xff) / 255.0f,
               static_cast<float>((color >> 24) & 0xff) / 255.0f);
  // NanoVG uses the stencil for fills and strokes, so values left from another frame must go as
  // well.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void draw_end(draw_s* draw) {
  if (!draw->vg) return;
  // NanoVG ignores a restore at the bottom of its stack, so a balanced frame is unchanged.
  nvgRestore(draw->vg);
  nvgEndFrame(draw->vg);
  // Reverses the disable in draw_begin; blending and culling are not put back here.
  glEnable(GL_DEPTH_TEST);
}

void draw_fill_color(draw_s* draw, uint32_t color) {
  if (draw->vg) nvgFillColor(draw->vg, draw_nvg_color(color));
}

void draw_stroke_color(draw_s* draw, uint32_t color) {
  if (draw->vg) nvgStrokeColor(draw->vg, draw_nvg_color(color));
}

void draw_font(draw_s* draw, const char* name, float size) {
  if (!draw->vg) return;
  nvgFontSize(draw->vg, size);
  nvgFontFace(draw->vg, name);
  // With top-left alignment text bounds start at the origin, which lets draw_text_size take the
  // far edges as width and height.
  nvgTextAlign(draw->vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
}

// The rectangle is subject to the current translation and replaces an earlier scissor instead of
// intersecting with it.
void draw_scissor(draw_s* draw, int x, int y, unsigned w, unsigned h) {
  if (draw->vg)
    nvgScissor(draw->vg, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
               static_cast<float>(h));
}

void draw_intersect_scissor(draw_s* draw, float x, float y, float w, float h) {
  if (draw->vg) nvgIntersectScissor(draw->vg, x, y, w > 0.0f ? w : 0.0f, h > 0.0f ? h : 0.0f);
}

void draw_save(draw_s* draw) {
  if (draw->vg) nvgSave(draw->vg);
}

void draw_restore(draw_s* draw) {
  if (draw->vg) nvgRestore(draw->vg);
}

void draw_translate(draw_s* draw, float x, float y) {
  // Translations add up, so callers bracket them with draw_save and draw_restore.
  if (draw->vg) nvgTranslate(draw->vg, x, y);
}

void draw_rect(draw_s* draw, float x, float y, float w, float h) {
  if (!draw->vg) return;
  nvgBeginPath(draw->vg);
  nvgRect(draw->vg, x, y, w, h);
  // Filling first leaves the outline on top; it is centred on the edge, so half of its width falls
  // outside the rectangle.
  nvgFill(draw->vg);
  nvgStroke(draw->vg);
}

void draw_gradient_rect(draw_s* draw, float x, float y, float w, float h, float x0, float y0,
                        float x1, float y1, uint32_t c0, uint32_t c1) {
  NVGcontext* vg = draw->vg;
  if (!vg) return;
  // The paint would otherwise stay the fill of every shape after this one.
  nvgSave(vg);
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, nvgLinearGradient(vg, x0, y0, x1, y1, draw_nvg_color(c0), draw_nvg_color(c1)));
  nvgFill(vg);
  nvgRestore(vg);
}

void draw_rounded_rect(draw_s* draw, float x, float y, float w, float h, float r, int corners) {
  NVGcontext* vg = draw->vg;
  if (!vg) return;
  // One minus the circle constant: the control points of a quarter circle's Bézier.
  const float k = 0.44771522f;
  // Each radius takes the sign of its side, so corners bend inward for negative sizes too.
  const float ry = std::fmin(r, std::fabs(h) * 0.5f) * (h >= 0.0f ? 1.0f : -1.0f);
  // The radius is capped at half the side, so width 6 with r = 4 gives 3; width -40 with r = 8
  // gives -8.
  const float rx = std::fmin(r, std::fabs(w) * 0.5f) * (w >= 0.0f ? 1.0f : -1.0f);

  nvgBeginPath(vg);
  // The path runs down the left side, along the bottom, up the right and back along the top. A
  // rounded first corner starts ry lower, exactly where the last curve ends.
  if (corners & CORNER_TL)
    nvgMoveTo(vg, x, y + ry);
  else
    nvgMoveTo(vg, x, y);
  // For a 100 × 48 rectangle at the origin with r = 4, the line stops at (0, 44) and the curve
  // ends at (4, 48), with control points at (0, 46.2) and (1.8, 48).
  if (corners & CORNER_BL) {
    nvgLineTo(vg, x, y + h - ry);
    nvgBezierTo(vg, x, y + h - ry * k, x + rx * k, y + h, x + rx, y + h);
  } else {
    nvgLineTo(vg, x, y + h);
  }
  if (corners & CORNER_BR) {
    nvgLineTo(vg, x + w - rx, y + h);
    nvgBezierTo(vg, x + w - rx * k, y + h, x + w, y + h - ry * k, x + w, y + h - ry);
  } else {
    nvgLineTo(vg, x + w, y + h);
  }
  if (corners & CORNER_TR) {
    nvgLineTo(vg, x + w, y + ry);
    nvgBezierTo(vg, x + w, y + ry * k, x + w - rx * k, y, x + w - rx, y);
  } else {
    nvgLineTo(vg, x + w, y);
  }
  if (corners & CORNER_TL) {
    nvgLineTo(vg, x + rx, y);
    nvgBezierTo(vg, x + rx * k, y, x, y + ry * k, x, y + ry);
  } else {
    nvgLineTo(vg, x, y);
  }
  nvgClosePath(vg);
  nvgFill(vg);
  nvgStroke(vg);
}

void draw_shadow(draw_s* draw, float x, float y, float w, float h) {
  NVGcontext* vg = draw->vg;
  if (!vg) return;
  NVGpaint paint =
      nvgBoxGradient(vg, x, y + 2, w, h, 4, 10, nvgRGBA(0, 0, 0, 128), nvgRGBA(0, 0, 0, 0));
  nvgBeginPath(vg);
  // Extends 10 units past the left, top and right but 20 past the bottom, leaving room for the
  // downward shift.
  nvgRect(vg, x - 10, y - 10, w + 20, h + 30);
  // The rectangle itself is cut out: the shadow lies around the content, never under it.
  nvgRoundedRect(vg, x, y, w, h, 2);
  // Winding applies to the latest sub-path, so this must directly follow the rounded rectangle.
  nvgPathWinding(vg, NVG_HOLE);
  // Replaces the current fill colour, so a later filled shape or text needs draw_fill_color again.
  nvgFillPaint(vg, paint);
  nvgFill(vg);
}

void draw_text(draw_s* draw, float x, float y, const char* text) {
  if (draw->vg) nvgText(draw->vg, x, y, text, nullptr);
}

void draw_text_size(draw_s* draw, const char* text, float* width, float* height) {
  // The zeros remain when there is no context, so both outputs are written in every case.
  float bounds[4] = {0, 0, 0, 0};
  if (draw->vg) nvgTextBounds(draw->vg, 0, 0, text, nullptr, bounds);
  *width = bounds[2];
  *height = bounds[3];
}

void draw_image(draw_s* draw, image_s* image, int x, int y, unsigned w, unsigned h) {
  // One tile the size of the rectangle: the picture stretched over it.
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  draw_image_tiled(draw, image, static_cast<float>(x), static_cast<float>(y), fw, fh, fw, fh);
}

void draw_image_tiled(draw_s* draw, image_s* image, float x, float y, float w, float h,
                      float tile_w, float tile_h) {
  NVGcontext* vg = draw->vg;
  if (!vg) return;
  NVGpaint paint = nvgImagePattern(vg, x, y, tile_w, tile_h, 0.0f, image_nvg(image, vg), 1.0f);
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillPaint(vg, paint);
  nvgFill(vg);
}

// Every palette word has ff as its top byte, so clearing or filling with one leaves nothing
// showing through.
uint32_t theme_background() { return 0xff484848u; }
uint32_t theme_button() { return 0xff606060u; }
uint32_t theme_accent() { return 0xfff89b18u; }
uint32_t theme_label(bool on_accent) { return on_accent ? 0xff0c0c0cu : 0xffcececeu; }
