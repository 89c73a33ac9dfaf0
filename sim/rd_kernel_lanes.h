// The tile kernel over the lane records of base/simd_vec.h: N pixels of a row at once, each
// lane doing exactly its pixel's float operations in the scalar order. The sample
// coordinates are computed in vectors and the samples summed per lane in point order, in one
// of two forms: plain loads in a pipeline (rd_rows_pipelined) or the gather instruction
// (rd_rows_gather); the faster on the processor is timed at the first step (rd_kernel_table.h).
// Included by rd_kernel_simd_<level>.cpp inside its instruction-set region.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/simd_vec.h"
#include "sim/rd_kernel_scalar.h"
#include "sim/rd_kernel_simd.h"
#include "sim/rd_state.h"

#include "analysis/orient.h"

namespace {

// A group of N pixels of one row: what both kernel forms need of it.
template <class S>
struct rd_group_s {
  typename S::F r, r2;  // the two radii
  typename S::F xf, yf, c, s;
  size_t i;       // index of its first pixel in the planes
  int32_t x, y;   // its first pixel
  int32_t lanes;  // pixels of the tile in it (the others repeat the last)
  bool vector;    // every lane's ellipses stay inside the view's border
};

// What a band of rows needs of the step, computed once per call.
template <class S>
struct rd_rows_s {
  const rd_state_s* state;
  const float (*points)[2];
  const float* base;  // the view's pixel (0, 0)
  typename S::I stride;
  typename S::F reach;
  float extent;
  bool points_normal;  // every coordinate 0 or at least 2^−60 in size
};

template <class S>
SIMD_INLINE rd_rows_s<S> rd_rows_make(const rd_state_s* state, const rd_pad_view_s* view) {
  rd_rows_s<S> rows;
  rows.state = state;
  const int n = state->params.points;
  rows.points = state->samples + n * state->sample_set;
  // The view's origin is folded into the base address, so indices count from pixel (0, 0)
  // and are negative in the upper and left border.
  rows.base = reinterpret_cast<const float*>(
      reinterpret_cast<uintptr_t>(view->base) +
      (uintptr_t)((intptr_t)view->oy * view->stride + view->ox) * sizeof(float));
  rows.stride = S::seti(view->stride);
  rows.extent = rd_set_extent(state);
  // Lanes whose large ellipse could leave the view's border go the scalar way: a radius up
  // to `reach` along a direction of length up to 1.0001 stays two pixels inside it.
  double longest = 0.0;
  for (int j = 0; j < n; ++j) {
    const double d = std::sqrt((double)rows.points[j][0] * rows.points[j][0] +
                               (double)rows.points[j][1] * rows.points[j][1]);
    if (!(d <= longest)) longest = d == d ? d : INFINITY;
  }
  rows.reach = S::set1((float)((view->border - 2) / (longest * 1.0001 + 1e-30)));
  rows.points_normal = true;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < 2; ++k) {
      const float a = std::fabs(rows.points[j][k]);
      if (!(a == 0.0f || (a >= 0x1p-60f && a <= 1.0f))) rows.points_normal = false;
    }
  return rows;
}

// The group whose first pixel is (x, y) of a tile ending at column x1.
template <class S>
SIMD_INLINE void rd_group_load(const rd_rows_s<S>& rows, int32_t x, int32_t y, int32_t x1,
                               rd_group_s<S>* g) {
  using F = typename S::F;
  constexpr int N = S::N;
  const rd_state_s* state = rows.state;
  const orient_s* field = state->orient;
  g->x = x;
  g->y = y;
  g->lanes = x1 - x < N ? x1 - x : N;
  g->i = (size_t)y * (size_t)state->width + (size_t)x;
  const size_t i = g->i;
  F sc;
  if (g->lanes == N) {
    sc = S::load(state->scale + i);
    g->c = field ? S::load(field->tx + i) : S::set1(0.0f);
    g->s = field ? S::load(field->ty + i) : S::set1(0.0f);
  } else {
    // Lanes past the tile repeat its last pixel, so every read stays in the plane.
    alignas(64) float in_scale[N], in_c[N], in_s[N];
    for (int l = 0; l < N; ++l) {
      const int k = l < g->lanes ? l : g->lanes - 1;
      in_scale[l] = state->scale[i + k];
      in_c[l] = field ? field->tx[i + k] : 0.0f;
      in_s[l] = field ? field->ty[i + k] : 0.0f;
    }
    sc = S::load(in_scale);
    g->c = S::load(in_c);
    g->s = S::load(in_s);
  }
  const rd_params_s& p = state->params;
  F r = S::set1(p.size_shadows) + S::set1(p.size_highlights - p.size_shadows) * sc;
  r = S::select(S::ge(r, S::set1(p.size_floor)), r, S::set1(p.size_floor));  // also NaN
  g->r = r;
  g->r2 = r * S::set1(p.ratio);
  const auto fits = S::mand(S::le(g->r2, rows.reach),
                            S::le(g->c * g->c + g->s * g->s, S::set1(1.0001f)));  // false on NaN
  g->vector = S::all(fits);
  // Lane l is column x + l (or the tile's last column), exactly as a float.
  alignas(64) float offsets[N];
  for (int l = 0; l < N; ++l) offsets[l] = (float)l;
  g->xf = S::min(S::set1((float)x) + S::load(offsets), S::set1((float)(x1 - 1)));
  g->yf = S::set1((float)y);
}

