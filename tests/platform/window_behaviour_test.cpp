// The window's behaviour, the same on every back end and at every display scale: drawing
// size, minimum size, caption buttons, hit regions, the strip's colours and states, title,
// the modal loop's end, quit and close paths, client pointer input with the zoom and pan
// drags, the wheel and file drops. Each case runs at a scale of 1 and of 2, where the layout
// must be the one at 1 doubled and the widgets must see the same input. The back end comes
// in through backend_driver.h.
#include <cmath>
#include <cstring>

#include "support/window_testing.h"
#include "ui/draw.h"

#include "backend_driver.h"

// Reads from whichever GL context is current and does not switch to the window's, so that window
// has to be the last one drawn. GL counts rows from the bottom and the callers from the top. For a
// 480 pixel high window at a scale of 1, rows is 457 + 24 - 1 = 480, and y = 300 becomes GL row
// 179.
uint32_t driver_gl_pixel(window_s* window, int x, int y) {
  // The drawing's top row lies under the strip's last one.
  const int rows = window->height + caption_height(window->scale) - 1;
  unsigned char p[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, rows - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
  // The bytes arrive as blue, green, red, alpha; they are put together as 0xAARRGGBB, the form
  // driver_pixel promises.
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

namespace {

// Draw callback state: clears to the background like every frame of the program, counts
// frames and ends the loop after a given number of them.
struct frames_s {
  window_s* window = nullptr;
  int count = 0;
  // -1 never matches, since count is at least 1 when compared: the callback then draws without
  // ending the loop.
  int end_after = -1;
  int32_t end_code = 0;
  int width = 0, height = 0;
  float ratio = 0;
  std::vector<std::pair<int, int>> sizes;
};

// The size and ratio are kept as the callback received them, in widget units, so tests can set
// them against the window's pixel sizes.
void frames_draw(void* user, draw_s* drawing, int width, int height, float ratio) {
  auto* f = static_cast<frames_s*>(user);
  f->width = width;
  f->height = height;
  f->ratio = ratio;
  f->sizes.emplace_back(width, height);
  draw_begin(drawing, width, height, ratio);
  draw_clear(drawing, theme_background());
  draw_end(drawing);
  // The end is asked for after draw_end, so the counted frame is whole. The test is for equality:
  // a count already past end_after does not end the loop.
  if (++f->count == f->end_after) window_end(f->window, f->end_code);
}

// The name becomes part of the test's name, where googletest allows no dot, so the number itself
// cannot be used.
std::string scale_name(const ::testing::TestParamInfo<float>& info) {
  return info.param == 1.0f ? "At1x" : "At2x";
}

class WindowTest : public ::testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    s = static_cast<int>(GetParam());
    window = driver_create(640, 480, GetParam());
    ASSERT_NE(window, nullptr) << window_error();
    // Without this a display that ignored the scale would run the cases for 2 at 1, and the
    // failures would point at the layout instead.
    ASSERT_EQ(window->scale, GetParam());
    frames.window = window;
    window_set_draw(window, frames_draw, &frames);
    // Start from a quiet queue: what the tests queue is what the loop sees.
    driver_discard();
  }
  void TearDown() override { window_destroy(window); }

  // Runs the modal loop, ended with end_code after end_after frames unless it ends sooner.
  int32_t run_ending_after(int end_after, int32_t end_code) {
    // count is not reset here, so a second run in the same test must clear it first. Tests that
    // expect an event to end the loop pass 50 frames and the code 99: a result of 99 then means
    // that the event never ended it, and the test does not hang.
    frames.end_after = end_after;
    frames.end_code = end_code;
    return window_run_modal(window, nullptr);
  }

  int s = 1;  // the scale: every length of the layout at 1 is s times as long
  window_s* window = nullptr;
  frames_s frames;
};

INSTANTIATE_TEST_SUITE_P(Scales, WindowTest, ::testing::Values(1.0f, 2.0f), scale_name);

TEST_P(WindowTest, DrawSizeIsOuterWidthPlusOneByClientHeightPlusOneFromTheFirstFrame) {
  // At a scale of 2 the outer window is 1280 × 960 and the strip takes 48 rows, so the drawing is
  // 1281 × 913 pixels. The callback below must still be told 641 × 457.
  EXPECT_EQ(window->width, 640 * s + 1);
  EXPECT_EQ(window->height, 456 * s + 1);
  EXPECT_EQ(run_ending_after(1, 5), 5);
  ASSERT_EQ(frames.sizes.size(), 1u);
  // In widget units: the same at every scale, each unit s pixels.
  EXPECT_EQ(frames.sizes[0], std::make_pair(641, 457));
  EXPECT_EQ(frames.ratio, GetParam());
}

// The height loses the strip's 24 and gains 1: 520 gives 497. The last case asks for less than the
// smallest window and gets 601 × 427, which is an outer size of 600 × 450. At a scale of 2 the
// first case (1400 × 1040) is skipped, while the other two still fit.
TEST_P(WindowTest, ResizingFollowsTheOuterSizeAndStopsAtTheMinimum) {
  struct size_case_s {
    int w, h;            // asked, at a scale of 1
    int draw_w, draw_h;  // expected drawing size, at a scale of 1
  } cases[] = {{700, 520, 701, 497}, {620, 500, 621, 477}, {300, 200, 601, 427}};
  for (const auto& c : cases) {
    // Windowing systems keep a window within the screen (the test displays' 1280 × 1024).
    if (c.w * s > 1280 || c.h * s > 1024) continue;
    driver_resize(window, c.w * s, c.h * s);
    // The drawing's extra column and row are one pixel, not one unit.
    EXPECT_EQ(window->width, (c.draw_w - 1) * s + 1) << "asked " << c.w << " x " << c.h;
    EXPECT_EQ(window->height, (c.draw_h - 1) * s + 1) << "asked " << c.w << " x " << c.h;
    // The count is left over from the run before; without the reset the second run would never
    // meet its end_after of 1.
    frames.count = 0;
    run_ending_after(1, 0);
    EXPECT_EQ(frames.width, c.draw_w);
    EXPECT_EQ(frames.height, c.draw_h);
  }
}

// The fields are x, y, width and height. Three buttons of 48 take the last 144 of 640, so the
// first starts at 496. Their indices, used by hover and pressed, run from the left: 0 minimize, 1
// maximize, 2 close.
TEST_P(WindowTest, CaptionButtonsAreThreeSquaresOfTheStripAtTheRightEdge) {
  const float expected[3][4] = {{496, 0, 48, 24}, {544, 0, 48, 24}, {592, 0, 48, 24}};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(window->caption.buttons[i][k], expected[i][k] * s)
          << "button " << i << " field " << k;
  EXPECT_EQ(caption_height(window->scale), 24 * s);
  EXPECT_EQ(window->caption.hover, WINDOW_NO_BUTTON);
  EXPECT_EQ(window->caption.pressed, WINDOW_NO_BUTTON);
}

// The resize border is 5 units wide on the sides and the bottom, and at the top it covers rows 0
// to 4. Buttons win over the top border, so (520, 2) is minimize while (495, 2) resizes. The
// caption goes on to row 28, past the strip's last row 23. Most cases sit right at a boundary, so
// moving one by a unit shows up.
TEST_P(WindowTest, HitRegionsOfTheFrame) {
  struct hit_case_s {
    int x, y;
    caption_region expected;
    const char* what;
  } cases[] = {
      {616, 12, CAPTION_REGION_CLOSE, "close button"},
      {568, 12, CAPTION_REGION_MAXIMIZE, "maximize button"},
      {520, 2, CAPTION_REGION_MINIMIZE, "minimize button, even on the top edge"},
      {495, 2, CAPTION_REGION_TOP, "top edge left of the buttons"},
      {300, 4, CAPTION_REGION_TOP, "top edge"},
      {300, 5, CAPTION_REGION_CAPTION, "caption"},
      {300, 28, CAPTION_REGION_CAPTION, "caption reaches 5 pixels below the strip"},
      {300, 29, CAPTION_REGION_CLIENT, "client"},
      {635, 475, CAPTION_REGION_BOTTOM_RIGHT, "bottom-right corner"},
      {4, 475, CAPTION_REGION_BOTTOM_LEFT, "bottom-left corner"},
      {300, 475, CAPTION_REGION_BOTTOM, "bottom edge"},
      {635, 200, CAPTION_REGION_RIGHT, "right edge"},
      {4, 200, CAPTION_REGION_LEFT, "left edge"},
      {5, 200, CAPTION_REGION_CLIENT, "client next to the left edge"},
      {634, 474, CAPTION_REGION_CLIENT, "client next to the bottom-right corner"},
  };
  for (const auto& c : cases) {
    // The first corner of the unit's pixel block. At a scale of 2, row 4 covers pixels 8 and 9,
    // both still the top border, and row 5 starts at 10 as caption.
    EXPECT_EQ(driver_hit(window, c.x * s, c.y * s), c.expected)
        << c.what << " at (" << c.x * s << ", " << c.y * s << ")";
    // The last pixel before a boundary at 1 is s pixels wide at s.
    EXPECT_EQ(driver_hit(window, c.x * s + s - 1, c.y * s + s - 1), c.expected)
        << c.what << " at (" << c.x * s + s - 1 << ", " << c.y * s + s - 1 << ")";
  }
  // Outside the window (a captured pointer): the client's, where the system asks at all.
  for (auto [x, y] : {std::pair{-3, 200}, {300, 480}, {700, 2}}) {
    caption_region region = driver_hit(window, x * s, y * s);
    EXPECT_TRUE(region == CAPTION_REGION_OUTSIDE || region == CAPTION_REGION_CLIENT)
        << "(" << x * s << ", " << y * s << ") is " << region;
  }
}

// The strip and the GL drawing meet between rows 23 and 24, so both sides of that seam are read.
// (639, 479) shows that the drawing reaches the window's last pixel. Glyph points come with a
// neighbour just inside or above, to catch a glyph that is filled or shifted.
TEST_P(WindowTest, FrameShowsBackgroundUnderTheCaptionStrip) {
  // FAIL leaves the test at once, so a display that cannot show the strip gives one clear reason
  // instead of a list of wrong colours.
  if (const char* why = driver_strip_unreadable()) FAIL() << why;
  driver_render(window);
  struct pixel_case_s {
    int x, y;
    uint32_t expected;
    const char* what;
  } cases[] = {
      {300, 0, 0xff404040, "strip top row"},
      {300, 23, 0xff404040, "strip bottom row"},
      {300, 24, 0xff484848, "first client row"},
      {300, 300, 0xff484848, "client"},
      {639, 479, 0xff484848, "bottom-right pixel"},
      {600, 3, 0xff404040, "close button at rest"},
      {564, 12, 0xffcecece, "maximize glyph's left side"},
      {571, 15, 0xffcecece, "maximize glyph's bottom-right corner"},
      {567, 12, 0xff404040, "inside the maximize glyph"},
      {520, 12, 0xffcecece, "minimize glyph"},
      {520, 11, 0xff404040, "above the minimize glyph"},
      {615, 11, 0xffcecece, "close glyph's diagonal"},
  };
  for (const auto& c : cases) {
    // The pixel at 1 is an s × s square at s: its top-left and bottom-right pixels.
    for (int d : {0, s - 1})
      EXPECT_EQ(hex(driver_pixel(window, c.x * s + d, c.y * s + d)), hex(c.expected))
          << c.what << " at (" << c.x * s + d << ", " << c.y * s + d << ")";
  }
}

// The steps are one sequence, each starting from the state the last one left, so they cannot be
// reordered. 3 in the hover and pressed columns means no button. In the third step close stays
// pressed (2) although the pointer is on maximize: close goes back to its resting colour, and
// maximize shows hover, not the pressed colour.
TEST_P(WindowTest, CaptionButtonsShowHoverAndPressedStates) {
  if (const char* why = driver_strip_unreadable()) FAIL() << why;
  struct state_case_s {
    driver_pointer_kind kind;
    int x, y;
    int32_t hover, pressed;
    uint32_t close_face, maximize_face;
    const char* what;
  } steps[] = {
      {DRIVER_MOVE, 600, 12, 2, 3, 0xff393939, 0xff404040, "hover on close"},
      {DRIVER_DOWN, 600, 12, 2, 2, 0xfff89b18, 0xff404040, "pressed on close"},
      {DRIVER_MOVE, 550, 12, 1, 2, 0xff404040, 0xff393939, "pressed on close, pointer on maximize"},
      {DRIVER_UP, 550, 12, 1, 3, 0xff404040, 0xff393939, "released on maximize: no action"},
  };
  for (const auto& st : steps) {
    driver_pointer(window, st.kind, BUTTON_LEFT, st.x * s, st.y * s, 0);
    EXPECT_EQ(window->caption.hover, st.hover) << st.what;
    EXPECT_EQ(window->caption.pressed, st.pressed) << st.what;
    driver_render(window);
    // Row 3 lies above the glyphs, so both probes read the plain face of a button.
    EXPECT_EQ(hex(driver_pixel(window, 600 * s, 3 * s)), hex(st.close_face)) << st.what;
    EXPECT_EQ(hex(driver_pixel(window, 550 * s, 3 * s)), hex(st.maximize_face)) << st.what;
  }
  // The release was on maximize but the press was on close, so the window must not have been
  // maximized.
  EXPECT_FALSE(driver_maximized(window));

  // Leaving the window clears both states.
  driver_pointer(window, DRIVER_MOVE, BUTTON_LEFT, 600 * s, 12 * s, 0);
  driver_pointer(window, DRIVER_DOWN, BUTTON_LEFT, 600 * s, 12 * s, 0);
  // Close is both hovered and pressed at this point, so each field has something to clear.
  driver_leave(window);
  EXPECT_EQ(window->caption.hover, WINDOW_NO_BUTTON);
  EXPECT_EQ(window->caption.pressed, WINDOW_NO_BUTTON);
  driver_render(window);
  EXPECT_EQ(hex(driver_pixel(window, 600 * s, 3 * s)), hex(0xff404040));
}

// Whether any pixel of the title's place differs from the strip.
bool title_drawn(window_s* window, int s) {
  // Draws first, so the pixels belong to the current title. The area scanned, x 10 to 79 and y 4
  // to 21 at a scale of 1, lies inside the strip and well left of the buttons, so neither the
  // client's colour nor a glyph can pass for text.
  driver_render(window);
  for (int y = 4 * s; y < 22 * s; y++)
    for (int x = 10 * s; x < 80 * s; x++)
      if (driver_pixel(window, x, y) != 0xff404040) return true;
  return false;
}

TEST_P(WindowTest, TitleIsDrawnInTheStripAndCutAt127Characters) {
  if (const char* why = driver_strip_unreadable()) FAIL() << why;
  window_set_title(window, "vornix");
  EXPECT_STREQ(window->title, "vornix");
  EXPECT_TRUE(title_drawn(window, s));

  // 200 characters, well past the limit, so the title must come back as exactly the first 127.
  std::string long_title(200, 'a');
  window_set_title(window, long_title.c_str());
  EXPECT_EQ(std::strlen(window->title), 127u);
  EXPECT_EQ(std::string(window->title), long_title.substr(0, 127));

  // A character whose bytes straddle the cut is left out whole.
  std::string straddling = std::string(126, 'b') + "\xc3\xa9" + "cd";
  // The limit counts bytes. The 126 b's leave room for one more, but é takes two (c3 a9); keeping
  // c3 alone would be broken UTF-8, so the title ends after the b's.
  window_set_title(window, straddling.c_str());
  EXPECT_EQ(std::string(window->title), std::string(126, 'b'));

  window_set_title(window, "");
  EXPECT_FALSE(title_drawn(window, s));
}

// window_end takes its place in the queue: the key queued before it is handled, the one after it
// is not. end_after is still -1 here, so the draw callback cannot be what ended the loop.
TEST_P(WindowTest, EndLeavesAtOnceWithItsCodeWithoutLaterEventsOrAnotherFrame) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  driver_queue_key(window, 'A');
  window_end(window, 1);
  driver_queue_key(window, 'B');
  EXPECT_EQ(window_run_modal(window, nullptr), 1);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'A');
  // The later event is still waiting, untouched.
  EXPECT_EQ(driver_queued_key(window), 'B');
  // The recorder is a local that is gone before TearDown destroys the window, so it must be
  // detached here.
  window_set_ui(window, nullptr);
}

