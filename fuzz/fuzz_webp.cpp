// libFuzzer target: the WebP reader on any bytes, behind a pixel limit that keeps each run small.
#include "image/image.h"

#include "formats/image_io_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image_read_s read;
  read.max_pixels = 1 << 22;
  if (image_webp_read(data, size, &read)) image_release(read.image);
  return 0;
}
