// plug-in-vornix in gimp-console-2.10 batches: both modes give the pixels `vornix grow` and
// `vornix lines` write for the same picture; a selection, a feathered one, alpha, the last
// values, refused values and a window run without a display do what a GIMP user expects;
// the install script puts the plug-in in place and takes it away.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/gimp/gimp_e2e.h"

namespace {

// ---- Batch runs ------------------------------------------------------------------------

// The selection of the selection run, inside the 451 × 300 chelsea.jpg.
constexpr int SEL_X = 100, SEL_Y = 50, SEL_W = 200, SEL_H = 120;

// One gimp-console batch for all the suite's cases (GIMP starts once), then the `vornix`
// commands on the pictures as GIMP decoded them, for the comparisons.
class GimpBatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gimp = std::make_unique<gimp_profile_s>();
    ASSERT_FALSE(gimp->folder.path.empty()) << gimp->folder.error;
    ASSERT_EQ(gimp->install_status, 0) << gimp->install_output;
    dir = gimp->folder.path;

    const std::string d = dir.string() + "/";
    const std::string samples = VORNIX_SAMPLES_DIR "/";
    std::ofstream(dir / "batch.scm") << SCRIPT_HELPERS << R"scm(
(define chelsea (vx-load ")scm" << samples
                                     << R"scm(chelsea.jpg"))
(define camera (vx-load ")scm" << samples
                                     << R"scm(camera.png"))
(vx-save chelsea ")scm" << d << R"scm(chelsea-source.png")
(vx-save camera ")scm" << d << R"scm(camera-source.png")
(gimp-image-clean-all chelsea)
(let ((c (vx-copy chelsea)))
  (vx-run "chelsea-grow" c 0 20 7 200) (vx-save c ")scm"
                                     << d << R"scm(chelsea-grow.png"))
(let ((c (vx-copy chelsea)))
  (vx-run "chelsea-lines" c 1 1 -1 0) (vx-save c ")scm"
                                     << d << R"scm(chelsea-lines.png"))
(let ((c (vx-copy camera)))
  (vx-run "camera-grow" c 0 30 0 0) (vx-save c ")scm"
                                     << d << R"scm(camera-grow.png"))
(let ((c (vx-copy camera)))
  (vx-run "camera-lines" c 1 1 -1 0) (vx-save c ")scm"
                                     << d << R"scm(camera-lines.png"))
(let ((c (vx-copy chelsea)))
  (gimp-image-select-rectangle c CHANNEL-OP-REPLACE )scm"
                                     << SEL_X << " " << SEL_Y << " " << SEL_W << " " << SEL_H
                                     << R"scm()
  (vx-run "selection" c 0 20 7 200)
  (gimp-selection-none c)
  (vx-save c ")scm" << d << R"scm(chelsea-selection.png"))
(let ((c (vx-copy chelsea)))
  (gimp-context-set-feather TRUE)
  (gimp-context-set-feather-radius 16 16)
  (gimp-image-select-ellipse c CHANNEL-OP-REPLACE 120 60 200 160)
  (gimp-context-set-feather FALSE)
  (let ((b (cdr (gimp-selection-bounds c))))
    (gimp-message (string-append "vx feather-bounds "
      (number->string (car b)) " " (number->string (cadr b)) " "
      (number->string (caddr b)) " " (number->string (cadddr b)))))
  (vx-run "feather" c 0 20 7 200)
  (gimp-selection-none c)
  (vx-save c ")scm" << d << R"scm(chelsea-feather.png"))
(let ((c (vx-copy chelsea)))
  (gimp-layer-add-alpha (vx-layer c))
  (gimp-image-select-rectangle c CHANNEL-OP-REPLACE 30 20 150 200)
  (gimp-drawable-curves-spline (vx-layer c) HISTOGRAM-ALPHA 4 #(0 0 1 0.4))
  (gimp-selection-none c)
  (vx-save c ")scm" << d << R"scm(alpha-before.png")
  (vx-run "alpha" c 0 20 7 200)
  (vx-save c ")scm" << d << R"scm(alpha-after.png"))
(vx-run "bad-mode" chelsea 2 20 7 200)
(vx-run "bad-steps" chelsea 0 0 7 200)
(vx-run "bad-seed" chelsea 0 20 -2 200)
(vx-run "bad-max-side" chelsea 0 20 7 -1)
(let ((c (vx-copy chelsea)))
  (gimp-image-convert-indexed c CONVERT-DITHER-NONE CONVERT-PALETTE-GENERATE 16 FALSE FALSE "")
  (vx-run "indexed" c 0 20 7 200))
(vx-call "no-display" RUN-INTERACTIVE chelsea 0 0 0 0)
(gimp-message (string-append "vx dirty " (number->string (car (gimp-image-is-dirty chelsea)))))
(let ((c (vx-copy chelsea)))
  (vx-call "last" RUN-WITH-LAST-VALS c 0 0 0 0) (vx-save c ")scm"
                                     << d << R"scm(chelsea-last.png"))
(gimp-quit 0)
)scm";
    const auto start = std::chrono::steady_clock::now();
    batch = test_run(gimp->command(dir / "batch.scm", false), dir);
    std::printf("GIMP batch: %.1f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    results = reported(batch.out + batch.err);

    // The references, from the pictures as GIMP decoded them (JPEG decoders differ).
    const std::string vornix = test_quote(TEST_VORNIX);
    const std::string commands[] = {
        "grow chelsea-source.png -o ref-chelsea-grow.png --steps 20 --seed 7 --max-side 200",
        "lines chelsea-source.png -o ref-chelsea-lines.png",
        "grow camera-source.png -o ref-camera-grow.png --steps 30 --seed 0 --max-side 0",
        "lines camera-source.png -o ref-camera-lines.png",
        "grow alpha-before.png -o ref-alpha.png --steps 20 --seed 7 --max-side 200",
        "grow selection-source.png -o ref-selection.png --steps 20 --seed 7 --max-side 200",
    };
    const test_rgba_s source = test_load_rgba(d + "chelsea-source.png");
    save_crop(source, SEL_X, SEL_Y, SEL_W, SEL_H, dir / "selection-source.png");
    std::istringstream bounds(result("feather-bounds"));
    bounds >> feather.x1 >> feather.y1 >> feather.x2 >> feather.y2;
    if (feather.x2 > feather.x1 && feather.y2 > feather.y1 && source.width > 0) {
      save_crop(source, feather.x1, feather.y1, feather.x2 - feather.x1, feather.y2 - feather.y1,
                dir / "feather-source.png");
      test_run_s r = test_run("cd " + test_quote(d) + " && " + vornix +
                                  " grow feather-source.png -o ref-feather.png --steps 20 --seed 7"
                                  " --max-side 200 --quiet",
                              dir);
      reference_failures += r.status == 0 ? "" : "feather: " + r.err + "\n";
    }
    for (const std::string& c : commands) {
      test_run_s r = test_run("cd " + test_quote(d) + " && " + vornix + " " + c + " --quiet", dir);
      reference_failures += r.status == 0 ? "" : c + ": " + r.err + "\n";
    }
  }
  static void TearDownTestSuite() { gimp.reset(); }

