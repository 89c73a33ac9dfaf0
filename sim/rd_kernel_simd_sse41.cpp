// The tile kernel of rd_kernel_lanes.h for SSE4.1. Compiled for that instruction set only;
// called after the processor was found to have it.
#include "sim/rd_kernel_simd.h"

#if defined(__x86_64__)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "base/simd_target.h"
SIMD_TARGET_BEGIN("sse4.1")

// Each lane's samples are added one by one into a scalar sum; packing them into vectors first
// would cost a shuffle per sample.
#pragma GCC optimize("no-tree-slp-vectorize")

#define SIMD_VEC_X4
#include "sim/rd_kernel_lanes.h"

void rd_tile_sse41(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
  rd_tile_lanes<simd_x4, RD_FORM_PIPELINED>(state, view, x0, y0, x1, y1);
}

void rd_range_sse41(const float* p, size_t n, float* lo, float* hi) {
  rd_range_lanes<simd_x4>(p, n, lo, hi);
}

void rd_stretch_sse41(float* p, size_t n, float lo, float k) {
  rd_stretch_lanes<simd_x4>(p, n, lo, k);
}

SIMD_TARGET_END

#endif
