// What every format's reader shares while it decodes: the size checked against the limits,
// the picture to decode into, and the record of a failure. Apart from the dispatcher in
// image_io.cpp, which calls the readers, so that the readers never call back into it.
#include "image/image.h"

#include "formats/image_io_internal.h"

bool image_read_size(image_read_s* read, uint64_t width, uint64_t height) {
  if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX)
    return image_read_fail(read, IMAGE_IO_DAMAGED);
  bool turned = image_orientation_transposes(read->meta.orientation);
  read->status.width = uint32_t(turned ? height : width);
  read->status.height = uint32_t(turned ? width : height);
  // A size the decoder refuses is beyond any limit a caller can have meant.
  if (width * height > read->max_pixels) return image_read_fail(read, IMAGE_IO_PIXEL_LIMIT);
  if (width * height > IMAGE_DECODER_MAX_PIXELS)
    return image_read_fail(read, IMAGE_IO_DECODER_LIMIT);
  return true;
}

bool image_read_alloc(image_read_s* read) {
  bool turned = image_orientation_transposes(read->meta.orientation);
  uint32_t w = turned ? read->status.height : read->status.width;
  uint32_t h = turned ? read->status.width : read->status.height;
  read->image = image_new(w, h);
  return read->image || image_read_fail(read, IMAGE_IO_PICTURE_MEMORY);
}

bool image_read_failed(image_read_s* read, uint64_t width, uint64_t height) {
  if (read->status.result != IMAGE_IO_OK) return false;
  if (read->status.width == 0) {
    if (width == 0 || height == 0) return image_read_fail(read, IMAGE_IO_DAMAGED);
    if (!image_read_size(read, width, height)) return false;
    if (read->header_only) return true;
  }
  return image_read_fail(read, IMAGE_IO_CUT_SHORT);
}

bool image_read_fail(image_read_s* read, image_io_result result, image_io_kind kind) {
  read->status.result = result;
  read->status.kind = kind;
  image_release(read->image);
  read->image = nullptr;
  return false;
}
