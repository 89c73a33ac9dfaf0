// plug-in-vornix-pattern in a gimp-console-2.10 batch: a preset with values over it, every
// kind of value and the colour modes give the bytes `vornix grow` writes with the same
// settings, seed, steps and max-side; refused values say which and change nothing; the last
// values repeat the last call; a window run without a display names the call that works.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/gimp/gimp_e2e.h"

namespace {

// One call, reported as "vx NAME ...", on a copy c of image that is then saved to file (only
// when file is not empty); after is more Script-Fu on c.
std::string pattern_call(const std::string& name, const std::string& image,
                         const std::string& preset, const std::string& steps_seed_side,
                         const std::map<std::string, std::string>& given, const std::string& file,
                         const std::string& after = "") {
  std::string values;
  for (const auto& [key, word] : PATTERN_DEFAULTS)
    values += " " + (given.count(key) ? given.at(key) : word);
  return "(let ((c (vx-copy " + image + ")))\n  (vx-report \"" + name +
         "\" (vx-try (lambda () (plug-in-vornix-pattern RUN-NONINTERACTIVE c (vx-layer c) \"" +
         preset + "\" " + steps_seed_side + values + "))))\n" +
         (file.empty() ? "" : "  (vx-save-all c \"" + file + "\")") + after + ")\n";
}

// The growth as four layers, with a gradient, and the `vornix grow --animate` words that give
// the same frames (the picture is not reduced, so the frames have the layer's size).
const std::map<std::string, std::string> FRAMES_GIVEN = {
    {"colours", "1"}, {"gradient", "\"0:#102040,0.5:#ff8000,1:#ffffe0\""}, {"frames", "4"}};
const char* const FRAMES_GROW =
    "--colours gradient --gradient '0:#102040,0.5:#ff8000,1:#ffffe0' --steps 20 --seed 11 "
    "--max-side 0 --frames 4";
constexpr int FRAMES = 4;

// Each case: the call's preset, steps/seed/max-side, values, and the `vornix grow` words
// that must give the same bytes.
struct same_s {
  const char* name;
  const char* preset;
  const char* steps_seed_side;
  std::map<std::string, std::string> given;
  const char* grow;
};

const same_s SAME[] = {
    {"preset-over",
     "leopard",
     "20 7 200",
     {{"ratio", "2.5"}, {"softness", "100"}},
     "--preset leopard --ratio 2.5 --steps 20 --seed 7 --max-side 200"},
    {"every-kind",
     "",
     "25 3 0",
     {{"size-highlights", "12.5"},
      {"size-shadows", "4"},
      {"tone-gamma", "0.7"},
      {"balance", "0.02"},
      {"speed", "0.05"},
      {"elongation", "3"},
      {"follow-edges", "60"},
      {"threshold", "40"},
      {"softness", "20"},
      {"invert", "TRUE"},
      {"dark-colour", "'(20 40 200)"},
      {"light-colour", "'(250 230 10)"}},
     "--size-highlights 12.5 --size-shadows 4 --tone-gamma 0.7 --balance 0.02 --speed 0.05 "
     "--elongation 3 --follow-edges 60 --threshold 40 --softness 20 --invert "
     "--dark-colour '#1428c8' --light-colour '#fae60a' --steps 25 --seed 3 --max-side 0"},
    {"gradient",
     "",
     "20 11 200",
     {{"colours", "1"}, {"gradient", "\"0:#102040,0.5:#ff8000,1:#ffffe0\""}},
     "--colours gradient --gradient '0:#102040,0.5:#ff8000,1:#ffffe0' --steps 20 --seed 11 "
     "--max-side 200"},
    // The layer has no alpha: it gets one, and the light tone is see-through as in the file.
    {"transparent",
     "",
     "20 7 200",
     {{"transparent-background", "TRUE"}, {"softness", "40"}},
     "--transparent-background --softness 40 --steps 20 --seed 7 --max-side 200"},
    {"picture-colours",
     "",
     "20 5 200",
     {{"colours", "2"}, {"opacity", "60"}},
     "--colours picture --opacity 60 --steps 20 --seed 5 --max-side 200"},
};

class GimpPatternBatch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gimp = std::make_unique<gimp_profile_s>();
    ASSERT_FALSE(gimp->folder.path.empty()) << gimp->folder.error;
    ASSERT_EQ(gimp->install_status, 0) << gimp->install_output;
    dir = gimp->folder.path.string() + "/";
    // Presets by name come from the user's folder first: the test's own, empty.
    const std::string config = "XDG_CONFIG_HOME=" + test_quote(dir + "config") + " ";

