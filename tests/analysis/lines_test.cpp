// Flow-guided line drawing: two tones, backgrounds that must stay blank, a drawn line, exact
// arithmetic against a plain rendering, and thread independence.
#include "analysis/lines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "base/task.h"
#include "image/color.h"
#include "image/image.h"
#include "support/compare.h"
#include "support/line_drawing.h"
#include "support/pictures.h"

#include "analysis/blur.h"
#include "analysis/orient.h"

namespace {

// The drawing has just two tones, both opaque. The tests compare whole 32-bit pixels, so a wrong
// alpha fails as surely as a wrong colour.
constexpr uint32_t INK = 0xFF000000u;
constexpr uint32_t PAPER = 0xFFFFFFFFu;

uint32_t scene(int x, int y) { return test_lines_scene(x, y); }

// Copies the pixels while the image is locked, so the vector stays valid after the image is
// released, which draw relies on.
std::vector<uint32_t> pixels_of(image_s* image) {
  const uint32_t* p = image_lock(image);
  std::vector<uint32_t> v(p, p + static_cast<size_t>(image_width(image)) * image_height(image));
  image_unlock(image, false);
  return v;
}

// The field, its passes and the drawing, so that the drawing can be checked on its own.
std::vector<uint32_t> draw(image_s* picture, int etf_passes = 3) {
  orient_s* o = orient_new(picture);
  orient_compute(o, 3, nullptr, nullptr);
  for (int i = 0; i < etf_passes; ++i) orient_etf(o, 5);
  image_s* out = image_line_drawing(picture, o, 5, 8, 8, 2, 0.98f, 0.9999f);
  // The field goes before the drawing is read, so the drawing has to stand without it.
  orient_free(o);
  EXPECT_NE(out, nullptr);
  // ASSERT_NE cannot be used in a function that returns a value. The failure is recorded above and
  // an empty vector goes back, which leaves the callers' pixel loops nothing to index unless they
  // size them themselves.
  if (!out) return {};
  EXPECT_EQ(image_width(out), image_width(picture));
  EXPECT_EQ(image_height(out), image_height(picture));
  std::vector<uint32_t> v = pixels_of(out);
  image_release(out);
  return v;
}

struct blank_case {
  const char* name;
  int w, h;
  uint32_t colour;
};

class BlankPicture : public ::testing::TestWithParam<blank_case> {};

// Uniform: every difference is (1 − 0.98) · Y ≥ 0. Black: every weight is 0, so the response
// is NaN, which is not below 0.
TEST_P(BlankPicture, DrawsOnlyBackground) {
  const blank_case c = GetParam();
  image_s* picture = test_picture(c.w, c.h, [&](int, int) { return c.colour; });
  std::vector<uint32_t> out = draw(picture);
  for (size_t i = 0; i < out.size(); ++i)
    ASSERT_EQ(out[i], PAPER) << c.name << " at x=" << i % c.w << " y=" << i / c.w;
  image_release(picture);
}

// The three black pictures take the NaN route, the others the route of a difference that is not
// negative. One-pixel and one-row pictures make nearly every neighbour a clamped one.
INSTANTIATE_TEST_SUITE_P(Pictures, BlankPicture,
                         ::testing::Values(blank_case{"grey", 37, 21, 0xFF808080u},
                                           blank_case{"white", 20, 20, 0xFFFFFFFFu},
                                           blank_case{"colour", 19, 33, 0xFF2080E0u},
                                           blank_case{"black", 23, 18, 0xFF000000u},
                                           blank_case{"black with alpha 0", 9, 9, 0x00000000u},
                                           blank_case{"one pixel", 1, 1, 0xFF336699u},
                                           blank_case{"one black pixel", 1, 1, 0xFF000000u},
                                           blank_case{"one row", 30, 1, 0xFFC0C0C0u}));

// Pixels for which neither function is nonzero are not checked, since ink may spread a little
// around the line. For the horizontal line at y = 20 these are rows 16 to 19 and 21 to 24.
struct line_case {
  const char* name;
  int w, h;
  test_pixel_fn on_line;  // nonzero where the dark line is
  test_pixel_fn far;      // nonzero where the ground is far enough from the line to stay blank
};

class DarkLine : public ::testing::TestWithParam<line_case> {};

TEST_P(DarkLine, IsDrawnWhereItIsAndNowhereFarFromIt) {
  const line_case& c = GetParam();
  image_s* picture = test_picture(
      c.w, c.h, [&](int x, int y) { return c.on_line(x, y) ? test_grey(30) : test_grey(230); });
  std::vector<uint32_t> out = draw(picture);
  // Line pixels are counted instead of asserted one by one, so that a failure tells how much of
  // the line is missing. Ground pixels stop the test at the first one drawn.
  int on = 0, drawn = 0;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      uint32_t v = out[y * c.w + x];
      if (c.on_line(x, y)) {
        ++on;
        drawn += v == INK;
      }
      if (c.far(x, y)) {
        ASSERT_EQ(v, PAPER) << c.name << ": ground drawn at x=" << x << " y=" << y;
      }
    }
  }
  EXPECT_EQ(drawn, on) << c.name << ": " << drawn << " of " << on << " line pixels drawn";
  image_release(picture);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DarkLine,
    ::testing::Values(
        line_case{"horizontal", 48, 40, [](int, int y) { return y == 20 ? 1 : 0; },
                  [](int, int y) { return std::abs(y - 20) > 4 ? 1 : 0; }},
        line_case{"two pixels thick", 40, 48, [](int, int y) { return y == 23 || y == 24; },
                  [](int, int y) { return y < 18 || y > 29; }},
        // A one-pixel diagonal is too faint after the cross-flow weighting (its pixels are
        // dark, so they weigh little); three pixels along each row are drawn.
        line_case{"diagonal", 48, 48,
                  [](int x, int y) { return std::abs(x - y) <= 1 && x > 8 && x < 40; },
                  [](int x, int y) { return std::abs(x - y) > 6; }}));

