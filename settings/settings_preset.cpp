// Presets by name or by file: the rules a name follows, the user's folder, reading, the safe
// writing of a preset file and the list of what there is.
#include "settings/settings_preset.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/file_name.h"
#include "base/file_replace.h"
#include "base/utf8.h"

#include "settings/settings_internal.h"

// A preset file is a few hundred bytes; this bounds what reading a wrong name can take in.
static constexpr size_t PRESET_MAX_BYTES = 1 << 20;
// user_file appends this and settings_preset_list strips it. The comparison is by exact bytes, so
// "a.JSON" without a separator counts as a name, not a file.
static constexpr const char* PRESET_SUFFIX = ".json";

namespace {

// Returns false so a caller can report and leave in one statement. A null why is accepted, for
// callers that only want the verdict.
bool fail(std::string* why, const std::string& message) {
  if (why) *why = message;
  return false;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// The size test must come first: the sizes are unsigned, and the subtraction would wrap for a text
// shorter than the end.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Changes ASCII letters only, whatever the locale; the bytes of longer UTF-8 characters lie
// outside a to z and stay as they are.
std::string upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// Windows opens these devices whatever the folder and the extension ("NUL.json" too).
bool device_name(const std::string& name) {
  // Only what precedes the first dot counts: "nul.tar.gz" gives "NUL". Without a dot, find returns
  // npos and substr keeps the whole name.
  std::string stem = upper(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* const DEVICES[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : DEVICES)
    if (stem == device) return true;
  // "com1" matches as "COM1", while "COM" and "COM10" fail the length test and remain usable
  // names.
  return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

// Windows' stat finds nothing at "folder\": a folder is looked for without the separators
// that end its name (a drive's or the system's root keeps its own).
bool is_folder(std::string path) {
#ifdef _WIN32
  const char* const separators = "/\\";
#else
  const char* const separators = "/";
#endif
  // "presets//" becomes "presets", but "/" stops at the size test and "C:\" at the drive test,
  // since without its separator either would mean something else.
  while (path.size() > 1 &&
         std::string_view(separators).find(path.back()) != std::string_view::npos &&
         !(path.size() == 3 && path[1] == ':'))
    path.pop_back();
  struct stat st;
  return file_stat(path, &st) == 0 && (st.st_mode & S_IFMT) == S_IFDIR;
}

bool read_text(const std::string& path, std::string* text, std::string* why) {
  const std::string failed = "cannot read the preset " + quoted(path) + ": ";
  if (is_folder(path)) return fail(why, failed + "it is a folder");
  FILE* file = file_open(path, "rb");
  if (!file) return fail(why, failed + std::strerror(errno));
  std::string data;
  char buffer[16384];
  size_t n = 0;
  // Reading goes on while the size is at most the limit, so a file of exactly 1 MiB passes and a
  // larger one is noticed after at most one buffer too many.
  while (data.size() <= PRESET_MAX_BYTES && (n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
    data.append(buffer, n);
  const bool broken = std::ferror(file) != 0;
  // Kept before fclose, which may change errno.
  const int err = errno;
  std::fclose(file);
  if (broken) return fail(why, failed + std::strerror(err));
  if (data.size() > PRESET_MAX_BYTES)
    return fail(why, failed + "it is larger than a preset can be (1 MiB)");
  *text = std::move(data);
  return true;
}

bool load_file(const std::string& path, settings_s* settings, std::string* why) {
  std::string text, wrong;
  if (!read_text(path, &text, why)) return false;
  if (!settings_from_json(text, settings, &wrong))
    return fail(why, "the preset " + quoted(path) + " cannot be used: " + wrong);
  return true;
}

// The match is exact, case included. The pointer leads into the static table behind
// settings_shipped(), so it stays valid and isn't the caller's to free.
const settings_shipped_s* shipped_find(const std::string& name) {
  for (const settings_shipped_s& preset : settings_shipped())
    if (name == preset.name) return &preset;
  return nullptr;
}

// Expects a name that has passed settings_preset_name_check. Loading and listing both build paths
// here, so a listed path is the one a load by name opens.
std::string user_file(const std::string& folder, const std::string& name) {
#ifdef _WIN32
  return folder + "\\" + name + PRESET_SUFFIX;
#else
  return folder + "/" + name + PRESET_SUFFIX;
#endif
}

std::string save_failure(const file_replace_status_s& status) {
  switch (status.fault) {
    case FILE_REPLACE_IS_FOLDER: return "it is a folder";
    case FILE_REPLACE_NO_FOLDER: return "its folder does not exist";
    case FILE_REPLACE_CREATE:
      return std::string("no file can be made in its folder (") + std::strerror(status.error) + ")";
    case FILE_REPLACE_DEVICE:
    case FILE_REPLACE_SOCKET:
    case FILE_REPLACE_TERMINAL:
    case FILE_REPLACE_OPEN: return "it is not a regular file";
    // An error of 0 would make strerror describe success, so EIO stands in for it.
    default: return std::strerror(status.error ? status.error : EIO);
  }
}

// One write may take only part of the data, so the loop goes on from done; a call interrupted by a
// signal is repeated. On false, errno still tells the caller why.
bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    auto n = write(fd, data.data() + done, static_cast<unsigned>(data.size() - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The char8_t string tells the path its bytes are UTF-8; a plain std::string would be read in the
// system's code page on Windows.
std::filesystem::path system_path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

// Judges the text alone and never looks at the disk: "zebra" is a name, "zebra.json" and "./zebra"
// are files.
bool settings_preset_is_file(const std::string& text) {
  return text.find_first_of("/\\") != std::string::npos || ends_with(text, PRESET_SUFFIX);
}

bool settings_preset_name_check(const std::string& name, std::string* why) {
  const std::string refused = "the preset name " + quoted(name) + " ";
  // Tested first because front() and back() below need at least one character.
  if (name.empty()) return fail(why, "a preset name cannot be empty");
  // As unsigned char, the bytes of non-ASCII characters are 0x80 or more; as a signed char they
  // would be negative and taken for control characters.
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) return fail(why, refused + "holds a control character");
    if (c == '/' || c == '\\')
      return fail(why, refused + "holds a path separator: a name is a plain name, a file a path");
    // strchr would also find the string's terminating zero, but a zero byte has already been
    // refused as a control character.
    if (std::strchr("<>:\"|?*", c))
      return fail(why, refused + "holds " + quoted(std::string(1, char(c))) +
                           ", which file names cannot hold on Windows");
  }
  if (name.find("..") != std::string::npos) return fail(why, refused + "holds \"..\"");
  if (name.front() == ' ' || name.back() == ' ' || name.back() == '.')
    return fail(why, refused + "begins or ends with a space, or ends with a dot");
  if (device_name(name)) return fail(why, refused + "is a Windows device's name");
  return true;
}

// Only works out the path and creates nothing. On false, *folder is left as it was.
bool settings_preset_folder(std::string* folder) {
  std::string base;
#ifdef _WIN32
  if (!utf8_env("APPDATA", &base) || base.empty()) return false;
  *folder = base + "\\Vornix\\presets";
#else
  // A relative XDG_CONFIG_HOME is to be ignored, as the base directory rules say.
  if (utf8_env("XDG_CONFIG_HOME", &base) && !base.empty() && base[0] == '/') {
    *folder = base + "/vornix/presets";
    return true;
  }
  // Reached when XDG_CONFIG_HOME is unset, empty or relative.
  if (!utf8_env("HOME", &base) || base.empty()) return false;
  *folder = base + "/.config/vornix/presets";
#endif
  return true;
}

bool settings_preset_load(const std::string& text, settings_s* settings, std::string* why) {
  if (settings_preset_is_file(text)) return load_file(text, settings, why);
  // The check comes before the name is joined to the folder, so the path built below stays
  // directly inside it.
  if (!settings_preset_name_check(text, why)) return false;
  std::string folder;
  // Having no folder isn't an error here: the shipped presets can still be found.
  const bool has_folder = settings_preset_folder(&folder);
  if (has_folder) {
    const std::string path = user_file(folder, text);
    struct stat st;
    // Whatever exists at the path decides the outcome. A broken user's preset is reported as such,
    // and the shipped one of that name isn't tried.
    if (file_stat(path, &st) == 0) return load_file(path, settings, why);
    // A file there that cannot be seen must not give way to a shipped one in silence.
    const int err = errno;
    // These two codes mean nothing is there, and the search goes on to the shipped presets.
    // Another code, such as EACCES for a folder that may not be searched, ends it.
    if (err != ENOENT && err != ENOTDIR)
      return fail(why, "cannot read the preset " + quoted(path) + ": " + std::strerror(err));
  }
  if (const settings_shipped_s* preset = shipped_find(text)) {
    std::string wrong;
    if (!settings_from_json(preset->json, settings, &wrong))
      return fail(why, "the shipped preset " + quoted(text) + " cannot be used: " + wrong);
    return true;
  }
  return fail(why, "no preset is named " + quoted(text) + ": it is not one of the shipped ones" +
                       (has_folder ? " and not in " + folder : "") +
                       " ('--list-presets' lists them)");
}

bool settings_preset_save(const settings_s& settings, const std::string& path, std::string* why) {
  std::string wrong;
  // Done before the path is touched, so refused settings leave an existing preset as it was.
  if (!settings_check(settings, &wrong)) return fail(why, "cannot save the preset: " + wrong);
  const std::string failed = "cannot save the preset to " + quoted(path) + ": ";
  // file_replace writes into a pipe or a character device in place; a preset goes only into
  // a file of its own.
  struct stat st;
  // A failed stat isn't an error at this point, since a new name has nothing to stat;
  // file_replace_plan then reports on the path.
  if (file_stat(path, &st) == 0 && (st.st_mode & S_IFMT) != S_IFREG)
    return fail(why, failed + ((st.st_mode & S_IFMT) == S_IFDIR ? "it is a folder"
                                                                : "it is not a regular file"));
  file_replace_plan_s plan;
  file_replace_status_s status;
  if (!file_replace_plan(path, &plan, &status)) return fail(why, failed + save_failure(status));
  if (plan.in_place) return fail(why, failed + "it is not a regular file");
  file_replace_s* replace = file_replace_begin(path, &status);
  if (!replace) return fail(why, failed + save_failure(status));
  // Asked again after the plan, because what stands at the path can change between the two calls.
  // The replacement has begun by now, so leaving must go through file_replace_abort.
  if (replace->in_place) {
    file_replace_abort(replace);
    return fail(why, failed + "it is not a regular file");
  }
  if (!write_all(replace->fd, settings_to_json(settings))) {
    // Saved first, as the abort may overwrite errno before the message is made.
    const int err = errno;
    file_replace_abort(replace);
    return fail(why, failed + std::strerror(err));
  }
  if (!file_replace_commit(replace, &status)) return fail(why, failed + save_failure(status));
  return true;
}

bool settings_preset_list(std::vector<settings_preset_s>* presets, std::string* why) {
  presets->clear();
  for (const settings_shipped_s& preset : settings_shipped())
    presets->push_back({preset.name, "", preset.description, false});
  std::string folder;
  if (!settings_preset_folder(&folder)) return true;
  std::error_code ec;
  const std::filesystem::path dir = system_path(folder);
  if (!std::filesystem::exists(dir, ec)) return true;
  std::vector<settings_preset_s> own;
  // If the folder can't be opened, ec is set and the loop never runs; the failure is reported at
  // the end.
  std::filesystem::directory_iterator it(dir, ec), end;
  // increment(ec) reports an error in ec where ++ would throw, and the loop condition then ends
  // the walk.
  for (; !ec && it != end; it.increment(ec)) {
    // An error from this query doesn't stop the walk: the increment runs before the condition and
    // sets ec anew.
    if (!it->is_regular_file(ec)) continue;
    std::string file;
    try {
      const std::u8string name = it->path().filename().u8string();
      file.assign(name.begin(), name.end());
    } catch (const std::exception&) {
      continue;  // a Windows name no UTF-8 can spell cannot be asked for by name either
    }
    if (!ends_with(file, PRESET_SUFFIX)) continue;
    const std::string name = file.substr(0, file.size() - std::strlen(PRESET_SUFFIX));
    // Lists only what settings_preset_load can find by name. "a.json.json" strips to "a.json",
    // which would be read as a path, and ".json" strips to an empty name; both are skipped.
    if (settings_preset_is_file(name) || !settings_preset_name_check(name, nullptr)) continue;
    own.push_back({name, user_file(folder, name), "", false});
  }
  // Directory order is unspecified, so sorting keeps the list stable. It goes by bytes, with ASCII
  // capitals before small letters.
  std::sort(own.begin(), own.end(),
            [](const settings_preset_s& a, const settings_preset_s& b) { return a.name < b.name; });
  for (settings_preset_s& preset : *presets)
    for (const settings_preset_s& mine : own)
      if (mine.name == preset.name) preset.hidden = true;
  // Appended only after the marking above, so that hidden is set on shipped entries alone.
  presets->insert(presets->end(), own.begin(), own.end());
  // Reported last, so the caller still has the shipped presets and those read before the error.
  if (ec) return fail(why, "cannot read the presets in " + folder + ": " + ec.message());
  return true;
}
