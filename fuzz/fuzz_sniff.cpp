// libFuzzer target: the whole decoding of a file's bytes, from telling its format to the
// picture turned upright, behind a pixel limit that keeps each run small.
#include "image/image.h"

#include "formats/image_io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image_sniff(data, size);
  image_io_status_s status;
  image_meta_s meta;
  image_release(image_decode(data, size, 1 << 22, &status, &meta));
  return 0;
}
