// Reading and writing the parameters: the registry through the basic suite's registry and
// descriptor suites, the scripting descriptor through the record's descriptor procedures.
#include "plugin/params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/resources.h"

#include "render/render_params.h"

// Turns the filter's settings, the grown pattern and its restart history into keyed values and
// back, for two stores: a registry entry kept between runs and the descriptor a host records and
// plays back. Both directions walk the same key tables, so a key added to a table is read and
// written in both places. The registry reader forgives, leaving a default where a setting is
// absent or out of range, while the script reader turns a bad value into an error. The pattern and
// its history are kept or dropped together, because a wrong history would lead to a different
// picture.
const params_disposition_s* params_dispositions() {
  static const params_disposition_s table[4] = {
      {pi_code("moD0"), "clear", "clear headed"},
      {pi_code("moD1"), "cool", "got the blues"},
      {pi_code("moD2"), "hot", "red-faced"},
      {pi_code("moD3"), "sick", "green with envy"},
  };
  return table;
}

// The numbers returned are row indexes of the table above, so params_enumerator_of undoes this for
// 0 to 3. A code that is not in the table counts as 1, so the result is in range whatever a host
// or an old entry holds.
int16_t params_disposition_of(uint32_t enumerator) {
  if (enumerator == pi_code("moD0")) return 0;
  if (enumerator == pi_code("moD2")) return 2;
  if (enumerator == pi_code("moD3")) return 3;
  return 1;
}

// The range test guards the table index: -1 or 4 yields the code for 1, the same fallback that
// params_disposition_of uses.
uint32_t params_enumerator_of(int16_t disposition) {
  if (disposition < 0 || disposition > 3) return pi_code("moD1");
  return params_dispositions()[disposition].enumerator;
}

// Drops the fraction, then keeps the low 16 bits: 50.9 gives 50, -1.5 gives -1, and 70000 wraps to
// 70000 - 65536 = 4464. The test is written as a negated less-than so that a NaN, which fails
// every comparison, also returns 0.
int16_t params_percent_of(double value) {
  // A 64-bit processor's truncating conversion yields the "integer indefinite" for what
  // does not fit 32 bits, whose low 16 bits are 0; keep that instead of undefined behaviour.
  if (!(std::fabs(value) < 2147483648.0)) return 0;
  return int16_t(int32_t(value));
}

// The order of the rows matters: both readers take the first row to be the seed and the second to
// be the steps when they decide whether a pattern was recorded. A new key belongs after these two
// and needs its case in pattern_field.
const params_pattern_key_s* params_pattern_keys() {
  static const params_pattern_key_s table[PARAMS_PATTERN_KEYS] = {
      {PARAMS_KEY_SEED, "seed", "pattern seed"},
      {PARAMS_KEY_STEPS, "steps", "simulation steps on screen when accepted"},
      {PARAMS_KEY_RESTARTS, "restarts", "restarts from noise before it was accepted"},
      {PARAMS_KEY_RESTART_STEP, "restart step", "steps done at the last restart"},
      {PARAMS_KEY_WORKING_SIDE, "working size", "longest side the pattern grew at (0: full size)"},
  };
  return table;
}

