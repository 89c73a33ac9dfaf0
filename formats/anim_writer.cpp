// The animation writer: the checks made before the first frame, each frame to its encoder or
// its file, the WebP file replaced safely at the end, and the messages that name the file.
#include <cerrno>
#include <cstring>
#include <new>

#include <unistd.h>

#include "base/file_replace.h"
#include "base/file_replace_text.h"
#include "image/image.h"

#include "formats/anim.h"
#include "formats/anim_internal.h"
#include "formats/image_io.h"

// One animation under way. Frames go in through anim_writer_add, and anim_writer_finish ends it;
// for WebP only the finish writes the file, while PNG frames reach the disk one by one.
struct anim_writer_s {
  std::string path;
  anim_format format = ANIM_FORMAT_NONE;
  uint32_t width = 0, height = 0;
  int frame_ms = 0;
  // Frames written so far. The next frame's start time (frames × frame_ms) and its PNG number
  // (frames + 1) both come from it.
  uint32_t frames = 0;
  bool spent = false;           // failed or finished: nothing more is written
  anim_webp_s* webp = nullptr;  // ANIM_FORMAT_WEBP
  anim_pattern_s pattern;       // ANIM_FORMAT_PNG_SEQUENCE
};

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// That a file can be made at path: its folder exists and takes a new file (or path is a pipe
// or device, written in place). False with *why set.
bool check_target(const std::string& path, std::string* why) {
  file_replace_plan_s plan;
  file_replace_status_s status;
  if (!file_replace_plan(path, &plan, &status)) {
    *why = file_replace_text(path, plan.target, status);
    return false;
  }
  // A target written in place gets no temporary file, so its folder is not probed.
  if (plan.in_place || file_replace_probe(file_replace_folder(plan.target), &status)) return true;
  *why = file_replace_text(path, plan.target, status);
  return false;
}

// Writes all the bytes, since one write may take only part of them. False leaves the reason in
// errno.
bool write_all(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing sets no errno, yet the caller words its message from it.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    data += n;
    length -= size_t(n);
  }
  return true;
}

// Replaces path with what write puts into the open descriptor; false with *why set, the
// target as it was and no temporary file left.
template <typename write_fn>
bool replace_file(const std::string& path, std::string* why, write_fn write) {
  file_replace_status_s status;
  file_replace_s* replace = file_replace_begin(path, &status);
  if (!replace) {
    *why = file_replace_begin_text(path, status);
    return false;
  }
  // The callback sets *why itself when it fails; here the replacement is only given up.
  if (!write(replace->fd)) {
    file_replace_abort(replace);
    return false;
  }
  // Copied before the commit, so that the message below does not read the record after it was
  // handed over.
  const std::string target = replace->target;
  if (file_replace_commit(replace, &status)) return true;
  *why = file_replace_text(path, target, status);
  return false;
}

// Ends the writer for good: once spent is set, anim_writer_add and anim_writer_finish refuse.
bool fail(anim_writer_s* writer, std::string* why, const std::string& message) {
  writer->spent = true;
  *why = message;
  return false;
}

// Files are numbered from 1, the number whose name anim_writer_create checked. The count grows
// only after the file is written, so the numbers have no gaps.
bool add_png(anim_writer_s* writer, const image_s* frame, std::string* why) {
  const std::string name = anim_pattern_name(writer->pattern, writer->frames + 1);
  return replace_file(name, why, [&](int fd) {
    image_io_status_s status;
    if (image_write(frame, IMAGE_FORMAT_PNG, fd, &status)) return true;
    *why = status.result == IMAGE_IO_SYSTEM
               ? "cannot write " + quoted(name) + ": " + file_error_text(status.sys_error)
               : "cannot encode the frame " + quoted(name) + " as PNG (not enough memory)";
    return false;
  });
}

}  // namespace

anim_format anim_format_of(const char* path) {
  image_format format = image_format_of(path);
  if (format == IMAGE_FORMAT_WEBP) return ANIM_FORMAT_WEBP;
  // A percent sign anywhere is enough here; anim_pattern_parse judges the name later. So a%%.png
  // counts as a sequence and is then refused for having no frame number.
  if (format == IMAGE_FORMAT_PNG && std::strchr(path, '%')) return ANIM_FORMAT_PNG_SEQUENCE;
  return ANIM_FORMAT_NONE;
}

