// The tile kernel: the activator–inhibitor rule per pixel (two turned ellipse means) and the
// end of a step (plane exchange and stretch back to [−1, 1]). Every float operation keeps
// the order and precision below: results are compared bit for bit. The vector kernels
// (rd_kernel_simd_<level>.cpp) run the same operations on several pixels at once, reading a
// copy of the plane with a wrapped border; this code is their reference and fallback.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/plane_memory.h"
#include "sim/rd_kernels.h"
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

template <rd_sampling mode>
static float rd_ellipse_sum(const rd_state_s* state, int32_t x, int32_t y, float r, float c,
                            float s) {
  const int32_t w = state->width;
  const int32_t h = state->height;
  const float* cur = state->cur;
  const float(*points)[2] = state->samples + 64 * state->sample_set;
  const float xf = (float)x;
  const float yf = (float)y;
  const float ns = -s;
  float sum = 0.0f;
  for (int32_t j = 0; j < 64; j++) {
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
  const float(*points)[2] = state->samples + 64 * state->sample_set;
  float extent = 0.0f;
  for (int32_t j = 0; j < 64; j++) {
    for (int32_t k = 0; k < 2; k++) {
      const float a = std::fabs(points[j][k]);
      if (!(a <= extent)) extent = a == a ? a : INFINITY;
    }
  }
  return extent;
}

static float rd_ellipse_mean_within(const rd_state_s* state, int32_t x, int32_t y, float r,
                                    float dir_x, float dir_y, float extent) {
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
    sum = inside ? rd_ellipse_sum<RD_INTERIOR>(state, x, y, r, dir_x, dir_y)
                 : rd_ellipse_sum<RD_WRAPPED>(state, x, y, r, dir_x, dir_y);
  } else {
    sum = rd_ellipse_sum<RD_GUARDED>(state, x, y, r, dir_x, dir_y);
  }
  return sum * 0.015625f;
}

float rd_ellipse_mean(const rd_state_s* state, int32_t x, int32_t y, float r, float dir_x,
                      float dir_y) {
  return rd_ellipse_mean_within(state, x, y, r, dir_x, dir_y, rd_set_extent(state));
}

float rd_pixel_next(const rd_state_s* state, int32_t x, int32_t y, float extent) {
  const size_t i = (size_t)y * (size_t)state->width + (size_t)x;
  float r = (float)state->radius * state->scale[i];
  if (!(r >= 3.0f)) r = 3.0f;        // also a NaN scale
  float dir_x = 0.0f, dir_y = 0.0f;  // no field yet: no direction
  if (state->orient) {
    const orient_sample_s o = orient_at(state->orient, x, y);
    dir_x = o.tx;
    dir_y = o.ty;
  }
  const float a = rd_ellipse_mean_within(state, x, y, r, dir_x, dir_y, extent);
  const float b = rd_ellipse_mean_within(state, x, y, r * 2.0f, dir_x, dir_y, extent);
  // Equal means and NaN comparisons take the falling branch.
  return a > b ? state->delta + state->cur[i] : -state->delta + state->cur[i];
}

// The exact remainder in 0 … n − 1, for coordinates of any size.
static inline int32_t rd_mod(int64_t p, int32_t n) {
  const int64_t m = p % n;
  return (int32_t)(m < 0 ? m + n : m);
}

// Floats per padded row: the border on both sides, rounded up to an odd number of 64-byte
// cache lines, so that the rows an ellipse spans spread over all the cache sets instead of
// piling onto a few (as a multiple of 4 KiB would).
static int64_t rd_pad_stride(int32_t w) {
  int64_t lines = ((int64_t)w + 2 * RD_PAD + 15) / 16;
  if (lines % 2 == 0) lines += 1;
  return lines * 16;
}

// Rows y0 − RD_PAD … y1 + RD_PAD − 1 and columns x0 − RD_PAD … x1 + RD_PAD − 1 of the torus
// cur into out (stride floats a row).
static void rd_pad_copy(const rd_state_s* state, float* out, int64_t stride, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1) {
  const int32_t w = state->width, h = state->height;
  const int32_t cols = x1 - x0 + 2 * RD_PAD;
  for (int32_t py = y0 - RD_PAD; py < y1 + RD_PAD; py++) {
    const float* src = state->cur + (size_t)rd_mod(py, h) * (size_t)w;
    float* dst = out + (int64_t)(py - (y0 - RD_PAD)) * stride;
    int32_t k = 0;
    // Whole runs of the source row where the columns do not wrap within them.
    while (k < cols) {
      const int32_t sx = rd_mod((int64_t)x0 - RD_PAD + k, w);
      const int32_t run = w - sx < cols - k ? w - sx : cols - k;
      std::memcpy(dst + k, src + sx, (size_t)run * sizeof(float));
      k += run;
    }
  }
}

