// Runs without the window, as real editors start them: action steps played with the dialog
// off (the recorded pattern grown again, else the line drawing), Last Filter on the block the
// editor kept, and blocks that are not what they should be. The windowless renderings report
// progress, which the window never does, so a run that reports it and ends well had no window.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "session/filter_session.h"
#include "sim/rd.h"
#include "support/host_fixture.h"
#include "support/pictures.h"

#include "render/render.h"

namespace {

class Replay : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
#ifndef _WIN32
    // A window that should not open fails at once instead of waiting for OK.
    test_setenv("DISPLAY", "");
    test_setenv("WAYLAND_DISPLAY", "");
#endif
  }

  // A picture with edges and a brightness slope, so pattern and lines have something to do.
  static image_s* picture(int w, int h) {
    return test_picture(w, h, [](int x, int y) {
      const int v = ((x / 9 + y / 7) % 2 ? 200 : 40) + (x % 37);
      return test_grey(v > 255 ? 255 : v);
    });
  }

  void set_picture(int w, int h) {
    image_s* p = picture(w, h);
    editor_set_document_image(host_, p, 3);
    image_release(p);
  }

  std::vector<uint32_t> document() { return test_take_words(editor_document_image(host_)); }

  static std::vector<editor_item_s> pattern_items(int32_t seed, int32_t steps, int32_t restarts,
                                                  int32_t restart_step, int32_t side) {
    auto integer = [](uint32_t key, int32_t v) {
      return editor_item_s{.key = key, .type = EDITOR_TYPE_INTEGER, .integer = v};
    };
    return {integer(PARAMS_KEY_SEED, seed), integer(PARAMS_KEY_STEPS, steps),
            integer(PARAMS_KEY_RESTARTS, restarts), integer(PARAMS_KEY_RESTART_STEP, restart_step),
            integer(PARAMS_KEY_WORKING_SIDE, side)};
  }

  static editor_action_s action_of(const std::vector<editor_item_s>& items) {
    editor_descriptor_s d;
    for (const editor_item_s& item : items) editor_descriptor_put(&d, item);
    return {{}, editor_descriptor_encode(d)};
  }

  // What the pattern grown from the recipe looks like on the picture, computed here.
  static std::vector<uint32_t> grown(image_s* p, int32_t seed, int32_t steps, int32_t restarts,
                                     int32_t restart_step, int32_t side) {
    rd_options_s o;
    o.seeded = true;
    o.seed = uint32_t(seed);
    o.step_limit = steps;
    o.restarts = restarts;
    o.restart_step = restart_step;
    render_result why = RENDER_FAILED;
    image_s* g = render_pattern(p, uint32_t(side), o, nullptr, nullptr, &why);
    image_release(p);
    EXPECT_EQ(why, RENDER_OK);
    return test_take_words(g);
  }

  static std::vector<uint32_t> lines_of(image_s* p) {
    image_s* drawing = render_lines(p, nullptr, nullptr);
    image_release(p);
    return test_take_words(drawing);
  }
};

}  // namespace

TEST_F(Replay, WithoutTheDialogAndWithoutARecordedPatternItDrawsTheLines) {
  // A descriptor holding none of the filter's keys, or none at all; don't display and silent.
  struct case_s {
    const char* what;
    bool descriptor;
    int16_t play_info;
  } cases[] = {
      {"action, dialog off", true, PI_PLAY_DIALOG_DONT_DISPLAY},
      {"batch, silent", true, PI_PLAY_DIALOG_SILENT},
      {"no descriptor, dialog off", false, PI_PLAY_DIALOG_DONT_DISPLAY},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    set_picture(61, 47);
    editor_action_s step =
        c.descriptor ? action_of({boolean(pi_code("Othr"), true)}) : editor_action_s{};
    host_->progress_calls.clear();
    ASSERT_EQ(editor_play_action(host_, step, c.play_info), noErr);
    EXPECT_FALSE(host_->progress_calls.empty());
    EXPECT_EQ(document(), lines_of(picture(61, 47)));
  }
}

