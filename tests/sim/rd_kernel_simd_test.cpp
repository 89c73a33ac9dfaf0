// The tile kernel and the step's end on every vector level against the scalar kernel, plane
// for plane with memcmp: every sample set, random and smooth direction fields, sizes that are
// not whole vectors or tiles, planes under 40 pixels (where the wrap is a full modulo), pixels
// whose ellipse outgrows the padded border, steps with and without the padded copy, calls of
// one tile, of a band of rows and of the whole plane (the pipelined kernel carries a group's
// indices across rows), and both ways of fetching the samples.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "image/image.h"
#include "sim/rd_kernel_table.h"
#include "sim/rd_state.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/simd_guard.h"

#include "analysis/orient.h"

namespace {

enum field_kind { RANDOM, SMOOTH, NONE };

// How a test cuts the plane into kernel calls.
enum split_kind { TILES, BANDS, WHOLE };
const char* split_name(split_kind split) {
  return split == TILES ? "16 x 16 tiles" : split == BANDS ? "bands of 4 rows" : "whole plane";
}

// Puts the default way of fetching samples back when a test ends, pass or fail.
struct fetch_guard_s {
  ~fetch_guard_s() { rd_fetch_force(RD_FETCH_TIMED); }
};

// Every vector level in both fetching forms, in turn, forced for the loop body.
template <class Body>
void for_each_vector_kernel(Body body) {
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    for (rd_fetch fetch : {RD_FETCH_PIPELINED, RD_FETCH_GATHER}) {
      rd_fetch_force(fetch);
      std::string name = simd_name(static_cast<simd_level>(level));
      body(name + (fetch == RD_FETCH_GATHER ? " gather" : " pipelined"));
    }
  }
}

// A seeded state of w × h over a grey picture, with a pattern in [−1, 1], scale in [0, 1] and
// a direction field set by hand.
struct plane_s {
  image_s* picture = nullptr;
  rd_state_s* s = nullptr;
  plane_s(int32_t w, int32_t h, field_kind kind, const rd_params_s& params = {}) {
    std::vector<uint32_t> words((size_t)w * h, 0xFF808080u);
    picture = image_new_copy((uint32_t)w, (uint32_t)h, words.data());
    s = rd_state_new_with(w, h, 11, params);
    for (int32_t y = 0; y < h; y++) {
      for (int32_t x = 0; x < w; x++) {
        const size_t i = (size_t)y * w + x;
        s->scale[i] = kind == SMOOTH ? 0.5f + 0.5f * std::sin(0.1f * (float)(x + y))
                                     : test_unit_noise((uint32_t)i * 7u + 3);
      }
    }
    if (kind == NONE) return;
    s->orient = orient_new(picture);
    for (int32_t y = 0; y < h; y++) {
      for (int32_t x = 0; x < w; x++) {
        const size_t i = (size_t)y * w + x;
        float angle = kind == RANDOM ? test_unit_noise((uint32_t)i * 7u + 1) * 6.2831853f
                                     : 0.07f * (float)x + 0.05f * (float)y;
        float len = kind == RANDOM && i % 13 == 0 ? 0.0f : 1.0f;  // some "no direction"
        s->orient->tx[i] = std::cos(angle) * len;
        s->orient->ty[i] = std::sin(angle) * len;
      }
    }
  }
  ~plane_s() {
    rd_state_free(s);
    image_release(picture);
  }
  size_t count() const { return (size_t)s->width * s->height; }
  std::vector<float> cur() const { return std::vector<float>(s->cur, s->cur + count()); }
  std::vector<float> next() const { return std::vector<float>(s->next, s->next + count()); }
  void set_cur(const std::vector<float>& v) { std::memcpy(s->cur, v.data(), v.size() * 4); }
  // next for the whole plane with the given set, the wrapped copy made first or not.
  std::vector<float> tiles(int32_t set, bool prepared, split_kind split = TILES) {
    s->sample_set = set;
    if (prepared) {
      EXPECT_TRUE(rd_step_prepare(s));
    }
    const int32_t tile_w = split == TILES ? 16 : s->width;
    const int32_t tile_h = split == TILES ? 16 : split == BANDS ? 4 : s->height;
    for (int32_t ty = 0; ty < (s->height + tile_h - 1) / tile_h; ty++)
      for (int32_t tx = 0; tx < (s->width + tile_w - 1) / tile_w; tx++)
        rd_tile_update(s, tile_w * tx, tile_h * ty, tile_w, tile_h);
    s->pad_ready = false;
    return next();
  }
};

