// Edge tangent flow passes: fixed points, flipping, zero vectors, tiling and the exact
// arithmetic against a plain single-threaded rendering of the same formulas.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/task.h"
#include "image/image.h"
#include "support/pictures.h"

#include "analysis/fmath.h"
#include "analysis/orient.h"

namespace {

// A record over a blank picture whose mag, tx and ty the test fills directly.
struct field_s {
  image_s* image = nullptr;
  orient_s* orient = nullptr;
  int w, h;
  field_s(int width, int height) : w(width), h(height) {
    image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
    orient = orient_new(image);
  }
  ~field_s() {
    orient_free(orient);
    image_release(image);
  }
  size_t count() const { return static_cast<size_t>(w) * h; }
  void fill(float tx, float ty, float mag) {
    for (size_t i = 0; i < count(); ++i) {
      orient->tx[i] = tx;
      orient->ty[i] = ty;
      orient->mag[i] = mag;
    }
  }
};

// Unit tangents at random angles and magnitudes in the gradient's range 0…0.71, with a few
// zero tangents and a few non-unit ones mixed in.
void fill_random(field_s& f) {
  for (size_t i = 0; i < f.count(); ++i) {
    uint32_t k = static_cast<uint32_t>(i);
    float angle = test_unit_noise(k * 3u + 1) * 6.2831853f;
    float len = (k % 11 == 0) ? 0.0f : ((k % 7 == 0) ? 0.3f : 1.0f);
    f.orient->tx[i] = std::cos(angle) * len;
    f.orient->ty[i] = std::sin(angle) * len;
    // Every third pixel on a few levels, so that equal magnitudes meet too.
    float mag = test_unit_noise(k * 3u + 2) * 0.71f;
    f.orient->mag[i] = k % 3 == 0 ? static_cast<float>(static_cast<int>(mag * 4.0f)) * 0.125f : mag;
  }
}

// The pass written out plainly over the whole plane, one pixel after another.
void reference_pass(int w, int h, int r, const float* mag, std::vector<float>& tx,
                    std::vector<float>& ty) {
  std::vector<float> ox(tx.size()), oy(ty.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int c = y * w + x;
      float sx = 0, sy = 0, sw = 0, ux = 0, uy = 0, cnt = 0;
      for (int dy = -r; dy <= r; ++dy) {
        for (int dx = -r; dx <= r; ++dx) {
          int ny = std::min(std::max(y + dy, 0), h - 1);
          int nx = std::min(std::max(x + dx, 0), w - 1);
          int n = ny * w + nx;
          float d = ty[n] * ty[c] + tx[n] * tx[c];
          float s = d > 0 ? 1.0f : -1.0f;
          float th = fmath_tanhf(mag[n] - mag[c]);
          float wm = static_cast<float>((static_cast<double>(th) + 1.0) * 0.5);
          float wt = (wm * s) * fabsf(d);
          sx += wt * tx[n];
          sy += wt * ty[n];
          sw += fabsf(wt);
          ux += tx[n];
          uy += ty[n];
          cnt += 1;
        }
      }
      float vx, vy;
      if (static_cast<double>(sw) > 0.001) {
        float k = 1 / sw;
        vx = k * sx;
        vy = k * sy;
      } else {
        vx = ux / cnt;
        vy = uy / cnt;
      }
      float l = sqrtf(vy * vy + vx * vx);
      if (l != 0) {
        vx /= l;
        vy /= l;
      }
      ox[c] = vx;
      oy[c] = vy;
    }
  }
  tx.swap(ox);
  ty.swap(oy);
}

struct etf_case {
  int w, h, r, passes;
};

class EtfMatchesReference : public ::testing::TestWithParam<etf_case> {};

TEST_P(EtfMatchesReference, EveryPixelRefinedBitForBit) {
  const etf_case c = GetParam();
  field_s f(c.w, c.h);
  fill_random(f);
  std::vector<float> tx(f.orient->tx, f.orient->tx + f.count());
  std::vector<float> ty(f.orient->ty, f.orient->ty + f.count());
  std::vector<float> mag(f.orient->mag, f.orient->mag + f.count());
  for (int pass = 0; pass < c.passes; ++pass) {
    ASSERT_TRUE(orient_etf(f.orient, c.r));
    reference_pass(c.w, c.h, c.r, mag.data(), tx, ty);
  }
  for (size_t i = 0; i < f.count(); ++i) {
    ASSERT_EQ(f.orient->tx[i], tx[i]) << "x=" << i % c.w << " y=" << i / c.w;
    ASSERT_EQ(f.orient->ty[i], ty[i]) << "x=" << i % c.w << " y=" << i / c.w;
    ASSERT_EQ(f.orient->mag[i], mag[i]) << "mag must stay, x=" << i % c.w << " y=" << i / c.w;
  }
}

// 5 × 3 is one tile; 33 × 17 and 17 × 1 leave partial tiles on the right and bottom.
INSTANTIATE_TEST_SUITE_P(Sizes, EtfMatchesReference,
                         ::testing::Values(etf_case{5, 3, 3, 1}, etf_case{33, 17, 3, 1},
                                           etf_case{33, 17, 5, 3}, etf_case{16, 16, 1, 2},
                                           etf_case{17, 1, 2, 1}, etf_case{1, 1, 3, 1},
                                           etf_case{40, 35, 0, 1}));