// The drawing written out plainly, pixel after pixel, over the same field.
std::vector<uint32_t> reference_drawing(image_s* picture, const orient_s* o, int rc, int rs, int n,
                                        int m, float tau, float threshold) {
  const int w = static_cast<int>(image_width(picture)), h = static_cast<int>(image_height(picture));
  std::vector<float> yl(static_cast<size_t>(w) * h);
  const uint32_t* px = image_lock(picture);
  for (size_t i = 0; i < yl.size(); ++i) yl[i] = color_luma(px[i]);
  image_unlock(picture, false);
  // The blur works in place, so each radius gets its own copy. The unblurred plane is kept because
  // it weights the cross samples below.
  std::vector<float> yc = yl, ys = yl;
  blur_binomial(w, h, yc.data(), rc);
  blur_binomial(w, h, ys.data(), rs);
  // Both kernels have their centre in the middle: ka[n] belongs to the pixel itself and kx[m] to
  // the curve point. The caller owns them and releases them with free.
  float* ka = binomial_kernel(n);
  float* kx = binomial_kernel(m);
  // Clamps the position first, then interpolates. The second column and row are clamped too, so at
  // the right or lower border both reads hit the same pixel and nothing past the plane is touched.
  // The order of the float operations matters, because the result is compared bit for bit.
  auto sample = [&](const std::vector<float>& p, float sx, float sy) {
    sx = std::min(std::max(sx, 0.0f), static_cast<float>(w - 1));
    sy = std::min(std::max(sy, 0.0f), static_cast<float>(h - 1));
    int x0 = static_cast<int>(sx), y0 = static_cast<int>(sy);
    int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
    float fx = sx - x0, fy = sy - y0;
    float top = p[y0 * w + x0] + (p[y0 * w + x1] - p[y0 * w + x0]) * fx;
    float bottom = p[y1 * w + x0] + (p[y1 * w + x1] - p[y1 * w + x0]) * fx;
    return top + (bottom - top) * fy;
  };
  std::vector<uint32_t> out(yl.size());
  // The curve through one pixel: slot n is the pixel, slots above it follow the tangent and slots
  // below it run against it.
  std::vector<float> cpx(2 * n + 1), cpy(2 * n + 1), ctx(2 * n + 1), cty(2 * n + 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float pxf = static_cast<float>(x), pyf = static_cast<float>(y), tx, ty;
      // Each step adds the tangent read at the current point, so the curve bends with the field.
      // With n = 0 this loop still runs once and stores the pixel alone.
      for (int i = n; i <= 2 * n; ++i) {
        orient_tangent(o, pxf, pyf, &tx, &ty);
        cpx[i] = pxf, cpy[i] = pyf, ctx[i] = tx, cty[i] = ty;
        pxf += tx;
        pyf += ty;
      }
      // The centre is already stored, so the backward walk starts one step away. The tangents are
      // stored as read, not reversed; only the position moves against them.
      float t0x, t0y;
      orient_tangent(o, static_cast<float>(x), static_cast<float>(y), &t0x, &t0y);
      pxf = static_cast<float>(x) - t0x;
      pyf = static_cast<float>(y) - t0y;
      for (int i = n - 1; i >= 0; --i) {
        orient_tangent(o, pxf, pyf, &tx, &ty);
        cpx[i] = pxf, cpy[i] = pyf, ctx[i] = tx, cty[i] = ty;
        pxf -= tx;
        pyf -= ty;
      }
      float s = 0, t = 0;
      for (int i = 0; i <= 2 * n; ++i) {
        float a = 0, wsum = 0;
        for (int l = -m; l <= m; ++l) {
          // The offset runs at right angles to the tangent. At point (10, 5) with tangent (1, 0)
          // and m = 2 the samples lie at x = 10 and y = 7, 6, 5, 4, 3.
          float sx = cpx[i] + l * cty[i], sy = cpy[i] - l * ctx[i];
          float v = sample(yl, sx, sy) * kx[l + m];
          a += (sample(yc, sx, sy) - sample(ys, sx, sy) * tau) * v;
          wsum += v;
        }
        // If all samples of one curve point are black, a and wsum are both 0 and the quotient is
        // NaN. That spreads to the whole sum, and the pixel stays background.
        s += (a / wsum) * ka[i];
        t += ka[i];
      }
      float hv = s / t;
      // With threshold 0.9999, hv = -0.001 gives about 0.999 and is ink, while hv = -0.00005 gives
      // about 0.99995 and is not. NaN fails the first comparison.
      bool ink =
          hv < 0 && 1.0 + std::tanh(static_cast<double>(hv)) < static_cast<double>(threshold);
      out[y * w + x] = ink ? INK : PAPER;
    }
  }
  free(ka);
  free(kx);
  return out;
}

