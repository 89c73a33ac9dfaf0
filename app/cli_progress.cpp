// The progress bar: redrawn in place with a carriage return, throttled so that a fast loop
// does not flood the terminal.
#include "app/cli_progress.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include <CLI/CLI.hpp>

#include "base/simd.h"
#include "base/task.h"
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

// The mutex guards what changes between redraws: note, note_changed, length, percent and last.
// label and enabled are set before the bar is handed out and stay fixed, so cli_progress_set and
// cli_progress_note test enabled without locking.
struct cli_progress_s {
  std::mutex mutex;
  std::string label;
  std::string note;  // after the percentage
  bool note_changed = false;
  size_t length = 0;  // of the line last drawn
  bool enabled;
  bool drawn;
  int percent;  // last drawn
  std::chrono::steady_clock::time_point last;
};

namespace {

constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

// Expects the caller to hold the mutex; only cli_progress_new calls it without, as no other thread
// has the bar yet.
void draw_bar(cli_progress_s* bar, int percent) {
  char cells[BAR_WIDTH + 1];
  // Rounds down: 42% fills 42 * 30 / 100 = 12 cells, and the last cell fills only at 100%.
  int full = percent * BAR_WIDTH / 100;
  for (int i = 0; i < BAR_WIDTH; i++) cells[i] = i < full ? '#' : ' ';
  cells[BAR_WIDTH] = '\0';
  char head[BAR_WIDTH + 16];
  std::snprintf(head, sizeof head, " [%s] %3d%%", cells, percent);
  std::string line = bar->label + head;
  if (!bar->note.empty()) line += "  " + bar->note;
  // Spaces over what a longer line before left, as logs take no terminal codes.
  const size_t drawn = line.size();
  if (line.size() < bar->length) line.append(bar->length - line.size(), ' ');
  std::fprintf(stderr, "\r%s", line.c_str());
  // The length without the padding: the spaces have already wiped the older text, so the next line
  // need only cover this one.
  bar->length = drawn;
  bar->note_changed = false;
  std::fflush(stderr);
  bar->drawn = true;
  bar->percent = percent;
  bar->last = std::chrono::steady_clock::now();
}

}  // namespace

cli_progress_s* cli_progress_new(const char* label, bool enabled) {
  auto* bar = new cli_progress_s;
  bar->label = label ? label : "";
  bar->enabled = enabled;
  bar->drawn = false;
  bar->percent = -1;
  if (enabled) draw_bar(bar, 0);
  return bar;
}

void cli_progress_set(cli_progress_s* bar, double fraction) {
  if (!bar || !bar->enabled) return;
  if (!(fraction >= 0.0)) fraction = 0.0;  // also catches NaN
  if (fraction > 1.0) fraction = 1.0;
  // Truncates, so 0.999 still shows 99% and 100% means a fraction of 1.
  int percent = int(fraction * 100.0);
  std::lock_guard<std::mutex> lock(bar->mutex);
  if (percent == bar->percent && !bar->note_changed) return;
  // A redraw skipped here is not queued: percent and note_changed keep their state, so the first
  // call after the interval draws the newest values.
  if (std::chrono::steady_clock::now() - bar->last < REDRAW_INTERVAL) return;
  draw_bar(bar, percent);
}

void cli_progress_note(cli_progress_s* bar, const std::string& note) {
  if (!bar || !bar->enabled) return;
  std::lock_guard<std::mutex> lock(bar->mutex);
  // Keeps an earlier change pending: setting the same new note twice before a redraw must not
  // clear the flag.
  bar->note_changed = bar->note_changed || note != bar->note;
  bar->note = note;
}

void cli_progress_finish(cli_progress_s* bar) {
  if (!bar) return;
  if (bar->enabled) {
    std::lock_guard<std::mutex> lock(bar->mutex);
    // Goes past the throttle, so the closing 100% appears even right after another redraw.
    if (bar->percent != 100) draw_bar(bar, 100);
    std::fputc('\n', stderr);
  }
  // The lock's block has ended by now, as a mutex must not be destroyed while held. No other
  // thread may still be using the bar.
  delete bar;
}

void cli_progress_abandon(cli_progress_s* bar) {
  if (!bar) return;
  if (bar->enabled && bar->drawn) {
    std::lock_guard<std::mutex> lock(bar->mutex);
    std::fputc('\n', stderr);
  }
  delete bar;
}

// quiet wins when both flags are given.
bool cli_progress_wanted(bool quiet, bool forced, bool terminal) {
  return !quiet && (forced || terminal);
}

bool cli_progress_shown(bool quiet, bool forced) {
#ifdef _WIN32
  const bool terminal = _isatty(_fileno(stderr)) != 0;
#else
  const bool terminal = isatty(fileno(stderr)) != 0;
#endif
  return cli_progress_wanted(quiet, forced, terminal);
}

void cli_progress_options(CLI::App* command, bool* quiet, bool* forced) {
  command->add_flag("-q,--quiet", *quiet, "No progress bars, even on a terminal");
  command->add_flag("--progress", *forced,
                    "Progress bars on stderr even when it is not a terminal (a log, a pipe)");
}

void cli_progress_before_work() {
  task_thread_count();
  simd_active();
}

// work gets no handle to the bar, so nothing moves it meanwhile. With enabled false, work still
// runs and its result is returned.
bool cli_progress_phase(const char* label, bool enabled, const std::function<bool()>& work) {
  cli_progress_s* bar = cli_progress_new(label, enabled);
  if (!work()) {
    cli_progress_abandon(bar);
    return false;
  }
  cli_progress_finish(bar);
  return true;
}
