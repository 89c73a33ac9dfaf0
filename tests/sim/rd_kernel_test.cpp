// The tile kernel: where the ellipse samples land (turning, truncation, torus wrap), the
// radius per pixel, the rise-or-fall rule, the tile grid, and the stretch after a step.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd_state.h"

#include "analysis/orient.h"

namespace {

// A seeded state whose orientation field is set by hand (one direction everywhere) and
// whose sample set 0 can be collapsed onto one point, so that each mean reads one pixel.
struct kernel_plane {
  image_s* picture = nullptr;
  rd_state_s* s = nullptr;

  kernel_plane(int32_t w, int32_t h, uint32_t seed = 5) {
    std::vector<uint32_t> words((size_t)w * h, 0xFF808080u);
    picture = image_new_copy((uint32_t)w, (uint32_t)h, words.data());
    s = rd_state_new_seeded(w, h, seed);
    s->orient = orient_new(picture);
    set_direction(1.0f, 0.0f);
  }
  ~kernel_plane() {
    rd_state_free(s);
    image_release(picture);
  }
  size_t count() const { return (size_t)s->width * s->height; }
  void set_direction(float dx, float dy) {
    for (size_t i = 0; i < count(); i++) {
      s->orient->tx[i] = dx;
      s->orient->ty[i] = dy;
      s->orient->lmin[i] = 0.0f;
      s->orient->lmax[i] = 0.0f;
    }
  }
  void collapse_samples(float sx, float sy) {
    s->sample_set = 0;
    for (int j = 0; j < 64; j++) {
      s->samples[j][0] = sx;
      s->samples[j][1] = sy;
    }
  }
  // cur[i] = i, so a mean over one repeated pixel names that pixel.
  void number_pixels() {
    for (size_t i = 0; i < count(); i++) s->cur[i] = (float)i;
  }
};

struct sample_case {
  const char* what;
  int32_t x, y;
  float r, c, s;   // radius and direction
  float sx, sy;    // the one sample point
  int32_t px, py;  // the pixel it must read
};

}  // namespace

TEST(RdKernel, EllipseSamplesLandOnTheExpectedPixel) {
  // A 10 × 6 plane: small enough that some cases need more than one wrap.
  const sample_case cases[] = {
      {"-0.5 truncates toward zero to column 0", 0, 0, 1, 1, 0, -0.5f, 0, 0, 0},
      {"-1.5 truncates to -1 and wraps to the last column", 0, 0, 3, 1, 0, -0.5f, 0, 9, 0},
      {"-0.5 along a vertical direction reads row 0", 4, 0, 1, 0, 1, -0.5f, 0, 4, 0},
      {"-1.5 along a vertical direction wraps to the last row", 4, 0, 3, 0, 1, -0.5f, 0, 4, 5},
      {"beyond the right edge reads from the left edge", 9, 2, 3, 1, 0, 1, 0, 2, 2},
      {"beyond the bottom edge reads from the top", 7, 5, 3, 0, 1, 1, 0, 7, 2},
      {"the y axis of a point lies across the direction", 2, 5, 4, 1, 0, 0, 0.5f, 2, 1},
      {"a vertical direction turns the cross axis to -x", 5, 1, 4, 0, 1, 0, 0.5f, 3, 1},
      {"a turned point: (x+2, y+11), wrapped fully on a 6-row plane", 3, 2, 10, 0.6f, 0.8f, 1, 0.5f,
       5, 1},
      {"four plane widths to the left wrap fully", 3, 1, 40, -1, 0, 1, 0, 3, 1},
      {"a zero direction reads the pixel itself", 6, 3, 40, 0, 0, 1, 0.5f, 6, 3},
  };
  kernel_plane plane(10, 6);
  plane.number_pixels();
  for (const sample_case& c : cases) {
    plane.collapse_samples(c.sx, c.sy);
    float mean = rd_ellipse_mean(plane.s, c.x, c.y, c.r, c.c, c.s);
    float expected = (float)(c.py * 10 + c.px);
    EXPECT_EQ(mean, expected) << c.what << ": read pixel (" << (int)mean % 10 << ", "
                              << (int)mean / 10 << "), expected (" << c.px << ", " << c.py << ")";
  }
}

