// The host side's record, procedures and suites, its document and buffers, and the order in
// which it calls the filter. The procedures carry no context: they act on the host whose
// call is in progress.
#include "editor/editor.h"

#include <algorithm>
#include <cstring>

#include "image/image.h"

namespace {

editor_s* g_host = nullptr;

constexpr pi_suite_err EDITOR_SUITE_BAD_PARAMETER = pi_code("Parm");
constexpr pi_suite_err EDITOR_SUITE_NOT_SAVED = pi_code("!Sav");

int32_t rect_w(const pi_rect32_s& r) { return r.right - r.left; }
int32_t rect_h(const pi_rect32_s& r) { return r.bottom - r.top; }
bool rect_empty(const pi_rect32_s& r) { return rect_w(r) <= 0 || rect_h(r) <= 0; }
pi_rect32_s rect_of16(const pi_rect16_s& r) { return {r.top, r.left, r.bottom, r.right}; }
int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

bool uses_32bit(const editor_s* host) {
  return host->record.bigDocumentData && host->big.PluginUsing32BitCoordinates;
}

// ---- Handles ---------------------------------------------------------------------------

editor_handle_s* handle_of(pi_handle handle) {
  auto* h = reinterpret_cast<editor_handle_s*>(handle);
  return g_host && h && g_host->handles.count(h) ? h : nullptr;
}

pi_handle handle_make(editor_s* host, const uint8_t* bytes, size_t size) {
  auto* h = new editor_handle_s;
  h->bytes.reserve(std::max<size_t>(size, 1));  // a lock of an empty handle is still non-null
  if (bytes)
    h->bytes.assign(bytes, bytes + size);
  else
    h->bytes.assign(size, 0);
  host->handles.insert(h);
  return reinterpret_cast<pi_handle>(h);
}

pi_handle proc_new(int32_t size) {
  if (!g_host || size < 0) return nullptr;
  return handle_make(g_host, nullptr, size_t(size));
}

void proc_dispose(pi_handle handle) {
  editor_handle_s* h = handle_of(handle);
  if (!h) return;
  g_host->handles.erase(h);
  delete h;
}

int32_t proc_get_size(pi_handle handle) {
  editor_handle_s* h = handle_of(handle);
  return h ? int32_t(h->bytes.size()) : 0;
}

void* proc_lock(pi_handle handle, uint8_t) {
  editor_handle_s* h = handle_of(handle);
  if (!h) return nullptr;
  ++h->locks;
  return h->bytes.data();
}

// Unlocking a handle that is not locked is tolerated: the filter unlocks after every call.
void proc_unlock(pi_handle handle) {
  editor_handle_s* h = handle_of(handle);
  if (h && h->locks > 0) --h->locks;
}

// ---- Scripting descriptors ---------------------------------------------------------------

// Tokens share a base so the host can free whatever a filter left open, and check that a
// token handed back is one of its own and of the right kind.
struct token_base_s {
  virtual ~token_base_s() = default;
};

struct read_token_s : token_base_s {
  editor_descriptor_s descriptor;
  std::vector<uint32_t> needed;
  std::vector<bool> read;  // per item
  int32_t index = -1;      // the item last handed out
  bool left_unread = false;
  pi_err first_error = noErr;
};

struct write_token_s : token_base_s {
  editor_descriptor_s descriptor;
};

template <typename T>
T* token_of(void* token) {
  if (!g_host || !token || !g_host->tokens.count(token)) return nullptr;
  return dynamic_cast<T*>(static_cast<token_base_s*>(token));
}

void* token_key(token_base_s* token) { return token; }

pi_read_token proc_open_read(pi_handle descriptor, const uint32_t* keys) {
  editor_handle_s* h = handle_of(descriptor);
  if (!h) return nullptr;
  auto* t = new read_token_s;
  if (!editor_descriptor_decode(h->bytes.data(), h->bytes.size(), &t->descriptor)) {
    delete t;
    return nullptr;
  }
  for (const uint32_t* k = keys; k && *k; ++k) t->needed.push_back(*k);
  t->read.assign(t->descriptor.items.size(), false);
  g_host->tokens.insert(token_key(t));
  return static_cast<pi_read_token>(token_key(t));
}

bool proc_get_key(pi_read_token token, uint32_t* key, uint32_t* type, int32_t* flags) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return false;
  if (t->index >= 0 && t->index < int32_t(t->read.size()) && !t->read[size_t(t->index)])
    t->left_unread = true;
  if (t->index < int32_t(t->descriptor.items.size())) ++t->index;
  if (t->index >= int32_t(t->descriptor.items.size())) return false;
  const editor_item_s& item = t->descriptor.items[size_t(t->index)];
  if (key) *key = item.key;
  if (type) *type = item.type;
  if (flags) *flags = 0;
  return true;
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
  t->read[size_t(t->index)] = true;
  return &t->descriptor.items[size_t(t->index)];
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

pi_err proc_get_enumerated(pi_read_token token, uint32_t* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_ENUMERATED, &err);
  if (!item) return err;
  if (value) *value = item->enumerator;
  return noErr;
}

