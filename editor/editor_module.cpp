// Loading a filter module: the shared object, its resource lookup, its property list (which
// must name a filter for the editor's modes and its entry point) and its terminology.
#include "editor/editor_module.h"

#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "editor/editor_library.h"
#include "filterapi/pi_resources.h"
#include "filterapi/res_bytes.h"

namespace {

// Returning false lets a parser report and stop in one statement. With a null error the text is
// dropped and the result is the same.
bool fail(std::string* error, const std::string& text) {
  if (error) *error = text;
  return false;
}

// One property's data, read with its own bounds.
void pipl_property(uint32_t key, const uint8_t* data, size_t length, editor_pipl_s* pipl,
                   bool* ok) {
  // The reader spans just this property's bytes, so a string without an end or a short field is
  // caught here instead of running into the next property.
  res_reader_s r(data, length);
  if (key == pi_code("kind")) {
    pipl->kind = r.code();
  } else if (key == pi_code("name")) {
    pipl->name = r.pstring();
  } else if (key == pi_code("catg")) {
    pipl->category = r.pstring();
  } else if (key == pi_code("vers")) {
    pipl->version = int32_t(r.u32());
  } else if (key == pi_code("cmpt")) {
    pipl->component_version = int32_t(r.u32());
    pipl->component_name = r.cstring(length);
  } else if (key == pi_code("8664")) {
    pipl->entry = r.cstring(length);
  } else if (key == pi_code("mode")) {
    pipl->mode[0] = r.u8();
    pipl->mode[1] = r.u8();
  } else if (key == pi_code("enbl")) {
    pipl->enable = r.cstring(length);
  } else if (key == pi_code("hstm")) {
    pipl->terminology_version = int32_t(r.u32());
    pipl->terminology_class = r.code();
    pipl->terminology_event = r.code();
    pipl->terminology_id = int16_t(r.u16());
    pipl->unique_string = r.cstring(length);
    // True only if the reads above succeeded, so a cut property does not count as terminology.
    pipl->has_terminology = r.ok;
  } else if (key == pi_code("ms32")) {
    pipl->max_height = int32_t(r.u32());
    pipl->max_width = int32_t(r.u32());
  } else if (key == pi_code("flly")) {
    for (uint8_t& b : pipl->layer_support) b = r.u8();
  } else if (key == pi_code("fici")) {
    // A second 'fici' replaces the first instead of adding to it. Cases are four bytes each and a
    // shorter tail is ignored: a length of 10 gives two cases and leaves 2 bytes unread.
    pipl->filter_cases.clear();
    while (r.ok && r.at + 4 <= length) {
      std::vector<uint8_t> c(4);
      for (uint8_t& b : c) b = r.u8();
      pipl->filter_cases.push_back(c);
    }
  }
  // A key that matches no branch reads nothing and so passes; the caller still lists it in keys.
  if (!r.ok) *ok = false;
}

}  // namespace

// Starts from a blank pipl, so nothing from an earlier parse survives. After a failure it holds
// whatever was read up to that point, so use it only when the result is true.
bool editor_pipl_parse(const uint8_t* bytes, size_t size, editor_pipl_s* pipl, std::string* error) {
  *pipl = editor_pipl_s{};
  res_reader_s r(bytes, size);
  uint16_t marker = r.u16();
  uint32_t version = r.u32();
  uint32_t count = r.u32();
  if (!r.ok || marker != 1 || version != 0)
    return fail(error, "its property list has an unknown layout");
  for (uint32_t i = 0; i < count; ++i) {
    r.code();  // vendor
    uint32_t key = r.code();
    r.u32();  // property id
    uint32_t length = r.u32();
    // The length comes from the module, so it is checked against the remaining bytes before a
    // pointer to the data is handed on.
    if (!r.ok || !r.has(length)) return fail(error, "its property list is cut short");
    bool ok = true;
    pipl_property(key, bytes + r.at, length, pipl, &ok);
    if (!ok) return fail(error, "its property '" + res_code_text(key) + "' is malformed");
    pipl->keys.push_back(key);
    // Moves by the stated length, however much of it pipl_property read, which keeps the next
    // property's header in step.
    r.skip(length);
  }
  return true;
}

// The order of the reads is the layout itself, so none can be moved or dropped. Running out of
// bytes is mostly judged once, after the last read.
bool editor_terminology_parse(const uint8_t* bytes, size_t size, editor_terminology_s* t,
                              std::string* error) {
  *t = editor_terminology_s{};
  res_reader_s r(bytes, size);
  if (r.u16() != 1) return fail(error, "the terminology has an unknown layout");
  t->major = r.u8();
  t->minor = r.u8();
  t->language = r.u16();
  t->script = r.u16();
  if (r.u16() != 1) return fail(error, "the terminology does not hold exactly one suite");
  t->suite_name = r.pstring();
  t->suite_description = r.pstring();
  t->suite_id = r.code();
  t->suite_level = r.u16();
  t->suite_version = r.u16();
  if (r.u16() != 1) return fail(error, "the terminology does not hold exactly one event");
  t->event_name = r.pstring();
  t->event_description = r.pstring();
  t->event_class = r.code();
  t->event_id = r.code();
  t->reply_type = r.code();
  t->reply_description = r.pstring();
  t->reply_flags = r.u16();
  t->direct_type = r.code();
  t->direct_description = r.pstring();
  t->direct_flags = r.u16();
  uint16_t params = r.u16();
  // Testing r.ok ends the loop at the first failed read; otherwise a damaged count could add up to
  // 65535 empty entries.
  for (uint16_t i = 0; i < params && r.ok; ++i) {
    editor_term_param_s p;
    p.name = r.pstring();
    p.key = r.code();
    p.type = r.code();
    p.description = r.pstring();
    p.flags = r.u16();
    t->params.push_back(p);
  }
  t->classes = r.u16();
  t->comparisons = r.u16();
  uint16_t enumerations = r.u16();
  for (uint16_t n = 0; n < enumerations && r.ok; ++n) {
    editor_term_enumeration_s enumeration;
    enumeration.id = r.code();
    uint16_t count = r.u16();
    for (uint16_t i = 0; i < count && r.ok; ++i) {
      editor_term_enumerator_s e;
      e.name = r.pstring();
      e.code = r.code();
      e.description = r.pstring();
      enumeration.enumerators.push_back(e);
    }
    t->enumerations.push_back(enumeration);
  }
  if (!r.ok) return fail(error, "the terminology is cut short");
  // An exact end is required, so a count that is too small shows up as leftover bytes.
  if (r.at != size) return fail(error, "the terminology has bytes after its end");
  return true;
}

