// The settings panel: its controls are bound to the settings record's fields, so whatever
// changes the record (a preset, Reset all) shows on the next frame without copying values.
// Ranges, names and units come from the settings' own table; nothing here restates them.
#include "ui/settings_panel.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/file_name.h"
#include "base/timer.h"
#include "image/color.h"
#include "ui/color_picker.h"
#include "ui/draw.h"
#include "ui/list.h"
#include "ui/slider.h"
#include "ui/swatch.h"
#include "ui/toggle.h"

#include "settings/settings_internal.h"
#include "settings/settings_preset.h"

namespace {

constexpr float PANEL_PAD = 10.0f;
constexpr float PANEL_GAP = 8.0f;       // between controls
constexpr float PANEL_HEADING = 22.0f;  // a heading's or the status line's height
constexpr uint32_t PANEL_GROUND = 0xff404040u;
constexpr uint32_t PANEL_HEADING_TEXT = 0xff9a9a9au;
constexpr double PANEL_CONFIRM_SECONDS = 5.0;

// The settings whose sliders change the pattern's shape, then those of its look.
const char* const SHAPE_KEYS[] = {"size-highlights", "size-shadows", "tone-gamma", "ratio",
                                  "balance",         "speed",        "elongation", "follow-edges"};
const char* const LOOK_KEYS[] = {"threshold", "softness"};
const char* const MODE_ROWS[] = {"Two colours", "Gradient", "Picture's colours"};

struct panel_s;

// What a swatch opens the picker on.
struct panel_swatch_s {
  panel_s* panel;
  uint32_t* color;
};

struct panel_control_s {
  std::string key;
  widget_s* widget;
};

struct panel_s {
  settings_s* settings;
  settings_panel_hooks_s hooks;
  widget_s* picker;
  widget_s* self = nullptr;
  float scroll = 0.0f;
  float content_h = 0.0f;
  const widget_s* seen_focus = nullptr;  // the focus at the last layout
  std::vector<panel_control_s> controls;
  std::vector<settings_preset_s> presets;  // as the list shows them
  widget_s* presets_list = nullptr;
  widget_s* two_swatches[2] = {};
  widget_s* stop_swatches[SETTINGS_GRADIENT_MAX] = {};
  panel_swatch_s swatch_targets[2 + SETTINGS_GRADIENT_MAX] = {};
  std::string status;
  int32_t delete_armed = -1;  // the row a first press of Delete asked about
  double delete_armed_at = 0.0;
};

panel_s* panel_of(widget_s* panel) { return static_cast<panel_s*>(panel->data); }

widget_s* panel_control(panel_s* p, const char* key) {
  for (const panel_control_s& c : p->controls)
    if (c.key == key) return c.widget;
  return nullptr;
}

void panel_keep(panel_s* p, const char* key, widget_s* widget) {
  p->controls.push_back({key, widget});
}

void panel_shape(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  if (p->hooks.shape) p->hooks.shape(p->hooks.user);
}

void panel_look(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  if (p->hooks.look) p->hooks.look(p->hooks.user);
}

void panel_restart(panel_s* p) {
  if (p->hooks.restart) p->hooks.restart(p->hooks.user);
}

// ---- Headings and the status line ------------------------------------------------------

struct heading_s {
  const std::string* text;  // the panel's status, or a fixed caption
  char caption[32];
};

bool heading_handler(widget_s* widget, int32_t code, void* data) {
  heading_s* h = static_cast<heading_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = new heading_s{}; return true;
    case UI_DESTROY:
      delete h;
      widget->data = nullptr;
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      // The status line takes room only while it says something.
      m->h = h->text && h->text->empty() ? 0.0f : PANEL_HEADING;
      return true;
    }
    case UI_DRAW: {
      const ui_draw_s* d = static_cast<const ui_draw_s*>(data);
      const char* text = h->text ? h->text->c_str() : h->caption;
      draw_font(d->draw, "text", h->text ? 14.0f : 13.0f);
      draw_fill_color(d->draw, h->text ? theme_accent() : PANEL_HEADING_TEXT);
      draw_text(d->draw, 0.0f, 5.0f, text);
      return true;
    }
    default: return false;
  }
}

void panel_heading(ui_s* ui, const char* caption, const std::string* status) {
  widget_s* w = ui_custom(ui, heading_handler, nullptr);
  heading_s* h = static_cast<heading_s*>(w->data);
  h->text = status;
  snprintf(h->caption, sizeof h->caption, "%s", caption ? caption : "");
}

// ---- Sliders from the settings' table --------------------------------------------------

