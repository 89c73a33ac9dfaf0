// `vornix view` as a user runs it: without a display it says so; with one, OK clicked with
// the real pointer writes the picture at the input's size, Cancel writes nothing, and
// Ctrl+S saves through the save dialog.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "image/image.h"
#include "support/run_program.h"
#include "support/temp_folder.h"
#include "support/window_testing.h"

#include "formats/image_io.h"

extern char** environ;

namespace {

struct run_s {
  pid_t pid = -1;
  std::string out_file, err_file;
};

// Starts vornix with args; env entries "NAME=value" replace or add variables, "NAME" alone
// removes one. stdout and stderr go to files in dir.
run_s spawn_vornix(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& dir) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; e++) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    bool changed = false;
    for (const auto& x : env) changed |= x.substr(0, x.find('=')) == name;
    if (!changed) environment.push_back(entry);
  }
  for (const auto& x : env)
    if (x.find('=') != std::string::npos) environment.push_back(x);

  std::vector<std::string> argv_s = {TEST_VORNIX};
  argv_s.insert(argv_s.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  run_s run;
  run.out_file = dir + "/stdout";
  run.err_file = dir + "/stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC;
  posix_spawn_file_actions_addopen(&actions, 1, run.out_file.c_str(), flags, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, run.err_file.c_str(), flags, 0644);
  if (posix_spawn(&run.pid, TEST_VORNIX.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
    run.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return run;
}

// Exit status, or -1 when it has not exited within timeout_s (it is then killed).
int wait_exit(pid_t pid, int timeout_s) {
  int status = 0;
  for (int i = 0; i < timeout_s * 20; i++) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    usleep(50 * 1000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

bool exited(pid_t pid, int* code) {
  int status = 0;
  if (waitpid(pid, &status, WNOHANG) != pid) return false;
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
  return true;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Width and height from a PNG file's header, or 0 × 0.
std::pair<uint32_t, uint32_t> png_size(const std::string& path) {
  std::string bytes = test_read_file(path);
  if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  return {be(16), be(20)};
}

class ViewCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!exists(TEST_VORNIX)) GTEST_SKIP() << TEST_VORNIX << " is not built";
    ASSERT_FALSE(dir.empty()) << folder.error;
    input = dir + "/in.png";
    output = dir + "/out.png";
    image_s* picture = image_new(200, 150);
    uint32_t* p = image_lock(picture);
    for (uint32_t i = 0; i < 200 * 150; i++)
      p[i] = 0xff000000u | (((i % 200) / 25 % 2 ? 0xd0d0d0u : 0x303030u) ^ (i / 200));
    image_unlock(picture, true);
    ASSERT_TRUE(image_save_png(picture, input.c_str()));
    image_release(picture);
  }
  test_temp_folder_s folder{"vornix-view"};
  const std::string dir = folder.path.string();
  std::string input, output;
};

// Also where SDL would try its other drivers and one of them complain on stderr (libwayland
// about XDG_RUNTIME_DIR): the user reads our one sentence and nothing else.
TEST_F(ViewCommandTest, WithoutADisplayItSaysSoAndNamesTheCommandsThatNeedNone) {
  const std::vector<std::string> no_display[] = {
      {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
      {"DISPLAY=", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR="},
      {"DISPLAY=:9731", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR="},
  };
  for (const auto& env : no_display) {
    run_s run = spawn_vornix({"view", input, "-o", output}, env, dir);
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(wait_exit(run.pid, 30), 1);
    std::string err = test_read_file(run.err_file);
    EXPECT_NE(err.find("needs a display"), std::string::npos) << err;
    EXPECT_NE(err.find("vornix grow"), std::string::npos) << err;
    EXPECT_NE(err.find("vornix lines"), std::string::npos) << err;
    EXPECT_EQ(err.rfind("vornix: ", 0), 0u) << "something spoke before us: " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "more than our one line: " << err;
    EXPECT_FALSE(exists(output));
  }
}

TEST_F(ViewCommandTest, BadArgumentsAreRefusedBeforeAnyWindow) {
  struct bad_case_s {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"view", input, "-o", dir + "/out.txt"}, 2, "name the output file"},
      {{"view", dir + "/missing.png"}, 1, "missing.png"},
      {{"view", input, "-o", dir + "/no/such/folder/out.png"}, 1, "folder"},
      {{"view", input, "--ratio", "9"}, 2, "ratio 9 is out of range"},
      {{"view", input, "--preset", "no-such-preset"}, 2, "--preset: "},
      {{"view", input, "--colours", "sepia"}, 2, "colours"},
  };
  for (const auto& c : cases) {
    // No display either: a window would be a failure of its own.
    run_s run = spawn_vornix(c.args, {"DISPLAY", "WAYLAND_DISPLAY"}, dir);
    ASSERT_GT(run.pid, 0);
    EXPECT_EQ(wait_exit(run.pid, 30), c.status) << c.args.back();
    std::string err = test_read_file(run.err_file);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(err.find("display"), std::string::npos) << err;
  }
}

// Runs the window with the real pointer: waits for the window, moves it apart, waits for
// the first steps, then does act(id) until the process ends (at most 60 s).
int drive_window(const run_s& run, const std::function<void(const std::string&)>& act) {
  pointer_lock_s lock;
  // A loaded machine (sanitizer builds beside the suite) can take long to map the window.
  std::string id = find_vornix_window(run.pid, 60);
  if (id.empty()) {
    kill(run.pid, SIGKILL);
    waitpid(run.pid, nullptr, 0);
    return -3;
  }
  place_window_apart(id);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // preparation and first steps
  int code = 0;
  for (int i = 0; i < 60; i++) {
    if (exited(run.pid, &code)) return code;
    act(id);
    for (int k = 0; k < 10; k++) {
      if (exited(run.pid, &code)) return code;
      usleep(100 * 1000);
    }
  }
  return wait_exit(run.pid, 1);
}

// The program's window on the display, driven with xdotool.
class ViewWindowTest : public ViewCommandTest {
 protected:
  void SetUp() override {
    ViewCommandTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    VORNIX_NEED_DISPLAY();
    if (!have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed";
  }
};

TEST_F(ViewWindowTest, OkWritesThePictureOnScreenAtTheInputSize) {
  run_s run = spawn_vornix({"view", input, "-o", output}, {}, dir);
  ASSERT_GT(run.pid, 0);
  int code = drive_window(
      run, [](const std::string& id) { click_window(id, FILTER_OK_X, FILTER_BUTTON_Y); });
  EXPECT_EQ(code, 0) << test_read_file(run.err_file);
  ASSERT_TRUE(exists(output));
  EXPECT_EQ(png_size(output), std::make_pair(200u, 150u));
}

// The settings and the seed go into the window, and what OK writes is what the `vornix grow`
// command that -v says writes (the settings at OK as options, the seed, the steps on screen).
TEST_F(ViewWindowTest, OkWithSettingsWritesWhatGrowWritesAtTheStepsOnScreen) {
  const std::vector<std::string> settings = {"--preset", "leopard", "--ratio",
                                             "2.5",      "--seed",  "7"};
  std::vector<std::string> args = {"view", input, "-o", output, "-v"};
  args.insert(args.end(), settings.begin(), settings.end());
  // Presets by name come from the user's folder first: the test's own, empty.
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir + "/config"};
  run_s run = spawn_vornix(args, env, dir);
  ASSERT_GT(run.pid, 0);
  int code = drive_window(
      run, [](const std::string& id) { click_window(id, FILTER_OK_X, FILTER_BUTTON_Y); });
  const std::string said = test_read_file(run.out_file);
  ASSERT_EQ(code, 0) << test_read_file(run.err_file);
  int seed = -1, steps = 0;
  ASSERT_EQ(std::sscanf(said.c_str(), "accepted: seed %d after %d steps", &seed, &steps), 2)
      << said;
  EXPECT_EQ(seed, 7);
  // The command it says, read as a shell reads its words ('…' quotes a colour's #).
  const std::string lead = "grow it again: vornix grow INPUT -o FILE ";
  const size_t at = said.find(lead);
  ASSERT_NE(at, std::string::npos) << said;
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, in_word = false;
  for (size_t i = at + lead.size(); i < said.size() && said[i] != '\n'; i++) {
    const char c = said[i];
    if (c == '\'') {
      quoted = !quoted;
      in_word = true;
    } else if (c == ' ' && !quoted) {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  EXPECT_NE(std::find(words.begin(), words.end(), "--ratio"), words.end()) << said;

  const std::string grown = dir + "/grown.png";
  std::vector<std::string> grow = {"grow", input, "-o", grown, "--quiet"};
  grow.insert(grow.end(), words.begin(), words.end());
  run_s again = spawn_vornix(grow, env, dir);
  ASSERT_GT(again.pid, 0);
  ASSERT_EQ(wait_exit(again.pid, 60), 0) << test_read_file(again.err_file);
  EXPECT_TRUE(test_read_file(grown) == test_read_file(output))
      << "vornix grow at " << steps << " steps differs from what OK wrote";
}

TEST_F(ViewWindowTest, CancelWritesNothingAndExitsWithThree) {
  run_s run = spawn_vornix({"view", input, "-o", output}, {}, dir);
  ASSERT_GT(run.pid, 0);
  int code = drive_window(
      run, [](const std::string& id) { click_window(id, FILTER_CANCEL_X, FILTER_BUTTON_Y); });
  EXPECT_EQ(code, 3);
  EXPECT_NE(test_read_file(run.err_file).find("cancelled"), std::string::npos);
  EXPECT_FALSE(exists(output));
}

TEST_F(ViewWindowTest, EnterAndEscapeEndTheRunAsOkAndCancelDo) {
  const struct key_case_s {
    const char* key;
    int status;
    bool written;
  } cases[] = {{"Return", 0, true}, {"KP_Enter", 0, true}, {"Escape", 3, false}};
  for (const auto& c : cases) {
    std::remove(output.c_str());
    run_s run = spawn_vornix({"view", input, "-o", output}, {}, dir);
    ASSERT_GT(run.pid, 0);
    int code = drive_window(run, [&](const std::string& id) { press_key(id, c.key); });
    EXPECT_EQ(code, c.status) << c.key << ": " << test_read_file(run.err_file);
    EXPECT_EQ(exists(output), c.written) << c.key;
    const auto size = c.written ? std::make_pair(200u, 150u) : std::make_pair(0u, 0u);
    EXPECT_EQ(png_size(output), size) << c.key;
  }
}

TEST_F(ViewWindowTest, CtrlSSavesThePictureThroughTheSaveDialog) {
  // A stand-in dialog that answers with a name without extension.
  std::string bin = dir + "/bin";
  mkdir(bin.c_str(), 0755);
  {
    std::ofstream script(bin + "/zenity");
    script << "#!/bin/sh\nprintf '%s\\n' '" << dir << "/saved'\n";
  }
  chmod((bin + "/zenity").c_str(), 0755);
  const char* path = std::getenv("PATH");
  run_s run = spawn_vornix({"view", input}, {"PATH=" + bin + ":" + (path ? path : "")}, dir);
  ASSERT_GT(run.pid, 0);
  std::string saved = dir + "/saved.png";
  int code = drive_window(run, [&](const std::string& id) {
    if (!exists(saved)) {
      press_key(id, "ctrl+s");
    } else {
      click_window(id, FILTER_CANCEL_X, FILTER_BUTTON_Y);
    }
  });
  EXPECT_EQ(code, 3);
  ASSERT_TRUE(exists(saved)) << test_read_file(run.err_file);
  // The view's picture: the worked size, here the input's own.
  EXPECT_EQ(png_size(saved), std::make_pair(200u, 150u));
}

}  // namespace
