// Monotonic seconds since the first call in the process.
#include "base/timer.h"

#include <cstdint>
#include <ctime>

static uint64_t timer_nanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
}

double timer_seconds() {
  // A function-local static: the first caller sets the origin, once, even when several
  // threads make their first call at the same moment.
  static const uint64_t origin = timer_nanoseconds();
  uint64_t elapsed = timer_nanoseconds() - origin;
  return static_cast<double>(elapsed) / 1e9;
}
