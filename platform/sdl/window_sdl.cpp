// The SDL2 + OpenGL back end of window.h: the native window, its caption strip's painting
// and modal loop, and the display kept open across windows (the message box is in
// window_box_sdl.cpp). What the window does with its input, sizes and caption is the window
// core's (platform/window_core.cpp, platform/caption.cpp).
//
// Implements: a borderless, resizable window whose whole surface is one GL 3.2 core context
// (depth 24, stencil 8, double buffered, GL through libepoxy); the caption strip (24 pixels
// at a scale of 1) drawn with NanoVG each frame, with minimize, maximize/restore and close
// buttons; moving and edge sizing through SDL's hit test; the minimum size; the display's
// scale (window_sdl_pick_scale), taken again when the window moves to another display; the
// modal loop with its private end event; size tracking; widening on request within the
// display's usable bounds; keyboard, pointer, wheel and file-drop events and the pointer's
// shape (input_sdl.cpp); the display hold, its GL check made on a hidden 16 × 16 window; the
// display reference the first window keeps, given back by window_release_kept (closing SDL's
// display connection ends the GL driver's threads with it).
// Does not implement: pen tablets (there is no Wintab on Linux: no pen input is ever sent);
// disabling the parent window while the loop runs (the window is made modal for it instead);
// painting the caption outside a frame (frames are continuous).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <SDL_syswm.h>
#ifdef VORNIX_HAVE_X11
#include <X11/Xlib.h>
#endif
#include <epoxy/gl.h>
#include <nanovg.h>

#include "base/debug.h"
#include "base/resource.h"
#include "image/color.h"
#include "platform/dialog.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/window_sdl_internal.h"
#include "ui/draw.h"
#include "ui/ui.h"

// Process-wide state of the back end.
static struct {
  bool first_window = true;  // GL version check and report still to do
  bool video_kept = false;   // one video reference held until window_release_kept
  uint32_t end_event = 0;    // registered SDL event type of window_end; 0 until registered
} window_sdl;

static SDL_Window* window_native(const window_s* window) { return window->native->window; }

static void window_fail(const char* what) { window_error_format("%s: %s", what, SDL_GetError()); }

// ---- Caption strip ---------------------------------------------------------------------

static NVGcolor window_nvg_color(uint32_t c) {
  return nvgRGBA(static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                 static_cast<unsigned char>(c), static_cast<unsigned char>(c >> 24));
}

static void window_fill(NVGcontext* vg, float x, float y, float w, float h, uint32_t color) {
  nvgBeginPath(vg);
  nvgRect(vg, x, y, w, h);
  nvgFillColor(vg, window_nvg_color(color));
  nvgFill(vg);
}

// The title face: the drawing context's "text" font, registered here from the embedded
// resource when the client has not registered it.
static int window_caption_font(window_native_s* native, NVGcontext* vg) {
  if (native->text_font == -1) {
    native->text_font = nvgFindFont(vg, "text");
    if (native->text_font < 0) {
      uint32_t size = 0;
      native->font_bytes = resource_load("RobotoLight", &size);
      if (native->font_bytes)
        native->text_font =
            nvgCreateFontMem(vg, "text", native->font_bytes, static_cast<int>(size), 0);
      if (native->text_font < 0) native->text_font = -2;  // none to be had: stop looking
    }
  }
  return native->text_font;
}

static void window_caption_button(const caption_s* caption, NVGcontext* vg, int i) {
  const float* r = caption->buttons[i];
  float x = r[0], y = r[1], w = r[2], h = r[3];
  if (i == caption->pressed) {
    if (i == caption->hover) window_fill(vg, x, y, w, h, theme_accent());
  } else if (i == caption->hover) {
    window_fill(vg, x, y, w, h, color_darken(theme_background(), 0.2f));
  }

  // Glyph box: a square of side h − 16 units centred in the button, 8 units below the top;
  // lines one unit wide in whole pixels, on pixel centres when that is odd.
  const float inset = static_cast<float>(caption_px(caption->scale, 8.0f));
  const float line = static_cast<float>(caption_px(caption->scale, 1.0f));
  const float half = line / 2.0f;
  float side = h - 2.0f * inset;
  float bx = x + (w - h) / 2.0f + inset, by = y + inset;
  nvgBeginPath(vg);
  if (i == 0) {
    float my = by + std::floor(side / 2.0f) + half;
    nvgMoveTo(vg, bx, my);
    nvgLineTo(vg, bx + side, my);
  } else if (i == 1) {
    nvgRect(vg, bx + half, by + half, side - line, side - line);
  } else {
    nvgMoveTo(vg, bx + half, by + half);
    nvgLineTo(vg, bx + side - half, by + side - half);
    nvgMoveTo(vg, bx + half, by + side - half);
    nvgLineTo(vg, bx + side - half, by + half);
  }
  nvgLineCap(vg, NVG_BUTT);
  nvgLineJoin(vg, NVG_MITER);
  nvgStrokeWidth(vg, line);
  nvgStrokeColor(vg, window_nvg_color(theme_label(false)));
  nvgStroke(vg);
}

