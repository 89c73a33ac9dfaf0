// Task launcher: the indices each call receives, what task_sync waits for, group reuse,
// waits from inside tasks, and stopping the pool.
#include "base/task.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifdef __linux__
#include <filesystem>
#include <fstream>
#endif

#include <gtest/gtest.h>

namespace {

// Every call's record, stored at its task index; `calls` counts calls per index.
struct recorder_s {
  std::vector<task_call_s> args;
  std::vector<std::atomic<int>> calls;
  explicit recorder_s(size_t n) : args(n), calls(n) {}
};

void record_call(void* data, const task_call_s& call) {
  auto* r = static_cast<recorder_s*>(data);
  if (call.task_index < 0 || size_t(call.task_index) >= r->args.size()) return;
  r->args[size_t(call.task_index)] = call;
  r->calls[size_t(call.task_index)].fetch_add(1);
}

void count_call(void* data, const task_call_s&) {
  static_cast<std::atomic<int>*>(data)->fetch_add(1);
}

// Plain, unsynchronised writes: only task_sync makes them visible to the caller.
void increment_slot(void* data, const task_call_s& call) {
  static_cast<int*>(data)[call.task_index]++;
}

}  // namespace

TEST(TaskLauncher, GridOfThreeByTwoGivesSixCallsInRowOrder) {
  recorder_s r(6);
  task_group g = nullptr;
  task_launch(&g, record_call, &r, 3, 2, 1);
  task_sync(g);
  const int32_t expected[6][2] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
  for (int32_t t = 0; t < 6; t++) {
    const task_call_s& c = r.args[size_t(t)];
    SCOPED_TRACE("task " + std::to_string(t));
    EXPECT_EQ(r.calls[size_t(t)].load(), 1);
    EXPECT_EQ(c.task_index, t);
    EXPECT_EQ(c.task_count, 6);
    EXPECT_EQ(c.index0, expected[t][0]);
    EXPECT_EQ(c.index1, expected[t][1]);
    EXPECT_EQ(c.index2, 0);
    EXPECT_EQ(c.thread_index, 0);
    EXPECT_EQ(c.thread_count, 1);
    EXPECT_EQ(c.count0, 3);
    EXPECT_EQ(c.count1, 2);
    EXPECT_EQ(c.count2, 1);
  }
}

TEST(TaskLauncher, EveryGridShapeGivesEachIndexOnceWithItsCoordinates) {
  struct grid_s {
    int32_t c0, c1, c2;
  };
  const grid_s grids[] = {{1, 1, 1}, {7, 1, 1}, {1, 7, 1},   {1, 1, 7},
                          {4, 3, 2}, {5, 2, 3}, {16, 16, 1}, {64, 64, 1}};
  for (const grid_s& grid : grids) {
    int32_t n = grid.c0 * grid.c1 * grid.c2;
    recorder_s r{size_t(n)};
    task_group g = nullptr;
    task_launch(&g, record_call, &r, grid.c0, grid.c1, grid.c2);
    task_sync(g);
    for (int32_t t = 0; t < n; t++) {
      const task_call_s& c = r.args[size_t(t)];
      ASSERT_EQ(r.calls[size_t(t)].load(), 1)
          << "grid " << grid.c0 << "x" << grid.c1 << "x" << grid.c2 << " task " << t;
      EXPECT_EQ(c.task_count, n);
      EXPECT_EQ(c.index0, t % grid.c0) << "task " << t;
      EXPECT_EQ(c.index1, (t / grid.c0) % grid.c1) << "task " << t;
      EXPECT_EQ(c.index2, t / (grid.c0 * grid.c1)) << "task " << t;
      EXPECT_EQ(c.index0 + grid.c0 * (c.index1 + grid.c1 * c.index2), t);
      EXPECT_EQ(c.thread_index, 0);
      EXPECT_EQ(c.thread_count, 1);
      EXPECT_EQ(c.count0, grid.c0);
      EXPECT_EQ(c.count1, grid.c1);
      EXPECT_EQ(c.count2, grid.c2);
    }
  }
}

TEST(TaskLauncher, SyncOfNullHandleReturns) { task_sync(nullptr); }

