// The scalar instantiation of the lane functions of fmath_lanes.h.
#include "analysis/fmath.h"

#include "analysis/fmath_lanes.h"

float fmath_tanhf(float x) { return fmath_tanh_lanes<simd_x1>(x); }
