// SDL input through the real translation: key codes, modifiers, buttons and wheel amounts,
// and a drop that SDL hands over name by name. What input does in the window, the same on
// every back end, is window_behaviour_test.cpp's.
#include "platform/sdl/input_sdl.h"

#include <cmath>

#include "platform/sdl/window_sdl_internal.h"
#include "support/window_testing.h"

#include "backend_driver.h"

namespace {

// SDL's letter codes are lower-case ASCII, so SDLK_a (97) has to become 65. Left and right
// modifier keys share one code, the keypad digits keep codes apart from the top row's (96 for 0,
// not 48), and the brackets stay at their ASCII values 91 and 93. 0 means that the key has no
// code.
TEST(InputValues, KeysBecomeTheVirtualKeyCodesWidgetsCompare) {
  struct key_case_s {
    SDL_Keycode sdl;
    int32_t expected;
  } cases[] = {
      {SDLK_a, 65},        {SDLK_s, 83},           {SDLK_z, 90},
      {SDLK_0, 48},        {SDLK_1, 49},           {SDLK_9, 57},
      {SDLK_END, 35},      {SDLK_HOME, 36},        {SDLK_LEFT, 37},
      {SDLK_UP, 38},       {SDLK_RIGHT, 39},       {SDLK_DOWN, 40},
      {SDLK_F1, 112},      {SDLK_F12, 123},        {SDLK_ESCAPE, 27},
      {SDLK_RETURN, 13},   {SDLK_KP_ENTER, 13},    {SDLK_SPACE, 32},
      {SDLK_BACKSPACE, 8}, {SDLK_TAB, 9},          {SDLK_DELETE, 46},
      {SDLK_PAGEUP, 33},   {SDLK_LSHIFT, 16},      {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},     {SDLK_KP_0, 96},        {SDLK_KP_5, 101},
      {SDLK_MINUS, 189},   {SDLK_LEFTBRACKET, 91}, {SDLK_RIGHTBRACKET, 93},
      {SDLK_LGUI, 0},      {SDLK_UNKNOWN, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(input_key_code(c.sdl), c.expected) << SDL_GetKeyName(c.sdl) << " (" << c.sdl << ")";
}

// Left and right keys set the same bit and combinations add up; Num Lock and Caps Lock set none,
// so a lock left on does not turn a plain key into a modified one.
TEST(InputValues, ModifierBits) {
  struct mod_case_s {
    uint16_t sdl;
    int32_t expected;
  } cases[] = {
      {KMOD_NONE, 0},
      {KMOD_LSHIFT, UI_MOD_SHIFT},
      {KMOD_RSHIFT, UI_MOD_SHIFT},
      {KMOD_LCTRL, UI_MOD_CTRL},
      {KMOD_RALT, UI_MOD_ALT},
      {KMOD_LCTRL | KMOD_LSHIFT, UI_MOD_CTRL | UI_MOD_SHIFT},
      {KMOD_LALT | KMOD_RCTRL | KMOD_LSHIFT, UI_MOD_ALT | UI_MOD_CTRL | UI_MOD_SHIFT},
      {KMOD_NUM | KMOD_CAPS, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(input_modifiers(c.sdl), c.expected) << "SDL mod " << c.sdl;
}

// -1 marks a button the widgets do not know, such as the first extra one.
TEST(InputValues, ButtonsOfTheWidgets) {
  EXPECT_EQ(input_button(SDL_BUTTON_LEFT), BUTTON_LEFT);
  EXPECT_EQ(input_button(SDL_BUTTON_MIDDLE), BUTTON_MIDDLE);
  EXPECT_EQ(input_button(SDL_BUTTON_RIGHT), BUTTON_RIGHT);
  EXPECT_EQ(input_button(SDL_BUTTON_X1), -1);
}

TEST(InputValues, WheelNotchIsAQuarter) {
  struct wheel_case_s {
    float precise_y;
    uint32_t direction;
    float expected;
  } cases[] = {
      {1.0f, SDL_MOUSEWHEEL_NORMAL, 0.25f},    {-1.0f, SDL_MOUSEWHEEL_NORMAL, -0.25f},
      {0.25f, SDL_MOUSEWHEEL_NORMAL, 0.0625f},  // a high-resolution wheel's 30 of 120
      {3.0f, SDL_MOUSEWHEEL_NORMAL, 0.75f},    {1.0f, SDL_MOUSEWHEEL_FLIPPED, -0.25f},
  };
  // The amount is a quarter of preciseY, with its sign turned when SDL reports a flipped
  // direction: 3 notches give 0.75, and 1 flipped notch gives -0.25. These are exact binary
  // fractions, so plain equality is enough.
  for (const auto& c : cases) {
    SDL_MouseWheelEvent wheel{};
    wheel.preciseY = c.precise_y;
    wheel.direction = c.direction;
    EXPECT_EQ(input_wheel_amount(wheel), c.expected)
        << "precise y " << c.precise_y << ", direction " << c.direction;
  }
}

// ---- Through a real window -------------------------------------------------------------

class InputTest : public ::testing::Test {
 protected:
  // SDL's modifier state belongs to the process, not to the window, so it is cleared here and
  // again in TearDown to keep one test's keys out of the next.
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    window = window_create(640, 480);
    ASSERT_NE(window, nullptr) << window_error();
    rec = new recording_ui_s();
    window_set_ui(window, rec->ui);
    SDL_SetModState(KMOD_NONE);
  }
  // The window lets go of the UI before the recorder that owns it is deleted, and is itself
  // destroyed last. SetUp may have stopped early, so window and rec can still be null here.
  void TearDown() override {
    SDL_SetModState(KMOD_NONE);
    if (window) window_set_ui(window, nullptr);
    delete rec;
    window_destroy(window);
  }

  // Hands the event straight to input_handle, past SDL's queue, so the log is complete when this
  // returns. The modifiers travel in the event itself: SDL's own state stays at KMOD_NONE while
  // Ctrl+S is tested.
  void key(bool down, SDL_Keycode sym, uint16_t mod) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = window->native->id;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    input_handle(window, e);
  }
  std::vector<int32_t> codes() const {
    std::vector<int32_t> out;
    for (const auto& r : rec->rec.log) out.push_back(r.code);
    return out;
  }

  window_s* window = nullptr;
  recording_ui_s* rec = nullptr;
};

// Eight events go in and seven come out, since the last key has no code. The same bracket key is
// sent with and without Shift to show that the modifier changes mods and leaves the key code at
// 91.
TEST_F(InputTest, KeysArriveWithTheirCodesAndModifiers) {
  key(true, SDLK_a, KMOD_NONE);
  key(false, SDLK_a, KMOD_NONE);
  key(true, SDLK_7, KMOD_NONE);
  key(true, SDLK_END, KMOD_NONE);
  key(true, SDLK_LEFTBRACKET, KMOD_NONE);
  key(true, SDLK_LEFTBRACKET, KMOD_LSHIFT);
  key(true, SDLK_s, KMOD_LCTRL);
  key(true, SDLK_LGUI, KMOD_NONE);  // no code: not sent
  const auto& log = rec->rec.log;
  struct expect_s {
    int32_t code, key, mods;
  } expected[] = {
      {UI_KEY_DOWN, 65, 0},           {UI_KEY_UP, 65, 0},   {UI_KEY_DOWN, 55, 0},
      {UI_KEY_DOWN, 35, 0},           {UI_KEY_DOWN, 91, 0}, {UI_KEY_DOWN, 91, UI_MOD_SHIFT},
      {UI_KEY_DOWN, 83, UI_MOD_CTRL},
  };
  // Stops the test on a wrong count, because the loop below indexes expected by the log's length.
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); i++) {
    EXPECT_EQ(log[i].code, expected[i].code) << "event " << i;
    EXPECT_EQ(log[i].key, expected[i].key) << "event " << i;
    EXPECT_EQ(log[i].mods, expected[i].mods) << "event " << i;
  }
}

// SDL gives one event for the start, one for each file and one for the end. The count is read
// between the last file and the end, where a back end that passed names on one by one would
// already show 2.
TEST_F(InputTest, DropReachesTheCallbackOnlyOnceComplete) {
  int calls = 0;
  window_set_drop(
      window, [](void* user, int, char**) { ++*static_cast<int*>(user); }, &calls);
  auto drop = [&](uint32_t type, const char* file) { driver_sdl_drop(window, type, file); };
  drop(SDL_DROPBEGIN, nullptr);
  drop(SDL_DROPFILE, "/tmp/one.png");
  drop(SDL_DROPFILE, "/tmp/two words.jpg");
  EXPECT_EQ(calls, 0) << "called before the drop was complete";
  drop(SDL_DROPCOMPLETE, nullptr);
  EXPECT_EQ(calls, 1);
}

}  // namespace
