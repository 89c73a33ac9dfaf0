// Orientation record: gradient, structure tensor, eigen-decomposition, progress, and the
// clamped and bilinear reads of the tangent field.
#include "analysis/orient.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "image/color.h"
#include "image/image.h"
#include "support/pictures.h"

#include "analysis/blur.h"

namespace {

// A record whose picture lives as long as the record.
struct field_s {
  // Both pointers are owned and released by the destructor, so a field_s must not be copied: the
  // copy would release them a second time.
  image_s* image = nullptr;
  orient_s* orient = nullptr;
  // The radius is that of the tensor blur; the gradient planes are not blurred. No progress
  // callback is passed.
  field_s(int w, int h, const test_pixel_fn& fn, int radius) {
    image = test_picture(w, h, fn);
    orient = orient_new(image);
    orient_compute(orient, radius, nullptr, nullptr);
  }
  // Reverse order of construction: the picture stays until the record is gone.
  ~field_s() {
    orient_free(orient);
    image_release(image);
  }
  // Planes are stored row by row: with width 12, pixel (5, 2) is element 29. The position is not
  // clamped, so it must lie inside the picture.
  float at(const float* plane, int x, int y) const { return plane[y * orient->width + x]; }
};

struct size_case {
  int w, h;
};

class UniformPicture : public ::testing::TestWithParam<size_case> {};

// Within a row the left and right terms cancel exactly, so gx is 0. gy adds the three upper
// terms before the three lower ones, so it keeps the rounding of the first sum: a few 1e-8
// for most colours, exactly 0 only for black. The tangent is (1, 0) either way.
TEST_P(UniformPicture, HasNoGradientAndTheUnitXTangent) {
  const size_case c = GetParam();
  for (uint32_t colour : {0xFF4080C0u, 0xFFFFFFFFu, 0xFF000000u}) {
    field_s f(
        c.w, c.h, [&](int, int) { return colour; }, 3);
    // The bounds below follow from gx = 0. The tensor then holds only gy², so lmin is exactly 0
    // and lmax is gy², hence eps * eps. tx is a number times its own rounded reciprocal and may
    // miss 1 by a rounding step, while ty has a factor of 0 and is exact.
    const float eps = colour == 0xFF000000u ? 0.0f : 1e-7f;
    for (int y = 0; y < c.h; ++y) {
      for (int x = 0; x < c.w; ++x) {
        const orient_s* o = f.orient;
        SCOPED_TRACE(::testing::Message()
                     << std::hex << colour << std::dec << " x=" << x << " y=" << y);
        ASSERT_EQ(f.at(o->gx, x, y), 0.0f);
        ASSERT_LE(std::fabs(f.at(o->gy, x, y)), eps);
        ASSERT_LE(f.at(o->mag, x, y), eps);
        ASSERT_EQ(f.at(o->lmin, x, y), 0.0f);
        ASSERT_LE(f.at(o->lmax, x, y), eps * eps);
        ASSERT_NEAR(f.at(o->tx, x, y), 1.0f, 1e-7f);
        ASSERT_EQ(f.at(o->ty, x, y), 0.0f);
      }
    }
  }
}

// In pictures one pixel wide or high, both neighbours across that side clamp to the pixel itself.
INSTANTIATE_TEST_SUITE_P(Sizes, UniformPicture,
                         ::testing::Values(size_case{7, 5}, size_case{1, 1}, size_case{1, 6},
                                           size_case{6, 1}, size_case{40, 3}));

// The recorded progress values, in call order.
void record_progress(void* user, float value) {
  // The user pointer must be the address of a float vector. Appending keeps order and number, so a
  // missing, extra or repeated report fails the comparison.
  static_cast<std::vector<float>*>(user)->push_back(value);
}

class ComputeProgress : public ::testing::TestWithParam<size_case> {};

TEST_P(ComputeProgress, ReportsTheFourFixedValuesInOrder) {
  const size_case c = GetParam();
  image_s* image = test_picture(c.w, c.h, [](int x, int y) { return test_noise(x, y, 1); });
  orient_s* o = orient_new(image);
  // A picture without pixels still gets a record that keeps its width and height, and computing it
  // still reports all four values.
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->width, c.w);
  EXPECT_EQ(o->height, c.h);
  std::vector<float> seen;
  orient_compute(o, 3, record_progress, &seen);
  const std::vector<float> expected = {0.0f, 0.333f, 0.666f, 1.0f};
  EXPECT_EQ(seen, expected);
  orient_free(o);
  image_release(image);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ComputeProgress,
                         ::testing::Values(size_case{0, 0}, size_case{0, 4}, size_case{4, 0},
                                           size_case{9, 4}));

