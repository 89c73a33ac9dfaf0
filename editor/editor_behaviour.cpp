// The host behaviours by name, for `vornix apply --host` and for the tests' messages.
#include <sstream>

#include "editor/editor.h"

// Translates between behaviour bits and their names through one constant table, which parsing,
// printing and the error message all walk up to its zero bit. A new behaviour needs a row before
// that terminator to be accepted or shown. The table is static, so the returned pointer stays
// valid for the whole run.
const editor_behaviour_s* editor_behaviours() {
  static const editor_behaviour_s table[] = {
      {EDITOR_HOST_NO_BIG_DOCUMENT, "no-big-document",
       "passes no big-document record: only the 16-bit rectangles"},
      {EDITOR_HOST_NO_DUMMY_CHANNELS, "no-dummy-channels",
       "adds no dummy planes: an RGB layer comes 3 bytes a pixel"},
      {EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS, "no-descriptor-parameters",
       "passes no descriptor parameters: nothing is replayed or recorded"},
      {EDITOR_HOST_NO_BASIC_SUITE, "no-basic-suite",
       "passes no basic suite: no registry, no descriptor suite"},
      {EDITOR_HOST_DESCRIPTOR_SUITE_V2, "descriptor-suite-v2",
       "serves the action descriptor suite at version 2 only"},
      {EDITOR_HOST_NARROW_DATA_SLOT, "narrow-data-slot", "keeps a data slot only 4 bytes wide"},
      {0, nullptr, nullptr},
  };
  return table;
}

// Names combine by OR: "no-big-document,narrow-data-slot" gives 1 | 32 = 33, and an empty text
// gives 0. *bits is written only when every name is known.
bool editor_behaviour_parse(const std::string& text, uint32_t* bits, std::string* error) {
  uint32_t result = 0;
  std::istringstream in(text);
  std::string name;
  while (std::getline(in, name, ',')) {
    if (name == "all") {
      result |= EDITOR_HOST_ALL;
      continue;
    }
    // Adds nothing and clears nothing, so bits from other names in the list stand.
    if (name == "none") continue;
    const editor_behaviour_s* b = editor_behaviours();
    while (b->bit && name != b->name) ++b;
    if (!b->bit) {
      if (error) {
        std::string names;
        for (const editor_behaviour_s* k = editor_behaviours(); k->bit; ++k)
          names += (names.empty() ? "" : ", ") + std::string(k->name);
        *error = "unknown host behaviour '" + name + "': the behaviours are " + names +
                 " (or all, none), separated by commas";
      }
      return false;
    }
    result |= b->bit;
  }
  *bits = result;
  return true;
}

// Names come out in table order, whatever order they were typed in: 34 is 2 + 32 and gives
// no-dummy-channels first.
std::string editor_behaviour_text(uint32_t bits) {
  std::string text;
  for (const editor_behaviour_s* b = editor_behaviours(); b->bit; ++b)
    if (bits & b->bit) text += (text.empty() ? "" : ",") + std::string(b->name);
  return text.empty() ? "full service" : text;
}
