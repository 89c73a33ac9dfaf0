// The entry point: keeps the host's pointers for the call, logs it, keeps the parameter and
// data blocks in the host's handles, answers the six selectors and turns any exception
// into the result -1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "base/debug.h"
#include "base/plane_memory.h"
#include "base/task.h"
#include "image/image.h"
#include "platform/window.h"
#include "plugin/about.h"
#include "plugin/data_slot.h"
#include "plugin/host_exchange.h"
#include "plugin/params.h"
#include "plugin/plugin.h"
#include "plugin/plugin_export.h"
#include "session/filter_session.h"
#include "sim/rd.h"

#include "render/render.h"
#include "render/render_colour.h"
#include "settings/settings.h"

namespace {

// The data block lives in the host's memory, named by the data slot (data_slot.h). Its bytes
// are never read back: what counts is that it exists and is locked around every call.
constexpr int32_t DATA_BLOCK_SIZE = 96;

static_assert(PARAMS_DEFAULT_WORKING_SIDE == int32_t(FS_REDUCE_LIMIT),
              "a pattern recorded without its working size grew at the window's");

// Whether this call has handed its blocks back, so an exception never unlocks them twice.
bool g_unlocked = false;

// Whether the run in progress began as a menu run does: with the parameters selector, or
// with a prepare that had to make the blocks. Last Filter goes straight to prepare with the
// blocks the host kept, and then no window may open. Cleared when start ends.
bool g_run_began = false;

// The parameters while the host's handle is locked: g_params points here, and the unlock
// writes their block back into the host's handle, resized to it when the host can (a block
// of an earlier version is shorter; one that the host cannot enlarge keeps what fits).
params_s g_block;
void* g_block_bytes = nullptr;  // the host's locked bytes
size_t g_block_size = 0;        // how many of them there are

// Thrown through a pattern replay when the host says the user stopped it.
struct plugin_cancelled_s {};

// A picture read from the host, released however the run ends: the renders and the window
// borrow it, and a host's progress procedure may throw through them.
using picture_hold_s = std::unique_ptr<image_s, void (*)(image_s*)>;

pi_handle data_handle() { return data_slot_block(g_data_slot); }

void set_result(pi_err code) {
  if (g_result) *g_result = code;
}

// The parameter handle's size; a host that cannot tell is taken to hold the shortest block.
size_t parameters_size(handle_procs_s* procs) {
  if (!procs->getSizeProc) return PARAMS_LEGACY_SIZE;
  const int32_t size = procs->getSizeProc(g_filter->parameters);
  return size > 0 ? size_t(size) : 0;
}

// Both blocks locked, or a result code saying why not. The parameter block is checked on
// the way in: whatever the host kept (an earlier version's block, a damaged or foreign one),
// g_params holds sound values.
void lock_blocks() {
  handle_procs_s* procs = g_filter->handleProcs;
  if (!g_filter->parameters || !data_handle()) {
    set_result(filterBadParameters);
    return;
  }
  if (!procs) {
    set_result(memFullErr);
    return;
  }
  const size_t kept = parameters_size(procs);
  g_block_size = kept;
  g_block_bytes = procs->lockProc(g_filter->parameters, 1);
  g_data = procs->lockProc(data_handle(), 1);
  if (!g_block_bytes || !g_data) {
    set_result(memFullErr);
    return;
  }
  if (!params_adopt(static_cast<const uint8_t*>(g_block_bytes), kept, &g_block))
    debug_print("the kept parameter block (%d bytes) is not one of ours: defaults taken\n",
                int(kept));
  g_params = &g_block;
}

// After every selector but about, also when nothing was locked.
void unlock_blocks() {
  g_unlocked = true;
  handle_procs_s* procs = g_filter->handleProcs;
  if (g_params && g_block_bytes && procs) {
    const std::vector<uint8_t> block = params_block(*g_params);
    // Hosts resize a handle only while it is unlocked.
    if (block.size() != g_block_size && procs->getSizeProc && procs->setSizeProc) {
      procs->unlockProc(g_filter->parameters);
      if (procs->setSizeProc(g_filter->parameters, int32_t(block.size())) == noErr)
        g_block_size = parameters_size(procs);
      g_block_bytes = procs->lockProc(g_filter->parameters, 1);
    }
    if (g_block_bytes)
      std::memcpy(g_block_bytes, block.data(), std::min(g_block_size, block.size()));
  }
  g_block_bytes = nullptr;
  if (procs) {
    if (pi_handle data = data_handle()) procs->unlockProc(data);
    if (g_filter->parameters) procs->unlockProc(g_filter->parameters);
  }
  g_params = nullptr;
  g_data = nullptr;
}

void create_blocks() {
  handle_procs_s* procs = g_filter->handleProcs;
  if (!g_filter->parameters) {
    g_filter->parameters =
        procs ? procs->newProc(int32_t(params_block(params_s{}).size())) : nullptr;
    if (!g_filter->parameters) set_result(memFullErr);
  }
  if (!data_handle()) {
    pi_handle data = procs && g_data_slot ? procs->newProc(DATA_BLOCK_SIZE) : nullptr;
    if (data)
      data_slot_store(g_data_slot, data);
    else
      set_result(memFullErr);
  }
}

bool result_ok() { return !g_result || *g_result == noErr; }

void do_parameters() {
  g_run_began = true;
  create_blocks();
  if (!result_ok()) return;
  lock_blocks();
  if (g_params) params_init(g_params);
}

void do_prepare() {
  if (g_filter->parameters && data_handle()) {
    lock_blocks();
  } else {
    // Without kept blocks this is no Last Filter: the first run a host starts at prepare.
    g_run_began = true;
    create_blocks();
    if (result_ok()) {
      lock_blocks();
      if (g_params) params_init(g_params);
    }
  }
  g_filter->bufferSpace = 0;
  // What the host keeps in reserve need not exceed a 256 × 256 tile of every plane, twice.
  rect32_s r = host_filter_rect(g_filter);
  int64_t w = std::clamp<int64_t>(rect32_width(r), 0, 256);
  int64_t h = std::clamp<int64_t>(rect32_height(r), 0, 256);
  int64_t planes = g_filter->planes + (g_filter->maskData ? 1 : 0);
  int64_t need = w * h * planes * 2;
  if (g_filter->maxSpace > need) g_filter->maxSpace = int32_t(need);
  // A host that offers the filter in a mode it does not list hears so before any work.
  if (pi_err refused = host_check_mode(g_filter)) set_result(refused);
}

// True when every word is zero: the display before any simulation step was shown.
bool picture_is_blank(image_s* picture) {
  const uint32_t* words = image_lock(picture);
  size_t count = size_t(image_width(picture)) * image_height(picture);
  bool blank = true;
  for (size_t i = 0; i < count && blank; ++i) blank = words[i] == 0;
  image_unlock(picture, false);
  return blank;
}

// The line drawing's orientation-field progress, shown by the host's progress procedure; the
// rest of the drawing is not shown.
void lines_progress(void*, const render_progress_s& progress) {
  if (progress.stage != RENDER_FIELD || !g_filter || !g_filter->progressProc) return;
  // Single precision on purpose: 0.333 and 0.666 show as 33 and 66.
  float percent = progress.done * 100.0f;
  g_filter->progressProc(int32_t(percent), 100);
}

// The pattern replay's share of the work, and the host's say on stopping it.
void replay_progress(void*, const render_progress_s& progress) {
  if (!g_filter) return;
  if (g_filter->abortProc && g_filter->abortProc()) throw plugin_cancelled_s{};
  if (!g_filter->progressProc) return;
  g_filter->progressProc(int32_t(progress.overall * 100.0f), 100);
}

// The accepted pattern grown again from the parameters, in their colours, or null with the
// result code set.
image_s* replay_pattern(image_s* picture, const params_s& params) {
  const rd_options_s options = params_replay_options(params);
  render_result why = RENDER_FAILED;
  image_s* grown = nullptr;
  try {
    grown = render_pattern(picture, uint32_t(params.pattern.working_side), options, replay_progress,
                           nullptr, &why);
  } catch (const plugin_cancelled_s&) {
    set_result(userCanceledErr);
    return nullptr;
  }
  // The colours go on at the picture's size, as `vornix grow` and the window put them on.
  if (grown && !render_colour_is_identity(params.settings)) {
    image_s* coloured = render_colour(grown, picture, params.settings);
    image_release(grown);
    grown = coloured;
  }
  if (!grown) set_result(memFullErr);
  return grown;
}

// The line drawing in the settings' line weight, detail and colours.
void write_lines(const settings_s& settings) {
  const picture_hold_s picture(host_read_source(g_filter, host_filter_rect(g_filter), g_result),
                               image_release);
  if (!picture) return;
  image_s* drawing = render_lines_with(picture.get(), settings, lines_progress, nullptr);
  if (!drawing) return;
  host_write_result(g_filter, drawing);
  image_release(drawing);
}

// The run without any window: the pattern the parameters recorded, grown again; without one,
// the line drawing; with parameters that could not be read, the line drawing as it always was.
void start_without_window(pi_err script_err) {
  if (script_err != noErr) {
    g_params->pattern = params_pattern_s{};
    g_params->history = {};
    g_params->settings = settings_defaults();
  }
  if (!g_params->pattern.recorded) {
    write_lines(g_params->settings);
    return;
  }
  const picture_hold_s picture(host_read_source(g_filter, host_filter_rect(g_filter), g_result),
                               image_release);
  if (!picture) return;
  image_s* result = replay_pattern(picture.get(), *g_params);
  if (!result) return;
  host_write_result(g_filter, result, settings_see_through(g_params->settings));
  image_release(result);
}

void start_run() {
  lock_blocks();
  // Without both blocks (the result code says why) there is nothing to read, restore or
  // run with.
  if (!g_params || !g_data) return;
  // Not a cancel: the window would have nothing to show.
  if (pi_err refused = host_check_mode(g_filter)) {
    set_result(refused);
    return;
  }
  params_read_registry(g_basic, g_params);
  const params_s remembered = *g_params;
  const descriptor_parameters_s* dp = g_filter->descriptorParameters;
  const bool have_descriptor = dp && dp->descriptor;  // the read below disposes of it
  pi_err err = params_read_script(g_filter, g_params);

  // The window only where the host may show one: a menu run, or a played action step with
  // its dialog on. Actions with the dialog off, batches, droplets and Last Filter replay
  // what the parameters say.
  const bool last_filter = !g_run_began && !have_descriptor;
  if (last_filter || (dp && dp->playInfo != PI_PLAY_DIALOG_DISPLAY)) {
    start_without_window(err);
    return;
  }

  bool ok = true;
  if (err == noErr) {
    rect32_s r = host_filter_rect(g_filter);
    image_s* result = nullptr;  // what the window's OK took
    picture_hold_s picture(host_read_source(g_filter, r, g_result), image_release);
    filter_session_result_s run = {};
    if (!picture) {
      ok = false;
    } else {
      void* parent =
          g_filter->platformData ? reinterpret_cast<void*>(g_filter->platformData->hwnd) : nullptr;
      // Settings that cannot be shown (out of range in the registry of another version)
      // open the window at the defaults rather than not at all.
      if (!settings_check(g_params->settings, nullptr)) g_params->settings = settings_defaults();
      run = filter_session_run(picture.get(), rect32_width(r), rect32_height(r), parent,
                               g_params->settings);
      picture.reset();  // done with: it need not stay beside the result while that is written
      ok = run.accepted;
      result = run.picture;
      // Without a window the run reads as a cancel; the reason goes to the diagnostics.
      if (!ok && window_error())
        debug_print("the filter window could not be opened: %s\n", window_error());
    }
    if (ok && result) {
      // An accepted picture with no pattern on it yet is no result: an all-zero picture
      // would wipe the document. It takes the batch rendering's way instead.
      if (!picture_is_blank(result)) {
        // See-through colours cut through a layer whose transparency is ours to edit, as
        // they do on screen.
        host_write_result(g_filter, result, settings_see_through(run.settings));
        image_release(result);
        // What reproduces these pixels, for actions, Last Filter and the registry.
        g_params->settings = run.settings;
        params_record(g_params, run.recipe, run.changes, int32_t(FS_REDUCE_LIMIT));
        return;
      }
      image_release(result);
    }
  }

  if (ok) {
    g_params->pattern = params_pattern_s{};
    g_params->history = {};
    if (err != noErr) g_params->settings = settings_defaults();
    write_lines(g_params->settings);
  } else {
    *g_params = remembered;
    set_result(userCanceledErr);
  }
}

void do_start() {
  // However start ends, the run's beginning is behind it.
  struct run_end_s {
    ~run_end_s() { g_run_began = false; }
  } run_end;
  start_run();
}

void do_continue() {
  const rect32_s none = {0, 0, 0, 0};
  host_set_in_rect(g_filter, none);
  host_set_out_rect(g_filter, none);
  host_set_mask_rect(g_filter, none);
}

void do_finish() {
  lock_blocks();
  if (!g_params || !g_data) return;
  params_write_script(g_filter, g_params);
  params_write_registry(g_basic, g_params);
}

// A run cut short by an exception inside the window leaves its objects behind; the next run
// must start from an empty session.
void session_cleanup() {
  if (!filter_session_idle()) filter_session_teardown();
}

std::string elapsed_text(std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  start)
                .count();
  std::ostringstream text;
  text << double(ms) / 1000 << "\n";
  return text.str();
}

