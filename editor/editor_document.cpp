// The document, its selection, the filter case it makes and the rectangles the filter asks
// for, and the buffers advanceState hands out: planes copied out of the document (rows
// padded and dummy planes filled as the options say) and, once the filter is done with
// them, the out buffer put back; after the run, the result blended through the selection.
#include "editor/editor_document.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "editor/editor_internal.h"
#include "filterapi/pi_resources.h"
#include "image/image.h"

namespace {

// Right and bottom lie one past the last pixel, so a plain difference is the size. A reversed
// rectangle gives a negative one, which rect_empty counts as empty.
int32_t rect_w(const pi_rect32_s& r) { return r.right - r.left; }
int32_t rect_h(const pi_rect32_s& r) { return r.bottom - r.top; }
bool rect_empty(const pi_rect32_s& r) { return rect_w(r) <= 0 || rect_h(r) <= 0; }
pi_rect32_s rect_of16(const pi_rect16_s& r) { return {r.top, r.left, r.bottom, r.right}; }
// Saturates instead of wrapping: a width of 40000 becomes 32767, where a bare cast would turn it
// negative.
int16_t clamp16(int32_t v) { return int16_t(std::clamp<int32_t>(v, -32768, 32767)); }

// Both conditions are needed: the record points at the big-document data and the flag in it is
// set. Otherwise the 16-bit rectangles are the ones read.
bool uses_32bit(const editor_s* host) {
  return host->record.bigDocumentData && host->big.PluginUsing32BitCoordinates;
}

// Every mode but the two grey ones counts as three colours, even one the editor does not serve, so
// an unchecked mode must also pass mode_served.
int32_t colours_of(int16_t mode) {
  return mode == PI_MODE_GRAYSCALE || mode == PI_MODE_GRAY16 ? 1 : 3;
}
bool sixteen_bits(int16_t mode) { return mode == PI_MODE_GRAY16 || mode == PI_MODE_RGB48; }
bool mode_served(int16_t mode, int32_t planes) {
  if (mode != PI_MODE_GRAYSCALE && mode != PI_MODE_RGB && mode != PI_MODE_GRAY16 &&
      mode != PI_MODE_RGB48)
    return false;
  // One plane more than the colours is the transparency plane: grey takes 1 or 2 planes, RGB 3 or
  // 4.
  return planes == colours_of(mode) || planes == colours_of(mode) + 1;
}

int32_t sample_bytes(const editor_document_s& doc) { return doc.depth == 16 ? 2 : 1; }

// Samples as the host keeps them: a byte, or a uint16_t in native order.
uint32_t get_sample(const uint8_t* p, int32_t bytes) {
  if (bytes == 1) return p[0];
  // Copied bytewise because the address may be odd: an odd row padding shifts every second buffer
  // row off a two-byte boundary.
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
void put_sample(uint8_t* p, uint32_t v, int32_t bytes) {
  if (bytes == 1) {
    p[0] = uint8_t(v);
  } else {
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
  }
}

bool rect_inside(const editor_s* host, const pi_rect32_s& r) {
  // An empty rectangle passes wherever it lies, since no sample is read or written for it.
  if (rect_empty(r)) return true;
  return r.left >= 0 && r.top >= 0 && r.right <= host->document.width &&
         r.bottom <= host->document.height;
}

// Fills one buffer with planes lo…hi of rectangle r and `dummies` dummy planes per pixel.
// Bytes past a row's pixels keep the padding byte.
void fill_buffer(const editor_s* host, const pi_rect32_s& r, int16_t lo, int16_t hi,
                 int16_t dummies, std::vector<uint8_t>* buffer, int32_t* row_bytes) {
  // Cleared before the early return, so an empty rectangle leaves an empty buffer and zero row
  // bytes. editor_deliver takes an empty buffer as the sign to hand out no pointer.
  buffer->clear();
  *row_bytes = 0;
  if (rect_empty(r)) return;
  const editor_document_s& doc = host->document;
  const int32_t bytes = sample_bytes(doc);
  // Planes per pixel in the buffer, with lo and hi both included. Planes 0 to 2 and one dummy make
  // 4, so at 16 bits a row of 10 pixels takes 80 bytes plus the padding.
  const int32_t count = hi - lo + 1 + dummies;
  *row_bytes = rect_w(r) * count * bytes + host->inner->options.row_padding;
  buffer->assign(size_t(*row_bytes) * size_t(rect_h(r)), EDITOR_PADDING_BYTE);
  // The option holds a byte value, so 16-bit documents get it scaled: 255 becomes 32768.
  const uint32_t dummy = bytes == 2 ? editor_sample16(host->inner->options.dummy_value)
                                    : host->inner->options.dummy_value;
  // The document steps by all its planes, the buffer only by those asked for and the dummies, so
  // the two pixel strides must be kept apart.
  const size_t pixel = size_t(doc.planes) * size_t(bytes);
  for (int32_t y = 0; y < rect_h(r); ++y) {
    uint8_t* row = buffer->data() + size_t(y) * size_t(*row_bytes);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      // Nothing is range-checked here. The caller must have tested the rectangle and planes first,
      // as editor_deliver does.
      const uint8_t* source =
          doc.pixels.data() + (size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x)) * pixel;
      uint8_t* p = row + size_t(x) * size_t(count * bytes);
      const size_t planes = size_t(hi - lo + 1) * size_t(bytes);
      // The planes of a pixel lie side by side, so lo to hi go over in one copy.
      std::memcpy(p, source + size_t(lo) * size_t(bytes), planes);
      p += planes;
      for (int16_t d = 0; d < dummies; ++d, p += bytes) put_sample(p, dummy, bytes);
    }
  }
}

