// The window on a real display: drawing size, caption strip colours and buttons, hit
// regions, title, and the modal loop's end, quit and close paths; the display hold and the
// message box.
#include <cstring>

#include "platform/sdl/input_sdl.h"
#include "platform/sdl/window_sdl_internal.h"
#include "support/window_testing.h"
#include "ui/draw.h"

namespace {

// Draw callback state: clears to the background like every frame of the program, counts
// frames and ends the loop after a given number of them.
struct frames_s {
  window_s* window = nullptr;
  int count = 0;
  // With -1 the frames alone do not end the loop: count starts at 0 and is raised before it is
  // compared, so the two do not meet.
  int end_after = -1;
  int32_t end_code = 0;
  int width = 0, height = 0;
  float ratio = 0;
  // One entry for each frame drawn, so a test can check the very first size and not just the
  // latest.
  std::vector<std::pair<int, int>> sizes;
};

void frames_draw(void* user, draw_s* drawing, int width, int height, float ratio) {
  auto* f = static_cast<frames_s*>(user);
  f->width = width;
  f->height = height;
  f->ratio = ratio;
  f->sizes.emplace_back(width, height);
  draw_begin(drawing, width, height, static_cast<int>(ratio));
  draw_clear(drawing, theme_background());
  draw_end(drawing);
  // The test is for equality after the increment, so the loop ends in the frame that reaches
  // end_after, and a count already past it does not match again. A second run on the same state
  // therefore needs count set back to 0.
  if (++f->count == f->end_after) window_end(f->window, f->end_code);
}

// The position is in window coordinates with the caption strip included, so y = 12 lies in the
// strip and y = 24 is the first client row.
SDL_Event motion_event(window_s* w, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = w->native_id;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}

SDL_Event button_event(window_s* w, bool down, uint8_t button, int x, int y) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = w->native_id;
  e.button.button = button;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event key_event(window_s* w, bool down, SDL_Keycode key) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = w->native_id;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  return e;
}

// ASSERT_EQ returns only from push itself. A failed push marks the test as failed, but the test
// body goes on.
void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    frames.window = window;
    // The window keeps a pointer to the fixture's frames. TearDown destroys the window before the
    // fixture's members go, so the pointer stays valid for as long as the window can draw.
    window_set_draw(window, frames_draw, &frames);
    // Start from a quiet queue: what the tests push is what the loop sees.
    SDL_PumpEvents();
    // Flushing drops only what is already in SDL's queue, so the pump comes first to bring in what
    // the window's creation left waiting with the system.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }
  // Runs even when SetUp stopped at a failed assertion. The window is then still null, which
  // window_destroy accepts, as the second-window test checks.
  void TearDown() override { window_destroy(window); }

  // Runs the modal loop, ended with end_code after end_after frames unless it ends sooner.
  int32_t run_ending_after(int end_after, int32_t end_code) {
    // count is not reset here, so end_after includes frames drawn earlier in the same test.
    frames.end_after = end_after;
    frames.end_code = end_code;
    return window_run_modal(window, nullptr);
  }

  window_s* window = nullptr;
  frames_s frames;
};

TEST_F(WindowTest, DrawSizeIsOuterWidthPlusOneByClientHeightPlusOneFromTheFirstFrame) {
  // The width is 640 + 1. The height is 480 less the 24 rows of the strip, plus 1: 457.
  EXPECT_EQ(window->width, 641);
  EXPECT_EQ(window->height, 457);
  EXPECT_EQ(run_ending_after(1, 5), 5);
  ASSERT_EQ(frames.sizes.size(), 1u);
  EXPECT_EQ(frames.sizes[0], std::make_pair(641, 457));
  EXPECT_EQ(frames.ratio, 1.0f);
}

