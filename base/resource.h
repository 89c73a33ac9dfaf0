// The embedded resources: the text font, the icon font and the icon picture, stored as bare
// LZ4 blocks and handed out decompressed by name.
#pragma once
#include <cstdint>

// Fresh buffer (caller frees with free) of the named entry ("icon256", "tarnwickicons",
// "RobotoLight"), size in *size; unknown names give null and size 0.
unsigned char* resource_load(const char* name, uint32_t* size);