// Checks the arguments first, then makes the encoder or reads the pattern, and looks at the target
// last, so that a bad name or folder is reported before any frame is grown. Null with *why set on
// failure; otherwise the caller frees the writer with anim_writer_destroy.
anim_writer_s* anim_writer_create(const char* path, uint32_t width, uint32_t height,
                                  anim_format format, int frame_ms, std::string* why) {
  const std::string name = path ? path : "";
  if (name.empty() || name == "-") {
    *why =
        "an animation is not written to the standard output: name a file (growth.webp) or "
        "the frames' files (frames/%04d.png)";
    return nullptr;
  }
  if (format != ANIM_FORMAT_WEBP && format != ANIM_FORMAT_PNG_SEQUENCE) {
    *why = "cannot tell how to write the animation " + quoted(name) +
           ": name a .webp file, or PNG frames with a number (frames/%04d.png)";
    return nullptr;
  }
  if (width == 0 || height == 0) {
    *why = "an animation of " + quoted(name) + " needs frames of at least one pixel";
    return nullptr;
  }
  if (frame_ms < 1 || frame_ms > ANIM_FRAME_MS_MAX) {
    *why = "a frame is shown for 1 to " + std::to_string(ANIM_FRAME_MS_MAX) +
           " milliseconds, not " + std::to_string(frame_ms);
    return nullptr;
  }
  auto* writer = new (std::nothrow) anim_writer_s;
  if (!writer) {
    *why = "not enough memory to write " + quoted(name);
    return nullptr;
  }
  writer->path = name;
  writer->format = format;
  writer->width = width;
  writer->height = height;
  writer->frame_ms = frame_ms;
  bool ok = false;
  if (format == ANIM_FORMAT_WEBP) {
    // Must come before anim_webp_create, which relies on the size having been checked and passes
    // it on as int.
    if (!image_format_fits(IMAGE_FORMAT_WEBP, width, height)) {
      *why = "a WebP animation can be at most " +
             std::to_string(image_format_max_side(IMAGE_FORMAT_WEBP)) +
             " pixels wide and high; this one is " + std::to_string(width) + " × " +
             std::to_string(height) + "; write PNG frames instead (frames/%04d.png)";
    } else if ((writer->webp = anim_webp_create(width, height, why))) {
      ok = check_target(name, why);
    }
  } else if (anim_pattern_parse(path, &writer->pattern, why)) {
    // Only the first frame's name is tried; a later file that cannot be written is reported when
    // its frame is added.
    ok = check_target(anim_pattern_name(writer->pattern, 1), why);
  }
  if (ok) return writer;
  // Also right for a half-made writer: webp is null unless the encoder was made, and null is
  // skipped.
  anim_writer_destroy(writer);
  return nullptr;
}

bool anim_writer_add(anim_writer_s* writer, const image_s* frame, std::string* why) {
  if (writer->spent) {
    *why = "the animation " + quoted(writer->path) + " has ended; no more frames are written";
    return false;
  }
  // A missing frame or one of the wrong size is refused without ending the animation: spent stays
  // unset, and a right frame can still follow.
  if (!frame || image_width(frame) != writer->width || image_height(frame) != writer->height) {
    *why = "a frame of " + quoted(writer->path) + " must be " + std::to_string(writer->width) +
           " × " + std::to_string(writer->height) + " pixels" +
           (frame ? ", not " + std::to_string(image_width(frame)) + " × " +
                        std::to_string(image_height(frame))
                  : std::string());
    return false;
  }
  // Kept apart from *why because the encoder's text does not name the file, so the path is put
  // before it below. The PNG messages already name their frame's file.
  std::string problem;
  // At 40 ms a frame, the third one starts at 2 × 40 = 80 ms. The product is taken in 64 bits, so
  // that a long animation reaches the encoder's time limit check without overflowing.
  bool ok =
      writer->format == ANIM_FORMAT_WEBP
          ? anim_webp_add(writer->webp, frame, int64_t(writer->frames) * writer->frame_ms, &problem)
          : add_png(writer, frame, &problem);
  if (!ok) {
    return fail(writer, why,
                writer->format == ANIM_FORMAT_WEBP
                    ? "cannot write " + quoted(writer->path) + ": " + problem
                    : problem);
  }
  writer->frames++;
  return true;
}

bool anim_writer_finish(anim_writer_s* writer, std::string* why) {
  if (writer->spent) {
    *why = "the animation " + quoted(writer->path) + " has ended; it is not written again";
    return false;
  }
  if (writer->frames == 0)
    return fail(writer, why, "no frames to write to " + quoted(writer->path));
  // Set before assembling, because anim_webp_assemble frees the encoder whether it succeeds or
  // not, and a second attempt would have none.
  writer->spent = true;
  // Each PNG file was already put in place by anim_writer_add, so nothing is left to write.
  if (writer->format != ANIM_FORMAT_WEBP) return true;
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  std::string problem;
  // The end time gives the last frame its full duration: three frames of 40 ms end at 120, the
  // last shown from 80. The bytes stay owned by writer->webp, so the writer must not be destroyed
  // before they are written.
  if (!anim_webp_assemble(writer->webp, int64_t(writer->frames) * writer->frame_ms, &bytes, &size,
                          &problem)) {
    *why = "cannot write " + quoted(writer->path) + ": " + problem;
    return false;
  }
  return replace_file(writer->path, why, [&](int fd) {
    if (write_all(fd, bytes, size)) return true;
    *why = "cannot write " + quoted(writer->path) + ": " + file_error_text(errno);
    return false;
  });
}

// Writes nothing: without anim_writer_finish the encoded WebP frames are dropped, while PNG frames
// already written stay.
void anim_writer_destroy(anim_writer_s* writer) {
  if (!writer) return;
  anim_webp_destroy(writer->webp);
  delete writer;
}

// After a failure this still gives the number of frames that were added before it.
uint32_t anim_writer_frames(const anim_writer_s* writer) { return writer->frames; }
