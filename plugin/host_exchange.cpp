// Reading the filter rectangle into a picture and writing a picture back, through the
// rectangles the host understands (32-bit when the big-document data is in use).
#include "plugin/host_exchange.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "image/image.h"

namespace {

rect32_s rect_from16(const pi_rect16_s& r) { return {r.top, r.left, r.bottom, r.right}; }

// The 16-bit rectangles are used only by hosts without big-document data, whose documents
// fit them; the narrowing is the interface's.
pi_rect16_s rect_to16(const rect32_s& r) {
  return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

pi_rect32_s rect_to32(const rect32_s& r) { return {r.top, r.left, r.bottom, r.right}; }

// How the layer's pixels lie in the buffers the host delivers.
struct host_layout_s {
  int32_t colours;       // 1 grey, 3 red, green, blue
  bool alpha;            // plane `colours` is the transparency plane
  int32_t sample_bytes;  // 1, or 2 for 16-bit samples
  int16_t hi_plane;      // planes 0 … hi_plane are asked for
  int16_t dummy_planes;  // added by the host after them
  int32_t pixel_bytes;
};

// False for a document the exchange does not handle (see host_check_mode).
bool host_layout(const filter_record_s* record, host_layout_s* layout) {
  int32_t colours = 0, bits = 0;
  switch (record->imageMode) {
    case PI_MODE_GRAYSCALE: colours = 1, bits = 8; break;
    case PI_MODE_RGB: colours = 3, bits = 8; break;
    case PI_MODE_GRAY16: colours = 1, bits = 16; break;
    case PI_MODE_RGB48: colours = 3, bits = 16; break;
    default: return false;
  }
  // Hosts older than the depth field leave it zero; one that sets it must agree with the mode.
  if (record->depth != 0 && record->depth != bits) return false;
  if (record->planes < colours) return false;
  layout->colours = colours;
  layout->alpha = record->planes > colours;
  layout->sample_bytes = bits / 8;
  layout->hi_plane = int16_t(layout->alpha ? colours : colours - 1);
  // An 8-bit RGB layer without transparency is padded to four bytes a pixel, as the colour
  // words are, by a host with dummy channels; every other layout is taken as it is.
  layout->dummy_planes =
      colours == 3 && !layout->alpha && bits == 8 && record->supportsDummyChannels ? 1 : 0;
  layout->pixel_bytes = (layout->hi_plane + 1 + layout->dummy_planes) * layout->sample_bytes;
  return true;
}

// A 16-bit sample as stored by the host: native byte order, which is little-endian on every
// platform the module is built for.
uint32_t load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void store16(uint8_t* p, uint32_t v) {
  const uint16_t w = uint16_t(v);
  std::memcpy(p, &w, 2);
}

// Nearest 8-bit value of a sample in 0 … 32768 (larger ones count as full scale), and the
// sample of an 8-bit value; the one undoes the other for every 8-bit value.
uint32_t to8(uint32_t v) { return (std::min<uint32_t>(v, PI_DEPTH_16_MAX) * 255 + 16384) / 32768; }
uint32_t to16(uint32_t v) { return (v * PI_DEPTH_16_MAX + 127) / 255; }

uint32_t read_sample(const uint8_t* p, int32_t sample_bytes) {
  return sample_bytes == 2 ? to8(load16(p)) : p[0];
}

// An 8-bit value into a sample; a 16-bit source sample (null: none) whose 8-bit value it is
// keeps its own 16 bits.
void write_sample(uint8_t* to, const uint8_t* source, uint32_t value, int32_t sample_bytes) {
  if (sample_bytes == 1) {
    to[0] = uint8_t(value);
    return;
  }
  const uint32_t kept = source ? load16(source) : 0;
  store16(to, source && to8(kept) == value ? kept : to16(value));
}

rect32_s host_out_rect(const filter_record_s* record) {
  if (host_uses_32bit(record)) {
    const pi_rect32_s& o = record->bigDocumentData->outRect32;
    return {o.top, o.left, o.bottom, o.right};
  }
  return rect_from16(record->outRect);
}

}  // namespace

bool host_uses_32bit(const filter_record_s* record) {
  return record->bigDocumentData && record->bigDocumentData->PluginUsing32BitCoordinates;
}

rect32_s host_filter_rect(const filter_record_s* record) {
  if (host_uses_32bit(record)) {
    const pi_rect32_s& r = record->bigDocumentData->filterRect32;
    return {r.top, r.left, r.bottom, r.right};
  }
  return rect_from16(record->filterRect);
}

void host_set_in_rect(filter_record_s* record, const rect32_s& r) {
  if (host_uses_32bit(record))
    record->bigDocumentData->inRect32 = rect_to32(r);
  else
    record->inRect = rect_to16(r);
}

void host_set_out_rect(filter_record_s* record, const rect32_s& r) {
  if (host_uses_32bit(record))
    record->bigDocumentData->outRect32 = rect_to32(r);
  else
    record->outRect = rect_to16(r);
}

void host_set_mask_rect(filter_record_s* record, const rect32_s& r) {
  if (host_uses_32bit(record))
    record->bigDocumentData->maskRect32 = rect_to32(r);
  else
    record->maskRect = rect_to16(r);
}

pi_err host_check_mode(const filter_record_s* record) {
  host_layout_s layout;
  return host_layout(record, &layout) ? noErr : filterBadMode;
}

image_s* host_read_source(filter_record_s* record, const rect32_s& r, int16_t* result) {
  host_layout_s layout;
  if (!host_layout(record, &layout)) {
    // Asking a host for planes its document lacks is a protocol error: ask for nothing.
    *result = filterBadMode;
    return nullptr;
  }
  host_set_in_rect(record, r);
  host_set_out_rect(record, r);
  if (record->haveMask) host_set_mask_rect(record, r);
  record->inputRate = 0x00010000;
  record->maskRate = 0x00010000;
  record->inLoPlane = record->outLoPlane = 0;
  record->inHiPlane = record->outHiPlane = layout.hi_plane;
  record->inPreDummyPlanes = record->outPreDummyPlanes = 0;
  record->inPostDummyPlanes = record->outPostDummyPlanes = layout.dummy_planes;

  pi_err err = record->advanceState();
  *result = err;
  if (err != noErr) return nullptr;

  int32_t width = std::max(rect32_width(r), 0);
  int32_t height = std::max(rect32_height(r), 0);
  image_s* picture = image_new(uint32_t(width), uint32_t(height));
  if (!picture) return nullptr;
  uint32_t* words = image_lock(picture);
  if (record->inData) {
    const uint8_t* base = static_cast<const uint8_t*>(record->inData);
    const int32_t step = layout.pixel_bytes, bytes = layout.sample_bytes;
    // Byte offsets of green, blue and alpha in a pixel; grey spreads one sample over all three.
    const int32_t green = layout.colours == 3 ? bytes : 0;
    const int32_t blue = layout.colours == 3 ? 2 * bytes : 0;
    const bool has_alpha = layout.alpha || layout.dummy_planes > 0;
    const int32_t alpha = layout.colours * bytes;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = base + std::ptrdiff_t(y) * record->inRowBytes;
      uint32_t* out = words + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + std::ptrdiff_t(step) * x;
        const uint32_t a = has_alpha ? read_sample(p + alpha, bytes) : 255;
        out[x] = (a << 24) | (read_sample(p, bytes) << 16) | (read_sample(p + green, bytes) << 8) |
                 read_sample(p + blue, bytes);
      }
    }
  }
  image_unlock(picture, true);
  return picture;
}

