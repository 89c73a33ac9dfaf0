// `vornix about`: the filter module's about box, shown the way an editor shows it: through
// the module's about selector.
#include <cstdlib>
#include <string>

#include "app/cli.h"
#include "app/cli_io.h"
#include "editor/editor.h"
#include "editor/editor_module.h"
#include "platform/window.h"

namespace {

struct about_options_s {
  std::string module;
};

about_options_s& options() {
  static about_options_s o;
  return o;
}

CLI::App* about_add(CLI::App& app) {
  about_options_s& o = options();
  CLI::App* sub = app.add_subcommand("about", "Show the filter module's about box");
  sub->add_option("--module", o.module, "The filter module to ask (default: beside vornix)")
      ->type_name("PATH");
  sub->footer(
      "The box shows the module's name and version; Enter, Escape or a click closes it.\n"
      "Needs a display.\n"
      "\n"
      "Exit status: 0 shown and closed, 1 the module or the display could not be had.");
  return sub;
}

int about_run() {
  const about_options_s& o = options();
  std::string error;
  const std::string path = o.module.empty() ? editor_module_default_path() : o.module;
  editor_module_s* module = editor_module_load(path, &error);
  if (!module) return cli_fail(error, 1);

  // The display stays open around the module's own use of it: a bare X server resets when
  // its last client leaves and refuses connections while it does.
  if (!window_display_hold(false)) {
    editor_module_free(module);
    return cli_fail("the about box needs a display; `vornix --version` works without one", 1);
  }

  editor_s* host = editor_new(module->entry);
  int16_t result = editor_about(host);
  editor_free(host);
  window_display_release();
  editor_module_free(module);
  if (result != 0)
    return cli_fail("the module's about box failed with result code " + std::to_string(result), 1);
  return 0;
}

const cli_registrar_s about_registrar({90, about_add, about_run});

}  // namespace
