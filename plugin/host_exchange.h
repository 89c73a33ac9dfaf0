// Pixels between the host's document and a picture: the filter rectangle is read in one
// piece as interleaved planes (grey or RGB, with or without transparency, 8 or 16 bits a
// sample, as the host delivers them), and a finished picture written back the same way.
#pragma once
#include <cstdint>

#include "filterapi/pi_types.h"

struct image_s;

// top, left, bottom, right in document pixels.
struct rect32_s {
  int32_t top, left, bottom, right;
};
inline int32_t rect32_width(const rect32_s& r) { return r.right - r.left; }
inline int32_t rect32_height(const rect32_s& r) { return r.bottom - r.top; }

// True when the record's big-document data is present and in 32-bit mode; then every
// rectangle goes through it, else through the record's 16-bit rectangles.
bool host_uses_32bit(const filter_record_s* record);
rect32_s host_filter_rect(const filter_record_s* record);
void host_set_in_rect(filter_record_s* record, const rect32_s& r);
void host_set_out_rect(filter_record_s* record, const rect32_s& r);
void host_set_mask_rect(filter_record_s* record, const rect32_s& r);

// noErr when the record's document is one the exchange handles: imageMode Gray, RGB, Gray16
// or RGB48, its depth (when the host sets one) agreeing, and at least the mode's colour
// planes; else filterBadMode.
pi_err host_check_mode(const filter_record_s* record);

// Asks for rectangle r, calls advanceState and stores its error in *result. The planes asked
// for are the layer's own: its colour planes and the transparency plane when it has one (an
// 8-bit RGB layer without transparency gets one dummy plane after them from a host with
// dummy channels). Grey g reads as the colour word 0xFF g g g; 16-bit samples (0 … 32768)
// as their nearest 8-bit value; the transparency plane, or the dummy plane, as alpha (255
// when there is neither). Null when the host refused, or, with filterBadMode in *result and
// no call to advanceState, when host_check_mode refuses the document.
image_s* host_read_source(filter_record_s* record, const rect32_s& r, int16_t* result);
// Writes the picture's colour into the out buffer set up by the last host_read_source: red,
// green and blue, or the red byte alone into a grey plane. A 16-bit sample whose 8-bit value
// the result kept keeps its own 16 bits; others are scaled to 0 … 32768. The transparency
// plane gets the source's alpha back, unless with_alpha and the host lets the filter edit the
// layer's transparency (host_edits_transparency): then the picture's, as the colours are. A
// dummy plane gets the picture's alpha. Never writes past the out rectangle, nor a byte of a
// pixel the host did not deliver.
void host_write_result(filter_record_s* record, image_s* picture, bool with_alpha = false);
// True in the filter cases where the layer's transparency is the filter's to change (editable
// transparency, with or without a selection); in the protected ones the host keeps it.
bool host_edits_transparency(const filter_record_s* record);
