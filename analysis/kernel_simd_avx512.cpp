// The analysis's vector kernels (the lane headers of each: structure tensor, blur, edge tangent
// flow, line drawing, tanh) for AVX-512. Compiled for that instruction set only; called after the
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
SIMD_TARGET_BEGIN("avx512f,avx512dq,avx512bw,avx512vl")
// GCC 12 warns about its own intrinsics' undefined-register idiom under this target.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

#define SIMD_VEC_X16
#include "analysis/blur_lanes.h"
#include "analysis/etf_lanes.h"
#include "analysis/fmath_lanes.h"
#include "analysis/lines_lanes.h"
#include "analysis/orient_eigen_lanes.h"
#include "analysis/orient_gradient_lanes.h"

bool orient_gradient_avx512(orient_s* o, const float* luma, int y0, int y1) {
  return orient_gradient_lanes<simd_x16>(o, luma, y0, y1);
}

size_t orient_eigen_avx512(orient_s* o, size_t first, size_t end) {
  return orient_eigen_lanes<simd_x16>(o, first, end);
}

bool blur_binomial_avx512(int w, int h, float* plane, int r) {
  return blur_lanes<simd_x16>(w, h, plane, r);
}

bool etf_block_avx512(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  return etf_block_lanes<simd_x16>(job, x0, y0, bw, bh);
}

bool etf_tile_avx512(const etf_job_s* job, int x0, int y0, int tw, int th) {
  return etf_tile_lanes<simd_x16>(job, x0, y0, tw, th);
}

void lines_span_avx512(const lines_job_s* job, int y, int x0, int count, float* scratch) {
  lines_span_lanes<simd_x16>(job, y, x0, count, scratch);
}

void fmath_tanh_array_avx512(const float* x, float* out, size_t n) {
  fmath_tanh_array_lanes<simd_x16>(x, out, n);
}

SIMD_TARGET_END

#endif
