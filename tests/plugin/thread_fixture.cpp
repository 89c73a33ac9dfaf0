// A library built only for the tests that does what a module must not: it leaves a thread
// parked in a wait inside itself when it returns, as a task pool nobody stopped would. Its
// well-behaved twin starts a thread and joins it again. The parked thread never wakes, so
// it never runs into the library's range once that is unmapped.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#include <csignal>

#include <pthread.h>
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

#ifndef _WIN32
// The parked thread's lock and conditions; never destroyed: the library's exit handlers run
// while the thread still waits on them.
struct park_s {
  std::mutex mutex;
  std::condition_variable parked_cv, never;
  bool parked = false;
};
#endif

}  // namespace

// Returns with a thread of the library waiting inside it, once the thread has reached its
// wait: before that it runs the library's own code, which the caller may unmap.
FIXTURE_EXPORT void fixture_leave_thread() {
#ifdef _WIN32
  HANDLE parked = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // An event nobody can set: the wait returns only when it is set.
  HANDLE never = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread([=] { SignalObjectAndWait(parked, never, INFINITE, FALSE); }).detach();
  WaitForSingleObject(parked, INFINITE);
  CloseHandle(parked);
#else
  auto* park = new park_s;
  std::thread([park] {
    // No signal is handled here and nobody notifies `never`: the wait stays in the C library.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    std::unique_lock<std::mutex> lock(park->mutex);
    park->parked = true;
    park->parked_cv.notify_one();
    for (;;) park->never.wait(lock);
  }).detach();
  // The lock comes free only inside the thread's wait.
  std::unique_lock<std::mutex> lock(park->mutex);
  park->parked_cv.wait(lock, [park] { return park->parked; });
#endif
}

// Returns once the thread it started has ended.
FIXTURE_EXPORT void fixture_join_thread() {
  std::thread worker([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  worker.join();
}
