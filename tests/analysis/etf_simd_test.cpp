// Edge tangent flow on every vector level against the scalar pass, compared byte for byte:
// sizes that are not whole vectors or tiles, pictures smaller than the window, radii from 0
// up, random fields with zero and non-unit tangents, and smooth fields; the vector passes in
// blocks, in tiles and in the form their first pass times and keeps.
#include <cmath>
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

enum field_kind { RANDOM, SMOOTH };

struct field_s {
  image_s* image;
  orient_s* orient;
  field_s(int w, int h, field_kind kind) {
    image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    orient = orient_new(image);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint32_t k = static_cast<uint32_t>(y * w + x);
        float angle, len = 1.0f, mag;
        if (kind == RANDOM) {
          angle = test_unit_noise(k * 3u + 1) * 6.2831853f;
          len = k % 11 == 0 ? 0.0f : (k % 7 == 0 ? 0.3f : 1.0f);
          mag = test_unit_noise(k * 3u + 2) * 0.71f;
          // Equal magnitudes meet too, and some differences reach past 0.5.
          if (k % 3 == 0) mag = static_cast<float>(static_cast<int>(mag * 4.0f)) * 0.125f;
        } else {
          angle = 0.05f * static_cast<float>(x) + 0.03f * static_cast<float>(y * y) * 0.1f;
          mag = 0.3f + 0.25f * std::sin(0.2f * static_cast<float>(x + 2 * y));
        }
        orient->tx[k] = std::cos(angle) * len;
        orient->ty[k] = std::sin(angle) * len;
        orient->mag[k] = mag;
      }
    }
  }
  ~field_s() {
    orient_free(orient);
    image_release(image);
  }
};

struct etf_case {
  int w, h, r, passes;
};

std::vector<float> refine(const etf_case& c, field_kind kind, simd_level level) {
  simd_force(level);
  field_s f(c.w, c.h, kind);
  for (int i = 0; i < c.passes; ++i) EXPECT_TRUE(orient_etf(f.orient, c.r));
  const size_t n = static_cast<size_t>(c.w) * c.h;
  std::vector<float> out(f.orient->tx, f.orient->tx + n);
  out.insert(out.end(), f.orient->ty, f.orient->ty + n);
  return out;
}

class EtfSimd : public ::testing::TestWithParam<etf_case> {};

// The vector passes' forms: blocks, the scalar pass's tiles, and the one the first pass times.
enum etf_form { BLOCKS, TILES, TIMED };
const char* form_name(etf_form form) {
  return form == BLOCKS ? "blocks" : form == TILES ? "tiles" : "timed";
}

// Puts the timed choice back when a test ends, pass or fail.
struct etf_form_guard_s {
  ~etf_form_guard_s() { etf_use_timed_form(); }
};

TEST_P(EtfSimd, EveryLevelRefinesLikeTheScalarPass) {
  simd_guard_s guard;
  etf_form_guard_s form_guard;
  const etf_case c = GetParam();
  for (field_kind kind : {RANDOM, SMOOTH}) {
    const std::vector<float> want = refine(c, kind, SIMD_SCALAR);
    for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
      for (etf_form form : {BLOCKS, TILES, TIMED}) {
        if (form == TIMED)
          etf_use_timed_form();
        else
          etf_use_blocks(form == BLOCKS);
        ASSERT_TRUE(test_same_bits(refine(c, kind, static_cast<simd_level>(level)), want, c.w, c.h,
                                   {"tx", "ty"}))
            << simd_name(static_cast<simd_level>(level)) << " in " << form_name(form) << ", "
            << (kind == RANDOM ? "random" : "smooth") << " field";
      }
    }
  }
}

// 5 × 3 and 1 × 1 are smaller than one vector and than the window; 33 × 17 and 1021 × 37 leave
// partial vectors and tiles; 40 × 35 with radius 0 reads no neighbour; 150 × 131 and 131 × 70
// span several of the vector passes' blocks both ways.
INSTANTIATE_TEST_SUITE_P(Sizes, EtfSimd,
                         ::testing::Values(etf_case{5, 3, 3, 2}, etf_case{1, 1, 3, 1},
                                           etf_case{33, 17, 3, 2}, etf_case{33, 17, 5, 2},
                                           etf_case{1021, 37, 3, 1}, etf_case{17, 1, 2, 1},
                                           etf_case{40, 35, 0, 1}, etf_case{48, 32, 1, 3},
                                           etf_case{150, 131, 5, 1}, etf_case{131, 70, 3, 2}));

}  // namespace
