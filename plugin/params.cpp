// Reading and writing the parameters: the registry through the basic suite's registry and
// descriptor suites, the scripting descriptor through the record's descriptor procedures.
#include "plugin/params.h"

#include <cmath>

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

void params_init(params_s* params) {
  params->percent = 50;
  params->disposition = 1;
  params->ignore_selection = false;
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
  static const uint32_t keys[] = {PARAMS_KEY_AMOUNT, PARAMS_KEY_DISPOSITION, 0};
  pi_read_token token = procs->openReadDescriptorProc(dp->descriptor, keys);
  if (!token) return noErr;

  pi_err err = noErr;
  uint32_t key = 0, type = 0;
  int32_t flags = 0;
  while (err == noErr && procs->getKeyProc(token, &key, &type, &flags)) {
    if (key == PARAMS_KEY_AMOUNT) {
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
  // The host's verdict on the whole read (missing or unread keys) is the one that counts.
  err = procs->closeReadDescriptorProc(token);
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

  record->handleProcs->disposeProc(dp->descriptor);
  dp->descriptor = nullptr;
  procs->closeWriteDescriptorProc(token, &dp->descriptor);
  dp->recordInfo = PI_RECORD_DIALOG_OPTIONAL;
}
