// Scripting parameters: the descriptor handle the host passes to start and finish leaves
// behind, and the read and write procedures a filter walks it with, key by key. As real
// editors do, handing out a key marks it with the null type in the filter's own key array,
// and closing a read reports only a get that failed: a missing or skipped key is no error.
#include "editor/editor_scripting.h"

#include <vector>

#include "editor/editor_descriptor.h"
#include "editor/editor_handles.h"
#include "editor/editor_internal.h"

namespace {

// Tokens share a base so the host can free whatever a filter left open, and check that a
// token handed back is one of its own and of the right kind.
struct token_base_s {
  virtual ~token_base_s() = default;
};

struct read_token_s : token_base_s {
  editor_descriptor_s descriptor;
  uint32_t* keys = nullptr;  // the filter's array, written into as keys are handed out
  int32_t index = -1;        // the item last handed out
  pi_err first_error = noErr;
};

struct write_token_s : token_base_s {
  editor_descriptor_s descriptor;
};

template <typename T>
T* token_of(void* token) {
  editor_s* host = editor_current();
  if (!host || !token || !host->tokens.count(token)) return nullptr;
  return dynamic_cast<T*>(static_cast<token_base_s*>(token));
}

void* token_key(token_base_s* token) { return token; }

pi_read_token proc_open_read(pi_handle descriptor, uint32_t* keys) {
  editor_handle_s* h = editor_handle_of(descriptor);
  if (!h) return nullptr;
  auto* t = new read_token_s;
  if (!editor_descriptor_decode(h->bytes.data(), h->bytes.size(), &t->descriptor)) {
    delete t;
    return nullptr;
  }
  t->keys = keys;
  editor_current()->tokens.insert(token_key(t));
  return static_cast<pi_read_token>(token_key(t));
}

pi_boolean proc_get_key(pi_read_token token, uint32_t* key, uint32_t* type, int32_t* flags) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return 0;
  if (t->index < int32_t(t->descriptor.items.size())) ++t->index;
  if (t->index >= int32_t(t->descriptor.items.size())) return 0;
  const editor_item_s& item = t->descriptor.items[size_t(t->index)];
  // A write into the filter's array: one it made read-only faults here, as in real editors.
  for (uint32_t* k = t->keys; k && *k; ++k)
    if (*k == item.key) {
      *k = PI_TYPE_NULL;
      break;
    }
  if (key) *key = item.key;
  if (type) *type = item.type;
  if (flags) *flags = 0;
  return 1;
}

// The item handed out last, when it has the type asked for; else the error, remembered.
const editor_item_s* read_current(read_token_s* t, uint32_t type, pi_err* err) {
  *err = noErr;
  if (t->index < 0 || t->index >= int32_t(t->descriptor.items.size()))
    *err = EDITOR_ERR_PARAM;
  else if (t->descriptor.items[size_t(t->index)].type != type)
    *err = EDITOR_ERR_WRONG_TYPE;
  if (*err != noErr) {
    if (t->first_error == noErr) t->first_error = *err;
    return nullptr;
  }
  return &t->descriptor.items[size_t(t->index)];
}

pi_err proc_get_integer(pi_read_token token, int32_t* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_INTEGER, &err);
  if (!item) return err;
  if (value) *value = item->integer;
  return noErr;
}

pi_err proc_get_unit_float(pi_read_token token, uint32_t* unit, double* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_UNIT_FLOAT, &err);
  if (!item) return err;
  if (unit) *unit = item->unit;
  if (value) *value = item->number;
  return noErr;
}

pi_err proc_get_float(pi_read_token token, double* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_FLOAT, &err);
  if (!item) return err;
  if (value) *value = item->number;
  return noErr;
}

// A new handle with the characters; the filter disposes of it.
pi_err proc_get_text(pi_read_token token, pi_handle* text) {
  auto* t = token_of<read_token_s>(token);
  if (!t || !text) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_TEXT, &err);
  if (!item) return err;
  *text = editor_handle_make(editor_current(), reinterpret_cast<const uint8_t*>(item->text.data()),
                             item->text.size());
  return noErr;
}

pi_err proc_get_enumerated(pi_read_token token, uint32_t* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_ENUMERATED, &err);
  if (!item) return err;
  if (value) *value = item->enumerator;
  return noErr;
}

pi_err proc_get_boolean(pi_read_token token, pi_boolean* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_BOOLEAN, &err);
  if (!item) return err;
  if (value) *value = item->flag ? 1 : 0;
  return noErr;
}

// The host's verdict on the whole read: the first failed get. Keys the reader skipped or
// never found are its own business.
pi_err proc_close_read(pi_read_token token) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err = t->first_error;
  editor_current()->tokens.erase(token_key(t));
  delete t;
  return err;
}

pi_write_token proc_open_write() {
  editor_s* host = editor_current();
  if (!host) return nullptr;
  auto* t = new write_token_s;
  host->tokens.insert(token_key(t));
  return static_cast<pi_write_token>(token_key(t));
}