void plugin_call(int16_t selector, void* record, intptr_t* data, int16_t* result,
                 const std::string& log) {
  plugin_log_append(log, "Selector: ");
  plugin_log_append(log, std::to_string(selector).c_str());
  plugin_log_append(log, " ");

  g_data_slot = data;
  g_result = result;
  g_params = nullptr;
  g_data = nullptr;
  if (selector == PI_SELECTOR_ABOUT) {
    g_filter = nullptr;
    g_about = static_cast<about_record_s*>(record);
    g_basic = g_about ? g_about->sSPBasic : nullptr;
    if (g_about) about_show(g_about);
    return;
  }
  g_about = nullptr;
  g_filter = static_cast<filter_record_s*>(record);
  if (!g_filter) return;
  g_basic = g_filter->sSPBasic;
  if (g_filter->bigDocumentData) g_filter->bigDocumentData->PluginUsing32BitCoordinates = 1;

  switch (selector) {
    case PI_SELECTOR_PARAMETERS: do_parameters(); break;
    case PI_SELECTOR_PREPARE: do_prepare(); break;
    case PI_SELECTOR_START: do_start(); break;
    case PI_SELECTOR_CONTINUE: do_continue(); break;
    case PI_SELECTOR_FINISH: do_finish(); break;
    default: break;
  }
  unlock_blocks();
}

}  // namespace

