// `vornix grow --animate` end to end: the growth written as an animated WebP or numbered PNG
// files, read back from the outside and set against the still pattern of the same run.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include "support/file_bytes.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/spawn_program.h"
#include "support/temp_folder.h"

#if VORNIX_IMAGE_LIBS
#include "support/webp_anim.h"
#endif

namespace fs = std::filesystem;

namespace {

const std::string CHELSEA = test_sample("chelsea.jpg");  // 451 × 300

// A decoded file as picture words (0xAARRGGBB), the form the WebP decoder gives frames in.
std::vector<uint32_t> words_of(const fs::path& path) {
  const test_rgba_s picture = test_load_rgba(path.string());
  std::vector<uint32_t> words(picture.rgba.size() / 4);
  for (size_t i = 0; i < words.size(); i++) {
    const unsigned char* p = &picture.rgba[i * 4];
    words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  return words;
}

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class GrowAnimation : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<test_temp_folder_s>("vornix-animate");
    dir = folder->path;
    ASSERT_FALSE(dir.empty()) << folder->error;
  }
  static void TearDownTestSuite() { folder.reset(); }

  static test_run_s run(const std::string& environment, const std::string& arguments) {
    return test_run(environment + " " + test_quote(TEST_VORNIX) + " grow " + arguments, dir);
  }

  static std::unique_ptr<test_temp_folder_s> folder;
  static fs::path dir;
};

std::unique_ptr<test_temp_folder_s> GrowAnimation::folder;
fs::path GrowAnimation::dir;

TEST_F(GrowAnimation, PngSequenceNamesEachFrameAndEndsOnTheStillPattern) {
  // A run of its own for the still: stopping at the frames' steps must not change the growth.
  // The colours are not the defaults, so the frames go through the colour pass as the still.
  const std::string look = " --seed 7 --steps 30 --quiet --colours gradient";
  const test_run_s still = run("", CHELSEA + " -o " + (dir / "still.png").string() + look);
  ASSERT_EQ(still.status, 0) << still.err;
  fs::create_directory(dir / "seq");
  const test_run_s r = run("", CHELSEA + " --frames 3 --animate " +
                                   test_quote((dir / "seq" / "f%03d.png").string()) + look);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(names_in(dir / "seq"), (std::set<std::string>{"f001.png", "f002.png", "f003.png"}));
  const std::vector<uint32_t> last = words_of(dir / "seq" / "f003.png");
  EXPECT_EQ(last, words_of(dir / "still.png"));
  // The pattern grows between frames: the first one is not the last.
  EXPECT_NE(words_of(dir / "seq" / "f001.png"), last);
}

#if VORNIX_IMAGE_LIBS
TEST_F(GrowAnimation, WebpHoldsTheFramesAskedForAndTheSameBytesWhateverTheThreads) {
  const std::string look = " --seed 11 --steps 24 --frames 3 --frame-ms 120 --quiet";
  const fs::path one = dir / "one.webp", four = dir / "four.webp", still = dir / "also.png";
  const test_run_s single = run("VORNIX_THREADS=1", CHELSEA + " --animate " + one.string() + look);
  ASSERT_EQ(single.status, 0) << single.err;
  // With -o too the final pattern is written beside the animation.
  const test_run_s many = run(
      "VORNIX_THREADS=4", CHELSEA + " --animate " + four.string() + " -o " + still.string() + look);
  ASSERT_EQ(many.status, 0) << many.err;
  EXPECT_EQ(test_read_file(one), test_read_file(four));

  const test_webp_anim_s got = test_webp_anim_decode(one);
  EXPECT_EQ(got.width, 451u);
  EXPECT_EQ(got.height, 300u);
  ASSERT_EQ(got.frames, 3u);
  ASSERT_EQ(got.canvases.size(), 3u);
  EXPECT_EQ(got.end_ms, (std::vector<int>{120, 240, 360}));
  EXPECT_EQ(got.canvases.back(), words_of(still));
}

TEST_F(GrowAnimation, FramesAreAtTheWorkingSizeWhileTheStillIsEnlarged) {
  const fs::path anim = dir / "small.webp", still = dir / "large.png";
  const test_run_s r = run("", CHELSEA + " --max-side 200 --frames 2 --steps 6 --seed 1 -q " +
                                   "--animate " + anim.string() + " -o " + still.string());
  ASSERT_EQ(r.status, 0) << r.err;
  const test_webp_anim_s got = test_webp_anim_decode(anim);
  EXPECT_EQ(got.width, 200u);
  EXPECT_EQ(got.height, 133u);
  EXPECT_EQ(test_load_rgba(still.string()).width, 451);
}
#endif

