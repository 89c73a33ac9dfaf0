// Pen tablets through Wintab, loaded at run time from Wintab32.dll when a tablet driver has
// installed it: the library and its entry points, a tablet context per window, and the pen
// packets that become ui_pen calls.
#pragma once
#include <cstdint>

#include <windows.h>

struct window_s;

// Wintab's handle of an open tablet context.
DECLARE_HANDLE(HCTX);

// The message Wintab posts for each pen packet: serial number, context.
constexpr UINT TABLET_PACKET_MESSAGE = 0x7FF0;

// ---- Library ---------------------------------------------------------------------------
// Loads Wintab32.dll and resolves all twenty entry points by name; false (and nothing kept)
// when the library is missing or lacks one of them.
bool tablet_load();
// Frees the library and forgets every entry point.
void tablet_unload();
// Whether a tablet answers: the library is loaded and reports its interface.
bool tablet_present();
// Set once by the first window: tablet contexts are opened only when it is true.
void tablet_set_available(bool available);

// ---- Contexts --------------------------------------------------------------------------
// Opens a disabled context that posts packets to the window, mapped to virtual-desktop
// pixels; null without a tablet.
HCTX tablet_open(HWND hwnd);
void tablet_close(HCTX context);
// The window became active (true) or inactive: the context is enabled, and brought to the
// top of the overlap order on activation, or disabled.
void tablet_activate(HCTX context, bool active);
// A packet message for the window: fetches the packet and sends ui_pen at its client
// position. False when the packet could not be fetched.
bool tablet_packet(window_s* window, WPARAM serial, LPARAM context);

// Formats into a 128-byte buffer and writes the text to the debug output (when formatting
// gave a positive length); the formatted length, or −1.
int tablet_debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
