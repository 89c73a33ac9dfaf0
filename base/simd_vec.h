// Lanes for the pixel kernels: one record per instruction set with its float, int and mask
// types and the operations the kernels need, each with exactly the meaning of the scalar C
// expression it stands for (comparisons false on NaN except "not equal", min and max as the
// ternaries a < b ? a : b and a > b ? a : b, truncating conversion). A kernel written once
// over these records rounds every lane as the scalar code rounds its pixel.
//
// Include this only after every system header and after SIMD_TARGET_BEGIN (base/simd_target.h):
// the operations take that file's instruction set. The file names the record it needs
// beforehand (SIMD_VEC_X4, SIMD_VEC_X8, SIMD_VEC_X16), since the pragma does not announce the
// instruction set to the preprocessor. Everything here has internal linkage, so the copies
// compiled for different instruction sets never merge at link time.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Every operation is forced inline: the kernels are one loop each, and a call would pass the
// registers through memory.
#define SIMD_INLINE inline __attribute__((always_inline))

namespace {

// One lane: the plain scalar operations (the reference the vector records must match).
struct simd_x1 {
  using F = float;
  using I = int32_t;
  using M = bool;
  // The number of lanes: load, store and storei move this many consecutive values, so a caller
  // must have that many in the buffer.
  static constexpr int N = 1;
  // set1 and seti give each lane the same value.
  SIMD_INLINE static F set1(float v) { return v; }
  SIMD_INLINE static I seti(int32_t v) { return v; }
  SIMD_INLINE static F load(const float* p) { return *p; }
  SIMD_INLINE static void store(float* p, F v) { *p = v; }
  SIMD_INLINE static void storei(int32_t* p, I v) { *p = v; }
  SIMD_INLINE static M lt(F a, F b) { return a < b; }
  SIMD_INLINE static M le(F a, F b) { return a <= b; }
  SIMD_INLINE static M gt(F a, F b) { return a > b; }
  SIMD_INLINE static M ge(F a, F b) { return a >= b; }
  SIMD_INLINE static M eq(F a, F b) { return a == b; }
  SIMD_INLINE static M ne(F a, F b) { return a != b; }
  // Both sides are computed before the call, so && guards nothing here: a test in a cannot keep
  // the work behind b from running.
  SIMD_INLINE static M mand(M a, M b) { return a && b; }
  SIMD_INLINE static M mor(M a, M b) { return a || b; }
  SIMD_INLINE static M mnot(M a) { return !a; }
  // With one lane any and all agree; in the wider records they differ as soon as the lanes
  // disagree.
  SIMD_INLINE static bool any(M m) { return m; }
  SIMD_INLINE static bool all(M m) { return m; }
  // Both a and b are computed beforehand, and m only picks between them. A kernel cannot use this
  // to skip a gather with a bad index.
  SIMD_INLINE static F select(M m, F a, F b) { return m ? a : b; }
  SIMD_INLINE static I selecti(M m, I a, I b) { return m ? a : b; }
  SIMD_INLINE static F abs(F a) { return std::fabs(a); }
  // Flips the sign of zero as well: neg(0) is -0, where 0 - a would give +0.
  SIMD_INLINE static F neg(F a) { return -a; }
  SIMD_INLINE static F sqrt(F a) { return std::sqrt(a); }
  // The order of the arguments matters with NaN, as a failed comparison yields b: min(NaN, 1) is
  // 1, but min(1, NaN) is NaN. Two zeros of different sign also yield b.
  SIMD_INLINE static F min(F a, F b) { return a < b ? a : b; }
  SIMD_INLINE static F max(F a, F b) { return a > b ? a : b; }
  // With s = -2, v = 3 becomes -3 and v = -3 becomes 3; with s = 2, v stays as it is. An s of -0
  // flips too, since the bit counts and not a comparison with zero.
  SIMD_INLINE static F xorsign(F v, F s) {  // v with its sign bit flipped where s's is set
    uint32_t a, b;
    std::memcpy(&a, &v, 4);
    std::memcpy(&b, &s, 4);
    // The mask keeps bit 31 of s, so its exponent and fraction never reach v.
    a ^= b & 0x80000000u;
    std::memcpy(&v, &a, 4);
    return v;
  }
  // Rounds toward zero: 2.7 gives 2 and -2.7 gives -2. The value must fit an int32_t, since C++
  // leaves the conversion of NaN or a larger value undefined, while the vector instructions return
  // INT32_MIN.
  SIMD_INLINE static I cvtt(F a) { return static_cast<int32_t>(a); }
  // A float holds 24 significant bits, so integers beyond 16777216 in size may be rounded.
  SIMD_INLINE static F cvt(I a) { return static_cast<float>(a); }
  // Reinterprets the bits, it does not convert: bits(1.0f) is 0x3F800000, where cvtt(1.0f) is 1.
  // memcpy keeps this within the aliasing rules, which a pointer cast would break.
  SIMD_INLINE static I bits(F a) {
    int32_t i;
    std::memcpy(&i, &a, 4);
    return i;
  }
  SIMD_INLINE static F from_bits(I i) {
    float a;
    std::memcpy(&a, &i, 4);
    return a;
  }
  // Adding as unsigned wraps on overflow, as the vector instruction does: INT32_MAX + 1 gives
  // INT32_MIN. Signed overflow would be undefined. subi and muli take the same detour.
  SIMD_INLINE static I addi(I a, I b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  }
  SIMD_INLINE static I subi(I a, I b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
  }
  SIMD_INLINE static I muli(I a, I b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
  }
  // Moves an integer into a float's exponent field, which starts at bit 23 and has a bias of 127.
  // from_bits(shl23(130)) is therefore 2 to the power 3, or 8.
  SIMD_INLINE static I shl23(I a) { return static_cast<int32_t>(static_cast<uint32_t>(a) << 23); }
  // The count is a template argument because the vector shifts used here take an immediate. It
  // must lie in 0 … 31, as a wider scalar shift is undefined.
  template <int n>
  SIMD_INLINE static I shl(I a) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
  }
  SIMD_INLINE static I maski(M m, I a) { return m ? a : 0; }  // a where m, else 0
  // a · b for a in −32768 … 32767 and b in 0 … 32767 (one multiply-add of 16-bit halves).
  SIMD_INLINE static I mul16(I a, I b) { return a * b; }
  SIMD_INLINE static I mini(I a, I b) { return a < b ? a : b; }
  SIMD_INLINE static I maxi(I a, I b) { return a > b ? a : b; }
  SIMD_INLINE static M lti(I a, I b) { return a < b; }
  SIMD_INLINE static M gti(I a, I b) { return a > b; }
  // idx counts floats, not bytes, and may be negative if base allows it. There is no mask, so the
  // index must be valid in every lane, even one whose result is dropped later.
  SIMD_INLINE static F gather(const float* base, I idx) { return base[idx]; }
  // Four consecutive floats at base + offs per lane, returned by position.
  SIMD_INLINE static void load4t(const float* base, I offs, F* a, F* b, F* c, F* d) {
    // offs counts floats too. This is the shape of a two-by-two or four-channel read: the lane's
    // four neighbours end up in four separate vectors.
    const float* p = base + offs;
    *a = p[0], *b = p[1], *c = p[2], *d = p[3];
  }
  // The first three of the four floats at base + offs and at base + offs + 4 per lane.
  SIMD_INLINE static void load3t_pair(const float* base, I offs, F* p, F* q) {
    // With offs = 8, p gets base[8 … 10] and q gets base[12 … 14]. The wider records load all four
    // floats of both groups, so base[11] and base[15] must be readable although nothing uses them.
    const float* s = base + offs;
    p[0] = s[0], p[1] = s[1], p[2] = s[2];
    q[0] = s[4], q[1] = s[5], q[2] = s[6];
  }
};

