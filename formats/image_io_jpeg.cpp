// JPEG through libjpeg-turbo: grey, YCbCr and RGB files decoded to BGRA, CMYK refused, the
// orientation from the EXIF segment, the profile from the ICC segments; and the profile's
// segments added to the encoder's output.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

// A progressive file can ask for any number of scans, each a pass over the whole picture;
// real encoders write a dozen or so.
constexpr int JPEG_MAX_SCANS = 500;
constexpr size_t ICC_SEGMENT_BYTES = 65519;  // of profile, after the 14-byte header
constexpr uint8_t MARKER_APP2 = 0xE2;

struct jpeg_failure_s {
  jpeg_error_mgr manager;
  jmp_buf jump;
  bool in_pixels;  // warnings past this point fail the decoding
  bool warned;
};

void on_error(j_common_ptr cinfo) {
  auto* failure = reinterpret_cast<jpeg_failure_s*>(cinfo->err);
  std::longjmp(failure->jump, 1);
}

// Level -1 is a warning: corrupt data, or the file ending before the last rows (which the
// library fills with grey and carries on).
void on_message(j_common_ptr cinfo, int level) {
  auto* failure = reinterpret_cast<jpeg_failure_s*>(cinfo->err);
  if (level < 0 && failure->in_pixels) failure->warned = true;
}

void on_progress(j_common_ptr cinfo) {
  auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
  if (d->is_decompressor && d->input_scan_number > JPEG_MAX_SCANS) on_error(cinfo);
}

void read_metadata(j_decompress_ptr cinfo, image_read_s* read) {
  for (jpeg_saved_marker_ptr m = cinfo->marker_list; m; m = m->next)
    if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
        std::memcmp(m->data, "Exif\0\0", 6) == 0)
      read->meta.orientation = image_exif_orientation(m->data, m->data_length);
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(cinfo, &profile, &length) && profile) {
    if (length <= IMAGE_MAX_ICC_BYTES) read->meta.icc.assign(profile, profile + length);
    std::free(profile);
  }
}

// Everything that touches libjpeg between setjmp and its longjmp; no object with a
// destructor lives in this frame.
bool read_jpeg(j_decompress_ptr cinfo, jpeg_failure_s* failure, jpeg_progress_mgr* progress,
               const uint8_t* bytes, size_t size, image_read_s* read) {
  if (setjmp(failure->jump)) return false;
  jpeg_create_decompress(cinfo);
  cinfo->progress = progress;
  jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
  jpeg_save_markers(cinfo, JPEG_APP0 + 1, 0xFFFF);
  jpeg_save_markers(cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(cinfo, TRUE);
  read_metadata(cinfo, read);
  if (!image_read_size(read, cinfo->image_width, cinfo->image_height)) return true;
  J_COLOR_SPACE space = cinfo->jpeg_color_space;
  if (space == JCS_CMYK || space == JCS_YCCK) {
    image_read_fail(read, IMAGE_IO_UNSUPPORTED, IMAGE_KIND_CMYK);
    return true;
  }
  if (space != JCS_GRAYSCALE && space != JCS_YCbCr && space != JCS_RGB) {
    image_read_fail(read, IMAGE_IO_UNSUPPORTED, IMAGE_KIND_LAYOUT);
    return true;
  }
  if (read->header_only || !image_read_alloc(read)) return true;

  cinfo->out_color_space = JCS_EXT_BGRA;
  failure->in_pixels = true;
  jpeg_start_decompress(cinfo);
  uint32_t w = image_width(read->image);
  uint32_t* words = image_lock(read->image);
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(words + size_t(cinfo->output_scanline) * w);
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  return true;
}

}  // namespace

bool image_jpeg_read(const uint8_t* bytes, size_t size, image_read_s* read) {
  jpeg_decompress_struct cinfo{};
  jpeg_failure_s failure{};
  cinfo.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = on_error;
  failure.manager.emit_message = on_message;
  jpeg_progress_mgr progress{};
  progress.progress_monitor = on_progress;
  bool ok = read_jpeg(&cinfo, &failure, &progress, bytes, size, read) && !failure.warned;
  // The frame's size, set once libjpeg read it, also when a later segment failed.
  uint32_t w = cinfo.image_width, h = cinfo.image_height;
  jpeg_destroy_decompress(&cinfo);
  if (read->image && (image_flags(read->image) & IMAGE_FLAG_LOCKED))
    image_unlock(read->image, true);
  if (read->status.result != IMAGE_IO_OK) return false;
  return ok || image_read_failed(read, w, h);
}

bool image_jpeg_add_icc(std::vector<uint8_t>* jpeg, const std::vector<uint8_t>& icc) {
  const std::vector<uint8_t>& j = *jpeg;
  if (j.size() < 4 || j[0] != 0xFF || j[1] != 0xD8) return false;
  // After the JFIF segment, which readers expect first.
  size_t at = 2;
  if (j.size() >= 6 && j[2] == 0xFF && j[3] == 0xE0) at = 4 + size_t(j[4] << 8 | j[5]);
  if (at > j.size() || icc.empty()) return false;
  size_t count = (icc.size() + ICC_SEGMENT_BYTES - 1) / ICC_SEGMENT_BYTES;
  if (count > 255) return false;
  std::vector<uint8_t> segments;
  for (size_t i = 0; i < count; ++i) {
    size_t begin = i * ICC_SEGMENT_BYTES;
    size_t length = std::min(ICC_SEGMENT_BYTES, icc.size() - begin);
    size_t segment = 2 + 12 + 2 + length;
    segments.insert(segments.end(), {0xFF, MARKER_APP2, uint8_t(segment >> 8), uint8_t(segment)});
    static const char tag[] = "ICC_PROFILE";
    segments.insert(segments.end(), tag, tag + sizeof tag);  // with its terminating zero
    segments.push_back(uint8_t(i + 1));
    segments.push_back(uint8_t(count));
    segments.insert(segments.end(), icc.begin() + long(begin), icc.begin() + long(begin + length));
  }
  jpeg->insert(jpeg->begin() + long(at), segments.begin(), segments.end());
  return true;
}
