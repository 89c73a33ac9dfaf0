// The flow-guided line drawing: two tones along the picture's edges, from its orientation
// field.
#pragma once

#include "base/progress.h"

struct image_s;
struct orient_s;

// Two-tone flow-guided line drawing (0xFF000000 lines on 0xFFFFFFFF); rows run in parallel.
image_s* image_line_drawing(image_s* image, const orient_s* orient, int radius_c, int radius_s,
                            int flow_half, int cross_half, float tau, float threshold);
// The same drawing with progress in 0…1 told between batches of rows, on the calling thread
// (progress may be null; when it throws, nothing of the drawing is left behind).
image_s* image_line_drawing_with(image_s* image, const orient_s* orient, int radius_c, int radius_s,
                                 int flow_half, int cross_half, float tau, float threshold,
                                 progress_fn progress, void* user);
