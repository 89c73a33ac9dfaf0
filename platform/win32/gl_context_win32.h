// OpenGL 3.2 core contexts on Win32 through WGL: the pixel format every window of the back
// end uses, the core context made through wglCreateContextAttribsARB (reached through a
// legacy context), and the lookup that fills the GL function table.
#pragma once
#include <windows.h>

// Chooses and sets the pixel format on the device context: RGBA, 32 colour bits, 24 depth
// and 8 stencil bits, double buffered, drawing to a window with OpenGL. False, with why set,
// when there is none or it cannot be set.
bool gl_context_pixel_format(HDC dc, const char** why);
// Makes a GL 3.2 core-profile context for the device context (whose pixel format is set)
// and leaves it current, its swap interval set to adaptive when the driver offers it. Null,
// with why set and no context current, when it cannot be had.
HGLRC gl_context_create(HDC dc, const char** why);
// The address of a GL function of the current context: the driver's, else opengl32.dll's
// own (the 1.0 and 1.1 functions); null when neither has it. For gl_api_load.
void* gl_context_proc(const char* name);
// Whether a GL 3.2 core context can be had, tried on a hidden window that is never shown.
bool gl_context_probe(const char** why);
