// Win32 input through the real window procedure: key codes and modifiers, pointer buttons in
// client coordinates, zoom and pan drags, wheel amounts, pointer capture and file drops.
#include "platform/win32/input_win32.h"

#include <cstring>

#include <shlobj.h>

#include "base/utf8.h"
#include "platform/win32/window_win32_internal.h"
#include "support/window_testing.h"

namespace {

// Sets which of Shift, Ctrl and Alt the thread's key state says are held, as real key
// presses would; posted and sent messages leave that state alone.
void hold_keys(bool shift, bool ctrl, bool alt) {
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

TEST(InputValues, KeysAreTheirVirtualKeyCodesExceptTheBrackets) {
  struct key_case_s {
    WPARAM virtual_key;
    int32_t expected;
  } cases[] = {
      {'A', 65},       {'Z', 90},      {'0', 48},       {'9', 57},         {VK_END, 35},
      {VK_HOME, 36},   {VK_LEFT, 37},  {VK_DOWN, 40},   {VK_F1, 112},      {VK_ESCAPE, 27},
      {VK_RETURN, 13}, {VK_SPACE, 32}, {VK_SHIFT, 16},  {VK_CONTROL, 17},  {VK_OEM_MINUS, 189},
      {VK_OEM_4, 91},  {VK_OEM_6, 93}, {VK_OEM_5, 220}, {VK_NUMPAD5, 101},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input_key_code(c.virtual_key), c.expected) << "virtual key " << c.virtual_key;
}

TEST(InputValues, WheelNotchIsAQuarter) {
  struct wheel_case_s {
    int16_t delta;
    float expected;
  } cases[] = {
      {120, 0.25f}, {-120, -0.25f}, {30, 0.0625f}, {360, 0.75f}, {0, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input_wheel_amount(c.delta), c.expected) << "delta " << c.delta;
}

TEST(InputValues, PointerModifiersComeFromTheMessageAndAltFromTheKeyState) {
  struct mod_case_s {
    WPARAM flags;
    bool alt_held, shift_held;
    int32_t expected;
  } cases[] = {
      {0, false, false, 0},
      {MK_SHIFT, false, false, MOD_SHIFT},
      {MK_CONTROL, false, false, MOD_CTRL},
      {MK_CONTROL | MK_SHIFT | MK_LBUTTON, false, false, MOD_CTRL | MOD_SHIFT},
      {0, true, false, MOD_ALT},
      {0, false, true, 0},  // Shift held, but the message says it was not
  };
  for (const auto& c : cases) {
    hold_keys(c.shift_held, false, c.alt_held);
    EXPECT_EQ(input_pointer_modifiers(c.flags), c.expected) << "flags " << c.flags;
  }
  hold_keys(false, false, false);
}

// ---- Through a real window -------------------------------------------------------------

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    rec = new recording_ui_s();
    window_set_ui(window, rec->ui);
    hold_keys(false, false, false);
    discard_window_events();
  }
  void TearDown() override {
    hold_keys(false, false, false);
    if (window) window_set_ui(window, nullptr);
    delete rec;
    window_destroy(window);
  }

  void key(bool down, WPARAM virtual_key) {
    SendMessageW(window->hwnd, down ? WM_KEYDOWN : WM_KEYUP, virtual_key, down ? 1 : 0xC0000001);
  }
  // Pointer messages take client coordinates, which widgets get as they are.
  void pointer(UINT message, WPARAM flags, int x, int y) {
    SendMessageW(window->hwnd, message, flags, MAKELPARAM(x, y));
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const auto& r : rec->rec.log) out.push_back(r.code);
    return out;
  }

  window_s* window = nullptr;
  recording_ui_s* rec = nullptr;
};

TEST_F(InputTest, KeysArriveWithTheirCodesAndTheModifiersHeld) {
  key(true, 'A');
  key(false, 'A');
  key(true, '7');
  key(true, VK_END);
  key(true, VK_OEM_4);
  hold_keys(true, false, false);
  key(true, VK_OEM_4);
  key(true, VK_OEM_6);
  hold_keys(false, true, false);
  key(true, 'S');
  hold_keys(false, false, false);
  const auto& log = rec->rec.log;
  struct expect_s {
    int32_t code, key, mods;
  } expected[] = {
      {UI_KEY_DOWN, 65, 0},         {UI_KEY_UP, 65, 0},          {UI_KEY_DOWN, 55, 0},
      {UI_KEY_DOWN, 35, 0},         {UI_KEY_DOWN, 91, 0},        {UI_KEY_DOWN, 91, MOD_SHIFT},
      {UI_KEY_DOWN, 93, MOD_SHIFT}, {UI_KEY_DOWN, 83, MOD_CTRL},
  };
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); i++) {
    EXPECT_EQ(log[i].code, expected[i].code) << "message " << i;
    EXPECT_EQ(log[i].key, expected[i].key) << "message " << i;
    EXPECT_EQ(log[i].mods, expected[i].mods) << "message " << i;
  }
}

