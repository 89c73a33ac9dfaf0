// The windowless pattern render grows what a window showed after its shape was changed while
// it grew: the session's recipe and changes as the render's options.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd.h"
#include "support/live_session.h"
#include "support/pictures.h"

#include "render/render.h"

TEST(RenderPatternChanges, TheRecordedChangesGrowTheLiveDisplayAgain) {
  image_s* picture = test_picture(56, 40, [](int x, int y) {
    const int dx = x - 28, dy = y - 20;
    // A disc of grey 220, about 12 pixels in radius, lies on a ramp from 30 to 189 that wraps
    // once: x + 3y reaches 172 at the far corner, which gives 12 + 30 = 42.
    return test_grey(dx * dx + dy * dy < 150 ? 220 : (x + 3 * y) % 160 + 30);
  });
  rd_params_s wide;
  wide.size_highlights = 11.0f;
  wide.follow_edges = 0.3f;
  wide.tone_gamma = 1.6f;
  // Starts from wide, so the second change alters only elongation and ratio.
  rd_params_s long_ratio = wide;
  long_ratio.elongation = 3.2f;
  long_ratio.ratio = 2.4f;
  const std::vector<live_event_s> events = {
      {2, false, wide}, {4, true, {}}, {5, false, long_ratio}};
  rd_s* live = live_session(picture, 8, rd_params_s{}, events, 8);
  ASSERT_NE(live, nullptr);
  // The pixels and the options must both be taken before rd_free ends the session.
  const std::vector<uint32_t> shown = live_display_words(live);
  const rd_options_s options = live_replay_options(live);
  rd_free(live);
  ASSERT_EQ(options.restarts, 1);
  // Three events leave two changes: the shape set at step 2 counts only as the one in force when
  // step 4 restarts the growth.
  ASSERT_EQ(options.changes.size(), 2u) << "one at the restart, one after it";

  render_result result = RENDER_FAILED;
  const std::vector<uint32_t> rendered =
      test_take_words(render_pattern(picture, 0, options, nullptr, nullptr, &result));
  EXPECT_EQ(result, RENDER_OK);
  // Stops here on a size mismatch, since the loop indexes both vectors by shown's length.
  ASSERT_EQ(rendered.size(), shown.size());
  size_t differ = 0;
  for (size_t i = 0; i < shown.size(); i++) differ += rendered[i] != shown[i];
  EXPECT_EQ(differ, 0u) << "pixels the render grew otherwise than the live run showed";
  image_release(picture);
}
