// Binomial smoothing: Pascal's-rule kernel and the separable blur with clamped edges.
#include "analysis/blur.h"

#include <cstdlib>
#include <cstring>

#include "base/plane_memory.h"

float* binomial_kernel(int r) {
  if (r < 0) {
    return nullptr;
  }
  int n = 2 * r + 1;
  float* row = static_cast<float*>(std::malloc(sizeof(float) * n));
  float* next = static_cast<float*>(std::malloc(sizeof(float) * n));
  if (!row || !next) {
    std::free(row);
    std::free(next);
    return nullptr;
  }
  row[0] = 1.0f;
  for (int len = 1; len < n; ++len) {
    next[0] = 1.0f;
    for (int i = 1; i < len; ++i) {
      next[i] = row[i - 1] + row[i];
    }
    next[len] = 1.0f;
    float* swap = row;
    row = next;
    next = swap;
  }
  std::free(next);
  return row;
}

static inline int blur_clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void blur_binomial(int w, int h, float* plane, int r) {
  if (w <= 0 || h <= 0 || !plane) {
    return;
  }
  float* kernel = binomial_kernel(r);
  if (!kernel) {
    return;
  }
  int taps = 2 * r + 1;
  float sum = 0.0f;
  for (int k = 0; k < taps; ++k) {
    sum += kernel[k];
  }
  float q = 1.0f / sum;

  size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  float* temp = static_cast<float*>(plane_memory_alloc(sizeof(float) * count));
  float* acc = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(w)));
  if (!temp || !acc) {
    plane_memory_free(temp);
    std::free(acc);
    std::free(kernel);
    return;
  }

  // Horizontal pass. Each sum runs over k in order from 0; the interior skips the clamp
  // but adds the same terms in the same order, so both paths give identical floats.
  for (int y = 0; y < h; ++y) {
    const float* src = plane + static_cast<size_t>(y) * w;
    float* dst = temp + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      float s = 0.0f;
      if (x - r >= 0 && x + r < w) {
        const float* p = src + (x - r);
        for (int k = 0; k < taps; ++k) {
          s += p[k] * kernel[k];
        }
      } else {
        for (int k = 0; k < taps; ++k) {
          s += src[blur_clamp(x - r + k, 0, w - 1)] * kernel[k];
        }
      }
      dst[x] = q * s;
    }
  }

  // Vertical pass, a whole row of sums at a time for cache locality; every pixel still
  // accumulates its taps in the order of k.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      acc[x] = 0.0f;
    }
    for (int k = 0; k < taps; ++k) {
      const float* src = temp + static_cast<size_t>(blur_clamp(y - r + k, 0, h - 1)) * w;
      float c = kernel[k];
      for (int x = 0; x < w; ++x) {
        acc[x] += src[x] * c;
      }
    }
    float* dst = plane + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      dst[x] = q * acc[x];
    }
  }

  std::free(acc);
  plane_memory_free(temp);
  std::free(kernel);
}
