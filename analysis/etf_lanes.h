// The edge tangent flow's tile and block over the lane records of simd_vec.h: each lane is one
// pixel and does exactly that pixel's float operations in the scalar order. Included by
// kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cstddef>
#include <cstdlib>

#include "base/simd_vec.h"

#include "analysis/fmath_lanes.h"
#include "analysis/kernel_jobs.h"
#include "analysis/orient.h"

namespace {

// The field's tx, ty and mag over lw × lh pixels from picture pixel (left, top), as three
// planes one after the other, with clamped coordinates: the sums then read plain rows with no
// edge tests, and clamping the copy reads the same neighbours the scalar pass clamps to. Room
// for `extra` floats more follows the planes. Null when memory cannot be had; freed with free.
// (Allocated here, the copy is known not to overlap the field, and its loop runs as fast as
// when it was written out in each kernel.)
inline float* etf_window_new(const orient_s* o, int lw, int lh, int left, int top, size_t extra) {
  const int w = o->width, h = o->height;
  const size_t plane = static_cast<size_t>(lw) * lh;
  float* window = static_cast<float*>(malloc((3 * plane + extra) * sizeof(float)));
  if (!window) return nullptr;
  float* wtx = window;
  float* wty = window + plane;
  float* wm = window + 2 * plane;
  for (int ly = 0; ly < lh; ++ly) {
    const size_t src = static_cast<size_t>(simd_clamp(top + ly, 0, h - 1)) * w;
    const size_t dst = static_cast<size_t>(ly) * lw;
    for (int lx = 0; lx < lw; ++lx) {
      const size_t n = src + simd_clamp(left + lx, 0, w - 1);
      wtx[dst + lx] = o->tx[n];
      wty[dst + lx] = o->ty[n];
      wm[dst + lx] = o->mag[n];
    }
  }
  return window;
}

// N pixels' sums over their windows, formed as the scalar pass forms one pixel's: the weighted
// tangents, the weights' magnitudes and the plain tangents.
template <class S>
struct etf_sums_s {
  typename S::F sx, sy, sw, ux, uy;
};

// Adds the neighbour (ntx, nty) of the centre (ctx, cty) to the sums, with the magnitude weight
// that weight() gives. (tanh + 1) · 0.5 rounded once in double equals the same two operations
// in float for every tanh value in [−1, 1] (the sum of two floats is exact in double), so the
// weight is formed in float.
template <class S, class Weight>
SIMD_INLINE void etf_sums_add(etf_sums_s<S>& a, typename S::F ctx, typename S::F cty,
                              typename S::F ntx, typename S::F nty, Weight weight) {
  using F = typename S::F;
  const F d = nty * cty + ntx * ctx;
  const F s = S::select(S::gt(d, S::set1(0.0f)), S::set1(1.0f), S::set1(-1.0f));
  const F wt = (weight() * s) * S::abs(d);
  a.sx = a.sx + wt * ntx;
  a.sy = a.sy + wt * nty;
  a.sw = a.sw + S::abs(wt);
  a.ux = a.ux + ntx;
  a.uy = a.uy + nty;
}

// The pixels in a window of radius r, counted in float as the scalar pass counts them.
inline float etf_window_count(int r) {
  const int side = 2 * r + 1;
  float count = 0.0f;
  for (int k = 0; k < side * side; ++k) count += 1.0f;
  return count;
}

// The new tangents from the sums: the weighted mean, or the plain one where the weights
// vanish, normalised; stored for the first `lanes` pixels from index out of the new planes.
template <class S>
SIMD_INLINE void etf_sums_store(const etf_job_s* job, const etf_sums_s<S>& a, float count,
                                size_t out, int lanes) {
  using F = typename S::F;
  const F zero = S::set1(0.0f), fcount = S::set1(count);
  // sw > 0.001 in double is sw ≥ 0.001f: the float nearest 0.001 lies above it, with no
  // float in between.
  const auto weighted = S::ge(a.sw, S::set1(0.001f));
  const F k = S::set1(1.0f) / a.sw;
  F vx = S::select(weighted, k * a.sx, a.ux / fcount);
  F vy = S::select(weighted, k * a.sy, a.uy / fcount);
  const F len = S::sqrt(vy * vy + vx * vx);
  const auto nonzero = S::ne(len, zero);
  vx = S::select(nonzero, vx / len, vx);
  vy = S::select(nonzero, vy / len, vy);
  if (lanes >= S::N) {
    S::store(job->out_tx + out, vx);
    S::store(job->out_ty + out, vy);
    return;
  }
  alignas(64) float bx[S::N], by[S::N];
  S::store(bx, vx);
  S::store(by, vy);
  for (int i = 0; i < lanes; ++i) {
    job->out_tx[out + i] = bx[i];
    job->out_ty[out + i] = by[i];
  }
}

// New tangents for a tile: its window (the tile plus r on every side, columns rounded up to
// whole vectors) is copied first, then every pixel sums over it.
template <class S>
bool etf_tile_lanes(const etf_job_s* job, int x0, int y0, int tw, int th) {
  using F = typename S::F;
  constexpr int N = S::N;
  const orient_s* o = job->orient;
  const int w = o->width, r = job->radius;
  const int cols = (tw + N - 1) / N * N;
  const int lw = cols + 2 * r, lh = th + 2 * r;
  const size_t plane = static_cast<size_t>(lw) * lh;
  float* window = etf_window_new(o, lw, lh, x0 - r, y0 - r, 16);
  if (!window) return false;
  const float* wtx = window;
  const float* wty = window + plane;
  const float* wm = window + 2 * plane;

  const float count = etf_window_count(r);
  const F zero = S::set1(0.0f), one = S::set1(1.0f), half = S::set1(0.5f);
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < cols; lx += N) {
      const size_t c = static_cast<size_t>(ly + r) * lw + lx + r;
      const F ctx = S::load(wtx + c), cty = S::load(wty + c), cm = S::load(wm + c);
      etf_sums_s<S> sums = {zero, zero, zero, zero, zero};
      for (int dy = -r; dy <= r; ++dy) {
        const size_t row = static_cast<size_t>(ly + r + dy) * lw + lx + r;
        for (int dx = -r; dx <= r; ++dx) {
          const size_t n = row + dx;
          etf_sums_add<S>(sums, ctx, cty, S::load(wtx + n), S::load(wty + n),
                          [&] { return (fmath_tanh_lanes<S>(S::load(wm + n) - cm) + one) * half; });
        }
      }
      etf_sums_store<S>(job, sums, count, static_cast<size_t>(y0 + ly) * w + x0 + lx, tw - lx);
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
  const int w = o->width, r = job->radius;
  const int side = 2 * r + 1, forward = (side * side - 1) / 2;
  const int cols = (bw + N - 1) / N * N;
  // Region pixel (qx, qy) is picture pixel (x0 − r + qx, y0 − r + qy); window pixel (wx, wy)
  // is picture pixel (x0 − 2r + wx, y0 − r + wy).
  const int regw = (cols + 2 * r + N - 1) / N * N;
  const int lw = regw + 2 * r, lh = bh + 2 * r;
  const size_t plane = static_cast<size_t>(lw) * lh;
  const size_t ring_row = static_cast<size_t>(forward) * regw;
  float* window = etf_window_new(o, lw, lh, x0 - 2 * r, y0 - r, (r + 1) * ring_row);
  if (!window) return false;
  const float* wtx = window;
  const float* wty = window + plane;
  const float* wm = window + 2 * plane;
  float* ring = window + 3 * plane;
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

  const float count = etf_window_count(r);
  const F zero = S::set1(0.0f), one = S::set1(1.0f), half = S::set1(0.5f);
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
      etf_sums_s<S> sums = {zero, zero, zero, zero, zero};
      for (int dy = -r; dy <= r; ++dy) {
        const size_t nrow = static_cast<size_t>(ly + r + dy) * lw + lx + 2 * r;
        for (int dx = -r; dx <= r; ++dx) {
          const size_t n = nrow + dx;
          etf_sums_add<S>(sums, ctx, cty, S::load(wtx + n), S::load(wty + n), [&] {
            if (dy > 0 || (dy == 0 && dx > 0)) {
              const float* t = ring + static_cast<size_t>(qy % (r + 1)) * ring_row +
                               static_cast<size_t>(forward_index(dy, dx)) * regw;
              return (S::load(t + lx + r) + one) * half;
            }
            if (dy == 0 && dx == 0) return centre;
            // A backward offset's weight from its partner's tanh: 1 − t is exactly −t + 1.
            const float* t = ring + static_cast<size_t>((qy + dy) % (r + 1)) * ring_row +
                             static_cast<size_t>(forward_index(-dy, -dx)) * regw;
            return (one - S::load(t + lx + r + dx)) * half;
          });
        }
      }
      etf_sums_store<S>(job, sums, count, static_cast<size_t>(y0 + ly) * w + x0 + lx, bw - lx);
    }
  }
  free(fdx);
  free(window);
  return true;
}

}  // namespace
