// SDL input for the window: keys become virtual-key codes with modifier bits, pointer events
// become widget input (client coordinates below the caption strip) or caption-button
// presses, Ctrl-drags zoom and middle-drags pan, and a drop's files reach one callback call.
#include "platform/sdl/input_sdl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/input_drag.h"
#include "platform/sdl/window_sdl_internal.h"
#include "ui/ui.h"

// ---- Values ----------------------------------------------------------------------------

int32_t input_key_code(SDL_Keycode key) {
  // SDL keycodes of letters and digits are their lower-case characters; virtual-key codes
  // are the upper-case ones, and they follow the keyboard layout the same way.
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  // SDL numbers F1 to F12 in one run, so F5 becomes 112 + 4 = 116. F13 to F24 form a second run
  // elsewhere in SDL's numbering, hence the separate line, although the results continue straight
  // on from 123 to 124.
  if (key >= SDLK_F1 && key <= SDLK_F12) return 112 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return 124 + (key - SDLK_F13);
  // SDL places keypad 0 after keypad 9, so only 1 to 9 can be computed by offset (keypad 5 gives
  // 101); 0 has its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 97 + (key - SDLK_KP_1);
  switch (key) {
    case SDLK_BACKSPACE: return 8;
    case SDLK_TAB: return 9;
    case SDLK_RETURN: return 13;
    case SDLK_KP_ENTER: return 13;
    // Left and right variants share one code, so the widget cannot tell which side was pressed.
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return 16;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return 17;
    case SDLK_LALT:
    case SDLK_RALT: return 18;
    case SDLK_PAUSE: return 19;
    case SDLK_CAPSLOCK: return 20;
    case SDLK_ESCAPE: return 27;
    case SDLK_SPACE: return 32;
    case SDLK_PAGEUP: return 33;
    case SDLK_PAGEDOWN: return 34;
    case SDLK_END: return 35;
    case SDLK_HOME: return 36;
    case SDLK_LEFT: return 37;
    case SDLK_UP: return 38;
    case SDLK_RIGHT: return 39;
    case SDLK_DOWN: return 40;
    case SDLK_PRINTSCREEN: return 44;
    case SDLK_INSERT: return 45;
    case SDLK_DELETE: return 46;
    case SDLK_KP_0: return 96;
    case SDLK_KP_MULTIPLY: return 106;
    case SDLK_KP_PLUS: return 107;
    case SDLK_KP_MINUS: return 109;
    case SDLK_KP_PERIOD: return 110;
    case SDLK_KP_DIVIDE: return 111;
    case SDLK_NUMLOCKCLEAR: return 144;
    case SDLK_SCROLLLOCK: return 145;
    case SDLK_SEMICOLON: return 186;
    case SDLK_EQUALS: return 187;
    case SDLK_COMMA: return 188;
    case SDLK_MINUS: return 189;
    case SDLK_PERIOD: return 190;
    case SDLK_SLASH: return 191;
    case SDLK_BACKQUOTE: return 192;
    // The bracket keys are delivered as the characters they type, not as their key codes.
    case SDLK_LEFTBRACKET: return 91;
    case SDLK_BACKSLASH: return 220;
    case SDLK_RIGHTBRACKET: return 93;
    case SDLK_QUOTE: return 222;
    // Zero means the key has no code; input_handle swallows such keys without telling the widget.
    default: return 0;
  }
}

// Each KMOD mask covers both the left and right key, so either side sets the bit. Lock states such
// as Caps Lock are dropped.
int32_t input_modifiers(uint16_t sdl_mod) {
  int32_t mods = 0;
  if (sdl_mod & KMOD_ALT) mods |= MOD_ALT;
  if (sdl_mod & KMOD_CTRL) mods |= MOD_CTRL;
  if (sdl_mod & KMOD_SHIFT) mods |= MOD_SHIFT;
  return mods;
}

