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
#include "support/compare.h"
#include "support/grown.h"
#include "support/host_fixture.h"
#include "support/pictures.h"

#include "render/render.h"
#include "render/render_colour.h"
#include "render/render_options.h"
#include "render/render_params.h"
#include "settings/settings_preset.h"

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

  // Every setting as the filter records it.
  static std::vector<editor_item_s> settings_items(const settings_s& s) {
    std::vector<editor_item_s> items;
    for (const params_setting_key_s& k : params_setting_keys())
      items.push_back(editor_item_of(k.key, params_setting_value(s, k)));
    return items;
  }

  static editor_action_s action_of(const std::vector<editor_item_s>& items) {
    editor_descriptor_s d;
    for (const editor_item_s& item : items) editor_descriptor_put(&d, item);
    return {{}, editor_descriptor_encode(d)};
  }

  // What the pattern grown from the recipe looks like on the picture, computed here.
  static std::vector<uint32_t> grown(image_s* p, int32_t seed, int32_t steps, int32_t restarts,
                                     int32_t restart_step, int32_t side) {
    const rd_recipe_s recipe = {uint32_t(seed), steps, restarts, restart_step, {}, 0};
    rd_options_s o;
    render_options_replay(settings_defaults(), recipe, {}, &o);
    render_result why = RENDER_FAILED;
    image_s* g = render_pattern(p, uint32_t(side), o, nullptr, nullptr, &why);
    image_release(p);
    EXPECT_EQ(why, RENDER_OK);
    return test_take_words(g);
  }

  static std::vector<uint32_t> grown_with(image_s* p, const settings_s& s, int32_t seed,
                                          int32_t steps, const params_history_s& history = {}) {
    return test_grown_with(p, s, seed, steps, history);
  }

  static void put_u32(std::vector<uint8_t>* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = uint8_t(v >> (8 * i));
  }
  // The seal as the block carries it: FNV-1a from the signature on, past the check itself.
  static uint32_t block_check(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (size_t i = 8; i < bytes.size(); ++i)
      if (i < 40 || i >= 44) hash = (hash ^ bytes[i]) * 16777619u;
    return hash;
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

TEST_F(Replay, EveryBlockVersionReadsAndADamagedOrForeignOneIsNoRecipe) {
  // What a host may have kept: nothing usable, an earlier version's block, someone else's,
  // ours damaged or cut short. A host without a registry, so the block alone speaks.
  host_->record.sSPBasic = nullptr;
  params_s ours;
  ours.percent = 64;
  ours.pattern = {1, 8, 4, 0, 0, 1024};
  ASSERT_TRUE(settings_preset_load("leopard", &ours.settings, nullptr));
  ours.settings.opacity = 80.0f;
  ours.settings.seed = 8;
  const std::vector<uint8_t> sealed = params_block(ours);
  std::vector<uint8_t> damaged = sealed;
  damaged[PARAMS_V2_HEADER + 20] ^= 0x01;  // inside the settings' text
  const std::vector<uint8_t> cut(sealed.begin(), sealed.begin() + 100);
  // A change count past every bound, sealed again as a foreign writer could: refused before
  // anything is made for it.
  std::vector<uint8_t> counted = sealed;
  const size_t at_count = counted.size() - 4;
  for (int i = 0; i < 4; ++i) counted[at_count + i] = 0x7F;
  put_u32(&counted, 40, block_check(counted));
  const std::vector<uint8_t> foreign(sealed.size(), 0xEE);
  // Version 1: the carried settings, signature, version, the pattern and a check over them.
  std::vector<uint8_t> v1(PARAMS_V1_SIZE, 0);
  v1[0] = 64;
  put_u32(&v1, 8, PARAMS_SIGNATURE);
  put_u32(&v1, 12, 1);
  const uint32_t pattern[6] = {1, 8, 4, 0, 0, 1024};
  for (int i = 0; i < 6; ++i) put_u32(&v1, 16 + 4 * i, pattern[i]);
  put_u32(&v1, 40, block_check(std::vector<uint8_t>(v1.begin(), v1.begin() + 40)));
  std::vector<uint8_t> v1_damaged = v1;
  v1_damaged[24] ^= 0x40;  // the steps

  enum grows_e { LINES, GREY, COLOURED };
  struct case_s {
    const char* what;
    std::vector<uint8_t> block;
    int16_t percent;
    grows_e grows;
  } cases[] = {
      {"too short", {1, 2, 3}, 50, LINES},
      {"the earliest block: the three carried settings", {30, 0, 2, 0, 1, 0}, 30, LINES},
      {"version 1 with its pattern", v1, 64, GREY},
      {"version 1, damaged", v1_damaged, 64, LINES},
      {"some other program's block", foreign, 50, LINES},
      {"ours", sealed, 64, COLOURED},
      {"ours, damaged", damaged, 64, LINES},
      {"ours, cut short by a host", cut, 64, LINES},
      {"ours, with a change count past its bound", counted, 64, LINES},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    set_picture(40, 30);
    const std::vector<uint32_t> want =
        c.grows == LINES
            ? lines_of(picture(40, 30))
            : grown_with(picture(40, 30), c.grows == COLOURED ? ours.settings : settings_defaults(),
                         8, 4);
    // Kept by the host as it was, played back without the dialog.
    ASSERT_EQ(editor_play_action(host_, {c.block, {}}, PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_TRUE(document() == want);
    const params_s* p = params_of(host_);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->percent, c.percent);
    // The block the run left is a whole one of the newest version.
    params_s again;
    EXPECT_TRUE(params_adopt(block_of(host_)->data(), block_of(host_)->size(), &again));
    EXPECT_EQ(block_of(host_)->size(), params_block(again).size()) << "the block was resized";
    EXPECT_EQ(p->settings == ours.settings, c.grows == COLOURED);
  }
}

TEST_F(Replay, AnActionRecordedWithSettingsReplaysThemAsGrowWouldAndLastFilterLikewise) {
  settings_s leopard;
  ASSERT_TRUE(settings_preset_load("leopard", &leopard, nullptr));
  leopard.opacity = 80.0f;
  settings_s fingerprint;
  ASSERT_TRUE(settings_preset_load("fingerprint", &fingerprint, nullptr));
  fingerprint.invert = true;
  settings_s picture_colours;
  picture_colours.colors = SETTINGS_COLORS_PICTURE;
  picture_colours.threshold = 35.0f;
  picture_colours.softness = 40.0f;
  struct case_s {
    const char* what;
    settings_s settings;
    int32_t seed, steps;
  } cases[] = {
      {"a shipped preset with a gradient, at 80 %", leopard, 17, 8},
      {"two colours, inverted", fingerprint, 5, 6},
      {"the picture's colours with a harder edge", picture_colours, 900, 5},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // The action as the filter records it: every setting, then the recipe.
    std::vector<editor_item_s> items = settings_items(c.settings);
    const std::vector<editor_item_s> recipe = pattern_items(c.seed, c.steps, 0, 0, 1024);
    items.insert(items.end(), recipe.begin(), recipe.end());
    set_picture(90, 64);
    const std::vector<uint32_t> want = grown_with(picture(90, 64), c.settings, c.seed, c.steps);
    ASSERT_EQ(editor_play_action(host_, action_of(items), PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_TRUE(test_same_bits(document(), want, 90))
        << "the replay differs from grow with the same settings";

    // What that run recorded replays the same again.
    editor_descriptor_s left;
    ASSERT_TRUE(editor_script(host_, &left));
    set_picture(90, 64);
    ASSERT_EQ(editor_play_action(host_, {{}, editor_descriptor_encode(left)},
                                 PI_PLAY_DIALOG_DONT_DISPLAY),
              noErr);
    EXPECT_TRUE(document() == want) << "the recorded descriptor replays another picture";

    // Last Filter on the picture the run left, from the block the host kept.
    image_s* before = editor_document_image(host_);
    const std::vector<uint32_t> again = grown_with(before, c.settings, c.seed, c.steps);
    ASSERT_EQ(editor_run_last_filter(host_), noErr);
    EXPECT_TRUE(document() == again) << "Last Filter differs from grow with the same settings";
  }
}

TEST_F(Replay, AHistoryShapesTheReplayAsTheSlidersDidWhileItGrew) {
  settings_s s;
  s.size_highlights = 14.0f;
  s.ratio = 2.5f;
  params_history_s history;
  history.kept = true;
  history.start = render_params_from(settings_s{});
  rd_params_s wider = history.start;
  wider.size_highlights = 9.0f;
  rd_params_s last = wider;
  last.size_highlights = 14.0f;
  last.ratio = 2.5f;
  history.changes = {{2, wider}, {4, last}};
  std::vector<editor_item_s> items = settings_items(s);
  const std::vector<editor_item_s> recipe = pattern_items(33, 7, 0, 0, 1024);
  items.insert(items.end(), recipe.begin(), recipe.end());
  items.push_back(
      {.key = PARAMS_KEY_HISTORY, .type = EDITOR_TYPE_TEXT, .text = params_history_text(history)});
  set_picture(90, 64);
  const std::vector<uint32_t> want = grown_with(picture(90, 64), s, 33, 7, history);
  ASSERT_EQ(editor_play_action(host_, action_of(items), PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
  EXPECT_TRUE(document() == want);
  EXPECT_FALSE(document() == grown_with(picture(90, 64), s, 33, 7))
      << "the history changed nothing: the test shows no fault";
  EXPECT_TRUE(params_of(host_)->history == history);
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

TEST_F(Replay, SeeThroughColoursCutThroughTheLayersTransparencyAndOtherColoursKeepIt) {
  // The picture with edges, its alpha varying across it.
  auto see_through_picture = [] {
    const std::vector<uint32_t> words = test_take_words(picture(90, 64));
    return test_picture(90, 64, [&](int x, int y) {
      const uint32_t alpha = uint32_t(150 + (x + 2 * y) % 100);
      return alpha << 24 | (words[size_t(y * 90 + x)] & 0xFFFFFFu);
    });
  };
  settings_s clear_background;
  clear_background.transparent_background = true;
  settings_s clear_stop;
  clear_stop.colors = SETTINGS_COLORS_GRADIENT;
  clear_stop.gradient[1].color = 0x00FFFFFFu;
  settings_s leopard;
  ASSERT_TRUE(settings_preset_load("leopard", &leopard, nullptr));
  struct case_s {
    const char* what;
    settings_s settings;
    bool writes_alpha;
  } cases[] = {
      {"the grey pattern", settings_s{}, false},
      {"a transparent background", clear_background, true},
      {"a gradient with a clear stop", clear_stop, true},
      {"an opaque preset's gradient", leopard, false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<editor_item_s> items = settings_items(c.settings);
    const std::vector<editor_item_s> recipe = pattern_items(12, 6, 0, 0, 1024);
    items.insert(items.end(), recipe.begin(), recipe.end());
    image_s* p = see_through_picture();
    editor_set_document_image(host_, p, 4);
    image_release(p);
    const std::vector<uint32_t> before = document();
    const std::vector<uint32_t> want = grown_with(see_through_picture(), c.settings, 12, 6);
    ASSERT_EQ(want.size(), before.size());
    ASSERT_EQ(editor_play_action(host_, action_of(items), PI_PLAY_DIALOG_DONT_DISPLAY), noErr);
    EXPECT_EQ(host_->record.filterCase, PI_CASE_EDITABLE_TRANSPARENCY);

    const std::vector<uint32_t> after = document();
    std::vector<uint32_t> expected = want;
    if (!c.writes_alpha) {
      for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = (before[i] & 0xFF000000u) | (want[i] & 0xFFFFFFu);
    } else {
      bool cut = false;
      for (size_t i = 0; i < want.size() && !cut; ++i) cut = (want[i] >> 24) < (before[i] >> 24);
      EXPECT_TRUE(cut) << "the colours made nothing more see-through: the test shows no fault";
    }
    EXPECT_TRUE(test_same_bits(after, expected, 90));
  }
}
