// The SDL2 + OpenGL back end of window.h: the window, its caption strip and modal loop, and
// the display kept open across windows (the message box is in window_box_sdl.cpp).
//
// Implements: a borderless, resizable window whose whole surface is one GL 3.2 core context
// (depth 24, stencil 8, double buffered, GL through libepoxy); the 24-pixel caption strip
// drawn with NanoVG each frame, with minimize, maximize/restore and close buttons; moving and
// edge sizing through SDL's hit test; minimum size 600 × 450; the modal loop with its private
// end event; size tracking; keyboard, pointer, wheel and file-drop input (input_sdl.cpp);
// the display hold, its GL check made on a hidden 16 × 16 window; the display reference the
// first window keeps, given back by window_release_kept (closing SDL's display connection
// ends the GL driver's threads with it).
// Does not implement: pen tablets (there is no Wintab on Linux: no pen input is ever sent);
// disabling the parent window while the loop runs (the window is made modal for it instead);
// painting the caption outside a frame (frames are continuous).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <epoxy/gl.h>
#include <nanovg.h>

#include "base/debug.h"
#include "base/resource.h"
#include "image/color.h"
#include "platform/dialog.h"
#include "platform/sdl/input_sdl.h"
#include "platform/sdl/window_sdl_internal.h"
#include "ui/draw.h"

// Process-wide state of the back end.
static struct {
  bool first_window = true;  // GL version check and report still to do
  bool video_kept = false;   // one video reference held until window_release_kept
  uint32_t end_event = 0;    // registered SDL event type of window_end; 0 until registered
  char error[512];           // why the last window_create failed
  bool failed = false;
} window_sdl;

static SDL_Window* window_native(const window_s* window) { return window->native; }

static void window_fail(const char* what) {
  snprintf(window_sdl.error, sizeof window_sdl.error, "%s: %s", what, SDL_GetError());
  window_sdl.failed = true;
}

const char* window_error() { return window_sdl.failed ? window_sdl.error : nullptr; }

void window_error_set(const char* text) {
  window_sdl.failed = text != nullptr;
  if (text) snprintf(window_sdl.error, sizeof window_sdl.error, "%s", text);
}

// ---- Caption strip ---------------------------------------------------------------------

static void window_caption_layout(window_s* window, int outer_width) {
  for (int i = 0; i < 3; i++) {
    window->buttons[i][0] = static_cast<float>(outer_width - 48 * (3 - i));
    window->buttons[i][1] = 0.0f;
    window->buttons[i][2] = 48.0f;
    window->buttons[i][3] = static_cast<float>(WINDOW_CAPTION_HEIGHT);
  }
}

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
static int window_caption_font(window_s* window, NVGcontext* vg) {
  if (window->text_font == -1) {
    window->text_font = nvgFindFont(vg, "text");
    if (window->text_font < 0) {
      uint32_t size = 0;
      window->font_bytes = resource_load("RobotoLight", &size);
      if (window->font_bytes)
        window->text_font =
            nvgCreateFontMem(vg, "text", window->font_bytes, static_cast<int>(size), 0);
      if (window->text_font < 0) window->text_font = -2;  // none to be had: stop looking
    }
  }
  return window->text_font;
}

static void window_caption_button(window_s* window, NVGcontext* vg, int i) {
  const float* r = window->buttons[i];
  float x = r[0], y = r[1], w = r[2], h = r[3];
  if (i == window->pressed) {
    if (i == window->hover) window_fill(vg, x, y, w, h, theme_accent());
  } else if (i == window->hover) {
    window_fill(vg, x, y, w, h, color_darken(theme_background(), 0.2f));
  }

  // Glyph box: a square of side h − 16 centred in the button; 1-pixel lines on pixel centres.
  float side = h - 16.0f;
  float bx = x + (w - h) / 2.0f + 8.0f, by = y + 8.0f;
  nvgBeginPath(vg);
  if (i == 0) {
    float my = by + side / 2.0f + 0.5f;
    nvgMoveTo(vg, bx, my);
    nvgLineTo(vg, bx + side, my);
  } else if (i == 1) {
    nvgRect(vg, bx + 0.5f, by + 0.5f, side - 1.0f, side - 1.0f);
  } else {
    nvgMoveTo(vg, bx + 0.5f, by + 0.5f);
    nvgLineTo(vg, bx + side - 0.5f, by + side - 0.5f);
    nvgMoveTo(vg, bx + 0.5f, by + side - 0.5f);
    nvgLineTo(vg, bx + side - 0.5f, by + 0.5f);
  }
  nvgLineCap(vg, NVG_BUTT);
  nvgLineJoin(vg, NVG_MITER);
  nvgStrokeWidth(vg, 1.0f);
  nvgStrokeColor(vg, window_nvg_color(theme_label(false)));
  nvgStroke(vg);
}