TEST_F(InputTest, PlainClickReachesTheWidgetInClientCoordinatesAndCapturesThePointer) {
  pointer(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  EXPECT_EQ(GetCapture(), window->hwnd);
  pointer(WM_LBUTTONUP, 0, 101, 101);
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_UP}));
  const auto& log = rec->rec.log;
  EXPECT_EQ(log[0].x, 100.0f);
  EXPECT_EQ(log[0].y, 100.0f);
  EXPECT_EQ(log[0].key, BUTTON_LEFT);
  EXPECT_EQ(log[1].x, 101.0f);
  EXPECT_EQ(log[1].y, 101.0f);
  EXPECT_EQ(window->drag, 0);
}

TEST_F(InputTest, RightClickReachesTheWidgetWithItsButton) {
  pointer(WM_RBUTTONDOWN, MK_RBUTTON | MK_SHIFT, 30, 40);
  pointer(WM_RBUTTONUP, MK_SHIFT, 30, 40);
  ASSERT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_UP}));
  EXPECT_EQ(rec->rec.log[0].key, BUTTON_RIGHT);
  EXPECT_EQ(rec->rec.log[0].mods, MOD_SHIFT);
  EXPECT_EQ(rec->rec.log[1].key, BUTTON_RIGHT);
}

TEST_F(InputTest, CtrlDragZoomsByHorizontalDistanceAnchoredAtThePreviousPosition) {
  pointer(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 100, 100);
  EXPECT_EQ(window->drag, 1);
  EXPECT_EQ(GetCapture(), window->hwnd) << "a press that only starts a drag captures too";
  pointer(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 107, 100);
  pointer(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 100, 100);
  pointer(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, 100, 136);  // vertical only: no zoom
  pointer(WM_LBUTTONUP, MK_CONTROL, 100, 136);

  EXPECT_EQ(codes(), (std::vector<int32_t>{UI_MOVE, UI_WHEEL, UI_MOVE, UI_WHEEL, UI_MOVE, UI_UP}));
  auto wheels = rec->rec.of(UI_WHEEL);
  ASSERT_EQ(wheels.size(), 2u);
  EXPECT_FLOAT_EQ(wheels[0].a, 0.07f);
  EXPECT_EQ(wheels[0].x, 100.0f);
  EXPECT_EQ(wheels[0].y, 100.0f);
  EXPECT_FLOAT_EQ(wheels[1].a, -0.07f);
  EXPECT_EQ(wheels[1].x, 107.0f);
  EXPECT_EQ(wheels[1].y, 100.0f);
  auto ups = rec->rec.of(UI_UP);
  EXPECT_EQ(ups[0].key, BUTTON_LEFT);
  EXPECT_EQ(ups[0].mods, MOD_CTRL);  // released with Ctrl still held
  EXPECT_EQ(window->drag, 0);
}

TEST_F(InputTest, CtrlRightAndCtrlMiddleDragsZoomToo) {
  struct drag_case_s {
    UINT down, up;
    WPARAM held;
  } cases[] = {{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON},
               {WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON}};
  for (const auto& c : cases) {
    rec->rec.log.clear();
    pointer(c.down, c.held | MK_CONTROL, 200, 200);
    pointer(WM_MOUSEMOVE, c.held | MK_CONTROL, 250, 200);
    pointer(c.up, MK_CONTROL, 250, 200);
    EXPECT_EQ(codes(), (std::vector<int32_t>{UI_MOVE, UI_WHEEL, UI_UP})) << "message " << c.down;
    auto wheels = rec->rec.of(UI_WHEEL);
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_FLOAT_EQ(wheels[0].a, 0.5f);
  }
}

TEST_F(InputTest, MiddleDragPansByTheMovementSinceTheLastMove) {
  pointer(WM_MBUTTONDOWN, MK_MBUTTON, 200, 200);
  EXPECT_EQ(window->drag, 2);
  pointer(WM_MOUSEMOVE, MK_MBUTTON, 205, 206);
  pointer(WM_MOUSEMOVE, MK_MBUTTON, 195, 206);
  pointer(WM_MBUTTONUP, 0, 195, 206);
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

TEST_F(InputTest, WheelNotchesSendAQuarterEachAtTheClientPoint) {
  struct wheel_case_s {
    int16_t delta;
    float expected;
  } cases[] = {{120, 0.25f}, {-120, -0.25f}, {30, 0.0625f}};
  for (const auto& c : cases) {
    rec->rec.log.clear();
    POINT at = {50, 50};
    ClientToScreen(window->hwnd, &at);
    SendMessageW(window->hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(c.delta)),
                 MAKELPARAM(at.x, at.y));
    auto wheels = rec->rec.of(UI_WHEEL);
    ASSERT_EQ(wheels.size(), 1u) << "delta " << c.delta;
    EXPECT_EQ(wheels[0].a, c.expected) << "delta " << c.delta;
    EXPECT_EQ(wheels[0].x, 50.0f);
    EXPECT_EQ(wheels[0].y, 50.0f);
  }
}

