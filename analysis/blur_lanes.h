// The binomial blur over the lane records of simd_vec.h: each lane is one pixel and does
// exactly that pixel's float operations in the scalar order. Included by
// kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "base/plane_memory.h"
#include "base/simd_vec.h"

#include "analysis/blur.h"

namespace {

// blur_binomial with N pixels of a row at once: every pixel's sum still runs over the taps in
// order from 0, with the same products, so the planes come out bit for bit the same. Rows
// are read through a copy with r clamped pixels on each side (and whole vectors' worth more)
// so the interior and the border are one loop.
template <class S>
bool blur_lanes(int w, int h, float* plane, int r) {
  using F = typename S::F;
  constexpr int N = S::N;
  if (w <= 0 || h <= 0 || !plane) return true;
  float* kernel = binomial_kernel(r);
  if (!kernel) return false;
  const int taps = 2 * r + 1;
  float sum = 0.0f;
  for (int k = 0; k < taps; ++k) sum += kernel[k];
  const F q = S::set1(1.0f / sum);
  const int cols = (w + N - 1) / N * N;
  const size_t count = static_cast<size_t>(w) * h;
  float* temp = static_cast<float*>(plane_memory_alloc((count + N) * sizeof(float)));
  float* row = static_cast<float*>(malloc((static_cast<size_t>(cols) + 2 * r) * sizeof(float)));
  float* acc = static_cast<float*>(malloc(static_cast<size_t>(cols) * sizeof(float)));
  if (!temp || !row || !acc) {
    plane_memory_free(temp);
    free(row);
    free(acc);
    free(kernel);
    return false;
  }
  alignas(64) float tail[N];
  for (int y = 0; y < h; ++y) {
    const float* src = plane + static_cast<size_t>(y) * w;
    for (int k = 0; k < cols + 2 * r; ++k) row[k] = src[simd_clamp(k - r, 0, w - 1)];
    float* dst = temp + static_cast<size_t>(y) * w;
    for (int x = 0; x < cols; x += N) {
      F s = S::set1(0.0f);
      for (int k = 0; k < taps; ++k) s = s + S::load(row + x + k) * S::set1(kernel[k]);
      if (x + N <= w) {
        S::store(dst + x, q * s);
      } else {
        S::store(tail, q * s);
        for (int i = 0; x + i < w; ++i) dst[x + i] = tail[i];
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < cols; ++x) acc[x] = 0.0f;
    for (int k = 0; k < taps; ++k) {
      const float* src = temp + static_cast<size_t>(simd_clamp(y - r + k, 0, h - 1)) * w;
      const F c = S::set1(kernel[k]);
      int x = 0;
      for (; x + N <= w; x += N) S::store(acc + x, S::load(acc + x) + S::load(src + x) * c);
      for (; x < w; ++x) acc[x] += src[x] * kernel[k];
    }
    float* dst = plane + static_cast<size_t>(y) * w;
    int x = 0;
    for (; x + N <= w; x += N) S::store(dst + x, q * S::load(acc + x));
    for (; x < w; ++x) dst[x] = (1.0f / sum) * acc[x];
  }
  plane_memory_free(temp);
  free(row);
  free(acc);
  free(kernel);
  return true;
}

}  // namespace