// Keeps both forms of the filter rectangle in step: the 32-bit one exact, the 16-bit one saturated
// for documents too large for it.
void set_filter_rect(editor_s* host, const pi_rect32_s& r) {
  host->big.filterRect32 = r;
  host->record.filterRect = {clamp16(r.top), clamp16(r.left), clamp16(r.bottom), clamp16(r.right)};
}

// The document's samples replaced whole; the record says what a real host says of it.
void set_layer(editor_s* host, int32_t width, int32_t height, int16_t mode, int32_t planes,
               std::vector<uint8_t> pixels) {
  editor_document_s& doc = host->document;
  doc.width = width;
  doc.height = height;
  doc.mode = mode;
  // Depth is derived from the mode here and nowhere else in this file; sample_bytes, and with it
  // all addressing of the samples, depends on the two agreeing.
  doc.depth = sixteen_bits(mode) ? 16 : 8;
  doc.planes = planes;
  // The vector must already hold width × height × planes samples of the mode's size; later reads
  // rely on it without checking.
  doc.pixels = std::move(pixels);
  host->record.imageSize = {clamp16(height), clamp16(width)};
  host->record.wholeSize = host->record.imageSize;
  host->big.imageSize32 = {height, width};
  host->big.wholeSize32 = host->big.imageSize32;
  host->record.planes = int16_t(planes);
  host->record.imageMode = mode;
  host->record.depth = doc.depth;
  // An out buffer still waiting belongs to the old document. Its rectangle and planes may not fit
  // the new one, so it is dropped rather than committed.
  host->inner->out_pending = false;
  // Comes last because it reads the new size, mode and planes. It also drops the old mask, whose
  // length fitted the old size.
  editor_select_all(host);
}

// The case of the 'fici' entry for filter case c: null when the module's list has none.
const std::vector<uint8_t>* case_entry(const editor_s* host, int16_t c) {
  const auto& cases = host->inner->options.pipl.filter_cases;
  // Cases count from 1, the list from 0. Four bytes are required because editor_choose_case reads
  // bytes 0 and 2 without a check of its own.
  if (c < 1 || size_t(c) > cases.size() || cases[size_t(c - 1)].size() < 4) return nullptr;
  return &cases[size_t(c - 1)];
}

}  // namespace

// ---- Document --------------------------------------------------------------------------