namespace {

// Gives the address of the member a key stands for, so that one loop can read or write them all.
// Null means the key is not one of the pattern's, which params_read_script uses to tell keys
// apart; the loops over params_pattern_keys dereference the result unchecked, so every key in that
// table must have a case.
int32_t* pattern_field(params_pattern_s* pattern, uint32_t key) {
  switch (key) {
    case PARAMS_KEY_SEED: return &pattern->seed;
    case PARAMS_KEY_STEPS: return &pattern->steps;
    case PARAMS_KEY_RESTARTS: return &pattern->restarts;
    case PARAMS_KEY_RESTART_STEP: return &pattern->restart_step;
    case PARAMS_KEY_WORKING_SIDE: return &pattern->working_side;
    default: return nullptr;
  }
}

// A pattern read key by key: recorded when its seed and steps came, the others defaulting.
params_pattern_s pattern_read(const params_pattern_s& values, bool have_seed, bool have_steps) {
  params_pattern_s pattern = values;
  pattern.recorded = have_seed && have_steps ? 1 : 0;
  // An incomplete or unsound pattern is replaced whole, so no stray step or restart count survives
  // beside a cleared recorded flag.
  if (!pattern.recorded || !params_pattern_sound(pattern)) return params_pattern_s{};
  return pattern;
}

// The starting values for a key-by-key read. The working side starts at its own default instead of
// 0, since 0 means full size and a source that lacks the key did not say that.
params_pattern_s pattern_unread() {
  params_pattern_s pattern{};
  pattern.working_side = PARAMS_DEFAULT_WORKING_SIDE;
  return pattern;
}

// The seed a descriptor carries: the pattern's, else the settings' own when they have one.
bool seed_to_write(const params_s* params, int32_t* seed) {
  if (params->pattern.recorded) {
    *seed = params->pattern.seed;
    return true;
  }
  if (!params->settings.seed) return false;
  *seed = int32_t(*params->settings.seed);
  return true;
}

}  // namespace

// ---- Registry --------------------------------------------------------------------------

namespace {

// The two suites, acquired in order and released in reverse, whatever was reached. The
// descriptor suite is asked for at its newest version, then at the oldest that holds every
// procedure used here, which is all some hosts serve.
struct params_suites_s {
  // The suites are released through this pointer in the destructor, so it must outlive the object.
  // Pass the object by reference: a copy would release both suites a second time.
  basic_suite_s* basic;
  const registry_suite_s* registry = nullptr;
  const action_descriptor_suite_s* descriptors = nullptr;
  // The version that was actually served, since the release must name the same one as the acquire.
  int32_t descriptors_version = 0;
  // Zero only when both suites were acquired; callers test it before they touch either pointer.
  pi_suite_err err = 0;

