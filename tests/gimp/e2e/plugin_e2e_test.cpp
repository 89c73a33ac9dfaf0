// The plug-in inside the real GIMP 2.10: installed by scripts/install-gimp-plugin.sh into a
// profile of the test's own, driven by Script-Fu batches in gimp-console-2.10. Batch runs of
// both modes give the pixels `vornix grow` and `vornix lines` write for the same picture; a
// selection, alpha, the last values, refused values and a window run without a display do what
// a GIMP user expects; under the test display, OK and Cancel are pressed in the window.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image/image.h"
#include "image/image_io.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_testing.h"

namespace fs = std::filesystem;

namespace {

// Every GIMP run is bounded: a hang fails the test instead of stalling the suite.
constexpr int GIMP_SECONDS = 180;

// ---- A GIMP of the test's own ----------------------------------------------------------

// A temporary GIMP profile (GIMP2_DIRECTORY) with the freshly built plug-in installed by the
// install script. GIMP looks for plug-ins only in the profile, where the few system ones the
// tests use (the Script-Fu interpreter, PNG and JPEG) are linked, so a first start does not
// query all of GIMP's plug-ins.
struct gimp_profile_s {
  test_temp_folder_s folder{"vornix-gimp"};
  fs::path profile, cache;
  std::string install_output;  // what the install script printed
  int install_status = -1;

  gimp_profile_s() {
    if (folder.path.empty()) return;
    profile = folder.path / "profile";
    cache = folder.path / "cache";
    // A profile folder that exists is taken as installed: the one folder GIMP writes to at
    // exit is made here too.
    fs::create_directories(profile / "plug-ins");
    fs::create_directories(profile / "gradients");
    fs::create_directories(cache);
    std::ofstream(profile / "gimprc") << "(plug-in-path \"${gimp_dir}/plug-ins\")\n";
    for (const char* name : {"script-fu", "file-png", "file-jpeg"})
      fs::create_directory_symlink(fs::path(VORNIX_GIMP_PLUGIN_DIR) / name,
                                   profile / "plug-ins" / name);
    test_run_s r = install("");
    install_status = r.status;
    install_output = r.out + r.err;
  }

  // Runs the install script with the given arguments for this profile.
  test_run_s install(const std::string& arguments) const {
    return test_run("GIMP2_DIRECTORY=" + test_quote(profile.string()) + " bash " +
                        test_quote(VORNIX_SOURCE_DIR "/scripts/install-gimp-plugin.sh") +
                        " --build-dir " + test_quote(VORNIX_BINARY_DIR) + " " + arguments,
                    folder.path);
  }

  fs::path plugin() const { return profile / "plug-ins" / "vornix" / "vornix"; }

  // The shell command that runs the Script-Fu file in gimp-console, without a display unless
  // with_display; GIMP's caches go to the test's folder rather than the home.
  std::string command(const fs::path& script, bool with_display) const {
    return std::string(with_display ? "" : "env -u DISPLAY -u WAYLAND_DISPLAY ") +
           "GIMP2_DIRECTORY=" + test_quote(profile.string()) +
           " XDG_CACHE_HOME=" + test_quote(cache.string()) + " timeout --kill-after=10 " +
           std::to_string(GIMP_SECONDS) + " gimp-console-2.10 -i -d -f -b - < " +
           test_quote(script.string());
  }
};

// Script-Fu the batches share: a procedure call whose error is caught and reported, and the
// calls a batch makes again and again. Each result goes to GIMP's messages (stderr in
// gimp-console) as one line "vx NAME ok" or "vx NAME error MESSAGE".
const char* const SCRIPT_HELPERS = R"scm(
(define (vx-try thunk)
  (call/cc
    (lambda (return)
      (let ((hook *error-hook*))
        (set! *error-hook* (lambda args (set! *error-hook* hook) (return (cons "error" args))))
        (thunk)
        (set! *error-hook* hook)
        (list "ok")))))
(define (vx-report name result)
  (gimp-message
    (string-append "vx " name " " (car result)
                   (if (and (pair? (cdr result)) (string? (cadr result)))
                       (string-append " " (cadr result))
                       ""))))
(define (vx-layer image) (car (gimp-image-get-active-drawable image)))
(define (vx-load path) (car (gimp-file-load RUN-NONINTERACTIVE path path)))
(define (vx-save image path) (gimp-file-save RUN-NONINTERACTIVE image (vx-layer image) path path))
(define (vx-copy image) (car (gimp-image-duplicate image)))
(define (vx-call name run-mode image mode steps seed side)
  (vx-report name (vx-try (lambda ()
    (plug-in-vornix run-mode image (vx-layer image) mode steps seed side)))))
(define (vx-run name image mode steps seed side)
  (vx-call name RUN-NONINTERACTIVE image mode steps seed side))
)scm";

