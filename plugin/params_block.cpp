// The parameter block's bytes: written at the newest version, read at every version there was
// (the three carried settings alone, version 1 with the pattern, version 2 with the settings
// and the history), and never trusted past its seal.
#include <algorithm>
#include <cstring>

#include "filterapi/res_bytes.h"
#include "plugin/params.h"

namespace {

constexpr size_t AT_SIGNATURE = 8;
constexpr size_t AT_CHECK = 40;
constexpr size_t AT_SIZE = 44;
constexpr uint32_t VERSION_PATTERN = 1;  // the first with a signature: the pattern alone

// FNV-1a over what the seal covers: everything from the signature on but the check itself.
// The three carried settings are kept as they come, whatever their values, so they are not
// part of it.
uint32_t block_check(const uint8_t* bytes, size_t size) {
  uint32_t hash = 2166136261u;
  for (size_t i = AT_SIGNATURE; i < size; ++i) {
    if (i >= AT_CHECK && i < AT_SIZE) continue;
    hash = (hash ^ bytes[i]) * 16777619u;
  }
  return hash;
}

// Version 1 sealed only its first 44 bytes.
uint32_t block_check_v1(const uint8_t* bytes) { return block_check(bytes, AT_CHECK); }

void write_float(res_writer_s* w, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  w->u32(bits);
}

float read_float(res_reader_s* r) {
  const uint32_t bits = r->u32();
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void write_shape(res_writer_s* w, const rd_params_s& p) {
  for (int i = 0; i < RD_PARAMS_FIELDS; ++i) write_float(w, rd_params_get(p, i));
}

rd_params_s read_shape(res_reader_s* r) {
  rd_params_s p;
  for (int i = 0; i < RD_PARAMS_FIELDS; ++i) *rd_params_field(&p, i) = read_float(r);
  return p;
}

constexpr size_t SHAPE_BYTES = RD_PARAMS_FIELDS * 4;

params_pattern_s read_pattern(res_reader_s* r) {
  params_pattern_s p;
  p.recorded = r->u32();
  for (int32_t* v : {&p.seed, &p.steps, &p.restarts, &p.restart_step, &p.working_side})
    *v = int32_t(r->u32());
  return p;
}

// The settings and the history of a version 2 block whose seal held, into params; false
// (params untouched) when one of them is not whole or not in range.
bool read_v2_body(res_reader_s* r, size_t text_size, params_s* params) {
  if (text_size > PARAMS_MAX_SETTINGS_TEXT || !r->has(text_size)) return false;
  const std::string text(reinterpret_cast<const char*>(r->data + r->at), text_size);
  r->skip(text_size);
  settings_s settings;
  if (!settings_from_json(text, &settings, nullptr)) return false;
  params_history_s history;
  history.kept = r->u32() == 1;
  history.start = read_shape(r);
  const uint32_t count = r->u32();
  // The count is checked against the bytes there are before anything is made for it.
  if (!r->ok || count > uint32_t(PARAMS_MAX_CHANGES) ||
      r->size - r->at != count * (4 + SHAPE_BYTES))
    return false;
  history.changes.resize(count);
  for (rd_change_s& change : history.changes) {
    change.step = int32_t(r->u32());
    change.params = read_shape(r);
  }
  if (!history.kept) history = {};
  if (!r->ok || !params_history_sound(history, params->pattern)) return false;
  params->settings = settings;
  params->history = std::move(history);
  return true;
}

}  // namespace

void params_init(params_s* params) { *params = params_s{}; }

std::vector<uint8_t> params_block(const params_s& params) {
  res_writer_s w;
  w.u16(uint16_t(params.percent));
  w.u16(uint16_t(params.disposition));
  w.u8(params.ignore_selection ? 1 : 0);
  w.raw({0, 0, 0});
  w.code(PARAMS_SIGNATURE);
  w.u32(PARAMS_VERSION);
  const params_pattern_s p = params.pattern.recorded ? params.pattern : params_pattern_s{};
  w.u32(p.recorded);
  for (int32_t v : {p.seed, p.steps, p.restarts, p.restart_step, p.working_side})
    w.u32(uint32_t(v));
  w.u32(0);  // the check, once the rest is there
  w.u32(0);  // the size, likewise
  const std::string text = settings_to_json(params.settings);
  w.u32(uint32_t(text.size()));
  w.bytes.insert(w.bytes.end(), text.begin(), text.end());
  const bool kept = p.recorded && params.history.kept;
  w.u32(kept ? 1 : 0);
  write_shape(&w, kept ? params.history.start : rd_params_s{});
  const std::vector<rd_change_s> none;
  const std::vector<rd_change_s>& changes = kept ? params.history.changes : none;
  w.u32(uint32_t(changes.size()));
  for (const rd_change_s& change : changes) {
    w.u32(uint32_t(change.step));
    write_shape(&w, change.params);
  }
  w.patch_u32(AT_SIZE, uint32_t(w.bytes.size()));
  w.patch_u32(AT_CHECK, block_check(w.bytes.data(), w.bytes.size()));
  return w.bytes;
}

bool params_adopt(const uint8_t* bytes, size_t size, params_s* params) {
  params_init(params);
  if (!bytes || size < PARAMS_LEGACY_SIZE) return false;
  res_reader_s r(bytes, size);
  const int16_t percent = int16_t(r.u16());
  const int16_t disposition = int16_t(r.u16());
  const bool ignore = r.u8() != 0;
  r.skip(3);
  const uint32_t signature = r.code();
  // A whole block without our signature is some other program's.
  if (size >= PARAMS_V1_SIZE && signature != PARAMS_SIGNATURE) return false;
  params->percent = percent;
  params->disposition = disposition;
  params->ignore_selection = ignore;
  if (size < PARAMS_V1_SIZE) return true;

  const uint32_t version = r.u32();
  const params_pattern_s pattern = read_pattern(&r);
  const uint32_t check = r.u32();
  if (!params_pattern_sound(pattern)) return true;
  if (version == VERSION_PATTERN) {
    if (check == block_check_v1(bytes)) params->pattern = pattern;
    return true;
  }
  if (version != PARAMS_VERSION || size < PARAMS_V2_HEADER) return true;
  // The block says how long it is: a host may keep it in a larger handle, never a smaller one.
  const uint32_t declared = r.u32();
  if (declared < PARAMS_V2_HEADER || declared > size || check != block_check(bytes, declared))
    return true;
  res_reader_s body(bytes, declared);
  body.at = r.at;
  const size_t text_size = body.u32();
  params_s read = *params;
  read.pattern = pattern;
  if (read_v2_body(&body, text_size, &read)) *params = std::move(read);
  return true;
}
