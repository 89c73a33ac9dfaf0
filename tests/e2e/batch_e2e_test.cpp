// Batches of `vornix grow` and `vornix lines` end to end: a folder of samples with broken
// files in it, outputs that exist, names that clash, and a batch stopped part way; the files
// are compared with one call per picture.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "support/file_bytes.h"
#include "support/picture_files.h"
#include "support/run_program.h"
#include "support/spawn_program.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Runs the vornix program on batches of pictures and checks its exit status, its messages and the
// exact bytes and names of the files it writes. Each test gets a temporary folder of its own in
// SetUp, which has to set dir before any helper uses it. Most tests go through run, which waits
// for the program to end; the interrupted batch is spawned instead, so that the test can watch its
// child processes and signal it. Expected pictures are not stored: a batch's output is compared
// with what a call for one picture, or an earlier batch, wrote.
class BatchCommand : public testing::Test {
 protected:
  void SetUp() override {
    folder = std::make_unique<test_temp_folder_s>("vornix-batch");
    dir = folder->path;
    // A fatal failure in SetUp keeps the test body from running. With an empty dir, paths such as
    // dir / "out" would be relative and land in the working directory.
    ASSERT_FALSE(dir.empty()) << folder->error;
  }

  // The arguments are shell text: only the program's path is quoted here, so callers pass each
  // path through test_quote themselves.
  test_run_s run(const std::string& arguments) {
    return test_run(test_quote(TEST_VORNIX) + " " + arguments, dir);
  }

  // A folder of three samples, a file that is no picture and a PNG cut short.
  fs::path pictures_with_broken_ones() {
    fs::path in = dir / "in";
    fs::create_directory(in);
    for (const char* name : {"camera.png", "chelsea.jpg", "coffee.jpg"})
      fs::copy_file(test_sample(name), in / name);
    test_write_file(in / "broken.png", "not a picture at all");
    // The first 20000 bytes keep the PNG signature, so this file gets past the check that stops
    // broken.png and fails later, while decoding. The two files therefore give two different
    // messages. The sample has to be longer than 20000 bytes for this to cut anything.
    test_write_file(in / "cut.png", test_read_file(test_sample("camera.png")).substr(0, 20000));
    test_write_file(in / "notes.txt", "not one of ours: never read");
    return in;
  }

  // Whether one of the program's runs works on a picture whose name holds word. A child that
  // has not yet replaced itself by its run still shows the batch's command line, which names
  // every picture, so a run is one that names word and none of the others.
  static bool runs_picture(pid_t pid, const std::string& word,
                           const std::vector<std::string>& others) {
    // The main thread's id equals the process id, so this reads the children started by the main
    // thread; one started from another thread would not be listed here.
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::istringstream children(test_read_file(task + "/children"));
    for (std::string child; children >> child;) {
      // The arguments in cmdline are separated by NUL bytes, which std::string::find searches
      // across like any other byte.
      const std::string line = test_read_file("/proc/" + child + "/cmdline");
      if (line.find(word) == std::string::npos) continue;
      // With word "meadow" and others "camera" and "coffee", the batch's own command line holds
      // all three and is rejected, while a run on the meadow picture alone holds none of the
      // others and matches.
      if (std::none_of(others.begin(), others.end(), [&](const std::string& other) {
            return line.find(other) != std::string::npos;
          }))
        return true;
    }
    return false;
  }

  // The names in a folder, sorted.
  static std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    // directory_iterator gives entries in no specified order, so the comparisons with literal
    // lists need the sort.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<test_temp_folder_s> folder;
  fs::path dir;
};

