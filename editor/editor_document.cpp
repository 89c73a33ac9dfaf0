// The document, its selection and the rectangles the filter asks for, and the buffers
// advanceState hands out: planes copied out of the document (as 16-bit samples when the host
// says so, rows padded and dummy planes filled as the options say) and, once the filter is
// done with them, the out buffer put back, weighted by the selection.
#include "editor/editor_document.h"

#include <algorithm>
#include <vector>

#include "editor/editor_internal.h"
#include "image/image.h"

namespace {

int32_t rect_w(const pi_rect32_s& r) { return r.right - r.left; }
int32_t rect_h(const pi_rect32_s& r) { return r.bottom - r.top; }
bool rect_empty(const pi_rect32_s& r) { return rect_w(r) <= 0 || rect_h(r) <= 0; }
pi_rect32_s rect_of16(const pi_rect16_s& r) { return {r.top, r.left, r.bottom, r.right}; }
int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

bool uses_32bit(const editor_s* host) {
  return host->record.bigDocumentData && host->big.PluginUsing32BitCoordinates;
}

int32_t sample_bytes(const editor_s* host) { return host->record.depth == 16 ? 2 : 1; }

void put_sample(uint8_t* p, uint8_t v, int32_t bytes) {
  if (bytes == 2) {
    uint16_t w = uint16_t(v * 257);
    p[0] = uint8_t(w);
    p[1] = uint8_t(w >> 8);
  } else {
    p[0] = v;
  }
}

uint8_t get_sample(const uint8_t* p, int32_t bytes) {
  if (bytes == 2) return uint8_t((p[0] | (p[1] << 8)) / 257);
  return p[0];
}

bool rect_inside(const editor_s* host, const pi_rect32_s& r) {
  if (rect_empty(r)) return true;
  return r.left >= 0 && r.top >= 0 && r.right <= host->document.width &&
         r.bottom <= host->document.height;
}

// Fills one buffer with planes lo…hi of rectangle r and `dummies` dummy planes per pixel.
// Bytes past a row's pixels keep the padding byte.
void fill_buffer(const editor_s* host, const pi_rect32_s& r, int16_t lo, int16_t hi,
                 int16_t dummies, std::vector<uint8_t>* buffer, int32_t* row_bytes) {
  buffer->clear();
  *row_bytes = 0;
  if (rect_empty(r)) return;
  const int32_t bytes = sample_bytes(host);
  const int32_t count = hi - lo + 1 + dummies;
  *row_bytes = rect_w(r) * count * bytes + host->inner->options.row_padding;
  buffer->assign(size_t(*row_bytes) * size_t(rect_h(r)), EDITOR_PADDING_BYTE);
  const editor_document_s& doc = host->document;
  for (int32_t y = 0; y < rect_h(r); ++y) {
    uint8_t* row = buffer->data() + size_t(y) * size_t(*row_bytes);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      const uint8_t* source =
          doc.pixels.data() +
          (size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x)) * size_t(doc.planes);
      uint8_t* p = row + size_t(x) * size_t(count * bytes);
      for (int16_t plane = lo; plane <= hi; ++plane, p += bytes)
        put_sample(p, source[plane], bytes);
      for (int16_t d = 0; d < dummies; ++d, p += bytes)
        put_sample(p, host->inner->options.dummy_value, bytes);
    }
  }
}

void set_filter_rect(editor_s* host, const pi_rect32_s& r) {
  host->big.filterRect32 = r;
  host->record.filterRect = {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

}  // namespace

// ---- Document --------------------------------------------------------------------------

void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                         const uint8_t* pixels) {
  editor_document_s& doc = host->document;
  doc.width = width;
  doc.height = height;
  doc.planes = planes;
  doc.pixels.assign(pixels, pixels + size_t(width) * size_t(height) * size_t(planes));
  host->record.imageSize = {clamp16(height), clamp16(width)};
  host->record.wholeSize = host->record.imageSize;
  host->big.imageSize32 = {height, width};
  host->big.wholeSize32 = host->big.imageSize32;
  host->record.planes = int16_t(planes);
  host->record.imageMode = host->record.depth == 16 ? PI_MODE_RGB48 : PI_MODE_RGB;
  host->inner->out_pending = false;
  editor_select_all(host);
}

