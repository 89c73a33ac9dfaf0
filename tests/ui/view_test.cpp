// The simulation view: creation, picture rectangle, zoom about the pointer, pan limit, keys,
// the look it shows the pattern through and the split line (logic without GL, on a stand-in
// session that is never started), then what it draws.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd_internal.h"
#include "support/environment.h"
#include "support/gl_fixture.h"
#include "support/temp_folder.h"
#include "ui/draw.h"
#include "ui/rd_view.h"
#include "ui/ui.h"
#include "ui/values.h"

#include "formats/image_io.h"
#include "settings/settings.h"

namespace {

// A session record with pictures but no preparation or worker: the view only reads fields.
struct FakeSession {
  // Both pictures have the same size and belong to this record, which releases them in its
  // destructor. The rest of the record is zeroed: not prepared, not paused, display mode 0, no
  // step shown.
  FakeSession(uint32_t w, uint32_t h) {
    rd.source = image_new(w, h);
    rd.display = image_new(w, h);
  }
  ~FakeSession() {
    image_release(rd.source);
    image_release(rd.display);
  }
  rd_s rd{};
};

// Pixels with x below w / 2 get the first colour, the rest the second; at width 500 the change
// comes at x = 250. Unlocking with true marks the picture as written, which the look tests rely on
// to announce a new step.
void fill(image_s* image, uint32_t left, uint32_t right) {
  uint32_t* px = image_lock(image);
  const uint32_t w = image_width(image), h = image_height(image);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) px[y * w + x] = x < w / 2 ? left : right;
  image_unlock(image, true);
}

// A 500 × 300 picture in a 620 × 420 view that covers the whole window.
class ViewTest : public ::testing::Test {
 protected:
  // The store comes first because the ui is built on it. The closing frame lays the view out, so
  // the tests start with its rectangle and the picture's position already worked out.
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    view = ui_custom(ui, rd_view_handler, &session.rd);
    frame();
  }
  // Reverse order of SetUp: the ui was given the store, so it goes first. The session is a member
  // and outlives both, which matters because the view holds its address.
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  void frame() { ui_layout_draw(ui, &draw, 0, 0, 620, 420); }
  // The cast holds only for a widget made with rd_view_handler.
  rd_view_s* data() { return static_cast<rd_view_s*>(widget_data(view)); }
  // A reference into the widget's own data, so each use after an event reads the current state.
  view_zoom_s& z() { return data()->pan_zoom; }

  FakeSession session{500, 300};
  draw_s draw{nullptr};
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  widget_s* view = nullptr;
};

TEST_F(ViewTest, CreationKeepsTheSessionAndStartsUnzoomed) {
  EXPECT_EQ(data()->rd, &session.rd);
  EXPECT_EQ(z().zoom, 1.0f);
  EXPECT_EQ(z().pan_x, 0.0f);
  EXPECT_EQ(z().pan_y, 0.0f);
  // Starting from 0 shows that the -1 values were written by the view.
  float w = 0, h = 0;
  widget_measure(view, &draw, 100, 100, &w, &h);
  EXPECT_EQ(w, -1.0f);
  EXPECT_EQ(h, -1.0f);
}

TEST_F(ViewTest, AtZoomOneThePictureIsCentredAtItsPixelSize) {
  EXPECT_EQ(z().content_w, 500.0f);
  EXPECT_EQ(z().content_h, 300.0f);
  // (620 - 500) / 2 = 60 across, and (420 - 300) / 2 = 60 down.
  EXPECT_EQ(z().img_x, 60.0f);
  EXPECT_EQ(z().img_y, 60.0f);
  EXPECT_EQ(z().img_w, 500.0f);
  EXPECT_EQ(z().img_h, 300.0f);
}

TEST_F(ViewTest, PanLeavesAPictureSmallerThanTheViewCentred) {
  ui_pointer_move(ui, 300, 200, 0);
  // 500 × 300 fits in 620 × 420 in both directions, so the whole movement is dropped.
  ui_pan(ui, 300, 200, 40, -25);
  EXPECT_EQ(z().pan_x, 0.0f);
  EXPECT_EQ(z().pan_y, 0.0f);
}

