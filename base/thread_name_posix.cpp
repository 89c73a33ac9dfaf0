// Thread names on Linux: the kernel's task name, 15 characters and the terminator.
#include <cstddef>

#include <pthread.h>

#include "base/thread_name.h"

void thread_name_set(const char* name) {
  char kept[16];
  size_t n = 0;
  for (; name[n] && n < sizeof kept - 1; n++) kept[n] = name[n];
  kept[n] = '\0';
  pthread_setname_np(pthread_self(), kept);
}
