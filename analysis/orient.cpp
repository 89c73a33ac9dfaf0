// The orientation record and its computation: gradient, smoothed structure tensor and its
// closed-form eigen-decomposition per pixel, each pass on the kernels of the level in use
// (kernel_table.h). The reads of the field are orient_read.cpp.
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

#include "analysis/kernel_table.h"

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

void orient_compute(orient_s* orient, int radius, progress_fn progress, void* user) {
  double start = timer_seconds();
  orient_report(progress, user, 0.0f);
  // A negative radius has no kernel; the narrowest blur is the sound reading of it.
  if (radius < 0) radius = 0;
  const int w = orient->width, h = orient->height;
  const size_t count = static_cast<size_t>(w) * h;

  // Every pass below computes each pixel on its own, so the pieces run on the pool in any
  // order and split, with the same results.
  const kernel_table_s* kernels = kernel_table();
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
