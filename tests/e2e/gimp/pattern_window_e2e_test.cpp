// plug-in-vornix-pattern's window inside GIMP under the test display: it opens with the last
// call's settings, OK writes the coloured pattern on screen, and Filters > Repeat then grows
// that same picture again without the window.
#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "e2e/gimp/gimp_e2e.h"

namespace {

// One GIMP session: a scripted call with a gradient sets the last values, the window opens on
// chelsea.jpg and OK is pressed, and the repeat runs on a copy of the picture as loaded.
class GimpPatternWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!std::getenv("DISPLAY") || !have_program("xdotool")) return;
    gimp = std::make_unique<gimp_profile_s>();
    if (gimp->folder.path.empty() || gimp->install_status != 0) return;
    dir = gimp->folder.path.string() + "/";
    std::string settings = pattern_default_words();
    const std::string two = " 0 '(0 0 0) '(255 255 255) \"\" ";
    settings.replace(settings.find(two), two.size(),
                     " 1 '(0 0 0) '(255 255 255) \"0:#102040,0.5:#ff8000,1:#ffffe0\" ");
    std::ofstream(dir + "window.scm")
        << SCRIPT_HELPERS << "(define chelsea (vx-load \"" VORNIX_SAMPLES_DIR "/chelsea.jpg\"))\n"
        << "(define original (vx-copy chelsea))\n"
        << "(define scripted (vx-copy chelsea))\n"
        << "(vx-save chelsea \"" << dir << "before.png\")\n"
        << "(vx-report \"scripted\" (vx-try (lambda () (plug-in-vornix-pattern RUN-NONINTERACTIVE "
           "scripted (vx-layer scripted) \"\" 20 7 0"
        << settings << "))))\n"
        << "(vx-report \"ok\" (vx-try (lambda () (plug-in-vornix-pattern RUN-INTERACTIVE chelsea "
           "(vx-layer chelsea) \"\" 1 1 1"
        << pattern_default_words() << "))))\n"
        << "(vx-save chelsea \"" << dir << "after-ok.png\")\n"
        << "(vx-report \"repeat\" (vx-try (lambda () (plug-in-vornix-pattern RUN-WITH-LAST-VALS "
           "original (vx-layer original) \"\" 1 1 1"
        << pattern_default_words() << "))))\n"
        << "(vx-save original \"" << dir << "repeat.png\")\n"
        << "(gimp-quit 0)\n";
    const auto start = std::chrono::steady_clock::now();
    status = run_gimp_clicking(*gimp, dir + "window.scm", dir + "gimp.out", {FILTER_OK_X});
    std::printf("GIMP pattern window run: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    output = test_read_file(dir + "gimp.out");
  }
  static void TearDownTestSuite() { gimp.reset(); }

  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_FALSE(gimp->folder.path.empty()) << gimp->folder.error;
    ASSERT_EQ(gimp->install_status, 0) << gimp->install_output;
    ASSERT_EQ(status, 0) << "gimp-console's exit status (-3: the window never showed): " << output;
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

std::unique_ptr<gimp_profile_s> GimpPatternWindow::gimp;
std::string GimpPatternWindow::dir, GimpPatternWindow::output;
int GimpPatternWindow::status = -5;

TEST_F(GimpPatternWindow, TheWindowOpensWithTheLastSettingsAndOkWritesTheirColours) {
  EXPECT_EQ(result("scripted"), "ok");
  EXPECT_EQ(result("ok"), "ok");
  test_rgba_s before = load("before.png"), after = load("after-ok.png");
  ASSERT_TRUE(same_size(before, after)) << "the layer keeps its size";
  // The gradient runs from dark blue through orange: a grey pattern has neither.
  bool coloured = false;
  for (size_t i = 0; i < after.rgba.size() && !coloured; i += 4)
    coloured = after.rgba[i] != after.rgba[i + 1] || after.rgba[i + 1] != after.rgba[i + 2];
  EXPECT_TRUE(coloured) << "the window did not open with the gradient of the last call";
  EXPECT_NE(first_difference(after, before), "");
}

TEST_F(GimpPatternWindow, RepeatAfterOkGrowsThePictureOkWroteByteForByte) {
  EXPECT_EQ(result("repeat"), "ok");
  EXPECT_EQ(first_difference(load("repeat.png"), load("after-ok.png")), "");
}

}  // namespace
