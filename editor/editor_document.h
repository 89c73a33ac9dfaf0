// The document the editor holds open for a filter: one layer of 8-bit samples, the selection
// that limits where a result lands, and the rectangles through which the filter asks for
// parts of it (the buffers advanceState hands out follow those rectangles).
#pragma once
#include <cstdint>
#include <vector>

#include "filterapi/pi_types.h"

struct editor_s;
struct image_s;

// One layer, planes 3 (RGB) or 4 (RGB and transparency), 8 bits, interleaved.
struct editor_document_s {
  int32_t width = 0, height = 0;
  int32_t planes = 4;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;  // the selection, one byte per pixel; empty when none
};

constexpr uint8_t EDITOR_PADDING_BYTE = 0xA5;  // fills the bytes between buffer rows

// The document, planes 3 or 4, and the whole of it as the filter rectangle.
void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                         const uint8_t* pixels);
// From colour words: red, green, blue and, with four planes, alpha.
void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes);
// The document as colour words (alpha 255 with three planes).
image_s* editor_document_image(const editor_s* host);
// A rectangular selection: its bounds become the filter rectangle and its mask limits where
// the result lands. False when the rectangle has no pixel inside the document.
bool editor_select(editor_s* host, const pi_rect32_s& rect);
void editor_select_all(editor_s* host);

// The rectangles of the record as the filter last set them (32-bit when in use).
pi_rect32_s editor_in_rect(const editor_s* host);
pi_rect32_s editor_out_rect(const editor_s* host);
pi_rect32_s editor_mask_rect(const editor_s* host);