// In a direction where the picture is still smaller than the view it stays centred instead.
TEST_F(ViewTest, WheelKeepsThePicturePointUnderThePointerUpToZoomSixteen) {
  const float px = 100, py = 80;
  ui_pointer_move(ui, px, py, 0);
  int held_x = 0, held_y = 0;
  for (int notch = 0; notch < 20; ++notch) {
    // The picture point under the pointer before the wheel turns, in picture pixels. On the first
    // notch that is (100 - 60) / 1 = 40 across and (80 - 60) / 1 = 20 down.
    const float u = (px - z().img_x) / z().zoom, v = (py - z().img_y) / z().zoom;
    // Each notch multiplies the zoom by 1.25. Twelve notches give about 14.6 and the thirteenth
    // would give 18.2, so it stops at 16; the remaining notches check that the point holds at the
    // limit too.
    ui_wheel(ui, px, py, 0.25f);
    frame();
    if (z().img_w > 620) {
      EXPECT_NEAR((px - z().img_x) / z().zoom, u, 1e-3f)
          << "notch " << notch << ", zoom " << z().zoom;
      ++held_x;
    } else {
      EXPECT_EQ(z().pan_x, 0.0f);
    }
    if (z().img_h > 420) {
      EXPECT_NEAR((py - z().img_y) / z().zoom, v, 1e-3f)
          << "notch " << notch << ", zoom " << z().zoom;
      ++held_y;
    } else {
      EXPECT_EQ(z().pan_y, 0.0f) << "notch " << notch;
    }
  }
  EXPECT_EQ(z().zoom, 16.0f);
  // Across, the first notch already gives 500 × 1.25 = 625, wider than 620, so all 20 notches hold
  // the point.
  EXPECT_EQ(held_x, 20);
  // Down, the first notch gives 300 × 1.25 = 375, still under 420, and the second 468.75, so one
  // notch fewer holds it.
  EXPECT_EQ(held_y, 19);
}

TEST_F(ViewTest, ZoomNeverLeavesOneSixteenthToSixteen) {
  ui_pointer_move(ui, 310, 210, 0);
  // The zoom is multiplied by 1 + amount, so -1 gives a factor of zero and -5 a factor of -4. Such
  // amounts must end at the lower bound, not at a zero or negative zoom, and later amounts must
  // work on from there.
  const float amounts[] = {1000.0f, 0.25f,  -0.99f, -0.99f, -0.99f,
                           -5.0f,   -0.25f, 3.0f,   -1.0f,  0.5f};
  for (float a : amounts) {
    ui_wheel(ui, 310, 210, a);
    EXPECT_GE(z().zoom, 0.0625f) << "after amount " << a;
    EXPECT_LE(z().zoom, 16.0f) << "after amount " << a;
  }
  ui_wheel(ui, 310, 210, 1000.0f);
  EXPECT_EQ(z().zoom, 16.0f);
  ui_wheel(ui, 310, 210, -5.0f);
  EXPECT_EQ(z().zoom, 0.0625f);
}

// The zoom state of a view in a 620 × 420 widget, just made, showing a content_w × content_h
// picture.
view_zoom_s new_zoom(widget_s* widget, float content_w, float content_h) {
  // The pan limit depends on the widget's size, which no layout sets here. The content size is
  // likewise filled in by hand, as no view draws to supply it.
  widget->w = 620;
  widget->h = 420;
  view_zoom_s z{};
  view_zoom_handle(&z, widget, UI_CREATE, nullptr);
  z.content_w = content_w;
  z.content_h = content_h;
  return z;
}

// A picture the view's size zoomed to twice the view.
TEST(ViewZoomTest, PanStopsWhenAQuarterOfTheLargerSideLiesEmpty) {
  widget_s widget{};
  view_zoom_s z = new_zoom(&widget, 620, 420);
  z.zoom = 2;
  // The larger side of the view sets the margin in both directions, so 155 pixels may lie empty
  // down as well as across.
  const float m = 620;

  ui_pan_s pan = {0, 0, 1000, 1000};
  EXPECT_TRUE(view_zoom_handle(&z, &widget, UI_PAN, &pan));
  // 620 - 310 + 155 = 465: half the zoomed picture, less half the view, plus the quarter. Down, it
  // is 420 - 210 + 155 = 365.
  EXPECT_EQ(z.pan_x, 1240 * 0.5f - 310 + m * 0.25f);
  EXPECT_EQ(z.pan_y, 840 * 0.5f - 210 + m * 0.25f);
  // The view's centre plus the pan, less half the picture's width of 1240: 310 + 465 - 620 = 155.
  const float left_band = 310 + z.pan_x - 620;  // picture's left edge in the view
  EXPECT_EQ(left_band, m * 0.25f);

  // The limit is symmetric: from 465 and 365 this movement would go far past the other end and
  // stops at the same distances, negated.
  pan = {0, 0, -5000, -5000};
  view_zoom_handle(&z, &widget, UI_PAN, &pan);
  EXPECT_EQ(z.pan_x, -465.0f);
  EXPECT_EQ(z.pan_y, -365.0f);

  pan = {0, 0, 100, 65};
  view_zoom_handle(&z, &widget, UI_PAN, &pan);
  EXPECT_EQ(z.pan_x, -365.0f) << "within the limit a pan moves freely";
  EXPECT_EQ(z.pan_y, -300.0f);
}

