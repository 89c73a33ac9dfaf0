// The settings panel without GL: every slider bound to its setting with the settings' own
// range and default, which hook each control calls (shape, look, restart), the presets (apply,
// delete the user's own after a second press), Reset all, the seed, and scrolling to the focus.
#include "ui/settings_panel.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/temp_folder.h"
#include "ui/color_picker.h"
#include "ui/draw.h"
#include "ui/list.h"
#include "ui/ui.h"
#include "ui/values.h"

#include "settings/settings_internal.h"
#include "settings/settings_preset.h"

namespace {

// Counts how often each hook ran. Tests assign calls = {} right before the action they measure, so
// clicks made earlier do not enter the count.
struct calls_s {
  int shape = 0, look = 0, restart = 0, save_as = 0;
};

// The user pointer is the &calls given in the hooks struct in SetUp, so these casts hold only as
// long as that stays a calls_s.
void on_shape(void* user) { static_cast<calls_s*>(user)->shape++; }
void on_look(void* user) { static_cast<calls_s*>(user)->look++; }
void on_restart(void* user) { static_cast<calls_s*>(user)->restart++; }
void on_save_as(void* user) { static_cast<calls_s*>(user)->save_as++; }

// Where a widget lies in window units.
void origin(const widget_s* w, float* x, float* y) {
  *x = *y = 0;
  // Each x and y is relative to the parent, so the offsets add up on the way to the root: a
  // control at 5 in a panel at 10 lies at 15.
  for (; w; w = w->parent) {
    *x += w->x;
    *y += w->y;
  }
}

// The panel alone in the root (its own left margin of 10 included), tall enough that nothing
// scrolls unless a test makes it short; the user's presets in a folder of the test's own.
class SettingsPanelTest : public ::testing::Test {
 protected:
  // mine.json is on disk before the panel is built, so the panel starts from a folder that already
  // holds the user's preset.
  void SetUp() override {
    ASSERT_FALSE(home.path.empty()) << home.error;
    std::string folder;
    ASSERT_TRUE(settings_preset_folder(&folder));
    presets = std::filesystem::u8path(folder);
    std::filesystem::create_directories(presets);
    {
      // The inner block closes the stream, which puts the whole text on disk before anything reads
      // the file.
      std::ofstream mine(presets / "mine.json");
      mine << R"({"version": 1, "ratio": 2.5, "invert": true})";
    }
    values = values_new();
    ui = ui_new(values);
    settings_panel_hooks_s hooks = {&calls, on_shape, on_look, on_restart, on_save_as};
    panel = settings_panel(ui, &settings, hooks);
    picker = ui_color_picker(ui);
    settings_panel_set_picker(panel, picker);
    // Clicks are computed from the laid out x, y and w, so one layout has to run before the first
    // of them.
    frame();
  }
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  void frame() { ui_layout_draw(ui, &draw, 0, 0, SETTINGS_PANEL_WIDTH, height); }
  // EXPECT does not stop the test, so a missing key is reported and null still goes back to the
  // caller; the slider loop checks for it.
  widget_s* control(const char* key) {
    widget_s* w = settings_panel_control(panel, key);
    EXPECT_NE(w, nullptr) << key;
    return w;
  }
  // A press and a release at (dx, dy) inside the control.
  void click(widget_s* w, float dx, float dy) {
    float x, y;
    origin(w, &x, &y);
    ui_pointer_move(ui, x + dx, y + dy, 0);
    ui_pointer_down(ui, x + dx, y + dy, BUTTON_LEFT, 0);
    ui_pointer_up(ui, x + dx, y + dy, BUTTON_LEFT, 0);
    frame();
  }
  // Rows are 22 high and the click aims at the middle of one: row 2 gives y = 22 * 2 + 11 = 55.
  void click_row(const char* key, int row) { click(control(key), 20, 22.0f * row + 11); }
  // Gives the row a preset has in the panel's list, or -1 if it is not there. Hidden presets take
  // no row and are not counted: with one hidden preset first, the third entry is row 1.
  int preset_row(const char* name) {
    std::vector<settings_preset_s> all;
    settings_preset_list(&all, nullptr);
    int row = 0;
    for (const settings_preset_s& p : all) {
      if (p.hidden) continue;
      if (p.name == name) return row;
      row++;
    }
    return -1;
  }