    // GIMP's PNG export drops the colour of see-through pixels unless asked to keep it, and
    // `vornix grow` keeps it.
    std::string script = std::string(SCRIPT_HELPERS) +
                         "(define (vx-save-all image path)\n"
                         "  (file-png-save2 RUN-NONINTERACTIVE image (vx-layer image) path path"
                         " 0 9 0 0 0 0 0 0 1))\n";
    script += "(define chelsea (vx-load \"" VORNIX_SAMPLES_DIR "/chelsea.jpg\"))\n";
    script += "(vx-save chelsea \"" + dir + "source.png\")\n(gimp-image-clean-all chelsea)\n";
    for (const same_s& c : SAME)
      script += pattern_call(c.name, "chelsea", c.preset, c.steps_seed_side, c.given,
                             dir + c.name + ".png");
    // The last call was picture-colours: the last values repeat it.
    script +=
        "(let ((c (vx-copy chelsea)))\n  (vx-report \"last\" (vx-try (lambda () "
        "(plug-in-vornix-pattern RUN-WITH-LAST-VALS c (vx-layer c) \"\" 1 1 1" +
        pattern_default_words() + "))))\n  (vx-save c \"" + dir + "last.png\"))\n";
    // The growth as layers: each layer saved, top first, and its name said.
    script += pattern_call("frames", "chelsea", "", "20 11 0", FRAMES_GIVEN, "",
                           R"scm(
  (let* ((layers (gimp-image-get-layers c)) (count (car layers)))
    (gimp-message (string-append "vx layers " (number->string count)))
    (let loop ((k 0))
      (when (< k count)
        (let ((l (vector-ref (cadr layers) k)) (k-text (number->string k)))
          (gimp-message (string-append "vx layer-" k-text " " (car (gimp-item-get-name l))))
          (file-png-save2 RUN-NONINTERACTIVE c l (string-append ")scm" +
                               dir + R"scm(layer-" k-text ".png")
                          (string-append ")scm" +
                               dir + R"scm(layer-" k-text ".png")
                          0 9 0 0 0 0 0 0 1)
          (loop (+ k 1))))))
)scm");
    const std::vector<std::pair<const char*, std::map<std::string, std::string>>> refused = {
        {"bad-colours", {{"colours", "5"}}},
        {"bad-invert", {{"invert", "2"}}},
        {"bad-ratio", {{"ratio", "9"}}},
        {"bad-gradient", {{"colours", "1"}, {"gradient", "\"black\""}}},
        {"bad-frames", {{"frames", "1"}}},
    };
    for (const auto& [name, given] : refused)
      script += pattern_call(name, "chelsea", "", "20 7 200", given, "");
    script += pattern_call("bad-preset", "chelsea", "no-such-preset", "20 7 200", {}, "");
    script += pattern_call("bad-steps", "chelsea", "", "0 7 200", {}, "");
    script +=
        "(vx-report \"no-display\" (vx-try (lambda () (plug-in-vornix-pattern "
        "RUN-INTERACTIVE chelsea (vx-layer chelsea) \"\" 1 1 1" +
        pattern_default_words() + "))))\n";
    script +=
        "(gimp-message (string-append \"vx dirty \" (number->string (car "
        "(gimp-image-is-dirty chelsea)))))\n(gimp-quit 0)\n";
    std::ofstream(dir + "pattern.scm") << script;
    batch = test_run(config + gimp->command(dir + "pattern.scm", false), dir);
    results = reported(batch.out + batch.err);

    test_run_s frames = test_run(
        config + test_quote(TEST_VORNIX) + " grow " + test_quote(dir + "source.png") + " " +
            FRAMES_GROW + " --animate " + test_quote(dir + "ref-frame-%d.png") + " --quiet",
        dir);
    reference_failures += frames.status == 0 ? "" : "frames: " + frames.err + "\n";
    for (const same_s& c : SAME) {
      test_run_s r = test_run(
          config + test_quote(TEST_VORNIX) + " grow " + test_quote(dir + "source.png") + " -o " +
              test_quote(dir + "ref-" + c.name + ".png") + " " + c.grow + " --quiet",
          dir);
      reference_failures += r.status == 0 ? "" : std::string(c.name) + ": " + r.err + "\n";
    }
  }
  static void TearDownTestSuite() { gimp.reset(); }

  void SetUp() override {
    ASSERT_TRUE(gimp && !dir.empty());
    ASSERT_EQ(reference_failures, "");
  }

  static std::string result(const std::string& name) {
    auto it = results.find(name);
    return it == results.end() ? "(not reported; GIMP said: " + batch.out + batch.err + ")"
                               : it->second;
  }
  static test_rgba_s load(const std::string& name) { return test_load_rgba(dir + name); }

  static std::unique_ptr<gimp_profile_s> gimp;
  static std::string dir, reference_failures;
  static test_run_s batch;
  static std::map<std::string, std::string> results;
};

