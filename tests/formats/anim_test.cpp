// The growth as an animation (anim): the animated WebP read back by libwebp's own decoder, the
// PNG sequence's names and files, what a failed or abandoned writer leaves (nothing), the
// names and arguments refused before the first frame, and which steps the frames show.
#include "formats/anim.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

#include "formats/image_io.h"

#if VORNIX_IMAGE_LIBS
#include "support/webp_anim.h"
#endif
#ifndef _WIN32
#include "support/device_nodes.h"
#endif

namespace {

namespace fs = std::filesystem;

// Drives an animation writer through create, add, finish and destroy inside a fresh temporary
// folder, then compares what lies on disk with frames drawn anew. The fixture shares the folder
// and the last message, so a test can check both the result and the reason given for a refusal.
// Listing the folder is the common final check, because it shows leftovers as well as missing
// files. The tests after the fixture need no folder: they check how a name selects a format, how a
// numbered name is taken apart and filled in, and which steps of a run the frames fall on.
class AnimFiles : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running; with an empty dir_ the paths built from
  // it would point into the working directory.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }

  // The names in the folder (a temporary file left behind shows here).
  std::set<std::string> names(const fs::path& folder) const {
    // A set, because directory_iterator gives entries in no promised order. The listing does not
    // go into subfolders, but it does show their names.
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder))
      found.insert(entry.path().filename().string());
    return found;
  }

  // Three different 8 × 6 frames: a growing bar, grey and two-tone as patterns are, the last
  // with translucent and fully transparent pixels (whose colour must be kept too).
  static image_s* frame(int index) {
    // The bar covers the columns 0 to index * 3: one column in frame 0, four in frame 1, seven of
    // the eight in frame 2. Its grey argument rises from 40 in the top row to 190 in the sixth, so
    // swapped or flipped rows would show too.
    return test_picture(8, 6, [index](int x, int y) {
      // The left four pixels have alpha 0 over the colour 123456, so an encoder that clears hidden
      // colours fails the comparison. The right four have alpha 0x80.
      if (index == 2 && y == 0) return x < 4 ? 0x00123456u : 0x80FF8000u;
      return x <= index * 3 ? test_grey(40 + y * 30) : 0xFFFFFFFFu;
    });
  }
  // Draws the frame again, so that the expected pixels do not come from the picture the writer was
  // given.
  static std::vector<uint32_t> words(int index) { return test_take_words(frame(index)); }

  // Adds the frames of the indices given; false (with the message in why_) at the first fault.
  bool add(anim_writer_s* writer, std::initializer_list<int> indices) {
    for (int index : indices) {
      // Each frame is released before the result is looked at, so a refused one is not leaked. On
      // a refusal the remaining indices are not tried.
      image_s* picture = frame(index);
      bool ok = anim_writer_add(writer, picture, &why_);
      image_release(picture);
      if (!ok) return false;
    }
    return true;
  }

  // Must stay declared before dir_, which is a reference into it; members are initialized in the
  // order of their declaration.
  test_temp_folder_s folder_{"vornix-anim"};
  const fs::path& dir_ = folder_.path;
  std::string why_;
};

#if VORNIX_IMAGE_LIBS

