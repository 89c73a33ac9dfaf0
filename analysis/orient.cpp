// The orientation record: gradient, smoothed structure tensor and its closed-form
// eigen-decomposition per pixel, and the clamped and bilinear reads of the tangent field.
// The vector kernels (orient_simd_<level>.cpp) compute the same floats several pixels at a
// time; the loops here are their reference and fallback.
#include "analysis/orient.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "base/debug.h"
#include "base/plane_memory.h"
#include "base/task.h"
#include "base/timer.h"
#include "image/color.h"
#include "image/image.h"

#include "analysis/image_kernels.h"

// The ten planes in field order, so that allocation and freeing walk the same list.
static float** orient_planes(orient_s* o, int i) {
  float** planes[] = {&o->mag, &o->gx, &o->gy, &o->sxx,  &o->syy,
                      &o->sxy, &o->tx, &o->ty, &o->lmin, &o->lmax};
  return planes[i];
}

static constexpr int ORIENT_PLANE_COUNT = 10;
// Pixels (a whole number of any vector's lanes) and rows per piece of a parallel pass.
static constexpr int64_t ORIENT_GRAIN = 1 << 16;
static constexpr int64_t ORIENT_ROWS = 16;

orient_s* orient_new(image_s* image) {
  if (!image) return nullptr;
  orient_s* o = static_cast<orient_s*>(calloc(1, sizeof(orient_s)));
  if (!o) return nullptr;
  o->image = image;
  o->width = static_cast<int32_t>(image_width(image));
  o->height = static_cast<int32_t>(image_height(image));
  // An empty picture still gets real (one-float) planes, so a null plane always means
  // that the memory could not be had.
  size_t count = static_cast<size_t>(image_width(image)) * image_height(image);
  size_t bytes = (count ? count : 1) * sizeof(float);
  for (int i = 0; i < ORIENT_PLANE_COUNT; ++i) {
    float* plane = static_cast<float*>(plane_memory_alloc(bytes));
    if (!plane) {
      orient_free(o);
      return nullptr;
    }
    *orient_planes(o, i) = plane;
  }
  return o;
}

void orient_free(orient_s* orient) {
  if (!orient) return;
  for (int i = 0; i < ORIENT_PLANE_COUNT; ++i) plane_memory_free(*orient_planes(orient, i));
  free(orient);
}

static void orient_report(progress_fn progress, void* user, float value) {
  if (progress) progress(user, value);
}

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Prewitt gradient normalised by 6; every neighbour's luminance is recomputed, and each
// term is rounded as (weight · L) · 1/6 before it is added in neighbour order.
void orient_gradient_scalar(orient_s* o, const uint32_t* pixels, const float*, int y0, int y1) {
  const int w = o->width, h = o->height;
  const float weight[3] = {1.0f, 0.0f, -1.0f};
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < w; ++x) {
      float gx = 0.0f, gy = 0.0f;
      for (int dy = -1; dy <= 1; ++dy) {
        const uint32_t* row = pixels + static_cast<size_t>(clamp_int(y + dy, 0, h - 1)) * w;
        for (int dx = -1; dx <= 1; ++dx) {
          float l = color_luma(row[clamp_int(x + dx, 0, w - 1)]);
          gx += (weight[dx + 1] * l) * 0.16666667f;
          gy += (weight[dy + 1] * l) * 0.16666667f;
        }
      }
      size_t i = static_cast<size_t>(y) * w + x;
      o->gx[i] = gx;
      o->gy[i] = gy;
      o->mag[i] = std::sqrt(gx * gx + gy * gy);
    }
  }
}

// (b, a) is the eigenvector of the smaller eigenvalue: the direction of least change.
void orient_eigen_scalar(orient_s* o, size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    float e = o->sxx[i], f = o->sxy[i], g = o->syy[i];
    float diff = g - e;
    float t = std::sqrt((f * 4.0f) * f + diff * diff);
    o->lmin[i] = ((g + e) - t) * 0.5f;
    o->lmax[i] = ((g + e) + t) * 0.5f;
    float a = f * -2.0f;
    float b = t + diff;
    float n = std::sqrt(a * a + b * b);
    if (n == 0.0f) {
      o->tx[i] = 1.0f;
      o->ty[i] = 0.0f;
    } else {
      float k = 1.0f / n;
      o->tx[i] = b * k;
      o->ty[i] = a * k;
    }
  }
}

void orient_compute(orient_s* orient, int radius, progress_fn progress, void* user) {
  double start = timer_seconds();
  orient_report(progress, user, 0.0f);
  // A negative radius has no kernel; the narrowest blur is the sound reading of it.
  if (radius < 0) radius = 0;
  const int w = orient->width, h = orient->height;
  const size_t count = static_cast<size_t>(w) * h;

  // Every pass below computes each pixel on its own, so the pieces run on the pool in any
  // order and split, with the same results.
  const image_kernels_s* kernels = image_kernels();
  const uint32_t* pixels = image_lock(orient->image);
  float* luma = nullptr;
  if (count && kernels->gradient_luma) {
    luma = static_cast<float*>(plane_memory_alloc(count * sizeof(float)));
    if (luma) {
      task_range(static_cast<int64_t>(count), ORIENT_GRAIN, [&](int64_t b, int64_t e) {
        for (int64_t i = b; i < e; ++i) luma[i] = color_luma(pixels[i]);
      });
    }
  }
  if (count) {
    task_range(h, ORIENT_ROWS, [&](int64_t y0, int64_t y1) {
      kernels->gradient(orient, pixels, luma, static_cast<int>(y0), static_cast<int>(y1));
    });
  }
  plane_memory_free(luma);
  image_unlock(orient->image, false);
  orient_report(progress, user, 0.333f);

  task_range(static_cast<int64_t>(count), ORIENT_GRAIN, [&](int64_t b, int64_t e) {
    for (int64_t i = b; i < e; ++i) {
      float gx = orient->gx[i], gy = orient->gy[i];
      orient->sxx[i] = gx * gx;
      orient->syy[i] = gy * gy;
      orient->sxy[i] = gy * gx;
    }
  });
  if (count) {
    // One after the other: each blur's scratch plane is then the one the last gave back,
    // where side by side each would take fresh pages, which cost more than the blurs.
    kernels->blur(w, h, orient->sxx, radius);
    kernels->blur(w, h, orient->syy, radius);
    kernels->blur(w, h, orient->sxy, radius);
  }
  orient_report(progress, user, 0.666f);

  task_range(static_cast<int64_t>(count), ORIENT_GRAIN, [&](int64_t b, int64_t e) {
    kernels->eigen(orient, static_cast<size_t>(b), static_cast<size_t>(e));
  });
  orient_report(progress, user, 1.0f);
  debug_print("Complex compute took %g seconds.\n", timer_seconds() - start);
}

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
