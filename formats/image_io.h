// Picture files: PNG, JPEG, TIFF and WebP decoded into pictures, pictures encoded into the
// same four formats. With the image libraries (VORNIX_IMAGE_LIBS) the decoders are libpng,
// libjpeg-turbo, libtiff and libwebp, the EXIF orientation is applied on reading and the
// colour profile is carried from input to output; without them (a build for a system that
// has none) stb_image reads PNG and JPEG only. PNG and JPEG are encoded by stb_image_write.
// This header and its sources (image/image_io*.cpp) are the only code that knows any of it.
// Nothing here words a message: a status says what went wrong and the caller tells the user.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct image_s;

// ---- Formats ---------------------------------------------------------------------------
enum image_format {
  IMAGE_FORMAT_NONE = 0,
  IMAGE_FORMAT_PNG,
  IMAGE_FORMAT_JPEG,
  IMAGE_FORMAT_TIFF,
  IMAGE_FORMAT_WEBP,
};

// The format a file name asks for by its extension, in any case: .png, .jpg and .jpeg, .tif
// and .tiff, .webp.
image_format image_format_of(const char* path);
// The format a file's first bytes show (at least 12 are needed for WebP), or NONE.
image_format image_sniff(const uint8_t* bytes, size_t size);
// Whether this build reads and writes the format: PNG and JPEG always, TIFF and WebP only
// with the image libraries.
bool image_format_supported(image_format format);
// Whether this build applies EXIF orientation and carries colour profiles.
bool image_io_keeps_metadata();
// Whether a width × height picture can be stored in the format at all (JPEG keeps each side
// in 16 bits, WebP in 14); a PNG may still be refused by its encoder for its total size.
bool image_format_fits(image_format format, uint32_t width, uint32_t height);
// The largest side the format stores (UINT32_MAX where only the total size is bounded).
uint32_t image_format_max_side(image_format format);

// ---- Status ----------------------------------------------------------------------------
enum image_io_result {
  IMAGE_IO_OK = 0,
  IMAGE_IO_SYSTEM,          // the system refused to open, read or write (sys_error: errno)
  IMAGE_IO_FOLDER,          // the path names a folder
  IMAGE_IO_NOT_PICTURE,     // the file starts like none of the formats
  IMAGE_IO_DAMAGED,         // a picture file whose size cannot be read
  IMAGE_IO_DECODER_LIMIT,   // the stated size is more than the decoder takes (size known)
  IMAGE_IO_PIXEL_LIMIT,     // more pixels than the caller allows (size known)
  IMAGE_IO_DECODER_MEMORY,  // the decoder ran out of memory (size known)
  IMAGE_IO_CUT_SHORT,       // decoding failed or warned part-way: damaged or cut short data
  IMAGE_IO_PICTURE_MEMORY,  // no memory for the decoded picture (size known)
  IMAGE_IO_SIDE_LIMIT,      // too wide or too high for the format (see image_format_fits)
  IMAGE_IO_ENCODER_MEMORY,  // no memory to prepare the pixels for the encoder
  IMAGE_IO_ENCODE_FAILED,   // the encoder gave nothing (a PNG too large, or memory ran out)
  IMAGE_IO_FILE_MEMORY,     // no memory to hold the file's bytes (file_bytes says how many)
  IMAGE_IO_NOT_IN_BUILD,    // a format this build neither reads nor writes (format)
  IMAGE_IO_UNSUPPORTED,     // a kind of picture the decoder does not take (format, kind)
};

// What kind of picture an IMAGE_IO_UNSUPPORTED file holds.
enum image_io_kind {
  IMAGE_KIND_NONE = 0,
  IMAGE_KIND_CMYK,         // four-colour print separations (CMYK or YCCK)
  IMAGE_KIND_SAMPLES,      // samples that are not 1 to 16-bit integers (floats, 32 bits)
  IMAGE_KIND_LAYOUT,       // colours other than grey, RGB or a palette, or more extra samples
  IMAGE_KIND_ANIMATION,    // an animation
  IMAGE_KIND_COMPRESSION,  // a compression the build's decoder has no codec for
};

