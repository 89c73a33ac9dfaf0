// Flow-guided line drawing (a difference of two blurred luminance copies averaged across
// and then along the flow, thresholded to two tones).
#include "analysis/lines.h"

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <utility>

#include "base/plane_memory.h"
#include "base/task.h"
#include "image/color.h"
#include "image/image.h"

#include "analysis/blur.h"
#include "analysis/kernel_scalar.h"
#include "analysis/kernel_table.h"
#include "analysis/orient.h"

// Rows per task; bands are launched in batches so that progress can be told between them.
static constexpr int LINES_BAND_ROWS = 8;
static constexpr int LINES_BATCH_BANDS = 64;
// Pixels per piece of the passes that prepare the planes.
static constexpr int64_t LINES_GRAIN = 1 << 16;

// Floats of curve buffer per band: the scalar pixel's curve, or the vector span's scratch.
static size_t lines_curve_floats(const lines_job_s* job) {
  const size_t scalar = static_cast<size_t>(2 * job->flow_half + 1) * 4;
  const size_t vector = lines_scratch_floats(job);
  return scalar > vector ? scalar : vector;
}

// The vector kernels read each bilinear corner's three planes, and a field position's two
// columns of tangents, with one load per lane: the planes and the field are copied
// interleaved for them, and the three planes are then given back. Without memory for the
// copies, or on the scalar level, the drawing stays scalar.
static void lines_interleave(lines_job_s* job, float** y, float** yc, float** ys) {
  const size_t count = static_cast<size_t>(job->width) * job->height;
  const kernel_table_s* kernels = kernel_table();
  // The kernels index floats with 32-bit lanes: four per pixel.
  if (!kernels->lines_interleaved || count == 0 || count >= (size_t{1} << 29)) return;
  float* ycs = static_cast<float*>(plane_memory_alloc((count + 1) * 4 * sizeof(float)));
  float* txy = static_cast<float*>(plane_memory_alloc((count + 1) * 2 * sizeof(float)));
  if (!ycs || !txy) {
    plane_memory_free(ycs);
    plane_memory_free(txy);
    return;
  }
  const float* tx = job->orient->tx;
  const float* ty = job->orient->ty;
  const float *py = *y, *pyc = *yc, *pys = *ys;
  task_range(static_cast<int64_t>(count), LINES_GRAIN, [&](int64_t b, int64_t e) {
    for (int64_t i = b; i < e; ++i) {
      ycs[4 * i] = py[i];
      ycs[4 * i + 1] = pyc[i];
      ycs[4 * i + 2] = pys[i];
      ycs[4 * i + 3] = 0.0f;
      txy[2 * i] = tx[i];
      txy[2 * i + 1] = ty[i];
    }
  });
  // Read past the last pixel's next column, never used.
  for (size_t k = 4 * count; k < 4 * count + 4; ++k) ycs[k] = 0.0f;
  txy[2 * count] = txy[2 * count + 1] = 0.0f;
  for (float** plane : {y, yc, ys}) {
    plane_memory_free(*plane);
    *plane = nullptr;
  }
  job->y = job->yc = job->ys = nullptr;
  job->ycs = ycs;
  job->txy = txy;
  job->span = kernels->lines_span;
}

// One band of rows. Each pixel is computed on its own, so the split does not change it.
static void lines_band(void* data, const task_call_s& call) {
  const lines_job_s* job = static_cast<const lines_job_s*>(data);
  float* curve = job->curves + static_cast<size_t>(call.task_index) * lines_curve_floats(job);
  const int y_begin = job->first_row + call.task_index * LINES_BAND_ROWS;
  for (int y = y_begin; y < y_begin + LINES_BAND_ROWS && y < job->height; ++y)
    job->span(job, y, 0, job->width, curve);
}

static void lines_report(progress_fn progress, void* user, float value) {
  if (progress) progress(user, value);
}

