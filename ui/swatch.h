// The swatch: a colour's sample beside its label; a click or Space (focused) calls its open
// function, which shows a colour picker for it.
#pragma once
#include <cstdint>

#include "ui/ui.h"

constexpr float UI_SWATCH_HEIGHT = 26.0f;

// A swatch showing *color (0xAARRGGBB, not owned) in the current container.
widget_s* ui_swatch(ui_s* ui, const char* label, const uint32_t* color, ui_click_fn on_open,
                    void* user);
// Shows another colour from now on (the panel's gradient stops move as stops come and go).
void ui_swatch_show(widget_s* swatch, const uint32_t* color);
