// thread_name: the name a thread of ours shows to debuggers, `top -H`, /proc and the checks
// that look for threads a module left behind. Every thread we start names itself "vx-…", so
// one found running where it should not is recognisable at once.
#pragma once

// Names the calling thread; at most 15 characters are kept on Linux. Where the system has no
// thread names, or refuses the name, nothing happens.
void thread_name_set(const char* name);