struct size_case {
  int32_t w, h;
};

class RdKernelSimd : public ::testing::TestWithParam<size_case> {};

TEST_P(RdKernelSimd, EveryLevelComputesTheScalarNextPlane) {
  simd_guard_s guard;
  fetch_guard_s fetch_guard;
  const size_case c = GetParam();
  for (field_kind kind : {RANDOM, SMOOTH, NONE}) {
    plane_s p(c.w, c.h, kind);
    const std::vector<float> pattern = p.cur();
    for (int32_t set = 0; set < 8; set++) {
      simd_force(SIMD_SCALAR);
      const std::vector<float> want = p.tiles(set, false);
      for_each_vector_kernel([&](const std::string& kernel) {
        // Without the wrapped copy each call makes its own window: tiles are enough there.
        for (bool prepared : {true, false}) {
          for (split_kind split : {TILES, BANDS, WHOLE}) {
            if (!prepared && split != TILES) continue;
            std::memset(p.s->next, 0xFF, p.count() * sizeof(float));
            ASSERT_TRUE(test_same_bits(p.tiles(set, prepared, split), want, c.w))
                << kernel << ", set " << set << ", field " << kind << ", " << split_name(split)
                << (prepared ? ", wrapped copy" : ", tile windows");
            ASSERT_TRUE(test_same_bits(p.cur(), pattern, c.w)) << "cur must not change";
          }
        }
      });
    }
  }
}

// 5 × 3 and 39 × 39 wrap by more than the plane; 33 × 17 and 1021 × 37 leave partial vectors
// and tiles; 64 × 48 is whole tiles.
INSTANTIATE_TEST_SUITE_P(Sizes, RdKernelSimd,
                         ::testing::Values(size_case{5, 3}, size_case{1, 1}, size_case{39, 39},
                                           size_case{33, 17}, size_case{64, 48},
                                           size_case{1021, 37}));

// Scales above 1, long direction vectors and NaN scales: those lanes go the scalar way, the
// rest of their vector too, and the plane is still the scalar one.
TEST(RdKernelSimd, PixelsBeyondThePaddedBorderFallBackExactly) {
  simd_guard_s guard;
  plane_s p(70, 45, RANDOM);
  for (size_t i = 0; i < p.count(); i += 17) p.s->scale[i] = 4.0f;
  for (size_t i = 5; i < p.count(); i += 23) {
    p.s->orient->tx[i] *= 2.5f;
    p.s->orient->ty[i] *= 2.5f;
  }
  p.s->scale[100] = std::numeric_limits<float>::quiet_NaN();
  // A run of groups that all fall back, then vector groups again, across a row's end.
  for (size_t i = 70 * 8 + 40; i < 70 * 8 + 110; i++) p.s->scale[i] = 5.0f;
  simd_force(SIMD_SCALAR);
  const std::vector<float> want = p.tiles(3, false);
  fetch_guard_s fetch_guard;
  for_each_vector_kernel([&](const std::string& kernel) {
    for (split_kind split : {TILES, BANDS, WHOLE})
      ASSERT_TRUE(test_same_bits(p.tiles(3, true, split), want, 70))
          << kernel << ", " << split_name(split);
    ASSERT_TRUE(test_same_bits(p.tiles(3, false), want, 70)) << kernel;
  });
}