TEST_F(AnimFiles, WebpReadsBackFrameForFrameWithItsTimesAndLoopsForever) {
  // The whole life of a successful writer: the target is absent while frames are added, appears at
  // finish, and the writer is still destroyed by the caller afterwards.
  const fs::path path = dir_ / "growth.webp";
  anim_writer_s* writer =
      anim_writer_create(path.string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  ASSERT_TRUE(add(writer, {0, 1, 2})) << why_;
  EXPECT_EQ(anim_writer_frames(writer), 3u);
  EXPECT_FALSE(fs::exists(path)) << "the file appears at finish, not before";
  ASSERT_TRUE(anim_writer_finish(writer, &why_)) << why_;
  anim_writer_destroy(writer);

  test_webp_anim_s got = test_webp_anim_decode(path);
  EXPECT_EQ(got.width, 8u);
  EXPECT_EQ(got.height, 6u);
  // A loop count of 0 is how WebP says "repeat without end".
  EXPECT_EQ(got.loop_count, 0u);
  ASSERT_EQ(got.frames, 3u);
  ASSERT_EQ(got.canvases.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(got.canvases[i], words(i)) << "frame " << i;
  // These are end times, not durations: three frames of 40 ms end at 40, 80 and 120.
  EXPECT_EQ(got.end_ms, (std::vector<int>{40, 80, 120}));
  EXPECT_EQ(names(dir_), std::set<std::string>{"growth.webp"});
}

TEST_F(AnimFiles, WebpShowsAFrameEqualToTheOneBeforeLonger) {
  const fs::path path = dir_ / "still.webp";
  anim_writer_s* writer =
      anim_writer_create(path.string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 100, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  // The first two frames are equal, so they become one canvas shown for 2 × 100 ms. It ends at
  // 200, and the third frame follows until 300.
  ASSERT_TRUE(add(writer, {0, 0, 1})) << why_;
  ASSERT_TRUE(anim_writer_finish(writer, &why_)) << why_;
  anim_writer_destroy(writer);
  test_webp_anim_s got = test_webp_anim_decode(path);
  // Fatal on a mismatch, because the next line reads the second canvas.
  ASSERT_EQ(got.canvases.size(), 2u);
  EXPECT_EQ(got.canvases[1], words(1));
  EXPECT_EQ(got.end_ms, (std::vector<int>{200, 300}));
}

TEST_F(AnimFiles, WebpNotFinishedWritesNothingAndKeepsTheFileThere) {
  const fs::path path = dir_ / "old.webp";
  // The temporary stream closes at the end of this statement, so the three bytes are in the file
  // before the writer is created. The size of 3 checked at the end shows that they were not
  // replaced.
  std::ofstream(path) << "old";
  anim_writer_s* writer =
      anim_writer_create(path.string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  ASSERT_TRUE(add(writer, {0, 1})) << why_;
  // Destroying without finish abandons the animation, although two frames had been accepted.
  anim_writer_destroy(writer);
  EXPECT_EQ(names(dir_), std::set<std::string>{"old.webp"});
  EXPECT_EQ(fs::file_size(path), 3u);
}

TEST_F(AnimFiles, WebpWhoseFolderVanishedFailsAndLeavesNothing) {
  const fs::path sub = dir_ / "sub";
  fs::create_directory(sub);
  anim_writer_s* writer =
      anim_writer_create((sub / "a.webp").string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  ASSERT_TRUE(add(writer, {0})) << why_;
  // fs::remove takes away a folder only when it is empty and throws otherwise, so this line also
  // shows that adding a frame put no temporary file there.
  fs::remove(sub);
  EXPECT_FALSE(anim_writer_finish(writer, &why_));
  EXPECT_NE(why_.find("does not exist"), std::string::npos) << why_;
  // The folder is still missing here, but the first failure alone must be enough to end the
  // writer.
  EXPECT_FALSE(anim_writer_finish(writer, &why_)) << "a spent writer writes nothing again";
  anim_writer_destroy(writer);
  // The folder "sub" must be absent as well: a failed finish does not create it again.
  EXPECT_TRUE(names(dir_).empty());
}

TEST_F(AnimFiles, WebpWithoutFramesOrWithAFrameOfAnotherSizeIsRefused) {
  const fs::path path = dir_ / "a.webp";
  anim_writer_s* writer =
      anim_writer_create(path.string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  // One pixel too wide for a writer made for 8 × 6.
  image_s* wide = image_new(9, 6);
  EXPECT_FALSE(anim_writer_add(writer, wide, &why_));
  image_release(wide);
  EXPECT_NE(why_.find("must be 8 × 6 pixels, not 9 × 6"), std::string::npos) << why_;
  // The refused frame does not count, so finish finds the animation empty and has to give a
  // message of its own in place of the earlier one.
  EXPECT_FALSE(anim_writer_finish(writer, &why_));
  EXPECT_NE(why_.find("no frames"), std::string::npos) << why_;
  anim_writer_destroy(writer);
  EXPECT_TRUE(names(dir_).empty());
}

#else

TEST_F(AnimFiles, WebpIsRefusedWithTheWayToPngFrames) {
  const std::string path = (dir_ / "a.webp").string();
  // The refusal comes from create itself, so there is no writer to destroy and no frame has been
  // drawn in vain.
  EXPECT_EQ(anim_writer_create(path.c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_), nullptr);
  EXPECT_NE(why_.find("writes no WebP"), std::string::npos) << why_;
  EXPECT_NE(why_.find("frames/%04d.png"), std::string::npos) << why_;
  EXPECT_TRUE(names(dir_).empty());
}

#endif

TEST_F(AnimFiles, PngSequenceWritesEachFrameAsItComes) {
  const fs::path frames = dir_ / "frames";
  fs::create_directory(frames);
  // Not a PNG at all, so loading frame 2 at the end succeeds only if the writer replaced this
  // file.
  std::ofstream(frames / "0002.png") << "an older run's frame";
  anim_writer_s* writer = anim_writer_create((frames / "%04d.png").string().c_str(), 8, 6,
                                             ANIM_FORMAT_PNG_SEQUENCE, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  ASSERT_TRUE(add(writer, {0})) << why_;
  // Checked after a single add: 0001.png is already there, while 0002.png is still the old file. A
  // sequence is not held back until finish as a WebP is.
  EXPECT_EQ(names(frames), (std::set<std::string>{"0001.png", "0002.png"}));
  ASSERT_TRUE(add(writer, {1, 2})) << why_;
  ASSERT_TRUE(anim_writer_finish(writer, &why_)) << why_;
  anim_writer_destroy(writer);
  EXPECT_EQ(names(frames), (std::set<std::string>{"0001.png", "0002.png", "0003.png"}));
  for (int i = 0; i < 3; ++i) {
    // File numbers start at 1 while frames are counted from 0, so frame 0 is looked for in
    // 0001.png.
    std::string name = (frames / anim_pattern_name({"", ".png", 4}, uint32_t(i + 1))).string();
    EXPECT_EQ(test_take_words(image_load(name.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr)), words(i))
        << name;
  }
}

TEST_F(AnimFiles, PngSequenceStopsAtTheFirstFrameThatCannotBeWritten) {
  const fs::path frames = dir_ / "frames";
  fs::create_directory(frames);
  anim_writer_s* writer = anim_writer_create((frames / "f%d.png").string().c_str(), 8, 6,
                                             ANIM_FORMAT_PNG_SEQUENCE, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  ASSERT_TRUE(add(writer, {0})) << why_;
  // Takes f1.png away together with the folder, so the next frame, f2.png, has nowhere to go.
  fs::remove_all(frames);
  EXPECT_FALSE(add(writer, {1}));
  EXPECT_NE(why_.find("f2.png"), std::string::npos) << why_;
  EXPECT_NE(why_.find("does not exist"), std::string::npos) << why_;
  // With the folder back, frame 3 could be written again. Only the writer's memory of its failure
  // can refuse it, and the empty folder at the end confirms that it did.
  fs::create_directory(frames);
  EXPECT_FALSE(add(writer, {2})) << "the animation ended with the failed frame";
  EXPECT_FALSE(anim_writer_finish(writer, &why_));
  anim_writer_destroy(writer);
  EXPECT_TRUE(names(frames).empty());
}

#ifndef _WIN32
TEST_F(AnimFiles, DeviceThatTakesNoBytesFailsTheWebpAndLeavesNothingBeside) {
  // Asked at run time, because this test is compiled even where the WebP tests above are not.
  if (!image_format_supported(IMAGE_FORMAT_WEBP)) GTEST_SKIP() << "no WebP in this build";
  const fs::path full = test_device(dir_, "full", "full");
  if (full.empty()) GTEST_SKIP() << "no device nodes here";
  anim_writer_s* writer =
      anim_writer_create(full.string().c_str(), 8, 6, ANIM_FORMAT_WEBP, 40, &why_);
  ASSERT_NE(writer, nullptr) << why_;
  // Adding succeeds even on a full device, since the bytes of a WebP go out at finish.
  ASSERT_TRUE(add(writer, {0, 1})) << why_;
  EXPECT_FALSE(anim_writer_finish(writer, &why_));
  EXPECT_NE(why_.find("no space left"), std::string::npos) << why_;
  anim_writer_destroy(writer);
  // The device node itself must survive: a failed write neither removes nor replaces it.
  EXPECT_EQ(names(dir_), std::set<std::string>{"full"});
}
#endif

TEST_F(AnimFiles, TargetsRefusedBeforeTheFirstFrame) {
  fs::create_directory(dir_ / "folder.webp");
  const std::string d = dir_.string();
  // Each row names a part of the message it expects, so a row refused for another reason fails.
  // The limits are tried one step outside: 1 << 24 is 16777216, one more than the longest frame
  // time, and 16384 is one more than the widest WebP.
  const struct {
    std::string path;
    uint32_t width, height;
    anim_format format;
    int frame_ms;
    const char* says;
  } cases[] = {
      {"-", 8, 6, ANIM_FORMAT_WEBP, 40, "standard output"},
      {"", 8, 6, ANIM_FORMAT_PNG_SEQUENCE, 40, "standard output"},
      {d + "/a.gif", 8, 6, ANIM_FORMAT_NONE, 40, "cannot tell how"},
      {d + "/a.webp", 0, 6, ANIM_FORMAT_WEBP, 40, "at least one pixel"},
      {d + "/a.webp", 8, 6, ANIM_FORMAT_WEBP, 0, "1 to 16777215 milliseconds, not 0"},
      {d + "/%d.png", 8, 6, ANIM_FORMAT_PNG_SEQUENCE, 1 << 24, "milliseconds, not 16777216"},
      {d + "/a.webp", 16384, 6, ANIM_FORMAT_WEBP, 40, "at most 16383 pixels"},
      {d + "/folder.webp", 8, 6, ANIM_FORMAT_WEBP, 40, "is a folder"},
      {d + "/none/a.webp", 8, 6, ANIM_FORMAT_WEBP, 40, "does not exist"},
      {d + "/none/%03d.png", 8, 6, ANIM_FORMAT_PNG_SEQUENCE, 40, "does not exist"},
      {d + "/%s.png", 8, 6, ANIM_FORMAT_PNG_SEQUENCE, 40, "not a frame number"},
  };
  // Without WebP three of its rows still run: standard output, the width of 0 and the frame time
  // of 0. Those refusals must therefore come before the one about the format.
  for (const auto& c : cases) {
    // Without WebP in the build, the refusal of the format itself may come first.
    if (c.format == ANIM_FORMAT_WEBP && !image_format_supported(IMAGE_FORMAT_WEBP) && c.width > 0 &&
        c.frame_ms > 0 && c.path != "-")
      continue;
    // Several rows expect the same words, such as "does not exist"; a message left from the row
    // before would let the next one pass.
    why_.clear();
    anim_writer_s* writer =
        anim_writer_create(c.path.c_str(), c.width, c.height, c.format, c.frame_ms, &why_);
    EXPECT_EQ(writer, nullptr) << c.path;
    // In a passing row this gets a null pointer, so destroy has to accept one.
    anim_writer_destroy(writer);
    EXPECT_NE(why_.find(c.says), std::string::npos) << c.path << ": " << why_;
  }
  EXPECT_EQ(names(dir_), std::set<std::string>{"folder.webp"});
}

TEST(AnimFormat, WebpFilesAndNumberedPngNames) {
  // The ending is compared without regard to case. A PNG name counts only with a frame number in
  // it, and a number does not help a name that ends in .jpg.
  EXPECT_EQ(anim_format_of("growth.webp"), ANIM_FORMAT_WEBP);
  EXPECT_EQ(anim_format_of("a/b.WEBP"), ANIM_FORMAT_WEBP);
  EXPECT_EQ(anim_format_of("frames/%04d.png"), ANIM_FORMAT_PNG_SEQUENCE);
  EXPECT_EQ(anim_format_of("still.png"), ANIM_FORMAT_NONE);
  EXPECT_EQ(anim_format_of("a%d.jpg"), ANIM_FORMAT_NONE);
}

TEST(AnimPattern, NamesTakenApartAroundTheirOneNumber) {
  // A doubled percent sign stands for one plain sign and may touch the number: in "run%%%09d%%"
  // the first pair gives "%", then comes the number with 9 digits, then another "%". In "%%d" the
  // pair is taken first, so the d is ordinary text. Digits of 0 mean no padding.
  const struct {
    const char* pattern;
    const char* before;
    const char* after;
    int digits;
  } cases[] = {
      {"frames/%04d.png", "frames/", ".png", 4},
      {"f%d.png", "f", ".png", 0},
      {"%01d.PNG", "", ".PNG", 1},
      {"100%%/run%%%09d%%.png", "100%/run%", "%.png", 9},
      {"a b/%d-%%d.png", "a b/", "-%d.png", 0},
  };
  for (const auto& c : cases) {
    anim_pattern_s got;
    std::string why;
    ASSERT_TRUE(anim_pattern_parse(c.pattern, &got, &why)) << c.pattern << ": " << why;
    EXPECT_EQ(got.before, c.before) << c.pattern;
    EXPECT_EQ(got.after, c.after) << c.pattern;
    EXPECT_EQ(got.digits, c.digits) << c.pattern;
  }
}

TEST(AnimPattern, NamesRefusedSayWhy) {
  // Padding is a zero followed by one digit from 1 to 9, so "%5d", "%00d" and "%010d" are refused.
  // The message quotes the faulty piece up to where it is recognized, which is why "%ld" is
  // reported as "%l". In "%x%d.png" the valid number that follows does not rescue the name.
  const struct {
    const char* pattern;
    const char* says;
  } cases[] = {
      {"", "no frame number"},
      {"frames/a.png", "no frame number"},
      {"100%%.png", "no frame number"},
      {"%d%d.png", "more than one"},
      {"%d_%04d.png", "more than one"},
      {"%s.png", "holds '%s'"},
      {"%n.png", "holds '%n'"},
      {"%5d.png", "holds '%5d'"},
      {"%00d.png", "holds '%00d'"},
      {"%010d.png", "holds '%010d'"},
      {"%-4d.png", "holds '%-4d'"},
      {"%ld.png", "holds '%l'"},
      {"%x%d.png", "holds '%x'"},
      {"a%", "holds '%'"},
      {"run%d/f.png", "in a folder's name"},
      {"f%d.webp", "does not end in .png"},
      {"f%04d", "does not end in .png"},
  };
  for (const auto& c : cases) {
    anim_pattern_s got;
    std::string why;
    EXPECT_FALSE(anim_pattern_parse(c.pattern, &got, &why)) << c.pattern;
    EXPECT_NE(why.find(c.says), std::string::npos) << c.pattern << ": " << why;
  }
}

TEST(AnimPattern, NumbersPaddedToTheirDigitsAndNeverCut) {
  // The digits are a minimum width: 7 becomes 0007, but 12345 keeps its five digits, since cutting
  // it would give two frames the same name. 4294967295 is the largest number the type holds.
  const struct {
    int digits;
    uint32_t number;
    const char* name;
  } cases[] = {
      {0, 1, "f1.png"},         {0, 4294967295u, "f4294967295.png"},
      {4, 7, "f0007.png"},      {4, 12345, "f12345.png"},
      {9, 0, "f000000000.png"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(anim_pattern_name({"f", ".png", c.digits}, c.number), c.name) << c.number;
}

TEST(AnimSchedule, FramesSpreadOverTheStepsEndingAtTheLast) {
  // Frame i, counted from 0, shows step steps * (i + 1) / frames, rounded down: 10 steps in 4
  // frames give 2.5, 5, 7.5 and 10, so 2, 5, 7 and 10. With 4000000000 steps the product no longer
  // fits in 32 bits. Asking for 5 frames of 3 steps gives 3 frames and sets clamped, so no step is
  // shown twice.
  const struct {
    uint32_t steps, frames;
    std::vector<uint32_t> at;
    bool clamped;
  } cases[] = {
      {10, 1, {10}, false},
      {10, 2, {5, 10}, false},
      {10, 4, {2, 5, 7, 10}, false},
      {10, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
      {3, 5, {1, 2, 3}, true},
      {1, 1, {1}, false},
      {4000000000u, 3, {1333333333, 2666666666u, 4000000000u}, false},
  };
  for (const auto& c : cases) {
    anim_schedule_s schedule;
    ASSERT_TRUE(anim_schedule_make(c.steps, c.frames, &schedule));
    EXPECT_EQ(schedule.clamped, c.clamped) << c.steps << " steps, " << c.frames << " frames";
    std::vector<uint32_t> at;
    // Runs to schedule.frames, not c.frames, because the schedule may hold fewer frames than were
    // asked for.
    for (uint32_t i = 0; i < schedule.frames; ++i) at.push_back(anim_schedule_step(schedule, i));
    EXPECT_EQ(at, c.at) << c.steps << " steps, " << c.frames << " frames";
  }
  anim_schedule_s none;
  // With no steps or no frames there is no last step to end at, so make reports failure.
  EXPECT_FALSE(anim_schedule_make(0, 5, &none));
  EXPECT_FALSE(anim_schedule_make(5, 0, &none));
}

}  // namespace
