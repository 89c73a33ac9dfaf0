// The smoothed tensor's eigen-decomposition over the lane records of simd_vec.h: each lane is
// one pixel and does exactly that pixel's float operations in the scalar order. Included by
// kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cstddef>

#include "base/simd_vec.h"

#include "analysis/orient.h"

namespace {

// The closed-form eigen-decomposition of the smoothed tensor for pixels first … end − 1, as
// the scalar loop forms it; the whole-vector part only, the caller does the rest.
template <class S>
size_t orient_eigen_lanes(orient_s* o, size_t first, size_t end) {
  using F = typename S::F;
  constexpr int N = S::N;
  const F zero = S::set1(0.0f), half = S::set1(0.5f), one = S::set1(1.0f);
  size_t i = first;
  for (; i + N <= end; i += N) {
    const F e = S::load(o->sxx + i), f = S::load(o->sxy + i), g = S::load(o->syy + i);
    const F diff = g - e;
    const F t = S::sqrt((f * S::set1(4.0f)) * f + diff * diff);
    S::store(o->lmin + i, ((g + e) - t) * half);
    S::store(o->lmax + i, ((g + e) + t) * half);
    const F a = f * S::set1(-2.0f);
    const F b = t + diff;
    const F n = S::sqrt(a * a + b * b);
    const auto none = S::eq(n, zero);  // exactly 0; a NaN takes the division
    const F k = one / n;
    S::store(o->tx + i, S::select(none, one, b * k));
    S::store(o->ty + i, S::select(none, zero, a * k));
  }
  return i;
}

}  // namespace
