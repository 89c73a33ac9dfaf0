// What the window tests share: skipping without a display, reading back drawn pixels,
// dropping queued events, a widget that records the input it receives, and the driver that
// clicks into the window from outside (support/window_driver.h).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef _WIN32
#include <process.h>
#include <windows.h>
#else
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif
#include <gtest/gtest.h>

#include "platform/window.h"
#include "support/window_driver.h"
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

// Where the OK and Cancel buttons of a 640 × 480 filter window are, in window coordinates:
// the button row spans drawing rows 399–447, OK on the left half, Cancel on the right.
constexpr int FILTER_OK_X = 160;
constexpr int FILTER_CANCEL_X = 480;
constexpr int FILTER_BUTTON_Y = WINDOW_CAPTION_HEIGHT - 1 + 423;