bool host_edits_transparency(const filter_record_s* record) {
  return record->filterCase == PI_CASE_EDITABLE_TRANSPARENCY ||
         record->filterCase == PI_CASE_EDITABLE_TRANSPARENCY_SELECTED;
}

void host_write_result(filter_record_s* record, image_s* picture, bool with_alpha) {
  host_layout_s layout;
  uint8_t* base = static_cast<uint8_t*>(record->outData);
  if (!base || !host_layout(record, &layout)) return;
  uint32_t* words = image_lock(picture);
  const int32_t width = int32_t(image_width(picture));
  const int32_t height = int32_t(image_height(picture));
  // The out buffer holds the out rectangle and nothing more: never write past it.
  const rect32_s out = host_out_rect(record);
  const int32_t w = std::min(width, std::max(rect32_width(out), 0));
  const int32_t h = std::min(height, std::max(rect32_height(out), 0));
  const int32_t step = layout.pixel_bytes, bytes = layout.sample_bytes;
  // The source is still in the in buffer (nothing was asked for since it was read): its
  // transparency goes back as it was, and its 16-bit samples where the result kept them.
  const uint8_t* source = static_cast<const uint8_t*>(record->inData);
  const int32_t alpha_at = layout.colours * bytes;
  const bool picture_alpha = layout.alpha && with_alpha && host_edits_transparency(record);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = base + std::ptrdiff_t(y) * record->outRowBytes;
    const uint8_t* source_row = source ? source + std::ptrdiff_t(y) * record->inRowBytes : nullptr;
    const uint32_t* in = words + size_t(y) * size_t(width);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = in[x];
      uint8_t* p = row + std::ptrdiff_t(step) * x;
      const uint8_t* s = source_row ? source_row + std::ptrdiff_t(step) * x : nullptr;
      // A grey result has red, green and blue equal: the grey plane takes red.
      const uint32_t colour[3] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF};
      for (int32_t i = 0; i < layout.colours; ++i)
        write_sample(p + i * bytes, s ? s + i * bytes : nullptr, colour[i], bytes);
      if (picture_alpha) {
        write_sample(p + alpha_at, s ? s + alpha_at : nullptr, c >> 24, bytes);
      } else if (layout.alpha) {
        if (s) std::memcpy(p + alpha_at, s + alpha_at, size_t(bytes));
      } else if (layout.dummy_planes > 0) {
        p[alpha_at] = uint8_t(c >> 24);
      }
    }
  }
  image_unlock(picture, false);
}