uint32_t editor_sample16(uint32_t byte) { return (byte * PI_DEPTH_16_MAX + 127) / 255; }
uint32_t editor_sample8(uint32_t sample) {
  // The limit comes first so that a sample above 32768 cannot exceed 255. Byte 128 becomes 16448
  // at 16 bits, and (16448 × 255 + 16384) / 32768 gives 128 again.
  return (std::min<uint32_t>(sample, PI_DEPTH_16_MAX) * 255 + 16384) / 32768;
}
uint32_t editor_grey_of(uint32_t word) {
  const uint32_t r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
  // The weights add up to 1000, so white stays 255; adding 500 rounds to nearest. Pure red gives
  // (76245 + 500) / 1000 = 76. The top byte, alpha, plays no part.
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

void editor_set_document(editor_s* host, int32_t width, int32_t height, int32_t planes,
                         const uint8_t* pixels) {
  // The caller must supply this many bytes; neither the length nor the plane count is checked
  // here.
  const size_t count = size_t(width) * size_t(height) * size_t(planes);
  if (host->inner->options.depth != 16) {
    set_layer(host, width, height, PI_MODE_RGB, planes,
              std::vector<uint8_t>(pixels, pixels + count));
    return;
  }
  std::vector<uint8_t> wide(count * 2);
  // Sample i sits at byte 2 × i of the widened copy; the transparency plane is scaled like the
  // colours.
  for (size_t i = 0; i < count; ++i) put_sample(&wide[2 * i], editor_sample16(pixels[i]), 2);
  set_layer(host, width, height, PI_MODE_RGB48, planes, std::move(wide));
}

bool editor_set_document_mode(editor_s* host, int32_t width, int32_t height, int16_t mode,
                              int32_t planes, const void* samples) {
  // Refused before anything is changed, so the old document, selection and filter case all stay in
  // force.
  if (!mode_served(mode, planes)) return false;
  const size_t bytes =
      size_t(width) * size_t(height) * size_t(planes) * size_t(sixteen_bits(mode) ? 2 : 1);
  const auto* first = static_cast<const uint8_t*>(samples);
  set_layer(host, width, height, mode, planes, std::vector<uint8_t>(first, first + bytes));
  return true;
}

void editor_set_document_image(editor_s* host, image_s* picture, int32_t planes) {
  int32_t w = int32_t(image_width(picture)), h = int32_t(image_height(picture));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(planes));
  const uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    uint8_t* p = pixels.data() + i * size_t(planes);
    // The words hold alpha, red, green and blue from the top byte down: 0x80FF4020 gives FF, 40,
    // 20 and then 80.
    p[0] = uint8_t(words[i] >> 16);
    p[1] = uint8_t(words[i] >> 8);
    p[2] = uint8_t(words[i]);
    // With three planes p[3] would be the next pixel's red, or past the end at the last pixel.
    if (planes == 4) p[3] = uint8_t(words[i] >> 24);
  }
  image_unlock(picture, false);
  editor_set_document(host, w, h, planes, pixels.data());
}

bool editor_set_document_image_as(editor_s* host, image_s* picture, int16_t mode,
                                  bool transparency) {
  const int32_t colours = colours_of(mode);
  const int32_t planes = colours + (transparency ? 1 : 0);
  // colours_of answers 3 for an unknown mode, so this test is what turns such a mode away, before
  // the picture is locked.
  if (!mode_served(mode, planes)) return false;
  const int32_t bytes = sixteen_bits(mode) ? 2 : 1;
  const int32_t w = int32_t(image_width(picture)), h = int32_t(image_height(picture));
  std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(planes) * size_t(bytes));
  const uint32_t* words = image_lock(picture);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    const uint32_t c = words[i];
    uint32_t values[4] = {(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, c >> 24};
    if (colours == 1) values[0] = editor_grey_of(c);
    // The slot after the colours is 1 for grey and 3 for RGB. In grey this replaces the green
    // value, which is harmless because the grey was computed from the whole word.
    if (transparency) values[colours] = c >> 24;
    uint8_t* p = pixels.data() + i * size_t(planes) * size_t(bytes);
    for (int32_t plane = 0; plane < planes; ++plane)
      put_sample(p + plane * bytes, bytes == 2 ? editor_sample16(values[plane]) : values[plane],
                 bytes);
  }
  image_unlock(picture, false);
  set_layer(host, w, h, mode, planes, std::move(pixels));
  return true;
}

image_s* editor_document_image(const editor_s* host) {
  const editor_document_s& doc = host->document;
  image_s* picture = image_new(uint32_t(doc.width), uint32_t(doc.height));
  // Null is passed on when no picture could be made. Otherwise the new picture goes to the caller
  // and the host keeps no reference.
  if (!picture) return nullptr;
  uint32_t* words = image_lock(picture);
  const int32_t colours = colours_of(doc.mode);
  for (int32_t y = 0; y < doc.height; ++y)
    for (int32_t x = 0; x < doc.width; ++x) {
      // Brings a plane to a byte at either depth, so the code below needs no case for 16 bits.
      auto byte = [&](int32_t plane) {
        const uint32_t v = editor_document_sample(doc, x, y, plane);
        return doc.depth == 16 ? editor_sample8(v) : v;
      };
      const uint32_t red = byte(0);
      const uint32_t green = colours == 3 ? byte(1) : red, blue = colours == 3 ? byte(2) : red;
      // The transparency plane follows the colours, so its index equals the colour count.
      const uint32_t alpha = doc.planes > colours ? byte(colours) : 255;
      words[size_t(y) * size_t(doc.width) + size_t(x)] =
          (alpha << 24) | (red << 16) | (green << 8) | blue;
    }
  image_unlock(picture, true);
  return picture;
}