TEST(RdKernel, EllipseMeanIsTheSumOfItsSamplesOverSixtyFour) {
  // Samples summed in entry order in float, then scaled by 1/64.
  kernel_plane plane(50, 50);
  plane.number_pixels();
  plane.s->sample_set = 3;
  float sum = 0.0f;
  for (int j = 0; j < 64; j++) {
    plane.s->samples[192 + j][0] = (float)(j % 8) / 8.0f;
    plane.s->samples[192 + j][1] = 0.0f;
    sum += (float)(20 * 50 + 10 + (j % 8));  // r = 8: columns 10 … 17 of row 20
  }
  EXPECT_EQ(rd_ellipse_mean(plane.s, 10, 20, 8.0f, 1.0f, 0.0f), sum * 0.015625f);
}

TEST(RdKernel, TinyPlanesKeepEverySampleInside) {
  // A 5 × 3 plane with scale 1 samples with radii 20 and 40, many plane sizes away. With
  // cur all 1, any read outside the plane would show in a mean other than exactly 1.
  kernel_plane plane(5, 3);
  for (size_t i = 0; i < plane.count(); i++) plane.s->cur[i] = 1.0f;
  for (int set = 0; set < 8; set++) {
    plane.s->sample_set = set;
    for (int a = 0; a < 16; a++) {
      float c = std::cos(a * 0.3927f), s = std::sin(a * 0.3927f);
      for (float r : {3.0f, 20.0f, 40.0f, 1.0e6f})
        for (int y = 0; y < 3; y++)
          for (int x = 0; x < 5; x++)
            ASSERT_EQ(rd_ellipse_mean(plane.s, x, y, r, c, s), 1.0f)
                << "set " << set << " r " << r << " dir (" << c << ", " << s << ") at (" << x
                << ", " << y << ")";
    }
  }
  // Non-finite inputs read a pixel of the plane too, instead of an undefined conversion.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(rd_ellipse_mean(plane.s, 2, 1, nan, 1, 0), 1.0f);
  EXPECT_EQ(rd_ellipse_mean(plane.s, 2, 1, 20, inf, 0), 1.0f);
  EXPECT_EQ(rd_ellipse_mean(plane.s, 2, 1, 3.0e38f, 1, 1), 1.0f);
  // A whole step on it stays finite.
  plane.set_direction(0.6f, 0.8f);
  rd_state_randomize(plane.s);
  rd_state_step(plane.s);
  for (size_t i = 0; i < plane.count(); i++) ASSERT_TRUE(std::isfinite(plane.s->cur[i]));
}

struct radius_case {
  float scale;
  int32_t r;  // the small radius that must be used; the large one is twice it
};

TEST(RdKernel, PixelRadiusFollowsScaleWithAFloorOfThree) {
  const radius_case cases[] = {
      {0.0f, 3}, {0.1f, 3}, {0.5f, 10}, {1.0f, 20}, {std::numeric_limits<float>::quiet_NaN(), 3},
  };
  // One row, direction (1, 0), every sample at (1, 0): the means read x + r and x + 2r.
  const int32_t x = 10;
  for (const radius_case& c : cases) {
    for (bool small_wins : {true, false}) {
      kernel_plane plane(100, 1);
      plane.collapse_samples(1.0f, 0.0f);
      for (size_t i = 0; i < plane.count(); i++) plane.s->cur[i] = 0.0f;
      plane.s->scale[x] = c.scale;
      plane.s->cur[x + c.r] = 1.0f;
      plane.s->cur[x + 2 * c.r] = small_wins ? 0.5f : 2.0f;
      rd_tile_update(plane.s, 0, 0, 16, 16);
      float expected = small_wins ? 0.04f : -0.04f;
      EXPECT_EQ(plane.s->next[x], expected)
          << "scale " << c.scale << " should sample at r = " << c.r << " and " << 2 * c.r;
    }
  }
}

