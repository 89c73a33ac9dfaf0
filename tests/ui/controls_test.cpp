// The controls of the panel through the ui input functions, without GL (the drawing context
// has no NanoVG context): the slider's drag, keys, reset and snapping, the toggle and the list,
// the colour picker, and the keyboard focus that Tab moves between them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/color_picker.h"
#include "ui/draw.h"
#include "ui/list.h"
#include "ui/slider.h"
#include "ui/swatch.h"
#include "ui/toggle.h"
#include "ui/ui.h"
#include "ui/values.h"

namespace {

// The callback for all the controls here: user is the address of an int, so each control can count
// into its own one.
void count(void* user) { ++*static_cast<int*>(user); }

// The slider's track runs from x 7 to w − 7; the test's slider is 214 wide, so x 7 + 2t is
// t % of the way.
class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    ui_begin_column(ui, 0);
    // The order is label, unit, low, high, default, step exponent, value, callback and its user
    // pointer. The value starts at the default of 20, so a test of the reset has to move it away
    // first.
    def = {"Size", "px", 0.0f, 80.0f, 20.0f, 0, &value, count, &changes};
    slider = ui_slider(ui, def);
    other = ui_button(ui, "Other", nullptr, nullptr);
    ui_end(ui);
    frame();
  }
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  // The width of 214 leaves a track of 200, which is what makes 2 pixels one percent.
  void frame() { ui_layout_draw(ui, &draw, 0, 0, 214, 200); }
  // A whole click at one point. The release matters: without it the slider would keep the capture
  // and the next move would drag it.
  void press(float x, float y) {
    ui_pointer_move(ui, x, y, 0);
    ui_pointer_down(ui, x, y, BUTTON_LEFT, 0);
    ui_pointer_up(ui, x, y, BUTTON_LEFT, 0);
  }
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  float value = 20.0f;
  int changes = 0;
  ui_slider_def_s def{};
  widget_s* slider = nullptr;
  widget_s* other = nullptr;
};

TEST_F(SliderTest, PressOnTheTrackJumpsThereAndADragFollowsToTheEnds) {
  ASSERT_EQ(slider->h, UI_SLIDER_HEIGHT);
  ui_pointer_move(ui, 7 + 2 * 50, 28, 0);
  ui_pointer_down(ui, 7 + 2 * 50, 28, BUTTON_LEFT, 0);
  EXPECT_EQ(value, 40.0f) << "half way along 0 … 80";
  EXPECT_TRUE(widget_has_capture(slider));
  ui_pointer_move(ui, 7 + 2 * 25.3f, 100, 0);
  EXPECT_EQ(value, 20.0f) << "whole pixels: 20.24 snaps to 20, off the widget too";
  // x = 500 would be 246.5 % of the way and x = −50 is left of the track; both are held to the
  // ends of the range.
  ui_pointer_move(ui, 500, 28, 0);
  EXPECT_EQ(value, 80.0f);
  ui_pointer_move(ui, -50, 28, 0);
  EXPECT_EQ(value, 0.0f);
  ui_pointer_up(ui, -50, 28, BUTTON_LEFT, 0);
  EXPECT_FALSE(widget_has_capture(slider));
  // One call for each new value: 40, 20, 80 and 0. The release at the last position adds none.
  EXPECT_EQ(changes, 4);
  ui_pointer_move(ui, 7 + 2 * 50, 28, 0);
  EXPECT_EQ(value, 0.0f) << "a move without the press changes nothing";
}

