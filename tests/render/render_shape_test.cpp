// Each shape setting seen in the grown pattern on a small picture: a property of the result
// that the setting must move the right way (sizes and gamma the features' size, balance the
// share of one tone, ratio the spacing, elongation and edge following the stripes' alignment
// with the picture's flow, speed how soon the tones settle), and the settings' mapping.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd.h"
#include "support/pictures.h"

#include "render/render.h"
#include "render/render_params.h"
#include "settings/settings.h"

namespace {

constexpr int SIDE = 128;

// Grey around v with a little noise for the pattern to grow from, or (ramp) rising from v
// downward by a quarter, so that the flow runs along the rows.
image_s* grey_picture(int v, bool ramp) {
  return test_picture(SIDE, SIDE, [=](int x, int y) {
    const int noise = (int)(test_hash((uint32_t)(y * SIDE + x)) % 17) - 8;
    return test_grey(ramp ? v + y * 96 / SIDE + noise / 4 : v + noise);
  });
}

struct grown_s {
  std::vector<uint8_t> tones;  // the grey of each pixel
  uint8_t at(int x, int y) const { return tones[(size_t)y * SIDE + x]; }
};

grown_s grow(image_s* picture, const rd_params_s& params, int32_t steps) {
  rd_options_s options;
  options.seeded = true;
  options.seed = 5;
  options.step_limit = steps;
  options.params = params;
  render_result result = RENDER_OK;
  image_s* pattern = render_pattern(picture, 0, options, nullptr, nullptr, &result);
  EXPECT_NE(pattern, nullptr);
  grown_s g;
  for (uint32_t word : test_take_words(pattern)) g.tones.push_back((uint8_t)(word & 0xFF));
  return g;
}

// Changes between dark and light along the rows and along the columns.
struct crossings_s {
  int along_rows = 0, along_columns = 0;
  int total() const { return along_rows + along_columns; }
  // Above 1: the pattern changes faster down the columns than along the rows (stripes lie
  // along the rows).
  double anisotropy() const { return (double)along_columns / (along_rows > 0 ? along_rows : 1); }
};

crossings_s crossings(const grown_s& g) {
  crossings_s c;
  for (int y = 0; y < SIDE; y++)
    for (int x = 1; x < SIDE; x++) c.along_rows += (g.at(x, y) >= 128) != (g.at(x - 1, y) >= 128);
  for (int x = 0; x < SIDE; x++)
    for (int y = 1; y < SIDE; y++)
      c.along_columns += (g.at(x, y) >= 128) != (g.at(x, y - 1) >= 128);
  return c;
}

double light_share(const grown_s& g) {
  size_t light = 0;
  for (uint8_t t : g.tones) light += t >= 128;
  return (double)light / (double)g.tones.size();
}

// Pixels away from both extremes: a pattern still soft between its tones.
double mid_share(const grown_s& g) {
  size_t mid = 0;
  for (uint8_t t : g.tones) mid += t > 32 && t < 224;
  return (double)mid / (double)g.tones.size();
}

rd_params_s with(float rd_params_s::*field, float value) {
  rd_params_s p;
  p.*field = value;
  return p;
}

rd_params_s sized(float rd_params_s::*field, float value) {
  rd_params_s p = with(&rd_params_s::size_highlights, 8.0f);
  p.*field = value;
  return p;
}

rd_params_s swapped_sizes() {
  rd_params_s p;
  p.size_highlights = 0.0f;
  p.size_shadows = 20.0f;
  return p;
}

struct pictures_s {
  image_s* bright = grey_picture(230, false);
  image_s* mid = grey_picture(128, false);
  image_s* dark = grey_picture(25, false);
  image_s* ramp = grey_picture(150, true);  // the flow along the rows
  ~pictures_s() {
    image_release(bright);
    image_release(mid);
    image_release(dark);
    image_release(ramp);
  }
};

struct feature_case {
  const char* what;
  image_s* picture;
  rd_params_s coarse, fine;
};

// The settings that set the features' size: the fine pattern changes tone clearly more often
// than the coarse one on the same picture.
TEST(RenderShape, SizesGammaAndRatioSetTheFeaturesSize) {
  pictures_s pictures;
  const feature_case cases[] = {
      {"size in highlights 20 / 8", pictures.bright, {}, with(&rd_params_s::size_highlights, 8.0f)},
      {"shadows 20 / 0 on a dark picture", pictures.dark, swapped_sizes(), {}},
      {"tone gamma 0.5 / 2 at mid grey", pictures.mid, with(&rd_params_s::tone_gamma, 0.5f),
       with(&rd_params_s::tone_gamma, 2.0f)},
      {"ratio 3 / 1.5", pictures.bright, with(&rd_params_s::ratio, 3.0f),
       with(&rd_params_s::ratio, 1.5f)},
  };
  for (const feature_case& c : cases) {
    const int coarse = crossings(grow(c.picture, c.coarse, 30)).total();
    const int fine = crossings(grow(c.picture, c.fine, 30)).total();
    EXPECT_GT(fine, coarse * 6 / 5) << c.what << ": coarse " << coarse << ", fine " << fine;
  }
}

TEST(RenderShape, BalanceGivesMoreOfOneTone) {
  pictures_s pictures;
  const double even = light_share(grow(pictures.bright, {}, 30));
  const double holes = light_share(grow(pictures.bright, with(&rd_params_s::balance, 0.1f), 30));
  const double spots = light_share(grow(pictures.bright, with(&rd_params_s::balance, -0.1f), 30));
  EXPECT_NEAR(even, 0.5, 0.1);
  EXPECT_LT(holes, 0.3) << "a positive balance makes rising harder: mostly dark";
  EXPECT_GT(spots, 0.7) << "a negative balance makes it easier: mostly light";
}

TEST(RenderShape, SpeedSetsHowSoonTheTonesSettle) {
  pictures_s pictures;
  const grown_s slow = grow(pictures.bright, with(&rd_params_s::delta, 0.004f), 30);
  const grown_s fast = grow(pictures.bright, with(&rd_params_s::delta, 0.1f), 30);
  EXPECT_GT(crossings(slow).total(), 4 * crossings(fast).total()) << "slow: still the noise";
  EXPECT_GT(mid_share(slow), 0.7);
  EXPECT_LT(mid_share(fast), 0.3) << "fast: hard tones already";
}

// On a ramp whose flow runs along the rows, stripes along the flow change tone down the
// columns more than along the rows; round ellipses or random directions do not.
TEST(RenderShape, ElongationAndEdgeFollowingAlignTheStripesWithTheFlow) {
  pictures_s pictures;
  const double along =
      crossings(grow(pictures.ramp, sized(&rd_params_s::elongation, 2.0f), 30)).anisotropy();
  const double round =
      crossings(grow(pictures.ramp, sized(&rd_params_s::elongation, 1.0f), 30)).anisotropy();
  const double long_ =
      crossings(grow(pictures.ramp, sized(&rd_params_s::elongation, 3.5f), 30)).anisotropy();
  const double wander =
      crossings(grow(pictures.ramp, sized(&rd_params_s::follow_edges, 0.0f), 30)).anisotropy();
  EXPECT_GT(along, 1.3);
  EXPECT_LT(round, 1.15);
  EXPECT_GT(long_, 1.5 * along);
  EXPECT_LT(wander, 1.15);
}

// Default settings are the engine's defaults to the bit (so default runs keep their bytes),
// and every other setting reaches its number; settings the step cannot use make no session.
TEST(RenderShape, SettingsBecomeTheEnginesNumbers) {
  const rd_params_s d = render_params_from(settings_defaults()), e{};
  EXPECT_EQ(std::memcmp(&d, &e, sizeof d), 0);
  settings_s s;
  s.size_highlights = 31.0f;
  s.size_shadows = 4.0f;
  s.tone_gamma = 0.7f;
  s.ratio = 2.5f;
  s.balance = -0.05f;
  s.speed = 0.01f;
  s.elongation = 3.0f;
  s.follow_edges = 25.0f;
  const rd_params_s p = render_params_from(s);
  const float want[RD_PARAMS_FIELDS] = {31.0f, 4.0f, 0.7f, 2.5f, -0.05f, 0.01f, 3.0f, 0.25f};
  for (int k = 0; k < RD_PARAMS_FIELDS; k++) EXPECT_EQ(rd_params_get(p, k), want[k]) << k;
  // And back: the settings whose shape it is.
  EXPECT_TRUE(render_params_settings(p, settings_defaults()) == s);

  pictures_s pictures;
  rd_options_s options;
  options.step_limit = 1;
  options.params.ratio = NAN;
  render_result result = RENDER_OK;
  EXPECT_EQ(render_pattern(pictures.mid, 0, options, nullptr, nullptr, &result), nullptr);
  EXPECT_EQ(result, RENDER_FAILED);
}

}  // namespace
