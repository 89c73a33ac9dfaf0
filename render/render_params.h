// The artist's settings as the simulation's numbers: the one place where percentages and the
// settings' names become rd_params_s.
#pragma once
#include "sim/rd_params.h"

struct settings_s;

// The pattern's shape from settings (sizes, tone gamma, ratio, balance, speed, elongation,
// follow edges as a fraction). The defaults give rd_params_s's defaults exactly.
rd_params_s render_params_from(const settings_s& settings);