// Buttons beyond the three known ones give -1. Callers must test for that before using the result
// as a shift count in client_buttons.
int32_t input_button(uint8_t sdl_button) {
  switch (sdl_button) {
    case SDL_BUTTON_LEFT: return BUTTON_LEFT;
    case SDL_BUTTON_MIDDLE: return BUTTON_MIDDLE;
    case SDL_BUTTON_RIGHT: return BUTTON_RIGHT;
    default: return -1;
  }
}

float input_wheel_amount(const SDL_MouseWheelEvent& wheel) {
  // preciseY counts notches (fractions of one for high-resolution wheels).
  double notches = wheel.preciseY;
  // A flipped wheel reports its movement with the sign reversed; negating it gives both settings
  // the same meaning.
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  // One notch is a quarter unit: two notches give 0.5, or -0.5 when flipped.
  return static_cast<float>(notches * 0.25);
}

// ---- Caption strip ---------------------------------------------------------------------

int32_t input_caption_button(const window_s* window, float x, float y) {
  for (int32_t i = 0; i < 3; i++) {
    // Each rectangle is x, y, width, height. The right and bottom edges are excluded, so a button
    // at x 100 with width 40 covers 100 up to but not including 140, and touching neighbours never
    // both claim a point.
    const float* r = window->buttons[i];
    if (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]) return i;
  }
  return WINDOW_NO_BUTTON;
}

SDL_HitTestResult input_hit_region(const window_s* window, int x, int y, int width, int height) {
  // Outside the window (a captured pointer) and on the caption buttons the clicks must reach
  // the program; the windowing layer would otherwise start a move or a resize.
  if (x < 0 || y < 0 || x >= width || y >= height) return SDL_HITTEST_NORMAL;
  if (input_caption_button(window, static_cast<float>(x), static_cast<float>(y)) !=
      WINDOW_NO_BUTTON)
    return SDL_HITTEST_NORMAL;
  // The order of these tests decides the overlaps. The top five rows resize upwards even in the
  // corners, and rows 5 to 28 drag the window even at the side edges. In an 800 by 600 window,
  // (797, 597) is the bottom right corner, (2, 597) the bottom left, (400, 597) the bottom edge
  // and (797, 300) the right edge.
  if (y < 5) return SDL_HITTEST_RESIZE_TOP;
  if (y < 29) return SDL_HITTEST_DRAGGABLE;
  if (x >= width - 5 && y >= height - 5) return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
  if (y >= height - 5) return x < 5 ? SDL_HITTEST_RESIZE_BOTTOMLEFT : SDL_HITTEST_RESIZE_BOTTOM;
  if (x >= width - 5) return SDL_HITTEST_RESIZE_RIGHT;
  if (x < 5) return SDL_HITTEST_RESIZE_LEFT;
  return SDL_HITTEST_NORMAL;
}

// The window frame's part of the window: caption buttons, caption and sizing edges.
static bool input_is_frame(const window_s* window, int x, int y) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window->native, &width, &height);
  if (x < 0 || y < 0 || x >= width || y >= height) return false;
  // The buttons need their own test because input_hit_region answers NORMAL for them, just as it
  // does for the client area.
  if (input_caption_button(window, static_cast<float>(x), static_cast<float>(y)) !=
      WINDOW_NO_BUTTON)
    return true;
  return input_hit_region(window, x, y, width, height) != SDL_HITTEST_NORMAL;
}

static void input_caption_act(window_s* window, int32_t button) {
  SDL_Window* native = window->native;
  if (button == 0) {
    SDL_MinimizeWindow(native);
  } else if (button == 1) {
    if (SDL_GetWindowFlags(native) & SDL_WINDOW_MAXIMIZED)
      SDL_RestoreWindow(native);
    else
      SDL_MaximizeWindow(native);
  } else if (button == 2) {
    // A close request like the windowing layer's own, so it takes the same path.
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    // SDL_PushEvent copies the event into the queue, so a local is enough. When it comes back
    // round, input_handle returns false for it, leaving the close to its caller.
    close.window.windowID = window->native_id;
    close.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&close);
  }
}

