// Where the about box goes on the screen, apart from the window code so it can be checked
// without a display.
#include <algorithm>

#include "plugin/about.h"

void about_position(const about_rect_s& owner, int32_t w, int32_t h, int32_t screen_w,
                    int32_t screen_h, int32_t caption_button_w, bool system_menu, int32_t* x,
                    int32_t* y) {
  int32_t shift = system_menu ? caption_button_w : caption_button_w - caption_button_w / 3;
  *x = owner.x + std::max(0, owner.w - w) / 2 - shift;
  if (*x + w > screen_w) *x = std::max(0, screen_w - w);
  *y = owner.y + std::max(0, owner.h - h) / 3;
  if (*y + h > screen_h) *y = std::max(0, screen_h - h);
}
