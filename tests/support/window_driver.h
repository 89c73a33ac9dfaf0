// Driving a program's window from outside, as a person at the screen would: find it, click
// into it, press keys, send gestures. On Linux the real pointer and keyboard of the X display,
// driven with xdotool one test process at a time; the same command lines go into the shell
// scripts of the tests that drive a program on a display of their own. On Windows the
// pointer's and keyboard's messages posted to the window.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include "platform/window.h"  // WINDOW_CAPTION_HEIGHT
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/types.h>
#include <unistd.h>

#include "support/run_program.h"
#endif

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

// ---- xdotool command lines -----------------------------------------------------------
// `window` and `pid` are numbers or shell expressions ("$wid", "$pid") for a script. Each
// line is quiet: a window that has just closed makes xdotool fail, which the callers expect.

// Which of a process's visible windows is meant: the one titled "vornix" (the filter's
// window, whatever program shows it); the one of class "vornix", for a process that runs in
// another locale, where Xlib may store the title in a type xdotool's name search skips (GIMP
// runs its plug-ins so); or the first one (an about box has no title).
enum class window_search_e { titled_vornix, class_vornix, any };

// Prints the id of the process's window, or nothing when it shows none yet.
inline std::string window_search_line(const std::string& pid,
                                      window_search_e which = window_search_e::titled_vornix) {
  const char* match = which == window_search_e::titled_vornix  ? " --name '^vornix$'"
                      : which == window_search_e::class_vornix ? " --class '^vornix$'"
                                                               : "";
  return "xdotool search --all --onlyvisible --pid " + pid + match + " 2>/dev/null | head -n 1";
}

// Moves the pointer to (x, y) of the window (window coordinates), waiting until it is there,
// and runs the xdotool commands that follow (a click, keys, a drag) from that point. The
// pointer first goes to the screen's corner: --sync waits for the pointer to move, so when it
// already stood at (x, y), as it does when one case follows another at the same place, the
// wait lasted until xdotool gave up, seconds later.
inline std::string window_at_line(const std::string& window, int x, int y,
                                  const std::string& commands) {
  return "xdotool mousemove 0 0 mousemove --sync --window " + window + " " + std::to_string(x) +
         " " + std::to_string(y) + " " + commands + " >/dev/null 2>&1";
}

// Clicks the left button at (x, y) of the window.
inline std::string window_click_line(const std::string& window, int x, int y) {
  return window_at_line(window, x, y, "click 1");
}

// Where keys are typed in the filter's window: over its view, where keys go (the keyboard
// follows the pointer on a display without a window manager).
constexpr int KEY_POINT_X = 320, KEY_POINT_Y = 200;

// Presses and releases a key (an X key name: "Return", "KP_Enter", "Escape", "ctrl+s") with
// the pointer at (x, y) of the window.
inline std::string window_key_line(const std::string& window, const std::string& key,
                                   int x = KEY_POINT_X, int y = KEY_POINT_Y) {
  return window_at_line(window, x, y, "key " + key);
}

// ---- The same, run from this process -----------------------------------------------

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

// Runs xdotool commands (a gesture: "mousemove ... click 4", "keydown ctrl ..."); whether
// xdotool could send them all.
inline bool window_send(const std::string& commands) {
  return std::system(("xdotool " + commands + " >/dev/null 2>&1").c_str()) == 0;
}

// The id of the process's window, now; empty when it shows none.
inline std::string window_of_process(pid_t pid,
                                     window_search_e which = window_search_e::titled_vornix) {
  return run_capture(window_search_line(std::to_string(pid), which));
}

// The X id of the window process pid shows under the name "vornix", waiting for it to
// appear for at most timeout_s seconds; empty when there is none.
inline std::string find_vornix_window(pid_t pid, int timeout_s) {
  for (int i = 0; i < timeout_s * 10; i++) {
    std::string id = window_of_process(pid);
    if (!id.empty()) return id;
    usleep(100 * 1000);
  }
  return {};
}

// Moves the window to the lower right quarter of the screen, where the centred windows of
// other tests never reach its buttons, and raises it.
inline void place_window_apart(const std::string& id) {
  window_send("windowmove --sync " + id + " 640 544 windowraise " + id);
}

// Clicks the left button at (x, y) of the window (window coordinates).
inline void click_window(const std::string& id, int x, int y) {
  std::system(window_click_line(id, x, y).c_str());
}

// Presses and releases a key (an X key name: "Return", "KP_Enter", "Escape", "ctrl+s") with
// the pointer over the window's view, where keys go.
inline void press_key(const std::string& id, const std::string& key) {
  std::system(window_key_line(id, key).c_str());
}

#endif
