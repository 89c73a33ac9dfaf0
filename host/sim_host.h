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

#include "host/pi_types.h"

struct image_s;

// ---- Host result codes -----------------------------------------------------------------
// Returned by the host's own procedures; the filter passes them through.
constexpr pi_err SIM_ERR_PARAM = -50;          // a request the host cannot satisfy
constexpr pi_err SIM_ERR_WRONG_TYPE = -1703;   // a descriptor value read as the wrong type
constexpr pi_err SIM_ERR_UNREAD_KEY = -1708;   // the reader left a key it was handed unread
constexpr pi_err SIM_ERR_MISSING_KEY = -1715;  // a key the reader needs is not in the descriptor
constexpr pi_suite_err SIM_SUITE_NOT_FOUND = pi_code("S!Fd");
constexpr pi_suite_err SIM_SUITE_NO_KEY = -1715;

// ---- Resources read back from a module ---------------------------------------------------
struct sim_pipl_s {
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
bool sim_pipl_parse(const uint8_t* bytes, size_t size, sim_pipl_s* pipl, std::string* error);
// Whether this host can run what the list describes: a filter ('8BFM') that works on RGB
// documents and names its entry point. False with the reason in *error.
bool sim_pipl_accept(const sim_pipl_s& pipl, std::string* error);

struct sim_term_param_s {
  std::string name;
  uint32_t key = 0, type = 0;
  std::string description;
  uint16_t flags = 0;
};
struct sim_term_enumerator_s {
  std::string name;
  uint32_t code = 0;
  std::string description;
};
struct sim_terminology_s {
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
  std::vector<sim_term_param_s> params;
  uint16_t classes = 0, comparisons = 0;
  uint32_t enumeration_id = 0;
  std::vector<sim_term_enumerator_s> enumerators;
};
// Reads a terminology resource with one suite, one event and at most one enumeration.
bool sim_terminology_parse(const uint8_t* bytes, size_t size, sim_terminology_s* terms,
                           std::string* error);

// ---- Module ----------------------------------------------------------------------------
struct sim_module_s {
  std::string path;
  void* library;
  pi_entry_fn entry;
  pi_resource_fn resource;
  sim_pipl_s pipl;
};

// Loads the module, reads its property list and finds the entry point the list names.
// Refuses, with one sentence in *error, a module that is not a filter or does not work on
// RGB documents.
sim_module_s* sim_module_load(const std::string& path, std::string* error);
// Null does nothing.
void sim_module_free(sim_module_s* module);
// The bytes of one of the module's resources, or null.
const uint8_t* sim_module_resource(const sim_module_s* module, uint32_t type, int32_t id,
                                   uint32_t* size);
// Where `vornix` looks for the module when none is named: $VORNIX_MODULE, else beside the
// program or one folder up (the build tree), else ../lib/vornix.
std::string sim_module_default_path();

// ---- Descriptors -----------------------------------------------------------------------
// One key of a descriptor: a unit float ('UntF'), an enumerated value ('enum') or a
// boolean ('bool').
struct sim_item_s {
  uint32_t key = 0;
  uint32_t type = 0;
  uint32_t unit = 0;  // unit of a unit float, type of an enumerated value
  double number = 0.0;
  uint32_t enumerator = 0;
  bool flag = false;
};
constexpr uint32_t SIM_TYPE_UNIT_FLOAT = pi_code("UntF");
constexpr uint32_t SIM_TYPE_ENUMERATED = pi_code("enum");
constexpr uint32_t SIM_TYPE_BOOLEAN = pi_code("bool");

// Keys in the order they were first put; putting a key again replaces its value in place.
struct sim_descriptor_s {
  std::vector<sim_item_s> items;
};
void sim_descriptor_put(sim_descriptor_s* descriptor, const sim_item_s& item);
const sim_item_s* sim_descriptor_find(const sim_descriptor_s* descriptor, uint32_t key);
// "'Amnt' 50 '#Prc', 'disP' 'mooD' 'moD1'", for messages.
std::string sim_descriptor_text(const sim_descriptor_s& descriptor);
std::vector<uint8_t> sim_descriptor_encode(const sim_descriptor_s& descriptor);
bool sim_descriptor_decode(const uint8_t* bytes, size_t size, sim_descriptor_s* descriptor);

// ---- Registry --------------------------------------------------------------------------
// Descriptors by key. Persistent entries are kept in a small text file, replaced atomically
// (written beside it, then renamed over it) every time one changes.
struct sim_registry_entry_s {
  sim_descriptor_s descriptor;
  bool persistent = false;
};
struct sim_registry_s {
  std::string path;  // empty: nothing is kept across runs
  std::map<std::string, sim_registry_entry_s> entries;
};
// $XDG_CONFIG_HOME/vornix/registry, else ~/.config/vornix/registry.
std::string sim_registry_default_path();
// Reads the file; a missing file is an empty registry. False with *error when the file
// exists but cannot be read or is not a registry (the registry is then left empty).
bool sim_registry_load(sim_registry_s* registry, const std::string& path, std::string* error);
// Writes the persistent entries; false with *error when the file cannot be replaced.
bool sim_registry_save(const sim_registry_s* registry, std::string* error);

// ---- Host ------------------------------------------------------------------------------
// The document: one layer, planes 3 (RGB) or 4 (RGB and transparency), 8 bits, interleaved.
struct sim_document_s {
  int32_t width = 0, height = 0;
  int32_t planes = 4;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> mask;  // the selection, one byte per pixel; empty when none
};

struct sim_handle_s {
  std::vector<uint8_t> bytes;
  int32_t locks = 0;
};

// How the host presents itself; tests vary these.
struct sim_options_s {
  bool big_document = true;   // offer the 32-bit rectangles
  int16_t depth = 8;          // bits per sample in the buffers
  int32_t row_padding = 0;    // bytes after every buffer row
  uint8_t dummy_value = 255;  // what the host puts into dummy planes
  int32_t max_space = 64 * 1024 * 1024;
  int32_t continue_limit = 1000;  // continue calls before the host gives up on a filter
};

constexpr uint8_t SIM_PADDING_BYTE = 0xA5;  // fills the bytes between buffer rows

struct sim_host_s {
  pi_entry_fn entry = nullptr;
  sim_options_s options;
  sim_document_s document;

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

