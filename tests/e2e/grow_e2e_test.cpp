// `vornix grow` end to end: the program grows a pattern over a sample picture and is given
// broken input; its files, exit status and messages are checked from the outside.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "base/simd.h"
#include "base/task.h"
#include "support/file_bytes.h"
#include "support/picture_files.h"
#include "support/pictures.h"
#include "support/run_program.h"
#include "support/spawn_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the built program as a user would and judges it by its exit status, its messages and the
// files it leaves. Most tests go through the suite's run(), which puts environment settings in
// front of the command, and they share one temporary folder. Tests that need a finished pattern to
// compare with call first(), which grows it on first use. Pictures are compared as whole files
// where the result must repeat, and by the pixel counts of inspect() where only its look matters.
// The signal test stands apart: it has its own folder and spawns the program directly, because it
// needs the process id while the program is still running.
const std::string CHELSEA = test_sample("chelsea.jpg");  // 451 × 300

// The four counts are numbers of pixels, not of bytes, so they compare directly with width times
// height.
struct grey_picture_s {
  int width = 0, height = 0;
  size_t not_grey = 0, not_opaque = 0, dark = 0, bright = 0;
};

grey_picture_s inspect(const fs::path& path) {
  test_rgba_s picture = test_load_rgba(path);
  grey_picture_s p;
  p.width = picture.width;
  p.height = picture.height;
  const std::vector<unsigned char>& data = picture.rgba;
  // Four bytes a pixel, in the order red, green, blue, alpha; each comparison adds 0 or 1. Dark (0
  // to 63) and bright (192 to 255) look at red alone, which speaks for the whole pixel only while
  // not_grey is 0.
  for (size_t i = 0; i < data.size(); i += 4) {
    p.not_grey += data[i] != data[i + 1] || data[i] != data[i + 2];
    p.not_opaque += data[i + 3] != 255;
    p.dark += data[i] < 64;
    p.bright += data[i] > 191;
  }
  return p;
}

// The program's runs are shared by the tests of the suite: each costs about a second.
class GrowCommand : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<test_temp_folder_s>("vornix-grow");
    dir = folder->path;
    ASSERT_FALSE(dir.empty()) << folder->error;
  }
  // Lets go of the folder when the suite ends instead of leaving it to the destruction of statics
  // at exit.
  static void TearDownTestSuite() { folder.reset(); }

  // Both strings go into the command line as they are: environment is a list of NAME=value words
  // or empty, and a path in arguments that may hold a space or a quote has to be quoted by the
  // caller.
  static test_run_s run(const std::string& environment, const std::string& arguments) {
    return test_run(environment + " " + test_quote(TEST_VORNIX) + " grow " + arguments, dir);
  }

  // The reference run, made by the first test that needs it (ctest runs each test in a
  // process of its own).
  static const test_run_s& first() {
    // A local static is initialised once per process, so a failed run is kept as well and not
    // tried again. Tests therefore assert its status, and must call first() before they read
    // first.png.
    static const test_run_s r =
        run("", CHELSEA + " -o " + (dir / "first.png").string() + " --steps 20 --seed 7 --quiet");
    return r;
  }

  static std::unique_ptr<test_temp_folder_s> folder;
  static fs::path dir;
};

std::unique_ptr<test_temp_folder_s> GrowCommand::folder;
fs::path GrowCommand::dir;

}  // namespace

TEST_F(GrowCommand, WritesAnOpaqueGreyPatternOfTheInputsSize) {
  ASSERT_EQ(first().status, 0) << first().err;
  EXPECT_EQ(first().err, "") << "--quiet must keep stderr empty";
  grey_picture_s p = inspect(dir / "first.png");
  EXPECT_EQ(p.width, 451);
  EXPECT_EQ(p.height, 300);
  EXPECT_EQ(p.not_grey, 0u) << "pixels with R, G, B not all equal";
  EXPECT_EQ(p.not_opaque, 0u) << "pixels with alpha other than 255";
  // After 20 steps the pattern is forming: clearly dark and clearly bright areas.
  EXPECT_GT(p.dark, 451u * 300 / 20) << "dark pixels";
  // The bound is 451 * 300 / 20 = 6765 pixels, a twentieth of the picture; a flat mid-grey result
  // would have none on either side.
  EXPECT_GT(p.bright, 451u * 300 / 20) << "bright pixels";
}