TEST(ViewZoomTest, ZoomAboutTheCentreOfASmallPictureKeepsItCentred) {
  widget_s widget{};
  view_zoom_s z = new_zoom(&widget, 100, 50);
  // At 1.25 the picture is 125 × 62.5, well inside the view, so staying centred wins over holding
  // the point under the pointer.
  ui_wheel_s wheel = {400, 300, 0.25f};  // off-centre, but the picture stays smaller
  EXPECT_TRUE(view_zoom_handle(&z, &widget, UI_WHEEL, &wheel));
  EXPECT_EQ(z.zoom, 1.25f);
  EXPECT_EQ(z.pan_x, 0.0f);
  EXPECT_EQ(z.pan_y, 0.0f);
  // False reports that the event was not used, so a key can still be handled by the view around
  // this state.
  EXPECT_FALSE(view_zoom_handle(&z, &widget, UI_KEY_DOWN, nullptr));
}

TEST_F(ViewTest, PointerPressCapturesAndReleaseGivesBack) {
  // (10, 10) is in the view but off the picture, which starts at (60, 60): the capture does not
  // depend on hitting the picture.
  ui_pointer_down(ui, 10, 10, BUTTON_LEFT, 0);
  EXPECT_EQ(ui->captured, view);
  // Outside the 620 × 420 view, so the release reaches the view through the capture and must still
  // end it.
  ui_pointer_move(ui, 700, 700, 0);
  ui_pointer_up(ui, 700, 700, BUTTON_LEFT, 0);
  EXPECT_EQ(ui->captured, nullptr);
}

// Standard output belongs to the commands (a picture may go there): key presses are
// diagnostics, seen on standard error with VORNIX_DEBUG only.
TEST_F(ViewTest, EndTogglesPauseAtAnyTimeAndKeysAreOnlyDiagnostics) {
  ui_pointer_move(ui, 300, 200, 0);
  test_env_s debug("VORNIX_DEBUG", "1");
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  ui_key_down(ui, 35, 0);
  EXPECT_TRUE(session.rd.paused.load()) << "also during preparation";
  ui_key_down(ui, 35, 0);
  EXPECT_FALSE(session.rd.paused.load());
  // A key without a function is reported as well, and the line carries the code without the
  // modifiers. Four events with a press and one release thus give the three lines expected below.
  ui_key_down(ui, 65, UI_MOD_SHIFT);
  ui_key_up(ui, 35, 0);  // releases are not presses
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(err, "key 35\nkey 35\nkey 65\n");
}

TEST_F(ViewTest, RestartKeyActsOnlyOnceThePreparationHasEnded) {
  ui_pointer_move(ui, 300, 200, 0);
  ::testing::internal::CaptureStdout();
  ui_key_down(ui, 49, 0);
  EXPECT_FALSE(session.rd.randomize_requested.load()) << "before preparation: nothing";
  session.rd.prepared.store(true);
  ui_key_down(ui, 49, 0);
  EXPECT_TRUE(session.rd.randomize_requested.load());
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ViewTest, SaveKeyWithoutAPictureToSaveAsksNothing) {
  // Mode 5 shows no picture, so there is nothing on screen to save even though the session holds
  // two.
  session.rd.vis = 5;
  ui_pointer_move(ui, 300, 200, 0);
  ::testing::internal::CaptureStdout();
  ui_key_down(ui, 83, UI_MOD_CTRL);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// ---- The look --------------------------------------------------------------------------

// A grey ramp across the display, as the worker leaves it, once a step has been shown.
void grey_ramp(rd_s* rd) {
  uint32_t* px = image_lock(rd->display);
  const uint32_t w = image_width(rd->display), h = image_height(rd->display);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Dividing by w - 1 makes the ramp end at exactly 255 in the last column; at width 500, x =
      // 250 gives 127 and x = 400 gives 204. The width must be at least 2, or this divides by
      // zero.
      const uint32_t g = x * 255 / (w - 1);
      px[y * w + x] = 0xff000000u | g << 16 | g << 8 | g;
    }
  image_unlock(rd->display, true);
  // While this is 0 the view takes no look into account and shows the display unchanged.
  rd->shown = 1;
}

// Comparing these strings is the same as comparing the words, but a failure prints the colours in
// hexadecimal. The text needs 11 bytes: "0x", eight digits and the terminator.
std::string hex(uint32_t c) {
  char text[16];
  snprintf(text, sizeof text, "0x%08x", c);
  return text;
}

