// The simulation view: creation, picture rectangle, zoom about the pointer, pan limit, keys
// (logic without GL, on a stand-in session that is never started), then what it draws.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd_internal.h"
#include "support/environment.h"
#include "support/gl_fixture.h"
#include "ui/draw.h"
#include "ui/rd_view.h"
#include "ui/ui.h"
#include "ui/values.h"

namespace {

// A session record with pictures but no preparation or worker: the view only reads fields.
struct FakeSession {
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
  void SetUp() override {
    values = values_new();
    ui = ui_new(values);
    view = ui_custom(ui, rd_view_handler, &session.rd);
    frame();
  }
  void TearDown() override {
    ui_free(ui);
    values->destroy(values);
  }
  void frame() { ui_layout_draw(ui, &draw, 0, 0, 620, 420); }
  rd_view_s* data() { return static_cast<rd_view_s*>(widget_data(view)); }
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
  float w = 0, h = 0;
  widget_measure(view, &draw, 100, 100, &w, &h);
  EXPECT_EQ(w, -1.0f);
  EXPECT_EQ(h, -1.0f);
}

TEST_F(ViewTest, AtZoomOneThePictureIsCentredAtItsPixelSize) {
  EXPECT_EQ(z().content_w, 500.0f);
  EXPECT_EQ(z().content_h, 300.0f);
  EXPECT_EQ(z().img_x, 60.0f);
  EXPECT_EQ(z().img_y, 60.0f);
  EXPECT_EQ(z().img_w, 500.0f);
  EXPECT_EQ(z().img_h, 300.0f);
}

TEST_F(ViewTest, PanLeavesAPictureSmallerThanTheViewCentred) {
  ui_pointer_move(ui, 300, 200, 0);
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
    const float u = (px - z().img_x) / z().zoom, v = (py - z().img_y) / z().zoom;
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
  EXPECT_EQ(held_x, 20);
  EXPECT_EQ(held_y, 19);
}

TEST_F(ViewTest, ZoomNeverLeavesOneSixteenthToSixteen) {
  ui_pointer_move(ui, 310, 210, 0);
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
  const float m = 620;

  ui_pan_s pan = {0, 0, 1000, 1000};
  EXPECT_TRUE(view_zoom_handle(&z, &widget, UI_PAN, &pan));
  EXPECT_EQ(z.pan_x, 1240 * 0.5f - 310 + m * 0.25f);
  EXPECT_EQ(z.pan_y, 840 * 0.5f - 210 + m * 0.25f);
  const float left_band = 310 + z.pan_x - 620;  // picture's left edge in the view
  EXPECT_EQ(left_band, m * 0.25f);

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
  ui_wheel_s wheel = {400, 300, 0.25f};  // off-centre, but the picture stays smaller
  EXPECT_TRUE(view_zoom_handle(&z, &widget, UI_WHEEL, &wheel));
  EXPECT_EQ(z.zoom, 1.25f);
  EXPECT_EQ(z.pan_x, 0.0f);
  EXPECT_EQ(z.pan_y, 0.0f);
  EXPECT_FALSE(view_zoom_handle(&z, &widget, UI_KEY_DOWN, nullptr));
}

TEST_F(ViewTest, PointerPressCapturesAndReleaseGivesBack) {
  ui_pointer_down(ui, 10, 10, BUTTON_LEFT, 0);
  EXPECT_EQ(ui->captured, view);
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
  session.rd.vis = 5;
  ui_pointer_move(ui, 300, 200, 0);
  ::testing::internal::CaptureStdout();
  ui_key_down(ui, 83, UI_MOD_CTRL);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(ViewProgressTest, PercentRoundsHalvesAwayFromZero) {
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
    if (IsSkipped() || HasFatalFailure()) return;
    ui_custom(ui, rd_view_handler, &session.rd);
    fill(session.rd.display, 0xffff0000u, 0xff0000ffu);
    fill(session.rd.source, 0xff00ff00u, 0xff00ff00u);
  }
  FakeSession session{100, 50};
};

TEST_F(ViewGlTest, PreparedViewShowsTheDisplayPictureOnItsGround) {
  session.rd.prepared.store(true);
  frame();
  EXPECT_TRUE(ColorNear(pixel(40, 200), 0xff282828)) << "the view's ground";
  EXPECT_TRUE(ColorNear(pixel(120, 120), 0xffff0000)) << "left half of the picture, red";
  EXPECT_TRUE(ColorNear(pixel(200, 120), 0xff0000ff)) << "right half, blue";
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
  session.rd.progress.store(0.5f);
  frame();
  EXPECT_TRUE(ColorNear(pixel(112, 97), 0xff282828)) << "picture's corner, above the text";
  EXPECT_TRUE(ColorNear(pixel(205, 140), 0xff282828));
}

TEST_F(ViewGlTest, ZoomedPictureFollowsTheWheel) {
  session.rd.prepared.store(true);
  frame();
  ui_pointer_move(ui, 160, 120, 0);
  ui_wheel(ui, 160, 120, 1.0f);  // twice the size, about the view's centre
  frame();
  EXPECT_TRUE(ColorNear(pixel(70, 120), 0xffff0000)) << "the picture now reaches x = 60";
  EXPECT_TRUE(ColorNear(pixel(250, 120), 0xff0000ff));
}

// "Paused" stands whole inside the view, at its top right, clear of the outline and of the
// margin around the view (where it once reached up, half cut off).
TEST_F(ViewGlTest, PausedStandsWholeInsideTheViewAtItsTopRight) {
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
  ui_free(framed);
}

}  // namespace
