// Small picture files made with the formats' own libraries, for the decoder tests and the
// fuzzing seeds: every file's samples come from test_sample16, so a test knows what each
// pixel must decode to. Only in a build with the image libraries.
#pragma once
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

// A 16-bit sample of channel c at (x, y): a fixed scramble, different for every channel.
inline uint16_t test_sample16(uint32_t x, uint32_t y, uint32_t c) {
  // The unsigned arithmetic wraps modulo 2^32, so large coordinates are fine. The upper half is
  // kept because the multiplication mixes the high bits best: (0, 0) in channel 0 gives 0xA12B.
  uint32_t v = (x * 7919u + y * 104729u + c * 15485863u + 12345u) * 2654435761u;
  return uint16_t(v >> 16);
}

// The samples of a picture: channels per pixel, 8 or 16 bits, rows top first.
inline std::vector<uint16_t> test_samples(uint32_t w, uint32_t h, uint32_t channels, int bits) {
  std::vector<uint16_t> s(size_t(w) * h * channels);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      for (uint32_t c = 0; c < channels; ++c) {
        uint16_t v = test_sample16(x, y, c);
        // An 8-bit sample is the high byte of the 16-bit one, 0xA12B becoming 0xA1, so both depths
        // show the same picture. A bits value other than 16 counts as 8.
        s[(size_t(y) * w + x) * channels + c] = bits == 16 ? v : uint16_t(v >> 8);
      }
  return s;
}

// An EXIF block (TIFF header and one directory, little- or big-endian) stating an
// orientation, as a camera writes it after "Exif\0\0" in a JPEG.
inline std::string test_exif(uint16_t orientation, bool big_endian = false,
                             bool exif_prefix = true) {
  // The braces build a string of exactly two characters, so zero bytes survive. 0x0112 becomes 01
  // 12 in big-endian order and 12 01 in little-endian order.
  auto u16 = [&](uint16_t v) {
    return big_endian ? std::string{char(v >> 8), char(v)} : std::string{char(v), char(v >> 8)};
  };
  auto u32 = [&](uint32_t v) {
    return big_endian ? u16(uint16_t(v >> 16)) + u16(uint16_t(v))
                      : u16(uint16_t(v)) + u16(uint16_t(v >> 16));
  };
  // The mark, the number 42 and the offset fill 8 bytes, so offset 8 puts the directory right
  // behind the header.
  std::string tiff = std::string(big_endian ? "MM" : "II") + u16(42) + u32(8);
  tiff += u16(2);                                                     // entries
  // The explicit length 4 keeps the closing zero of "Cam". Four bytes just fit the entry's value
  // field, so no offset to outside data is needed.
  tiff += u16(0x010F) + u16(2) + u32(4) + std::string("Cam", 4);      // make: ASCII
  // A 16-bit value sits at the start of its four-byte field in either byte order, so the padding
  // zero comes after it.
  tiff += u16(0x0112) + u16(3) + u32(1) + u16(orientation) + u16(0);  // orientation
  tiff += u32(0);                                                     // no next directory
  // The length 6 is needed because a string built from the bare literal would stop at the first
  // zero and lose the second.
  return (exif_prefix ? std::string("Exif\0\0", 6) : std::string()) + tiff;
}

// A made-up RGB display profile: a header readers accept, no tags, then filler bytes; only
// its bytes matter here, they must travel unchanged.
inline std::vector<uint8_t> test_icc(size_t size = 600) {
  // The vector starts as zeros, which leaves the tag count at bytes 128 to 131 at none. The size
  // must be at least 132 to hold the header and that count.
  std::vector<uint8_t> icc(size);
  for (size_t i = 132; i < size; ++i) icc[i] = uint8_t(i * 31 + 7);
  // Profile numbers are big-endian: the size 600 is stored as 00 00 02 58.
  auto be32 = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) icc[at + size_t(k)] = uint8_t(v >> (24 - 8 * k));
  };
  be32(0, uint32_t(size));
  be32(8, 0x02100000);  // version 2.1
  std::memcpy(icc.data() + 12, "mntrRGB XYZ ", 12);
  std::memcpy(icc.data() + 36, "acsp", 4);
  // The three coordinates are fixed point with 16 fraction bits: 0x00010000 is 1.0 and 0xF6D6 is
  // 63190 / 65536, about 0.9642.
  be32(68, 0x0000F6D6);  // the D50 white point
  be32(72, 0x00010000);
  be32(76, 0x0000D32D);
  return icc;
}

