// The filter's parameters: three carried settings (amount, disposition, ignore selection),
// which the filter never acts on, and how the pattern accepted in the window grew, which a run
// without the window grows again. Their block in the host's handle, their scripting
// descriptor and their entry in the host's registry.
#pragma once
#include <cstddef>
#include <cstdint>

#include "filterapi/pi_types.h"

// How the pattern accepted in the window grew: the same picture grown headless from it gives
// the same pixels (what `vornix grow --seed --steps --max-side` does when there was no restart).
struct params_pattern_s {
  uint32_t recorded;     // 1 when the fields below describe an accepted pattern, else 0
  int32_t seed;          // 'vxSd', 0 … 2^31 − 1
  int32_t steps;         // 'vxSt', ≥ 1: the steps on screen at OK, counted across restarts
  int32_t restarts;      // 'vxRs', 0 … PARAMS_MAX_RESTARTS: restarts from noise before OK
  int32_t restart_step;  // 'vxRp', 0 … steps: steps completed at the last restart
  int32_t working_side;  // 'vxWs', 0 … PARAMS_MAX_WORKING_SIDE: the longer side it grew at
                         // (larger pictures were reduced to it); 0 the full size
};

// The parameter block, kept by the host in the filter record's parameters handle. Its first
// six bytes are the whole block of earlier versions, which hosts still keep in recorded
// actions; the rest is sealed with a signature and a check, so a damaged or foreign block is
// never taken for a recorded pattern.
struct params_s {
  int16_t percent;        // 'Amnt', a unit float in percent
  int16_t disposition;    // 'disP', 0…3, enumerated as 'moD0'…'moD3'
  bool ignore_selection;  // 'ignS'
  // Zero unless sealed, so {percent, disposition, ignore} is a block without a pattern.
  uint8_t reserved[3] = {};
  uint32_t signature = 0;  // PARAMS_SIGNATURE
  uint32_t version = 0;    // PARAMS_VERSION
  params_pattern_s pattern = {};
  uint32_t check = 0;  // over signature, version and pattern
};
static_assert(offsetof(params_s, ignore_selection) == 4);
static_assert(offsetof(params_s, signature) == 8);
static_assert(offsetof(params_s, pattern) == 16);
static_assert(sizeof(params_s) == 44);
constexpr size_t PARAMS_LEGACY_SIZE = 6;  // the block of earlier versions: the three settings
constexpr uint32_t PARAMS_SIGNATURE = pi_code("VxPb");
constexpr uint32_t PARAMS_VERSION = 1;
// Each restart replays a draw per pixel, so their count is bounded in what is accepted.
constexpr int32_t PARAMS_MAX_RESTARTS = 100000;
constexpr int32_t PARAMS_MAX_WORKING_SIDE = 1 << 20;
// The working side of a pattern recorded without one: the window's.
constexpr int32_t PARAMS_DEFAULT_WORKING_SIDE = 1024;

constexpr uint32_t PARAMS_KEY_AMOUNT = pi_code("Amnt");
constexpr uint32_t PARAMS_KEY_DISPOSITION = pi_code("disP");
constexpr uint32_t PARAMS_KEY_IGNORE_SELECTION = pi_code("ignS");
constexpr uint32_t PARAMS_KEY_SEED = pi_code("vxSd");
constexpr uint32_t PARAMS_KEY_STEPS = pi_code("vxSt");
constexpr uint32_t PARAMS_KEY_RESTARTS = pi_code("vxRs");
constexpr uint32_t PARAMS_KEY_RESTART_STEP = pi_code("vxRp");
constexpr uint32_t PARAMS_KEY_WORKING_SIDE = pi_code("vxWs");
constexpr uint32_t PARAMS_UNIT_PERCENT = pi_code("#Prc");
constexpr uint32_t PARAMS_TYPE_DISPOSITION = pi_code("mooD");

// The pattern keys in the order they are written, with their scripting names.
struct params_pattern_key_s {
  uint32_t key;
  const char* name;
  const char* description;
};
constexpr int32_t PARAMS_PATTERN_KEYS = 5;
const params_pattern_key_s* params_pattern_keys();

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

// ---- Block -----------------------------------------------------------------------------
// percent 50, disposition 1, ignore_selection false, no pattern; sealed.
void params_init(params_s* params);
// Signature, version and check, after the fields changed.
void params_seal(params_s* params);
// A block as the host kept it (size bytes): the three settings from any block of ours (an
// earlier version's too: PARAMS_LEGACY_SIZE bytes or more), the pattern only from a whole block
// whose seal holds and whose values are in range; a shorter block, or a whole one without our
// signature (some other program's), gives the defaults, and false.
bool params_adopt(const uint8_t* bytes, size_t size, params_s* params);
// Whether the pattern's values are within their ranges (a pattern not recorded is sound).
bool params_pattern_sound(const params_pattern_s& pattern);

// ---- Host ------------------------------------------------------------------------------
// Reads the registry entry through the registry and descriptor suites; fields read before
// a failure stay changed. An entry without a sound pattern leaves no pattern in the block.
// The first error, or 0; an error when basic is null.
pi_suite_err params_read_registry(basic_suite_s* basic, params_s* params);
// Reads the record's scripting descriptor (keys in any order, 'ignS' absent reads false, the
// pattern only when its seed and steps are there and it is sound) and disposes of it. The
// host's close result, else the reading's own error (a key it does not know, -19); 0 when
// there is nothing to read.
pi_err params_read_script(filter_record_s* record, params_s* params);
// Replaces the record's scripting descriptor with one holding the block ('ignS' only when
// true, the pattern keys only when one is recorded) and asks for an optional dialog on
// playback.
void params_write_script(filter_record_s* record, const params_s* params);
// Registers the block, the three settings and a recorded pattern, as a persistent registry
// entry. Errors are dropped.
void params_write_registry(basic_suite_s* basic, const params_s* params);