// The view index of the sample at (fx, fy), truncated toward zero as the scalar kernel does.
template <class S, bool narrow>
SIMD_INLINE typename S::I rd_coord_index(const rd_rows_s<S>& rows, typename S::F fx,
                                         typename S::F fy) {
  // narrow: rows and the stride fit 16 bits, and one multiply-add forms the row offset.
  const typename S::I row =
      narrow ? S::mul16(S::cvtt(fy), rows.stride) : S::muli(S::cvtt(fy), rows.stride);
  return S::addi(row, S::cvtt(fx));
}

// The view index of point (px, py) of the ellipse of radius rr around each lane's pixel, with
// the scalar kernel's operations in its order.
template <class S, bool narrow>
SIMD_INLINE typename S::I rd_point_index(const rd_rows_s<S>& rows, const rd_group_s<S>& g,
                                         typename S::F rr, typename S::F px, typename S::F py) {
  using F = typename S::F;
  const F u = rr * px;
  const F v = rr * py;
  const F fx = (g.xf + u * g.c) + S::neg(g.s) * v;
  const F fy = (g.yf + u * g.s) + v * g.c;
  return rd_coord_index<S, narrow>(rows, fx, fy);
}

// The group's next values from the sums over its small and large ellipses of P points.
template <class S, int P>
SIMD_INLINE void rd_group_store(const rd_state_s* state, const rd_group_s<S>& g,
                                typename S::F small, typename S::F large) {
  using F = typename S::F;
  constexpr int N = S::N;
  const F a = small * S::set1(1.0f / (float)P);
  const F b = large * S::set1(1.0f / (float)P);
  const F up = S::set1(state->params.delta), down = S::set1(-state->params.delta);
  const F bal = S::set1(state->params.balance);
  // Equal means and NaN comparisons take the falling branch.
  if (g.lanes == N) {
    const F v = S::load(state->cur + g.i);
    S::store(state->next + g.i, S::select(S::gt(a, b + bal), up + v, down + v));
  } else {
    alignas(64) float out[N] = {};
    for (int l = 0; l < g.lanes; ++l) out[l] = state->cur[g.i + l];
    const F v = S::load(out);
    S::store(out, S::select(S::gt(a, b + bal), up + v, down + v));
    for (int l = 0; l < g.lanes; ++l) state->next[g.i + l] = out[l];
  }
}

// The scalar rule for the lanes of a group that may leave the view.
template <class S>
void rd_group_scalar(rd_state_s* state, const rd_group_s<S>& g, float extent) {
  for (int l = 0; l < g.lanes; ++l)
    state->next[g.i + (size_t)l] = rd_pixel_next(state, g.x + l, g.y, extent);
}