// The constructor of field_s passes a null callback, so reaching the check at all is the real
// test.
TEST(OrientCompute, NullCallbackIsNotCalled) {
  field_s f(
      3, 3, [](int x, int y) { return test_noise(x, y, 1); }, 1);
  EXPECT_EQ(f.orient->width, 3);
}

// There is nothing to compare: the test passes if the call returns.
TEST(OrientFree, NullDoesNothing) { orient_free(nullptr); }

TEST(OrientNew, NullPictureGivesNull) { EXPECT_EQ(orient_new(nullptr), nullptr); }

// Left half black, right half white: F = 0 everywhere, and at the edge, where E > G, the
// closed form degenerates to (1, 0) instead of the edge's (0, 1).
TEST(OrientCompute, PureVerticalEdgeGivesTheUnitXTangent) {
  // With F = 0 and E > G the root is E − G, so b = (E − G) + (G − E) = 0 and a = −2F = 0. The
  // length is 0 and the fallback (1, 0) is taken.
  const int w = 12, h = 8;
  field_s f(
      w, h, [](int x, int) { return x < 6 ? 0xFF000000u : 0xFFFFFFFFu; }, 3);
  const orient_s* o = f.orient;
  for (int y = 0; y < h; ++y) {
    // Left minus right: dark minus bright, so the edge's gradient is negative.
    ASSERT_LT(f.at(o->gx, 5, y), -0.1f) << "y=" << y;
    // Columns 5 and 6 both see dark on the left and bright on the right, so each gets half the
    // luma step, with a negative sign.
    ASSERT_LT(f.at(o->gx, 6, y), -0.1f) << "y=" << y;
    for (int x = 0; x < w; ++x) {
      SCOPED_TRACE(::testing::Message() << "x=" << x << " y=" << y);
      ASSERT_EQ(f.at(o->sxy, x, y), 0.0f);
      ASSERT_NEAR(f.at(o->tx, x, y), 1.0f, 1e-7f);
      ASSERT_EQ(f.at(o->ty, x, y), 0.0f);
    }
    // These columns lie within the blur radius of 3 around the two edge columns, so E is clearly
    // above G in all of them.
    for (int x = 3; x <= 8; ++x) {
      SCOPED_TRACE(::testing::Message() << "x=" << x << " y=" << y);
      ASSERT_GT(f.at(o->sxx, x, y), f.at(o->syy, x, y));
      ASSERT_EQ(f.at(o->tx, x, y), 1.0f);
      ASSERT_EQ(f.at(o->lmin, x, y), 0.0f);
    }
  }
}

// Grey rising along x + y: away from the borders the gradient is diagonal and the tangent
// runs across it, (1, −1) / √2.
TEST(OrientCompute, DiagonalRampGivesTangentAcrossTheGradient) {
  // The greys reach (23 + 23) * 5 = 230, so the ramp never hits the top of the range and stays
  // even. With gx = gy all three tensor entries are equal, say F: the root is 2F, a = −2F and b =
  // 2F, which normalises to (1, −1) / √2, with lmin 0 and lmax 2F.
  const int w = 24, h = 24, r = 3;
  field_s f(
      w, h, [](int x, int y) { return test_grey((x + y) * 5); }, r);
  const orient_s* o = f.orient;
  // The margin is the blur radius plus one pixel for the gradient, so no clamped neighbour enters
  // the values checked.
  for (int y = r + 1; y < h - r - 1; ++y) {
    for (int x = r + 1; x < w - r - 1; ++x) {
      float tx = f.at(o->tx, x, y), ty = f.at(o->ty, x, y);
      ASSERT_NEAR(tx, 0.70710678f, 1e-5f) << "x=" << x << " y=" << y;
      ASSERT_NEAR(ty, -0.70710678f, 1e-5f) << "x=" << x << " y=" << y;
      ASSERT_LT(f.at(o->gx, x, y), 0.0f) << "x=" << x << " y=" << y;
      ASSERT_NEAR(f.at(o->lmin, x, y), 0.0f, 1e-9f) << "x=" << x << " y=" << y;
      ASSERT_GT(f.at(o->lmax, x, y), 0.0f) << "x=" << x << " y=" << y;
    }
  }
}

