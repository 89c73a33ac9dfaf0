#include "base/plane_memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Planes from this size up are registered, cached when freed and, on Linux, put on huge
// pages; smaller blocks are plain malloc.
constexpr size_t PLANE_LARGE = size_t{4} << 20;
constexpr size_t PLANE_HUGE_PAGE = size_t{2} << 20;
// The most large planes alive or cached at once that the registry follows; beyond it, new
// planes are plain memory that is freed at once. A picture job holds about a dozen.
constexpr int PLANE_SLOTS = 64;
// Freed planes kept at most; the oldest go first.
constexpr int PLANE_CACHE_MAX = 12;

struct plane_slot_s {
  void* memory;
  size_t bytes;    // rounded up to whole huge pages: the size planes are matched by
  bool cached;     // freed, waiting for reuse
  uint64_t freed;  // order of freeing among cached planes
};

struct plane_registry_s {
  std::mutex lock;
  plane_slot_s slots[PLANE_SLOTS] = {};
  uint64_t clock = 0;
};

// Never destroyed: a plane may be freed while the process exits.
plane_registry_s& registry() {
  static plane_registry_s* r = new plane_registry_s;
  return *r;
}

void* plane_system_alloc(size_t bytes) {
#if defined(__linux__)
  void* memory = nullptr;
  if (posix_memalign(&memory, PLANE_HUGE_PAGE, bytes) != 0) return nullptr;
  // Only a hint: where the system keeps huge pages off, or has none free, the plane simply
  // stays on ordinary pages.
  madvise(memory, bytes, MADV_HUGEPAGE);
  return memory;
#else
  return malloc(bytes);
#endif
}

}  // namespace

void* plane_memory_alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < PLANE_LARGE) return malloc(bytes);
  if (bytes > SIZE_MAX - PLANE_HUGE_PAGE) return nullptr;
  const size_t rounded = (bytes + PLANE_HUGE_PAGE - 1) / PLANE_HUGE_PAGE * PLANE_HUGE_PAGE;
  plane_registry_s& r = registry();
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (plane_slot_s& slot : r.slots) {
      if (slot.memory && slot.cached && slot.bytes == rounded) {
        slot.cached = false;
        return slot.memory;
      }
    }
  }
  // No plane of this size is waiting: the job has moved on to planes of another shape. The
  // ones kept are given back first, so that they never sit beside the new ones.
  plane_memory_trim();
  void* memory = plane_system_alloc(rounded);
  if (!memory) return nullptr;
  std::lock_guard<std::mutex> hold(r.lock);
  for (plane_slot_s& slot : r.slots) {
    if (!slot.memory) {
      slot = {memory, rounded, false, 0};
      return memory;
    }
  }
  // Registry full: the plane is not cached when freed, which free() handles.
  return memory;
}

void plane_memory_free(void* memory) {
  if (!memory) return;
  plane_registry_s& r = registry();
  void* release = memory;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    plane_slot_s* slot = nullptr;
    int cached = 0;
    plane_slot_s* oldest = nullptr;
    for (plane_slot_s& s : r.slots) {
      if (s.memory == memory) slot = &s;
      if (s.memory && s.cached) {
        cached++;
        if (!oldest || s.freed < oldest->freed) oldest = &s;
      }
    }
    if (slot) {
      slot->cached = true;
      slot->freed = ++r.clock;
      release = nullptr;
      if (cached >= PLANE_CACHE_MAX) {
        release = oldest->memory;
        *oldest = {};
      }
    }
  }
  free(release);
}

void plane_memory_trim() {
  plane_registry_s& r = registry();
  void* release[PLANE_SLOTS];
  int n = 0;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (plane_slot_s& s : r.slots) {
      if (s.memory && s.cached) {
        release[n++] = s.memory;
        s = {};
      }
    }
  }
  for (int i = 0; i < n; i++) free(release[i]);
}

size_t plane_memory_cached() {
  plane_registry_s& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  size_t total = 0;
  for (const plane_slot_s& s : r.slots)
    if (s.memory && s.cached) total += s.bytes;
  return total;
}