// ---- The gather form --------------------------------------------------------------------
// Each group's 2P samples fetched by the gather instruction, both ellipses in one loop.
template <class S, bool narrow, int P>
void rd_rows_gather(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1) {
  using F = typename S::F;
  const rd_rows_s<S> rows = rd_rows_make<S>(state, view);
  const float(*points)[2] = rows.points;
  rd_group_s<S> g;
  for (int32_t y = y0; y < y1; y++) {
    for (int32_t x = x0; x < x1; x += S::N) {
      rd_group_load(rows, x, y, x1, &g);
      if (!g.vector) {
        rd_group_scalar(state, g, rows.extent);
        continue;
      }
      // At ratio 2, doubling is exact for these lanes when no factor is so small that a
      // product could fall below the normal range (nor r so large that one could overflow).
      const F tiny = S::set1(0x1p-60f);
      const auto normal = [&](F a) {
        return S::mor(S::eq(a, S::set1(0.0f)), S::ge(S::abs(a), tiny));
      };
      const bool doubled =
          rows.points_normal && state->params.ratio == 2.0f &&
          S::all(S::mand(S::mand(normal(g.c), normal(g.s)), S::le(g.r, S::set1(0x1p60f))));
      const auto to_index = [&](F fx, F fy) { return rd_coord_index<S, narrow>(rows, fx, fy); };
      F acc_small = S::set1(0.0f), acc_large = S::set1(0.0f);
      if (doubled) {
        // (2r)·p·c is exactly twice r·p·c when no product is subnormal, so the large
        // ellipse's products are the small one's doubled.
        const F ns = S::neg(g.s);
        for (int j = 0; j < P; ++j) {
          const F px = S::set1(points[j][0]), py = S::set1(points[j][1]);
          const F u = g.r * px, v = g.r * py;
          const F uc = u * g.c, nsv = ns * v, us = u * g.s, vc = v * g.c;
          acc_small =
              acc_small + S::gather_hw(rows.base, to_index((g.xf + uc) + nsv, (g.yf + us) + vc));
          acc_large = acc_large + S::gather_hw(rows.base, to_index((g.xf + (uc + uc)) + (nsv + nsv),
                                                                   (g.yf + (us + us)) + (vc + vc)));
        }
      } else {
        for (int j = 0; j < P; ++j) {
          const F px = S::set1(points[j][0]), py = S::set1(points[j][1]);
          acc_small =
              acc_small + S::gather_hw(rows.base, rd_point_index<S, narrow>(rows, g, g.r, px, py));
          acc_large =
              acc_large + S::gather_hw(rows.base, rd_point_index<S, narrow>(rows, g, g.r2, px, py));
        }
      }
      rd_group_store<S, P>(state, g, acc_small, acc_large);
    }
  }
}

// ---- The pipelined form -----------------------------------------------------------------
// Plain loads, one per sample, each lane summed in its own scalar register in point order.
// Two things keep the loads flowing: the next group's indices are computed while the current
// group's samples are summed, so no load waits on the index math of its own point; and one
// ellipse is summed per pass, so the N sums stay in registers instead of 2N spilling.

// Indices between the starts of the index buffers: room for an ellipse's P × N, rounded up
// so that the buffer being read and the one being written (two spacings apart) are 2 KiB
// away from a multiple of 4 KiB. At a multiple of 4 KiB the processor takes the writes for
// the sources of the reads and holds the reads back.
template <class S, int P>
constexpr size_t rd_index_spacing = ((4 * P * S::N - 1024 + 2047) / 2048 * 2048 + 1024) / 4;

// Sums of base over one ellipse's indices (P points × N lanes, point-major), each lane in
// point order from 0, while the indices of another group's ellipse of radius rr are written
// into out (when produce).
template <class S, bool narrow, bool produce, int P>
SIMD_INLINE typename S::F rd_sum_pass(const rd_rows_s<S>& rows, const int32_t* in,
                                      const rd_group_s<S>& other, typename S::F rr, int32_t* out) {
  constexpr int N = S::N;
  const float* base = rows.base;
  const float(*points)[2] = rows.points;
  float acc[N];
#pragma GCC unroll 16
  for (int l = 0; l < N; ++l) acc[l] = 0.0f;
  for (int j = 0; j < P; ++j) {
    if constexpr (produce) {
      S::storei(out + j * N, rd_point_index<S, narrow>(rows, other, rr, S::set1(points[j][0]),
                                                       S::set1(points[j][1])));
    }
    // Two indices in one load: lane 2k in the low half.
    const int32_t* idx = in + j * N;
#pragma GCC unroll 8
    for (int k = 0; k < N / 2; ++k) {
      int64_t pair;
      std::memcpy(&pair, idx + 2 * k, sizeof pair);
      acc[2 * k] += base[(int32_t)pair];
      acc[2 * k + 1] += base[pair >> 32];
    }
  }
  alignas(64) float sums[N];
#pragma GCC unroll 16
  for (int l = 0; l < N; ++l) sums[l] = acc[l];
  return S::load(sums);
}

