// The windowless line drawing: the full-size picture's orientation field, refined along the
// flow, then drawn, with each part's progress folded into the whole.
#include <initializer_list>
#include <memory>

#include "base/plane_memory.h"
#include "image/image.h"

#include "analysis/lines.h"
#include "analysis/orient.h"
#include "render/render.h"
#include "render/render_colour.h"

// Shares of the whole render: the field, each of the three passes, then the drawing.
static constexpr float RENDER_FIELD_SHARE = 0.15f;
static constexpr float RENDER_PASS_SHARE = 0.15f;
static constexpr int RENDER_PASSES = 3;

// One part's own progress and where it sits in the whole.
struct render_lines_part_s {
  render_progress_fn progress;
  void* user;
  render_stage stage;
  float base;
  float span;
};

static void render_lines_report(void* data, float done) {
  const auto* part = static_cast<const render_lines_part_s*>(data);
  if (!part->progress) return;
  // The drawing's last report lands on exactly 1, whatever the shares round to.
  const float overall =
      part->stage == RENDER_DRAWING && done >= 1.0f ? 1.0f : part->base + part->span * done;
  part->progress(part->user, {part->stage, done, overall});
}

static image_s* render_lines_steps(image_s* picture, const settings_s& settings,
                                   render_progress_fn progress, void* user) {
  if (!picture) return nullptr;
  orient_s* field = orient_new(picture);
  if (!field) return nullptr;
  // The progress callback may throw: the field goes back however this ends.
  const std::unique_ptr<orient_s, void (*)(orient_s*)> owner(field, orient_free);
  render_lines_part_s part = {progress, user, RENDER_FIELD, 0.0f, RENDER_FIELD_SHARE};
  orient_compute(field, 3, render_lines_report, &part);
  // The passes read mag, tx and ty and the drawing only tx and ty; a full-size photograph's
  // other seven planes are hundreds of megabytes better given back now.
  for (float** plane : {&field->gx, &field->gy, &field->sxx, &field->syy, &field->sxy, &field->lmin,
                        &field->lmax}) {
    plane_memory_free(*plane);
    *plane = nullptr;
  }
  // Each pass reports its end.
  for (int pass = 0; pass < RENDER_PASSES; ++pass) {
    if (!orient_etf(field, 5)) return nullptr;
    if (progress)
      progress(user, {RENDER_FLOW, float(pass + 1) / float(RENDER_PASSES),
                      RENDER_FIELD_SHARE + RENDER_PASS_SHARE * static_cast<float>(pass + 1)});
  }
  part.stage = RENDER_DRAWING;
  part.base = RENDER_FIELD_SHARE + RENDER_PASS_SHARE * RENDER_PASSES;
  part.span = 1.0f - part.base;
  // The outer blur is 1.6 times the inner one, rounded: 5 and 8 at the default weight.
  const int inner = settings.line_weight, outer = (settings.line_weight * 16 + 5) / 10;
  image_s* drawing = image_line_drawing_with(picture, field, inner, outer, 8, 2, settings.detail,
                                             0.9999f, render_lines_report, &part);
  render_lines_colour(drawing, settings);
  return drawing;
}

image_s* render_lines(image_s* picture, render_progress_fn progress, void* user) {
  return render_lines_with(picture, settings_defaults(), progress, user);
}

image_s* render_lines_with(image_s* picture, const settings_s& settings,
                           render_progress_fn progress, void* user) {
  // The passes reuse each other's freed planes; once the drawing is made (or abandoned) the
  // ones still kept go back to the system.
  struct trim_s {
    ~trim_s() { plane_memory_trim(); }
  } trim;
  return render_lines_steps(picture, settings, progress, user);
}
