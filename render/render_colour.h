// The colour pass after the pattern and the line drawing's two colours. At the defaults both
// leave the pictures as they were, so a run without settings keeps its bytes.
#pragma once
#include <cstdint>

#include "settings/settings.h"

struct image_s;

// True when render_colour would give the pattern back as it is.
bool render_colour_is_identity(const settings_s& settings);
// The grey pattern's tones (its red byte, 0 … 255) through the look, then the colours, with the
// light tone cleared when the background is transparent, then blended over the picture by the
// opacity. picture is the one the pattern grew on, at the pattern's size. Borrows both; a new
// picture (the pattern itself, retained, at the defaults), null without memory or when the
// sizes differ.
image_s* render_colour(image_s* pattern, image_s* picture, const settings_s& settings);
// As render_colour, into out (all three of one size), which a live view keeps from frame to
// frame; at the defaults out becomes a copy of the pattern. False, out untouched, when the
// sizes differ.
bool render_colour_into(image_s* pattern, image_s* picture, const settings_s& settings,
                        image_s* out);
// The tone 0 … 255 each grey byte becomes through threshold, softness and invert.
void render_colour_tones(const settings_s& settings, uint8_t tones[256]);

// The line drawing's black lines and white paper in the settings' two colours, in place.
void render_lines_colour(image_s* drawing, const settings_s& settings);