  std::set<sim_handle_s*> handles;
  std::set<sim_descriptor_s*> descriptors;  // made through the descriptor suite
  std::set<void*> tokens;                   // open read and write tokens
  sim_registry_s registry;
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
sim_host_s* sim_host_new(pi_entry_fn entry, const sim_options_s& options = {});
// Disposes of every handle and descriptor still held. Null does nothing.
void sim_host_free(sim_host_s* host);

// The document, planes 3 or 4, and the whole of it as the filter rectangle.
void sim_host_set_document(sim_host_s* host, int32_t width, int32_t height, int32_t planes,
                           const uint8_t* pixels);
// From colour words: red, green, blue and, with four planes, alpha.
void sim_host_set_document_image(sim_host_s* host, image_s* picture, int32_t planes);
// The document as colour words (alpha 255 with three planes).
image_s* sim_host_document_image(const sim_host_s* host);
// A rectangular selection: its bounds become the filter rectangle and its mask limits where
// the result lands. False when the rectangle has no pixel inside the document.
bool sim_host_select(sim_host_s* host, const pi_rect32_s& rect);
void sim_host_select_all(sim_host_s* host);

// The scripting descriptor handed to the next start (null: none) and the one finish left.
void sim_host_set_script(sim_host_s* host, const sim_descriptor_s* descriptor);
bool sim_host_script(const sim_host_s* host, sim_descriptor_s* descriptor);

// One selector call with a result code starting at noErr. Output delivered during start
// and continue is put into the document when the call returns.
int16_t sim_host_call(sim_host_s* host, int16_t selector);
// The whole filter run: parameters (when the filter has no block yet), prepare, start,
// continue until the rectangles come back empty, finish. The first nonzero result.
int16_t sim_host_run(sim_host_s* host);
// The about selector with the host's about record.
int16_t sim_host_about(sim_host_s* host);
// Makes the host the one whose procedures answer, as every call does first; for code that
// uses the record's procedures outside a selector call.
void sim_host_activate(sim_host_s* host);

// The rectangles of the record as the filter last set them (32-bit when in use).
pi_rect32_s sim_host_in_rect(const sim_host_s* host);
pi_rect32_s sim_host_out_rect(const sim_host_s* host);
pi_rect32_s sim_host_mask_rect(const sim_host_s* host);
// Locked count and existence of a handle the host made.
int32_t sim_host_locks(const sim_host_s* host, pi_handle handle);
