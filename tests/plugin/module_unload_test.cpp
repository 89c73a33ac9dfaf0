// Editors free a module after every run and load it again for the next: our editor does the
// same with a private copy of the real module (the program's shared one stays loaded) and
// checks after every free that no thread of the module is left, while the host keeps the data
// slot and the parameter block across loads. After a windowed run not even the GL driver's
// threads may stay (on Linux, where the module's window reaches the display through SDL). The
// check itself is shown to catch a library that leaves a thread waiting inside itself.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor_library.h"
#include "editor/editor_threads.h"
#include "support/module_copy.h"
#include "support/window_testing.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace {

#ifndef _WIN32
// A display connection of the test's own, outside SDL, as an editor keeps one: the server
// does not reset between runs, while the connection the module's window opened through SDL
// can close at the end of the run, and the GL driver's threads behind it with it.
struct x_connection_s {
  void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  void* display = nullptr;
  x_connection_s() {
    auto open = library ? reinterpret_cast<void* (*)(const char*)>(dlsym(library, "XOpenDisplay"))
                        : nullptr;
    display = open ? open(nullptr) : nullptr;
  }
  ~x_connection_s() {
    if (display) reinterpret_cast<int (*)(void*)>(dlsym(library, "XCloseDisplay"))(display);
    if (library) dlclose(library);
  }
  x_connection_s(const x_connection_s&) = delete;
  x_connection_s& operator=(const x_connection_s&) = delete;
};

std::set<std::string> task_ids() {
  std::set<std::string> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
    ids.insert(entry.path().filename().string());
  return ids;
}

// The names of the threads not in `before`, once there are none or after a few seconds: a
// joined thread can stay listed for a moment.
std::string threads_started_since(const std::set<std::string>& before) {
  std::string names;
  for (int attempt = 0; attempt < 300; attempt++) {
    names.clear();
    for (const std::string& id : task_ids()) {
      if (before.count(id)) continue;
      std::string name;
      if (std::getline(std::ifstream("/proc/self/task/" + id + "/comm"), name))
        names += " \"" + name + "\"";
    }
    if (names.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return names;
}
#endif

// The private copy of the module, loaded and freed for every run (support/module_copy.h).
class ModuleUnload : public ModuleCopyTest {};

}  // namespace

TEST_F(ModuleUnload, BatchRunsWithTheModuleFreedBetweenThemLeaveNoThreadAndTheSamePicture) {
  // The picture the shared module draws, before any snapshot is taken.
  const int32_t w = 320, h = 240;
  set_document(host_, w, h, 4);
  editor_descriptor_s script = batch_script();
  editor_set_script(host_, &script);
  ASSERT_EQ(editor_run(host_), noErr);
  const std::vector<uint8_t> expected = host_->document.pixels;
  ASSERT_NE(expected, pattern_pixels(w, h, 4)) << "the shared module drew nothing";

  editor_s* host = make_host();
  int64_t slot = 0;  // the data block the first load made, named by the host's data slot
  for (int run = 1; run <= 3; run++) {
    const std::string name = "run " + std::to_string(run);
    set_document(host, w, h, 4);
    load(host);
    if (HasFatalFailure()) break;
    editor_set_script(host, &script);
    EXPECT_EQ(editor_run(host), noErr) << name;
    EXPECT_NE(params_of(host), nullptr) << name << ": no parameter block kept by the host";
    if (run == 1) slot = editor_data_slot(host);
    EXPECT_NE(slot, 0) << name;
    EXPECT_EQ(editor_data_slot(host), slot) << name << ": a later load did not take up the block";
    free_and_check(name);
    ASSERT_EQ(host->document.pixels.size(), expected.size()) << name;
    size_t differ = 0;
    while (differ < expected.size() && host->document.pixels[differ] == expected[differ]) differ++;
    EXPECT_EQ(differ, expected.size()) << name << ": the picture differs from byte " << differ;
  }
  editor_free(host);
}

TEST_F(ModuleUnload, AWindowRunEndedWithOkLeavesNoThreadOnceTheModuleIsFreed) {
  VORNIX_NEED_DISPLAY();
  if (const char* why = click_unavailable()) GTEST_SKIP() << why;
#ifndef _WIN32
  x_connection_s editor_display;
  ASSERT_NE(editor_display.display, nullptr) << "no connection to the X display";
  // A sanitizer's own thread starts with the process's first thread: made here, before the
  // runs, it is not taken for one the module left.
  std::thread([] {}).join();
#endif
  pointer_lock_s pointer;
  editor_s* host = make_host();
  for (int run = 1; run <= 2; run++) {
    const std::string name = "run " + std::to_string(run);
    set_document(host, 200, 150, 4);
    const std::vector<uint8_t> before = host->document.pixels;
#ifndef _WIN32
    const std::set<std::string> tasks = task_ids();
#endif
    load(host);
    if (HasFatalFailure()) break;
    // Its presser thread is gone before the check: a thread of the test is no survivor.
    const int16_t result = run_pressing_ok(host);

    EXPECT_EQ(result, noErr) << name;
    EXPECT_NE(host->document.pixels, before) << name << ": OK wrote no pattern";
    free_and_check(name);
#ifndef _WIN32
    // Not even the GL driver's threads stay: the module gave back its display connection.
    EXPECT_EQ(threads_started_since(tasks), "") << name << ": threads left after the run";
#endif
  }
  editor_free(host);
}

// The check sees what editors see: a library that returns with a thread still waiting inside
// it is reported once freed; one that joins its thread first is not.
TEST(ThreadCheck, ALibraryThatLeavesAThreadWaitingInsideItIsReported) {
  struct case_s {
    const char* entry;
    size_t survivors;
  };
  const case_s cases[] = {{"fixture_join_thread", 0}, {"fixture_leave_thread", 1}};
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.entry);
    editor_thread_snapshot_s* before = editor_thread_snapshot();
    std::string error;
    editor_library_s* library = editor_library_open(VORNIX_THREAD_FIXTURE, &error);
    ASSERT_NE(library, nullptr) << error;
    auto entry = reinterpret_cast<void (*)()>(editor_library_symbol(library, c.entry));
    ASSERT_NE(entry, nullptr);
    entry();
    editor_unload_s unload = editor_thread_check_close(library, before);
    editor_thread_snapshot_free(before);

    EXPECT_TRUE(unload.unmapped);
#ifdef _WIN32
    EXPECT_TRUE(unload.guarded) << "the freed range could not be reserved";
#endif
    ASSERT_EQ(unload.survivors.size(), c.survivors) << test_survivors_text(unload);
    for (const editor_thread_survivor_s& s : unload.survivors) {
      EXPECT_NE(s.id, 0u);
#ifdef _WIN32
      // Started through the C runtime: only the return addresses on its stack show it.
      EXPECT_NE(s.description.find("on its stack"), std::string::npos) << s.description;
      EXPECT_NE(s.description.find("thread_fixture"), std::string::npos) << s.description;
#endif
    }
  }
}