  void SetUp() override {
    ASSERT_TRUE(gimp && !dir.empty());
    ASSERT_EQ(reference_failures, "");
  }

  static test_rgba_s load(const char* name) { return test_load_rgba((dir / name).string()); }
  // What the batch reported for the call NAME, with its output when the call is missing.
  static std::string result(const std::string& name) {
    auto it = results.find(name);
    return it == results.end() ? "(not reported; GIMP said: " + batch.out + batch.err + ")"
                               : it->second;
  }

  static std::unique_ptr<gimp_profile_s> gimp;
  static fs::path dir;
  static test_run_s batch;
  static std::map<std::string, std::string> results;
  static std::string reference_failures;
  static struct bounds_s {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  } feather;  // the feathered selection's bounds, as GIMP reported them
};

std::unique_ptr<gimp_profile_s> GimpBatch::gimp;
fs::path GimpBatch::dir;
test_run_s GimpBatch::batch;
std::map<std::string, std::string> GimpBatch::results;
std::string GimpBatch::reference_failures;
GimpBatch::bounds_s GimpBatch::feather;

TEST_F(GimpBatch, BothModesGiveThePixelsOfTheCommandsByteForByte) {
  struct same_s {
    const char* call;
    const char* gimp_file;
    const char* command_file;
  } cases[] = {
      {"chelsea-grow", "chelsea-grow.png", "ref-chelsea-grow.png"},     // RGB, reduced
      {"chelsea-lines", "chelsea-lines.png", "ref-chelsea-lines.png"},  // RGB
      {"camera-grow", "camera-grow.png", "ref-camera-grow.png"},        // grey, seed 0, full size
      {"camera-lines", "camera-lines.png", "ref-camera-lines.png"},     // grey
  };
  for (const same_s& c : cases) {
    EXPECT_EQ(result(c.call), "ok") << c.call;
    test_rgba_s got = load(c.gimp_file), want = load(c.command_file);
    ASSERT_GT(got.width, 0) << c.gimp_file << " was not written";
    EXPECT_EQ(first_difference(got, want), "") << c.call;
  }
  EXPECT_NE(first_difference(load("camera-grow.png"), load("camera-source.png")), "")
      << "the grey layer did not change";
}