  explicit params_suites_s(basic_suite_s* b) : basic(b) {
    const void* suite = nullptr;
    err = basic->AcquireSuite(PI_REGISTRY_SUITE, PI_REGISTRY_SUITE_VERSION, &suite);
    // Without the registry the descriptor suite is not asked for, and the destructor then has
    // nothing to release.
    if (err != 0) return;
    registry = static_cast<const registry_suite_s*>(suite);
    for (int32_t version :
         {PI_ACTION_DESCRIPTOR_SUITE_VERSION, PI_ACTION_DESCRIPTOR_SUITE_OLDEST}) {
      suite = nullptr;
      // Each try overwrites the error, so a refusal of the newest version is forgotten once the
      // oldest is served. When both are refused, the last error stays and the destructor still
      // gives back the registry suite.
      err = basic->AcquireSuite(PI_ACTION_DESCRIPTOR_SUITE, version, &suite);
      if (err == 0) {
        descriptors = static_cast<const action_descriptor_suite_s*>(suite);
        descriptors_version = version;
        return;
      }
    }
  }
  ~params_suites_s() {
    if (descriptors) basic->ReleaseSuite(PI_ACTION_DESCRIPTOR_SUITE, descriptors_version);
    if (registry) basic->ReleaseSuite(PI_REGISTRY_SUITE, PI_REGISTRY_SUITE_VERSION);
  }
};

// Returned by params_read_registry when there is no basic suite to ask, so the caller gets a
// non-zero error there too.
constexpr pi_suite_err PARAMS_NO_BASIC_SUITE = pi_code("S!Fd");

// A value of the key's type from a registry entry; false when it is not there as that type.
bool registry_get(const params_suites_s& suites, pi_action_descriptor descriptor, uint32_t key,
                  uint32_t type, params_value_s* v) {
  const action_descriptor_suite_s* d = suites.descriptors;
  v->type = type;
  switch (type) {
    // An absent GetFloat, GetInteger or string procedure counts as a missing value, and the
    // caller's default stands.
    case PI_TYPE_FLOAT: return d->GetFloat && d->GetFloat(descriptor, key, &v->number) == 0;
    case PI_TYPE_UNIT_FLOAT: return d->GetUnitFloat(descriptor, key, &v->unit, &v->number) == 0;
    case PI_TYPE_INTEGER: return d->GetInteger && d->GetInteger(descriptor, key, &v->integer) == 0;
    case PI_TYPE_BOOLEAN: {
      pi_boolean flag = 0;
      if (d->GetBoolean(descriptor, key, &flag) != 0) return false;
      v->flag = flag != 0;
      return true;
    }
    case PI_TYPE_ENUMERATED:
      // For an enumerated value the unit member carries the enumeration's type code; registry_put
      // passes it back from the same place.
      return d->GetEnumerated(descriptor, key, &v->unit, &v->enumerator) == 0;
    default: {
      uint32_t length = 0;
      // The length is checked against the limit before anything is allocated, so a corrupt entry
      // cannot ask for a huge buffer.
      if (!d->GetStringLength || !d->GetString ||
          d->GetStringLength(descriptor, key, &length) != 0 || length > PARAMS_MAX_TEXT)
        return false;
      // One byte more than the text, zero-filled, so the strlen below finds an end even if the
      // host writes no terminator. A 5-character text gets 6 bytes, and 6 is the size GetString is
      // told.
      std::vector<char> text(size_t(length) + 1, '\0');
      if (d->GetString(descriptor, key, text.data(), length + 1) != 0) return false;
      v->text.assign(text.data(), std::strlen(text.data()));
      return true;
    }
  }
}

// The counterpart of registry_get, type by type: unit and enumerator must already be filled in v
// for the types that use them.
pi_suite_err registry_put(const params_suites_s& suites, pi_action_descriptor descriptor,
                          uint32_t key, const params_value_s& v) {
  const action_descriptor_suite_s* d = suites.descriptors;
  // A host without the procedure keeps the rest: the value reads back as its default.
  constexpr pi_suite_err missing = 0;
  switch (v.type) {
    case PI_TYPE_FLOAT: return d->PutFloat ? d->PutFloat(descriptor, key, v.number) : missing;
    case PI_TYPE_UNIT_FLOAT: return d->PutUnitFloat(descriptor, key, v.unit, v.number);
    case PI_TYPE_INTEGER:
      return d->PutInteger ? d->PutInteger(descriptor, key, v.integer) : missing;
    case PI_TYPE_BOOLEAN: return d->PutBoolean(descriptor, key, v.flag ? 1 : 0);
    case PI_TYPE_ENUMERATED: return d->PutEnumerated(descriptor, key, v.unit, v.enumerator);
    default: return d->PutString ? d->PutString(descriptor, key, v.text.c_str()) : missing;
  }
}

}  // namespace

