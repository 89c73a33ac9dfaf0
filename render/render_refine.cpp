// The full-size pattern: the session's last step carried to the picture's size and stepped
// there, then its grey picture.
#include <memory>

#include "image/image.h"
#include "sim/rd_refine.h"
#include "sim/rd_state.h"

#include "render/render.h"

image_s* render_refine(rd_s* rd, image_s* full, int32_t steps) {
  std::unique_ptr<rd_state_s, void (*)(rd_state_s*)> state(rd_refine_new(rd, full), rd_state_free);
  if (!state) return nullptr;
  for (int32_t i = 0; i < steps; i++) rd_refine_step(state.get());
  image_s* out = image_new((uint32_t)state->width, (uint32_t)state->height);
  if (!out) return nullptr;
  rd_state_to_pixels(state.get(), image_lock(out));
  image_unlock(out, true);
  return out;
}
