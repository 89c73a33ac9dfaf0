// The scalar kernels of the picture analysis: the structure tensor's gradient and
// eigenvectors, the edge tangent flow tile, the line drawing's span and tanh over an array.
// They are the scalar level's table entries (kernel_table.cpp), the reference every vector
// kernel (kernel_simd_<level>.cpp) matches bit for bit, and the fallback the vector entries
// finish on when their buffers cannot be had. The binomial blur's is blur_binomial.
#include "analysis/kernel_scalar.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/color.h"

#include "analysis/fmath.h"
#include "analysis/kernel_table.h"
#include "analysis/orient.h"

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Written so that a NaN coordinate lands on 0 instead of reaching the integer conversion.
static float clamp_coord(float v, float hi) {
  v = v > 0.0f ? v : 0.0f;
  return v < hi ? v : hi;
}

// ---- Structure tensor ------------------------------------------------------------------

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

// ---- Edge tangent flow -----------------------------------------------------------------

// One pixel's new tangent. tanh_of(k, n) gives tanh(mag[n] − mag[c]) for the k-th
// neighbour n of the window in row order; the caller decides where it comes from.
// clamp_x is false when the window lies within the picture's columns.
template <bool clamp_x, class TanhOf>
static inline void etf_pixel(const etf_job_s* job, int x, int y, TanhOf tanh_of) {
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const float* tx = o->tx;
  const float* ty = o->ty;
  const size_t c = static_cast<size_t>(y) * w + x;
  const float ctx = tx[c], cty = ty[c];
  float sx = 0.0f, sy = 0.0f, sw = 0.0f, ux = 0.0f, uy = 0.0f, count = 0.0f;
  int k = 0;
  for (int dy = -r; dy <= r; ++dy) {
    const size_t row = static_cast<size_t>(clamp_int(y + dy, 0, h - 1)) * w;
    for (int dx = -r; dx <= r; ++dx, ++k) {
      const size_t n = row + (clamp_x ? clamp_int(x + dx, 0, w - 1) : x + dx);
      const float ntx = tx[n], nty = ty[n];
      float d = nty * cty + ntx * ctx;
      // d = 0 counts as opposite: a perpendicular neighbour is flipped, and its weight is 0
      // anyway.
      float s = d > 0.0f ? 1.0f : -1.0f;
      // Only the difference and tanh are single precision; the offset and halving are done
      // in double and rounded once.
      float wm = static_cast<float>((static_cast<double>(tanh_of(k, n)) + 1.0) * 0.5);
      float wt = (wm * s) * std::fabs(d);
      sx += wt * ntx;
      sy += wt * nty;
      sw += std::fabs(wt);
      ux += ntx;
      uy += nty;
      count += 1.0f;
    }
  }
  float vx, vy;
  if (static_cast<double>(sw) > 0.001) {
    float kk = 1.0f / sw;
    vx = kk * sx;
    vy = kk * sy;
  } else {
    vx = ux / count;
    vy = uy / count;
  }
  float len = std::sqrt(vy * vy + vx * vx);
  // A zero vector stays zero: the simulation reads it as "no direction".
  if (len != 0.0f) {
    vx = vx / len;
    vy = vy / len;
  }
  job->out_tx[c] = vx;
  job->out_ty[c] = vy;
}

// tanh of a magnitude difference; equal magnitudes give +0 without the call, as tanh(+0)
// is +0. The vector kernels call the same tanh, so both paths weigh alike to the bit.
static inline float etf_tanh(float d) { return d == 0.0f ? 0.0f : fmath_tanhf(d); }

