// The Win32 + WGL back end of window.h: the window, its modal loop and frames, and the
// display check (the message box is in window_box_win32.cpp).
//
// Implements: the "brindlowwin" window class of the host process (own device context, double
// clicks, redraw on size; the host's icon 1); a window of the standard overlapped styles whose
// system frame is replaced by our 24-pixel caption strip (caption_win32.cpp: client area,
// hit test, GDI painting, caption buttons); one GL 3.2 core context per window through
// wglCreateContextAttribsARB, swap interval −1 when offered; the GL function table loaded and
// the GL version checked by the first window; minimum tracking size 600 × 450; size tracking,
// with a frame drawn for every live-sizing message; the modal loop with its private end
// message, the parent disabled and made the owner while it runs; keyboard, pointer, wheel,
// file-drop and pen input (input_win32.cpp, tablet_win32.cpp); the save dialog's owner; the
// tablet library given back by window_release_kept, the next window loading it again.
// Does not implement: a display connection to hold (a Windows desktop is always there:
// window_display_hold only checks for a GL 3.2 core context when asked); pen input without a
// tablet that Wintab reports (Wine's Wintab32.dll loads but finds none on a virtual display:
// windows open without a tablet context); per-monitor DPI scaling (the window is sized and
// drawn in pixels, ratio 1).
#include <atomic>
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
  char error[512];                    // why the last window_create failed
  bool failed = false;
} window_win32;

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

const char* window_error() { return window_win32.failed ? window_win32.error : nullptr; }

void window_error_set(const char* text) {
  window_win32.failed = text != nullptr;
  if (text) snprintf(window_win32.error, sizeof window_win32.error, "%s", text);
}

// Sets the error with the system's reason for the last failure.
static void window_fail(const char* what) {
  snprintf(window_win32.error, sizeof window_win32.error, "%s (system error %lu)", what,
           GetLastError());
  window_win32.failed = true;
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

// ---- Records ---------------------------------------------------------------------------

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
    snprintf(window_win32.error, sizeof window_win32.error,
             "OpenGL 3.2 is needed, the display offers %d.%d", major, minor);
    window_win32.failed = true;
    return false;
  }
  return true;
}

window_s* window_create(int width, int height) {
  window_win32.failed = false;
  auto* window = static_cast<window_s*>(calloc(1, sizeof(window_s)));
  window->width = width;
  window->height = height;
  window->ratio = 1;
  window->hover = WINDOW_NO_BUTTON;
  window->pressed = WINDOW_NO_BUTTON;

  // The host's instance: a module's own would tie the class to the module's lifetime.
  HINSTANCE host = GetModuleHandleW(nullptr);
  if (window_win32.first_window) {
    if (!window_register_class(host)) {
      window_fail("the window class cannot be registered");
      free(window);
      return nullptr;
    }
    tablet_set_available(tablet_load() && tablet_present());
  }

  // The creation messages attach the record and open the tablet context.
  HWND hwnd = CreateWindowExW(0, WINDOW_CLASS, L"", WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              width, height, nullptr, nullptr, host, window);
  if (!hwnd) {
    window_fail("cannot create a window");
    window_destroy(window);
    return nullptr;
  }
  DragAcceptFiles(hwnd, TRUE);

  const char* why = nullptr;
  window->dc = GetDC(hwnd);
  if (!window->dc) {
    window_fail("the window has no device context");
    window_destroy(window);
    return nullptr;
  }
  if (!gl_context_pixel_format(window->dc, &why) ||
      !(window->gl = gl_context_create(window->dc, &why))) {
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
  if (window->gl) wglMakeCurrent(window->dc, window->gl);
  draw_free(window->drawing);
  window->drawing = nullptr;
  if (window->gl) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(window->gl);
  }
  if (window->dc) ReleaseDC(window->hwnd, window->dc);
  tablet_close(window->tablet);
  if (window->hwnd) {
    dialog_owner_set(nullptr);
    // What is still posted to the window (after a loop ended by window_end) reaches
    // neither a later window nor a later loop; a drop's handle is given back with it. (Paint
    // requests are not posted: they would come back until painted.)
    MSG message;
    while (PeekMessageW(&message, window->hwnd, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE))
      if (message.message == WM_DROPFILES) DragFinish(reinterpret_cast<HDROP>(message.wParam));
    SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window->hwnd);
  }
  free(window);
}

