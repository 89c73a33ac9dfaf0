// The GIMP 2.10 adapter: registers plug-in-vornix and plug-in-vornix-pattern (the same with
// every setting and a preset) under Filters > Artistic and turns each call into a gimp_job or
// gimp_pattern run: the drawable's selected rectangle read, the window or the batch run, the
// result written through the shadow buffer (one undo step, soft selection edges blended by
// GIMP), the last values kept as the procedure's data. Everything GIMP 2.10's procedure
// interface needs is here; what is not version-specific is in gimp_job.h, gimp_pattern.h and
// gimp_region.h.
#include <string>
#include <vector>

#include <libgimp/gimp.h>

#include "base/vornix_version.h"
#include "gimp/gimp_job.h"
#include "gimp/gimp_pattern.h"
#include "gimp/gimp_region.h"
#include "image/image.h"

namespace {

const char* const PROCEDURE = "plug-in-vornix";
const char* const PATTERN_PROCEDURE = "plug-in-vornix-pattern";
// The run mode, image and drawable, then gimp_job_values_s's four values.
constexpr gint ARGUMENTS = 7;

const char* const HELP =
    "Grows a reaction-diffusion pattern over the layer: stripes and spots that follow the "
    "picture's edges, their size following its brightness. Interactively a window shows the "
    "pattern growing live over the selection's bounds (the whole layer without a selection), "
    "reduced to 1024 pixels on its longer side: the mouse wheel or a Ctrl-drag zooms, a "
    "middle-drag pans, End pauses, 1 restarts from noise; OK writes the picture on screen "
    "back (one undo step, blended into a soft selection), Cancel leaves the layer as it was. "
    "Non-interactively, mode 0 grows the pattern without the window (the given number of "
    "steps, at most max-side pixels on the longer side or 0 for the full size, from seed or "
    "-1 for a fresh random pattern): the pixels `vornix grow --steps --seed --max-side` "
    "writes for the same picture. Mode 1 draws the flow-guided line drawing at full size as "
    "`vornix lines` does and ignores the other values. Grey layers get a grey result; alpha "
    "is kept.";

const char* const PATTERN_HELP =
    "Grows the reaction-diffusion pattern with the artist's settings: its shape, its look and "
    "its colours, as `vornix grow` takes them. Interactively the window opens with the last "
    "settings used (OK, or a call from a script); its OK writes the picture on screen back and "
    "keeps the settings and how the pattern grew, so Filters > Repeat grows the same picture "
    "again without the window. Non-interactively: preset names a preset (yours, then the ones "
    "that come with Vornix) or a .json file, \"\" none; its values are the base, and every "
    "setting given at a value other than its default overrides it (a value at its default "
    "leaves the preset's). seed -1 takes the preset's seed when it has one, else a fresh "
    "random pattern; steps and max-side as plug-in-vornix. colours: 0 two colours, 1 the "
    "gradient, 2 the picture's own colours. The pixels are those `vornix grow --preset --seed "
    "--steps --max-side` with the same settings writes for the same picture. A transparent "
    "background or a colour with alpha writes the result's alpha (a layer without alpha gets "
    "one); otherwise the layer's alpha is kept. Grey layers take the colours' red. frames 2 or "
    "more grows the pattern as that many new layers above the layer instead (an animation "
    "GIMP plays and exports), as `vornix grow --frames --animate` writes them.";

// The values handed back after the run: the status and, on failure, the message GIMP shows
// with its error. libgimp sends them after run returns, so they live on.
GimpParam returned[2];
std::string returned_message;

void set_status(GimpPDBStatusType status, const std::string& message, gint* count,
                GimpParam** values) {
  returned[0].type = GIMP_PDB_STATUS;
  returned[0].data.d_status = status;
  *count = 1;
  *values = returned;
  if (message.empty()) return;
  returned_message = message;
  returned[1].type = GIMP_PDB_STRING;
  returned[1].data.d_string = returned_message.data();
  *count = 2;
}

// GIMP's progress bar: each stage ends the last one's progress and starts its own, since the
// image window's status bar keeps showing the first text of a progress whatever is set
// later; the fraction goes in steps of a percent, so a fast loop does not flood the
// connection to GIMP.
struct progress_s {
  const char* what = nullptr;
  float shown = -1.0f;
};

void progress_stage(void* user, const char* what, float done) {
  auto* bar = static_cast<progress_s*>(user);
  if (what != bar->what) {
    if (bar->what) gimp_progress_end();
    gimp_progress_init(what);
    bar->what = what;
    bar->shown = -1.0f;
  }
  if (done - bar->shown >= 0.01f || (done >= 1.0f && bar->shown < 1.0f)) {
    gimp_progress_update(done);
    bar->shown = done;
  }
}

// A render's report on the bar, in the words the job gives each part.
void progress_render(void* user, const render_progress_s& progress) {
  const char* what = nullptr;
  float done = 0.0f;
  gimp_job_progress_words(progress, &what, &done);
  progress_stage(user, what, done);
}

void progress_reading(void* user, float done) { progress_stage(user, "Reading the picture", done); }
void progress_writing(void* user, float done) { progress_stage(user, "Writing the result", done); }

// The last values, or the defaults when none are stored (or stored by another version).
gimp_job_values_s stored_values() {
  gimp_job_values_s values;
  if (gimp_get_data_size(PROCEDURE) == gint(sizeof values)) gimp_get_data(PROCEDURE, &values);
  return values;
}

// The last run of the pattern procedure, or the defaults when none is stored or the blob is
// not one this version reads.
gimp_pattern_last_s stored_last() {
  gimp_pattern_last_s last;
  const gint size = gimp_get_data_size(PATTERN_PROCEDURE);
  if (size <= 0 || size_t(size) > GIMP_PATTERN_TEXT_MAX) return last;
  std::string text(size_t(size), '\0');
  if (gimp_get_data(PATTERN_PROCEDURE, text.data())) gimp_pattern_last_read(text, &last);
  return last;
}

// Keeps the run for the next call; one with more shape changes than is kept is kept as its
// settings, so a repeat grows them afresh rather than nothing.
void store_last(gimp_pattern_last_s last) {
  std::string text;
  if (!gimp_pattern_last_text(last, &text)) {
    last.accepted = false;
    last.changes.clear();
    gimp_message(
        "Vornix: the pattern changed shape too often while it grew to be kept; Filters > "
        "Repeat grows its last settings afresh");
    if (!gimp_pattern_last_text(last, &text)) return;
  }
  gimp_set_data(PATTERN_PROCEDURE, text.data(), guint32(text.size()));
}

GimpPDBArgType type_of(gimp_pattern_kind kind) {
  switch (kind) {
    case GIMP_PATTERN_FLOAT: return GIMP_PDB_FLOAT;
    case GIMP_PATTERN_BOOL:
    case GIMP_PATTERN_MODE: return GIMP_PDB_INT32;
    case GIMP_PATTERN_COLOUR: return GIMP_PDB_COLOR;
    case GIMP_PATTERN_GRADIENT: return GIMP_PDB_STRING;
  }
  return GIMP_PDB_INT32;
}

gchar* text(const char* words) { return const_cast<gchar*>(words); }

void query_pattern(const GimpParamDef* leading) {
  std::vector<GimpParamDef> arguments(leading, leading + 3);
  arguments.push_back({GIMP_PDB_STRING, text("preset"),
                       text("A preset's name or a .json file whose values are the base; \"\": "
                            "none (the defaults)")});
  arguments.push_back(leading[4]);
  arguments.push_back({GIMP_PDB_INT32, text("seed"),
                       text("-1: the preset's seed, else a fresh random pattern; 0 to "
                            "2147483647: a reproducible one")});
  arguments.push_back(leading[6]);
  for (const gimp_pattern_param_s& p : gimp_pattern_params())
    arguments.push_back({type_of(p.kind), text(p.key), text(p.blurb.c_str())});
  arguments.push_back({GIMP_PDB_INT32, text("frames"),
                       text("0: the result on the layer; 2 to 10000: the growth instead, as "
                            "that many new layers above it (frame 1 lowest, 80 ms each), as "
                            "`vornix grow --frames --animate` spreads them over the steps")});
  gimp_install_procedure(PATTERN_PROCEDURE,
                         "Grow a reaction-diffusion pattern over the picture with the artist's "
                         "settings (Vornix " VORNIX_VERSION ")",
                         PATTERN_HELP, "Vornix", "Vornix", "2024", "Vornix with Settings…",
                         "RGB*, GRAY*", GIMP_PLUGIN, gint(arguments.size()), 0, arguments.data(),
                         nullptr);
  gimp_plugin_menu_register(PATTERN_PROCEDURE, "<Image>/Filters/Artistic");
}

void query() {
  static GimpParamDef arguments[] = {
      {GIMP_PDB_INT32, const_cast<gchar*>("run-mode"),
       const_cast<gchar*>("The run mode { RUN-INTERACTIVE (0), RUN-NONINTERACTIVE (1), "
                          "RUN-WITH-LAST-VALS (2) }")},
      {GIMP_PDB_IMAGE, const_cast<gchar*>("image"), const_cast<gchar*>("Input image")},
      {GIMP_PDB_DRAWABLE, const_cast<gchar*>("drawable"),
       const_cast<gchar*>("Input drawable (RGB or grey, with or without alpha)")},
      {GIMP_PDB_INT32, const_cast<gchar*>("mode"),
       const_cast<gchar*>("0: grow the pattern, 1: the line drawing")},
      {GIMP_PDB_INT32, const_cast<gchar*>("steps"),
       const_cast<gchar*>("Simulation steps of the pattern (1 to 1000000000)")},
      {GIMP_PDB_INT32, const_cast<gchar*>("seed"),
       const_cast<gchar*>("-1: a fresh random pattern; 0 to 2147483647: a reproducible one")},
      {GIMP_PDB_INT32, const_cast<gchar*>("max-side"),
       const_cast<gchar*>("Longest side the pattern grows at, in pixels (0: the full size)")},
  };
  static_assert(G_N_ELEMENTS(arguments) == ARGUMENTS);
  gimp_install_procedure(
      PROCEDURE, "Grow a reaction-diffusion pattern over the picture (Vornix " VORNIX_VERSION ")",
      HELP, "Vornix", "Vornix", "2024", "Vornix…", "RGB*, GRAY*", GIMP_PLUGIN, ARGUMENTS, 0,
      arguments, nullptr);
  gimp_plugin_menu_register(PROCEDURE, "<Image>/Filters/Artistic");
  query_pattern(arguments);
}

// The drawable a call works on, checked: false with GIMP's status in *status and *message.
bool drawable_of(const char* procedure, gint count, const GimpParam* params, gint32* drawable,
                 GimpPDBStatusType* status, std::string* message) {
  *status = GIMP_PDB_CALLING_ERROR;
  if (count < 3) {
    *message = std::string(procedure) + " needs a run mode, an image and a drawable";
    return false;
  }
  *drawable = params[2].data.d_drawable;
  if (!gimp_item_is_valid(*drawable) || !gimp_item_is_drawable(*drawable)) {
    *message = std::string(procedure) + " needs a drawable (a layer, channel or mask)";
    return false;
  }
  if (gimp_drawable_is_indexed(*drawable)) {
    *message =
        "Vornix works on RGB and grey layers: convert an indexed image with Image > "
        "Mode > RGB first";
    return false;
  }
  return true;
}

// Reads the drawable's selected rectangle, hands it to work (the window or a render) and
// writes what that gives back through the shadow buffer (a done outcome without a picture:
// nothing); *outcome keeps what work returned. A selection beside the layer leaves nothing to
// do, and work is not called.
template <typename Work>
GimpPDBStatusType filter_drawable(gint32 drawable, GimpRunMode run_mode, Work work,
                                  gimp_job_outcome_s* outcome, std::string* message) {
  gimp_region_s region = {0, 0, 0, 0};
  if (!gimp_drawable_mask_intersect(drawable, &region.x, &region.y, &region.width, &region.height))
    return GIMP_PDB_SUCCESS;

  gegl_init(nullptr, nullptr);
  progress_s bar;
  GeglBuffer* buffer = gimp_drawable_get_buffer(drawable);
  if (!gimp_region_supported(gegl_buffer_get_format(buffer))) {
    g_object_unref(buffer);
    *message = "Vornix works on RGB and grey drawables, and this one is neither";
    return GIMP_PDB_CALLING_ERROR;
  }
  image_s* picture = gimp_region_read(buffer, region, progress_reading, &bar);
  if (!picture) {
    g_object_unref(buffer);
    *message = "not enough memory to read the " + std::to_string(region.width) + " x " +
               std::to_string(region.height) + " picture";
    return GIMP_PDB_EXECUTION_ERROR;
  }

  // While the window is open the status bar says where the work is.
  if (run_mode == GIMP_RUN_INTERACTIVE) progress_stage(&bar, "Vornix window open: OK or Cancel", 0);
  *outcome = work(picture, &bar, region);
  image_release(picture);
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;
  switch (outcome->status) {
    case GIMP_JOB_DONE: break;
    case GIMP_JOB_CANCELLED: status = GIMP_PDB_CANCEL; break;
    case GIMP_JOB_BAD_VALUE: status = GIMP_PDB_CALLING_ERROR; break;
    case GIMP_JOB_NO_WINDOW:
      gimp_message(outcome->message.c_str());
      status = GIMP_PDB_EXECUTION_ERROR;
      break;
    case GIMP_JOB_FAILED: status = GIMP_PDB_EXECUTION_ERROR; break;
  }
  if (status != GIMP_PDB_SUCCESS) {
    g_object_unref(buffer);
    *message = outcome->message;
    return status;
  }
  // The growth as layers leaves the drawable itself as it was.
  if (!outcome->picture) {
    g_object_unref(buffer);
    gimp_progress_end();
    if (run_mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
    return GIMP_PDB_SUCCESS;
  }

  // See-through pixels cut through the layer: one without alpha gets it first, in one undo
  // step with the pixels.
  const gint32 image = gimp_item_get_image(drawable);
  const bool add_alpha =
      outcome->alpha && !gimp_drawable_has_alpha(drawable) && gimp_item_is_layer(drawable);
  if (add_alpha) {
    gimp_image_undo_group_start(image);
    g_object_unref(buffer);
    gimp_layer_add_alpha(drawable);
    buffer = gimp_drawable_get_buffer(drawable);
  }
  GeglBuffer* shadow = gimp_drawable_get_shadow_buffer(drawable);
  const bool written = gimp_region_write(outcome->picture, buffer, shadow, region, progress_writing,
                                         &bar, outcome->alpha);
  g_object_unref(shadow);
  g_object_unref(buffer);
  image_release(outcome->picture);
  outcome->picture = nullptr;
  if (!written) {
    if (add_alpha) gimp_image_undo_group_end(image);
    *message = "not enough memory to write the result back";
    return GIMP_PDB_EXECUTION_ERROR;
  }
  // The shadow's pixels replace the drawable's through the selection mask, as one undo step.
  gimp_drawable_merge_shadow(drawable, TRUE);
  if (add_alpha) gimp_image_undo_group_end(image);
  gimp_drawable_update(drawable, region.x, region.y, region.width, region.height);
  gimp_progress_end();
  if (run_mode != GIMP_RUN_NONINTERACTIVE) gimp_displays_flush();
  return GIMP_PDB_SUCCESS;
}

// One call of plug-in-vornix; returns GIMP's status and sets *message on failure.
GimpPDBStatusType run_procedure(gint count, const GimpParam* params, std::string* message) {
  gint32 drawable = -1;
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;
  if (!drawable_of(PROCEDURE, count, params, &drawable, &status, message)) return status;
  const auto run_mode = GimpRunMode(params[0].data.d_int32);

  gimp_job_values_s values = stored_values();
  if (run_mode == GIMP_RUN_NONINTERACTIVE) {
    if (count != ARGUMENTS) {
      *message = std::string(PROCEDURE) +
                 " takes 7 arguments: run-mode, image, drawable, mode, steps, seed, max-side";
      return GIMP_PDB_CALLING_ERROR;
    }
    values.mode = params[3].data.d_int32;
    values.steps = params[4].data.d_int32;
    values.seed = params[5].data.d_int32;
    values.max_side = params[6].data.d_int32;
    if (!gimp_job_check(values, message)) return GIMP_PDB_CALLING_ERROR;
  }

  gimp_job_outcome_s outcome;
  auto work = [&](image_s* picture, progress_s* bar, const gimp_region_s&) {
    return run_mode == GIMP_RUN_INTERACTIVE
               ? gimp_job_show(picture)
               : gimp_job_render(picture, values, progress_render, bar);
  };
  status = filter_drawable(drawable, run_mode, work, &outcome, message);
  if (status != GIMP_PDB_SUCCESS || outcome.status != GIMP_JOB_DONE) return status;
  if (run_mode == GIMP_RUN_INTERACTIVE) values = gimp_job_values_of_window(outcome.steps);
  gimp_set_data(PROCEDURE, &values, sizeof values);
  return GIMP_PDB_SUCCESS;
}

// A non-interactive call of plug-in-vornix-pattern's values, in the order query_pattern
// declares them.
gimp_pattern_call_s pattern_call_of(const GimpParam* params) {
  gimp_pattern_call_s call;
  const gchar* preset = params[3].data.d_string;
  call.preset = preset ? preset : "";
  call.steps = params[4].data.d_int32;
  call.seed = params[5].data.d_int32;
  call.max_side = params[6].data.d_int32;
  const GimpParam* p = params + GIMP_PATTERN_LEADING;
  for (const gimp_pattern_param_s& param : gimp_pattern_params()) {
    gimp_pattern_value_s value;
    switch (param.kind) {
      case GIMP_PATTERN_FLOAT: value.number = p->data.d_float; break;
      case GIMP_PATTERN_BOOL:
      case GIMP_PATTERN_MODE: value.whole = p->data.d_int32; break;
      case GIMP_PATTERN_COLOUR:
        value.rgba[0] = p->data.d_color.r;
        value.rgba[1] = p->data.d_color.g;
        value.rgba[2] = p->data.d_color.b;
        value.rgba[3] = p->data.d_color.a;
        break;
      case GIMP_PATTERN_GRADIENT: value.text = p->data.d_string ? p->data.d_string : ""; break;
    }
    call.values.push_back(value);
    ++p;
  }
  call.frames = p->data.d_int32;
  return call;
}

// Where the frames of a growth go: new layers above the drawable over its region, the first
// frame lowest, named as GIMP's animation playback and GIF export read a frame's time.
struct frame_layers_s {
  gint32 image, parent;
  gint position;
  gint x, y;  // the frames' place in the image
  bool grey;
};

bool add_frame_layer(void* user, image_s* frame, uint32_t index, uint32_t, int32_t) {
  auto* f = static_cast<frame_layers_s*>(user);
  const gint width = gint(image_width(frame)), height = gint(image_height(frame));
  const std::string name =
      "Frame " + std::to_string(index + 1) + " (" + std::to_string(GIMP_PATTERN_FRAME_MS) + "ms)";
  const gint32 layer =
      gimp_layer_new(f->image, name.c_str(), width, height,
                     f->grey ? GIMP_GRAYA_IMAGE : GIMP_RGBA_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (layer < 0 || !gimp_image_insert_layer(f->image, layer, f->parent, f->position)) return false;
  gimp_layer_set_offsets(layer, f->x, f->y);
  GeglBuffer* buffer = gimp_drawable_get_buffer(layer);
  const bool written =
      gimp_region_write(frame, buffer, buffer, {0, 0, width, height}, nullptr, nullptr, true);
  g_object_unref(buffer);
  gimp_drawable_update(layer, 0, 0, width, height);
  return written;
}

// The growth of the drawable's region (picture) as frame layers, in one undo step.
gimp_job_outcome_s frame_layers(image_s* picture, gint32 drawable, const gimp_region_s& region,
                                const gimp_pattern_last_s& last, progress_s* bar) {
  frame_layers_s f;
  f.image = gimp_item_get_image(drawable);
  f.parent = gimp_item_get_parent(drawable);
  f.position = gimp_image_get_item_position(f.image, drawable);
  gimp_drawable_offsets(drawable, &f.x, &f.y);
  f.x += region.x;
  f.y += region.y;
  f.grey = gimp_drawable_is_gray(drawable);
  gimp_image_undo_group_start(f.image);
  gimp_job_outcome_s outcome =
      gimp_pattern_render_frames(picture, last, add_frame_layer, &f,
                                 "GIMP did not take a frame's new layer", progress_render, bar);
  gimp_image_undo_group_end(f.image);
  return outcome;
}

// One call of plug-in-vornix-pattern.
GimpPDBStatusType run_pattern(gint count, const GimpParam* params, std::string* message) {
  gint32 drawable = -1;
  GimpPDBStatusType status = GIMP_PDB_SUCCESS;
  if (!drawable_of(PATTERN_PROCEDURE, count, params, &drawable, &status, message)) return status;
  const auto run_mode = GimpRunMode(params[0].data.d_int32);

  gimp_pattern_last_s last = stored_last();
  if (run_mode == GIMP_RUN_NONINTERACTIVE) {
    const gint expected = GIMP_PATTERN_LEADING + gint(gimp_pattern_params().size()) + 1;
    if (count != expected) {
      *message = std::string(PATTERN_PROCEDURE) + " takes " + std::to_string(expected) +
                 " arguments, not " + std::to_string(count) +
                 ": see its parameters in the procedure browser";
      return GIMP_PDB_CALLING_ERROR;
    }
    const gimp_pattern_call_s call = pattern_call_of(params);
    last = gimp_pattern_last_s();
    if (!gimp_pattern_settings(call, &last.settings, message)) return GIMP_PDB_CALLING_ERROR;
    last.steps = call.steps;
    last.max_side = call.max_side;
    last.frames = call.frames;
  }

  // The window shows the growth itself: its OK writes the picture.
  const bool as_layers = run_mode != GIMP_RUN_INTERACTIVE && last.frames > 0;
  if (as_layers && !gimp_item_is_layer(drawable)) {
    *message = "the growth as layers needs a layer: call it with frames 0 on a channel or mask";
    return GIMP_PDB_CALLING_ERROR;
  }
  gimp_job_outcome_s outcome;
  auto work = [&](image_s* picture, progress_s* bar, const gimp_region_s& region) {
    if (run_mode == GIMP_RUN_INTERACTIVE)
      return gimp_job_show(picture, last.settings, PATTERN_PROCEDURE);
    if (!as_layers) return gimp_pattern_render(picture, last, progress_render, bar);
    return frame_layers(picture, drawable, region, last, bar);
  };
  status = filter_drawable(drawable, run_mode, work, &outcome, message);
  if (status != GIMP_PDB_SUCCESS || outcome.status != GIMP_JOB_DONE) return status;
  if (run_mode == GIMP_RUN_INTERACTIVE) last = gimp_pattern_last_of_window(outcome);
  if (as_layers) gimp_displays_flush();
  store_last(last);
  return GIMP_PDB_SUCCESS;
}

void run(const gchar* name, gint count, const GimpParam* params, gint* returned_count,
         GimpParam** returned_values) {
  std::string message;
  GimpPDBStatusType status = std::string(name) == PATTERN_PROCEDURE
                                 ? run_pattern(count, params, &message)
                                 : run_procedure(count, params, &message);
  set_status(status, message, returned_count, returned_values);
}

const GimpPlugInInfo PLUG_IN_INFO = {nullptr, nullptr, query, run};

}  // namespace

int main(int argc, char* argv[]) { return gimp_main(&PLUG_IN_INFO, argc, argv); }
