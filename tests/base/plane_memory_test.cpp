// Plane memory: blocks of every size are whole and writable end to end; a freed large plane
// is handed out again for the next plane of its size or becomes part of a plane of another
// size; trim gives the kept ones back; threads never get the same plane.
#include "base/plane_memory.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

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

// Fills the whole block and reads both ends back: every page of it is mapped and writable.
void expect_whole(void* block, size_t bytes, const char* what) {
  ASSERT_NE(block, nullptr) << what;
  unsigned char* p = static_cast<unsigned char*>(block);
  std::memset(p, 0x5A, bytes);
  EXPECT_EQ(p[0], 0x5A) << what;
  EXPECT_EQ(p[bytes / 2], 0x5A) << what;
  EXPECT_EQ(p[bytes - 1], 0x5A) << what;
}

TEST(PlaneMemory, FreedPlanesAreReusedForTheirSizeOrBecomeTheNextPlane) {
  if (!plane_memory_keeps()) GTEST_SKIP() << "this build's planes are plain malloc";
  plane_memory_trim();
  void* a = plane_memory_alloc(10 * MiB);
  void* b = plane_memory_alloc(10 * MiB);
  expect_whole(a, 10 * MiB, "first plane");
  expect_whole(b, 10 * MiB, "second plane");
  plane_memory_free(a);
  EXPECT_GE(plane_memory_cached(), 10 * MiB);
  // The same size (to the huge page) takes the kept plane.
  void* c = plane_memory_alloc(10 * MiB - 100);
  EXPECT_EQ(c, a);
  EXPECT_EQ(plane_memory_cached(), 0u);
  plane_memory_free(c);
  plane_memory_free(b);
  EXPECT_GE(plane_memory_cached(), 20 * MiB);
  // A larger plane of another size: the kept ones are used up in it, fresh pages make up the
  // rest, and all of it is usable.
  void* d = plane_memory_alloc(30 * MiB + 5);
  expect_whole(d, 30 * MiB + 5, "plane made of two kept ones and fresh pages");
  EXPECT_EQ(plane_memory_cached(), 0u);
  plane_memory_free(d);
  // A smaller one: part of the kept plane becomes it, the rest goes back.
  void* e = plane_memory_alloc(6 * MiB);
  expect_whole(e, 6 * MiB, "plane cut from a larger kept one");
  EXPECT_EQ(plane_memory_cached(), 0u);
  plane_memory_free(e);
  plane_memory_trim();
  EXPECT_EQ(plane_memory_cached(), 0u);
}

// Planes made and freed from several threads at once all stay whole.
TEST(PlaneMemory, ThreadsMakingAndFreeingPlanesDoNotShareOne) {
  plane_memory_trim();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 20; round++) {
        const size_t bytes = (size_t)(4 + (t + round) % 3 * 2) * MiB;
        unsigned char* p = static_cast<unsigned char*>(plane_memory_alloc(bytes));
        if (!p) {
          failures++;
          continue;
        }
        std::memset(p, t + 1, bytes);
        std::this_thread::yield();
        if (p[0] != t + 1 || p[bytes - 1] != t + 1) failures++;
        plane_memory_free(p);
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  plane_memory_trim();
}

// Small blocks are plain malloc: never kept.
TEST(PlaneMemory, SmallBlocksAreNotKept) {
  plane_memory_trim();
  void* p = plane_memory_alloc(1000);
  plane_memory_free(p);
  EXPECT_EQ(plane_memory_cached(), 0u);
}

}  // namespace
