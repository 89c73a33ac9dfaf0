// The hyperbolic tangent of our own: the C library's bits, odd to the bit, within the C
// library's error bound, the same on every vector level whatever shares the register, and the
// float form of the flow pass's magnitude weight.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"

#include "analysis/fmath.h"
#include "analysis/kernel_table.h"

namespace {

uint32_t bits_of(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

float float_of(uint32_t u) {
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

// Every `step`-th non-negative finite float, both signs, plus the ends of the ranges where
// the method changes branch.
std::vector<float> sweep(uint32_t step) {
  std::vector<float> xs;
  for (uint64_t b = 0; b < 0x7F800000u; b += step) {
    xs.push_back(float_of(static_cast<uint32_t>(b)));
    xs.push_back(-float_of(static_cast<uint32_t>(b)));
  }
  for (uint32_t edge : {0x24000000u, 0x33000000u, 0x3E317218u, 0x3EB17218u, 0x3F000000u,
                        0x3F800000u, 0x3F851592u, 0x41B00000u, 0x7F7FFFFFu}) {
    for (int d = -2; d <= 2; ++d) {
      xs.push_back(float_of(edge + d));
      xs.push_back(-float_of(edge + d));
    }
  }
  return xs;
}

// Error in units of the float spacing at the true value.
double ulp_error(float got, double truth) {
  int e;
  std::frexp(truth, &e);
  double ulp = std::ldexp(1.0, e - 24);
  if (std::fabs(truth) < 0x1p-126) ulp = 0x1p-149;
  return std::fabs(static_cast<double>(got) - truth) / ulp;
}

struct special_case {
  float x, want;
};

TEST(FmathTanh, SpecialValues) {
  const float inf = std::numeric_limits<float>::infinity();
  const special_case cases[] = {{0.0f, 0.0f},        {inf, 1.0f},     {-inf, -1.0f},
                                {22.0f, 1.0f},       {-30.0f, -1.0f}, {0x1p-149f, 0x1p-149f},
                                {0x1p-60f, 0x1p-60f}};
  for (const special_case& c : cases)
    EXPECT_EQ(bits_of(fmath_tanhf(c.x)), bits_of(c.want)) << "tanh(" << c.x << ")";
  EXPECT_EQ(bits_of(fmath_tanhf(-0.0f)), bits_of(-0.0f)) << "the sign of zero stays";
  EXPECT_TRUE(std::isnan(fmath_tanhf(std::numeric_limits<float>::quiet_NaN())));
}

// The flow pass shares one call between the pairs (c, n) and (n, c) and negates it.
TEST(FmathTanh, IsOddBitForBit) {
  for (float x : sweep(4099)) {
    if (std::isnan(x)) continue;
    ASSERT_EQ(bits_of(fmath_tanhf(-x)), bits_of(fmath_tanhf(x)) ^ 0x80000000u) << "x = " << x;
  }
}

// The C library's tanhf on glibc follows the same method: the existing exact tests of the flow
// pass compare against it.
TEST(FmathTanh, EqualsTheCLibrarysTanhf) {
#if defined(__GLIBC__)
  for (float x : sweep(1021)) {
    ASSERT_EQ(bits_of(fmath_tanhf(x)), bits_of(std::tanh(x)))
        << "x = " << x << " (" << std::hexfloat << x << ")";
  }
#else
  GTEST_SKIP() << "only glibc's tanhf is known to follow the same method";
#endif
}

// At most 2.19 ulp from the true value over every float (measured exhaustively; the C
// library's tanhf has the same errors), under 1 ulp nearly everywhere.
TEST(FmathTanh, StaysWithinTheCLibrarysErrorBound) {
  double worst = 0.0;
  float worst_x = 0.0f;
  size_t above_one = 0, count = 0;
  for (float x : sweep(257)) {
    const double e = ulp_error(fmath_tanhf(x), std::tanh(static_cast<double>(x)));
    if (e > worst) worst = e, worst_x = x;
    above_one += e > 1.0;
    ++count;
  }
  EXPECT_LE(worst, 2.19) << "at x = " << std::hexfloat << worst_x;
  EXPECT_LT(static_cast<double>(above_one), 0.01 * static_cast<double>(count))
      << above_one << " of " << count << " values are more than 1 ulp off";
}

// Each lane next to lanes that take the common, the reduced and the large-argument branches.
TEST(FmathTanh, EveryVectorLevelGivesTheScalarBits) {
  const std::vector<float> xs = sweep(8191);
  const float neighbours[] = {0.01f, 0.5f, 3.0f, std::numeric_limits<float>::quiet_NaN()};
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    for (float other : neighbours) {
      std::vector<float> in(xs.size() * 16, other), out(in.size());
      for (size_t i = 0; i < xs.size(); ++i) in[i * 16 + i % 16] = xs[i];
      kernel_table_of(static_cast<simd_level>(level))->tanh_array(in.data(), out.data(), in.size());
      for (size_t i = 0; i < xs.size(); ++i) {
        const float want = fmath_tanhf(xs[i]), got = out[i * 16 + i % 16];
        if (std::isnan(want) && std::isnan(got)) continue;
        ASSERT_EQ(bits_of(got), bits_of(want))
            << simd_name(static_cast<simd_level>(level)) << ", x = " << std::hexfloat << xs[i]
            << " beside " << other;
      }
    }
  }
}

// The vector pass forms (tanh + 1) · 0.5 in float; the scalar pass in double, rounded once.
TEST(FmathTanh, MagnitudeWeightIsTheSameInFloatAndDouble) {
  for (uint32_t b = 0; b <= 0x3F800000u; b += 7) {
    for (float t : {float_of(b), -float_of(b)}) {
      const float in_double = static_cast<float>((static_cast<double>(t) + 1.0) * 0.5);
      const float in_float = (t + 1.0f) * 0.5f;
      ASSERT_EQ(bits_of(in_float), bits_of(in_double)) << "tanh value " << std::hexfloat << t;
    }
  }
}

}  // namespace