TEST_F(GimpBatch, ASelectionRunChangesOnlyTheSelectedRectangle) {
  EXPECT_EQ(result("selection"), "ok");
  test_rgba_s got = load("chelsea-selection.png"), source = load("chelsea-source.png");
  ASSERT_TRUE(same_size(got, source));
  // The rectangle holds the pattern grown on the rectangle alone.
  test_rgba_s pattern = load("ref-selection.png");
  ASSERT_EQ(pattern.width, SEL_W);
  test_rgba_s expected = source;
  for (int y = 0; y < SEL_H; ++y)
    for (int x = 0; x < SEL_W; ++x)
      for (int k = 0; k < 4; ++k)
        expected.rgba[(size_t(SEL_Y + y) * source.width + SEL_X + x) * 4 + k] =
            pattern.rgba[(size_t(y) * SEL_W + x) * 4 + k];
  EXPECT_EQ(first_difference(got, expected), "");
}

// GIMP blends the shadow buffer into the layer through the selection mask: inside a
// feathered ellipse the pattern (grown on the selection's bounds), outside it the picture,
// and on the feathered edge pixels that are neither.
TEST_F(GimpBatch, AFeatheredSelectionBlendsThePatternInAtItsEdges) {
  EXPECT_EQ(result("feather"), "ok");
  ASSERT_GT(feather.x2, feather.x1) << result("feather-bounds");
  test_rgba_s got = load("chelsea-feather.png"), source = load("chelsea-source.png");
  test_rgba_s pattern = load("ref-feather.png");
  ASSERT_TRUE(same_size(got, source));
  ASSERT_EQ(pattern.width, feather.x2 - feather.x1);
  // The ellipse (120, 60, 200 x 160) feathered by 16 pixels lies within its bounds.
  EXPECT_LE(feather.x1, 120 - 8);
  EXPECT_GE(feather.x2, 320 + 8);
  auto at = [](const test_rgba_s& p, int x, int y) {
    const unsigned char* c = &p.rgba[(size_t(y) * p.width + x) * 4];
    return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
  };
  int blended = 0, pattern_kept = 0, picture_kept = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      const bool in_bounds = x >= feather.x1 && x < feather.x2 && y >= feather.y1 && y < feather.y2;
      if (!in_bounds) {
        ASSERT_EQ(at(got, x, y), at(source, x, y)) << "outside the selection at " << x << ", " << y;
        continue;
      }
      const uint32_t p = at(pattern, x - feather.x1, y - feather.y1);
      // The feather is a blur of the ellipse: well inside it, twice the radius from its edge,
      // the mask is full.
      const double dx = (x + 0.5 - 220) / (100 - 32), dy = (y + 0.5 - 140) / (80 - 32);
      if (dx * dx + dy * dy < 1) {
        ASSERT_EQ(at(got, x, y), p) << "inside the selection at " << x << ", " << y;
        pattern_kept++;
      } else if (at(got, x, y) == at(source, x, y)) {
        picture_kept++;
      } else if (at(got, x, y) != p) {
        blended++;
      }
    }
  EXPECT_GT(pattern_kept, 8000);
  EXPECT_GT(picture_kept, 1000) << "the corners of the bounds keep the picture";
  EXPECT_GT(blended, 2000) << "the feathered edge holds pixels between picture and pattern";
}

