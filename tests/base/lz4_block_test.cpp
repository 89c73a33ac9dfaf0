// Our LZ4 block reader against liblz4's own compressors: every kind of block they make decodes
// to the original, and damaged or oversized blocks are refused without touching memory past
// either buffer (the sanitizer runs watch that).
#include "base/lz4_block.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

namespace {

using bytes = std::vector<uint8_t>;

// The generator's seed is fixed, so a failure can be repeated with the same bytes. In "mixed",
// bytes 0 to 699 are a ramp that repeats every 251 bytes, 700 to 1399 are noise, and so on in
// turn. An unknown kind gives zeros.
bytes pattern_bytes(const std::string& kind, size_t n) {
  bytes out(n);
  std::mt19937 rng(12345);
  for (size_t i = 0; i < n; ++i) {
    if (kind == "zeros") out[i] = 0;
    if (kind == "random") out[i] = uint8_t(rng());
    if (kind == "period3") out[i] = uint8_t("abc"[i % 3]);
    // Long stretches of noise between repeats: long literal runs and long matches.
    if (kind == "mixed") out[i] = (i / 700) % 2 ? uint8_t(rng()) : uint8_t(i % 251);
  }
  return out;
}

bytes compress(const bytes& in, bool hc) {
  // The bound covers the worst case, in which noise makes the block larger than its input, so a
  // compressor cannot run out of room.
  bytes out(size_t(LZ4_compressBound(int(in.size()))));
  // liblz4 wants a real address even for no bytes.
  static const char none = 0;
  const char* src = in.empty() ? &none : reinterpret_cast<const char*>(in.data());
  char* dst = reinterpret_cast<char*>(out.data());
  int n = hc ? LZ4_compress_HC(src, dst, int(in.size()), int(out.size()), LZ4HC_CLEVEL_MAX)
             : LZ4_compress_default(src, dst, int(in.size()), int(out.size()));
  // A compressor that fails returns 0 and so gives an empty block, which the round trip asserts
  // against. Even empty input makes a block of one byte.
  out.resize(size_t(n));
  return out;
}

// The size of out is the capacity, so the caller sets it beforehand. The result is the number of
// bytes written, or -1 for a refused block.
int64_t decode(const bytes& block, bytes* out) {
  return lz4_block_decode(block.data(), block.size(), out->data(), out->size());
}

struct round_trip_case {
  const char* kind;
  size_t size;
};

class Lz4RoundTrip : public ::testing::TestWithParam<round_trip_case> {};

TEST_P(Lz4RoundTrip, BothCompressorsDecodeToTheOriginal) {
  bytes original = pattern_bytes(GetParam().kind, GetParam().size);
  for (bool hc : {false, true}) {
    bytes block = compress(original, hc);
    ASSERT_FALSE(block.empty());
    bytes out(original.size());
    EXPECT_EQ(decode(block, &out), int64_t(original.size())) << (hc ? "HC" : "default");
    EXPECT_EQ(out, original) << (hc ? "HC" : "default");
  }
}

// The sizes sit at limits of the format: 15 literals are the first count that needs an extra
// length byte, and 70000 bytes reach beyond the largest match offset, 65535.
INSTANTIATE_TEST_SUITE_P(
    Kinds, Lz4RoundTrip,
    ::testing::Values(round_trip_case{"zeros", 0}, round_trip_case{"random", 1},
                      round_trip_case{"random", 15}, round_trip_case{"zeros", 100000},
                      round_trip_case{"period3", 5000}, round_trip_case{"random", 70000},
                      round_trip_case{"mixed", 300000}),
    [](const auto& param_info) {
      // GoogleTest accepts only letters, digits and underscores here and wants each name once, so
      // the size is added to the kind, as in zeros_100000.
      return std::string(param_info.param.kind) + "_" + std::to_string(param_info.param.size);
    });

TEST(Lz4Damaged, EveryTruncationIsRefusedOrShort) {
  bytes original = pattern_bytes("mixed", 20000);
  bytes block = compress(original, false);
  // Runs from an empty head to one byte short of the whole. A cut can fall where the rest still
  // reads as a block, so a short count is accepted as well as -1.
  for (size_t cut = 0; cut < block.size(); ++cut) {
    bytes head(block.begin(), block.begin() + long(cut));
    bytes out(original.size());
    EXPECT_LT(decode(head, &out), int64_t(original.size())) << "cut at " << cut;
  }
}

TEST(Lz4Damaged, BadBlocksAreRefused) {
  bytes original = pattern_bytes("period3", 3000);
  bytes good = compress(original, false);
  struct damage_case {
    const char* what;
    bytes block;
    size_t capacity;
  };
  // The token 0x14 means one literal, then a match of 4 + 4 = 8 bytes. Its offset of 0 would make
  // the match copy from the very place it writes to.
  bytes offset_zero = {0x14, 'a', 0x00, 0x00, 0x50, 'a', 'b', 'c', 'd', 'e'};
  // The same block with an offset of 5: just one byte has been written by then, so the match would
  // start four bytes before the output.
  bytes offset_too_far = {0x14, 'a', 0x05, 0x00, 0x50, 'a', 'b', 'c', 'd', 'e'};
  // The literal count is 15 + 255 + 255 + 97 = 622, as 'a' is 97 and ends the length, but no input
  // is left after it.
  bytes literal_run_too_long = {0xF0, 0xFF, 0xFF, 'a'};
  // The capacities are ample where the block is at fault, so that the refusal cannot come from a
  // full output. Only the first case has a sound block and too little room.
  const damage_case cases[] = {
      {"output one byte too small", good, original.size() - 1},
      {"match offset 0", offset_zero, 64},
      {"match before the start of the output", offset_too_far, 64},
      {"literal run past the input", literal_run_too_long, 1 << 20},
      {"no input at all", {}, 16},
  };
  for (const damage_case& c : cases) {
    bytes out(c.capacity);
    EXPECT_EQ(decode(c.block, &out), -1) << c.what;
  }
}

}  // namespace