bool rd_step_prepare(rd_state_s* state) {
  state->pad_ready = false;
  const int32_t w = state->width, h = state->height;
  if (w <= 0 || h <= 0) return false;
  const int64_t stride = rd_pad_stride(w);
  const int64_t floats = stride * ((int64_t)h + 2 * RD_PAD);
  // The vector kernel indexes the copy with 32-bit lanes.
  if (floats >= INT32_MAX) return false;
  if (!state->pad || state->pad_stride != stride) {
    // Same size every step: allocated once, or again only when the plane changed size.
    plane_memory_free(state->pad);
    state->pad = (float*)plane_memory_alloc((size_t)floats * sizeof(float));
    state->pad_stride = state->pad ? (int32_t)stride : 0;
    if (!state->pad) return false;
  }
  rd_pad_copy(state, state->pad, stride, 0, 0, w, h);
  state->pad_ready = true;
  return true;
}

void rd_tile_padded(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    rd_view_tile_fn kernel) {
  float* window = nullptr;
  rd_pad_view_s view;
  if (state->pad_ready) {
    view = {state->pad, state->pad_stride, RD_PAD, RD_PAD};
  } else {
    const int64_t stride = (int64_t)(x1 - x0) + 2 * RD_PAD;
    const int64_t floats = stride * ((int64_t)(y1 - y0) + 2 * RD_PAD);
    if (floats < INT32_MAX) window = (float*)malloc((size_t)floats * sizeof(float));
    if (!window) {
      rd_tile_scalar(state, x0, y0, x1, y1);
      return;
    }
    rd_pad_copy(state, window, stride, x0, y0, x1, y1);
    view = {window, (int32_t)stride, RD_PAD - x0, RD_PAD - y0};
  }
  kernel(state, &view, x0, y0, x1, y1);
  free(window);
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

void rd_tile_update(rd_state_s* state, int32_t x0, int32_t y0, int32_t tile_w, int32_t tile_h) {
  const int32_t w = state->width;
  const int32_t h = state->height;
  const int32_t xa = x0 < 0 ? 0 : x0, ya = y0 < 0 ? 0 : y0;
  const int32_t xb = (int64_t)x0 + tile_w < w ? x0 + tile_w : w;
  const int32_t yb = (int64_t)y0 + tile_h < h ? y0 + tile_h : h;
  if (xa >= xb || ya >= yb) return;
  rd_kernels()->tile(state, xa, ya, xb, yb);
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

void rd_step_finish(rd_state_s* state) {
  state->pad_ready = false;  // cur is about to change
  float* swap = state->cur;
  state->cur = state->next;
  state->next = swap;

  const size_t count = (size_t)state->width * (size_t)state->height;
  float* cur = state->cur;
  // Starting at (1, −1) keeps lo ≤ 1 and hi ≥ −1 and leaves an empty plane alone.
  float lo = 1.0f, hi = -1.0f;
  // The vector passes give the same bits (see rd_kernel_lanes.h); the scalar entries are
  // their reference.
  const rd_kernels_s* kernels = rd_kernels();
  kernels->range(cur, count, &lo, &hi);
  const float d = hi - lo;
  if (!((double)d > 0.01)) return;  // a nearly flat plane is left as it is
  kernels->stretch(cur, count, lo, (float)(1.0 / (double)d));
}

void rd_state_step(rd_state_s* state) {
  state->sample_set = (int32_t)rng_upto(&state->rng, 7);
  rd_step_prepare(state);
  rd_kernels_time_fetch(state);
  if (rd_kernels()->bands) {
    // The vector kernels keep their pipeline full along whole rows.
    rd_tile_update(state, 0, 0, state->width, state->height);
  } else {
    const int32_t tiles_x = (state->width + 15) / 16;
    const int32_t tiles_y = (state->height + 15) / 16;
    for (int32_t ty = 0; ty < tiles_y; ty++)
      for (int32_t tx = 0; tx < tiles_x; tx++) rd_tile_update(state, 16 * tx, 16 * ty, 16, 16);
  }
  rd_step_finish(state);
}