uint32_t editor_document_sample(const editor_document_s& doc, int32_t x, int32_t y, int32_t plane) {
  const int32_t bytes = sample_bytes(doc);
  // The index counts samples, not bytes, and is scaled by the sample size afterwards. Coordinates
  // and plane must be in range; they are not checked.
  const size_t at =
      (size_t(y) * size_t(doc.width) + size_t(x)) * size_t(doc.planes) + size_t(plane);
  return get_sample(doc.pixels.data() + at * size_t(bytes), bytes);
}

// ---- Selection and filter case ---------------------------------------------------------

bool editor_select(editor_s* host, const pi_rect32_s& rect) {
  editor_document_s& doc = host->document;
  // Clipped to the document first: columns -5 to 10 become 0 to 10. A rectangle wholly outside
  // turns out empty and leaves the previous selection alone.
  pi_rect32_s r = {std::max(rect.top, 0), std::max(rect.left, 0), std::min(rect.bottom, doc.height),
                   std::min(rect.right, doc.width)};
  if (rect_empty(r)) return false;
  std::vector<uint8_t> weights(size_t(doc.width) * size_t(doc.height), 0);
  for (int32_t y = r.top; y < r.bottom; ++y)
    std::fill_n(weights.begin() + std::ptrdiff_t(size_t(y) * size_t(doc.width) + size_t(r.left)),
                rect_w(r), uint8_t(255));
  // Goes through the soft path, so bounds, mask and case are set in one place. Even a rectangle
  // covering the whole document leaves a mask and counts as a selection, unlike editor_select_all.
  return editor_select_mask(host, weights.data());
}

bool editor_select_mask(editor_s* host, const uint8_t* weights) {
  editor_document_s& doc = host->document;
  // Starts inside out, so the first nonzero weight sets all four edges. Without one it stays
  // reversed and rect_empty catches it.
  pi_rect32_s bounds = {doc.height, doc.width, 0, 0};
  for (int32_t y = 0; y < doc.height; ++y)
    for (int32_t x = 0; x < doc.width; ++x)
      if (weights[size_t(y) * size_t(doc.width) + size_t(x)]) {
        bounds.top = std::min(bounds.top, y);
        bounds.left = std::min(bounds.left, x);
        // One is added because bottom and right are exclusive: a single pixel at x 3, y 2 gives
        // left 3, right 4, top 2, bottom 3.
        bounds.bottom = std::max(bounds.bottom, y + 1);
        bounds.right = std::max(bounds.right, x + 1);
      }
  if (rect_empty(bounds)) return false;
  // Stored only after the bounds proved non-empty, and copied, so the caller may discard its
  // weights.
  doc.mask.assign(weights, weights + size_t(doc.width) * size_t(doc.height));
  set_filter_rect(host, bounds);
  editor_choose_case(host);
  return true;
}

void editor_select_all(editor_s* host) {
  // An empty mask means no selection, hence every pixel, and not that nothing is selected.
  host->document.mask.clear();
  set_filter_rect(host, {0, 0, host->document.height, host->document.width});
  editor_choose_case(host);
}

// Depends on the mask, mode and planes, so it must run again whenever one of them changes; the
// selection functions and set_layer see to that.
void editor_choose_case(editor_s* host) {
  filter_record_s& rec = host->record;
  const editor_document_s& doc = host->document;
  const bool selected = !doc.mask.empty();
  rec.haveMask = selected ? 1 : 0;
  // With transparency the editable case is tried first, then the protected one, then the
  // flat one; the first the module can filter is the one.
  std::vector<int16_t> candidates;
  if (doc.planes > colours_of(doc.mode)) {
    candidates.push_back(selected ? PI_CASE_EDITABLE_TRANSPARENCY_SELECTED
                                  : PI_CASE_EDITABLE_TRANSPARENCY);
    candidates.push_back(selected ? PI_CASE_PROTECTED_TRANSPARENCY_SELECTED
                                  : PI_CASE_PROTECTED_TRANSPARENCY);
  }
  candidates.push_back(selected ? PI_CASE_FLAT_SELECTED : PI_CASE_FLAT);
  // These values stand when every candidate is refused.
  rec.filterCase = PI_CASE_UNSUPPORTED;
  rec.autoMask = 1;
  for (int16_t c : candidates) {
    const std::vector<uint8_t>* entry = case_entry(host, c);
    // Only an entry that says it cannot filter rules a case out. A missing or too short entry lets
    // the case through.
    if (entry && (*entry)[0] == PIPL_CASE_CANNOT_FILTER) continue;
    rec.filterCase = c;
    // autoMask is 0 only when the entry's flag byte says the module writes outside the selection;
    // without an entry it stays 1.
    rec.autoMask = entry && ((*entry)[2] & PIPL_CASE_WRITES_OUTSIDE_SELECTION) ? 0 : 1;
    return;
  }
}

