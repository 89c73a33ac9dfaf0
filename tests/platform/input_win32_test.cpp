// Win32 input through the real window procedure: key codes and modifiers, wheel amounts,
// pointer capture and dropped names in any script. What input does in the window, the same
// on every back end, is window_behaviour_test.cpp's.
#include "platform/win32/input_win32.h"

#include <cstring>

#include <shlobj.h>

#include "base/utf8.h"
#include "platform/win32/window_win32_internal.h"
#include "support/window_testing.h"

#include "backend_driver.h"

namespace {

// The system's codes pass through unchanged but for two: VK_OEM_4 (219) becomes 91 and VK_OEM_6
// (221) becomes 93, the ASCII brackets. VK_OEM_5 (220) lies between them and must stay as it is,
// so a rule for the whole range would be wrong.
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

// A notch is a delta of 120, so the amount is delta / 120 × 0.25: 30 gives 0.0625 and 360 gives
// 0.75. The sign is kept and 0 stays 0.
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

// A pointer message's flags hold Shift and Ctrl as they were when it was made, but have no bit for
// Alt, which must be looked up in the thread's key state. Button flags such as MK_LBUTTON add
// nothing.
TEST(InputValues, PointerModifiersComeFromTheMessageAndAltFromTheKeyState) {
  struct mod_case_s {
    WPARAM flags;
    bool alt_held, shift_held;
    int32_t expected;
  } cases[] = {
      {0, false, false, 0},
      {MK_SHIFT, false, false, UI_MOD_SHIFT},
      {MK_CONTROL, false, false, UI_MOD_CTRL},
      {MK_CONTROL | MK_SHIFT | MK_LBUTTON, false, false, UI_MOD_CTRL | UI_MOD_SHIFT},
      {0, true, false, UI_MOD_ALT},
      {0, false, true, 0},  // Shift held, but the message says it was not
  };
  for (const auto& c : cases) {
    // The driver takes Shift, Ctrl, Alt in that order, while the rows list Alt before Shift.
    driver_hold_keys(c.shift_held, false, c.alt_held);
    EXPECT_EQ(input_pointer_modifiers(c.flags), c.expected) << "flags " << c.flags;
  }
  // The key state is the thread's and outlasts the test, so the keys are let go again.
  driver_hold_keys(false, false, false);
}

// ---- Through a real window -------------------------------------------------------------

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    rec = new recording_ui_s();
    window_set_ui(window, rec->ui);
    driver_hold_keys(false, false, false);
    discard_window_events();
  }
  // The UI is detached before its recorder is deleted, so the window does not keep a pointer to
  // freed memory while it is being destroyed.
  void TearDown() override {
    driver_hold_keys(false, false, false);
    if (window) window_set_ui(window, nullptr);
    delete rec;
    window_destroy(window);
  }

  // SendMessageW runs the window procedure before it returns, so the log can be read straight
  // after. The last argument follows the key messages' layout: a repeat count of 1, with the
  // previous-state and transition bits set as well for a release.
  void key(bool down, WPARAM virtual_key) {
    SendMessageW(window->native->hwnd, down ? WM_KEYDOWN : WM_KEYUP, virtual_key,
                 down ? 1 : 0xC0000001);
  }
  // Pointer messages take client coordinates, which widgets get as they are.
  void pointer(UINT message, WPARAM flags, int x, int y) {
    SendMessageW(window->native->hwnd, message, flags, MAKELPARAM(x, y));
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const auto& r : rec->rec.log) out.push_back(r.code);
    return out;
  }

  window_s* window = nullptr;
  recording_ui_s* rec = nullptr;
};

// Key messages carry no modifiers, so driver_hold_keys has to come before the key it should
// affect, and its effect lasts until the next call. Both brackets are pressed under the same held
// Shift.
TEST_F(InputTest, KeysArriveWithTheirCodesAndTheModifiersHeld) {
  key(true, 'A');
  key(false, 'A');
  key(true, '7');
  key(true, VK_END);
  key(true, VK_OEM_4);
  driver_hold_keys(true, false, false);
  key(true, VK_OEM_4);
  key(true, VK_OEM_6);
  driver_hold_keys(false, true, false);
  key(true, 'S');
  driver_hold_keys(false, false, false);
  const auto& log = rec->rec.log;
  struct expect_s {
    int32_t code, key, mods;
  } expected[] = {
      {UI_KEY_DOWN, 65, 0},
      {UI_KEY_UP, 65, 0},
      {UI_KEY_DOWN, 55, 0},
      {UI_KEY_DOWN, 35, 0},
      {UI_KEY_DOWN, 91, 0},
      {UI_KEY_DOWN, 91, UI_MOD_SHIFT},
      {UI_KEY_DOWN, 93, UI_MOD_SHIFT},
      {UI_KEY_DOWN, 83, UI_MOD_CTRL},
  };
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); i++) {
    EXPECT_EQ(log[i].code, expected[i].code) << "message " << i;
    EXPECT_EQ(log[i].key, expected[i].key) << "message " << i;
    EXPECT_EQ(log[i].mods, expected[i].mods) << "message " << i;
  }
}

// Capture is what keeps moves and the release coming once the pointer is outside the window. The
// second press holds Ctrl and starts a zoom drag (drag is 1) instead of a widget press, a separate
// path that has to capture and release just the same.
TEST_F(InputTest, EveryPressCapturesThePointerAndItsReleaseGivesItBack) {
  pointer(WM_LBUTTONDOWN, MK_LBUTTON, 100, 100);
  EXPECT_EQ(GetCapture(), window->native->hwnd);
  pointer(WM_LBUTTONUP, 0, 101, 101);
  EXPECT_EQ(GetCapture(), nullptr);
  pointer(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, 100, 100);
  EXPECT_EQ(window->drag, 1);
  EXPECT_EQ(GetCapture(), window->native->hwnd) << "a press that only starts a drag captures too";
  pointer(WM_LBUTTONUP, MK_CONTROL, 100, 100);
  EXPECT_EQ(GetCapture(), nullptr);
}

// The last name is over 300 characters, longer than MAX_PATH (260), so a fixed buffer of that size
// would cut it. The others need two, three and four UTF-8 bytes for a character.
TEST_F(InputTest, DroppedNamesOfAnyScriptAndLengthArriveAsUtf8) {
  std::vector<std::string> got;
  window_set_drop(
      window,
      [](void* user, int count, char** names) {
        // Copies the names into strings, so the test does not depend on how long the window keeps
        // them.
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
  SendMessageW(window->native->hwnd, WM_DROPFILES,
               reinterpret_cast<WPARAM>(driver_make_drop(names, true)), 0);
  // Compares whole lists: a lost, cut or reordered name fails.
  EXPECT_EQ(got, names);
}

}  // namespace
