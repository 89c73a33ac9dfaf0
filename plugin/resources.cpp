// The module's resource lookup: property list, terminology, about text, version strings.
#include "plugin/resources.h"

#include <cstring>

#include "base/vornix_version.h"
#include "plugin/plugin_export.h"

const char* about_text() {
  return "Vornix\n\nVersion " VORNIX_VERSION "\n\nReaction diffusion simulation plugin";
}

// The list is built on the first call and kept in a static, so the reference and the pointers
// handed out from it stay valid afterwards.
const std::vector<uint8_t>& version_bytes() {
  static const std::vector<uint8_t> bytes = [] {
    const char* pairs[][2] = {
        {"FileDescription", "Vornix"},
        {"FileVersion", VORNIX_VERSION},
        {"InternalName", "Vornix"},
        {"OriginalFilename", "Vornix"},
        {"ProductName", "Vornix simulation plugin"},
        {"ProductVersion", VORNIX_VERSION},
    };
    std::vector<uint8_t> out;
    // Names and values alternate, each copied with its terminating zero: "Vornix" takes 7 bytes.
    for (const auto& pair : pairs)
      for (const char* text : pair) out.insert(out.end(), text, text + std::strlen(text) + 1);
    // This lone zero is the empty name that ends the list; without it a reader would run past the
    // last value.
    out.push_back(0);
    return out;
  }();
  return bytes;
}

// Type and id must both match; otherwise the result is null with a size of 0. The caller borrows
// the bytes, and size may be null.
extern "C" PLUGIN_RESOURCE_EXPORT const uint8_t* vornix_resource(uint32_t type, int32_t id,
                                                                 uint32_t* size) {
  const std::vector<uint8_t>* bytes = nullptr;
  if (type == RES_TYPE_PIPL && id == RES_ID) bytes = &pipl_bytes();
  if (type == RES_TYPE_TERMINOLOGY && id == RES_ID) bytes = &terminology_bytes();
  if (type == RES_TYPE_VERSION && id == RES_VERSION_ID) bytes = &version_bytes();
  // The about text is a plain string, not a vector, so it returns early. Its size leaves out the
  // terminating zero.
  if (type == RES_TYPE_TEXT && id == RES_ID) {
    const char* text = about_text();
    if (size) *size = uint32_t(std::strlen(text));
    return reinterpret_cast<const uint8_t*>(text);
  }
  if (!bytes) {
    if (size) *size = 0;
    return nullptr;
  }
  if (size) *size = uint32_t(bytes->size());
  return bytes->data();
}
