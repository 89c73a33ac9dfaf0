// The flow-guided line drawing: two tones along the picture's edges, from its orientation
// field, and the windowless rendering that makes one from a picture alone.
#pragma once

#include "base/progress.h"

struct image_s;
struct orient_s;

// Two-tone flow-guided line drawing (0xFF000000 lines on 0xFFFFFFFF); rows run in parallel.
image_s* image_line_drawing(image_s* image, const orient_s* orient, int radius_c, int radius_s,
                            int flow_half, int cross_half, float tau, float threshold);

// ---- Batch rendering -------------------------------------------------------------------
// The windowless rendering at full size: orientation field radius 3 (its progress goes to
// field_progress: 0, 0.333, 0.666, 1.0), three edge tangent flow passes radius 5, line
// drawing 5, 8, 8, 2, 0.98, 0.9999. overall (optional) hears 0…1 over the whole job.
// Null when memory cannot be had. The picture is read, not released.
image_s* image_batch_drawing(image_s* image, progress_fn field_progress, void* field_user,
                             progress_fn overall, void* overall_user);
