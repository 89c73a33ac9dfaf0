// The structure tensor's gradient over the lane records of simd_vec.h: each lane is one
// pixel and does exactly that pixel's float operations in the scalar order. Included by
// kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "base/simd_vec.h"

#include "analysis/orient.h"

namespace {

// gx, gy and mag of rows y0 … y1 − 1 from the luminance plane l, N pixels of a row at once:
// every pixel adds its nine terms (weight · L) · 1/6 in the scalar neighbour order, zero
// weights included. Rows are read through copies with one clamped pixel on each side.
template <class S>
bool orient_gradient_lanes(orient_s* o, const float* l, int y0, int y1) {
  using F = typename S::F;
  constexpr int N = S::N;
  const int w = o->width, h = o->height;
  const int cols = (w + N - 1) / N * N;
  float* rows = static_cast<float*>(malloc(3 * (static_cast<size_t>(cols) + 2) * sizeof(float)));
  if (!rows) return false;
  const float weight[3] = {1.0f, 0.0f, -1.0f};
  const F sixth = S::set1(0.16666667f);
  alignas(64) float bx[N], by[N], bm[N];
  for (int y = y0; y < y1; ++y) {
    for (int k = 0; k < 3; ++k) {
      const float* src = l + static_cast<size_t>(simd_clamp(y + k - 1, 0, h - 1)) * w;
      float* dst = rows + static_cast<size_t>(k) * (cols + 2);
      for (int x = 0; x < cols + 2; ++x) dst[x] = src[simd_clamp(x - 1, 0, w - 1)];
    }
    for (int x = 0; x < cols; x += N) {
      F gx = S::set1(0.0f), gy = S::set1(0.0f);
      for (int k = 0; k < 3; ++k) {
        const float* row = rows + static_cast<size_t>(k) * (cols + 2) + x;
        for (int d = 0; d < 3; ++d) {
          const F lum = S::load(row + d);
          gx = gx + (S::set1(weight[d]) * lum) * sixth;
          gy = gy + (S::set1(weight[k]) * lum) * sixth;
        }
      }
      const F mag = S::sqrt(gx * gx + gy * gy);
      const size_t i = static_cast<size_t>(y) * w + x;
      if (x + N <= w) {
        S::store(o->gx + i, gx);
        S::store(o->gy + i, gy);
        S::store(o->mag + i, mag);
      } else {
        S::store(bx, gx);
        S::store(by, gy);
        S::store(bm, mag);
        for (int j = 0; x + j < w; ++j)
          o->gx[i + j] = bx[j], o->gy[i + j] = by[j], o->mag[i + j] = bm[j];
      }
    }
  }
  free(rows);
  return true;
}

}  // namespace
