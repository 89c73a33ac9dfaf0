// The filter's three parameters (amount, disposition, ignore selection): their block in the
// host's handle, their scripting descriptor and their entry in the host's registry. The
// filter itself never acts on them; they are carried, restored on cancel and written back.
#pragma once
#include <cstdint>

#include "filterapi/pi_types.h"

// The parameter block, kept by the host in the filter record's parameters handle.
struct params_s {
  int16_t percent;        // 'Amnt', a unit float in percent
  int16_t disposition;    // 'disP', 0…3, enumerated as 'moD0'…'moD3'
  bool ignore_selection;  // 'ignS'
};
static_assert(sizeof(params_s) == 6, "the parameter block is a 6-byte handle");

constexpr uint32_t PARAMS_KEY_AMOUNT = pi_code("Amnt");
constexpr uint32_t PARAMS_KEY_DISPOSITION = pi_code("disP");
constexpr uint32_t PARAMS_KEY_IGNORE_SELECTION = pi_code("ignS");
constexpr uint32_t PARAMS_UNIT_PERCENT = pi_code("#Prc");
constexpr uint32_t PARAMS_TYPE_DISPOSITION = pi_code("mooD");

// The four dispositions in value order.
struct params_disposition_s {
  uint32_t enumerator;  // 'moD0'…'moD3'
  const char* name;     // scripting name: "clear", "cool", "hot", "sick"
  const char* description;
};
const params_disposition_s* params_dispositions();

// 'moD0', 'moD2', 'moD3' read as 0, 2, 3; anything else as 1.
int16_t params_disposition_of(uint32_t enumerator);
// 0…3 to 'moD0'…'moD3'; anything else to 'moD1'.
uint32_t params_enumerator_of(int16_t disposition);
// The percent as the block stores it: truncated toward zero, no range check (a value
// beyond 32 bits, or not a number, stores 0 instead of being undefined).
int16_t params_percent_of(double value);

// ---- Operations ------------------------------------------------------------------------
// percent 50, disposition 1, ignore_selection false.
void params_init(params_s* params);
// Reads the registry entry through the registry and descriptor suites; fields read before
// a failure stay changed. The first error, or 0; an error when basic is null.
pi_suite_err params_read_registry(basic_suite_s* basic, params_s* params);
// Reads the record's scripting descriptor (keys in any order, 'ignS' absent reads false)
// and disposes of it. The host's close result; 0 when there is nothing to read.
pi_err params_read_script(filter_record_s* record, params_s* params);
// Replaces the record's scripting descriptor with one holding the block ('ignS' only when
// true) and asks for an optional dialog on playback.
void params_write_script(filter_record_s* record, const params_s* params);
// Registers the block, all three keys, as a persistent registry entry. Errors are dropped.
void params_write_registry(basic_suite_s* basic, const params_s* params);
