// The image kernels written once over the lane records of simd_vec.h: the binomial blur, the
// edge tangent flow tile and the line drawing span. Each lane is one pixel and does exactly
// that pixel's float operations in the scalar order. Included by orient_simd_<level>.cpp
// inside its instruction-set region.
#pragma once

#include <cstdlib>

#include "base/plane_memory.h"
#include "base/simd_vec.h"

#include "analysis/blur.h"
#include "analysis/fmath_lanes.h"
#include "analysis/orient.h"
#include "analysis/orient_simd.h"

namespace {

static inline int lanes_clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ---- Hyperbolic tangent ----------------------------------------------------------------

template <class S>
void fmath_tanh_array_lanes(const float* x, float* out, size_t n) {
  constexpr int N = S::N;
  size_t i = 0;
  for (; i + N <= n; i += N) S::store(out + i, fmath_tanh_lanes<S>(S::load(x + i)));
  if (i < n) {
    alignas(64) float in[N] = {}, res[N];
    for (size_t j = i; j < n; ++j) in[j - i] = x[j];
    S::store(res, fmath_tanh_lanes<S>(S::load(in)));
    for (size_t j = i; j < n; ++j) out[j] = res[j - i];
  }
}

// ---- Structure tensor ------------------------------------------------------------------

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
      const float* src = l + static_cast<size_t>(lanes_clamp(y + k - 1, 0, h - 1)) * w;
      float* dst = rows + static_cast<size_t>(k) * (cols + 2);
      for (int x = 0; x < cols + 2; ++x) dst[x] = src[lanes_clamp(x - 1, 0, w - 1)];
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

// ---- Binomial blur ---------------------------------------------------------------------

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
    for (int k = 0; k < cols + 2 * r; ++k) row[k] = src[lanes_clamp(k - r, 0, w - 1)];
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
      const float* src = temp + static_cast<size_t>(lanes_clamp(y - r + k, 0, h - 1)) * w;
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

// ---- Edge tangent flow -----------------------------------------------------------------

// The tile's window (its pixels plus r on every side, columns rounded up to whole vectors)
// is copied first with clamped coordinates, so the sums read plain rows with no edge tests;
// clamping the copy reads the same neighbours the scalar pass clamps to.
template <class S>
bool etf_tile_lanes(const etf_job_s* job, int x0, int y0, int tw, int th) {
  using F = typename S::F;
  constexpr int N = S::N;
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const int cols = (tw + N - 1) / N * N;
  const int lw = cols + 2 * r, lh = th + 2 * r;
  const size_t plane = static_cast<size_t>(lw) * lh;
  float* window = static_cast<float*>(malloc(3 * plane * sizeof(float) + 64));
  if (!window) return false;
  float* wtx = window;
  float* wty = window + plane;
  float* wm = window + 2 * plane;
  for (int ly = 0; ly < lh; ++ly) {
    const size_t src = static_cast<size_t>(lanes_clamp(y0 - r + ly, 0, h - 1)) * w;
    const size_t dst = static_cast<size_t>(ly) * lw;
    for (int lx = 0; lx < lw; ++lx) {
      const size_t n = src + lanes_clamp(x0 - r + lx, 0, w - 1);
      wtx[dst + lx] = o->tx[n];
      wty[dst + lx] = o->ty[n];
      wm[dst + lx] = o->mag[n];
    }
  }

  const int side = 2 * r + 1;
  float count = 0.0f;
  for (int k = 0; k < side * side; ++k) count += 1.0f;
  const F zero = S::set1(0.0f), one = S::set1(1.0f), minus_one = S::set1(-1.0f);
  const F half = S::set1(0.5f), fcount = S::set1(count);
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < cols; lx += N) {
      const size_t c = static_cast<size_t>(ly + r) * lw + lx + r;
      const F ctx = S::load(wtx + c), cty = S::load(wty + c), cm = S::load(wm + c);
      F sx = zero, sy = zero, sw = zero, ux = zero, uy = zero;
      for (int dy = -r; dy <= r; ++dy) {
        const size_t row = static_cast<size_t>(ly + r + dy) * lw + lx + r;
        for (int dx = -r; dx <= r; ++dx) {
          const size_t n = row + dx;
          const F ntx = S::load(wtx + n), nty = S::load(wty + n);
          const F d = nty * cty + ntx * ctx;
          const F s = S::select(S::gt(d, zero), one, minus_one);
          // (tanh + 1) · 0.5 rounded once in double equals the same two operations in float
          // for every tanh value in [−1, 1] (the sum of two floats is exact in double).
          const F wgt = (fmath_tanh_lanes<S>(S::load(wm + n) - cm) + one) * half;
          const F wt = (wgt * s) * S::abs(d);
          sx = sx + wt * ntx;
          sy = sy + wt * nty;
          sw = sw + S::abs(wt);
          ux = ux + ntx;
          uy = uy + nty;
        }
      }
      // sw > 0.001 in double is sw ≥ 0.001f: the float nearest 0.001 lies above it, with no
      // float in between.
      const auto weighted = S::ge(sw, S::set1(0.001f));
      const F k = one / sw;
      F vx = S::select(weighted, k * sx, ux / fcount);
      F vy = S::select(weighted, k * sy, uy / fcount);
      const F len = S::sqrt(vy * vy + vx * vx);
      const auto nonzero = S::ne(len, zero);
      vx = S::select(nonzero, vx / len, vx);
      vy = S::select(nonzero, vy / len, vy);
      const size_t out = static_cast<size_t>(y0 + ly) * w + x0 + lx;
      if (lx + N <= tw) {
        S::store(job->out_tx + out, vx);
        S::store(job->out_ty + out, vy);
      } else {
        alignas(64) float bx[N], by[N];
        S::store(bx, vx);
        S::store(by, vy);
        for (int i = 0; i < tw - lx; ++i) {
          job->out_tx[out + i] = bx[i];
          job->out_ty[out + i] = by[i];
        }
      }
    }
  }
  free(window);
  return true;
}