TEST_F(SliderTest, ArrowsStepTheFocusedSliderAndShiftStepsTen) {
  // Sent before anything has the focus; the value must still be 20 for the table's first step to
  // reach 21.
  ui_key_down(ui, UI_VK_RIGHT, 0);
  EXPECT_EQ(value, 20.0f) << "not focused: the arrow is not the slider's";
  ui_key_down(ui, UI_KEY_TAB, 0);
  ASSERT_EQ(ui->focus, slider);
  // The rows build on each other, so their order matters: 20, 21, 22, 12, 2, then 2 − 10 is held
  // at 0. The next Left cannot go lower, and Right with Ctrl is ignored.
  const struct {
    int32_t key, mods;
    float expected;
  } cases[] = {{UI_VK_RIGHT, 0, 21.0f},           {UI_VK_UP, 0, 22.0f},
               {UI_VK_LEFT, UI_MOD_SHIFT, 12.0f}, {UI_VK_DOWN, UI_MOD_SHIFT, 2.0f},
               {UI_VK_DOWN, UI_MOD_SHIFT, 0.0f},  {UI_VK_LEFT, 0, 0.0f},
               {UI_VK_RIGHT, UI_MOD_CTRL, 0.0f}};
  for (const auto& c : cases) {
    ui_key_down(ui, c.key, c.mods);
    EXPECT_EQ(value, c.expected) << "key " << c.key << " mods " << c.mods;
  }
  // The five rows that moved the value: 21, 22, 12, 2 and 0.
  EXPECT_EQ(changes, 5) << "no call when the value stays";
}

TEST_F(SliderTest, DoubleClickAndTheResetMarkReturnToTheDefault) {
  press(7 + 2 * 90, 28);
  ASSERT_EQ(value, 72.0f);
  press(7 + 2 * 10, 28);
  ASSERT_EQ(value, 8.0f) << "presses apart are two clicks";
  // One pixel further on is 10.5 % of 80 = 8.4, which would snap to 8 as a plain press; 20 can
  // come from the reset alone.
  press(7 + 2 * 10 + 1, 28);
  EXPECT_EQ(value, 20.0f) << "the second press of a double-click resets";
  press(7 + 2 * 90, 28);
  ASSERT_EQ(value, 72.0f) << "a third press starts a new click";
  frame();  // the mark is placed where it is drawn: left of the value's text
  const float before = value;
  // x = 7 is the start of the track, so a press taken for the track would have set 0.
  press(7, 5);
  EXPECT_EQ(value, before) << "the label's line away from the mark does nothing";
  // Written straight into the variable, so a new frame is needed before the mark is used. The
  // click at x = 202 then hits the middle of its box, 194 … 210.
  value = 33.0f;
  frame();
  // No font here: the text measures 0 wide, so the mark's box is 214 − 20 … 214 − 4.
  ui_pointer_down(ui, 214 - 12, 5, BUTTON_LEFT, 0);
  ui_pointer_up(ui, 214 - 12, 5, BUTTON_LEFT, 0);
  EXPECT_EQ(value, 20.0f);
}

TEST(SliderValues, SnapAndTextFollowTheStep) {
  // The step is ten to the power step_exp: −3 steps by 0.001 and shows three decimals, 0 steps by
  // 1 and shows none. Input outside lo … hi goes to the nearer end, a half such as 49.5 goes up,
  // and NAN gives the low end. A "%" follows the number directly, "px" after a space.
  const struct {
    int32_t step_exp;
    float lo, hi, in, snapped;
    const char* unit;
    const char* text;
  } cases[] = {
      {-3, 0.002f, 0.1f, 0.0404f, 0.04f, "", "0.040"},
      {-3, 0.002f, 0.1f, 0.0f, 0.002f, "", "0.002"},
      {-2, -0.2f, 0.2f, 0.5f, 0.2f, "", "0.20"},
      {-2, -0.2f, 0.2f, -0.084f, -0.08f, "", "-0.08"},
      {0, 0.0f, 100.0f, 49.5f, 50.0f, "%", "50%"},
      {0, 0.0f, 80.0f, 19.6f, 20.0f, "px", "20 px"},
      {0, 0.0f, 80.0f, NAN, 0.0f, "px", "0 px"},
  };
  for (const auto& c : cases) {
    // Snapping and text need the definition alone, so there is no widget, value or callback here.
    ui_slider_def_s def = {"x", c.unit, c.lo, c.hi, c.lo, c.step_exp, nullptr, nullptr, nullptr};
    const float v = ui_slider_snap(def, c.in);
    // An exact comparison: the snapped value must be the very float the literal gives, not one a
    // last bit away.
    EXPECT_EQ(v, c.snapped) << c.in;
    char text[32];
    ui_slider_text(def, v, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.in;
  }
}

// A column of a slider, a toggle, a list and a button, and a hidden button among them: the
// order Tab walks, and what the focused control leaves to the dialog's keys.
class FocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    ui_begin_column(ui, 0);
    def = {"S", "", 0.0f, 10.0f, 5.0f, 0, &level, nullptr, nullptr};
    slider = ui_slider(ui, def);
    toggle = ui_toggle(ui, "T", &flag, count, &flips);
    list = ui_list(ui, count, &picks);
    const char* rows[] = {"one", "two", "three"};
    ui_list_set_rows(list, rows, nullptr, 3);
    hidden = ui_button(ui, "Hidden", nullptr, nullptr);
    // The hidden button sits between the list and OK, so a Tab order that failed to skip it would
    // stop there.
    ui_set_hidden(hidden, true);
    ok = ui_button(ui, "OK", count, &oks);
    cancel = ui_button(ui, "Cancel", count, &cancels);
    ui_end(ui);
    ui_set_dialog_buttons(ui, ok, cancel);
    // Gives the controls their places; the pointer tests below take list->y and toggle->y from it.
    ui_layout_draw(ui, &draw, 0, 0, 300, 400);
  }
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  ui_slider_def_s def{};
  float level = 5.0f;
  bool flag = false;
  int flips = 0, picks = 0, oks = 0, cancels = 0;
  widget_s *slider = nullptr, *toggle = nullptr, *list = nullptr, *hidden = nullptr;
  widget_s *ok = nullptr, *cancel = nullptr;
};

