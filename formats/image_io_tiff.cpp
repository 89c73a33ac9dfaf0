// TIFF through libtiff, in memory both ways. Reading: the first page; 8- and 16-bit grey,
// grey and alpha, RGB and RGBA in strips or tiles, interleaved or in planes, are decoded here
// (16-bit samples rounded); palette, bilevel and YCbCr pages go through libtiff's own RGBA
// conversion; CMYK and floating-point samples are refused. Writing: 8-bit RGB or RGBA with
// Deflate compression and the profile.
#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

#include <tiffio.h>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

// The largest single block libtiff may allocate for us, and the largest strip or tile
// buffer we make: the picture limit keeps real ones far below either.
constexpr tmsize_t TIFF_MAX_ALLOCATION = tmsize_t(1) << 30;

// A file in memory: read from bytes, or written into out.
struct tiff_memory_s {
  const uint8_t* bytes = nullptr;
  uint64_t size = 0;
  std::vector<uint8_t>* out = nullptr;
  uint64_t at = 0;
  bool in_pixels = false;  // warnings past this point fail the decoding
  bool warned = false;
  bool failed = false;
};

tmsize_t memory_read(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<tiff_memory_s*>(h);
  uint64_t size = m->out ? m->out->size() : m->size;
  const uint8_t* bytes = m->out ? m->out->data() : m->bytes;
  if (n < 0 || m->at >= size) return 0;
  uint64_t count = std::min<uint64_t>(uint64_t(n), size - m->at);
  std::memcpy(buffer, bytes + m->at, size_t(count));
  m->at += count;
  return tmsize_t(count);
}

tmsize_t memory_write(thandle_t h, void* buffer, tmsize_t n) {
  auto* m = static_cast<tiff_memory_s*>(h);
  if (!m->out || n < 0) return -1;
  uint64_t end = m->at + uint64_t(n);
  // No exception may cross libtiff's frames: running out of memory is a failed write.
  try {
    if (end > m->out->size()) m->out->resize(size_t(end));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::memcpy(m->out->data() + m->at, buffer, size_t(n));
  m->at = end;
  return n;
}

toff_t memory_seek(thandle_t h, toff_t offset, int whence) {
  auto* m = static_cast<tiff_memory_s*>(h);
  uint64_t size = m->out ? m->out->size() : m->size;
  uint64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? size : 0;
  // Offsets are unsigned; a seek backwards comes as a wrapped-around value.
  m->at = base + offset;
  return m->at;
}

int memory_close(thandle_t) { return 0; }

toff_t memory_size(thandle_t h) {
  auto* m = static_cast<tiff_memory_s*>(h);
  return m->out ? m->out->size() : m->size;
}

int memory_map(thandle_t, void**, toff_t*) { return 0; }
void memory_unmap(thandle_t, void*, toff_t) {}

int on_error(TIFF*, void* user, const char*, const char*, va_list) {
  static_cast<tiff_memory_s*>(user)->failed = true;
  return 1;
}

// Warnings while the directory is read are about tags we do not use; one while the pixels
// are decoded means data that is not what the file meant.
int on_warning(TIFF*, void* user, const char*, const char*, va_list) {
  auto* m = static_cast<tiff_memory_s*>(user);
  if (m->in_pixels) m->warned = true;
  return 1;
}

TIFF* open_memory(tiff_memory_s* memory, const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, TIFF_MAX_ALLOCATION);
  TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, memory);
  TIFF* tif = TIFFClientOpenExt("picture", mode, memory, memory_read, memory_write, memory_seek,
                                memory_close, memory_size, memory_map, memory_unmap, options);
  TIFFOpenOptionsFree(options);
  return tif;
}

// A page decoded here: its samples and where they go.
struct tiff_layout_s {
  uint32_t width, height;
  uint16_t bytes;      // per sample: 1 or 2
  uint16_t samples;    // per pixel
  uint16_t colours;    // 1 (grey) or 3 (RGB)
  bool alpha;          // the first extra sample is alpha
  bool premultiplied;  // and the colours are multiplied by it
  bool min_is_white;   // grey counts down from white
  bool planes;         // one plane per sample instead of interleaved samples
};

uint8_t sample8(const uint8_t* p, uint16_t bytes) {
  if (bytes == 1) return *p;
  uint16_t v;
  std::memcpy(&v, p, 2);
  // Rounded: v × 255 / 65535 to the nearest integer, as libpng's scaling does it.
  return uint8_t((uint32_t(v) * 255 + 32895) >> 16);
}

