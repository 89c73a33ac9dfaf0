// Reading the filter rectangle into a picture and writing a picture back, through the
// rectangles the host understands (32-bit when the big-document data is in use).
#include "plugin/host_exchange.h"

#include <algorithm>
#include <cstddef>

#include "image/image.h"

namespace {

rect32_s rect_from16(const pi_rect16_s& r) { return {r.top, r.left, r.bottom, r.right}; }

// The 16-bit rectangles are used only by hosts without big-document data, whose documents
// fit them; the narrowing is the interface's.
pi_rect16_s rect_to16(const rect32_s& r) {
  return {int16_t(r.top), int16_t(r.left), int16_t(r.bottom), int16_t(r.right)};
}

pi_rect32_s rect_to32(const rect32_s& r) { return {r.top, r.left, r.bottom, r.right}; }

// The planes asked for and the bytes of one pixel in the buffers the host delivers.
struct host_layout_s {
  int16_t hi_plane;      // planes 0 … hi_plane
  int16_t dummy_planes;  // added by the host after them
  int32_t pixel_bytes;
};

// A layer without transparency has three planes. A host with dummy channels pads each pixel
// to four bytes with one, as the colour words are; any other host delivers the three bytes
// as they are, and the picture is then opaque.
host_layout_s host_layout(const filter_record_s* record) {
  if (record->planes == 3)
    return record->supportsDummyChannels ? host_layout_s{2, 1, 4} : host_layout_s{2, 0, 3};
  return {3, 0, 4};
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

image_s* host_read_source(filter_record_s* record, const rect32_s& r, int16_t* result) {
  host_set_in_rect(record, r);
  host_set_out_rect(record, r);
  if (record->haveMask) host_set_mask_rect(record, r);
  record->inputRate = 0x00010000;
  record->maskRate = 0x00010000;
  const host_layout_s layout = host_layout(record);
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
  if (record->depth == 8 && record->inData) {
    const uint8_t* base = static_cast<const uint8_t*>(record->inData);
    const int32_t step = layout.pixel_bytes;
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t* row = base + std::ptrdiff_t(y) * record->inRowBytes;
      uint32_t* out = words + size_t(y) * size_t(width);
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = row + std::ptrdiff_t(step) * x;
        uint32_t alpha = step == 4 ? p[3] : 255;
        out[x] = (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
      }
    }
  }
  image_unlock(picture, true);
  return picture;
}

void host_write_result(filter_record_s* record, image_s* picture) {
  uint32_t* words = image_lock(picture);
  int32_t width = int32_t(image_width(picture));
  int32_t height = int32_t(image_height(picture));
  if (record->depth == 8 && record->outData) {
    // The out buffer holds the out rectangle and nothing more: never write past it.
    rect32_s out;
    if (host_uses_32bit(record)) {
      const pi_rect32_s& o = record->bigDocumentData->outRect32;
      out = {o.top, o.left, o.bottom, o.right};
    } else {
      out = rect_from16(record->outRect);
    }
    int32_t w = std::min(width, std::max(rect32_width(out), 0));
    int32_t h = std::min(height, std::max(rect32_height(out), 0));
    const int32_t step = host_layout(record).pixel_bytes;
    uint8_t* base = static_cast<uint8_t*>(record->outData);
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* row = base + std::ptrdiff_t(y) * record->outRowBytes;
      const uint32_t* in = words + size_t(y) * size_t(width);
      for (int32_t x = 0; x < w; ++x) {
        uint32_t c = in[x];
        uint8_t* p = row + std::ptrdiff_t(step) * x;
        p[0] = uint8_t(c >> 16);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c);
        if (step == 4) p[3] = uint8_t(c >> 24);
      }
    }
  }
  image_unlock(picture, false);
}
