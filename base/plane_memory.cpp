#include "base/plane_memory.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Planes from this size up are followed in the registry: kept when freed and, on Linux,
// mapped on huge pages; smaller blocks are plain malloc.
constexpr size_t PLANE_LARGE = size_t{4} << 20;
constexpr size_t PLANE_HUGE_PAGE = size_t{2} << 20;
// Large planes alive or kept at once that the registry follows (a picture job holds about a
// dozen); beyond that, a large plane is plain malloc.
constexpr int PLANE_SLOTS = 64;
// Freed planes kept at most; the oldest go first.
constexpr int PLANE_CACHE_MAX = 12;
// Under AddressSanitizer every plane is plain malloc, whose bounds and lifetime it checks;
// planes it cannot see into (mapped here, kept after freeing) would hide overruns.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool PLANE_KEEPS = false;
#else
constexpr bool PLANE_KEEPS = true;
#endif

struct plane_slot_s {
  void* memory;
  size_t bytes;    // whole huge pages: the size planes are matched by
  bool cached;     // freed, waiting for reuse
  uint64_t freed;  // order of freeing among the kept planes
};

struct plane_registry_s {
  std::mutex lock;
  plane_slot_s slots[PLANE_SLOTS] = {};
  uint64_t clock = 0;
};

// Never destroyed: a plane may be freed while the process exits. In static storage rather
// than on the heap, so a module unloaded by its host leaves no block of it behind.
plane_registry_s& registry() {
  alignas(plane_registry_s) static unsigned char storage[sizeof(plane_registry_s)];
  static plane_registry_s* r = new (storage) plane_registry_s;
  return *r;
}

#if defined(__linux__)

// Fresh memory of bytes (whole huge pages) starting on a huge page, asked to be backed by
// huge pages (a hint: where the system keeps them off the plane stays on small ones).
void* plane_map(size_t bytes) {
  const size_t span = bytes + PLANE_HUGE_PAGE;
  void* got = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (got == MAP_FAILED) return nullptr;
  char* start = static_cast<char*>(got);
  char* aligned =
      reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + PLANE_HUGE_PAGE - 1) &
                              ~(uintptr_t)(PLANE_HUGE_PAGE - 1));
  if (aligned > start) munmap(start, size_t(aligned - start));
  if (start + span > aligned + bytes)
    munmap(aligned + bytes, size_t(start + span - (aligned + bytes)));
  madvise(aligned, bytes, MADV_HUGEPAGE);
  return aligned;
}

void plane_unmap(void* memory, size_t bytes) { munmap(memory, bytes); }

// A new plane of bytes made of the kept planes' pages, moved (not copied) into one range,
// and fresh pages for the rest; the kept planes not needed are unmapped. Pages a job has
// written once cost nothing to write again, fresh ones a fault and a clear each.
void* plane_remap(size_t bytes, const plane_slot_s* kept, int count) {
  char* base = static_cast<char*>(plane_map(bytes));
  size_t filled = 0;
  for (int i = 0; i < count; i++) {
    const size_t room = bytes - filled;
    const size_t take = kept[i].bytes < room ? kept[i].bytes : room;
    // On failure the target keeps its fresh pages, which serve as well.
    if (base && take > 0 &&
        mremap(kept[i].memory, take, take, MREMAP_MAYMOVE | MREMAP_FIXED, base + filled) !=
            MAP_FAILED) {
      filled += take;
      if (take < kept[i].bytes)
        plane_unmap(static_cast<char*>(kept[i].memory) + take, kept[i].bytes - take);
    } else {
      plane_unmap(kept[i].memory, kept[i].bytes);
    }
  }
  return base;
}

#else

void* plane_map(size_t bytes) { return malloc(bytes); }
void plane_unmap(void* memory, size_t) { free(memory); }
// Without a way to move pages the kept planes simply go back.
void* plane_remap(size_t bytes, const plane_slot_s* kept, int count) {
  for (int i = 0; i < count; i++) plane_unmap(kept[i].memory, kept[i].bytes);
  return plane_map(bytes);
}

#endif

}  // namespace

void* plane_memory_alloc(size_t bytes) {
  if (bytes == 0) bytes = 1;
  if (bytes < PLANE_LARGE || !PLANE_KEEPS) return malloc(bytes);
  if (bytes > SIZE_MAX - 2 * PLANE_HUGE_PAGE) return nullptr;
  const size_t rounded = (bytes + PLANE_HUGE_PAGE - 1) / PLANE_HUGE_PAGE * PLANE_HUGE_PAGE;
  plane_registry_s& r = registry();
  plane_slot_s kept[PLANE_SLOTS];
  int kept_count = 0;
  plane_slot_s* slot = nullptr;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (plane_slot_s& s : r.slots) {
      if (s.memory && s.cached && s.bytes == rounded) {
        s.cached = false;
        return s.memory;
      }
    }
    // No plane of this size is waiting: the job has moved on to planes of another shape.
    // The kept ones become the new plane's pages instead of sitting beside it.
    for (plane_slot_s& s : r.slots) {
      if (s.memory && s.cached) {
        kept[kept_count++] = s;
        s = {};
      }
    }
    for (plane_slot_s& s : r.slots) {
      if (!s.memory) {
        slot = &s;
        // Claimed until the plane is made; a plane is never null here.
        s = {&s, rounded, false, 0};
        break;
      }
    }
  }
  void* memory = slot ? plane_remap(rounded, kept, kept_count) : nullptr;
  if (!slot) {
    for (int i = 0; i < kept_count; i++) plane_unmap(kept[i].memory, kept[i].bytes);
    // The registry is full: plain memory, which plane_memory_free hands to free().
    return malloc(bytes);
  }
  std::lock_guard<std::mutex> hold(r.lock);
  if (memory)
    slot->memory = memory;
  else
    *slot = {};
  return memory;
}

void plane_memory_free(void* memory) {
  if (!memory) return;
  plane_registry_s& r = registry();
  plane_slot_s release = {};
  bool registered = false;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    plane_slot_s* slot = nullptr;
    plane_slot_s* oldest = nullptr;
    int cached = 0;
    for (plane_slot_s& s : r.slots) {
      if (s.memory == memory && !s.cached) slot = &s;
      if (s.memory && s.cached) {
        cached++;
        if (!oldest || s.freed < oldest->freed) oldest = &s;
      }
    }
    if (slot) {
      registered = true;
      slot->cached = true;
      slot->freed = ++r.clock;
      if (cached >= PLANE_CACHE_MAX) {
        release = *oldest;
        *oldest = {};
      }
    }
  }
  if (!registered)
    free(memory);
  else if (release.memory)
    plane_unmap(release.memory, release.bytes);
}

void plane_memory_trim() {
  plane_registry_s& r = registry();
  plane_slot_s release[PLANE_SLOTS];
  int n = 0;
  {
    std::lock_guard<std::mutex> hold(r.lock);
    for (plane_slot_s& s : r.slots) {
      if (s.memory && s.cached) {
        release[n++] = s;
        s = {};
      }
    }
  }
  for (int i = 0; i < n; i++) plane_unmap(release[i].memory, release[i].bytes);
}

size_t plane_memory_cached() {
  plane_registry_s& r = registry();
  std::lock_guard<std::mutex> hold(r.lock);
  size_t total = 0;
  for (const plane_slot_s& s : r.slots)
    if (s.memory && s.cached) total += s.bytes;
  return total;
}

bool plane_memory_keeps() { return PLANE_KEEPS; }
