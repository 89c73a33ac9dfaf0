// The artist's settings as the simulation's numbers: the one place where percentages and the
// settings' names become rd_params_s.
#pragma once
#include "sim/rd_params.h"

struct settings_s;

// The pattern's shape from settings (sizes, tone gamma, ratio, balance, speed, elongation,
// follow edges as a fraction). The defaults give rd_params_s's defaults exactly.
rd_params_s render_params_from(const settings_s& settings);
// The inverse: settings (the others as in base) whose shape is params, follow edges back in
// percent, so a shape that came from elsewhere can be checked against the settings' ranges.
settings_s render_params_settings(const rd_params_s& params, const settings_s& base);
