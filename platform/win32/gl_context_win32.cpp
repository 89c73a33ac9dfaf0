// WGL context creation. A core-profile context can only be asked for through an extension
// function, and extension functions can only be looked up with a context current: a legacy
// context is made for the lookup and deleted again.
#include "platform/win32/gl_context_win32.h"

#include <cstdint>

#include <GL/gl.h>
#include <GL/wglext.h>
#include <windows.h>

#include "platform/win32/window_win32_internal.h"

bool gl_context_pixel_format(HDC dc, const char** why) {
  PIXELFORMATDESCRIPTOR pfd = {};
  pfd.nSize = sizeof pfd;
  pfd.nVersion = 1;
  pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
  pfd.iPixelType = PFD_TYPE_RGBA;
  pfd.cColorBits = 32;
  pfd.cDepthBits = 24;
  pfd.cStencilBits = 8;
  pfd.iLayerType = PFD_MAIN_PLANE;
  int format = ChoosePixelFormat(dc, &pfd);
  if (format == 0) {
    *why = "no pixel format with OpenGL, 24 depth and 8 stencil bits";
    return false;
  }
  if (!SetPixelFormat(dc, format, &pfd)) {
    *why = "the OpenGL pixel format cannot be set on the window";
    return false;
  }
  return true;
}

HGLRC gl_context_create(HDC dc, const char** why) {
  HGLRC legacy = wglCreateContext(dc);
  if (!legacy || !wglMakeCurrent(dc, legacy)) {
    if (legacy) wglDeleteContext(legacy);
    *why = "no OpenGL context can be made current on the window";
    return nullptr;
  }
  auto create_attribs = reinterpret_cast<PFNWGLCREATECONTEXTATTRIBSARBPROC>(
      gl_context_proc("wglCreateContextAttribsARB"));
  auto swap_interval =
      reinterpret_cast<PFNWGLSWAPINTERVALEXTPROC>(gl_context_proc("wglSwapIntervalEXT"));
  wglMakeCurrent(nullptr, nullptr);
  wglDeleteContext(legacy);
  if (!create_attribs) {
    *why = "the OpenGL driver cannot make core-profile contexts (no wglCreateContextAttribsARB)";
    return nullptr;
  }

  const int attributes[] = {WGL_CONTEXT_PROFILE_MASK_ARB,
                            WGL_CONTEXT_CORE_PROFILE_BIT_ARB,
                            WGL_CONTEXT_MAJOR_VERSION_ARB,
                            3,
                            WGL_CONTEXT_MINOR_VERSION_ARB,
                            2,
                            0};
  HGLRC gl = create_attribs(dc, nullptr, attributes);
  if (!gl) {
    *why = "no OpenGL 3.2 core context";
    return nullptr;
  }
  if (!wglMakeCurrent(dc, gl)) {
    wglDeleteContext(gl);
    *why = "the OpenGL 3.2 context cannot be made current";
    return nullptr;
  }
  // Adaptive: frames wait for the display only when they are on time.
  if (swap_interval) swap_interval(-1);
  return gl;
}

void* gl_context_proc(const char* name) {
  PROC proc = wglGetProcAddress(name);
  // Some drivers answer a miss with a small number or -1 instead of null.
  auto value = reinterpret_cast<intptr_t>(proc);
  if (value >= -1 && value <= 3) {
    HMODULE system_gl = GetModuleHandleW(L"opengl32.dll");
    proc = system_gl ? GetProcAddress(system_gl, name) : nullptr;
  }
  return reinterpret_cast<void*>(proc);
}

// The hidden probe windows' class: nothing to handle.
static const wchar_t GL_CONTEXT_PROBE_CLASS[] = L"vornixglprobe";

bool gl_context_probe(const char** why) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW window_class = {};
    window_class.cbSize = sizeof window_class;
    window_class.style = CS_OWNDC;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = GL_CONTEXT_PROBE_CLASS;
    registered = window_class_register(window_class);
    if (!registered) {
      *why = "the window class for the OpenGL check cannot be registered";
      return false;
    }
  }
  HWND hwnd =
      CreateWindowExW(0, GL_CONTEXT_PROBE_CLASS, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                      CW_USEDEFAULT, 16, 16, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hwnd) {
    *why = "no window can be created";
    return false;
  }
  HDC dc = GetDC(hwnd);
  HGLRC previous_gl = wglGetCurrentContext();
  HDC previous_dc = wglGetCurrentDC();
  HGLRC gl = dc && gl_context_pixel_format(dc, why) ? gl_context_create(dc, why) : nullptr;
  if (!dc) *why = "the window has no device context";
  if (gl) {
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(gl);
  }
  // A check made while a window draws leaves that window's context as it was.
  if (previous_gl) wglMakeCurrent(previous_dc, previous_gl);
  if (dc) ReleaseDC(hwnd, dc);
  DestroyWindow(hwnd);
  return gl != nullptr;
}
