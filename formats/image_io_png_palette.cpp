// Opaque pictures of at most two colours (line drawings) as 1-bit palette PNG: the colours
// found in one pass, the container built here, the packed rows compressed by stb_image_write's
// deflate, which every build carries, so that every build writes the same bytes.
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "image/image.h"

#include "formats/image_io_internal.h"

// libstb exports its deflate but its header declares it only inside the implementation
// section.
extern "C" unsigned char* stbi_zlib_compress(unsigned char* data, int data_len, int* out_len,
                                             int quality);

namespace {

// stb_image_write's own level for PNG, so a drawing is packed as hard as other pictures.
constexpr int DEFLATE_QUALITY = 8;

constexpr uint32_t OPAQUE = 0xFF000000u;

// The CRC-32 of PNG chunks (reflected polynomial 0xEDB88320), a byte at a time.
constexpr std::array<uint32_t, 256> CRC_TABLE = [] {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

uint32_t crc32_of(const unsigned char* bytes, size_t length) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = CRC_TABLE[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

unsigned char* put_be32(unsigned char* at, uint32_t v) {
  at[0] = static_cast<unsigned char>(v >> 24);
  at[1] = static_cast<unsigned char>(v >> 16);
  at[2] = static_cast<unsigned char>(v >> 8);
  at[3] = static_cast<unsigned char>(v);
  return at + 4;
}

// Writes one chunk (length, type, data, CRC over type and data) at `at`; returns its end.
unsigned char* put_chunk(unsigned char* at, const char type[4], const unsigned char* data,
                         uint32_t length) {
  unsigned char* typed = put_be32(at, length);
  std::memcpy(typed, type, 4);
  if (length > 0) std::memcpy(typed + 4, data, length);
  return put_be32(typed + 4 + length, crc32_of(typed, size_t(length) + 4));
}

// The rows as PNG scanlines: filter byte 0 (none: deflate finds the repeats of a sparse
// drawing by itself), then 8 pixels a byte, the leftmost in the high bit, 1 for the second
// palette entry; the bits past the last pixel of a row stay 0.
void pack_rows(const image_s* image, const image_two_tone_s& tones, unsigned char* out,
               size_t row_bytes) {
  const uint32_t w = image->width, h = image->height;
  // With one colour every index is 0: no pixel of an opaque picture is the transparent 0.
  const uint32_t one = tones.count == 2 ? tones.colours[1] : 0;
  for (uint32_t y = 0; y < h; ++y) {
    // Read without locking: writing a file is not a change the listeners need to hear of.
    const uint32_t* p = image->pixels + size_t(y) * w;
    unsigned char* row = out + size_t(y) * (row_bytes + 1);
    *row++ = 0;
    uint32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      unsigned bits = 0;
      for (uint32_t k = 0; k < 8; ++k) bits = bits << 1 | unsigned(p[x + k] == one);
      *row++ = static_cast<unsigned char>(bits);
    }
    if (x < w) {
      unsigned bits = 0;
      for (uint32_t k = x; k < w; ++k) bits = bits << 1 | unsigned(p[k] == one);
      *row = static_cast<unsigned char>(bits << (8 - (w - x)));
    }
  }
}

}  // namespace

bool image_two_tone(const image_s* image, image_two_tone_s* tones) {
  *tones = {};
  const size_t count = size_t(image->width) * image->height;
  if (count == 0) return false;
  const uint32_t* p = image->pixels;
  uint32_t first = p[0], second = p[0];
  if ((first & OPAQUE) != OPAQUE) return false;
  // Until a second colour turns up, `second` repeats the first, so the test stays two
  // comparisons a pixel.
  for (size_t i = 1; i < count; ++i) {
    uint32_t c = p[i];
    if (c == first || c == second) continue;
    if (second != first || (c & OPAQUE) != OPAQUE) return false;
    second = c;
  }
  // Ascending, so that a drawing and its negative share one palette order.
  tones->count = second == first ? 1 : 2;
  tones->colours[0] = first < second ? first : second;
  tones->colours[1] = first < second ? second : first;
  return true;
}

unsigned char* image_png_encode_two_tone(const image_s* image, const image_two_tone_s& tones,
                                         uint32_t* out_length) {
  *out_length = 0;
  const uint32_t w = image->width, h = image->height;
  const size_t row_bytes = (size_t(w) + 7) / 8;
  const size_t raw_length = (row_bytes + 1) * h;
  if (tones.count < 1 || tones.count > 2 || raw_length > size_t(INT_MAX)) return nullptr;
  unsigned char* raw = static_cast<unsigned char*>(std::malloc(raw_length));
  if (!raw) return nullptr;
  pack_rows(image, tones, raw, row_bytes);
  int packed_length = 0;
  unsigned char* packed = stbi_zlib_compress(raw, int(raw_length), &packed_length, DEFLATE_QUALITY);
  std::free(raw);
  if (!packed) return nullptr;

  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  unsigned char header[13];
  put_be32(put_be32(header, w), h);
  header[8] = 1;   // bit depth
  header[9] = 3;   // colour type: palette
  header[10] = 0;  // deflate
  header[11] = 0;  // adaptive filtering, one filter byte a row
  header[12] = 0;  // not interlaced
  unsigned char palette[6];
  for (uint32_t i = 0; i < tones.count; ++i) {
    palette[i * 3 + 0] = static_cast<unsigned char>(tones.colours[i] >> 16);
    palette[i * 3 + 1] = static_cast<unsigned char>(tones.colours[i] >> 8);
    palette[i * 3 + 2] = static_cast<unsigned char>(tones.colours[i]);
  }
  const uint32_t palette_length = tones.count * 3;
  constexpr size_t CHUNK = 12;  // length, type and CRC around a chunk's data
  const size_t length = sizeof signature + CHUNK + sizeof header + CHUNK + palette_length + CHUNK +
                        size_t(packed_length) + CHUNK;
  unsigned char* png = static_cast<unsigned char*>(std::malloc(length));
  if (png) {
    std::memcpy(png, signature, sizeof signature);
    unsigned char* at = png + sizeof signature;
    at = put_chunk(at, "IHDR", header, sizeof header);
    at = put_chunk(at, "PLTE", palette, palette_length);
    at = put_chunk(at, "IDAT", packed, uint32_t(packed_length));
    put_chunk(at, "IEND", nullptr, 0);
    *out_length = uint32_t(length);
  }
  std::free(packed);
  return png;
}
