// What the editor's own files share and its callers never see: the rest of the host's state
// and the pieces each file hands the others. The procedures a filter calls carry no context;
// they act on the host whose call is in progress (editor_current).
#pragma once
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_handles.h"
#include "filterapi/pi_types.h"

struct editor_inner_s {
  editor_options_s options;
  platform_data_s platform{};
  about_record_s about{};
  read_descriptor_procs_s read_procs{};

  // The in buffer of the last advanceState, and the out buffer's place in the document while
  // it still waits to be put there.
  std::vector<uint8_t> in_buffer;
  pi_rect32_s delivered_out{};
  int16_t delivered_lo = 0, delivered_hi = -1, delivered_planes = 0;
  bool out_pending = false;

  // The suites acquired and not yet released: name and version, once per acquisition.
  std::multiset<std::pair<std::string, int32_t>> suites_out;
};

// The host whose call is in progress, or null.
editor_s* editor_current();

// ---- Handles (editor_handles.cpp) ------------------------------------------------------
handle_procs_s editor_handle_procs();
// A handle of the current host, or null.
editor_handle_s* editor_handle_of(pi_handle handle);
// A new handle of the host holding a copy of the bytes (zeros when bytes is null).
pi_handle editor_handle_make(editor_s* host, const uint8_t* bytes, size_t size);
// Disposes of a handle of the current host; anything else is left alone.
void editor_handle_dispose(pi_handle handle);

// ---- Document (editor_document.cpp) ----------------------------------------------------
// Sets filterCase, haveMask and autoMask as a real host does from the document (with or
// without transparency and selection) and the module's 'fici' cases; PI_CASE_UNSUPPORTED
// when the module can filter none of the cases the document could take.
void editor_choose_case(editor_s* host);
// Whether the module's 'mode' offers the filter for the document's mode.
bool editor_mode_offered(const editor_s* host);
// Blends the finished result through the selection, sample by sample from the document as
// it was before the run: before + floor(((after − before) × w + 127) / 255); unselected
// pixels get their samples back.
void editor_blend_selection(editor_s* host, const std::vector<uint8_t>& before);

// ---- Buffers (editor_document.cpp) -----------------------------------------------------
// The record's advanceState: puts the last out buffer into the document, then hands out
// the next buffers.
pi_err editor_advance_state();
// Hands out the buffers for the rectangles and planes the filter asked for.
pi_err editor_deliver(editor_s* host);
// Puts the out buffer of the last delivery into the document, if it still waits.
void editor_commit_out(editor_s* host);
void editor_clear_buffers(editor_s* host);
bool editor_rects_empty(const editor_s* host);

// ---- Scripting parameters (editor_scripting.cpp) ---------------------------------------
read_descriptor_procs_s editor_read_procs();
write_descriptor_procs_s editor_write_procs();
// Frees the read and write tokens a filter left open.
void editor_tokens_free(editor_s* host);

// ---- Suites (editor_suites.cpp) --------------------------------------------------------
basic_suite_s editor_basic_suite();
