// Task launcher: task groups with their chunked record tables, the idle-group cache, and the
// process-wide pool of worker threads that runs queued records.
#include "base/task.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

#include "base/debug.h"
#include "base/thread_name.h"

namespace {

struct task_info_s {
  task_fn fn;
  void* data;
  task_group_s* group;  // lets a syncing thread pick its own group's records off the queue
  int32_t index;
  int32_t count0, count1, count2;
  // Manual-reset completion event: 1 once the call has returned. The store after the call
  // and the load in the wait carry the task's writes to the syncer.
  std::atomic<uint32_t> done;
};

constexpr int32_t CACHE_SLOTS = 64;

}  // namespace

struct task_group_s {
  int32_t total;
  // Chunks of TASK_QUEUE_CHUNK_SIZE records; the table grows as needed so that a launch of
  // any size runs. Chunks stay with the group across syncs.
  std::vector<task_info_s*> chunks;
  // Records of this group still waiting in the pool's queue; guarded by the queue mutex.
  int32_t queued;
};

namespace {

// ---- Pool -------------------------------------------------------------------------------

struct pool_s {
  std::mutex mutex;  // guards queue, stop and every group's `queued`
  std::condition_variable wake;
  std::deque<task_info_s*> queue;
  bool stop = false;
  std::vector<std::thread> threads;
  // Where a syncing thread sleeps until a record it waits for is done. Not std::atomic's
  // wait: without a futex (MinGW's libstdc++) that loses wake-ups and the sync hangs. A
  // finished task takes the lock only when someone sleeps: `sleepers` is read after `done`
  // is set and raised before `done` is read, both sequentially consistent, so either the
  // task sees the sleeper or the sleeper sees the task done.
  std::mutex done_mutex;
  std::condition_variable done_wake;
  std::atomic<int32_t> sleepers{0};
  std::mutex start_mutex;  // serialises starting, replacing and stopping the threads
  std::atomic<bool> started{false};
  int thread_count = 0;
};

// The pool's record lives from the first use to task_pool_stop, so a module unloaded after
// the stop leaves none of it behind. Never destroyed otherwise: threads of a pool nobody
// stopped, still blocked in the queue at process exit, must not meet a destroyed
// std::thread (which would terminate the process).
std::atomic<pool_s*> pool_record{nullptr};
std::mutex pool_making;  // one record when two threads launch first at the same time

pool_s& pool() {
  pool_s* p = pool_record.load(std::memory_order_acquire);
  if (p) return *p;
  std::lock_guard<std::mutex> lock(pool_making);
  p = pool_record.load(std::memory_order_relaxed);
  if (!p) {
    p = new pool_s;
    pool_record.store(p, std::memory_order_release);
  }
  return *p;
}

// Set by task_set_thread_count; 0 leaves the count to the environment. Kept across stops.
std::atomic<int> chosen_count{0};

std::atomic<int64_t> allocation_count{0};
std::atomic<task_group_s*> group_cache[CACHE_SLOTS];

void run_record(task_info_s* rec) {
  const int32_t t = rec->index;
  const int32_t c0 = rec->count0, c1 = rec->count1, c2 = rec->count2;
  const task_call_s call = {.task_index = t,
                            .task_count = c0 * c1 * c2,
                            .index0 = t % c0,
                            .index1 = (t / c0) % c1,
                            .index2 = t / (c0 * c1),
                            .count0 = c0,
                            .count1 = c1,
                            .count2 = c2,
                            .thread_index = 0,
                            .thread_count = 1};
  rec->fn(rec->data, call);
  rec->done.store(1, std::memory_order_seq_cst);
  pool_s& p = pool();
  if (p.sleepers.load(std::memory_order_seq_cst) > 0) {
    std::lock_guard<std::mutex> lock(p.done_mutex);
    p.done_wake.notify_all();
  }
}

// Sleeps until rec is done.
void wait_done(task_info_s* rec) {
  pool_s& p = pool();
  p.sleepers.fetch_add(1, std::memory_order_seq_cst);
  {
    std::unique_lock<std::mutex> lock(p.done_mutex);
    p.done_wake.wait(lock, [&] { return rec->done.load(std::memory_order_seq_cst) != 0; });
  }
  p.sleepers.fetch_sub(1, std::memory_order_relaxed);
}

void worker_main() {
  thread_name_set("vx-pool");
  pool_s& p = pool();
  for (;;) {
    task_info_s* rec;
    {
      std::unique_lock<std::mutex> lock(p.mutex);
      p.wake.wait(lock, [&] { return p.stop || !p.queue.empty(); });
      // A pool being replaced still finishes what was queued.
      if (p.queue.empty()) return;
      rec = p.queue.front();
      p.queue.pop_front();
      rec->group->queued--;
    }
    run_record(rec);
  }
}

// Processors this process may run on: under taskset or a container's CPU set fewer than the
// machine has, and a pool sized for the machine would then queue threads behind each other.
int usable_processors() {
#if defined(__linux__)
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 1) return CPU_COUNT(&set);
#endif
  const unsigned hw = std::thread::hardware_concurrency();
  return hw >= 1 ? int(hw) : 1;
}

