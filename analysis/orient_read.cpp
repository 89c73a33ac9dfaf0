// The reads of the tangent field: the clamped pixel and the bilinear tangent between pixels.
#include <cmath>
#include <cstddef>

#include "analysis/orient.h"

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

orient_sample_s orient_at(const orient_s* orient, int x, int y) {
  // An empty field has no border pixel to fall back on.
  if (orient->width <= 0 || orient->height <= 0) return {0.0f, 0.0f, 0.0f, 0.0f};
  x = clamp_int(x, 0, orient->width - 1);
  y = clamp_int(y, 0, orient->height - 1);
  size_t i = static_cast<size_t>(y) * orient->width + x;
  return {orient->tx[i], orient->ty[i], orient->lmin[i], orient->lmax[i]};
}

// Written so that a NaN coordinate lands on 0 instead of reaching the integer conversion.
static float clamp_coord(float v, float hi) {
  v = v > 0.0f ? v : 0.0f;
  return v < hi ? v : hi;
}

static inline __attribute__((always_inline)) float bilinear(const float* p, int w, int x0, int x1,
                                                            int y0, int y1, float fx, float fy) {
  const float* r0 = p + static_cast<size_t>(y0) * w;
  const float* r1 = p + static_cast<size_t>(y1) * w;
  float top = r0[x0] + (r0[x1] - r0[x0]) * fx;
  float bottom = r1[x0] + (r1[x1] - r1[x0]) * fx;
  return top + (bottom - top) * fy;
}

void orient_tangent(const orient_s* orient, float x, float y, float* out_x, float* out_y) {
  const int w = orient->width, h = orient->height;
  if (w <= 0 || h <= 0) {
    *out_x = 0.0f;
    *out_y = 0.0f;
    return;
  }
  x = clamp_coord(x, static_cast<float>(w - 1));
  y = clamp_coord(y, static_cast<float>(h - 1));
  // Both are at least 0 now, so truncation is the floor, and the ceiling is one more
  // unless the position is whole.
  int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  int x1 = fx0 < x ? x0 + 1 : x0, y1 = fy0 < y ? y0 + 1 : y0;
  float fx = x - fx0, fy = y - fy0;
  float vx = bilinear(orient->tx, w, x0, x1, y0, y1, fx, fy);
  float vy = bilinear(orient->ty, w, x0, x1, y0, y1, fx, fy);
  float n = std::sqrt(vx * vx + vy * vy);
  if (n != 0.0f) {
    vx = vx / n;
    vy = vy / n;
  }
  *out_x = vx;
  *out_y = vy;
}
