// What a recorded pattern may be: the recipe's values and the shape history within the ranges
// a replay can grow, whichever reader (the block, the descriptor, the registry) found them.
#include "plugin/params.h"

#include "render/render_params.h"
#include "settings/settings.h"

bool params_pattern_sound(const params_pattern_s& p) {
  if (!p.recorded) return true;
  return p.recorded == 1 && p.seed >= 0 && p.steps >= 1 && p.restarts >= 0 &&
         p.restarts <= PARAMS_MAX_RESTARTS && p.restart_step >= 0 && p.restart_step <= p.steps &&
         (p.restarts > 0 || p.restart_step == 0) && p.working_side >= 0 &&
         p.working_side <= PARAMS_MAX_WORKING_SIDE;
}

namespace {

// Within what the settings allow: the shape read back as settings, checked as they are.
bool shape_sound(const rd_params_s& p) {
  return rd_params_valid(p) && settings_check(render_params_settings(p, settings_s{}), nullptr);
}

}  // namespace

bool params_history_sound(const params_history_s& h, const params_pattern_s& pattern) {
  if (!h.kept) return true;
  if (!pattern.recorded || h.changes.size() > size_t(PARAMS_MAX_CHANGES) || !shape_sound(h.start))
    return false;
  int32_t after = 0;
  for (const rd_change_s& change : h.changes) {
    if (change.step < after || change.step > pattern.steps || !shape_sound(change.params))
      return false;
    after = change.step + 1;
  }
  return true;
}
