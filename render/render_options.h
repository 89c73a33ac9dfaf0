// What a settings record asks of the pattern's session, in one place for every caller.
#pragma once

#include <vector>

#include "settings/settings.h"

struct rd_change_s;
struct rd_options_s;
struct rd_recipe_s;

// The seed (none: the session draws its own) and the pattern's shape. Leaves the step limit
// and the replay fields as they are.
void render_options_from(const settings_s& settings, rd_options_s* options);
// The options that grow an accepted pattern again: the settings' (render_options_from), then
// the recipe's seed, steps, restarts and starting shape, and the shape changes it went through.
void render_options_replay(const settings_s& settings, const rd_recipe_s& recipe,
                           const std::vector<rd_change_s>& changes, rd_options_s* options);
