// Handles: blocks of memory the editor makes for a filter and keeps between calls (the
// parameter block, scripting descriptors). The filter reaches them through the handle
// procedures of the record; the host keeps the set of those it made.
#pragma once
#include <cstdint>
#include <vector>

#include "filterapi/pi_types.h"

struct editor_s;

struct editor_handle_s {
  std::vector<uint8_t> bytes;
  int32_t locks = 0;
};

// Locked count of a handle the host made; -1 for one it did not make.
int32_t editor_locks(const editor_s* host, pi_handle handle);