// A negative code has to come back unchanged. frames.count is not reset between the two runs, so
// the zero at the end covers both: neither drew a frame before it ended.
TEST_P(WindowTest, EndCarriesAnyCodeWholeAndWorksWithoutAWindow) {
  window_end(window, -7);
  EXPECT_EQ(run_ending_after(50, 99), -7);
  // Without a window: the loop of the windows' thread ends all the same.
  driver_discard();
  window_end(nullptr, 12);
  EXPECT_EQ(run_ending_after(50, 99), 12);
  EXPECT_EQ(frames.count, 0);
}

// The third frame asks for the end from inside the draw callback, and no fourth one may follow.
TEST_P(WindowTest, EndAfterFramesReturnsItsCodeAfterExactlyThoseFrames) {
  EXPECT_EQ(run_ending_after(3, 77), 77);
  EXPECT_EQ(frames.count, 3);
}

// Unlike window_end, a quit does not cut the queue short: the key queued behind it still reaches
// the widget, and then the loop returns 0 without drawing.
TEST_P(WindowTest, QuitEndsWithZeroAfterTheRestOfTheQueue) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  driver_queue_quit();
  driver_queue_key(window, 'B');
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'B');
  window_set_ui(window, nullptr);
}

// 0 and not 99 shows that the request ended the loop, and not the frame limit.
TEST_P(WindowTest, CloseRequestEndsWithZero) {
  driver_queue_close(window);
  EXPECT_EQ(run_ending_after(50, 99), 0);
}

