// The host itself: the record with its procedures and suites as a filter finds them, and
// the order in which the editor calls the selectors. The procedures carry no context: they
// act on the host whose call is in progress.
#include "editor/editor.h"

#include <vector>

#include "editor/editor_handles.h"
#include "editor/editor_internal.h"

namespace {

editor_s* g_host = nullptr;

void proc_progress(int32_t done, int32_t total) {
  if (!g_host) return;
  g_host->progress_calls.emplace_back(done, total);
  if (g_host->progress) g_host->progress(done, total);
}

// Our host has no way for the user to stop a filter other than its own window.
pi_boolean proc_abort() { return 0; }

bool has(const editor_s* host, uint32_t behaviour) {
  return (host->inner->options.behaviour & behaviour) != 0;
}

}  // namespace

editor_s* editor_current() { return g_host; }

editor_s* editor_new(pi_entry_fn entry, const editor_options_s& options) {
  auto* host = new editor_s;
  host->inner = new editor_inner_s;
  editor_inner_s& inner = *host->inner;
  host->entry = entry;
  inner.options = options;

  host->handle_procs = editor_handle_procs();
  inner.read_procs = editor_read_procs();
  host->write_procs = editor_write_procs();
  host->descriptor_parameters = {1,       PI_PLAY_DIALOG_DISPLAY, PI_RECORD_DIALOG_OPTIONAL,
                                 nullptr, &host->write_procs,     &inner.read_procs};
  host->basic = editor_basic_suite();
  inner.platform.hwnd = 0;  // no main window to own the filter's windows

  filter_record_s& rec = host->record;
  rec.serialNumber = 0;
  rec.abortProc = proc_abort;
  rec.progressProc = proc_progress;
  rec.hostSig = pi_code("VXed");
  rec.depth = options.depth;
  rec.maxSpace = options.max_space;
  rec.maxSpace64 = options.max_space;
  rec.advanceState = editor_advance_state;
  rec.handleProcs = &host->handle_procs;
  rec.platformData = &inner.platform;
  rec.supportsDummyChannels = has(host, EDITOR_HOST_NO_DUMMY_CHANNELS) ? 0 : 1;
  rec.descriptorParameters =
      has(host, EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS) ? nullptr : &host->descriptor_parameters;
  basic_suite_s* basic = has(host, EDITOR_HOST_NO_BASIC_SUITE) ? nullptr : &host->basic;
  rec.sSPBasic = basic;
  rec.bigDocumentData = has(host, EDITOR_HOST_NO_BIG_DOCUMENT) ? nullptr : &host->big;
  inner.about.platformData = &inner.platform;
  inner.about.sSPBasic = basic;

  const uint8_t black[4] = {0, 0, 0, 255};
  editor_set_document(host, 1, 1, 4, black);
  return host;
}

void editor_free(editor_s* host) {
  if (!host) return;
  for (editor_handle_s* h : host->handles) delete h;
  for (editor_descriptor_s* d : host->descriptors) delete d;
  editor_tokens_free(host);
  if (g_host == host) g_host = nullptr;
  delete host->inner;
  delete host;
}

int16_t editor_call(editor_s* host, int16_t selector) {
  g_host = host;
  int16_t result = noErr;
  void* record = selector == PI_SELECTOR_ABOUT ? static_cast<void*>(&host->inner->about)
                                               : static_cast<void*>(&host->record);
  if (selector == PI_SELECTOR_CONTINUE) ++host->continue_calls;
  // The narrow slot is handed out as the entry point's declaration says, but only its 4
  // bytes are the host's: a filter that reads or writes 8 meets the canary.
  intptr_t* slot = has(host, EDITOR_HOST_NARROW_DATA_SLOT)
                       ? reinterpret_cast<intptr_t*>(&host->narrow_slot.value)
                       : &host->data_slot;
  host->entry(selector, record, slot, &result);
  if (selector == PI_SELECTOR_START || selector == PI_SELECTOR_CONTINUE) {
    // The output of a failed call never reaches the document.
    if (result == noErr)
      editor_commit_out(host);
    else
      host->inner->out_pending = false;
  }
  return result;
}

