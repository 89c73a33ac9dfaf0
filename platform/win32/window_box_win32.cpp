// The Win32 + WGL back end of window.h's message box.
//
// Implements: a fixed-size window with the system's own frame (caption and close box), hidden
// until placed, with its own GL 3.2 core context and drawing context; placement through the
// client's callback from the primary screen's size and the frame's sizes; a loop that waits
// for messages (250 ms at most) instead of redrawing continuously; dismissal by Enter, Escape,
// a left press in the box, a close request of the box or a quit request, the quit request then
// taken so it never reaches the caller's loop.
// Does not implement: an owner window (the box is placed over the whole screen, as an
// ownerless dialog is); the caption strip, sizing, input to widgets and file drops of
// window_create's window.
#include <windows.h>

#include "platform/win32/gl_context_win32.h"
#include "platform/win32/window_win32_internal.h"
#include "ui/draw.h"
#include "ui/gl_api.h"

namespace {

const wchar_t WINDOW_BOX_CLASS[] = L"vornixbox";
const DWORD WINDOW_BOX_STYLE = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;

// The box being shown (one at a time, on the calling thread).
struct window_box_state_s {
  HWND hwnd = nullptr;
  bool closed = false;  // a close request arrived
};
window_box_state_s box_state;

LRESULT CALLBACK window_box_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // Dismissed, not destroyed: window_box_show takes the window down itself.
      box_state.closed = true;
      return 0;
    case WM_PAINT:
      // Drawn by the box's loop; only the system's record of what needs painting goes.
      ValidateRect(hwnd, nullptr);
      return 0;
    default: return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// True for the messages that dismiss the box: Enter, Escape, a left press in it, a quit.
bool window_box_dismisses(const MSG& message, HWND box) {
  switch (message.message) {
    case WM_QUIT: return true;
    case WM_KEYDOWN:
      return message.hwnd == box && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE);
    case WM_LBUTTONDOWN: return message.hwnd == box;
    default: return false;
  }
}

void window_box_frame(HDC dc, draw_s* drawing, const window_box_s& box, float scale) {
  box.draw(box.user, drawing, box.width, box.height, scale);
  SwapBuffers(dc);
}

bool window_box_register(HINSTANCE host) {
  static bool registered = false;
  if (registered) return true;
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_OWNDC;
  window_class.lpfnWndProc = window_box_proc;
  window_class.hInstance = host;
  window_class.hIcon = LoadIconW(host, MAKEINTRESOURCEW(1));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = WINDOW_BOX_CLASS;
  registered = window_class_register(window_class);
  return registered;
}

}  // namespace

window_box_result window_box_show(const window_box_s& box) {
  HINSTANCE host = GetModuleHandleW(nullptr);
  if (!window_box_register(host)) {
    window_error_set("the message box's window class cannot be registered");
    return WINDOW_BOX_NO_DISPLAY;
  }
  // As big on the display as at a scale of 1, like the filter's window: the system's scale,
  // as the box has no window to take a monitor's from yet.
  const float scale = static_cast<float>(window_dpi(nullptr)) / USER_DEFAULT_SCREEN_DPI;
  RECT frame = {0, 0, caption_px(scale, static_cast<float>(box.width)),
                caption_px(scale, static_cast<float>(box.height))};
  AdjustWindowRectEx(&frame, WINDOW_BOX_STYLE, FALSE, 0);
  const int outer_w = frame.right - frame.left, outer_h = frame.bottom - frame.top;
  HWND hwnd = CreateWindowExW(0, WINDOW_BOX_CLASS, L"", WINDOW_BOX_STYLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, outer_w, outer_h, nullptr, nullptr, host, nullptr);
  if (!hwnd) {
    window_error_set("cannot create a window for the message box");
    return WINDOW_BOX_NO_DISPLAY;
  }
  const char* why = nullptr;
  HDC dc = GetDC(hwnd);
  HGLRC gl = dc && gl_context_pixel_format(dc, &why) ? gl_context_create(dc, &why) : nullptr;
  // The box may be the process's first GL drawing.
  bool loaded = gl && gl_api_load(gl_context_proc);
  if (gl && !loaded) why = "the OpenGL 3.2 functions cannot be loaded";
  if (!loaded) {
    window_error_set(why ? why : "the window has no device context");
    if (gl) {
      wglMakeCurrent(nullptr, nullptr);
      wglDeleteContext(gl);
    }
    if (dc) ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
    return WINDOW_BOX_NO_GL;
  }
  window_error_set(nullptr);
  draw_s* drawing = draw_new();
  if (box.init) box.init(box.user, drawing);

  if (box.place) {
    // The primary screen, and the frame as the system will draw it around the box.
    window_place_s place = {};
    place.screen_w = GetSystemMetrics(SM_CXSCREEN);
    place.screen_h = GetSystemMetrics(SM_CYSCREEN);
    place.outer_w = outer_w;
    place.outer_h = outer_h;
    place.caption = -frame.top;
    box.place(box.user, &place);
    SetWindowPos(hwnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  box_state = {hwnd, false};
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);

  bool done = false;
  while (!done) {
    window_box_frame(dc, drawing, box, scale);
    // Nothing in the box moves: wait for input, and redraw at least every 250 ms.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 250, QS_ALLINPUT);
    MSG message;
    while (!done && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // A quit request that dismissed the box is the box's: it is not posted again.
      done = window_box_dismisses(message, hwnd);
      if (!done) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      done = done || box_state.closed;
    }
  }

  draw_free(drawing);
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(gl);
  ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  box_state = {};
  return WINDOW_BOX_SHOWN;
}