// Directions and sample points so small that a product of the large ellipse is not simply
// twice the small one's: those vectors compute both ellipses in full.
TEST(RdKernelSimd, TinyDirectionsAndSamplePointsStayExact) {
  simd_guard_s guard;
  plane_s p(45, 41, SMOOTH);
  for (size_t i = 0; i < p.count(); i += 3) {
    p.s->orient->tx[i] = 1.0f;
    p.s->orient->ty[i] = i % 2 ? 1e-30f : -0x1p-149f;
  }
  p.s->samples[64 * 2 + 5][0] = 1e-25f;
  p.s->samples[64 * 2 + 9][1] = -0x1p-140f;
  simd_force(SIMD_SCALAR);
  const std::vector<float> want_set2 = p.tiles(2, false), want_set6 = p.tiles(6, false);
  fetch_guard_s fetch_guard;
  for_each_vector_kernel([&](const std::string& kernel) {
    ASSERT_TRUE(test_same_bits(p.tiles(2, true, BANDS), want_set2, 45)) << kernel;
    ASSERT_TRUE(test_same_bits(p.tiles(6, true, BANDS), want_set6, 45)) << kernel;
  });
}

// Whole steps, finish included: ten steps leave the same pattern and generator on every level,
// in each form and in the one the first step times and picks (its timing writes rows of next
// before the step does).
TEST(RdKernelSimd, StepsLeaveTheSamePatternOnEveryLevel) {
  simd_guard_s guard;
  fetch_guard_s fetch_guard;
  std::vector<float> want;
  for (int level = SIMD_SCALAR; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    for (rd_fetch fetch : {RD_FETCH_PIPELINED, RD_FETCH_GATHER, RD_FETCH_TIMED}) {
      rd_fetch_force(fetch);
      plane_s p(83, 51, SMOOTH);
      for (int i = 0; i < 10; i++) rd_state_step(p.s);
      const rd_fetch used = rd_fetch_used();
      EXPECT_TRUE(fetch == RD_FETCH_TIMED ? used != RD_FETCH_TIMED
                  : level < SIMD_AVX2     ? used == RD_FETCH_PIPELINED
                                          : used == fetch);
      if (level == SIMD_SCALAR && want.empty())
        want = p.cur();
      else
        ASSERT_TRUE(test_same_bits(p.cur(), want, 83))
            << simd_name((simd_level)level) << " form " << fetch << " (in use " << used << ")";
    }
  }
}

struct shape_case {
  const char* what;
  rd_params_s params;
};

rd_params_s shaped(float rd_params_s::*field, float value) {
  rd_params_s p;
  p.*field = value;
  return p;
}

// Settings away from the defaults: the radius mapping (its ends swapped, sizes that widen the
// padded border), ratios that are not a doubling, a balance either way, a
// smaller step, other sample ellipses and more points to them, on single kernel calls and on
// whole steps.
TEST(RdKernelSimd, ShapeSettingsComputeTheScalarPlaneOnEveryLevel) {
  simd_guard_s guard;
  fetch_guard_s fetch_guard;
  rd_params_s swapped;
  swapped.size_highlights = 4.0f;
  swapped.size_shadows = 14.0f;
  rd_params_s wide = shaped(&rd_params_s::size_highlights, 60.0f);
  wide.ratio = 3.0f;
  rd_params_s fine;
  fine.points = RD_POINTS_FINE;
  // As a picture five times the working size steps it: sizes and their floor scaled.
  rd_params_s scaled = fine;
  scaled.size_highlights = 100.0f;
  scaled.size_floor = 15.0f;
  const shape_case cases[] = {
      {"sizes swapped", swapped},
      {"size 60 ratio 3 (a border wider than the plane)", wide},
      {"size 30", shaped(&rd_params_s::size_highlights, 30.0f)},
      {"ratio 1.5", shaped(&rd_params_s::ratio, 1.5f)},
      {"ratio 3", shaped(&rd_params_s::ratio, 3.0f)},
      {"balance 0.05", shaped(&rd_params_s::balance, 0.05f)},
      {"balance -0.1", shaped(&rd_params_s::balance, -0.1f)},
      {"speed 0.003", shaped(&rd_params_s::delta, 0.003f)},
      {"elongation 1", shaped(&rd_params_s::elongation, 1.0f)},
      {"elongation 3.7", shaped(&rd_params_s::elongation, 3.7f)},
      {"256 points", fine},
      {"256 points, size 100, floor 15", scaled},
  };
  for (const shape_case& c : cases) {
    for (field_kind kind : {RANDOM, SMOOTH}) {
      plane_s p(67, 29, kind, c.params);
      for (int32_t set : {1, 6}) {
        simd_force(SIMD_SCALAR);
        const std::vector<float> want = p.tiles(set, false);
        for_each_vector_kernel([&](const std::string& kernel) {
          for (split_kind split : {TILES, BANDS})
            ASSERT_TRUE(test_same_bits(p.tiles(set, true, split), want, 67))
                << c.what << ", " << kernel << ", set " << set << ", field " << kind << ", "
                << split_name(split);
          ASSERT_TRUE(test_same_bits(p.tiles(set, false), want, 67)) << c.what << ", " << kernel;
        });
      }
    }
    std::vector<float> want;
    for (int level = SIMD_SCALAR; level <= simd_best(); ++level) {
      simd_force(static_cast<simd_level>(level));
      plane_s p(51, 38, SMOOTH, c.params);
      for (int i = 0; i < 4; i++) rd_state_step(p.s);
      if (level == SIMD_SCALAR)
        want = p.cur();
      else
        ASSERT_TRUE(test_same_bits(p.cur(), want, 51))
            << c.what << ", steps on " << simd_name((simd_level)level);
    }
  }
}

