// The binomial kernel and the separable blur with clamped edges.
#include "analysis/blur.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Copies the 2r + 1 weights before releasing the buffer: the caller owns what binomial_kernel
// returns and gives it back with free, not delete.
std::vector<float> kernel_of(int r) {
  float* k = binomial_kernel(r);
  std::vector<float> row(k, k + 2 * r + 1);
  std::free(k);
  return row;
}

TEST(BinomialKernel, SmallRowsArePascalsTriangle) {
  EXPECT_EQ(kernel_of(0), (std::vector<float>{1}));
  EXPECT_EQ(kernel_of(1), (std::vector<float>{1, 2, 1}));
  EXPECT_EQ(kernel_of(2), (std::vector<float>{1, 4, 6, 4, 1}));
}

TEST(BinomialKernel, RadiusThirteenIsExact) {
  std::vector<float> row = kernel_of(13);
  ASSERT_EQ(row.size(), 27u);
  uint64_t c = 1;  // C(26, k) in integers
  for (int k = 0; k <= 26; ++k) {
    EXPECT_EQ(row[k], static_cast<float>(c)) << "k = " << k;
    // Multiplying before dividing keeps the integer division exact, since C(26, k) · (26 − k) =
    // C(26, k + 1) · (k + 1): at k = 1, 26 · 25 / 2 = 325.
    c = c * (26 - k) / (k + 1);
  }
  // The largest weight of the row is below 2^24, so a float holds each of them exactly and
  // equality can be asked for.
  EXPECT_EQ(row[13], 10400600.0f);
}

// The blur works in place; taking the plane by value leaves the caller's copy intact to compare
// against.
std::vector<float> blurred(int w, int h, std::vector<float> plane, int r) {
  blur_binomial(w, h, plane.data(), r);
  return plane;
}

TEST(BlurBinomial, RadiusZeroLeavesThePlaneUnchanged) {
  std::vector<float> plane;
  for (int i = 0; i < 6 * 5; ++i) {
    plane.push_back(std::sin(i * 0.7f) * 100.0f + 0.1f * i);
  }
  EXPECT_EQ(blurred(6, 5, plane, 0), plane);
}

TEST(BlurBinomial, UniformPlaneStaysUniform) {
  // Radius 7 reaches past both sides of the 5 × 4 plane at every pixel, so clamping is exercised
  // throughout.
  for (int r : {1, 3, 7}) {
    std::vector<float> out = blurred(5, 4, std::vector<float>(20, 0.7f), r);
    for (int i = 0; i < 20; ++i) {
      EXPECT_NEAR(out[i], 0.7f, 1e-6f) << "r = " << r << ", index " << i;
    }
  }
}

// Powers of two throughout, so every expected value is exact.
TEST(BlurBinomial, ImpulseSpreadsAsTheKernelsOuterProduct) {
  std::vector<float> plane(7 * 7, 0.0f);
  plane[3 * 7 + 3] = 1.0f;
  std::vector<float> out = blurred(7, 7, plane, 1);
  const float row[3] = {0.25f, 0.5f, 0.25f};
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      float expected = 0.0f;
      // The test also keeps x − 2 and y − 2 within 0…2; pixel (2, 3) expects 0.25 × 0.5 = 0.125.
      if (std::abs(x - 3) <= 1 && std::abs(y - 3) <= 1) {
        expected = row[x - 2] * row[y - 2];
      }
      EXPECT_EQ(out[y * 7 + x], expected) << "(" << x << ", " << y << ")";
    }
  }
}

// The corner's missing neighbours repeat the corner: 1 + 2 of the 4 taps land on it.
TEST(BlurBinomial, EdgesRepeatTheBorderValue) {
  std::vector<float> plane(4 * 3, 0.0f);
  plane[0] = 1.0f;
  std::vector<float> out = blurred(4, 3, plane, 1);
  EXPECT_EQ(out[0], 0.5625f);  // 0.75 × 0.75
  EXPECT_EQ(out[1], 0.1875f);  // 0.25 × 0.75
  EXPECT_EQ(out[4], 0.1875f);
  EXPECT_EQ(out[5], 0.0625f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(out[8], 0.0f);
}

TEST(BlurBinomial, OnePixelWidePlaneIsBlurredVerticallyOnly) {
  const int h = 9, r = 2;
  std::vector<float> plane;
  for (int y = 0; y < h; ++y) {
    plane.push_back(static_cast<float>((y * 37) % 11));
  }
  std::vector<float> out = blurred(1, h, plane, r);
  const double k[5] = {1, 4, 6, 4, 1};
  for (int y = 0; y < h; ++y) {
    double sum = 0.0;
    for (int i = 0; i < 5; ++i) {
      // Row 0 reads rows 0, 0, 0, 1, 2, with values 0, 0, 0, 4, 8: (4 · 4 + 8) / 16 = 1.5.
      int yy = std::min(std::max(y - r + i, 0), h - 1);
      sum += plane[yy] * k[i];
    }
    EXPECT_NEAR(out[y], sum / 16.0, 1e-5) << "row " << y;
  }
}

}  // namespace