// The whole click goes through the queue, so the loop itself has to carry out the button's action.
// The release both triggers the close and clears the pressed button.
TEST_P(WindowTest, ClickOnTheCloseGlyphEndsTheLoopWithZero) {
  driver_queue_pointer(window, DRIVER_MOVE, BUTTON_LEFT, 616 * s, 12 * s);
  driver_queue_pointer(window, DRIVER_DOWN, BUTTON_LEFT, 616 * s, 12 * s);
  driver_queue_pointer(window, DRIVER_UP, BUTTON_LEFT, 616 * s, 12 * s);
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(window->caption.pressed, WINDOW_NO_BUTTON);
}

// Here 99 is the wanted result: the loop was still running at the fifth frame, so the press on
// close did nothing once the pointer had left the button.
TEST_P(WindowTest, PressOnCloseReleasedElsewhereOnTheStripDoesNothing) {
  driver_queue_pointer(window, DRIVER_DOWN, BUTTON_LEFT, 616 * s, 12 * s);
  driver_queue_pointer(window, DRIVER_MOVE, BUTTON_LEFT, 300 * s, 12 * s);
  driver_queue_pointer(window, DRIVER_UP, BUTTON_LEFT, 300 * s, 12 * s);
  EXPECT_EQ(run_ending_after(5, 99), 99);
  EXPECT_EQ(window->caption.pressed, WINDOW_NO_BUTTON);
}

