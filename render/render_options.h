// What a settings record asks of the pattern's session, in one place for every caller.
#pragma once

#include "settings/settings.h"

struct rd_options_s;

// The seed (none: the session draws its own) and the pattern's shape. Leaves the step limit
// and the replay fields as they are.
void render_options_from(const settings_s& settings, rd_options_s* options);
