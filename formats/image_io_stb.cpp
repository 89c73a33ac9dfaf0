// Reading PNG and JPEG with stb_image, for a build without the image libraries: the size
// from the decoder or, where it refuses the file, from the PNG or JPEG header itself; then
// the pixels, behind the caller's limit. No orientation, no profile.
#include <climits>
#include <cstring>

#include <stb/stb_image.h>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

// stb_image refuses pictures of more than this many bytes of pixel data (4 bytes a pixel)
// before it tells their size.
constexpr uint64_t STB_MAX_BYTES = 1ull << 30;

uint32_t be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size a PNG or JPEG header states, read directly, for the files the decoder refuses.
// False when the header cannot be found.
bool header_size(const uint8_t* bytes, size_t size, uint32_t* width, uint32_t* height) {
  if (size >= 24 && std::memcmp(bytes + 1, "PNG", 3) == 0 &&
      std::memcmp(bytes + 12, "IHDR", 4) == 0) {
    *width = be32(bytes + 16);
    *height = be32(bytes + 20);
    return *width > 0 && *height > 0;
  }
  if (size < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
  // Walk the JPEG segments up to the first start-of-frame marker.
  size_t at = 2;
  for (int segments = 0; segments < 1000; segments++) {
    while (at < size && bytes[at] == 0xFF) at++;
    if (size - at < 3) return false;
    int marker = bytes[at];
    size_t length = size_t(bytes[at + 1] << 8 | bytes[at + 2]);
    at += 3;
    bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (size - at < 5) return false;
      *height = uint32_t(bytes[at + 1] << 8 | bytes[at + 2]);
      *width = uint32_t(bytes[at + 3] << 8 | bytes[at + 4]);
      return *width > 0 && *height > 0;
    }
    if (length < 2 || length - 2 > size - at) return false;
    at += length - 2;
  }
  return false;
}

}  // namespace

bool image_stb_read(const uint8_t* bytes, size_t size, image_read_s* read) {
  if (size > size_t(INT_MAX)) return image_read_fail(read, IMAGE_IO_DECODER_LIMIT);
  int w = 0, h = 0, channels = 0;
  if (!stbi_info_from_memory(bytes, int(size), &w, &h, &channels) || w <= 0 || h <= 0) {
    uint32_t hw = 0, hh = 0;
    if (!header_size(bytes, size, &hw, &hh)) return image_read_fail(read, IMAGE_IO_DAMAGED);
    if (!image_read_size(read, hw, hh)) return false;
    return image_read_fail(
        read, uint64_t(hw) * hh * 4 >= STB_MAX_BYTES ? IMAGE_IO_DECODER_LIMIT : IMAGE_IO_DAMAGED);
  }
  if (!image_read_size(read, uint32_t(w), uint32_t(h))) return false;
  if (read->header_only) return true;

  unsigned char* rgba = stbi_load_from_memory(bytes, int(size), &w, &h, &channels, 4);
  if (!rgba) {
    const char* why = stbi_failure_reason();
    return image_read_fail(read, why && std::strcmp(why, "outofmem") == 0 ? IMAGE_IO_DECODER_MEMORY
                                                                          : IMAGE_IO_CUT_SHORT);
  }
  if (!image_read_alloc(read)) {
    stbi_image_free(rgba);
    return false;
  }
  uint32_t* words = image_lock(read->image);
  size_t count = size_t(w) * size_t(h);
  for (size_t i = 0; i < count; i++) {
    const unsigned char* p = rgba + i * 4;
    words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  image_unlock(read->image, true);
  stbi_image_free(rgba);
  return true;
}
