// Editors free a module after every run and load it again for the next: a test that does the
// same loads a private copy of the real module (the program's shared one stays loaded, and a
// second load of it would only count a reference) and checks after every free that no thread
// of the copy is left and that its code is gone.
#pragma once
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor/editor_module.h"
#include "editor/editor_threads.h"
#include "support/host_fixture.h"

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
};
