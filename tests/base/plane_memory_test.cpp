// Plane memory: blocks of every size are whole and writable end to end; a freed large plane
// is handed out again for the next plane of its size, and the kept ones go back on a plane of
// another size or on trim.
#include "base/plane_memory.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

constexpr size_t MiB = size_t{1} << 20;

TEST(PlaneMemory, BlocksOfEverySizeAreWholeAndWritable) {
  // Below, at and well above the size from which planes are kept, and not whole pages.
  const size_t sizes[] = {0, 1, 4096, 4 * MiB - 4, 4 * MiB, 9 * MiB + 13};
  for (size_t bytes : sizes) {
    unsigned char* block = static_cast<unsigned char*>(plane_memory_alloc(bytes));
    ASSERT_NE(block, nullptr) << bytes << " bytes";
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes << " bytes";
    const size_t n = bytes ? bytes : 1;
    std::memset(block, 0xA5, n);
    EXPECT_EQ(block[0], 0xA5);
    EXPECT_EQ(block[n - 1], 0xA5);
    plane_memory_free(block);
  }
  plane_memory_free(nullptr);
  plane_memory_trim();
  EXPECT_EQ(plane_memory_cached(), 0u);
}

TEST(PlaneMemory, FreedPlanesAreReusedForTheirSizeAndGivenBackOtherwise) {
  plane_memory_trim();
  void* a = plane_memory_alloc(10 * MiB);
  void* b = plane_memory_alloc(10 * MiB);
  ASSERT_TRUE(a && b);
  plane_memory_free(a);
  EXPECT_GE(plane_memory_cached(), 10 * MiB);
  // The same size (to the huge page) takes the kept plane instead of new memory.
  void* c = plane_memory_alloc(10 * MiB - 100);
  EXPECT_EQ(c, a);
  EXPECT_EQ(plane_memory_cached(), 0u);
  plane_memory_free(c);
  plane_memory_free(b);
  EXPECT_GE(plane_memory_cached(), 20 * MiB);
  // A plane of another size: the kept ones go back first.
  void* d = plane_memory_alloc(30 * MiB);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(plane_memory_cached(), 0u);
  plane_memory_free(d);
  plane_memory_trim();
  EXPECT_EQ(plane_memory_cached(), 0u);
}

// Small blocks are plain malloc: never kept.
TEST(PlaneMemory, SmallBlocksAreNotKept) {
  plane_memory_trim();
  void* p = plane_memory_alloc(1000);
  plane_memory_free(p);
  EXPECT_EQ(plane_memory_cached(), 0u);
}

}  // namespace