// A pass shares one tanh call between the pairs (c, n) and (n, c), negating it for the
// second; that is exact only while tanhf is odd over the magnitudes' range.
TEST(Etf, TanhIsOddOverTheMagnitudeRange) {
  for (uint32_t i = 0; i < (1u << 20); ++i) {
    float x = static_cast<float>(i) * (0.75f / static_cast<float>(1u << 20)) +
              test_unit_noise(i * 3u + 9) * 1e-6f;
    float p = fmath_tanhf(x), m = fmath_tanhf(-x);
    ASSERT_EQ(m, -p) << "tanhf(" << -x << ") is not -tanhf(" << x << ")";
  }
}

TEST(Etf, UniformFieldStaysUnitXEverywhere) {
  field_s f(21, 19);
  f.fill(1.0f, 0.0f, 0.0f);
  for (size_t i = 0; i < f.count(); ++i)
    f.orient->mag[i] = test_unit_noise(static_cast<uint32_t>(i) * 3u + 5);
  for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(orient_etf(f.orient, 5));
  for (size_t i = 0; i < f.count(); ++i) {
    ASSERT_EQ(f.orient->tx[i], 1.0f) << "x=" << i % f.w << " y=" << i / f.w;
    ASSERT_EQ(f.orient->ty[i], 0.0f) << "x=" << i % f.w << " y=" << i / f.w;
  }
}

// Every neighbour points against the centre: flipped, they add up along it.
TEST(Etf, OppositeNeighboursAreFlippedIntoAUnitTangent) {
  field_s f(5, 5);
  f.fill(-1.0f, 0.0f, 0.2f);
  const int c = 2 * 5 + 2;
  f.orient->tx[c] = 1.0f;
  ASSERT_TRUE(orient_etf(f.orient, 1));
  EXPECT_EQ(f.orient->tx[c], 1.0f);
  EXPECT_EQ(f.orient->ty[c], 0.0f);
}

TEST(Etf, ZeroVectorStaysZero) {
  field_s f(9, 6);
  f.fill(0.0f, 0.0f, 0.3f);
  f.orient->mag[7] = 0.6f;
  for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(orient_etf(f.orient, 2));
  for (size_t i = 0; i < f.count(); ++i) {
    ASSERT_EQ(f.orient->tx[i], 0.0f) << "i=" << i;
    ASSERT_EQ(f.orient->ty[i], 0.0f) << "i=" << i;
  }
}

TEST(Etf, RadiusZeroNormalisesEachTangent) {
  struct {
    float tx, ty;
  } cases[] = {{3.0f, 4.0f}, {-0.2f, 0.1f}, {0.0f, -2.0f}, {0.01f, 0.02f}, {1.0f, 0.0f}};
  const int n = sizeof cases / sizeof cases[0];
  field_s f(n, 1);
  for (int i = 0; i < n; ++i) {
    f.orient->tx[i] = cases[i].tx;
    f.orient->ty[i] = cases[i].ty;
    f.orient->mag[i] = 0.1f * static_cast<float>(i);
  }
  ASSERT_TRUE(orient_etf(f.orient, 0));
  for (int i = 0; i < n; ++i) {
    float len = std::sqrt(cases[i].tx * cases[i].tx + cases[i].ty * cases[i].ty);
    EXPECT_NEAR(f.orient->tx[i], cases[i].tx / len, 1e-6f)
        << "(" << cases[i].tx << ", " << cases[i].ty << ")";
    EXPECT_NEAR(f.orient->ty[i], cases[i].ty / len, 1e-6f)
        << "(" << cases[i].tx << ", " << cases[i].ty << ")";
  }
}

TEST(Etf, EmptyFieldRunsNoTask) {
  field_s f(0, 7);
  EXPECT_TRUE(orient_etf(f.orient, 3));
}

TEST(Etf, NegativeRadiusActsAsZero) {
  field_s f(4, 3);
  fill_random(f);
  field_s g(4, 3);
  fill_random(g);
  ASSERT_TRUE(orient_etf(f.orient, -2));
  ASSERT_TRUE(orient_etf(g.orient, 0));
  for (size_t i = 0; i < f.count(); ++i) {
    ASSERT_EQ(f.orient->tx[i], g.orient->tx[i]) << "i=" << i;
    ASSERT_EQ(f.orient->ty[i], g.orient->ty[i]) << "i=" << i;
  }
}

TEST(Etf, SameResultWithOneAndTwoThreads) {
  const int threads = task_thread_count();
  std::vector<float> results[2];
  for (int t = 1; t <= 2; ++t) {
    task_set_thread_count(t);
    field_s f(70, 45);
    fill_random(f);
    ASSERT_TRUE(orient_etf(f.orient, 3));
    results[t - 1].assign(f.orient->tx, f.orient->tx + f.count());
    results[t - 1].insert(results[t - 1].end(), f.orient->ty, f.orient->ty + f.count());
  }
  task_set_thread_count(threads);
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