TEST_F(GimpBatch, AlphaStaysAsItWasUnderTheNewColour) {
  EXPECT_EQ(result("alpha"), "ok");
  test_rgba_s before = load("alpha-before.png"), after = load("alpha-after.png");
  ASSERT_TRUE(same_size(before, after));
  EXPECT_EQ(first_difference(after, before, ALPHA), "");
  // The curve made part of the layer see-through: the check is not a plain opaque layer.
  EXPECT_NE(first_difference(before, load("chelsea-source.png"), ALPHA), "");
  EXPECT_EQ(first_difference(after, load("ref-alpha.png"), COLOUR), "");
}

TEST_F(GimpBatch, RefusedValuesReturnGimpsCallingErrorWithAMessageAndChangeNothing) {
  struct refused_s {
    const char* call;
    const char* message;
  } cases[] = {
      {"bad-mode", "mode must be 0 (the pattern) or 1 (the line drawing), not 2"},
      {"bad-steps", "steps must be 1 to 1000000000, not 0"},
      {"bad-seed", "seed must be -1 (a fresh random pattern) or 0 to 2147483647, not -2"},
      {"bad-max-side", "max-side must be 0 (the full size) or a number of pixels"},
      {"indexed", "convert an indexed image with Image > Mode > RGB first"},
  };
  for (const refused_s& c : cases) {
    const std::string r = result(c.call);
    // "invalid input arguments" is how GIMP words its calling error.
    EXPECT_NE(r.find("error Procedure execution of plug-in-vornix failed on invalid input "
                     "arguments: "),
              std::string::npos)
        << c.call << ": " << r;
    EXPECT_NE(r.find(c.message), std::string::npos) << c.call << ": " << r;
  }
  EXPECT_EQ(result("dirty"), "0") << "a refused call changed the picture";
}

TEST_F(GimpBatch, AWindowRunWithoutADisplaySaysSoThroughGimpAndFails) {
  const std::string r = result("no-display");
  EXPECT_NE(r.find("error Procedure execution of plug-in-vornix failed: "), std::string::npos) << r;
  EXPECT_NE(r.find("needs a display"), std::string::npos) << r;
  // The message also went to GIMP's own messages, as the plug-in's warning.
  EXPECT_NE(batch.err.find("Vornix-Warning: Vornix's window needs a display"), std::string::npos)
      << batch.err;
  EXPECT_EQ(result("dirty"), "0");
}

TEST_F(GimpBatch, TheLastValuesRepeatTheLastRunThatWorked) {
  // Refused calls came between: they must not have replaced the stored values.
  EXPECT_EQ(result("last"), "ok");
  EXPECT_EQ(first_difference(load("chelsea-last.png"), load("ref-chelsea-grow.png")), "");
}

TEST_F(GimpBatch, TheInstallScriptPutsThePluginWhereGimpLooksAndTakesItAway) {
  EXPECT_EQ(test_read_file(gimp->plugin()), test_read_file(VORNIX_BINARY_DIR "/gimp/vornix"));
  EXPECT_EQ(fs::status(gimp->plugin()).permissions() & fs::perms::owner_exec,
            fs::perms::owner_exec);
  test_run_s removed = gimp->install("--uninstall");
  EXPECT_EQ(removed.status, 0) << removed.err;
  EXPECT_FALSE(fs::exists(gimp->plugin().parent_path()));
  test_run_s again = gimp->install("--uninstall");
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out.find("nothing to remove"), std::string::npos) << again.out;
}

}  // namespace
