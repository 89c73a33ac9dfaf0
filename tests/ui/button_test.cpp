// The push button: the click rule (no GL needed), then its size and its face and caption
// colours on a real GL context.
#include <string>

#include <gtest/gtest.h>

#include "support/gl_fixture.h"
#include "ui/draw.h"
#include "ui/ui.h"
#include "ui/values.h"

namespace {

// The button gets the address of a Clicks as its user pointer, and count_click stores that address
// back into it, so a test can check that the right pointer arrived as well as how often.
struct Clicks {
  int count = 0;
  void* user = nullptr;
};

void count_click(void* user) {
  Clicks* c = static_cast<Clicks*>(user);
  c->count += 1;
  c->user = user;
}

// One button of the root, laid out without fonts: 48 × 48 at the origin.
class ButtonClickTest : public ::testing::Test {
 protected:
  // With no NanoVG context the size does not depend on a font. The asserts stop a test early if
  // the button is not 48 × 48, because the pointer positions in the cases below are chosen against
  // that size.
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    button = ui_button(ui, "OK", count_click, &clicks);
    ui_layout_draw(ui, &draw, 0, 0, 200, 200);
    ASSERT_EQ(button->w, 48.0f);
    ASSERT_EQ(button->h, 48.0f);
  }
  void TearDown() override {
    // The ui was made from values, so it goes first.
    ui_free(ui);
    values->destroy(values);
  }
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  widget_s* button = nullptr;
  Clicks clicks;
};

TEST_F(ButtonClickTest, PressAndReleaseOnTheButtonClickOnceWithTheUserPointer) {
  ui_pointer_move(ui, 10, 10, 0);
  ui_pointer_down(ui, 10, 10, BUTTON_LEFT, 0);
  // Checked between press and release, while the capture is held; the move to (30, 30) stays on
  // the button, so the release there still clicks.
  EXPECT_TRUE(widget_has_capture(button));
  ui_pointer_move(ui, 30, 30, 0);
  ui_pointer_up(ui, 30, 30, BUTTON_LEFT, 0);
  EXPECT_EQ(clicks.count, 1);
  EXPECT_EQ(clicks.user, &clicks);
  EXPECT_FALSE(widget_has_capture(button));
}

TEST_F(ButtonClickTest, EveryPointerButtonClicks) {
  // The count is not reset between rounds, so one click from each of the three buttons adds up to
  // 3. Shift held at the press does not stop a click.
  for (int32_t b : {BUTTON_LEFT, BUTTON_MIDDLE, BUTTON_RIGHT}) {
    ui_pointer_down(ui, 10, 10, b, UI_MOD_SHIFT);
    ui_pointer_up(ui, 10, 10, b, 0);
  }
  EXPECT_EQ(clicks.count, 3);
}

TEST_F(ButtonClickTest, OnlyPressAndReleaseBothOnTheButtonClickAndNoCaptureOutlivesTheRelease) {
  struct case_s {
    const char* what;
    float down_x, down_y, up_x, up_y;
    int clicks;
  };
  // The button covers 0 ≤ x < 48 and 0 ≤ y < 48: a release at exactly 48 is off it, while x = 0
  // with y = 47.9 is still on it.
  const case_s cases[] = {
      {"pressed on, released outside", 10, 10, 100, 100, 0},
      {"released at x = w, off the button", 10, 10, 48, 10, 0},
      {"released at y = h, off the button", 10, 10, 10, 48, 0},
      {"released just inside the bottom-left corner", 10, 10, 0, 47.9f, 1},
      {"pressed outside, released on", 100, 100, 10, 10, 0},
  };
  for (const case_s& c : cases) {
    // All cases share the fixture's one button and counter, so each starts again from 0.
    clicks.count = 0;
    ui_pointer_down(ui, c.down_x, c.down_y, BUTTON_LEFT, 0);
    ui_pointer_move(ui, c.up_x, c.up_y, 0);
    ui_pointer_up(ui, c.up_x, c.up_y, BUTTON_LEFT, 0);
    EXPECT_EQ(clicks.count, c.clicks) << c.what;
    // Asks the ui and not the button, so a capture left with some other widget, such as after the
    // press outside, would be found too.
    EXPECT_EQ(ui->captured, nullptr) << c.what;
  }
}

// Enter and Escape click the dialog's buttons as a click would, wherever the pointer is,
// unless the widget under it takes the key or Ctrl or Alt is held.
bool takes_enter(widget_s*, int32_t code, void* data) {
  // The code is tested first because data is a ui_key_s for key events, not for every code a
  // handler receives. Everything but Enter going down is left unhandled, which lets Escape through
  // to the dialog.
  return code == UI_KEY_DOWN && static_cast<ui_key_s*>(data)->key == UI_KEY_ENTER;
}

