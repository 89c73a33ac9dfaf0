// A drawable's rectangle in and out of GEGL buffers, GIMP's pixel store (in 2.10 and 3
// alike): read into a picture, and a picture written back over the drawable's own alpha,
// band by band with progress. Nothing here calls libgimp: the adapter hands the buffers over.
#pragma once
#include <cstdint>

#include <gegl.h>

#include "base/progress.h"
#include "image/image.h"

// A rectangle in a buffer's pixel coordinates.
struct gimp_region_s {
  int32_t x, y, width, height;
};

// Whether the plug-in works on a drawable of that format: grey or RGB, with or without
// alpha, of any precision (not indexed).
bool gimp_region_supported(const Babl* format);
// Reads the region of buffer into a new picture, as 8-bit perceptual components in the
// buffer's colour space, so an 8-bit drawable is read exactly as it is stored. progress
// (may be null) hears 0 … 1 band by band. Null when the buffer's format is not supported or
// memory runs out.
image_s* gimp_region_read(GeglBuffer* buffer, const gimp_region_s& region, progress_fn progress,
                          void* user);
// Writes the picture's colour into target's region, each pixel over the alpha that source
// holds at the same place (with_alpha: the picture's alpha instead, where the format has
// alpha), and flushes target. An 8-bit target is written byte for byte, others through
// floats, so that their alpha keeps its precision. False when the picture is not the
// region's size, the format is not supported or memory runs out (target may then be partly
// written).
bool gimp_region_write(image_s* picture, GeglBuffer* source, GeglBuffer* target,
                       const gimp_region_s& region, progress_fn progress, void* user,
                       bool with_alpha = false);