// The same pass over a block of bw × bh pixels, making each tanh once for the two pixels of a
// pair: tanh(m[p + o] − m[p]) is −tanh(m[q + o'] − m[q]) for q = p + o and o' = −o, since the
// difference only changes sign and our tanh is odd to the bit. The values for the offsets
// after the centre in raster order ("forward" offsets) are made row by row for every pixel of
// the block and its surroundings, and kept for the r + 1 rows the sums still need; the offsets
// before the centre read their partner's value negated. The window is the clamped copy as in
// the tile, so pairs across the picture's border pair the same clamped values.
template <class S>
bool etf_block_lanes(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  using F = typename S::F;
  constexpr int N = S::N;
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const int side = 2 * r + 1, forward = (side * side - 1) / 2;
  const int cols = (bw + N - 1) / N * N;
  // Region pixel (qx, qy) is picture pixel (x0 − r + qx, y0 − r + qy); window pixel (wx, wy)
  // is picture pixel (x0 − 2r + wx, y0 − r + wy).
  const int regw = (cols + 2 * r + N - 1) / N * N;
  const int lw = regw + 2 * r, lh = bh + 2 * r;
  const size_t plane = static_cast<size_t>(lw) * lh;
  const size_t ring_row = static_cast<size_t>(forward) * regw;
  float* window = static_cast<float*>(malloc((3 * plane + (r + 1) * ring_row) * sizeof(float)));
  if (!window) return false;
  float* wtx = window;
  float* wty = window + plane;
  float* wm = window + 2 * plane;
  float* ring = window + 3 * plane;
  for (int wy = 0; wy < lh; ++wy) {
    const size_t src = static_cast<size_t>(lanes_clamp(y0 - r + wy, 0, h - 1)) * w;
    const size_t dst = static_cast<size_t>(wy) * lw;
    for (int wx = 0; wx < lw; ++wx) {
      const size_t n = src + lanes_clamp(x0 - 2 * r + wx, 0, w - 1);
      wtx[dst + wx] = o->tx[n];
      wty[dst + wx] = o->ty[n];
      wm[dst + wx] = o->mag[n];
    }
  }
  // The forward offsets in raster order, and each offset's place among them.
  int* fdx = static_cast<int*>(malloc(2 * static_cast<size_t>(forward + 1) * sizeof(int)));
  if (!fdx) {
    free(window);
    return false;
  }
  int* fdy = fdx + forward + 1;
  {
    int k = 0;
    for (int dy = 0; dy <= r; ++dy)
      for (int dx = dy == 0 ? 1 : -r; dx <= r; ++dx, ++k) fdx[k] = dx, fdy[k] = dy;
  }
  const auto forward_index = [r, side](int dy, int dx) {
    return dy == 0 ? dx - 1 : r + (dy - 1) * side + (dx + r);
  };

  float count = 0.0f;
  for (int k = 0; k < side * side; ++k) count += 1.0f;
  const F zero = S::set1(0.0f), one = S::set1(1.0f), minus_one = S::set1(-1.0f);
  const F half = S::set1(0.5f), fcount = S::set1(count);
  for (int qy = 0; qy < bh + r; ++qy) {
    // The forward values of region row qy (picture row y0 − r + qy).
    float* row = ring + static_cast<size_t>(qy % (r + 1)) * ring_row;
    for (int k = 0; k < forward; ++k) {
      const size_t wrow = static_cast<size_t>(qy) * lw + r;
      const size_t nrow = static_cast<size_t>(qy + fdy[k]) * lw + r + fdx[k];
      for (int qx = 0; qx < regw; qx += N)
        S::store(row + static_cast<size_t>(k) * regw + qx,
                 fmath_tanh_lanes<S>(S::load(wm + nrow + qx) - S::load(wm + wrow + qx)));
    }
    if (qy < r) continue;
    // Pixel row ly = qy − r: every value it needs is in the ring now.
    const int ly = qy - r;
    for (int lx = 0; lx < cols; lx += N) {
      const size_t c = static_cast<size_t>(ly + r) * lw + lx + 2 * r;
      const F ctx = S::load(wtx + c), cty = S::load(wty + c), cm = S::load(wm + c);
      // 0.5 but for a magnitude that is not a number, as the scalar pass computes it.
      const F centre = (fmath_tanh_lanes<S>(cm - cm) + one) * half;
      F sx = zero, sy = zero, sw = zero, ux = zero, uy = zero;
      for (int dy = -r; dy <= r; ++dy) {
        const size_t nrow = static_cast<size_t>(ly + r + dy) * lw + lx + 2 * r;
        for (int dx = -r; dx <= r; ++dx) {
          const size_t n = nrow + dx;
          const F ntx = S::load(wtx + n), nty = S::load(wty + n);
          const F d = nty * cty + ntx * ctx;
          const F s = S::select(S::gt(d, zero), one, minus_one);
          // (tanh + 1) · 0.5 rounded once in double equals the same two operations in float
          // for every tanh value in [−1, 1]; 1 − t is exactly −t + 1.
          F wgt;
          if (dy > 0 || (dy == 0 && dx > 0)) {
            const float* t = ring + static_cast<size_t>(qy % (r + 1)) * ring_row +
                             static_cast<size_t>(forward_index(dy, dx)) * regw;
            wgt = (S::load(t + lx + r) + one) * half;
          } else if (dy == 0 && dx == 0) {
            wgt = centre;
          } else {
            const float* t = ring + static_cast<size_t>((qy + dy) % (r + 1)) * ring_row +
                             static_cast<size_t>(forward_index(-dy, -dx)) * regw;
            wgt = (one - S::load(t + lx + r + dx)) * half;
          }
          const F wt = (wgt * s) * S::abs(d);
          sx = sx + wt * ntx;
          sy = sy + wt * nty;
          sw = sw + S::abs(wt);
          ux = ux + ntx;
          uy = uy + nty;
        }
      }
      const auto weighted = S::ge(sw, S::set1(0.001f));
      const F k = one / sw;
      F vx = S::select(weighted, k * sx, ux / fcount);
      F vy = S::select(weighted, k * sy, uy / fcount);
      const F len = S::sqrt(vy * vy + vx * vx);
      const auto nonzero = S::ne(len, zero);
      vx = S::select(nonzero, vx / len, vx);
      vy = S::select(nonzero, vy / len, vy);
      const size_t out = static_cast<size_t>(y0 + ly) * w + x0 + lx;
      if (lx + N <= bw) {
        S::store(job->out_tx + out, vx);
        S::store(job->out_ty + out, vy);
      } else {
        alignas(64) float bx[N], by[N];
        S::store(bx, vx);
        S::store(by, vy);
        for (int i = 0; i < bw - lx; ++i) {
          job->out_tx[out + i] = bx[i];
          job->out_ty[out + i] = by[i];
        }
      }
    }
  }
  free(fdx);
  free(window);
  return true;
}