// Returns the first error met while getting the suites, the entry, or its amount, disposition and
// ignore-selection values. Settings or pattern values that cannot be read do not change that
// result. With no entry to read, params is left as it was.
pi_suite_err params_read_registry(basic_suite_s* basic, params_s* params) {
  if (!basic) return PARAMS_NO_BASIC_SUITE;
  params_suites_s suites(basic);
  if (suites.err != 0) return suites.err;

  pi_action_descriptor descriptor = nullptr;
  pi_suite_err err = suites.registry->Get(VORNIX_UNIQUE_STRING, &descriptor);
  // A host may report success and still hand back no descriptor; that counts as nothing stored,
  // not as an error.
  if (err == 0 && descriptor) {
    uint32_t unit = 0;
    double value = 0.0;
    err = suites.descriptors->GetUnitFloat(descriptor, PARAMS_KEY_AMOUNT, &unit, &value);
    if (err == 0) {
      // Stored at once, so an error in a later value leaves the ones already read in place.
      params->percent = params_percent_of(value);
      uint32_t type = 0, enumerator = 0;
      err =
          suites.descriptors->GetEnumerated(descriptor, PARAMS_KEY_DISPOSITION, &type, &enumerator);
      if (err == 0) {
        params->disposition = params_disposition_of(enumerator);
        pi_boolean flag = 0;
        err = suites.descriptors->GetBoolean(descriptor, PARAMS_KEY_IGNORE_SELECTION, &flag);
        if (err == 0) params->ignore_selection = flag != 0;
      }
    }
    // The settings of the last finished run: each one there and in range, the rest their
    // defaults (an entry of an earlier version has none of them).
    params->settings = settings_defaults();
    for (const params_setting_key_s& k : params_setting_keys()) {
      // A fresh value for each key, so nothing from the previous one shows through.
      params_value_s v;
      if (registry_get(suites, descriptor, k.key, k.type, &v))
        (void)params_setting_apply(&params->settings, k, v);
    }
    // The pattern of the last finished run, or none when that run grew none.
    params_pattern_s values = pattern_unread();
    bool found[PARAMS_PATTERN_KEYS] = {};
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      params_value_s v;
      found[i] = registry_get(suites, descriptor, key, PI_TYPE_INTEGER, &v);
      // Only values that were found overwrite the starting ones; found runs parallel to the key
      // table.
      if (found[i]) *pattern_field(&values, key) = v.integer;
    }
    // The seed counts even without a pattern. An entry holding a seed of 42 but no steps sets
    // settings.seed to 42, and pattern_read then reports no pattern. A negative number is passed
    // over because the settings' seed is unsigned.
    if (found[0] && values.seed >= 0) params->settings.seed = uint32_t(values.seed);
    params->pattern = pattern_read(values, found[0], found[1]);
    params->history = {};
    params_value_s h;
    // An entry without a history keeps its pattern with an empty history. The pattern is discarded
    // only when a history is there but fails to parse or does not fit it.
    if (params->pattern.recorded &&
        registry_get(suites, descriptor, PARAMS_KEY_HISTORY, PI_TYPE_TEXT, &h) &&
        (!params_history_parse(h.text, &params->history) ||
         !params_history_sound(params->history, params->pattern))) {
      // A history that cannot be followed would grow another pattern than the one accepted.
      params->history = {};
      params->pattern = params_pattern_s{};
    }
  }
  // Placed outside the branch so that the descriptor is freed after a failed read too.
  if (descriptor) suites.descriptors->Free(descriptor);
  return err;
}

// Failure is not reported. The first error stops all further puts, and the entry is registered
// only if every step succeeded, so a half-filled descriptor never replaces the previous one.
void params_write_registry(basic_suite_s* basic, const params_s* params) {
  if (!basic) return;
  params_suites_s suites(basic);
  if (suites.err != 0) return;

  pi_action_descriptor descriptor = nullptr;
  pi_suite_err err = suites.descriptors->Make(&descriptor);
  if (err == 0)
    err = suites.descriptors->PutUnitFloat(descriptor, PARAMS_KEY_AMOUNT, PARAMS_UNIT_PERCENT,
                                           double(params->percent));
  if (err == 0)
    err = suites.descriptors->PutEnumerated(descriptor, PARAMS_KEY_DISPOSITION,
                                            PARAMS_TYPE_DISPOSITION,
                                            params_enumerator_of(params->disposition));
  if (err == 0)
    err = suites.descriptors->PutBoolean(descriptor, PARAMS_KEY_IGNORE_SELECTION,
                                         params->ignore_selection ? 1 : 0);
  for (const params_setting_key_s& k : params_setting_keys())
    if (err == 0)
      err = registry_put(suites, descriptor, k.key, params_setting_value(params->settings, k));
  params_value_s number;
  number.type = PI_TYPE_INTEGER;
  if (err == 0 && params->pattern.recorded) {
    // A copy, because pattern_field needs a writable pattern and params is const.
    params_pattern_s pattern = params->pattern;
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS && err == 0; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      number.integer = *pattern_field(&pattern, key);
      err = registry_put(suites, descriptor, key, number);
    }
    if (err == 0 && params->history.kept) {
      params_value_s text;
      text.type = PI_TYPE_TEXT;
      text.text = params_history_text(params->history);
      err = registry_put(suites, descriptor, PARAMS_KEY_HISTORY, text);
    }
  } else if (err == 0 && seed_to_write(params, &number.integer)) {
    // With no pattern recorded the seed is written alone. The missing steps key is what tells the
    // reader that there is no pattern.
    err = registry_put(suites, descriptor, PARAMS_KEY_SEED, number);
  }
  if (err == 0) suites.registry->Register(VORNIX_UNIQUE_STRING, descriptor, 1);
  // Freed whether it was registered or given up halfway.
  if (descriptor) suites.descriptors->Free(descriptor);
}