// Puts one decoded strip or tile into the picture: the block at (bx, by), stride bytes a
// row, plane the sample it holds when the samples lie in planes.
void put_block(const tiff_layout_s& l, uint32_t* words, const uint8_t* block, uint32_t bx,
               uint32_t by, uint32_t block_width, uint32_t block_height, size_t stride,
               uint16_t plane) {
  uint16_t per_pixel = l.planes ? 1 : l.samples;
  for (uint32_t r = 0; r < block_height && by + r < l.height; ++r) {
    const uint8_t* row = block + size_t(r) * stride;
    auto* out = reinterpret_cast<uint8_t*>(words + size_t(by + r) * l.width);
    for (uint32_t c = 0; c < block_width && bx + c < l.width; ++c) {
      uint8_t* q = out + size_t(bx + c) * 4;
      for (uint16_t i = 0; i < per_pixel; ++i) {
        uint16_t s = l.planes ? plane : i;
        uint8_t v = sample8(row + (size_t(c) * per_pixel + i) * l.bytes, l.bytes);
        if (s < l.colours) {
          if (l.colours == 1)
            q[0] = q[1] = q[2] = l.min_is_white ? uint8_t(255 - v) : v;
          else
            q[2 - s] = v;
        } else if (s == l.colours && l.alpha) {
          q[3] = v;
        }
      }
    }
  }
}

// Colours multiplied by alpha back to plain colours, rounded.
void unpremultiply(uint32_t* words, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    auto* q = reinterpret_cast<uint8_t*>(words + i);
    uint32_t a = q[3];
    for (int k = 0; k < 3; ++k)
      q[k] = a == 0 ? 0 : uint8_t(std::min<uint32_t>(255, (q[k] * 255u + a / 2) / a));
  }
}

// Decodes every strip or tile of the page; false when one fails or comes short.
bool read_blocks(TIFF* tif, const tiff_layout_s& l, uint32_t* words) {
  bool tiled = TIFFIsTiled(tif);
  uint32_t bw = l.width, bh = 0;
  if (tiled) {
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &bw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &bh);
    // A tile far larger than the picture only asks for memory.
    uint64_t area = uint64_t(bw) * bh, pixels = uint64_t(l.width) * l.height;
    if (bw == 0 || bh == 0 || area > std::max<uint64_t>(pixels * 4, 1 << 20)) return false;
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &bh);
    bh = std::min(std::max<uint32_t>(bh, 1), l.height);
  }
  size_t stride = size_t(bw) * (l.planes ? 1 : l.samples) * l.bytes;
  uint64_t capacity = uint64_t(stride) * bh;
  if (capacity > uint64_t(TIFF_MAX_ALLOCATION)) return false;
  auto* block = static_cast<uint8_t*>(std::malloc(size_t(capacity)));
  if (!block) return false;
  bool ok = true;
  uint16_t planes = l.planes ? l.samples : 1;
  for (uint16_t p = 0; p < planes && ok; ++p)
    for (uint32_t y = 0; y < l.height && ok; y += bh)
      for (uint32_t x = 0; x < l.width && ok; x += bw) {
        uint32_t rows = tiled ? bh : std::min(bh, l.height - y);
        tmsize_t want = tmsize_t(stride * rows);
        tmsize_t got = tiled ? TIFFReadEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, p), block,
                                                   tmsize_t(capacity))
                             : TIFFReadEncodedStrip(tif, TIFFComputeStrip(tif, y, p), block, want);
        ok = got >= want;
        if (ok) put_block(l, words, block, x, y, bw, rows, stride, p);
      }
  std::free(block);
  return ok;
}

// libtiff's conversion for the pages decoded there: packed R, G, B, A words to our order.
bool read_rgba(TIFF* tif, image_s* image) {
  char message[1024] = "";
  TIFFRGBAImage rgba;
  if (!TIFFRGBAImageBegin(&rgba, tif, 0, message)) return false;
  // The orientation is applied afterwards with every other format's; here the rows stay as
  // stored.
  rgba.req_orientation = ORIENTATION_TOPLEFT;
  rgba.orientation = ORIENTATION_TOPLEFT;
  uint32_t w = image_width(image), h = image_height(image);
  uint32_t* words = image_lock(image);
  bool ok = TIFFRGBAImageGet(&rgba, words, w, h);
  TIFFRGBAImageEnd(&rgba);
  size_t count = size_t(w) * h;
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = words[i];
    words[i] = (c & 0xFF00FF00u) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
  }
  image_unlock(image, true);
  return ok;
}

// The page's layout when it is one decoded here; false otherwise, with *kind set when no
// path takes it.
bool direct_layout(TIFF* tif, uint32_t w, uint32_t h, tiff_layout_s* l, image_io_kind* kind) {
  uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, photometric = 0, planar = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric))
    photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
  *kind = IMAGE_KIND_NONE;
  if (photometric == PHOTOMETRIC_SEPARATED) *kind = IMAGE_KIND_CMYK;
  if ((format != SAMPLEFORMAT_UINT && format != SAMPLEFORMAT_VOID) || bits > 16)
    *kind = IMAGE_KIND_SAMPLES;
  if (*kind != IMAGE_KIND_NONE) return false;
  bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  uint16_t colours = grey ? 1 : photometric == PHOTOMETRIC_RGB ? 3 : 0;
  if (colours == 0 || (bits != 8 && bits != 16) || samples < colours) return false;
  uint16_t extra_count = 0;
  uint16_t* extra = nullptr;
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  bool alpha = samples > colours;
  bool premultiplied = alpha && extra_count > 0 && extra && extra[0] == EXTRASAMPLE_ASSOCALPHA;
  *l = {w,
        h,
        uint16_t(bits / 8),
        samples,
        colours,
        alpha,
        premultiplied,
        photometric == PHOTOMETRIC_MINISWHITE,
        planar == PLANARCONFIG_SEPARATE};
  return true;
}

