// The chunks of a PNG file, for tests that look inside one: the order of the chunks, each
// chunk's data, and whether its CRC holds, checked bit by bit here rather than with the
// encoder's own table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

struct test_png_chunk_s {
  std::string type;
  std::vector<uint8_t> data;
  bool crc_ok = false;
};

inline uint32_t test_png_be32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The chunks in file order; empty when the bytes do not start with the PNG signature, and the
// list ends early at a chunk that runs past the end of the bytes.
inline std::vector<test_png_chunk_s> test_png_chunks(const uint8_t* bytes, size_t size) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<test_png_chunk_s> chunks;
  if (size < 8 || std::memcmp(bytes, signature, 8) != 0) return chunks;
  size_t at = 8;
  while (size - at >= 12) {
    const uint32_t length = test_png_be32(bytes + at);
    if (length > size - at - 12) break;
    const uint8_t* typed = bytes + at + 4;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size_t(length) + 4; ++i) {
      crc ^= typed[i];
      for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    test_png_chunk_s chunk;
    chunk.type.assign(reinterpret_cast<const char*>(typed), 4);
    chunk.data.assign(typed + 4, typed + 4 + length);
    chunk.crc_ok = (crc ^ 0xFFFFFFFFu) == test_png_be32(typed + 4 + length);
    chunks.push_back(std::move(chunk));
    at += size_t(length) + 12;
  }
  return chunks;
}

// The chunk types in order, separated by spaces ("IHDR IDAT IEND"), each followed by "!"
// when its CRC does not hold.
inline std::string test_png_chunk_types(const std::vector<test_png_chunk_s>& chunks) {
  std::string types;
  for (const test_png_chunk_s& chunk : chunks) {
    if (!types.empty()) types += ' ';
    types += chunk.type;
    if (!chunk.crc_ok) types += '!';
  }
  return types;
}