// The drawing size for 700 x 520 is 700 + 1 by 520 - 24 + 1 = 497. A request for 300 x 200 is held
// at 600 x 450, which gives 601 by 450 - 24 + 1 = 427.
TEST_F(WindowTest, ResizingFollowsTheOuterSizeAndStopsAtTheMinimum) {
  struct size_case_s {
    int w, h;            // asked
    int draw_w, draw_h;  // expected drawing size
  } cases[] = {{700, 520, 701, 497}, {300, 200, 601, 427}};
  for (const auto& c : cases) {
    SDL_SetWindowSize(static_cast<SDL_Window*>(window->native), c.w, c.h);
    // One frame per loop run, until a frame has been drawn at the new size.
    for (int i = 0; i < 50 && frames.width != c.draw_w; i++) {
      // Without this reset the second run would count to 2, miss end_after = 1 and not end.
      frames.count = 0;
      frames.end_after = 1;
      window_run_modal(window, nullptr);
      // The new size may reach the program some time after the request. The pause gives it that
      // time, and the 50 tries bound the wait at about half a second of pauses if the size does
      // not come.
      SDL_Delay(10);
    }
    EXPECT_EQ(window->width, c.draw_w) << "asked " << c.w << " x " << c.h;
    EXPECT_EQ(window->height, c.draw_h) << "asked " << c.w << " x " << c.h;
    EXPECT_EQ(frames.width, c.draw_w);
    EXPECT_EQ(frames.height, c.draw_h);
  }
}

