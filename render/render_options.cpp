// The settings into the session's options.
#include "render/render_options.h"

#include "sim/rd.h"

#include "render/render_params.h"

void render_options_from(const settings_s& s, rd_options_s* options) {
  options->seeded = s.seed.has_value();
  // A stored 0 is ambiguous: an explicit seed of 0 gives the same value, and only seeded tells it
  // from none.
  options->seed = s.seed.value_or(0);
  options->params = render_params_from(s);
}

void render_options_replay(const settings_s& settings, const rd_recipe_s& recipe,
                           const std::vector<rd_change_s>& changes, rd_options_s* options) {
  // Must run first: it writes seeded, seed and params, which the recipe's values then replace.
  render_options_from(settings, options);
  options->seeded = true;
  options->seed = recipe.seed;
  options->step_limit = recipe.steps;
  options->restarts = recipe.restarts;
  options->restart_step = recipe.restart_step;
  options->params = recipe.params;
  options->changes = changes;
}