TEST(RdKernel, PixelRisesOrFallsByDeltaFromItsOwnValue) {
  kernel_plane plane(40, 40);
  rd_state_randomize(plane.s);
  plane.set_direction(0.8f, -0.6f);
  for (int32_t ty = 0; ty < 3; ty++)
    for (int32_t tx = 0; tx < 3; tx++) rd_tile_update(plane.s, 16 * tx, 16 * ty, 16, 16);
  int rises = 0, falls = 0;
  for (size_t i = 0; i < plane.count(); i++) {
    float up = 0.04f + plane.s->cur[i], down = -0.04f + plane.s->cur[i];
    ASSERT_TRUE(plane.s->next[i] == up || plane.s->next[i] == down)
        << "pixel " << i << ": " << plane.s->cur[i] << " became " << plane.s->next[i];
    (plane.s->next[i] == up ? rises : falls)++;
  }
  EXPECT_GT(rises, 0);
  EXPECT_GT(falls, 0);
}

TEST(RdKernel, ZeroDirectionMakesBothMeansEqualAndThePixelFall) {
  for (bool without_field : {false, true}) {
    kernel_plane plane(48, 40);
    rd_state_randomize(plane.s);
    plane.set_direction(0.0f, 0.0f);
    if (without_field) {
      orient_free(plane.s->orient);
      plane.s->orient = nullptr;
    }
    for (int32_t y = 0; y < 40; y += 7)
      for (int32_t x = 0; x < 48; x += 5) {
        // Both means sum 64 copies of the pixel's value: equal to each other bit for bit,
        // and to the value up to the rounding of the sum.
        size_t i = (size_t)y * 48 + x;
        float a = rd_ellipse_mean(plane.s, x, y, 20.0f, 0, 0);
        ASSERT_EQ(a, rd_ellipse_mean(plane.s, x, y, 40.0f, 0, 0)) << "pixel " << i;
        ASSERT_NEAR(a, plane.s->cur[i], 1e-6f) << "pixel " << i;
      }
    for (int32_t ty = 0; ty < 3; ty++)
      for (int32_t tx = 0; tx < 3; tx++) rd_tile_update(plane.s, 16 * tx, 16 * ty, 16, 16);
    for (size_t i = 0; i < plane.count(); i++)
      ASSERT_EQ(plane.s->next[i], -0.04f + plane.s->cur[i])
          << "pixel " << i << (without_field ? " (no field)" : "");
  }
}

TEST(RdKernel, TilesOfA33By17PlaneCoverEveryPixelExactlyOnce) {
  kernel_plane plane(33, 17);
  std::vector<int> writes(plane.count(), 0);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int32_t ty = 0; ty < (17 + 15) / 16; ty++) {
    for (int32_t tx = 0; tx < (33 + 15) / 16; tx++) {
      for (size_t i = 0; i < plane.count(); i++) plane.s->next[i] = nan;
      rd_tile_update(plane.s, 16 * tx, 16 * ty, 16, 16);
      int written = 0;
      for (size_t i = 0; i < plane.count(); i++) {
        if (std::isnan(plane.s->next[i])) continue;
        int32_t x = (int32_t)(i % 33), y = (int32_t)(i / 33);
        EXPECT_TRUE(x / 16 == tx && y / 16 == ty)
            << "tile (" << tx << ", " << ty << ") wrote pixel (" << x << ", " << y << ")";
        writes[i]++;
        written++;
      }
      int expected_w = tx == 2 ? 1 : 16, expected_h = ty == 1 ? 1 : 16;
      EXPECT_EQ(written, expected_w * expected_h) << "tile (" << tx << ", " << ty << ")";
    }
  }
  for (size_t i = 0; i < plane.count(); i++)
    ASSERT_EQ(writes[i], 1) << "pixel (" << i % 33 << ", " << i / 33 << ")";
}

