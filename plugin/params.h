// The filter's parameters: three carried settings (amount, disposition, ignore selection),
// which the filter never acts on, the artist's settings, and how the pattern accepted in the
// window grew, which a run without the window grows again. Their block in the host's handle,
// their scripting descriptor and their entry in the host's registry.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "filterapi/pi_types.h"
#include "sim/rd.h"

#include "settings/settings.h"

// How the pattern accepted in the window grew: the same picture grown headless from it, with
// the settings and the history, gives the same pixels (what `vornix grow --seed --steps
// --max-side` with the same settings does when there was no restart and no history).
struct params_pattern_s {
  uint32_t recorded;     // 1 when the fields below describe an accepted pattern, else 0
  int32_t seed;          // 'vxSd', 0 … 2^31 − 1
  int32_t steps;         // 'vxSt', ≥ 1: the steps on screen at OK, counted across restarts
  int32_t restarts;      // 'vxRs', 0 … PARAMS_MAX_RESTARTS: restarts from noise before OK
  int32_t restart_step;  // 'vxRp', 0 … steps: steps completed at the last restart
  int32_t working_side;  // 'vxWs', 0 … PARAMS_MAX_WORKING_SIDE: the longer side it grew at
                         // (larger pictures were reduced to it); 0 the full size
};

// How the pattern's shape went while it grew: the shape it started with and each change,
// for a pattern whose sliders moved while it grew. Not kept: the settings' shape throughout.
struct params_history_s {
  bool kept = false;
  rd_params_s start = {};
  std::vector<rd_change_s> changes;  // in step order, each step 0 … the pattern's steps

  bool operator==(const params_history_s&) const = default;
};

// The parameters as the filter holds them between the host's calls: the three carried
// settings, the artist's settings, and how the accepted pattern grew.
struct params_s {
  int16_t percent = 50;           // 'Amnt', a unit float in percent
  int16_t disposition = 1;        // 'disP', 0…3, enumerated as 'moD0'…'moD3'
  bool ignore_selection = false;  // 'ignS'
  params_pattern_s pattern = {};
  // What the window opens with; after OK the accepted ones, with the seed the pattern grew
  // from. The colour pass of a replay takes them.
  settings_s settings = {};
  params_history_s history = {};
};

// The block in the host's parameters handle. Its first six bytes are the whole block of the
// earliest version (the three carried settings), which hosts still keep in recorded actions;
// then a signature, the version, the pattern, a check, and from version 2 on the block's size,
// the settings' text form and the history. The check covers all but the first eight bytes
// and itself, so a damaged or foreign block is never taken for a recorded one.
constexpr size_t PARAMS_LEGACY_SIZE = 6;  // the earliest block: the three carried settings
constexpr size_t PARAMS_V1_SIZE = 44;     // signature, version, pattern, check
constexpr size_t PARAMS_V2_HEADER = 52;   // version 1's, then the size and the text's length
constexpr uint32_t PARAMS_SIGNATURE = pi_code("VxPb");
constexpr uint32_t PARAMS_VERSION = 2;
// Each restart replays a draw per pixel, so their count is bounded in what is accepted.
constexpr int32_t PARAMS_MAX_RESTARTS = 100000;
constexpr int32_t PARAMS_MAX_WORKING_SIDE = 1 << 20;
// The working side of a pattern recorded without one: the window's.
constexpr int32_t PARAMS_DEFAULT_WORKING_SIDE = 1024;
// A block, a descriptor or a registry entry from elsewhere can say anything: a history is
// at most this many changes (a slider moved on every step of a long run stays well below)
// and a text at most this long, or it is refused before anything is allocated for it.
constexpr int32_t PARAMS_MAX_CHANGES = 20000;
constexpr size_t PARAMS_MAX_TEXT = 1 << 20;
constexpr size_t PARAMS_MAX_SETTINGS_TEXT = 1 << 14;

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

// The history ('vxHs', text) and the artist's settings, one key each (the seed is 'vxSd').
constexpr uint32_t PARAMS_KEY_HISTORY = pi_code("vxHs");
constexpr uint32_t PARAMS_TYPE_COLOURS = pi_code("vxCM");  // the colour mode's enumeration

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

