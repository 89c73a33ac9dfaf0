// The interactive filter run: the picture (reduced when large) in a 640 × 480 window with the
// live simulation above OK and Cancel, the modal loop, the result enlarged back, and the
// teardown in the order that stops the worker before its window and GL context go.
#include "session/filter_session.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "base/resource.h"
#include "base/utf8.h"
#include "image/image.h"
#include "platform/dialog.h"
#include "platform/window.h"
#include "sim/rd.h"
#include "ui/color_picker.h"
#include "ui/draw.h"
#include "ui/rd_view.h"
#include "ui/settings_panel.h"
#include "ui/ui.h"
#include "ui/values.h"

#include "formats/image_io.h"
#include "render/render.h"
#include "render/render_colour.h"
#include "render/render_options.h"
#include "render/render_params.h"
#include "settings/settings_preset.h"

namespace {

// The process's one session: one run at a time, as the window's end event and the save
// dialog's owner are process-wide too. Every part is null between runs.
struct filter_session_s {
  window_s* window = nullptr;
  ui_s* ui = nullptr;
  values_s* values = nullptr;
  image_s* picture = nullptr;      // what the simulation is made from, held for the run
  std::atomic<rd_s*> rd{nullptr};  // also read by threads that watch a run
  // Held by a watching thread while it reads the simulation, and by the teardown while it
  // takes the simulation away, so a watcher never reads one being freed.
  std::mutex watch_lock;
  const char* ok_label = nullptr;           // the OK button's caption, null for "OK"
  const char* ok_notice = nullptr;          // what the view says at first, or null
  image_s* result = nullptr;                // what OK took, until the run hands it over
  rd_recipe_s result_recipe{};              // how the picture it shows grew, its steps among them
  std::vector<rd_change_s> result_changes;  // the shape's changes in that recipe
  settings_s settings;                      // what the run was made with and shows
  settings_s result_settings;               // the settings at OK
  widget_s* view = nullptr;                 // the simulation view, null without a simulation
  widget_s* panel = nullptr;                // the settings panel beside it, hidden at first
  widget_s* panel_button = nullptr;         // opens and closes it, in the view's corner
  widget_s* picker = nullptr;               // the swatches' colour picker, over everything
  bool panel_widened = false;               // opening the panel made the window wider

  // The font bytes must outlive the drawing context that reads them: loaded with the run's
  // window, freed after it.
  unsigned char* text_font = nullptr;
  uint32_t text_font_size = 0;
  unsigned char* icon_font = nullptr;
  uint32_t icon_font_size = 0;
};

filter_session_s fs;

}  // namespace

filter_session_result_s filter_session_run(image_s* picture, int32_t target_width,
                                           int32_t target_height, void* parent,
                                           const settings_s& settings) {
  filter_session_result_s outcome = {};
  outcome.settings = settings;
  if (!settings_check(settings, nullptr)) return outcome;
  render_scale_s scale;
  image_s* working = render_reduce(picture, FS_REDUCE_LIMIT, &scale);
  if (!working) return outcome;
  scale.width = static_cast<uint32_t>(target_width);
  scale.height = static_cast<uint32_t>(target_height);

  // No window (no display, no GL 3.2): nothing was shown, so it is a cancel.
  const bool opened = filter_session_open(working, settings);
  image_release(working);  // the session holds its own reference
  if (!opened) return outcome;

  int32_t code = window_run_modal(fs.window, parent);

  image_s* taken = filter_session_take_result();
  const rd_recipe_s recipe = fs.result_recipe;
  std::vector<rd_change_s> changes = std::move(fs.result_changes);
  const settings_s accepted = fs.result_settings;
  filter_session_teardown();
  outcome.accepted = code == 1;
  if (outcome.accepted) {
    outcome.steps = recipe.steps;
    outcome.recipe = recipe;
    outcome.changes = std::move(changes);
    outcome.settings = accepted;
    outcome.settings.seed = recipe.seed;
    image_s* grey = render_enlarge(taken, scale);
    // The colours go on at the picture's size, as the windowless render puts them on, so
    // that the same settings give the same bytes either way.
    const bool matching =
        image_width(picture) == scale.width && image_height(picture) == scale.height;
    if (grey && !render_colour_is_identity(accepted)) {
      outcome.picture = matching ? render_colour(grey, picture, accepted) : nullptr;
      image_release(grey);
    } else {
      outcome.picture = grey;
    }
  }
  image_release(taken);
  return outcome;
}