// Column 0's left neighbours are column 0 itself, and row 0's upper neighbours row 0.
TEST(OrientCompute, BorderGradientUsesClampedNeighbours) {
  const int w = 3, h = 3;
  const int v[h][w] = {{10, 200, 30}, {40, 50, 160}, {70, 80, 90}};
  field_s f(
      w, h, [&](int x, int y) { return test_grey(v[y][x]); }, 0);
  // Works in double, so the expected values carry hardly any rounding of their own and the
  // tolerance of 1e-6 covers the float sums under test.
  auto l = [&](int x, int y) { return static_cast<double>(color_luma(test_grey(v[y][x]))); };
  // Column 0, row 1: left column = column 0, right column = column 1.
  double gx01 = (l(0, 0) + l(0, 1) + l(0, 2) - l(1, 0) - l(1, 1) - l(1, 2)) / 6;
  // With the greys in place of the lumas: (10 + 40 + 70 − 200 − 50 − 80) / 6 = −35. The sign is
  // left minus right, so a picture brightening to the right has a negative gx.
  EXPECT_NEAR(f.at(f.orient->gx, 0, 1), gx01, 1e-6);
  // Row 0, column 1: upper row = row 0, lower row = row 1.
  double gy10 = (l(0, 0) + l(1, 0) + l(2, 0) - l(0, 1) - l(1, 1) - l(2, 1)) / 6;
  EXPECT_NEAR(f.at(f.orient->gy, 1, 0), gy10, 1e-6);
  // Corner (2, 2): both sides clamp.
  double gx22 = (l(1, 1) + 2 * l(1, 2) - l(2, 1) - 2 * l(2, 2)) / 6;
  // The row below the corner is row 2 again and the column to its right is column 2 again, so
  // column 2 counts twice in both rows.
  double gy22 = (l(1, 1) + l(2, 1) * 2 - l(1, 2) - l(2, 2) * 2) / 6;
  EXPECT_NEAR(f.at(f.orient->gx, 2, 2), gx22, 1e-6);
  EXPECT_NEAR(f.at(f.orient->gy, 2, 2), gy22, 1e-6);
}

// Every plane, bit for bit, against the formulas written out plainly.
struct reference_field {
  std::vector<float> mag, gx, gy, sxx, syy, sxy, tx, ty, lmin, lmax;
};

// The comparison is exact, so the order of additions and the places where factors are multiplied
// in are part of the formula. Rewriting a line in an equal algebraic form can change the last bit.
reference_field reference_compute(int w, int h, const std::vector<uint32_t>& px, int r) {
  reference_field f;
  size_t n = static_cast<size_t>(w) * h;
  for (auto* p : {&f.mag, &f.gx, &f.gy, &f.sxx, &f.syy, &f.sxy, &f.tx, &f.ty, &f.lmin, &f.lmax})
    p->assign(n, 0.0f);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float gx = 0, gy = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          int sx = std::min(std::max(x + dx, 0), w - 1), sy = std::min(std::max(y + dy, 0), h - 1);
          float l = color_luma(px[sy * w + sx]);
          // Each term is scaled before it is added; dividing the finished sum by 6 would round
          // differently.
          gx += (static_cast<float>(-dx) * l) * 0.16666667f;
          gy += (static_cast<float>(-dy) * l) * 0.16666667f;
        }
      }
      size_t i = static_cast<size_t>(y) * w + x;
      f.gx[i] = gx;
      f.gy[i] = gy;
      f.mag[i] = std::sqrt(gx * gx + gy * gy);
      f.sxx[i] = gx * gx;
      f.syy[i] = gy * gy;
      f.sxy[i] = gy * gx;
    }
  }
  // Only the three products are blurred. The gradient and its magnitude were stored before and
  // keep their unblurred values.
  blur_binomial(w, h, f.sxx.data(), r);
  blur_binomial(w, h, f.syy.data(), r);
  blur_binomial(w, h, f.sxy.data(), r);
  for (size_t i = 0; i < n; ++i) {
    float e = f.sxx[i], ff = f.sxy[i], g = f.syy[i];
    // The eigenvalues of a symmetric 2 × 2 matrix. For gx = 3, gy = 4 without blur: E = 9, F = 12,
    // G = 16, the root is 25, so lmin = 0 and lmax = 25. Then a = −24, b = 32, the length is 40
    // and the tangent (0.8, −0.6), at right angles to the gradient.
    float t = std::sqrt((ff * 4.0f) * ff + (g - e) * (g - e));
    f.lmin[i] = ((g + e) - t) * 0.5f;
    f.lmax[i] = ((g + e) + t) * 0.5f;
    float a = ff * -2.0f, b = t + (g - e);
    float len = std::sqrt(a * a + b * b);
    // The length is 0 in black areas and on pure vertical edges, where dividing would give NaN.
    // Elsewhere the reciprocal is rounded first and then multiplied, which can differ from a
    // direct division in the last bit.
    f.tx[i] = len == 0.0f ? 1.0f : b * (1.0f / len);
    f.ty[i] = len == 0.0f ? 0.0f : a * (1.0f / len);
  }
  return f;
}

