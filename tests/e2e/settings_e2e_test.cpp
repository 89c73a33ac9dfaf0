// The settings on `vornix grow`'s command line, from the outside: a preset's values and the
// options that override them, a saved preset read back, the list of presets with a user's
// own, a preset file that cannot be used, and the seed a run prints growing the same bytes.
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/file_bytes.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

const std::string CAMERA = test_sample("camera.png");

class SettingsCommand : public testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path.empty()) << folder_.error; }

  // `vornix grow` with the arguments, its presets folder under the test's own folder.
  test_run_s grow(const std::string& arguments) {
    const std::string config = test_quote((folder_.path / "config").string());
    return test_run(
        "XDG_CONFIG_HOME=" + config + " " + test_quote(TEST_VORNIX) + " grow " + arguments,
        folder_.path);
  }
  std::string at(const std::string& name) const { return (folder_.path / name).string(); }
  // A quick small pattern of the camera written to name, with the options.
  test_run_s grown(const std::string& name, const std::string& options) {
    return grow("-q --steps 20 --max-side 128 " + options + " " + test_quote(CAMERA) + " -o " +
                test_quote(at(name)));
  }

  test_temp_folder_s folder_{"vornix-settings"};
};

TEST_F(SettingsCommand, OptionsOverrideThePresetsValues) {
  ASSERT_EQ(grow("--ratio 2.5 --threshold 30 --invert --save-preset " + at("base.json")).status, 0);
  const test_run_s r =
      grow("--preset " + at("base.json") + " --threshold 60 --save-preset " + at("mixed.json"));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string mixed = test_read_file(at("mixed.json"));
  EXPECT_NE(mixed.find("\"ratio\": 2.5"), std::string::npos) << mixed;
  EXPECT_NE(mixed.find("\"threshold\": 60"), std::string::npos) << mixed;
  EXPECT_NE(mixed.find("\"invert\": true"), std::string::npos) << mixed;
  EXPECT_FALSE(fs::exists(at("x.png"))) << "saving alone grows nothing";

  // A flag of the preset's turned off again gives the defaults' picture.
  test_write_file(at("inverted.json"), "{\"invert\": true}");
  ASSERT_EQ(grown("plain.png", "--seed 4").status, 0);
  ASSERT_EQ(
      grown("undone.png", "--seed 4 --preset " + at("inverted.json") + " --invert=false").status,
      0);
  ASSERT_EQ(grown("inverted.png", "--seed 4 --preset " + at("inverted.json")).status, 0);
  EXPECT_EQ(test_read_file(at("undone.png")), test_read_file(at("plain.png")));
  EXPECT_NE(test_read_file(at("inverted.png")), test_read_file(at("plain.png")));
}

TEST_F(SettingsCommand, ASavedPresetReadsBackToTheSameSettings) {
  const std::string options =
      "--colours gradient --gradient '0:#102030,0.4:#ff8000,1:#ffffff80' --softness 20 "
      "--opacity 75 --transparent-background --seed 5 --speed 0.02";
  ASSERT_EQ(grow(options + " --save-preset " + at("one.json")).status, 0);
  ASSERT_EQ(grow("--preset " + at("one.json") + " --save-preset " + at("two.json")).status, 0);
  EXPECT_EQ(test_read_file(at("two.json")), test_read_file(at("one.json")));
  // And a picture grown from it is the one the options grow.
  ASSERT_EQ(grown("options.png", options).status, 0);
  ASSERT_EQ(grown("preset.png", "--preset " + at("one.json")).status, 0);
  EXPECT_EQ(test_read_file(at("preset.png")), test_read_file(at("options.png")));
}

TEST_F(SettingsCommand, ListShowsTheShippedPresetsAndTheUsersOwn) {
  fs::create_directories(folder_.path / "config/vornix/presets");
  test_write_file(folder_.path / "config/vornix/presets/mine.json", "{\"ratio\": 3}");
  test_write_file(folder_.path / "config/vornix/presets/zebra.json", "{\"ratio\": 3}");
  const test_run_s r = grow("--list-presets");
  ASSERT_EQ(r.status, 0) << r.err;
  // Each shipped one on a line of its own with what it looks like, then the user's by name,
  // the names in one column.
  const char* const shipped[] = {"Vornix",   "fine-engraving", "zebra", "fingerprint",
                                 "maze",     "leopard",        "coral", "woodcut",
                                 "ink-dots", "photo-stripes"};
  std::istringstream lines(r.out);
  std::string line;
  std::vector<std::string> names;
  size_t column = 0;
  while (std::getline(lines, line)) {
    const size_t space = line.find(' ');
    names.push_back(line.substr(0, space));
    const size_t said = line.find_first_not_of(' ', space);
    if (column == 0) column = said;
    EXPECT_EQ(said, column) << line;
  }
  std::vector<std::string> expected(std::begin(shipped), std::end(shipped));
  expected.insert(expected.end(), {"mine", "zebra"});
  EXPECT_EQ(names, expected) << r.out;
  EXPECT_NE(r.out.find("bold black-and-white stripes, hard-edged (comes with vornix) (your "
                       "preset of this name is used)"),
            std::string::npos)
      << r.out;
  EXPECT_NE(
      r.out.find("mine            " + (folder_.path / "config/vornix/presets/mine.json").string()),
      std::string::npos)
      << r.out;
  // By name, as listed; the user's zebra is the one used.
  EXPECT_EQ(grow("--preset mine --save-preset " + at("copy.json")).status, 0);
  EXPECT_NE(test_read_file(at("copy.json")).find("\"ratio\": 3"), std::string::npos);
  EXPECT_EQ(grow("--preset zebra --save-preset " + at("zebra.json")).status, 0);
  const std::string zebra = test_read_file(at("zebra.json"));
  EXPECT_NE(zebra.find("\"ratio\": 3"), std::string::npos) << zebra;
  EXPECT_NE(zebra.find("\"elongation\": 2.0,"), std::string::npos) << zebra;
  // And its listed names are the ones every shipped preset grows a picture by, each its own.
  std::vector<std::string> pictures;
  for (const char* name : shipped) {
    if (std::string(name) == "zebra") continue;
    const test_run_s run =
        grown(std::string(name) + ".png", "--seed 7 --preset " + std::string(name));
    ASSERT_EQ(run.status, 0) << name << ": " << run.err;
    pictures.push_back(test_read_file(at(std::string(name) + ".png")));
    for (size_t i = 0; i + 1 < pictures.size(); ++i)
      EXPECT_NE(pictures[i], pictures.back()) << name << " grows another preset's picture";
  }
}