  // Has to stay above config, whose initialiser reads home.path; members are built in the order of
  // their declaration.
  test_temp_folder_s home{"vornix-panel"};
  // Where the user's presets are looked for, on either system.
#ifdef _WIN32
  test_env_s config{"APPDATA", home.path.string()};
#else
  test_env_s config{"XDG_CONFIG_HOME", home.path.string()};
#endif
  std::filesystem::path presets;
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  settings_s settings;
  calls_s calls;
  widget_s* panel = nullptr;
  widget_s* picker = nullptr;
  float height = 3000;
};

TEST_F(SettingsPanelTest, EverySliderSpansItsSettingsRangeAndResetsToItsDefault) {
  const settings_s defaults = settings_defaults();
  int sliders = 0;
  for (const settings_key_s& k : settings_keys()) {
    if (!k.number || !strcmp(k.key, "detail")) continue;  // the line drawing's is not here
    widget_s* w = control(k.key);
    if (!w) continue;
    sliders++;
    // One unit inside the right edge, since a point at x + w would miss the widget; it must still
    // give exactly the top of the range.
    click(w, w->w - 1, 28);
    EXPECT_EQ(settings.*(k.number), k.hi) << k.key;
    // Far from the press before it, so this counts as a single press and sets the low end instead
    // of resetting.
    click(w, 0, 28);
    EXPECT_EQ(settings.*(k.number), k.lo) << k.key;
    // Half a unit from the last press, close enough to pair with it; the reset shows because the
    // value is the default and not k.lo.
    click(w, 0.5f, 28);  // a double-click
    EXPECT_EQ(settings.*(k.number), defaults.*(k.number)) << k.key;
  }
  EXPECT_EQ(settings, defaults) << "each slider moved its own setting and no other";
  // Guards against a loop that skipped every key and so checked nothing.
  EXPECT_GT(sliders, 0);
}

TEST_F(SettingsPanelTest, EachControlCallsTheHookOfWhatItChanges) {
  const struct {
    const char* key;
    int shape, look, restart;
  } sliders[] = {
      {"size-highlights", 1, 0, 0}, {"size-shadows", 1, 0, 0}, {"tone-gamma", 1, 0, 0},
      {"ratio", 1, 0, 0},           {"balance", 1, 0, 0},      {"speed", 1, 0, 0},
      {"elongation", 1, 0, 0},      {"follow-edges", 1, 0, 0}, {"threshold", 0, 1, 0},
      {"softness", 0, 1, 0},        {"opacity", 0, 1, 0},
  };
  for (const auto& c : sliders) {
    calls = {};
    widget_s* w = control(c.key);
    // click sends both a press and a release, and the two together must give a single hook call.
    click(w, w->w * 0.8f, 28);
    EXPECT_EQ(calls.shape, c.shape) << c.key;
    EXPECT_EQ(calls.look, c.look) << c.key;
    EXPECT_EQ(calls.restart, c.restart) << c.key;
  }

  calls = {};
  click(control("invert"), 5, 5);
  EXPECT_TRUE(settings.invert);
  click(control("transparent-background"), 5, 5);
  EXPECT_TRUE(settings.transparent_background);
  click_row("colours", SETTINGS_COLORS_PICTURE);
  EXPECT_EQ(settings.colors, SETTINGS_COLORS_PICTURE);
  // One call each from invert, transparent-background and the colours row.
  EXPECT_EQ(calls.look, 3);
  EXPECT_EQ(calls.shape + calls.restart, 0);

  calls = {};
  const settings_s before = settings;
  click(control("seed"), 5, 5);
  EXPECT_EQ(calls.restart, 1);
  // Stops here if there is no seed, because the next line dereferences it.
  ASSERT_TRUE(settings.seed.has_value());
  EXPECT_LE(*settings.seed, SETTINGS_SEED_MAX);
  // With the old seed put back in a copy, one comparison covers every other field.
  settings_s without_seed = settings;
  without_seed.seed = before.seed;
  EXPECT_EQ(without_seed, before) << "a new seed changes nothing else";

  calls = {};
  const auto seed = settings.seed;
  click(control("reset"), 5, 5);
  settings_s expected = settings_defaults();
  expected.seed = seed;
  EXPECT_EQ(settings, expected) << "Reset all keeps the seed";
  // Reset all touches settings of both kinds, yet each hook runs once and not once per setting.
  EXPECT_EQ(calls.shape, 1);
  EXPECT_EQ(calls.look, 1);
  EXPECT_EQ(calls.restart, 0);

  click(control("save"), 5, 5);
  EXPECT_EQ(calls.save_as, 1);
}

TEST_F(SettingsPanelTest, ThePresetsListAppliesOneAndRestartsKeepingTheSeed) {
  settings.seed = 1234u;
  const int zebra = preset_row("zebra");
  // A row of -1 would put the click at y = -11, above the list, so the test stops first.
  ASSERT_GE(zebra, 0);
  click_row("presets", zebra);
  // Loaded separately from the same preset, then given the seed set above, since applying a preset
  // must not replace the seed.
  settings_s expected;
  ASSERT_TRUE(settings_preset_load("zebra", &expected, nullptr));
  expected.seed = 1234u;
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(calls.restart, 1);

  const int mine = preset_row("mine");
  ASSERT_GE(mine, 0);
  click_row("presets", mine);
  EXPECT_EQ(settings.ratio, 2.5f);
  EXPECT_TRUE(settings.invert);
  EXPECT_EQ(settings.size_highlights, 20.0f) << "what the file leaves out is the default";
  // The count goes on from the zebra click, so 2 means one restart for each preset applied.
  EXPECT_EQ(calls.restart, 2);
}

TEST_F(SettingsPanelTest, DeleteRemovesTheUsersOwnPresetOnlyOnASecondPress) {
  const std::filesystem::path file = presets / "mine.json";
  click_row("presets", preset_row("zebra"));
  click(control("delete"), 5, 5);
  EXPECT_NE(std::string(settings_panel_status(panel)).find("own"), std::string::npos)
      << settings_panel_status(panel);
  // Taken after the refused delete and before the real one, as the base for rows - 1 below.
  const int rows = ui_list_count(control("presets"));

  click_row("presets", preset_row("mine"));
  click(control("delete"), 5, 5);
  EXPECT_TRUE(std::filesystem::exists(file)) << "the first press only asks";
  EXPECT_NE(std::string(settings_panel_status(panel)).find("again"), std::string::npos);
  click(control("delete"), 5, 5);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(ui_list_count(control("presets")), rows - 1);
  // preset_row asks the preset store and not the widget, so the store and the list shown must
  // agree that it is gone.
  EXPECT_EQ(preset_row("mine"), -1);
}

TEST_F(SettingsPanelTest, TheColourModeShowsItsOwnSwatchesAndTheyOpenThePicker) {
  widget_s* dark = control("dark-colour");
  EXPECT_TRUE(ui_shown(dark));
  click(dark, 5, 5);
  ASSERT_TRUE(ui_color_picker_is_open(picker));
  float bx, by;
  ui_color_picker_box(picker, &bx, &by);
  calls = {};
  // The picker's box is already in window units, so the events go straight to the ui without
  // origin().
  ui_pointer_down(ui, bx + UI_PICKER_SQUARE_X, by + UI_PICKER_SQUARE_Y, BUTTON_LEFT, 0);
  ui_pointer_up(ui, bx + UI_PICKER_SQUARE_X, by + UI_PICKER_SQUARE_Y, BUTTON_LEFT, 0);
  EXPECT_EQ(settings.dark, 0xffffffffu);
  EXPECT_EQ(calls.look, 1);
  ui_key_down(ui, UI_KEY_ENTER, 0);
  EXPECT_FALSE(ui_color_picker_is_open(picker));

  click_row("colours", SETTINGS_COLORS_GRADIENT);
  EXPECT_FALSE(ui_shown(dark));
  // Only the panel's direct children that are shown and take the focus are counted, as a base for
  // the second count.
  int stops = 0;
  for (widget_s* c = panel->child; c; c = c->sibling) stops += ui_shown(c) && c->focusable;
  // Set behind the panel's back; the following frame() has to pick up the new count. Two more
  // swatches means the gradient had two stops: 4 - 2 = 2.
  settings.gradient_count = 4;
  frame();
  int more = 0;
  for (widget_s* c = panel->child; c; c = c->sibling) more += ui_shown(c) && c->focusable;
  EXPECT_EQ(more - stops, 2) << "a swatch per gradient stop";
}

TEST_F(SettingsPanelTest, AShortPanelScrollsToTheFocusedControlAndWithTheWheel) {
  height = 300;
  frame();
  EXPECT_EQ(settings_panel_scroll(panel), 0.0f);
  widget_s* last = control("delete");
  ASSERT_TRUE(ui_focus(ui, last));
  // The scroll follows the focus during layout, so positions are read only after this frame.
  frame();
  float x, y;
  origin(last, &x, &y);
  EXPECT_GT(settings_panel_scroll(panel), 0.0f);
  EXPECT_GE(y, 0.0f);
  EXPECT_LE(y + last->h, height) << "the focused control is in view";
  const float bottom = settings_panel_scroll(panel);
  // Over the presets list, which does not scroll: the wheel goes on to the panel.
  widget_s* list = control("presets");
  origin(list, &x, &y);
  // The top of the list may be scrolled above the window: y = -40 would give max(-40, 5) + 5 = 10,
  // which keeps the pointer inside.
  ui_pointer_move(ui, x + 5, std::max(y, 5.0f) + 5, 0);
  ui_wheel(ui, x + 5, y + 5, 0.25f);
  frame();
  EXPECT_LT(settings_panel_scroll(panel), bottom);
  // Far more steps than the panel can scroll, so the offset must stop at 0 and not turn negative.
  for (int i = 0; i < 100; i++) ui_wheel(ui, 20, 20, 0.25f);
  frame();
  EXPECT_EQ(settings_panel_scroll(panel), 0.0f) << "not past the top";
}

}  // namespace