// Paints the strip over the top of the frame: the client's drawing is one row taller than
// the client area and its first row lies under the strip's last one, as on a native frame.
static void window_caption_paint(window_s* window) {
  int outer_w = 0, outer_h = 0;
  SDL_GetWindowSize(window_native(window), &outer_w, &outer_h);
  window_caption_layout(window, outer_w);
  NVGcontext* vg = window->drawing ? draw_vg(window->drawing) : nullptr;
  if (!vg) return;

  draw_begin(window->drawing, outer_w, outer_h, 1);
  window_fill(vg, 0, 0, static_cast<float>(outer_w), WINDOW_CAPTION_HEIGHT,
              color_darken(theme_background(), 0.1f));
  for (int i = 0; i < 3; i++) window_caption_button(window, vg, i);
  int font = window_caption_font(window, vg);
  if (font >= 0 && window->title[0]) {
    nvgFontFaceId(vg, font);
    nvgFontSize(vg, 14.0f);
    nvgTextAlign(vg, NVG_ALIGN_LEFT | NVG_ALIGN_TOP);
    nvgFillColor(vg, window_nvg_color(theme_label(false)));
    nvgText(vg, 10.0f, 4.0f, window->title, nullptr);
  }
  draw_end(window->drawing);
  glViewport(0, 0, window->width, window->height);
}

static SDL_HitTestResult window_hit_test(SDL_Window* native, const SDL_Point* point, void* user) {
  int w = 0, h = 0;
  SDL_GetWindowSize(native, &w, &h);
  return input_hit_region(static_cast<window_s*>(user), point->x, point->y, w, h);
}

// ---- Records ---------------------------------------------------------------------------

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
    snprintf(window_sdl.error, sizeof window_sdl.error,
             "no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    window_sdl.failed = true;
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
    snprintf(window_sdl.error, sizeof window_sdl.error,
             "no display to open a window on (only the %s video driver)", driver);
    window_sdl.failed = true;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  if (window_sdl.end_event == 0) {
    uint32_t type = SDL_RegisterEvents(1);
    if (type != static_cast<uint32_t>(-1)) window_sdl.end_event = type;
  }
  return true;
}

window_s* window_create(int width, int height) {
  window_sdl.failed = false;
  if (!window_video_init()) return nullptr;

  auto* window = static_cast<window_s*>(calloc(1, sizeof(window_s)));
  window->width = width;
  window->height = height;
  window->ratio = 1;
  window->hover = WINDOW_NO_BUTTON;
  window->pressed = WINDOW_NO_BUTTON;
  window->text_font = -1;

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
  SDL_Window* native = SDL_CreateWindow(
      "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
  if (!native) {
    window_fail("cannot create an OpenGL window");
    window_destroy(window);
    return nullptr;
  }
  window->native = native;
  window->native_id = SDL_GetWindowID(native);
  SDL_SetWindowMinimumSize(native, WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
  window_caption_layout(window, width);
  SDL_SetWindowHitTest(native, window_hit_test, window);

  window->gl = SDL_GL_CreateContext(native);
  if (!window->gl) {
    window_fail("no OpenGL 3.2 core context");
    window_destroy(window);
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(native, window->gl) != 0) {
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
      snprintf(window_sdl.error, sizeof window_sdl.error,
               "OpenGL 3.2 is needed, the display offers %d.%d", major, minor);
      window_sdl.failed = true;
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
  SDL_Window* native = window_native(window);
  if (window->gl) SDL_GL_MakeCurrent(native, window->gl);
  draw_free(window->drawing);
  window->drawing = nullptr;
  if (window->gl) {
    SDL_GL_MakeCurrent(native, nullptr);
    SDL_GL_DeleteContext(window->gl);
  }
  if (native) {
    dialog_owner_set(nullptr);
    SDL_DestroyWindow(native);
    SDL_PumpEvents();
    SDL_FilterEvents(window_forget_event, &window->native_id);
  }
  for (int32_t i = 0; i < window->drop_count; i++) free(window->drop_names[i]);
  free(window->drop_names);
  free(window->font_bytes);
  free(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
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
  if (window->native) SDL_SetWindowTitle(window_native(window), window->title);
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

void window_resized(window_s* window) {
  int outer_w = 0, outer_h = 0;
  SDL_GetWindowSize(window_native(window), &outer_w, &outer_h);
  SDL_GL_MakeCurrent(window_native(window), window->gl);
  // One more than the outer width, and one more than the client height (the outer height
  // less the caption strip).
  window->width = outer_w + 1;
  window->height = outer_h - 23;
  window_caption_layout(window, outer_w);
  debug_print("window resized to %dx%d\n", window->width, window->height);
  glViewport(0, 0, window->width, window->height);
}

void window_render(window_s* window) {
  SDL_GL_MakeCurrent(window_native(window), window->gl);
  if (window->draw)
    window->draw(window->draw_user, window->drawing, window->width, window->height,
                 static_cast<float>(window->ratio));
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
    if (event.window.windowID != window->native_id) return;
    switch (event.window.event) {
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
  if (target != 0 && target != window->native_id) {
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
  event.user.windowID = window ? window->native_id : 0;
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
