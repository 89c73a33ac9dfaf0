// Colour words: luminance for the analysis passes and the per-byte blends the widgets use.
#include "image/color.h"

float color_luma(uint32_t c) {
  double r = static_cast<double>((c >> 16) & 0xFF);
  double g = static_cast<double>((c >> 8) & 0xFF);
  double b = static_cast<double>(c & 0xFF);
  // The weights pre-divided by 255, added green, red, blue: the order fixes the rounding.
  double y = g * 0.0023019607843137255 + r * 0.001172549019607843 + b * 0.0004470588235294118;
  return static_cast<float>(y);
}

uint32_t color_lerp(uint32_t a, uint32_t b, float t) {
  uint32_t out = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    int ab = static_cast<int>((a >> shift) & 0xFF);
    int bb = static_cast<int>((b >> shift) & 0xFF);
    float v = static_cast<float>(bb - ab) * t + static_cast<float>(ab);
    // Callers keep t in [0, 1], so v is already a byte; the clamp only keeps a stray t from
    // an undefined float-to-int conversion. Truncation toward zero, not rounding.
    if (!(v >= 0.0f)) {
      v = 0.0f;
    } else if (v > 255.0f) {
      v = 255.0f;
    }
    out |= static_cast<uint32_t>(static_cast<int>(v)) << shift;
  }
  return out;
}

uint32_t color_darken(uint32_t c, float t) { return color_lerp(c, 0xff000000u, t); }

uint32_t color_lighten(uint32_t c, float t) { return color_lerp(c, 0xffffffffu, t); }