void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes) {
  int32_t w = int32_t(image_width(picture)), h = int32_t(image_height(picture));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(planes));
  const uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    uint8_t* p = pixels.data() + i * size_t(planes);
    p[0] = uint8_t(words[i] >> 16);
    p[1] = uint8_t(words[i] >> 8);
    p[2] = uint8_t(words[i]);
    if (planes == 4) p[3] = uint8_t(words[i] >> 24);
  }
  image_unlock(picture, false);
  editor_set_document(host, w, h, planes, pixels.data());
}

image_s* editor_document_image(const editor_s* host) {
  const editor_document_s& doc = host->document;
  image_s* picture = image_new(uint32_t(doc.width), uint32_t(doc.height));
  if (!picture) return nullptr;
  uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(doc.width) * size_t(doc.height); ++i) {
    const uint8_t* p = doc.pixels.data() + i * size_t(doc.planes);
    uint32_t alpha = doc.planes >= 4 ? p[3] : 255;
    words[i] = (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
  }
  image_unlock(picture, true);
  return picture;
}

bool editor_select(editor_s* host, const pi_rect32_s& rect) {
  editor_document_s& doc = host->document;
  pi_rect32_s r = {std::max(rect.top, 0), std::max(rect.left, 0), std::min(rect.bottom, doc.height),
                   std::min(rect.right, doc.width)};
  if (rect_empty(r)) return false;
  doc.mask.assign(size_t(doc.width) * size_t(doc.height), 0);
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::fill_n(doc.mask.begin() + std::ptrdiff_t(size_t(y) * size_t(doc.width) + size_t(r.left)),
                rect_w(r), uint8_t(255));
  set_filter_rect(host, r);
  host->record.haveMask = 1;
  return true;
}

void editor_select_all(editor_s* host) {
  host->document.mask.clear();
  set_filter_rect(host, {0, 0, host->document.height, host->document.width});
  host->record.haveMask = 0;
}

pi_rect32_s editor_in_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.inRect32 : rect_of16(host->record.inRect);
}
pi_rect32_s editor_out_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.outRect32 : rect_of16(host->record.outRect);
}
pi_rect32_s editor_mask_rect(const editor_s* host) {
  return uses_32bit(host) ? host->big.maskRect32 : rect_of16(host->record.maskRect);
}

// ---- Buffers ---------------------------------------------------------------------------

// Puts the out buffer of the last delivery into the document, weighted by the selection
// mask; dummy planes are dropped.
void editor_commit_out(editor_s* host) {
  editor_inner_s& inner = *host->inner;
  if (!inner.out_pending) return;
  inner.out_pending = false;
  const pi_rect32_s& r = inner.delivered_out;
  editor_document_s& doc = host->document;
  const int32_t bytes = sample_bytes(host);
  const int32_t stride = host->record.outRowBytes;
  for (int32_t y = 0; y < rect_h(r); ++y) {
    const uint8_t* row = host->out_buffer.data() + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      size_t at = size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x);
      uint32_t m = doc.mask.empty() ? 255 : doc.mask[at];
      uint8_t* target = doc.pixels.data() + at * size_t(doc.planes);
      const uint8_t* p = row + size_t(x) * size_t(inner.delivered_planes * bytes);
      for (int16_t plane = inner.delivered_lo; plane <= inner.delivered_hi; ++plane, p += bytes) {
        uint32_t v = get_sample(p, bytes);
        target[plane] = uint8_t((target[plane] * (255 - m) + v * m + 127) / 255);
      }
    }
  }
}

void editor_clear_buffers(editor_s* host) {
  host->record.inData = host->record.outData = host->record.maskData = nullptr;
  host->record.inRowBytes = host->record.outRowBytes = host->record.maskRowBytes = 0;
}