// No loop runs and no frame is asked for in this test, so the callback must have run inside
// window_init itself. It gets the same drawing context that window_drawing returns.
TEST_P(WindowTest, InitRunsOnceAtOnceWithTheDrawingContext) {
  struct seen_s {
    int calls = 0;
    draw_s* drawing = nullptr;
  } seen;
  window_init(
      window,
      [](void* user, draw_s* drawing) {
        auto* v = static_cast<seen_s*>(user);
        v->calls++;
        v->drawing = drawing;
      },
      &seen);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.drawing, window_drawing(window));
  EXPECT_NE(seen.drawing, nullptr);
}

// Creating and destroying the second window can leave another GL context current, or none. The
// first window's render has to bring its own back before the pixel is read.
TEST_P(WindowTest, SecondWindowGetsItsOwnContextAndDrawingContext) {
  window_s* b = driver_create(600, 450, GetParam());
  ASSERT_NE(b, nullptr) << window_error();
  EXPECT_TRUE(driver_apart(window, b));
  EXPECT_NE(window->drawing, b->drawing);
  // 600 × 450 outer, less the strip of 24, leaves a client height of 426, plus the drawing's extra
  // row; both grow with the scale.
  EXPECT_EQ(b->width, 600 * s + 1);
  EXPECT_EQ(b->height, 426 * s + 1);
  window_destroy(b);
  // The first window still draws after the second is gone.
  window_render(window);
  EXPECT_EQ(hex(driver_gl_pixel(window, 300 * s, 300 * s)), hex(0xff484848));
  // A null window must be accepted: fixtures call this from TearDown even when creation failed.
  window_destroy(nullptr);
}

