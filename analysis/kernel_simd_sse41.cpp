// The analysis's vector kernels (the lane headers of each: structure tensor, blur, edge tangent
// flow, line drawing, tanh) for SSE4.1. Compiled for that instruction set only; called after the
// processor was found to have it.
#include "analysis/kernel_simd.h"

#if defined(__x86_64__)
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <immintrin.h>

#include "base/simd_target.h"
SIMD_TARGET_BEGIN("sse4.1")

#define SIMD_VEC_X4
#include "analysis/blur_lanes.h"
#include "analysis/etf_lanes.h"
#include "analysis/fmath_lanes.h"
#include "analysis/lines_lanes.h"
#include "analysis/orient_eigen_lanes.h"
#include "analysis/orient_gradient_lanes.h"

bool orient_gradient_sse41(orient_s* o, const float* luma, int y0, int y1) {
  return orient_gradient_lanes<simd_x4>(o, luma, y0, y1);
}

size_t orient_eigen_sse41(orient_s* o, size_t first, size_t end) {
  return orient_eigen_lanes<simd_x4>(o, first, end);
}

bool blur_binomial_sse41(int w, int h, float* plane, int r) {
  return blur_lanes<simd_x4>(w, h, plane, r);
}

bool etf_block_sse41(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  return etf_block_lanes<simd_x4>(job, x0, y0, bw, bh);
}

bool etf_tile_sse41(const etf_job_s* job, int x0, int y0, int tw, int th) {
  return etf_tile_lanes<simd_x4>(job, x0, y0, tw, th);
}

void lines_span_sse41(const lines_job_s* job, int y, int x0, int count, float* scratch) {
  lines_span_lanes<simd_x4>(job, y, x0, count, scratch);
}

void fmath_tanh_array_sse41(const float* x, float* out, size_t n) {
  fmath_tanh_array_lanes<simd_x4>(x, out, n);
}

SIMD_TARGET_END

#endif
