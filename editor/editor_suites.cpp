// The suites a filter acquires through the basic suite: the action descriptor suite
// (descriptors the host keeps for it until it frees them) and the registry suite (keeping a
// descriptor under a key, across runs when persistent). The basic suite counts what is
// acquired and released so the tests can see a filter that leaks one.
#include <cstring>
#include <string>

#include "editor/editor_descriptor.h"
#include "editor/editor_internal.h"

namespace {

constexpr pi_suite_err EDITOR_SUITE_BAD_PARAMETER = pi_code("Parm");
constexpr pi_suite_err EDITOR_SUITE_NOT_SAVED = pi_code("!Sav");

editor_descriptor_s* descriptor_of(pi_action_descriptor descriptor) {
  editor_s* host = editor_current();
  auto* d = reinterpret_cast<editor_descriptor_s*>(descriptor);
  return host && d && host->descriptors.count(d) ? d : nullptr;
}

pi_action_descriptor descriptor_make(const editor_descriptor_s& from) {
  editor_s* host = editor_current();
  auto* d = new editor_descriptor_s(from);
  host->descriptors.insert(d);
  return reinterpret_cast<pi_action_descriptor>(d);
}

pi_suite_err suite_make(pi_action_descriptor* descriptor) {
  editor_s* host = editor_current();
  if (!host || !descriptor) return EDITOR_SUITE_BAD_PARAMETER;
  *descriptor = descriptor_make({});
  return 0;
}

pi_suite_err suite_free(pi_action_descriptor descriptor) {
  editor_s* host = editor_current();
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_SUITE_BAD_PARAMETER;
  host->descriptors.erase(d);
  delete d;
  return 0;
}

pi_suite_err suite_put_unit_float(pi_action_descriptor descriptor, uint32_t key, uint32_t unit,
                                  double value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_SUITE_BAD_PARAMETER;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_UNIT_FLOAT;
  item.unit = unit;
  item.number = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_suite_err suite_put_enumerated(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                                  uint32_t value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_SUITE_BAD_PARAMETER;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_ENUMERATED;
  item.unit = type;
  item.enumerator = value;
  editor_descriptor_put(d, item);
  return 0;
}

pi_suite_err suite_put_boolean(pi_action_descriptor descriptor, uint32_t key, bool value) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_SUITE_BAD_PARAMETER;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_BOOLEAN;
  item.flag = value;
  editor_descriptor_put(d, item);
  return 0;
}

// The item under key with the type asked for, or the suite's error.
const editor_item_s* suite_item(pi_action_descriptor descriptor, uint32_t key, uint32_t type,
                                pi_suite_err* err) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  *err = 0;
  if (!d) {
    *err = EDITOR_SUITE_BAD_PARAMETER;
    return nullptr;
  }
  const editor_item_s* item = editor_descriptor_find(d, key);
  if (!item)
    *err = EDITOR_SUITE_NO_KEY;
  else if (item->type != type)
    *err = EDITOR_ERR_WRONG_TYPE;
  return *err ? nullptr : item;
}

pi_suite_err suite_get_unit_float(pi_action_descriptor descriptor, uint32_t key, uint32_t* unit,
                                  double* value) {
  pi_suite_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_UNIT_FLOAT, &err);
  if (!item) return err;
  if (unit) *unit = item->unit;
  if (value) *value = item->number;
  return 0;
}

pi_suite_err suite_get_enumerated(pi_action_descriptor descriptor, uint32_t key, uint32_t* type,
                                  uint32_t* value) {
  pi_suite_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_ENUMERATED, &err);
  if (!item) return err;
  if (type) *type = item->unit;
  if (value) *value = item->enumerator;
  return 0;
}

pi_suite_err suite_get_boolean(pi_action_descriptor descriptor, uint32_t key, bool* value) {
  pi_suite_err err;
  const editor_item_s* item = suite_item(descriptor, key, EDITOR_TYPE_BOOLEAN, &err);
  if (!item) return err;
  if (value) *value = item->flag;
  return 0;
}

pi_suite_err registry_register(const char* key, pi_action_descriptor descriptor, bool persistent) {
  editor_s* host = editor_current();
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d || !key) return EDITOR_SUITE_BAD_PARAMETER;
  editor_registry_entry_s& entry = host->registry.entries[key];
  entry.descriptor = *d;
  entry.persistent = persistent;
  if (!persistent) return 0;
  std::string error;
  if (!editor_registry_save(&host->registry, &error)) {
    host->registry_error = error;
    return EDITOR_SUITE_NOT_SAVED;
  }
  return 0;
}

pi_suite_err registry_erase(const char* key) {
  editor_s* host = editor_current();
  if (!host || !key) return EDITOR_SUITE_BAD_PARAMETER;
  if (host->registry.entries.erase(key) == 0) return 0;
  std::string error;
  if (!editor_registry_save(&host->registry, &error)) {
    host->registry_error = error;
    return EDITOR_SUITE_NOT_SAVED;
  }
  return 0;
}

pi_suite_err registry_get(const char* key, pi_action_descriptor* descriptor) {
  editor_s* host = editor_current();
  if (!host || !key || !descriptor) return EDITOR_SUITE_BAD_PARAMETER;
  auto found = host->registry.entries.find(key);
  *descriptor =
      found == host->registry.entries.end() ? nullptr : descriptor_make(found->second.descriptor);
  return 0;
}

const registry_suite_s REGISTRY_SUITE = {registry_register, registry_erase, registry_get};
const action_descriptor_suite_s DESCRIPTOR_SUITE = {
    suite_make,        suite_free,           suite_put_unit_float, suite_put_enumerated,
    suite_put_boolean, suite_get_unit_float, suite_get_enumerated, suite_get_boolean};

pi_suite_err basic_acquire(const char* name, int32_t version, const void** suite) {
  if (!suite) return EDITOR_SUITE_BAD_PARAMETER;
  *suite = nullptr;
  editor_s* host = editor_current();
  if (!host || !name) return EDITOR_SUITE_NOT_FOUND;
  if (std::strcmp(name, PI_REGISTRY_SUITE) == 0 && version == PI_REGISTRY_SUITE_VERSION)
    *suite = &REGISTRY_SUITE;
  else if (std::strcmp(name, PI_ACTION_DESCRIPTOR_SUITE) == 0 &&
           version == PI_ACTION_DESCRIPTOR_SUITE_VERSION)
    *suite = &DESCRIPTOR_SUITE;
  else
    return EDITOR_SUITE_NOT_FOUND;
  ++host->suites_held[name];
  return 0;
}

pi_suite_err basic_release(const char* name, int32_t) {
  editor_s* host = editor_current();
  if (!host || !name) return EDITOR_SUITE_NOT_FOUND;
  auto found = host->suites_held.find(name);
  if (found == host->suites_held.end()) return EDITOR_SUITE_NOT_FOUND;
  --found->second;
  return 0;
}

}  // namespace

basic_suite_s editor_basic_suite() { return {basic_acquire, basic_release}; }
