// The Win32 back end's part of a window (window_core.h holds the rest), shared by its window
// procedure and frames (window_win32.cpp), caption strip (caption_win32.cpp), input
// translation (input_win32.cpp) and pen tablet (tablet_win32.cpp), and read by the back
// end's own tests.
#pragma once
#include <cstdint>

#include <windows.h>

#include "platform/win32/tablet_win32.h"
#include "platform/window_core.h"

// The private message that window_end posts: the first parameter carries the code.
constexpr UINT WINDOW_END_MESSAGE = WM_APP + 0x13A;

struct window_native_s {
  HCTX tablet;  // the window's pen tablet context, or null without a tablet
  HDC dc;       // the window's own device context (the class asks for one)
  HGLRC gl;     // the GL 3.2 core context
  HWND hwnd;    // the native window
};

// Registers a window class of the host process; a class of that name left behind by an
// earlier load of this module (whose window procedure is gone with it) is replaced.
bool window_class_register(const WNDCLASSEXW& window_class);
// The window's dots per inch: its monitor's where the system tells (Windows 10 1607 on),
// else the system's.
UINT window_dpi(HWND hwnd);
