// A step of the simulation as its callers run it: its start (sample set, wrapped copy, the
// fetching form timed, the split of the plane into pieces), each piece on the level's table,
// and its end (plane exchange and stretch back to [−1, 1]). The kernels themselves are
// rd_kernel_scalar.cpp and rd_kernel_simd_<level>.cpp, reached through rd_kernel_table.cpp.
#include <cstddef>
#include <cstdint>

#include "sim/rd_kernel_table.h"
#include "sim/rd_state.h"

static constexpr int32_t RD_TILE = 16;
// Rows per piece of the vector kernels: whole rows, so that the samples of neighbouring pixel
// groups share cache lines, as 16-pixel-wide tiles do not (step_bench's split argument shows
// the difference).
static constexpr int32_t RD_BAND_ROWS = 4;

void rd_tile_update(rd_state_s* state, int32_t x0, int32_t y0, int32_t tile_w, int32_t tile_h) {
  const int32_t w = state->width;
  const int32_t h = state->height;
  const int32_t xa = x0 < 0 ? 0 : x0, ya = y0 < 0 ? 0 : y0;
  const int32_t xb = (int64_t)x0 + tile_w < w ? x0 + tile_w : w;
  const int32_t yb = (int64_t)y0 + tile_h < h ? y0 + tile_h : h;
  if (xa >= xb || ya >= yb) return;
  rd_kernel_table()->tile(state, xa, ya, xb, yb);
}

rd_step_split_s rd_step_split_as(const rd_state_s* state, bool bands) {
  if (bands)
    return {state->width, RD_BAND_ROWS, 1, (state->height + RD_BAND_ROWS - 1) / RD_BAND_ROWS};
  return {RD_TILE, RD_TILE, (state->width + RD_TILE - 1) / RD_TILE,
          (state->height + RD_TILE - 1) / RD_TILE};
}

rd_step_split_s rd_step_split(const rd_state_s* state) {
  return rd_step_split_as(state, rd_kernel_table()->bands);
}

rd_step_split_s rd_step_begin(rd_state_s* state) {
  state->sample_set = (int32_t)rng_upto(&state->rng, 7);
  rd_step_prepare(state);
  // Before any piece runs, so the timing has the processor to itself.
  rd_fetch_time(state);
  return rd_step_split(state);
}

void rd_step_piece(rd_state_s* state, const rd_step_split_s& split, int32_t ix, int32_t iy) {
  rd_tile_update(state, split.piece_w * ix, split.piece_h * iy, split.piece_w, split.piece_h);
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
  const rd_kernel_table_s* kernels = rd_kernel_table();
  kernels->range(cur, count, &lo, &hi);
  const float d = hi - lo;
  if (!((double)d > 0.01)) return;  // a nearly flat plane is left as it is
  kernels->stretch(cur, count, lo, (float)(1.0 / (double)d));
}

void rd_state_step(rd_state_s* state) {
  const rd_step_split_s split = rd_step_begin(state);
  for (int32_t iy = 0; iy < split.down; iy++)
    for (int32_t ix = 0; ix < split.across; ix++) rd_step_piece(state, split, ix, iy);
  rd_step_finish(state);
}
