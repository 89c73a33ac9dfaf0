// settings_preset: settings kept under a name. A name is looked up in the user's own folder
// first ($XDG_CONFIG_HOME/vornix/presets or ~/.config/vornix/presets; %APPDATA%\Vornix\presets
// on Windows), then among the presets that come with the program; a text that looks like a
// file's path is read as that file. Saving always writes a file the caller names.
#pragma once
#include <string>
#include <vector>

#include "settings/settings.h"

// One preset as listed.
struct settings_preset_s {
  std::string name;
  std::string path;         // the user's file; empty for a shipped preset
  std::string description;  // a shipped preset's look in a few words; empty for the user's
  bool hidden = false;      // shipped, and a user's preset of the same name is found first
};

// ---- Names and places ---------------------------------------------------------------------

// True when text is a file's path rather than a name: it holds a / or \, or ends in ".json".
bool settings_preset_is_file(const std::string& text);
// True when name is a plain name a file in the user's folder can carry on every system: not
// empty, no path separators, "..", control characters or characters Windows refuses in file
// names, no leading or trailing space or trailing dot, not a Windows device name (CON, NUL,
// COM1, ...). False with *why saying which rule it breaks.
bool settings_preset_name_check(const std::string& name, std::string* why);
// The user's folder of presets (it may not exist yet); false when the environment names no
// home for it.
bool settings_preset_folder(std::string* folder);

// ---- Loading, saving, listing -------------------------------------------------------------

// Reads the preset text names: the file when settings_preset_is_file, else the user's
// NAME.json, else the shipped preset NAME. False with *why (naming the file and the key at
// fault) when there is none or it cannot be read; *settings is then untouched.
bool settings_preset_load(const std::string& text, settings_s* settings, std::string* why);
// Writes the settings' JSON to path through a temporary file renamed over it. Refuses
// settings that do not pass settings_check, and a path that is a folder, a device, a pipe or
// anything but a regular file or a new name. False with *why.
bool settings_preset_save(const settings_s& settings, const std::string& path, std::string* why);
// The shipped presets in their order, then the user's by name. False with *why when the
// user's folder exists but cannot be read; *presets then holds the rest.
bool settings_preset_list(std::vector<settings_preset_s>* presets, std::string* why);