TEST_F(GrowAnimation, MoreFramesThanStepsAreOneAStepWithANote) {
  fs::create_directory(dir / "clamped");
  const test_run_s r = run("", CHELSEA + " --frames 9 --steps 4 --seed 3 -q --animate " +
                                   test_quote((dir / "clamped" / "%d.png").string()));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(names_in(dir / "clamped"), (std::set<std::string>{"1.png", "2.png", "3.png", "4.png"}));
  EXPECT_EQ(r.err,
            "vornix: --frames 9 is more than --steps 4: writing one frame a step, 4 "
            "frames\n");
}

TEST_F(GrowAnimation, MistakesAreRefusedBeforeAnyWork) {
  fs::create_directory(dir / "refused");
  const std::string out = (dir / "refused").string();
  struct case_s {
    const char* what;
    std::string arguments;
    int status;
    const char* said;
  };
  const case_s cases[] = {
      {"a pattern without a number", "--animate " + test_quote(out + "/frames.png"), 2,
       "cannot tell what animation"},
      {"a pattern with a wrong %", "--animate " + test_quote(out + "/f%q.png"), 2, "%q"},
      {"the number in the folder", "--animate " + test_quote(out + "/%d/f.png"), 2, "vornix:"},
      {"frames without an animation", "--frames 3 -o " + out + "/x.png", 2, "--animate"},
      {"too few frames", "--frames 1 --animate " + out + "/a.webp", 2, "--frames"},
      {"the still onto the animation", "--animate " + out + "/a.webp -o " + out + "/a.webp", 2,
       "both name"},
      {"a batch", CHELSEA + " --animate " + out + "/a.webp -o " + out + "/", 2, "batch"},
      {"a folder that is not there", "--animate " + test_quote(out + "/none/%04d.png"), 1,
       "does not exist"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    const test_run_s r = run("", CHELSEA + " --seed 1 --steps 3 -q " + c.arguments);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind("vornix: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
  EXPECT_EQ(names_in(dir / "refused"), std::set<std::string>{}) << "a mistake wrote a file";
}

// Ctrl+C while frames are written, or while the growth runs before a WebP is, ends the
// program by the signal with no temporary file left; PNG frames written stay whole.
TEST(GrowAnimationSignals, StoppingLeavesNoTemporaryFile) {
  test_temp_folder_s folder("vornix-animate-signals");
  ASSERT_FALSE(folder.path.empty()) << folder.error;
  const std::string meadow = test_sample("meadow-5312x2988.jpg");
  auto names = [&](bool temporary) {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder.path)) {
      const std::string name = entry.path().filename().string();
      if ((name.rfind(".vornix-", 0) == 0) == temporary) found.push_back(name);
    }
    return found;
  };
  struct case_s {
    const char* animation;
    bool while_writing;  // else while growing
  };
  std::vector<case_s> cases = {{"%04d.png", true}};
  if (VORNIX_IMAGE_LIBS) cases.push_back({"growth.webp", false});  // else no WebP is written
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.animation);
    const pid_t pid = test_spawn(
        TEST_VORNIX, {"grow", "-q", meadow, "--seed", "3", "--steps", "100000", "--frames", "10000",
                      "--animate", (folder.path / c.animation).string()});
    ASSERT_GT(pid, 0);
    if (c.while_writing) {
      // The check of the folder makes and removes a file within microseconds: a frame's file
      // is the one still there at the next look.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::vector<std::string> last, now;
      while (std::chrono::steady_clock::now() < give_up) {
        now = names(true);
        if (!now.empty() && now == last) break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_FALSE(now.empty() || now != last) << "no frame was seen being written";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    kill(pid, SIGINT);
    const int status = test_wait(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGINT);
    EXPECT_EQ(names(true), std::vector<std::string>{}) << "a temporary file is left";
    for (const std::string& frame : names(false))
      EXPECT_GT(test_load_rgba((folder.path / frame).string()).width, 0) << frame;
    if (!c.while_writing) {
      EXPECT_EQ(names(false), std::vector<std::string>{});
    }
    for (const auto& entry : fs::directory_iterator(folder.path)) fs::remove(entry.path());
  }
}

}  // namespace
