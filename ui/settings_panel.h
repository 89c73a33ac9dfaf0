// The settings panel: a scrolling column beside the picture with the presets (apply, save
// as…, delete the user's own), a slider per setting of the pattern's shape and look, invert,
// the colour mode with its swatches, Reset all and a new seed. It edits the caller's
// settings_s in place and says through hooks what a change asks of the pattern.
#pragma once
#include <cstdint>

#include "ui/ui.h"

#include "settings/settings.h"

// What the panel's changes ask of the caller; each hook gets user. A shape change acts on
// the growing pattern's next step, a look change on the next frame; a restart grows the
// pattern again from noise with the settings (a preset, a new seed).
struct settings_panel_hooks_s {
  void* user;
  ui_click_fn shape;
  ui_click_fn look;
  ui_click_fn restart;
  // "Save as…": the caller asks where and writes the settings; then settings_panel_refresh.
  ui_click_fn save_as;
};

// The panel's width when shown, its left gap to the picture included; 0 while hidden.
constexpr float SETTINGS_PANEL_WIDTH = 280.0f;

// Builds the panel in the current container. settings is not owned and must outlive it.
widget_s* settings_panel(ui_s* ui, settings_s* settings, const settings_panel_hooks_s& hooks);
// The colour picker the swatches open (made after the panel: it must lie over everything).
void settings_panel_set_picker(widget_s* panel, widget_s* picker);
// Reads the presets again (after a save) and shows text on the panel's status line (null
// leaves it).
void settings_panel_refresh(widget_s* panel, const char* status);
// The control of a setting by its key as in settings_keys ("size-highlights", "invert",
// "colours", "dark-colour", ...) or of an action: "presets", "save", "delete", "reset",
// "seed". Null for any other key.
widget_s* settings_panel_control(widget_s* panel, const char* key);
// The panel's status line (what the last action said), empty when nothing was said.
const char* settings_panel_status(widget_s* panel);
// Scroll offset in units (0 at the top).
float settings_panel_scroll(widget_s* panel);
