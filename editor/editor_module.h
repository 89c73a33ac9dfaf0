// Filter modules as the editor finds them: the shared object, its resources, the property
// list that says what it is and where it starts, and the terminology that names its
// scripting parameters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_threads.h"
#include "filterapi/pi_types.h"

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
// Whether this host can run what the list describes: a filter ('8BFM') that works in one of
// the modes the editor's documents have (Gray, RGB, Gray16, RGB48) and names its entry
// point. False with the reason in *error.
bool editor_pipl_accept(const editor_pipl_s& pipl, std::string* error);
// Whether the list's 'mode' names the image mode (the record's imageMode): the editor offers
// the filter only for documents in those modes.
bool editor_pipl_has_mode(const editor_pipl_s& pipl, int16_t mode);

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
struct editor_term_enumeration_s {
  uint32_t id = 0;
  std::vector<editor_term_enumerator_s> enumerators;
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
  std::vector<editor_term_enumeration_s> enumerations;
};
// Reads a terminology resource with one suite and one event.
bool editor_terminology_parse(const uint8_t* bytes, size_t size, editor_terminology_s* terms,
                              std::string* error);

// ---- Module ----------------------------------------------------------------------------
struct editor_library_s;
struct editor_module_s {
  std::string path;
  editor_library_s* library;
  pi_entry_fn entry;
  editor_pipl_s pipl;
};

// Loads the module, reads its property list and finds the entry point the list names.
// Refuses, with one sentence in *error, a module that is not a filter or works in none of
// the editor's modes.
editor_module_s* editor_module_load(const std::string& path, std::string* error);
// Null does nothing.
void editor_module_free(editor_module_s* module);
// The bytes of one of the module's resources, or null.
const uint8_t* editor_module_resource(const editor_module_s* module, uint32_t type, int32_t id,
                                      uint32_t* size);
// Where `vornix` looks for the module when none is named: $VORNIX_MODULE, else beside the
// program or one folder up (the build tree), else ../lib/vornix.
std::string editor_module_default_path();
// The three places looked in without $VORNIX_MODULE, in that order.
std::vector<std::string> editor_module_default_places();
// Frees the module as editor_module_free does and names the threads it left running that
// were not in `before` (editor_threads.h), as an editor that frees modules after every run
// would find them.
editor_unload_s editor_module_free_checked(editor_module_s* module,
                                           const editor_thread_snapshot_s* before);
