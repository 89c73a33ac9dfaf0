// The hyperbolic tangent of fmath.h written once over the lane records of simd_vec.h, so the
// one-lane (scalar) and the vector instantiations round identically. Include after
// simd_vec.h, inside the file's instruction-set region.
#pragma once

#include <cstddef>

#include "base/simd_vec.h"

namespace {

// tanh through expm1 of −2|x| (|x| < 1) or of 2|x| (|x| ≥ 1), with expm1 by argument
// reduction to |r| ≤ ln2/2 and a rational form there. The branches of the method become
// per-lane selects; the rarely needed reduction is skipped when no lane needs it. Every
// operation is one rounding in float in the method's order, so the result does not depend on
// which lanes share a register.
template <class S>
SIMD_INLINE typename S::F fmath_tanh_lanes(typename S::F x) {
  using F = typename S::F;
  using I = typename S::I;
  using M = typename S::M;
  const F one = S::set1(1.0f), two = S::set1(2.0f), half = S::set1(0.5f);
  const F ax = S::abs(x);
  // The common case, |x| ≤ ln2/4 in every lane: expm1(−2|x|) needs no reduction. The tiny
  // arguments need no branch of their own here: for |y| < 2^−25 the rational form returns y
  // exactly, and −y/(y + 2) is then |x| exactly for |x| < 2^−55.
  if (S::all(S::le(ax, S::set1(0x1.62e43p-3f)))) {
    const F y = S::set1(-2.0f) * ax;
    const F hfx = half * y;
    const F hxs = y * hfx;
    const F r1 =
        one +
        hxs * (S::set1(-0x1.111112p-5f) +
               hxs * (S::set1(0x1.a01a02p-10f) +
                      hxs * (S::set1(-0x1.4ce19ap-14f) +
                             hxs * (S::set1(0x1.0cfca8p-18f) + hxs * S::set1(-0x1.afdb76p-23f)))));
    const F tt = S::set1(3.0f) - r1 * hfx;
    const F e = hxs * ((r1 - tt) / (S::set1(6.0f) - y * tt));
    const F em = y - (y * e - hxs);
    return S::xorsign(S::neg(em) / (em + two), x);
  }
  // Some lane needs the reduction y = k·ln2 + r with |r| ≤ ln2/2 (c the rounding error of r);
  // k = 0 leaves r = y and c = 0 exactly, so those lanes go the same way.
  const M big = S::ge(ax, one);
  const bool any_big = S::any(big);
  const F minus_two_ax = S::set1(-2.0f) * ax;
  // expm1's argument: 2|x| for |x| ≥ 1, otherwise −2|x| (the doubling is exact).
  const F y = any_big ? S::select(big, two * ax, minus_two_ax) : minus_two_ax;
  const F ay = S::abs(y);
  const M reduce = S::gt(ay, S::set1(0x1.62e43p-2f));  // |y| > ln2/2 (0x3eb17218)
  const M near = S::lt(ay, S::set1(0x1.0a2b24p+0f));   // |y| < 1.5·ln2 (0x3f851592): k = ±1
  const I kfar = S::cvtt(S::set1(0x1.715476p+0f) * y + S::xorsign(half, y));
  const I k = S::selecti(reduce, S::selecti(near, S::cvtt(S::xorsign(one, y)), kfar), S::seti(0));
  // With k = ±1 these are y ∓ ln2_hi and ±ln2_lo exactly; with k = 0, y and 0.
  const F t = S::cvt(k);
  const F hi = y - t * S::set1(0x1.62e3p-1f);  // ln2_hi: t·ln2_hi is exact
  const F lo = t * S::set1(0x1.2fefa2p-17f);   // ln2_lo
  const F r = hi - lo;
  const F c = (hi - r) - lo;

  // expm1(r) through the rational form in r²/2 (coefficients Q1 … Q5).
  const F hfx = half * r;
  const F hxs = r * hfx;
  const F r1 =
      one +
      hxs * (S::set1(-0x1.111112p-5f) +
             hxs * (S::set1(0x1.a01a02p-10f) +
                    hxs * (S::set1(-0x1.4ce19ap-14f) +
                           hxs * (S::set1(0x1.0cfca8p-18f) + hxs * S::set1(-0x1.afdb76p-23f)))));
  const F tt = S::set1(3.0f) - r1 * hfx;
  const F e = hxs * ((r1 - tt) / (S::set1(6.0f) - r * tt));
  const F e0 = r - (r * e - hxs);  // k = 0
  F e2 = r * (e - c) - c;
  e2 = e2 - hxs;
  const F km1 = half * (r - e2) - half;  // k = −1
  // Otherwise 2^k · (1 + r + e) − 1, formed by the size of k: 1 + r + e for k ≤ −2 and k > 56,
  // (1 − 2^−k) + r + e for k < 23, else ((r + e) − 2^−k) + 1. k = +1 needs 0 < y < 1.5·ln2,
  // which the tangent never asks for.
  const M far = S::mor(S::lti(k, S::seti(-1)), S::gti(k, S::seti(56)));
  F base = one - (e2 - r);
  if (any_big) {
    const F p2 = S::from_bits(S::shl23(S::subi(S::seti(127), k)));  // 2^−k for 2 ≤ k ≤ 56
    const M mid = S::lti(k, S::seti(23));
    base = S::select(far, base, S::select(mid, (one - p2) - (e2 - r), (r - (e2 + p2)) + one));
  }
  const F scaled = S::from_bits(S::addi(S::bits(base), S::shl23(k)));
  const F ek = S::select(far, scaled - one, scaled);
  const M negative_k = S::lti(k, S::seti(0));
  const F em = S::select(
      reduce,
      any_big ? S::select(negative_k, S::select(far, ek, km1), ek) : S::select(far, ek, km1), e0);

  // −expm1(−2|x|)/(expm1(−2|x|) + 2), or 1 − 2/(expm1(2|x|) + 2). As in the common case,
  // tiny arguments come out exactly without a branch.
  F z;
  if (any_big) {
    const F q = S::select(big, two, S::neg(em)) / (em + two);
    z = S::select(big, one - q, q);
    z = S::select(S::ge(ax, S::set1(22.0f)), one, z);  // tanh rounds to 1 (also ±inf)
  } else {
    z = S::neg(em) / (em + two);
  }
  // A NaN comes back quieted, with its sign and payload, as the C library returns it.
  z = S::select(S::ne(x, x), S::xorsign(x + x, x), z);
  return S::xorsign(z, x);
}

// fmath_tanhf over an array, N values at a time; a tail shorter than the register is padded,
// not read beyond n.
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

}  // namespace