TEST_F(FocusTest, TabWalksTheShownControlsInOrderAndShiftTabBack) {
  // The slider stands at both ends of the list to show that Tab wraps round from the last control
  // to the first.
  const std::vector<widget_s*> forwards = {slider, toggle, list, ok, cancel, slider};
  for (widget_s* expected : forwards) {
    ui_key_down(ui, UI_KEY_TAB, 0);
    EXPECT_EQ(ui->focus, expected);
  }
  EXPECT_TRUE(ui->focus_ring);
  // Starts from the slider, where the forward walk ended, so the first step back wraps to Cancel.
  // It stops on the list because hiding the list comes next.
  const std::vector<widget_s*> backwards = {cancel, ok, list};
  for (widget_s* expected : backwards) {
    ui_key_down(ui, UI_KEY_TAB, UI_MOD_SHIFT);
    EXPECT_EQ(ui->focus, expected);
  }
  ui_set_hidden(list, true);
  EXPECT_EQ(ui->focus, nullptr) << "hiding the focused control takes the focus away";
  EXPECT_FALSE(ui_focus(ui, list));
  EXPECT_FALSE(ui_focus(ui, ui->stack[0])) << "a container takes no focus";
}

TEST_F(FocusTest, KeysTheFocusedControlLeavesKeepTheirDialogMeaning) {
  // Space acts on the focused control, while Enter goes to the accept button: with Cancel focused,
  // Space cancels but Enter still clicks OK.
  const struct {
    widget_s** focus;
    int32_t key;
    int oks, cancels, flips, picks;
  } cases[] = {
      {&slider, UI_KEY_ENTER, 1, 0, 0, 0}, {&slider, UI_KEY_ESCAPE, 0, 1, 0, 0},
      {&toggle, UI_KEY_SPACE, 0, 0, 1, 0}, {&toggle, UI_KEY_ENTER, 1, 0, 0, 0},
      {&list, UI_VK_DOWN, 0, 0, 0, 1},     {&cancel, UI_KEY_SPACE, 0, 1, 0, 0},
      {&cancel, UI_KEY_ENTER, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // The controls live through all the rows, so the counts are cleared for each one.
    oks = cancels = flips = picks = 0;
    // An assert, because a key sent with the focus elsewhere would test another control than the
    // row names.
    ASSERT_TRUE(ui_focus(ui, *c.focus));
    ui_key_down(ui, c.key, 0);
    EXPECT_EQ(oks, c.oks) << "key " << c.key;
    EXPECT_EQ(cancels, c.cancels) << "key " << c.key;
    EXPECT_EQ(flips, c.flips) << "key " << c.key;
    EXPECT_EQ(picks, c.picks) << "key " << c.key;
  }
}

TEST_F(FocusTest, APressFocusesAControlWithoutTheRing) {
  // One pixel below the list's top is its first row, so the press both focuses the list and
  // chooses row 0.
  ui_pointer_down(ui, 5, list->y + 1, BUTTON_LEFT, 0);
  ui_pointer_up(ui, 5, list->y + 1, BUTTON_LEFT, 0);
  EXPECT_EQ(ui->focus, list);
  EXPECT_FALSE(ui->focus_ring);
  EXPECT_EQ(ui_list_chosen(list), 0);
  ui_key_down(ui, UI_VK_DOWN, 0);
  ui_key_down(ui, UI_VK_DOWN, 0);
  ui_key_down(ui, UI_VK_DOWN, 0);
  EXPECT_EQ(ui_list_chosen(list), 2) << "the last row stays chosen";
  ui_key_down(ui, UI_VK_UP, 0);
  EXPECT_EQ(ui_list_chosen(list), 1);
  EXPECT_EQ(picks, 4) << "the press, two downs and the up; not the down past the end";
}

TEST_F(FocusTest, AToggleFlipsOnAClickOnItOnly) {
  const float y = toggle->y + 5;
  ui_pointer_down(ui, 5, y, BUTTON_LEFT, 0);
  ui_pointer_up(ui, 5, y, BUTTON_LEFT, 0);
  EXPECT_TRUE(flag);
  // Pressed on the toggle but released 300 lower: a flip here would turn the flag back to false
  // and make the count 2.
  ui_pointer_down(ui, 5, y, BUTTON_LEFT, 0);
  ui_pointer_up(ui, 5, y + 300, BUTTON_LEFT, 0);
  EXPECT_TRUE(flag) << "released off the toggle";
  EXPECT_EQ(flips, 1);
}

TEST(ColorConversions, HsvRoundTripsEveryPrimaryAndMix) {
  // Hue is a fraction of a full turn, and saturation and value run from 0 to 1. For 0x1b1b3a the
  // largest byte is 58 and the smallest 27, so the value is 58 / 255 and the saturation (58 − 27)
  // / 58 = 31 / 58. Greys and black have no hue of their own and give 0.
  const struct {
    uint32_t color;
    float h, s, v;
  } cases[] = {{0xffff0000u, 0.0f, 1.0f, 1.0f},
               {0xff00ff00u, 1.0f / 3.0f, 1.0f, 1.0f},
               {0xff0000ffu, 2.0f / 3.0f, 1.0f, 1.0f},
               {0xff808080u, 0.0f, 0.0f, 128 / 255.0f},
               {0x80ff8000u, 128 / 255.0f / 6.0f, 1.0f, 1.0f},
               {0xff000000u, 0.0f, 0.0f, 0.0f},
               {0xff1b1b3au, 240.0f / 360.0f, 31 / 58.0f, 58 / 255.0f}};
  for (const auto& c : cases) {
    float h, s, v;
    color_to_hsv(c.color, &h, &s, &v);
    EXPECT_NEAR(h, c.h, 1e-5f) << std::hex << c.color;
    EXPECT_NEAR(s, c.s, 1e-5f) << std::hex << c.color;
    EXPECT_NEAR(v, c.v, 1e-5f) << std::hex << c.color;
    // HSV carries no alpha, so the top byte is passed separately. The way back must restore each
    // byte exactly, though the parts above are allowed a small error.
    EXPECT_EQ(color_from_hsv(h, s, v, c.color >> 24), c.color) << std::hex << c.color;
  }
  // Eight bytes are just enough for "#", six digits and the closing zero; the alpha 0x80 does not
  // appear in the text.
  char hex[8];
  color_hex_text(0x80c2185bu, hex);
  EXPECT_STREQ(hex, "#c2185b");
}

// The picker over a 400 × 400 root, opened from a swatch: its box is centred.
class PickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    ui_begin_column(ui, 0);
    swatch = ui_swatch(ui, "Dark", &color, count, &opens);
    ui_end(ui);
    picker = ui_color_picker(ui);
    ui_layout_draw(ui, &draw, 0, 0, 400, 400);
    // This click also gives the swatch the focus, which the Escape test expects back when the
    // picker closes.
    ui_pointer_down(ui, 5, 5, BUTTON_LEFT, 0);
    ui_pointer_up(ui, 5, 5, BUTTON_LEFT, 0);
    EXPECT_EQ(opens, 1) << "a click on the swatch calls its open function";
    // The swatch's callback here does nothing but count, so the test opens the picker itself. The
    // layout that follows comes before the box's position is read.
    ui_color_picker_open(picker, &color, count, &changes);
    ui_layout_draw(ui, &draw, 0, 0, 400, 400);
    ui_color_picker_box(picker, &bx, &by);
  }
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  void press(float x, float y) {
    ui_pointer_down(ui, x, y, BUTTON_LEFT, 0);
    ui_pointer_up(ui, x, y, BUTTON_LEFT, 0);
  }
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  // An alpha other than 0xff shows whether the picker keeps it or overwrites it.
  uint32_t color = 0x80ff0000u;  // half-transparent red
  int opens = 0, changes = 0;
  widget_s *swatch = nullptr, *picker = nullptr;
  float bx = 0, by = 0;
};