pi_err proc_get_boolean(pi_read_token token, uint8_t* value) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  pi_err err;
  const editor_item_s* item = read_current(t, EDITOR_TYPE_BOOLEAN, &err);
  if (!item) return err;
  if (value) *value = item->flag ? 1 : 0;
  return noErr;
}

// The host's verdict on the whole read: the first failed get, else a key the reader was
// handed and left unread (a key it does not know), else a needed key it never read.
pi_err proc_close_read(pi_read_token token) {
  auto* t = token_of<read_token_s>(token);
  if (!t) return EDITOR_ERR_PARAM;
  if (t->index >= 0 && t->index < int32_t(t->read.size()) && !t->read[size_t(t->index)])
    t->left_unread = true;
  pi_err err = t->first_error;
  if (err == noErr && t->left_unread) err = EDITOR_ERR_UNREAD_KEY;
  if (err == noErr)
    for (uint32_t key : t->needed) {
      bool found = false;
      for (size_t i = 0; i < t->descriptor.items.size(); ++i)
        if (t->descriptor.items[i].key == key && t->read[i]) found = true;
      if (!found) err = EDITOR_ERR_MISSING_KEY;
    }
  g_host->tokens.erase(token_key(t));
  delete t;
  return err;
}

pi_write_token proc_open_write() {
  if (!g_host) return nullptr;
  auto* t = new write_token_s;
  g_host->tokens.insert(token_key(t));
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

pi_err proc_put_boolean(pi_write_token token, uint32_t key, uint8_t value) {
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
  if (descriptor) {
    std::vector<uint8_t> bytes = editor_descriptor_encode(t->descriptor);
    *descriptor = handle_make(g_host, bytes.data(), bytes.size());
  }
  g_host->tokens.erase(token_key(t));
  delete t;
  return noErr;
}

// ---- Registry and action descriptor suites ---------------------------------------------

editor_descriptor_s* descriptor_of(pi_action_descriptor descriptor) {
  auto* d = reinterpret_cast<editor_descriptor_s*>(descriptor);
  return g_host && d && g_host->descriptors.count(d) ? d : nullptr;
}

pi_action_descriptor descriptor_make(const editor_descriptor_s& from) {
  auto* d = new editor_descriptor_s(from);
  g_host->descriptors.insert(d);
  return reinterpret_cast<pi_action_descriptor>(d);
}

pi_suite_err suite_make(pi_action_descriptor* descriptor) {
  if (!g_host || !descriptor) return EDITOR_SUITE_BAD_PARAMETER;
  *descriptor = descriptor_make({});
  return 0;
}

pi_suite_err suite_free(pi_action_descriptor descriptor) {
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d) return EDITOR_SUITE_BAD_PARAMETER;
  g_host->descriptors.erase(d);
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
  editor_descriptor_s* d = descriptor_of(descriptor);
  if (!d || !key) return EDITOR_SUITE_BAD_PARAMETER;
  editor_registry_entry_s& entry = g_host->registry.entries[key];
  entry.descriptor = *d;
  entry.persistent = persistent;
  if (!persistent) return 0;
  std::string error;
  if (!editor_registry_save(&g_host->registry, &error)) {
    g_host->registry_error = error;
    return EDITOR_SUITE_NOT_SAVED;
  }
  return 0;
}

pi_suite_err registry_erase(const char* key) {
  if (!g_host || !key) return EDITOR_SUITE_BAD_PARAMETER;
  if (g_host->registry.entries.erase(key) == 0) return 0;
  std::string error;
  if (!editor_registry_save(&g_host->registry, &error)) {
    g_host->registry_error = error;
    return EDITOR_SUITE_NOT_SAVED;
  }
  return 0;
}