TEST_F(BatchCommand, FolderWithBrokenFilesGivesTheBytesOfOneCallPerPicture) {
  const fs::path in = pictures_with_broken_ones();
  const struct {
    std::string command, settings, suffix;
  } cases[] = {
      {"grow", "--steps 20 --seed 5", "-pattern.png"},
      {"grow", "--steps 20 --seed 5 --max-side 128 --full-resolution --refine-steps 3",
       "-pattern.png"},
      {"lines", "", "-lines.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.settings);
    // The index, taken from the address of c in the array, keeps the two grow cases apart:
    // out-grow0, out-grow1, out-lines2. In a shared folder the second would find its outputs there
    // and skip them. c must stay a reference for the subtraction to be valid.
    const fs::path out = dir / ("out-" + c.command + std::to_string(&c - cases));
    // The slash is added to the string because -o takes a folder in the form FOLDER/, and the path
    // itself has no slash at its end.
    test_run_s r = run(c.command + " " + c.settings + " " + test_quote(in.string()) + " -o " +
                       test_quote(out.string() + "/"));
    // Two failed pictures make the whole batch exit with 1, although the other three are still
    // written. The total is 5, not 6, because notes.txt is not counted as a picture.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("vornix: 3 done, 0 skipped, 2 failed of 5 pictures\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  failed '" + (in / "broken.png").string() + "': '" +
                         (in / "broken.png").string() + "' is not a PNG"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("  failed '" + (in / "cut.png").string() + "': cannot decode '" +
                         (in / "cut.png").string() + "': the picture is damaged or cut short\n"),
              std::string::npos)
        << r.err;
    // Nothing half-written, no temporary file left: just the three outputs.
    EXPECT_EQ(names_in(out), (std::vector<std::string>{"camera" + c.suffix, "chelsea" + c.suffix,
                                                       "coffee" + c.suffix}));
    for (const char* stem : {"camera", "chelsea", "coffee"}) {
      SCOPED_TRACE(stem);
      // The second letter picks the extension: 'a' in camera gives .png, 'h' in chelsea and 'o' in
      // coffee give .jpg.
      const std::string input = (in / stem).string() + (stem[1] == 'a' ? ".png" : ".jpg");
      // The three cases reuse this path, so the comparison also relies on a call for one picture
      // replacing an existing file without --overwrite.
      const fs::path single = dir / (std::string(stem) + "-single.png");
      test_run_s one = run(c.command + " -q " + c.settings + " " + test_quote(input) + " -o " +
                           test_quote(single.string()));
      ASSERT_EQ(one.status, 0) << one.err;
      // Comparing inside EXPECT_TRUE keeps a failure from printing whole binary files, which
      // EXPECT_EQ would do.
      EXPECT_TRUE(test_read_file(out / (stem + c.suffix)) == test_read_file(single))
          << "the batch's output differs from a call of its own";
    }
  }
}

TEST_F(BatchCommand, ExistingOutputsAreSkippedUntilOverwriteReplacesThem) {
  const fs::path out = dir / "out";
  const std::string inputs = test_quote(test_sample("camera.png")) + " " +
                             test_quote(test_sample("coffee.jpg")) + " -o " +
                             test_quote(out.string() + "/") + " --name '{name}-{ext}.png'";
  test_run_s first = run("lines " + inputs);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(names_in(out), (std::vector<std::string>{"camera.png-png.png", "coffee.jpg-jpg.png"}));
  const std::string drawn = test_read_file(out / "camera.png-png.png");
  // Text that no run could write stands in for the output, so a skipped file can be told from one
  // drawn again with the same bytes.
  test_write_file(out / "camera.png-png.png", "the user's own file");

  test_run_s again = run("lines " + inputs);
  EXPECT_EQ(again.status, 0) << again.err;
  // The whole of stderr is compared, so any additional line, such as a list of the skipped files,
  // fails here; skipping alone still exits with 0.
  EXPECT_EQ(again.err,
            "vornix: 0 done, 2 skipped, 0 failed of 2 pictures\n"
            "  skipped 2 pictures whose outputs exist (--overwrite replaces them, --verbose "
            "lists them)\n");
  test_run_s listed = run("lines -v " + inputs);
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.err.find("  skipped '" + test_sample("camera.png") + "': '" +
                            (out / "camera.png-png.png").string() +
                            "' exists (--overwrite replaces it)\n"),
            std::string::npos)
      << listed.err;
  EXPECT_EQ(test_read_file(out / "camera.png-png.png"), "the user's own file");

  test_run_s replaced = run("lines --overwrite " + inputs);
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_NE(replaced.err.find("2 done, 0 skipped, 0 failed"), std::string::npos) << replaced.err;
  EXPECT_TRUE(test_read_file(out / "camera.png-png.png") == drawn);
}

