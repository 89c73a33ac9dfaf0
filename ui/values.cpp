// The named value store: two front-inserted linked lists (values and watchers) behind a table
// of operations. Names are compared over at most 16 characters, with case.
#include "ui/values.h"

#include <cstdlib>
#include <cstring>

namespace {

// A bounded copy: zero-padded when shorter, unterminated when 16 characters or longer.
void values_copy_name(char* dst, const char* src) {
  int i = 0;
  for (; i < VALUES_NAME_SIZE && src[i]; ++i) dst[i] = src[i];
  for (; i < VALUES_NAME_SIZE; ++i) dst[i] = '\0';
}

value_entry_s* values_find(values_s* values, const char* name) {
  values_store_s* store = values->store;
  for (value_entry_s* entry = store->entries; entry; entry = entry->next)
    if (strncmp(entry->name, name, VALUES_NAME_SIZE) == 0) return entry;
  // A read of a missing name leaves an unset entry behind, so the next access finds it.
  value_entry_s* entry = static_cast<value_entry_s*>(calloc(1, sizeof(value_entry_s)));
  values_copy_name(entry->name, name);
  entry->kind = VALUE_UNSET;
  entry->next = store->entries;
  store->entries = entry;
  return entry;
}

// Newest watcher first; every matching watcher hears it, duplicates as often as registered.
void values_notify(values_s* values, const char* name) {
  for (value_watch_s* watch = values->store->watches; watch; watch = watch->next)
    if (strncmp(watch->name, name, VALUES_NAME_SIZE) == 0)
      watch->callback(watch->user, watch->name);
}

bool values_get_bool(values_s* values, const char* name) {
  value_entry_s* entry = values_find(values, name);
  switch (entry->kind) {
    case VALUE_BOOL: return entry->value[0] != 0;
    case VALUE_FLOAT: {
      float f;
      memcpy(&f, entry->value, sizeof f);
      return !(f == 0.0f);  // a NaN reads as true
    }
    case VALUE_INT: {
      int32_t i;
      memcpy(&i, entry->value, sizeof i);
      return i != 0;
    }
    default: return false;
  }
}

float values_get_float(values_s* values, const char* name) {
  value_entry_s* entry = values_find(values, name);
  switch (entry->kind) {
    case VALUE_BOOL: return entry->value[0] != 0 ? 1.0f : 0.0f;
    case VALUE_FLOAT: {
      float f;
      memcpy(&f, entry->value, sizeof f);
      return f;
    }
    case VALUE_INT: {
      int32_t i;
      memcpy(&i, entry->value, sizeof i);
      return static_cast<float>(i);
    }
    default: return 0.0f;
  }
}

void* values_get_ptr(values_s* values, const char* name) {
  value_entry_s* entry = values_find(values, name);
  void* p;
  memcpy(&p, entry->value, sizeof p);
  return p;
}

// Setters write only their own bytes of the value; the rest keeps what it held.
void values_set_bool(values_s* values, const char* name, bool value) {
  value_entry_s* entry = values_find(values, name);
  entry->kind = VALUE_BOOL;
  entry->value[0] = value ? 1 : 0;
  values_notify(values, name);
}

void values_set_float(values_s* values, const char* name, float value) {
  value_entry_s* entry = values_find(values, name);
  entry->kind = VALUE_FLOAT;
  memcpy(entry->value, &value, sizeof value);
  values_notify(values, name);
}

void values_set_ptr(values_s* values, const char* name, void* value) {
  value_entry_s* entry = values_find(values, name);
  entry->kind = VALUE_PTR;
  memcpy(entry->value, &value, sizeof value);
  values_notify(values, name);
}

void values_watch(values_s* values, const char* name, values_watch_fn callback, void* user) {
  value_watch_s* watch = static_cast<value_watch_s*>(calloc(1, sizeof(value_watch_s)));
  values_copy_name(watch->name, name);
  watch->callback = callback;
  watch->user = user;
  watch->next = values->store->watches;
  values->store->watches = watch;
}

void values_destroy(values_s* values) {
  if (!values) return;
  values_store_s* store = values->store;
  for (value_entry_s* entry = store->entries; entry;) {
    value_entry_s* next = entry->next;
    free(entry);
    entry = next;
  }
  for (value_watch_s* watch = store->watches; watch;) {
    value_watch_s* next = watch->next;
    free(watch);
    watch = next;
  }
  free(store);
  free(values);
}

}  // namespace

values_s* values_new() {
  values_s* values = static_cast<values_s*>(calloc(1, sizeof(values_s)));
  values->store = static_cast<values_store_s*>(calloc(1, sizeof(values_store_s)));
  values->get_bool = values_get_bool;
  values->get_float = values_get_float;
  values->get_ptr = values_get_ptr;
  values->set_bool = values_set_bool;
  values->set_float = values_set_float;
  values->set_ptr = values_set_ptr;
  values->watch = values_watch;
  values->destroy = values_destroy;
  return values;
}
