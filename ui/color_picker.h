// The colour picker of our own drawing, the same on every back end: a saturation/value square,
// a hue bar and the colour's #rrggbb over a dimmed window. Made once as the root's last child
// (so it lies over everything), hidden until a swatch opens it; while open it has the focus and
// every press. Enter or a press outside keeps the colour, Escape puts the old one back.
#pragma once
#include <cstdint>

#include "ui/ui.h"

// The box's size and its parts, in units from the box's top-left corner.
constexpr float UI_PICKER_W = 236.0f;
constexpr float UI_PICKER_H = 246.0f;
constexpr float UI_PICKER_SQUARE_X = 12.0f;  // the saturation/value square, 180 × 180
constexpr float UI_PICKER_SQUARE_Y = 12.0f;
constexpr float UI_PICKER_SQUARE = 180.0f;
constexpr float UI_PICKER_HUE_X = 204.0f;  // the hue bar, 20 wide, as tall as the square
constexpr float UI_PICKER_HUE_W = 20.0f;

// The picker, hidden, in the current container (the root).
widget_s* ui_color_picker(ui_s* ui);
// Shows it for *color (not owned; its alpha is kept): every change writes *color and calls
// on_change(user).
void ui_color_picker_open(widget_s* picker, uint32_t* color, ui_click_fn on_change, void* user);
bool ui_color_picker_is_open(const widget_s* picker);
// The box's top-left corner in the picker's (the window's) units.
void ui_color_picker_box(const widget_s* picker, float* x, float* y);

// ---- Colour conversions ----------------------------------------------------------------
// Hue 0 … 1 (red at 0), saturation and value 0 … 1; alpha is not part of them.
void color_to_hsv(uint32_t color, float* h, float* s, float* v);
// Channels rounded to the nearest of 0 … 255; alpha is the given byte.
uint32_t color_from_hsv(float h, float s, float v, uint32_t alpha);
// "#rrggbb" (8 bytes with the terminator).
void color_hex_text(uint32_t color, char text[8]);