// The "vx NAME ..." lines of a batch's output: NAME to what follows it.
std::map<std::string, std::string> reported(const std::string& output) {
  std::map<std::string, std::string> results;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const size_t at = line.find("Warning: vx ");
    if (at == std::string::npos) continue;
    const std::string rest = line.substr(at + 12);
    const size_t space = rest.find(' ');
    results[rest.substr(0, space)] = space == std::string::npos ? "" : rest.substr(space + 1);
  }
  return results;
}

// ---- Pixels ----------------------------------------------------------------------------

bool same_size(const test_rgba_s& a, const test_rgba_s& b) {
  return a.width == b.width && a.height == b.height && a.width > 0;
}

// Where two decoded pictures first differ in the components keep says (R, G, B, A as bits
// 1, 2, 4, 8), within the rectangle; empty when they agree.
std::string first_difference(const test_rgba_s& got, const test_rgba_s& want, int keep = 15,
                             int x0 = 0, int y0 = 0, int w = -1, int h = -1) {
  if (!same_size(got, want))
    return "sizes " + std::to_string(got.width) + " x " + std::to_string(got.height) + " and " +
           std::to_string(want.width) + " x " + std::to_string(want.height);
  if (w < 0) w = got.width;
  if (h < 0) h = got.height;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      for (int k = 0; k < 4; ++k) {
        const size_t i = (size_t(y) * got.width + x) * 4 + k;
        if ((keep >> k & 1) && got.rgba[i] != want.rgba[i])
          return "component " + std::to_string(k) + " at (" + std::to_string(x) + ", " +
                 std::to_string(y) + "): " + std::to_string(got.rgba[i]) + " instead of " +
                 std::to_string(want.rgba[i]);
      }
  return {};
}

constexpr int COLOUR = 7, ALPHA = 8;

// The rectangle (x, y, w, h) of a decoded picture as a PNG file.
bool save_crop(const test_rgba_s& from, int x0, int y0, int w, int h, const fs::path& path) {
  image_s* crop = image_new(uint32_t(w), uint32_t(h));
  uint32_t* words = image_lock(crop);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = &from.rgba[(size_t(y0 + y) * from.width + x0 + x) * 4];
      words[y * w + x] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  image_unlock(crop, true);
  const bool saved = image_save_png(crop, path.string().c_str());
  image_release(crop);
  return saved;
}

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

// ---- Window runs -----------------------------------------------------------------------

// The pids of the processes below pid (children, grandchildren, ...) named name.
std::vector<pid_t> descendants_named(pid_t pid, const std::string& name) {
  std::map<pid_t, std::vector<pid_t>> children;
  std::map<pid_t, std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string id = entry.path().filename().string();
    if (id.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    // pid (comm) state ppid ...: comm may hold spaces, so read from the last ')'.
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    const pid_t child = pid_t(std::stol(id));
    children[parent].push_back(child);
    names[child] = line.substr(open + 1, close - open - 1);
  }
  std::vector<pid_t> found, todo = {pid};
  while (!todo.empty()) {
    const pid_t p = todo.back();
    todo.pop_back();
    for (pid_t c : children[p]) {
      if (names[c] == name) found.push_back(c);
      todo.push_back(c);
    }
  }
  return found;
}

// The plug-in's window under the GIMP process pid, waiting up to timeout_s seconds. The
// plug-in runs in GIMP's locale, where Xlib may store the title in a type xdotool's name
// search skips: the window is found by its class.
std::string find_plugin_window(pid_t pid, int timeout_s) {
  for (int i = 0; i < timeout_s * 5; ++i) {
    for (pid_t plugin : descendants_named(pid, "vornix")) {
      std::string id = run_capture("xdotool search --all --pid " + std::to_string(plugin) +
                                   " --class '^vornix$' 2>/dev/null | head -n 1");
      if (!id.empty()) return id;
    }
    usleep(200 * 1000);
  }
  return {};
}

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
    status = run_clicking({FILTER_CANCEL_X, FILTER_OK_X});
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

  // Runs the batch and, for each window the plug-in opens in turn, clicks the button at x
  // (on the buttons' row) every second from shortly after the window shows until the
  // plug-in is done; then waits for GIMP. The exit status of gimp-console, -3 when a window
  // did not show.
  static int run_clicking(const std::vector<int>& xs) {
    pointer_lock_s lock;
    const std::string command = gimp->command(fs::path(dir + "window.scm"), true) + " >" +
                                test_quote(dir + "gimp.out") + " 2>&1";
    const pid_t pid = fork();
    if (pid == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid < 0) return -4;
    bool every_window = true;
    for (int x : xs) {
      const std::string id = find_plugin_window(pid, GIMP_SECONDS / 2);
      if (id.empty()) {
        every_window = false;
        break;
      }
      place_window_apart(id);
      std::this_thread::sleep_for(std::chrono::seconds(2));  // preparation and first steps
      // OK waits for the first step on screen, so it is pressed until the plug-in is done.
      for (int i = 0; i < GIMP_SECONDS && !descendants_named(pid, "vornix").empty(); ++i) {
        click_window(id, x, FILTER_BUTTON_Y);
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    }
    // The command's own timeout ends a GIMP that hangs; this only waits for it.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -2;
    if (!every_window) return -3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