#if defined(__x86_64__) && defined(SIMD_VEC_X4)
// Four lanes in an SSE register; masks are all-ones lanes of a float register.
struct simd_x4 {
  using F = __m128;
  using I = __m128i;
  using M = __m128;
  // p and q in load3t_pair, like the out pointers of load4t, receive whole vectors of this many
  // lanes.
  static constexpr int N = 4;
  SIMD_INLINE static F set1(float v) { return _mm_set1_ps(v); }
  SIMD_INLINE static I seti(int32_t v) { return _mm_set1_epi32(v); }
  // The unaligned form, so p may be any float address, for instance the middle of a row. The
  // aligned load would fault there.
  SIMD_INLINE static F load(const float* p) { return _mm_loadu_ps(p); }
  SIMD_INLINE static void store(float* p, F v) { _mm_storeu_ps(p, v); }
  SIMD_INLINE static void storei(int32_t* p, I v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  }
  // A lane that holds becomes all ones, the others all zeros. mand, mor, mnot and maski work bit
  // by bit and rely on this.
  SIMD_INLINE static M lt(F a, F b) { return _mm_cmplt_ps(a, b); }
  SIMD_INLINE static M le(F a, F b) { return _mm_cmple_ps(a, b); }
  SIMD_INLINE static M gt(F a, F b) { return _mm_cmpgt_ps(a, b); }
  SIMD_INLINE static M ge(F a, F b) { return _mm_cmpge_ps(a, b); }
  SIMD_INLINE static M eq(F a, F b) { return _mm_cmpeq_ps(a, b); }
  // The one comparison that is true when a side is NaN, so ne(a, a) marks exactly the NaN lanes.
  SIMD_INLINE static M ne(F a, F b) { return _mm_cmpneq_ps(a, b); }
  SIMD_INLINE static M mand(M a, M b) { return _mm_and_ps(a, b); }
  SIMD_INLINE static M mor(M a, M b) { return _mm_or_ps(a, b); }
  // Flipping all the bits turns all ones into all zeros and back, which is a logical "not" only
  // for true masks, not for arbitrary floats.
  SIMD_INLINE static M mnot(M a) { return _mm_xor_ps(a, _mm_castsi128_ps(_mm_set1_epi32(-1))); }
  SIMD_INLINE static bool any(M m) { return _mm_movemask_ps(m) != 0; }
  // movemask gathers the sign bit of each lane into the low four bits: lanes 0 and 2 set give 0x5,
  // so any is true and all is false.
  SIMD_INLINE static bool all(M m) { return _mm_movemask_ps(m) == 0xF; }
  // The blend takes its second operand where the mask's sign bit is set, so b goes first and a
  // second. Swapping them would invert the choice.
  SIMD_INLINE static F select(M m, F a, F b) { return _mm_blendv_ps(b, a, m); }
  SIMD_INLINE static I selecti(M m, I a, I b) {
    // The casts only relabel the register; no value is converted on the way through the float
    // blend.
    return _mm_castps_si128(_mm_blendv_ps(_mm_castsi128_ps(b), _mm_castsi128_ps(a), m));
  }
  SIMD_INLINE static F abs(F a) {
    // Clears the sign bit and leaves the other 31, so -0 becomes +0 and a NaN stays NaN.
    return _mm_and_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  }
  // -0.0f has the sign bit set and nothing else, which makes it the mask for flipping here and in
  // xorsign.
  SIMD_INLINE static F neg(F a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  SIMD_INLINE static F sqrt(F a) { return _mm_sqrt_ps(a); }
  // The instruction returns its second operand when either side is NaN or both are zero, exactly
  // as a < b ? a : b does. Passing b and a the other way round would break the match with simd_x1.
  SIMD_INLINE static F min(F a, F b) { return _mm_min_ps(a, b); }
  SIMD_INLINE static F max(F a, F b) { return _mm_max_ps(a, b); }
  SIMD_INLINE static F xorsign(F v, F s) {
    return _mm_xor_ps(v, _mm_and_ps(s, _mm_set1_ps(-0.0f)));
  }
  // NaN and values outside the int32_t range give INT32_MIN instead of a fault.
  SIMD_INLINE static I cvtt(F a) { return _mm_cvttps_epi32(a); }
  SIMD_INLINE static F cvt(I a) { return _mm_cvtepi32_ps(a); }
  SIMD_INLINE static I bits(F a) { return _mm_castps_si128(a); }
  SIMD_INLINE static F from_bits(I i) { return _mm_castsi128_ps(i); }
  SIMD_INLINE static I addi(I a, I b) { return _mm_add_epi32(a, b); }
  SIMD_INLINE static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
  // Keeps the low 32 bits of each product, which are the same for signed and unsigned factors and
  // so equal the scalar's wrapped result.
  SIMD_INLINE static I muli(I a, I b) { return _mm_mullo_epi32(a, b); }
  SIMD_INLINE static I shl23(I a) { return _mm_slli_epi32(a, 23); }
  template <int n>
  SIMD_INLINE static I shl(I a) {
    return _mm_slli_epi32(a, n);
  }
  // An all-ones lane lets a through and an all-zeros lane clears it, so no blend is needed.
  SIMD_INLINE static I maski(M m, I a) { return _mm_and_si128(_mm_castps_si128(m), a); }
  // madd multiplies the signed 16-bit halves and adds the two products. For a = -2 and b = 5 the
  // halves are (-2, -1) and (5, 0), and -2 · 5 + -1 · 0 = -10. b's high half must be 0 for this,
  // and a low half above 32767 would be read as negative: 40000 would count as -25536.
  SIMD_INLINE static I mul16(I a, I b) { return _mm_madd_epi16(a, b); }
  SIMD_INLINE static I mini(I a, I b) { return _mm_min_epi32(a, b); }
  SIMD_INLINE static I maxi(I a, I b) { return _mm_max_epi32(a, b); }
  // The integer comparison also yields all-ones lanes; relabelled as M they combine with float
  // masks in mand and mor.
  SIMD_INLINE static M lti(I a, I b) { return _mm_castsi128_ps(_mm_cmplt_epi32(a, b)); }
  SIMD_INLINE static M gti(I a, I b) { return _mm_castsi128_ps(_mm_cmpgt_epi32(a, b)); }
  // Plain loads, one per lane (SSE has no gather instruction).
  SIMD_INLINE static F gather(const float* base, I idx) {
    // _mm_store_si128 needs a 16-byte boundary, which a plain int array is not sure to have.
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
    // setr takes its arguments from lane 0 upward, the order the store wrote the indices in;
    // _mm_set_ps would reverse the lanes.
    return _mm_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]]);
  }
  // Four consecutive floats at base + offs per lane (one load each), transposed so that a
  // holds every lane's first float, b the second, and so on.
  SIMD_INLINE static void load4t(const float* base, I offs, F* a, F* b, F* c, F* d) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), offs);
    // Read back from memory rather than extracted lane by lane: the extractions would compete
    // with the transposes below for the shuffle unit.
    __asm__("" : "+m"(i));
    // Each register is one lane's row: r0 holds a0 b0 c0 d0, r1 holds a1 b1 c1 d1, and so on.
    __m128 r0 = _mm_loadu_ps(base + i[0]), r1 = _mm_loadu_ps(base + i[1]);
    __m128 r2 = _mm_loadu_ps(base + i[2]), r3 = _mm_loadu_ps(base + i[3]);
    // Interleaving the rows gives t0 = a0 a1 b0 b1 and t1 = c0 c1 d0 d1.
    const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpackhi_ps(r0, r1);
    // Likewise t2 = a2 a3 b2 b3 and t3 = c2 c3 d2 d3. movelh then joins the low halves to a0 a1 a2
    // a3. movehl puts the high half of its second operand first, which is why t2 stands before t0
    // for b.
    const __m128 t2 = _mm_unpacklo_ps(r2, r3), t3 = _mm_unpackhi_ps(r2, r3);
    *a = _mm_movelh_ps(t0, t2);
    *b = _mm_movehl_ps(t2, t0);
    *c = _mm_movelh_ps(t1, t3);
    *d = _mm_movehl_ps(t3, t1);
  }
  SIMD_INLINE static void load3t_pair(const float* base, I offs, F* p, F* q) {
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), offs);
    // The empty statement claims to change i, so the compiler has to reload the offsets from
    // memory, for the reason given in load4t.
    __asm__("" : "+m"(i));
    for (int h = 0; h < 2; ++h) {
      // The second round moves the base four floats on instead of adding 4 to each offset, so the
      // stored offsets serve both rounds.
      const float* b = base + 4 * h;
      const __m128 r0 = _mm_loadu_ps(b + i[0]), r1 = _mm_loadu_ps(b + i[1]);
      const __m128 r2 = _mm_loadu_ps(b + i[2]), r3 = _mm_loadu_ps(b + i[3]);
      const __m128 t0 = _mm_unpacklo_ps(r0, r1), t1 = _mm_unpackhi_ps(r0, r1);
      const __m128 t2 = _mm_unpacklo_ps(r2, r3), t3 = _mm_unpackhi_ps(r2, r3);
      // The first round fills p and the second q.
      F* out = h ? q : p;
      out[0] = _mm_movelh_ps(t0, t2);
      out[1] = _mm_movehl_ps(t2, t0);
      // The transpose stops at three results; the fourth column is loaded with the rows but never
      // assembled.
      out[2] = _mm_movelh_ps(t1, t3);
    }
  }
};
#endif