bool read_page(TIFF* tif, tiff_memory_s* memory, image_read_s* read) {
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  uint16_t orientation = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &orientation);
  read->meta.orientation = orientation >= 1 && orientation <= 8 ? uint8_t(orientation) : 1;
  uint32_t profile_length = 0;
  void* profile = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &profile_length, &profile) && profile &&
      profile_length <= IMAGE_MAX_ICC_BYTES) {
    auto* p = static_cast<const uint8_t*>(profile);
    read->meta.icc.assign(p, p + profile_length);
  }
  if (!image_read_size(read, w, h)) return false;

  // libtiff opens a file of any compression and fails only on its first strip; a codec it
  // was built without is known now and deserves its own sentence.
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression))
    return image_read_fail(read, IMAGE_IO_UNSUPPORTED, IMAGE_KIND_COMPRESSION);

  tiff_layout_s layout{};
  image_io_kind kind;
  bool direct = direct_layout(tif, w, h, &layout, &kind);
  char message[1024] = "";
  if (kind != IMAGE_KIND_NONE || (!direct && !TIFFRGBAImageOK(tif, message)))
    return image_read_fail(read, IMAGE_IO_UNSUPPORTED,
                           kind != IMAGE_KIND_NONE ? kind : IMAGE_KIND_LAYOUT);
  if (read->header_only) return true;
  if (!image_read_alloc(read)) return false;

  // Errors libtiff recovered from while reading the directories do not count.
  memory->in_pixels = true;
  memory->failed = false;
  bool ok;
  if (direct) {
    uint32_t* words = image_lock(read->image);
    if (!layout.alpha) {
      size_t count = size_t(w) * h;
      for (size_t i = 0; i < count; ++i) words[i] = 0xFF000000u;
    }
    ok = read_blocks(tif, layout, words);
    if (ok && layout.premultiplied) unpremultiply(words, size_t(w) * h);
    image_unlock(read->image, true);
  } else {
    ok = read_rgba(tif, read->image);
  }
  if (!ok || memory->failed || memory->warned) return image_read_fail(read, IMAGE_IO_CUT_SHORT);
  return true;
}

}  // namespace

bool image_tiff_read(const uint8_t* bytes, size_t size, image_read_s* read) {
  tiff_memory_s memory;
  memory.bytes = bytes;
  memory.size = size;
  TIFF* tif = open_memory(&memory, "rm");
  if (!tif) return image_read_fail(read, IMAGE_IO_DAMAGED);
  tdir_t pages = TIFFNumberOfDirectories(tif);
  read->meta.pages = pages > 0 ? pages : 1;
  bool ok = read_page(tif, &memory, read);
  TIFFClose(tif);
  return ok;
}

bool image_tiff_encode(const image_s* image, const std::vector<uint8_t>* icc,
                       std::vector<uint8_t>* out, image_io_status_s* status) {
  uint32_t w = image_width(image), h = image_height(image);
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const uint32_t* words = image->pixels;
  // A grey picture is one sample a pixel (two with alpha), unless its profile is for RGB.
  const image_samples_s kind = image_samples_of(image);
  const bool grey = kind.grey && image_profile_takes_grey(icc);
  const bool opaque = kind.opaque;
  const uint16_t colours = grey ? 1 : 3;
  const uint16_t samples = uint16_t(colours + (opaque ? 0 : 1));
  std::vector<uint8_t> row(size_t(w) * samples + 1);

  out->clear();
  tiff_memory_s memory;
  memory.out = out;
  TIFF* tif = open_memory(&memory, "w");
  if (!tif) {
    *status = {IMAGE_IO_ENCODER_MEMORY, 0, w, h};
    return false;
  }
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  if (!opaque) {
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
  }
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  if (icc && !icc->empty())
    TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc->size()), icc->data());
  bool ok = true;
  for (uint32_t y = 0; y < h && ok; ++y) {
    const uint32_t* src = words + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* q = row.data() + size_t(x) * samples;
      if (grey) {
        q[0] = uint8_t(src[x]);
      } else {
        q[0] = uint8_t(src[x] >> 16);
        q[1] = uint8_t(src[x] >> 8);
        q[2] = uint8_t(src[x]);
      }
      if (!opaque) q[colours] = uint8_t(src[x] >> 24);
    }
    ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
  }
  ok = TIFFFlush(tif) == 1 && ok && !memory.failed;
  TIFFClose(tif);
  if (!ok) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  return true;
}