// ---- Settings --------------------------------------------------------------------------

void window_set_title(window_s* window, const char* text) {
  size_t n = strlen(text);
  if (n > sizeof window->title - 1) {
    n = sizeof window->title - 1;
    // Never end inside a UTF-8 sequence: back up to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(window->title, text, n);
  window->title[n] = '\0';
  caption_paint(window);
}

void window_set_draw(window_s* window, window_draw_fn draw, void* user) {
  window->draw = draw;
  window->draw_user = user;
}

void window_set_drop(window_s* window, window_drop_fn drop, void* user) {
  window->drop = drop;
  window->drop_user = user;
}

void window_set_ui(window_s* window, ui_s* ui) { window->ui = ui; }

draw_s* window_drawing(window_s* window) { return window->drawing; }

ui_s* window_ui(const window_s* window) { return window->ui; }

void window_size(const window_s* window, int32_t* width, int32_t* height) {
  *width = window->width;
  *height = window->height;
}

void window_init(window_s* window, window_init_fn init, void* user) { init(user, window->drawing); }

// ---- Frames ----------------------------------------------------------------------------

static void window_make_current(window_s* window) {
  if (window->gl && wglGetCurrentContext() != window->gl) wglMakeCurrent(window->dc, window->gl);
}

void window_resized(window_s* window) {
  RECT outer;
  GetWindowRect(window->hwnd, &outer);
  // One more than the outer width, and one more than the client height (the outer height
  // less the caption strip): the drawing's first row lies under the strip's last one.
  window->width = outer.right - outer.left + 1;
  window->height = outer.bottom - outer.top - 23;
  debug_print("window resized to %dx%d\n", window->width, window->height);
  // Size messages also come while the window is being made, before there is a context.
  if (!window->gl || !window->drawing) return;
  window_make_current(window);
  glViewport(0, 0, window->width, window->height);
}

void window_render(window_s* window) {
  window_make_current(window);
  // The caption strip is not part of the GL surface: it is painted when the system asks
  // and whenever its state changes.
  if (window->draw)
    window->draw(window->draw_user, window->drawing, window->width, window->height,
                 static_cast<float>(window->ratio));
}

void window_frame(window_s* window) {
  window_render(window);
  SwapBuffers(window->dc);
  glFinish();
}

// ---- Window procedure ------------------------------------------------------------------

static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    // Attached before the first client-area calculation, so the strip is there from the start.
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    auto* attached = static_cast<window_s*>(create->lpCreateParams);
    attached->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(attached));
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  auto* window = reinterpret_cast<window_s*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);

  LRESULT result = 0;
  if (caption_message(window, message, wparam, lparam, &result)) return result;
  if (input_message(window, message, wparam, lparam, &result)) return result;
  switch (message) {
    case WM_CREATE: window->tablet = tablet_open(hwnd); break;
    case WM_SIZE:
      if (wparam != SIZE_MINIMIZED) window_resized(window);
      return 0;
    case WM_SIZING:
      // The content follows the frame while it is dragged.
      window_resized(window);
      if (window->gl && window->drawing) window_frame(window);
      return TRUE;
    case WM_CLOSE:
      // A cancel: the loop ends with 0; the window itself stays until window_destroy.
      PostQuitMessage(0);
      return 0;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMinTrackSize.x = WINDOW_MIN_WIDTH;
      info->ptMinTrackSize.y = WINDOW_MIN_HEIGHT;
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
    SetWindowLongPtrW(window->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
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
  if (window && window->hwnd) {
    PostMessageW(window->hwnd, WINDOW_END_MESSAGE, value, 0);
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
