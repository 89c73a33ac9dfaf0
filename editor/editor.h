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
#include "editor/editor_module.h"
#include "filterapi/pi_types.h"

struct editor_handle_s;
struct editor_inner_s;

// ---- Host result codes -----------------------------------------------------------------
// Returned by the host's own procedures; the filter passes them through.
constexpr pi_err EDITOR_ERR_PARAM = -50;         // a request the host cannot satisfy
constexpr pi_err EDITOR_ERR_WRONG_TYPE = -1703;  // a descriptor value read as the wrong type
constexpr pi_err EDITOR_ERR_WRITE = -20;         // the registry could not be kept on disk
constexpr pi_suite_err EDITOR_SUITE_NOT_FOUND = pi_code("S!Fd");
constexpr pi_err EDITOR_SUITE_NO_KEY = -1715;

// ---- Host behaviours -------------------------------------------------------------------
// What real editors leave out or do their own way. Each bit turns our full-service host into
// one that behaves so; the tests run the module under each, and `vornix apply --host` too.
constexpr uint32_t EDITOR_HOST_NO_BIG_DOCUMENT = 1u << 0;           // 16-bit rectangles only
constexpr uint32_t EDITOR_HOST_NO_DUMMY_CHANNELS = 1u << 1;         // RGB comes 3 bytes a pixel
constexpr uint32_t EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS = 1u << 2;  // no scripting
constexpr uint32_t EDITOR_HOST_NO_BASIC_SUITE = 1u << 3;            // no suites, no registry
constexpr uint32_t EDITOR_HOST_DESCRIPTOR_SUITE_V2 = 1u << 4;  // descriptor suite at version 2 only
constexpr uint32_t EDITOR_HOST_NARROW_DATA_SLOT = 1u << 5;     // a data slot 4 bytes wide
constexpr uint32_t EDITOR_HOST_ALL = (1u << 6) - 1;

struct editor_behaviour_s {
  uint32_t bit;
  const char* name;         // as `vornix apply --host` takes it: "no-dummy-channels"
  const char* description;  // what such a host does
};
// Every behaviour, ended by a zero bit.
const editor_behaviour_s* editor_behaviours();
// A comma-separated list of names, "all" or "none", to bits; false with a sentence in *error.
bool editor_behaviour_parse(const std::string& text, uint32_t* bits, std::string* error);
// "no-dummy-channels,narrow-data-slot", or "full service" for 0.
std::string editor_behaviour_text(uint32_t bits);

// What surrounds the 4-byte data slot of EDITOR_HOST_NARROW_DATA_SLOT: a filter that writes
// more than the slot's 4 bytes changes it.
constexpr uint32_t EDITOR_SLOT_CANARY = 0xC0FFEE42u;

// ---- Host ------------------------------------------------------------------------------
// How the host presents itself; tests vary these.
struct editor_options_s {
  uint32_t behaviour = 0;     // EDITOR_HOST_* bits; 0 serves everything
  int16_t depth = 8;          // bits per sample in the buffers
  int32_t row_padding = 0;    // bytes after every buffer row
  uint8_t dummy_value = 255;  // what the host puts into dummy planes
  int32_t max_space = 64 * 1024 * 1024;
  int32_t continue_limit = 1000;  // continue calls before the host gives up on a filter
  // The module's property list as editor_module_load read it: the modes the filter is offered
  // in, and per filter case whether it can filter and whether the host masks its result
  // (autoMask). Left empty, every mode and case is offered, with the host's mask.
  editor_pipl_s pipl;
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
  // The data slot kept between calls: pointer-wide, or with EDITOR_HOST_NARROW_DATA_SLOT only
  // the 4 bytes of narrow_slot.value between two canaries. The value sits 4 bytes past an
  // 8-byte boundary, as in a host that keeps its slots among 32-bit words.
  intptr_t data_slot = 0;
  struct alignas(8) {
    uint32_t before = EDITOR_SLOT_CANARY;
    uint32_t value = 0;
    uint32_t after = EDITOR_SLOT_CANARY;
  } narrow_slot;

  // The out and mask buffers of the last advanceState, as the filter was handed them.
  std::vector<uint8_t> out_buffer, mask_buffer;

  std::set<editor_handle_s*> handles;
  std::set<editor_descriptor_s*> descriptors;  // made through the descriptor suite
  std::set<void*> tokens;                      // open read and write tokens
  editor_registry_s registry;
  std::string registry_error;                     // the last failure to keep the registry on disk
  std::map<std::string, int32_t> suites_held;     // acquired minus released, by suite name
  std::map<std::string, int32_t> suite_versions;  // the version last handed out, by name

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
// The filter chosen from the menu: parameters, prepare, start, continue until the rectangles
// come back empty, finish, with the descriptor and playInfo the caller left in
// descriptor_parameters (a real menu run has no descriptor and asks for the dialog). The
// first nonzero result. EDITOR_ERR_PARAM without any call when the module's property list
// offers the filter neither in the document's mode nor in any filter case the document can
// take. With a selection and autoMask still set after finish, the result is blended through
// the mask (also for the replaying runs below).
int16_t editor_run(editor_s* host);

// ---- Runs that replay -------------------------------------------------------------------
// What an action recording keeps of a finished run: the parameter block's bytes and the
// scripting descriptor the filter left.
struct editor_action_s {
  std::vector<uint8_t> block;
  std::vector<uint8_t> descriptor;  // empty: none was left
};
editor_action_s editor_record_action(const editor_s* host);
// An action step played: the recorded bytes in the parameters handle (none when the step has
// none) and the recorded descriptor, play_info as the step says (PI_PLAY_DIALOG_*), no
// parameters selector.
int16_t editor_play_action(editor_s* host, const editor_action_s& action, int16_t play_info);
// Last Filter: the block the filter kept from the last run, no parameters selector, no
// descriptor, no dialog.
int16_t editor_run_last_filter(editor_s* host);
// The about selector with the host's about record.
int16_t editor_about(editor_s* host);
// The data slot as the filter last left it (the narrow one when the host has one), and the
// same slot set from outside, as a host that lost track of it would.
int64_t editor_data_slot(const editor_s* host);
void editor_set_data_slot(editor_s* host, int64_t value);
// Makes the host the one whose procedures answer, as every call does first; for code that
// uses the record's procedures outside a selector call.
void editor_activate(editor_s* host);