TEST(RdKernel, UniformPictureFallsByDeltaUntilItIsPinnedAtMinusOne) {
  // Both means are equal everywhere, so every pixel falls by delta and the plane spans
  // nothing. Once the values pass −1.01, the stretch's starting hi of −1 makes a span of
  // more than 0.01 and the plane is stretched onto exactly −1, where it then stays.
  std::vector<uint32_t> words(48 * 48, 0xFF808080u);
  image_s* picture = image_new_copy(48, 48, words.data());
  rd_state_s* s = rd_state_new_seeded(48, 48, 9);
  ASSERT_TRUE(rd_state_load_image(s, picture));
  float value = s->cur[0];
  std::vector<uint32_t> pixels(48 * 48);
  for (int step = 1; step <= 45; step++) {
    rd_state_step(s);
    value = -0.04f + value;
    if (!((double)(-1.0f - value) > 0.01)) {
      for (int i = 0; i < 48 * 48; i++)
        ASSERT_EQ(s->cur[i], value) << "step " << step << ", pixel " << i;
    } else {
      value = -1.0f;
      for (int i = 0; i < 48 * 48; i++)
        ASSERT_EQ(s->cur[i], -1.0f) << "step " << step << ", pixel " << i;
    }
    rd_state_to_pixels(s, pixels.data());
    bool black = value <= -1.0f;
    EXPECT_EQ(pixels[100] == 0xFF000000u, black)
        << "step " << step << ", value " << value << ", word 0x" << std::hex << pixels[100];
  }
  EXPECT_EQ(value, -1.0f);
  rd_state_free(s);
  image_release(picture);
}

struct finish_case {
  const char* what;
  std::vector<float> before;
  std::vector<float> after;
};

TEST(RdKernel, StepFinishStretchesOnlyPlanesSpanningMoreThanOneHundredth) {
  const float k = (float)(1.0 / (double)(0.7f - 0.1f));
  const finish_case cases[] = {
      {"span 0.009 stays", {0.2f, 0.205f, 0.209f}, {0.2f, 0.205f, 0.209f}},
      {"equal values stay", {0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}},
      {"a float span of 0.01 stays", {0.0f, 0.01f}, {0.0f, 0.01f}},
      {"span 0.6 stretches to -1 … 1",
       {0.1f, 0.35f, 0.7f},
       {-1.0f, (float)((double)((0.35f - 0.1f) * k) * 2.0 - 1.0),
        (float)((double)((0.7f - 0.1f) * k) * 2.0 - 1.0)}},
      {"values all above 1 stretch from lo = 1", {1.5f, 2.0f}, {0.0f, 1.0f}},
      {"values all below -1 stretch up to hi = -1", {-3.0f, -2.0f}, {-1.0f, 0.0f}},
  };
  for (const finish_case& c : cases) {
    const int32_t n = (int32_t)c.before.size();
    rd_state_s* s = rd_state_new_seeded(n, 1, 1);
    float* old_cur = s->cur;
    float* old_next = s->next;
    for (int32_t i = 0; i < n; i++) s->next[i] = c.before[i];
    rd_step_finish(s);
    EXPECT_EQ(s->cur, old_next) << c.what << ": the planes are exchanged, not copied";
    EXPECT_EQ(s->next, old_cur) << c.what;
    for (int32_t i = 0; i < n; i++) EXPECT_EQ(s->cur[i], c.after[i]) << c.what << ", value " << i;
    rd_state_free(s);
  }
  // An empty plane: lo and hi keep their starting values and nothing is touched.
  rd_state_s* empty = rd_state_new_seeded(0, 0, 1);
  rd_step_finish(empty);
  rd_state_step(empty);
  rd_state_free(empty);
}