struct image_io_status_s {
  image_io_result result = IMAGE_IO_OK;
  int sys_error = 0;               // errno for IMAGE_IO_SYSTEM
  uint32_t width = 0, height = 0;  // the picture's size as shown, where the result says known
  image_format format = IMAGE_FORMAT_NONE;  // the file's format, once known
  image_io_kind kind = IMAGE_KIND_NONE;     // for IMAGE_IO_UNSUPPORTED
  uint64_t file_bytes = 0;                  // the file's size, once known
};

// What a picture file carries besides its pixels: read with the picture, handed to the
// writer of the result. The pixels are never converted between colour spaces; the profile
// travels so that colour-managed viewers show the result as they showed the input.
struct image_meta_s {
  image_format format = IMAGE_FORMAT_NONE;
  uint8_t orientation = 1;   // the EXIF orientation applied on reading (1: stored upright)
  uint32_t pages = 1;        // pages in the file; only the first is read
  std::vector<uint8_t> icc;  // the ICC colour profile, empty when there is none
};

// ---- Reading ---------------------------------------------------------------------------
// No pixel limit for image_load.
constexpr uint64_t IMAGE_LOAD_ANY_SIZE = UINT64_MAX;

// Reads the size a picture file states, as it will be shown (turned by its orientation),
// without decoding the pixels. True with the size in *status and, when meta is not null,
// what else the file carries; false with the reason (a size the decoder refuses is given
// with IMAGE_IO_DECODER_LIMIT).
bool image_load_size(const char* path, image_io_status_s* status, image_meta_s* meta = nullptr);
// Decodes a picture file into a new picture (0xAARRGGBB words, see image.h), turned upright
// by its orientation; 16-bit samples are rounded to 8 bits. Pictures of more than max_pixels
// are refused before decoding (also those whose size the decoder itself refuses), and a
// decoder's warning fails the load like its errors. Null on failure; status (may be null)
// says why; meta (may be null) receives what the file carries besides the pixels.
image_s* image_load(const char* path, uint64_t max_pixels, image_io_status_s* status,
                    image_meta_s* meta = nullptr);
// image_load_size on a file's bytes in memory.
bool image_decode_size(const uint8_t* bytes, size_t size, image_io_status_s* status,
                       image_meta_s* meta = nullptr);
// image_load on a file's bytes in memory.
image_s* image_decode(const uint8_t* bytes, size_t size, uint64_t max_pixels,
                      image_io_status_s* status, image_meta_s* meta = nullptr);
// Peak bytes image_load takes for a file whose image_load_size gave status and meta: the
// file's bytes, the picture and, for a picture stored turned, its upright copy.
uint64_t image_load_memory(const image_io_status_s& status, const image_meta_s& meta);

// ---- Writing ---------------------------------------------------------------------------
// Encodes the picture as the format says and writes it to the open file descriptor fd:
// JPEG (quality 95, colour kept, alpha dropped), TIFF (8-bit RGBA, Deflate), WebP (lossless,
// with alpha) and, for any other format, PNG (with alpha). The colour profile of meta (may
// be null) is embedded; no orientation is written, the pixels are upright. False with
// *status set on failure; what was written by then is the caller's to discard.
bool image_write(const image_s* image, image_format format, int fd, image_io_status_s* status,
                 const image_meta_s* meta = nullptr);
// The whole PNG file in memory (caller frees with free), or null when the picture is too large:
// 1-bit palette for a picture of at most two colours, all opaque; else 8-bit grey for a grey
// picture (every pixel R = G = B), grey and alpha when its alpha is not all 255; else 8-bit
// RGBA. image_write keeps RGB(A) for a grey picture whose profile is for RGB.
unsigned char* image_encode_png(const image_s* image, uint32_t* out_length);
// Writes a PNG file; false when the file cannot be written (no partial file is left).
bool image_save_png(const image_s* image, const char* path);