TEST_F(BatchCommand, MistakesAreRefusedBeforeAnyWork) {
  const std::string camera = test_quote(test_sample("camera.png"));
  const std::string coffee = test_quote(test_sample("coffee.jpg"));
  fs::create_directory(dir / "elsewhere");
  // Same stem, other folder and other extension: '{stem}.png' turns both inputs into camera.png,
  // which is the clash the first case needs.
  fs::copy_file(test_sample("camera.png"), dir / "elsewhere" / "camera.jpg");
  const std::string other = test_quote((dir / "elsewhere" / "camera.jpg").string());
  const std::string out = test_quote((dir / "out").string() + "/");
  const struct {
    std::string arguments, message;  // the first line, after "vornix: "
  } cases[] = {
      {camera + " " + other + " -o " + out + " --name '{stem}.png'",
       "'" + test_sample("camera.png") + "' and '" + (dir / "elsewhere" / "camera.jpg").string() +
           "' would both be written to '" + (dir / "out" / "camera.png").string() +
           "'; give --name a pattern that tells them apart, such as '{stem}-{ext}.png'"},
      {camera + " " + coffee + " " + camera + " -o " + out,
       "'" + test_sample("camera.png") + "' is given twice"},
      {camera + " -o " + out + " --name '{size}.png'",
       "--name '{size}.png' has '{size}', which is not {stem}, {name} or {ext}"},
      {camera + " -o " + out + " --name '{stem.png'",
       "--name '{stem.png' has '{stem.png', which is not {stem}, {name} or {ext}"},
      {camera + " -o " + out + " --name 'sub/{stem}.png'",
       "--name 'sub/{stem}.png' holds a folder separator; it names files inside -o FOLDER/"},
      {camera + " -o " + out + " --name '{stem}.bmp'",
       "cannot tell what to write to 'camera.bmp': end --name with .png, .jpg, .jpeg, .tif, "
       ".tiff or .webp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    test_run_s r = run("lines " + c.arguments);
    EXPECT_EQ(r.status, 2) << r.err;
    // Only the first line is compared in full; if there is no newline, find returns npos and
    // substr takes the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "vornix: " + c.message);
    EXPECT_NE(r.err.find("Run 'vornix lines --help'"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "out")) << "work was done before the mistake was seen";
  }
}

TEST_F(BatchCommand, WithoutSeedEachPictureDrawsOneThatVerboseSays) {
  const fs::path out = dir / "out";
  test_run_s r =
      run("grow -v --steps 10 " + test_quote(test_sample("camera.png")) + " " +
          test_quote(test_sample("chelsea.jpg")) + " -o " + test_quote(out.string() + "/"));
  ASSERT_EQ(r.status, 0) << r.err;
  // Group 1 is the output path and group 2 the seed. The dot does not match a newline, so a match
  // cannot run from one picture's line into the next.
  const std::regex said(" -> (.*) \\(seed ([0-9]+)\\) in [0-9.]+ s\n");
  std::vector<std::string> seeds;
  for (std::sregex_iterator line(r.out.begin(), r.out.end(), said), end; line != end; ++line) {
    const fs::path output = (*line)[1].str();
    seeds.push_back((*line)[2].str());
    const std::string input = test_sample(
        output.filename().string() == "camera-pattern.png" ? "camera.png" : "chelsea.jpg");
    const fs::path again = dir / "again.png";
    test_run_s one = run("grow -q --steps 10 --seed " + seeds.back() + " " + test_quote(input) +
                         " -o " + test_quote(again.string()));
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(test_read_file(output) == test_read_file(again)) << output;
  }
  // Without this count the test would pass when no line matched, since the loop above would then
  // check nothing.
  ASSERT_EQ(seeds.size(), 2u) << r.out;
}

TEST_F(BatchCommand, StoppedBatchSaysWhatWasDoneAndLeavesNoHalfOutput) {
  // The small picture is done first; the large one runs alone with all threads and is
  // stopped; the last is never started.
  const fs::path out = dir / "out", err = dir / "err.txt";
  pid_t pid = test_spawn(
      TEST_VORNIX,
      {"grow", "-q", "--seed", "1", "--steps", "60", "--max-side", "0", test_sample("camera.png"),
       test_sample("meadow-5312x2988.jpg"), test_sample("coffee.jpg"), "-o", out.string() + "/"},
      -1, -1, err.string());
  // The pid goes to kill below, where 0 or -1 would signal a whole group of processes or every
  // process it may reach.
  ASSERT_GT(pid, 0);
  // The large picture's run is started once the small one's has ended.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Reaching the deadline is no failure in itself; the loop just ends and the checks on the
  // messages below decide.
  while (!runs_picture(pid, "meadow", {"camera", "coffee"}) &&
         std::chrono::steady_clock::now() < give_up)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // The signal goes to the batch process alone, not to its children as Ctrl-C in a terminal would,
  // so the batch has to end its running picture itself.
  kill(pid, SIGINT);
  const int status = test_wait(pid);
  const std::string said = test_read_file(err);
  // 130 is 128 plus SIGINT's number 2, returned by a normal exit. A process killed by the signal
  // gives -1 here and fails.
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 130) << said;
  EXPECT_NE(said.find("vornix: stopped by an interrupt (2): 1 done, 0 skipped, 0 failed, 1 "
                      "stopped, 1 not started of 3 pictures\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("  done '" + test_sample("camera.png") + "' -> '" +
                      (out / "camera-pattern.png").string() + "'\n"),
            std::string::npos)
      << said;
  EXPECT_NE(
      said.find("  stopped '" + test_sample("meadow-5312x2988.jpg") + "': no output written\n"),
      std::string::npos)
      << said;
  EXPECT_NE(said.find("  not started '" + test_sample("coffee.jpg") + "'\n"), std::string::npos)
      << said;
  EXPECT_EQ(names_in(out), std::vector<std::string>{"camera-pattern.png"});
}

