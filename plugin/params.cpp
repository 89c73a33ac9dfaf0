// Reading and writing the parameters: the registry through the basic suite's registry and
// descriptor suites, the scripting descriptor through the record's descriptor procedures.
#include "plugin/params.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "plugin/resources.h"

const params_disposition_s* params_dispositions() {
  static const params_disposition_s table[4] = {
      {pi_code("moD0"), "clear", "clear headed"},
      {pi_code("moD1"), "cool", "got the blues"},
      {pi_code("moD2"), "hot", "red-faced"},
      {pi_code("moD3"), "sick", "green with envy"},
  };
  return table;
}

int16_t params_disposition_of(uint32_t enumerator) {
  if (enumerator == pi_code("moD0")) return 0;
  if (enumerator == pi_code("moD2")) return 2;
  if (enumerator == pi_code("moD3")) return 3;
  return 1;
}

uint32_t params_enumerator_of(int16_t disposition) {
  if (disposition < 0 || disposition > 3) return pi_code("moD1");
  return params_dispositions()[disposition].enumerator;
}

int16_t params_percent_of(double value) {
  // A 64-bit processor's truncating conversion yields the "integer indefinite" for what
  // does not fit 32 bits, whose low 16 bits are 0; keep that instead of undefined behaviour.
  if (!(std::fabs(value) < 2147483648.0)) return 0;
  return int16_t(int32_t(value));
}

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

// ---- Block -----------------------------------------------------------------------------

namespace {

// FNV-1a over what the seal covers: signature, version and pattern. The three settings are
// carried as they come, whatever their values, so they are not part of it.
uint32_t params_check(const params_s* params) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(params);
  uint32_t hash = 2166136261u;
  for (size_t i = offsetof(params_s, signature); i < offsetof(params_s, check); ++i)
    hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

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
  if (!pattern.recorded || !params_pattern_sound(pattern)) return params_pattern_s{};
  return pattern;
}

params_pattern_s pattern_unread() {
  params_pattern_s pattern{};
  pattern.working_side = PARAMS_DEFAULT_WORKING_SIDE;
  return pattern;
}

}  // namespace

void params_init(params_s* params) {
  *params = params_s{};
  params->percent = 50;
  params->disposition = 1;
  params->ignore_selection = false;
  params_seal(params);
}

void params_seal(params_s* params) {
  std::memset(params->reserved, 0, sizeof params->reserved);
  if (!params->pattern.recorded) params->pattern = params_pattern_s{};
  params->signature = PARAMS_SIGNATURE;
  params->version = PARAMS_VERSION;
  params->check = params_check(params);
}

bool params_pattern_sound(const params_pattern_s& p) {
  if (!p.recorded) return true;
  return p.recorded == 1 && p.seed >= 0 && p.steps >= 1 && p.restarts >= 0 &&
         p.restarts <= PARAMS_MAX_RESTARTS && p.restart_step >= 0 && p.restart_step <= p.steps &&
         (p.restarts > 0 || p.restart_step == 0) && p.working_side >= 0 &&
         p.working_side <= PARAMS_MAX_WORKING_SIDE;
}

bool params_adopt(const uint8_t* bytes, size_t size, params_s* params) {
  params_init(params);
  if (!bytes || size < PARAMS_LEGACY_SIZE) return false;
  params_s kept;
  std::memcpy(&kept, bytes, std::min(size, sizeof kept));
  // A whole block without our signature is some other program's.
  if (size >= sizeof kept && kept.signature != PARAMS_SIGNATURE) return false;
  // The settings of any block of ours, earlier versions' included; bool is one byte.
  params->percent = kept.percent;
  params->disposition = kept.disposition;
  params->ignore_selection = bytes[offsetof(params_s, ignore_selection)] != 0;
  // The pattern only from a whole block whose seal holds.
  if (size >= sizeof kept && kept.version == PARAMS_VERSION && kept.check == params_check(&kept) &&
      params_pattern_sound(kept.pattern))
    params->pattern = kept.pattern;
  params_seal(params);
  return true;
}

// ---- Registry --------------------------------------------------------------------------

namespace {

// The two suites, acquired in order and released in reverse, whatever was reached. The
// descriptor suite is asked for at its newest version, then at the oldest that holds every
// procedure used here, which is all some hosts serve.
struct params_suites_s {
  basic_suite_s* basic;
  const registry_suite_s* registry = nullptr;
  const action_descriptor_suite_s* descriptors = nullptr;
  int32_t descriptors_version = 0;
  pi_suite_err err = 0;

