// The soak: what `vornix apply` does, hundreds of times in one process of our editor, with the
// module loaded and freed for every run as editors do; and the filter's window kept open for
// minutes under zoom, pan, pause and restart. After a warm-up the process's resident memory,
// heap, threads, open descriptors and mappings must stay where they were: a leak of a few
// kilobytes a run, a descriptor or a thread left by a run, shows here long before a user's
// editor runs out. Takes minutes, so it is no part of ctest: scripts/soak.sh runs it under a
// virtual display, and CI runs that.
//
//   VORNIX_SOAK_RUNS     windowed runs, each followed by four windowless ones (default 60)
//   VORNIX_SOAK_SECONDS  how long the window stays open under zoom and pan (default 120)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "editor/editor_document.h"
#include "editor/editor_scripting.h"
#include "image/image.h"
#include "platform/window.h"
#include "support/module_copy.h"
#include "support/picture_files.h"
#include "support/window_testing.h"

#include "formats/image_io.h"
#include "soak/process_figures.h"

namespace {

using clock_s = std::chrono::steady_clock;

// What may move between the figures after the warm-up and the last ones. Threads and
// descriptors are whole things a run either gives back or leaks: they must be equal. The heap
// in use is the fine measure: it crept by 80 kB over 250 loads here, less with every ten
// loads (the GL driver's tables settling), and its bound is what a leak of 4 kB every
// windowed run or 800 bytes every load adds up to. Resident memory also counts what the
// allocator keeps free and what the driver maps itself; it moved by under 1 MB, and its bound
// is a leak of some 16 kB a load outside the heap (one plane of the picture is 500 kB). A few
// mappings come and go with the allocator's arenas.
// Under a sanitizer the allocator, the resident memory and the mappings are the sanitizer's
// (shadow memory, its own heap): there the soak checks threads and descriptors only, and finds
// races in the long runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool SOAK_MEMORY_MEASURED = false;
#else
constexpr bool SOAK_MEMORY_MEASURED = true;
#endif

struct soak_tolerance_s {
  bool judged;  // false: memory is shown, not judged (a run too short to settle, a sanitizer)
  int64_t rss_kb;
  int64_t heap_bytes;
  int32_t maps;
};

int soak_setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

void soak_print(const char* when, const process_figures_s& f) {
  std::printf("soak: %-34s %s\n", when, process_figures_text(f).c_str());
  std::fflush(stdout);
}

class Soak : public ModuleCopyTest {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    if (const char* why = click_unavailable()) GTEST_SKIP() << why;
    ModuleCopyTest::SetUp();
    if (HasFatalFailure()) return;
    // Held for the whole soak, as an editor keeps its display connection for its life and
    // `vornix apply` for its run: the GL libraries keep a few kilobytes of every connection
    // ever opened in the process (per-display tables of libGLX, Xlib's locale data), which
    // is theirs, not the module's.
    ASSERT_TRUE(window_display_hold(true)) << "no display with OpenGL 3.2: " << window_error();
    held_ = true;
    // The allocator raises its threshold for mapping large blocks after the first one is
    // freed, and from then on takes pictures and planes from its heap, where a few small
    // blocks left above them keep the freed ones resident: the resident figure grew by 10 MB
    // over 250 loads that way, the heap in use by none. Mapped at a fixed size, large blocks
    // go back to the system when freed, and resident memory measures what is held.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
  }

  void TearDown() override {
    if (held_) window_display_release();
    ModuleCopyTest::TearDown();
  }

  // The picture file `vornix apply` reads, as the document of a fresh host whose registry
  // comes from its file, as the program does.
  editor_s* open_document() {
    image_io_status_s status;
    image_s* picture = image_load(test_sample("chelsea.jpg").c_str(), IMAGE_LOAD_ANY_SIZE, &status);
    EXPECT_NE(picture, nullptr) << "cannot read the sample picture";
    if (!picture) return nullptr;
    editor_s* host = make_host();
    editor_set_document_image_as(host, picture, PI_MODE_RGB, false);
    image_release(picture);
    std::string error;
    EXPECT_TRUE(editor_registry_load(&host->registry, registry_path(), &error)) << error;
    return host;
  }

