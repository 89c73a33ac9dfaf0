// The scalar instantiation of the lane functions of fmath_lanes.h, and the array form that
// reaches the vector ones.
#include "image/fmath.h"

#include "image/fmath_lanes.h"
#include "image/orient_simd.h"

float fmath_tanhf(float x) { return fmath_tanh_lanes<simd_x1>(x); }

bool fmath_tanhf_array(simd_level level, const float* x, float* out, size_t n) {
  if (level > simd_best()) return false;
  switch (level) {
#if defined(__x86_64__)
    case SIMD_AVX512: fmath_tanh_array_avx512(x, out, n); return true;
    case SIMD_AVX2: fmath_tanh_array_avx2(x, out, n); return true;
    case SIMD_SSE41: fmath_tanh_array_sse41(x, out, n); return true;
#endif
    default:
      for (size_t i = 0; i < n; ++i) out[i] = fmath_tanhf(x[i]);
      return true;
  }
}
