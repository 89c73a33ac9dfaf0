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
#include "analysis/image_kernels.h"
#include "analysis/orient.h"

static constexpr uint32_t LINES_INK = 0xFF000000u;
static constexpr uint32_t LINES_PAPER = 0xFFFFFFFFu;
// Rows per task; bands are launched in batches so that progress can be told between them.
static constexpr int LINES_BAND_ROWS = 8;
static constexpr int LINES_BATCH_BANDS = 64;
// Pixels per piece of the passes that prepare the planes.
static constexpr int64_t LINES_GRAIN = 1 << 16;

// Written so that a NaN coordinate lands on 0 instead of reaching the integer conversion.
static float clamp_coord(float v, float hi) {
  v = v > 0.0f ? v : 0.0f;
  return v < hi ? v : hi;
}

// The three planes sampled at one position, with the interpolation rounded as written.
struct lines_sample_s {
  float y, yc, ys;
};

static float lines_lerp(const float* p, size_t i00, size_t i10, size_t i01, size_t i11, float fx,
                        float fy) {
  float top = p[i00] + (p[i10] - p[i00]) * fx;
  float bottom = p[i01] + (p[i11] - p[i01]) * fx;
  return top + (bottom - top) * fy;
}

static lines_sample_s lines_sample(const lines_job_s* job, float sx, float sy) {
  const int w = job->width, h = job->height;
  sx = clamp_coord(sx, static_cast<float>(w - 1));
  sy = clamp_coord(sy, static_cast<float>(h - 1));
  int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
  int x1 = x0 + 1 < w - 1 ? x0 + 1 : w - 1;
  int y1 = y0 + 1 < h - 1 ? y0 + 1 : h - 1;
  float fx = sx - static_cast<float>(x0), fy = sy - static_cast<float>(y0);
  size_t r0 = static_cast<size_t>(y0) * w, r1 = static_cast<size_t>(y1) * w;
  size_t i00 = r0 + x0, i10 = r0 + x1, i01 = r1 + x0, i11 = r1 + x1;
  return {lines_lerp(job->y, i00, i10, i01, i11, fx, fy),
          lines_lerp(job->yc, i00, i10, i01, i11, fx, fy),
          lines_lerp(job->ys, i00, i10, i01, i11, fx, fy)};
}

// One output word: the curve through (x, y) along the flow, the cross-flow averages at its
// points, and their weighted mean along it. curve holds (px, py, tx, ty) per point.
static uint32_t lines_pixel(const lines_job_s* job, int x, int y, float* curve) {
  const orient_s* o = job->orient;
  const int n = job->flow_half, m = job->cross_half;
  // The walk forwards starts at the pixel itself; point n's tangent is the one sampled
  // there, and the walk backwards starts one such step behind it. The two walks do not
  // depend on each other, so their steps are interleaved: each step waits on the previous
  // one's tangent, and two walks in flight keep the processor busy.
  float fx = static_cast<float>(x), fy = static_cast<float>(y), ftx, fty;
  orient_tangent(o, fx, fy, &ftx, &fty);
  float bx = fx - ftx, by = fy - fty, btx, bty;
  for (int j = 0; j <= n; ++j) {
    if (j > 0) orient_tangent(o, fx, fy, &ftx, &fty);
    if (j < n) orient_tangent(o, bx, by, &btx, &bty);
    float* f = curve + 4 * (n + j);
    f[0] = fx;
    f[1] = fy;
    f[2] = ftx;
    f[3] = fty;
    fx = fx + ftx;
    fy = fy + fty;
    if (j < n) {
      float* b = curve + 4 * (n - 1 - j);
      b[0] = bx;
      b[1] = by;
      b[2] = btx;
      b[3] = bty;
      bx = bx - btx;
      by = by - bty;
    }
  }

  float s = 0.0f, t = 0.0f;
  for (int i = 0; i <= 2 * n; ++i) {
    const float* p = curve + 4 * i;
    float a = 0.0f, wsum = 0.0f;
    for (int l = -m; l <= m; ++l) {
      float fl = static_cast<float>(l);
      lines_sample_s v = lines_sample(job, p[0] + fl * p[3], p[1] - fl * p[2]);
      float weight = v.y * job->kx[l + m];
      a += (v.yc - v.ys * job->tau) * weight;
      wsum += weight;
    }
    s += (a / wsum) * job->ka[i];
    t += job->ka[i];
  }
  float hval = s / t;
  // A NaN response (no luminance under the window) is not below 0: background.
  if (hval < 0.0f && 1.0 + std::tanh(static_cast<double>(hval)) < job->threshold) return LINES_INK;
  return LINES_PAPER;
}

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
  const image_kernels_s* kernels = image_kernels();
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

// The vector kernels compute several pixels of a row at once, each lane exactly as
// lines_pixel, which stays as their reference and fallback.
void lines_span_scalar(const lines_job_s* job, int y, int x0, int count, float* scratch) {
  uint32_t* row = job->out + static_cast<size_t>(y) * job->width;
  for (int x = x0; x < x0 + count; ++x) row[x] = lines_pixel(job, x, y, scratch);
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
    const image_kernels_s* kernels = image_kernels();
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
