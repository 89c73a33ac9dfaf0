// Orientation: the EXIF tag that says how a camera held the picture it stored, and the
// picture turned so that it stands as every viewer shows it.
#include <cstring>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

constexpr uint16_t EXIF_TAG_ORIENTATION = 0x0112;
constexpr uint16_t EXIF_TYPE_SHORT = 3;

struct exif_reader_s {
  const uint8_t* bytes;
  size_t size;
  bool big_endian;

  // False past the end, so a damaged block reads as one without the tag.
  bool u16(size_t at, uint16_t* v) const {
    if (at > size || size - at < 2) return false;
    *v = big_endian ? uint16_t(bytes[at] << 8 | bytes[at + 1])
                    : uint16_t(bytes[at + 1] << 8 | bytes[at]);
    return true;
  }
  bool u32(size_t at, uint32_t* v) const {
    uint16_t a, b;
    if (!u16(at, &a) || !u16(at + 2, &b)) return false;
    *v = big_endian ? uint32_t(a) << 16 | b : uint32_t(b) << 16 | a;
    return true;
  }
};

}  // namespace

uint8_t image_exif_orientation(const uint8_t* bytes, size_t size) {
  if (size >= 6 && std::memcmp(bytes, "Exif\0\0", 6) == 0) {
    bytes += 6;
    size -= 6;
  }
  if (size < 8) return 1;
  exif_reader_s r{bytes, size, false};
  if (bytes[0] == 'M' && bytes[1] == 'M')
    r.big_endian = true;
  else if (bytes[0] != 'I' || bytes[1] != 'I')
    return 1;
  uint16_t magic;
  uint32_t directory;
  uint16_t count;
  if (!r.u16(2, &magic) || magic != 42 || !r.u32(4, &directory) || !r.u16(directory, &count))
    return 1;
  for (uint32_t i = 0; i < count; ++i) {
    size_t entry = size_t(directory) + 2 + size_t(i) * 12;
    uint16_t tag, type, value;
    uint32_t n;
    if (!r.u16(entry, &tag) || !r.u16(entry + 2, &type) || !r.u32(entry + 4, &n)) return 1;
    if (tag != EXIF_TAG_ORIENTATION) continue;
    // One SHORT value sits in the first two bytes of the entry's value field.
    if (type != EXIF_TYPE_SHORT || n != 1 || !r.u16(entry + 8, &value)) return 1;
    return value >= 1 && value <= 8 ? uint8_t(value) : 1;
  }
  return 1;
}

bool image_orientation_transposes(uint8_t orientation) {
  return orientation >= 5 && orientation <= 8;
}

image_s* image_orient_upright(image_s* image, uint8_t orientation) {
  if (orientation < 2 || orientation > 8) return image;
  uint32_t w = image_width(image), h = image_height(image);
  bool transposed = image_orientation_transposes(orientation);
  image_s* upright = transposed ? image_new(h, w) : image_new(w, h);
  if (!upright) return nullptr;
  const uint32_t* src = image_lock(image);
  uint32_t* dst = image_lock(upright);
  uint32_t dw = image_width(upright), dh = image_height(upright);
  // For each shown pixel, the stored one: the tag names where the stored first row and first
  // column ended up (e.g. 6: the first row is the right side, the first column the top).
  for (uint32_t y = 0; y < dh; ++y)
    for (uint32_t x = 0; x < dw; ++x) {
      uint32_t sx = 0, sy = 0;
      switch (orientation) {
        case 2: sx = w - 1 - x, sy = y; break;
        case 3: sx = w - 1 - x, sy = h - 1 - y; break;
        case 4: sx = x, sy = h - 1 - y; break;
        case 5: sx = y, sy = x; break;
        case 6: sx = y, sy = h - 1 - x; break;
        case 7: sx = w - 1 - y, sy = h - 1 - x; break;
        default: sx = w - 1 - y, sy = x; break;  // 8
      }
      dst[size_t(y) * dw + x] = src[size_t(sy) * w + sx];
    }
  image_unlock(upright, true);
  image_unlock(image, false);
  image_release(image);
  return upright;
}
