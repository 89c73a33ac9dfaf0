// `vornix apply` and `vornix about` end to end: the program loads the built module and its
// window is driven with xdotool on a private virtual display, so no other test's window can
// take the clicks. Mistakes on the command line and a missing display need no window.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "image/image.h"
#include "support/picture_files.h"
#include "support/pictures.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_driver.h"

#include "formats/image_io.h"

namespace fs = std::filesystem;

namespace {

const std::string CHELSEA = test_sample("chelsea.jpg");

// Window-relative points of the filter window's buttons (640 × 480 window: the button row
// sits 10 pixels above the bottom edge, 48 high, OK on the left half, Cancel on the right).
constexpr int OK_X = 160, CANCEL_X = 480, BUTTON_Y = 446;

class Apply : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << folder_.error;
    fs::create_directories(root_ / "home" / "Desktop");
    fs::create_directories(root_ / "config");
  }

  // The environment of a run: its own home (with a desktop for the log) and config folder;
  // diagnostics on, so a failure shows what the program saw.
  std::string environment() const {
    return "HOME=" + test_quote((root_ / "home").string()) +
           " XDG_CONFIG_HOME=" + test_quote((root_ / "config").string()) + " VORNIX_DEBUG=1";
  }

  // Runs vornix without any display.
  test_run_s run_headless(const std::string& arguments) {
    return test_run("cd " + test_quote(root_.string()) + " && env -u DISPLAY -u WAYLAND_DISPLAY " +
                        environment() + " " + test_quote(TEST_VORNIX) + " " + arguments,
                    root_);
  }

  // Runs vornix on a private virtual display; `action` is a shell fragment that acts on the
  // program's window $wid while the program ($pid) runs.
  test_run_s run_windowed(const std::string& arguments, const std::string& action,
                          const std::string& extra_environment = "") {
    std::ofstream(root_ / "drive.sh")
        << "#!/bin/bash\n"
        << "cd " << test_quote(root_.string()) << "\n"
        << "env " << environment() << " " << extra_environment << " " << test_quote(TEST_VORNIX)
        << " " << arguments << " >out.txt 2>err.txt &\n"
        << "pid=$!\n"
        << "wid=''\n"
        << "for i in $(seq 1 300); do\n"
        << "  wid=$(" << window_search_line("$pid", window_search_e::any) << ")\n"
        << "  [ -n \"$wid\" ] && break\n"
        << "  kill -0 $pid 2>/dev/null || break\n"
        << "  sleep 0.2\n"
        << "done\n"
        << "if [ -n \"$wid\" ]; then\n"
        << action << "\n"
        << "  :\n"
        << "fi\n"
        << "for i in $(seq 1 300); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done\n"
        << "kill $pid 2>/dev/null\n"
        << "wait $pid\n"
        << "echo $? >status.txt\n";
    // A display number of our own, away from the usual 99 that a parallel xvfb-run takes.
    // No server reset when a client leaves: xdotool comes and goes while the program starts.
    int server = 300 + int(getpid() % 2000);
    std::string command = "timeout 280 xvfb-run -a -n " + std::to_string(server) +
                          " -s '-screen 0 1280x1024x24 -noreset' bash " +
                          test_quote((root_ / "drive.sh").string()) + " >/dev/null 2>&1";
    std::system(command.c_str());
    test_run_s r;
    std::string status = test_read_file(root_ / "status.txt");
    r.status = status.empty() ? -1 : std::stoi(status);
    r.out = test_read_file(root_ / "out.txt");
    r.err = test_read_file(root_ / "err.txt");
    return r;
  }

  static std::string click(int x, int y) { return window_click_line("$wid", x, y); }

  // OK is ignored until a pattern is on screen: press it until the window goes.
  static std::string press_ok_until_done() {
    return "for i in $(seq 1 600); do kill -0 $pid 2>/dev/null || break; " + click(OK_X, BUTTON_Y) +
           "; sleep 0.25; done";
  }

  std::vector<int> logged_selectors() const {
    std::vector<int> selectors;
    std::ifstream in(root_ / "home" / "Desktop" / "Vornix.log");
    std::string line;
    std::smatch m;
    while (std::getline(in, line))
      if (std::regex_match(line, m, std::regex("Selector: ([0-9]+) [0-9.e+-]+")))
        selectors.push_back(std::stoi(m[1]));
      else
        selectors.push_back(-1);
    return selectors;
  }

  test_temp_folder_s folder_{"vornix-apply"};
  const fs::path& root_ = folder_.path;
};