TEST_F(Replay, ARecordedPatternGrowsAgainAsItsRecipeSays) {
  struct case_s {
    const char* what;
    int32_t seed, steps, restarts, restart_step, side;
  } cases[] = {
      {"plain run", 7, 6, 0, 0, 1024},
      {"restarted twice, the last time after 4 steps", 7, 9, 2, 4, 1024},
      {"restarted on the last step shown", 99, 5, 1, 5, 1024},
      {"grown on a reduced copy", 12345, 4, 0, 0, 40},
      {"grown at full size", 3, 3, 0, 0, 0},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    set_picture(90, 64);
    const std::vector<uint32_t> want =
        grown(picture(90, 64), c.seed, c.steps, c.restarts, c.restart_step, c.side);
    editor_action_s step =
        action_of(pattern_items(c.seed, c.steps, c.restarts, c.restart_step, c.side));
    ASSERT_EQ(editor_play_action(host_, step, PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_TRUE(document() == want);
    // The block and the descriptor the run leaves carry the same recipe.
    const params_s* p = params_of(host_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->pattern.recorded, 1u);
    EXPECT_EQ(p->pattern.seed, c.seed);
    EXPECT_EQ(p->pattern.steps, c.steps);
    EXPECT_EQ(p->pattern.restarts, c.restarts);
    EXPECT_EQ(p->pattern.restart_step, c.restart_step);
    EXPECT_EQ(p->pattern.working_side, c.side);
    editor_descriptor_s left;
    ASSERT_TRUE(editor_script(host_, &left));
    const editor_item_s* seed = editor_descriptor_find(&left, PARAMS_KEY_SEED);
    ASSERT_NE(seed, nullptr);
    EXPECT_EQ(seed->integer, c.seed);
  }
}

TEST_F(Replay, APatternThatIsNotWholeOrSoundIsNotGrown) {
  // Without its steps the seed alone means nothing; values out of range are no recipe either.
  auto without_steps = pattern_items(5, 4, 0, 0, 1024);
  without_steps.erase(without_steps.begin() + 1);
  const std::vector<std::vector<editor_item_s>> steps = {
      without_steps,
      pattern_items(5, 0, 0, 0, 1024),
      pattern_items(-5, 4, 0, 0, 1024),
      pattern_items(5, 4, 1, 9, 1024),
      pattern_items(5, 4, PARAMS_MAX_RESTARTS + 1, 0, 1024),
      pattern_items(5, 4, 0, 0, -1),
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    set_picture(40, 30);
    ASSERT_EQ(editor_play_action(host_, action_of(steps[i]), PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_EQ(document(), lines_of(picture(40, 30)));
    EXPECT_EQ(params_of(host_)->pattern.recorded, 0u);
  }
}

TEST_F(Replay, LastFilterReappliesTheKeptBlockWithoutAWindow) {
  set_picture(72, 50);
  ASSERT_EQ(editor_play_action(host_, action_of(pattern_items(21, 5, 0, 0, 1024)),
                               PI_PLAY_DIALOG_DONT_DISPLAY),
            noErr);
  // Each time on the picture the run before left, as Ctrl+F does.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    image_s* before = editor_document_image(host_);
    const std::vector<uint32_t> want = grown(before, 21, 5, 0, 0, 1024);
    host_->progress_calls.clear();
    const int32_t log_before = int32_t(log_lines().size());
    ASSERT_EQ(editor_run_last_filter(host_), noErr);
    EXPECT_FALSE(host_->progress_calls.empty());
    EXPECT_TRUE(document() == want);
    EXPECT_EQ(int32_t(log_lines().size()) - log_before, 4) << "prepare, start, continue, finish";
  }
}

TEST_F(Replay, ABlockThatIsNotOursFallsBackToTheDefaults) {
  // What a host may have kept: nothing usable, an earlier version's settings, someone else's
  // block, ours with its pattern damaged. A host without a registry, so the block alone
  // speaks.
  host_->record.sSPBasic = nullptr;
  params_s ours;
  params_init(&ours);
  ours.percent = 64;
  ours.pattern = {1, 8, 4, 0, 0, 1024};
  params_seal(&ours);
  std::vector<uint8_t> sealed(reinterpret_cast<uint8_t*>(&ours),
                              reinterpret_cast<uint8_t*>(&ours) + sizeof ours);
  std::vector<uint8_t> damaged = sealed;
  damaged[offsetof(params_s, pattern) + 8] ^= 0x40;  // the steps
  std::vector<uint8_t> foreign(sizeof(params_s), 0xEE);
  struct case_s {
    const char* what;
    std::vector<uint8_t> block;
    int16_t percent;
    bool pattern;
  } cases[] = {
      {"too short", {1, 2, 3}, 50, false},
      {"an earlier version's settings", {30, 0, 2, 0, 1, 0}, 30, false},
      {"some other program's block", foreign, 50, false},
      {"ours, damaged", damaged, 64, false},
      {"ours", sealed, 64, true},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    set_picture(40, 30);
    const std::vector<uint32_t> want =
        c.pattern ? grown(picture(40, 30), 8, 4, 0, 0, 1024) : lines_of(picture(40, 30));
    // Kept by the host as it was, played back without the dialog.
    ASSERT_EQ(editor_play_action(host_, {c.block, {}}, PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_TRUE(document() == want);
    const params_s* p = params_of(host_);
    ASSERT_NE(p, nullptr) << "the block was enlarged to hold a whole one";
    EXPECT_EQ(p->percent, c.percent);
    EXPECT_EQ(p->signature, PARAMS_SIGNATURE);
  }
}

TEST_F(Replay, StoppingAReplayLeavesTheDocumentAlone) {
  set_picture(64, 48);
  const std::vector<uint32_t> before = document();
  host_->record.abortProc = [] { return pi_boolean(1); };
  EXPECT_EQ(editor_play_action(host_, action_of(pattern_items(4, 200, 0, 0, 1024)),
                               PI_PLAY_DIALOG_DONT_DISPLAY),
            userCanceledErr);
  EXPECT_EQ(document(), before);
}