TEST_F(GrowCommand, SameSeedGivesByteIdenticalFilesWhateverTheThreadCount) {
  ASSERT_EQ(first().status, 0) << first().err;
  const std::string reference = test_read_file(dir / "first.png");
  // The same arguments as first() except for the file name. Whole files are compared, so the PNG
  // encoding has to repeat as well as the pixels.
  test_run_s again =
      run("", CHELSEA + " -o " + (dir / "again.png").string() + " --steps 20 --seed 7 --quiet");
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_TRUE(test_read_file(dir / "again.png") == reference) << "second run differs";
  test_run_s single = run("VORNIX_THREADS=1", CHELSEA + " -o " + (dir / "single.png").string() +
                                                  " --steps 20 --seed 7 --quiet");
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(test_read_file(dir / "single.png") == reference) << "one pool thread differs";
  // The counter-check: without it, a program that ignored the seed would pass the comparisons
  // above.
  test_run_s other =
      run("", CHELSEA + " -o " + (dir / "other.png").string() + " --steps 20 --seed 8 --quiet");
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_FALSE(test_read_file(dir / "other.png") == reference)
      << "another seed gave the same pattern";
}

TEST_F(GrowCommand, WrongSettingsAreSaidOnceAndTheDefaultsUsed) {
  ASSERT_EQ(first().status, 0) << first().err;
  test_run_s r =
      run("VORNIX_THREADS=abc VORNIX_SIMD=bogus",
          CHELSEA + " -o " + (dir / "settings.png").string() + " --steps 20 --seed 7 --quiet");
  ASSERT_EQ(r.status, 0) << r.err;
  // One line each, in whichever order the work first needs them.
  const std::string simd =
      "vornix: VORNIX_SIMD=bogus is not one of scalar, sse4.1, avx2, avx512 "
      "(upper or lower case); using " +
      std::string(simd_name(simd_best())) + ", the best this processor has\n";
  // The usual pool is one thread fewer than the processors the program may run on, as this
  // process counts them without the setting.
  unsetenv("VORNIX_THREADS");
  // The maximum keeps the expected number at 1 where the count comes out as 0, as one fewer than a
  // single processor would.
  const std::string threads =
      "vornix: VORNIX_THREADS=abc is not a whole number of threads; using " +
      std::to_string(std::max(1, task_thread_count())) + ", the usual number here\n";
  // Comparing the whole of stderr proves that each line comes once and that nothing else is said;
  // it also shows that --quiet does not silence these two.
  EXPECT_TRUE(r.err == simd + threads || r.err == threads + simd) << r.err;
  EXPECT_TRUE(test_read_file(dir / "settings.png") == test_read_file(dir / "first.png"));
}

TEST_F(GrowCommand, ReducedRunIsEnlargedBackToTheInputsSize) {
  // The 451 x 300 input is grown at about 200 x 133, so an output of the input's size shows that
  // the result was enlarged again.
  test_run_s r = run(
      "", CHELSEA + " -o " + (dir / "reduced.png").string() + " --steps 4 --seed 1 --max-side 200");
  ASSERT_EQ(r.status, 0) << r.err;
  grey_picture_s p = inspect(dir / "reduced.png");
  EXPECT_EQ(p.width, 451);
  EXPECT_EQ(p.height, 300);
  EXPECT_EQ(p.not_grey, 0u);
  EXPECT_EQ(p.not_opaque, 0u);
}