// The messages are predicates without a subject, because editor_module_load puts the path in front
// of them.
bool editor_pipl_accept(const editor_pipl_s& pipl, std::string* error) {
  if (pipl.kind != PIPL_KIND_FILTER)
    return fail(error, "is not a filter module: its kind is '" + res_code_text(pipl.kind) +
                           "', not '8BFM'");
  // One served mode is enough here; whether the open document's mode is offered is a separate
  // question (editor_mode_offered).
  bool served = false;
  for (int16_t mode : {PI_MODE_GRAYSCALE, PI_MODE_RGB, PI_MODE_GRAY16, PI_MODE_RGB48})
    served = served || editor_pipl_has_mode(pipl, mode);
  if (!served)
    return fail(error,
                "is a filter for none of the modes this editor serves (Gray, RGB, Gray16, RGB48)");
  if (pipl.entry.empty()) return fail(error, "names no entry point in its property list");
  return true;
}

// On success the caller owns the module and ends it with editor_module_free or
// editor_module_free_checked. On failure nothing stays loaded.
editor_module_s* editor_module_load(const std::string& path, std::string* error) {
  editor_library_s* library = editor_library_open(path, error);
  if (!library) return nullptr;
  // Each refusal after the library is open must go through here, or the library would stay open.
  auto refuse = [&](const std::string& why) -> editor_module_s* {
    editor_library_close(library);
    fail(error, path + " " + why);
    return nullptr;
  };

  // On Windows this already looks for the property list, so a DLL without one is refused here.
  if (!editor_library_has_resources(library))
    return refuse("is not a filter module: it has no resource lookup");
  uint32_t size = 0;
  const uint8_t* bytes = editor_library_resource(library, RES_TYPE_PIPL, RES_ID, &size);
  if (!bytes) return refuse("is not a filter module: it has no property list");
  editor_pipl_s pipl;
  std::string why;
  if (!editor_pipl_parse(bytes, size, &pipl, &why)) return refuse("is not a usable module: " + why);
  if (!editor_pipl_accept(pipl, &why)) return refuse(why);
  // The name is the module's own, from its '8664' property; editor_pipl_accept has already refused
  // an empty one.
  auto entry = reinterpret_cast<pi_entry_fn>(editor_library_symbol(library, pipl.entry.c_str()));
  if (!entry) return refuse("does not export its entry point " + pipl.entry);

  // From here the module owns the library.
  return new editor_module_s{path, library, entry, pipl};
}

// The entry point and any resource bytes obtained from the module must not be used after this.
void editor_module_free(editor_module_s* module) {
  if (!module) return;
  editor_library_close(module->library);
  delete module;
}

// The first byte is the high one: 0x12 and 0x34 make 0x1234. The field has 16 bits, so a mode
// outside 0 to 15 is answered false before a bit is asked for.
bool editor_pipl_has_mode(const editor_pipl_s& pipl, int16_t mode) {
  if (mode < 0 || mode > 15) return false;
  const uint16_t bits = uint16_t(pipl.mode[0] << 8 | pipl.mode[1]);
  return (bits & pipl_mode_bit(mode)) != 0;
}

// Null is not returned early as in editor_module_free: the check runs with a null library and its
// answer is still handed back.
editor_unload_s editor_module_free_checked(editor_module_s* module,
                                           const editor_thread_snapshot_s* before) {
  editor_unload_s unload = editor_thread_check_close(module ? module->library : nullptr, before);
  delete module;
  return unload;
}

// The bytes belong to the library and last only while the module stays loaded. The module must not
// be null.
const uint8_t* editor_module_resource(const editor_module_s* module, uint32_t type, int32_t id,
                                      uint32_t* size) {
  return editor_library_resource(module->library, type, id, size);
}

// In order of preference. The list is never empty, which editor_module_default_path relies on when
// it takes the first place.
std::vector<std::string> editor_module_default_places() {
  std::string folder = editor_library_program_folder();
  return {folder + "/Vornix.8bf", folder + "/../Vornix.8bf", folder + "/../lib/vornix/Vornix.8bf"};
}

std::string editor_module_default_path() {
  std::string named;
  // A path named by the variable is returned without a look at the file, so a wrong one fails at
  // loading instead of quietly giving way to another module. An empty value counts as unset.
  if (utf8_env("VORNIX_MODULE", &named) && !named.empty()) return named;
  const std::vector<std::string> places = editor_module_default_places();
  for (const std::string& candidate : places)
    if (editor_library_readable(candidate)) return candidate;
  // With no readable candidate the first place is still returned, so the loading error names a
  // concrete path.
  return places.front();
}
