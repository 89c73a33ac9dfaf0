// The plug-in's runs without GIMP: which values are refused and how the refusal reads, the
// seed's two meanings, the results' size and kind, what a failed run gives back, the stages
// the progress bar hears, and the window run without a display.
#include "gimp/gimp_job.h"

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "platform/window.h"
#include "support/compare.h"
#include "support/pictures.h"

namespace {

// Diagonal bands of changing brightness: edges for the flow to follow.
image_s* bands(int w, int h) {
  // The division by 6 makes the bands six pixels wide along a row, and the 2 * y shifts them two
  // pixels per row. At (6, 0) the quotient is 1, odd, so the pixel is 210; at (12, 0) it is 2,
  // even, so the pixel is 40 + 12 = 52. Dark bands stay between 40 and 89.
  return test_picture(
      w, h, [](int x, int y) { return test_grey((x + 2 * y) / 6 % 2 ? 210 : 40 + x % 50); });
}

// The arguments go in the order mode, steps, seed, max_side, and the case tables below are read in
// that order.
gimp_job_values_s values_of(int32_t mode, int32_t steps, int32_t seed, int32_t max_side) {
  gimp_job_values_s v;
  v.mode = mode;
  v.steps = steps;
  v.seed = seed;
  v.max_side = max_side;
  return v;
}

// Renders one run without a progress hook and returns its pixels. The result must be w by h
// whatever max_side asks for, so a reduced run has to be enlarged back to pass here.
std::vector<uint32_t> render_words(const gimp_job_values_s& values, int w = 80, int h = 50) {
  image_s* picture = bands(w, h);
  gimp_job_outcome_s outcome = gimp_job_render(picture, values, nullptr, nullptr);
  EXPECT_EQ(picture->refs, 1) << "the run borrows the picture";
  image_release(picture);
  // EXPECT and not ASSERT, because a fatal gtest assertion cannot stand in a function that returns
  // a value.
  EXPECT_EQ(outcome.status, GIMP_JOB_DONE) << outcome.message;
  EXPECT_TRUE(test_size_is(outcome.picture, uint32_t(w), uint32_t(h)));
  return test_take_words(outcome.picture);
}

// A row puts a single value out of its range and keeps the other three valid, so the expected
// message can only come from that value.
TEST(GimpJob, OutOfRangeValuesAreRefusedNamingTheValueAndItsRange) {
  struct refused_s {
    gimp_job_values_s values;
    const char* message;
  } cases[] = {
      {values_of(2, 200, -1, 1024), "mode must be 0 (the pattern) or 1 (the line drawing), not 2"},
      {values_of(-1, 200, -1, 1024),
       "mode must be 0 (the pattern) or 1 (the line drawing), not -1"},
      {values_of(0, 0, -1, 1024), "steps must be 1 to 1000000000, not 0"},
      {values_of(0, 1000000001, -1, 1024), "steps must be 1 to 1000000000, not 1000000001"},
      {values_of(1, -5, -1, 1024), "steps must be 1 to 1000000000, not -5"},
      {values_of(0, 200, -2, 1024),
       "seed must be -1 (a fresh random pattern) or 0 to 2147483647, not -2"},
      {values_of(0, 200, -1, -1),
       "max-side must be 0 (the full size) or a number of pixels up to 2147483647, not -1"},
  };
  for (const refused_s& c : cases) {
    std::string why;
    EXPECT_FALSE(gimp_job_check(c.values, &why)) << c.message;
    EXPECT_EQ(why, c.message);

    // The same values go through the run itself, which must refuse with the very words of the
    // check and hand back no picture to release.
    image_s* picture = bands(20, 10);
    gimp_job_outcome_s outcome = gimp_job_render(picture, c.values, nullptr, nullptr);
    EXPECT_EQ(outcome.status, GIMP_JOB_BAD_VALUE) << c.message;
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.picture, nullptr);
    EXPECT_EQ(picture->refs, 1) << "the refused run leaves the caller's reference alone";
    image_release(picture);
  }
}

