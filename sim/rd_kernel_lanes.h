// The tile kernel over the lane records of image/simd_vec.h: N pixels of a row at once, each
// lane doing exactly its pixel's float operations in the scalar order, both ellipses in one
// loop over the 64 points. The sample coordinates are computed in vectors; the samples are
// fetched by the gather instruction (AVX2, AVX-512: about 1.5 times faster than plain loads
// into per-lane sums on the development machine) or by plain loads (SSE4.1), and summed per
// lane in point order either way. Included by rd_kernel_simd_<level>.cpp inside its
// instruction-set region.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "image/orient.h"
#include "image/simd_vec.h"
#include "sim/rd_kernel_simd.h"
#include "sim/rd_state.h"

namespace {

// Sums of the view over the 64 points of both ellipses (radius r and r2) for every lane,
// each lane's sums formed in point order from 0 as the scalar kernel forms them. With
// hw_gather the samples are fetched by the gather instruction, otherwise by one plain load
// per lane into a scalar sum.
template <class S, bool hw_gather, bool narrow>
SIMD_INLINE void rd_ellipse_sums_lanes(const rd_pad_view_s* view, const float (*points)[2],
                                       typename S::F r, typename S::F r2, typename S::F xf,
                                       typename S::F yf, typename S::F c, typename S::F s,
                                       bool doubled, float* small, float* large) {
  using F = typename S::F;
  using I = typename S::I;
  constexpr int N = S::N;
  const F ns = S::neg(s);
  const I stride = S::seti(view->stride);
  // The view's origin is folded into the base address, so indices count from pixel (0, 0)
  // and are negative in the upper and left border.
  const float* base = reinterpret_cast<const float*>(
      reinterpret_cast<uintptr_t>(view->base) +
      (uintptr_t)((intptr_t)view->oy * view->stride + view->ox) * sizeof(float));
  const auto index = [&](F rr, F px, F py) {
    const F u = rr * px;
    const F v = rr * py;
    const F fx = (xf + u * c) + ns * v;
    const F fy = (yf + u * s) + v * c;
    // narrow: rows and the stride fit 16 bits, and one multiply-add forms the row offset.
    const I row = narrow ? S::mul16(S::cvtt(fy), stride) : S::muli(S::cvtt(fy), stride);
    return S::addi(row, S::cvtt(fx));
  };
  const auto to_index = [&](F fx, F fy) {
    // narrow: rows and the stride fit 16 bits, and one multiply-add forms the row offset.
    const I row = narrow ? S::mul16(S::cvtt(fy), stride) : S::muli(S::cvtt(fy), stride);
    return S::addi(row, S::cvtt(fx));
  };
  if constexpr (hw_gather) {
    F acc_small = S::set1(0.0f), acc_large = S::set1(0.0f);
    if (doubled) {
      // (2r)·p·c is exactly twice r·p·c when no product is subnormal (the caller checked), so
      // the large ellipse's products are the small one's doubled.
      for (int j = 0; j < 64; ++j) {
        const F px = S::set1(points[j][0]), py = S::set1(points[j][1]);
        const F u = r * px, v = r * py;
        const F uc = u * c, nsv = ns * v, us = u * s, vc = v * c;
        acc_small = acc_small + S::gather_hw(base, to_index((xf + uc) + nsv, (yf + us) + vc));
        acc_large = acc_large + S::gather_hw(base, to_index((xf + (uc + uc)) + (nsv + nsv),
                                                            (yf + (us + us)) + (vc + vc)));
      }
    } else {
      for (int j = 0; j < 64; ++j) {
        const F px = S::set1(points[j][0]), py = S::set1(points[j][1]);
        acc_small = acc_small + S::gather_hw(base, index(r, px, py));
        acc_large = acc_large + S::gather_hw(base, index(r2, px, py));
      }
    }
    S::store(small, acc_small);
    S::store(large, acc_large);
  } else {
    float acc_small[N], acc_large[N];
#pragma GCC unroll 16
    for (int l = 0; l < N; ++l) acc_small[l] = acc_large[l] = 0.0f;
    alignas(64) int32_t idx_small[N], idx_large[N];
    for (int j = 0; j < 64; ++j) {
      const F px = S::set1(points[j][0]), py = S::set1(points[j][1]);
      S::storei(idx_small, index(r, px, py));
      S::storei(idx_large, index(r2, px, py));
      // Read back from memory rather than extracted lane by lane.
      __asm__("" : "+m"(idx_small), "+m"(idx_large));
#pragma GCC unroll 16
      for (int l = 0; l < N; ++l) {
        acc_small[l] += base[idx_small[l]];
        acc_large[l] += base[idx_large[l]];
      }
    }
#pragma GCC unroll 16
    for (int l = 0; l < N; ++l) {
      small[l] = acc_small[l];
      large[l] = acc_large[l];
    }
  }
}

template <class S, bool hw_gather, bool narrow>
void rd_tile_rows_lanes(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                        int32_t x1, int32_t y1) {
  using F = typename S::F;
  constexpr int N = S::N;
  const int32_t w = state->width;
  const float radius = (float)state->radius;
  const float delta = state->delta;
  const float* cur = state->cur;
  const float* scale = state->scale;
  const orient_s* field = state->orient;
  float* next = state->next;
  const float(*points)[2] = state->samples + 64 * state->sample_set;
  const float extent = rd_set_extent(state);
  // Lanes whose large ellipse could leave the view's border go the scalar way: a radius up
  // to `reach` along a direction of length up to 1.0001 stays two pixels inside it.
  double longest = 0.0;
  for (int j = 0; j < 64; ++j) {
    const double d =
        std::sqrt((double)points[j][0] * points[j][0] + (double)points[j][1] * points[j][1]);
    if (!(d <= longest)) longest = d == d ? d : INFINITY;
  }
  const F reach = S::set1((float)((RD_PAD - 2) / (longest * 1.0001 + 1e-30)));
  bool points_normal = true;  // every coordinate 0 or at least 2^−60 in size
  for (int j = 0; j < 64; ++j)
    for (int k = 0; k < 2; ++k) {
      const float a = std::fabs(points[j][k]);
      if (!(a == 0.0f || (a >= 0x1p-60f && a <= 1.0f))) points_normal = false;
    }
  const F three = S::set1(3.0f), two = S::set1(2.0f);
  const F unit = S::set1(1.0001f);
  alignas(64) float lane_offsets[N], in_scale[N], in_c[N], in_s[N], small[N], large[N];
  alignas(64) float out[N] = {};
  for (int l = 0; l < N; ++l) lane_offsets[l] = (float)l;
  for (int32_t y = y0; y < y1; y++) {
    const F yf = S::set1((float)y);
    for (int32_t x = x0; x < x1; x += N) {
      const int32_t lanes = x1 - x < N ? x1 - x : N;
      const size_t i = (size_t)y * (size_t)w + (size_t)x;
      F sc, c, s;
      if (lanes == N) {
        sc = S::load(scale + i);
        c = field ? S::load(field->tx + i) : S::set1(0.0f);
        s = field ? S::load(field->ty + i) : S::set1(0.0f);
      } else {
        // Lanes past the tile repeat its last pixel, so every read stays in the plane.
        for (int l = 0; l < N; ++l) {
          const int k = l < lanes ? l : lanes - 1;
          in_scale[l] = scale[i + k];
          in_c[l] = field ? field->tx[i + k] : 0.0f;
          in_s[l] = field ? field->ty[i + k] : 0.0f;
        }
        sc = S::load(in_scale);
        c = S::load(in_c);
        s = S::load(in_s);
      }
      F r = S::set1(radius) * sc;
      r = S::select(S::ge(r, three), r, three);  // also a NaN scale
      const F r2 = r * two;
      const auto fits = S::mand(S::le(r2, reach), S::le(c * c + s * s, unit));  // false on NaN too
      if (!S::all(fits)) {
        for (int l = 0; l < lanes; ++l) next[i + l] = rd_pixel_next(state, x + l, y, extent);
        continue;
      }
      // Lane l is column x + l (or the tile's last column), exactly as a float.
      const F xf = S::min(S::set1((float)x) + S::load(lane_offsets), S::set1((float)(x1 - 1)));
      // Doubling is exact for these lanes when no factor is so small that a product could
      // fall below the normal range (nor r so large that one could overflow).
      const F tiny = S::set1(0x1p-60f);
      const auto normal = [&](F a) {
        return S::mor(S::eq(a, S::set1(0.0f)), S::ge(S::abs(a), tiny));
      };
      const bool doubled = points_normal && S::all(S::mand(S::mand(normal(c), normal(s)),
                                                           S::le(r, S::set1(0x1p60f))));
      rd_ellipse_sums_lanes<S, hw_gather, narrow>(view, points, r, r2, xf, yf, c, s, doubled, small,
                                                  large);
      const F a = S::load(small) * S::set1(0.015625f);
      const F b = S::load(large) * S::set1(0.015625f);
      // Equal means and NaN comparisons take the falling branch.
      if (lanes == N) {
        const F v = S::load(cur + i);
        S::store(next + i, S::select(S::gt(a, b), S::set1(delta) + v, S::set1(-delta) + v));
      } else {
        for (int l = 0; l < lanes; ++l) out[l] = cur[i + l];
        const F v = S::load(out);
        S::store(out, S::select(S::gt(a, b), S::set1(delta) + v, S::set1(-delta) + v));
        for (int l = 0; l < lanes; ++l) next[i + l] = out[l];
      }
    }
  }
}

// The smallest and largest values into lo and hi, each lane keeping its own with the scalar
// rule (v < lo, v > hi: NaN never taken). Which of several equal values ends up in lo or hi
// can differ from the scalar loop only between −0 and +0, which the stretch treats alike.
template <class S>
void rd_range_lanes(const float* p, size_t n, float* lo, float* hi) {
  using F = typename S::F;
  constexpr int N = S::N;
  F vlo = S::set1(*lo), vhi = S::set1(*hi);
  size_t i = 0;
  for (; i + N <= n; i += N) {
    const F v = S::load(p + i);
    vlo = S::min(v, vlo);  // v < lo ? v : lo
    vhi = S::max(v, vhi);  // v > hi ? v : hi
  }
  alignas(64) float l[N], h[N];
  S::store(l, vlo);
  S::store(h, vhi);
  float a = *lo, b = *hi;
  for (int k = 0; k < N; ++k) {
    if (l[k] < a) a = l[k];
    if (h[k] > b) b = h[k];
  }
  for (; i < n; ++i) {
    if (p[i] < a) a = p[i];
    if (p[i] > b) b = p[i];
  }
  *lo = a;
  *hi = b;
}

// p[i] = (float)((double)((p[i] − lo) · k) · 2 − 1). Doubling is exact, and the difference
// of two floats rounded to double and then to float equals it rounded to float at once, so
// the double steps are float steps here (checked for every float).
template <class S>
void rd_stretch_lanes(float* p, size_t n, float lo, float k) {
  using F = typename S::F;
  constexpr int N = S::N;
  const F vlo = S::set1(lo), vk = S::set1(k), two = S::set1(2.0f), one = S::set1(1.0f);
  size_t i = 0;
  for (; i + N <= n; i += N) S::store(p + i, ((S::load(p + i) - vlo) * vk) * two - one);
  for (; i < n; ++i) p[i] = (float)((double)((p[i] - lo) * k) * 2.0 - 1.0);
}

template <class S, bool hw_gather>
void rd_tile_lanes(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
  // Rows of the view from −RD_PAD to height + RD_PAD, and its stride, within 16 bits.
  if (view->stride < 32768 && (int64_t)state->height + RD_PAD < 32768)
    rd_tile_rows_lanes<S, hw_gather, true>(state, view, x0, y0, x1, y1);
  else
    rd_tile_rows_lanes<S, hw_gather, false>(state, view, x0, y0, x1, y1);
}

}  // namespace
