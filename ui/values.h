// values_s: small typed settings under short names, so a control and the code that owns a
// setting meet on a name. Reading a name never written gives a neutral default; writing a
// name calls every watcher of it. All access goes through the table of operations.
#pragma once
#include <cstdint>

// Kinds of a stored value. VALUE_INT is understood by the getters; no setter stores it.
enum : int32_t {
  VALUE_BOOL = 0,
  VALUE_FLOAT = 1,
  VALUE_INT = 2,
  VALUE_UNSET = 3,
  VALUE_PTR = 4,
};

// Names are significant to their first 16 characters; use at most 15 so every stored copy is
// zero-terminated.
constexpr int VALUES_NAME_SIZE = 16;

// Called with the watcher's user pointer and its own stored copy of the name.
using values_watch_fn = void (*)(void* user, const char* name);

struct value_entry_s {
  value_entry_s* next;
  char name[VALUES_NAME_SIZE];  // bounded copy: zero-padded, unterminated at 16 characters
  int32_t kind;
  unsigned char value[8];  // bool in byte 0, float or i32 in bytes 0-3, pointer in all 8
};

struct value_watch_s {
  value_watch_s* next;
  char name[VALUES_NAME_SIZE];
  values_watch_fn callback;
  void* user;
};

// The lists behind the table; new items go to the front.
struct values_store_s {
  value_watch_s* watches;
  value_entry_s* entries;
};

// The table of operations; each takes the table itself first.
struct values_s {
  values_store_s* store;
  bool (*get_bool)(values_s* values, const char* name);
  float (*get_float)(values_s* values, const char* name);
  void* (*get_ptr)(values_s* values, const char* name);
  void (*set_bool)(values_s* values, const char* name, bool value);
  void (*set_float)(values_s* values, const char* name, float value);
  void (*set_ptr)(values_s* values, const char* name, void* value);
  // Adds a watcher at the front; duplicates are kept, there is no removal.
  void (*watch)(values_s* values, const char* name, values_watch_fn callback, void* user);
  // Frees every entry, every watcher, the store and the table; pointer values are not owned.
  void (*destroy)(values_s* values);
};

// An empty store with all nine slots filled.
values_s* values_new();