const settings_key_s* key_entry(const char* key) {
  for (const settings_key_s& k : settings_keys())
    if (!strcmp(k.key, key)) return &k;
  return nullptr;
}

// "size-highlights" as a person reads it: "Size highlights".
std::string key_label(const char* key) {
  std::string label = key;
  for (char& c : label)
    if (c == '-') c = ' ';
  if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = char(label[0] - 'a' + 'A');
  return label;
}

const char* key_unit(const char* key) {
  for (const settings_option_s& o : settings_options())
    if (!strcmp(o.key, key))
      return o.value_name == "PX" ? "px" : o.value_name == "PERCENT" ? "%" : "";
  return "";
}

// About a hundred steps across the range, on a power of ten so values stay short decimals.
int32_t key_step_exp(const settings_key_s& k) {
  return static_cast<int32_t>(std::lround(std::log10((k.hi - k.lo) / 100.0f)));
}

void panel_slider(ui_s* ui, panel_s* p, const char* key, ui_click_fn on_change) {
  const settings_key_s* k = key_entry(key);
  if (!k || !k->number) return;
  const settings_s defaults = settings_defaults();
  const std::string label = key_label(key);
  ui_slider_def_s def = {};
  def.label = label.c_str();
  def.unit = key_unit(key);
  def.lo = k->lo;
  def.hi = k->hi;
  def.fallback = defaults.*(k->number);
  def.step_exp = key_step_exp(*k);
  def.value = &(p->settings->*(k->number));
  def.on_change = on_change;
  def.user = p;
  panel_keep(p, key, ui_slider(ui, def));
}

// ---- Presets ---------------------------------------------------------------------------

void panel_presets_read(panel_s* p) {
  std::vector<settings_preset_s> all;
  std::string why;
  if (!settings_preset_list(&all, &why)) p->status = why;
  p->presets.clear();
  for (settings_preset_s& preset : all)
    if (!preset.hidden) p->presets.push_back(std::move(preset));
  std::vector<const char*> rows;
  // The user's own are marked: they are the ones Delete removes.
  std::unique_ptr<bool[]> mine(new bool[p->presets.size() + 1]());
  for (size_t i = 0; i < p->presets.size(); i++) {
    rows.push_back(p->presets[i].name.c_str());
    mine[i] = !p->presets[i].path.empty();
  }
  ui_list_set_rows(p->presets_list, rows.data(), mine.get(), static_cast<int32_t>(rows.size()));
  p->delete_armed = -1;
}

void panel_preset_apply(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  const int32_t row = ui_list_chosen(p->presets_list);
  if (row < 0 || row >= static_cast<int32_t>(p->presets.size())) return;
  const settings_preset_s& preset = p->presets[static_cast<size_t>(row)];
  settings_s loaded = settings_defaults();
  std::string why;
  if (!settings_preset_load(preset.path.empty() ? preset.name : preset.path, &loaded, &why)) {
    p->status = why;
    return;
  }
  // A preset is a look, not a particular pattern: the seed the user has stays.
  loaded.seed = p->settings->seed;
  *p->settings = loaded;
  p->status.clear();
  panel_restart(p);
}

void panel_save_as(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  if (p->hooks.save_as) p->hooks.save_as(p->hooks.user);
}

// The first press asks, a second one on the same row soon after deletes: a preset file is
// the user's work and one stray click must not lose it.
void panel_delete(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  const int32_t row = ui_list_chosen(p->presets_list);
  if (row < 0 || row >= static_cast<int32_t>(p->presets.size()) ||
      p->presets[static_cast<size_t>(row)].path.empty()) {
    p->status = "Only your own presets can be deleted";
    return;
  }
  const settings_preset_s preset = p->presets[static_cast<size_t>(row)];
  const double now = timer_seconds();
  if (p->delete_armed != row || now - p->delete_armed_at > PANEL_CONFIRM_SECONDS) {
    p->delete_armed = row;
    p->delete_armed_at = now;
    p->status = "Press Delete again to delete " + preset.name;
    return;
  }
  if (file_remove(preset.path) != 0) {
    p->status = "Could not delete " + preset.path + ": " + std::strerror(errno);
    p->delete_armed = -1;
    return;
  }
  panel_presets_read(p);
  p->status = "Deleted " + preset.name;
}

// ---- Colours ---------------------------------------------------------------------------

void panel_mode(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  const int32_t row = ui_list_chosen(panel_control(p, "colours"));
  if (row < 0 || row == p->settings->colors) return;
  p->settings->colors = static_cast<settings_colors>(row);
  panel_look(p);
}