TEST(RdKernel, FirstStepAfterLoadingMovesByDeltaThenSpansMinusOneToOne) {
  // A picture with structure: a bright disc on a darker gradient.
  const int32_t w = 70, h = 50;
  std::vector<uint32_t> words((size_t)w * h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint32_t g = (x - 35) * (x - 35) + (y - 25) * (y - 25) < 225 ? 230 : (uint32_t)(x * 2);
      words[(size_t)y * w + x] = 0xFF000000u | g << 16 | g << 8 | g;
    }
  image_s* picture = image_new_copy(w, h, words.data());
  rd_state_s* s = rd_state_new_seeded(w, h, 21);
  ASSERT_TRUE(rd_state_load_image(s, picture));
  s->sample_set = 4;
  for (int32_t ty = 0; ty < (h + 15) / 16; ty++)
    for (int32_t tx = 0; tx < (w + 15) / 16; tx++) rd_tile_update(s, 16 * tx, 16 * ty, 16, 16);
  for (int32_t i = 0; i < w * h; i++)
    ASSERT_TRUE(s->next[i] == 0.04f + s->cur[i] || s->next[i] == -0.04f + s->cur[i])
        << "pixel " << i;
  rd_step_finish(s);
  float lo = 2.0f, hi = -2.0f;
  for (int32_t i = 0; i < w * h; i++) {
    lo = std::fmin(lo, s->cur[i]);
    hi = std::fmax(hi, s->cur[i]);
  }
  EXPECT_EQ(lo, -1.0f);
  EXPECT_NEAR(hi, 1.0f, 1.2e-7f);
  rd_state_free(s);
  image_release(picture);
}

namespace {

// The rule written plainly, with the single wrap, for planes of at least 40 × 40 pixels.
float plain_mean(const rd_state_s* s, int32_t x, int32_t y, float r, float c, float sn) {
  float sum = 0.0f;
  for (int j = 0; j < 64; j++) {
    const float* p = s->samples[64 * s->sample_set + j];
    float u = r * p[0], v = r * p[1];
    float fx = ((float)x + u * c) + (-sn) * v;
    float fy = ((float)y + u * sn) + v * c;
    int32_t px = (int32_t)fx, py = (int32_t)fy;
    if (px < 0) px += s->width;
    if (py < 0) py += s->height;
    if (px >= s->width) px -= s->width;
    if (py >= s->height) py -= s->height;
    sum += s->cur[py * s->width + px];
  }
  return sum * 0.015625f;
}

}  // namespace

TEST(RdKernel, WholeStepMatchesThePlainRuleBitForBit) {
  // Interior pixels, pixels whose ellipses cross an edge, every direction of a real field.
  const int32_t w = 120, h = 90;
  std::vector<uint32_t> words((size_t)w * h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      uint32_t g = ((x / 9 + y / 7) % 2) ? 200 : (uint32_t)(x + y);
      words[(size_t)y * w + x] = 0xFF000000u | g << 16 | (255 - g) << 8 | 77;
    }
  image_s* picture = image_new_copy(w, h, words.data());
  rd_state_s* s = rd_state_new_seeded(w, h, 5);
  ASSERT_TRUE(rd_state_load_image(s, picture));
  orient_etf(s->orient, 3);
  rd_state_randomize(s);
  for (int32_t set = 0; set < 8; set++) {
    s->sample_set = set;
    for (int32_t ty = 0; ty < (h + 15) / 16; ty++)
      for (int32_t tx = 0; tx < (w + 15) / 16; tx++) rd_tile_update(s, 16 * tx, 16 * ty, 16, 16);
    for (int32_t y = 0; y < h; y++)
      for (int32_t x = 0; x < w; x++) {
        const int32_t i = y * w + x;
        float r = 20.0f * s->scale[i];
        if (!(r >= 3.0f)) r = 3.0f;
        orient_sample_s o = orient_at(s->orient, x, y);
        float a = plain_mean(s, x, y, r, o.tx, o.ty);
        float b = plain_mean(s, x, y, r * 2.0f, o.tx, o.ty);
        ASSERT_EQ(rd_ellipse_mean(s, x, y, r, o.tx, o.ty), a)
            << "set " << set << " (" << x << ", " << y << ")";
        float expected = a > b ? 0.04f + s->cur[i] : -0.04f + s->cur[i];
        ASSERT_EQ(s->next[i], expected) << "set " << set << " (" << x << ", " << y << ")";
      }
  }
  rd_state_free(s);
  image_release(picture);
}
