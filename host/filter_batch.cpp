// The windowless rendering: the full-size picture becomes a flow-guided line drawing, with
// the orientation field's progress shown by the host.
#include "host/filter_session.h"
#include "host/plugin.h"
#include "image/image.h"

image_s* filter_batch_run(image_s* picture) {
  image_s* drawing = nullptr;
  try {
    drawing = image_batch_drawing(picture, filter_progress, nullptr, nullptr, nullptr);
  } catch (...) {
    // The host's progress procedure may throw through the rendering: the picture taken
    // over is still released.
    image_release(picture);
    throw;
  }
  image_release(picture);
  return drawing;
}

void filter_progress(void* user, float fraction) {
  if (!g_filter || !g_filter->progressProc) return;
  // Single precision on purpose: 0.333 and 0.666 show as 33 and 66.
  float percent = fraction * 100.0f;
  g_filter->progressProc(int32_t(percent), 100);
}