// The tests that open a window run only where a display is expected.
class ApplyWindow : public Apply {
 protected:
  void SetUp() override {
    const char* display = getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run under xvfb-run)";
    if (!have_program("xvfb-run") || !have_program("xdotool"))
      GTEST_SKIP() << "xvfb-run and xdotool are needed to drive the window";
    Apply::SetUp();
  }

  // `vornix apply` on CHELSEA with the options, OK pressed until the window goes; the run,
  // the input and the output (a file of that name in the test's folder), which must have
  // succeeded at the input's size.
  void apply_with_ok(const char* output, const std::string& options, test_run_s* r, test_rgba_s* in,
                     test_rgba_s* out) {
    const fs::path path = root_ / output;
    *r = run_windowed(
        "apply " + test_quote(CHELSEA) + " -o " + test_quote(path.string()) + " " + options,
        press_ok_until_done());
    ASSERT_EQ(r->status, 0) << r->err;
    *in = test_load_rgba(CHELSEA);
    *out = test_load_rgba(path);
    ASSERT_EQ(out->width, in->width);
    ASSERT_EQ(out->height, in->height);
  }
};

}  // namespace

TEST_F(ApplyWindow, OkWritesTheGreyPatternAtTheInputSize) {
  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(
      apply_with_ok("pattern.png", "--amount 75.9 --disposition hot --ignore-selection --verbose",
                    &r, &in, &out));
  std::set<int> greys;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    ASSERT_EQ(out.rgba[i], out.rgba[i + 1]) << "pixel " << i / 4 << " is not grey";
    ASSERT_EQ(out.rgba[i + 1], out.rgba[i + 2]) << "pixel " << i / 4 << " is not grey";
    ASSERT_EQ(out.rgba[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    greys.insert(out.rgba[i]);
  }
  // The simulation's shades, not the two tones of the line drawing nor an empty picture.
  EXPECT_GT(greys.size(), 16u);

  // The filter recorded the settings it was given (the amount as its whole percent).
  EXPECT_NE(r.out.find("recorded: 'Amnt' 75 '#Prc', 'disP' 'mooD' 'moD2', 'ignS' true"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("--amount 75 --disposition hot --ignore-selection"), std::string::npos)
      << r.out;
  EXPECT_EQ(logged_selectors(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(fs::exists(root_ / "config" / "vornix" / "registry"));
}

TEST_F(ApplyWindow, TheMostLimitedHostStillGetsThePattern) {
  // No big-document record, no dummy channels (the RGB picture goes 3 bytes a pixel), no
  // descriptor parameters, no suites, a 4-byte data slot.
  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(apply_with_ok("limited.png", "--host all --verbose", &r, &in, &out));
  std::set<int> greys;
  for (size_t i = 0; i < out.rgba.size(); i += 4) {
    ASSERT_EQ(out.rgba[i], out.rgba[i + 1]) << "pixel " << i / 4 << " is not grey";
    ASSERT_EQ(out.rgba[i + 1], out.rgba[i + 2]) << "pixel " << i / 4 << " is not grey";
    ASSERT_EQ(out.rgba[i + 3], 255) << "pixel " << i / 4 << " is not opaque";
    greys.insert(out.rgba[i]);
  }
  EXPECT_GT(greys.size(), 16u);
  EXPECT_EQ(logged_selectors(), (std::vector<int>{1, 2, 3, 4, 5}));
  // Nothing to record into and no registry to keep the settings in.
  EXPECT_EQ(r.out.find("recorded:"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(root_ / "config" / "vornix" / "registry"));
}

TEST_F(ApplyWindow, SelectionChangesOnlyTheSelectedRectangle) {
  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(
      apply_with_ok("selected.png", "--selection 100,50,200,120 -q", &r, &in, &out));
  size_t changed_inside = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      size_t at = (size_t(y) * size_t(out.width) + size_t(x)) * 4;
      bool inside = x >= 100 && x < 300 && y >= 50 && y < 170;
      if (!inside) {
        for (int c = 0; c < 4; ++c)
          ASSERT_EQ(out.rgba[at + size_t(c)], in.rgba[at + size_t(c)])
              << "outside at " << x << "," << y;
      } else {
        ASSERT_EQ(out.rgba[at], out.rgba[at + 2]) << "inside at " << x << "," << y;
        if (out.rgba[at] != in.rgba[at]) ++changed_inside;
      }
    }
  EXPECT_GT(changed_inside, size_t(200 * 120 / 2));
}

TEST_F(ApplyWindow, TheAcceptedPatternReplaysWithoutTheDialogByteForByte) {
  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(apply_with_ok("accepted.png", "-q --verbose", &r, &in, &out));
  EXPECT_NE(r.out.find("'vxSd'"), std::string::npos) << "the seed is recorded: " << r.out;
  EXPECT_NE(r.out.find("--no-dialog"), std::string::npos) << r.out;

  // An automated run with the settings the registry now holds: no window, the same file.
  const fs::path replayed = root_ / "replayed.png";
  test_run_s again = run_headless("apply " + test_quote(CHELSEA) + " -o " +
                                  test_quote(replayed.string()) + " --no-dialog -q");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(test_read_file(replayed) == test_read_file(root_ / "accepted.png"))
      << "the replay differs from what OK wrote; recorded: " << r.out;
  // Without a restart the recipe is what `vornix grow` takes.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m,
                                std::regex("'vxSd' ([0-9]+), 'vxSt' ([0-9]+), 'vxRs' 0, 'vxRp' 0, "
                                           "'vxWs' ([0-9]+)")))
      << r.out;
  const fs::path grown_file = root_ / "grown.png";
  test_run_s grow = run_headless("grow " + test_quote(CHELSEA) + " -o " +
                                 test_quote(grown_file.string()) + " -q --seed " + m[1].str() +
                                 " --steps " + m[2].str() + " --max-side " + m[3].str());
  ASSERT_EQ(grow.status, 0) << grow.err;
  EXPECT_TRUE(test_read_file(grown_file) == test_read_file(root_ / "accepted.png"))
      << "vornix grow with the recorded recipe differs from what OK wrote";

  // Last Filter twice after it, the module loaded afresh each time: the pattern grows again
  // over the pattern, still without a window.
  const fs::path repeated = root_ / "repeated.png";
  test_run_s twice = run_headless("apply " + test_quote(CHELSEA) + " -o " +
                                  test_quote(repeated.string()) + " --no-dialog --repeat 2 -q");
  ASSERT_EQ(twice.status, 0) << twice.err;
  const test_rgba_s grown = test_load_rgba(repeated);
  ASSERT_EQ(grown.width, in.width);
  EXPECT_NE(grown.rgba, out.rgba);
  for (size_t i = 0; i < grown.rgba.size(); i += 4)
    ASSERT_EQ(grown.rgba[i], grown.rgba[i + 2]) << "pixel " << i / 4 << " is not grey";
  // The menu run, then each replay without the parameters selector.
  EXPECT_EQ(logged_selectors(),
            (std::vector<int>{1, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5, 2, 3, 4, 5}));
}

// A preset with a value over it and a seed reach the filter's window; what OK writes is what
// `vornix grow` writes with them at the recorded steps, and the replay without the dialog
// writes it again.
TEST_F(ApplyWindow, SettingsGivenOpenTheWindowWithThemAndOkWritesWhatGrowWrites) {
  const std::string settings = "--preset leopard --ratio 2.5 --seed 7";
  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(apply_with_ok("coloured.png", settings + " -q --verbose", &r, &in, &out));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m,
                                std::regex("'vxSd' 7, 'vxSt' ([0-9]+), 'vxRs' 0, 'vxRp' 0, "
                                           "'vxWs' ([0-9]+)")))
      << r.out;
  EXPECT_NE(r.out.find("'vxRa' 2.5"), std::string::npos) << r.out;
  const fs::path grown_file = root_ / "grown.png";
  test_run_s grow =
      run_headless("grow " + test_quote(CHELSEA) + " -o " + test_quote(grown_file.string()) +
                   " -q " + settings + " --steps " + m[1].str() + " --max-side " + m[2].str());
  ASSERT_EQ(grow.status, 0) << grow.err;
  EXPECT_TRUE(test_read_file(grown_file) == test_read_file(root_ / "coloured.png"))
      << "vornix grow with the settings at the recorded steps differs from what OK wrote";

  const fs::path replayed = root_ / "replayed.png";
  test_run_s again = run_headless("apply " + test_quote(CHELSEA) + " -o " +
                                  test_quote(replayed.string()) + " --no-dialog -q");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(test_read_file(replayed) == test_read_file(root_ / "coloured.png"))
      << "the replay differs from what OK wrote";
}