// ---- PNG -------------------------------------------------------------------------------
struct test_png_layout_s {
  // A palette picture needs PNG_COLOR_TYPE_PALETTE together with a palette_size from 1 to 2^depth,
  // and palette_alpha counts only when there is a palette. Depths below 8 go with grey or palette
  // pictures.
  int colour_type = PNG_COLOR_TYPE_RGB;
  int depth = 8;
  bool interlaced = false;
  int palette_size = 0;  // palette entries, each from test_sample16 (alpha too with tRNS)
  bool palette_alpha = false;
  std::vector<uint8_t> icc;
  std::string exif;  // without the "Exif\0\0" prefix
};

// libpng calls this repeatedly with pieces of the file; the io pointer is the output string given
// to png_set_write_fn.
inline void test_png_write(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char*>(data), length);
}
// There is nothing to flush in a string, but the function must exist: libpng's default flush
// expects a FILE behind the io pointer.
inline void test_png_flush(png_structp) {}

// Channels a PNG colour type stores per pixel.
inline uint32_t test_png_channels(int colour_type) {
  switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;  // palette index
  }
}

inline std::string test_encode_png(uint32_t w, uint32_t h, const test_png_layout_s& layout) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, test_png_write, test_png_flush);
  png_set_IHDR(png, info, w, h, layout.depth, layout.colour_type,
               layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> palette(size_t(layout.palette_size));
  std::vector<png_byte> alpha(size_t(layout.palette_size));
  if (layout.palette_size) {
    // Entry i takes its colour from the samples at (i, 0), channels 0 to 2, and its alpha from
    // channel 3, so a test can work out a palette pixel from its index alone.
    for (int i = 0; i < layout.palette_size; ++i) {
      palette[size_t(i)] = {png_byte(test_sample16(uint32_t(i), 0, 0) >> 8),
                            png_byte(test_sample16(uint32_t(i), 0, 1) >> 8),
                            png_byte(test_sample16(uint32_t(i), 0, 2) >> 8)};
      alpha[size_t(i)] = png_byte(test_sample16(uint32_t(i), 0, 3) >> 8);
    }
    png_set_PLTE(png, info, palette.data(), layout.palette_size);
    if (layout.palette_alpha) png_set_tRNS(png, info, alpha.data(), layout.palette_size, nullptr);
  }
  if (!layout.icc.empty())
    png_set_iCCP(png, info, "test", 0, layout.icc.data(), png_uint_32(layout.icc.size()));
  if (!layout.exif.empty())
    png_set_eXIf_1(png, info, png_uint_32(layout.exif.size()),
                   reinterpret_cast<png_bytep>(const_cast<char*>(layout.exif.data())));
  png_write_info(png, info);
  // The rows below hold 16-bit samples in the machine's order while PNG stores them big-endian;
  // the swap turns them round on a little-endian machine. As a row transformation it is set after
  // png_write_info.
  if (layout.depth == 16) png_set_swap(png);
  uint32_t channels = test_png_channels(layout.colour_type);
  std::vector<uint16_t> samples = test_samples(w, h, channels, layout.depth == 16 ? 16 : 8);
  // The row size is rounded up to whole bytes: 5 grey pixels of 2 bits take 2 bytes. The rows
  // start zeroed, which the OR of the packed samples relies on.
  size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<png_byte> rows(row_bytes * h);
  for (uint32_t y = 0; y < h; ++y) {
    png_bytep row = rows.data() + row_bytes * y;
    for (uint32_t i = 0; i < w * channels; ++i) {
      uint16_t v = samples[size_t(y) * w * channels + i];
      if (layout.depth == 16) {
        std::memcpy(row + i * 2, &v, 2);
      } else if (layout.depth == 8) {
        // The remainder keeps each index inside the palette; without a palette the sample is
        // stored as it is.
        row[i] = png_byte(layout.palette_size ? v % layout.palette_size : v);
      } else {  // packed low depths, most significant bits first
        uint32_t per_byte = 8 / uint32_t(layout.depth);
        uint32_t value =
            layout.palette_size ? v % uint32_t(layout.palette_size) : v >> (8 - layout.depth);
        // At depth 2 a byte holds 4 samples, shifted by 6, 4, 2 and 0. A grey sample of 0xA1 is
        // first cut to its top two bits, 2, and as the first in its byte becomes 0x80.
        row[i / per_byte] |= png_byte(value << (8 - layout.depth * int(i % per_byte + 1)));
      }
    }
  }
  // png_write_image takes all the rows at once because an interlaced picture is gone through
  // several times, once per pass.
  std::vector<png_bytep> pointers(h);
  for (uint32_t y = 0; y < h; ++y) pointers[y] = rows.data() + row_bytes * y;
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// ---- JPEG ------------------------------------------------------------------------------
struct test_jpeg_layout_s {
  int components = 3;  // 1 grey, 3 colour, 4 CMYK
  bool progressive = false;
  std::string exif;  // the whole APP1 payload, "Exif\0\0" first
  std::vector<uint8_t> icc;
};

inline std::string test_encode_jpeg(uint32_t w, uint32_t h, const test_jpeg_layout_s& layout) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err;
  // The error handler has to be in place before jpeg_create_compress, which may already report
  // through it. The standard handler ends the program on a fatal error, so no failure is returned
  // to the caller.
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the memory itself and enlarges it as needed; the
  // pointer and size are final only after jpeg_finish_compress.
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = layout.components;
  // The input colour space must be known before jpeg_set_defaults, which picks the stored one from
  // it: RGB is stored as YCbCr, while grey and CMYK stay as they are.
  cinfo.in_color_space = layout.components == 1   ? JCS_GRAYSCALE
                         : layout.components == 4 ? JCS_CMYK
                                                  : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  // This follows jpeg_set_defaults, which would otherwise reset the scan script to a sequential
  // one.
  if (layout.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // Markers belong between jpeg_start_compress and the first scanline.
  if (!layout.exif.empty())
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(layout.exif.data()),
                      unsigned(layout.exif.size()));
  if (!layout.icc.empty())
    jpeg_write_icc_profile(&cinfo, layout.icc.data(), unsigned(layout.icc.size()));
  // Smooth samples: JPEG is for photographs, and noise would be all it keeps.
  std::vector<JSAMPLE> row(size_t(w) * layout.components);
  // jpeg_write_scanlines advances next_scanline, and this ends the loop.
  while (cinfo.next_scanline < h) {
    uint32_t y = cinfo.next_scanline;
    // These values come from a ramp and not from test_sample16: channel 1 at (1, 2) is 9 + 10 + 60
    // = 79, and the ramp starts again at 256. Being lossy, the file gives them back only
    // approximately.
    for (uint32_t x = 0; x < w; ++x)
      for (int c = 0; c < layout.components; ++c)
        row[size_t(x) * layout.components + c] = JSAMPLE((x * 9 + y * 5 + c * 60) & 0xFF);
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&cinfo, &pointer, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Destroying the compressor leaves the output buffer to the caller, so it is copied here and
  // then freed.
  std::string out(reinterpret_cast<char*>(buffer), size);
  std::free(buffer);
  return out;
}

// ---- TIFF ------------------------------------------------------------------------------
struct test_tiff_layout_s {
  uint16_t photometric = PHOTOMETRIC_RGB;
  uint16_t samples = 3;
  // Use 8 or 16: the writer below stores samples of one or two bytes.
  uint16_t bits = 8;
  uint16_t extra = EXTRASAMPLE_UNASSALPHA;  // the type of a sample past the colours
  uint16_t format = SAMPLEFORMAT_UINT;
  bool planes = false;  // one plane per sample
  uint32_t tile = 0;    // tile side (a multiple of 16), 0 for strips
  // Applies to strips only; a nonzero tile overrides it.
  uint32_t rows_per_strip = 3;
  uint16_t orientation = 0;  // 0: no tag
  uint16_t compression = COMPRESSION_ADOBE_DEFLATE;
  int pages = 1;
  std::vector<uint8_t> icc;
};

// Writes the picture into a temporary file (libtiff's own file path) and returns its bytes.
inline std::string test_encode_tiff(uint32_t w, uint32_t h, const test_tiff_layout_s& layout) {
  // mkstemp writes the final name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char path[] = "/tmp/vornix-tiff-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) return {};
  // mkstemp only serves to claim a unique name; TIFFOpen opens the file again by that name.
  close(fd);
  TIFF* tif = TIFFOpen(path, "w");
  uint32_t bytes = layout.bits / 8;
  for (int page = 0; page < layout.pages; ++page) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, layout.format);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG,
                 layout.planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, layout.compression);
    // Colours the photometric type itself accounts for: 3 for RGB, 4 for separated inks, 1 for
    // grey or palette. An RGB picture with 4 samples thus declares one extra sample.
    uint16_t colours = layout.photometric == PHOTOMETRIC_RGB         ? 3
                       : layout.photometric == PHOTOMETRIC_SEPARATED ? 4
                                                                     : 1;
    if (layout.samples > colours) {
      std::vector<uint16_t> extra(layout.samples - colours, layout.extra);
      TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(extra.size()), extra.data());
    }
    if (layout.orientation) TIFFSetField(tif, TIFFTAG_ORIENTATION, layout.orientation);
    if (!layout.icc.empty())
      TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(layout.icc.size()), layout.icc.data());
    std::vector<uint16_t> colourmap;
    // The map holds all reds, then all greens, then all blues, n of each: with 8 bits, green of
    // entry 5 is at 256 + 5. The colours are taken from row 1 of the scramble.
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
      size_t n = size_t(1) << layout.bits;
      colourmap.resize(n * 3);
      for (size_t i = 0; i < n * 3; ++i)
        colourmap[i] = test_sample16(uint32_t(i % n), 1, uint32_t(i / n));
      TIFFSetField(tif, TIFFTAG_COLORMAP, colourmap.data(), colourmap.data() + n,
                   colourmap.data() + 2 * n);
    }
    std::vector<uint16_t> s = test_samples(w, h, layout.samples, layout.bits == 16 ? 16 : 8);
    // The position counts samples, not bytes. Two-byte samples are stored in the machine's own
    // order, which is what libtiff expects in its buffers.
    auto put = [&](std::vector<uint8_t>& out, size_t at, uint16_t v) {
      if (bytes == 2)
        std::memcpy(out.data() + at * 2, &v, 2);
      else
        out[at] = uint8_t(v);
    };
    // Separate planes mean one pass per sample with one value per pixel; otherwise a single pass
    // carries all samples of each pixel together.
    uint16_t planes = layout.planes ? layout.samples : 1;
    uint16_t per_pixel = layout.planes ? 1 : layout.samples;
    if (layout.tile) {
      TIFFSetField(tif, TIFFTAG_TILEWIDTH, layout.tile);
      TIFFSetField(tif, TIFFTAG_TILELENGTH, layout.tile);
      std::vector<uint8_t> block(size_t(layout.tile) * layout.tile * per_pixel * bytes);
      for (uint16_t p = 0; p < planes; ++p)
        for (uint32_t ty = 0; ty < h; ty += layout.tile)
          for (uint32_t tx = 0; tx < w; tx += layout.tile) {
            // Tiles have their full size even at the picture's edge. With a width of 20 and tiles
            // of 16, the second tile fills only 4 columns, and clearing keeps the previous tile's
            // values out of the rest.
            std::fill(block.begin(), block.end(), 0);
            for (uint32_t y = ty; y < std::min(h, ty + layout.tile); ++y)
              for (uint32_t x = tx; x < std::min(w, tx + layout.tile); ++x)
                for (uint16_t i = 0; i < per_pixel; ++i)
                  put(block, (size_t(y - ty) * layout.tile + (x - tx)) * per_pixel + i,
                      s[(size_t(y) * w + x) * layout.samples + (layout.planes ? p : i)]);
            TIFFWriteTile(tif, block.data(), tx, ty, 0, p);
          }
    } else {
      TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, layout.rows_per_strip);
      std::vector<uint8_t> row(size_t(w) * per_pixel * bytes);
      // Planes form the outer loop so that the rows of each plane are written in order, as
      // compressed strips require.
      for (uint16_t p = 0; p < planes; ++p)
        for (uint32_t y = 0; y < h; ++y) {
          for (uint32_t x = 0; x < w; ++x)
            for (uint16_t i = 0; i < per_pixel; ++i)
              put(row, size_t(x) * per_pixel + i,
                  s[(size_t(y) * w + x) * layout.samples + (layout.planes ? p : i)]);
          TIFFWriteScanline(tif, row.data(), y, p);
        }
    }
    // This finishes the page and starts an empty directory, which is why every tag is set again
    // inside the loop. All pages carry the same picture.
    TIFFWriteDirectory(tif);
  }
  // Closing comes before the read so that everything has reached the file.
  TIFFClose(tif);
  std::string out;
  if (FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    std::fclose(f);
  }
  std::remove(path);
  return out;
}