bool editor_mode_offered(const editor_s* host) {
  const editor_pipl_s& pipl = host->inner->options.pipl;
  // A module that lists no keys at all is offered for every mode.
  return pipl.keys.empty() || editor_pipl_has_mode(pipl, host->document.mode);
}

void editor_blend_selection(editor_s* host, const std::vector<uint8_t>& before) {
  editor_document_s& doc = host->document;
  // Without a selection the result stands as it is. A copy of another size cannot be matched
  // sample by sample, so nothing is blended.
  if (doc.mask.empty() || before.size() != doc.pixels.size()) return;
  const int32_t bytes = sample_bytes(doc);
  const size_t pixels = size_t(doc.width) * size_t(doc.height);
  for (size_t i = 0; i < pixels; ++i) {
    const int32_t w = doc.mask[i];
    for (int32_t plane = 0; plane < doc.planes; ++plane) {
      const size_t at = (i * size_t(doc.planes) + size_t(plane)) * size_t(bytes);
      const int32_t was = int32_t(get_sample(before.data() + at, bytes));
      const int32_t now = int32_t(get_sample(doc.pixels.data() + at, bytes));
      // before + floor(((after − before) × w + 127) / 255), rounded down also below zero.
      const int32_t n = (now - was) * w + 127;
      // C++ division rounds towards zero, so negative values need their own form to round down.
      // From 100 to 50 at weight 128, n is -6273 and the step -25, giving 75. Weight 0 gives step
      // 0 and weight 255 the full difference. At 16 bits n stays below 8.4 million in size, well
      // within int32_t.
      const int32_t step = n >= 0 ? n / 255 : -((-n + 254) / 255);
      put_sample(doc.pixels.data() + at, uint32_t(was + step), bytes);
    }
  }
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

// Puts the out buffer of the last delivery into the document as it is; dummy planes are
// dropped. Whether the selection limits it is decided once the run is over.
void editor_commit_out(editor_s* host) {
  editor_inner_s& inner = *host->inner;
  if (!inner.out_pending) return;
  // Lowered before the copy, so one delivery is put back only once however often this is called.
  inner.out_pending = false;
  // The rectangle saved at delivery, not the record's: by now the filter may have set the record
  // to its next request.
  const pi_rect32_s& r = inner.delivered_out;
  editor_document_s& doc = host->document;
  const int32_t bytes = sample_bytes(doc);
  // Still the stride of the last delivery, which is why committing must come before
  // editor_clear_buffers sets it to zero.
  const int32_t stride = host->record.outRowBytes;
  const size_t planes = size_t(inner.delivered_hi - inner.delivered_lo + 1) * size_t(bytes);
  for (int32_t y = 0; y < rect_h(r); ++y) {
    const uint8_t* row = host->out_buffer.data() + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < rect_w(r); ++x) {
      size_t at = size_t(r.top + y) * size_t(doc.width) + size_t(r.left + x);
      uint8_t* target = doc.pixels.data() +
                        (at * size_t(doc.planes) + size_t(inner.delivered_lo)) * size_t(bytes);
      // Steps through the buffer by all delivered planes but copies only lo to hi. With planes 0
      // to 2 and one dummy at 8 bits it moves 4 bytes a pixel and copies 3, so the document's
      // other planes keep their samples.
      std::memcpy(target, row + size_t(x) * size_t(inner.delivered_planes * bytes), planes);
    }
  }
}

void editor_clear_buffers(editor_s* host) {
  // Only the record's view is withdrawn; the vectors behind it keep their bytes.
  host->record.inData = host->record.outData = host->record.maskData = nullptr;
  host->record.inRowBytes = host->record.outRowBytes = host->record.maskRowBytes = 0;
}

