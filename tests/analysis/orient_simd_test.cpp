// The structure tensor on every vector level against the scalar code, all ten planes byte
// for byte: odd sizes, pictures narrower than a vector, one-pixel pictures, radii 0 … 13.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "image/image.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/simd_guard.h"

#include "analysis/orient.h"

namespace {

// Noise with flat patches and a hard edge: gradients of every size and exactly zero ones.
image_s* noisy_picture(int w, int h) {
  return test_picture(w, h, [w](int x, int y) {
    if ((x / 5 + y / 4) % 3 == 0) return 0xFF000000u | (x < w / 2 ? 0x202020u : 0xE0E0E0u);
    return test_noise(x, y, 0);
  });
}

std::vector<float> planes_of(const orient_s* o) {
  const size_t n = static_cast<size_t>(o->width) * o->height;
  std::vector<float> all;
  for (const float* p :
       {o->mag, o->gx, o->gy, o->sxx, o->syy, o->sxy, o->tx, o->ty, o->lmin, o->lmax})
    all.insert(all.end(), p, p + n);
  return all;
}

struct compute_case {
  int w, h, radius;
};

class OrientSimd : public ::testing::TestWithParam<compute_case> {};

TEST_P(OrientSimd, EveryLevelComputesTheScalarPlanes) {
  simd_guard_s guard;
  const compute_case c = GetParam();
  image_s* picture = noisy_picture(c.w, c.h);
  orient_s* o = orient_new(picture);
  simd_force(SIMD_SCALAR);
  orient_compute(o, c.radius, nullptr, nullptr);
  const std::vector<float> want = planes_of(o);
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    orient_compute(o, c.radius, nullptr, nullptr);
    ASSERT_TRUE(
        test_same_bits(planes_of(o), want, c.w, c.h,
                       {"mag", "gx", "gy", "sxx", "syy", "sxy", "tx", "ty", "lmin", "lmax"}))
        << simd_name(static_cast<simd_level>(level));
  }
  orient_free(o);
  image_release(picture);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrientSimd,
                         ::testing::Values(compute_case{1, 1, 3}, compute_case{5, 3, 13},
                                           compute_case{33, 17, 13}, compute_case{17, 1, 3},
                                           compute_case{1, 23, 2}, compute_case{64, 48, 0},
                                           compute_case{1021, 37, 3}));

}  // namespace