pi_suite_err registry_get(const char* key, pi_action_descriptor* descriptor) {
  if (!g_host || !key || !descriptor) return EDITOR_SUITE_BAD_PARAMETER;
  auto found = g_host->registry.entries.find(key);
  *descriptor =
      found == g_host->registry.entries.end() ? nullptr : descriptor_make(found->second.descriptor);
  return 0;
}

const registry_suite_s REGISTRY_SUITE = {registry_register, registry_erase, registry_get};
const action_descriptor_suite_s DESCRIPTOR_SUITE = {
    suite_make,        suite_free,           suite_put_unit_float, suite_put_enumerated,
    suite_put_boolean, suite_get_unit_float, suite_get_enumerated, suite_get_boolean};

pi_suite_err basic_acquire(const char* name, int32_t version, const void** suite) {
  if (!suite) return EDITOR_SUITE_BAD_PARAMETER;
  *suite = nullptr;
  if (!g_host || !name) return EDITOR_SUITE_NOT_FOUND;
  if (std::strcmp(name, PI_REGISTRY_SUITE) == 0 && version == PI_REGISTRY_SUITE_VERSION)
    *suite = &REGISTRY_SUITE;
  else if (std::strcmp(name, PI_ACTION_DESCRIPTOR_SUITE) == 0 &&
           version == PI_ACTION_DESCRIPTOR_SUITE_VERSION)
    *suite = &DESCRIPTOR_SUITE;
  else
    return EDITOR_SUITE_NOT_FOUND;
  ++g_host->suites_held[name];
  return 0;
}

pi_suite_err basic_release(const char* name, int32_t) {
  if (!g_host || !name) return EDITOR_SUITE_NOT_FOUND;
  auto found = g_host->suites_held.find(name);
  if (found == g_host->suites_held.end()) return EDITOR_SUITE_NOT_FOUND;
  --found->second;
  return 0;
}

// ---- Progress --------------------------------------------------------------------------

void proc_progress(int32_t done, int32_t total) {
  if (!g_host) return;
  g_host->progress_calls.emplace_back(done, total);
  if (g_host->progress) g_host->progress(done, total);
}

// ---- Buffers ---------------------------------------------------------------------------

int32_t sample_bytes(const editor_s* host) { return host->record.depth == 16 ? 2 : 1; }

void put_sample(uint8_t* p, uint8_t v, int32_t bytes) {
  if (bytes == 2) {
    uint16_t w = uint16_t(v * 257);
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
  } else {
    p[0] = v;
  }
}

uint8_t get_sample(const uint8_t* p, int32_t bytes) {
  if (bytes == 2) return uint8_t((p[0] | (p[1] << 8)) / 257);
  return p[0];
}

bool rect_inside(const editor_s* host, const pi_rect32_s& r) {
  if (rect_empty(r)) return true;
  return r.left >= 0 && r.top >= 0 && r.right <= host->document.width &&
         r.bottom <= host->document.height;
}

// Fills one buffer with planes lo…hi of rectangle r and `dummies` dummy planes per pixel.
// Bytes past a row's pixels keep the padding byte.
void fill_buffer(const editor_s* host, const pi_rect32_s& r, int16_t lo, int16_t hi,
                 int16_t dummies, std::vector<uint8_t>* buffer, int32_t* row_bytes) {
  buffer->clear();
  *row_bytes = 0;
  if (rect_empty(r)) return;
  const int32_t bytes = sample_bytes(host);
  const int32_t count = hi - lo + 1 + dummies;
  *row_bytes = rect_w(r) * count * bytes + host->options.row_padding;
  buffer->assign(size_t(*row_bytes) * size_t(rect_h(r)), EDITOR_PADDING_BYTE);
  const editor_document_s& doc = host->document;
  for (int32_t y = 0; y < rect_h(r); ++y) {
    uint8_t* row = buffer->data() + size_t(y) * size_t(*row_bytes);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      const uint8_t* source =
          doc.pixels.data() +
          (size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x)) * size_t(doc.planes);
      uint8_t* p = row + size_t(x) * size_t(count * bytes);
      for (int16_t plane = lo; plane <= hi; ++plane, p += bytes)
        put_sample(p, source[plane], bytes);
      for (int16_t d = 0; d < dummies; ++d, p += bytes)
        put_sample(p, host->options.dummy_value, bytes);
    }
  }
}

