// Monotonic seconds clock for timing messages and progress.
#pragma once

// Seconds since the first call in the process (monotonic clock).
double timer_seconds();