// Shifts bind tighter than &, so each side is one channel. Alpha is left out.
bool is_grey(uint32_t c) {
  return (c >> 16 & 255) == (c >> 8 & 255) && (c >> 8 & 255) == (c & 255);
}

// The position must lie inside the picture, as nothing checks it. Unlocking with false says that
// nothing was written, so a look at a pixel does not pass for a new step.
uint32_t word_at(image_s* picture, uint32_t x, uint32_t y) {
  const uint32_t* px = image_lock(picture);
  const uint32_t word = px[y * image_width(picture) + x];
  image_unlock(picture, false);
  return word;
}

class ViewLookTest : public ViewTest {
 protected:
  // The base class makes the view first. The source gets two tinted halves so that colours taken
  // from it differ from the ramp's greys.
  void SetUp() override {
    ViewTest::SetUp();
    session.rd.prepared.store(true);
    fill(session.rd.source, 0xff204060u, 0xff604020u);
    grey_ramp(&session.rd);
  }
  // May be the session's own display or the view's coloured picture. The tests borrow it and do
  // not release it.
  image_s* result() { return rd_view_result(data()); }
  // The view keeps the address given to rd_view_set_look and reads later edits through it, so the
  // look must live as long as the view. As a member it lasts past TearDown, where the view is
  // freed.
  settings_s look = settings_defaults();
};

TEST_F(ViewLookTest, WithoutALookOrWithTheDefaultOneTheDisplayIsShownAsItIs) {
  EXPECT_EQ(result(), session.rd.display) << "no look";
  rd_view_set_look(view, &look);
  EXPECT_EQ(result(), session.rd.display) << "the default look: the grey bytes themselves";
  EXPECT_EQ(data()->coloured, nullptr) << "nothing coloured for the default look";
}

TEST_F(ViewLookTest, ALookThatRecoloursShowsTheDisplayThroughIt) {
  look.dark = 0xff102080u;
  look.light = 0xfff0e040u;
  rd_view_set_look(view, &look);
  image_s* shown = result();
  // ASSERT, because a look that was ignored would make the pixel checks below meaningless.
  ASSERT_NE(shown, session.rd.display);
  EXPECT_EQ(hex(word_at(shown, 0, 10)), hex(0xff102080u)) << "tone 0: the dark colour";
  EXPECT_EQ(hex(word_at(shown, 499, 10)), hex(0xfff0e040u)) << "tone 255: the light colour";
  // Tone 127, about halfway, is a mix of the two colours.
  EXPECT_FALSE(is_grey(word_at(shown, 250, 10)));
  EXPECT_TRUE(is_grey(word_at(session.rd.display, 250, 10))) << "the display stays grey";
}

// The pass runs once per shown step or change of the look, not on every frame.
TEST_F(ViewLookTest, TheColouredPictureFollowsNewStepsAndLookChangesOnly) {
  look.colors = SETTINGS_COLORS_PICTURE;
  rd_view_set_look(view, &look);
  const uint32_t before = word_at(result(), 400, 10);

  // The edit goes straight into the look the view points to. Until rd_view_look_changed is called,
  // the view may go on showing the picture it has already coloured.
  look.colors = SETTINGS_COLORS_TWO;
  look.invert = true;
  EXPECT_EQ(hex(word_at(result(), 400, 10)), hex(before)) << "a look not yet said to change";
  rd_view_look_changed(view);
  // 400 * 255 / 499 is 204 in whole numbers, and 255 - 204 = 51 = 0x33. Multiplying by 0x010101
  // copies it into all three channels: 0xff333333.
  EXPECT_EQ(hex(word_at(result(), 400, 10)), hex(0xff000000u | 0x010101u * (255 - 400 * 255 / 499)))
      << "the changed look, inverted";

  // The count in rd.shown stays at 1, so the view has to notice the write to the picture itself.
  fill(session.rd.display, 0xff000000u, 0xff000000u);  // a new step: all tone 0
  EXPECT_EQ(hex(word_at(result(), 400, 10)), hex(0xffffffffu)) << "the new step, inverted";
}