// ---- Settings keys -------------------------------------------------------------------
// One descriptor key per setting: its code, the settings' own name for it (settings_set
// takes that), its scripting name, the value's type and, for a unit float, the unit.
struct params_setting_key_s {
  uint32_t key;
  const char* setting;
  const char* name;
  uint32_t type;  // PI_TYPE_FLOAT, _UNIT_FLOAT, _INTEGER, _BOOLEAN, _ENUMERATED or _TEXT
  uint32_t unit;  // '#Prc' or '#Pxl' for a unit float, PARAMS_TYPE_COLOURS for the mode
};
std::vector<params_setting_key_s> params_setting_keys();
// The colour modes' enumerators with their scripting names, in settings_colors order.
const params_disposition_s* params_colour_modes();
constexpr int32_t PARAMS_COLOUR_MODES = 3;

// A value as a descriptor holds it.
struct params_value_s {
  uint32_t type = 0;
  uint32_t unit = 0;  // a unit float's unit, an enumerated value's type
  double number = 0.0;
  int32_t integer = 0;
  bool flag = false;
  uint32_t enumerator = 0;
  std::string text;
};
// The setting of key as a descriptor value.
params_value_s params_setting_value(const settings_s& settings, const params_setting_key_s& key);
// Sets the setting of key from value: false with settings untouched when the value is of
// another type or unit, or out of the setting's range.
bool params_setting_apply(settings_s* settings, const params_setting_key_s& key,
                          const params_value_s& value);

// ---- History ---------------------------------------------------------------------------
// Whether a kept history can be replayed on the pattern: its changes within the bound, in
// step order within the pattern's steps, every shape within the settings' ranges.
bool params_history_sound(const params_history_s& history, const params_pattern_s& pattern);
// Its text form ('vxHs'): "1;" then the start shape as the eight numbers of rd_params_s in
// their order, comma-separated; then per change ";STEP:" and the numbers that differ from the
// shape before it as INDEX=VALUE, comma-separated. Numbers read back to the same bits.
std::string params_history_text(const params_history_s& history);
// Reads the text form (kept, on success); false for any other text, or one past the bounds.
bool params_history_parse(const std::string& text, params_history_s* history);

// ---- Block -----------------------------------------------------------------------------
// The defaults: percent 50, disposition 1, ignore_selection false, the default settings, no
// pattern.
void params_init(params_s* params);
// The block's bytes as the host keeps them.
std::vector<uint8_t> params_block(const params_s& params);
// A block as the host kept it (size bytes): the three carried settings from any block of ours
// (an earlier version's too: PARAMS_LEGACY_SIZE bytes or more); the pattern from a block of
// version 1 or 2, the settings and the history from one of version 2, each only when its
// seal holds and its values are in range (else their defaults). A shorter block, or a longer
// one without our signature (some other program's), gives the defaults, and false.
bool params_adopt(const uint8_t* bytes, size_t size, params_s* params);
// Whether the pattern's values are within their ranges (a pattern not recorded is sound).
bool params_pattern_sound(const params_pattern_s& pattern);
// The pattern and history an accepted run recorded: its recipe at working_side, the shape it
// started with and its changes (a history only when the shape moved). No pattern when the
// recipe is out of range or the changes are more than a history holds.
void params_record(params_s* params, const rd_recipe_s& recipe,
                   const std::vector<rd_change_s>& changes, int32_t working_side);
// The session's options that grow the recorded pattern again: the settings' shape (or the
// history's), the recipe's seed, steps and restarts.
rd_options_s params_replay_options(const params_s& params);

// ---- Host ------------------------------------------------------------------------------
// Reads the registry entry through the registry and descriptor suites; fields read before
// a failure stay changed. The settings are the entry's (each one missing or out of range its
// default), the seed among them; an entry without a sound pattern, or with a history that
// pattern cannot follow, leaves no pattern in the block. The first error of the three carried
// settings, or 0; an error when basic is null.
pi_suite_err params_read_registry(basic_suite_s* basic, params_s* params);
// Reads the record's scripting descriptor (keys in any order, 'ignS' absent reads false,
// settings absent their defaults, the pattern only when its seed and steps are there and it
// is sound, the history only with a pattern) and disposes of it. The host's close result,
// else the reading's own error (-19: a key it does not know, a setting of another type or
// out of range, a history that does not read or that the pattern cannot follow); 0 when
// there is nothing to read.
pi_err params_read_script(filter_record_s* record, params_s* params);
// Replaces the record's scripting descriptor with one holding the block ('ignS' only when
// true, every setting, the pattern keys and the history only when recorded, else the
// settings' seed when they have one) and asks for an optional dialog on playback.
void params_write_script(filter_record_s* record, const params_s* params);
// Registers the block, as the descriptor holds it but with 'ignS' always, as a persistent
// registry entry. Errors are dropped.
void params_write_registry(basic_suite_s* basic, const params_s* params);
