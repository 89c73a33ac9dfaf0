// Loading a module on Windows: LoadLibraryEx, and the resources in the module's resource
// section, where hosts find them: the property list as type "PIPL", the terminology as
// "AETE", the about text as "STR" (a resource compiler stores type names upper-cased, without
// the padding space), and the version strings from the VERSIONINFO resource, handed out in the
// same name/value layout the Linux lookup uses so callers see one format. Names are UTF-8 and
// go to the system wide (file_name_system), so a module may lie in a folder of any name.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <windows.h>

#include "base/file_name.h"
#include "base/utf8.h"
#include "editor/editor_library.h"
#include "filterapi/pi_resources.h"

struct editor_library_s {
  HMODULE handle;
  std::string path;
  std::map<std::pair<uint32_t, int32_t>, std::vector<uint8_t>> built;  // version strings
};

namespace {

std::string last_error_text() {
  DWORD code = GetLastError();
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = text ? utf8_narrow(text) : "error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.'))
    out.pop_back();
  // Some texts leave a place for a file name ("Bad EXE format for %1"); ours comes before.
  for (size_t at; (at = out.find("%1")) != std::string::npos;) out.replace(at, 2, "the file");
  return out;
}

// "PiPL" → "PIPL", "STR " → "STR".
std::string resource_type_name(uint32_t type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((type >> shift) & 0xFF);
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    name += c;
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

std::vector<uint8_t> version_strings(const std::string& path) {
  std::vector<uint8_t> out;
  DWORD ignored = 0;
  std::wstring wide = file_name_system(path);
  DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &ignored);
  if (size == 0) return out;
  std::vector<uint8_t> block(size);
  if (!GetFileVersionInfoW(wide.c_str(), 0, size, block.data())) return out;
  for (const char* name : {"FileDescription", "FileVersion", "InternalName", "OriginalFilename",
                           "ProductName", "ProductVersion"}) {
    std::string query = std::string("\\StringFileInfo\\040904b0\\") + name;
    char* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) ||
        !value)
      continue;
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    out.insert(out.end(), value, value + std::strlen(value) + 1);
  }
  if (!out.empty()) out.push_back(0);
  return out;
}

}  // namespace

editor_library_s* editor_library_open(const std::string& path, std::string* error) {
  if (!editor_library_readable(path)) {
    if (error) *error = "cannot read the filter module " + path + ": " + last_error_text();
    return nullptr;
  }
  // As editors do: the module's folder joins the search for what the module itself needs.
  HMODULE handle =
      LoadLibraryExW(file_name_system(path).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!handle) {
    if (error) *error = "cannot load the filter module " + path + ": " + last_error_text();
    return nullptr;
  }
  return new editor_library_s{handle, path, {}};
}

// Unloaded, as editors unload a module after every run.
void editor_library_close(editor_library_s* library) {
  if (!library) return;
  FreeLibrary(library->handle);
  delete library;
}

void* editor_library_symbol(editor_library_s* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(library->handle, name));
}

void* editor_library_native(editor_library_s* library) { return library->handle; }

bool editor_library_has_resources(editor_library_s* library) {
  return FindResourceA(library->handle, MAKEINTRESOURCEA(RES_ID), "PIPL") != nullptr;
}

const uint8_t* editor_library_resource(editor_library_s* library, uint32_t type, int32_t id,
                                       uint32_t* size) {
  *size = 0;
  if (type == RES_TYPE_VERSION) {
    auto [at, made] = library->built.try_emplace({type, id});
    if (made && id == RES_VERSION_ID) at->second = version_strings(library->path);
    *size = uint32_t(at->second.size());
    return at->second.empty() ? nullptr : at->second.data();
  }
  std::string name = resource_type_name(type);
  HRSRC found = FindResourceA(library->handle, MAKEINTRESOURCEA(id), name.c_str());
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(library->handle, found);
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) return nullptr;
  *size = SizeofResource(library->handle, found);
  return static_cast<const uint8_t*>(bytes);
}

std::string editor_library_program_folder() {
  // The longest name the system has, not MAX_PATH: the program may lie deep in a folder.
  std::vector<wchar_t> buffer(32768);
  DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  if (n == 0 || n >= buffer.size()) return ".";
  std::string path = utf8_narrow(std::wstring_view(buffer.data(), n));
  // A long name comes back with the prefix; the program's own names go without it.
  if (path.rfind("\\\\?\\UNC\\", 0) == 0)
    path = "\\\\" + path.substr(8);
  else if (path.rfind("\\\\?\\", 0) == 0)
    path = path.substr(4);
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool editor_library_readable(const std::string& path) {
  HANDLE file = CreateFileW(file_name_system(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}
