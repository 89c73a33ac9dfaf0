// The scripting terminology: one suite with the filter's event, its parameters (the three
// settings and the accepted pattern's recipe) and the disposition enumeration, as the host's
// action recording shows them.
#include <vector>

#include "filterapi/res_bytes.h"
#include "plugin/params.h"
#include "plugin/resources.h"

namespace {

constexpr uint16_t TERM_FLAG_OPTIONAL = 0x8000;

struct term_param_s {
  const char* name;
  uint32_t key;
  uint32_t type;
  const char* description;
  uint16_t flags;
};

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
  w.u16(uint16_t(params.size()));
  for (const auto& p : params) {
    w.pstring(p.name);
    w.code(p.key);
    w.code(p.type);
    w.pstring(p.description);
    w.u16(p.flags);
  }

  w.u16(0);  // classes
  w.u16(0);  // comparison operators
  w.u16(1);  // enumerations
  w.code(PARAMS_TYPE_DISPOSITION);
  w.u16(4);
  for (int d = 0; d < 4; ++d) {
    const params_disposition_s& e = params_dispositions()[d];
    w.pstring(e.name);
    w.code(e.enumerator);
    w.pstring(e.description);
  }
  return w.bytes;
}

}  // namespace

const std::vector<uint8_t>& terminology_bytes() {
  static const std::vector<uint8_t> bytes = terminology_build();
  return bytes;
}
