// The window's behaviour shared by the back ends: settings, size rule and scale, pointer
// gestures and drops. Widgets work in units of 1/96 inch, so at a scale of 2 every widget
// unit is two pixels and the whole client area comes out at the size it has on a 96 dpi
// screen.
#include "platform/window_core.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "ui/ui.h"

// Why the last window_create, window_display_hold or window_box_show failed.
static struct {
  char text[512];
  bool failed = false;
} window_failure;

const char* window_error() { return window_failure.failed ? window_failure.text : nullptr; }

void window_error_set(const char* text) {
  window_failure.failed = text != nullptr;
  if (text) snprintf(window_failure.text, sizeof window_failure.text, "%s", text);
}

void window_error_format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(window_failure.text, sizeof window_failure.text, format, args);
  va_end(args);
  window_failure.failed = true;
}

// ---- Records ---------------------------------------------------------------------------

window_s* window_core_create(int width, int height) {
  auto* window = static_cast<window_s*>(calloc(1, sizeof(window_s)));
  window->width = width;
  window->height = height;
  window->scale = 1.0f;
  caption_create(&window->caption, width);
  return window;
}

void window_core_destroy(window_s* window) {
  window_drop_begin(window);
  free(window);
}

void window_core_title(window_s* window, const char* text) {
  size_t n = strlen(text);
  if (n > sizeof window->title - 1) {
    n = sizeof window->title - 1;
    // Never end inside a UTF-8 sequence: back up to the start of the cut character.
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
  }
  memcpy(window->title, text, n);
  window->title[n] = '\0';
}

// ---- Settings --------------------------------------------------------------------------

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

// Pixels to widget units, rounded up so the drawing covers every pixel.
static int32_t window_units(const window_s* window, int32_t pixels) {
  return static_cast<int32_t>(std::ceil(static_cast<float>(pixels) / window->scale));
}

void window_size(const window_s* window, int32_t* width, int32_t* height) {
  *width = window_units(window, window->width);
  *height = window_units(window, window->height);
}

void window_outer_size(const window_s* window, int32_t* width, int32_t* height) {
  *width = window->width - 1;
  *height = window->height + caption_height(window->scale) - 1;
}

int32_t window_caption_height(const window_s* window) { return caption_height(window->scale); }

void window_init(window_s* window, window_init_fn init, void* user) { init(user, window->drawing); }

// ---- Size and scale --------------------------------------------------------------------

void window_min_size(float scale, int32_t* width, int32_t* height) {
  *width = caption_px(scale, static_cast<float>(WINDOW_MIN_WIDTH));
  *height = caption_px(scale, static_cast<float>(WINDOW_MIN_HEIGHT));
}

void window_core_resized(window_s* window, int outer_width, int outer_height) {
  // One more than the outer width, and one more than the client height (the outer height
  // less the caption strip): the drawing's first row lies under the strip's last one.
  window->width = outer_width + 1;
  window->height = outer_height - caption_height(window->scale) + 1;
  caption_layout(&window->caption, outer_width, window->scale);
  debug_print("window resized to %dx%d\n", window->width, window->height);
}

void window_core_set_scale(window_s* window, float scale, int outer_width) {
  if (!(scale >= 1.0f)) scale = 1.0f;  // NaN too
  if (scale > 4.0f) scale = 4.0f;
  window->scale = scale;
  caption_layout(&window->caption, outer_width, scale);
}

void window_core_draw(window_s* window) {
  if (!window->draw) return;
  int32_t width = 0, height = 0;
  window_size(window, &width, &height);
  window->draw(window->draw_user, window->drawing, width, height, window->scale);
}

// ---- Pointer ---------------------------------------------------------------------------

static float window_unit(const window_s* window, int pixels) {
  return static_cast<float>(pixels) / window->scale;
}

void window_core_pointer_down(window_s* window, int x, int y, int32_t button, int32_t mods) {
  window->client_buttons |= 1u << button;
  window->last_x = window_unit(window, x);
  window->last_y = window_unit(window, y);
  if (button == BUTTON_MIDDLE) {
    window->drag = (mods & UI_MOD_CTRL) ? 1 : 2;
    return;
  }
  // A press that only starts a drag reaches no widget.
  if (mods & UI_MOD_CTRL) {
    window->drag = 1;
    return;
  }
  if (window->ui) ui_pointer_down(window->ui, window->last_x, window->last_y, button, mods);
}

bool window_core_pointer_up(window_s* window, int x, int y, int32_t button, int32_t mods) {
  window->client_buttons &= ~(1u << button);
  if (window->ui)
    ui_pointer_up(window->ui, window_unit(window, x), window_unit(window, y), button, mods);
  window->drag = 0;
  return window->client_buttons == 0;
}

bool window_core_pointer_move(window_s* window, int x, int y, int32_t mods) {
  const float ux = window_unit(window, x), uy = window_unit(window, y);
  bool reshaped = false;
  if (window->ui) {
    ui_pointer_move(window->ui, ux, uy, mods);
    reshaped = window_core_set_cursor(window, window->ui->cursor);
  }
  if (window->drag == 2) {
    if (window->ui) ui_pan(window->ui, ux, uy, ux - window->last_x, uy - window->last_y);
    window->last_x = ux;
    window->last_y = uy;
  } else if (window->drag == 1) {
    const float dx = ux - window->last_x;
    if (dx == 0.0f) return reshaped;  // vertical movement alone does not zoom
    float amount = std::fabs(dx) / 100.0f;
    if (dx < 0.0f) amount = -amount;
    // Anchored at the remembered position, not the new one.
    if (window->ui) ui_wheel(window->ui, window->last_x, window->last_y, amount);
    window->last_x = ux;
    window->last_y = uy;
  }
  return reshaped;
}

bool window_core_set_cursor(window_s* window, int32_t cursor) {
  if (cursor == window->cursor) return false;
  window->cursor = cursor;
  return true;
}

void window_core_wheel(window_s* window, int x, int y, float amount) {
  if (window->ui) ui_wheel(window->ui, window_unit(window, x), window_unit(window, y), amount);
}

// ---- Drops -----------------------------------------------------------------------------

void window_drop_begin(window_s* window) {
  for (int32_t i = 0; i < window->drop_count; i++) free(window->drop_names[i]);
  free(window->drop_names);
  window->drop_names = nullptr;
  window->drop_count = 0;
}

void window_drop_add(window_s* window, const char* name) {
  window->drop_names = static_cast<char**>(
      realloc(window->drop_names, sizeof(char*) * static_cast<size_t>(window->drop_count + 1)));
  size_t length = strlen(name);
  char* copy = static_cast<char*>(calloc(length + 1, 1));
  memcpy(copy, name, length);
  window->drop_names[window->drop_count++] = copy;
}

void window_drop_finish(window_s* window) {
  if (window->drop_count > 0 && window->drop)
    window->drop(window->drop_user, window->drop_count, window->drop_names);
  window_drop_begin(window);
}
