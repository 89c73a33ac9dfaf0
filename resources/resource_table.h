// The table of embedded resources, generated at build time by pack.cpp: each entry is a
// bare LZ4 block (no frame, no size field) and the size it decompresses to.
#pragma once
#include <cstdint>

struct resource_entry_s {
  const char* name;
  uint32_t size;         // bytes after decompression
  uint32_t packed_size;  // bytes of the LZ4 block
  const unsigned char* data;
};

extern const resource_entry_s resource_table[];
extern const uint32_t resource_count;
