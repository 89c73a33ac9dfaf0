// Handing out the embedded resources: the named bare LZ4 block decompressed afresh per call.
#include "base/resource.h"

#include <cstdlib>
#include <cstring>

#include "base/lz4_block.h"
#include "resources/resource_table.h"

unsigned char* resource_load(const char* name, uint32_t* size) {
  if (size) {
    *size = 0;
  }
  if (!name) {
    return nullptr;
  }
  for (uint32_t i = 0; i < resource_count; ++i) {
    const resource_entry_s& entry = resource_table[i];
    if (std::strcmp(entry.name, name) != 0) {
      continue;
    }
    unsigned char* out = static_cast<unsigned char*>(std::malloc(entry.size));
    if (!out) {
      return nullptr;
    }
    // The block carries no size of its own: the decoder gets the exact size from the table
    // and anything else it produces means the block is damaged.
    int64_t n = lz4_block_decode(entry.data, entry.packed_size, out, entry.size);
    if (n < 0 || static_cast<uint64_t>(n) != entry.size) {
      std::free(out);
      return nullptr;
    }
    if (size) {
      *size = entry.size;
    }
    return out;
  }
  return nullptr;
}
