// The line drawing as its tests run it: the picture they draw, the parameters they vary, and
// the words of a drawing made along a given field.
#pragma once
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "image/image.h"
#include "support/pictures.h"

#include "analysis/lines.h"
#include "analysis/orient.h"

// Rings and a diagonal bar: curved and straight edges, light and dark lines.
inline uint32_t test_lines_scene(int x, int y) {
  float dx = static_cast<float>(x) - 40.0f, dy = static_cast<float>(y) - 25.0f;
  float d = std::sqrt(dx * dx + dy * dy);
  int v = 200;
  if (static_cast<int>(d) % 9 < 2) v = 40;
  if (std::abs(x - 2 * y + 10) < 3) v = 90;
  return test_grey(v + (x * 7 + y * 3) % 11);
}

struct test_drawing_case_s {
  int w, h, rc, rs, n, m;
  float tau, threshold;
};

// The drawing's words, rows top first; none when image_line_drawing gave no picture.
inline std::vector<uint32_t> test_draw_lines(image_s* picture, orient_s* field,
                                             const test_drawing_case_s& c) {
  return test_take_words(
      image_line_drawing(picture, field, c.rc, c.rs, c.n, c.m, c.tau, c.threshold));
}
