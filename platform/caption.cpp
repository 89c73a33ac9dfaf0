// The caption strip's layout, hit test and button states, shared by every window back end.
#include "platform/caption.h"

#include <cmath>

#include "platform/window.h"

// The strip's design at a scale of 1.
static constexpr float CAPTION_BUTTON_WIDTH = 48.0f;
static constexpr float CAPTION_EDGE = 5.0f;  // depth of the sizing edges

// Rounds to the nearest pixel, halves away from zero: 5 units at 1.25 are 6.25, so 6 pixels.
int32_t caption_px(float scale, float units) {
  return static_cast<int32_t>(std::lround(units * scale));
}

int32_t caption_height(float scale) {
  return caption_px(scale, static_cast<float>(WINDOW_CAPTION_HEIGHT));
}

void caption_create(caption_s* caption, int outer_width) {
  caption->hover = WINDOW_NO_BUTTON;
  caption->pressed = WINDOW_NO_BUTTON;
  caption_layout(caption, outer_width, 1.0f);
}

// Leaves hover and pressed alone, so laying out again for each painted frame does not lose a press
// in progress.
void caption_layout(caption_s* caption, int outer_width, float scale) {
  // Index order minimize, maximize, close, right-aligned.
  const int32_t w = caption_px(scale, CAPTION_BUTTON_WIDTH), h = caption_height(scale);
  caption->scale = scale;
  for (int i = 0; i < 3; i++) {
    // Counts back from the right end in whole button widths, so neighbours meet without a gap: 800
    // wide at a scale of 1 gives 656, 704 and 752.
    caption->buttons[i][0] = static_cast<float>(outer_width - w * (3 - i));
    caption->buttons[i][1] = 0.0f;
    caption->buttons[i][2] = static_cast<float>(w);
    caption->buttons[i][3] = static_cast<float>(h);
  }
}

int32_t caption_button_at(const caption_s* caption, float x, float y) {
  for (int32_t i = 0; i < 3; i++) {
    const float* r = caption->buttons[i];
    // Right and bottom are exclusive, so a shared border belongs to one button: with those numbers
    // x = 704 is maximize, not minimize.
    if (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]) return i;
  }
  return WINDOW_NO_BUTTON;
}

caption_region caption_hit(const caption_s* caption, int x, int y, int width, int height) {
  if (x < 0 || y < 0 || x >= width || y >= height) return CAPTION_REGION_OUTSIDE;
  switch (caption_button_at(caption, static_cast<float>(x), static_cast<float>(y))) {
    case 0: return CAPTION_REGION_MINIMIZE;
    case 1: return CAPTION_REGION_MAXIMIZE;
    case 2: return CAPTION_REGION_CLOSE;
    default: break;
  }
  const int32_t edge = caption_px(caption->scale, CAPTION_EDGE);
  // Tested before the sides, so both top corners size the top edge only.
  if (y < edge) return CAPTION_REGION_TOP;
  // A grip as deep as the sizing edges below the strip.
  if (y < caption_height(caption->scale) + edge) return CAPTION_REGION_CAPTION;
  // Corners lie in both the bottom and the right band, so they must be decided before either.
  if (x >= width - edge && y >= height - edge) return CAPTION_REGION_BOTTOM_RIGHT;
  if (y >= height - edge) return x < edge ? CAPTION_REGION_BOTTOM_LEFT : CAPTION_REGION_BOTTOM;
  if (x >= width - edge) return CAPTION_REGION_RIGHT;
  if (x < edge) return CAPTION_REGION_LEFT;
  return CAPTION_REGION_CLIENT;
}

int32_t caption_pointer(caption_s* caption, float x, float y, caption_event event) {
  caption->hover = caption_button_at(caption, x, y);
  if (event == CAPTION_DOWN) {
    // A press beside the buttons stores WINDOW_NO_BUTTON, so sliding onto one and releasing does
    // nothing.
    caption->pressed = caption->hover;
  } else if (event == CAPTION_UP) {
    const int32_t pressed = caption->pressed;
    // Cleared wherever the release falls, so one press acts at most once.
    caption->pressed = WINDOW_NO_BUTTON;
    if (pressed != WINDOW_NO_BUTTON && pressed == caption->hover) return pressed;
  }
  return WINDOW_NO_BUTTON;
}

bool caption_leave(caption_s* caption) {
  // Read before the resets below, which would make it false every time.
  const bool set = caption->hover != WINDOW_NO_BUTTON || caption->pressed != WINDOW_NO_BUTTON;
  caption->hover = WINDOW_NO_BUTTON;
  caption->pressed = WINDOW_NO_BUTTON;
  return set;
}
