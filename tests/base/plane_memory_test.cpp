// Plane memory: large and small blocks are whole and writable end to end, an empty request
// still gives a block, and free() takes it back as plane_memory_free does.
#include "base/plane_memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

TEST(PlaneMemory, BlocksOfEverySizeAreWholeAndWritable) {
  // Below, at and well above the size where huge pages are asked for, and not whole pages.
  const size_t sizes[] = {
      0, 1, 4096, (size_t{4} << 20) - 4, size_t{4} << 20, (size_t{9} << 20) + 13};
  for (size_t bytes : sizes) {
    unsigned char* block = static_cast<unsigned char*>(plane_memory_alloc(bytes));
    ASSERT_NE(block, nullptr) << bytes << " bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes << " bytes";
    const size_t n = bytes ? bytes : 1;
    std::memset(block, 0xA5, n);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[n - 1], 0xA5);
    if (bytes % 2)
      std::free(block);  // plane memory is malloc's: free() is its release too
    else
      plane_memory_free(block);
  }
  plane_memory_free(nullptr);
}