// The thread that syncs a launch runs its records too, so one pool thread fewer than there are
// processors keeps every processor busy and none shared: on two processors a third thread made
// the step slower than two.
int pool_threads_for_processors() {
  const int n = usable_processors();
  return n > 1 ? n - 1 : 1;
}

// Said once per process: a module reads the setting again at every call.
std::atomic<bool> thread_setting_said{false};

int default_thread_count() {
  std::string note;
  int n = task_parse_thread_count(std::getenv("VORNIX_THREADS"), usable_processors(),
                                  pool_threads_for_processors(), &note);
  if (!note.empty()) debug_setting_note(&thread_setting_said, "%s", note.c_str());
  return n;
}

// Called with start_mutex held.
void start_threads(pool_s& p, int n) {
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stop = false;
  }
  p.thread_count = n;
  p.threads.reserve(size_t(n));
  for (int i = 0; i < n; i++) p.threads.emplace_back(worker_main);
  p.started.store(true, std::memory_order_release);
}

// Called with start_mutex held; the queue empties before the threads leave.
void stop_threads(pool_s& p) {
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.stop = true;
  }
  p.wake.notify_all();
  for (std::thread& t : p.threads) t.join();
  p.threads.clear();
  p.thread_count = 0;
  p.started.store(false, std::memory_order_release);
}

int start_count() {
  const int chosen = chosen_count.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : default_thread_count();
}

void ensure_started() {
  pool_s& p = pool();
  if (p.started.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(p.start_mutex);
  if (!p.started.load(std::memory_order_relaxed)) start_threads(p, start_count());
}

// ---- Groups and records ------------------------------------------------------------------

task_group_s* take_group() {
  for (auto& slot : group_cache) {
    task_group_s* g = slot.load(std::memory_order_acquire);
    if (g && slot.compare_exchange_strong(g, nullptr, std::memory_order_acq_rel)) return g;
  }
  allocation_count.fetch_add(1, std::memory_order_relaxed);
  return new task_group_s{};
}

void release_group(task_group_s* g) {
  g->total = 0;
  for (auto& slot : group_cache) {
    task_group_s* empty = nullptr;
    if (slot.compare_exchange_strong(empty, g, std::memory_order_acq_rel)) return;
  }
  for (task_info_s* chunk : g->chunks) delete[] chunk;
  delete g;
}

task_info_s* fetch_record(task_group_s* g, int32_t n) {
  size_t k = size_t(n >> LOG_TASK_QUEUE_CHUNK_SIZE);
  while (g->chunks.size() <= k) {
    // Value-initialised: every completion event starts clear.
    g->chunks.push_back(new task_info_s[TASK_QUEUE_CHUNK_SIZE]());
    allocation_count.fetch_add(1, std::memory_order_relaxed);
  }
  return &g->chunks[k][n & (TASK_QUEUE_CHUNK_SIZE - 1)];
}

// Takes a record of group g out of the queue, or null when none of its records waits there.
// Searched from the back, where the caller's latest launch sits, while the workers take from
// the front. Running only the group's own records keeps nested waits deadlock-free: a thread
// never buries a foreign task under its wait.
task_info_s* steal_own(task_group_s* g) {
  pool_s& p = pool();
  std::lock_guard<std::mutex> lock(p.mutex);
  if (g->queued == 0) return nullptr;
  for (auto it = p.queue.end(); it != p.queue.begin();) {
    --it;
    if ((*it)->group == g) {
      task_info_s* rec = *it;
      p.queue.erase(it);
      g->queued--;
      return rec;
    }
  }
  return nullptr;
}

}  // namespace

