// What a module hands a host besides its entry point: the identities of its resources, the
// byte layouts of the property list and the terminology, and the exported lookup that serves
// them, since a Linux shared object has no resource section. The module writes these bytes,
// the editor reads them back.
#pragma once
#include <cstdint>

#include "filterapi/pi_types.h"

// ---- Identities ------------------------------------------------------------------------
constexpr int32_t RES_ID = 16000;      // property list, terminology, about text
constexpr int32_t RES_VERSION_ID = 1;  // version strings
constexpr uint32_t RES_TYPE_PIPL = pi_code("PiPL");
constexpr uint32_t RES_TYPE_TERMINOLOGY = pi_code("aete");
constexpr uint32_t RES_TYPE_TEXT = pi_code("STR ");
constexpr uint32_t RES_TYPE_VERSION = pi_code("vers");

constexpr uint32_t VORNIX_SUITE_ID = pi_code("vxrd");  // scripting class and event
// Names the terminology and keys the registry entry of the parameters.
constexpr const char* VORNIX_UNIQUE_STRING = "3f2a7c10-5b8e-4d21-9a6f-0c4e8b7d1a52";
constexpr const char* VORNIX_ENTRY_NAME = "PluginMain";

// ---- Property list layout --------------------------------------------------------------
// All values little-endian, four-character codes as 32-bit values:
//   u16 1 (resource marker), i32 version 0, i32 property count, then per property
//   code vendor, code key, i32 id, i32 data length (a multiple of 4), data zero-padded to 4.
// Property data: kind code; name and catg Pascal strings; vers i32; cmpt i32 version and a
// C string; 8664 C string (the entry point's name); mode two flag bytes (the first byte's
// bits from the top: bitmap, grayscale, indexed, RGB, CMYK, HSL, HSB, multichannel; the
// second's: duotone, Lab, then the 16- and 32-bit modes); enbl C string; hstm i32 version,
// code class, code event, i16 terminology id, C string unique string; ms32 i32 vertical and
// horizontal maximum; flly four bytes; fici seven cases of four bytes (input handling,
// output handling, two flag bytes).
constexpr uint32_t PIPL_VENDOR = pi_code("8BIM");
constexpr uint32_t PIPL_KIND_FILTER = pi_code("8BFM");
constexpr uint8_t PIPL_MODE_RGB = 0x10;  // in the first mode byte
// Mode n (the record's imageMode) is bit 0x8000 >> n of the two mode bytes read high byte first.
constexpr uint16_t pipl_mode_bit(int16_t mode) { return uint16_t(0x8000u >> mode); }
// A 'fici' case's first flag byte: the filter masks its result itself, so the host does not.
constexpr uint8_t PIPL_CASE_WRITES_OUTSIDE_SELECTION = 0x08;
constexpr uint8_t PIPL_CASE_CANNOT_FILTER = 0;  // input handling of a case the filter refuses

// ---- Terminology layout ----------------------------------------------------------------
// u16 1, then u8 major and minor version, u16 language, u16 script, u16 suite count; a suite:
// name, description, code id, u16 level, u16 version, u16 event count; an event: name,
// description, code class, code id, reply (code type, description, u16 flags), direct
// parameter (the same three), u16 parameter count, each parameter name, code key, code
// type, description, u16 flags; then u16 class count, u16 comparison count, u16
// enumeration count, each enumeration code id, u16 count, each enumerator name, code,
// description. Strings are Pascal strings; 16-bit values little-endian; no padding.

// Exported with C linkage: the bytes of a resource (valid while the module is loaded) and
// their count, or null with *size = 0 for an unknown type or id.
extern "C" const uint8_t* vornix_resource(uint32_t type, int32_t id, uint32_t* size);