// Paints the strip over the top of the frame: the client's drawing is one row taller than
// the client area and its first row lies under the strip's last one, as on a native frame.
static void window_caption_paint(window_s* window) {
  int outer_w = 0, outer_h = 0;
  window_sdl_outer_size(window, &outer_w, &outer_h);
  caption_s* caption = &window->caption;
  caption_layout(caption, outer_w, window->scale);
  NVGcontext* vg = window->drawing ? draw_vg(window->drawing) : nullptr;
  if (!vg) return;

  // In pixels: the strip's sizes are scaled whole pixels already.
  const float s = window->scale;
  draw_begin(window->drawing, outer_w, outer_h, 1);
  window_fill(vg, 0, 0, static_cast<float>(outer_w), static_cast<float>(caption_height(s)),
              color_darken(theme_background(), 0.1f));
  for (int i = 0; i < 3; i++) window_caption_button(caption, vg, i);
  int font = window_caption_font(window->native, vg);
  if (font >= 0 && window->title[0]) {
    nvgFontFaceId(vg, font);
    nvgFontSize(vg, 14.0f * s);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFillColor(vg, window_nvg_color(theme_label(false)));
    nvgText(vg, 10.0f * s, 4.0f * s, window->title, nullptr);
  }
  draw_end(window->drawing);
  glViewport(0, 0, window->width, window->height);
}

static SDL_HitTestResult window_hit_test(SDL_Window*, const SDL_Point* point, void* user) {
  auto* window = static_cast<window_s*>(user);
  const float ppp = window->native->pixels_per_point;
  return input_hit_region(window, static_cast<int>(std::lround(static_cast<float>(point->x) * ppp)),
                          static_cast<int>(std::lround(static_cast<float>(point->y) * ppp)));
}

static bool window_env_set(const char* name) {
  const char* value = SDL_getenv(name);
  return value && *value;
}

