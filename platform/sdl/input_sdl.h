// Input translation of the SDL back end: SDL keyboard, pointer, wheel and file-drop events
// become the widget context's key codes, modifier bits, buttons and amounts, plus the zoom
// and pan drags; and the caption strip's pointer regions.
#pragma once
#include <cstdint>

#include <SDL.h>

struct window_s;

// ---- Values ----------------------------------------------------------------------------
// The virtual-key code widgets compare against for an SDL key (letters 65–90, digits 48–57,
// End 35, "[" 91, "]" 93, …); 0 for keys that have none.
int32_t input_key_code(SDL_Keycode key);
// MOD_ALT, MOD_CTRL and MOD_SHIFT from SDL modifier state.
int32_t input_modifiers(uint16_t sdl_mod);
// The widget button of an SDL mouse button, or -1 for buttons widgets do not know.
int32_t input_button(uint8_t sdl_button);
// Wheel amount: ±0.25 per notch.
float input_wheel_amount(const SDL_MouseWheelEvent& wheel);

// ---- Events ----------------------------------------------------------------------------
// Translates one event addressed to the window (keys, pointer, wheel, drops) and sends it
// to the window's widget context; caption-strip pointer events go to the caption buttons.
// True when the event was one of these kinds.
bool input_handle(window_s* window, const SDL_Event& event);

// ---- Caption strip ---------------------------------------------------------------------
// What a point (window pixels) of a width × height window means to the windowing layer:
// sizing edges, the caption, or normal (the client area, the caption buttons, and anything
// outside the window).
SDL_HitTestResult input_hit_region(const window_s* window, int x, int y, int width, int height);
// The caption button (0 minimize, 1 maximize, 2 close) containing the point, else 3.
int32_t input_caption_button(const window_s* window, float x, float y);