// ---- Client input ----------------------------------------------------------------------

// A widget that asks for the left-right arrow left of x = 200 of its own.
bool cursor_widget(widget_s* widget, int32_t code, void* data) {
  // The code is tested before data is cast, because data is a pointer record only for pointer
  // messages. x is in widget units, so the limit of 200 is the same place at both scales.
  if (code == UI_MOVE && static_cast<const ui_pointer_s*>(data)->x < 200.0f)
    widget_set_cursor(widget, UI_CURSOR_RESIZE_H);
  return true;
}

// The widget asks again on each move left of 200. The third move, where it does not ask, must
// bring the arrow back by itself, so a shape may not outlast the move it was asked for.
TEST_P(WindowTest, TheClientAreaShowsThePointerShapeTheWidgetUnderItAsksFor) {
  values_s* values = values_new();
  ui_s* ui = ui_new(values);
  widget_s* widget = ui_custom(ui, cursor_widget, nullptr);
  // Larger than the client area at either scale, so each of the moves below lands on the widget.
  widget->w = widget->h = 4000;
  window_set_ui(window, ui);
  const struct {
    int x, y;
    int32_t cursor;
    const char* what;
  } moves[] = {
      {100, 124, UI_CURSOR_RESIZE_H, "where the widget asks"},
      {150, 300, UI_CURSOR_RESIZE_H, "still there"},
      {300, 124, UI_CURSOR_ARROW, "where it does not"},
      {199, 124, UI_CURSOR_RESIZE_H, "back"},
  };
  for (const auto& m : moves) {
    driver_pointer(window, DRIVER_MOVE, BUTTON_LEFT, m.x * s, m.y * s, 0);
    // Two separate checks: the shape the window has recorded, and the one the system really shows.
    // A shape that is recorded but not handed on fails only the second.
    EXPECT_EQ(window->cursor, m.cursor) << m.what;
    EXPECT_EQ(driver_cursor(window), m.cursor) << m.what << ": the shape on screen";
  }
  // Taken apart from the outside in: the window lets go of the UI, the UI goes next, and the
  // values it was built on go last.
  window_set_ui(window, nullptr);
  ui_free(ui);
  values->destroy(values);
}