TEST(ButtonDialogKeysTest, EnterClicksTheAcceptButtonAndEscapeTheCancelButton) {
  struct key_case_s {
    const char* what;
    int32_t key, mods;
    bool over_taker;  // the pointer on a widget that handles Enter itself
    int accepts, cancels;
  } cases[] = {
      {"Enter", UI_KEY_ENTER, 0, false, 1, 0},
      {"Shift+Enter", UI_KEY_ENTER, UI_MOD_SHIFT, false, 1, 0},
      {"Escape", UI_KEY_ESCAPE, 0, false, 0, 1},
      {"Ctrl+Enter", UI_KEY_ENTER, UI_MOD_CTRL, false, 0, 0},
      {"Alt+Escape", UI_KEY_ESCAPE, UI_MOD_ALT, false, 0, 0},
      {"a letter", 'A', 0, false, 0, 0},
      {"Enter taken by the widget under the pointer", UI_KEY_ENTER, 0, true, 0, 0},
      {"Escape not taken by it", UI_KEY_ESCAPE, 0, true, 0, 1},
  };
  // Each case builds its own ui, so dialog buttons, pointer position and counts from one case
  // cannot reach the next.
  for (const auto& c : cases) {
    values_s* values = values_new();
    ui_s* ui = ui_new(values);
    draw_s draw{nullptr};
    Clicks accepted, cancelled;
    ui_begin_column(ui, 0);
    widget_s* taker = ui_custom(ui, takes_enter, nullptr);
    ui_begin_row(ui, 0);
    widget_s* ok = ui_button(ui, "OK", count_click, &accepted);
    widget_s* cancel = ui_button(ui, "Cancel", count_click, &cancelled);
    ui_end(ui);
    ui_end(ui);
    ui_layout_draw(ui, &draw, 0, 0, 200, 200);
    // If this early key did click, plain Enter would end with two accepts instead of the one
    // expected.
    ui_key_down(ui, c.key, c.mods);  // before dialog buttons are set: nothing to click
    ui_set_dialog_buttons(ui, ok, cancel);
    // The taker's position is known once the layout has run, so the pointer can move onto it from
    // here on.
    if (c.over_taker) ui_pointer_move(ui, taker->x + 1, taker->y + 1, 0);
    ui_key_down(ui, c.key, c.mods);
    // The release is sent before the counts are read, so a second click made on key up would show.
    ui_key_up(ui, c.key, c.mods);
    EXPECT_EQ(accepted.count, c.accepts) << c.what;
    EXPECT_EQ(cancelled.count, c.cancels) << c.what;
    ui_free(ui);
    values->destroy(values);
  }
}

TEST(ButtonNoClickTest, ButtonWithoutClickFunctionIgnoresClicks) {
  values_s* values = values_new();
  ui_s* ui = ui_new(values);
  draw_s draw{nullptr};
  // With a null click function, a press and release must pass without a call through it and leave
  // no capture behind.
  widget_s* button = ui_button(ui, "x", nullptr, nullptr);
  ui_layout_draw(ui, &draw, 0, 0, 100, 100);
  ui_pointer_down(ui, 5, 5, BUTTON_LEFT, 0);
  ui_pointer_up(ui, 5, 5, BUTTON_LEFT, 0);
  EXPECT_FALSE(widget_has_capture(button));
  ui_free(ui);
  values->destroy(values);
}

// ---- On GL -----------------------------------------------------------------------------

class ButtonGlTest : public GlUiTest {
 protected:
  // Returns the width the button asks for, not the one a layout gave it, and checks the 48 height
  // on the way. Call it between begin() and end(), as the tests below do.
  float measured_width(widget_s* w) {
    float pw = 0, ph = 0;
    widget_measure(w, draw_, 0, 0, &pw, &ph);
    EXPECT_EQ(ph, 48.0f);
    return pw;
  }
};