TEST(TaskLauncher, EmptyGridQueuesNothingButGivesAGroup) {
  struct grid_s {
    int32_t c0, c1, c2;
  };
  const grid_s grids[] = {{0, 5, 1}, {5, 0, 1}, {3, 2, 0}, {-1, 4, 1}, {2, -3, 1}};
  for (const grid_s& grid : grids) {
    std::atomic<int> calls{0};
    task_group g = nullptr;
    task_launch(&g, count_call, &calls, grid.c0, grid.c1, grid.c2);
    EXPECT_NE(g, nullptr) << grid.c0 << "x" << grid.c1 << "x" << grid.c2;
    task_sync(g);
    EXPECT_EQ(calls.load(), 0) << grid.c0 << "x" << grid.c1 << "x" << grid.c2;
  }
}

TEST(TaskLauncher, EmptyLaunchAfterARealOneStillWaitsForTheFirst) {
  std::vector<int> slots(1000, 0);
  task_group g = nullptr;
  task_launch(&g, increment_slot, slots.data(), 1000, 1, 1);
  task_launch(&g, increment_slot, slots.data(), 0, 1, 1);
  task_sync(g);
  for (size_t i = 0; i < slots.size(); i++) ASSERT_EQ(slots[i], 1) << "slot " << i;
}

namespace {

struct two_launches_s {
  std::vector<int> first, second;
};

void slow_first(void* data, const task_call_s& call) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  static_cast<two_launches_s*>(data)->first[size_t(call.task_index)]++;
}

void slow_second(void* data, const task_call_s& call) {
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  static_cast<two_launches_s*>(data)->second[size_t(call.task_index)]++;
}

}  // namespace

TEST(TaskLauncher, TwoLaunchesIntoOneGroupCountFromZeroAndSyncWaitsForBoth) {
  recorder_s a(6), b(4);
  task_group g = nullptr;
  task_launch(&g, record_call, &a, 3, 2, 1);
  task_group first = g;
  task_launch(&g, record_call, &b, 2, 2, 1);
  EXPECT_EQ(g, first) << "a second launch into a handle keeps its group";
  task_sync(g);
  for (int32_t t = 0; t < 6; t++) {
    EXPECT_EQ(a.calls[size_t(t)].load(), 1) << "first launch, task " << t;
    EXPECT_EQ(a.args[size_t(t)].task_index, t);
    EXPECT_EQ(a.args[size_t(t)].task_count, 6);
  }
  for (int32_t t = 0; t < 4; t++) {
    EXPECT_EQ(b.calls[size_t(t)].load(), 1) << "second launch, task " << t;
    EXPECT_EQ(b.args[size_t(t)].task_index, t);
    EXPECT_EQ(b.args[size_t(t)].task_count, 4);
    EXPECT_EQ(b.args[size_t(t)].index0, t % 2);
    EXPECT_EQ(b.args[size_t(t)].index1, t / 2);
  }

  // Slow tasks: a sync that returned early would find unwritten slots.
  two_launches_s d{std::vector<int>(20, 0), std::vector<int>(20, 0)};
  g = nullptr;
  task_launch(&g, slow_first, &d, 20, 1, 1);
  task_launch(&g, slow_second, &d, 4, 5, 1);
  task_sync(g);
  for (size_t i = 0; i < 20; i++) {
    EXPECT_EQ(d.first[i], 1) << "first launch, slot " << i;
    EXPECT_EQ(d.second[i], 1) << "second launch, slot " << i;
  }
}

TEST(TaskLauncher, EffectsOfEveryTaskAreVisibleAfterSync) {
  // Many short groups, like simulation steps: each round must see the previous one's writes.
  std::vector<int> slots(4096, 0);
  for (int round = 1; round <= 200; round++) {
    task_group g = nullptr;
    task_launch(&g, increment_slot, slots.data(), 64, 64, 1);
    task_sync(g);
    for (size_t i = 0; i < slots.size(); i++)
      ASSERT_EQ(slots[i], round) << "slot " << i << " after round " << round;
  }
}

TEST(TaskLauncher, TwoHundredThousandTasksInOneGroupAllRun) {
  // Far more records than eight chunks of 16384 hold: the table has to grow.
  const int32_t n = 200000;
  std::vector<int> slots(size_t(n), 0);
  task_group g = nullptr;
  task_launch(&g, increment_slot, slots.data(), n, 1, 1);
  task_sync(g);
  for (int32_t i = 0; i < n; i++) ASSERT_EQ(slots[size_t(i)], 1) << "slot " << i;

  // Split over several launches into the same group, crossing chunk borders mid-launch;
  // each launch counts its task indices from 0 and fills its own run of slots.
  std::vector<int> more(201000, 0);
  g = nullptr;
  task_launch(&g, increment_slot, more.data(), 500, 200, 1);
  task_launch(&g, increment_slot, more.data() + 100000, 100000, 1, 1);
  task_launch(&g, increment_slot, more.data() + 200000, 10, 10, 10);
  task_sync(g);
  for (size_t i = 0; i < more.size(); i++) ASSERT_EQ(more[i], 1) << "slot " << i;
}

