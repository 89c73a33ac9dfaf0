// Colour words 0xAARRGGBB: luminance and per-byte blends.
#pragma once
#include <cstdint>

// (0.587 G + 0.299 R + 0.114 B) / 255 in double, rounded to float; alpha ignored.
float color_luma(uint32_t c);
// Per byte: (b − a) × t + a in float, truncated toward zero.
uint32_t color_lerp(uint32_t a, uint32_t b, float t);
uint32_t color_darken(uint32_t c, float t);   // toward 0xff000000
uint32_t color_lighten(uint32_t c, float t);  // toward 0xffffffff
