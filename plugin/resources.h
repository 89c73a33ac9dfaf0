// The resources that travel with the module: the property list that tells a host what the
// filter is, the scripting terminology, the about text and the version strings. A host finds
// them through the exported lookup vornix_resource, since a Linux shared object has no
// resource section.
#pragma once
#include <cstdint>
#include <vector>

#include "filterapi/pi_resources.h"

// ---- Bytes -----------------------------------------------------------------------------
const std::vector<uint8_t>& pipl_bytes();
const std::vector<uint8_t>& terminology_bytes();
// "Vornix\n\nVersion …\n\nReaction diffusion simulation plugin", zero-terminated.
const char* about_text();
// Pairs of zero-terminated strings (name, value), ended by an empty name.
const std::vector<uint8_t>& version_bytes();
