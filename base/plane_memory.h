// plane_memory: the large float and pixel planes the picture and simulation work on. On
// Linux a plane of several megabytes asks for transparent huge pages: a full-size photograph's
// planes otherwise take hundreds of thousands of page faults as they are first written, which
// cost more time than some passes over them.
#pragma once
#include <cstddef>

// At least bytes (one when 0) of uninitialised memory, aligned at least as malloc aligns, or
// null when it cannot be had. Give it back with plane_memory_free (which is free(): code that frees
// a plane with free() stays correct).
void* plane_memory_alloc(size_t bytes);
// Gives back memory from plane_memory_alloc; null does nothing.
void plane_memory_free(void* memory);
