// Placement of the about box: centred across and a third down its owner's area, moved left
// by the caption-button shift, kept on the screen.
#include "plugin/about.h"

#include <gtest/gtest.h>

TEST(AboutPosition, CentredAThirdDownAndKeptOnTheScreen) {
  struct case_s {
    const char* what;
    about_rect_s owner;
    int32_t screen_w, screen_h;
    int32_t w, h, cx;
    bool system_menu;
    int32_t x, y;
  };
  // clang-format off
  const case_s cases[] = {
      // owner                screen      box       cx  menu   x             y
      {"whole screen, no caption buttons",
       {0, 0, 1280, 1024},    1280, 1024, 300, 195,  0, false, 490,          276},
      {"no system menu: two thirds of the button width",
       {0, 0, 1280, 1024},    1280, 1024, 300, 195, 24, false, 474,          276},
      {"system menu: the whole button width",
       {0, 0, 1280, 1024},    1280, 1024, 300, 195, 24, true,  466,          276},
      {"odd sizes truncate",
       {10, 20, 301, 200},    1280, 1024, 100, 100,  5, false, 10 + 100 - 4, 20 + 33},
      {"owner smaller than the box",
       {100, 100, 200, 100},  1280, 1024, 300, 195,  0, false, 100,          100},
      {"past the right edge",
       {1200, 0, 400, 300},   1280, 1024, 300, 195,  0, false, 980,          35},
      {"past the bottom edge",
       {0, 900, 1280, 400},   1280, 1024, 300, 195,  0, false, 490,          829},
      {"screen smaller than the box",
       {0, 0, 200, 100},      200,  100,  300, 195,  0, false, 0,            0},
  };
  // clang-format on
  for (const case_s& c : cases) {
    int32_t x = -1, y = -1;
    about_position(c.owner, c.w, c.h, c.screen_w, c.screen_h, c.cx, c.system_menu, &x, &y);
    EXPECT_EQ(x, c.x) << c.what;
    EXPECT_EQ(y, c.y) << c.what;
  }
}