// Ctrl+S saves what is on screen: the coloured picture, its light tone transparent.
TEST_F(ViewLookTest, TransparentBackgroundSavesAlphaZeroWhereTheToneIsLight) {
  test_temp_folder_s folder("vornix-view");
  ASSERT_FALSE(folder.path.empty()) << folder.error;
  // The callback has no captures, so the path to write and the count of calls reach it through the
  // context pointer.
  struct saved_s {
    std::string path;
    int calls = 0;
  } saved{(folder.path / "shot.png").string()};
  rd_view_set_save(
      view,
      [](void* ctx, image_s* picture) {
        auto* s = static_cast<saved_s*>(ctx);
        s->calls++;
        image_save_png(picture, s->path.c_str());
      },
      &saved);
  look.transparent_background = true;
  look.dark = 0xff3050a0u;
  rd_view_set_look(view, &look);
  ui_pointer_move(ui, 300, 200, 0);
  ui_key_down(ui, RD_VIEW_KEY_SAVE, UI_MOD_CTRL);
  // Without a save there is no file to load, so the test ends here.
  ASSERT_EQ(saved.calls, 1);
  // Reading the file back checks the alpha that was really written, not just the picture in
  // memory.
  image_s* back = image_load(saved.path.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr, nullptr);
  ASSERT_NE(back, nullptr);
  // Only alpha is compared: where it is zero, the colour below it does not show.
  EXPECT_EQ(word_at(back, 499, 5) >> 24, 0u) << "the light tone";
  EXPECT_EQ(hex(word_at(back, 0, 5)), hex(0xff3050a0u)) << "the dark tone, opaque";
  image_release(back);
}

TEST_F(ViewLookTest, BeforeAStepIsShownThereIsNothingToColour) {
  // SetUp's ramp has set this to 1, so it is taken back to the state before the first step.
  session.rd.shown = 0;
  look.dark = 0xff102080u;
  rd_view_set_look(view, &look);
  EXPECT_EQ(result(), session.rd.display);
}

// ---- The split line --------------------------------------------------------------------

// Split on, the line at the picture's middle: x = 60 + 250 in the view.
class ViewSplitTest : public ViewTest {
 protected:
  // The split needs a prepared session to be shown, and the key is sent with the pointer over the
  // view. The last frame draws with the split on before a test begins.
  void SetUp() override {
    ViewTest::SetUp();
    session.rd.prepared.store(true);
    ui_pointer_move(ui, 300, 200, 0);
    ui_key_down(ui, RD_VIEW_KEY_SPLIT, 0);
    frame();
  }
  // The line is kept as a fraction of the picture's width and turned into a view position when
  // needed: 60 + 0.5 × 500 = 310 at the start.
  float line_x() { return z().img_x + data()->split_at * z().img_w; }
};

TEST_F(ViewSplitTest, TheKeyTogglesTheSplitButNotWithCtrlOrAlt) {
  EXPECT_TRUE(data()->split);
  EXPECT_EQ(data()->split_at, 0.5f);
  for (int32_t mods : {UI_MOD_CTRL, UI_MOD_ALT}) {
    ui_key_down(ui, RD_VIEW_KEY_SPLIT, mods);
    EXPECT_TRUE(data()->split) << "mods " << mods;
  }
  // Shift does not block the key, so this press switches off the split that SetUp switched on.
  ui_key_down(ui, RD_VIEW_KEY_SPLIT, UI_MOD_SHIFT);
  EXPECT_FALSE(data()->split);
}