// The same window with a widget that records what reaches it.
class InputTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A skip or a failed ASSERT in the base SetUp returns only from that function, so without this
    // check the code below would go on with a null window.
    if (IsSkipped() || HasFatalFailure()) return;
    rec = new recording_ui_s();
    window_set_ui(window, rec->ui);
  }
  // The UI is detached and its recorder deleted while the window still exists; the base class
  // destroys the window last. rec and window may both be null after a skipped SetUp.
  void TearDown() override {
    if (window) window_set_ui(window, nullptr);
    delete rec;
    WindowTest::TearDown();
  }
  // At window point (x, y) of the layout at 1; widgets see (x, y − 24) whatever the scale.
  void pointer(driver_pointer_kind kind, int32_t button, int x, int y, int32_t mods = 0) {
    driver_pointer(window, kind, button, x * s, y * s, mods);
  }
  // Comparing the whole sequence of codes also catches messages that should not have been sent,
  // which looking for single ones would miss.
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const auto& r : rec->rec.log) out.push_back(r.code);
    return out;
  }
  recording_ui_s* rec = nullptr;
};

// A derived fixture is a suite of its own for googletest; WindowTest's instantiation does not
// reach these tests.
INSTANTIATE_TEST_SUITE_P(Scales, InputTest, ::testing::Values(1.0f, 2.0f), scale_name);

// At a scale of 2 the press is at pixel (200, 248); less the strip's 48 rows and divided by 2 it
// is (100, 100) again. The release one unit further on must not add a move message.
TEST_P(InputTest, PlainClickReachesTheWidgetInClientCoordinates) {
  pointer(DRIVER_DOWN, BUTTON_LEFT, 100, 124);
  pointer(DRIVER_UP, BUTTON_LEFT, 101, 125);
  ASSERT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_UP}));
  const auto& log = rec->rec.log;
  EXPECT_EQ(log[0].x, 100.0f);
  EXPECT_EQ(log[0].y, 100.0f);
  EXPECT_EQ(log[0].key, BUTTON_LEFT);
  EXPECT_EQ(log[1].x, 101.0f);
  EXPECT_EQ(log[1].y, 101.0f);
  EXPECT_EQ(window->drag, 0);
}

TEST_P(InputTest, RightClickReachesTheWidgetWithItsButtonAndModifiers) {
  pointer(DRIVER_DOWN, BUTTON_RIGHT, 30, 64, UI_MOD_SHIFT);
  pointer(DRIVER_UP, BUTTON_RIGHT, 30, 64, UI_MOD_SHIFT);
  ASSERT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_UP}));
  EXPECT_EQ(rec->rec.log[0].key, BUTTON_RIGHT);
  EXPECT_EQ(rec->rec.log[0].mods, UI_MOD_SHIFT);
  EXPECT_EQ(rec->rec.log[1].key, BUTTON_RIGHT);
}

