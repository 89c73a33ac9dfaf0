// Command-line mistakes in the program's own words: CLI11's errors become one sentence that
// names what is wrong and how the command is run, and option values are checked by checks
// whose messages say what the option takes (a range, a list of names).
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/cli.h"

namespace {

// The subcommand the command line named, or null.
const CLI::App* named_command(const CLI::App* app) {
  for (const CLI::App* sub : app->get_subcommands()) return sub;
  return nullptr;
}

// "vornix grow INPUT -o FILE [options]": the required parts of a subcommand.
std::string usage_of(const CLI::App* sub) {
  std::string line = "vornix " + sub->get_name();
  for (const CLI::Option* option : sub->get_options()) {
    if (!option->get_required()) continue;
    if (option->get_positional()) {
      line += " " + option->get_name();
      continue;
    }
    const std::vector<std::string>& shorts = option->get_snames();
    line += shorts.empty() ? " --" + option->get_lnames().front() : " -" + shorts.front();
    line += " " + option->get_type_name();
  }
  return line + " [options]";
}

// "apply, grow, lines, view and about".
std::string command_list(const CLI::App* app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app->get_subcommands({})) names.push_back(sub->get_name());
  std::string list;
  for (size_t i = 0; i < names.size(); i++)
    list += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  return list;
}

bool starts_with(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// CLI11's own sentences start with a capital; ours do not.
std::string lowered(std::string text) {
  if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// The words the command line held that nothing took.
std::string unexpected(const CLI::App* app, const CLI::App* sub) {
  const std::vector<std::string> left =
      sub->remaining().empty() ? app->remaining() : sub->remaining();
  for (const std::string& word : left) {
    if (starts_with(word, "-") && word.size() > 1)
      return "'" + sub->get_name() + "' has no option '" + word + "'";
    return "unexpected '" + word + "': run it as '" + usage_of(sub) + "'";
  }
  return "unexpected words on the command line: run it as '" + usage_of(sub) + "'";
}

}  // namespace

std::string cli_usage_error(const CLI::App* app, const CLI::Error& error) {
  const std::string what = error.what();
  const CLI::App* sub = named_command(app);
  if (!sub) {
    for (const std::string& word : app->remaining())
      if (!starts_with(word, "-"))
        return "'" + word + "' is not a command of vornix; the commands are " + command_list(app);
    if (dynamic_cast<const CLI::RequiredError*>(&error))
      return "no command given; the commands are " + command_list(app);
    if (dynamic_cast<const CLI::ExtrasError*>(&error))
      return "unknown option '" + app->remaining().front() + "'; the commands are " +
             command_list(app);
    return lowered(what);
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) && ends_with(what, " is required"))
    return what.substr(0, what.size() - 12) + " is missing: run it as '" + usage_of(sub) + "'";
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) return unexpected(app, sub);
  const size_t colon = what.find(": ");
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && colon != std::string::npos &&
      ends_with(what, " missing"))
    return what.substr(0, colon) + " needs a value after it";
  // Our checks say "takes a whole number ..." after the option's name.
  if (dynamic_cast<const CLI::ValidationError*>(&error) && colon != std::string::npos)
    return what.substr(0, colon) + " " + lowered(what.substr(colon + 2));
  if (starts_with(what, "Could not convert: ")) {
    const std::string rest = what.substr(19);
    const size_t equals = rest.find(" = ");
    if (equals != std::string::npos)
      return rest.substr(0, equals) + " cannot take '" + rest.substr(equals + 3) + "'";
  }
  return lowered(what);
}

std::string cli_usage_before_parse(const CLI::App* app, int argc, const char* const* argv) {
  // Before the command only --help and --version mean anything; CLI11 would go on to the
  // command and report its missing parts instead of the word it did not know.
  for (int i = 1; i < argc; i++) {
    const std::string word = argv[i];
    if (!starts_with(word, "-") || word == "-h" || word == "--help" || word == "--version") break;
    return "vornix itself has no option '" + word +
           "'; a command's options go after it, and the commands are " + command_list(app);
  }
  return std::string();
}

CLI::Validator cli_whole_number(uint64_t lowest, uint64_t highest) {
  const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        // Digits only: "1e3", "2.5" and "+7" would otherwise read as something else or not
        // at all, with a message that names no range.
        uint64_t value = 0;
        bool digits = !text.empty();
        for (char c : text) {
          if (c < '0' || c > '9')
            digits = false;
          else if (value <= highest)
            value = value * 10 + uint64_t(c - '0');
        }
        if (digits && value >= lowest && value <= highest) return std::string();
        return "takes a whole number from " + range + " (digits only), not '" + text + "'";
      },
      range);
}

CLI::Validator cli_one_of(const std::vector<std::string>& names) {
  std::string list;
  for (size_t i = 0; i < names.size(); i++)
    list += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        for (const std::string& name : names)
          if (text == name) return std::string();
        return "takes " + list + ", not '" + text + "'";
      },
      // The help shows the names as CLI11's own sets do, which the completion script reads.
      "{" + CLI::detail::join(names, ",") + "}");
}

CLI::Validator cli_number(double lowest, double highest) {
  char range[64];
  std::snprintf(range, sizeof range, "%g to %g", lowest, highest);
  return CLI::Validator(
      [=](std::string& text) -> std::string {
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (!text.empty() && *end == '\0' && value >= lowest && value <= highest)
          return std::string();
        return std::string("takes a number from ") + range + ", not '" + text + "'";
      },
      range);
}