  // One run with the module loaded for it and freed after it.
  void run_loaded(editor_s* host, const std::string& name, const std::function<int16_t()>& run) {
    load(host);
    if (HasFatalFailure()) return;
    EXPECT_EQ(run(), noErr) << name;
    free_and_check(name);
  }

  // One group: five loads and frees of the module. Its buffers are gone when it returns.
  void run_group(int group, const std::string& output) {
    const std::string name = "group " + std::to_string(group);
    editor_s* host = open_document();
    if (!host) return;
    const std::vector<uint8_t> before = host->document.pixels;
    run_loaded(host, name + ", window", [&] { return run_pressing_ok(host); });
    EXPECT_NE(host->document.pixels, before) << name << ": OK wrote no pattern";
    image_s* document = editor_document_image(host);
    EXPECT_TRUE(document && image_save_png(document, output.c_str())) << name;
    image_release(document);

    const editor_action_s step = editor_record_action(host);
    run_loaded(host, name + ", action step without its dialog",
               [&] { return editor_play_action(host, step, PI_PLAY_DIALOG_DONT_DISPLAY); });
    run_loaded(host, name + ", silent action step",
               [&] { return editor_play_action(host, step, PI_PLAY_DIALOG_SILENT); });
    run_loaded(host, name + ", Last Filter", [&] { return editor_run_last_filter(host); });
    editor_descriptor_s unreadable = batch_script();
    editor_set_script(host, &unreadable);
    run_loaded(host, name + ", unreadable action step", [&] { return editor_run(host); });
    editor_free(host);
  }

  bool held_ = false;

  void expect_flat(const process_figures_s& warm, const process_figures_s& end,
                   const soak_tolerance_s& tolerance, const process_names_s& warm_threads,
                   const process_names_s& warm_fds, const process_names_s& warm_rss) {
    EXPECT_EQ(end.threads, warm.threads)
        << "threads grew after the warm-up; new:"
        << process_names_added(warm_threads, process_thread_names());
    EXPECT_EQ(end.fds, warm.fds) << "open descriptors grew after the warm-up; new:"
                                 << process_names_added(warm_fds, process_fd_targets());
    if (!tolerance.judged) return;
    EXPECT_LE(end.rss_kb - warm.rss_kb, tolerance.rss_kb)
        << "resident memory grew by " << (end.rss_kb - warm.rss_kb)
        << " kB after the warm-up; kB more in:"
        << process_names_added(warm_rss, process_rss_by_mapping());
    EXPECT_LE(end.heap_bytes - warm.heap_bytes, tolerance.heap_bytes)
        << "the heap in use grew by " << (end.heap_bytes - warm.heap_bytes)
        << " bytes after the warm-up";
    EXPECT_LE(end.maps - warm.maps, tolerance.maps)
        << "mappings grew by " << (end.maps - warm.maps) << " after the warm-up";
  }
};

}  // namespace

// A group is one `vornix apply` pressed through OK and what an editor does after it without a
// window: the recorded action step played with its dialog off and silently, Last Filter, and
// a step its filter cannot read (the line drawing); five loads and frees of the module.
TEST_F(Soak, HundredsOfRunsWithTheModuleLoadedForEachLeaveTheProcessAsItWas) {
  const int groups = soak_setting("VORNIX_SOAK_RUNS", 60);
  // The allocator's free lists and the GL driver's caches take some fifty loads to settle: a
  // shorter soak shows its memory without judging it.
  const int warm_up = groups < 30 ? 1 : 10;
  const bool judged = SOAK_MEMORY_MEASURED && groups >= 30;
  if (!judged) std::printf("soak: memory is shown, not judged (a sanitizer, or under 30 groups)\n");
  const std::string output = (root_ / "out.png").string();
  // A sanitizer's or the allocator's first thread-related state is made here, not mid-run.
  std::thread([] {}).join();
  pointer_lock_s pointer;

  const process_figures_s start = process_figures();
  soak_print("start", start);
  process_figures_s warm;
  process_names_s warm_threads, warm_fds, warm_rss;
  int cycles = 0;
  const clock_s::time_point began = clock_s::now();
  for (int group = 1; group <= groups && !HasFailure(); group++) {
    run_group(group, output);
    cycles += 5;

    if (group == warm_up) {
      warm = process_figures();
      warm_threads = process_thread_names();
      warm_fds = process_fd_targets();
      warm_rss = process_rss_by_mapping();
      soak_print(("after warm-up, " + std::to_string(cycles) + " loads").c_str(), warm);
    } else if (group % 10 == 0 || group == groups) {
      soak_print((std::to_string(cycles) + " loads").c_str(), process_figures());
    }
  }
  const process_figures_s end = process_figures();
  const double seconds = std::chrono::duration<double>(clock_s::now() - began).count();
  soak_print(("end, " + std::to_string(cycles) + " loads").c_str(), end);
  std::printf("soak: %d loads and frees of the module in %.0f s\n", cycles, seconds);
  if (HasFailure()) return;
  expect_flat(warm, end, {.judged = judged, .rss_kb = 4096, .heap_bytes = 192 * 1024, .maps = 8},
              warm_threads, warm_fds, warm_rss);
}

