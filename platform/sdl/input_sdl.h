// Input translation of the SDL back end: SDL keyboard, pointer, wheel and file-drop events
// become the widget context's key codes, modifier bits, buttons and amounts, and the window
// core's pointer, drop and caption calls; and the caption strip's regions in SDL's terms.
#pragma once
#include <cstdint>

#include <SDL.h>

struct window_s;

// ---- Values ----------------------------------------------------------------------------
// The virtual-key code widgets compare against for an SDL key (letters 65–90, digits 48–57,
// End 35, "[" 91, "]" 93, …); 0 for keys that have none.
int32_t input_key_code(SDL_Keycode key);
// UI_MOD_ALT, UI_MOD_CTRL and UI_MOD_SHIFT from SDL modifier state.
int32_t input_modifiers(uint16_t sdl_mod);
// The widget button of an SDL mouse button, or -1 for buttons widgets do not know.
int32_t input_button(uint8_t sdl_button);
// Wheel amount: ±0.25 per notch.
float input_wheel_amount(const SDL_MouseWheelEvent& wheel);

// ---- Events ----------------------------------------------------------------------------
// Translates one event addressed to the window (keys, pointer, wheel, drops) and sends it
// to the window's widget context or its core; caption-strip pointer events go to the caption.
// True when the event was one of these kinds.
bool input_handle(window_s* window, const SDL_Event& event);

// ---- Caption strip ---------------------------------------------------------------------
// What a window point (pixels) means to the windowing layer: sizing edges, the caption, or
// normal (the client area, the caption buttons, and anything outside the window).
SDL_HitTestResult input_hit_region(const window_s* window, int x, int y);
