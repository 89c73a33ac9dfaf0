// The line drawing's span over the lane records of simd_vec.h: each lane is one pixel and
// does exactly that pixel's float operations in the scalar order. Included by
// kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "base/simd_vec.h"

#include "analysis/kernel_jobs.h"

namespace {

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