// Hands out the buffers for the rectangles and planes the filter asked for.
pi_err editor_deliver(editor_s* host) {
  filter_record_s& rec = host->record;
  editor_inner_s& inner = *host->inner;
  editor_clear_buffers(host);
  const pi_rect32_s in = editor_in_rect(host), out = editor_out_rect(host),
                    mask = editor_mask_rect(host);
  const int32_t planes = host->document.planes;
  // Dummy planes come only after the planes asked for, and only from a host that has them.
  const int16_t most_dummies = rec.supportsDummyChannels ? 4 : 0;
  auto planes_ok = [&](int16_t lo, int16_t hi, int16_t before, int16_t dummies) {
    return lo >= 0 && lo <= hi && hi < planes && before == 0 && dummies >= 0 &&
           dummies <= most_dummies;
  };
  if (!rect_empty(in) &&
      (!planes_ok(rec.inLoPlane, rec.inHiPlane, rec.inPreDummyPlanes, rec.inPostDummyPlanes) ||
       rec.inputRate != 0x00010000 || !rect_inside(host, in)))
    return EDITOR_ERR_PARAM;
  if (!rect_empty(out) &&
      (!planes_ok(rec.outLoPlane, rec.outHiPlane, rec.outPreDummyPlanes, rec.outPostDummyPlanes) ||
       !rect_inside(host, out)))
    return EDITOR_ERR_PARAM;
  const bool want_mask = rec.haveMask && !rect_empty(mask);
  if (want_mask && (rec.maskRate != 0x00010000 || !rect_inside(host, mask)))
    return EDITOR_ERR_PARAM;

  fill_buffer(host, in, rec.inLoPlane, rec.inHiPlane, rec.inPostDummyPlanes, &inner.in_buffer,
              &rec.inRowBytes);
  fill_buffer(host, out, rec.outLoPlane, rec.outHiPlane, rec.outPostDummyPlanes, &host->out_buffer,
              &rec.outRowBytes);
  host->mask_buffer.clear();
  if (want_mask) {
    rec.maskRowBytes = rect_w(mask) + inner.options.row_padding;
    host->mask_buffer.assign(size_t(rec.maskRowBytes) * size_t(rect_h(mask)), EDITOR_PADDING_BYTE);
    for (int32_t y = 0; y < rect_h(mask); ++y)
      for (int32_t x = 0; x < rect_w(mask); ++x) {
        size_t at = size_t(mask.top + y) * size_t(host->document.width) + size_t(mask.left + x);
        host->mask_buffer[size_t(y) * size_t(rec.maskRowBytes) + size_t(x)] =
            host->document.mask.empty() ? 255 : host->document.mask[at];
      }
    rec.maskData = host->mask_buffer.data();
  }
  // How one pixel and one plane sample lie in the buffers, as hosts tell it.
  rec.inPlaneBytes = rec.outPlaneBytes = sample_bytes(host);
  rec.inColumnBytes =
      (rec.inHiPlane - rec.inLoPlane + 1 + rec.inPostDummyPlanes) * sample_bytes(host);
  rec.outColumnBytes =
      (rec.outHiPlane - rec.outLoPlane + 1 + rec.outPostDummyPlanes) * sample_bytes(host);
  if (!inner.in_buffer.empty()) rec.inData = inner.in_buffer.data();
  if (!host->out_buffer.empty()) {
    rec.outData = host->out_buffer.data();
    inner.delivered_out = out;
    inner.delivered_lo = rec.outLoPlane;
    inner.delivered_hi = rec.outHiPlane;
    inner.delivered_planes = int16_t(rec.outHiPlane - rec.outLoPlane + 1 + rec.outPostDummyPlanes);
    inner.out_pending = true;
  }
  return noErr;
}

pi_err editor_advance_state() {
  editor_s* host = editor_current();
  if (!host) return EDITOR_ERR_PARAM;
  ++host->advance_calls;
  editor_commit_out(host);
  if (host->advance_error != noErr) {
    pi_err err = host->advance_error;
    host->advance_error = noErr;
    editor_clear_buffers(host);
    return err;
  }
  return editor_deliver(host);
}

bool editor_rects_empty(const editor_s* host) {
  return rect_empty(editor_in_rect(host)) && rect_empty(editor_out_rect(host)) &&
         rect_empty(editor_mask_rect(host));
}