// The window open for minutes while the user zooms with the wheel and with Ctrl-drag, pans
// with the middle button, pauses and resumes, and restarts the pattern; the figures are read
// between gestures, the window's own threads and buffers counted in.
TEST_F(Soak, AWindowKeptOpenUnderZoomAndPanStaysFlat) {
  const int seconds = soak_setting("VORNIX_SOAK_SECONDS", 120);
  const int warm_up = std::max(5, seconds / 5);
  std::thread([] {}).join();
  pointer_lock_s pointer;
  editor_s* host = open_document();
  ASSERT_NE(host, nullptr);

  process_figures_s first, warm, end;
  process_names_s warm_threads, warm_fds, warm_rss;
  int gestures = 0, failed_gestures = 0;
  auto drive = [&](const std::string& id) {
    auto xdo = [&](const std::string& commands) {
      gestures++;
      if (!window_send(commands)) failed_gestures++;
    };
    auto at = [&](int x, int y) {
      return "mousemove --sync --window " + id + " " + std::to_string(x) + " " + std::to_string(y) +
             " ";
    };
    first = process_figures();
    soak_print("window open", first);
    const clock_s::time_point opened = clock_s::now();
    auto elapsed = [&] { return std::chrono::duration<double>(clock_s::now() - opened).count(); };
    bool warmed = false;
    double next_report = warm_up + 30.0;
    for (int round = 0; elapsed() < seconds; round++) {
      // Points inside the view, away from the caption strip and the buttons; each round
      // shifts them so the pointer always moves.
      const int x = 200 + 37 * (round % 7), y = 120 + 23 * (round % 5);
      xdo(at(x, y) + "click --repeat 3 --delay 40 4 click --repeat 2 --delay 40 5");
      xdo(at(x + 60, y + 40) + "keydown ctrl mousedown 1 " + at(x + 100, y + 90) +
          at(x + 140, y + 120) + "mouseup 1 keyup ctrl");
      xdo(at(x, y) + "mousedown 2 " + at(x - 50, y + 30) + at(x - 90, y + 50) + "mouseup 2");
      xdo(at(x + 20, y) + "click --repeat 2 --delay 40 5 key End sleep 0.3 key End");
      if (round % 3 == 2) xdo(at(x, y + 10) + "key 1");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!warmed && elapsed() >= warm_up) {
        warmed = true;
        warm = process_figures_peak();
        warm_threads = process_thread_names();
        warm_fds = process_fd_targets();
        warm_rss = process_rss_by_mapping();
        soak_print(("after warm-up, " + std::to_string(int(elapsed())) + " s").c_str(), warm);
      } else if (elapsed() >= next_report) {
        next_report += 30.0;
        soak_print((std::to_string(int(elapsed())) + " s open").c_str(), process_figures());
      }
    }
    end = process_figures_peak();
    soak_print(
        ("end, " + std::to_string(int(elapsed())) + " s, " + std::to_string(gestures) + " gestures")
            .c_str(),
        end);
    if (warmed)
      expect_flat(
          warm, end,
          {.judged = SOAK_MEMORY_MEASURED, .rss_kb = 4096, .heap_bytes = 512 * 1024, .maps = 8},
          warm_threads, warm_fds, warm_rss);
  };
  run_loaded(host, "the window kept open", [&] { return run_pressing_ok(host, drive); });
  EXPECT_GT(gestures, 0) << "the window was never found";
  EXPECT_EQ(failed_gestures, 0) << "of " << gestures << " gestures xdotool could not send";
  editor_free(host);
}
