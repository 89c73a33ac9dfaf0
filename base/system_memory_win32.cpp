/*
 * Reads total physical memory from Windows.
 */
#include <windows.h>

#include "base/system_memory.h"

uint64_t system_memory_bytes() {
  MEMORYSTATUSEX status{};
  // The call fails unless this size is set first.
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? uint64_t(status.ullTotalPhys) : UINT64_MAX;
}
