// The simulation's kernel tables, one per vector level, and the timing that picks how the vector
// tiles fetch their samples.
#include "sim/rd_kernel_table.h"

#include <atomic>
#include <chrono>
#include <cmath>

#include "base/debug.h"
#include "base/simd.h"
#include "sim/rd_kernel_scalar.h"
#include "sim/rd_kernel_simd.h"
#include "sim/rd_pad.h"
#include "sim/rd_state.h"

static constexpr rd_kernel_table_s rd_table_scalar = {
    .tile = rd_tile_scalar, .range = rd_range_scalar, .stretch = rd_stretch_scalar, .bands = false};

#if defined(__x86_64__)

template <rd_view_tile_fn kernel>
static void rd_tile_vector(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  rd_tile_padded(state, x0, y0, x1, y1, kernel);
}

static constexpr rd_kernel_table_s rd_table_sse41 = {.tile = rd_tile_vector<rd_tile_sse41>,
                                                     .range = rd_range_sse41,
                                                     .stretch = rd_stretch_sse41,
                                                     .bands = true};

static constexpr rd_kernel_table_s rd_table_avx2 = {.tile = rd_tile_vector<rd_tile_avx2>,
                                                    .range = rd_range_avx2,
                                                    .stretch = rd_stretch_avx2,
                                                    .bands = true};

static constexpr rd_kernel_table_s rd_table_avx512 = {.tile = rd_tile_vector<rd_tile_avx512>,
                                                      .range = rd_range_avx512,
                                                      .stretch = rd_stretch_avx512,
                                                      .bands = true};

static constexpr rd_kernel_table_s rd_table_avx2_gather = {
    .tile = rd_tile_vector<rd_tile_avx2_gather>,
    .range = rd_range_avx2,
    .stretch = rd_stretch_avx2,
    .bands = true};

static constexpr rd_kernel_table_s rd_table_avx512_gather = {
    .tile = rd_tile_vector<rd_tile_avx512_gather>,
    .range = rd_range_avx512,
    .stretch = rd_stretch_avx512,
    .bands = true};

// Indexed by rd_fetch, then simd_level.
static constexpr const rd_kernel_table_s* rd_tables[2][4] = {
    {&rd_table_scalar, &rd_table_sse41, &rd_table_avx2, &rd_table_avx512},
    {&rd_table_scalar, &rd_table_sse41, &rd_table_avx2_gather, &rd_table_avx512_gather}};

#else

// No vector kernels in this build; simd_best() is scalar.
static constexpr const rd_kernel_table_s* rd_tables[2][4] = {
    {&rd_table_scalar, &rd_table_scalar, &rd_table_scalar, &rd_table_scalar},
    {&rd_table_scalar, &rd_table_scalar, &rd_table_scalar, &rd_table_scalar}};

#endif

// RD_FETCH_TIMED, or the form forced by rd_fetch_force.
static std::atomic<int> rd_fetch_forced{RD_FETCH_TIMED};
// Per level: the faster form once timed, −1 before.
static std::atomic<int> rd_fetch_timed[4] = {-1, -1, -1, -1};

static int rd_fetch_of(simd_level level) {
  const int forced = rd_fetch_forced.load(std::memory_order_relaxed);
  if (forced != RD_FETCH_TIMED) return forced;
  const int timed = rd_fetch_timed[level].load(std::memory_order_relaxed);
  return timed == RD_FETCH_GATHER ? RD_FETCH_GATHER : RD_FETCH_PIPELINED;
}

const rd_kernel_table_s* rd_kernel_table() {
  const simd_level level = simd_active();
  return rd_tables[rd_fetch_of(level)][level];
}

rd_fetch rd_fetch_used() {
  const simd_level level = simd_active();
  // Levels with one form report the pipeline whatever was forced.
  if (rd_tables[0][level] == rd_tables[1][level]) return RD_FETCH_PIPELINED;
  return (rd_fetch)rd_fetch_of(level);
}

void rd_fetch_force(rd_fetch fetch) {
  if (fetch == RD_FETCH_TIMED)
    for (std::atomic<int>& timed : rd_fetch_timed) timed.store(-1, std::memory_order_relaxed);
  rd_fetch_forced.store(fetch == RD_FETCH_GATHER      ? RD_FETCH_GATHER
                        : fetch == RD_FETCH_PIPELINED ? RD_FETCH_PIPELINED
                                                      : RD_FETCH_TIMED,
                        std::memory_order_relaxed);
}

// Pixels each form computes per round: about a third of a millisecond in the faster form,
// little beside a step of a picture large enough for the choice to matter.
static constexpr int64_t RD_TIMING_PIXELS = 16384;
static constexpr int RD_TIMING_ROUNDS = 3;

void rd_fetch_time(rd_state_s* state) {
  const simd_level level = simd_active();
  if (rd_fetch_forced.load(std::memory_order_relaxed) != RD_FETCH_TIMED) return;
  if (rd_fetch_timed[level].load(std::memory_order_relaxed) >= 0) return;
  const rd_kernel_table_s* forms[2] = {rd_tables[0][level], rd_tables[1][level]};
  if (forms[0] == forms[1] || !state->pad_ready) return;
  const int32_t w = state->width, h = state->height;
  // Whole rows where they are short enough: the tiles run along rows, in bands of them.
  const int64_t rows_wanted = RD_TIMING_PIXELS / w < 2 ? 2 : RD_TIMING_PIXELS / w;
  const int32_t rows = rows_wanted < h ? (int32_t)rows_wanted : h;
  const int64_t cols_wanted = RD_TIMING_PIXELS / rows;
  const int32_t cols = cols_wanted < w ? (int32_t)cols_wanted : w;
  // The middle of the picture, where its edges and sizes are more typical than at a border.
  const int32_t x0 = (w - cols) / 2, y0 = (h - rows) / 2;
  // Alternating rounds, the best of each form: a moment's interruption hits one round.
  double best[2] = {INFINITY, INFINITY};
  for (int round = 0; round < RD_TIMING_ROUNDS; round++) {
    for (int f = 0; f < 2; f++) {
      const auto start = std::chrono::steady_clock::now();
      forms[f]->tile(state, x0, y0, x0 + cols, y0 + rows);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      if (took.count() < best[f]) best[f] = took.count();
    }
  }
  const int faster =
      best[RD_FETCH_GATHER] < best[RD_FETCH_PIPELINED] ? RD_FETCH_GATHER : RD_FETCH_PIPELINED;
  int untimed = -1;
  // Another session may have timed the level meanwhile; the first choice stays.
  if (rd_fetch_timed[level].compare_exchange_strong(untimed, faster, std::memory_order_relaxed))
    debug_print("step kernel %s: pipelined loads %.3f ms, gather %.3f ms on %d x %d pixels: %s\n",
                simd_name(level), best[RD_FETCH_PIPELINED], best[RD_FETCH_GATHER], cols, rows,
                faster == RD_FETCH_GATHER ? "gather" : "pipelined");
}