// Long enough to be read, short enough not to stay in the way of the pattern.
constexpr double FS_NOTICE_SECONDS = 6.0;

// Ctrl+S in the view: the picture on screen as PNG, wherever the save dialog says. What
// went wrong is said in the window too: stderr is often nowhere a user looks.
static void filter_session_save(void* view, image_s* picture) {
  // A long name in UTF-8 can take three bytes for each of the system's 32767 characters.
  std::vector<char> path(3 * 32768, '\0');
  if (!save_file_dialog("Save", "png", static_cast<int>(path.size()), path.data())) {
    if (const char* why = save_file_dialog_failure())
      rd_view_notice(static_cast<widget_s*>(view), why, FS_NOTICE_SECONDS);
    return;
  }
  if (!image_save_png(picture, path.data())) {
    utf8_print(stderr, "Could not save the picture to " + std::string(path.data()) + ".\n");
    rd_view_notice(static_cast<widget_s*>(view), "Could not save the picture there",
                   FS_NOTICE_SECONDS);
  }
}

// ---- The settings panel's hooks -----------------------------------------------------------

// The growing pattern takes the new shape between two steps, without starting again.
static void filter_session_shape_changed(void*) {
  if (rd_s* rd = fs.rd.load(std::memory_order_relaxed))
    rd_set_params(rd, render_params_from(fs.settings));
}

// The look, the colours and the opacity act on the next frame through the view's colour pass.
static void filter_session_look_changed(void*) {
  if (fs.view) rd_view_look_changed(fs.view);
}

// A new seed or a preset: a new simulation from the settings, shown in the same view (zoom
// and pan kept); the old one goes as the teardown takes one away, on this thread.
static void filter_session_restart(void*) {
  rd_s* old = fs.rd.load(std::memory_order_relaxed);
  if (!old || !fs.view) return;
  rd_options_s options;
  render_options_from(fs.settings, &options);
  rd_s* fresh = rd_new_with(fs.picture, options);
  if (!fresh) {
    rd_view_notice(fs.view, "Could not start the pattern again", FS_NOTICE_SECONDS);
    return;
  }
  rd_set_paused(fresh, rd_paused(old));
  rd_view_set_rd(fs.view, fresh);
  {
    std::lock_guard<std::mutex> hold(fs.watch_lock);
    fs.rd.store(fresh, std::memory_order_release);
  }
  rd_free(old);
}

// "Save as…": the platform's save dialog names the file, in the user's folder of presets
// when the user keeps to it (the folder is made first, so the dialog can go there).
static void filter_session_save_preset(void*) {
  std::string folder;
  const bool has_folder = settings_preset_folder(&folder);
  if (has_folder) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::u8path(folder), ignored);
  }
  std::vector<char> path(3 * 32768, '\0');
  if (!save_file_dialog("Save preset", "json", static_cast<int>(path.size()), path.data())) {
    if (const char* why = save_file_dialog_failure()) settings_panel_refresh(fs.panel, why);
    return;
  }
  std::string why;
  if (!settings_preset_save(fs.settings, path.data(), &why)) {
    settings_panel_refresh(fs.panel, ("Not saved: " + why).c_str());
    return;
  }
  const std::filesystem::path saved = std::filesystem::u8path(path.data());
  const bool listed = has_folder && saved.parent_path() == std::filesystem::u8path(folder);
  settings_panel_refresh(fs.panel,
                         listed ? "Saved" : ("Saved; presets are listed from " + folder).c_str());
}

