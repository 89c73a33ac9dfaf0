// The host side: plays the image editor's part for a filter module. It loads the module and
// reads its property list, owns the document, the buffers handed out by advanceState, the
// handles the filter keeps between calls, the scripting descriptor and a persistent registry,
// and drives the selectors in the editor's order. Used by `vornix apply` and by the tests.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "filterapi/pi_types.h"

struct image_s;

// ---- Host result codes -----------------------------------------------------------------
// Returned by the host's own procedures; the filter passes them through.
constexpr pi_err EDITOR_ERR_PARAM = -50;          // a request the host cannot satisfy
constexpr pi_err EDITOR_ERR_WRONG_TYPE = -1703;   // a descriptor value read as the wrong type
constexpr pi_err EDITOR_ERR_UNREAD_KEY = -1708;   // the reader left a key it was handed unread
constexpr pi_err EDITOR_ERR_MISSING_KEY = -1715;  // a key the reader needs is not in the descriptor
constexpr pi_suite_err EDITOR_SUITE_NOT_FOUND = pi_code("S!Fd");
constexpr pi_suite_err EDITOR_SUITE_NO_KEY = -1715;

// ---- Resources read back from a module ---------------------------------------------------
struct editor_pipl_s {
  std::vector<uint32_t> keys;  // property keys in list order
  uint32_t kind = 0;
  std::string name, category;
  int32_t version = 0;
  int32_t component_version = 0;
  std::string component_name;
  std::string entry;  // the '8664' entry point's name
  uint8_t mode[2] = {0, 0};
  std::string enable;
  bool has_terminology = false;
  int32_t terminology_version = 0;
  uint32_t terminology_class = 0, terminology_event = 0;
  int16_t terminology_id = 0;
  std::string unique_string;
  int32_t max_height = 0, max_width = 0;
  uint8_t layer_support[4] = {0, 0, 0, 0};
  std::vector<std::vector<uint8_t>> filter_cases;  // four bytes each
};
// Reads a property list; false with a sentence in *error when the bytes are malformed.
bool editor_pipl_parse(const uint8_t* bytes, size_t size, editor_pipl_s* pipl, std::string* error);
// Whether this host can run what the list describes: a filter ('8BFM') that works on RGB
// documents and names its entry point. False with the reason in *error.
bool editor_pipl_accept(const editor_pipl_s& pipl, std::string* error);

struct editor_term_param_s {
  std::string name;
  uint32_t key = 0, type = 0;
  std::string description;
  uint16_t flags = 0;
};
struct editor_term_enumerator_s {
  std::string name;
  uint32_t code = 0;
  std::string description;
};
struct editor_terminology_s {
  uint8_t major = 0, minor = 0;
  uint16_t language = 0, script = 0;
  std::string suite_name, suite_description;
  uint32_t suite_id = 0;
  uint16_t suite_level = 0, suite_version = 0;
  std::string event_name, event_description;
  uint32_t event_class = 0, event_id = 0;
  uint32_t reply_type = 0;
  std::string reply_description;
  uint16_t reply_flags = 0;
  uint32_t direct_type = 0;
  std::string direct_description;
  uint16_t direct_flags = 0;
  std::vector<editor_term_param_s> params;
  uint16_t classes = 0, comparisons = 0;
  uint32_t enumeration_id = 0;
  std::vector<editor_term_enumerator_s> enumerators;
};
// Reads a terminology resource with one suite, one event and at most one enumeration.
bool editor_terminology_parse(const uint8_t* bytes, size_t size, editor_terminology_s* terms,
                           std::string* error);

// ---- Module ----------------------------------------------------------------------------
struct editor_module_s {
  std::string path;
  void* library;
  pi_entry_fn entry;
  pi_resource_fn resource;
  editor_pipl_s pipl;
};

// Loads the module, reads its property list and finds the entry point the list names.
// Refuses, with one sentence in *error, a module that is not a filter or does not work on
// RGB documents.
editor_module_s* editor_module_load(const std::string& path, std::string* error);
// Null does nothing.
void editor_module_free(editor_module_s* module);
// The bytes of one of the module's resources, or null.
const uint8_t* editor_module_resource(const editor_module_s* module, uint32_t type, int32_t id,
                                   uint32_t* size);
// Where `vornix` looks for the module when none is named: $VORNIX_MODULE, else beside the
// program or one folder up (the build tree), else ../lib/vornix.
std::string editor_module_default_path();

// ---- Descriptors -----------------------------------------------------------------------
// One key of a descriptor: a unit float ('UntF'), an enumerated value ('enum') or a
// boolean ('bool').
struct editor_item_s {
  uint32_t key = 0;
  uint32_t type = 0;
  uint32_t unit = 0;  // unit of a unit float, type of an enumerated value
  double number = 0.0;
  uint32_t enumerator = 0;
  bool flag = false;
};
constexpr uint32_t EDITOR_TYPE_UNIT_FLOAT = pi_code("UntF");
constexpr uint32_t EDITOR_TYPE_ENUMERATED = pi_code("enum");
constexpr uint32_t EDITOR_TYPE_BOOLEAN = pi_code("bool");