class DrawingMatchesReference : public ::testing::TestWithParam<test_drawing_case_s> {};

TEST_P(DrawingMatchesReference, EveryPixel) {
  const test_drawing_case_s c = GetParam();
  image_s* picture = test_picture(c.w, c.h, scene);
  orient_s* o = orient_new(picture);
  orient_compute(o, 3, nullptr, nullptr);
  orient_etf(o, 5);
  // Both drawings use the same finished field, so a difference can only come from the drawing
  // step.
  const std::vector<uint32_t> got = test_draw_lines(picture, o, c);
  ASSERT_FALSE(got.empty()) << "no drawing";
  const std::vector<uint32_t> want =
      reference_drawing(picture, o, c.rc, c.rs, c.n, c.m, c.tau, c.threshold);
  EXPECT_TRUE(test_same_bits(got, want, c.w));
  // Two blank drawings would match as well and prove little, hence the demand for some ink.
  EXPECT_GT(std::count(got.begin(), got.end(), INK), 0) << "the scene must draw some lines";
  orient_free(o);
  image_release(picture);
}

// The last case has n = 0 and m = 0: one sample per pixel, so the weight cancels apart from
// rounding and the plain difference of the blurs decides.
INSTANTIATE_TEST_SUITE_P(Parameters, DrawingMatchesReference,
                         ::testing::Values(test_drawing_case_s{83, 57, 5, 8, 8, 2, 0.98f, 0.9999f},
                                           test_drawing_case_s{40, 70, 1, 3, 3, 1, 0.9f, 0.99f},
                                           test_drawing_case_s{61, 13, 2, 6, 0, 0, 0.98f,
                                                               0.9999f}));

TEST(LineDrawing, SameResultWithOneAndTwoThreads) {
  // The thread count outlives the test, so it is saved here and put back below. Nothing in between
  // may return early, which is why draw only uses EXPECT checks.
  const int threads = task_thread_count();
  // Taller than one batch of bands, so that more than one launch is made.
  image_s* picture = test_picture(90, 530, [](int x, int y) { return scene(x, y % 60); });
  std::vector<uint32_t> results[2];
  for (int t = 1; t <= 2; ++t) {
    task_set_thread_count(t);
    results[t - 1] = draw(picture, 1);
  }
  task_set_thread_count(threads);
  EXPECT_EQ(results[0], results[1]);
  image_release(picture);
}

// Both pictures have 80 pixels, so comparing the pixel counts would not notice the mismatch; width
// and height have to be compared.
TEST(LineDrawing, FieldOfAnotherSizeIsRefused) {
  image_s* a = test_picture(10, 8, scene);
  image_s* b = test_picture(8, 10, scene);
  orient_s* o = orient_new(b);
  orient_compute(o, 3, nullptr, nullptr);
  EXPECT_EQ(image_line_drawing(a, o, 5, 8, 8, 2, 0.98f, 0.9999f), nullptr);
  orient_free(o);
  image_release(a);
  image_release(b);
}

// An empty picture is valid input: the result is a real image of size 0 × 5, unlike the null that
// a field of the wrong size gives.
TEST(LineDrawing, EmptyPictureGivesEmptyDrawing) {
  image_s* picture = image_new(0, 5);
  orient_s* o = orient_new(picture);
  orient_compute(o, 3, nullptr, nullptr);
  image_s* out = image_line_drawing(picture, o, 5, 8, 8, 2, 0.98f, 0.9999f);
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(test_size_is(out, 0, 5));
  image_release(out);
  orient_free(o);
  image_release(picture);
}

}  // namespace
