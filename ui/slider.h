// The slider: a setting's label and value with its unit above a track. Drag it or click the
// track; arrows step it when it has the focus (Shift: ten steps); a double-click or the small
// reset mark beside the value returns it to its default.
#pragma once
#include <cstdint>

#include "ui/ui.h"

struct ui_slider_def_s {
  const char* label;  // copied, cut to 47 characters
  const char* unit;   // shown after the value ("px", "%"), copied, cut to 7; null for none
  float lo, hi;       // the range; every value the slider sets lies in it
  float fallback;     // the default a reset returns to
  // Values are whole multiples of 10^step_exp, shown with as many decimals as that needs.
  int32_t step_exp;
  float* value;           // the setting itself: read every frame, written by the slider; not owned
  ui_click_fn on_change;  // called after the slider changed *value; may be null
  void* user;
};

// Height the slider asks for, in units.
constexpr float UI_SLIDER_HEIGHT = 40.0f;

// A slider in the current container.
widget_s* ui_slider(ui_s* ui, const ui_slider_def_s& def);
// The value snapped to the slider's steps and clamped to its range, as a press would set it.
float ui_slider_snap(const ui_slider_def_s& def, float value);
// The value under local x on a slider w units wide, snapped.
float ui_slider_value_at(const ui_slider_def_s& def, float x, float w);
// The text the slider shows for its value, with the unit ("20 px", "0.04").
void ui_slider_text(const ui_slider_def_s& def, float value, char* text, int size);
