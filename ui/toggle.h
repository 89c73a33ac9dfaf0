// The toggle: a box that is ticked or not, with its label; a click or Space (focused) flips it.
#pragma once

#include "ui/ui.h"

constexpr float UI_TOGGLE_HEIGHT = 26.0f;

// A toggle over *value (not owned) in the current container; on_change(user) after a flip.
widget_s* ui_toggle(ui_s* ui, const char* label, bool* value, ui_click_fn on_change, void* user);
