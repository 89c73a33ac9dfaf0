// The caption strip's model, whatever paints it: the three buttons along its right end, which
// one the pointer is over and which one it went down on, and what each point of the window
// means to the windowing system (button, caption, sizing edge or client). All sizes follow
// the display's scale, so the strip is as big on a 200 % screen as on a 100 % one.
#pragma once
#include <cstdint>

// What a window point is; each back end turns it into its windowing system's answer.
enum caption_region : int32_t {
  CAPTION_REGION_CLIENT = 0,
  CAPTION_REGION_CAPTION,
  CAPTION_REGION_MINIMIZE,
  CAPTION_REGION_MAXIMIZE,
  CAPTION_REGION_CLOSE,
  CAPTION_REGION_TOP,
  CAPTION_REGION_LEFT,
  CAPTION_REGION_RIGHT,
  CAPTION_REGION_BOTTOM,
  CAPTION_REGION_BOTTOM_LEFT,
  CAPTION_REGION_BOTTOM_RIGHT,
  CAPTION_REGION_OUTSIDE,  // not on the window (a captured pointer)
};

// What a pointer event on the strip was.
enum caption_event : int32_t { CAPTION_MOVE, CAPTION_DOWN, CAPTION_UP };

struct caption_s {
  float buttons[3][4];  // 0 minimize, 1 maximize, 2 close: x, y, w, h in window pixels
  int32_t hover;        // button under the pointer, or WINDOW_NO_BUTTON
  int32_t pressed;      // button the left button went down on, or WINDOW_NO_BUTTON
  float scale;          // of the last layout
};

// n units of the strip's design at the display's scale, in whole pixels.
int32_t caption_px(float scale, float units);
// The strip's height at the scale.
int32_t caption_height(float scale);

// No button under the pointer nor pressed; laid out for a window of outer_width at 1.
void caption_create(caption_s* caption, int outer_width);
// Sets the three button rectangles for a window outer_width pixels wide.
void caption_layout(caption_s* caption, int outer_width, float scale);
// The button containing the window point, else WINDOW_NO_BUTTON.
int32_t caption_button_at(const caption_s* caption, float x, float y);
// What the window point (x, y) of a width × height window is. The buttons win over the top
// edge, and the caption reaches as far below the strip as the sizing edges are deep.
caption_region caption_hit(const caption_s* caption, int x, int y, int width, int height);
// A pointer event on the frame at window point (x, y): the button under it is found anew, so
// a press and its release act on the button under the pointer at that moment. The button to
// act on (released over the one it went down on), else WINDOW_NO_BUTTON.
int32_t caption_pointer(caption_s* caption, float x, float y, caption_event event);
// The pointer left the window: neither hover nor press is left. True when either was set.
bool caption_leave(caption_s* caption);
