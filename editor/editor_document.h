// The document the editor holds open for a filter: one layer in Gray or RGB, 8 or 16 bits a
// sample, with or without transparency, the selection that limits where a result lands, and
// the rectangles through which the filter asks for parts of it (the buffers advanceState
// hands out follow those rectangles).
#pragma once
#include <cstdint>
#include <vector>

#include "filterapi/pi_types.h"

struct editor_s;
struct image_s;

// One layer, interleaved: the mode's colour planes (1 grey, 3 red, green, blue), then the
// transparency plane when it has one. 8-bit samples are bytes; 16-bit ones (0 … 32768, as
// the interface scales them) two bytes each in native order.
struct editor_document_s {
  int32_t width = 0, height = 0;
  int32_t planes = 4;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;   // the selection, one weight (0 … 255) per pixel; empty when none
  int16_t mode = PI_MODE_RGB;  // as the record's imageMode: Gray, RGB, Gray16 or RGB48
  int32_t depth = 8;           // bits per sample
};

constexpr uint8_t EDITOR_PADDING_BYTE = 0xA5;  // fills the bytes between buffer rows

// ---- Document --------------------------------------------------------------------------
// An RGB document of 8-bit bytes, planes 3 or 4, and the whole of it as the filter
// rectangle. A host made with options.depth 16 holds the same colours as RGB48.
void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                         const uint8_t* pixels);
// A document in any mode the editor serves: planes are the mode's colour planes, one more
// with transparency; samples are bytes in Gray and RGB, uint16_t in Gray16 and RGB48. False,
// with the document unchanged, for another mode or plane count.
bool editor_set_document_mode(editor_s* host, int32_t width, int32_t height, int16_t mode,
                              int32_t planes, const void* samples);
// From colour words: red, green, blue and, with four planes, alpha (as editor_set_document).
void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes);
// From colour words in the mode, as an editor converts a picture: grey is the luma
// (299 R + 587 G + 114 B) / 1000 rounded, 16-bit samples the bytes on the 0 … 32768 scale,
// and the words' alpha the transparency plane when asked for.
bool editor_set_document_image_as(editor_s* host, image_s* picture, int16_t mode,
                                  bool transparency);
// The document as colour words: grey spread over red, green and blue, 16-bit samples at their
// nearest byte, alpha 255 without transparency.
image_s* editor_document_image(const editor_s* host);
// Sample `plane` of pixel (x, y), as stored (0 … 32768 at 16 bits).
uint32_t editor_document_sample(const editor_document_s& doc, int32_t x, int32_t y, int32_t plane);

// The interface's scale between 8-bit values and 16-bit samples, rounded to nearest: the
// one undoes the other for every byte.
uint32_t editor_sample16(uint32_t byte);
uint32_t editor_sample8(uint32_t sample);
// The grey an editor makes of a colour word (its luma, rounded).
uint32_t editor_grey_of(uint32_t word);

// ---- Selection -------------------------------------------------------------------------
// A rectangular selection: its bounds become the filter rectangle and its mask limits where
// the result lands. False when the rectangle has no pixel inside the document.
bool editor_select(editor_s* host, const pi_rect32_s& rect);
// A soft selection of any shape: one weight per document pixel (255 selected, 0 not). The
// bounds of its nonzero weights become the filter rectangle. False, with the selection
// unchanged, when no pixel is selected.
bool editor_select_mask(editor_s* host, const uint8_t* weights);
void editor_select_all(editor_s* host);

// ---- Rectangles ------------------------------------------------------------------------
// The rectangles of the record as the filter last set them (32-bit when in use).
pi_rect32_s editor_in_rect(const editor_s* host);
pi_rect32_s editor_out_rect(const editor_s* host);
pi_rect32_s editor_mask_rect(const editor_s* host);
