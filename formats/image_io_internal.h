// What image_io's own files share and its callers never see: one decoding under way, the
// readers of the four formats, the EXIF and orientation pieces and the metadata the writers
// add. The fuzz targets call the readers directly.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/image_io.h"

struct image_s;

// The readers decode straight into the picture's 0xAARRGGBB words as B, G, R, A bytes.
static_assert(std::endian::native == std::endian::little, "pixel words are read as BGRA bytes");

// Pictures whose byte count does not fit 32 bits are refused by every reader: beyond what
// image_new makes and what the PNG encoder takes.
constexpr uint64_t IMAGE_DECODER_MAX_PIXELS = (1ull << 32) / 4 - 1;
// Profiles larger than this are dropped rather than carried (a JPEG holds at most 255
// segments of one).
constexpr size_t IMAGE_MAX_ICC_BYTES = 255 * 65519;

// ---- One decoding ----------------------------------------------------------------------
struct image_read_s {
  uint64_t max_pixels = IMAGE_LOAD_ANY_SIZE;
  bool header_only = false;  // stop once the size, orientation and profile are known
  image_io_status_s status;  // the size as stored, until image_read_finish turns it
  image_meta_s meta;
  image_s* image = nullptr;  // the picture being decoded, as stored
};

// The stored size, checked against the decoder's and the caller's limits: false with the
// status set when it is refused.
bool image_read_size(image_read_s* read, uint64_t width, uint64_t height);
// Makes the picture the reader decodes into (zero-filled, the size image_read_size took).
// False with the status set when memory runs out.
bool image_read_alloc(image_read_s* read);
// Records a failure of the reader: the result, keeping the size already known; frees the
// picture. Returns false for `return image_read_fail(...)`.
bool image_read_fail(image_read_s* read, image_io_result result,
                     image_io_kind kind = IMAGE_KIND_NONE);

// The reader failed (an error, or a warning it does not accept): a damaged file when it
// failed before the size, which the header states as width × height (0 when the header was
// not reached either), was taken; damaged or cut short pixel data after. A file whose header
// holds a size is judged by it first, so that a picture beyond the limits is refused as
// such; with header_only it is taken (the pixels are judged when they are decoded).
// Returns whether the read stands.
bool image_read_failed(image_read_s* read, uint64_t width, uint64_t height);

// ---- Readers ---------------------------------------------------------------------------
// Each reads a whole file's bytes: the size (image_read_size), the orientation, the pages
// and the profile into read->meta, then, unless header_only, the pixels into read->image.
// False with read->status set; read->image is then null.
bool image_png_read(const uint8_t* bytes, size_t size, image_read_s* read);
bool image_jpeg_read(const uint8_t* bytes, size_t size, image_read_s* read);
bool image_tiff_read(const uint8_t* bytes, size_t size, image_read_s* read);
bool image_webp_read(const uint8_t* bytes, size_t size, image_read_s* read);
// stb_image's PNG and JPEG reading, for a build without the image libraries.
bool image_stb_read(const uint8_t* bytes, size_t size, image_read_s* read);

// ---- Orientation -----------------------------------------------------------------------
// The orientation an EXIF block states (tag 0x0112 of its first directory), 1…8; the block
// is a TIFF header and directories, optionally after "Exif\0\0". 1 when it states none or
// cannot be read: a damaged EXIF block never stops a picture from loading.
uint8_t image_exif_orientation(const uint8_t* bytes, size_t size);
// Whether an orientation swaps width and height (5 to 8).
bool image_orientation_transposes(uint8_t orientation);
// The picture as shown for an orientation: the same picture for 1, else a new one (the
// source is released). Null when memory runs out (the source is then kept).
image_s* image_orient_upright(image_s* image, uint8_t orientation);

// ---- Two-tone PNG ----------------------------------------------------------------------
// The colours of an opaque picture of one or two colours, ascending: the palette of its
// 1-bit PNG.
struct image_two_tone_s {
  uint32_t colours[2];
  uint32_t count;  // 1 or 2
};
// Whether every pixel is one of at most two colours, all opaque, and which; stops at the
// first pixel that rules it out. False for a picture without pixels.
bool image_two_tone(const image_s* image, image_two_tone_s* tones);
// The picture as a 1-bit palette PNG of those colours (caller frees with free); null when
// memory runs out or the rows do not fit the compressor's int lengths.
unsigned char* image_png_encode_two_tone(const image_s* image, const image_two_tone_s& tones,
                                         uint32_t* out_length);

// ---- Grey files ------------------------------------------------------------------------
// What a picture's samples need: grey when every pixel has R = G = B, opaque when every
// alpha is 255.
struct image_samples_s {
  bool grey;
  bool opaque;
};
image_samples_s image_samples_of(const image_s* image);
// Whether a file with this profile (null or empty: none) may hold grey samples: without one,
// or with one for grey (the 'GRAY' colour space). An RGB profile describes three channels;
// PNG and TIFF readers refuse it beside one.
bool image_profile_takes_grey(const std::vector<uint8_t>* icc);

// ---- Metadata in the encoders' output --------------------------------------------------
// Adds an iCCP chunk holding the profile after a PNG's header chunk. False when the
// profile cannot be compressed or the bytes are not a PNG.
bool image_png_add_icc(std::vector<uint8_t>* png, const std::vector<uint8_t>& icc);
// Adds the profile as APP2 segments after a JPEG's JFIF segment. False when the bytes do
// not start like a JPEG.
bool image_jpeg_add_icc(std::vector<uint8_t>* jpeg, const std::vector<uint8_t>& icc);
// The picture as TIFF or WebP bytes with the profile; false with status set.
bool image_tiff_encode(const image_s* image, const std::vector<uint8_t>* icc,
                       std::vector<uint8_t>* out, image_io_status_s* status);
bool image_webp_encode(const image_s* image, const std::vector<uint8_t>* icc,
                       std::vector<uint8_t>* out, image_io_status_s* status);