void panel_swatch_open(void* user) {
  panel_swatch_s* s = static_cast<panel_swatch_s*>(user);
  if (!s->panel->picker) return;
  ui_color_picker_open(s->panel->picker, s->color, panel_look, s->panel);
}

widget_s* panel_swatch(ui_s* ui, panel_s* p, int index, const char* label, uint32_t* color) {
  p->swatch_targets[index] = {p, color};
  return ui_swatch(ui, label, color, panel_swatch_open, &p->swatch_targets[index]);
}

// Only the swatches the colour mode uses are shown; the list follows the record, which a
// preset or Reset all may have changed.
void panel_follow_settings(panel_s* p) {
  const settings_s& s = *p->settings;
  ui_list_choose(panel_control(p, "colours"), s.colors);
  for (widget_s* w : p->two_swatches) ui_set_hidden(w, s.colors != SETTINGS_COLORS_TWO);
  for (int i = 0; i < SETTINGS_GRADIENT_MAX; i++)
    ui_set_hidden(p->stop_swatches[i],
                  s.colors != SETTINGS_COLORS_GRADIENT || i >= s.gradient_count);
}

// ---- Actions ---------------------------------------------------------------------------

void panel_reset_all(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  settings_s fresh = settings_defaults();
  fresh.seed = p->settings->seed;
  *p->settings = fresh;
  p->status.clear();
  panel_shape(p);
  panel_look(p);
}

void panel_new_seed(void* user) {
  panel_s* p = static_cast<panel_s*>(user);
  std::random_device device;
  p->settings->seed = device() & SETTINGS_SEED_MAX;
  panel_restart(p);
}

// ---- The container ---------------------------------------------------------------------

void panel_layout(widget_s* widget, panel_s* p, const ui_layout_s* layout) {
  panel_follow_settings(p);
  const float W = layout->w - PANEL_PAD, H = layout->h;
  const float inner = W - 2.0f * PANEL_PAD;
  // Once to learn the content's height, then placed from the scroll kept within it.
  float total = PANEL_PAD;
  for (widget_s* c = widget->child; c; c = c->sibling) {
    if (c->hidden) continue;
    float pw, ph;
    widget_measure(c, layout->draw, inner, 0.0f, &pw, &ph);
    total += (ph > 0.0f ? ph : 0.0f) + PANEL_GAP;
  }
  p->content_h = total + PANEL_PAD - PANEL_GAP;
  const float most = p->content_h > H ? p->content_h - H : 0.0f;
  // The focused control is scrolled into view, so Tab never walks into hiding.
  float y = PANEL_PAD;
  for (widget_s* c = widget->child; c; c = c->sibling) {
    if (c->hidden) continue;
    float pw, ph;
    widget_measure(c, layout->draw, inner, 0.0f, &pw, &ph);
    ph = ph > 0.0f ? ph : 0.0f;
    // Only when the focus moved: the wheel may take it out of view afterwards.
    const widget_s* focus = widget->ui->focus == p->seen_focus ? nullptr : widget->ui->focus;
    bool holds_focus = false;
    for (const widget_s* f = focus; f; f = f->parent)
      if (f == c) holds_focus = true;
    if (holds_focus && focus != p->picker) {
      if (y - p->scroll < 0.0f) p->scroll = y - PANEL_PAD;
      if (y + ph - p->scroll > H) p->scroll = y + ph + PANEL_PAD - H;
    }
    y += ph + PANEL_GAP;
  }
  p->seen_focus = widget->ui->focus;
  if (p->scroll > most) p->scroll = most;
  if (p->scroll < 0.0f) p->scroll = 0.0f;
  y = PANEL_PAD - p->scroll;
  for (widget_s* c = widget->child; c; c = c->sibling) {
    if (c->hidden) continue;
    float pw, ph;
    widget_measure(c, layout->draw, inner, 0.0f, &pw, &ph);
    ph = ph > 0.0f ? ph : 0.0f;
    widget_place(c, PANEL_PAD, y, inner, ph);
    y += ph + PANEL_GAP;
  }
}

void panel_draw(panel_s* p, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  draw_fill_color(draw, PANEL_GROUND);
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_rounded_rect(draw, 0.0f, 0.0f, d->w, d->h, 4.0f, CORNER_ALL);
  if (p->content_h > d->h && d->h > 0.0f) {
    const float bar = d->h * d->h / p->content_h;
    const float at = p->scroll / (p->content_h - d->h) * (d->h - bar);
    draw_fill_color(draw, 0xff6a6a6au);
    draw_stroke_color(draw, 0xff6a6a6au);
    draw_rounded_rect(draw, d->w - 6.0f, at + 2.0f, 3.0f, bar - 4.0f, 1.5f, CORNER_ALL);
  }
  // The controls are drawn inside this state: nothing of them shows past the panel's edges.
  draw_scissor(draw, 0, 0, static_cast<unsigned>(d->w > 0.0f ? d->w : 0.0f),
               static_cast<unsigned>(d->h > 0.0f ? d->h : 0.0f));
}

