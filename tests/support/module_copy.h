// Editors free a module after every run and load it again for the next: a test that does the
// same loads a private copy of the real module (the program's shared one stays loaded, and a
// second load of it would only count a reference) and checks after every free that no thread
// of the copy is left and that its code is gone.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor/editor_module.h"
#include "editor/editor_threads.h"
#include "support/host_fixture.h"
#include "support/window_testing.h"

inline std::string test_survivors_text(const editor_unload_s& unload) {
  std::string text;
  for (const editor_thread_survivor_s& s : unload.survivors) text += "\n  " + s.description;
  return text;
}

class ModuleCopyTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    if (HasFatalFailure()) return;
    copy_ = root_ / "plug-ins" / "Vornix.8bf";
    std::filesystem::create_directories(copy_.parent_path());
    std::filesystem::copy_file(test_module_path(), copy_);
  }

  // Loads the private copy into the host, as an editor does for every run, after a snapshot
  // of the process's threads.
  void load(editor_s* host) {
    snapshot_ = editor_thread_snapshot();
    std::string error;
    module_ = editor_module_load(copy_.string(), &error);
    ASSERT_NE(module_, nullptr) << error;
    host->entry = module_->entry;
  }

  // Frees the copy again; no thread of it may be left, and its code is gone.
  void free_and_check(const std::string& run) {
    editor_unload_s unload = editor_module_free_checked(module_, snapshot_);
    module_ = nullptr;
    editor_thread_snapshot_free(snapshot_);
    snapshot_ = nullptr;
    EXPECT_TRUE(unload.survivors.empty())
        << run << ": threads of the module survived its free:" << test_survivors_text(unload);
    EXPECT_TRUE(unload.unmapped) << run << ": the module stayed mapped after its free";
#ifdef _WIN32
    EXPECT_TRUE(unload.guarded) << run << ": the freed range could not be reserved";
#endif
  }

  // Runs the filter with its window on this thread while another thread finds the window,
  // lets `drive` act on it, and then presses OK until the run returns (OK is ignored until a
  // pattern is on screen). The other thread is gone when this returns.
  int16_t run_pressing_ok(editor_s* host,
                          const std::function<void(const std::string& id)>& drive = {}) {
    std::atomic<bool> done{false};
    std::thread presser([&] {
#ifdef _WIN32
      const std::string id = find_vornix_window(int(GetCurrentProcessId()), 60);
#else
      const std::string id = find_vornix_window(getpid(), 60);
#endif
      if (id.empty()) {
        // Nothing can end the run now: say why before a time limit ends it.
        std::printf("the filter's window did not appear within 60 s\n");
        std::fflush(stdout);
        return;
      }
      place_window_apart(id);
      if (drive) drive(id);
      while (!done.load()) {
        // Every click lands beside the one before, also the last one of the run before: a
        // pointer already where it is sent never reports its arrival.
        click_window(id, FILTER_OK_X + 8 * (clicks_++ % 2), FILTER_BUTTON_Y);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    });
    const int16_t result = editor_run(host);
    done.store(true);
    presser.join();
    return result;
  }

  void TearDown() override {
    editor_module_free(module_);
    module_ = nullptr;
    editor_thread_snapshot_free(snapshot_);
    snapshot_ = nullptr;
    HostTest::TearDown();
  }

  std::filesystem::path copy_;
  editor_module_s* module_ = nullptr;
  editor_thread_snapshot_s* snapshot_ = nullptr;
  int clicks_ = 0;
};
