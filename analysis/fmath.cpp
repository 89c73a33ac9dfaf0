// The scalar instantiation of the lane functions of fmath_lanes.h, and the array form that
// reaches the vector ones.
#include "analysis/fmath.h"

#include "analysis/fmath_lanes.h"
#include "analysis/image_kernels.h"

float fmath_tanhf(float x) { return fmath_tanh_lanes<simd_x1>(x); }

void fmath_tanh_array_scalar(const float* x, float* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = fmath_tanhf(x[i]);
}

bool fmath_tanhf_array(simd_level level, const float* x, float* out, size_t n) {
  if (level > simd_best()) return false;
  image_kernels_of(level)->tanh_array(x, out, n);
  return true;
}