// ---- Scripting -------------------------------------------------------------------------

namespace {

// The value of the key the host handed out last, read as type; the host's error when it is
// of another type.
pi_err script_get(filter_record_s* record, const read_descriptor_procs_s* procs,
                  pi_read_token token, uint32_t type, params_value_s* v) {
  v->type = type;
  switch (type) {
    case PI_TYPE_FLOAT:
      return procs->getFloatProc ? procs->getFloatProc(token, &v->number) : PI_ERR_READ;
    case PI_TYPE_UNIT_FLOAT: return procs->getUnitFloatProc(token, &v->unit, &v->number);
    case PI_TYPE_INTEGER:
      return procs->getIntegerProc ? procs->getIntegerProc(token, &v->integer) : PI_ERR_READ;
    case PI_TYPE_BOOLEAN: {
      pi_boolean flag = 0;
      const pi_err err = procs->getBooleanProc(token, &flag);
      v->flag = flag != 0;
      return err;
    }
    // The host's call yields no enumeration type, so unit stays unset here; params_read_script
    // fills it in from the setting's key before applying the value.
    case PI_TYPE_ENUMERATED: return procs->getEnumeratedProc(token, &v->enumerator);
    default: {
      handle_procs_s* handles = record->handleProcs;
      pi_handle text = nullptr;
      // Checked before the text is fetched, because without the handle procedures a fetched handle
      // could be neither measured nor disposed of.
      if (!procs->getTextProc || !handles || !handles->getSizeProc) return PI_ERR_READ;
      pi_err err = procs->getTextProc(token, &text);
      if (err != noErr || !text) return err != noErr ? err : PI_ERR_READ;
      const int32_t size = handles->getSizeProc(text);
      // An oversized text is an error, yet it still runs on to the dispose below. A size of 0 is a
      // valid empty text and skips the lock.
      if (size < 0 || size_t(size) > PARAMS_MAX_TEXT) {
        err = PI_ERR_READ;
      } else if (size > 0) {
        const char* chars = static_cast<const char*>(handles->lockProc(text, 0));
        // Copied by size: the handle's bytes are not assumed to end in a zero.
        if (chars) v->text.assign(chars, size_t(size));
        handles->unlockProc(text);
        if (!chars) err = PI_ERR_READ;
      }
      handles->disposeProc(text);
      return err;
    }
  }
}

// A value the host has no procedure for is left out silently; when the descriptor is played back,
// that key is simply missing and its default applies.
void script_put(filter_record_s* record, const write_descriptor_procs_s* procs,
                pi_write_token token, uint32_t key, const params_value_s& v) {
  switch (v.type) {
    case PI_TYPE_FLOAT:
      if (procs->putFloatProc) procs->putFloatProc(token, key, &v.number);
      break;
    case PI_TYPE_UNIT_FLOAT: procs->putUnitFloatProc(token, key, v.unit, &v.number); break;
    case PI_TYPE_INTEGER:
      if (procs->putIntegerProc) procs->putIntegerProc(token, key, v.integer);
      break;
    case PI_TYPE_BOOLEAN: procs->putBooleanProc(token, key, v.flag ? 1 : 0); break;
    case PI_TYPE_ENUMERATED: procs->putEnumeratedProc(token, key, v.unit, v.enumerator); break;
    default: {
      handle_procs_s* handles = record->handleProcs;
      if (!procs->putTextProc || !handles) break;
      // The host keeps a copy; the handle stays ours.
      pi_handle text = handles->newProc(int32_t(v.text.size()));
      if (!text) break;
      if (char* chars = static_cast<char*>(handles->lockProc(text, 0))) {
        std::memcpy(chars, v.text.data(), v.text.size());
        // Unlocked before it is handed over, and handed over only if the lock succeeded, so the
        // host never gets a handle with unfilled contents.
        handles->unlockProc(text);
        procs->putTextProc(token, key, text);
      }
      handles->disposeProc(text);
      break;
    }
  }
}

}  // namespace

