// Win32 input for the window: virtual keys with modifier bits, pointer messages in client
// coordinates (the caption strip is outside the client area) for the window core, which
// makes the drags; the wheel, dropped files and pen packets; the pointer shape a widget asks
// for over the client area.
#include "platform/win32/input_win32.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include <shellapi.h>
#include <windowsx.h>

#include "base/utf8.h"
#include "platform/win32/window_win32_internal.h"
#include "ui/ui.h"

// ---- Values ----------------------------------------------------------------------------

int32_t input_key_code(WPARAM virtual_key) {
  if (virtual_key == VK_OEM_4) return '[';
  if (virtual_key == VK_OEM_6) return ']';
  return static_cast<int32_t>(virtual_key);
}

static bool input_held(int virtual_key) { return (GetKeyState(virtual_key) & 0x8000) != 0; }

int32_t input_key_modifiers() {
  int32_t mods = 0;
  if (input_held(VK_MENU)) mods |= UI_MOD_ALT;
  if (input_held(VK_CONTROL)) mods |= UI_MOD_CTRL;
  if (input_held(VK_SHIFT)) mods |= UI_MOD_SHIFT;
  return mods;
}

int32_t input_pointer_modifiers(WPARAM key_flags) {
  int32_t mods = 0;
  if (input_held(VK_MENU)) mods |= UI_MOD_ALT;
  if (key_flags & MK_CONTROL) mods |= UI_MOD_CTRL;
  if (key_flags & MK_SHIFT) mods |= UI_MOD_SHIFT;
  return mods;
}

float input_wheel_amount(int16_t delta) {
  return static_cast<float>(static_cast<double>(delta) / 120.0 * 0.25);
}

// ---- Pointer ---------------------------------------------------------------------------

// Every press captures the pointer, so moves outside the window keep coming while a button
// is held.
static void input_pointer_down(window_s* window, int x, int y, int32_t button, int32_t mods) {
  SetCapture(window->native->hwnd);
  window_core_pointer_down(window, x, y, button, mods);
}

static void input_pointer_up(window_s* window, int x, int y, int32_t button, int32_t mods) {
  ReleaseCapture();
  window_core_pointer_up(window, x, y, button, mods);
}

// ---- Drops -----------------------------------------------------------------------------

// The names as the program's file functions take them: UTF-8, from the wide names (the ANSI
// ones lose every character outside the system's code page).
static void input_drop(window_s* window, HDROP drop) {
  UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  window_drop_begin(window);
  for (UINT i = 0; i < count; i++) {
    std::wstring wide(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    wide.resize(DragQueryFileW(drop, i, wide.data(), UINT(wide.size())));
    window_drop_add(window, utf8_narrow(wide).c_str());
  }
  window_drop_finish(window);
  DragFinish(drop);
}

// ---- Pointer shape ---------------------------------------------------------------------

static HCURSOR input_cursor(int32_t cursor) {
  // The system's shapes are resource numbers, which the headers spell as narrow strings.
  const LPSTR id = cursor == UI_CURSOR_RESIZE_H ? IDC_SIZEWE : IDC_ARROW;
  return LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(id));
}

// Shown at once; WM_SETCURSOR keeps it while the pointer stays in the client area.
void window_native_cursor(window_s*, int32_t cursor) { SetCursor(input_cursor(cursor)); }

// ---- Messages --------------------------------------------------------------------------

bool input_message(window_s* window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
  *result = 0;
  // Client coordinates, signed: a captured pointer may be left of or above the window.
  int x = GET_X_LPARAM(lparam), y = GET_Y_LPARAM(lparam);
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      if (window->ui) {
        int32_t key = input_key_code(wparam);
        if (message == WM_KEYDOWN)
          ui_key_down(window->ui, key, input_key_modifiers());
        else
          ui_key_up(window->ui, key, input_key_modifiers());
      }
      return false;
    case WM_MOUSEMOVE:
      if (window_core_pointer_move(window, x, y, input_pointer_modifiers(wparam)))
        window_native_cursor(window, window->cursor);
      return true;
    case WM_LBUTTONDOWN:
      input_pointer_down(window, x, y, BUTTON_LEFT, input_pointer_modifiers(wparam));
      return true;
    case WM_RBUTTONDOWN:
      input_pointer_down(window, x, y, BUTTON_RIGHT, input_pointer_modifiers(wparam));
      return true;
    case WM_MBUTTONDOWN:
      input_pointer_down(window, x, y, BUTTON_MIDDLE, input_pointer_modifiers(wparam));
      return true;
    case WM_LBUTTONUP:
      input_pointer_up(window, x, y, BUTTON_LEFT, input_pointer_modifiers(wparam));
      return true;
    case WM_RBUTTONUP:
      input_pointer_up(window, x, y, BUTTON_RIGHT, input_pointer_modifiers(wparam));
      return true;
    case WM_MBUTTONUP:
      input_pointer_up(window, x, y, BUTTON_MIDDLE, input_pointer_modifiers(wparam));
      return true;
    case WM_MOUSEWHEEL: {
      // The wheel's point is on the screen.
      POINT p = {x, y};
      ScreenToClient(window->native->hwnd, &p);
      window_core_wheel(window, p.x, p.y,
                        input_wheel_amount(static_cast<int16_t>(GET_WHEEL_DELTA_WPARAM(wparam))));
      return false;
    }
    case WM_SETCURSOR:
      // The frame's edges and caption keep the system's shapes.
      if (LOWORD(lparam) != HTCLIENT) return false;
      SetCursor(input_cursor(window->cursor));
      *result = TRUE;
      return true;
    case WM_DROPFILES: input_drop(window, reinterpret_cast<HDROP>(wparam)); return true;
    case WM_ACTIVATE:
      if (window->native->tablet)
        tablet_activate(window->native->tablet, LOWORD(wparam) != WA_INACTIVE);
      return false;
    case TABLET_PACKET_MESSAGE: tablet_packet(window, wparam, lparam); return false;
    default: return false;
  }
}
