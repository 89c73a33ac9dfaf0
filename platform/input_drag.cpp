// The pan and zoom drags shared by the window back ends.
#include "platform/input_drag.h"

#include <cmath>

#include "ui/ui.h"

void input_drag_step(ui_s* ui, int32_t drag, int32_t* last_x, int32_t* last_y, int x, int y) {
  if (drag == 2) {
    if (ui)
      ui_pan(ui, static_cast<float>(x), static_cast<float>(y), static_cast<float>(x - *last_x),
             static_cast<float>(y - *last_y));
    *last_x = x;
    *last_y = y;
  } else if (drag == 1) {
    int dx = x - *last_x;
    if (dx == 0) return;  // vertical movement alone does not zoom
    float amount = std::fabs(static_cast<float>(dx)) / 100.0f;
    if (dx < 0) amount = -amount;
    // Anchored at the remembered position, not the new one.
    if (ui) ui_wheel(ui, static_cast<float>(*last_x), static_cast<float>(*last_y), amount);
    *last_x = x;
    *last_y = y;
  }
}
