// What a picture's samples need in a file: whether every pixel is grey and opaque, and whether
// a colour profile allows grey samples beside it. The PNG and TIFF writers both ask.
#include <cstring>
#include <vector>

#include "image/image.h"

#include "formats/image_io_internal.h"

image_samples_s image_samples_of(const image_s* image) {
  image_samples_s samples = {true, true};
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const uint32_t* words = image->pixels;
  const size_t count = size_t(image->width) * image->height;
  for (size_t i = 0; i < count && (samples.grey || samples.opaque); ++i) {
    const uint32_t c = words[i];
    const uint32_t b = c & 0xFF;
    if (((c >> 8) & 0xFF) != b || ((c >> 16) & 0xFF) != b) samples.grey = false;
    if (c >> 24 != 0xFF) samples.opaque = false;
  }
  return samples;
}

bool image_profile_takes_grey(const std::vector<uint8_t>* icc) {
  if (!icc || icc->empty()) return true;
  // The header's data colour space, bytes 16 to 19.
  return icc->size() >= 20 && std::memcmp(icc->data() + 16, "GRAY", 4) == 0;
}
