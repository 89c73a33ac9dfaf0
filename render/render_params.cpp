/*
 * Copies the pattern's shape field by field between settings and simulation parameters, one
 * function per direction, so a field added to one needs its counterpart in the other.
 */
#include "render/render_params.h"

#include "settings/settings.h"

rd_params_s render_params_from(const settings_s& s) {
  rd_params_s p;
  p.size_highlights = s.size_highlights;
  p.size_shadows = s.size_shadows;
  p.tone_gamma = s.tone_gamma;
  p.ratio = s.ratio;
  p.balance = s.balance;
  p.delta = s.speed;
  p.elongation = s.elongation;
  // 100 % must be exactly 1: the engine then keeps the flow's tangents untouched.
  p.follow_edges = s.follow_edges >= 100.0f ? 1.0f : s.follow_edges / 100.0f;
  return p;
}

settings_s render_params_settings(const rd_params_s& p, const settings_s& base) {
  settings_s s = base;
  s.size_highlights = p.size_highlights;
  s.size_shadows = p.size_shadows;
  s.tone_gamma = p.tone_gamma;
  s.ratio = p.ratio;
  s.balance = p.balance;
  s.speed = p.delta;
  s.elongation = p.elongation;
  // Not an exact inverse above 100 %: 150 was capped to 1 and returns as 100.
  s.follow_edges = p.follow_edges * 100.0f;
  return s;
}
