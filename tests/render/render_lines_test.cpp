// The windowless line drawing: the same pixels as its steps taken one by one, its progress
// (the field's own reports and the whole render's), a callback that throws, and the same
// bits on every vector level.
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "image/image.h"
#include "support/compare.h"
#include "support/line_drawing.h"
#include "support/pictures.h"
#include "support/simd_guard.h"

#include "analysis/lines.h"
#include "analysis/orient.h"
#include "render/render.h"
#include "settings/settings.h"

namespace {

// The picture's words, leaving the caller's reference.
std::vector<uint32_t> pixels_of(image_s* image) { return test_take_words(image_retain(image)); }

// The render's steps taken one by one: field radius 3, three passes radius 5, the drawing
// (blur radii inner and outer, tau).
std::vector<uint32_t> steps_of(image_s* picture, int inner = 5, int outer = 8, float tau = 0.98f) {
  orient_s* o = orient_new(picture);
  orient_compute(o, 3, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) orient_etf(o, 5);
  std::vector<uint32_t> words =
      test_take_words(image_line_drawing(picture, o, inner, outer, 8, 2, tau, 0.9999f));
  orient_free(o);
  return words;
}

struct heard_s {
  std::vector<float> field;    // the field's own reports
  std::vector<float> overall;  // every report's share of the whole
  int throw_at = 0;            // the report that throws (1 the first), or none
  int calls = 0;
};

void hear(void* user, const render_progress_s& progress) {
  auto* h = static_cast<heard_s*>(user);
  if (++h->calls == h->throw_at) throw std::runtime_error("cancelled by the progress callback");
  if (progress.stage == RENDER_FIELD) h->field.push_back(progress.done);
  h->overall.push_back(progress.overall);
}

TEST(RenderLines, EqualsTheStepsAndReportsProgress) {
  image_s* picture = test_picture(64, 150, test_lines_scene);
  heard_s heard;
  image_s* out = render_lines(picture, hear, &heard);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(pixels_of(out), steps_of(picture));
  const std::vector<float> field_expected = {0.0f, 0.333f, 0.666f, 1.0f};
  EXPECT_EQ(heard.field, field_expected);
  ASSERT_GE(heard.overall.size(), 2u);
  EXPECT_EQ(heard.overall.front(), 0.0f);
  EXPECT_EQ(heard.overall.back(), 1.0f);
  for (size_t i = 1; i < heard.overall.size(); ++i)
    EXPECT_GE(heard.overall[i], heard.overall[i - 1])
        << "overall progress went back at report " << i;
  image_release(out);
  image_release(picture);
}

// Weight sets both blurs (the outer 1.6 times the inner, rounded) and detail the outer one's
// weight; the defaults are the plain render.
TEST(RenderLines, WeightAndDetailSetTheDrawingsBlurs) {
  image_s* picture = test_picture(64, 150, test_lines_scene);
  const struct {
    int weight;
    float detail;
    int inner, outer;
  } cases[] = {{5, 0.98f, 5, 8}, {2, 0.98f, 2, 3}, {8, 0.98f, 8, 13}, {5, 0.995f, 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.weight);
    settings_s s = settings_defaults();
    s.line_weight = c.weight;
    s.detail = c.detail;
    EXPECT_EQ(test_take_words(render_lines_with(picture, s, nullptr, nullptr)),
              steps_of(picture, c.inner, c.outer, c.detail));
  }
  EXPECT_NE(steps_of(picture, 2, 3), steps_of(picture));
  image_release(picture);
}

TEST(RenderLines, NullCallbackAndNullPicture) {
  EXPECT_EQ(render_lines(nullptr, nullptr, nullptr), nullptr);
  image_s* picture = test_picture(5, 4, test_lines_scene);
  image_s* out = render_lines(picture, nullptr, nullptr);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(image_width(out), 5u);
  EXPECT_EQ(picture->refs, 1) << "the render borrows the picture";
  image_release(out);
  image_release(picture);
}

// The exception reaches the caller at every report, and the field, the buffers and the
// unfinished drawing go back on the way (the sanitized build checks for leaks); the picture
// is left as it was, with only the caller's reference.
TEST(RenderLines, AnExceptionFromTheProgressCallbackPassesThrough) {
  image_s* picture = test_picture(64, 150, test_lines_scene);
  const std::vector<uint32_t> before = pixels_of(picture);
  heard_s all;
  image_release(render_lines(picture, hear, &all));
  for (int n = 1; n <= all.calls; ++n) {
    SCOPED_TRACE(testing::Message() << "report " << n);
    heard_s heard;
    heard.throw_at = n;
    EXPECT_THROW(render_lines(picture, hear, &heard), std::runtime_error);
    EXPECT_EQ(heard.calls, n);
  }
  EXPECT_EQ(pixels_of(picture), before);
  EXPECT_EQ(picture->refs, 1);
  image_release(picture);
}

// The whole render: field, passes, and drawing.
TEST(RenderLines, IsTheSameOnEveryLevel) {
  simd_guard_s guard;
  image_s* picture = test_picture(97, 61, test_lines_scene);
  simd_force(SIMD_SCALAR);
  const std::vector<uint32_t> want = test_take_words(render_lines(picture, nullptr, nullptr));
  size_t ink = 0;
  for (uint32_t v : want) ink += v == 0xFF000000u;
  EXPECT_GT(ink, 0u) << "the scene must draw some lines";
  for (int level = SIMD_SSE41; level <= simd_best(); ++level) {
    simd_force(static_cast<simd_level>(level));
    EXPECT_TRUE(test_same_bits(test_take_words(render_lines(picture, nullptr, nullptr)), want, 97))
        << simd_name(static_cast<simd_level>(level));
  }
  image_release(picture);
}

}  // namespace
