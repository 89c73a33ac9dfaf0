// The Win32 window: drawing size, minimum size, the caption strip's colours, buttons and hit
// regions, title, and the modal loop's end, quit and close paths; the display check and the
// message box. Messages are sent or posted to the window as the system would. Under Wine the
// prefix needs Decorated=N and Managed=N under HKCU\Software\Wine\X11 Driver: Wine then
// shows the strip this program paints and does not wait for a window manager.
#include <cstring>

#include "platform/win32/caption_win32.h"
#include "platform/win32/window_win32_internal.h"
#include "support/window_testing.h"
#include "ui/draw.h"

namespace {

// Draw callback state: clears to the background like every frame of the program, counts
// frames and ends the loop after a given number of them.
struct frames_s {
  window_s* window = nullptr;
  int count = 0;
  int end_after = -1;
  int32_t end_code = 0;
  int width = 0, height = 0;
  float ratio = 0;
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
  if (++f->count == f->end_after) window_end(f->window, f->end_code);
}

// The screen point of window point (x, y), as pointer messages of the frame carry it.
LPARAM screen_point(window_s* w, int x, int y) {
  RECT outer;
  GetWindowRect(w->hwnd, &outer);
  return MAKELPARAM(outer.left + x, outer.top + y);
}

// A pixel of the caption strip as painted (window coordinates, 0xAARRGGBB).
uint32_t strip_pixel(window_s* w, int x, int y) {
  HDC dc = GetWindowDC(w->hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w->hwnd, dc);
  return 0xff000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Why the strip cannot be read back here, or null. Wine leaves the frame of a window with a
// caption to the window manager unless told otherwise, and then the strip is not part of
// what the window shows.
const char* strip_unreadable() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return nullptr;
  wchar_t value[8] = L"";
  DWORD size = sizeof value;
  bool decorated = RegGetValueW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", L"Decorated",
                                RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS ||
                   wcschr(L"yYtT1", value[0]);
  if (!decorated) return nullptr;
  return "Wine leaves this window's frame to a window manager, so the caption strip is not "
         "drawn into the window: set Decorated=N (and Managed=N, which also saves a wait of "
         "2 s for every window closed) under HKCU\\Software\\Wine\\X11 Driver in the Wine "
         "prefix, e.g. wine reg add 'HKCU\\Software\\Wine\\X11 Driver' /v Decorated /d N /f";
}

// A pixel of the window as shown: the strip painted with GDI above, the GL frame below.
uint32_t shown_pixel(window_s* w, int x, int y) {
  return y < WINDOW_CAPTION_HEIGHT ? strip_pixel(w, x, y) : window_pixel(w, x, y);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    frames.window = window;
    window_set_draw(window, frames_draw, &frames);
    // Start from a quiet queue: what the tests post is what the loop sees.
    discard_window_events();
  }
  void TearDown() override { window_destroy(window); }

  // Runs the modal loop, ended with end_code after end_after frames unless it ends sooner.
  int32_t run_ending_after(int end_after, int32_t end_code) {
    frames.end_after = end_after;
    frames.end_code = end_code;
    return window_run_modal(window, nullptr);
  }
  // A pointer message of the frame at window point (x, y), as the system sends it.
  LRESULT send_frame(UINT message, WPARAM hit, int x, int y) {
    return SendMessageW(window->hwnd, message, hit, screen_point(window, x, y));
  }
  void post_frame(UINT message, WPARAM hit, int x, int y) {
    PostMessageW(window->hwnd, message, hit, screen_point(window, x, y));
  }
  void post_key(WPARAM virtual_key) { PostMessageW(window->hwnd, WM_KEYDOWN, virtual_key, 1); }

  window_s* window = nullptr;
  frames_s frames;
};

TEST_F(WindowTest, DrawSizeIsOuterWidthPlusOneByClientHeightPlusOneFromTheFirstFrame) {
  EXPECT_EQ(window->width, 641);
  EXPECT_EQ(window->height, 457);
  RECT client;
  GetClientRect(window->hwnd, &client);
  EXPECT_EQ(client.right, 640) << "no side borders";
  EXPECT_EQ(client.bottom, 456) << "the strip is all the frame there is";
  EXPECT_EQ(run_ending_after(1, 5), 5);
  ASSERT_EQ(frames.sizes.size(), 1u);
  EXPECT_EQ(frames.sizes[0], std::make_pair(641, 457));
  EXPECT_EQ(frames.ratio, 1.0f);
}

