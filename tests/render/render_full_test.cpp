// The pattern rendered at the picture's own size after growing at a working size: the same
// structures as today's enlargement (seen at the working size) with sharper edges, and a
// picture that was not reduced keeps the ordinary result.
#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd.h"
#include "support/pictures.h"

#include "render/render.h"

namespace {

constexpr int FULL = 512;
constexpr uint32_t WORKING = 128;  // four full pixels to a working one

image_s* noisy_grey(int side) {
  return test_picture(side, side, [=](int x, int y) {
    return test_grey(180 + (int)(test_hash((uint32_t)(y * side + x)) % 17) - 8);
  });
}

rd_options_s grown(int32_t steps) {
  rd_options_s options;
  options.seeded = true;
  options.seed = 5;
  options.step_limit = steps;
  options.params.size_highlights = 8.0f;  // several features across the working copy
  return options;
}

std::vector<double> tones(image_s* pattern) {
  std::vector<double> t;
  for (uint32_t word : test_take_words(pattern)) t.push_back((double)(word & 0xFF));
  return t;
}

// Means of the 4 × 4 blocks: what the full-size render shows at the working size.
std::vector<double> reduced(const std::vector<double>& t) {
  const int f = FULL / (int)WORKING;
  std::vector<double> out(WORKING * WORKING, 0.0);
  for (int y = 0; y < FULL; y++)
    for (int x = 0; x < FULL; x++)
      out[(size_t)(y / f) * WORKING + (size_t)(x / f)] += t[(size_t)y * FULL + x] / (f * f);
  return out;
}

double correlation(const std::vector<double>& a, const std::vector<double>& b) {
  double ma = 0, mb = 0;
  for (size_t i = 0; i < a.size(); i++) ma += a[i], mb += b[i];
  ma /= (double)a.size();
  mb /= (double)b.size();
  double ab = 0, aa = 0, bb = 0;
  for (size_t i = 0; i < a.size(); i++) {
    ab += (a[i] - ma) * (b[i] - mb);
    aa += (a[i] - ma) * (a[i] - ma);
    bb += (b[i] - mb) * (b[i] - mb);
  }
  return ab / std::sqrt(aa * bb);
}

// Pixels away from both tones: how wide the edges are.
double mid_share(const std::vector<double>& t) {
  size_t mid = 0;
  for (double v : t) mid += v > 32 && v < 224;
  return (double)mid / (double)t.size();
}

TEST(RenderFull, KeepsTheWorkingStructuresWithNarrowerEdges) {
  image_s* picture = noisy_grey(FULL);
  render_result result = RENDER_OK;
  image_s* enlarged = render_pattern(picture, WORKING, grown(150), nullptr, nullptr, &result);
  image_s* full = render_pattern_full(picture, WORKING, grown(150), 40, nullptr, nullptr, &result);
  image_release(picture);
  ASSERT_NE(enlarged, nullptr);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(image_width(full), (uint32_t)FULL);
  ASSERT_EQ(image_height(full), (uint32_t)FULL);
  const std::vector<double> soft = tones(enlarged), sharp = tones(full);
  EXPECT_GT(correlation(reduced(soft), reduced(sharp)), 0.9);
  // Enlarged four times, an edge is about four times as wide; 40 steps at full size bring
  // it down by a third here (by half on a 5 x enlargement of a photo).
  EXPECT_LT(mid_share(sharp), 0.75 * mid_share(soft));
}

TEST(RenderFull, APictureThatFitsGivesTheOrdinaryPattern) {
  image_s* picture = noisy_grey(96);
  render_result result = RENDER_OK;
  image_s* plain = render_pattern(picture, WORKING, grown(20), nullptr, nullptr, &result);
  image_s* full = render_pattern_full(picture, WORKING, grown(20), 40, nullptr, nullptr, &result);
  image_release(picture);
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(test_take_words(plain), test_take_words(full));
}

}  // namespace