  explicit params_suites_s(basic_suite_s* b) : basic(b) {
    const void* suite = nullptr;
    err = basic->AcquireSuite(PI_REGISTRY_SUITE, PI_REGISTRY_SUITE_VERSION, &suite);
    if (err != 0) return;
    registry = static_cast<const registry_suite_s*>(suite);
    for (int32_t version :
         {PI_ACTION_DESCRIPTOR_SUITE_VERSION, PI_ACTION_DESCRIPTOR_SUITE_OLDEST}) {
      suite = nullptr;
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

constexpr pi_suite_err PARAMS_NO_BASIC_SUITE = pi_code("S!Fd");

}  // namespace

pi_suite_err params_read_registry(basic_suite_s* basic, params_s* params) {
  if (!basic) return PARAMS_NO_BASIC_SUITE;
  params_suites_s suites(basic);
  if (suites.err != 0) return suites.err;

  pi_action_descriptor descriptor = nullptr;
  pi_suite_err err = suites.registry->Get(VORNIX_UNIQUE_STRING, &descriptor);
  if (err == 0 && descriptor) {
    uint32_t unit = 0;
    double value = 0.0;
    err = suites.descriptors->GetUnitFloat(descriptor, PARAMS_KEY_AMOUNT, &unit, &value);
    if (err == 0) {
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
    // The pattern of the last finished run, or none when that run grew none.
    params_pattern_s values = pattern_unread();
    bool found[PARAMS_PATTERN_KEYS] = {};
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      int32_t number = 0;
      found[i] = suites.descriptors->GetInteger &&
                 suites.descriptors->GetInteger(descriptor, key, &number) == 0;
      if (found[i]) *pattern_field(&values, key) = number;
    }
    params->pattern = pattern_read(values, found[0], found[1]);
  }
  if (descriptor) suites.descriptors->Free(descriptor);
  return err;
}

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
  if (err == 0 && params->pattern.recorded && suites.descriptors->PutInteger) {
    params_pattern_s pattern = params->pattern;
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS && err == 0; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      err = suites.descriptors->PutInteger(descriptor, key, *pattern_field(&pattern, key));
    }
  }
  if (err == 0) suites.registry->Register(VORNIX_UNIQUE_STRING, descriptor, 1);
  if (descriptor) suites.descriptors->Free(descriptor);
}

// ---- Scripting -------------------------------------------------------------------------

pi_err params_read_script(filter_record_s* record, params_s* params) {
  descriptor_parameters_s* dp = record->descriptorParameters;
  if (!dp || !dp->readDescriptorProcs) return noErr;
  params->ignore_selection = false;
  if (!dp->descriptor) return noErr;

  const read_descriptor_procs_s* procs = dp->readDescriptorProcs;
  // The host marks the keys it hands out in this array, so it is ours, writable, per call.
  uint32_t keys[2 + PARAMS_PATTERN_KEYS + 1] = {PARAMS_KEY_AMOUNT, PARAMS_KEY_DISPOSITION};
  for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) keys[2 + i] = params_pattern_keys()[i].key;
  keys[2 + PARAMS_PATTERN_KEYS] = 0;
  pi_read_token token = procs->openReadDescriptorProc(dp->descriptor, keys);
  if (!token) return noErr;

  // A descriptor says itself whether a pattern was recorded: none that the block held before
  // carries over.
  params->pattern = params_pattern_s{};
  params_pattern_s values = pattern_unread();
  pi_err err = noErr;
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  while (err == noErr && procs->getKeyProc(token, &key, &type, &flags)) {
    if (int32_t* field = pattern_field(&values, key)) {
      int32_t value = 0;
      err = procs->getIntegerProc ? procs->getIntegerProc(token, &value) : PI_ERR_READ;
      if (err == noErr) *field = value;
    } else if (key == PARAMS_KEY_AMOUNT) {
      uint32_t unit = 0;
      double value = 0.0;
      err = procs->getUnitFloatProc(token, &unit, &value);
      if (err == noErr) params->percent = params_percent_of(value);
    } else if (key == PARAMS_KEY_DISPOSITION) {
      uint32_t enumerator = 0;
      err = procs->getEnumeratedProc(token, &enumerator);
      if (err == noErr) params->disposition = params_disposition_of(enumerator);
    } else if (key == PARAMS_KEY_IGNORE_SELECTION) {
      uint8_t flag = 0;
      err = procs->getBooleanProc(token, &flag);
      if (err == noErr) params->ignore_selection = flag != 0;
    } else {
      err = PI_ERR_READ;
    }
  }
  // Hosts report only a get that failed, and mark every key they handed out; a key of ours
  // left unmarked was missing, which is no error.
  const pi_err closed = procs->closeReadDescriptorProc(token);
  if (closed != noErr) err = closed;
  if (err == noErr)
    params->pattern = pattern_read(values, keys[2] == PI_TYPE_NULL, keys[3] == PI_TYPE_NULL);
  record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
  return err;
}

void params_write_script(filter_record_s* record, const params_s* params) {
  descriptor_parameters_s* dp = record->descriptorParameters;
  if (!dp || !dp->writeDescriptorProcs) return;
  const write_descriptor_procs_s* procs = dp->writeDescriptorProcs;
  pi_write_token token = procs->openWriteDescriptorProc();
  if (!token) return;

  double percent = double(params->percent);
  procs->putUnitFloatProc(token, PARAMS_KEY_AMOUNT, PARAMS_UNIT_PERCENT, &percent);
  procs->putEnumeratedProc(token, PARAMS_KEY_DISPOSITION, PARAMS_TYPE_DISPOSITION,
                           params_enumerator_of(params->disposition));
  if (params->ignore_selection) procs->putBooleanProc(token, PARAMS_KEY_IGNORE_SELECTION, 1);
  if (params->pattern.recorded && procs->putIntegerProc) {
    params_pattern_s pattern = params->pattern;
    for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) {
      const uint32_t key = params_pattern_keys()[i].key;
      procs->putIntegerProc(token, key, *pattern_field(&pattern, key));
    }
  }

  record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
  procs->closeWriteDescriptorProc(token, &dp->descriptor);
  dp->recordInfo = PI_RECORD_DIALOG_OPTIONAL;
}
