// draw_s: the drawing context over the window's NanoVG context, plus the small palette the
// widgets, the simulation view and the window frame share, and the texture binding that keeps
// a picture's NanoVG image in step with its pixels.
#pragma once
#include <cstdint>

struct NVGcontext;
struct image_s;

// ---- Record ----------------------------------------------------------------------------
// One per window, made after its GL context is current and freed before that context goes.
struct draw_s {
  NVGcontext* vg;  // owned; null when NanoVG could not be created (every draw_* is then a no-op)
  float ratio = 0.0f;  // pixels per unit of the frame begun last; 0 before the first
};

// Corner flags of draw_rounded_rect.
constexpr int CORNER_TL = 1;
constexpr int CORNER_TR = 2;
constexpr int CORNER_BR = 4;
constexpr int CORNER_BL = 8;
constexpr int CORNER_ALL = 15;

// Creates the NanoVG GL3 context (antialias, stencil strokes, debug). On failure writes
// "Could not init nanovg.\n" to stderr and still returns the record, with vg null.
draw_s* draw_new();
// Deletes the NanoVG context (and every texture made for pictures) and the record. Null is fine.
void draw_free(draw_s* draw);
NVGcontext* draw_vg(draw_s* draw);

// ---- Fonts -----------------------------------------------------------------------------
// Registered from memory under "text" and "icon"; the bytes are not taken over and must stay
// allocated as long as the context. Register "text" first: it becomes the default face.
// Both return NanoVG's font id, or -1.
int draw_add_text_font(draw_s* draw, uint32_t size, unsigned char* bytes);
int draw_add_icon_font(draw_s* draw, uint32_t size, unsigned char* bytes);

// ---- Frame -----------------------------------------------------------------------------
// Viewport, blend state and NanoVG frame of width × height units of ratio pixels each (the
// viewport is rounded to whole pixels); a ratio of 0 or less counts as 1.
void draw_begin(draw_s* draw, int width, int height, float ratio);
// Pixels per unit of the frame begun last; 1 before the first.
float draw_ratio(const draw_s* draw);
// Clears colour, depth and stencil to the colour word.
void draw_clear(draw_s* draw, uint32_t color);
// Renders everything queued since draw_begin.
void draw_end(draw_s* draw);

// ---- State -----------------------------------------------------------------------------
// Colours are 0xAARRGGBB words with straight alpha.
void draw_fill_color(draw_s* draw, uint32_t color);
void draw_stroke_color(draw_s* draw, uint32_t color);
// Face by name, size in units, left/top alignment.
void draw_font(draw_s* draw, const char* name, float size);
void draw_scissor(draw_s* draw, int x, int y, unsigned w, unsigned h);
// Narrows the scissor to its overlap with the rectangle (a negative size counts as none).
void draw_intersect_scissor(draw_s* draw, float x, float y, float w, float h);
void draw_save(draw_s* draw);
void draw_restore(draw_s* draw);
void draw_translate(draw_s* draw, float x, float y);

// ---- Shapes, text, pictures ------------------------------------------------------------
// Filled with the fill colour, then outlined with the stroke colour.
void draw_rect(draw_s* draw, float x, float y, float w, float h);
void draw_rounded_rect(draw_s* draw, float x, float y, float w, float h, float radius, int corners);
// Filled, without an outline, with a linear blend from c0 at (x0, y0) to c1 at (x1, y1).
void draw_gradient_rect(draw_s* draw, float x, float y, float w, float h, float x0, float y0,
                        float x1, float y1, uint32_t c0, uint32_t c1);
// Soft dark halo around (not under) the rectangle, shifted 2 units down.
void draw_shadow(draw_s* draw, float x, float y, float w, float h);
// The whole zero-terminated text in the fill colour and current font state.
void draw_text(draw_s* draw, float x, float y, const char* text);
// Right and bottom edge of the text's bounds at the origin: width and line height under
// draw_font's left/top alignment. Zero when there is no context.
void draw_text_size(draw_s* draw, const char* text, float* width, float* height);
// The whole picture stretched over the rectangle; makes its texture on first use.
void draw_image(draw_s* draw, image_s* image, int x, int y, unsigned w, unsigned h);
// The rectangle filled with copies of a picture made with IMAGE_FLAG_REPEAT, each tile_w ×
// tile_h, the first at (x, y).
void draw_image_tiled(draw_s* draw, image_s* image, float x, float y, float w, float h,
                      float tile_w, float tile_h);

// ---- Palette ---------------------------------------------------------------------------
uint32_t theme_background();           // 0xff484848, every frame's clear colour
uint32_t theme_button();               // 0xff606060, button face at rest
uint32_t theme_accent();               // 0xfff89b18, pressed button, window frame accent
uint32_t theme_label(bool on_accent);  // 0xff0c0c0c on the accent, else 0xffcecece

// ---- Texture binding -------------------------------------------------------------------
// The NanoVG image of the picture on this context, made on first use (BGRA upload, so a
// colour word shows its true colour) and uploaded again on every modifying unlock.
int image_nvg(image_s* image, NVGcontext* vg);