TEST_F(ButtonGlTest, FaceIsRestHoverAndPressedColourAndPressedLastsOffTheButton) {
  Clicks clicks;
  widget_s* button = ui_button(ui, "OK", count_click, &clicks);
  // Colours are read from drawn pixels, so each change of input needs a new frame() before the
  // next pixel().
  frame();
  ASSERT_GT(button->w, 48.0f);
  ASSERT_EQ(button->h, 48.0f);
  // Left of the caption, clear of the outline and the rounded corners.
  const int fx = 5, fy = 24;
  EXPECT_TRUE(ColorNear(pixel(fx, fy), 0xff606060)) << "at rest";

  ui_pointer_move(ui, 20, 20, 0);
  frame();
  EXPECT_TRUE(ColorNear(pixel(fx, fy), 0xff737373)) << "under the pointer";

  ui_pointer_down(ui, 20, 20, BUTTON_LEFT, 0);
  frame();
  EXPECT_TRUE(ColorNear(pixel(fx, fy), 0xfff89b18)) << "pressed";

  // The press still holds, so the face keeps the pressed colour although the pointer has left; the
  // release out here then gives no click.
  ui_pointer_move(ui, 200, 200, 0);
  frame();
  EXPECT_TRUE(ColorNear(pixel(fx, fy), 0xfff89b18)) << "pressed, pointer off the button";

  ui_pointer_up(ui, 200, 200, BUTTON_LEFT, 0);
  frame();
  EXPECT_TRUE(ColorNear(pixel(fx, fy), 0xff606060)) << "released off the button: back to rest";
  EXPECT_EQ(clicks.count, 0);
  EXPECT_TRUE(ColorNear(pixel(0, 24), 0xff3f3f3f, 24)) << "the outline";
}

TEST_F(ButtonGlTest, CaptionIsLightAtRestAndDarkWhilePressed) {
  widget_s* button = ui_button(ui, "OK", nullptr, nullptr);
  // Finds the darkest and lightest green byte inside the caption area. The bounds start reversed
  // so the first pixel sets both.
  auto extremes = [&](uint32_t* lo, uint32_t* hi) {
    *lo = 255;
    *hi = 0;
    for (int y = 14; y < 34; ++y)
      for (int x = 12; x < static_cast<int>(button->w) - 12; ++x) {
        // Green tells caption from face in both states: the faces have 0x60 and 0x9b, on the wrong
        // side of the limits 0xb0 and 0x40. Blue would not do, as the accent's own 0x18 is already
        // below 0x40.
        const uint32_t g = (pixel(x, y) >> 8) & 0xff;  // green byte
        if (g < *lo) *lo = g;
        if (g > *hi) *hi = g;
      }
  };
  uint32_t lo, hi;
  frame();
  extremes(&lo, &hi);
  EXPECT_GT(hi, 0xb0u) << "light caption on the resting face";
  ui_pointer_down(ui, 10, 10, BUTTON_LEFT, 0);
  frame();
  extremes(&lo, &hi);
  EXPECT_LT(lo, 0x40u) << "dark caption on the accent";
}

TEST_F(ButtonGlTest, PreferredSizeIsCaptionPlusPaddingAndLongCaptionsAreCut) {
  const std::string sixty_four(64, 'W');
  widget_s* cut = ui_button(ui, (sixty_four + "IIIIII").c_str(), nullptr, nullptr);
  widget_s* exact = ui_button(ui, sixty_four.c_str(), nullptr, nullptr);
  widget_s* ok = ui_button(ui, "OK", nullptr, nullptr);
  begin();
  const float cut_w = measured_width(cut);
  EXPECT_EQ(cut_w, measured_width(exact)) << "a 70-character caption shows its first 64";
  draw_font(draw_, "text", 20);
  float tw = 0, th = 0;
  draw_text_size(draw_, "OK", &tw, &th);
  // The side padding equals the space above and below the text: a text 20 high leaves (48 − 20) /
  // 2 = 14 on each side, so 28 is added to its width.
  EXPECT_EQ(measured_width(ok), tw + 2 * ((48 - th) / 2));
  end();
}

// The spare width is split evenly on top of the preferred widths. In a row of 245 with gap 5 and
// preferred widths 60 and 80, the spare 100 gives 110 and 130, still 20 apart.
TEST_F(ButtonGlTest, TwoHalfWeightButtonsFillTheRowAndDifferByTheirPreferredWidths) {
  widget_s* row = ui_begin_row(ui, 5);
  ui_set_weight(ui, 0.5f);
  widget_s* ok = ui_button(ui, "OK", nullptr, nullptr);
  ui_set_weight(ui, 0.5f);
  widget_s* cancel = ui_button(ui, "Cancel", nullptr, nullptr);
  ui_end(ui);
  frame();
  begin();
  const float p1 = measured_width(ok), p2 = measured_width(cancel);
  end();
  EXPECT_EQ(row->h, 48.0f);
  EXPECT_FLOAT_EQ(cancel->w - ok->w, p2 - p1);
  EXPECT_FLOAT_EQ(ok->w + 5 + cancel->w, static_cast<float>(kWidth));
  EXPECT_FLOAT_EQ(cancel->x, ok->w + 5);
}

}  // namespace