// Covers both ends: steps 1 and 1000000000, seed -1, 0 and 2147483647, max_side 0 and 2147483647,
// and a default-constructed set. The values are only checked, not rendered, so the billion steps
// cost nothing.
TEST(GimpJob, TheEdgesOfEveryRangeAreAccepted) {
  for (const gimp_job_values_s& v :
       {values_of(0, 1, -1, 0), values_of(1, 1000000000, 2147483647, 2147483647),
        values_of(0, 200, 0, 1024), gimp_job_values_s{}}) {
    std::string why;
    EXPECT_TRUE(gimp_job_check(v, &why)) << why;
  }
}

TEST(GimpJob, SeedZeroAndUpRepeatThePatternMinusOneDoesNot) {
  // A reduced run (80 × 50 at 40 × 25), enlarged back, as `vornix grow --max-side 40`.
  EXPECT_EQ(render_words(values_of(0, 3, 0, 40)), render_words(values_of(0, 3, 0, 40)))
      << "seed 0 is a seed like any other";
  EXPECT_EQ(render_words(values_of(0, 3, 2147483647, 40)),
            render_words(values_of(0, 3, 2147483647, 40)));
  // A run that ignored its seed would pass the two equalities above; this line is what catches it.
  EXPECT_NE(render_words(values_of(0, 3, 0, 40)), render_words(values_of(0, 3, 1, 40)));
  EXPECT_NE(render_words(values_of(0, 3, -1, 40)), render_words(values_of(0, 3, -1, 40)))
      << "-1 gives a fresh pattern every run";
}

TEST(GimpJob, ThePatternIsOpaqueGreyAndTheDrawingTwoTone) {
  for (const uint32_t c : render_words(values_of(0, 3, 5, 0))) {
    // The lowest byte is taken as the grey and rebuilt into the other two colour bytes under a
    // full alpha: 0x80 must come from the word 0xFF808080.
    const uint32_t v = c & 0xFF;
    ASSERT_EQ(c, 0xFF000000u | v << 16 | v << 8 | v) << "pattern pixel " << std::hex << c;
  }
  // The drawing ignores steps, seed and max-side: full size whatever max-side says.
  for (const uint32_t c : render_words(values_of(1, 7, 3, 10)))
    ASSERT_TRUE(c == 0xFF000000u || c == 0xFFFFFFFFu) << "drawing pixel " << std::hex << c;
}

// Scaling by 10 / 1000 turns the height of 3 into 0.03, so the short side has to be held at one
// pixel for the run to have anything to grow on.
TEST(GimpJob, AMaxSideBelowAThinSideStillGrowsThePattern) {
  // 1000 × 3 fitted to 10 pixels works at 10 × 1 and comes back at the layer's size.
  std::vector<uint32_t> words = render_words(values_of(0, 2, 1, 10), 1000, 3);
  EXPECT_EQ(words.size(), 3000u);
}

// Filled by hear() through its user pointer. stages and last grow together, so entry i of one
// belongs to entry i of the other.
struct heard_s {
  std::vector<std::string> stages;  // each stage once, in the order first heard
  std::vector<float> last;          // the last fraction heard in each
  bool backwards = false;           // a fraction lower than the one before in its stage
};

// What GIMP's bar shows for each report, in the words the job gives it.
void hear(void* user, const render_progress_s& progress) {
  auto* h = static_cast<heard_s*>(user);
  const char* what = nullptr;
  float done = 0.0f;
  gimp_job_progress_words(progress, &what, &done);
  // Compares the text, not the pointer, and only with the latest stage. A stage that came back
  // after another would be listed twice and fail the comparison with the expected list. The
  // empty() test must come first, as back() needs an element.
  if (h->stages.empty() || h->stages.back() != what) {
    // A new stage starts its own count, so a drop from 1.0 to 0.0 between two stages does not set
    // backwards.
    h->stages.push_back(what);
    h->last.push_back(done);
    return;
  }
  // An equal fraction may be reported again; only a lower one counts as going back.
  if (done < h->last.back()) h->backwards = true;
  h->last.back() = done;
}