struct compute_case {
  int w, h, r;
};

class ComputeMatchesReference : public ::testing::TestWithParam<compute_case> {};

TEST_P(ComputeMatchesReference, EveryPlaneBitForBit) {
  const compute_case c = GetParam();
  std::vector<uint32_t> px(static_cast<size_t>(c.w) * c.h);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) px[y * c.w + x] = test_noise(x, y, 7);
  field_s f(
      c.w, c.h, [&](int x, int y) { return px[y * c.w + x]; }, c.r);
  reference_field ref = reference_compute(c.w, c.h, px, c.r);
  const orient_s* o = f.orient;
  struct {
    const char* name;
    const float* got;
    const std::vector<float>* want;
  } planes[] = {{"mag", o->mag, &ref.mag},    {"gx", o->gx, &ref.gx},
                {"gy", o->gy, &ref.gy},       {"sxx", o->sxx, &ref.sxx},
                {"syy", o->syy, &ref.syy},    {"sxy", o->sxy, &ref.sxy},
                {"tx", o->tx, &ref.tx},       {"ty", o->ty, &ref.ty},
                {"lmin", o->lmin, &ref.lmin}, {"lmax", o->lmax, &ref.lmax}};
  for (const auto& p : planes) {
    for (size_t i = 0; i < ref.mag.size(); ++i) {
      // NaN equals nothing, so a NaN in either plane fails here too.
      ASSERT_EQ(p.got[i], (*p.want)[i]) << p.name << " at x=" << i % c.w << " y=" << i / c.w;
    }
  }
}

// With radius 13 the blur window is 27 pixels wide, more than the 17 rows of that picture, so in
// the middle rows it overhangs both borders at once. Radius 0 is the case without neighbours.
INSTANTIATE_TEST_SUITE_P(Sizes, ComputeMatchesReference,
                         ::testing::Values(compute_case{13, 9, 3}, compute_case{1, 7, 2},
                                           compute_case{31, 17, 13}, compute_case{5, 5, 0}));

// A 3 × 2 record with a distinct value per pixel in each of the four planes read.
class OrientReads : public ::testing::Test {
 protected:
  // The planes are filled by hand and orient_compute is not called, so these tests depend on the
  // reads alone. Pixel (x, y) has the number y * 3 + x, and the offsets 10, 20 and 30 expose a
  // read from the wrong plane.
  void SetUp() override {
    image = test_picture(3, 2, [](int, int) { return 0xFF000000u; });
    orient = orient_new(image);
    for (int i = 0; i < 6; ++i) {
      orient->tx[i] = static_cast<float>(i);
      orient->ty[i] = static_cast<float>(10 + i);
      orient->lmin[i] = static_cast<float>(20 + i);
      orient->lmax[i] = static_cast<float>(30 + i);
    }
  }
  void TearDown() override {
    orient_free(orient);
    image_release(image);
  }
  image_s* image = nullptr;
  orient_s* orient = nullptr;
};