pi_err params_read_script(filter_record_s* record, params_s* params) {
  descriptor_parameters_s* dp = record->descriptorParameters;
  if (!dp || !dp->readDescriptorProcs) return noErr;
  // The writer puts this key only when it is true, so its absence has to mean false. Clearing it
  // before the descriptor test makes that hold for a call without a descriptor as well.
  params->ignore_selection = false;
  if (!dp->descriptor) return noErr;

  const read_descriptor_procs_s* procs = dp->readDescriptorProcs;
  const std::vector<params_setting_key_s> settings_keys = params_setting_keys();
  // The host marks the keys it hands out in this array, so it is ours, writable, per call.
  std::vector<uint32_t> keys = {PARAMS_KEY_AMOUNT, PARAMS_KEY_DISPOSITION};
  for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) keys.push_back(params_pattern_keys()[i].key);
  for (const params_setting_key_s& k : settings_keys) keys.push_back(k.key);
  keys.push_back(PARAMS_KEY_HISTORY);
  // A zero ends the list for the host. Nothing may be added after this point, as growing the
  // vector could move the array the host is marking.
  keys.push_back(0);
  pi_read_token token = procs->openReadDescriptorProc(dp->descriptor, keys.data());
  if (!token) return noErr;

  // A descriptor says itself what was set: the settings it lacks are the defaults, and a
  // pattern or a history that the block held before does not carry over.
  params->pattern = params_pattern_s{};
  params->history = {};
  // Settings, pattern values and history collect in locals and reach params only once the whole
  // descriptor was read and closed without error. Amount, disposition and ignore-selection are
  // stored as they arrive.
  settings_s settings = settings_defaults();
  params_history_s history;
  params_pattern_s values = pattern_unread();
  pi_err err = noErr;
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  while (err == noErr && procs->getKeyProc(token, &key, &type, &flags)) {
    const params_setting_key_s* setting = nullptr;
    for (const params_setting_key_s& k : settings_keys)
      if (k.key == key) setting = &k;
    params_value_s v;
    // Pattern keys are tried first, so the seed is handled here and goes to both the pattern
    // values and the settings.
    if (int32_t* field = pattern_field(&values, key)) {
      err = script_get(record, procs, token, PI_TYPE_INTEGER, &v);
      if (err == noErr) *field = v.integer;
      // The seed is the settings' too, and has their range.
      if (err == noErr && key == PARAMS_KEY_SEED &&
          !settings_set(&settings, "seed", std::to_string(v.integer), nullptr))
        err = PI_ERR_READ;
    } else if (setting) {
      err = script_get(record, procs, token, setting->type, &v);
      if (err == noErr && setting->type == PI_TYPE_ENUMERATED) v.unit = setting->unit;
      // Unlike in the registry, a value out of range is an error: a script asked for it
      // explicitly, and running with a default would give another result.
      if (err == noErr && !params_setting_apply(&settings, *setting, v)) err = PI_ERR_READ;
    } else if (key == PARAMS_KEY_HISTORY) {
      err = script_get(record, procs, token, PI_TYPE_TEXT, &v);
      if (err == noErr && !params_history_parse(v.text, &history)) err = PI_ERR_READ;
    } else if (key == PARAMS_KEY_AMOUNT) {
      err = script_get(record, procs, token, PI_TYPE_UNIT_FLOAT, &v);
      if (err == noErr) params->percent = params_percent_of(v.number);
    } else if (key == PARAMS_KEY_DISPOSITION) {
      err = script_get(record, procs, token, PI_TYPE_ENUMERATED, &v);
      if (err == noErr) params->disposition = params_disposition_of(v.enumerator);
    } else if (key == PARAMS_KEY_IGNORE_SELECTION) {
      err = script_get(record, procs, token, PI_TYPE_BOOLEAN, &v);
      if (err == noErr) params->ignore_selection = v.flag;
    } else {
      // A key that none of the branches knows ends the read.
      err = PI_ERR_READ;
    }
  }
  // Hosts report only a get that failed, and mark every key they handed out; a key of ours
  // left unmarked was missing, which is no error.
  const pi_err closed = procs->closeReadDescriptorProc(token);
  // The host's close error takes precedence, but a clean close does not erase an error found in
  // the loop.
  if (closed != noErr) err = closed;
  if (err == noErr) {
    params->settings = settings;
    // The list starts with amount and disposition, so index 2 is the seed and index 3 the steps,
    // the first two rows of params_pattern_keys. A host overwrites the entry of a key it handed
    // out with PI_TYPE_NULL. Putting another key ahead of them would shift both indexes.
    params->pattern = pattern_read(values, keys[2] == PI_TYPE_NULL, keys[3] == PI_TYPE_NULL);
    // A history the pattern cannot follow is out of range, as any other value would be.
    if (history.kept && !params_history_sound(history, params->pattern)) {
      params->pattern = params_pattern_s{};
      err = PI_ERR_READ;
    } else if (params->pattern.recorded) {
      params->history = std::move(history);
    }
  }
  record->handleProcs->disposeProc(dp->descriptor);
  // Cleared along with the dispose, on errors too, so the handle is not used again through the
  // record.
  dp->descriptor = nullptr;
  return err;
}