// Puts the out buffer of the last delivery into the document, weighted by the selection
// mask; dummy planes are dropped.
void commit_out(editor_s* host) {
  if (!host->out_pending) return;
  host->out_pending = false;
  const pi_rect32_s& r = host->delivered_out;
  editor_document_s& doc = host->document;
  const int32_t bytes = sample_bytes(host);
  const int32_t stride = host->record.outRowBytes;
  for (int32_t y = 0; y < rect_h(r); ++y) {
    const uint8_t* row = host->out_buffer.data() + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      size_t at = size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x);
      uint32_t m = doc.mask.empty() ? 255 : doc.mask[at];
      uint8_t* target = doc.pixels.data() + at * size_t(doc.planes);
      const uint8_t* p = row + size_t(x) * size_t(host->delivered_planes * bytes);
      for (int16_t plane = host->delivered_lo; plane <= host->delivered_hi; ++plane, p += bytes) {
        uint32_t v = get_sample(p, bytes);
        target[plane] = uint8_t((target[plane] * (255 - m) + v * m + 127) / 255);
      }
    }
  }
}

void clear_buffers(editor_s* host) {
  host->record.inData = host->record.outData = host->record.maskData = nullptr;
  host->record.inRowBytes = host->record.outRowBytes = host->record.maskRowBytes = 0;
}

// Hands out the buffers for the rectangles and planes the filter asked for.
pi_err deliver(editor_s* host) {
  filter_record_s& rec = host->record;
  clear_buffers(host);
  const pi_rect32_s in = editor_in_rect(host), out = editor_out_rect(host),
                    mask = editor_mask_rect(host);
  const int32_t planes = host->document.planes;
  auto planes_ok = [&](int16_t lo, int16_t hi, int16_t dummies) {
    return lo >= 0 && lo <= hi && hi < planes && dummies >= 0 && dummies <= 4;
  };
  if (!rect_empty(in) && (!planes_ok(rec.inLoPlane, rec.inHiPlane, rec.inPostDummyPlanes) ||
                          rec.inputRate != 0x00010000 || !rect_inside(host, in)))
    return EDITOR_ERR_PARAM;
  if (!rect_empty(out) && (!planes_ok(rec.outLoPlane, rec.outHiPlane, rec.outPostDummyPlanes) ||
                           !rect_inside(host, out)))
    return EDITOR_ERR_PARAM;
  const bool want_mask = rec.haveMask && !rect_empty(mask);
  if (want_mask && (rec.maskRate != 0x00010000 || !rect_inside(host, mask))) return EDITOR_ERR_PARAM;

  fill_buffer(host, in, rec.inLoPlane, rec.inHiPlane, rec.inPostDummyPlanes, &host->in_buffer,
              &rec.inRowBytes);
  fill_buffer(host, out, rec.outLoPlane, rec.outHiPlane, rec.outPostDummyPlanes, &host->out_buffer,
              &rec.outRowBytes);
  host->mask_buffer.clear();
  if (want_mask) {
    rec.maskRowBytes = rect_w(mask) + host->options.row_padding;
    host->mask_buffer.assign(size_t(rec.maskRowBytes) * size_t(rect_h(mask)), EDITOR_PADDING_BYTE);
    for (int32_t y = 0; y < rect_h(mask); ++y)
      for (int32_t x = 0; x < rect_w(mask); ++x) {
        size_t at = size_t(mask.top + y) * size_t(host->document.width) + size_t(mask.left + x);
        host->mask_buffer[size_t(y) * size_t(rec.maskRowBytes) + size_t(x)] =
            host->document.mask.empty() ? 255 : host->document.mask[at];
      }
    rec.maskData = host->mask_buffer.data();
  }
  if (!host->in_buffer.empty()) rec.inData = host->in_buffer.data();
  if (!host->out_buffer.empty()) {
    rec.outData = host->out_buffer.data();
    host->delivered_out = out;
    host->delivered_lo = rec.outLoPlane;
    host->delivered_hi = rec.outHiPlane;
    host->delivered_planes = int16_t(rec.outHiPlane - rec.outLoPlane + 1 + rec.outPostDummyPlanes);
    host->out_pending = true;
  }
  return noErr;
}

