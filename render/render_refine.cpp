// The full-size pattern: the session's last step carried to the picture's size and stepped
// there, then its grey picture.
#include <memory>

#include "image/image.h"
#include "sim/rd.h"
#include "sim/rd_refine.h"
#include "sim/rd_state.h"

#include "render/render.h"

image_s* render_refine(rd_s* rd, image_s* full, int32_t steps, render_progress_fn progress,
                       void* user) {
  // A progress callback may throw: the session and the state are freed however this ends.
  std::unique_ptr<rd_s, void (*)(rd_s*)> session(rd, rd_free);
  std::unique_ptr<rd_state_s, void (*)(rd_state_s*)> state(rd_refine_new(rd, full), rd_state_free);
  session.reset();  // its planes go back before the steps at full size
  if (!state) return nullptr;
  for (int32_t i = 0; i < steps; i++) {
    if (progress) progress(user, {RENDER_REFINING, float(double(i) / double(steps)), 1.0f});
    rd_refine_step(state.get());
  }
  if (progress) progress(user, {RENDER_REFINING, 1.0f, 1.0f});
  image_s* out = image_new((uint32_t)state->width, (uint32_t)state->height);
  if (!out) return nullptr;
  rd_state_to_pixels(state.get(), image_lock(out));
  image_unlock(out, true);
  return out;
}

uint64_t render_full_bytes(uint32_t width, uint32_t height, uint32_t max_side,
                           const rd_options_s& options) {
  uint32_t w = 0, h = 0;
  // Not reduced: the ordinary pattern.
  if (!image_reduced_size(width, height, max_side, &w, &h)) return 0;
  return rd_refine_bytes(width, height, w, h, options.params) + (uint64_t)width * height * 4;
}
