// rd_params_s: the numbers that shape the pattern. The defaults are the original pattern's, and
// each one reduces the step to its original float operations, so default runs keep their bits.
#pragma once
#include <cstdint>

inline constexpr int32_t RD_POINTS = 64;
inline constexpr int32_t RD_POINTS_FINE = 256;

struct rd_params_s {
  // The small ellipse's radius in pixels at luminance 1 and 0 (floored at 3).
  float size_highlights = 20.0f;
  float size_shadows = 0.0f;
  float tone_gamma = 1.0f;    // the luminance is raised to it before it sets the size
  float ratio = 2.0f;         // the large ellipse's radius over the small one's
  float balance = 0.0f;       // a pixel rises when the small mean exceeds the large by more
  float delta = 0.04f;        // the rise or fall of a step
  float elongation = 2.0f;    // the ellipses' length over their width
  float follow_edges = 1.0f;  // 1: along the picture's flow; 0: a smooth random field
  // The smallest small radius: below it 64 points no longer hold a shape. A render at a larger
  // size than the one it was set for scales it with the other sizes.
  float size_floor = 3.0f;
  // Sample points per ellipse, RD_POINTS or RD_POINTS_FINE: a few dozen pixels of radius are
  // covered well by 64, but radii scaled up several times leave their means noisy, and the
  // pattern's edges ragged, where it is undecided.
  int32_t points = 64;

  bool operator==(const rd_params_s&) const = default;
};

// The shape's floats that an artist sets (the window's sliders, a recorded history), in one
// order for every text and block that carries them: size highlights, size shadows, tone gamma,
// ratio, balance, delta, elongation, follow edges. size_floor and points are not among them: a
// render sets them from the size it works at, never the settings, so a history never moves
// them and a replay gets them from its own render.
inline constexpr int RD_PARAMS_FIELDS = 8;
// The field at index 0 … RD_PARAMS_FIELDS − 1 of params, in that order.
float* rd_params_field(rd_params_s* params, int index);
inline float rd_params_get(rd_params_s params, int index) {
  return *rd_params_field(&params, index);
}

// True when every field has a value the step can use (finite, sizes and floor ≥ 0, gamma, ratio
// and elongation > 0, follow 0 … 1, one of the two point counts); the callers' settings give
// narrower ranges.
bool rd_params_valid(const rd_params_s& params);