TEST_F(BatchCommand, OneProgressLineOnlyWhenAskedWhereStderrIsNoTerminal) {
  const struct {
    std::string flags;
    bool bar;
  } cases[] = {{"", false}, {"--progress", true}, {"--progress --quiet", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    const fs::path out = dir / "out";
    // Outputs left by the previous case would be skipped, and the summary would no longer say 2
    // done.
    fs::remove_all(out);
    test_run_s r =
        run("lines " + c.flags + " " + test_quote(test_sample("camera.png")) + " " +
            test_quote(test_sample("coffee.jpg")) + " -o " + test_quote(out.string() + "/"));
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.bar) {
      // Position 0 means that the progress line is the first thing on stderr. With --quiet added
      // it disappears, yet the summary checked below is still printed.
      EXPECT_EQ(r.err.find("\rPictures ["), 0u) << r.err;
      EXPECT_NE(r.err.find("] 100%  2 of 2 pictures"), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find("vornix: 2 done, 0 skipped, 0 failed of 2 pictures\n"), std::string::npos)
        << r.err;
  }
}

TEST_F(BatchCommand, HelpListsTheBatchOptions) {
  for (const char* command : {"grow", "lines"}) {
    SCOPED_TRACE(command);
    test_run_s r = run(std::string(command) + " --help");
    ASSERT_EQ(r.status, 0) << r.err;
    // These are looked for on stdout, where help that was asked for is printed with status 0.
    for (const char* word : {"--name", "{stem}", "--overwrite", "FOLDER/", "Batches:"})
      EXPECT_NE(r.out.find(word), std::string::npos) << word << "\n" << r.out;
  }
}

}  // namespace
