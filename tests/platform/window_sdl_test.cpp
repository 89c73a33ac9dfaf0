// The SDL back end: the window behaviour suite's driver (SDL events handled or queued as SDL
// delivers them), and what is SDL's own: the native title, the display's scale, the display
// hold and the message box.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/sdl/input_sdl.h"
#include "platform/sdl/window_sdl_internal.h"
#include "support/window_testing.h"
#include "ui/draw.h"

#include "backend_driver.h"

// ---- Driver ----------------------------------------------------------------------------

window_s* driver_create(int width, int height, float scale) {
  // The desktop's scale as GNOME sets it for its programs.
  const char* before = std::getenv("GDK_SCALE");
  // The value is copied because a later setenv may change or free the storage that getenv's
  // pointer refers to.
  std::string kept = before ? before : "";
  // Set before window_create, so the window opens under the wanted scale. The cast drops any
  // fraction: 2.0 becomes "2", and 1.5 would become "1".
  setenv("GDK_SCALE", std::to_string(static_cast<int>(scale)).c_str(), 1);
  window_s* window = window_create(width, height);
  // Put back before the result is looked at, so a failed creation restores the environment too. A
  // variable that was absent is removed again, not left set to an empty value.
  if (before)
    setenv("GDK_SCALE", kept.c_str(), 1);
  else
    unsetenv("GDK_SCALE");
  // The size the window asked for comes with the next frames.
  for (int i = 0; window && i < 100 && window->width != static_cast<int>(width * scale) + 1; i++) {
    // With width 640 and scale 2 the loop waits for a window width of 1281, one more than the
    // scaled size. Pumping lets SDL take in the size change before window_resized runs. After 100
    // tries the window is returned at whatever size it has, and a null window skips the loop.
    SDL_Delay(5);
    SDL_PumpEvents();
    window_resized(window);
  }
  return window;
}

const char* driver_strip_unreadable() { return nullptr; }

void driver_discard() { discard_window_events(); }

// The resize and drag regions are asked first and the caption buttons second, so a point that SDL
// would treat as a resize edge is reported as that edge even if a button lies under it.
caption_region driver_hit(window_s* window, int x, int y) {
  switch (input_hit_region(window, x, y)) {
    case SDL_HITTEST_DRAGGABLE: return CAPTION_REGION_CAPTION;
    case SDL_HITTEST_RESIZE_TOP: return CAPTION_REGION_TOP;
    case SDL_HITTEST_RESIZE_LEFT: return CAPTION_REGION_LEFT;
    case SDL_HITTEST_RESIZE_RIGHT: return CAPTION_REGION_RIGHT;
    case SDL_HITTEST_RESIZE_BOTTOM: return CAPTION_REGION_BOTTOM;
    case SDL_HITTEST_RESIZE_BOTTOMLEFT: return CAPTION_REGION_BOTTOM_LEFT;
    case SDL_HITTEST_RESIZE_BOTTOMRIGHT: return CAPTION_REGION_BOTTOM_RIGHT;
    default: break;
  }
  // SDL answers "normal" for the buttons as for the client: their clicks come to us.
  switch (caption_button_at(&window->caption, static_cast<float>(x), static_cast<float>(y))) {
    case 0: return CAPTION_REGION_MINIMIZE;
    case 1: return CAPTION_REGION_MAXIMIZE;
    case 2: return CAPTION_REGION_CLOSE;
    // Any other result means that no button is under the point.
    default: return CAPTION_REGION_CLIENT;
  }
}

// Any value other than right or middle comes out as the left button.
static uint8_t driver_sdl_button(int32_t button) {
  return button == BUTTON_RIGHT    ? SDL_BUTTON_RIGHT
         : button == BUTTON_MIDDLE ? SDL_BUTTON_MIDDLE
                                   : SDL_BUTTON_LEFT;
}

