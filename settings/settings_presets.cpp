// The presets that come with the program, as the same JSON a user's preset file holds. Each
// was grown on the bundled samples with --seed 7 and the default 200 steps, and kept for how
// it looks there; docs/presets.png (scripts/contact_sheet.sh) shows them side by side.
#include "settings/settings_internal.h"

static const settings_shipped_s SHIPPED[] = {
    // The look the program has always had: every setting at its default.
    {"Vornix", "grey stripes and whorls along the picture's edges", R"({"version": 1})"},
    {"fine-engraving", "thin, close black lines that follow every edge, finer in the shadows",
     R"({"version": 1, "size-highlights": 9, "size-shadows": 3, "elongation": 3,
         "softness": 25})"},
    {"zebra", "bold black-and-white stripes, hard-edged", R"({"version": 1,
         "size-highlights": 16, "size-shadows": 16, "elongation": 4, "softness": 0})"},
    // A field of directions of its own more than the picture's makes the loops and whorls.
    {"fingerprint", "fine blue-black ridges in loops and whorls, like an inked print",
     R"({"version": 1, "size-highlights": 6, "size-shadows": 6, "elongation": 4,
         "follow-edges": 10, "softness": 15, "dark-colour": "#26263a",
         "light-colour": "#f6f5f0"})"},
    {"maze", "an even black-and-white labyrinth that ignores the picture's edges",
     R"({"version": 1, "size-highlights": 6, "size-shadows": 6, "elongation": 1,
         "follow-edges": 0, "softness": 0})"},
    // Balance below 0 breaks the stripes into dark spots; flat bright areas keep few of them.
    {"leopard", "dark brown spots with a tawny rim on gold",
     R"({"version": 1, "size-highlights": 8, "size-shadows": 8, "elongation": 1.2,
         "balance": -0.08, "softness": 10, "colours": "gradient", "gradient": [
           {"position": 0, "colour": "#2b1a0e"}, {"position": 0.5, "colour": "#b5762e"},
           {"position": 1, "colour": "#f0cf8a"}]})"},
    {"coral", "pale coral branches on a deep sea-blue",
     R"({"version": 1, "size-highlights": 7, "size-shadows": 7, "elongation": 1,
         "balance": 0.04, "follow-edges": 0, "softness": 30, "colours": "gradient", "gradient": [
           {"position": 0, "colour": "#0b3040"}, {"position": 0.5, "colour": "#ff7f66"},
           {"position": 1, "colour": "#ffd9c2"}]})"},
    // The fastest speed leaves the cut, blocky edges of a carved block.
    {"woodcut", "chunky carved strokes in black ink on warm paper",
     R"({"version": 1, "size-highlights": 18, "size-shadows": 4, "tone-gamma": 0.6,
         "ratio": 2.5, "elongation": 3, "speed": 0.1, "softness": 0,
         "dark-colour": "#1c1410", "light-colour": "#f2e6cf"})"},
    {"ink-dots", "the photo itself, dotted and dashed with its own dark along the edges",
     R"({"version": 1, "size-highlights": 6, "size-shadows": 3, "elongation": 1,
         "balance": -0.1, "softness": 60, "colours": "picture"})"},
    {"photo-stripes", "the photo in its own colours, striped dark and light all over",
     R"({"version": 1, "size-highlights": 10, "size-shadows": 4, "colours": "picture",
         "softness": 40})"},
};

std::span<const settings_shipped_s> settings_shipped() { return SHIPPED; }