TEST(TaskLauncher, GroupsAndChunksAreReusedAfterSync) {
  std::vector<int> slots(5000, 0);
  task_group g = nullptr;
  task_launch(&g, increment_slot, slots.data(), 50, 100, 1);
  task_sync(g);
  int64_t before = task_allocation_count();
  for (int round = 0; round < 20; round++) {
    g = nullptr;
    task_launch(&g, increment_slot, slots.data(), 50, 100, 1);
    task_sync(g);
  }
  EXPECT_EQ(task_allocation_count(), before) << "groups or chunks allocated after warm-up";
  EXPECT_EQ(slots[0], 21);
  EXPECT_EQ(slots[4999], 21);
}

TEST(TaskLauncher, GroupsFromTwoThreadsRunConcurrently) {
  const int rounds = 100, n = 1024;
  std::vector<int> a(n, 0), b(n, 0);
  auto loop = [&](std::vector<int>* slots) {
    for (int r = 0; r < rounds; r++) {
      task_group g = nullptr;
      task_launch(&g, increment_slot, slots->data(), 32, 32, 1);
      task_sync(g);
    }
  };
  std::thread ta(loop, &a), tb(loop, &b);
  ta.join();
  tb.join();
  for (int i = 0; i < n; i++) {
    ASSERT_EQ(a[size_t(i)], rounds) << "first thread, slot " << i;
    ASSERT_EQ(b[size_t(i)], rounds) << "second thread, slot " << i;
  }
}

namespace {

struct nested_s {
  std::vector<int> inner;  // 16 slots per outer task
  int depth;
};

void nested_outer(void* data, const task_call_s& call) {
  auto* d = static_cast<nested_s*>(data);
  task_group g = nullptr;
  task_launch(&g, increment_slot, d->inner.data() + 16 * call.task_index, 4, 4, 1);
  task_sync(g);
}

struct deep_s {
  std::atomic<int> leaves{0};
};

// Each level launches three tasks of the next level and waits for them.
void deep_task(void* data, const task_call_s& call) {
  auto* d = static_cast<deep_s*>(data);
  int32_t level = call.count2;  // the level rides in the third grid dimension's size
  if (level >= 4) {
    d->leaves.fetch_add(1);
    return;
  }
  task_group g = nullptr;
  task_launch(&g, deep_task, d, 3, 1, level + 1);
  task_sync(g);
}

}  // namespace

TEST(TaskLauncher, LaunchAndSyncInsideATaskDoNotDeadlock) {
  for (int threads : {1, 2, 3}) {
    task_set_thread_count(threads);
    EXPECT_EQ(task_thread_count(), threads);

    nested_s d{std::vector<int>(16 * 32, 0), 0};
    task_group g = nullptr;
    task_launch(&g, nested_outer, &d, 32, 1, 1);
    task_sync(g);
    for (size_t i = 0; i < d.inner.size(); i++)
      ASSERT_EQ(d.inner[i], 1) << "slot " << i << " with " << threads << " pool threads";

    // Four levels of nested waits: 3 tasks at level 1, each launching 3 × 2 at level 2, ...
    deep_s deep;
    g = nullptr;
    task_launch(&g, deep_task, &deep, 3, 1, 1);
    task_sync(g);
    // Level k launches 3 × k tasks per parent: 3 · 6 · 9 · 12 leaves.
    EXPECT_EQ(deep.leaves.load(), 3 * 6 * 9 * 12) << "with " << threads << " pool threads";
  }
  task_set_thread_count(2);
}

