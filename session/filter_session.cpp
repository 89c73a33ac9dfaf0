// The interactive filter run: the picture (reduced when large) in a 640 × 480 window with the
// live simulation above OK and Cancel, the modal loop, the result enlarged back, and the
// teardown in the order that stops the worker before its window and GL context go.
#include "session/filter_session.h"

#include <cstdio>
#include <cstdlib>

#include "image/image.h"
#include "image/image_io.h"
#include "base/resource.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "sim/rd.h"
#include "ui/rd_view.h"
#include "ui/draw.h"
#include "ui/ui.h"
#include "ui/values.h"

window_s* fs_window = nullptr;
ui_s* fs_ui = nullptr;
values_s* fs_values = nullptr;
rd_s* fs_sim = nullptr;
image_s* fs_result = nullptr;

// The font bytes must outlive the drawing context that reads them; one copy per process.
static unsigned char* fs_text_font = nullptr;
static uint32_t fs_text_font_size = 0;
static unsigned char* fs_icon_font = nullptr;
static uint32_t fs_icon_font_size = 0;

// Longest side of the picture the window works on.
constexpr uint32_t FS_REDUCE_LIMIT = 1024;

bool filter_session_run(image_s* picture, int32_t target_width, int32_t target_height,
                        void* parent) {
  bool reduced = false;
  if (image_width(picture) > FS_REDUCE_LIMIT || image_height(picture) > FS_REDUCE_LIMIT) {
    image_s* smaller = image_resize(picture, FS_REDUCE_LIMIT, 0);
    image_release(picture);
    picture = smaller;
    reduced = true;
    if (!picture) return false;
  }

  fs_window = window_create(640, 480);
  if (!fs_window) {
    // No window (no display, no GL 3.2): nothing was shown, so it is a cancel.
    image_release(picture);
    return false;
  }
  window_set_title(fs_window, "vornix");
  window_set_draw(fs_window, filter_session_draw, nullptr);
  window_init(fs_window, filter_session_build, picture);  // the build takes the picture over

  int32_t code = window_run_modal(fs_window, parent);

  if (code != 0 && fs_result && reduced) {
    image_s* full = image_resize(fs_result, static_cast<uint32_t>(target_width), target_height);
    image_release(fs_result);
    fs_result = full;
  }
  filter_session_teardown();
  return code == 1;
}

// Ctrl+S in the view: the picture on screen as PNG, wherever the save dialog says.
static void filter_session_save(void*, image_s* picture) {
  char path[256] = {0};
  if (!save_file_dialog("Save", "png", static_cast<int>(sizeof path), path)) return;
  if (!image_save_png(picture, path)) fprintf(stderr, "Could not save the picture to %s.\n", path);
}

void filter_session_build(void* user, draw_s* drawing) {
  auto* picture = static_cast<image_s*>(user);
  if (!fs_text_font) fs_text_font = resource_load("RobotoLight", &fs_text_font_size);
  if (!fs_icon_font) fs_icon_font = resource_load("tarnwickicons", &fs_icon_font_size);
  if (fs_text_font) draw_add_text_font(drawing, fs_text_font_size, fs_text_font);
  if (fs_icon_font) draw_add_icon_font(drawing, fs_icon_font_size, fs_icon_font);

  fs_sim = rd_new(picture);
  image_release(picture);

  fs_values = values_new();
  fs_ui = ui_new(fs_values);
  window_set_ui(fs_window, fs_ui);

  widget_s* column = ui_begin_column(fs_ui, 10);
  ui_set_margins(fs_ui, column, 10, 10, 10, 10);
  if (fs_sim) rd_view_set_save(ui_custom(fs_ui, rd_view_handler, fs_sim), filter_session_save, nullptr);
  ui_begin_row(fs_ui, 5);
  ui_set_weight(fs_ui, 0.5f);
  ui_button(fs_ui, "OK", filter_session_ok, nullptr);
  ui_set_weight(fs_ui, 0.5f);
  ui_button(fs_ui, "Cancel", filter_session_cancel, nullptr);
  ui_end(fs_ui);
  ui_end(fs_ui);

  // A session that could not be made has nothing to show or hand back: cancel at once.
  if (!fs_sim) window_end(fs_window, 0);
}

void filter_session_draw(void* user, draw_s* drawing, int width, int height, float ratio) {
  if (fs_sim) {
    rd_set_vis(fs_sim, static_cast<int32_t>(fs_values->get_float(fs_values, "vis")));
    rd_update_display(fs_sim);
  }
  draw_begin(drawing, width, height, static_cast<int>(ratio));
  draw_clear(drawing, theme_background());
  ui_layout_draw(fs_ui, drawing, 0, 0, static_cast<float>(width), static_cast<float>(height));
  draw_end(drawing);
}

void filter_session_ok(void* user) {
  // Until a step has been shown the display picture is all zero words; handing it back
  // would replace the user's pixels with transparent black. OK waits for a pattern.
  if (!fs_sim || !fs_sim->prepared.load(std::memory_order_acquire) || fs_sim->shown <= 0)
    return;
  image_release(fs_result);
  fs_result = rd_result(fs_sim);
  window_end(fs_window, 1);
}

void filter_session_cancel(void* user) { window_end(fs_window, 0); }

void filter_session_teardown() {
  rd_free(fs_sim);
  fs_sim = nullptr;
  ui_free(fs_ui);
  fs_ui = nullptr;
  if (fs_values) fs_values->destroy(fs_values);
  fs_values = nullptr;
  window_destroy(fs_window);
  fs_window = nullptr;
}