// Builds the event without sending it, so driver_pointer can hand it straight to the input code
// and driver_queue_pointer can queue the same thing. SDL_Event is a union: a move fills the motion
// member and returns before the button fields are written over it.
static SDL_Event driver_pointer_event(window_s* w, driver_pointer_kind kind, int32_t button, int x,
                                      int y) {
  SDL_Event e{};
  if (kind == DRIVER_MOVE) {
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = w->native->id;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  e.type = kind == DRIVER_DOWN ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = w->native->id;
  e.button.button = driver_sdl_button(button);
  e.button.state = kind == DRIVER_DOWN ? SDL_PRESSED : SDL_RELEASED;
  // Presses and releases both carry a click count of one, so two quick presses from this driver do
  // not arrive as an SDL double click.
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// SDL_PushEvent copies the event, so the address of the parameter is enough. It returns 1 when the
// event was queued, 0 when a filter dropped it and a negative value on error. A failed ASSERT
// leaves this helper alone; the calling driver function carries on.
static void driver_push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

void driver_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x, int y,
                    int32_t mods) {
  // SDL's pointer events carry no modifiers: the keyboard state does.
  SDL_SetModState(static_cast<SDL_Keymod>((mods & UI_MOD_CTRL ? KMOD_LCTRL : 0) |
                                          (mods & UI_MOD_SHIFT ? KMOD_LSHIFT : 0) |
                                          (mods & UI_MOD_ALT ? KMOD_LALT : 0)));
  // Handled before this call returns, without passing through the queue, so the modifier state set
  // above is still in force. It is cleared afterwards because it is global to SDL and would
  // otherwise colour later events.
  input_handle(window, driver_pointer_event(window, kind, button, x, y));
  SDL_SetModState(KMOD_NONE);
}

// Takes no modifiers: the event is handled later, when the queue is read, and the keyboard state
// of that moment is what counts.
void driver_queue_pointer(window_s* window, driver_pointer_kind kind, int32_t button, int x,
                          int y) {
  driver_push(driver_pointer_event(window, kind, button, x, y));
}

void driver_leave(window_s* window) {
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  leave.window.windowID = window->native->id;
  input_handle(window, leave);
}

void driver_wheel(window_s* window, int x, int y, float notches) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.windowID = window->native->id;
  // The whole part goes in y and the exact amount in preciseY: half a notch gives y 0 and preciseY
  // 0.5, and -1.5 gives y -1.
  e.wheel.y = static_cast<int>(notches);
  e.wheel.preciseY = notches;
  e.wheel.mouseX = x;
  e.wheel.mouseY = y;
  input_handle(window, e);
}

void driver_sdl_drop(window_s* window, uint32_t type, const char* file) {
  SDL_Event e{};
  e.type = type;
  e.drop.windowID = window->native->id;
  // SDL gives the receiver of a drop event ownership of the file string, to be released with
  // SDL_free, so the event needs its own copy from SDL's allocator. Begin and complete events
  // carry no name here.
  e.drop.file = file ? SDL_strdup(file) : nullptr;
  input_handle(window, e);
}

// Sends the sequence SDL uses for a drop: begin, one event per file, complete. An empty list still
// sends begin and complete.
void driver_drop(window_s* window, const std::vector<std::string>& names) {
  driver_sdl_drop(window, SDL_DROPBEGIN, nullptr);
  for (const auto& name : names) driver_sdl_drop(window, SDL_DROPFILE, name.c_str());
  driver_sdl_drop(window, SDL_DROPCOMPLETE, nullptr);
}

// SDL's letter keycodes are the lowercase ones, so 'C' becomes SDLK_a + 2, which is SDLK_c.
// Outside letters and digits, 35 is the one code with a translation.
static SDL_Keycode driver_keycode(int32_t key) {
  if (key >= 'A' && key <= 'Z') return SDLK_a + (key - 'A');
  if (key >= '0' && key <= '9') return SDLK_0 + (key - '0');
  return key == 35 ? SDLK_END : SDLK_UNKNOWN;
}

void driver_queue_key(window_s* window, int32_t key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.windowID = window->native->id;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = driver_keycode(key);
  driver_push(e);
}

// Peeks, so the key stays queued for whoever reads it next. The range from SDL_KEYDOWN to
// SDL_KEYDOWN skips other event types, and the oldest match is the one reported. Zero covers both
// an empty result and an SDL error. The window is not compared, so a key queued for another window
// counts too.
int32_t driver_queued_key(window_s*) {
  SDL_Event left[4];
  int n = SDL_PeepEvents(left, 4, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  return n > 0 ? input_key_code(left[0].key.keysym.sym) : 0;
}

void driver_queue_quit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  driver_push(quit);
}

// Only queues the request; the window stays open until an event loop handles it.
void driver_queue_close(window_s* window) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  close.window.windowID = window->native->id;
  driver_push(close);
}

void driver_resize(window_s* window, int width, int height) {
  SDL_SetWindowSize(window->native->window, width, height);
  int32_t min_w = 0, min_h = 0;
  window_min_size(window->scale, &min_w, &min_h);
  // A request below the minimum is raised to it: if window_min_size gives 600, asking for 200
  // waits for 601. Without this the loop below would wait for a width that never comes.
  const int want = std::max(width, min_w) + 1;
  // One frame per loop run, until a frame has been drawn at the new size.
  const window_draw_fn draw = window->draw;
  // window_set_draw takes the function and its user pointer together, so both are kept for the
  // restore at the end.
  void* user = window->draw_user;
  // The temporary drawer ends the modal run from inside its first frame, which is what makes
  // window_run_modal return. It captures nothing, so it converts to a plain function pointer and
  // gets the window through the user pointer.
  window_set_draw(
      window, [](void* w, draw_s*, int, int, float) { window_end(static_cast<window_s*>(w), 0); },
      window);
  // Does not run at all when the window already has the wanted width; otherwise it gives up after
  // 50 rounds.
  for (int i = 0; i < 50 && window->width != want; i++) {
    window_run_modal(window, nullptr);
    SDL_Delay(10);
  }
  // Needed before anyone runs the window again: the temporary drawer would end that run at its
  // first frame.
  window_set_draw(window, draw, user);
}