// The full-size finish: the input's size, another picture than the enlargement, its own bar;
// and the command lines that cannot mean anything are refused before any work.
TEST_F(GrowCommand, FullResolutionFinishesAtTheInputsSizeAndRefusesWhatItCannotDo) {
  // A side limit of 150 keeps the growth well below the input's size, so that the full-size finish
  // has something to add. The string ends in a space because options are appended to it directly.
  const std::string common = CHELSEA + " --steps 20 --seed 7 --max-side 150 ";
  test_run_s enlarged = run("", common + "-q -o " + (dir / "enlarged.png").string());
  ASSERT_EQ(enlarged.status, 0) << enlarged.err;
  test_run_s full = run("", common + "--progress --full-resolution --refine-steps 5 -o " +
                                (dir / "full.png").string());
  ASSERT_EQ(full.status, 0) << full.err;
  // Stderr is no terminal here, so the bar appears only because of --progress.
  EXPECT_NE(full.err.find("Full size [##############################] 100%"), std::string::npos)
      << full.err;
  grey_picture_s p = inspect(dir / "full.png");
  EXPECT_EQ(p.width, 451);
  EXPECT_EQ(p.height, 300);
  EXPECT_EQ(p.not_grey, 0u);
  // Seed, steps and side limit are the same in both runs, so a difference can come only from the
  // full-size finish.
  EXPECT_FALSE(test_read_file(dir / "full.png") == test_read_file(dir / "enlarged.png"));
  test_run_s single = run("VORNIX_THREADS=1", common + "-q --full-resolution --refine-steps 5 -o " +
                                                  (dir / "full-single.png").string());
  ASSERT_EQ(single.status, 0) << single.err;
  EXPECT_TRUE(test_read_file(dir / "full-single.png") == test_read_file(dir / "full.png"))
      << "one pool thread finishes another picture";

  const struct {
    const char* options;
    const char* said;
  } wrong[] = {
      {"--full-resolution --refine-steps 0", "--refine-steps"},
      {"--full-resolution --refine-steps many", "--refine-steps"},
      {"--refine-steps 10", "--full-resolution"},
      {"--full-resolution --animate growth.webp", "give -o FILE"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.options);
    // The --animate case is refused for lacking -o, so adding one would remove the very mistake
    // under test. The other cases do get -o, so that their refusal must come from the refine
    // options.
    const bool animated = std::string(c.options).find("--animate") != std::string::npos;
    const fs::path never = dir / "never.png";
    test_run_s r = run("", common + c.options + (animated ? "" : " -o " + never.string()));
    EXPECT_EQ(r.status, 2);
    // rfind with position 0 matches only at the very start, so the message has to be the first
    // thing on stderr.
    EXPECT_EQ(r.err.rfind("vornix: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(never));
    EXPECT_FALSE(fs::exists(dir / "growth.webp"));
  }
}

TEST_F(GrowCommand, StripsOnePixelAcrossGrowAtTheDefaultLimit) {
  // The default --max-side 1024 fits them to 1 x 1024 and 1024 x 1.
  const struct { int w, h; } strips[] = {{1, 5000}, {5000, 1}, {1, 2000}};
  // Scaling 1 x 5000 to a long side of 1024 makes the short side 1 * 1024 / 5000, about 0.2, which
  // has to be held at 1 and not become 0. For 1 x 2000 it is 0.512, which rounding would keep but
  // cutting off would not.
  for (const auto& strip : strips) {
    SCOPED_TRACE(testing::Message() << strip.w << " x " << strip.h);
    // The strips reuse both names. Neighbouring strips differ in size, so an output left over from
    // the one before would fail the size checks.
    const fs::path input = dir / "strip.png", output = dir / "strip-pattern.png";
    image_s* picture =
        test_picture(strip.w, strip.h, [](int x, int y) { return test_grey((x + y) * 7); });
    ASSERT_TRUE(image_save_png(picture, input.c_str()));
    image_release(picture);
    test_run_s r = run("", input.string() + " -o " + output.string() + " --steps 3 --seed 2 -q");
    ASSERT_EQ(r.status, 0) << r.err;
    grey_picture_s p = inspect(output);
    EXPECT_EQ(p.width, strip.w);
    EXPECT_EQ(p.height, strip.h);
  }
}

TEST_F(GrowCommand, ProgressBarsOnlyOnATerminalOrWhenAskedAndForEveryPhase) {
  const std::string arguments = test_quote(TEST_VORNIX) + " grow " + CHELSEA + " -o " +
                                (dir / "bars.png").string() + " --steps 4 --seed 1";
  const std::string phases[] = {"Reading [", "Preparing [", "Growing [", "Writing ["};
  struct case_s {
    const char* what;
    bool terminal;  // run on a terminal of its own (script's pseudo-terminal)
    const char* options;
    bool bars;
  } cases[] = {
      {"stderr a file", false, "", false},
      {"stderr a file, --progress", false, " --progress", true},
      {"--progress and --quiet", false, " --progress --quiet", false},
      {"a terminal", true, "", true},
      {"a terminal, --quiet", true, " --quiet", false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // The skip leaves the whole test, but the three cases without a terminal come first and have
    // been checked by then.
    if (c.terminal && !have_program("script")) GTEST_SKIP() << "script (util-linux) is needed";
    // On the terminal, stderr comes back through script's stdout.
    test_run_s r =
        c.terminal
            ? test_run("script -qec " + test_quote(arguments + c.options) + " /dev/null", dir)
            : test_run(arguments + c.options, dir);
    // The e in script's -qec makes it end with the status of the command it ran, so this check
    // also holds for the terminal cases.
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& said = c.terminal ? r.out : r.err;
    // The search for a phase starts where the one before was found, so bars that appear in the
    // wrong order fail too.
    size_t at = 0;
    for (const std::string& phase : phases) {
      const size_t found = said.find(phase, at);
      EXPECT_EQ(found != std::string::npos, c.bars) << phase << " in: " << said;
      // A missing phase leaves the position alone, so the phases after it are still looked for and
      // reported on their own.
      if (found != std::string::npos) at = found;
    }
    // A bar redraws its line with a carriage return. A terminal by default also turns each newline
    // into carriage return and newline, so the quiet terminal case fails on any printed line, not
    // just on a bar.
    const bool carriage_return = said.find('\r') != std::string::npos;
    const bool full_bar =
        said.find("Writing [##############################] 100%") != std::string::npos;
    EXPECT_EQ(carriage_return, c.bars) << said;
    EXPECT_EQ(full_bar, c.bars) << said;
  }
}

TEST_F(GrowCommand, BadInputFailsWithAMessageAndLeavesTheOutputAlone) {
  const fs::path output = dir / "keep.png";
  // The unnamed stream is destroyed at the end of the statement, which writes out and closes the
  // file before the program runs.
  std::ofstream(output, std::ios::binary) << "existing contents";
  std::ofstream(dir / "text.png", std::ios::binary) << "this is not a picture";
  // The first 600 bytes keep the JPEG signature, so unlike text.png this input cannot be refused
  // by its opening bytes.
  std::ofstream(dir / "cut.jpg", std::ios::binary) << test_read_file(CHELSEA).substr(0, 600);
  const std::string inputs[] = {(dir / "text.png").string(), (dir / "missing.jpg").string(),
                                (dir / "cut.jpg").string(), dir.string()};
  for (const std::string& input : inputs) {
    test_run_s r = run("", test_quote(input) + " -o " + output.string() + " --steps 2");
    EXPECT_NE(r.status, 0) << input;
    EXPECT_NE(r.err.find("vornix:"), std::string::npos) << input << ": stderr " << r.err;
    EXPECT_EQ(test_read_file(output), "existing contents") << input;
  }
  // Here the input is good and the output's folder is what is missing, so the error has to come
  // from the writing side.
  test_run_s no_folder =
      run("", CHELSEA + " -o " + (dir / "no-such-folder" / "out.png").string() + " --steps 2");
  EXPECT_NE(no_folder.status, 0);
  EXPECT_NE(no_folder.err.find("vornix:"), std::string::npos) << no_folder.err;
  test_run_s no_steps = run("", CHELSEA + " -o " + output.string() + " --steps 0");
  EXPECT_NE(no_steps.status, 0);
  EXPECT_EQ(test_read_file(output), "existing contents");
}

// Stopping the program at any moment leaves the output as it was and no temporary file, and
// it ends by the signal as a program that does not catch it would. Before, a signal during
// the encoding of the 5312 x 2988 sample left an empty hidden .vornix-XXXXXX every time.
TEST(GrowSignals, StoppingSignalsLeaveNoTemporaryFileAndTheOutputAsItWas) {
  test_temp_folder_s folder("vornix-signals");
  ASSERT_FALSE(folder.path.empty()) << folder.error;
  const fs::path output = folder.path / "keep.png";
  const std::string meadow = test_sample("meadow-5312x2988.jpg");
  // Lists what the program has in progress beside the output, by the prefix of its hidden files.
  // It serves twice: to see that the encoding has begun, and afterwards that nothing is left.
  auto temporary_files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path))
      if (entry.path().filename().string().rfind(".vornix-", 0) == 0)
        names.push_back(entry.path().filename().string());
    return names;
  };
  enum stage { EARLY, GROWING, ENCODING };
  struct case_s {
    int sig;
    stage when;
  };
  const case_s cases[] = {{SIGINT, EARLY},    {SIGTERM, GROWING},  {SIGHUP, GROWING},
                          {SIGINT, ENCODING}, {SIGTERM, ENCODING}, {SIGHUP, ENCODING}};
  for (const case_s& c : cases) {
    SCOPED_TRACE("signal " + std::to_string(c.sig) + " at stage " + std::to_string(c.when));
    // Written anew for every case, so that damage done in one does not carry over into the next.
    test_write_file(output, "an earlier pattern that must survive");
    // The growth is made long where the signal is to reach it; the encoding of the full-size
    // result takes a second or more.
    const std::vector<std::string> arguments = {"grow",
                                                "-q",
                                                meadow,
                                                "-o",
                                                output.string(),
                                                "--seed",
                                                "3",
                                                "--steps",
                                                c.when == GROWING ? "100000" : "20"};
    pid_t pid = test_spawn(TEST_VORNIX, arguments);
    // This must stop the test: kill() with 0 or -1 would signal the test's own process group or
    // every process it may reach.
    ASSERT_GT(pid, 0);
    if (c.when == ENCODING) {
      // The check of the output's folder makes and removes a file within microseconds: the
      // encoding's file is the one still there at the next look.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      std::vector<std::string> last, now;
      bool alive = true;
      while (alive && std::chrono::steady_clock::now() < give_up) {
        now = temporary_files();
        // Two looks in a row, about 2 ms apart, must list the same names. With looks of none, A, A
        // the loop ends at the third; with none, A, none it goes on, since A was only the brief
        // check of the folder.
        if (!now.empty() && now == last) break;
        last = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // With WNOHANG, waitid returns 0 and leaves si_pid at 0 while the child runs, which is why
        // the structure is zeroed first. WNOWAIT leaves an ended child to be collected, so
        // test_wait below still gets its status.
        siginfo_t ended{};
        alive =
            waitid(P_PID, id_t(pid), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == 0;
      }
      // An expectation and not an assertion, because returning here would leave the child running
      // without being signalled or waited for.
      EXPECT_FALSE(now.empty() || now != last) << "no temporary file appeared";
    } else {
      // 100 ms falls near the start of the run; after 1500 ms the 100000 steps asked for in the
      // GROWING cases are meant to be still under way.
      std::this_thread::sleep_for(std::chrono::milliseconds(c.when == EARLY ? 100 : 1500));
    }
    // The child has not been collected yet, so its id cannot have passed to another process even
    // if it has already ended.
    kill(pid, c.sig);
    int status = test_wait(pid);
    // True only for a process killed by a signal; a handler that cleaned up and then called exit()
    // would fail here, whatever status it chose.
    ASSERT_TRUE(WIFSIGNALED(status)) << "exited with status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), c.sig);
    EXPECT_EQ(temporary_files(), std::vector<std::string>{}) << "a temporary file is left";
    EXPECT_EQ(test_read_file(output), "an earlier pattern that must survive");
  }
}
