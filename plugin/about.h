// The about box: a small window of its own showing the about text until Enter, Escape or a
// click anywhere in it.
#pragma once
#include <cstdint>

#include "filterapi/pi_types.h"

struct about_rect_s {
  int32_t x, y, w, h;
};

// Shows the box and returns when it is dismissed; false when no window could be opened.
bool about_show(about_record_s* about);
// Where the box of outer size w × h goes: centred horizontally and a third down the owner's
// area (the whole screen when there is no owner), moved left by the caption-button shift,
// and kept on the screen.
void about_position(const about_rect_s& owner, int32_t w, int32_t h, int32_t screen_w,
                    int32_t screen_h, int32_t caption_button_w, bool system_menu, int32_t* x,
                    int32_t* y);