enum { CAPTION_MOVE, CAPTION_DOWN, CAPTION_UP };

// Every pointer event on the frame finds the button under it anew, so a press and its
// release act on the button under the pointer at that moment.
static void input_caption_pointer(window_s* window, int x, int y, int kind) {
  window->hover = input_caption_button(window, static_cast<float>(x), static_cast<float>(y));
  if (kind == CAPTION_DOWN) {
    window->pressed = window->hover;
  } else if (kind == CAPTION_UP) {
    // The press is forgotten before acting, whatever the outcome. Pressing button 2, sliding to
    // button 1 and releasing leaves pressed 2 against hover 1, so nothing happens.
    int32_t pressed = window->pressed;
    window->pressed = WINDOW_NO_BUTTON;
    if (pressed != WINDOW_NO_BUTTON && pressed == window->hover) input_caption_act(window, pressed);
  }
}

// Dropping the press as well as the hover means that leaving the strip cancels the click: coming
// back and releasing over the same button does nothing.
static void input_caption_leave(window_s* window) {
  if (window->hover != WINDOW_NO_BUTTON || window->pressed != WINDOW_NO_BUTTON) {
    window->hover = WINDOW_NO_BUTTON;
    window->pressed = WINDOW_NO_BUTTON;
  }
}

// ---- Pointer ---------------------------------------------------------------------------

// Buttons held since a press in the client area; while any is held, every pointer event
// belongs to the client, wherever the pointer is.
static uint32_t input_held(const window_s* window) { return window->client_buttons; }

// This overload feeds the window's drag state to the shared step, which moves last_x and last_y
// through the pointers. The y passed in must be in client coordinates, like the one stored at the
// press.
static void input_drag_step(window_s* window, int x, int y) {
  input_drag_step(window->ui, window->drag, &window->last_x, &window->last_y, x, y);
}

static void input_pointer_down(window_s* window, int x, int y, int32_t button, int32_t mods) {
  // One bit per button, so several can be held at once; button must not be negative.
  window->client_buttons |= 1u << button;
  // Capture keeps motion and the release coming while the pointer is outside the window.
  SDL_CaptureMouse(SDL_TRUE);
  // The press position seeds the drag, so the first move is measured from here and not from where
  // an earlier drag ended.
  window->last_x = x;
  window->last_y = y;
  if (button == BUTTON_MIDDLE) {
    // Middle alone pans and Ctrl with middle zooms. As with the Ctrl presses below, the widget is
    // not sent the press that starts a drag.
    window->drag = (mods & MOD_CTRL) ? 1 : 2;
    return;
  }
  if (mods & MOD_CTRL) {
    window->drag = 1;
    return;
  }
  if (window->ui)
    ui_pointer_down(window->ui, static_cast<float>(x), static_cast<float>(y), button, mods);
}

static void input_pointer_up(window_s* window, int x, int y, int32_t button, int32_t mods) {
  window->client_buttons &= ~(1u << button);
  // Capture lasts until the last held button is up, so releasing one of two keeps the other's
  // events coming.
  if (window->client_buttons == 0) SDL_CaptureMouse(SDL_FALSE);
  if (window->ui)
    ui_pointer_up(window->ui, static_cast<float>(x), static_cast<float>(y), button, mods);
  window->drag = 0;
}

// ---- Drops -----------------------------------------------------------------------------

static void input_drop_clear(window_s* window) {
  for (int32_t i = 0; i < window->drop_count; i++) free(window->drop_names[i]);
  free(window->drop_names);
  // Resetting both fields leaves an empty list that can be cleared again or grown by realloc from
  // null.
  window->drop_names = nullptr;
  window->drop_count = 0;
}