void driver_outer_size(window_s* window, int* width, int* height) {
  window_sdl_outer_size(window, width, height);
}

void driver_render(window_s* window) { window_render(window); }

uint32_t driver_pixel(window_s* window, int x, int y) { return driver_gl_pixel(window, x, y); }

// Compares cursor handles, so every cursor other than the window's own resize cursor, or none,
// reads as the arrow.
int32_t driver_cursor(window_s* window) {
  SDL_Cursor* shown = SDL_GetCursor();
  return shown && shown == window->native->resize_cursor ? UI_CURSOR_RESIZE_H : UI_CURSOR_ARROW;
}

bool driver_maximized(window_s* window) {
  return SDL_GetWindowFlags(window->native->window) & SDL_WINDOW_MAXIMIZED;
}

bool driver_apart(window_s* a, window_s* b) {
  return a->native->gl != b->native->gl && a->native->id != b->native->id;
}

namespace {

// ---- What is SDL's own -----------------------------------------------------------------

TEST(WindowSdl, TheTitleIsAlsoTheNativeWindowsTitle) {
  VORNIX_NEED_DISPLAY();
  window_s* window = window_create(640, 480);
  ASSERT_NE(window, nullptr) << window_error();
  window_set_title(window, "vornix");
  EXPECT_STREQ(SDL_GetWindowTitle(window->native->window), "vornix");
  window_destroy(window);
}

// Rows give the lower sources values that differ from the winner's, so the result shows which
// source was used. Dots per inch are divided by 96: an Xft.dpi of 120 gives 1.25 and keeps its
// fraction, while a display's 109 gives about 1.14 and is rounded down to 1. The expected values
// are exact in binary, so plain equality works.
TEST(WindowSdl, ScaleComesFromTheRatioElseGdkScaleElseXftDpiElseTheDisplaysDpi) {
  struct scale_case_s {
    float ratio;
    const char* gdk_scale;
    float xft_dpi, display_dpi;
    float expected;
    const char* what;
  } cases[] = {
      {2.0f, "3", 144.0f, 96.0f, 2.0f, "the windowing system scales: its ratio"},
      {1.0f, "2", 144.0f, 96.0f, 2.0f, "GDK_SCALE over Xft.dpi"},
      {1.0f, "1", 192.0f, 192.0f, 1.0f, "GDK_SCALE=1 keeps the design's size"},
      {1.0f, "1.5", 144.0f, 96.0f, 1.5f, "GDK_SCALE is whole: Xft.dpi then"},
      {1.0f, "", 0.0f, 96.0f, 1.0f, "an empty GDK_SCALE is none"},
      {1.0f, nullptr, 144.0f, 96.0f, 1.5f, "Xft.dpi 144"},
      {1.0f, nullptr, 120.0f, 192.0f, 1.25f, "Xft.dpi over the display"},
      {1.0f, nullptr, 0.0f, 192.0f, 2.0f, "the display's 192 dpi"},
      {1.0f, nullptr, 0.0f, 109.0f, 1.0f, "a 27-inch 1440p display: rounded down"},
      {1.0f, nullptr, 0.0f, 72.0f, 1.0f, "never below 1"},
      {1.0f, nullptr, 0.0f, 0.0f, 1.0f, "nothing known"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(window_sdl_pick_scale(c.ratio, c.gdk_scale, c.xft_dpi, c.display_dpi), c.expected)
        << c.what;
}

TEST(WindowSdl, MinimumSizeFollowsTheScale) {
  VORNIX_NEED_DISPLAY();
  for (float scale : {1.0f, 2.0f}) {
    window_s* window = driver_create(640, 480, scale);
    ASSERT_NE(window, nullptr) << window_error();
    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(window->native->window, &w, &h);
    // Scale 1 expects 600 by 450 and scale 2 expects 1200 by 900; the 640 by 480 window is above
    // the minimum either way.
    EXPECT_EQ(w, static_cast<int>(600 * scale));
    EXPECT_EQ(h, static_cast<int>(450 * scale));
    window_destroy(window);
  }
}

// ---- Display hold ----------------------------------------------------------------------

TEST(WindowDisplay, HoldSucceedsOnADisplayAndSaysWhyWithoutOne) {
  VORNIX_NEED_DISPLAY();
  ASSERT_TRUE(window_display_hold(true)) << window_error();
  EXPECT_EQ(window_error(), nullptr);
  window_display_release();
  // In this style the child process starts the test binary afresh and runs this test from its top,
  // instead of continuing from a fork of a process that has already used SDL. The hold above
  // therefore succeeds in the child too, before the variables are removed there; the parent's
  // environment is untouched.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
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
  // Its window id is filled in during the first frame, since the box's window does not exist when
  // the case is set up.
  SDL_Event event{};
  bool to_box = true;      // address the event to the box's window
  bool then_quit = false;  // then a quit request, as SDL sends when the last window closes
  int inits = 0;
  int frames = 0;
  // Stays false when the event under test ended the box, which makes it the test's measure of
  // dismissal. The quit sent for then_quit does not set it.
  bool quit_pushed = false;
  draw_s* init_drawing = nullptr;
  draw_s* frame_drawing = nullptr;
  int width = 0, height = 0;
  int places = 0;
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
    // The callback is not handed a window, so the box's id is found through the GL context that is
    // current while it draws.
    uint32_t id = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    SDL_Event e = seen->event;
    // The offset gives an id that is not the box's, standing for an event meant for another
    // window.
    uint32_t target = seen->to_box ? id : id + 1000;
    // The window id sits in a different union member for each event type, so it has to be written
    // through the matching one.
    switch (e.type) {
      case SDL_KEYDOWN: e.key.windowID = target; break;
      case SDL_MOUSEBUTTONDOWN: e.button.windowID = target; break;
      case SDL_WINDOWEVENT: e.window.windowID = target; break;
      default: break;
    }
    SDL_PushEvent(&e);
    // Queued directly behind the event from the same frame, so the box can end on the first while
    // the second is still waiting.
    if (seen->then_quit) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  } else if (!seen->quit_pushed) {
    // Lets window_box_show return when the event was ignored. A right press, for example, goes out
    // in frame 1, the box draws again, and frame 2 sends the quit. The flag keeps further frames
    // from queueing more.
    seen->quit_pushed = true;
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  }
}

void box_place(void* user, window_place_s* place) {
  auto* seen = static_cast<box_seen_s*>(user);
  seen->places++;
  // Copied before x and y are written, so the test sees the sizes the box passed in.
  seen->place = *place;
  place->x = 40;
  place->y = 30;
}

TEST(WindowBox, EnterEscapeALeftPressOrACloseDismissItAndNothingElseDoes) {
  VORNIX_NEED_DISPLAY();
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
    // Well inside the 300 by 195 box, so the button and the addressed window are what decide the
    // outcome.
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
    SDL_PumpEvents();
    // Pumping first brings pending system events into the queue, and the flush then drops them
    // with anything the previous box left, so a case cannot be ended by its neighbour's events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    box_seen_s seen;
    seen.event = c.event;
    seen.to_box = c.to_box;
    seen.then_quit = c.then_quit;
    window_box_s box = {300, 195, box_init, box_draw, box_place, &seen};
    ASSERT_EQ(window_box_show(box), WINDOW_BOX_SHOWN) << c.what << ": " << window_error();
    // The main check: the fallback quit must have been needed exactly when the event is one that
    // does not dismiss the box.
    EXPECT_EQ(seen.quit_pushed, !c.dismisses) << c.what;
    EXPECT_EQ(seen.inits, 1) << c.what;
    EXPECT_EQ(seen.init_drawing, seen.frame_drawing) << c.what;
    EXPECT_NE(seen.frame_drawing, nullptr) << c.what;
    EXPECT_EQ(seen.width, 300) << c.what;
    EXPECT_EQ(seen.height, 195) << c.what;
    EXPECT_EQ(seen.places, 1) << c.what;
    // The outer size may include the window's frame, so it is only required to be no smaller than
    // the content.
    EXPECT_GE(seen.place.outer_w, 300) << c.what;
    EXPECT_GE(seen.place.outer_h, 195) << c.what;
    EXPECT_GT(seen.place.screen_w, 0) << c.what;
    EXPECT_GT(seen.place.screen_h, 0) << c.what;
    // A quit request that ended the box is the box's own: the caller's loop never sees it.
    SDL_PumpEvents();
    // With no buffer given, a peek returns the number of matching events and removes none. This
    // matters most for the last window's close, where the quit was queued behind the close
    // request.
    EXPECT_EQ(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT), 0) << c.what;
  }
  window_display_release();
}

}  // namespace
