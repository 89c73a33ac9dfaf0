// The simulation's kernel tables, one per vector level.
#include "sim/rd_kernels.h"

#include <atomic>

#include "base/simd.h"

// The only table with bands off, so a step on it runs in 16 × 16 tiles. It fills the scalar column
// of both fetch rows, and every slot in builds for other processors.
static constexpr rd_kernels_s rd_kernels_scalar = {
    .tile = rd_tile_scalar, .range = rd_range_scalar, .stretch = rd_stretch_scalar, .bands = false};

#if defined(__x86_64__)

// The kernel is a template argument because a table entry is a plain function pointer with no room
// for a view: each instantiation has the tile signature and leaves rd_tile_padded to supply the
// view.
template <rd_view_tile_fn kernel>
static void rd_tile_vector(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  rd_tile_padded(state, x0, y0, x1, y1, kernel);
}

// Stands in both fetch rows, since this level has no gather form.
static constexpr rd_kernels_s rd_kernels_sse41 = {.tile = rd_tile_vector<rd_tile_sse41>,
                                                  .range = rd_range_sse41,
                                                  .stretch = rd_stretch_sse41,
                                                  .bands = true};

static constexpr rd_kernels_s rd_kernels_avx2 = {.tile = rd_tile_vector<rd_tile_avx2>,
                                                 .range = rd_range_avx2,
                                                 .stretch = rd_stretch_avx2,
                                                 .bands = true};

static constexpr rd_kernels_s rd_kernels_avx512 = {.tile = rd_tile_vector<rd_tile_avx512>,
                                                   .range = rd_range_avx512,
                                                   .stretch = rd_stretch_avx512,
                                                   .bands = true};

// Differs from rd_kernels_avx2 in the tile alone; the range and stretch passes are the same
// functions.
static constexpr rd_kernels_s rd_kernels_avx2_gather = {.tile = rd_tile_vector<rd_tile_avx2_gather>,
                                                        .range = rd_range_avx2,
                                                        .stretch = rd_stretch_avx2,
                                                        .bands = true};

static constexpr rd_kernels_s rd_kernels_avx512_gather = {
    .tile = rd_tile_vector<rd_tile_avx512_gather>,
    .range = rd_range_avx512,
    .stretch = rd_stretch_avx512,
    .bands = true};

// Indexed by rd_fetch, then simd_level.
static constexpr const rd_kernels_s* rd_kernel_tables[2][4] = {
    {&rd_kernels_scalar, &rd_kernels_sse41, &rd_kernels_avx2, &rd_kernels_avx512},
    {&rd_kernels_scalar, &rd_kernels_sse41, &rd_kernels_avx2_gather, &rd_kernels_avx512_gather}};

#else

// No vector kernels in this build; simd_best() is scalar.
static constexpr const rd_kernels_s* rd_kernel_tables[2][4] = {
    {&rd_kernels_scalar, &rd_kernels_scalar, &rd_kernels_scalar, &rd_kernels_scalar},
    {&rd_kernels_scalar, &rd_kernels_scalar, &rd_kernels_scalar, &rd_kernels_scalar}};

#endif

// First index into rd_kernel_tables, so it must stay 0 or 1. Relaxed order is enough: the tables
// are constants, and no other data is published through this value.
static std::atomic<int> rd_fetch_in_use{RD_FETCH_PIPELINED};

// With gather chosen and AVX2 active this reads [1][2], rd_kernels_avx2_gather. The tables have
// static lifetime, so a pointer already fetched stays valid after a later force and keeps its old
// kernels.
const rd_kernels_s* rd_kernels() {
  return rd_kernel_tables[rd_fetch_in_use.load(std::memory_order_relaxed)][simd_active()];
}

// Any value but RD_FETCH_GATHER selects row 0, which keeps the index in range.
void rd_kernels_force_fetch(rd_fetch fetch) {
  rd_fetch_in_use.store(fetch == RD_FETCH_GATHER ? 1 : 0, std::memory_order_relaxed);
}
