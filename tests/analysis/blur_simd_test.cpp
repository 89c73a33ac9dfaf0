// The binomial blur of the structure tensor and the line drawing on every vector level
// against blur_binomial, plane for plane with memcmp: odd sizes, planes narrower than a
// vector or than the kernel, and radii from 0 up.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "support/compare.h"
#include "support/simd_guard.h"

#include "analysis/blur.h"
#include "analysis/kernel_table.h"

namespace {

struct blur_case {
  int w, h, r;
};

class BlurSimd : public ::testing::TestWithParam<blur_case> {};

TEST_P(BlurSimd, EveryLevelBlursLikeBlurBinomial) {
  simd_guard_s guard;
  const blur_case c = GetParam();
  std::vector<float> plane(static_cast<size_t>(c.w) * c.h);
  for (size_t i = 0; i < plane.size(); ++i)
    plane[i] = std::sin(static_cast<float>(i) * 0.37f) * std::cos(static_cast<float>(i % 7));
  std::vector<float> want = plane;
  blur_binomial(c.w, c.h, want.data(), c.r);
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    std::vector<float> got = plane;
    kernel_table()->blur(c.w, c.h, got.data(), c.r);
    ASSERT_TRUE(test_same_bits(got, want, c.w)) << simd_name(static_cast<simd_level>(level));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, BlurSimd,
                         ::testing::Values(blur_case{1, 1, 3}, blur_case{5, 3, 13},
                                           blur_case{33, 17, 13}, blur_case{17, 40, 3},
                                           blur_case{64, 9, 0}, blur_case{1021, 7, 8},
                                           blur_case{3, 50, 5}));

}  // namespace
