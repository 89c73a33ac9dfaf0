// The windowless renders: the pattern and the line drawing, with one progress report and one
// rule for pictures, and the working size the window session shares with them.
//
// Every function here borrows the pictures it is given (the caller keeps its reference and
// releases it, also when a progress callback throws) and returns a new reference.
#pragma once
#include <cstdint>

struct image_s;
struct rd_options_s;
struct rd_s;
struct settings_s;

// ---- Progress --------------------------------------------------------------------------
// Which part of a render runs. The pattern prepares, then steps; the line drawing computes
// the orientation field, refines it along the flow, then draws.
enum render_stage {
  RENDER_PREPARING,
  RENDER_STEPPING,
  RENDER_REFINING,  // render_pattern_full's steps at the picture's own size
  RENDER_FIELD,
  RENDER_FLOW,
  RENDER_DRAWING,
};

struct render_progress_s {
  render_stage stage;
  float done;     // how far the stage is, 0 … 1
  float overall;  // how far the whole render is, 0 … 1
};

// Hears each report on the caller's thread; it may throw, and the render then frees what it
// made before the exception goes on. Callers with a bar or a text map the stage to their own.
using render_progress_fn = void (*)(void* user, const render_progress_s& progress);

// ---- Working size ----------------------------------------------------------------------
// Large pictures are worked on reduced; the result goes back to the size the caller asks.
struct render_scale_s {
  uint32_t width, height;  // the size render_enlarge gives back, the picture's at first
  bool reduced;            // the working copy is smaller than the picture
};

// The working copy: the picture itself (a new reference) when it fits max_side pixels on its
// longer side (0: any size), else reduced to fit as the window does. Null without memory.
image_s* render_reduce(image_s* picture, uint32_t max_side, render_scale_s* scale);
// The result back at scale's size when the work was reduced, else itself (a new reference).
// Null without memory.
image_s* render_enlarge(image_s* result, const render_scale_s& scale);

// ---- Renders ---------------------------------------------------------------------------
enum render_result {
  RENDER_OK = 0,
  RENDER_REDUCE_MEMORY,  // no memory for the reduced picture
  RENDER_FAILED,         // the session, its threads or the enlarged pattern had no memory
  RENDER_STOPPED,        // a frame hook asked to stop
};

// The window's run without a window: the picture reduced to max_side, a session with options
// stepped to its limit (step_limit ≥ 1), the last step's pattern at the picture's size. Null
// with the reason in *result. Progress (may be null) hears RENDER_PREPARING, then
// RENDER_STEPPING; the preparation is a quarter of the whole.
image_s* render_pattern(image_s* picture, uint32_t max_side, const rd_options_s& options,
                        render_progress_fn progress, void* user, render_result* result);
// The growth frame by frame: the pattern after each of the steps asked for, at the working
// size, with the working picture it grew on (for the colour pass). Both are borrowed and valid
// only during the call: the session steps on meanwhile and later writes the next frame into
// the same pattern. False stops the render.
using render_frame_fn = bool (*)(void* user, image_s* pattern, image_s* working, uint32_t frame);

struct render_frames_s {
  const int32_t* steps = nullptr;  // strictly increasing, each 1 … step_limit
  uint32_t count = 0;              // 0: no frames
  render_frame_fn frame = nullptr;
  void* user = nullptr;
};

// render_pattern, handing frames over on the way: the session stops at each frame's step, so
// a frame is the same whatever the number of threads. The result is render_pattern's, or null
// with RENDER_STOPPED when a frame hook returned false.
image_s* render_pattern_frames(image_s* picture, uint32_t max_side, const rd_options_s& options,
                               const render_frames_s& frames, render_progress_fn progress,
                               void* user, render_result* result);
// render_pattern_frames, then the pattern carried to the picture's own size and stepped
// refine_steps (≥ 1) more times there with the sizes scaled to it (rd_refine): the working
// size's structures with sharp edges. The frames stay the working size's. A picture that
// needed no reduction gives render_pattern_frames's result. After the steps, progress hears
// RENDER_REFINING, done over its own steps (overall 1: the reduction's shares are the hosts'
// and no host refines).
image_s* render_pattern_full(image_s* picture, uint32_t max_side, const rd_options_s& options,
                             const render_frames_s& frames, int32_t refine_steps,
                             render_progress_fn progress, void* user, render_result* result);
// The refinement itself, from a session idle at its step limit, which it takes over and frees
// once the pattern is carried over; null without memory.
image_s* render_refine(rd_s* rd, image_s* full, int32_t steps, render_progress_fn progress,
                       void* user);
// The memory render_pattern_full takes beside render_pattern's for a picture of width × height
// reduced to max_side, with these options: the full-size state and its result.
uint64_t render_full_bytes(uint32_t width, uint32_t height, uint32_t max_side,
                           const rd_options_s& options);
// The line drawing at full size: orientation field radius 3 (RENDER_FIELD hears 0, 0.333,
// 0.666, 1), three edge tangent flow passes radius 5 (RENDER_FLOW), the drawing 5, 8, 8, 2,
// 0.98, 0.9999 (RENDER_DRAWING). Null when memory cannot be had or without a picture.
image_s* render_lines(image_s* picture, render_progress_fn progress, void* user);
// The same with the settings' line weight, detail and two colours (render_lines is it at the
// defaults).
image_s* render_lines_with(image_s* picture, const settings_s& settings,
                           render_progress_fn progress, void* user);