extern "C" PLUGIN_ENTRY_EXPORT void PluginMain(int16_t selector, void* record, intptr_t* data,
                                               int16_t* result) {
  std::string log;
  auto start = std::chrono::steady_clock::now();
  g_filter = nullptr;
  g_about = nullptr;
  g_unlocked = false;
  try {
    log = plugin_log_path();
    plugin_call(selector, record, data, result, log);
    plugin_log_append(log, elapsed_text(start).c_str());
  } catch (...) {
    if (result) *result = PI_ERR_EXCEPTION;
    // Whatever failed, the log keeps one whole line per call and the blocks go back to the
    // host unlocked.
    try {
      session_cleanup();
      if (g_filter && selector != PI_SELECTOR_ABOUT && !g_unlocked) unlock_blocks();
      if (!log.empty()) plugin_log_append(log, elapsed_text(start).c_str());
    } catch (...) {}
  }
  g_params = nullptr;
  g_data = nullptr;
  // Hosts unload the module after a run and may map other code where it was: no thread of
  // it may be left to wake there, and nothing kept for a later call is worth holding. The
  // threads cannot be joined when the module is unloaded (the loader lock is held then), so
  // every call ends them here, whatever happened in it.
  try {
    task_pool_stop();
    plane_memory_trim();
    window_release_kept();
  } catch (...) {}
}