TEST_F(ViewSplitTest, HitTestTakesTheLineWithinItsGrabOnThePictureOnly) {
  // The line is at x = 310 and can be taken 6 pixels to either side, 304 and 316 included. Down,
  // it runs over the picture from 60 to 360, ends included.
  const struct {
    float x, y;
    bool hit;
    const char* what;
  } cases[] = {
      {310, 200, true, "on the line"},         {316, 200, true, "at the grab's right edge"},
      {304, 200, true, "at its left edge"},    {316.5f, 200, false, "just right of the grab"},
      {303.5f, 200, false, "just left of it"}, {310, 60, true, "at the picture's top edge"},
      {310, 360, true, "at its bottom edge"},  {310, 59, false, "above the picture"},
      {310, 361, false, "below it"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rd_view_split_hit(data(), c.x, c.y), c.hit)
        << c.what << " (" << c.x << ", " << c.y << ")";

  // From here on one condition at a time is broken, and the mode and the preparation are put back
  // before the next, so each false has a single cause.
  session.rd.vis = 3;
  EXPECT_FALSE(rd_view_split_hit(data(), 310, 200)) << "the source alone shows no line";
  session.rd.vis = 0;
  session.rd.prepared.store(false);
  EXPECT_FALSE(rd_view_split_hit(data(), 310, 200)) << "no line before the picture";
  session.rd.prepared.store(true);
  ui_key_down(ui, RD_VIEW_KEY_SPLIT, 0);
  EXPECT_FALSE(rd_view_split_hit(data(), 310, 200)) << "split off";
}

TEST_F(ViewSplitTest, DraggingMovesTheLineAlongThePictureAndNoFurther) {
  ui_pointer_move(ui, 312, 200, 0);
  EXPECT_TRUE(data()->split_over) << "the pointer over the line";
  EXPECT_EQ(ui->cursor, UI_CURSOR_RESIZE_H) << "the pointer's shape says it can be dragged";
  // Pressed 2 pixels beside the line, within its grab.
  ui_pointer_down(ui, 312, 200, BUTTON_LEFT, 0);
  // The line jumps to the pointer and does not keep the 2 pixels between them; with that offset it
  // would land at (158 - 60) / 500 = 0.196.
  ui_pointer_move(ui, 160, 230, 0);
  EXPECT_EQ(data()->split_at, 0.2f) << "(160 - 60) / 500";
  // (5 - 60) / 500 = -0.11, held at 0. The move to 700 below would give 1.28, held at 1.
  ui_pointer_move(ui, 5, 230, 0);
  EXPECT_EQ(data()->split_at, 0.0f) << "held at the picture's left edge";
  ui_pointer_move(ui, 700, 500, 0);  // outside the view: the capture keeps it
  EXPECT_EQ(data()->split_at, 1.0f) << "held at its right edge";
  EXPECT_TRUE(data()->split_over) << "still held, though away from the line";
  EXPECT_EQ(ui->cursor, UI_CURSOR_RESIZE_H);
  ui_pointer_up(ui, 700, 500, BUTTON_LEFT, 0);
  // The line now stands at the picture's right edge, x = 560, so the pointer here is far from it
  // and the arrow must return.
  ui_pointer_move(ui, 200, 200, 0);
  EXPECT_EQ(data()->split_at, 1.0f) << "released";
  EXPECT_FALSE(data()->split_over);
  EXPECT_EQ(ui->cursor, UI_CURSOR_ARROW);

  ui_pointer_down(ui, 200, 200, BUTTON_LEFT, 0);  // away from the line: no hold
  ui_pointer_move(ui, 300, 200, 0);
  ui_pointer_up(ui, 300, 200, BUTTON_LEFT, 0);
  EXPECT_EQ(data()->split_at, 1.0f);
}

// The line marks a place on the picture: zooming and panning carry it along.
TEST_F(ViewSplitTest, TheLineStaysAtItsPicturePointWhileZoomingAndPanning) {
  ui_pointer_down(ui, 310, 200, BUTTON_LEFT, 0);
  // (185 - 60) / 500 = 0.25.
  ui_pointer_move(ui, 185, 200, 0);  // a quarter across
  ui_pointer_up(ui, 185, 200, BUTTON_LEFT, 0);
  ASSERT_EQ(data()->split_at, 0.25f);
  // Four notches give a zoom of about 2.44 and a picture of about 1221 × 732. It is larger than
  // the view in both directions, so the pan below is not undone by centring.
  for (int notch = 0; notch < 4; ++notch) {
    ui_wheel(ui, 400, 150, 0.25f);
    frame();
  }
  ui_pan(ui, 400, 150, -60, 20);
  frame();
  ASSERT_GT(z().zoom, 2.0f);
  // The formula of line_x with the fraction written out, so the comparison fails if the wheel or
  // the pan has changed split_at.
  const float expected = z().img_x + 0.25f * z().img_w;
  EXPECT_NEAR(line_x(), expected, 1e-3f);
  // By now the line lies left of the view, near x = -185; the hit test works from the picture's
  // position and does not stop at the view's edge.
  EXPECT_TRUE(rd_view_split_hit(data(), expected, 200));
  EXPECT_FALSE(rd_view_split_hit(data(), 310, 200)) << "not where it was on screen";
  EXPECT_NE(z().pan_x, 0.0f) << "the pan still works with the split on";
}

TEST(ViewProgressTest, PercentRoundsHalvesAwayFromZero) {
  // Eighths are exact in binary, so these halves are true halves. 0.125 gives 12.5 and 0.625 gives
  // 62.5, where rounding to even would yield 12 and 62 instead of 13 and 63.
  const struct {
    float progress;
    int percent;
  } cases[] = {{0.0f, 0},    {0.125f, 13}, {0.25f, 25},  {0.375f, 38}, {0.5f, 50},
               {0.625f, 63}, {0.75f, 75},  {0.875f, 88}, {1.0f, 100},  {0.004f, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(rd_view_progress_percent(c.progress), c.percent) << "progress " << c.progress;
}

TEST(ViewSessionlessTest, ViewWithoutASessionDrawsOnlyItsGround) {
  values_s* values = values_new();
  ui_s* ui = ui_new(values);
  draw_s draw{nullptr};
  // The session pointer is null, so layout, drawing, pointer and key handling each have to do
  // without it. The content size stays 0 because no picture supplies one.
  widget_s* view = ui_custom(ui, rd_view_handler, nullptr);
  ui_layout_draw(ui, &draw, 0, 0, 100, 100);
  ui_pointer_move(ui, 50, 50, 0);
  ::testing::internal::CaptureStdout();
  ui_key_down(ui, 35, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(static_cast<rd_view_s*>(widget_data(view))->pan_zoom.content_w, 0.0f);
  ui_free(ui);
  values->destroy(values);
}

// ---- On GL -----------------------------------------------------------------------------

// A 100 × 50 picture in a view covering the 320 × 240 frame: drawn at (110, 95).
class ViewGlTest : public GlUiTest {
 protected:
  void SetUp() override {
    GlUiTest::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function only. Without this
    // check the lines below would go on with a ui that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    view = ui_custom(ui, rd_view_handler, &session.rd);
    // Red and blue halves against an all-green source let one pixel tell which picture was drawn,
    // and which half of it.
    fill(session.rd.display, 0xffff0000u, 0xff0000ffu);
    fill(session.rd.source, 0xff00ff00u, 0xff00ff00u);
  }
  FakeSession session{100, 50};
  widget_s* view = nullptr;
};

TEST_F(ViewGlTest, PreparedViewShowsTheDisplayPictureOnItsGround) {
  session.rd.prepared.store(true);
  frame();
  // The picture covers x 110 to 209 and y 95 to 144 and changes colour at x = 160; this pixel lies
  // outside it.
  EXPECT_TRUE(ColorNear(pixel(40, 200), 0xff282828)) << "the view's ground";
  EXPECT_TRUE(ColorNear(pixel(120, 120), 0xffff0000)) << "left half of the picture, red";
  EXPECT_TRUE(ColorNear(pixel(200, 120), 0xff0000ff)) << "right half, blue";
  // The outline straddles the view's edge, so column 0 holds part of its width; hence the wider
  // tolerance.
  EXPECT_TRUE(ColorNear(pixel(0, 120), 0xff3f3f3f, 24)) << "the outline";
}

TEST_F(ViewGlTest, DisplayModeChoosesThePicture) {
  session.rd.prepared.store(true);
  session.rd.vis = 3;
  frame();
  EXPECT_TRUE(ColorNear(pixel(120, 120), 0xff00ff00)) << "mode 3 shows the source";
  session.rd.vis = 5;
  frame();
  EXPECT_TRUE(ColorNear(pixel(120, 120), 0xff282828)) << "other modes show no picture";
}

TEST_F(ViewGlTest, WhilePreparingNoPictureIsDrawn) {
  // The session is still not prepared. The two pixels checked below lie near opposite corners of
  // where the picture would be, away from the progress text.
  session.rd.progress.store(0.5f);
  frame();
  EXPECT_TRUE(ColorNear(pixel(112, 97), 0xff282828)) << "picture's corner, above the text";
  EXPECT_TRUE(ColorNear(pixel(205, 140), 0xff282828));
}

TEST_F(ViewGlTest, ZoomedPictureFollowsTheWheel) {
  session.rd.prepared.store(true);
  frame();
  ui_pointer_move(ui, 160, 120, 0);
  // Amount 1 doubles the zoom: 200 × 100 at (60, 70). Both pixels below lie outside the unzoomed
  // picture, so they show its colours only if it has grown.
  ui_wheel(ui, 160, 120, 1.0f);  // twice the size, about the view's centre
  frame();
  EXPECT_TRUE(ColorNear(pixel(70, 120), 0xffff0000)) << "the picture now reaches x = 60";
  EXPECT_TRUE(ColorNear(pixel(250, 120), 0xff0000ff));
}

// The look on screen: the recoloured display, and transparent pixels over the checkerboard.
TEST_F(ViewGlTest, ALookRecoloursThePictureOnTheNextFrame) {
  session.rd.prepared.store(true);
  grey_ramp(&session.rd);
  settings_s look = settings_defaults();
  rd_view_set_look(view, &look);
  frame();
  // Column 90 of the picture, tone 90 * 255 / 99 = 231.
  const uint32_t grey = pixel(200, 120);
  EXPECT_TRUE(is_grey(grey)) << hex(grey) << ": the default look keeps the grey";
  look.dark = 0xff2040c0u;
  look.light = 0xffc04020u;
  rd_view_look_changed(view);
  frame();
  // These are columns 2 and 97, tones 5 and 249, so the colours are up to 4 steps from the pure
  // ends; the tolerance of 8 covers that.
  EXPECT_TRUE(ColorNear(pixel(112, 120), 0xff2040c0u, 8)) << "the dark end";
  EXPECT_TRUE(ColorNear(pixel(207, 120), 0xffc04020u, 8)) << "the light end";

  look.transparent_background = true;
  rd_view_look_changed(view);
  fill(session.rd.display, 0xff000000u, 0xffffffffu);  // a new step, its right half light
  frame();
  EXPECT_TRUE(ColorNear(pixel(130, 120), 0xff2040c0u)) << "the dark half, opaque";
  uint32_t lo = 255, hi = 0;  // the light half shows the checkerboard's two greys
  // Stays inside the light half, clear of the change at x = 160 and of the picture's edges, where
  // neighbouring colours could blend in. A pixel still showing the light colour 0xc04020 would
  // fail the grey check.
  for (int y = 96; y < 144; ++y)
    for (int x = 162; x < 209; ++x) {
      ASSERT_TRUE(is_grey(pixel(x, y))) << hex(pixel(x, y)) << " at " << x << ", " << y;
      lo = std::min(lo, pixel(x, y) & 255);
      hi = std::max(hi, pixel(x, y) & 255);
    }
  EXPECT_GT(hi, lo + 32) << "no checkerboard under the transparent pixels";
}

TEST_F(ViewGlTest, SplitShowsTheOriginalLeftOfTheLineAndTheResultRightOfIt) {
  session.rd.prepared.store(true);
  // One colour throughout, so a blue pixel means the result and a green one the source, whichever
  // half it lies in.
  fill(session.rd.display, 0xff0000ffu, 0xff0000ffu);
  frame();
  ui_pointer_move(ui, 160, 120, 0);
  ui_key_down(ui, RD_VIEW_KEY_SPLIT, 0);
  frame();
  EXPECT_TRUE(ColorNear(pixel(140, 140), 0xff00ff00)) << "the source, left of the line";
  EXPECT_TRUE(ColorNear(pixel(180, 140), 0xff0000ff)) << "the result, right of it";
  // The line is at 110 + 0.5 × 100 = 160. Pure green has no blue and pure blue has no green, so
  // both channels are high only where something light covers the two pictures.
  const uint32_t line = pixel(160, 140);
  EXPECT_GT(line & 255, 0xc0u) << hex(line) << ": the line, light";
  EXPECT_GT(line >> 8 & 255, 0xc0u) << hex(line);
}

// "Paused" stands whole inside the view, at its top right, clear of the outline and of the
// margin around the view (where it once reached up, half cut off).
TEST_F(ViewGlTest, PausedStandsWholeInsideTheViewAtItsTopRight) {
  // A second ui on the fixture's store, drawn in place of the fixture's own, so that the view has
  // a margin of 10 around it.
  ui_s* framed = ui_new(values);
  widget_s* col = ui_begin_column(framed, 10);
  ui_set_margins(framed, col, 10, 10, 10, 10);
  ui_custom(framed, rd_view_handler, &session.rd);
  ui_begin_row(framed, 5);
  ui_button(framed, "OK", nullptr, nullptr);  // measuring it sets a font during layout
  ui_end(framed);
  ui_end(framed);
  auto draw_framed = [&]() {
    begin();
    ui_layout_draw(framed, draw_, 0, 0, kWidth, kHeight);
    end();
  };
  auto darkest_in_margin = [&]() {
    uint32_t lo = 255;
    for (int y = 0; y < 9; ++y)  // row 9 holds half of the view's outline
      for (int x = 10; x < kWidth - 10; ++x) lo = std::min(lo, (pixel(x, y) >> 8) & 0xff);
    return lo;
  };
  // The brightest green channel in the upper right part of the view, starting 2 pixels inside its
  // edge to miss the outline. The ground is 0x28, so a value above 0xa0 can come only from the
  // text.
  auto lightest_at_top_right = [&]() {
    uint32_t hi = 0;
    for (int y = 12; y < 40; ++y)
      for (int x = kWidth / 2; x < kWidth - 12; ++x) hi = std::max(hi, (pixel(x, y) >> 8) & 0xff);
    return hi;
  };
  draw_framed();
  EXPECT_EQ(darkest_in_margin(), 0x48u) << "not paused: the margin is plain background";
  EXPECT_LT(lightest_at_top_right(), 0x40u) << "not paused: the view's ground";
  session.rd.paused.store(true);
  draw_framed();
  EXPECT_EQ(darkest_in_margin(), 0x48u) << "paused: nothing reaches into the margin";
  EXPECT_GT(lightest_at_top_right(), 0xa0u) << "paused: the word, light, inside the view";
  // The fixture frees its own ui but does not know this one. It must go while the store and the
  // session it points to still exist.
  ui_free(framed);
}

}  // namespace
