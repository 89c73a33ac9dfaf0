// The suites a filter acquires through the basic suite: the action descriptor suite
// (descriptors the host keeps for it until it frees them) and the registry suite (keeping a
// descriptor under a key, across runs when persistent). The basic suite counts what is
// acquired and released, by version, so the tests can see a filter that leaks one or releases
// a version it never had.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "editor/editor_descriptor.h"
#include "editor/editor_internal.h"

namespace {

// These three codes come back from the basic suite's procedures alone; the descriptor and registry
// procedures answer a bad argument with EDITOR_ERR_PARAM instead.
constexpr pi_suite_err EDITOR_SUITE_BAD_PARAMETER = pi_code("Parm");
constexpr pi_suite_err EDITOR_SUITE_NO_MEMORY = pi_code("!MEM");
constexpr pi_suite_err EDITOR_SUITE_UNDEFINED = pi_code("Und!");

// The handle is only a pointer in disguise, so it is looked up in the host's set before anything
// reads through it. Null, a handle already freed, one this host never made and a call with no
// current host all give null.
editor_descriptor_s* descriptor_of(pi_action_descriptor descriptor) {
  editor_s* host = editor_current();
  auto* d = reinterpret_cast<editor_descriptor_s*>(descriptor);
  return host && d && host->descriptors.count(d) ? d : nullptr;
}

// Needs a current host and does not check for one, so callers test it first. Inserting the copy in
// the host's set is what makes its handle pass descriptor_of.
pi_action_descriptor descriptor_make(const editor_descriptor_s& from) {
  editor_s* host = editor_current();
  auto* d = new editor_descriptor_s(from);
  host->descriptors.insert(d);
  return reinterpret_cast<pi_action_descriptor>(d);
}

pi_err suite_make(pi_action_descriptor* descriptor) {
  editor_s* host = editor_current();
  if (!host || !descriptor) return EDITOR_ERR_PARAM;
  *descriptor = descriptor_make({});
  return 0;
}

// A second free of the same handle finds nothing in the set and gets EDITOR_ERR_PARAM, not a
// double delete.
pi_err suite_free(pi_action_descriptor descriptor) {
  editor_s* host = editor_current();
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  // A descriptor was found, so host cannot be null here. The entry goes before the memory does, so
  // the set holds no dangling pointer.
  host->descriptors.erase(d);
  delete d;
  return 0;
}

pi_err suite_put_unit_float(pi_action_descriptor descriptor, uint32_t key, uint32_t unit,
                            double value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_UNIT_FLOAT;
  item.unit = unit;
  item.number = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_err suite_put_enumerated(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                            uint32_t value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_ENUMERATED;
  // An enumerated item has no unit, so that field carries the enumeration's type; item.type is
  // taken by the kind of item. suite_get_enumerated reads it back from the same place.
  item.unit = type;
  item.enumerator = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_err suite_put_boolean(pi_action_descriptor descriptor, uint32_t key, pi_boolean value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_BOOLEAN;
  // Any nonzero value becomes true, so a put of 2 is read back as 1.
  item.flag = value != 0;
  editor_descriptor_put(d, item);
  return 0;
}

pi_err suite_put_integer(pi_action_descriptor descriptor, uint32_t key, int32_t value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_INTEGER;
  item.integer = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_err suite_put_float(pi_action_descriptor descriptor, uint32_t key, double value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_FLOAT;
  item.number = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_err suite_put_string(pi_action_descriptor descriptor, uint32_t key, const char* text) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d || !text) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_TEXT;
  item.text = text;
  editor_descriptor_put(d, item);
  return 0;
}

// The item under key with the type asked for, or the suite's error.
const editor_item_s* suite_item(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                                pi_err* err) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  *err = 0;
  // An unusable handle is settled before the key is looked up; after that, an absent key and a key
  // holding another type get different errors, so a filter can tell them apart.
  if (!d) {
    *err = EDITOR_ERR_PARAM;
    return nullptr;
  }
  const editor_item_s* item = editor_descriptor_find(d, key);
  if (!item)
    *err = EDITOR_SUITE_NO_KEY;
  else if (item->type != type)
    *err = EDITOR_ERR_WRONG_TYPE;
  return *err ? nullptr : item;
}

pi_err suite_get_unit_float(pi_action_descriptor descriptor, uint32_t key, uint32_t* unit,
                            double* value) {
  pi_err err;
  // suite_item sets err on every path, so it needs no initial value, and a null item means err is
  // nonzero.
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_UNIT_FLOAT, &err);
  if (!item) return err;
  // Either output may be null when the caller wants just the other; on an error neither is
  // written.
  if (unit) *unit = item->unit;
  if (value) *value = item->number;
  return 0;
}

pi_err suite_get_enumerated(pi_action_descriptor descriptor, uint32_t key, uint32_t* type,
                            uint32_t* value) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_ENUMERATED, &err);
  if (!item) return err;
  if (type) *type = item->unit;
  if (value) *value = item->enumerator;
  return 0;
}