TEST_F(InputTest, CapturedPointerKeepsReachingTheWidgetOutsideTheClientArea) {
  pointer(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  pointer(WM_MOUSEMOVE, MK_LBUTTON, -20, -64);  // above and left of the window
  pointer(WM_MOUSEMOVE, MK_LBUTTON, 300, -14);  // over the caption strip
  pointer(WM_LBUTTONUP, 0, -20, -64);
  EXPECT_EQ(codes(), (std::vector<int32_t>{UI_DOWN, UI_MOVE, UI_MOVE, UI_UP}));
  const auto& log = rec->rec.log;
  EXPECT_EQ(log[1].x, -20.0f);
  EXPECT_EQ(log[1].y, -64.0f);
  EXPECT_EQ(log[2].y, -14.0f);
  EXPECT_EQ(log[3].x, -20.0f);
  EXPECT_EQ(window->hover, WINDOW_NO_BUTTON);
}

TEST_F(InputTest, CaptionStripPointerMessagesNeverReachTheWidgets) {
  auto frame = [&](UINT message, WPARAM hit, int x, int y) {
    RECT outer;
    GetWindowRect(window->hwnd, &outer);
    SendMessageW(window->hwnd, message, hit, MAKELPARAM(outer.left + x, outer.top + y));
  };
  frame(WM_NCMOUSEMOVE, HTCAPTION, 300, 10);
  frame(WM_NCMOUSEMOVE, HTCLOSE, 600, 12);
  frame(WM_NCLBUTTONDOWN, HTMINBUTTON, 520, 12);
  frame(WM_NCLBUTTONUP, HTCAPTION, 300, 12);
  EXPECT_TRUE(rec->rec.log.empty()) << rec->rec.log.size() << " widget messages";
}

// A drop as the shell hands it over: a DROPFILES header followed by the names, each ended
// by a zero and the list by a second one; wide names (the shell's own form) or ANSI ones (an
// older program's).
HDROP make_drop(const std::vector<std::string>& names, bool wide = false) {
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

TEST_F(InputTest, DropOfThreeFilesIsOneCallInOrder) {
  struct drops_s {
    int calls = 0;
    std::vector<std::string> names;
  } drops;
  window_set_drop(
      window,
      [](void* user, int count, char** names) {
        auto* d = static_cast<drops_s*>(user);
        d->calls++;
        for (int i = 0; i < count; i++) d->names.emplace_back(names[i]);
      },
      &drops);
  const std::vector<std::string> names = {"C:\\pictures\\one.png", "C:\\pictures\\two words.jpg",
                                          "D:\\three.png"};
  SendMessageW(window->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(names)), 0);
  EXPECT_EQ(drops.calls, 1);
  EXPECT_EQ(drops.names, names);

  // Without a callback a drop is gathered and given back.
  window_set_drop(window, nullptr, nullptr);
  SendMessageW(window->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop({"C:\\four.png"})),
               0);
  EXPECT_EQ(drops.calls, 1);
}

TEST_F(InputTest, DroppedNamesOfAnyScriptAndLengthArriveAsUtf8) {
  std::vector<std::string> got;
  window_set_drop(
      window,
      [](void* user, int count, char** names) {
        for (int i = 0; i < count; i++)
          static_cast<std::vector<std::string>*>(user)->emplace_back(names[i]);
      },
      &got);
  const std::vector<std::string> names = {
      "C:\\pictures\\\xE7\x8C\xAB.png",                // 猫
      "C:\\pictures\\\xF0\x9F\x90\x88 cat.jpg",        // 🐈
      "C:\\pictures\\\xC3\xA9t\xC3\xA9 \xC3\x9F.png",  // été ß
      "C:\\" + std::string(300, 'd') + "\\long.png",
  };
  SendMessageW(window->hwnd, WM_DROPFILES, reinterpret_cast<WPARAM>(make_drop(names, true)), 0);
  EXPECT_EQ(got, names);
}

TEST_F(InputTest, PostedMessagesGoThroughTheLoopToo) {
  PostMessageW(window->hwnd, WM_KEYDOWN, VK_END, 1);
  PostMessageW(window->hwnd, WM_KEYDOWN, '1', 1);
  window_end(window, 4);
  window_set_draw(
      window, [](void*, draw_s*, int, int, float) {}, nullptr);
  EXPECT_EQ(window_run_modal(window, nullptr), 4);
  auto keys = rec->rec.of(UI_KEY_DOWN);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].key, 35);
  EXPECT_EQ(keys[1].key, 49);
}

}  // namespace