// ---- WebP ------------------------------------------------------------------------------
struct test_webp_layout_s {
  bool lossless = true;
  bool alpha = false;
  std::string exif;  // the EXIF chunk's payload
  std::vector<uint8_t> icc;
};

inline std::string test_encode_webp(uint32_t w, uint32_t h, const test_webp_layout_s& layout) {
  std::vector<uint16_t> s = test_samples(w, h, 4, 8);
  std::vector<uint8_t> rgba(s.size());
  // Four channels are made in every case; without alpha the fourth is forced to 255. With alpha,
  // the lossless encoder may still change the colours of pixels whose alpha is 0.
  for (size_t i = 0; i < s.size(); ++i) rgba[i] = uint8_t(i % 4 == 3 && !layout.alpha ? 255 : s[i]);
  uint8_t* encoded = nullptr;
  size_t size = layout.lossless
                    ? WebPEncodeLosslessRGBA(rgba.data(), int(w), int(h), int(w * 4), &encoded)
                    : WebPEncodeRGBA(rgba.data(), int(w), int(h), int(w * 4), 90, &encoded);
  std::string out(reinterpret_cast<char*>(encoded), size);
  WebPFree(encoded);
  // A file without metadata is returned as the encoder made it; the rest wraps it in a container
  // with the extra chunks.
  if (layout.exif.empty() && layout.icc.empty()) return out;
  WebPData image = {reinterpret_cast<const uint8_t*>(out.data()), out.size()};
  // The 1 here and in WebPMuxSetChunk makes the mux copy the bytes.
  WebPMux* mux = WebPMuxCreate(&image, 1);
  WebPData exif = {reinterpret_cast<const uint8_t*>(layout.exif.data()), layout.exif.size()};
  WebPData icc = {layout.icc.data(), layout.icc.size()};
  if (!layout.exif.empty()) WebPMuxSetChunk(mux, "EXIF", &exif, 1);
  if (!layout.icc.empty()) WebPMuxSetChunk(mux, "ICCP", &icc, 1);
  WebPData assembled = {nullptr, 0};
  WebPMuxAssemble(mux, &assembled);
  WebPMuxDelete(mux);
  // The assembled file has memory of its own, so it outlives the mux and must be cleared after the
  // copy.
  out.assign(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);
  return out;
}
