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
class GimpWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || !have_program("xdotool")) return;
    gimp = std::make_unique<gimp_profile_s>();
    if (gimp->folder.path.empty() || gimp->install_status != 0) return;
    dir = gimp->folder.path.string() + "/";
    std::ofstream(dir + "window.scm")
        << SCRIPT_HELPERS << "(define chelsea (vx-load \"" VORNIX_SAMPLES_DIR "/chelsea.jpg\"))\n"
        << "(define original (vx-copy chelsea))\n"
        << "(vx-save chelsea \"" << dir << "before.png\")\n"
        << "(vx-call \"cancel\" RUN-INTERACTIVE chelsea 0 0 0 0)\n"
        << "(vx-save chelsea \"" << dir << "after-cancel.png\")\n"
        << "(vx-call \"ok\" RUN-INTERACTIVE chelsea 0 0 0 0)\n"
        << "(vx-save chelsea \"" << dir << "after-ok.png\")\n"
        << "(vx-call \"repeat\" RUN-WITH-LAST-VALS original 0 0 0 0)\n"
        << "(vx-save original \"" << dir << "repeat.png\")\n"
        << "(gimp-quit 0)\n";
    const auto start = std::chrono::steady_clock::now();
    status = run_gimp_clicking(*gimp, dir + "window.scm", dir + "gimp.out",
                               {FILTER_CANCEL_X, FILTER_OK_X});
    std::printf("GIMP window runs: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    output = test_read_file(dir + "gimp.out");
  }
  static void TearDownTestSuite() { gimp.reset(); }

  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_FALSE(gimp->folder.path.empty()) << gimp->folder.error;
    ASSERT_EQ(gimp->install_status, 0) << gimp->install_output;
    ASSERT_EQ(status, 0) << "gimp-console's exit status (-3: a window never showed): " << output;
  }

  static std::string result(const std::string& name) {
    const std::map<std::string, std::string> results = reported(output);
    return results.count(name) ? results.at(name) : "(not reported; GIMP said: " + output + ")";
  }
  static test_rgba_s load(const char* name) { return test_load_rgba(dir + name); }

  static std::unique_ptr<gimp_profile_s> gimp;
  static std::string dir, output;
  static int status;
};

std::unique_ptr<gimp_profile_s> GimpWindow::gimp;
std::string GimpWindow::dir, GimpWindow::output;
int GimpWindow::status = -5;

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
