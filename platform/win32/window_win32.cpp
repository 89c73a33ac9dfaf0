// The Win32 + WGL back end of window.h: the native window, its modal loop and frames, and
// the display check (the message box is in window_box_win32.cpp). What the window does with
// its input, sizes and caption is the window core's (platform/window_core.cpp,
// platform/caption.cpp).
//
// Implements: the "brindlowwin" window class of the host process (own device context, double
// clicks, redraw on size; the host's icon 1); a window of the standard overlapped styles whose
// system frame is replaced by our caption strip (caption_win32.cpp: client area, hit test,
// GDI painting, caption buttons); one GL 3.2 core context per window through
// wglCreateContextAttribsARB, swap interval −1 when offered; the GL function table loaded and
// the GL version checked by the first window; the minimum tracking size; the scale of the
// window's monitor, followed to another monitor (WM_DPICHANGED); size tracking, with a frame
// drawn for every live-sizing message; widening on request within the monitor's work area;
// the modal loop with its private end message, the
// parent disabled and made the owner while it runs; keyboard, pointer, wheel, file-drop and
// pen input (input_win32.cpp, tablet_win32.cpp); the save dialog's owner; the tablet library
// given back by window_release_kept, the next window loading it again.
// Does not implement: a display connection to hold (a Windows desktop is always there:
// window_display_hold only checks for a GL 3.2 core context when asked); pen input without a
// tablet that Wintab reports (Wine's Wintab32.dll loads but finds none on a virtual display:
// windows open without a tablet context); changing the process's DPI awareness (the module
// lives in the editor's process: the editor decides).
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <windows.h>

#include "base/debug.h"
#include "platform/dialog.h"
#include "platform/win32/caption_win32.h"
#include "platform/win32/gl_context_win32.h"
#include "platform/win32/input_win32.h"
#include "platform/win32/tablet_win32.h"
#include "platform/win32/window_win32_internal.h"
#include "ui/draw.h"
#include "ui/gl_api.h"

static const wchar_t WINDOW_CLASS[] = L"brindlowwin";
// Overlapped window: caption, system menu, sizing frame, minimize and maximize boxes. The
// low word is the class's own style space and means nothing to this class.
static const DWORD WINDOW_STYLE = WS_OVERLAPPEDWINDOW | 0x10;

// Process-wide state of the back end (one copy per loaded module).
static struct {
  // Class registration, tablet loading and GL loading still to do: again after
  // window_release_kept.
  bool first_window = true;
  std::atomic<DWORD> loop_thread{0};  // the latest window's thread, for window_end without one
} window_win32;

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Sets the error with the system's reason for the last failure.
static void window_fail(const char* what) {
  window_error_format("%s (system error %lu)", what, GetLastError());
}

bool window_class_register(const WNDCLASSEXW& window_class) {
  if (RegisterClassExW(&window_class)) return true;
  if (GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // Classes belong to the host process and outlive an unloaded module; one left by an
  // earlier load would call a window procedure that is gone. With none of its windows left,
  // it is replaced.
  if (!UnregisterClassW(window_class.lpszClassName, window_class.hInstance)) return true;
  return RegisterClassExW(&window_class) != 0;
}

static bool window_register_class(HINSTANCE host) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_OWNDC | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = window_proc;
  window_class.hInstance = host;
  window_class.hIcon = LoadIconW(host, MAKEINTRESOURCEW(1));
  window_class.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  window_class.lpszClassName = WINDOW_CLASS;
  return window_class_register(window_class);
}