// Keys in the order they were first put; putting a key again replaces its value in place.
struct editor_descriptor_s {
  std::vector<editor_item_s> items;
};
void editor_descriptor_put(editor_descriptor_s* descriptor, const editor_item_s& item);
const editor_item_s* editor_descriptor_find(const editor_descriptor_s* descriptor, uint32_t key);
// "'Amnt' 50 '#Prc', 'disP' 'mooD' 'moD1'", for messages.
std::string editor_descriptor_text(const editor_descriptor_s& descriptor);
std::vector<uint8_t> editor_descriptor_encode(const editor_descriptor_s& descriptor);
bool editor_descriptor_decode(const uint8_t* bytes, size_t size, editor_descriptor_s* descriptor);

// ---- Registry --------------------------------------------------------------------------
// Descriptors by key. Persistent entries are kept in a small text file, replaced atomically
// (written beside it, then renamed over it) every time one changes.
struct editor_registry_entry_s {
  editor_descriptor_s descriptor;
  bool persistent = false;
};
struct editor_registry_s {
  std::string path;  // empty: nothing is kept across runs
  std::map<std::string, editor_registry_entry_s> entries;
};
// $XDG_CONFIG_HOME/vornix/registry, else ~/.config/vornix/registry.
std::string editor_registry_default_path();
// Reads the file; a missing file is an empty registry. False with *error when the file
// exists but cannot be read or is not a registry (the registry is then left empty).
bool editor_registry_load(editor_registry_s* registry, const std::string& path, std::string* error);
// Writes the persistent entries; false with *error when the file cannot be replaced.
bool editor_registry_save(const editor_registry_s* registry, std::string* error);

// ---- Host ------------------------------------------------------------------------------
// The document: one layer, planes 3 (RGB) or 4 (RGB and transparency), 8 bits, interleaved.
struct editor_document_s {
  int32_t width = 0, height = 0;
  int32_t planes = 4;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;  // the selection, one byte per pixel; empty when none
};

struct editor_handle_s {
  std::vector<uint8_t> bytes;
  int32_t locks = 0;
};

// How the host presents itself; tests vary these.
struct editor_options_s {
  bool big_document = true;   // offer the 32-bit rectangles
  int16_t depth = 8;          // bits per sample in the buffers
  int32_t row_padding = 0;    // bytes after every buffer row
  uint8_t dummy_value = 255;  // what the host puts into dummy planes
  int32_t max_space = 64 * 1024 * 1024;
  int32_t continue_limit = 1000;  // continue calls before the host gives up on a filter
};

constexpr uint8_t EDITOR_PADDING_BYTE = 0xA5;  // fills the bytes between buffer rows

struct editor_s {
  pi_entry_fn entry = nullptr;
  editor_options_s options;
  editor_document_s document;

  filter_record_s record{};
  big_document_s big{};
  handle_procs_s handle_procs{};
  platform_data_s platform{};
  descriptor_parameters_s descriptor_parameters{};
  read_descriptor_procs_s read_procs{};
  write_descriptor_procs_s write_procs{};
  basic_suite_s basic{};
  about_record_s about{};
  intptr_t data_slot = 0;

  // Buffers of the last advanceState and whether the out buffer still waits to be put into
  // the document.
  std::vector<uint8_t> in_buffer, out_buffer, mask_buffer;
  pi_rect32_s delivered_out{};
  int16_t delivered_lo = 0, delivered_hi = -1, delivered_planes = 0;
  bool out_pending = false;

  std::set<editor_handle_s*> handles;
  std::set<editor_descriptor_s*> descriptors;  // made through the descriptor suite
  std::set<void*> tokens;                   // open read and write tokens
  editor_registry_s registry;
  std::string registry_error;                  // the last failure to keep the registry on disk
  std::map<std::string, int32_t> suites_held;  // acquired minus released, by suite name

  // Observations and fault injection for the tests.
  pi_err advance_error = noErr;  // the next advanceState fails with this, then it resets
  int32_t advance_calls = 0;
  int32_t continue_calls = 0;
  std::vector<std::pair<int32_t, int32_t>> progress_calls;
  std::function<void(int32_t done, int32_t total)> progress;  // e.g. a terminal bar
};

// A host for the entry point with an empty 1 × 1 document and an in-memory registry.
editor_s* editor_new(pi_entry_fn entry, const editor_options_s& options = {});
// Disposes of every handle and descriptor still held. Null does nothing.
void editor_free(editor_s* host);

// The document, planes 3 or 4, and the whole of it as the filter rectangle.
void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                           const uint8_t* pixels);
// From colour words: red, green, blue and, with four planes, alpha.
void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes);
// The document as colour words (alpha 255 with three planes).
image_s* editor_document_image(const editor_s* host);
// A rectangular selection: its bounds become the filter rectangle and its mask limits where
// the result lands. False when the rectangle has no pixel inside the document.
bool editor_select(editor_s* host, const pi_rect32_s& rect);
void editor_select_all(editor_s* host);

// The scripting descriptor handed to the next start (null: none) and the one finish left.
void editor_set_script(editor_s* host, const editor_descriptor_s* descriptor);
bool editor_script(const editor_s* host, editor_descriptor_s* descriptor);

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

// The rectangles of the record as the filter last set them (32-bit when in use).
pi_rect32_s editor_in_rect(const editor_s* host);
pi_rect32_s editor_out_rect(const editor_s* host);
pi_rect32_s editor_mask_rect(const editor_s* host);
// Locked count and existence of a handle the host made.
int32_t editor_locks(const editor_s* host, pi_handle handle);
