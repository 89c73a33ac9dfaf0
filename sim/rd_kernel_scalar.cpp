// The scalar kernels: the activator–inhibitor rule per pixel (two turned ellipse means), and
// the range and stretch of a step's end. Every float operation keeps the order and precision
// below: results are compared bit for bit. The vector kernels (rd_kernel_simd_<level>.cpp)
// run the same operations on several pixels at once, reading a copy of the plane with a
// wrapped border; this code is their reference and fallback.
#include "sim/rd_kernel_scalar.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "sim/rd_state.h"

#include "analysis/orient.h"

// The exact remainder in 0…n − 1. Only reached when one wrap is not enough, which happens
// on planes smaller than the ellipse: a true modulo agrees with the single wrap wherever
// that one lands inside the plane, so larger planes read exactly the same pixels.
static inline int32_t rd_wrap_full(int32_t p, int32_t n) {
  p %= n;
  return p < 0 ? p + n : p;
}

// How a sample's coordinates become a pixel. All three read the same pixel wherever more
// than one applies; the cheaper ones are chosen only where they are known to be safe.
enum rd_sampling {
  RD_INTERIOR,  // the whole ellipse lies inside the plane: no wrap needed
  RD_WRAPPED,   // moderate coordinates: the torus wrap
  RD_GUARDED,   // coordinates that may not fit an int (NaN, huge radius or direction)
};

// Float to int, truncated toward zero. Guarded, a coordinate that does not fit an int
// reads column or row 0 instead of an undefined conversion.
template <rd_sampling mode>
static inline int32_t rd_trunc(float f) {
  if (mode == RD_GUARDED && !(f > -2147483520.0f && f < 2147483520.0f)) return 0;
  return (int32_t)f;
}

// The sum over the set's n points, in point order. The count is a template argument so that
// the loop of the usual 64 compiles as it always has.
template <rd_sampling mode, int32_t n>
static float rd_ellipse_sum(const rd_state_s* state, int32_t x, int32_t y, float r, float c,
                            float s) {
  const int32_t w = state->width;
  const int32_t h = state->height;
  const float* cur = state->cur;
  const float(*points)[2] = state->samples + n * state->sample_set;
  const float xf = (float)x;
  const float yf = (float)y;
  const float ns = -s;
  float sum = 0.0f;
  for (int32_t j = 0; j < n; j++) {
    const float u = r * points[j][0];
    const float v = r * points[j][1];
    const float fx = (xf + u * c) + ns * v;
    const float fy = (yf + u * s) + v * c;
    int32_t px = rd_trunc<mode>(fx);
    int32_t py = rd_trunc<mode>(fy);
    if (mode != RD_INTERIOR) {
      // The plane is a torus: one wrap suffices while the ellipse fits inside it.
      if (px < 0) px += w;
      if (py < 0) py += h;
      if (px >= w) px -= w;
      if (py >= h) py -= h;
      if ((uint32_t)px >= (uint32_t)w) px = rd_wrap_full(px, w);
      if ((uint32_t)py >= (uint32_t)h) py = rd_wrap_full(py, h);
    }
    sum += cur[(size_t)py * (size_t)w + (size_t)px];
  }
  return sum;
}

// The largest coordinate magnitude among the current set's points: 1 for points inside
// the ellipse; infinite when a point is not a number.
float rd_set_extent(const rd_state_s* state) {
  const int32_t n = state->params.points;
  const float(*points)[2] = state->samples + n * state->sample_set;
  float extent = 0.0f;
  for (int32_t j = 0; j < n; j++) {
    for (int32_t k = 0; k < 2; k++) {
      const float a = std::fabs(points[j][k]);
      if (!(a <= extent)) extent = a == a ? a : INFINITY;
    }
  }
  return extent;
}