// The GL function table, and the version it offers: 3 or more is needed.
static bool window_load_gl() {
  if (!gl_api_load(gl_context_proc)) {
    window_error_set("the OpenGL 3.2 functions cannot be loaded");
    return false;
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  debug_print("OpenGL %d.%d\n", major, minor);
  debug_print("OpenGL %s, GLSL %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
  if (major < 3) {
    window_error_format("OpenGL 3.2 is needed, the display offers %d.%d", major, minor);
    return false;
  }
  return true;
}

// ---- Scale -----------------------------------------------------------------------------

UINT window_dpi(HWND hwnd) {
  // Windows 10 1607 on; looked up, so the module still loads on older systems.
  using dpi_for_window_fn = UINT(WINAPI*)(HWND);
  static const auto dpi_for_window = reinterpret_cast<dpi_for_window_fn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  UINT dpi = dpi_for_window && hwnd ? dpi_for_window(hwnd) : 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = static_cast<UINT>(GetDeviceCaps(screen, LOGPIXELSX));
    ReleaseDC(nullptr, screen);
  }
  return dpi ? dpi : USER_DEFAULT_SCREEN_DPI;
}

static float window_scale_of(UINT dpi) {
  return static_cast<float>(dpi) / static_cast<float>(USER_DEFAULT_SCREEN_DPI);
}

// The window is on a display of dpi now: the strip and everything in it follow.
static void window_set_dpi(window_s* window, UINT dpi) {
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  window_core_set_scale(window, window_scale_of(dpi), outer.right - outer.left);
}

// ---- Records ---------------------------------------------------------------------------

window_s* window_create(int width, int height) {
  window_error_set(nullptr);
  window_s* window = window_core_create(width, height);
  auto* part = static_cast<window_native_s*>(calloc(1, sizeof(window_native_s)));
  window->native = part;

  // The host's instance: a module's own would tie the class to the module's lifetime.
  HINSTANCE host = GetModuleHandleW(nullptr);
  if (window_win32.first_window) {
    if (!window_register_class(host)) {
      window_fail("the window class cannot be registered");
      free(part);
      window_core_destroy(window);
      return nullptr;
    }
    tablet_set_available(tablet_load() && tablet_present());
  }

  // The creation messages attach the record, take the scale of the window's monitor and
  // open the tablet context.
  HWND hwnd = CreateWindowExW(0, WINDOW_CLASS, L"", WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              width, height, nullptr, nullptr, host, window);
  if (!hwnd) {
    window_fail("cannot create a window");
    window_destroy(window);
    return nullptr;
  }
  // Made at the size asked in widget units: as big on the display as at a scale of 1.
  if (window->scale != 1.0f)
    SetWindowPos(hwnd, nullptr, 0, 0, caption_px(window->scale, static_cast<float>(width)),
                 caption_px(window->scale, static_cast<float>(height)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  DragAcceptFiles(hwnd, TRUE);

  const char* why = nullptr;
  part->dc = GetDC(hwnd);
  if (!part->dc) {
    window_fail("the window has no device context");
    window_destroy(window);
    return nullptr;
  }
  if (!gl_context_pixel_format(part->dc, &why) || !(part->gl = gl_context_create(part->dc, &why))) {
    window_error_set(why);
    window_destroy(window);
    return nullptr;
  }
  dialog_owner_set(hwnd);
  if (window_win32.first_window && !window_load_gl()) {
    window_destroy(window);
    return nullptr;
  }

  window->drawing = draw_new();
  window_win32.loop_thread = GetCurrentThreadId();
  // Shown last: the size message it brings sets the viewport, which needs the context and
  // the GL functions.
  ShowWindow(hwnd, SW_SHOW);
  window_win32.first_window = false;
  return window;
}

void window_destroy(window_s* window) {
  if (!window) return;
  window_native_s* part = window->native;
  if (part->gl) wglMakeCurrent(part->dc, part->gl);
  draw_free(window->drawing);
  window->drawing = nullptr;
  if (part->gl) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(part->gl);
  }
  if (part->dc) ReleaseDC(part->hwnd, part->dc);
  tablet_close(part->tablet);
  if (HWND hwnd = part->hwnd) {
    dialog_owner_set(nullptr);
    // What is still posted to the window (after a loop ended by window_end) reaches
    // neither a later window nor a later loop; a drop's handle is given back with it. (Paint
    // requests are not posted: they would come back until painted.)
    MSG message;
    while (PeekMessageW(&message, hwnd, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
      if (message.message == WM_DROPFILES) DragFinish(reinterpret_cast<HDROP>(message.wParam));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
  free(part);
  window_core_destroy(window);
}

// ---- Settings --------------------------------------------------------------------------

void window_set_title(window_s* window, const char* text) {
  window_core_title(window, text);
  caption_paint(window);
}

// ---- Frames ----------------------------------------------------------------------------

static void window_make_current(window_s* window) {
  const window_native_s* part = window->native;
  if (part->gl && wglGetCurrentContext() != part->gl) wglMakeCurrent(part->dc, part->gl);
}

void window_resized(window_s* window) {
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  window_core_resized(window, outer.right - outer.left, outer.bottom - outer.top);
  // Size messages also come while the window is being made, before there is a context.
  if (!window->native->gl || !window->drawing) return;
  window_make_current(window);
  glViewport(0, 0, window->width, window->height);
}

bool window_widen(window_s* window, int units) {
  HWND hwnd = window->native->hwnd;
  if (IsZoomed(hwnd)) return false;
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor)) return false;
  const RECT area = monitor.rcWork;
  RECT outer;
  GetWindowRect(hwnd, &outer);
  const int wide = outer.right - outer.left +
                   static_cast<int>(std::lround(static_cast<float>(units) * window->scale));
  if (wide <= 0 || (units > 0 && wide > area.right - area.left)) return false;
  int left = outer.left;
  if (left + wide > area.right) left = area.right - wide;
  if (left < area.left) left = area.left;
  SetWindowPos(hwnd, nullptr, left, outer.top, wide, outer.bottom - outer.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  window_resized(window);
  return true;
}

void window_render(window_s* window) {
  window_make_current(window);
  // The caption strip is not part of the GL surface: it is painted when the system asks
  // and whenever its state changes.
  window_core_draw(window);
}

void window_frame(window_s* window) {
  window_render(window);
  SwapBuffers(window->native->dc);
  glFinish();
}

// ---- Window procedure ------------------------------------------------------------------

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Attached before the first client-area calculation, so the strip is there from the start.
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* attached = static_cast<window_s*>(create->lpCreateParams);
    attached->native->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(attached));
    window_core_set_scale(attached, window_scale_of(window_dpi(hwnd)), create->cx);
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* window = reinterpret_cast<window_s*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);

  LRESULT result = 0;
  if (caption_message(window, message, wparam, lparam, &result)) return result;
  if (input_message(window, message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_CREATE: window->native->tablet = tablet_open(hwnd); break;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) window_resized(window);
      return 0;
    case WM_SIZING:
      // The content follows the frame while it is dragged.
      window_resized(window);
      if (window->native->gl && window->drawing) window_frame(window);
      return TRUE;
    case WM_DPICHANGED: {
      // Moved to a monitor of another scale (or its scale changed): the strip follows, and
      // the system's suggested rectangle keeps the window's size in widget units.
      window_set_dpi(window, LOWORD(wparam));
      const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
      window_resized(window);
      caption_paint(window);
      return 0;
    }
    case WM_CLOSE:
      // A cancel: the loop ends with 0; the window itself stays until window_destroy.
      PostQuitMessage(0);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      int32_t min_w = 0, min_h = 0;
      window_min_size(window->scale, &min_w, &min_h);
      info->ptMinTrackSize.x = min_w;
      info->ptMinTrackSize.y = min_h;
      return 0;
    }
    default: break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// ---- Modal loop ------------------------------------------------------------------------

int32_t window_run_modal(window_s* window, void* parent) {
  auto owner = static_cast<HWND>(parent);
  if (owner) {
    EnableWindow(owner, FALSE);
    // Owned, so the window stays above the host's.
    SetWindowLongPtrW(window->native->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  }
  bool quit = false;
  int32_t code = 0;
  for (;;) {
    MSG message;
    bool ended = false;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WINDOW_END_MESSAGE) {
        // Leave at once: nothing queued behind it is handled and no frame is drawn.
        code = static_cast<int32_t>(message.wParam);
        ended = true;
        break;
      }
      // The rest of the queue is still handled before the loop ends.
      if (message.message == WM_QUIT) quit = true;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (ended || quit) break;
    window_frame(window);
  }
  if (owner) EnableWindow(owner, TRUE);
  return code;
}

void window_end(window_s* window, int32_t code) {
  auto value = static_cast<WPARAM>(static_cast<uint32_t>(code));
  if (window && window->native->hwnd) {
    PostMessageW(window->native->hwnd, WINDOW_END_MESSAGE, value, 0);
  } else if (DWORD thread = window_win32.loop_thread.load()) {
    // Without a window: whichever loop runs on the windows' thread.
    PostThreadMessageW(thread, WINDOW_END_MESSAGE, value, 0);
  }
}

// ---- Display ---------------------------------------------------------------------------

bool window_display_hold(bool check_gl) {
  window_error_set(nullptr);
  if (!check_gl) return true;
  const char* why = nullptr;
  if (gl_context_probe(&why)) return true;
  window_error_set(why);
  return false;
}

void window_display_release() {}

void window_release_kept() {
  tablet_set_available(false);
  tablet_unload();
  window_win32.first_window = true;
}