// Hands out the buffers for the rectangles and planes the filter asked for.
pi_err editor_deliver(editor_s* host) {
  filter_record_s& rec = host->record;
  editor_inner_s& inner = *host->inner;
  // Done before the checks, so a refused request leaves null pointers in the record instead of the
  // previous buffers.
  editor_clear_buffers(host);
  const pi_rect32_s in = editor_in_rect(host), out = editor_out_rect(host),
                    mask = editor_mask_rect(host);
  const int32_t planes = host->document.planes;
  // Dummy planes come only after the planes asked for, and only from a host that has them.
  const int16_t most_dummies = rec.supportsDummyChannels ? 4 : 0;
  // The plane range includes both ends, so hi must stay below the plane count: at most 3 in a
  // document of four.
  auto planes_ok = [&](int16_t lo, int16_t hi, int16_t before, int16_t dummies) {
    return lo >= 0 && lo <= hi && hi < planes && before == 0 && dummies >= 0 &&
           dummies <= most_dummies;
  };
  // For an empty rectangle the plane numbers and rate are not looked at, so a filter may leave
  // them unset. All requests are checked before the first buffer is filled.
  if (!rect_empty(in) &&
      (!planes_ok(rec.inLoPlane, rec.inHiPlane, rec.inPreDummyPlanes, rec.inPostDummyPlanes) ||
       rec.inputRate != 0x00010000 || !rect_inside(host, in)))
    return EDITOR_ERR_PARAM;
  if (!rect_empty(out) &&
      (!planes_ok(rec.outLoPlane, rec.outHiPlane, rec.outPreDummyPlanes, rec.outPostDummyPlanes) ||
       !rect_inside(host, out)))
    return EDITOR_ERR_PARAM;
  // A mask rectangle is ignored, not refused, when the record says there is no mask.
  const bool want_mask = rec.haveMask && !rect_empty(mask);
  if (want_mask && (rec.maskRate != 0x00010000 || !rect_inside(host, mask)))
    return EDITOR_ERR_PARAM;

  fill_buffer(host, in, rec.inLoPlane, rec.inHiPlane, rec.inPostDummyPlanes, &inner.in_buffer,
              &rec.inRowBytes);
  // The out buffer starts with the document's own samples, so pixels the filter does not write go
  // back unchanged on commit.
  fill_buffer(host, out, rec.outLoPlane, rec.outHiPlane, rec.outPostDummyPlanes, &host->out_buffer,
              &rec.outRowBytes);
  host->mask_buffer.clear();
  if (want_mask) {
    // Mask weights take one byte per pixel at either document depth, so the sample size does not
    // enter here.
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
  const int32_t bytes = sample_bytes(host->document);
  rec.inPlaneBytes = rec.outPlaneBytes = bytes;
  // The distance from one pixel to the next, dummies included: planes 0 to 2 and one dummy at 16
  // bits make 8 bytes.
  rec.inColumnBytes = (rec.inHiPlane - rec.inLoPlane + 1 + rec.inPostDummyPlanes) * bytes;
  rec.outColumnBytes = (rec.outHiPlane - rec.outLoPlane + 1 + rec.outPostDummyPlanes) * bytes;
  // Taken after the fill, since filling may move the vector's storage. An empty buffer leaves the
  // pointer null.
  if (!inner.in_buffer.empty()) rec.inData = inner.in_buffer.data();
  if (!host->out_buffer.empty()) {
    rec.outData = host->out_buffer.data();
    // Place and planes are saved here because the filter changes the record for its next request
    // before this buffer is committed.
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
  // With no call in progress there is no host to act on, and the call fails without touching
  // anything.
  if (!host) return EDITOR_ERR_PARAM;
  ++host->advance_calls;
  // Comes first for two reasons: the finished samples land even if an error is reported below, and
  // the next in buffer already shows them where the rectangles overlap.
  editor_commit_out(host);
  if (host->advance_error != noErr) {
    pi_err err = host->advance_error;
    // The error is used up by reporting it once; the next call delivers as usual.
    host->advance_error = noErr;
    editor_clear_buffers(host);
    return err;
  }
  return editor_deliver(host);
}

// True only when in, out and mask are all empty; each is read in the 16-bit or 32-bit form in use
// at the moment of the call.
bool editor_rects_empty(const editor_s* host) {
  return rect_empty(editor_in_rect(host)) && rect_empty(editor_out_rect(host)) &&
         rect_empty(editor_mask_rect(host));
}