std::unique_ptr<gimp_profile_s> GimpPatternBatch::gimp;
std::string GimpPatternBatch::dir, GimpPatternBatch::reference_failures;
test_run_s GimpPatternBatch::batch;
std::map<std::string, std::string> GimpPatternBatch::results;

TEST_F(GimpPatternBatch, EachCallGivesThePixelsOfGrowWithTheSameSettingsByteForByte) {
  const test_rgba_s source = load("source.png");
  for (const same_s& c : SAME) {
    EXPECT_EQ(result(c.name), "ok") << c.name;
    const test_rgba_s got = load(std::string(c.name) + ".png");
    ASSERT_GT(got.width, 0) << c.name << " was not written";
    EXPECT_EQ(first_difference(got, load(std::string("ref-") + c.name + ".png")), "") << c.name;
    EXPECT_NE(first_difference(got, source), "") << c.name << " left the layer as it was";
  }
}

// Frame 1 lowest, just above the layer, which keeps its pixels; each frame is the one `vornix
// grow --animate` writes for the same settings.
TEST_F(GimpPatternBatch, TheGrowthAsLayersGivesTheFramesOfGrowsAnimationAboveTheLayer) {
  EXPECT_EQ(result("frames"), "ok");
  ASSERT_EQ(result("layers"), std::to_string(FRAMES + 1));
  for (int k = 0; k < FRAMES; ++k) {
    const int frame = FRAMES - k;
    EXPECT_EQ(result("layer-" + std::to_string(k)), "Frame " + std::to_string(frame) + " (80ms)");
    EXPECT_EQ(first_difference(load("layer-" + std::to_string(k) + ".png"),
                               load("ref-frame-" + std::to_string(frame) + ".png")),
              "")
        << "frame " << frame;
  }
  EXPECT_EQ(first_difference(load("layer-" + std::to_string(FRAMES) + ".png"), load("source.png")),
            "")
      << "the layer itself changed";
}

TEST_F(GimpPatternBatch, TheLastValuesRepeatTheLastCallThatWorked) {
  // Refused calls came after it: they must not have replaced the stored run.
  EXPECT_EQ(result("last"), "ok");
  EXPECT_EQ(first_difference(load("last.png"), load("picture-colours.png")), "");
}

TEST_F(GimpPatternBatch, RefusedValuesReturnACallingErrorNamingThemAndChangeNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"bad-colours", "colours must be 0 (two colours), 1 (the gradient) or 2"},
      {"bad-invert", "invert must be 0 (FALSE) or 1 (TRUE), not 2"},
      {"bad-ratio", "ratio 9 is out of range"},
      {"bad-gradient", "gradient 'black' is no list of stops"},
      {"bad-frames", "frames must be 0 (the result on the layer) or 2 to 10000"},
      {"bad-preset", "preset: "},
      {"bad-steps", "steps must be 1 to 1000000000, not 0"},
  };
  for (const auto& [call, message] : cases) {
    const std::string r = result(call);
    EXPECT_NE(r.find("error Procedure execution of plug-in-vornix-pattern failed on invalid "
                     "input arguments: "),
              std::string::npos)
        << call << ": " << r;
    EXPECT_NE(r.find(message), std::string::npos) << call << ": " << r;
  }
  EXPECT_EQ(result("dirty"), "0") << "a refused call changed the picture";
}

TEST_F(GimpPatternBatch, AWindowRunWithoutADisplayNamesTheCallThatNeedsNone) {
  const std::string r = result("no-display");
  EXPECT_NE(r.find("needs a display"), std::string::npos) << r;
  EXPECT_NE(r.find("call plug-in-vornix-pattern non-interactively"), std::string::npos) << r;
}

}  // namespace
