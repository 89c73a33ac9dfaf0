// The scripting terminology: one suite with the filter's event, its parameters (the three
// carried settings, the artist's settings, the accepted pattern's recipe and its history) and
// the disposition and colour mode enumerations, as the host's action recording shows them.
#include <string>
#include <vector>

#include "filterapi/res_bytes.h"
#include "plugin/params.h"
#include "plugin/resources.h"

namespace {

constexpr uint16_t TERM_FLAG_OPTIONAL = 0x8000;
constexpr uint16_t TERM_FLAG_ENUMERATED = 0x2000;

struct term_param_s {
  std::string name;
  uint32_t key;
  uint32_t type;
  std::string description;
  uint16_t flags;
};

// The settings' own help line, which ends with the range and the default, so an action and a
// script show the same words as the command line.
std::string setting_description(const char* setting) {
  for (const settings_option_s& option : settings_options())
    if (option.key == std::string(setting)) return option.help.substr(0, 255);
  return "";
}

// What type the terminology gives a value: numbers are doubles whatever their unit, text is
// text, the colour mode its enumeration.
uint32_t term_type(const params_setting_key_s& k) {
  if (k.type == PI_TYPE_UNIT_FLOAT) return PI_TYPE_FLOAT;
  if (k.type == PI_TYPE_ENUMERATED) return k.unit;
  return k.type;
}

void write_enumeration(res_writer_s* w, uint32_t id, const params_disposition_s* table, int count) {
  w->code(id);
  w->u16(uint16_t(count));
  for (int i = 0; i < count; ++i) {
    w->pstring(table[i].name);
    w->code(table[i].enumerator);
    w->pstring(table[i].description);
  }
}

std::vector<uint8_t> terminology_build() {
  res_writer_s w;
  w.u16(1);
  w.u8(1);  // format version 1.0
  w.u8(0);
  w.u16(0);  // language
  w.u16(0);  // script
  w.u16(1);  // suites

  w.pstring("brindlow");
  w.pstring("brindlow plug-ins");
  w.code(VORNIX_SUITE_ID);
  w.u16(1);  // level
  w.u16(1);  // version
  w.u16(1);  // events

  w.pstring("Vornix");
  w.pstring("Reaction diffusion simulation");
  w.code(VORNIX_SUITE_ID);  // class
  w.code(VORNIX_SUITE_ID);  // id
  w.code(pi_code("null"));  // reply
  w.pstring("");
  w.u16(0x0000);
  w.code(pi_code("#ImR"));  // direct parameter: an image reference
  w.pstring("");
  w.u16(0xB000);

  std::vector<term_param_s> params = {
      {"amount", PARAMS_KEY_AMOUNT, pi_code("doub"), "dissolve amount", 0x0000},
      {"disposition", PARAMS_KEY_DISPOSITION, PARAMS_TYPE_DISPOSITION, "dissolve disposition",
       0x2000},
      {"ignore selection", PARAMS_KEY_IGNORE_SELECTION, pi_code("bool"), "filter entire image",
       0x0000},
  };
  // The recipe keys are integers, and optional: a descriptor without them replays the line
  // drawing.
  for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i) {
    const params_pattern_key_s& k = params_pattern_keys()[i];
    params.push_back({k.name, k.key, PI_TYPE_INTEGER, k.description, TERM_FLAG_OPTIONAL});
  }
  // Each setting optional: one left out is its default.
  for (const params_setting_key_s& k : params_setting_keys()) {
    const uint16_t flags =
        TERM_FLAG_OPTIONAL | (k.type == PI_TYPE_ENUMERATED ? TERM_FLAG_ENUMERATED : 0);
    params.push_back({k.name, k.key, term_type(k), setting_description(k.setting), flags});
  }
  params.push_back({"shape history", PARAMS_KEY_HISTORY, PI_TYPE_TEXT,
                    "how the pattern's shape changed while it grew", TERM_FLAG_OPTIONAL});
  w.u16(uint16_t(params.size()));
  for (const auto& p : params) {
    w.pstring(p.name.c_str());
    w.code(p.key);
    w.code(p.type);
    w.pstring(p.description.c_str());
    w.u16(p.flags);
  }

  w.u16(0);  // classes
  w.u16(0);  // comparison operators
  w.u16(2);  // enumerations
  write_enumeration(&w, PARAMS_TYPE_DISPOSITION, params_dispositions(), 4);
  write_enumeration(&w, PARAMS_TYPE_COLOURS, params_colour_modes(), PARAMS_COLOUR_MODES);
  return w.bytes;
}

}  // namespace

const std::vector<uint8_t>& terminology_bytes() {
  static const std::vector<uint8_t> bytes = terminology_build();
  return bytes;
}
