// rd_refine: a pattern grown on a reduced working copy of a picture, carried over to the
// picture's own size and stepped there with the sizes scaled by the same factor, so the
// structures stay where they grew and the edges come out sharp at full size.
#pragma once
#include <cstdint>

struct image_s;
struct rd_params_s;
struct rd_s;
struct rd_state_s;

// A new full-size state from the session's current pattern (the session must be idle at
// its step limit): the pattern and the directions enlarged bilinearly, the sizes (the
// ellipse radii and their floor) multiplied by the picture's longer side over the working
// copy's, the size plane enlarged too, and 256 points to an ellipse. Null without memory or
// when full is not larger than the working copy. Its memory: rd_refine_bytes.
rd_state_s* rd_refine_new(rd_s* rd, image_s* full);
// The peak memory rd_refine_new's state takes for a full picture of width × height pixels
// with these sizes at a working size (its three planes, its directions and the step's
// wrapped copy), for the programs' checks before the work.
uint64_t rd_refine_bytes(uint32_t width, uint32_t height, uint32_t working_width,
                         uint32_t working_height, const rd_params_s& params);
// One step of the refined state on the task pool (begin, every piece, finish).
void rd_refine_step(rd_state_s* state);
