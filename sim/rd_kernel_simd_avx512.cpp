// The tile kernel of rd_kernel_lanes.h for AVX-512. Compiled for that instruction set only;
// called after the processor was found to have it.
#include "sim/rd_kernel_simd.h"

#if defined(__x86_64__)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

#include "base/simd_target.h"
SIMD_TARGET_BEGIN("avx512f,avx512dq,avx512bw,avx512vl")
// GCC 12 warns about its own intrinsics' undefined-register idiom under this target.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// Each lane's samples are added one by one into a scalar sum; packing them into vectors first
// would cost a shuffle per sample.
#pragma GCC optimize("no-tree-slp-vectorize")

#define SIMD_VEC_X16
#include "sim/rd_kernel_lanes.h"

void rd_tile_avx512(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1) {
  rd_tile_lanes<simd_x16, RD_FORM_PIPELINED>(state, view, x0, y0, x1, y1);
}

void rd_tile_avx512_gather(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1) {
  rd_tile_lanes<simd_x16, RD_FORM_GATHER>(state, view, x0, y0, x1, y1);
}

void rd_range_avx512(const float* p, size_t n, float* lo, float* hi) {
  rd_range_lanes<simd_x16>(p, n, lo, hi);
}

void rd_stretch_avx512(float* p, size_t n, float lo, float k) {
  rd_stretch_lanes<simd_x16>(p, n, lo, k);
}

SIMD_TARGET_END

#endif
