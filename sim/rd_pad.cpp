// The copy of cur with a wrapped border that the vector tiles read: made once per step for the
// whole plane, or per tile when the step was not prepared.
#include "sim/rd_pad.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/plane_memory.h"
#include "sim/rd_kernel_scalar.h"
#include "sim/rd_state.h"

// The exact remainder in 0 … n − 1, for coordinates of any size.
static inline int32_t rd_mod(int64_t p, int32_t n) {
  const int64_t m = p % n;
  return (int32_t)(m < 0 ? m + n : m);
}

int32_t rd_pad_border(const rd_state_s* state) { return rd_pad_border_for(state->params); }

int32_t rd_pad_border_for(const rd_params_s& p) {
  float size = p.size_highlights > p.size_shadows ? p.size_highlights : p.size_shadows;
  if (!(size >= p.size_floor)) size = p.size_floor;
  // As RD_PAD over the defaults' 40: eight pixels beyond the large radius. Sizes so large that
  // the border would not fit a plane's indices keep RD_PAD and go the scalar way.
  const double reach = std::ceil((double)size * (double)p.ratio) + 8.0;
  if (!(reach > RD_PAD)) return RD_PAD;
  return reach < 4096.0 ? (int32_t)reach : RD_PAD;
}

// Floats per padded row: the border on both sides, rounded up to an odd number of 64-byte
// cache lines, so that the rows an ellipse spans spread over all the cache sets instead of
// piling onto a few (as a multiple of 4 KiB would).
int64_t rd_pad_stride(int32_t w, int32_t border) {
  int64_t lines = ((int64_t)w + 2 * border + 15) / 16;
  if (lines % 2 == 0) lines += 1;
  return lines * 16;
}

// Rows y0 − border … y1 + border − 1 and columns x0 − border … x1 + border − 1 of the torus
// cur into out (stride floats a row).
static void rd_pad_copy(const rd_state_s* state, float* out, int64_t stride, int32_t border,
                        int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t w = state->width, h = state->height;
  const int32_t cols = x1 - x0 + 2 * border;
  for (int32_t py = y0 - border; py < y1 + border; py++) {
    const float* src = state->cur + (size_t)rd_mod(py, h) * (size_t)w;
    float* dst = out + (int64_t)(py - (y0 - border)) * stride;
    int32_t k = 0;
    // Whole runs of the source row where the columns do not wrap within them.
    while (k < cols) {
      const int32_t sx = rd_mod((int64_t)x0 - border + k, w);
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
  const int32_t border = rd_pad_border(state);
  const int64_t stride = rd_pad_stride(w, border);
  const int64_t floats = stride * ((int64_t)h + 2 * border);
  // The vector kernel indexes the copy with 32-bit lanes.
  if (floats >= INT32_MAX) return false;
  // The border follows the sizes, which change between steps, and a wider one can keep the
  // stride (rounded to whole cache lines) while it needs more rows.
  if (!state->pad || state->pad_stride != stride || state->pad_border != border) {
    // Same size every step: allocated once, or again only when the plane or the sizes changed.
    plane_memory_free(state->pad);
    state->pad = (float*)plane_memory_alloc((size_t)floats * sizeof(float));
    state->pad_stride = state->pad ? (int32_t)stride : 0;
    state->pad_border = state->pad ? border : 0;
    if (!state->pad) return false;
  }
  rd_pad_copy(state, state->pad, stride, border, 0, 0, w, h);
  state->pad_ready = true;
  return true;
}

void rd_tile_padded(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    rd_view_tile_fn kernel) {
  float* window = nullptr;
  const int32_t border = rd_pad_border(state);
  rd_pad_view_s view;
  if (state->pad_ready) {
    view = {state->pad, state->pad_stride, state->pad_border, state->pad_border, state->pad_border};
  } else {
    const int64_t stride = (int64_t)(x1 - x0) + 2 * border;
    const int64_t floats = stride * ((int64_t)(y1 - y0) + 2 * border);
    if (floats < INT32_MAX) window = (float*)malloc((size_t)floats * sizeof(float));
    if (!window) {
      rd_tile_scalar(state, x0, y0, x1, y1);
      return;
    }
    rd_pad_copy(state, window, stride, border, x0, y0, x1, y1);
    view = {window, (int32_t)stride, border - x0, border - y0, border};
  }
  kernel(state, &view, x0, y0, x1, y1);
  free(window);
}
