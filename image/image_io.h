// Picture files: PNG and JPEG decoded into pictures, pictures encoded as PNG or JPEG. The
// decoder is stb_image (any file it reads: also BMP, GIF, TGA, ...), the encoders are
// stb_image_write's; this header and its sources (image_io.cpp, image_io_write.cpp) are the
// only code that knows it, so a change of library stays behind these functions. Nothing here
// words a message: a status says what went wrong and the caller tells the user.
#pragma once
#include <cstdint>

struct image_s;

// ---- Formats ---------------------------------------------------------------------------
enum image_format {
  IMAGE_FORMAT_NONE = 0,
  IMAGE_FORMAT_PNG,
  IMAGE_FORMAT_JPEG,
};

// The format a file name asks for by its extension, in any case: .png, or .jpg and .jpeg.
image_format image_format_of(const char* path);
// Whether a width × height picture can be stored in the format at all (JPEG keeps each side in
// 16 bits); a PNG may still be refused by its encoder for its total size.
bool image_format_fits(image_format format, uint32_t width, uint32_t height);

// ---- Status ----------------------------------------------------------------------------
enum image_io_result {
  IMAGE_IO_OK = 0,
  IMAGE_IO_SYSTEM,          // the system refused to open, read or write (sys_error: errno)
  IMAGE_IO_FOLDER,          // the path names a folder
  IMAGE_IO_NOT_PICTURE,     // the file starts like neither a PNG nor a JPEG
  IMAGE_IO_DAMAGED,         // a PNG or JPEG whose size cannot be read
  IMAGE_IO_DECODER_LIMIT,   // the stated size is more than the decoder takes (size known)
  IMAGE_IO_PIXEL_LIMIT,     // more pixels than the caller allows (size known)
  IMAGE_IO_DECODER_MEMORY,  // the decoder ran out of memory (size known)
  IMAGE_IO_CUT_SHORT,       // decoding failed part-way: damaged or cut short data
  IMAGE_IO_PICTURE_MEMORY,  // no memory for the decoded picture (size known)
  IMAGE_IO_SIDE_LIMIT,      // too wide or too high for the format (see image_format_fits)
  IMAGE_IO_ENCODER_MEMORY,  // no memory to prepare the pixels for the encoder
  IMAGE_IO_ENCODE_FAILED,   // the encoder gave nothing (a PNG too large, or memory ran out)
};

struct image_io_status_s {
  image_io_result result = IMAGE_IO_OK;
  int sys_error = 0;               // errno for IMAGE_IO_SYSTEM
  uint32_t width = 0, height = 0;  // the picture's size, where the result says it is known
};

// ---- Reading ---------------------------------------------------------------------------
// No pixel limit for image_load.
constexpr uint64_t IMAGE_LOAD_ANY_SIZE = UINT64_MAX;

// Reads the size a picture file states without decoding it. True with the size in *status;
// false with the reason (a size the decoder refuses is given with IMAGE_IO_DECODER_LIMIT).
bool image_load_size(const char* path, image_io_status_s* status);
// Decodes a picture file into a new picture (0xAARRGGBB words, see image.h).
// Pictures of more than max_pixels are refused before decoding (also those whose size the
// decoder itself refuses). Null on failure; status (may be null) says why.
image_s* image_load(const char* path, uint64_t max_pixels, image_io_status_s* status);

// ---- Writing ---------------------------------------------------------------------------
// Encodes the picture as JPEG (quality 95, colour kept, alpha dropped) for IMAGE_FORMAT_JPEG,
// as PNG (with alpha) for any other format, and writes it to the open file descriptor fd.
// False with *status set on failure; what was written by then is the caller's to discard.
bool image_write(const image_s* image, image_format format, int fd, image_io_status_s* status);
// The whole PNG file in memory (caller frees with free), or null when the picture is too large.
unsigned char* image_encode_png(const image_s* image, uint32_t* out_length);
// Writes a PNG file; false when the file cannot be written (no partial file is left).
bool image_save_png(const image_s* image, const char* path);