// A unit of horizontal movement is worth 0.01, so 7 to the right gives 0.07. The anchor is where
// the pointer was before the move: 100 for the first wheel message and 107 for the second. The
// press is not passed on as UI_DOWN, but the moves are, each ahead of its wheel message, and so is
// the release.
TEST_P(InputTest, CtrlDragZoomsByHorizontalDistanceAnchoredAtThePreviousPosition) {
  pointer(DRIVER_DOWN, BUTTON_LEFT, 100, 124, UI_MOD_CTRL);  // client (100, 100)
  EXPECT_EQ(window->drag, 1);
  pointer(DRIVER_MOVE, BUTTON_LEFT, 107, 124, UI_MOD_CTRL);
  pointer(DRIVER_MOVE, BUTTON_LEFT, 100, 124, UI_MOD_CTRL);
  pointer(DRIVER_MOVE, BUTTON_LEFT, 100, 160, UI_MOD_CTRL);  // vertical only: no zoom
  pointer(DRIVER_UP, BUTTON_LEFT, 100, 160, UI_MOD_CTRL);

  EXPECT_EQ(codes(), (std::vector<int32_t>{UI_MOVE, UI_WHEEL, UI_MOVE, UI_WHEEL, UI_MOVE, UI_UP}));
  auto wheels = rec->rec.of(UI_WHEEL);
  ASSERT_EQ(wheels.size(), 2u);
  // 0.07 has no exact float value, so this allows for rounding; the positions are whole numbers
  // and compared exactly.
  EXPECT_FLOAT_EQ(wheels[0].a, 0.07f);
  EXPECT_EQ(wheels[0].x, 100.0f);
  EXPECT_EQ(wheels[0].y, 100.0f);
  EXPECT_FLOAT_EQ(wheels[1].a, -0.07f);
  EXPECT_EQ(wheels[1].x, 107.0f);
  EXPECT_EQ(wheels[1].y, 100.0f);
  auto ups = rec->rec.of(UI_UP);
  EXPECT_EQ(ups[0].key, BUTTON_LEFT);
  EXPECT_EQ(ups[0].mods, UI_MOD_CTRL);  // released with Ctrl still held
  EXPECT_EQ(window->drag, 0);
}

// With Ctrl held the middle button zooms instead of panning, so Ctrl decides before the button
// does. 50 units give 0.5.
TEST_P(InputTest, CtrlRightAndCtrlMiddleDragsZoomToo) {
  for (int32_t b : {BUTTON_RIGHT, BUTTON_MIDDLE}) {
    // The log is emptied for each button, since the expected sequence is for one drag.
    rec->rec.log.clear();
    pointer(DRIVER_DOWN, b, 200, 224, UI_MOD_CTRL);
    pointer(DRIVER_MOVE, b, 250, 224, UI_MOD_CTRL);
    pointer(DRIVER_UP, b, 250, 224, UI_MOD_CTRL);
    EXPECT_EQ(codes(), (std::vector<int32_t>{UI_MOVE, UI_WHEEL, UI_UP})) << "button " << b;
    auto wheels = rec->rec.of(UI_WHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_FLOAT_EQ(wheels[0].a, 0.5f);
  }
}

// Each step counts from the last position, not from the press: the second move gives (-10, 0),
// where counting from the press would give (-5, 6). drag is 2 while panning, against 1 for
// zooming, and 0 again after the release.
TEST_P(InputTest, MiddleDragPansByTheMovementSinceTheLastMove) {
  pointer(DRIVER_DOWN, BUTTON_MIDDLE, 200, 224);  // client (200, 200)
  EXPECT_EQ(window->drag, 2);
  pointer(DRIVER_MOVE, BUTTON_MIDDLE, 205, 230);
  pointer(DRIVER_MOVE, BUTTON_MIDDLE, 195, 230);
  pointer(DRIVER_UP, BUTTON_MIDDLE, 195, 230);
  EXPECT_EQ(codes(), (std::vector<int32_t>{UI_MOVE, UI_PAN, UI_MOVE, UI_PAN, UI_UP}));
  auto pans = rec->rec.of(UI_PAN);
  ASSERT_EQ(pans.size(), 2u);
  EXPECT_EQ(pans[0].a, 5.0f);
  EXPECT_EQ(pans[0].b, 6.0f);
  EXPECT_EQ(pans[1].a, -10.0f);
  EXPECT_EQ(pans[1].b, 0.0f);
  auto ups = rec->rec.of(UI_UP);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0].key, BUTTON_MIDDLE);
  EXPECT_EQ(window->drag, 0);
}