pi_err proc_advance_state() {
  editor_s* host = g_host;
  if (!host) return EDITOR_ERR_PARAM;
  ++host->advance_calls;
  commit_out(host);
  if (host->advance_error != noErr) {
    pi_err err = host->advance_error;
    host->advance_error = noErr;
    clear_buffers(host);
    return err;
  }
  return deliver(host);
}

bool rects_empty(const editor_s* host) {
  return rect_empty(editor_in_rect(host)) && rect_empty(editor_out_rect(host)) &&
         rect_empty(editor_mask_rect(host));
}

void set_filter_rect(editor_s* host, const pi_rect32_s& r) {
  host->big.filterRect32 = r;
  host->record.filterRect = {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

}  // namespace

// ---- Host ------------------------------------------------------------------------------

editor_s* editor_new(pi_entry_fn entry, const editor_options_s& options) {
  auto* host = new editor_s;
  host->entry = entry;
  host->options = options;

  host->handle_procs = {1, 5, proc_new, proc_dispose, proc_get_size, proc_lock, proc_unlock};
  host->read_procs = {1,
                      6,
                      proc_open_read,
                      proc_close_read,
                      proc_get_key,
                      proc_get_unit_float,
                      proc_get_enumerated,
                      proc_get_boolean};
  host->write_procs = {1,
                       5,
                       proc_open_write,
                       proc_close_write,
                       proc_put_unit_float,
                       proc_put_enumerated,
                       proc_put_boolean};
  host->descriptor_parameters = {1,       PI_PLAY_DIALOG_DISPLAY, PI_RECORD_DIALOG_OPTIONAL,
                                 nullptr, &host->write_procs,     &host->read_procs};
  host->basic = {basic_acquire, basic_release};
  host->platform.hwnd = nullptr;  // no main window to own the filter's windows

  filter_record_s& rec = host->record;
  rec.serialNumber = 0;
  rec.progressProc = proc_progress;
  rec.depth = options.depth;
  rec.maxSpace = options.max_space;
  rec.advanceState = proc_advance_state;
  rec.handleProcs = &host->handle_procs;
  rec.platformData = &host->platform;
  rec.descriptorParameters = &host->descriptor_parameters;
  rec.sSPBasic = &host->basic;
  rec.bigDocumentData = options.big_document ? &host->big : nullptr;
  host->about = {&host->platform, &host->basic};

  const uint8_t black[4] = {0, 0, 0, 255};
  editor_set_document(host, 1, 1, 4, black);
  return host;
}

void editor_free(editor_s* host) {
  if (!host) return;
  for (editor_handle_s* h : host->handles) delete h;
  for (editor_descriptor_s* d : host->descriptors) delete d;
  // Tokens left open by a filter are freed with the type they were made with.
  for (void* t : host->tokens) delete static_cast<token_base_s*>(t);
  if (g_host == host) g_host = nullptr;
  delete host;
}

void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                           const uint8_t* pixels) {
  editor_document_s& doc = host->document;
  doc.width = width;
  doc.height = height;
  doc.planes = planes;
  doc.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(planes));
  host->record.imageWidth = width;
  host->record.imageHeight = height;
  host->record.planes = int16_t(planes);
  host->out_pending = false;
  editor_select_all(host);
}

void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes) {
  int32_t w = int32_t(image_width(picture)), h = int32_t(image_height(picture));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(planes));
  const uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    uint8_t* p = pixels.data() + i * size_t(planes);
    p[0] = uint8_t(words[i] >> 16);
    p[1] = uint8_t(words[i] >> 8);
    p[2] = uint8_t(words[i]);
    if (planes == 4) p[3] = uint8_t(words[i] >> 24);
  }
  image_unlock(picture, false);
  editor_set_document(host, w, h, planes, pixels.data());
}

