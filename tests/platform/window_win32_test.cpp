// The Win32 back end: the window behaviour suite's driver (messages sent or posted to the
// window as the system would), and what is Win32's own: the client area without borders,
// the minimum tracking size, the caption buttons' native actions, the owner disabled while
// the loop runs, the pen tablet, the monitor's DPI, the display check and the message box.
// Under Wine the prefix needs Decorated=N and Managed=N under HKCU\Software\Wine\X11
// Driver: Wine then shows the strip this program paints and does not wait for a window
// manager.
#include <cstring>

#include <shlobj.h>

#include "base/utf8.h"
#include "platform/win32/caption_win32.h"
#include "platform/win32/input_win32.h"
#include "platform/win32/window_win32_internal.h"
#include "support/window_testing.h"
#include "ui/draw.h"

#include "backend_driver.h"

// ---- Driver ----------------------------------------------------------------------------

// The screen point of window point (x, y), as pointer messages of the frame carry it.
static LPARAM screen_point(window_s* w, int x, int y) {
  RECT outer;
  GetWindowRect(w->native->hwnd, &outer);
  return MAKELPARAM(outer.left + x, outer.top + y);
}

// A pixel of the caption strip as painted (window coordinates, 0xAARRGGBB).
static uint32_t strip_pixel(window_s* w, int x, int y) {
  HDC dc = GetWindowDC(w->native->hwnd);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w->native->hwnd, dc);
  return 0xff000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

window_s* driver_create(int width, int height, float scale) {
  window_s* window = window_create(width, height);
  if (!window || window->scale == scale) return window;
  // As when the window is moved to a monitor of that scale: the system suggests the
  // rectangle that keeps its size in widget units.
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  const float grow = scale / window->scale;
  RECT suggested = {outer.left, outer.top,
                    outer.left + static_cast<LONG>((outer.right - outer.left) * grow),
                    outer.top + static_cast<LONG>((outer.bottom - outer.top) * grow)};
  const UINT dpi = static_cast<UINT>(scale * USER_DEFAULT_SCREEN_DPI);
  SendMessageW(window->native->hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&suggested));
  // The GL surface takes its new size with the next frame shown.
  window_frame(window);
  return window;
}

// Wine leaves the frame of a window with a caption to the window manager unless told
// otherwise, and then the strip is not part of what the window shows.
const char* driver_strip_unreadable() {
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

void driver_discard() { discard_window_events(); }

caption_region driver_hit(window_s* window, int x, int y) {
  switch (SendMessageW(window->native->hwnd, WM_NCHITTEST, 0, screen_point(window, x, y))) {
    case HTCLOSE: return CAPTION_REGION_CLOSE;
    case HTMAXBUTTON: return CAPTION_REGION_MAXIMIZE;
    case HTMINBUTTON: return CAPTION_REGION_MINIMIZE;
    case HTCAPTION: return CAPTION_REGION_CAPTION;
    case HTTOP: return CAPTION_REGION_TOP;
    case HTLEFT: return CAPTION_REGION_LEFT;
    case HTRIGHT: return CAPTION_REGION_RIGHT;
    case HTBOTTOM: return CAPTION_REGION_BOTTOM;
    case HTBOTTOMLEFT: return CAPTION_REGION_BOTTOM_LEFT;
    case HTBOTTOMRIGHT: return CAPTION_REGION_BOTTOM_RIGHT;
    case HTCLIENT: return CAPTION_REGION_CLIENT;
    default: return CAPTION_REGION_OUTSIDE;
  }
}

void driver_hold_keys(bool shift, bool ctrl, bool alt) {
  BYTE state[256];
  GetKeyboardState(state);
  auto set = [&](int key, bool down) { state[key] = down ? 0x80 : 0; };
  set(VK_SHIFT, shift);
  set(VK_LSHIFT, shift);
  set(VK_CONTROL, ctrl);
  set(VK_LCONTROL, ctrl);
  set(VK_MENU, alt);
  set(VK_LMENU, alt);
  SetKeyboardState(state);
}

// The message the system would send for the pointer event, and its parameters: a client
// message in client coordinates while the window holds the pointer or the point is in the
// client area, else a frame message with the hit test's answer and the screen point.
static void driver_message(window_s* window, driver_pointer_kind kind, int32_t button, int x, int y,
                           int32_t mods, UINT* message, WPARAM* wparam, LPARAM* lparam) {
  HWND hwnd = window->native->hwnd;
  const LRESULT hit = SendMessageW(hwnd, WM_NCHITTEST, 0, screen_point(window, x, y));
  WPARAM flags = (mods & UI_MOD_CTRL ? MK_CONTROL : 0) | (mods & UI_MOD_SHIFT ? MK_SHIFT : 0);
  const WPARAM held = button == BUTTON_RIGHT    ? MK_RBUTTON
                      : button == BUTTON_MIDDLE ? MK_MBUTTON
                                                : MK_LBUTTON;
  if (GetCapture() == hwnd || hit == HTCLIENT) {
    static const UINT downs[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT ups[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    const int b = button == BUTTON_RIGHT ? 1 : button == BUTTON_MIDDLE ? 2 : 0;
    *message = kind == DRIVER_MOVE ? WM_MOUSEMOVE : kind == DRIVER_DOWN ? downs[b] : ups[b];
    *wparam = flags | (kind == DRIVER_UP ? 0 : held);
    const int top = caption_height(window->scale);
    *lparam = MAKELPARAM(x, y - top);
    return;
  }
  *message = kind == DRIVER_MOVE   ? WM_NCMOUSEMOVE
             : kind == DRIVER_DOWN ? (button == BUTTON_LEFT ? WM_NCLBUTTONDOWN : WM_NCRBUTTONDOWN)
                                   : (button == BUTTON_LEFT ? WM_NCLBUTTONUP : WM_NCRBUTTONUP);
  *wparam = static_cast<WPARAM>(hit);
  *lparam = screen_point(window, x, y);
}

void driver_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x, int y,
                    int32_t mods) {
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  driver_hold_keys(mods & UI_MOD_SHIFT, mods & UI_MOD_CTRL, mods & UI_MOD_ALT);
  driver_message(window, kind, button, x, y, mods, &message, &wparam, &lparam);
  SendMessageW(window->native->hwnd, message, wparam, lparam);
  driver_hold_keys(false, false, false);
}

void driver_queue_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x,
                          int y) {
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  driver_message(window, kind, button, x, y, 0, &message, &wparam, &lparam);
  PostMessageW(window->native->hwnd, message, wparam, lparam);
}

void driver_leave(window_s* window) { SendMessageW(window->native->hwnd, WM_NCMOUSELEAVE, 0, 0); }

void driver_wheel(window_s* window, int x, int y, float notches) {
  // The wheel's point is on the screen.
  POINT at = {x, y - caption_height(window->scale)};
  ClientToScreen(window->native->hwnd, &at);
  const auto delta = static_cast<int16_t>(notches * WHEEL_DELTA);
  SendMessageW(window->native->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(delta)),
               MAKELPARAM(at.x, at.y));
}