TEST_F(WindowTest, CaptionButtonsAreThreeSquaresOfTheStripAtTheRightEdge) {
  // Each row is x, y, width, height, in the order minimize, maximize, close. Three buttons 48 wide
  // fill the strip from 640 - 144 = 496 up to the right edge at 592 + 48 = 640.
  const float expected[3][4] = {{496, 0, 48, 24}, {544, 0, 48, 24}, {592, 0, 48, 24}};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(window->buttons[i][k], expected[i][k]) << "button " << i << " field " << k;
  EXPECT_EQ(window->hover, WINDOW_NO_BUTTON);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

// The cases sit on both sides of each boundary. Resize edges are 5 pixels deep: 0 to 4 on the left
// and top, from 640 - 5 = 635 on the right and from 480 - 5 = 475 at the bottom. Buttons win over
// the top edge, the top edge wins over the caption, and points outside the window count as normal.
TEST_F(WindowTest, HitRegionsOfTheFrame) {
  struct hit_case_s {
    int x, y;
    SDL_HitTestResult expected;
    const char* what;
  } cases[] = {
      {616, 12, SDL_HITTEST_NORMAL, "close button"},
      {568, 12, SDL_HITTEST_NORMAL, "maximize button"},
      {520, 2, SDL_HITTEST_NORMAL, "minimize button, even on the top edge"},
      {495, 2, SDL_HITTEST_RESIZE_TOP, "top edge left of the buttons"},
      {300, 4, SDL_HITTEST_RESIZE_TOP, "top edge"},
      {300, 5, SDL_HITTEST_DRAGGABLE, "caption"},
      {300, 28, SDL_HITTEST_DRAGGABLE, "caption reaches 5 pixels below the strip"},
      {300, 29, SDL_HITTEST_NORMAL, "client"},
      {635, 475, SDL_HITTEST_RESIZE_BOTTOMRIGHT, "bottom-right corner"},
      {4, 475, SDL_HITTEST_RESIZE_BOTTOMLEFT, "bottom-left corner"},
      {300, 475, SDL_HITTEST_RESIZE_BOTTOM, "bottom edge"},
      {635, 200, SDL_HITTEST_RESIZE_RIGHT, "right edge"},
      {4, 200, SDL_HITTEST_RESIZE_LEFT, "left edge"},
      {5, 200, SDL_HITTEST_NORMAL, "client next to the left edge"},
      {-3, 200, SDL_HITTEST_NORMAL, "left of the window (captured pointer)"},
      {300, 480, SDL_HITTEST_NORMAL, "below the window"},
      {700, 2, SDL_HITTEST_NORMAL, "right of the window"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input_hit_region(window, c.x, c.y, 640, 480), c.expected)
        << c.what << " at (" << c.x << ", " << c.y << ")";
}

TEST_F(WindowTest, FrameShowsBackgroundUnderTheCaptionStrip) {
  // Draws one frame directly, without the modal loop, so that there are pixels to read back.
  window_render(window);
  struct pixel_case_s {
    int x, y;
    // Laid out as 0xAARRGGBB. Rows 23 and 24 are the last of the strip and the first of the
    // client, so a strip one row too tall or too short fails here.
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
      {520, 12, 0xffcecece, "minimize glyph"},
      {567, 12, 0xff404040, "inside the maximize glyph"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(window_pixel(window, c.x, c.y)), hex(c.expected))
        << c.what << " at (" << c.x << ", " << c.y << ")";
}

// The steps form one sequence: each starts from the hover and pressed state the step before it
// left, so they cannot be reordered or run alone.
TEST_F(WindowTest, CaptionButtonsShowHoverAndPressedStates) {
  struct state_case_s {
    SDL_Event event;
    // Button indexes: 1 is maximize, 2 is close and 3 means no button.
    int32_t hover, pressed;
    uint32_t close_face, maximize_face;
    const char* what;
  } steps[] = {
      {motion_event(window, 600, 12), 2, 3, 0xff393939, 0xff404040, "hover on close"},
      {button_event(window, true, SDL_BUTTON_LEFT, 600, 12), 2, 2, 0xfff89b18, 0xff404040,
       "pressed on close"},
      {motion_event(window, 550, 12), 1, 2, 0xff404040, 0xff393939,
       "pressed on close, pointer on maximize"},
      {button_event(window, false, SDL_BUTTON_LEFT, 550, 12), 1, 3, 0xff404040, 0xff393939,
       "released on maximize: no action"},
      {motion_event(window, 300, 200), 3, 3, 0xff404040, 0xff404040, "pointer into the client"},
  };
  for (const auto& s : steps) {
    // Events go straight to the handler instead of the queue, so the state can be checked after
    // each one with no loop running.
    input_handle(window, s.event);
    EXPECT_EQ(window->hover, s.hover) << s.what;
    EXPECT_EQ(window->pressed, s.pressed) << s.what;
    window_render(window);
    // x = 600 lies in the close button (592 to 639) and x = 550 in the maximize button (544 to
    // 591). Row 3 is above the glyphs, so the button's face is read and not its symbol.
    EXPECT_EQ(hex(window_pixel(window, 600, 3)), hex(s.close_face)) << s.what;
    EXPECT_EQ(hex(window_pixel(window, 550, 3)), hex(s.maximize_face)) << s.what;
  }
  // The release in the steps above came over maximize after a press on close, and must not have
  // triggered maximize.
  EXPECT_FALSE(SDL_GetWindowFlags(static_cast<SDL_Window*>(window->native)) & SDL_WINDOW_MAXIMIZED);

  // Leaving the window clears both states.
  input_handle(window, motion_event(window, 600, 12));
  // Hover and press are both set again first, since the last step had cleared them and the leave
  // event would otherwise have nothing to clear.
  input_handle(window, button_event(window, true, SDL_BUTTON_LEFT, 600, 12));
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  leave.window.windowID = window->native_id;
  input_handle(window, leave);
  EXPECT_EQ(window->hover, WINDOW_NO_BUTTON);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

// Whether any pixel of the title's place differs from the strip.
bool title_drawn(window_s* window) {
  // Renders first, so the answer reflects the title set just before the call. The area scanned
  // lies inside the strip and far left of the buttons, which start at 496, so their glyphs cannot
  // count as a title.
  window_render(window);
  for (int y = 4; y < 22; y++)
    for (int x = 10; x < 80; x++)
      if (window_pixel(window, x, y) != 0xff404040) return true;
  return false;
}

TEST_F(WindowTest, TitleIsDrawnInTheStripAndCutAt127Characters) {
  window_set_title(window, "vornix");
  EXPECT_STREQ(window->title, "vornix");
  EXPECT_STREQ(SDL_GetWindowTitle(static_cast<SDL_Window*>(window->native)), "vornix");
  EXPECT_TRUE(title_drawn(window));

  std::string long_title(200, 'a');
  window_set_title(window, long_title.c_str());
  EXPECT_EQ(std::strlen(window->title), 127u);
  EXPECT_EQ(std::string(window->title), long_title.substr(0, 127));

  // A character whose bytes straddle the cut is left out whole.
  std::string straddling = std::string(126, 'b') + "\xc3\xa9" + "cd";
  // The 126 letters and the two-byte character make 128 bytes, so a cut at 127 would keep only the
  // character's first byte. The title must then stop at 126. "cd" is a literal of its own because
  // c and d are hex digits and would otherwise be read as part of the \xa9 escape.
  window_set_title(window, straddling.c_str());
  EXPECT_EQ(std::string(window->title), std::string(126, 'b'));

  window_set_title(window, "");
  EXPECT_FALSE(title_drawn(window));
}

TEST_F(WindowTest, EndEventLeavesAtOnceWithItsCodeWithoutLaterEventsOrAnotherFrame) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  push(key_event(window, true, SDLK_a));
  // The end request waits in the queue between the two keys: A is handled before it, and B must
  // not be.
  window_end(window, 1);
  push(key_event(window, true, SDLK_b));
  EXPECT_EQ(window_run_modal(window, nullptr), 1);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'A');
  // The later event is still waiting, untouched.
  SDL_Event left[4];
  // Peeking leaves the events in the queue. There is room for four so that an unexpected extra key
  // down shows up as a wrong count.
  int n = SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(left[0].key.keysym.sym, SDLK_b);
  // The recorder is local to the test while the window lives until TearDown, so it is detached
  // before it goes out of scope.
  window_set_ui(window, nullptr);
}

TEST_F(WindowTest, EndAfterFramesReturnsItsCodeAfterExactlyThoseFrames) {
  EXPECT_EQ(run_ending_after(3, 77), 77);
  EXPECT_EQ(frames.count, 3);
}

// Unlike an end event, which stops the loop at once, a quit lets the events queued behind it be
// handled first. The B key is therefore delivered, but no frame is drawn.
TEST_F(WindowTest, QuitEndsWithZeroAfterTheRestOfTheQueue) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  push(quit);
  push(key_event(window, true, SDLK_b));
  // The 50 frames and code 99 are a fallback: if the quit were ignored, the test would fail with
  // 99 instead of hanging.
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'B');
  window_set_ui(window, nullptr);
}