#if defined(__x86_64__) && defined(SIMD_VEC_X8)
// Eight lanes in an AVX register.
struct simd_x8 {
  using F = __m256;
  using I = __m256i;
  using M = __m256;
  static constexpr int N = 8;
  SIMD_INLINE static F set1(float v) { return _mm256_set1_ps(v); }
  SIMD_INLINE static I seti(int32_t v) { return _mm256_set1_epi32(v); }
  SIMD_INLINE static F load(const float* p) { return _mm256_loadu_ps(p); }
  SIMD_INLINE static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
  SIMD_INLINE static void storei(int32_t* p, I v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  }
  // The O in the predicate means ordered, false if a side is NaN; the Q means that a quiet NaN
  // raises no floating-point exception.
  SIMD_INLINE static M lt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
  SIMD_INLINE static M le(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
  SIMD_INLINE static M gt(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
  SIMD_INLINE static M ge(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
  SIMD_INLINE static M eq(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
  // U for unordered makes this true when a side is NaN, like the scalar !=. The OQ variant would
  // be false there and part from simd_x1.
  SIMD_INLINE static M ne(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_NEQ_UQ); }
  SIMD_INLINE static M mand(M a, M b) { return _mm256_and_ps(a, b); }
  SIMD_INLINE static M mor(M a, M b) { return _mm256_or_ps(a, b); }
  SIMD_INLINE static M mnot(M a) {
    return _mm256_xor_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
  }
  SIMD_INLINE static bool any(M m) { return _mm256_movemask_ps(m) != 0; }
  // Eight lanes give eight sign bits, so a full mask reads 0xFF.
  SIMD_INLINE static bool all(M m) { return _mm256_movemask_ps(m) == 0xFF; }
  SIMD_INLINE static F select(M m, F a, F b) { return _mm256_blendv_ps(b, a, m); }
  SIMD_INLINE static I selecti(M m, I a, I b) {
    return _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(b), _mm256_castsi256_ps(a), m));
  }
  SIMD_INLINE static F abs(F a) {
    return _mm256_and_ps(a, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
  }
  SIMD_INLINE static F neg(F a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  SIMD_INLINE static F sqrt(F a) { return _mm256_sqrt_ps(a); }
  // Same operand rule as the SSE form: NaN or two zeros yield b, so a and b must keep their
  // places.
  SIMD_INLINE static F min(F a, F b) { return _mm256_min_ps(a, b); }
  SIMD_INLINE static F max(F a, F b) { return _mm256_max_ps(a, b); }
  SIMD_INLINE static F xorsign(F v, F s) {
    return _mm256_xor_ps(v, _mm256_and_ps(s, _mm256_set1_ps(-0.0f)));
  }
  SIMD_INLINE static I cvtt(F a) { return _mm256_cvttps_epi32(a); }
  SIMD_INLINE static F cvt(I a) { return _mm256_cvtepi32_ps(a); }
  SIMD_INLINE static I bits(F a) { return _mm256_castps_si256(a); }
  SIMD_INLINE static F from_bits(I i) { return _mm256_castsi256_ps(i); }
  SIMD_INLINE static I addi(I a, I b) { return _mm256_add_epi32(a, b); }
  SIMD_INLINE static I subi(I a, I b) { return _mm256_sub_epi32(a, b); }
  SIMD_INLINE static I muli(I a, I b) { return _mm256_mullo_epi32(a, b); }
  SIMD_INLINE static I shl23(I a) { return _mm256_slli_epi32(a, 23); }
  template <int n>
  SIMD_INLINE static I shl(I a) {
    return _mm256_slli_epi32(a, n);
  }
  SIMD_INLINE static I maski(M m, I a) { return _mm256_and_si256(_mm256_castps_si256(m), a); }
  // The ranges stated at simd_x1's mul16 hold here as well, since this is the same pairwise
  // multiply-add on signed 16-bit halves.
  SIMD_INLINE static I mul16(I a, I b) { return _mm256_madd_epi16(a, b); }
  SIMD_INLINE static I mini(I a, I b) { return _mm256_min_epi32(a, b); }
  SIMD_INLINE static I maxi(I a, I b) { return _mm256_max_epi32(a, b); }
  // AVX2 has no signed "less than" for integers, so a < b is asked as b > a.
  SIMD_INLINE static M lti(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(b, a)); }
  SIMD_INLINE static M gti(I a, I b) { return _mm256_castsi256_ps(_mm256_cmpgt_epi32(a, b)); }
  SIMD_INLINE static F gather(const float* base, I idx) {
    // The aligned 256-bit store below needs a 32-byte boundary.
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), idx);
    return _mm256_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]], base[i[4]], base[i[5]],
                          base[i[6]], base[i[7]]);
  }
  // The gather instruction (one per vector of indices), and gather with plain loads above.
  SIMD_INLINE static F gather_hw(const float* base, I idx) {
    // The scale of 4 turns an index in floats into a byte offset. The lanes come out the same as
    // from gather, so a kernel may choose either by speed.
    return _mm256_i32gather_ps(base, idx, 4);
  }
  SIMD_INLINE static void load4t(const float* base, I offs, F* a, F* b, F* c, F* d) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), offs);
    // Read back from memory rather than extracted lane by lane: the extractions would compete
    // with the transposes below for the shuffle unit.
    __asm__("" : "+m"(i));
    // Lanes k and k + 4 share a register, so the in-lane transpose below orders them.
    const __m256 v0 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(base + i[0])),
                                           _mm_loadu_ps(base + i[4]), 1);
    // v1 holds the rows of lanes 1 and 5, v2 those of 2 and 6, v3 those of 3 and 7. The plain load
    // fills the lower half and the insert the upper one.
    const __m256 v1 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(base + i[1])),
                                           _mm_loadu_ps(base + i[5]), 1);
    const __m256 v2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(base + i[2])),
                                           _mm_loadu_ps(base + i[6]), 1);
    const __m256 v3 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(base + i[3])),
                                           _mm_loadu_ps(base + i[7]), 1);
    // The unpacks work within each 128-bit half, so t0 = a0 a1 b0 b1 | a4 a5 b4 b5. Had v0 held
    // rows 0 and 1 instead, the lanes would come out in the wrong order.
    const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
    // t2 = a2 a3 b2 b3 | a6 a7 b6 b7. Shuffle 0x44 takes elements 0 and 1 of both operands in each
    // half, giving a0 … a3 | a4 … a7; 0xEE takes elements 2 and 3, giving b.
    const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
    *a = _mm256_shuffle_ps(t0, t2, 0x44);
    *b = _mm256_shuffle_ps(t0, t2, 0xEE);
    *c = _mm256_shuffle_ps(t1, t3, 0x44);
    *d = _mm256_shuffle_ps(t1, t3, 0xEE);
  }
  SIMD_INLINE static void load3t_pair(const float* base, I offs, F* p, F* q) {
    alignas(32) int32_t i[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(i), offs);
    __asm__("" : "+m"(i));
    for (int h = 0; h < 2; ++h) {
      const float* b = base + 4 * h;
      // Puts the rows of lanes k and k + 4 into one register, the pairing load4t uses. It reads
      // through b and so follows the group of the current round.
      const auto pair = [&](int k) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(b + i[k])),
                                    _mm_loadu_ps(b + i[k + 4]), 1);
      };
      const __m256 v0 = pair(0), v1 = pair(1), v2 = pair(2), v3 = pair(3);
      const __m256 t0 = _mm256_unpacklo_ps(v0, v1), t1 = _mm256_unpackhi_ps(v0, v1);
      const __m256 t2 = _mm256_unpacklo_ps(v2, v3), t3 = _mm256_unpackhi_ps(v2, v3);
      F* out = h ? q : p;
      out[0] = _mm256_shuffle_ps(t0, t2, 0x44);
      out[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
      // As in simd_x4, d is not built: 0xEE on t1 and t3 would be the unused fourth float.
      out[2] = _mm256_shuffle_ps(t1, t3, 0x44);
    }
  }
};
#endif