HDROP driver_make_drop(const std::vector<std::string>& names, bool wide) {
  std::vector<wchar_t> wide_text;
  std::string text;
  for (const auto& n : names) {
    std::wstring w = utf8_widen(n);
    wide_text.insert(wide_text.end(), w.c_str(), w.c_str() + w.size() + 1);
    text.append(n.c_str(), n.size() + 1);
  }
  wide_text.push_back(0);
  text.push_back(0);
  size_t bytes = wide ? wide_text.size() * sizeof(wchar_t) : text.size();
  HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + bytes);
  auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
  header->pFiles = sizeof(DROPFILES);
  header->fWide = wide;
  memcpy(header + 1, wide ? static_cast<const void*>(wide_text.data()) : text.data(), bytes);
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// In the form of an older program: ANSI names.
void driver_drop(window_s* window, const std::vector<std::string>& names) {
  SendMessageW(window->native->hwnd, WM_DROPFILES,
               reinterpret_cast<WPARAM>(driver_make_drop(names, false)), 0);
}

void driver_queue_key(window_s* window, int32_t key) {
  PostMessageW(window->native->hwnd, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
}

int32_t driver_queued_key(window_s* window) {
  MSG left;
  if (!PeekMessageW(&left, window->native->hwnd, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) return 0;
  return input_key_code(left.wParam);
}

void driver_queue_quit() { PostQuitMessage(0); }

void driver_queue_close(window_s* window) { PostMessageW(window->native->hwnd, WM_CLOSE, 0, 0); }

void driver_resize(window_s* window, int width, int height) {
  SetWindowPos(window->native->hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER);
}

void driver_outer_size(window_s* window, int* width, int* height) {
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  *width = outer.right - outer.left;
  *height = outer.bottom - outer.top;
}

void driver_render(window_s* window) {
  // The system asks for the strip, as when the window is uncovered.
  RedrawWindow(window->native->hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  window_render(window);
}

// The strip painted with GDI above, the GL frame below.
uint32_t driver_pixel(window_s* window, int x, int y) {
  return y < caption_height(window->scale) ? strip_pixel(window, x, y)
                                           : driver_gl_pixel(window, x, y);
}

int32_t driver_cursor(window_s*) {
  const HCURSOR resize = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_SIZEWE));
  return GetCursor() == resize ? UI_CURSOR_RESIZE_H : UI_CURSOR_ARROW;
}

bool driver_maximized(window_s* window) { return IsZoomed(window->native->hwnd); }

bool driver_apart(window_s* a, window_s* b) {
  return a->native->gl != b->native->gl && a->native->hwnd != b->native->hwnd;
}

namespace {

// ---- What is Win32's own ---------------------------------------------------------------

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    discard_window_events();
  }
  void TearDown() override { window_destroy(window); }
  LRESULT send_frame(UINT message, WPARAM hit, int x, int y) {
    return SendMessageW(window->native->hwnd, message, hit, screen_point(window, x, y));
  }
  int s() const { return static_cast<int>(window->scale); }

  window_s* window = nullptr;
};