// Left to itself SDL tries every video driver it has, and a failing one writes to stderr
// beside our own message (libwayland's "XDG_RUNTIME_DIR is invalid" when X is set but
// unreachable). Only the displays the environment names are tried, unless the user chose.
// False when it names none.
static bool window_video_drivers() {
  if (SDL_getenv("SDL_VIDEODRIVER")) return true;
  const bool x11 = window_env_set("DISPLAY"), wayland = window_env_set("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return false;
  SDL_SetHint(SDL_HINT_VIDEODRIVER, x11 && wayland ? "x11,wayland" : x11 ? "x11" : "wayland");
  return true;
}

static bool window_video_init() {
  // Closing the window is a cancel that the loop handles itself, and the first click on an
  // inactive window must reach the buttons.
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (!SDL_WasInit(SDL_INIT_VIDEO) && !window_video_drivers()) {
    window_error_set("no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    return false;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    window_fail("no display to open a window on");
    return false;
  }
  // Without a display SDL falls back to drivers that draw nowhere; a window nobody can see
  // or click would wait for ever. Only an explicit request gets one.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy")) &&
      !(asked && strstr(asked, driver))) {
    window_error_format("no display to open a window on (only the %s video driver)", driver);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (window_sdl.end_event == 0) {
    uint32_t type = SDL_RegisterEvents(1);
    if (type != static_cast<uint32_t>(-1)) window_sdl.end_event = type;
  }
  return true;
}

// ---- Scale -----------------------------------------------------------------------------

// A scale rounded down to a quarter, never below 1: a display a little denser than 96 dpi
// keeps the design's size rather than a blurry 1.1.
static float window_quarter(float scale) {
  const float quarter = std::floor(scale * 4.0f + 1e-3f) / 4.0f;
  return quarter >= 1.0f ? quarter : 1.0f;
}

float window_sdl_pick_scale(float ratio, const char* gdk_scale, float xft_dpi, float display_dpi) {
  if (ratio > 1.0f) return ratio;
  if (gdk_scale && *gdk_scale) {
    char* end = nullptr;
    const long value = strtol(gdk_scale, &end, 10);
    if (*end == '\0' && value >= 1 && value <= 4) return static_cast<float>(value);
  }
  if (xft_dpi > 0.0f) return window_quarter(xft_dpi / 96.0f);
  if (display_dpi > 0.0f) return window_quarter(display_dpi / 96.0f);
  return 1.0f;
}

#ifdef VORNIX_HAVE_X11
// The X display the window is on, or null on another windowing system.
static Display* window_x11_display(SDL_Window* native) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}
#endif

// The X screen's horizontal dots per inch from its size in pixels and millimetres, for when
// SDL has none (a server without RandR outputs, such as a virtual frame buffer); 0 when
// unknown or not on X.
static float window_x11_screen_dpi(SDL_Window* native) {
#ifdef VORNIX_HAVE_X11
  Display* display = window_x11_display(native);
  if (!display) return 0.0f;
  const int screen = DefaultScreen(display);
  const int mm = DisplayWidthMM(display, screen);
  if (mm <= 0) return 0.0f;
  return static_cast<float>(DisplayWidth(display, screen)) * 25.4f / static_cast<float>(mm);
#else
  (void)native;
  return 0.0f;
#endif
}

// The desktop's Xft.dpi resource, which desktops set to their scale × 96; 0 when unset or
// not on X.
static float window_xft_dpi(SDL_Window* native) {
#ifdef VORNIX_HAVE_X11
  Display* display = window_x11_display(native);
  if (!display) return 0.0f;
  const char* resources = XResourceManagerString(display);
  if (!resources) return 0.0f;
  for (const char* line = resources; line && *line;) {
    if (!strncmp(line, "Xft.dpi:", 8)) return strtof(line + 8, nullptr);
    line = strchr(line, '\n');
    if (line) line++;
  }
#else
  (void)native;
#endif
  return 0.0f;
}

float window_sdl_display_scale(SDL_Window* native, float* pixels_per_point) {
  int w = 0, h = 0, dw = 0, dh = 0;
  SDL_GetWindowSize(native, &w, &h);
  SDL_GL_GetDrawableSize(native, &dw, &dh);
  const float ratio = w > 0 && dw > w ? static_cast<float>(dw) / static_cast<float>(w) : 1.0f;
  *pixels_per_point = ratio;
  float dpi = 0.0f;
  const int display = SDL_GetWindowDisplayIndex(native);
  if (display < 0 || SDL_GetDisplayDPI(display, nullptr, &dpi, nullptr) != 0)
    dpi = window_x11_screen_dpi(native);
  return window_sdl_pick_scale(ratio, SDL_getenv("GDK_SCALE"), window_xft_dpi(native), dpi);
}

// Takes the scale of the display the window is on; a window that changes scale keeps its
// size in widget units, so it looks the same on the new display.
static void window_rescale(window_s* window) {
  window_native_s* native = window->native;
  float ppp = 1.0f;
  const float scale = window_sdl_display_scale(native->window, &ppp);
  const float old_scale = window->scale;
  int outer_w = 0, outer_h = 0;
  window_sdl_outer_size(window, &outer_w, &outer_h);
  native->pixels_per_point = ppp;
  window_core_set_scale(window, scale, outer_w);
  int32_t min_w = 0, min_h = 0;
  window_min_size(window->scale, &min_w, &min_h);
  SDL_SetWindowMinimumSize(native->window, static_cast<int>(std::ceil(min_w / ppp)),
                           static_cast<int>(std::ceil(min_h / ppp)));
  if (window->scale != old_scale) {
    const float grow = window->scale / old_scale / ppp;
    SDL_SetWindowSize(native->window, static_cast<int>(std::lround(outer_w * grow)),
                      static_cast<int>(std::lround(outer_h * grow)));
  }
}

// ---- Records ---------------------------------------------------------------------------

window_s* window_create(int width, int height) {
  window_error_set(nullptr);
  if (!window_video_init()) return nullptr;

  window_s* window = window_core_create(width, height);
  auto* native_part = static_cast<window_native_s*>(calloc(1, sizeof(window_native_s)));
  window->native = native_part;
  native_part->text_font = -1;
  native_part->pixels_per_point = 1.0f;

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

  // Shown last: the first size report needs the context and the GL functions.
  // Made at the size asked and grown to the display's scale while still hidden.
  SDL_Window* native =
      SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                       SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE |
                           SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!native) {
    window_fail("cannot create an OpenGL window");
    window_destroy(window);
    return nullptr;
  }
  native_part->window = native;
  native_part->id = SDL_GetWindowID(native);
  window_rescale(window);
  SDL_SetWindowPosition(native, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  SDL_SetWindowHitTest(native, window_hit_test, window);

  native_part->gl = SDL_GL_CreateContext(native);
  if (!native_part->gl) {
    window_fail("no OpenGL 3.2 core context");
    window_destroy(window);
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(native, native_part->gl) != 0) {
    window_fail("cannot make the OpenGL context current");
    window_destroy(window);
    return nullptr;
  }
  // Adaptive synchronisation when offered, else plain, else none: a display that refuses
  // them all (a virtual frame buffer does) still gets a window.
  if (SDL_GL_SetSwapInterval(-1) != 0 && SDL_GL_SetSwapInterval(1) != 0) SDL_GL_SetSwapInterval(0);

  dialog_owner_set(native);

  if (window_sdl.first_window) {
    GLint major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    debug_print("OpenGL %d.%d\n", major, minor);
    debug_print("OpenGL %s, GLSL %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION)));
    if (major < 3) {
      window_error_format("OpenGL 3.2 is needed, the display offers %d.%d", major, minor);
      window_destroy(window);
      return nullptr;
    }
  }

  window->drawing = draw_new();
  SDL_StopTextInput();
  SDL_ShowWindow(native);
  if (!window_sdl.video_kept) {
    // Like a registered window class, the display connection outlives the first window.
    window_sdl.video_kept = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  window_sdl.first_window = false;
  window_resized(window);
  return window;
}

// Drops the window's events still queued (after a loop ended by window_end), so they reach
// neither a later window nor a later loop; a dropped file's name is freed with them.
static int window_forget_event(void* user, SDL_Event* event) {
  uint32_t id = *static_cast<uint32_t*>(user);
  uint32_t event_window = 0;
  switch (event->type) {
    case SDL_WINDOWEVENT: event_window = event->window.windowID; break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: event_window = event->key.windowID; break;
    case SDL_MOUSEMOTION: event_window = event->motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: event_window = event->button.windowID; break;
    case SDL_MOUSEWHEEL: event_window = event->wheel.windowID; break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: event_window = event->drop.windowID; break;
    default:
      if (event->type == window_sdl.end_event) event_window = event->user.windowID;
      break;
  }
  if (event_window != id) return 1;
  if (event->type == SDL_DROPFILE || event->type == SDL_DROPTEXT) SDL_free(event->drop.file);
  return 0;
}

void window_destroy(window_s* window) {
  if (!window) return;
  window_native_s* part = window->native;
  SDL_Window* native = part->window;
  if (part->gl) SDL_GL_MakeCurrent(native, part->gl);
  draw_free(window->drawing);
  window->drawing = nullptr;
  if (part->gl) {
    SDL_GL_MakeCurrent(native, nullptr);
    SDL_GL_DeleteContext(part->gl);
  }
  if (native) {
    dialog_owner_set(nullptr);
    SDL_DestroyWindow(native);
    SDL_PumpEvents();
    SDL_FilterEvents(window_forget_event, &part->id);
  }
  if (part->resize_cursor) {
    SDL_SetCursor(SDL_GetDefaultCursor());
    SDL_FreeCursor(part->resize_cursor);
  }
  free(part->font_bytes);
  free(part);
  window_core_destroy(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// ---- Settings --------------------------------------------------------------------------

void window_set_title(window_s* window, const char* text) {
  window_core_title(window, text);
  if (window->native->window) SDL_SetWindowTitle(window_native(window), window->title);
}

// ---- Frames ----------------------------------------------------------------------------

void window_resized(window_s* window) {
  int outer_w = 0, outer_h = 0;
  window_sdl_outer_size(window, &outer_w, &outer_h);
  SDL_GL_MakeCurrent(window_native(window), window->native->gl);
  window_core_resized(window, outer_w, outer_h);
  glViewport(0, 0, window->width, window->height);
}

bool window_widen(window_s* window, int units) {
  SDL_Window* native = window->native->window;
  if (SDL_GetWindowFlags(native) & SDL_WINDOW_MAXIMIZED) return false;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(native), &area) != 0) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(native, &x, &y);
  SDL_GetWindowSize(native, &w, &h);
  // SDL's window coordinates are pixels / pixels_per_point; a unit is scale pixels.
  const float dw = static_cast<float>(units) * window->scale / window->native->pixels_per_point;
  const int wide = w + static_cast<int>(std::lround(dw));
  if (wide <= 0 || (units > 0 && wide > area.w)) return false;
  int left = x;
  if (left + wide > area.x + area.w) left = area.x + area.w - wide;
  if (left < area.x) left = area.x;
  if (left != x) SDL_SetWindowPosition(native, left, y);
  SDL_SetWindowSize(native, wide, h);
  window_resized(window);
  return true;
}

void window_render(window_s* window) {
  SDL_GL_MakeCurrent(window_native(window), window->native->gl);
  window_core_draw(window);
  window_caption_paint(window);
}

void window_frame(window_s* window) {
  window_render(window);
  SDL_GL_SwapWindow(window_native(window));
  glFinish();
}

// ---- Modal loop ------------------------------------------------------------------------

static void window_dispatch(window_s* window, const SDL_Event& event) {
  if (event.type == SDL_WINDOWEVENT) {
    if (event.window.windowID != window->native->id) return;
    switch (event.window.event) {
      case SDL_WINDOWEVENT_DISPLAY_CHANGED:
        // Moved to another display, whose scale may differ.
        window_rescale(window);
        window_resized(window);
        return;
      case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!(SDL_GetWindowFlags(window_native(window)) & SDL_WINDOW_MINIMIZED))
          window_resized(window);
        return;
      case SDL_WINDOWEVENT_CLOSE: {
        // A close request ends the loop like a quit: with 0, after the rest of the queue.
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        quit.quit.timestamp = SDL_GetTicks();
        SDL_PushEvent(&quit);
        return;
      }
      default: input_handle(window, event); return;
    }
  }
  uint32_t target = 0;
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: target = event.key.windowID; break;
    case SDL_MOUSEMOTION: target = event.motion.windowID; break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: target = event.button.windowID; break;
    case SDL_MOUSEWHEEL: target = event.wheel.windowID; break;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: target = event.drop.windowID; break;
    default: return;
  }
  if (target != 0 && target != window->native->id) {
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT) SDL_free(event.drop.file);
    return;
  }
  input_handle(window, event);
}

