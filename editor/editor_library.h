// editor_library: the operating system's side of loading a filter module. A module is a
// shared object on Linux and a DLL on Windows; its resources come from its exported lookup on
// Linux (a shared object has no resource section) and from its resource section on Windows.
#pragma once
#include <cstdint>
#include <string>

struct editor_library_s;

// Opens the module at path; null with one sentence in *error.
editor_library_s* editor_library_open(const std::string& path, std::string* error);
// Forgets the handle. Null does nothing.
void editor_library_close(editor_library_s* library);
// The exported function of that name, or null.
void* editor_library_symbol(editor_library_s* library, const char* name);
// The bytes of a resource (type as a four-character code, id) while the module stays loaded,
// or null with *size = 0.
const uint8_t* editor_library_resource(editor_library_s* library, uint32_t type, int32_t id,
                                       uint32_t* size);
// Whether the library can serve resources at all (a Linux module without the lookup cannot).
bool editor_library_has_resources(editor_library_s* library);
// The system's handle of the open library: dlopen's on Linux, the HMODULE on Windows.
void* editor_library_native(editor_library_s* library);

// The folder the running program lies in.
std::string editor_library_program_folder();
// Whether a file can be opened for reading.
bool editor_library_readable(const std::string& path);
