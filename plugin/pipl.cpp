// The property list: what the filter is (kind, name, category, modes, scripting identity,
// size limit, how each filter case is handled) and where a host calls it.
#include "filterapi/res_bytes.h"
#include "plugin/resources.h"

namespace {

// Opens a property; the returned offset is where its length goes once the data is written.
size_t pipl_begin(res_writer_s& w, uint32_t key) {
  w.code(PIPL_VENDOR);
  w.code(key);
  w.u32(0);  // property id
  size_t length_at = w.bytes.size();
  w.u32(0);
  return length_at;
}

// Pads the data to a multiple of four bytes (counted from the data's start: the list's
// header is ten bytes) and stores its length.
void pipl_end(res_writer_s& w, size_t length_at) {
  const size_t data_at = length_at + 4;
  while ((w.bytes.size() - data_at) % 4 != 0) w.u8(0);
  w.patch_u32(length_at, uint32_t(w.bytes.size() - data_at));
}

std::vector<uint8_t> pipl_build() {
  res_writer_s w;
  w.u16(1);
  w.u32(0);  // list version
  size_t count_at = w.bytes.size();
  w.u32(0);
  uint32_t count = 0;
  size_t at;

  at = pipl_begin(w, pi_code("kind"));
  w.code(PIPL_KIND_FILTER);
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("name"));
  w.pstring("Vornix...");
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("catg"));
  w.pstring("brindlow");
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("vers"));
  w.u32(0x00040000);
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("cmpt"));
  w.u32(0x00110000);
  w.cstring("Vornix");
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("8664"));
  w.cstring(VORNIX_ENTRY_NAME);
  pipl_end(w, at), ++count;

  // Only the modes the pixel exchange handles: grey and RGB at 8 and 16 bits a sample.
  at = pipl_begin(w, pi_code("mode"));
  const uint16_t modes = pipl_mode_bit(PI_MODE_GRAYSCALE) | pipl_mode_bit(PI_MODE_RGB) |
                         pipl_mode_bit(PI_MODE_GRAY16) | pipl_mode_bit(PI_MODE_RGB48);
  w.raw({uint8_t(modes >> 8), uint8_t(modes)});
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("enbl"));
  w.cstring("in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)");
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("hstm"));
  w.u32(0);
  w.code(VORNIX_SUITE_ID);
  w.code(VORNIX_SUITE_ID);
  w.u16(uint16_t(RES_ID));
  w.cstring(VORNIX_UNIQUE_STRING);
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("ms32"));
  w.u32(2000000);
  w.u32(2000000);
  pipl_end(w, at), ++count;

  at = pipl_begin(w, pi_code("flly"));
  w.raw({0x80, 0x00, 0x00, 0x00});
  pipl_end(w, at), ++count;

  // Cases in the host's order: flat without and with selection, floating selection,
  // editable transparency without and with selection, protected transparency without and
  // with selection. No case writes outside the selection, so the host keeps autoMask and
  // blends the result through its soft selection itself.
  at = pipl_begin(w, pi_code("fici"));
  for (int i = 0; i < 7; ++i) w.raw({4, 4, 0x06, 0});
  pipl_end(w, at), ++count;

  w.patch_u32(count_at, count);
  return w.bytes;
}

}  // namespace

const std::vector<uint8_t>& pipl_bytes() {
  static const std::vector<uint8_t> bytes = pipl_build();
  return bytes;
}
