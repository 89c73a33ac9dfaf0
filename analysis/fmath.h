// fmath: elementary functions of our own, in plain float operations, so that the scalar and
// the vector paths of a kernel compute them bit for bit alike (fmath_lanes.h has the same
// function over vector lanes).
#pragma once
#include <cstddef>

#include "base/simd.h"

// Single-precision hyperbolic tangent, within 2 ulp of the true value and odd by construction
// (fmath_tanhf(−x) is exactly −fmath_tanhf(x)). It follows the classic expm1-based method, so
// on glibc it returns the same bits as the C library's tanhf.
float fmath_tanhf(float x);
// The same function over an array on the vector kernel of a level, so tests can check that
// every lane agrees with the scalar function whatever its neighbours in the register. False
// when this processor or build lacks the level.
bool fmath_tanhf_array(simd_level level, const float* x, float* out, size_t n);