TEST_F(PickerTest, TheSquareSetsSaturationAndValueAndTheBarTheHue) {
  EXPECT_TRUE(ui_color_picker_is_open(picker));
  EXPECT_EQ(ui->focus, picker);
  EXPECT_EQ(ui_hit(ui, 5, 5), picker) << "it lies over everything while open";
  // The square's top-left corner: white whatever the hue.
  press(bx + UI_PICKER_SQUARE_X, by + UI_PICKER_SQUARE_Y);
  EXPECT_EQ(color, 0x80ffffffu) << "the alpha is kept";
  // Its bottom edge: black.
  press(bx + UI_PICKER_SQUARE_X + 90, by + UI_PICKER_SQUARE_Y + UI_PICKER_SQUARE - 0.01f);
  // The shift binds tighter than the mask, so this looks at the red and green bytes together.
  EXPECT_EQ(color >> 8 & 0xffffu, 0u);
  // Top-right: the pure hue, which a third of the bar down makes green.
  press(bx + UI_PICKER_SQUARE_X + UI_PICKER_SQUARE - 0.01f, by + UI_PICKER_SQUARE_Y);
  EXPECT_EQ(color, 0x80ff0000u);
  // A third of the bar is hue 1/3, or 120 degrees. The press before left saturation and value
  // full, so the result is pure green.
  press(bx + UI_PICKER_HUE_X + 5, by + UI_PICKER_SQUARE_Y + UI_PICKER_SQUARE / 3.0f);
  EXPECT_EQ(color, 0x8000ff00u);
  // One call for each press so far: white, black, red and green.
  EXPECT_EQ(changes, 4);
  ui_key_down(ui, UI_KEY_TAB, 0);
  EXPECT_EQ(ui->focus, picker) << "Tab does not leave an open picker";
}