TEST_F(WindowTest, ClassAndStylesAreTheProgramsOwn) {
  wchar_t name[32] = L"";
  GetClassNameW(window->hwnd, name, 32);
  EXPECT_STREQ(name, L"brindlowwin");
  EXPECT_EQ(GetClassLongPtrW(window->hwnd, GCL_STYLE), 0x2Bu);
  EXPECT_EQ(GetWindowLongW(window->hwnd, GWL_STYLE) & WS_OVERLAPPEDWINDOW,
            static_cast<LONG>(WS_OVERLAPPEDWINDOW));
  EXPECT_EQ(GetWindowLongW(window->hwnd, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, WS_EX_ACCEPTFILES)
      << "files can be dropped on it";
  EXPECT_EQ(GetWindowTextLengthW(window->hwnd), 0) << "the title lives in the strip only";
}

TEST_F(WindowTest, ResizingFollowsTheOuterSizeAndStopsAtTheMinimum) {
  struct size_case_s {
    int w, h;            // asked
    int draw_w, draw_h;  // expected drawing size
  } cases[] = {{700, 520, 701, 497}, {300, 200, 601, 427}};
  for (const auto& c : cases) {
    SetWindowPos(window->hwnd, nullptr, 0, 0, c.w, c.h, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(window->width, c.draw_w) << "asked " << c.w << " x " << c.h;
    EXPECT_EQ(window->height, c.draw_h) << "asked " << c.w << " x " << c.h;
    frames.count = 0;
    run_ending_after(1, 0);
    EXPECT_EQ(frames.width, c.draw_w);
    EXPECT_EQ(frames.height, c.draw_h);
  }
}

TEST_F(WindowTest, MinimumTrackingSizeIs600By450) {
  MINMAXINFO info = {};
  SendMessageW(window->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 600);
  EXPECT_EQ(info.ptMinTrackSize.y, 450);
}

TEST_F(WindowTest, CaptionButtonsAreThreeSquaresOfTheStripAtTheRightEdge) {
  const float expected[3][4] = {{496, 0, 48, 24}, {544, 0, 48, 24}, {592, 0, 48, 24}};
  for (int i = 0; i < 3; i++)
    for (int k = 0; k < 4; k++)
      EXPECT_EQ(window->buttons[i][k], expected[i][k]) << "button " << i << " field " << k;
  EXPECT_EQ(window->hover, WINDOW_NO_BUTTON);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

TEST_F(WindowTest, HitRegionsOfTheFrame) {
  struct hit_case_s {
    int x, y;
    LRESULT expected;
    const char* what;
  } cases[] = {
      {616, 12, HTCLOSE, "close button"},
      {568, 12, HTMAXBUTTON, "maximize button"},
      {520, 2, HTMINBUTTON, "minimize button, even on the top edge"},
      {495, 2, HTTOP, "top edge left of the buttons"},
      {300, 4, HTTOP, "top edge"},
      {300, 5, HTCAPTION, "caption"},
      {300, 28, HTCAPTION, "caption reaches 5 pixels below the strip"},
      {300, 29, HTCLIENT, "client"},
      {635, 475, HTBOTTOMRIGHT, "bottom-right corner"},
      {4, 475, HTBOTTOMLEFT, "bottom-left corner"},
      {300, 475, HTBOTTOM, "bottom edge"},
      {635, 200, HTRIGHT, "right edge"},
      {4, 200, HTLEFT, "left edge"},
      {5, 200, HTCLIENT, "client next to the left edge"},
      {634, 474, HTCLIENT, "client next to the bottom-right corner"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(send_frame(WM_NCHITTEST, 0, c.x, c.y), c.expected)
        << c.what << " at (" << c.x << ", " << c.y << ")";
}

TEST_F(WindowTest, FrameShowsBackgroundUnderTheCaptionStrip) {
  if (const char* why = strip_unreadable()) FAIL() << why;
  // The system asks for the strip, as when the window is uncovered.
  RedrawWindow(window->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  window_render(window);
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
      {612, 8, 0xffcecece, "close glyph's top-left"},
      {615, 11, 0xffcecece, "close glyph's diagonal"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(shown_pixel(window, c.x, c.y)), hex(c.expected))
        << c.what << " at (" << c.x << ", " << c.y << ")";
}

TEST_F(WindowTest, CaptionButtonsShowHoverAndPressedStates) {
  if (const char* why = strip_unreadable()) FAIL() << why;
  struct state_case_s {
    UINT message;
    WPARAM hit;
    int x;
    int32_t hover, pressed;
    uint32_t close_face, maximize_face;
    const char* what;
  } steps[] = {
      {WM_NCMOUSEMOVE, HTCLOSE, 600, 2, 3, 0xff393939, 0xff404040, "hover on close"},
      {WM_NCLBUTTONDOWN, HTCLOSE, 600, 2, 2, 0xfff89b18, 0xff404040, "pressed on close"},
      {WM_NCMOUSEMOVE, HTMAXBUTTON, 550, 1, 2, 0xff404040, 0xff393939,
       "pressed on close, pointer on maximize"},
      {WM_NCLBUTTONUP, HTMAXBUTTON, 550, 1, 3, 0xff404040, 0xff393939,
       "released on maximize: no action"},
      {WM_NCMOUSELEAVE, 0, 0, 3, 3, 0xff404040, 0xff404040, "pointer off the strip"},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(send_frame(s.message, s.hit, s.x, 12), 0) << s.what;
    EXPECT_EQ(window->hover, s.hover) << s.what;
    EXPECT_EQ(window->pressed, s.pressed) << s.what;
    EXPECT_EQ(hex(strip_pixel(window, 600, 3)), hex(s.close_face)) << s.what;
    EXPECT_EQ(hex(strip_pixel(window, 550, 3)), hex(s.maximize_face)) << s.what;
  }
  EXPECT_FALSE(IsZoomed(window->hwnd));
}

// Whether any pixel of the title's place differs from the strip.
bool title_drawn(window_s* window) {
  for (int y = 4; y < 22; y++)
    for (int x = 10; x < 80; x++)
      if (strip_pixel(window, x, y) != 0xff404040) return true;
  return false;
}

TEST_F(WindowTest, TitleIsDrawnInTheStripAndCutAt127Characters) {
  if (const char* why = strip_unreadable()) FAIL() << why;
  window_set_title(window, "vornix");
  EXPECT_STREQ(window->title, "vornix");
  EXPECT_TRUE(title_drawn(window));

  std::string long_title(200, 'a');
  window_set_title(window, long_title.c_str());
  EXPECT_EQ(std::strlen(window->title), 127u);
  EXPECT_EQ(std::string(window->title), long_title.substr(0, 127));

  // A character whose bytes straddle the cut is left out whole.
  std::string straddling = std::string(126, 'b') + "\xc3\xa9" + "cd";
  window_set_title(window, straddling.c_str());
  EXPECT_EQ(std::string(window->title), std::string(126, 'b'));

  window_set_title(window, "");
  EXPECT_FALSE(title_drawn(window));
}

TEST_F(WindowTest, EndMessageLeavesAtOnceWithItsCodeWithoutLaterMessagesOrAnotherFrame) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  post_key('A');
  window_end(window, 1);
  post_key('B');
  EXPECT_EQ(window_run_modal(window, nullptr), 1);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'A');
  // The later message is still waiting, untouched.
  MSG left;
  ASSERT_TRUE(PeekMessageW(&left, window->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE));
  EXPECT_EQ(left.wParam, static_cast<WPARAM>('B'));
  window_set_ui(window, nullptr);
}

TEST_F(WindowTest, EndMessageIsPrivateAndCarriesTheCodeInItsFirstParameter) {
  PostMessageW(window->hwnd, WM_APP + 0x13A, static_cast<WPARAM>(-7), 0);
  EXPECT_EQ(run_ending_after(50, 99), -7);
  // Without a window: the loop of the windows' thread ends all the same.
  window_end(nullptr, 12);
  EXPECT_EQ(run_ending_after(50, 99), 12);
  EXPECT_EQ(frames.count, 0);
}

TEST_F(WindowTest, EndAfterFramesReturnsItsCodeAfterExactlyThoseFrames) {
  EXPECT_EQ(run_ending_after(3, 77), 77);
  EXPECT_EQ(frames.count, 3);
}

TEST_F(WindowTest, QuitEndsWithZeroAfterTheRestOfTheQueue) {
  recording_ui_s r;
  window_set_ui(window, r.ui);
  PostQuitMessage(0);
  post_key('B');
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(frames.count, 0);
  auto keys = r.rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].key, 'B');
  window_set_ui(window, nullptr);
}

TEST_F(WindowTest, CloseRequestEndsWithZeroAndKeepsTheWindow) {
  PostMessageW(window->hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_TRUE(IsWindow(window->hwnd));
}

TEST_F(WindowTest, ClickOnTheCloseGlyphEndsTheLoopWithZero) {
  post_frame(WM_NCMOUSEMOVE, HTCLOSE, 616, 12);
  post_frame(WM_NCLBUTTONDOWN, HTCLOSE, 616, 12);
  post_frame(WM_NCLBUTTONUP, HTCLOSE, 616, 12);
  EXPECT_EQ(run_ending_after(50, 99), 0);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

TEST_F(WindowTest, PressOnCloseReleasedElsewhereOnTheStripDoesNothing) {
  post_frame(WM_NCLBUTTONDOWN, HTCLOSE, 616, 12);
  post_frame(WM_NCMOUSEMOVE, HTCAPTION, 300, 12);
  post_frame(WM_NCLBUTTONUP, HTCAPTION, 300, 12);
  EXPECT_EQ(run_ending_after(5, 99), 99);
  EXPECT_EQ(window->pressed, WINDOW_NO_BUTTON);
}

TEST_F(WindowTest, MaximizeButtonMaximizesAndRestoresAndMinimizeMinimizes) {
  auto click = [&](int button) {
    int x = static_cast<int>(window->buttons[button][0]) + 24;
    WPARAM hit = button == 0 ? HTMINBUTTON : HTMAXBUTTON;
    send_frame(WM_NCLBUTTONDOWN, hit, x, 12);
    send_frame(WM_NCLBUTTONUP, hit, x, 12);
  };
  click(1);
  EXPECT_TRUE(IsZoomed(window->hwnd));
  int zoomed_width = window->width;
  EXPECT_GT(zoomed_width, 641) << "the drawing follows the maximized size";
  click(1);  // the buttons have moved with the right edge
  EXPECT_FALSE(IsZoomed(window->hwnd));
  EXPECT_EQ(window->width, 641);
  click(0);
  EXPECT_TRUE(IsIconic(window->hwnd));
  EXPECT_EQ(window->width, 641) << "a minimized window keeps its drawing size";
  ShowWindow(window->hwnd, SW_RESTORE);
}

TEST_F(WindowTest, ParentIsDisabledWhileTheLoopRunsAndOwnsTheWindow) {
  HWND parent = CreateWindowExW(0, L"STATIC", L"host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(parent, nullptr);
  struct seen_s {
    HWND parent;
    bool parent_enabled = true;
  } seen{parent};
  window_set_draw(
      window,
      [](void* user, draw_s*, int, int, float) {
        auto* s = static_cast<seen_s*>(user);
        s->parent_enabled = IsWindowEnabled(s->parent);
        window_end(nullptr, 3);
      },
      &seen);
  EXPECT_EQ(window_run_modal(window, parent), 3);
  EXPECT_FALSE(seen.parent_enabled) << "the host took input while the loop ran";
  EXPECT_TRUE(IsWindowEnabled(parent)) << "the host stays disabled after the loop";
  EXPECT_EQ(GetWindow(window->hwnd, GW_OWNER), parent);
  DestroyWindow(parent);
}

TEST_F(WindowTest, InitRunsOnceAtOnceWithTheDrawingContext) {
  struct seen_s {
    int calls = 0;
    draw_s* drawing = nullptr;
  } seen;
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

TEST_F(WindowTest, WithoutAPenTabletTheWindowHasNoTabletContextAndPacketsAreIgnored) {
  EXPECT_EQ(window->tablet, nullptr) << "no tablet on this display";
  recording_ui_s r;
  window_set_ui(window, r.ui);
  SendMessageW(window->hwnd, TABLET_PACKET_MESSAGE, 1, 0);
  EXPECT_TRUE(r.rec.log.empty());
  window_set_ui(window, nullptr);
}

TEST(WindowSecond, SecondWindowGetsItsOwnContextAndDrawingContext) {
  window_s* a = window_create(640, 480);
  ASSERT_NE(a, nullptr) << window_error();
  window_s* b = window_create(600, 450);
  ASSERT_NE(b, nullptr) << window_error();
  EXPECT_NE(a->gl, b->gl);
  EXPECT_NE(a->drawing, b->drawing);
  EXPECT_NE(a->hwnd, b->hwnd);
  EXPECT_EQ(b->width, 601);
  EXPECT_EQ(b->height, 427);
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

// ---- Display check ---------------------------------------------------------------------

TEST(WindowDisplay, HoldSucceedsAndChecksForAGlContextWhenAsked) {
  for (bool check_gl : {false, true}) {
    ASSERT_TRUE(window_display_hold(check_gl)) << window_error();
    EXPECT_EQ(window_error(), nullptr);
    window_display_release();
  }
}

// ---- Message box -----------------------------------------------------------------------

// What the box's callbacks saw. The first frame posts the message under test; a later frame,
// which only comes when that message did not dismiss the box, posts a quit request instead.
struct box_seen_s {
  UINT message = 0;
  WPARAM wparam = 0;
  HWND other = nullptr;  // where the message goes when not to the box; null: the box
  bool quit = false;     // a quit request instead of a message
  int inits = 0;
  int frames = 0;
  bool quit_pushed = false;
  draw_s* init_drawing = nullptr;
  draw_s* frame_drawing = nullptr;
  int width = 0, height = 0;
  int places = 0;
  window_place_s place{};
  HWND box = nullptr;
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
    seen->box = WindowFromDC(wglGetCurrentDC());
    if (seen->quit)
      PostQuitMessage(0);
    else
      PostMessageW(seen->other ? seen->other : seen->box, seen->message, seen->wparam,
                   MAKELPARAM(20, 20));
  } else if (!seen->quit_pushed) {
    seen->quit_pushed = true;
    PostQuitMessage(0);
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
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  struct box_case_s {
    const char* what;
    UINT message;
    WPARAM wparam;
    bool to_other;
    bool quit;
    bool dismisses;
  } cases[] = {
      {"Enter", WM_KEYDOWN, VK_RETURN, false, false, true},
      {"Escape", WM_KEYDOWN, VK_ESCAPE, false, false, true},
      {"left press", WM_LBUTTONDOWN, MK_LBUTTON, false, false, true},
      {"close request", WM_CLOSE, 0, false, false, true},
      {"quit request", 0, 0, false, true, true},
      {"right press", WM_RBUTTONDOWN, MK_RBUTTON, false, false, false},
      {"a letter", WM_KEYDOWN, 'A', false, false, false},
      {"Enter for another window", WM_KEYDOWN, VK_RETURN, true, false, false},
      {"left press on another window", WM_LBUTTONDOWN, MK_LBUTTON, true, false, false},
  };
  for (const box_case_s& c : cases) {
    discard_window_events();
    box_seen_s seen;
    seen.message = c.message;
    seen.wparam = c.wparam;
    seen.other = c.to_other ? other : nullptr;
    seen.quit = c.quit;
    window_box_s box = {300, 195, box_init, box_draw, box_place, &seen};
    ASSERT_EQ(window_box_show(box), WINDOW_BOX_SHOWN) << c.what << ": " << window_error();
    EXPECT_EQ(seen.quit_pushed, !c.dismisses) << c.what;
    EXPECT_EQ(seen.inits, 1) << c.what;
    EXPECT_EQ(seen.init_drawing, seen.frame_drawing) << c.what;
    EXPECT_NE(seen.frame_drawing, nullptr) << c.what;
    EXPECT_EQ(seen.width, 300) << c.what;
    EXPECT_EQ(seen.height, 195) << c.what;
    EXPECT_EQ(seen.places, 1) << c.what;
    EXPECT_GT(seen.place.outer_w, 300) << c.what << ": the system's frame is around it";
    EXPECT_GT(seen.place.outer_h, 195) << c.what;
    EXPECT_GT(seen.place.caption, 0) << c.what;
    EXPECT_GT(seen.place.screen_w, 0) << c.what;
    EXPECT_GT(seen.place.screen_h, 0) << c.what;
    EXPECT_FALSE(IsWindow(seen.box)) << c.what << ": the box is gone";
    // A quit request that ended the box is the box's own: the caller's loop never sees it.
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << c.what;
  }
  DestroyWindow(other);
}

}  // namespace
