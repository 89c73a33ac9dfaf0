// SDL input for the window: keys become virtual-key codes with modifier bits, pointer events
// become client input (below the caption strip) or caption-strip input, and a drop's files
// go to the window core one by one; what they do there is window_core.cpp's and caption.cpp's.
// The pointer's shape over the client area is the one the core keeps (the arrow or a
// left-right arrow), shown here when a move changes it.
#include "platform/sdl/input_sdl.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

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

int32_t input_modifiers(uint16_t sdl_mod) {
  int32_t mods = 0;
  if (sdl_mod & KMOD_ALT) mods |= UI_MOD_ALT;
  if (sdl_mod & KMOD_CTRL) mods |= UI_MOD_CTRL;
  if (sdl_mod & KMOD_SHIFT) mods |= UI_MOD_SHIFT;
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

SDL_HitTestResult input_hit_region(const window_s* window, int x, int y) {
  int width = 0, height = 0;
  window_sdl_outer_size(window, &width, &height);
  switch (caption_hit(&window->caption, x, y, width, height)) {
    case CAPTION_REGION_CAPTION: return SDL_HITTEST_DRAGGABLE;
    case CAPTION_REGION_TOP: return SDL_HITTEST_RESIZE_TOP;
    case CAPTION_REGION_LEFT: return SDL_HITTEST_RESIZE_LEFT;
    case CAPTION_REGION_RIGHT: return SDL_HITTEST_RESIZE_RIGHT;
    case CAPTION_REGION_BOTTOM: return SDL_HITTEST_RESIZE_BOTTOM;
    case CAPTION_REGION_BOTTOM_LEFT: return SDL_HITTEST_RESIZE_BOTTOMLEFT;
    case CAPTION_REGION_BOTTOM_RIGHT: return SDL_HITTEST_RESIZE_BOTTOMRIGHT;
    // The buttons' clicks, and those of a captured pointer outside the window, must reach
    // the program; the windowing layer would otherwise start a move or a resize.
    default: return SDL_HITTEST_NORMAL;
  }
}

// The window frame's part of the window: caption buttons, caption and sizing edges.
static bool input_is_frame(const window_s* window, int x, int y) {
  int width = 0, height = 0;
  window_sdl_outer_size(window, &width, &height);
  const caption_region region = caption_hit(&window->caption, x, y, width, height);
  return region != CAPTION_REGION_CLIENT && region != CAPTION_REGION_OUTSIDE;
}

static void input_caption_act(window_s* window, int32_t button) {
  SDL_Window* native = window->native->window;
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
    close.window.windowID = window->native->id;
    close.window.timestamp = SDL_GetTicks();
    SDL_PushEvent(&close);
  }
}

static void input_caption_pointer(window_s* window, int x, int y, caption_event event) {
  const int32_t act =
      caption_pointer(&window->caption, static_cast<float>(x), static_cast<float>(y), event);
  if (act != WINDOW_NO_BUTTON) input_caption_act(window, act);
}

// ---- Events ----------------------------------------------------------------------------

// An event's point in window pixels.
static int input_px(const window_s* window, int v) {
  return static_cast<int>(std::lround(static_cast<float>(v) * window->native->pixels_per_point));
}

// Made on first use and freed with the window (window_destroy), as the window's own parts are.
void window_native_cursor(window_s* window, int32_t cursor) {
  window_native_s* part = window->native;
  if (cursor == UI_CURSOR_RESIZE_H && !part->resize_cursor)
    part->resize_cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_SIZEWE);
  // Without the shape (a display that has none) the arrow stays.
  SDL_Cursor* shape = cursor == UI_CURSOR_RESIZE_H ? part->resize_cursor : nullptr;
  SDL_SetCursor(shape ? shape : SDL_GetDefaultCursor());
}

bool input_handle(window_s* window, const SDL_Event& event) {
  // Client coordinates start below the strip.
  const int top = caption_height(window->scale);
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
      const int x = input_px(window, event.motion.x), y = input_px(window, event.motion.y);
      // While a button pressed in the client area is held, every pointer event belongs to
      // the client, wherever the pointer is.
      if (!window->client_buttons && input_is_frame(window, x, y)) {
        if (window_core_set_cursor(window, UI_CURSOR_ARROW))
          window_native_cursor(window, window->cursor);
        input_caption_pointer(window, x, y, CAPTION_MOVE);
        return true;
      }
      caption_leave(&window->caption);
      if (window_core_pointer_move(window, x, y - top, input_modifiers(SDL_GetModState())))
        window_native_cursor(window, window->cursor);
      return true;
    }
    case SDL_MOUSEBUTTONDOWN: {
      const int x = input_px(window, event.button.x), y = input_px(window, event.button.y);
      int32_t button = input_button(event.button.button);
      if (!window->client_buttons && input_is_frame(window, x, y)) {
        if (event.button.button == SDL_BUTTON_LEFT)
          input_caption_pointer(window, x, y, CAPTION_DOWN);
        return true;
      }
      if (button < 0) return true;
      SDL_CaptureMouse(SDL_TRUE);
      window_core_pointer_down(window, x, y - top, button, input_modifiers(SDL_GetModState()));
      return true;
    }
    case SDL_MOUSEBUTTONUP: {
      const int x = input_px(window, event.button.x), y = input_px(window, event.button.y);
      int32_t button = input_button(event.button.button);
      bool held = button >= 0 && (window->client_buttons & (1u << button));
      if (!held && input_is_frame(window, x, y)) {
        if (event.button.button == SDL_BUTTON_LEFT) input_caption_pointer(window, x, y, CAPTION_UP);
        return true;
      }
      if (button < 0) return true;
      if (window_core_pointer_up(window, x, y - top, button, input_modifiers(SDL_GetModState())))
        SDL_CaptureMouse(SDL_FALSE);
      return true;
    }
    case SDL_MOUSEWHEEL:
      window_core_wheel(window, input_px(window, event.wheel.mouseX),
                        input_px(window, event.wheel.mouseY) - top,
                        input_wheel_amount(event.wheel));
      return true;
    case SDL_DROPBEGIN: window_drop_begin(window); return true;
    case SDL_DROPFILE:
      if (event.drop.file) {
        window_drop_add(window, event.drop.file);
        SDL_free(event.drop.file);
      }
      return true;
    case SDL_DROPTEXT: SDL_free(event.drop.file); return true;
    case SDL_DROPCOMPLETE: window_drop_finish(window); return true;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        caption_leave(&window->caption);
        return true;
      }
      return false;
    default: return false;
  }
}