namespace {

struct rendezvous_s {
  std::atomic<int> arrived{0};
  std::atomic<int> met{0};
};

// Waits (bounded) until both tasks run at the same time.
void rendezvous(void* data, const task_call_s&) {
  auto* r = static_cast<rendezvous_s*>(data);
  r->arrived.fetch_add(1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (r->arrived.load() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::yield();
  if (r->arrived.load() >= 2) r->met.fetch_add(1);
}

}  // namespace

TEST(TaskLauncher, TasksOfOneLaunchRunInParallel) {
  task_set_thread_count(2);
  rendezvous_s r;
  task_group g = nullptr;
  task_launch(&g, rendezvous, &r, 2, 1, 1);
  task_sync(g);
  EXPECT_EQ(r.met.load(), 2) << "the two tasks never ran at the same time";
}

struct range_case {
  int64_t count, grain;
};

// Every item of the range is handed out exactly once, in pieces no longer than the grain;
// empty ranges and grains below 1 call nothing or take single items.
TEST(TaskRange, CoversEveryItemOnceInPiecesOfTheGrain) {
  const range_case cases[] = {{0, 4}, {1, 4}, {7, 1}, {8, 4}, {9, 4}, {1000, 64}, {5, 0}, {3, -2}};
  for (const range_case& c : cases) {
    std::vector<std::atomic<int>> seen((size_t)c.count);
    std::atomic<int64_t> longest{0};
    task_range(c.count, c.grain, [&](int64_t begin, int64_t end) {
      for (int64_t i = begin; i < end; ++i) seen[(size_t)i].fetch_add(1);
      int64_t prev = longest.load();
      while (end - begin > prev && !longest.compare_exchange_weak(prev, end - begin)) {}
    });
    for (int64_t i = 0; i < c.count; ++i)
      ASSERT_EQ(seen[(size_t)i].load(), 1)
          << "item " << i << " of " << c.count << ", grain " << c.grain;
    EXPECT_LE(longest.load(), c.grain < 1 ? 1 : c.grain) << c.count << " items, grain " << c.grain;
  }
}

#ifdef __linux__
namespace {

// The names of the process's threads now, one per task in /proc (but those gone before
// their name could be read).
std::vector<std::string> thread_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    if (std::getline(std::ifstream(entry.path() / "comm"), name)) names.push_back(name);
  }
  return names;
}

size_t pool_threads(const std::vector<std::string>& names) {
  return size_t(std::count(names.begin(), names.end(), "vx-pool"));
}

// The process's threads once `pool` of them are pool threads, or after a few seconds: a
// started thread names itself when it first runs, and a joined one can stay listed for a
// moment after its join returned.
std::vector<std::string> thread_names_with_pool(size_t pool) {
  std::vector<std::string> names = thread_names();
  for (int i = 0; i < 300 && pool_threads(names) != pool; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    names = thread_names();
  }
  return names;
}

}  // namespace
#endif

// A module stops the pool before it returns to its host: every thread goes, and the next
// launch starts the pool again (with the count chosen before) and still computes right.
TEST(TaskPool, StopJoinsEveryThreadAndTheNextLaunchStartsItAgain) {
  task_pool_stop();
#ifdef __linux__
  // A sanitizer's own thread starts with the process's first thread: made here, before the
  // count, it is not taken for one the pool left.
  std::thread([] {}).join();
  const size_t before = thread_names_with_pool(0).size();
#endif
  task_set_thread_count(3);
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<int> slots(4096, 0);
    task_group g = nullptr;
    task_launch(&g, increment_slot, slots.data(), 64, 64, 1);
    task_sync(g);
    for (size_t i = 0; i < slots.size(); i++) ASSERT_EQ(slots[i], 1) << "slot " << i;
    EXPECT_EQ(task_thread_count(), 3);
#ifdef __linux__
    EXPECT_EQ(pool_threads(thread_names_with_pool(3)), 3u);
#endif

    // The idle groups go with the threads: the next launch has to make its group anew.
    const int64_t allocated = task_allocation_count();
    task_pool_stop();
#ifdef __linux__
    std::vector<std::string> after = thread_names_with_pool(0);
    EXPECT_EQ(pool_threads(after), 0u) << "pool threads left after the stop";
    std::string listed;
    for (const std::string& name : after) listed += " \"" + name + "\"";
    EXPECT_EQ(after.size(), before) << "threads left:" << listed;
#endif
    g = nullptr;
    task_launch(&g, increment_slot, slots.data(), 64, 64, 1);
    task_sync(g);
    EXPECT_GT(task_allocation_count(), allocated) << "a cached group outlived the stop";
    EXPECT_EQ(slots[0], 2);
    EXPECT_EQ(slots[4095], 2);
    task_pool_stop();
  }
  task_pool_stop();  // a second stop finds nothing to do
  task_set_thread_count(2);
}