void task_launch(task_group* group, task_fn fn, void* data, int32_t count0, int32_t count1,
                 int32_t count2) {
  if (!*group) *group = take_group();
  task_group_s* g = *group;
  int32_t base = g->total;
  int64_t count = int64_t(count0) * count1 * count2;
  if (count <= 0) return;
  if (count > INT32_MAX - int64_t(base))
    throw std::length_error("task_launch: more than 2^31 tasks in one group");
  g->total = base + int32_t(count);

  // Every record is complete before the first one can run.
  for (int32_t t = 0; t < int32_t(count); t++) {
    task_info_s* rec = fetch_record(g, base + t);
    rec->fn = fn;
    rec->data = data;
    rec->group = g;
    rec->index = t;
    rec->count0 = count0;
    rec->count1 = count1;
    rec->count2 = count2;
  }

  ensure_started();
  pool_s& p = pool();
  {
    std::lock_guard<std::mutex> lock(p.mutex);
    for (int32_t t = 0; t < int32_t(count); t++) p.queue.push_back(fetch_record(g, base + t));
    g->queued += int32_t(count);
  }
  if (count == 1)
    p.wake.notify_one();
  else
    p.wake.notify_all();
}

void task_sync(task_group group) {
  if (!group) return;
  task_group_s* g = group;
  for (int32_t n = 0; n < g->total; n++) {
    task_info_s* rec = fetch_record(g, n);
    while (rec->done.load(std::memory_order_acquire) == 0) {
      // Lend a hand instead of idling; this is also what keeps a wait on a pool thread
      // (a task that launches and syncs) from starving the pool.
      if (task_info_s* own = steal_own(g)) {
        run_record(own);
        continue;
      }
      wait_done(rec);
    }
    rec->done.store(0, std::memory_order_relaxed);
  }
  release_group(g);
}

int task_parse_thread_count(const char* text, int cores, int usual, std::string* note) {
  note->clear();
  if (cores < 1) cores = 1;
  if (usual < 1) usual = 1;
  if (!text || !*text) return usual;
  const int most = cores * TASK_MAX_THREADS_PER_CORE;
  const std::string given = std::string("VORNIX_THREADS=") + text;
  const std::string fallback = "; using " + std::to_string(usual) + ", the usual number here";
  // Digits only: strtol would take " 8", "+8" and "8x" as 8 and hide the mistake.
  long long n = 0;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') {
      *note = given + " is not a whole number of threads" + fallback;
      return usual;
    }
    if (n <= most) n = n * 10 + (*c - '0');
  }
  if (n < 1) {
    *note = given + " asks for no threads at all; at least 1 is needed" + fallback;
    return usual;
  }
  if (n > most) {
    *note = given + " is more than " + std::to_string(TASK_MAX_THREADS_PER_CORE) +
            " threads per processor core (" + std::to_string(cores) + " cores); using " +
            std::to_string(most);
    return most;
  }
  return int(n);
}

int task_thread_count() {
  pool_s* p = pool_record.load(std::memory_order_acquire);
  if (!p) return start_count();
  std::lock_guard<std::mutex> lock(p->start_mutex);
  return p->started.load(std::memory_order_relaxed) ? p->thread_count : start_count();
}

void task_set_thread_count(int n) {
  if (n < 1) n = 1;
  chosen_count.store(n, std::memory_order_relaxed);
  pool_s& p = pool();
  std::lock_guard<std::mutex> lock(p.start_mutex);
  if (p.started.load(std::memory_order_relaxed)) stop_threads(p);
  start_threads(p, n);
}

void task_pool_stop() {
  if (pool_s* p = pool_record.load(std::memory_order_acquire)) {
    {
      std::lock_guard<std::mutex> lock(p->start_mutex);
      if (p->started.load(std::memory_order_relaxed)) stop_threads(*p);
    }
    // Its threads are joined and no group is in use: nothing reaches the record any more.
    {
      std::lock_guard<std::mutex> lock(pool_making);
      pool_record.store(nullptr, std::memory_order_relaxed);
    }
    delete p;
  }
  // No group is in use, so every cached one is idle and no other thread takes it meanwhile.
  for (auto& slot : group_cache) {
    task_group_s* g = slot.exchange(nullptr, std::memory_order_acq_rel);
    if (!g) continue;
    for (task_info_s* chunk : g->chunks) delete[] chunk;
    delete g;
  }
}

int64_t task_allocation_count() { return allocation_count.load(std::memory_order_relaxed); }