image_s* editor_document_image(const editor_s* host) {
  const editor_document_s& doc = host->document;
  image_s* picture = image_new(uint32_t(doc.width), uint32_t(doc.height));
  if (!picture) return nullptr;
  uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(doc.width) * size_t(doc.height); ++i) {
    const uint8_t* p = doc.pixels.data() + i * size_t(doc.planes);
    uint32_t alpha = doc.planes >= 4 ? p[3] : 255;
    words[i] = (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  image_unlock(picture, true);
  return picture;
}

bool editor_select(editor_s* host, const pi_rect32_s& rect) {
  editor_document_s& doc = host->document;
  pi_rect32_s r = {std::max(rect.top, 0), std::max(rect.left, 0), std::min(rect.bottom, doc.height),
                   std::min(rect.right, doc.width)};
  if (rect_empty(r)) return false;
  doc.mask.assign(size_t(doc.width) * size_t(doc.height), 0);
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::fill_n(doc.mask.begin() + std::ptrdiff_t(size_t(y) * size_t(doc.width) + size_t(r.left)),
                rect_w(r), uint8_t(255));
  set_filter_rect(host, r);
  host->record.haveMask = 1;
  return true;
}

void editor_select_all(editor_s* host) {
  host->document.mask.clear();
  set_filter_rect(host, {0, 0, host->document.height, host->document.width});
  host->record.haveMask = 0;
}

void editor_set_script(editor_s* host, const editor_descriptor_s* descriptor) {
  editor_s* previous = g_host;
  g_host = host;
  proc_dispose(host->descriptor_parameters.descriptor);
  host->descriptor_parameters.descriptor = nullptr;
  if (descriptor) {
    std::vector<uint8_t> bytes = editor_descriptor_encode(*descriptor);
    host->descriptor_parameters.descriptor = handle_make(host, bytes.data(), bytes.size());
  }
  g_host = previous;
}

bool editor_script(const editor_s* host, editor_descriptor_s* descriptor) {
  auto* h = reinterpret_cast<editor_handle_s*>(host->descriptor_parameters.descriptor);
  if (!h || !host->handles.count(h)) return false;
  return editor_descriptor_decode(h->bytes.data(), h->bytes.size(), descriptor);
}

int16_t editor_call(editor_s* host, int16_t selector) {
  g_host = host;
  int16_t result = noErr;
  void* record = selector == PI_SELECTOR_ABOUT ? static_cast<void*>(&host->about)
                                               : static_cast<void*>(&host->record);
  if (selector == PI_SELECTOR_CONTINUE) ++host->continue_calls;
  host->entry(selector, record, &host->data_slot, &result);
  if (selector == PI_SELECTOR_START || selector == PI_SELECTOR_CONTINUE) {
    // The output of a failed call never reaches the document.
    if (result == noErr)
      commit_out(host);
    else
      host->out_pending = false;
  }
  return result;
}

int16_t editor_run(editor_s* host) {
  g_host = host;
  host->big.PluginUsing32BitCoordinates = 0;
  const pi_rect32_s none = {0, 0, 0, 0};
  host->big.inRect32 = host->big.outRect32 = host->big.maskRect32 = none;
  host->record.inRect = host->record.outRect = host->record.maskRect = {0, 0, 0, 0};
  host->record.inPostDummyPlanes = host->record.outPostDummyPlanes = 0;
  host->record.maxSpace = host->options.max_space;
  clear_buffers(host);

  int16_t result = noErr;
  if (!host->record.parameters) {
    result = editor_call(host, PI_SELECTOR_PARAMETERS);
    if (result != noErr) return result;
  }
  result = editor_call(host, PI_SELECTOR_PREPARE);
  if (result != noErr) return result;

  // A filter that fails part-way leaves the document as it was.
  const std::vector<uint8_t> before = host->document.pixels;
  result = editor_call(host, PI_SELECTOR_START);
  int32_t rounds = 0;
  while (result == noErr && !rects_empty(host)) {
    if (++rounds > host->options.continue_limit) {
      result = EDITOR_ERR_PARAM;
      break;
    }
    g_host = host;
    result = deliver(host);
    if (result == noErr) result = editor_call(host, PI_SELECTOR_CONTINUE);
  }
  clear_buffers(host);
  if (result != noErr) {
    host->document.pixels = before;
    return result;
  }
  return editor_call(host, PI_SELECTOR_FINISH);
}

int16_t editor_about(editor_s* host) { return editor_call(host, PI_SELECTOR_ABOUT); }

void editor_activate(editor_s* host) { g_host = host; }

pi_rect32_s editor_in_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.inRect32 : rect_of16(host->record.inRect);
}
pi_rect32_s editor_out_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.outRect32 : rect_of16(host->record.outRect);
}
pi_rect32_s editor_mask_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.maskRect32 : rect_of16(host->record.maskRect);
}

int32_t editor_locks(const editor_s* host, pi_handle handle) {
  auto* h = reinterpret_cast<editor_handle_s*>(handle);
  return h && host->handles.count(h) ? h->locks : -1;
}