TEST_F(WindowTest, TheStripIsAllTheFrameThereIs) {
  RECT client;
  GetClientRect(window->native->hwnd, &client);
  EXPECT_EQ(client.right, 640 * s()) << "no side borders";
  EXPECT_EQ(client.bottom, 456 * s()) << "the strip is all the frame there is";
  EXPECT_EQ(GetWindowTextLengthW(window->native->hwnd), 0) << "the title lives in the strip only";
}

TEST_F(WindowTest, CloseGlyphReachesItsBoxsCornerWithoutSmoothing) {
  if (const char* why = driver_strip_unreadable()) FAIL() << why;
  driver_render(window);
  // GDI's one-pixel lines: the top-left pixel of the glyph's box is the glyph's colour.
  for (int d : {0, s() - 1})
    EXPECT_EQ(hex(driver_pixel(window, 612 * s() + d, 8 * s() + d)), hex(0xffcecece));
}

TEST_F(WindowTest, MinimumTrackingSizeIs600By450AtTheWindowsScale) {
  MINMAXINFO info = {};
  SendMessageW(window->native->hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 600 * s());
  EXPECT_EQ(info.ptMinTrackSize.y, 450 * s());
}

TEST_F(WindowTest, TheWindowTakesItsMonitorsDpiAndFollowsItToAnother) {
  // The display of this run: 96 dpi by default, 192 with LogPixels set so (see
  // scripts/test-windows.sh).
  HDC screen = GetDC(nullptr);
  const int system_dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(window->scale, static_cast<float>(window_dpi(window->native->hwnd)) / 96.0f);
  EXPECT_EQ(window->scale * 96.0f, static_cast<float>(system_dpi))
      << "a per-monitor aware program's window gets the monitor's dpi";
  EXPECT_EQ(window->width, 640 * s() + 1);
  // Moved to a monitor of 144 dpi, it takes the system's rectangle: the same window in widget
  // units, 1.5 pixels each.
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  RECT suggested = {outer.left, outer.top, outer.left + 960, outer.top + 720};
  SendMessageW(window->native->hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(window->scale, 1.5f);
  EXPECT_EQ(window->width, 961);
  RECT client;
  GetClientRect(window->native->hwnd, &client);
  EXPECT_EQ(client.bottom, 720 - 36) << "a strip 36 pixels high";
  EXPECT_EQ(window->caption.buttons[2][0], 960.0f - 72.0f);
  EXPECT_EQ(window->caption.buttons[2][2], 72.0f);
  int32_t w = 0, h = 0;
  window_size(window, &w, &h);
  EXPECT_EQ(w, 641) << "the drawing in widget units";
}

TEST_F(WindowTest, MaximizeButtonMaximizesAndRestoresAndMinimizeMinimizes) {
  auto click = [&](int button) {
    int x = static_cast<int>(window->caption.buttons[button][0]) + 24 * s();
    WPARAM hit = button == 0 ? HTMINBUTTON : HTMAXBUTTON;
    send_frame(WM_NCLBUTTONDOWN, hit, x, 12 * s());
    send_frame(WM_NCLBUTTONUP, hit, x, 12 * s());
  };
  click(1);
  EXPECT_TRUE(IsZoomed(window->native->hwnd));
  int zoomed_width = window->width;
  EXPECT_GT(zoomed_width, 640 * s() + 1) << "the drawing follows the maximized size";
  click(1);  // the buttons have moved with the right edge
  EXPECT_FALSE(IsZoomed(window->native->hwnd));
  EXPECT_EQ(window->width, 640 * s() + 1);
  click(0);
  EXPECT_TRUE(IsIconic(window->native->hwnd));
  EXPECT_EQ(window->width, 640 * s() + 1) << "a minimized window keeps its drawing size";
  ShowWindow(window->native->hwnd, SW_RESTORE);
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
  EXPECT_EQ(GetWindow(window->native->hwnd, GW_OWNER), parent);
  DestroyWindow(parent);
}

TEST_F(WindowTest, WithoutAPenTabletTheWindowHasNoTabletContextAndPacketsAreIgnored) {
  EXPECT_EQ(window->native->tablet, nullptr) << "no tablet on this display";
  recording_ui_s r;
  window_set_ui(window, r.ui);
  SendMessageW(window->native->hwnd, TABLET_PACKET_MESSAGE, 1, 0);
  EXPECT_TRUE(r.rec.log.empty());
  window_set_ui(window, nullptr);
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
