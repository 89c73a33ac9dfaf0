// Descriptors as the editor keeps them, outside any host: ordered keys with their values,
// the bytes that carry one inside a scripting handle, and the registry file that keeps the
// persistent ones across runs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "filterapi/pi_types.h"

// ---- Descriptors -----------------------------------------------------------------------
// One key of a descriptor: a unit float ('UntF'), a float ('doub'), an enumerated value
// ('enum'), a boolean ('bool'), an integer ('long') or text ('TEXT').
struct editor_item_s {
  uint32_t key = 0;
  uint32_t type = 0;
  uint32_t unit = 0;  // unit of a unit float, type of an enumerated value
  double number = 0.0;
  uint32_t enumerator = 0;
  bool flag = false;
  int32_t integer = 0;
  std::string text = {};  // bytes as the filter gave them
};
constexpr uint32_t EDITOR_TYPE_UNIT_FLOAT = pi_code("UntF");
constexpr uint32_t EDITOR_TYPE_ENUMERATED = pi_code("enum");
constexpr uint32_t EDITOR_TYPE_BOOLEAN = pi_code("bool");
constexpr uint32_t EDITOR_TYPE_INTEGER = PI_TYPE_INTEGER;
constexpr uint32_t EDITOR_TYPE_FLOAT = PI_TYPE_FLOAT;
constexpr uint32_t EDITOR_TYPE_TEXT = PI_TYPE_TEXT;

// The item of key holding value: a module's own record of a descriptor value, which has these
// fields by the same names (a module never sees editor_item_s, nor the editor the module's).
template <class value_t>
editor_item_s editor_item_of(uint32_t key, const value_t& value) {
  return {.key = key,
          .type = value.type,
          .unit = value.unit,
          .number = value.number,
          .enumerator = value.enumerator,
          .flag = value.flag,
          .integer = value.integer,
          .text = value.text};
}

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