// Shape changes between steps, as the worker makes them: a wider border at the same padded
// stride (96 columns keep 13 cache lines from border 48 to 52), a narrower one, other points
// and ratios; every level keeps the scalar steps.
TEST(RdKernelSimd, ShapeChangesBetweenStepsKeepEveryLevelExact) {
  simd_guard_s guard;
  fetch_guard_s fetch_guard;
  rd_params_s wider = shaped(&rd_params_s::size_highlights, 22.0f);
  rd_params_s longer = wider;
  longer.elongation = 3.5f;
  longer.ratio = 2.6f;
  const rd_params_s changes[] = {wider, longer, shaped(&rd_params_s::size_highlights, 8.0f), {}};
  std::vector<float> want;
  for (int level = SIMD_SCALAR; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    plane_s p(96, 40, SMOOTH);
    for (const rd_params_s& change : changes) {
      for (int i = 0; i < 2; i++) rd_state_step(p.s);
      ASSERT_TRUE(rd_state_set_params(p.s, change, p.picture));
    }
    rd_state_step(p.s);
    if (level == SIMD_SCALAR)
      want = p.cur();
    else
      ASSERT_TRUE(test_same_bits(p.cur(), want, 96)) << simd_name((simd_level)level);
  }
}

struct finish_case {
  const char* what;
  std::vector<float> values;
};

// The range and stretch of the step's end: signed zeros at the extremes, NaN (never taken as
// an extreme, carried through), flat planes, and lengths around the vector widths.
TEST(RdKernelSimd, StepEndStretchesLikeTheScalarLoops) {
  simd_guard_s guard;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<finish_case> cases = {
      {"signed zeros low", {0.0f, -0.0f, 3.0f, 0.5f, -0.0f}},
      {"signed zeros high", {-2.0f, 0.0f, -0.0f, -1.5f, -0.0f, 0.0f, -0.25f, -1.0f, 0.0f}},
      {"NaN inside",
       {0.25f, nan, -3.0f, 7.0f, nan, 1.0f, 2.0f, 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f,
        0.8f, 0.9f}},
      {"flat", std::vector<float>(37, 0.3f)},
      {"span 0.01 or less", {0.5f, 0.505f, 0.51f, 0.5f, 0.502f}},
  };
  std::vector<float> ramp;
  for (int i = 0; i < 53; i++) ramp.push_back(std::sin((float)i) * 5.0f);
  cases.push_back({"ramp", ramp});
  for (const finish_case& c : cases) {
    const int32_t n = (int32_t)c.values.size();
    rd_state_s* s = rd_state_new_seeded(n, 1, 1);
    std::vector<float> want;
    for (int level = SIMD_SCALAR; level <= simd_best(); ++level) {
      simd_force(static_cast<simd_level>(level));
      std::memcpy(s->next, c.values.data(), (size_t)n * sizeof(float));
      rd_step_finish(s);
      std::vector<float> got(s->cur, s->cur + n);
      if (level == SIMD_SCALAR)
        want = got;
      else
        ASSERT_TRUE(test_same_bits(got, want, n)) << c.what << ", " << simd_name((simd_level)level);
    }
    rd_state_free(s);
  }
}

}  // namespace
