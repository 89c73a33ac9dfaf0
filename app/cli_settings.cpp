// The settings' options are made from the settings' own table, so their names, ranges and
// defaults are written once; values are read by the settings themselves after the parse, in
// the table's order, over the preset's.
#include "app/cli_settings.h"

#include <algorithm>

#include "app/cli_io.h"
#include "base/utf8.h"

#include "settings/settings_preset.h"

void cli_settings_options(CLI::App* sub, cli_settings_s* s,
                          const std::vector<CLI::Option*>& required) {
  s->command = sub->get_name();
  const char* group = s->lines ? "Line drawing" : "Pattern";
  for (const settings_option_s& option : settings_options()) {
    if (option.lines != s->lines) continue;
    const std::string key = option.key;
    // The seed kept its short name from before it was a setting.
    const std::string names = key == "seed" ? "-s,--seed" : "--" + key;
    CLI::Option* added =
        option.flag
            ? sub->add_flag(names, s->flags[key], option.help)
            : sub->add_option(names, s->words[key], option.help)->type_name(option.value_name);
    added->group(group);
    s->options.push_back(added);
  }
  s->preset_option =
      sub->add_option("--preset", s->preset,
                      "Start from a preset: a name (yours first, then the shipped ones) or a "
                      ".json file; options given override its values")
          ->type_name("PRESET")
          ->group("Presets");
  s->save_option = sub->add_option("--save-preset", s->save,
                                   "Write the settings in effect to FILE (.json); without "
                                   "INPUT nothing else is done")
                       ->type_name("FILE")
                       ->group("Presets");
  // Callbacks run before the parse checks what is required.
  const auto optional = [required](const std::string&) {
    for (CLI::Option* option : required) option->required(false);
  };
  s->save_option->each(optional);
  sub->add_flag("--list-presets", s->list, "List the presets' names and where each comes from")
      ->group("Presets")
      ->each(optional);
}

namespace {

std::string key_of(const CLI::Option* option) { return option->get_lnames().front(); }

// A wrong value is a command-line mistake: said as the parse's are, with where help is.
int usage_fail(const cli_settings_s& s, const std::string& message) {
  utf8_print(stderr, "vornix: " + message + "\nRun 'vornix " + s.command +
                         " --help' for more information.\n");
  return 2;
}

int resolve(const cli_settings_s& s, settings_s* settings) {
  settings_s made = settings_defaults();
  std::string why;
  if (!s.preset.empty() && !settings_preset_load(s.preset, &made, &why))
    return usage_fail(s, "--preset: " + why);
  for (const CLI::Option* option : s.options) {
    if (option->count() == 0) continue;
    const std::string key = key_of(option);
    const auto flag = s.flags.find(key);
    const std::string word =
        flag != s.flags.end() ? (flag->second ? "true" : "false") : s.words.at(key);
    if (!settings_set(&made, key, word, &why)) return usage_fail(s, "--" + why);
  }
  *settings = made;
  return 0;
}

// A terminal column per character (a user's preset may be named in any script): UTF-8's
// continuation bytes take none.
size_t name_columns(const std::string& name) {
  size_t columns = 0;
  for (unsigned char c : name) columns += (c & 0xC0) != 0x80;
  return columns;
}

int list(const cli_settings_s& s) {
  if (!s.list) return 0;
  std::vector<settings_preset_s> presets;
  std::string why;
  const bool read = settings_preset_list(&presets, &why);
  // The names in a column, so the descriptions and paths line up on a terminal.
  size_t width = 0;
  for (const settings_preset_s& p : presets) width = std::max(width, name_columns(p.name));
  std::string text;
  for (const settings_preset_s& p : presets) {
    text += p.name + std::string(width - name_columns(p.name) + 2, ' ');
    text += p.path.empty() ? p.description + " (comes with vornix)" : p.path;
    if (p.hidden) text += " (your preset of this name is used)";
    text += "\n";
  }
  utf8_print(stdout, text);
  return read ? 0 : cli_fail(why, 1);
}

int save(const cli_settings_s& s, const settings_s& settings) {
  std::string why;
  if (s.save_option->count() > 0 && !settings_preset_save(settings, s.save, &why))
    return cli_fail("--save-preset: " + why, 1);
  return 0;
}

int missing(const char* command, bool input) {
  const std::string usage = std::string("vornix ") + command + " INPUT -o FILE [options]";
  utf8_print(stderr, std::string("vornix: ") + (input ? "INPUT" : "--output") +
                         " is missing: run it as '" + usage + "'\nRun 'vornix " + command +
                         " --help' for more information.\n");
  return 2;
}

}  // namespace

int cli_settings_run(const cli_settings_s& s, bool has_input, bool has_output, settings_s* settings,
                     bool* done) {
  *done = false;
  if (int status = resolve(s, settings)) return status;
  // A half-given run is refused before anything is listed or written.
  if (!s.list && has_input != has_output) return missing(s.command.c_str(), !has_input);
  if (int status = list(s)) return status;
  if (int status = save(s, *settings)) return status;
  *done = s.list || !has_input;
  return 0;
}

bool cli_settings_given(const cli_settings_s& s) {
  if (s.preset_option->count() > 0) return true;
  return std::any_of(s.options.begin(), s.options.end(),
                     [](const CLI::Option* option) { return option->count() > 0; });
}

std::vector<std::string> cli_settings_words(const cli_settings_s& s) {
  std::vector<std::string> words;
  if (s.preset_option->count() > 0) words.insert(words.end(), {"--preset", s.preset});
  for (const CLI::Option* option : s.options) {
    const std::string key = key_of(option);
    if (option->count() == 0 || key == "seed") continue;
    const auto flag = s.flags.find(key);
    words.push_back("--" + key + "=" +
                    (flag != s.flags.end() ? (flag->second ? "true" : "false") : s.words.at(key)));
  }
  return words;
}