// Both ellipses' indices of a group, with nothing to sum beside them.
template <class S, bool narrow, int P>
SIMD_INLINE void rd_index_group(const rd_rows_s<S>& rows, const rd_group_s<S>& g, int32_t* small,
                                int32_t* large) {
  constexpr int N = S::N;
  for (int j = 0; j < P; ++j) {
    const typename S::F px = S::set1(rows.points[j][0]), py = S::set1(rows.points[j][1]);
    S::storei(small + j * N, rd_point_index<S, narrow>(rows, g, g.r, px, py));
    S::storei(large + j * N, rd_point_index<S, narrow>(rows, g, g.r2, px, py));
  }
}

template <class S, bool narrow, int P>
void rd_rows_pipelined(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                       int32_t x1, int32_t y1) {
  constexpr int N = S::N;
  constexpr size_t spacing = rd_index_spacing<S, P>;
  if (x0 >= x1 || y0 >= y1) return;
  const rd_rows_s<S> rows = rd_rows_make<S>(state, view);
  // Buffers of the group being summed ([p][0] small, [p][1] large) and of the next ([1 − p]).
  alignas(64) int32_t indices[4 * spacing];
  int32_t* buffer[2][2] = {{indices, indices + spacing},
                           {indices + 2 * spacing, indices + 3 * spacing}};
  rd_group_s<S> groups[2] = {};  // the one after the last is never loaded, but passed along
  int p = 0;
  rd_group_load(rows, x0, y0, x1, &groups[0]);
  if (groups[0].vector) rd_index_group<S, narrow, P>(rows, groups[0], buffer[0][0], buffer[0][1]);
  int32_t x = x0, y = y0;
  for (;;) {
    const rd_group_s<S>& g = groups[p];
    rd_group_s<S>& next = groups[1 - p];
    // The next group along the row, then down the band.
    x += N;
    if (x >= x1) {
      x = x0;
      y++;
    }
    const bool more = y < y1;
    if (more) rd_group_load(rows, x, y, x1, &next);
    const bool produce = more && next.vector;
    int32_t* const* out = buffer[1 - p];
    if (g.vector) {
      typename S::F small, large;
      if (produce) {
        small = rd_sum_pass<S, narrow, true, P>(rows, buffer[p][0], next, next.r, out[0]);
        large = rd_sum_pass<S, narrow, true, P>(rows, buffer[p][1], next, next.r2, out[1]);
      } else {
        small = rd_sum_pass<S, narrow, false, P>(rows, buffer[p][0], next, next.r, out[0]);
        large = rd_sum_pass<S, narrow, false, P>(rows, buffer[p][1], next, next.r2, out[1]);
      }
      rd_group_store<S, P>(state, g, small, large);
    } else {
      rd_group_scalar(state, g, rows.extent);
      if (produce) rd_index_group<S, narrow, P>(rows, next, out[0], out[1]);
    }
    if (!more) break;
    p = 1 - p;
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

// The ways of fetching the samples, timed against each other at the first step.
enum rd_form { RD_FORM_PIPELINED, RD_FORM_GATHER };

template <class S, rd_form form, int P>
void rd_tile_points(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1) {
  // Rows of the view from −border to height + border, and its stride, within 16 bits.
  const bool narrow = view->stride < 32768 && (int64_t)state->height + view->border < 32768;
  if constexpr (form == RD_FORM_GATHER) {
    if (narrow)
      rd_rows_gather<S, true, P>(state, view, x0, y0, x1, y1);
    else
      rd_rows_gather<S, false, P>(state, view, x0, y0, x1, y1);
  } else {
    if (narrow)
      rd_rows_pipelined<S, true, P>(state, view, x0, y0, x1, y1);
    else
      rd_rows_pipelined<S, false, P>(state, view, x0, y0, x1, y1);
  }
}

template <class S, rd_form form>
void rd_tile_lanes(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
  if (state->params.points == RD_POINTS_FINE)
    rd_tile_points<S, form, RD_POINTS_FINE>(state, view, x0, y0, x1, y1);
  else
    rd_tile_points<S, form, RD_POINTS>(state, view, x0, y0, x1, y1);
}

}  // namespace