pi_err proc_put_unit_float(pi_write_token token, uint32_t key, uint32_t unit, const double* value) {
  auto* t = token_of<write_token_s>(token);
  if (!t || !value) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_UNIT_FLOAT;
  item.unit = unit;
  item.number = *value;
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

pi_err proc_put_float(pi_write_token token, uint32_t key, const double* value) {
  auto* t = token_of<write_token_s>(token);
  if (!t || !value) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_FLOAT;
  item.number = *value;
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

// The characters are copied: the handle stays the filter's.
pi_err proc_put_text(pi_write_token token, uint32_t key, pi_handle text) {
  auto* t = token_of<write_token_s>(token);
  editor_handle_s* h = editor_handle_of(text);
  if (!t || !h) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_TEXT;
  item.text.assign(h->bytes.begin(), h->bytes.end());
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

pi_err proc_put_integer(pi_write_token token, uint32_t key, int32_t value) {
  auto* t = token_of<write_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_INTEGER;
  item.integer = value;
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

pi_err proc_put_enumerated(pi_write_token token, uint32_t key, uint32_t type, uint32_t value) {
  auto* t = token_of<write_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_ENUMERATED;
  item.unit = type;
  item.enumerator = value;
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

pi_err proc_put_boolean(pi_write_token token, uint32_t key, pi_boolean value) {
  auto* t = token_of<write_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  editor_item_s item;
  item.key = key;
  item.type = EDITOR_TYPE_BOOLEAN;
  item.flag = value != 0;
  editor_descriptor_put(&t->descriptor, item);
  return noErr;
}

pi_err proc_close_write(pi_write_token token, pi_handle* descriptor) {
  auto* t = token_of<write_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  editor_s* host = editor_current();
  if (descriptor) {
    std::vector<uint8_t> bytes = editor_descriptor_encode(t->descriptor);
    *descriptor = editor_handle_make(host, bytes.data(), bytes.size());
  }
  host->tokens.erase(token_key(t));
  delete t;
  return noErr;
}

// The host's descriptors hold only unit floats, floats, enumerated values, booleans, integers
// and text: a get of
// any other type reads the wrong type (and the read's close says so), a put of one is refused.
template <typename... Rest>
pi_err proc_get_other(pi_read_token token, Rest...) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  read_current(t, 0, &err);
  return err;
}

template <typename... Rest>
pi_err proc_put_other(pi_write_token, Rest...) {
  return EDITOR_ERR_PARAM;
}

}  // namespace

read_descriptor_procs_s editor_read_procs() {
  return {.readDescriptorProcsVersion = 1,
          .numReadDescriptorProcs = 18,
          .openReadDescriptorProc = proc_open_read,
          .closeReadDescriptorProc = proc_close_read,
          .getKeyProc = proc_get_key,
          .getIntegerProc = proc_get_integer,
          .getFloatProc = proc_get_float,
          .getUnitFloatProc = proc_get_unit_float,
          .getBooleanProc = proc_get_boolean,
          .getTextProc = proc_get_text,
          .getAliasProc = proc_get_other,
          .getEnumeratedProc = proc_get_enumerated,
          .getClassProc = proc_get_other,
          .getSimpleReferenceProc = proc_get_other,
          .getObjectProc = proc_get_other,
          .getCountProc = proc_get_other,
          .getStringProc = proc_get_other,
          .getPinnedIntegerProc = proc_get_other,
          .getPinnedFloatProc = proc_get_other,
          .getPinnedUnitFloatProc = proc_get_other};
}

write_descriptor_procs_s editor_write_procs() {
  return {.writeDescriptorProcsVersion = 1,
          .numWriteDescriptorProcs = 16,
          .openWriteDescriptorProc = proc_open_write,
          .closeWriteDescriptorProc = proc_close_write,
          .putIntegerProc = proc_put_integer,
          .putFloatProc = proc_put_float,
          .putUnitFloatProc = proc_put_unit_float,
          .putBooleanProc = proc_put_boolean,
          .putTextProc = proc_put_text,
          .putAliasProc = proc_put_other,
          .putEnumeratedProc = proc_put_enumerated,
          .putClassProc = proc_put_other,
          .putSimpleReferenceProc = proc_put_other,
          .putObjectProc = proc_put_other,
          .putCountProc = proc_put_other,
          .putStringProc = proc_put_other,
          .putScopedClassProc = proc_put_other,
          .putScopedObjectProc = proc_put_other};
}

// Tokens left open by a filter are freed with the type they were made with.
void editor_tokens_free(editor_s* host) {
  for (void* t : host->tokens) delete static_cast<token_base_s*>(t);
}

void editor_set_script(editor_s* host, const editor_descriptor_s* descriptor) {
  if (!descriptor) {
    editor_set_script_bytes(host, nullptr, 0);
    return;
  }
  std::vector<uint8_t> bytes = editor_descriptor_encode(*descriptor);
  editor_set_script_bytes(host, bytes.data(), bytes.size());
}

void editor_set_script_bytes(editor_s* host, const uint8_t* bytes, size_t size) {
  editor_s* previous = editor_current();
  editor_activate(host);
  editor_handle_dispose(host->descriptor_parameters.descriptor);
  host->descriptor_parameters.descriptor = nullptr;
  if (bytes) host->descriptor_parameters.descriptor = editor_handle_make(host, bytes, size);
  editor_activate(previous);
}

bool editor_script(const editor_s* host, editor_descriptor_s* descriptor) {
  auto* h = reinterpret_cast<editor_handle_s*>(host->descriptor_parameters.descriptor);
  if (!h || !host->handles.count(h)) return false;
  return editor_descriptor_decode(h->bytes.data(), h->bytes.size(), descriptor);
}
