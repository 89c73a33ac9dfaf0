// The line drawing as its tests run it: the parameters they vary, and the words of a drawing
// made along a given field.
#pragma once
#include <cstdint>
#include <vector>

#include "image/image.h"
#include "support/pictures.h"

#include "analysis/lines.h"
#include "analysis/orient.h"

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
