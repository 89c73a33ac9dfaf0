// plane_memory: the large float and pixel planes the picture and simulation work on. A
// full-size photograph's passes allocate and free planes of hundreds of megabytes; fresh
// pages cost a fault and a clear each as they are first written, more time than some passes
// take. So large planes are placed on transparent huge pages (Linux) and, once freed, kept:
// for the next plane of the same size, or (Linux) as the pages of the next plane of another
// size, moved into it without copying. plane_memory_trim gives the kept ones back.
#pragma once
#include <cstddef>

// At least bytes (one when 0) of uninitialised memory, aligned at least as malloc aligns, or
// null when it cannot be had. Give it back with plane_memory_free, never with free().
void* plane_memory_alloc(size_t bytes);
// Gives back memory from plane_memory_alloc, a large plane into the planes kept for reuse;
// null does nothing.
void plane_memory_free(void* memory);
// Frees the cached planes; at the end of a job that made many, so that what it no longer
// needs goes back to the system. Safe from any thread.
void plane_memory_trim();
// Bytes of freed planes kept for reuse now (tests, diagnostics).
size_t plane_memory_cached();
// False in a build whose large planes are plain malloc, never kept (AddressSanitizer).
bool plane_memory_keeps();