pi_err suite_get_boolean(pi_action_descriptor descriptor, uint32_t key, pi_boolean* value) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_BOOLEAN, &err);
  if (!item) return err;
  if (value) *value = item->flag ? 1 : 0;
  return 0;
}

pi_err suite_get_integer(pi_action_descriptor descriptor, uint32_t key, int32_t* value) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_INTEGER, &err);
  if (!item) return err;
  if (value) *value = item->integer;
  return 0;
}

pi_err suite_get_float(pi_action_descriptor descriptor, uint32_t key, double* value) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_FLOAT, &err);
  if (!item) return err;
  if (value) *value = item->number;
  return 0;
}

pi_err suite_get_string_length(pi_action_descriptor descriptor, uint32_t key, uint32_t* length) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_TEXT, &err);
  if (!item) return err;
  if (length) *length = uint32_t(item->text.size());
  return 0;
}

// At most room − 1 characters and the terminating zero, as the interface's hosts write them.
pi_err suite_get_string(pi_action_descriptor descriptor, uint32_t key, char* text, uint32_t room) {
  pi_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_TEXT, &err);
  if (!item) return err;
  if (!text || room == 0) return EDITOR_ERR_PARAM;
  const size_t n = std::min<size_t>(item->text.size(), room - 1);
  std::memcpy(text, item->text.data(), n);
  text[n] = 0;
  return 0;
}

pi_err registry_register(const char* key, pi_action_descriptor descriptor, pi_boolean persistent) {
  editor_s* host = editor_current();
  editor_descriptor_s* d = descriptor_of(descriptor);
  // A non-null d also proves there is a current host, which is why host has no test of its own.
  if (!d || !key) return EDITOR_ERR_PARAM;
  // Creates the entry or reuses the one already there, so registering a key twice keeps the later
  // descriptor and flag.
  editor_registry_entry_s& entry = host->registry.entries[key];
  // The entry holds its own copy, so the filter may free its handle straight afterwards.
  entry.descriptor = *d;
  entry.persistent = persistent != 0;
  if (!persistent) return 0;
  std::string error;
  // When saving fails the entry still stays in memory for this run; the caller gets a write error
  // and the reason is left in the host's registry_error.
  if (!editor_registry_save(&host->registry, &error)) {
    host->registry_error = error;
    return EDITOR_ERR_WRITE;
  }
  return 0;
}

pi_err registry_erase(const char* key) {
  editor_s* host = editor_current();
  if (!host || !key) return EDITOR_ERR_PARAM;
  // Erasing a key that is not there counts as success and skips the save, since nothing changed.
  if (host->registry.entries.erase(key) == 0) return 0;
  std::string error;
  if (!editor_registry_save(&host->registry, &error)) {
    host->registry_error = error;
    return EDITOR_ERR_WRITE;
  }
  return 0;
}

// An unknown key is no error: the result is 0 with a null descriptor, so callers must test the
// handle too. A found one is a fresh copy under a new handle on each call, which the filter has to
// free, and changes to it reach the registry only by registering it again.
pi_err registry_get(const char* key, pi_action_descriptor* descriptor) {
  editor_s* host = editor_current();
  if (!host || !key || !descriptor) return EDITOR_ERR_PARAM;
  auto found = host->registry.entries.find(key);
  *descriptor =
      found == host->registry.entries.end() ? nullptr : descriptor_make(found->second.descriptor);
  return 0;
}

const registry_suite_s REGISTRY_SUITE = {registry_register, registry_erase, registry_get};
// The procedures a filter for this host may call; the rest of the table stays null.
action_descriptor_suite_s descriptor_suite_make() {
  action_descriptor_suite_s t{};
  t.Make = suite_make;
  t.Free = suite_free;
  t.PutInteger = suite_put_integer;
  t.PutFloat = suite_put_float;
  t.PutString = suite_put_string;
  t.PutUnitFloat = suite_put_unit_float;
  t.PutBoolean = suite_put_boolean;
  t.PutEnumerated = suite_put_enumerated;
  t.GetInteger = suite_get_integer;
  t.GetFloat = suite_get_float;
  t.GetStringLength = suite_get_string_length;
  t.GetString = suite_get_string;
  t.GetUnitFloat = suite_get_unit_float;
  t.GetBoolean = suite_get_boolean;
  t.GetEnumerated = suite_get_enumerated;
  return t;
}
const action_descriptor_suite_s DESCRIPTOR_SUITE = descriptor_suite_make();

