// The growth as an animation: an animated WebP (libwebp's animation encoder, lossless) or a
// numbered sequence of PNG files, written frame by frame as the pattern grows, and which steps
// of a growth its frames show. Unlike image_io, the writer words its messages: each names the
// file and says what to do, ready for the user.
#pragma once
#include <cstdint>
#include <string>

struct image_s;

// ---- Formats ---------------------------------------------------------------------------
enum anim_format {
  ANIM_FORMAT_NONE = 0,
  ANIM_FORMAT_WEBP,          // one animated WebP file
  ANIM_FORMAT_PNG_SEQUENCE,  // one PNG file per frame, named by a pattern (frames/%04d.png)
};

// What a name asks for: a .webp file, or a .png name holding a '%' (a frame pattern).
anim_format anim_format_of(const char* path);

// Frame times a WebP stores (24 bits of milliseconds); the writer takes no other.
constexpr int ANIM_FRAME_MS_MAX = (1 << 24) - 1;

// ---- Frame names -----------------------------------------------------------------------
// A PNG sequence's name split around its frame number. The name is the user's: it is read
// here and never handed to printf. One %d (the number as it is) or %0Nd (at least N digits,
// zeros in front, N from 1 to 9) stands for the number, %% for a percent sign; the number
// belongs in the file's name, not its folder, and the name ends in .png.
struct anim_pattern_s {
  std::string before;  // up to the number, %% already made one %
  std::string after;   // after it
  int digits = 0;      // the least digits written (0: as many as the number has)
};

// False with *why set when the name is none of the above.
bool anim_pattern_parse(const char* pattern, anim_pattern_s* out, std::string* why);
// The file name of frame number `number` (the first frame is number 1).
std::string anim_pattern_name(const anim_pattern_s& pattern, uint32_t number);

// ---- Writer ----------------------------------------------------------------------------
// Frames are encoded (WebP) or written (PNG files) as they are added: no frame is kept past
// its anim_writer_add, only the encoder's compressed data and its working canvases. A WebP
// lands on its path at anim_writer_finish, replacing the file safely (temporary file and
// rename; nothing is left on failure); a PNG sequence writes each file the same way when its
// frame is added, and frames written stay written whatever follows. A WebP frame equal to the
// one before it is not stored again: the earlier frame is shown longer.
struct anim_writer_s;

// Checks everything that can be known before the first frame: the name (the standard output
// "-" is refused, a PNG sequence's pattern is parsed), the size (WebP: at most 16383 pixels a
// side), the frame time (1 … ANIM_FRAME_MS_MAX ms; a PNG sequence records none), that this
// build writes the format and that the folder takes a new file. Null with *why set.
anim_writer_s* anim_writer_create(const char* path, uint32_t width, uint32_t height,
                                  anim_format format, int frame_ms, std::string* why);
// Adds the next frame, which must have the writer's size; read without locking. False with
// *why set; a frame of the wrong size is only refused, any other failure ends the animation
// (every later call fails too).
bool anim_writer_add(anim_writer_s* writer, const image_s* frame, std::string* why);
// Writes the WebP file (a PNG sequence is already written). False with *why set when no
// frame was added or the file cannot be written; the writer is spent either way.
bool anim_writer_finish(anim_writer_s* writer, std::string* why);
// Frees the writer. A WebP not finished is not written, and no temporary file remains. Null
// does nothing.
void anim_writer_destroy(anim_writer_s* writer);
// Frames added so far.
uint32_t anim_writer_frames(const anim_writer_s* writer);

// ---- Schedule --------------------------------------------------------------------------
// Which of a growth's steps its frames show: frames spread evenly over steps 1 … steps, the
// last one at the final step. More frames than steps are clamped to one a step.
struct anim_schedule_s {
  uint32_t steps = 0;
  uint32_t frames = 0;   // after clamping
  bool clamped = false;  // fewer frames than asked: the caller may say so
};

// False when steps or frames is 0.
bool anim_schedule_make(uint32_t steps, uint32_t frames, anim_schedule_s* out);
// The step after which frame `frame` (0 … frames − 1) is taken: ⌊(frame + 1) × steps / frames⌋,
// strictly increasing, at least 1, the last one equal to steps.
uint32_t anim_schedule_step(const anim_schedule_s& schedule, uint32_t frame);