static void input_drop_add(window_s* window, const char* name) {
  window->drop_names = static_cast<char**>(
      realloc(window->drop_names, sizeof(char*) * static_cast<size_t>(window->drop_count + 1)));
  size_t length = strlen(name);
  // The extra zeroed byte terminates the copy, since memcpy brings over only the characters.
  char* copy = static_cast<char*>(calloc(length + 1, 1));
  memcpy(copy, name, length);
  window->drop_names[window->drop_count++] = copy;
}

static void input_drop_finish(window_s* window) {
  if (window->drop_count > 0 && window->drop)
    window->drop(window->drop_user, window->drop_count, window->drop_names);
  // The names are freed as soon as the callback returns, so it must copy those it wants to keep.
  input_drop_clear(window);
}

// ---- Events ----------------------------------------------------------------------------

bool input_handle(window_s* window, const SDL_Event& event) {
  // True means the event was consumed here, even if nothing came of it; false leaves it to the
  // caller.
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int32_t key = input_key_code(event.key.keysym.sym);
      if (key == 0 || !window->ui) return true;
      int32_t mods = input_modifiers(event.key.keysym.mod);
      if (event.type == SDL_KEYDOWN)
        ui_key_down(window->ui, key, mods);
      else
        ui_key_up(window->ui, key, mods);
      return true;
    }
    case SDL_MOUSEMOTION: {
      int x = event.motion.x, y = event.motion.y;
      if (!input_held(window) && input_is_frame(window, x, y)) {
        input_caption_pointer(window, x, y, CAPTION_MOVE);
        return true;
      }
      input_caption_leave(window);
      // While a button is held the pointer may be above the client area, which makes this
      // negative.
      int cy = y - WINDOW_CAPTION_HEIGHT;
      if (window->ui)
        ui_pointer_move(window->ui, static_cast<float>(x), static_cast<float>(cy),
                        input_modifiers(SDL_GetModState()));
      input_drag_step(window, x, cy);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
      int x = event.button.x, y = event.button.y;
      int32_t button = input_button(event.button.button);
      if (!input_held(window) && input_is_frame(window, x, y)) {
        if (event.button.button == SDL_BUTTON_LEFT)
          input_caption_pointer(window, x, y, CAPTION_DOWN);
        return true;
      }
      // Unknown buttons stop here, before -1 could become a shift count.
      if (button < 0) return true;
      input_pointer_down(window, x, y - WINDOW_CAPTION_HEIGHT, button,
                         input_modifiers(SDL_GetModState()));
      return true;
    }
    case SDL_MOUSEBUTTONUP: {
      int x = event.button.x, y = event.button.y;
      int32_t button = input_button(event.button.button);
      // The question is whether this very button went down in the client. If so, its release goes
      // there even over the frame, and its bit gets cleared.
      bool held = button >= 0 && (window->client_buttons & (1u << button));
      if (!held && input_is_frame(window, x, y)) {
        if (event.button.button == SDL_BUTTON_LEFT) input_caption_pointer(window, x, y, CAPTION_UP);
        return true;
      }
      if (button < 0) return true;
      input_pointer_up(window, x, y - WINDOW_CAPTION_HEIGHT, button,
                       input_modifiers(SDL_GetModState()));
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (!window->ui) return true;
      ui_wheel(window->ui, static_cast<float>(event.wheel.mouseX),
               static_cast<float>(event.wheel.mouseY - WINDOW_CAPTION_HEIGHT),
               input_wheel_amount(event.wheel));
      return true;
    }
    case SDL_DROPBEGIN: input_drop_clear(window); return true;
    case SDL_DROPFILE:
      if (event.drop.file) {
        // The event's string belongs to the receiver, so it is copied into the list and then
        // released with SDL's own allocator.
        input_drop_add(window, event.drop.file);
        SDL_free(event.drop.file);
      }
      return true;
    // Dropped text is ignored, but its string still has to be freed.
    case SDL_DROPTEXT: SDL_free(event.drop.file); return true;
    case SDL_DROPCOMPLETE: input_drop_finish(window); return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        input_caption_leave(window);
        return true;
      }
      return false;
    default: return false;
  }
}