#if defined(__x86_64__) && defined(SIMD_VEC_X16)
// Sixteen lanes in an AVX-512 register; masks are mask registers.
struct simd_x16 {
  using F = __m512;
  using I = __m512i;
  using M = __mmask16;
  static constexpr int N = 16;
  SIMD_INLINE static F set1(float v) { return _mm512_set1_ps(v); }
  SIMD_INLINE static I seti(int32_t v) { return _mm512_set1_epi32(v); }
  SIMD_INLINE static F load(const float* p) { return _mm512_loadu_ps(p); }
  SIMD_INLINE static void store(float* p, F v) { _mm512_storeu_ps(p, v); }
  SIMD_INLINE static void storei(int32_t* p, I v) { _mm512_storeu_si512(p, v); }
  // Comparisons yield one bit per lane in a 16-bit integer, not a vector: lane 0 is bit 0. The
  // mask operations below are therefore plain integer arithmetic, and a mask cannot be relabelled
  // as floats as in the narrower records.
  SIMD_INLINE static M lt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
  SIMD_INLINE static M le(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LE_OQ); }
  SIMD_INLINE static M gt(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
  SIMD_INLINE static M ge(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GE_OQ); }
  SIMD_INLINE static M eq(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
  SIMD_INLINE static M ne(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_NEQ_UQ); }
  SIMD_INLINE static M mand(M a, M b) { return static_cast<M>(a & b); }
  SIMD_INLINE static M mor(M a, M b) { return static_cast<M>(a | b); }
  // ~ works on a promoted int and sets the bits above lane 15 too; the cast drops them. An empty
  // mask thus becomes 0xFFFF, the value all tests for.
  SIMD_INLINE static M mnot(M a) { return static_cast<M>(~a); }
  SIMD_INLINE static bool any(M m) { return m != 0; }
  SIMD_INLINE static bool all(M m) { return m == 0xFFFF; }
  // The masked blend takes its last operand where the bit is set, so b comes before a here as
  // well.
  SIMD_INLINE static F select(M m, F a, F b) { return _mm512_mask_blend_ps(m, b, a); }
  SIMD_INLINE static I selecti(M m, I a, I b) { return _mm512_mask_blend_epi32(m, b, a); }
  SIMD_INLINE static F abs(F a) {
    // The detour through integers keeps to AVX-512F; the float form of "and" belongs to the DQ
    // extension. neg and xorsign go the same way.
    return _mm512_castsi512_ps(
        _mm512_and_si512(_mm512_castps_si512(a), _mm512_set1_epi32(0x7FFFFFFF)));
  }
  SIMD_INLINE static F neg(F a) {
    // INT32_MIN is 0x80000000, the sign bit alone, as -0.0f is in the narrower records.
    return _mm512_castsi512_ps(
        _mm512_xor_si512(_mm512_castps_si512(a), _mm512_set1_epi32(INT32_MIN)));
  }
  SIMD_INLINE static F sqrt(F a) { return _mm512_sqrt_ps(a); }
  // NaN or two zeros yield b, as in the other records, so the operand order must stay.
  SIMD_INLINE static F min(F a, F b) { return _mm512_min_ps(a, b); }
  SIMD_INLINE static F max(F a, F b) { return _mm512_max_ps(a, b); }
  SIMD_INLINE static F xorsign(F v, F s) {
    return _mm512_castsi512_ps(
        _mm512_xor_si512(_mm512_castps_si512(v),
                         _mm512_and_si512(_mm512_castps_si512(s), _mm512_set1_epi32(INT32_MIN))));
  }
  SIMD_INLINE static I cvtt(F a) { return _mm512_cvttps_epi32(a); }
  SIMD_INLINE static F cvt(I a) { return _mm512_cvtepi32_ps(a); }
  SIMD_INLINE static I bits(F a) { return _mm512_castps_si512(a); }
  SIMD_INLINE static F from_bits(I i) { return _mm512_castsi512_ps(i); }
  SIMD_INLINE static I addi(I a, I b) { return _mm512_add_epi32(a, b); }
  SIMD_INLINE static I subi(I a, I b) { return _mm512_sub_epi32(a, b); }
  SIMD_INLINE static I muli(I a, I b) { return _mm512_mullo_epi32(a, b); }
  SIMD_INLINE static I shl23(I a) { return _mm512_slli_epi32(a, 23); }
  template <int n>
  SIMD_INLINE static I shl(I a) {
    return _mm512_slli_epi32(a, n);
  }
  // Lanes whose bit is clear become 0, which the narrower records reach with a bitwise "and".
  SIMD_INLINE static I maski(M m, I a) { return _mm512_maskz_mov_epi32(m, a); }
  SIMD_INLINE static I mul16(I a, I b) { return _mm512_madd_epi16(a, b); }
  SIMD_INLINE static I mini(I a, I b) { return _mm512_min_epi32(a, b); }
  SIMD_INLINE static I maxi(I a, I b) { return _mm512_max_epi32(a, b); }
  // The result is a mask register like that of the float comparisons, so both kinds mix freely in
  // mand and mor.
  SIMD_INLINE static M lti(I a, I b) { return _mm512_cmplt_epi32_mask(a, b); }
  SIMD_INLINE static M gti(I a, I b) { return _mm512_cmpgt_epi32_mask(a, b); }
  SIMD_INLINE static F gather(const float* base, I idx) {
    // The aligned 512-bit store needs a 64-byte boundary.
    alignas(64) int32_t i[16];
    _mm512_store_si512(i, idx);
    return _mm512_setr_ps(base[i[0]], base[i[1]], base[i[2]], base[i[3]], base[i[4]], base[i[5]],
                          base[i[6]], base[i[7]], base[i[8]], base[i[9]], base[i[10]], base[i[11]],
                          base[i[12]], base[i[13]], base[i[14]], base[i[15]]);
  }
  SIMD_INLINE static F gather_hw(const float* base, I idx) {
    // This intrinsic takes the indices first and the base second, the reverse of the AVX2 one.
    return _mm512_i32gather_ps(idx, base, 4);
  }
  SIMD_INLINE static void load4t(const float* base, I offs, F* a, F* b, F* c, F* d) {
    alignas(64) int32_t i[16];
    _mm512_store_si512(i, offs);
    // Lanes k, k + 4, k + 8 and k + 12 share a register.
    const auto quad = [&](int k) {
      // The cast leaves the upper three quarters undefined; the inserts at positions 1, 2 and 3
      // fill each of them before z is used.
      __m512 z = _mm512_castps128_ps512(_mm_loadu_ps(base + i[k]));
      z = _mm512_insertf32x4(z, _mm_loadu_ps(base + i[k + 4]), 1);
      z = _mm512_insertf32x4(z, _mm_loadu_ps(base + i[k + 8]), 2);
      return _mm512_insertf32x4(z, _mm_loadu_ps(base + i[k + 12]), 3);
    };
    const __m512 v0 = quad(0), v1 = quad(1), v2 = quad(2), v3 = quad(3);
    // Unpacking stays within each 128-bit quarter: t0 starts a0 a1 b0 b1, then a4 a5 b4 b5, and so
    // on up to b12 b13.
    const __m512 t0 = _mm512_unpacklo_ps(v0, v1), t1 = _mm512_unpackhi_ps(v0, v1);
    // t2 holds a2 a3 b2 b3 in its first quarter, so 0x44 on t0 and t2 yields a0 a1 a2 a3 there and
    // lanes 4 … 15 in the others, already in order.
    const __m512 t2 = _mm512_unpacklo_ps(v2, v3), t3 = _mm512_unpackhi_ps(v2, v3);
    *a = _mm512_shuffle_ps(t0, t2, 0x44);
    *b = _mm512_shuffle_ps(t0, t2, 0xEE);
    *c = _mm512_shuffle_ps(t1, t3, 0x44);
    *d = _mm512_shuffle_ps(t1, t3, 0xEE);
  }
  SIMD_INLINE static void load3t_pair(const float* base, I offs, F* p, F* q) {
    alignas(64) int32_t i[16];
    _mm512_store_si512(i, offs);
    for (int h = 0; h < 2; ++h) {
      // Lane k reads b[i[k]] to b[i[k] + 3]; over both rounds that is eight consecutive floats
      // from base + offs.
      const float* b = base + 4 * h;
      const auto quad = [&](int k) {
        __m512 z = _mm512_castps128_ps512(_mm_loadu_ps(b + i[k]));
        z = _mm512_insertf32x4(z, _mm_loadu_ps(b + i[k + 4]), 1);
        z = _mm512_insertf32x4(z, _mm_loadu_ps(b + i[k + 8]), 2);
        return _mm512_insertf32x4(z, _mm_loadu_ps(b + i[k + 12]), 3);
      };
      // Quarter n of v0 … v3 holds lanes 4n … 4n + 3, for example lanes 8 … 11 in quarter 2, so
      // the shuffles below never have to cross a quarter.
      const __m512 v0 = quad(0), v1 = quad(1), v2 = quad(2), v3 = quad(3);
      const __m512 t0 = _mm512_unpacklo_ps(v0, v1), t1 = _mm512_unpackhi_ps(v0, v1);
      const __m512 t2 = _mm512_unpacklo_ps(v2, v3), t3 = _mm512_unpackhi_ps(v2, v3);
      F* out = h ? q : p;
      out[0] = _mm512_shuffle_ps(t0, t2, 0x44);
      out[1] = _mm512_shuffle_ps(t0, t2, 0xEE);
      out[2] = _mm512_shuffle_ps(t1, t3, 0x44);
    }
  }
};
#endif

// ---- Helpers of the kernels written over these records ---------------------------------

// v clamped to lo … hi: the coordinate a kernel reads at a picture's edge.
SIMD_INLINE int simd_clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace
