// What the window tests share: skipping without a display, reading back drawn pixels,
// dropping queued events, a widget that records the input it receives, and clicking into the
// window from outside: the real pointer driven by xdotool one test process at a time on
// Linux, pointer messages posted to the window on Windows.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// The system's hot-key modifier names would hide the widgets' modifier bits of the same names.
#undef MOD_ALT
#undef MOD_SHIFT

#include <process.h>
#else
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include "platform/window.h"
#ifndef _WIN32
#include "support/run_program.h"
#endif
#include "ui/gl_api.h"
#include "ui/ui.h"
#include "ui/values.h"

#ifdef _WIN32
// A Windows desktop is always there.
#define VORNIX_NEED_DISPLAY() \
  do {                        \
  } while (0)
#else
#define VORNIX_NEED_DISPLAY()                                                      \
  do {                                                                             \
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: run under xvfb-run"; \
  } while (0)
#endif

// The colour word of a window pixel (window coordinates, top-left origin) in the frame just
// rendered into the back buffer.
inline uint32_t window_pixel(window_s* window, int x, int y) {
  // The drawing is one row taller than the client area below the caption strip.
  int32_t w = 0, h = 0;
  window_outer_size(window, &w, &h);
  unsigned char p[4] = {0, 0, 0, 0};
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(x, h - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, p);
  return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The pixel at (x, y) (pixels) of the drawing handed to the draw callback. The drawing is one
// row taller than the client area, and its first row lies under the caption strip's last.
inline uint32_t drawing_pixel(window_s* window, int x, int y) {
  return window_pixel(window, x, window_caption_height(window) - 1 + y);
}

// Drops every event queued so far, whichever window it was for, so a test's loop starts
// from its own input only.
inline void discard_window_events() {
#ifdef _WIN32
  // A paint request stays queued until something paints: that is let through.
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
    if (message.message == WM_PAINT) DispatchMessageW(&message);
#else
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
#endif
}

inline std::string hex(uint32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", c);
  return text;
}

// ---- A widget that records its input ---------------------------------------------------

struct recorded_s {
  int32_t code;
  float x, y;   // pointer, wheel and pan position
  float a, b;   // wheel amount / pan dx, dy
  int32_t key;  // key code or button
  int32_t mods;
};

struct recorder_s {
  std::vector<recorded_s> log;
  std::vector<recorded_s> of(int32_t code) const {
    std::vector<recorded_s> out;
    for (const auto& r : log)
      if (r.code == code) out.push_back(r);
    return out;
  }
};

// Covers the whole root, captures on a press like the view does.
inline bool recorder_handler(widget_s* widget, int32_t code, void* data) {
  if (code == UI_CREATE) {
    widget_set_data(widget, data);
    return true;
  }
  auto* rec = static_cast<recorder_s*>(widget_data(widget));
  recorded_s r{code, 0, 0, 0, 0, 0, 0};
  switch (code) {
    case UI_KEY_DOWN:
    case UI_KEY_UP: {
      auto* k = static_cast<ui_key_s*>(data);
      r.key = k->key;
      r.mods = k->mods;
      break;
    }
    case UI_WHEEL: {
      auto* w = static_cast<ui_wheel_s*>(data);
      r.x = w->x;
      r.y = w->y;
      r.a = w->amount;
      break;
    }
    case UI_PAN: {
      auto* p = static_cast<ui_pan_s*>(data);
      r.x = p->x;
      r.y = p->y;
      r.a = p->dx;
      r.b = p->dy;
      break;
    }
    case UI_DOWN:
    case UI_MOVE:
    case UI_UP: {
      auto* p = static_cast<ui_pointer_s*>(data);
      r.x = p->x;
      r.y = p->y;
      r.key = p->button;
      r.mods = p->mods;
      if (code == UI_DOWN) widget_capture(widget);
      if (code == UI_UP) widget_release(widget);
      break;
    }
    case UI_PEN: break;
    default: return false;
  }
  rec->log.push_back(r);
  return true;
}

// A widget context whose only widget is a recorder covering (0, 0)–(4000, 4000).
struct recording_ui_s {
  values_s* values = nullptr;
  ui_s* ui = nullptr;
  recorder_s rec;

  recording_ui_s() {
    values = values_new();
    ui = ui_new(values);
    widget_s* w = ui_custom(ui, recorder_handler, &rec);
    w->x = 0;
    w->y = 0;
    w->w = 4000;
    w->h = 4000;
    // Keys and the wheel go to the widget under the last pointer position: put it there.
    ui_pointer_move(ui, 1, 1, 0);
    rec.log.clear();
  }
  ~recording_ui_s() {
    ui_free(ui);
    values->destroy(values);
  }
  recording_ui_s(const recording_ui_s&) = delete;
  recording_ui_s& operator=(const recording_ui_s&) = delete;
};

// ---- Clicks from outside -------------------------------------------------------------

#ifdef _WIN32

// Why clicks cannot be made here, or null when they can.
inline const char* click_unavailable() { return nullptr; }

// Posted messages reach one window, not a pointer shared with other tests: nothing to hold.
class pointer_lock_s {
 public:
  pointer_lock_s() {}  // held for its scope like the Linux one, so not trivial
  pointer_lock_s(const pointer_lock_s&) = delete;
  pointer_lock_s& operator=(const pointer_lock_s&) = delete;
};

// The handle (as a number) of the program's window of process pid, waiting for it to appear
// for at most timeout_s seconds; empty when there is none.
inline std::string find_vornix_window(int pid, int timeout_s) {
  struct search_s {
    DWORD pid;
    HWND found;
  } search = {static_cast<DWORD>(pid), nullptr};
  for (int i = 0; i < timeout_s * 10; i++) {
    EnumWindows(
        [](HWND hwnd, LPARAM user) -> BOOL {
          auto* s = reinterpret_cast<search_s*>(user);
          wchar_t name[32] = L"";
          DWORD owner = 0;
          GetWindowThreadProcessId(hwnd, &owner);
          GetClassNameW(hwnd, name, 32);
          if (owner != s->pid || wcscmp(name, L"brindlowwin") != 0) return TRUE;
          s->found = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    if (search.found) return std::to_string(reinterpret_cast<uintptr_t>(search.found));
    Sleep(100);
  }
  return {};
}

// Windows are not shared with other tests' pointers: they stay where they are.
inline void place_window_apart(const std::string&) {}

// Clicks the left button at (x, y) of the window (window coordinates): the pointer's
// messages posted to it, in client coordinates below the caption strip.
inline void click_window(const std::string& id, int x, int y) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(id)));
  LPARAM at = MAKELPARAM(x, y - WINDOW_CAPTION_HEIGHT);
  PostMessageW(hwnd, WM_MOUSEMOVE, 0, at);
  PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
}

// Presses and releases a key in the window: "Return", "KP_Enter" or "Escape" (X's names).
inline void press_key(const std::string& id, const std::string& key) {
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(id)));
  // Keypad Enter is Enter with the extended-key bit, as Windows delivers it.
  const WPARAM vk = key == "Escape" ? VK_ESCAPE : VK_RETURN;
  const LPARAM extended = key == "KP_Enter" ? 0x01000000 : 0;
  PostMessageW(hwnd, WM_KEYDOWN, vk, 1 | extended);
  PostMessageW(hwnd, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u) | extended);
}

#else

// Why clicks cannot be made here, or null when they can.
inline const char* click_unavailable() {
  return have_program("xdotool") ? nullptr : "xdotool is not installed";
}

// Held while a test moves the X server's one pointer, so tests running side by side under
// the same display never click into each other's windows.
class pointer_lock_s {
 public:
  pointer_lock_s() {
    fd_ = open("/tmp/vornix-test-pointer.lock", O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~pointer_lock_s() {
    if (fd_ >= 0) close(fd_);
  }
  pointer_lock_s(const pointer_lock_s&) = delete;
  pointer_lock_s& operator=(const pointer_lock_s&) = delete;

 private:
  int fd_ = -1;
};

// Output of a shell command line (test tooling only), trailing newlines removed.
inline std::string run_capture(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// The X id of the window process pid shows under the name "vornix", waiting for it to
// appear for at most timeout_s seconds; empty when there is none.
inline std::string find_vornix_window(pid_t pid, int timeout_s) {
  for (int i = 0; i < timeout_s * 10; i++) {
    std::string id = run_capture("xdotool search --all --pid " + std::to_string(pid) +
                                 " --name '^vornix$' 2>/dev/null | head -n 1");
    if (!id.empty()) return id;
    usleep(100 * 1000);
  }
  return {};
}

// Moves the window to the lower right quarter of the screen, where the centred windows of
// other tests never reach its buttons, and raises it.
inline void place_window_apart(const std::string& id) {
  std::system(
      ("xdotool windowmove --sync " + id + " 640 544 windowraise " + id + " >/dev/null 2>&1")
          .c_str());
}

// Clicks the left button at (x, y) of the window (window coordinates).
inline void click_window(const std::string& id, int x, int y) {
  std::system(("xdotool mousemove --sync --window " + id + " " + std::to_string(x) + " " +
               std::to_string(y) + " click 1 >/dev/null 2>&1")
                  .c_str());
}

// Presses and releases a key (an X key name: "Return", "KP_Enter", "Escape") with the
// pointer over the window's view, where keys go.
inline void press_key(const std::string& id, const std::string& key) {
  std::system(
      ("xdotool mousemove --sync --window " + id + " 320 200 key " + key + " >/dev/null 2>&1")
          .c_str());
}

#endif

// Where the OK and Cancel buttons of a 640 × 480 filter window are, in window coordinates:
// the button row spans drawing rows 399–447, OK on the left half, Cancel on the right.
constexpr int FILTER_OK_X = 160;
constexpr int FILTER_CANCEL_X = 480;
constexpr int FILTER_BUTTON_Y = WINDOW_CAPTION_HEIGHT - 1 + 423;