// The vector kernels compute several pixels of a row at once; the scalar code below is the
// reference they match and the fallback. There the tanh calls dominate a pass, so they are
// made first, into a table per tile: the pair (c, n) and the pair (n, c) differ only in sign
// (a − b is −(b − a) exactly and our tanh is odd by construction), so when both pixels lie in
// the tile the second takes the first's value negated. The sums then run over the table
// without calls in between.
void etf_tile_scalar(const etf_job_s* job, int x0, int y0, int tw, int th) {
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const float* mag = o->mag;
  const int side = 2 * r + 1, taps = side * side, centre = taps / 2;

  const size_t entries = static_cast<size_t>(tw) * th * taps;
  float* table = static_cast<float*>(malloc(entries * sizeof(float)));
  uint32_t* todo = static_cast<uint32_t*>(malloc(entries * sizeof(uint32_t)));
  if (!table || !todo) {
    free(table);
    free(todo);
    // Short of memory: the same sums with the calls made in place.
    for (int y = y0; y < y0 + th; ++y) {
      for (int x = x0; x < x0 + tw; ++x) {
        const size_t c = static_cast<size_t>(y) * w + x;
        etf_pixel<true>(job, x, y, [&](int, size_t n) { return etf_tanh(mag[n] - mag[c]); });
      }
    }
    return;
  }

  // First the differences that need a call, listed; then the calls back to back, which
  // keeps the loop around them small; then the mirrored entries from their partners.
  size_t pending = 0;
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      const int x = x0 + lx, y = y0 + ly;
      const float mc = mag[static_cast<size_t>(y) * w + x];
      const size_t base = (static_cast<size_t>(ly) * tw + lx) * taps;
      int k = 0;
      for (int dy = -r; dy <= r; ++dy) {
        const int ny = y + dy;
        const size_t row = static_cast<size_t>(clamp_int(ny, 0, h - 1)) * w;
        for (int dx = -r; dx <= r; ++dx, ++k) {
          const int nx = x + dx;
          // Offsets before the centre point to pixels earlier in the tile, whose entry for
          // the opposite offset comes from a call; clamped neighbours are not mirror pairs.
          if (k < centre && nx >= x0 && nx < x0 + tw && ny >= y0 && ny < y0 + th) continue;
          table[base + k] = mag[row + clamp_int(nx, 0, w - 1)] - mc;
          todo[pending++] = static_cast<uint32_t>(base + k);
        }
      }
    }
  }
  for (size_t i = 0; i < pending; ++i) table[todo[i]] = etf_tanh(table[todo[i]]);
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      float* entry = table + (static_cast<size_t>(ly) * tw + lx) * taps;
      int k = 0;
      for (int dy = -r; dy < 0 || (dy == 0 && k < centre); ++dy) {
        for (int dx = -r; dx <= r && k < centre; ++dx, ++k) {
          const int mx = lx + dx, my = ly + dy;
          if (mx >= 0 && mx < tw && my >= 0 && my < th)
            entry[k] = -table[(static_cast<size_t>(my) * tw + mx) * taps + (taps - 1 - k)];
        }
      }
    }
  }
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      const float* entry = table + (static_cast<size_t>(ly) * tw + lx) * taps;
      const int x = x0 + lx;
      auto lookup = [entry](int k, size_t) { return entry[k]; };
      if (x - r >= 0 && x + r < w)
        etf_pixel<false>(job, x, y0 + ly, lookup);
      else
        etf_pixel<true>(job, x, y0 + ly, lookup);
    }
  }
  free(table);
  free(todo);
}

// Refines the 16 × 16 tile (tx, ty) on the job's kernel. Reads only the previous tx, ty and
// mag and writes only its own pixels of the new planes, so tiles may run in any order.
static void etf_tile_at(const etf_job_s* job, int tx, int ty) {
  const int w = job->orient->width, h = job->orient->height;
  const int x0 = tx * ETF_TILE, y0 = ty * ETF_TILE;
  if (y0 >= h) return;
  const int tw = w - x0 < ETF_TILE ? w - x0 : ETF_TILE;
  const int th = h - y0 < ETF_TILE ? h - y0 : ETF_TILE;
  if (tw <= 0) return;
  job->kernels->etf_tile(job, x0, y0, tw, th);
}

void etf_block_in_tiles(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  for (int ty = y0 / ETF_TILE; ty * ETF_TILE < y0 + bh; ++ty)
    for (int tx = x0 / ETF_TILE; tx * ETF_TILE < x0 + bw; ++tx) etf_tile_at(job, tx, ty);
}

// ---- Line drawing ----------------------------------------------------------------------

static constexpr uint32_t LINES_INK = 0xFF000000u;
static constexpr uint32_t LINES_PAPER = 0xFFFFFFFFu;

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

// The vector kernels compute several pixels of a row at once, each lane exactly as
// lines_pixel, which stays as their reference and fallback.
void lines_span_scalar(const lines_job_s* job, int y, int x0, int count, float* scratch) {
  uint32_t* row = job->out + static_cast<size_t>(y) * job->width;
  for (int x = x0; x < x0 + count; ++x) row[x] = lines_pixel(job, x, y, scratch);
}

// ---- Hyperbolic tangent ----------------------------------------------------------------

void fmath_tanh_array_scalar(const float* x, float* out, size_t n) {
  for (size_t i = 0; i < n; ++i) out[i] = fmath_tanhf(x[i]);
}
