#include "base/plane_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

#if defined(__linux__)
// A huge page; planes from this size up are placed on whole ones.
constexpr size_t PLANE_HUGE_PAGE = size_t{2} << 20;
constexpr size_t PLANE_HUGE_FROM = 2 * PLANE_HUGE_PAGE;
#endif

}  // namespace

void* plane_memory_alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
#if defined(__linux__)
  if (bytes >= PLANE_HUGE_FROM) {
    void* memory = nullptr;
    if (posix_memalign(&memory, PLANE_HUGE_PAGE, bytes) != 0) return nullptr;
    // Only a hint: where the system keeps huge pages off, or has none free, the plane simply
    // stays on ordinary pages.
    // The range stays within the plane's own pages (the allocation ends on a page boundary).
    madvise(memory, (bytes + 4095) / 4096 * 4096, MADV_HUGEPAGE);
    return memory;
  }
#endif
  // The vector kernels load unaligned: malloc's alignment is enough.
  return malloc(bytes);
}

void plane_memory_free(void* memory) { free(memory); }