// ---- Line drawing ----------------------------------------------------------------------

// The field's tangent at N positions: clamped, bilinear, renormalised, as orient_tangent.
template <class S>
SIMD_INLINE void lines_tangent_lanes(const lines_job_s* job, typename S::F x, typename S::F y,
                                     typename S::F* out_x, typename S::F* out_y) {
  using F = typename S::F;
  using I = typename S::I;
  using M = typename S::M;
  const int w = job->width, h = job->height;
  const F zero = S::set1(0.0f);
  x = S::min(S::max(x, zero), S::set1(static_cast<float>(w - 1)));
  y = S::min(S::max(y, zero), S::set1(static_cast<float>(h - 1)));
  // Both are at least 0, so truncation is the floor, and the ceiling is one more unless the
  // position is whole.
  const I x0 = S::cvtt(x), y0 = S::cvtt(y);
  const F fx0 = S::cvt(x0), fy0 = S::cvt(y0);
  const I y1 = S::selecti(S::lt(fy0, y), S::addi(y0, S::seti(1)), y0);
  const F fx = x - fx0, fy = y - fy0;
  // Two loads per lane: (tx, ty) at (x0, y0) and at the next column, and the same on row y1.
  // The next column is x1 unless the position is whole, where x1 is x0 itself.
  const M step = S::lt(fx0, x);
  const I wi = S::seti(w);
  const I i00 = S::addi(S::muli(y0, wi), x0), i01 = S::addi(S::muli(y1, wi), x0);
  F ax00, ay00, ax10, ay10, ax01, ay01, ax11, ay11;
  S::load4t(job->txy, S::addi(i00, i00), &ax00, &ay00, &ax10, &ay10);
  S::load4t(job->txy, S::addi(i01, i01), &ax01, &ay01, &ax11, &ay11);
  ax10 = S::select(step, ax10, ax00);
  ay10 = S::select(step, ay10, ay00);
  ax11 = S::select(step, ax11, ax01);
  ay11 = S::select(step, ay11, ay01);
  const F topx = ax00 + (ax10 - ax00) * fx, bottomx = ax01 + (ax11 - ax01) * fx;
  const F topy = ay00 + (ay10 - ay00) * fx, bottomy = ay01 + (ay11 - ay01) * fx;
  F vx = topx + (bottomx - topx) * fy;
  F vy = topy + (bottomy - topy) * fy;
  const F n = S::sqrt(vx * vx + vy * vy);
  const auto nonzero = S::ne(n, zero);
  *out_x = S::select(nonzero, vx / n, vx);
  *out_y = S::select(nonzero, vy / n, vy);
}