TEST_F(ApplyWindow, SoftMaskOnAGray16DocumentKeepsEveryUnselectedPixel) {
  // An ellipse feathered at its edge with a round hole, over the 451 x 300 sample.
  auto weight = [](int x, int y) {
    const double dx = x + 0.5 - 220, dy = y + 0.5 - 150;
    const double r = std::sqrt(dx * dx / (150.0 * 150.0) + dy * dy / (100.0 * 100.0));
    const double outer = std::clamp((1.0 - r) / 0.15, 0.0, 1.0);
    const double inner = std::clamp((std::sqrt(dx * dx + dy * dy) - 20.0) / 10.0, 0.0, 1.0);
    return int(std::lround(255 * std::min(outer, inner)));
  };
  const test_rgba_s size = test_load_rgba(CHELSEA);
  image_s* mask =
      test_picture(size.width, size.height, [&](int x, int y) { return test_grey(weight(x, y)); });
  ASSERT_TRUE(image_save_png(mask, (root_ / "mask.png").c_str()));
  image_release(mask);

  test_run_s r;
  test_rgba_s in, out;
  ASSERT_NO_FATAL_FAILURE(apply_with_ok(
      "soft.png", "--document gray16 --mask " + test_quote((root_ / "mask.png").string()) + " -q",
      &r, &in, &out));
  size_t kept = 0, changed = 0;
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const size_t at = (size_t(y) * size_t(out.width) + size_t(x)) * 4;
      ASSERT_EQ(out.rgba[at], out.rgba[at + 1]) << "not grey at " << x << "," << y;
      ASSERT_EQ(out.rgba[at], out.rgba[at + 2]) << "not grey at " << x << "," << y;
      // The document's grey: the input's luma, through 16 bits and back.
      const int grey =
          (299 * in.rgba[at] + 587 * in.rgba[at + 1] + 114 * in.rgba[at + 2] + 500) / 1000;
      if (weight(x, y) == 0) {
        ASSERT_EQ(out.rgba[at], grey) << "unselected at " << x << "," << y;
        ++kept;
      } else if (out.rgba[at] != grey) {
        ++changed;
      }
    }
  EXPECT_GT(kept, size_t(451 * 300 / 4)) << "outside the ellipse and in its hole";
  EXPECT_GT(changed, size_t(451 * 300 / 4)) << "the pattern inside";
}

