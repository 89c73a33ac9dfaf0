// The pattern rendered at the picture's own size after growing at a working size: the same
// structures as the enlargement (seen at the working size) with sharper edges, a picture
// reduced along one side only, the frames and the progress on the way, and a picture that
// was not reduced keeps the ordinary result.
#include <cmath>
#include <cstdint>
#include <utility>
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

// The ordinary pattern and the full-size finish of the same run over a side × side picture,
// as the tones of their pixels (empty when a render failed).
struct renders_s {
  std::vector<double> ordinary, full;
};

renders_s render_both(int side, int32_t steps) {
  image_s* picture = noisy_grey(side);
  render_result result = RENDER_FAILED;
  image_s* ordinary = render_pattern(picture, WORKING, grown(steps), nullptr, nullptr, &result);
  image_s* full =
      render_pattern_full(picture, WORKING, grown(steps), {}, 40, nullptr, nullptr, &result);
  image_release(picture);
  renders_s r;
  if (ordinary) r.ordinary = tones(ordinary);
  if (full) r.full = tones(full);
  return r;
}

TEST(RenderFull, KeepsTheWorkingStructuresWithNarrowerEdges) {
  const renders_s r = render_both(FULL, 150);
  ASSERT_EQ(r.ordinary.size(), (size_t)FULL * FULL);
  ASSERT_EQ(r.full.size(), (size_t)FULL * FULL);
  // About 0.97; ellipses left at the working size's radii drift to about 0.91 in the same
  // steps.
  EXPECT_GT(correlation(reduced(r.ordinary), reduced(r.full)), 0.94);
  // Enlarged four times, an edge is about four times as wide; 40 steps at full size bring
  // it down by a third here (by half on a 5 x enlargement of a photo).
  EXPECT_LT(mid_share(r.full), 0.75 * mid_share(r.ordinary));
}

TEST(RenderFull, APictureThatFitsGivesTheOrdinaryPattern) {
  const renders_s r = render_both(96, 20);
  ASSERT_FALSE(r.ordinary.empty());
  EXPECT_EQ(r.full, r.ordinary);
}

// A strip is reduced along its length only: the factor is its longer side's.
TEST(RenderFull, AStripReducedAlongItsLengthIsRefinedToo) {
  image_s* picture = test_picture(6, 600, [](int x, int y) {
    return test_grey(170 + (int)(test_hash((uint32_t)(y * 6 + x)) % 13));
  });
  render_result result = RENDER_FAILED;
  image_s* full = render_pattern_full(picture, 120, grown(10), {}, 3, nullptr, nullptr, &result);
  image_release(picture);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(result, RENDER_OK);
  EXPECT_EQ(image_width(full), 6u);
  EXPECT_EQ(image_height(full), 600u);
  image_release(full);
}

struct heard_s {
  std::vector<std::pair<render_stage, float>> reports;
  std::vector<uint32_t> frame_widths;
};

void hear(void* user, const render_progress_s& progress) {
  static_cast<heard_s*>(user)->reports.push_back({progress.stage, progress.done});
}

bool keep_frame(void* user, image_s* pattern, image_s*, uint32_t) {
  static_cast<heard_s*>(user)->frame_widths.push_back(image_width(pattern));
  return true;
}

// The frames are the working size's; the steps at full size are heard after the others, each
// stage counting its own way to 1.
TEST(RenderFull, FramesStayAtTheWorkingSizeAndTheFullSizeStepsAreHeardLast) {
  image_s* picture = noisy_grey(256);
  heard_s heard;
  const int32_t at[] = {5, 10};
  render_frames_s frames;
  frames.steps = at;
  frames.count = 2;
  frames.frame = keep_frame;
  frames.user = &heard;
  render_result result = RENDER_FAILED;
  image_s* full = render_pattern_full(picture, 64, grown(10), frames, 4, hear, &heard, &result);
  image_release(picture);
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(image_width(full), 256u);
  image_release(full);
  EXPECT_EQ(heard.frame_widths, (std::vector<uint32_t>{64, 64}));
  ASSERT_FALSE(heard.reports.empty());
  EXPECT_EQ(heard.reports.back(), std::make_pair(RENDER_REFINING, 1.0f));
  const render_stage order[] = {RENDER_PREPARING, RENDER_STEPPING, RENDER_REFINING};
  size_t stage = 0;
  float last = 0.0f;
  for (const auto& [what, done] : heard.reports) {
    if (what != order[stage]) {
      ASSERT_LT(stage + 1, std::size(order)) << "a stage after the full-size steps";
      ASSERT_EQ(what, order[++stage]) << "the stages out of order";
      EXPECT_EQ(last, 1.0f) << "the stage before " << what << " ended short of 1";
      last = 0.0f;
    }
    EXPECT_GE(done, last) << "stage " << what << " went back";
    last = done;
  }
  EXPECT_EQ(stage, 2u);
}

}  // namespace