// The drawing's words for columns x0 … x0 + count − 1 of row y, N pixels at a time. Lanes
// past the row's end compute clamped nonsense that is not stored.
template <class S>
void lines_span_lanes(const lines_job_s* job, int row, int x0, int count, float* scratch) {
  using F = typename S::F;
  using I = typename S::I;
  constexpr int N = S::N;
  const int w = job->width, h = job->height;
  const int n = job->flow_half, m = job->cross_half, points = 2 * n + 1;
  // Curve point i of every lane: position and tangent, four vectors.
  F* curve = reinterpret_cast<F*>((reinterpret_cast<uintptr_t>(scratch) + 63) &
                                  ~static_cast<uintptr_t>(63));
  const F zero = S::set1(0.0f);
  const F wmax = S::set1(static_cast<float>(w - 1)), hmax = S::set1(static_cast<float>(h - 1));
  const I wlast = S::seti(w - 1), hlast = S::seti(h - 1), w4 = S::seti(4 * w);
  const F tau = S::set1(job->tau);
  alignas(64) float lane_offsets[N];
  for (int i = 0; i < N; ++i) lane_offsets[i] = static_cast<float>(i);
  float t = 0.0f;
  for (int i = 0; i < points; ++i) t += job->ka[i];

  for (int x = x0; x < x0 + count; x += N) {
    // The walks forwards and backwards, interleaved as in the scalar drawing.
    F fx = S::set1(static_cast<float>(x)) + S::load(lane_offsets);
    F fy = S::set1(static_cast<float>(row));
    F ftx, fty, btx = zero, bty = zero;
    lines_tangent_lanes<S>(job, fx, fy, &ftx, &fty);
    F bx = fx - ftx, by = fy - fty;
    for (int j = 0; j <= n; ++j) {
      if (j > 0) lines_tangent_lanes<S>(job, fx, fy, &ftx, &fty);
      if (j < n) lines_tangent_lanes<S>(job, bx, by, &btx, &bty);
      F* f = curve + 4 * (n + j);
      f[0] = fx;
      f[1] = fy;
      f[2] = ftx;
      f[3] = fty;
      fx = fx + ftx;
      fy = fy + fty;
      if (j < n) {
        F* b = curve + 4 * (n - 1 - j);
        b[0] = bx;
        b[1] = by;
        b[2] = btx;
        b[3] = bty;
        bx = bx - btx;
        by = by - bty;
      }
    }

    F s = zero;
    for (int i = 0; i < points; ++i) {
      const F* p = curve + 4 * i;
      F a = zero, wsum = zero;
      for (int l = -m; l <= m; ++l) {
        const F fl = S::set1(static_cast<float>(l));
        const F sx = S::min(S::max(p[0] + fl * p[3], zero), wmax);
        const F sy = S::min(S::max(p[1] - fl * p[2], zero), hmax);
        const I ix0 = S::cvtt(sx), iy0 = S::cvtt(sy);
        const F ffx = sx - S::cvt(ix0), ffy = sy - S::cvt(iy0);
        // (y, yc, ys) of the four corners at four floats a pixel: each row's two columns are
        // read from one index; on the last column the second is the first again.
        const I i00 = S::addi(S::muli(iy0, w4), S::template shl<2>(ix0));
        const I i01 = S::addi(i00, S::maski(S::lti(iy0, hlast), w4));
        const auto right = S::lti(ix0, wlast);
        F top[3], top_next[3], bottom[3], bottom_next[3];
        S::load3t_pair(job->ycs, i00, top, top_next);
        S::load3t_pair(job->ycs, i01, bottom, bottom_next);
        const F y00 = top[0], c00 = top[1], s00 = top[2];
        const F y01 = bottom[0], c01 = bottom[1], s01 = bottom[2];
        const F y10 = S::select(right, top_next[0], y00), c10 = S::select(right, top_next[1], c00);
        const F s10 = S::select(right, top_next[2], s00);
        const F y11 = S::select(right, bottom_next[0], y01);
        const F c11 = S::select(right, bottom_next[1], c01);
        const F s11 = S::select(right, bottom_next[2], s01);
        const auto lerp = [&](F p00, F p10, F p01, F p11) {
          const F upper = p00 + (p10 - p00) * ffx;
          const F lower = p01 + (p11 - p01) * ffx;
          return upper + (lower - upper) * ffy;
        };
        const F plane[3] = {lerp(y00, y10, y01, y11), lerp(c00, c10, c01, c11),
                            lerp(s00, s10, s01, s11)};
        const F v = plane[0] * S::set1(job->kx[l + m]);
        a = a + (plane[1] - plane[2] * tau) * v;
        wsum = wsum + v;
      }
      s = s + (a / wsum) * S::set1(job->ka[i]);
    }
    const F hval = s / S::set1(t);
    alignas(64) float hv[N];
    S::store(hv, hval);
    uint32_t* out = job->out + static_cast<size_t>(row) * w + x;
    const int lanes = x0 + count - x < N ? x0 + count - x : N;
    for (int i = 0; i < lanes; ++i) {
      // A NaN response (no luminance under the window) is not below 0: background.
      const bool ink = hv[i] < 0.0f && 1.0 + std::tanh(static_cast<double>(hv[i])) < job->threshold;
      out[i] = ink ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
}

}  // namespace