// The window point (50, 74) is (50, 50) for the widget once the strip's 24 is taken off. Fractions
// of a notch are passed on as they are, not gathered into whole ones.
TEST_P(InputTest, WheelNotchesSendAQuarterEachAtTheClientPoint) {
  struct wheel_case_s {
    float notches;
    float expected;
  } cases[] = {{1.0f, 0.25f}, {-1.0f, -0.25f}, {0.25f, 0.0625f}};
  for (const auto& c : cases) {
    rec->rec.log.clear();
    driver_wheel(window, 50 * s, 74 * s, c.notches);
    auto wheels = rec->rec.of(UI_WHEEL);
    ASSERT_EQ(wheels.size(), 1u) << c.notches << " notches";
    EXPECT_EQ(wheels[0].a, c.expected) << c.notches << " notches";
    EXPECT_EQ(wheels[0].x, 50.0f);
    EXPECT_EQ(wheels[0].y, 50.0f);
  }
}

// While a button is held, positions are neither cut off at the window's edge nor given to the
// strip. Taking off the strip's 24 makes -40 into -64 and 10 into -14. The caption must not show a
// hover although the pointer crossed it.
TEST_P(InputTest, PressedPointerKeepsReachingTheWidgetOutsideTheWindow) {
  pointer(DRIVER_DOWN, BUTTON_LEFT, 100, 124);
  pointer(DRIVER_MOVE, BUTTON_LEFT, -20, -40);  // above and left of the window
  pointer(DRIVER_MOVE, BUTTON_LEFT, 300, 10);   // over the caption strip while held
  pointer(DRIVER_UP, BUTTON_LEFT, -20, -40);
  EXPECT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_MOVE, UI_MOVE, UI_UP}));
  const auto& log = rec->rec.log;
  EXPECT_EQ(log[1].x, -20.0f);
  EXPECT_EQ(log[1].y, -64.0f);
  EXPECT_EQ(log[2].y, -14.0f);
  EXPECT_EQ(log[3].x, -20.0f);
  EXPECT_EQ(window->caption.hover, WINDOW_NO_BUTTON);
}

// Covers the bare strip, a hover on close, and a press on minimize that is released off the button
// so that the window is not minimized.
TEST_P(InputTest, CaptionStripPointerEventsNeverReachTheWidgets) {
  pointer(DRIVER_MOVE, BUTTON_LEFT, 300, 10);
  pointer(DRIVER_MOVE, BUTTON_LEFT, 600, 12);
  pointer(DRIVER_DOWN, BUTTON_LEFT, 520, 12);
  pointer(DRIVER_UP, BUTTON_LEFT, 300, 12);
  EXPECT_TRUE(rec->rec.log.empty()) << rec->rec.log.size() << " widget messages";
}

TEST_P(InputTest, DropOfThreeFilesIsOneCallInOrder) {
  struct drops_s {
    int calls = 0;
    std::vector<std::string> names;
  } drops;
  window_set_drop(
      window,
      [](void* user, int count, char** names) {
        auto* d = static_cast<drops_s*>(user);
        d->calls++;
        // The names are copied during the call, so the checks afterwards do not rely on the window
        // keeping them.
        for (int i = 0; i < count; i++) d->names.emplace_back(names[i]);
      },
      &drops);
  const std::vector<std::string> names = {"/pictures/one.png", "/pictures/two words.jpg",
                                          "/three.png"};
  driver_drop(window, names);
  EXPECT_EQ(drops.calls, 1);
  EXPECT_EQ(drops.names, names);

  // Without a callback a drop is gathered and given back.
  window_set_drop(window, nullptr, nullptr);
  driver_drop(window, {"/four.png"});
  EXPECT_EQ(drops.calls, 1);
  // The names gathered for the drop must be gone even though there was no callback to take them;
  // otherwise they would turn up in the next drop.
  EXPECT_EQ(window->drop_count, 0);
}

TEST_P(InputTest, QueuedEventsGoThroughTheLoopToo) {
  driver_queue_key(window, 35);
  driver_queue_key(window, '1');
  window_end(window, 4);
  // Replaces the counting callback with one that can never end the loop, so the 4 can only have
  // come from the queued end. Both keys were queued ahead of it and must arrive first, in order.
  window_set_draw(
      window, [](void*, draw_s*, int, int, float) {}, nullptr);
  EXPECT_EQ(window_run_modal(window, nullptr), 4);
  auto keys = rec->rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 35);
  EXPECT_EQ(keys[1].key, 49);
}

}  // namespace
