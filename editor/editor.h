// The editor's host: plays the image editor's part for a filter module. It owns the filter
// record with its procedures and suites, the document (editor_document.h), the handles the
// filter keeps between calls (editor_handles.h), the scripting descriptor
// (editor_scripting.h) and a persistent registry (editor_descriptor.h), and calls the
// selectors in the editor's order. The module itself comes from editor_module.h. Used by
// `vornix apply`, `vornix about` and the plug-in tests.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editor/editor_descriptor.h"
#include "editor/editor_document.h"
#include "filterapi/pi_types.h"

struct editor_handle_s;
struct editor_inner_s;

// ---- Host result codes -----------------------------------------------------------------
// Returned by the host's own procedures; the filter passes them through.
constexpr pi_err EDITOR_ERR_PARAM = -50;          // a request the host cannot satisfy
constexpr pi_err EDITOR_ERR_WRONG_TYPE = -1703;   // a descriptor value read as the wrong type
constexpr pi_err EDITOR_ERR_UNREAD_KEY = -1708;   // the reader left a key it was handed unread
constexpr pi_err EDITOR_ERR_MISSING_KEY = -1715;  // a key the reader needs is not in the descriptor
constexpr pi_suite_err EDITOR_SUITE_NOT_FOUND = pi_code("S!Fd");
constexpr pi_suite_err EDITOR_SUITE_NO_KEY = -1715;

// ---- Host ------------------------------------------------------------------------------
// How the host presents itself; tests vary these.
struct editor_options_s {
  bool big_document = true;   // offer the 32-bit rectangles
  int16_t depth = 8;          // bits per sample in the buffers
  int32_t row_padding = 0;    // bytes after every buffer row
  uint8_t dummy_value = 255;  // what the host puts into dummy planes
  int32_t max_space = 64 * 1024 * 1024;
  int32_t continue_limit = 1000;  // continue calls before the host gives up on a filter
};

// What callers read, replace or observe; the rest of the host's state is its own.
struct editor_s {
  pi_entry_fn entry = nullptr;
  editor_document_s document;

  filter_record_s record{};
  big_document_s big{};
  handle_procs_s handle_procs{};
  descriptor_parameters_s descriptor_parameters{};
  write_descriptor_procs_s write_procs{};
  basic_suite_s basic{};
  intptr_t data_slot = 0;

  // The out and mask buffers of the last advanceState, as the filter was handed them.
  std::vector<uint8_t> out_buffer, mask_buffer;

  std::set<editor_handle_s*> handles;
  std::set<editor_descriptor_s*> descriptors;  // made through the descriptor suite
  std::set<void*> tokens;                      // open read and write tokens
  editor_registry_s registry;
  std::string registry_error;                  // the last failure to keep the registry on disk
  std::map<std::string, int32_t> suites_held;  // acquired minus released, by suite name

  // Observations and fault injection for the tests.
  pi_err advance_error = noErr;  // the next advanceState fails with this, then it resets
  int32_t advance_calls = 0;
  int32_t continue_calls = 0;
  std::vector<std::pair<int32_t, int32_t>> progress_calls;
  std::function<void(int32_t done, int32_t total)> progress;  // e.g. a terminal bar

  editor_inner_s* inner = nullptr;
};

// A host for the entry point with an empty 1 × 1 document and an in-memory registry.
editor_s* editor_new(pi_entry_fn entry, const editor_options_s& options = {});
// Disposes of every handle and descriptor still held. Null does nothing.
void editor_free(editor_s* host);

// One selector call with a result code starting at noErr. Output delivered during start
// and continue is put into the document when the call returns.
int16_t editor_call(editor_s* host, int16_t selector);
// The whole filter run: parameters (when the filter has no block yet), prepare, start,
// continue until the rectangles come back empty, finish. The first nonzero result.
int16_t editor_run(editor_s* host);
// The about selector with the host's about record.
int16_t editor_about(editor_s* host);
// Makes the host the one whose procedures answer, as every call does first; for code that
// uses the record's procedures outside a selector call.
void editor_activate(editor_s* host);
