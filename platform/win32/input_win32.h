// Input translation of the Win32 back end: keyboard, pointer, wheel, file-drop, activation
// and pen messages become the widget context's key codes, modifier bits, buttons and amounts,
// and the window core's pointer and drop calls.
#pragma once
#include <cstdint>

#include <windows.h>

struct window_s;

// ---- Values ----------------------------------------------------------------------------
// The key code widgets get for a virtual-key code: the code itself, except the keys that
// type "[" and "]" on a US layout, which arrive as those characters (91, 93).
int32_t input_key_code(WPARAM virtual_key);
// UI_MOD_ALT, UI_MOD_CTRL and UI_MOD_SHIFT held now, from the thread's key state.
int32_t input_key_modifiers();
// The modifiers of a pointer message: Shift and Ctrl from the key flags it carries, Alt
// from the thread's key state.
int32_t input_pointer_modifiers(WPARAM key_flags);
// Wheel amount: a quarter per notch of 120.
float input_wheel_amount(int16_t delta);

// ---- Messages --------------------------------------------------------------------------
// Translates one message to the window (keys, pointer, wheel, drops, activation, pen) and
// sends it to the window's widget context; true with *result set when the message needs no
// default processing.
bool input_message(window_s* window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
