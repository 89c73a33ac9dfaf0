/*
 * Multiplies physical pages by page size, then lowers the result to the cgroup v2 limit when one
 * is readable.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/system_memory.h"

uint64_t system_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  uint64_t bytes = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size) : UINT64_MAX;
  // A container's limit ("max" when there is none).
  std::ifstream limit_file("/sys/fs/cgroup/memory.max");
  std::string limit;
  // A missing file or "max" leaves bytes unchanged; strtoull saturates on overflow, so min keeps
  // bytes then too.
  if (limit_file >> limit && !limit.empty() &&
      std::all_of(limit.begin(), limit.end(), [](char c) { return c >= '0' && c <= '9'; }))
    bytes = std::min<uint64_t>(bytes, std::strtoull(limit.c_str(), nullptr, 10));
  return bytes;
}
