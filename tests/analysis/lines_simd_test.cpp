// The line drawing on every vector level against the scalar drawing, word for word: odd
// sizes, pictures smaller than a vector, curves that leave the picture, and no flow or cross
// samples at all.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "image/image.h"
#include "support/compare.h"
#include "support/line_drawing.h"
#include "support/simd_guard.h"

#include "analysis/lines.h"
#include "analysis/orient.h"

namespace {

// Rings, a bar and fine noise: lines in every direction, flat patches, and whole-pixel
// positions along straight runs.
image_s* scene(int w, int h) {
  image_s* image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  uint32_t* p = image_lock(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float dx = static_cast<float>(x) - 0.4f * static_cast<float>(w);
      const float dy = static_cast<float>(y) - 0.5f * static_cast<float>(h);
      int v = static_cast<int>(std::sqrt(dx * dx + dy * dy)) % 9 < 2 ? 40 : 200;
      if (std::abs(x - 2 * y + 10) < 3) v = 90;
      v += (x * 7 + y * 3) % 11;
      const uint32_t b = static_cast<uint32_t>(v);
      p[y * w + x] = 0xFF000000u | b << 16 | (b * 7 / 8) << 8 | (b * 3 / 4);
    }
  }
  image_unlock(image, true);
  return image;
}

class LinesSimd : public ::testing::TestWithParam<test_drawing_case_s> {};

TEST_P(LinesSimd, EveryLevelDrawsLikeTheScalarDrawing) {
  simd_guard_s guard;
  const test_drawing_case_s c = GetParam();
  image_s* picture = scene(c.w, c.h);
  simd_force(SIMD_SCALAR);
  orient_s* field = orient_new(picture);
  orient_compute(field, 3, nullptr, nullptr);
  orient_etf(field, 5);
  const std::vector<uint32_t> want = test_draw_lines(picture, field, c);
  ASSERT_EQ(want.size(), static_cast<size_t>(c.w) * c.h);
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    ASSERT_TRUE(simd_force(static_cast<simd_level>(level)));
    ASSERT_TRUE(test_same_bits(test_draw_lines(picture, field, c), want, c.w))
        << simd_name(static_cast<simd_level>(level));
  }
  orient_free(field);
  image_release(picture);
}

INSTANTIATE_TEST_SUITE_P(Parameters, LinesSimd,
                         ::testing::Values(test_drawing_case_s{83, 57, 5, 8, 8, 2, 0.98f, 0.9999f},
                                           test_drawing_case_s{33, 17, 5, 8, 8, 2, 0.98f, 0.9999f},
                                           test_drawing_case_s{5, 3, 5, 8, 8, 2, 0.98f, 0.9999f},
                                           test_drawing_case_s{1, 1, 5, 8, 8, 2, 0.98f, 0.9999f},
                                           test_drawing_case_s{40, 70, 1, 3, 3, 1, 0.9f, 0.99f},
                                           test_drawing_case_s{61, 13, 2, 6, 0, 0, 0.98f, 0.9999f},
                                           test_drawing_case_s{131, 2, 3, 4, 12, 3, 0.95f,
                                                               0.999f}));

}  // namespace
