// Pixels between the host's document and a picture: the filter rectangle is read in one
// piece as interleaved 8-bit planes (three or four per pixel, as the host delivers them), and
// a finished picture written back the same way.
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

// Asks for rectangle r (planes 0…3; a layer of three planes asks for 0…2 and, when the host
// supports dummy channels, one dummy plane after them), calls advanceState and stores its
// error in *result. Null when the host refused; a depth other than 8 reads as an all-zero
// picture. Plane bytes 0, 1, 2, 3 become red, green, blue, alpha of the colour words; alpha is
// 255 when a pixel has three bytes.
image_s* host_read_source(filter_record_s* record, const rect32_s& r, int16_t* result);
// Writes the picture into the out buffer set up by the last host_read_source, byte 0 red,
// 1 green, 2 blue and, when a pixel has four bytes, 3 alpha; only at depth 8, never past the
// out rectangle nor into a fourth byte the host did not deliver.
void host_write_result(filter_record_s* record, image_s* picture);
