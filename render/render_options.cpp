// The settings into the session's options.
#include "render/render_options.h"

#include "sim/rd.h"

#include "render/render_params.h"

void render_options_from(const settings_s& s, rd_options_s* options) {
  options->seeded = s.seed.has_value();
  options->seed = s.seed.value_or(0);
  options->params = render_params_from(s);
}