image_s* image_line_drawing_with(image_s* image, const orient_s* orient, int radius_c, int radius_s,
                                 int flow_half, int cross_half, float tau, float threshold,
                                 progress_fn progress, void* user) {
  if (!image || !orient) return nullptr;
  const int w = static_cast<int>(image_width(image)), h = static_cast<int>(image_height(image));
  // Every read of the field assumes it covers the picture exactly.
  if (orient->width != w || orient->height != h) return nullptr;
  // Negative radii have no kernel; the narrowest one is the sound reading.
  if (radius_c < 0) radius_c = 0;
  if (radius_s < 0) radius_s = 0;
  if (flow_half < 0) flow_half = 0;
  if (cross_half < 0) cross_half = 0;

  const size_t count = static_cast<size_t>(w) * h;
  const size_t bytes = (count ? count : 1) * sizeof(float);
  float* y = static_cast<float*>(plane_memory_alloc(bytes));
  float* yc = static_cast<float*>(plane_memory_alloc(bytes));
  float* ys = static_cast<float*>(plane_memory_alloc(bytes));
  lines_job_s job = {};
  job.orient = orient;
  job.span = lines_span_scalar;
  job.width = w;
  job.height = h;
  job.flow_half = flow_half;
  job.cross_half = cross_half;
  job.tau = tau;
  job.threshold = threshold;
  float* curves = static_cast<float*>(
      malloc(static_cast<size_t>(LINES_BATCH_BANDS) * lines_curve_floats(&job) * sizeof(float)));
  float* ka = nullptr;
  float* kx = nullptr;
  image_s* out = nullptr;
  if (y && yc && ys && curves) {
    ka = binomial_kernel(flow_half);
    kx = binomial_kernel(cross_half);
    if (ka && kx) out = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  }
  if (!out) {
    plane_memory_free(y);
    plane_memory_free(yc);
    plane_memory_free(ys);
    free(curves);
    free(ka);
    free(kx);
    return nullptr;
  }

  // Whichever way the drawing ends (a progress callback may throw: a host's progress
  // procedure does), the buffers go back, and an unfinished picture with them. Between two
  // reports no task of this drawing runs.
  struct release_s {
    float *&y, *&yc, *&ys, *&curves, *&ka, *&kx;
    const lines_job_s& job;
    image_s*& out;
    ~release_s() {
      for (float* p : {y, yc, ys, const_cast<float*>(job.ycs), const_cast<float*>(job.txy)})
        plane_memory_free(p);
      for (float* p : {curves, ka, kx}) free(p);
      image_release(out);
    }
  } release{y, yc, ys, curves, ka, kx, job, out};

  lines_report(progress, user, 0.0f);
  // Each pixel of these passes is computed on its own: the pieces run on the pool in any
  // order and split, with the same results.
  const uint32_t* pixels = image_lock(image);
  task_range(static_cast<int64_t>(count), LINES_GRAIN, [&](int64_t b, int64_t e) {
    for (int64_t i = b; i < e; ++i) {
      float l = color_luma(pixels[i]);
      y[i] = l;
      yc[i] = l;
      ys[i] = l;
    }
  });
  image_unlock(image, false);
  if (count) {
    // One after the other, so that the second blur's scratch plane is the first one's.
    const kernel_table_s* kernels = kernel_table();
    kernels->blur(w, h, yc, radius_c);
    kernels->blur(w, h, ys, radius_s);
  }

  job.y = y;
  job.yc = yc;
  job.ys = ys;
  lines_interleave(&job, &y, &yc, &ys);
  job.ka = ka;
  job.kx = kx;
  job.out = image_lock(out);
  job.curves = curves;
  const int bands = (h + LINES_BAND_ROWS - 1) / LINES_BAND_ROWS;
  for (int band = 0; band < bands; band += LINES_BATCH_BANDS) {
    const int batch = bands - band < LINES_BATCH_BANDS ? bands - band : LINES_BATCH_BANDS;
    job.first_row = band * LINES_BAND_ROWS;
    task_group group = nullptr;
    task_launch(&group, lines_band, &job, batch, 1, 1);
    task_sync(group);
    lines_report(progress, user, static_cast<float>(band + batch) / static_cast<float>(bands));
  }
  image_unlock(out, true);
  if (bands == 0) lines_report(progress, user, 1.0f);
  return std::exchange(out, nullptr);
}

image_s* image_line_drawing(image_s* image, const orient_s* orient, int radius_c, int radius_s,
                            int flow_half, int cross_half, float tau, float threshold) {
  return image_line_drawing_with(image, orient, radius_c, radius_s, flow_half, cross_half, tau,
                                 threshold, nullptr, nullptr);
}
