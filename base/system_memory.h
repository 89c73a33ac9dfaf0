// How much memory the machine lets this process have, for checks before large work.
#pragma once
#include <cstdint>

// Bytes of memory this process can use: physical memory, or its control group's limit when
// that is lower. UINT64_MAX when the system does not say.
uint64_t system_memory_bytes();
