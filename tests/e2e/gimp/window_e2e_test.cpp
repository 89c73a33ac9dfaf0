// plug-in-vornix's window inside GIMP under the test display: Cancel and OK pressed with the
// real pointer, and Filters > Repeat after OK.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/gimp/gimp_e2e.h"

namespace {

// One GIMP session under the test display for the suite: chelsea.jpg is saved as loaded, the
// procedure is called interactively twice, Cancel pressed in the first window and OK in the
// second, the picture saved after each, and then Filters > Repeat is run on a copy of the
// picture as loaded.
class GimpWindow : public gimp_window_suite<GimpWindow> {
 protected:
  static void SetUpTestSuite() {
    run(
        [](const std::string& dir) {
          std::ostringstream script;
          script << SCRIPT_HELPERS
                 << "(define chelsea (vx-load \"" VORNIX_SAMPLES_DIR "/chelsea.jpg\"))\n"
                 << "(define original (vx-copy chelsea))\n"
                 << "(vx-save chelsea \"" << dir << "before.png\")\n"
                 << "(vx-call \"cancel\" RUN-INTERACTIVE chelsea 0 0 0 0)\n"
                 << "(vx-save chelsea \"" << dir << "after-cancel.png\")\n"
                 << "(vx-call \"ok\" RUN-INTERACTIVE chelsea 0 0 0 0)\n"
                 << "(vx-save chelsea \"" << dir << "after-ok.png\")\n"
                 << "(vx-call \"repeat\" RUN-WITH-LAST-VALS original 0 0 0 0)\n"
                 << "(vx-save original \"" << dir << "repeat.png\")\n"
                 << "(gimp-quit 0)\n";
          return script.str();
        },
        {FILTER_CANCEL_X, FILTER_OK_X}, "GIMP window runs");
  }
};

TEST_F(GimpWindow, CancelLeavesTheLayerByteForByteAsItWas) {
  EXPECT_EQ(result("cancel"), "ok") << "GIMP takes a cancel for no error";
  EXPECT_EQ(first_difference(load("after-cancel.png"), load("before.png")), "");
}

TEST_F(GimpWindow, OkWritesThePatternOverTheLayerAtItsSize) {
  EXPECT_EQ(result("ok"), "ok");
  test_rgba_s before = load("before.png"), after = load("after-ok.png");
  ASSERT_TRUE(same_size(before, after)) << "the layer keeps its size";
  EXPECT_NE(first_difference(after, before), "") << "OK left the layer as it was";
  for (size_t i = 0; i < after.rgba.size(); i += 4)
    ASSERT_TRUE(after.rgba[i] == after.rgba[i + 1] && after.rgba[i] == after.rgba[i + 2])
        << "the pattern is grey; pixel " << i / 4 << " is not";
}

TEST_F(GimpWindow, RepeatAfterOkGrowsAFreshPatternWithoutTheWindow) {
  EXPECT_EQ(result("repeat"), "ok");
  test_rgba_s before = load("before.png"), repeated = load("repeat.png");
  ASSERT_TRUE(same_size(repeated, before));
  EXPECT_NE(first_difference(repeated, before), "") << "the repeat left the layer as it was";
  EXPECT_NE(first_difference(repeated, load("after-ok.png")), "")
      << "the repeat's pattern has a fresh seed";
}

}  // namespace
