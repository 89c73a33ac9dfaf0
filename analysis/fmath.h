// fmath: elementary functions of our own, in plain float operations, so that the scalar and
// the vector paths of a kernel compute them bit for bit alike (fmath_lanes.h has the same
// function over vector lanes; the analysis's kernel tables apply it to arrays).
#pragma once

// Single-precision hyperbolic tangent, within 2 ulp of the true value and odd by construction
// (fmath_tanhf(−x) is exactly −fmath_tanhf(x)). It follows the classic expm1-based method, so
// on glibc it returns the same bits as the C library's tanhf.
float fmath_tanhf(float x);