TEST_F(WindowTest, CloseRequestEndsWithZero) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = window->native_id;
  push(close);
  EXPECT_EQ(run_ending_after(50, 99), 0);
}

TEST_F(WindowTest, ClickOnTheCloseGlyphEndsTheLoopWithZero) {
  // 616 is the middle of the close button, 592 + 24. The press and the release must both land on
  // it for the loop to end.
  push(motion_event(window, 616, 12));
  push(button_event(window, true, SDL_BUTTON_LEFT, 616, 12));
  push(button_event(window, false, SDL_BUTTON_LEFT, 616, 12));
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

TEST_F(WindowTest, PressOnCloseReleasedElsewhereOnTheStripDoesNothing) {
  push(button_event(window, true, SDL_BUTTON_LEFT, 616, 12));
  push(motion_event(window, 300, 12));
  push(button_event(window, false, SDL_BUTTON_LEFT, 300, 12));
  // Getting 99 after five frames shows that the loop outlived the release. Had the click counted
  // as a close, the result would be 0.
  EXPECT_EQ(run_ending_after(5, 99), 99);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

TEST_F(WindowTest, InitRunsOnceAtOnceWithTheDrawingContext) {
  struct seen_s {
    int calls = 0;
    draw_s* drawing = nullptr;
  } seen;
  // The lambda captures nothing, so that it can be passed as a plain function pointer. Its state
  // travels through the user argument instead.
  window_init(
      window,
      [](void* user, draw_s* drawing) {
        auto* s = static_cast<seen_s*>(user);
        s->calls++;
        s->drawing = drawing;
      },
      &seen);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.drawing, window_drawing(window));
  EXPECT_NE(seen.drawing, nullptr);
}

TEST(WindowSecond, SecondWindowGetsItsOwnContextAndDrawingContext) {
  VORNIX_NEED_DISPLAY();
  window_s* a = window_create(640, 480);
  ASSERT_NE(a, nullptr) << window_error();
  window_s* b = window_create(600, 450);
  ASSERT_NE(b, nullptr) << window_error();
  EXPECT_NE(a->gl, b->gl);
  EXPECT_NE(a->drawing, b->drawing);
  EXPECT_NE(a->native_id, b->native_id);
  EXPECT_EQ(b->width, 601);
  EXPECT_EQ(b->height, 427);
  // b was created last, so this also checks that a can still be rendered once the newer window and
  // its context are gone.
  window_destroy(b);
  // The first window still draws after the second is gone.
  frames_s f;
  f.window = a;
  window_set_draw(a, frames_draw, &f);
  window_render(a);
  EXPECT_EQ(hex(window_pixel(a, 300, 300)), hex(0xff484848));
  window_destroy(a);
  window_destroy(nullptr);
}

// ---- Display hold ----------------------------------------------------------------------

TEST(WindowDisplay, HoldSucceedsOnADisplayAndSaysWhyWithoutOne) {
  VORNIX_NEED_DISPLAY();
  ASSERT_TRUE(window_display_hold(true)) << window_error();
  EXPECT_EQ(window_error(), nullptr);
  window_display_release();
  // In this style the child process starts the test program afresh instead of continuing from a
  // fork, so it does not inherit the display state already set up here.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The body runs in the child, so clearing the variables does not affect the tests that follow.
  // The child reports through its exit code: 0 only if the hold failed with exactly the expected
  // message.
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        bool held = window_display_hold(false);
        const char* why = window_error();
        std::exit(!held && why && std::string(why) == "no display is set (DISPLAY is empty)" ? 0
                                                                                             : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Message box -----------------------------------------------------------------------

// What the box's callbacks saw. The first frame pushes the event under test; a later frame,
// which only comes when that event did not dismiss the box, pushes a quit request instead.
struct box_seen_s {
  SDL_Event event{};
  bool to_box = true;      // address the event to the box's window
  bool then_quit = false;  // then a quit request, as SDL sends when the last window closes
  int inits = 0;
  int frames = 0;
  // Tells the test whether the event dismissed the box: it stays false if the box closed before a
  // second frame.
  bool quit_pushed = false;
  draw_s* init_drawing = nullptr;
  draw_s* frame_drawing = nullptr;
  int width = 0, height = 0;
  int places = 0;
  // A copy of what the box offered, taken before box_place writes its own position.
  window_place_s place{};
};

void box_init(void* user, draw_s* drawing) {
  auto* seen = static_cast<box_seen_s*>(user);
  seen->inits++;
  seen->init_drawing = drawing;
}

void box_draw(void* user, draw_s* drawing, int width, int height, float) {
  auto* seen = static_cast<box_seen_s*>(user);
  seen->frames++;
  seen->frame_drawing = drawing;
  seen->width = width;
  seen->height = height;
  if (seen->frames == 1) {
    // The box does not hand its window to the callbacks, so the id is taken from the window whose
    // GL context is current while the frame is drawn.
    uint32_t id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_Event e = seen->event;
    // Adding 1000 gives an id that is not the box's, to stand for another window.
    uint32_t target = seen->to_box ? id : id + 1000;
    switch (e.type) {
      case SDL_KEYDOWN: e.key.windowID = target; break;
      case SDL_MOUSEBUTTONDOWN: e.button.windowID = target; break;
      case SDL_WINDOWEVENT: e.window.windowID = target; break;
      default: break;
    }
    SDL_PushEvent(&e);
    if (seen->then_quit) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  } else if (!seen->quit_pushed) {
    // Pushed once only. A quit for each further frame could leave a spare one in the queue and
    // fail the check for leftover quits.
    seen->quit_pushed = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

void box_place(void* user, window_place_s* place) {
  auto* seen = static_cast<box_seen_s*>(user);
  seen->places++;
  seen->place = *place;
  place->x = 40;
  place->y = 30;
}

TEST(WindowBox, EnterEscapeALeftPressOrACloseDismissItAndNothingElseDoes) {
  VORNIX_NEED_DISPLAY();
  // The window id stays 0 here because the box does not exist yet; box_draw fills it in during the
  // first frame.
  auto key = [](SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    return e;
  };
  auto press = [](uint8_t button) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.state = SDL_PRESSED;
    e.button.button = button;
    e.button.x = 20;
    e.button.y = 20;
    return e;
  };
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  struct box_case_s {
    const char* what;
    SDL_Event event;
    bool to_box;
    bool then_quit;
    bool dismisses;
  } cases[] = {
      {"Enter", key(SDLK_RETURN), true, false, true},
      {"keypad Enter", key(SDLK_KP_ENTER), true, false, true},
      {"Escape", key(SDLK_ESCAPE), true, false, true},
      {"left press", press(SDL_BUTTON_LEFT), true, false, true},
      {"close request", close, true, false, true},
      {"close request of the last window", close, true, true, true},
      {"right press", press(SDL_BUTTON_RIGHT), true, false, false},
      {"a letter", key(SDLK_a), true, false, false},
      {"Enter for another window", key(SDLK_RETURN), false, false, false},
      {"left press on another window", press(SDL_BUTTON_LEFT), false, false, false},
  };
  // Held like `vornix about` holds it, so the event queue outlives each box and a quit
  // request left behind would show.
  ASSERT_TRUE(window_display_hold(false)) << window_error();
  for (const box_case_s& c : cases) {
    // Clears what the previous box left behind, since a stray event could dismiss the next box and
    // give a false result.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    box_seen_s seen;
    seen.event = c.event;
    seen.to_box = c.to_box;
    seen.then_quit = c.then_quit;
    window_box_s box = {300, 195, box_init, box_draw, box_place, &seen};
    // Returns only once the box is gone, so the fields of seen are final when the checks below
    // read them.
    ASSERT_EQ(window_box_show(box), WINDOW_BOX_SHOWN) << c.what << ": " << window_error();
    EXPECT_EQ(seen.quit_pushed, !c.dismisses) << c.what;
    EXPECT_EQ(seen.inits, 1) << c.what;
    EXPECT_EQ(seen.init_drawing, seen.frame_drawing) << c.what;
    EXPECT_NE(seen.frame_drawing, nullptr) << c.what;
    EXPECT_EQ(seen.width, 300) << c.what;
    EXPECT_EQ(seen.height, 195) << c.what;
    EXPECT_EQ(seen.places, 1) << c.what;
    // At least, not more than: a window manager may put no frame around the box, and the outer
    // size then equals the box's own.
    EXPECT_GE(seen.place.outer_w, 300) << c.what;
    EXPECT_GE(seen.place.outer_h, 195) << c.what;
    EXPECT_GT(seen.place.screen_w, 0) << c.what;
    EXPECT_GT(seen.place.screen_h, 0) << c.what;
    // A quit request that ended the box is the box's own: the caller's loop never sees it.
    SDL_PumpEvents();
    // With a null buffer the call counts the matching events and removes none.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0) << c.what;
  }
  window_display_release();
}

}  // namespace