// Opens or closes the panel; the picker closes with it. The window grows by the panel's
// width when the screen has the room, so the picture keeps its own; else the panel takes
// that room from the view. Closing gives back what opening took.
static void filter_session_toggle_panel(void*) {
  if (!fs.panel) return;
  const bool open = fs.panel->hidden;
  const int width = static_cast<int>(SETTINGS_PANEL_WIDTH);
  if (open) {
    fs.panel_widened = window_widen(fs.window, width);
  } else {
    ui_set_hidden(fs.picker, true);
    if (fs.panel_widened) window_widen(fs.window, -width);
    fs.panel_widened = false;
  }
  ui_set_hidden(fs.panel, !open);
}

// The panel button sits inside the view's bottom-right corner, wherever the panel leaves it.
static void filter_session_place_panel_button(int width, int height) {
  const float panel = fs.panel && !fs.panel->hidden ? SETTINGS_PANEL_WIDTH : 0.0f;
  const float right = static_cast<float>(width) - 10.0f - panel - 8.0f;
  const float bottom = static_cast<float>(height) - 10.0f - 48.0f - 10.0f - 8.0f;
  // The root places a child at its origin in the size it asks for, inset by its margins:
  // opposite right and bottom margins move the button without changing its size.
  const float x = right - 32.0f, y = bottom - 32.0f;
  ui_set_margins(fs.ui, fs.panel_button, x, y, -x, -y);
}

// The window's init callback: fonts, the simulation on the session's picture, the widgets.
static void filter_session_build(void*, draw_s* drawing) {
  if (!fs.text_font) fs.text_font = resource_load("RobotoLight", &fs.text_font_size);
  if (!fs.icon_font) fs.icon_font = resource_load("tarnwickicons", &fs.icon_font_size);
  if (fs.text_font) draw_add_text_font(drawing, fs.text_font_size, fs.text_font);
  if (fs.icon_font) draw_add_icon_font(drawing, fs.icon_font_size, fs.icon_font);

  rd_options_s options;
  render_options_from(fs.settings, &options);
  rd_s* rd = rd_new_with(fs.picture, options);
  fs.rd.store(rd, std::memory_order_release);

  fs.values = values_new();
  fs.ui = ui_new(fs.values);
  window_set_ui(fs.window, fs.ui);

  widget_s* column = ui_begin_column(fs.ui, 10);
  ui_set_margins(fs.ui, column, 10, 10, 10, 10);
  // The picture and the panel side by side: the hidden panel takes no width, so the view
  // fills the row as it fills the column when the panel is closed.
  ui_begin_row(fs.ui, 0);
  if (rd) {
    fs.view = ui_custom(fs.ui, rd_view_handler, rd);
    rd_view_set_save(fs.view, filter_session_save, fs.view);
    rd_view_set_look(fs.view, &fs.settings);
    if (fs.ok_notice) rd_view_notice(fs.view, fs.ok_notice, FS_NOTICE_SECONDS);
  }
  const settings_panel_hooks_s hooks = {nullptr, filter_session_shape_changed,
                                        filter_session_look_changed, filter_session_restart,
                                        filter_session_save_preset};
  fs.panel = settings_panel(fs.ui, &fs.settings, hooks);
  ui_set_hidden(fs.panel, true);
  ui_end(fs.ui);
  ui_begin_row(fs.ui, 5);
  ui_set_weight(fs.ui, 0.5f);
  widget_s* ok = ui_button(fs.ui, fs.ok_label ? fs.ok_label : "OK", filter_session_ok, nullptr);
  ui_set_weight(fs.ui, 0.5f);
  widget_s* cancel = ui_button(fs.ui, "Cancel", filter_session_cancel, nullptr);
  ui_end(fs.ui);
  ui_end(fs.ui);
  ui_set_dialog_buttons(fs.ui, ok, cancel);
  // Over the view's corner, placed every frame; later root children lie on top.
  fs.panel_button = ui_icon_button(fs.ui, "g", filter_session_toggle_panel, nullptr);
  fs.picker = ui_color_picker(fs.ui);
  settings_panel_set_picker(fs.panel, fs.picker);
  ui_add_shortcut(fs.ui, FS_PANEL_KEY, filter_session_toggle_panel, nullptr);

  // A session that could not be made has nothing to show or hand back: cancel at once.
  if (!rd) window_end(fs.window, 0);
}