template <int32_t n>
static float rd_ellipse_mean_of(const rd_state_s* state, int32_t x, int32_t y, float r, float dir_x,
                                float dir_y, float extent) {
  const int32_t w = state->width;
  const int32_t h = state->height;
  if (w <= 0 || h <= 0) return 0.0f;
  // Every offset from the centre is at most this far along either axis (a NaN fails every
  // test below and takes the guarded path).
  const float reach = std::fabs(r) * extent * (std::fabs(dir_x) + std::fabs(dir_y));
  float sum;
  if (reach < 1.0e6f && x >= 0 && x < w && y >= 0 && y < h) {
    // Two pixels of margin cover the rounding of the coordinates.
    const double margin = (double)reach + 2.0;
    const bool inside = x - margin >= 0.0 && x + margin < w && y - margin >= 0.0 && y + margin < h;
    sum = inside ? rd_ellipse_sum<RD_INTERIOR, n>(state, x, y, r, dir_x, dir_y)
                 : rd_ellipse_sum<RD_WRAPPED, n>(state, x, y, r, dir_x, dir_y);
  } else {
    sum = rd_ellipse_sum<RD_GUARDED, n>(state, x, y, r, dir_x, dir_y);
  }
  return sum * (1.0f / (float)n);  // a power of two: exact
}

static float rd_ellipse_mean_within(const rd_state_s* state, int32_t x, int32_t y, float r,
                                    float dir_x, float dir_y, float extent) {
  if (state->params.points == RD_POINTS_FINE)
    return rd_ellipse_mean_of<RD_POINTS_FINE>(state, x, y, r, dir_x, dir_y, extent);
  return rd_ellipse_mean_of<RD_POINTS>(state, x, y, r, dir_x, dir_y, extent);
}

float rd_ellipse_mean(const rd_state_s* state, int32_t x, int32_t y, float r, float dir_x,
                      float dir_y) {
  return rd_ellipse_mean_within(state, x, y, r, dir_x, dir_y, rd_set_extent(state));
}

float rd_pixel_next(const rd_state_s* state, int32_t x, int32_t y, float extent) {
  const size_t i = (size_t)y * (size_t)state->width + (size_t)x;
  const rd_params_s& p = state->params;
  // Sizes 0 and 20 give 0 + 20 × scale: the product itself (or +0 for −0, floored alike).
  float r = p.size_shadows + (p.size_highlights - p.size_shadows) * state->scale[i];
  if (!(r >= p.size_floor)) r = p.size_floor;  // also a NaN scale
  float dir_x = 0.0f, dir_y = 0.0f;            // no field yet: no direction
  if (state->orient) {
    // The tangents alone, as the vector lanes read them: a full-size field has no other planes.
    dir_x = state->orient->tx[i];
    dir_y = state->orient->ty[i];
  }
  const float a = rd_ellipse_mean_within(state, x, y, r, dir_x, dir_y, extent);
  const float b = rd_ellipse_mean_within(state, x, y, r * p.ratio, dir_x, dir_y, extent);
  // Equal means and NaN comparisons take the falling branch; a balance of 0 compares with b
  // itself (b + 0 differs from b only for −0, which compares the same).
  return a > b + p.balance ? p.delta + state->cur[i] : -p.delta + state->cur[i];
}

// The vector kernels compute several pixels of a row at once, each lane exactly as
// rd_pixel_next, which stays as their reference and fallback.
void rd_tile_scalar(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t w = state->width;
  const float extent = rd_set_extent(state);  // one set for the whole step
  for (int32_t y = y0; y < y1; y++)
    for (int32_t x = x0; x < x1; x++)
      state->next[(size_t)y * (size_t)w + (size_t)x] = rd_pixel_next(state, x, y, extent);
}

void rd_range_scalar(const float* p, size_t n, float* lo, float* hi) {
  float a = *lo, b = *hi;
  for (size_t i = 0; i < n; i++) {
    const float v = p[i];
    if (v < a) a = v;
    if (v > b) b = v;
  }
  *lo = a;
  *hi = b;
}

void rd_stretch_scalar(float* p, size_t n, float lo, float k) {
  for (size_t i = 0; i < n; i++) p[i] = (float)((double)((p[i] - lo) * k) * 2.0 - 1.0);
}