TEST_F(PickerTest, EscapePutsTheColourBackEnterAndAPressOutsideKeepIt) {
  press(bx + UI_PICKER_SQUARE_X, by + UI_PICKER_SQUARE_Y);
  ui_key_down(ui, UI_KEY_ESCAPE, 0);
  EXPECT_EQ(color, 0x80ff0000u);
  EXPECT_FALSE(ui_color_picker_is_open(picker));
  EXPECT_EQ(ui->focus, swatch) << "the focus goes back where it was";

  // Round 0 closes with Enter, round 1 with a press at (2, 398), a corner of the root outside the
  // centred box.
  for (int how = 0; how < 2; how++) {
    // No callback this time: the picker must write the colour without one.
    ui_color_picker_open(picker, &color, nullptr, nullptr);
    press(bx + UI_PICKER_SQUARE_X, by + UI_PICKER_SQUARE_Y);
    if (how == 0)
      ui_key_down(ui, UI_KEY_ENTER, 0);
    else
      press(2, 398);
    EXPECT_FALSE(ui_color_picker_is_open(picker)) << how;
    EXPECT_EQ(color, 0x80ffffffu) << how;
    // Back to red, so that white in the next round can come from that round's own press.
    color = 0x80ff0000u;
  }
}

}  // namespace