bool panel_handler(widget_s* widget, int32_t code, void* data) {
  panel_s* p = static_cast<panel_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = data; return true;
    case UI_DESTROY:
      delete p;
      widget->data = nullptr;
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = widget->hidden ? 0.0f : SETTINGS_PANEL_WIDTH;
      m->h = -1.0f;
      return true;
    }
    case UI_LAYOUT: panel_layout(widget, p, static_cast<const ui_layout_s*>(data)); return true;
    case UI_WHEEL:
      p->scroll -= static_cast<const ui_wheel_s*>(data)->amount * 4.0f * 40.0f;
      return true;
    case UI_DRAW: panel_draw(p, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* settings_panel(ui_s* ui, settings_s* settings, const settings_panel_hooks_s& hooks) {
  panel_s* p = new panel_s{};
  p->settings = settings;
  p->hooks = hooks;
  widget_s* panel = ui_begin_custom(ui, panel_handler, p);
  p->self = panel;
  // The gap to the picture is the panel's own left margin, so a hidden panel takes no room.
  ui_set_margins(ui, panel, PANEL_PAD, 0, 0, 0);

  panel_heading(ui, nullptr, &p->status);
  ui_begin_row(ui, 5);
  ui_set_weight(ui, 0.5f);
  panel_keep(p, "reset", ui_button(ui, "Reset all", panel_reset_all, p));
  ui_set_weight(ui, 0.5f);
  panel_keep(p, "seed", ui_button(ui, "New seed", panel_new_seed, p));
  ui_end(ui);
  panel_heading(ui, "SHAPE", nullptr);
  for (const char* key : SHAPE_KEYS) panel_slider(ui, p, key, panel_shape);
  panel_heading(ui, "LOOK", nullptr);
  for (const char* key : LOOK_KEYS) panel_slider(ui, p, key, panel_look);
  panel_keep(p, "invert", ui_toggle(ui, "Invert", &settings->invert, panel_look, p));

  panel_heading(ui, "COLOURS", nullptr);
  widget_s* modes = ui_list(ui, panel_mode, p);
  ui_list_set_rows(modes, MODE_ROWS, nullptr, 3);
  panel_keep(p, "colours", modes);
  p->two_swatches[0] = panel_swatch(ui, p, 0, "Dark", &settings->dark);
  p->two_swatches[1] = panel_swatch(ui, p, 1, "Light", &settings->light);
  panel_keep(p, "dark-colour", p->two_swatches[0]);
  panel_keep(p, "light-colour", p->two_swatches[1]);
  for (int i = 0; i < SETTINGS_GRADIENT_MAX; i++) {
    char label[32];
    snprintf(label, sizeof label, "Gradient stop %d", i + 1);
    p->stop_swatches[i] = panel_swatch(ui, p, 2 + i, label, &settings->gradient[i].color);
  }
  panel_keep(
      p, "transparent-background",
      ui_toggle(ui, "Transparent background", &settings->transparent_background, panel_look, p));
  panel_slider(ui, p, "opacity", panel_look);

  panel_heading(ui, "PRESETS", nullptr);
  p->presets_list = ui_list(ui, panel_preset_apply, p);
  panel_keep(p, "presets", p->presets_list);
  ui_begin_row(ui, 5);
  ui_set_weight(ui, 0.5f);
  panel_keep(p, "save", ui_button(ui, "Save as\xe2\x80\xa6", panel_save_as, p));
  ui_set_weight(ui, 0.5f);
  panel_keep(p, "delete", ui_button(ui, "Delete", panel_delete, p));
  ui_end(ui);

  ui_end(ui);

  panel_presets_read(p);
  panel_follow_settings(p);
  return panel;
}

void settings_panel_set_picker(widget_s* panel, widget_s* picker) {
  panel_of(panel)->picker = picker;
}

void settings_panel_refresh(widget_s* panel, const char* status) {
  panel_s* p = panel_of(panel);
  panel_presets_read(p);
  if (status) p->status = status;
}

widget_s* settings_panel_control(widget_s* panel, const char* key) {
  return panel_control(panel_of(panel), key);
}

const char* settings_panel_status(widget_s* panel) { return panel_of(panel)->status.c_str(); }

float settings_panel_scroll(widget_s* panel) { return panel_of(panel)->scroll; }
