// The presets that come with the program, as the same JSON a user's preset file holds.
#include "settings/settings_internal.h"

static const settings_shipped_s SHIPPED[] = {
    // The look the program has always had: every setting at its default.
    {"Vornix", R"({"version": 1})"},
};

std::span<const settings_shipped_s> settings_shipped() { return SHIPPED; }
