// The window's self-drawn caption strip: the top of the window (24 pixels at a scale of 1),
// outside the client area, painted with GDI (title and the minimize, maximize/restore and
// close buttons), and the hit test that makes its caption move the window and its edges size
// it.
#pragma once
#include <cstdint>

#include <windows.h>

struct window_s;

// Paints the whole strip at once.
void caption_paint(window_s* window);
// Handles the strip's messages (client-area size, non-client activation, painting, hit
// test, pointer and leave); true with *result set when the message needs no default
// processing.
bool caption_message(window_s* window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result);