int32_t window_run_modal(window_s* window, void* parent) {
  if (parent) SDL_SetWindowModalFor(window_native(window), static_cast<SDL_Window*>(parent));
  bool quit = false;
  int32_t code = 0;
  for (;;) {
    SDL_Event event;
    bool ended = false;
    while (SDL_PollEvent(&event)) {
      if (window_sdl.end_event != 0 && event.type == window_sdl.end_event) {
        // Leave at once: nothing queued behind it is handled and no frame is drawn.
        code = event.user.code;
        ended = true;
        break;
      }
      if (event.type == SDL_QUIT) quit = true;
      window_dispatch(window, event);
    }
    if (ended || quit) break;
    window_frame(window);
  }
  return code;
}

void window_end(window_s* window, int32_t code) {
  if (window_sdl.end_event == 0) return;
  SDL_Event event{};
  event.type = window_sdl.end_event;
  event.user.timestamp = SDL_GetTicks();
  event.user.windowID = window ? window->native->id : 0;
  event.user.code = code;
  SDL_PushEvent(&event);
}

// ---- Display ---------------------------------------------------------------------------

bool window_display_hold(bool check_gl) {
  window_error_set(nullptr);
  if (!window_env_set("DISPLAY") && !window_env_set("WAYLAND_DISPLAY")) {
    window_error_set("no display is set (DISPLAY is empty)");
    return false;
  }
  window_video_drivers();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    window_error_set(SDL_GetError());
    return false;
  }
  if (!check_gl) return true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
  SDL_Window* window = SDL_CreateWindow("", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16,
                                        16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
  if (!gl) window_error_set(SDL_GetError());
  if (gl) SDL_GL_DeleteContext(gl);
  if (window) SDL_DestroyWindow(window);
  if (!gl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return gl != nullptr;
}

void window_display_release() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

void window_release_kept() {
  if (!window_sdl.video_kept) return;
  window_sdl.video_kept = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