TEST_F(SettingsCommand, APresetFileThatCannotBeUsedIsAUsageError) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"{\"ratio\": 9}", "ratio 9 is out of range: use 1.5 to 3"},
      {"{\"stripes\": 1}", "unknown setting \"stripes\""},
      {"{\"ratio\": ", "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test_write_file(at("bad.json"), c.text);
    const test_run_s r = grown("never.png", "--preset " + at("bad.json"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("vornix: --preset: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(at("never.png")));
  }
}

TEST_F(SettingsCommand, ThePrintedSeedGrowsTheSameBytesAgain) {
  // Not --quiet: the seed is said where a user reads.
  const test_run_s first = grow("--steps 20 --max-side 128 " + test_quote(CAMERA) + " -o " +
                                test_quote(at("first.png")));
  ASSERT_EQ(first.status, 0) << first.err;
  const std::string start = "vornix: seed ", give = " (give --seed ";
  const size_t at_seed = first.err.find(start);
  ASSERT_NE(at_seed, std::string::npos) << first.err;
  const std::string seed = first.err.substr(at_seed + start.size(),
                                            first.err.find(give, at_seed) - at_seed - start.size());
  EXPECT_NE(first.err.find(give + seed + " to grow this again)"), std::string::npos) << first.err;
  ASSERT_EQ(grown("again.png", "--seed " + seed).status, 0);
  EXPECT_EQ(test_read_file(at("again.png")), test_read_file(at("first.png")));
  // A given seed is not said.
  EXPECT_EQ(grown("quiet.png", "--seed 3").err, "");
}

TEST_F(SettingsCommand, ATransparentBackgroundKeepsItsAlphaInEveryFormatThatHasOne) {
  for (const char* name : {"clear.png", "clear.tif", "clear.webp"}) {
    SCOPED_TRACE(name);
    const test_run_s r = grown(name, "--seed 2 --transparent-background --softness 0");
    ASSERT_EQ(r.status, 0) << r.err;
    const test_rgba_s picture = test_load_rgba(at(name));
    size_t clear = 0, opaque = 0;
    for (size_t i = 3; i < picture.rgba.size(); i += 4) {
      clear += picture.rgba[i] == 0;
      opaque += picture.rgba[i] == 255;
    }
    EXPECT_GT(clear, picture.rgba.size() / 4 / 5) << "the light stripes are see-through";
    EXPECT_GT(opaque, picture.rgba.size() / 4 / 5) << "the dark ones are not";
  }
  // Lines in two opaque colours are still a 1-bit palette file; on clear paper the paper's
  // alpha is kept.
  const struct {
    const char* paper;
    bool palette;
  } papers[] = {{"#f0e8d0", true}, {"#ffffff00", false}};
  for (const auto& p : papers) {
    SCOPED_TRACE(p.paper);
    const test_run_s r =
        test_run(test_quote(TEST_VORNIX) + " lines -q --line-colour '#402010' --paper-colour '" +
                     p.paper + "' " + test_quote(CAMERA) + " -o " + test_quote(at("lines.png")),
                 folder_.path);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string png = test_read_file(at("lines.png"));
    ASSERT_GT(png.size(), 26u);
    EXPECT_EQ(png[25] == 3, p.palette) << "colour type " << int(png[25]);
    const test_rgba_s lines = test_load_rgba(at("lines.png"));
    size_t paper = 0;
    for (size_t i = 0; i < lines.rgba.size(); i += 4)
      paper +=
          p.palette ? lines.rgba[i] == 0xF0 && lines.rgba[i + 3] == 255 : lines.rgba[i + 3] == 0;
    EXPECT_GT(paper, lines.rgba.size() / 4 / 2);
  }
}

TEST_F(SettingsCommand, ABatchGivesEachPictureTheSettings) {
  const std::string options = "--seed 3 --invert --colours picture";
  const test_run_s batch =
      grow("-q --steps 20 --max-side 128 " + options + " " + test_quote(CAMERA) + " " +
           test_quote(test_sample("chelsea.jpg")) + " -o " + test_quote(at("out") + "/"));
  ASSERT_EQ(batch.status, 0) << batch.err;
  ASSERT_EQ(grown("alone.png", options).status, 0);
  EXPECT_EQ(test_read_file(at("out/camera-pattern.png")), test_read_file(at("alone.png")));
}

}  // namespace