TEST_F(ApplyWindow, CancelLeavesAnExistingOutputByteIdentical) {
  const fs::path output = root_ / "keep.png";
  const std::string before = "not really a picture, but the user's file\n";
  std::ofstream(output, std::ios::binary) << before;
  test_run_s r = run_windowed("apply " + test_quote(CHELSEA) + " -o " + test_quote(output.string()),
                              "sleep 1; " + click(CANCEL_X, BUTTON_Y));
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_NE(r.err.find("cancelled"), std::string::npos) << r.err;
  EXPECT_EQ(test_read_file(output), before);
  // Cancelled in start: neither continue nor finish, so no settings were kept.
  EXPECT_EQ(logged_selectors(), (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(fs::exists(root_ / "config" / "vornix" / "registry"));
}

TEST_F(ApplyWindow, DisplayWithoutOpenGl32SaysWhatWorksWithoutOne) {
  const fs::path output = root_ / "never.png";
  // Mesa then offers no 3.2 core context: the filter's window could not be made.
  test_run_s r = run_windowed("apply " + test_quote(CHELSEA) + " -o " + test_quote(output.string()),
                              "", "MESA_GL_VERSION_OVERRIDE=3.1");
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("OpenGL 3.2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("vornix lines"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(ApplyWindow, AboutBoxClosesOnEnterEscapeOrAClick) {
  // Keys typed with the pointer over the box, which has the keyboard then.
  const std::string actions[] = {
      "sleep 0.5; " + window_key_line("$wid", "Escape", 200, 150),
      "sleep 0.5; " + window_key_line("$wid", "Return", 200, 150),
      "sleep 0.5; " + click(200, 150),
  };
  for (const std::string& action : actions) {
    SCOPED_TRACE(action);
    test_run_s r = run_windowed("about", action);
    EXPECT_EQ(r.status, 0) << r.err;
  }
}

TEST_F(Apply, NoDisplaySaysWhatWorksWithoutOne) {
  const fs::path output = root_ / "never.png";
  test_run_s r =
      run_headless("apply " + test_quote(CHELSEA) + " -o " + test_quote(output.string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("needs a display"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("vornix grow"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("vornix lines"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(output));

  test_run_s about = run_headless("about");
  EXPECT_EQ(about.status, 1);
  EXPECT_NE(about.err.find("needs a display"), std::string::npos) << about.err;
}

TEST_F(Apply, WithoutTheDialogNorRecordedPatternItDrawsTheLinesWithoutADisplay) {
  const fs::path drawn = root_ / "drawn.png", lines = root_ / "lines.png";
  test_run_s r = run_headless("apply " + test_quote(CHELSEA) + " -o " + test_quote(drawn.string()) +
                              " --no-dialog -q --amount 40");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(
      run_headless("lines " + test_quote(CHELSEA) + " -o " + test_quote(lines.string()) + " -q")
          .status,
      0);
  EXPECT_EQ(test_read_file(drawn), test_read_file(lines));
  EXPECT_EQ(logged_selectors(), (std::vector<int>{2, 3, 4, 5}));
}

TEST_F(Apply, AModuleFoundNowhereNamesEveryPlaceLookedIn) {
  // A program of its own, with no module beside it, in its parent folder or in ../lib/vornix.
  const fs::path alone = root_ / "alone" / "bin";
  fs::create_directories(alone);
  fs::copy_file(TEST_VORNIX, alone / "vornix");
  test_run_s r = test_run("cd " + test_quote(root_.string()) + " && env -u VORNIX_MODULE " +
                              environment() + " " + test_quote((alone / "vornix").string()) +
                              " apply " + test_quote(CHELSEA) + " -o o.png --no-dialog",
                          root_);
  EXPECT_EQ(r.status, 1) << r.err;
  for (const std::string& place :
       {alone.string() + "/Vornix.8bf", alone.string() + "/../Vornix.8bf",
        alone.string() + "/../lib/vornix/Vornix.8bf", std::string("--module")})
    EXPECT_NE(r.err.find(place), std::string::npos) << place << " missing in: " << r.err;
  EXPECT_FALSE(fs::exists(root_ / "o.png"));
}

TEST_F(Apply, MistakesAreReportedBeforeAnyWindow) {
  const std::string out = test_quote((root_ / "o.png").string());
  std::ofstream(root_ / "text.8bf") << "not a module";
  // Masks that cannot be one for the 451 x 300 sample: too small, and black all over.
  for (auto [name, w] : {std::pair<const char*, int>{"small.png", 40}, {"black.png", 451}}) {
    image_s* mask = test_picture(w, 300, [](int, int) { return test_grey(0); });
    ASSERT_TRUE(image_save_png(mask, (root_ / name).c_str()));
    image_release(mask);
  }
  const std::string mask = " --mask " + test_quote((root_ / "black.png").string());
  struct case_s {
    std::string arguments;
    int status;
    const char* message;
  };
  const case_s cases[] = {
      {"apply " + test_quote((root_ / "missing.jpg").string()) + " -o " + out, 1, "missing.jpg"},
      {"apply " + test_quote(CHELSEA) + " -o " + test_quote((root_ / "o.gif").string()), 2,
       "name the output file"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --selection 1,2,3", 2, "X,Y,W,H"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --selection 0,0,0,5", 2, "X,Y,W,H"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --selection 10,10,5,five", 2, "X,Y,W,H"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --selection 451,0,5,5", 2, "lies outside"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --selection -10,-10,10,10", 2,
       "lies outside"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --disposition lukewarm", 2,
       "--disposition takes clear, cool, hot or sick, not 'lukewarm'"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --document cmyk", 2,
       "--document takes rgb, gray, gray16 or rgb48, not 'cmyk'"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --mask " +
           test_quote((root_ / "none.png").string()),
       1, "none.png"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --mask " +
           test_quote((root_ / "small.png").string()),
       2, "must be the picture's size"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + mask, 2, "selects no pixel"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + mask + " --selection 1,2,3,4", 2,
       "give one of them"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --amount 1e9", 2,
       "--amount takes a number from -32768 to 32767, not '1e9'"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --ratio 9", 2, "ratio 9 is out of range"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --preset no-such-preset", 2, "--preset: "},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --no-dialog --repeat -1", 2,
       "--repeat takes a whole number from 0 to 1000 (digits only), not '-1'"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --host no-dummy-channels,lukewarm", 2,
       "unknown host behaviour 'lukewarm'"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --module " +
           test_quote((root_ / "none.8bf").string()),
       1, "cannot read the filter module"},
      {"apply " + test_quote(CHELSEA) + " -o " + out + " --module " +
           test_quote((root_ / "text.8bf").string()),
       1, "cannot load the filter module"},
      {"about --module " + test_quote((root_ / "text.8bf").string()), 1,
       "cannot load the filter module"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.arguments);
    test_run_s r = run_headless(c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(root_ / "o.png"));
  }
}