// Each axis clamps on its own: (−100, 1) becomes (0, 1), which is pixel 3, and (50, 50) becomes
// (2, 1), pixel 5.
TEST_F(OrientReads, AtClampsToTheNearestBorderPixel) {
  struct {
    int x, y, pixel;
  } cases[] = {{0, 0, 0}, {2, 1, 5},   {1, 1, 4},  {-1, 0, 0}, {-100, 1, 3},
               {3, 0, 2}, {50, 50, 5}, {1, -7, 1}, {-3, 9, 3}, {2, -1, 2}};
  for (const auto& c : cases) {
    orient_sample_s s = orient_at(orient, c.x, c.y);
    EXPECT_EQ(s.tx, static_cast<float>(c.pixel)) << "x=" << c.x << " y=" << c.y;
    EXPECT_EQ(s.ty, static_cast<float>(10 + c.pixel)) << "x=" << c.x << " y=" << c.y;
    EXPECT_EQ(s.lmin, static_cast<float>(20 + c.pixel)) << "x=" << c.x << " y=" << c.y;
    EXPECT_EQ(s.lmax, static_cast<float>(30 + c.pixel)) << "x=" << c.x << " y=" << c.y;
  }
}

TEST_F(OrientReads, TangentAtAnIntegerPositionIsThatPixelRenormalised) {
  // Pixel 4 is (1, 1). Its vector (3, −4) has length 5, so the result must be (0.6, −0.8).
  orient->tx[4] = 3.0f;
  orient->ty[4] = -4.0f;
  float x = 0, y = 0;
  orient_tangent(orient, 1.0f, 1.0f, &x, &y);
  EXPECT_EQ(x, 0.6f);
  EXPECT_EQ(y, -0.8f);
}

TEST_F(OrientReads, TangentBetweenOppositeTangentsStaysZero) {
  orient->tx[0] = 1.0f;
  orient->ty[0] = 0.0f;
  orient->tx[1] = -1.0f;
  orient->ty[1] = 0.0f;
  // The outputs start at 5 to show that zeros are really written. Halfway between the two pixels
  // the vectors cancel, and the length of 0 must not be divided by. Unlike orient_compute there is
  // no fallback to (1, 0), so a curve that steps by this tangent stays where it is.
  float x = 5, y = 5;
  orient_tangent(orient, 0.5f, 0.0f, &x, &y);
  EXPECT_EQ(x, 0.0f);
  EXPECT_EQ(y, 0.0f);
}

TEST_F(OrientReads, TangentInterpolatesBilinearlyThenNormalises) {
  // tx = i, ty = 10 + i over the 3 × 2 grid: at (0.5, 0.25) tx = 0.5 + 0.75, ty = 10 + that.
  float x = 0, y = 0;
  orient_tangent(orient, 0.5f, 0.25f, &x, &y);
  // Half a column adds 0.5 and a quarter of a row adds 0.25 * 3 = 0.75, since the row below is 3
  // higher: 1.25 in all.
  float vx = 1.25f, vy = 11.25f;
  float n = std::sqrt(vx * vx + vy * vy);
  EXPECT_FLOAT_EQ(x, vx / n);
  EXPECT_FLOAT_EQ(y, vy / n);
}

TEST_F(OrientReads, TangentOutsideThePictureReadsTheBorder) {
  struct {
    float x, y;
    int pixel;
  } cases[] = {{-5.0f, -5.0f, 0}, {100.0f, 0.0f, 2}, {2.0f, 9.5f, 5}, {-0.5f, 7.0f, 3}};
  // The position is clamped before interpolating, so the fraction is 0 and exactly one border
  // pixel counts: (−0.5, 7) reads pixel 3 with no share of another.
  for (const auto& c : cases) {
    float x = 0, y = 0;
    orient_tangent(orient, c.x, c.y, &x, &y);
    float vx = static_cast<float>(c.pixel), vy = static_cast<float>(10 + c.pixel);
    float n = std::sqrt(vx * vx + vy * vy);
    EXPECT_EQ(x, vx / n) << "at (" << c.x << ", " << c.y << ")";
    EXPECT_EQ(y, vy / n) << "at (" << c.x << ", " << c.y << ")";
  }
}

TEST_F(OrientReads, TangentAtANaNPositionReadsPixelZero) {
  float x = 5, y = 5;
  // Converting NaN to an integer is undefined in C++, so the read has to turn it into a valid
  // position first. Pixel 0 holds (0, 10), which normalises to (0, 1).
  orient_tangent(orient, NAN, NAN, &x, &y);
  float n = std::sqrt(0.0f + 10.0f * 10.0f);
  EXPECT_EQ(x, 0.0f / n);
  EXPECT_EQ(y, 10.0f / n);
}

}  // namespace