namespace {

// From the parameters selector (when asked) to finish.
int16_t run_selectors(editor_s* host, bool with_parameters) {
  g_host = host;
  host->big.PluginUsing32BitCoordinates = 0;
  const pi_rect32_s none = {0, 0, 0, 0};
  host->big.inRect32 = host->big.outRect32 = host->big.maskRect32 = none;
  host->record.inRect = host->record.outRect = host->record.maskRect = {0, 0, 0, 0};
  host->record.inPostDummyPlanes = host->record.outPostDummyPlanes = 0;
  host->record.maxSpace = host->inner->options.max_space;
  editor_clear_buffers(host);

  // The menu entry of a filter that does not handle the document is greyed out.
  editor_choose_case(host);
  if (!editor_mode_offered(host) || host->record.filterCase == PI_CASE_UNSUPPORTED)
    return EDITOR_ERR_PARAM;

  int16_t result = noErr;
  if (with_parameters) {
    result = editor_call(host, PI_SELECTOR_PARAMETERS);
    if (result != noErr) return result;
  }
  result = editor_call(host, PI_SELECTOR_PREPARE);
  if (result != noErr) return result;

  // A filter that fails part-way leaves the document as it was.
  const std::vector<uint8_t> before = host->document.pixels;
  result = editor_call(host, PI_SELECTOR_START);
  int32_t rounds = 0;
  while (result == noErr && !editor_rects_empty(host)) {
    if (++rounds > host->inner->options.continue_limit) {
      result = EDITOR_ERR_PARAM;
      break;
    }
    g_host = host;
    result = editor_deliver(host);
    if (result == noErr) result = editor_call(host, PI_SELECTOR_CONTINUE);
  }
  editor_clear_buffers(host);
  if (result != noErr) {
    host->document.pixels = before;
    return result;
  }
  result = editor_call(host, PI_SELECTOR_FINISH);
  // A filter that leaves autoMask set lets the host mask its result; one that clears it (or
  // whose case writes outside the selection) has replaced whatever it wrote.
  if (host->record.haveMask && host->record.autoMask) editor_blend_selection(host, before);
  return result;
}

std::vector<uint8_t> handle_bytes(const editor_s* host, pi_handle handle) {
  auto* h = reinterpret_cast<editor_handle_s*>(handle);
  if (!h || !host->handles.count(h)) return {};
  return h->bytes;
}

}  // namespace

int16_t editor_run(editor_s* host) { return run_selectors(host, true); }

editor_action_s editor_record_action(const editor_s* host) {
  return {handle_bytes(host, host->record.parameters),
          handle_bytes(host, host->descriptor_parameters.descriptor)};
}

int16_t editor_play_action(editor_s* host, const editor_action_s& action, int16_t play_info) {
  editor_activate(host);
  // A step recorded without a block leaves none: the filter makes its own in prepare.
  editor_handle_dispose(host->record.parameters);
  host->record.parameters =
      action.block.empty() ? nullptr
                           : editor_handle_make(host, action.block.data(), action.block.size());
  editor_handle_dispose(host->descriptor_parameters.descriptor);
  host->descriptor_parameters.descriptor =
      action.descriptor.empty()
          ? nullptr
          : editor_handle_make(host, action.descriptor.data(), action.descriptor.size());
  host->descriptor_parameters.playInfo = play_info;
  return run_selectors(host, false);
}

int16_t editor_run_last_filter(editor_s* host) {
  editor_activate(host);
  editor_handle_dispose(host->descriptor_parameters.descriptor);
  host->descriptor_parameters.descriptor = nullptr;
  host->descriptor_parameters.playInfo = PI_PLAY_DIALOG_DONT_DISPLAY;
  return run_selectors(host, false);
}

int16_t editor_about(editor_s* host) { return editor_call(host, PI_SELECTOR_ABOUT); }

int64_t editor_data_slot(const editor_s* host) {
  return has(host, EDITOR_HOST_NARROW_DATA_SLOT) ? int64_t(host->narrow_slot.value)
                                                 : int64_t(host->data_slot);
}

void editor_set_data_slot(editor_s* host, int64_t value) {
  if (has(host, EDITOR_HOST_NARROW_DATA_SLOT))
    host->narrow_slot.value = uint32_t(value);
  else
    host->data_slot = intptr_t(value);
}

void editor_activate(editor_s* host) { g_host = host; }