void params_write_script(filter_record_s* record, const params_s* params) {
  descriptor_parameters_s* dp = record->descriptorParameters;
  if (!dp || !dp->writeDescriptorProcs) return;
  const write_descriptor_procs_s* procs = dp->writeDescriptorProcs;
  pi_write_token token = procs->openWriteDescriptorProc();
  if (!token) return;

  // The procedure takes the number by address, hence a local double for the 16-bit percent.
  double percent = double(params->percent);
  procs->putUnitFloatProc(token, PARAMS_KEY_AMOUNT, PARAMS_UNIT_PERCENT, &percent);
  procs->putEnumeratedProc(token, PARAMS_KEY_DISPOSITION, PARAMS_TYPE_DISPOSITION,
                           params_enumerator_of(params->disposition));
  // Left out when false, which params_read_script restores by clearing the flag first.
  if (params->ignore_selection) procs->putBooleanProc(token, PARAMS_KEY_IGNORE_SELECTION, 1);
  for (const params_setting_key_s& k : params_setting_keys())
    script_put(record, procs, token, k.key, params_setting_value(params->settings, k));
  params_value_s number;
  number.type = PI_TYPE_INTEGER;
  if (params->pattern.recorded) {
    params_pattern_s pattern = params->pattern;
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      number.integer = *pattern_field(&pattern, key);
      script_put(record, procs, token, key, number);
    }
    // Written only beside a recorded pattern, since a history means nothing without the pattern it
    // belongs to.
    if (params->history.kept) {
      params_value_s text;
      text.type = PI_TYPE_TEXT;
      text.text = params_history_text(params->history);
      script_put(record, procs, token, PARAMS_KEY_HISTORY, text);
    }
  } else if (seed_to_write(params, &number.integer)) {
    // A seed without steps reads back as the settings' seed with no recorded pattern, just as from
    // the registry.
    script_put(record, procs, token, PARAMS_KEY_SEED, number);
  }

  // The old descriptor goes first because the close below stores the new one in the same field;
  // the other way round, the new handle would be disposed of and the old one lost.
  record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
  procs->closeWriteDescriptorProc(token, &dp->descriptor);
  dp->recordInfo = PI_RECORD_DIALOG_OPTIONAL;
}
