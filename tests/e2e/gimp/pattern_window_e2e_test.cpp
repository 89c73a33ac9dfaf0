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
class GimpPatternWindow : public gimp_window_suite<GimpPatternWindow> {
 protected:
  static void SetUpTestSuite() {
    run(
        [](const std::string& dir) {
          std::string gradient = pattern_default_words();
          const std::string two = " 0 '(0 0 0) '(255 255 255) \"\" ";
          gradient.replace(gradient.find(two), two.size(),
                           " 1 '(0 0 0) '(255 255 255) \"0:#102040,0.5:#ff8000,1:#ffffe0\" ");
          auto call = [](const char* name, const char* mode, const char* image,
                         const std::string& values) {
            return std::string("(vx-report \"") + name +
                   "\" (vx-try (lambda () (plug-in-vornix-pattern " + mode + " " + image +
                   " (vx-layer " + image + ") " + values + "))))\n";
          };
          std::ostringstream script;
          script << SCRIPT_HELPERS
                 << "(define chelsea (vx-load \"" VORNIX_SAMPLES_DIR "/chelsea.jpg\"))\n"
                 << "(define original (vx-copy chelsea))\n(define scripted (vx-copy chelsea))\n"
                 << "(vx-save chelsea \"" << dir << "before.png\")\n"
                 << call("scripted", "RUN-NONINTERACTIVE", "scripted", "\"\" 20 7 0" + gradient)
                 << call("ok", "RUN-INTERACTIVE", "chelsea", "\"\" 1 1 1" + pattern_default_words())
                 << "(vx-save chelsea \"" << dir << "after-ok.png\")\n"
                 << call("repeat", "RUN-WITH-LAST-VALS", "original",
                         "\"\" 1 1 1" + pattern_default_words())
                 << "(vx-save original \"" << dir << "repeat.png\")\n(gimp-quit 0)\n";
          return script.str();
        },
        {FILTER_OK_X}, "GIMP pattern window run");
  }
};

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