// What a host that has only version 2 hands out: the first 46 procedures and not a byte
// more, so a filter reading a later one runs off the table (AddressSanitizer says so).
const action_descriptor_suite_s* descriptor_suite_v2() {
  static const std::vector<uint8_t> table(
      reinterpret_cast<const uint8_t*>(&DESCRIPTOR_SUITE),
      reinterpret_cast<const uint8_t*>(&DESCRIPTOR_SUITE) + PI_ACTION_DESCRIPTOR_SUITE_OLDEST_SIZE);
  return reinterpret_cast<const action_descriptor_suite_s*>(table.data());
}

// The suite by name and version as this host serves it, or null.
const void* suite_served(const editor_s* host, const char* name, int32_t version) {
  // Settled before the host's behaviour flags are read, so the version 2 option does not affect
  // the registry suite.
  if (std::strcmp(name, PI_REGISTRY_SUITE) == 0)
    return version == PI_REGISTRY_SUITE_VERSION ? &REGISTRY_SUITE : nullptr;
  if (std::strcmp(name, PI_ACTION_DESCRIPTOR_SUITE) != 0) return nullptr;
  if (host->inner->options.behaviour & EDITOR_HOST_DESCRIPTOR_SUITE_V2)
    return version == PI_ACTION_DESCRIPTOR_SUITE_OLDEST ? descriptor_suite_v2() : nullptr;
  // Every version from the oldest on is a leading part of the newest table.
  if (version < PI_ACTION_DESCRIPTOR_SUITE_OLDEST || version > PI_ACTION_DESCRIPTOR_SUITE_VERSION)
    return nullptr;
  return &DESCRIPTOR_SUITE;
}

// The output is nulled before any lookup, so a refused acquire never leaves a stale pointer
// behind.
pi_suite_err basic_acquire(const char* name, int32_t version, const void** suite) {
  if (!suite) return EDITOR_SUITE_BAD_PARAMETER;
  *suite = nullptr;
  editor_s* host = editor_current();
  if (!host || !name) return EDITOR_SUITE_NOT_FOUND;
  *suite = suite_served(host, name, version);
  if (!*suite) return EDITOR_SUITE_NOT_FOUND;
  // Acquires are recorded twice: a running count by name, and the name with its version, which
  // basic_release checks. suite_versions keeps just the latest version asked for.
  ++host->suites_held[name];
  host->suite_versions[name] = version;
  host->inner->suites_out.insert({name, version});
  return 0;
}

// Only a version that was acquired can be released.
pi_suite_err basic_release(const char* name, int32_t version) {
  editor_s* host = editor_current();
  if (!host || !name) return EDITOR_SUITE_NOT_FOUND;
  // The version must match too: after acquiring version 2, releasing version 3 is refused and the
  // count stays at 1.
  auto found = host->inner->suites_out.find({name, version});
  if (found == host->inner->suites_out.end()) return EDITOR_SUITE_NOT_FOUND;
  host->inner->suites_out.erase(found);
  --host->suites_held[name];
  return 0;
}

// Returns 1 for equal, unlike strcmp, and null equals nothing, not even another null.
int32_t basic_is_equal(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0 ? 1 : 0;
}

// A size of 0 asks for one byte, because malloc(0) may return null and that would look like
// running out of memory.
pi_suite_err basic_allocate(size_t size, void** block) {
  if (!block) return EDITOR_SUITE_BAD_PARAMETER;
  *block = std::malloc(size ? size : 1);
  return *block ? 0 : EDITOR_SUITE_NO_MEMORY;
}

pi_suite_err basic_free(void* block) {
  std::free(block);
  return 0;
}

// On failure the block stays as it was and *moved is null.
pi_suite_err basic_reallocate(void* block, size_t size, void** moved) {
  // Checked before realloc runs, since afterwards the old block may be gone with nowhere to put
  // the new address. Size 0 becomes 1 here as well, as realloc to 0 may free the block. A null
  // block makes this a plain allocation.
  if (!moved) return EDITOR_SUITE_BAD_PARAMETER;
  *moved = std::realloc(block, size ? size : 1);
  return *moved ? 0 : EDITOR_SUITE_NO_MEMORY;
}

pi_suite_err basic_undefined() { return EDITOR_SUITE_UNDEFINED; }

}  // namespace

// Also filled by position, in the field order of basic_suite_s.
basic_suite_s editor_basic_suite() {
  return {basic_acquire, basic_release,    basic_is_equal, basic_allocate,
          basic_free,    basic_reallocate, basic_undefined};
}
