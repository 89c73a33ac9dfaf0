// Which steps of a growth its frames show.
#include "formats/anim.h"

bool anim_schedule_make(uint32_t steps, uint32_t frames, anim_schedule_s* out) {
  if (steps == 0 || frames == 0) return false;
  *out = {steps, frames > steps ? steps : frames, frames > steps};
  return true;
}

uint32_t anim_schedule_step(const anim_schedule_s& schedule, uint32_t frame) {
  // With frames ≤ steps the quotient grows by at least 1 a frame; 64 bits hold the product.
  return uint32_t((uint64_t(frame) + 1) * schedule.steps / schedule.frames);
}
