// Reading the LZ4 block format: a sequence of (token, literals, offset, match) groups, the
// last group literals only. Every length and offset is checked before it is used, so a
// damaged block is refused instead of reading or writing past either buffer.
#include "base/lz4_block.h"

#include <cstring>

namespace {

// A length whose 4-bit field in the token is 15 continues in the following bytes, each adding
// its value, until one is below 255. False when the input ends first or the sum overflows.
bool read_length(const uint8_t*& in, const uint8_t* end, size_t* length) {
  if (*length != 15) return true;
  for (;;) {
    if (in >= end) return false;
    uint8_t b = *in++;
    if (*length > SIZE_MAX - b) return false;
    *length += b;
    if (b != 255) return true;
  }
}

}  // namespace

int64_t lz4_block_decode(const uint8_t* src, size_t size, uint8_t* dst, size_t capacity) {
  if (!src || (!dst && capacity > 0)) return -1;
  const uint8_t* in = src;
  const uint8_t* end = src + size;
  size_t out = 0;
  while (in < end) {
    uint8_t token = *in++;
    size_t literals = token >> 4;
    if (!read_length(in, end, &literals)) return -1;
    if (literals > size_t(end - in) || literals > capacity - out) return -1;
    if (literals > 0) std::memcpy(dst + out, in, literals);
    in += literals;
    out += literals;
    if (in == end) return int64_t(out);  // the last group carries literals only
    if (end - in < 2) return -1;
    size_t offset = size_t(in[0]) | size_t(in[1]) << 8;
    in += 2;
    if (offset == 0 || offset > out) return -1;
    size_t match = token & 15;
    if (!read_length(in, end, &match)) return -1;
    match += 4;
    if (match > capacity - out) return -1;
    // Byte by byte: a match may overlap the bytes it is producing (offset < length repeats).
    const uint8_t* from = dst + out - offset;
    for (size_t i = 0; i < match; ++i) dst[out + i] = from[i];
    out += match;
  }
  return -1;  // empty input, or input that ended right after a match
}
