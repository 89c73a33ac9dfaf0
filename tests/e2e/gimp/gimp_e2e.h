// What the tests of the plug-in inside the real GIMP share: a GIMP profile of the test's own
// with the plug-in installed by its script, the Script-Fu the batches use and what they
// report, decoded pictures compared, and the plug-in's window found under GIMP.
#pragma once
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "image/image.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_testing.h"

#include "formats/image_io.h"

namespace fs = std::filesystem;

// Every GIMP run is bounded: a hang fails the test instead of stalling the suite.
inline constexpr int GIMP_SECONDS = 180;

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
inline const char* const SCRIPT_HELPERS = R"scm(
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

// plug-in-vornix-pattern's values after steps, seed and max-side in its order (the settings,
// then frames), with the Script-Fu a script passes for the defaults.
inline const std::vector<std::pair<std::string, std::string>> PATTERN_DEFAULTS = {
    {"size-highlights", "20"},
    {"size-shadows", "0"},
    {"tone-gamma", "1"},
    {"ratio", "2"},
    {"balance", "0"},
    {"speed", "0.04"},
    {"elongation", "2"},
    {"follow-edges", "100"},
    {"threshold", "50"},
    {"softness", "100"},
    {"invert", "FALSE"},
    {"colours", "0"},
    {"dark-colour", "'(0 0 0)"},
    {"light-colour", "'(255 255 255)"},
    {"gradient", "\"\""},
    {"transparent-background", "FALSE"},
    {"opacity", "100"},
    {"frames", "0"},
};

// Every setting at its default, as the words after steps, seed and max-side.
inline std::string pattern_default_words() {
  std::string words;
  for (const auto& d : PATTERN_DEFAULTS) words += " " + d.second;
  return words;
}

// The "vx NAME ..." lines of a batch's output: NAME to what follows it.
inline std::map<std::string, std::string> reported(const std::string& output) {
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

inline bool same_size(const test_rgba_s& a, const test_rgba_s& b) {
  return a.width == b.width && a.height == b.height && a.width > 0;
}

// Where two decoded pictures first differ in the components keep says (R, G, B, A as bits
// 1, 2, 4, 8), within the rectangle; empty when they agree.
inline std::string first_difference(const test_rgba_s& got, const test_rgba_s& want, int keep = 15,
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

inline constexpr int COLOUR = 7, ALPHA = 8;

// The rectangle (x, y, w, h) of a decoded picture as a PNG file.
inline bool save_crop(const test_rgba_s& from, int x0, int y0, int w, int h, const fs::path& path) {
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

// ---- The plug-in's window -------------------------------------------------------------

// The pids of the running processes below pid (children, grandchildren, ...) named name;
// processes that have ended and wait to be reaped are left out.
inline std::vector<pid_t> descendants_named(pid_t pid, const std::string& name) {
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
    names[child] = state == "Z" ? std::string() : line.substr(open + 1, close - open - 1);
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

// A plug-in process and its window.
struct plugin_window_s {
  pid_t pid = -1;
  std::string id;  // empty when none showed
};

// The window of a plug-in process under the GIMP process pid other than those in done,
// waiting up to timeout_s seconds. X reuses a gone client's window ids, so a window is told
// apart by its process. The plug-in runs in GIMP's locale, where Xlib may store the title in
// a type xdotool's name search skips: the window is found by its class.
inline plugin_window_s find_plugin_window(pid_t pid, const std::vector<pid_t>& done,
                                          int timeout_s) {
  for (int i = 0; i < timeout_s * 5; ++i) {
    for (pid_t plugin : descendants_named(pid, "vornix")) {
      if (std::find(done.begin(), done.end(), plugin) != done.end()) continue;
      std::string id = window_of_process(plugin, window_search_e::class_vornix);
      if (!id.empty()) return {plugin, id};
    }
    usleep(200 * 1000);
  }
  return {};
}

// Whether the plug-in process is still running under the GIMP process pid.
inline bool plugin_running(pid_t pid, pid_t plugin) {
  const std::vector<pid_t> running = descendants_named(pid, "vornix");
  return std::find(running.begin(), running.end(), plugin) != running.end();
}

// A suite of window cases over one GIMP session under the test display: the suite's Script-Fu
// runs once with a button pressed in each window the plug-in opens in turn, and its cases read
// what the batch reported and saved. Suite is the derived class, so each has its own session.
template <typename Suite>
class gimp_window_suite : public ::testing::Test {
 protected:
  // Runs script(dir), a batch that saves its pictures into dir, pressing the button at x (on
  // the buttons' row) in each window in turn; what names the run in the timing line.
  static void run(const std::function<std::string(const std::string& dir)>& script,
                  const std::vector<int>& xs, const char* what) {
    if (!std::getenv("DISPLAY") || !have_program("xdotool")) return;
    gimp = std::make_unique<gimp_profile_s>();
    if (gimp->folder.path.empty() || gimp->install_status != 0) return;
    dir = gimp->folder.path.string() + "/";
    std::ofstream(dir + "window.scm") << script(dir);
    const auto start = std::chrono::steady_clock::now();
    status = run_clicking(xs);
    std::printf("%s: %.1f s\n", what,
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

  inline static std::unique_ptr<gimp_profile_s> gimp;
  inline static std::string dir, output;
  inline static int status = -5;

 private:
  // Clicks the button at x every second from shortly after each window shows until the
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
    std::vector<pid_t> done;
    for (int x : xs) {
      const plugin_window_s window = find_plugin_window(pid, done, GIMP_SECONDS / 2);
      if (window.id.empty()) {
        every_window = false;
        break;
      }
      done.push_back(window.pid);
      place_window_apart(window.id);
      std::this_thread::sleep_for(std::chrono::seconds(2));  // preparation and first steps
      // OK waits for the first step on screen, so it is pressed until the plug-in is done.
      for (int i = 0; i < GIMP_SECONDS && plugin_running(pid, window.pid); ++i) {
        click_window(window.id, x, FILTER_BUTTON_Y);
        std::this_thread::sleep_for(std::chrono::seconds(1));
      }
    }
    // The command's own timeout ends a GIMP that hangs; this only waits for it.
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -2;
    if (!every_window) return -3;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};
