// The windowless rendering: the full-size picture becomes a flow-guided line drawing, with
// the orientation field's progress told to whoever runs it.
#include "image/image.h"
#include "session/filter_session.h"

#include "analysis/lines.h"

image_s* filter_batch_run(image_s* picture, progress_fn progress, void* user) {
  image_s* drawing = nullptr;
  try {
    drawing = image_batch_drawing(picture, progress, user, nullptr, nullptr);
  } catch (...) {
    // The host's progress procedure may throw through the rendering: the picture taken
    // over is still released.
    image_release(picture);
    throw;
  }
  image_release(picture);
  return drawing;
}
