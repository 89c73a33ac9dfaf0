// The handle procedures of the record. A handle is a pointer to one of the host's own
// records; anything the host did not make (or has disposed of) is answered as nothing.
#include "editor/editor_handles.h"

#include <algorithm>

#include "editor/editor_internal.h"

namespace {

pi_handle proc_new(int32_t size) {
  editor_s* host = editor_current();
  if (!host || size < 0) return nullptr;
  return editor_handle_make(host, nullptr, size_t(size));
}

int32_t proc_get_size(pi_handle handle) {
  editor_handle_s* h = editor_handle_of(handle);
  return h ? int32_t(h->bytes.size()) : 0;
}

// A locked handle keeps its size: its bytes may be in use through the lock's pointer.
pi_err proc_set_size(pi_handle handle, int32_t size) {
  editor_handle_s* h = editor_handle_of(handle);
  if (!h || size < 0 || h->locks > 0) return EDITOR_ERR_PARAM;
  h->bytes.resize(size_t(size), 0);
  return noErr;
}

void* proc_lock(pi_handle handle, pi_boolean) {
  editor_handle_s* h = editor_handle_of(handle);
  if (!h) return nullptr;
  ++h->locks;
  return h->bytes.data();
}

// Unlocking a handle that is not locked is tolerated: the filter unlocks after every call.
void proc_unlock(pi_handle handle) {
  editor_handle_s* h = editor_handle_of(handle);
  if (h && h->locks > 0) --h->locks;
}

// Nothing is cached that could be given back.
void proc_recover_space(int32_t) {}

}  // namespace

handle_procs_s editor_handle_procs() {
  return {1,
          8,
          proc_new,
          editor_handle_dispose,
          proc_get_size,
          proc_set_size,
          proc_lock,
          proc_unlock,
          proc_recover_space,
          editor_handle_dispose};
}

editor_handle_s* editor_handle_of(pi_handle handle) {
  editor_s* host = editor_current();
  auto* h = reinterpret_cast<editor_handle_s*>(handle);
  return host && h && host->handles.count(h) ? h : nullptr;
}

pi_handle editor_handle_make(editor_s* host, const uint8_t* bytes, size_t size) {
  auto* h = new editor_handle_s;
  h->bytes.reserve(std::max<size_t>(size, 1));  // a lock of an empty handle is still non-null
  if (bytes)
    h->bytes.assign(bytes, bytes + size);
  else
    h->bytes.assign(size, 0);
  host->handles.insert(h);
  return reinterpret_cast<pi_handle>(h);
}

void editor_handle_dispose(pi_handle handle) {
  editor_handle_s* h = editor_handle_of(handle);
  if (!h) return;
  editor_current()->handles.erase(h);
  delete h;
}

int32_t editor_locks(const editor_s* host, pi_handle handle) {
  auto* h = reinterpret_cast<editor_handle_s*>(handle);
  return h && host->handles.count(h) ? h->locks : -1;
}