TEST(GimpJob, TheProgressBarHearsEachStageInOrderToItsEnd) {
  struct stages_case_s {
    gimp_job_values_s values;
    std::vector<std::string> stages;
  } cases[] = {
      {values_of(0, 4, 9, 0), {"Preparing the picture", "Growing the pattern"}},
      {values_of(1, 4, 9, 0), {"Drawing lines"}},
  };
  for (const stages_case_s& c : cases) {
    heard_s heard;
    image_s* picture = bands(64, 48);
    gimp_job_outcome_s outcome = gimp_job_render(picture, c.values, hear, &heard);
    image_release(picture);
    ASSERT_EQ(outcome.status, GIMP_JOB_DONE) << outcome.message;
    // The caller owns the finished picture and has to release it as well as its own.
    image_release(outcome.picture);
    EXPECT_EQ(heard.stages, c.stages);
    for (float last : heard.last) EXPECT_EQ(last, 1.0f);
    EXPECT_FALSE(heard.backwards);
    // Both cases ask for 4 steps, but the line drawing takes none and must report 0.
    EXPECT_EQ(outcome.steps, c.values.mode == GIMP_JOB_PATTERN ? c.values.steps : 0);
  }
}

// The alpha of a colour matters only while the chosen colour source uses it, hence the rows with a
// see-through dark colour that still expect false. Opacity alone does not count either.
TEST(GimpJob, OnlySettingsThatMakeSeeThroughPixelsWriteAlpha) {
  struct alpha_case_s {
    const char* what;
    void (*change)(settings_s*);
    bool alpha;
  } cases[] = {
      {"the defaults", [](settings_s*) {}, false},
      {"opaque colours at half opacity",
       [](settings_s* s) {
         // Colours are words with alpha in the top byte: 0xFF here is opaque, while 0x80 in the
         // light colour below is about half.
         s->dark = 0xFF102030u;
         s->opacity = 50.0f;
       },
       false},
      {"a transparent background", [](settings_s* s) { s->transparent_background = true; }, true},
      {"a see-through light colour", [](settings_s* s) { s->light = 0x80FFFFFFu; }, true},
      {"a see-through stop in the gradient",
       [](settings_s* s) {
         s->colors = SETTINGS_COLORS_GRADIENT;
         // The second stop is changed, so looking at the first stop alone would not be enough.
         s->gradient[1].color = 0x00FFFFFFu;
       },
       true},
      {"see-through two colours while the gradient is used",
       [](settings_s* s) {
         s->colors = SETTINGS_COLORS_GRADIENT;
         s->dark = 0x00000000u;
       },
       false},
      {"see-through colours while the picture's are used",
       [](settings_s* s) {
         s->colors = SETTINGS_COLORS_PICTURE;
         s->dark = 0x00000000u;
       },
       false},
  };
  for (const alpha_case_s& c : cases) {
    // A fresh set for each case keeps one row's change out of the next.
    settings_s s = settings_defaults();
    c.change(&s);
    EXPECT_EQ(gimp_job_writes_alpha(s), c.alpha) << c.what;
  }
}

TEST(GimpJob, RepeatingAWindowRunGrowsThePatternAtTheWindowsSize) {
  gimp_job_values_s v = gimp_job_values_of_window(137);
  EXPECT_EQ(v.mode, GIMP_JOB_PATTERN);
  EXPECT_EQ(v.steps, 137);
  EXPECT_EQ(v.seed, -1) << "the window's pattern came from a fresh seed";
  EXPECT_EQ(v.max_side, 1024);
  // The values made from a window run must pass the same check as values given by a script.
  std::string why;
  EXPECT_TRUE(gimp_job_check(v, &why)) << why;
}

TEST(GimpJob, WithoutADisplayTheWindowRunSaysSoAndLeavesThePicture) {
  // In this style gtest runs the test program again for the child instead of only forking it,
  // which suits a process that may already have threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child, so the removed variables do not reach other tests. Failed
  // expectations in the child would not reach the parent either, so all conditions are folded into
  // the exit code, 0 for success.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        image_s* picture = bands(64, 48);
        gimp_job_outcome_s outcome = gimp_job_show(picture);
        const bool ok = outcome.status == GIMP_JOB_NO_WINDOW && !outcome.picture &&
                        picture->refs == 1 &&
                        outcome.message.find("needs a display") != std::string::npos &&
                        outcome.message.find(window_error()) != std::string::npos;
        image_release(picture);
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