bool filter_session_open(image_s* picture, const settings_s& settings) {
  fs.window = window_create(640, 480);
  if (!fs.window) return false;
  fs.picture = image_retain(picture);
  fs.settings = settings;
  window_set_title(fs.window, "vornix");
  window_set_draw(fs.window, filter_session_draw, nullptr);
  window_init(fs.window, filter_session_build, nullptr);
  return true;
}

void filter_session_set_ok(const char* label, const char* notice) {
  fs.ok_label = label;
  fs.ok_notice = notice;
}

window_s* filter_session_window() { return fs.window; }

widget_s* filter_session_panel() { return fs.panel; }

widget_s* filter_session_panel_button() { return fs.panel_button; }

ui_s* filter_session_ui() { return fs.ui; }

settings_s* filter_session_settings() { return fs.window ? &fs.settings : nullptr; }

values_s* filter_session_values() { return fs.values; }

rd_s* filter_session_rd() { return fs.rd.load(std::memory_order_acquire); }

int32_t filter_session_steps() {
  std::lock_guard<std::mutex> hold(fs.watch_lock);
  rd_s* rd = fs.rd.load(std::memory_order_acquire);
  return rd && rd_prepared(rd) ? rd_steps(rd) : -1;
}

image_s* filter_session_take_result() {
  image_s* result = fs.result;
  fs.result = nullptr;
  return result;
}

bool filter_session_idle() {
  return !fs.window && !fs.ui && !fs.values && !fs.picture && !fs.rd.load() && !fs.result;
}

void filter_session_draw(void*, draw_s* drawing, int width, int height, float ratio) {
  if (rd_s* rd = fs.rd.load(std::memory_order_relaxed)) {
    rd_set_vis(rd, static_cast<int32_t>(fs.values->get_float(fs.values, "vis")));
    rd_update_display(rd);
  }
  if (fs.panel_button) filter_session_place_panel_button(width, height);
  draw_begin(drawing, width, height, ratio);
  draw_clear(drawing, theme_background());
  ui_layout_draw(fs.ui, drawing, 0, 0, static_cast<float>(width), static_cast<float>(height));
  draw_end(drawing);
}

void filter_session_ok(void*) {
  // Until a step has been shown the display picture is all zero words; handing it back
  // would replace the user's pixels with transparent black. OK waits for a pattern.
  rd_s* rd = fs.rd.load(std::memory_order_relaxed);
  if (!rd || !rd_prepared(rd) || rd_shown(rd) <= 0) return;
  // A copy, not the display itself: frames the loop still draws before it ends (and further
  // clicks on OK) update the display, and the picture handed back must be the one whose
  // recipe is recorded with it.
  image_s* shown = image_clone(rd_display(rd));
  if (!shown) return;
  image_release(fs.result);
  fs.result = shown;
  fs.result_recipe = rd_shown_recipe(rd);
  fs.result_changes = rd_shown_changes(rd);
  fs.result_settings = fs.settings;
  window_end(fs.window, 1);
}

void filter_session_cancel(void*) { window_end(fs.window, 0); }

void filter_session_teardown() {
  rd_s* rd = nullptr;
  {
    std::lock_guard<std::mutex> hold(fs.watch_lock);
    rd = fs.rd.exchange(nullptr);
  }
  rd_free(rd);
  ui_free(fs.ui);
  fs.ui = nullptr;
  fs.view = fs.panel = fs.panel_button = fs.picker = nullptr;
  fs.panel_widened = false;
  if (fs.values) fs.values->destroy(fs.values);
  fs.values = nullptr;
  window_destroy(fs.window);
  fs.window = nullptr;
  image_release(fs.picture);
  fs.picture = nullptr;
  // The drawing context that read the fonts went with the window. Kept past the run they
  // would be lost when an editor unloads the module, as editors do after every run.
  free(fs.text_font);
  free(fs.icon_font);
  fs.text_font = fs.icon_font = nullptr;
  fs.text_font_size = fs.icon_font_size = 0;
  image_release(fs.result);
  fs.result = nullptr;
  fs.result_recipe = {};
  fs.result_changes.clear();
  fs.settings = settings_s{};
  fs.result_settings = settings_s{};
}
