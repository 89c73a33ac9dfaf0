// Task launcher: a grid of calls of one function handed to a process-wide pool of worker
// threads, and the wait for all calls launched into the same group.
#pragma once
#include <climits>
#include <cstdint>
#include <string>

// Where one call sits in its launch: the task index runs over 0 … task_count − 1 and is
// index0 + count0 · (index1 + count1 · index2) of the grid it was launched as.
struct task_call_s {
  int32_t task_index, task_count;
  int32_t index0, index1, index2;
  int32_t count0, count1, count2;
  int32_t thread_index;  // always 0
  int32_t thread_count;  // always 1
};

using task_fn = void (*)(void* data, const task_call_s& call);

struct task_group_s;
using task_group = task_group_s*;

constexpr int32_t LOG_TASK_QUEUE_CHUNK_SIZE = 14;
constexpr int32_t TASK_QUEUE_CHUNK_SIZE = 1 << LOG_TASK_QUEUE_CHUNK_SIZE;

// Queues count0 × count1 × count2 calls into *group (a new group when *group is null);
// returns at once. Any number of tasks may be launched into one group.
void task_launch(task_group* group, task_fn fn, void* data, int32_t count0, int32_t count1,
                 int32_t count2);
// Waits for every call launched into the group, then releases it. Null does nothing.
// Called from a pool thread, it runs queued calls while it waits.
void task_sync(task_group group);

// ---- Ranges ----------------------------------------------------------------------------
// Calls fn(begin, end) on the pool for consecutive pieces of 0 … count − 1, each `grain` long
// (the last may be shorter), and returns when all are done. For passes whose items do not
// depend on each other, so the split cannot change a result. fn must not throw.
template <class Fn>
void task_range(int64_t count, int64_t grain, const Fn& fn) {
  if (count <= 0) return;
  if (grain < 1) grain = 1;
  // Pieces beyond what one launch takes are made longer instead.
  if ((count + grain - 1) / grain > INT32_MAX) grain = (count + INT32_MAX - 1) / INT32_MAX;
  struct range_s {
    const Fn* fn;
    int64_t count, grain;
  } range = {&fn, count, grain};
  const auto piece = [](void* data, const task_call_s& call) {
    const range_s* r = static_cast<const range_s*>(data);
    const int64_t begin = (int64_t)call.task_index * r->grain;
    const int64_t end = r->count - begin < r->grain ? r->count : begin + r->grain;
    (*r->fn)(begin, end);
  };
  task_group group = nullptr;
  task_launch(&group, piece, &range, (int32_t)((count + grain - 1) / grain), 1, 1);
  task_sync(group);
}

// ---- Pool ------------------------------------------------------------------------------
// The pool's threads ("vx-pool") start with the first launch and run until task_pool_stop.
// Number of pool threads: the count task_set_thread_count chose, else VORNIX_THREADS from the
// environment, else one fewer than the processors the process may run on (at least one):
// the thread waiting in task_sync runs records beside them.
int task_thread_count();
// Most pool threads per processor core: beyond that more threads only cost memory and
// switching.
constexpr int TASK_MAX_THREADS_PER_CORE = 4;
// The pool size VORNIX_THREADS's text asks for on a machine of `cores` cores (at least 1):
// usual (the size chosen without the setting) when text is null, empty or wrong, else a whole
// number from 1 up, capped at TASK_MAX_THREADS_PER_CORE per core. *note gets the sentence
// saying what was wrong with the text and what is used instead, or is cleared when nothing was.
int task_parse_thread_count(const char* text, int cores, int usual, std::string* note);
// Replaces the pool by one of n threads (n ≥ 1), and keeps n for later starts; only while no
// group is in use. For benchmarks and tests that compare thread counts.
void task_set_thread_count(int n);
// Stops and joins every pool thread and frees the idle groups kept for reuse; the next
// launch starts the pool again. Only while no group is in use (every launch synced), and
// never from a pool thread: a module calls it before it returns to its host, so nothing of
// it runs once the host unloads it.
void task_pool_stop();

// ---- Diagnostics -----------------------------------------------------------------------
// Groups and record chunks allocated so far in the process; steady once the cache is warm.
int64_t task_allocation_count();
