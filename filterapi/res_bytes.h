// Little-endian byte writing and bounds-checked reading for the module's resources (property
// list, terminology): the module writes them, the host side reads them back.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct res_writer_s {
  std::vector<uint8_t> bytes;

  void u8(uint8_t v) { bytes.push_back(v); }
  void u16(uint16_t v) {
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
  }
  // A four-character code is stored like any 32-bit value, so 'kind' reads "dnik" in a dump.
  void code(uint32_t v) { u32(v); }
  // Length byte, then the characters; at most 255 of them.
  void pstring(const char* text) {
    size_t n = std::strlen(text);
    if (n > 255) n = 255;
    u8(uint8_t(n));
    bytes.insert(bytes.end(), text, text + n);
  }
  // The characters and a terminating zero.
  void cstring(const char* text) { bytes.insert(bytes.end(), text, text + std::strlen(text) + 1); }
  void raw(std::initializer_list<uint8_t> list) { bytes.insert(bytes.end(), list); }
  // Overwrites a 32-bit value written earlier (a count or a length known only later).
  void patch_u32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i));
  }
};

// Every read past the end sets ok to false and yields zero or an empty string, so a parser
// checks ok once at the end instead of after every field.
struct res_reader_s {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool ok = true;

  res_reader_s(const uint8_t* d, size_t n) : data(d), size(n) {}

  bool has(size_t n) {
    if (!ok || n > size - at) {
      ok = false;
      return false;
    }
    return true;
  }
  uint8_t u8() { return has(1) ? data[at++] : 0; }
  uint16_t u16() {
    if (!has(2)) return 0;
    uint16_t v = uint16_t(data[at] | (data[at + 1] << 8));
    at += 2;
    return v;
  }
  uint32_t u32() {
    if (!has(4)) return 0;
    uint32_t v = uint32_t(data[at]) | (uint32_t(data[at + 1]) << 8) |
                 (uint32_t(data[at + 2]) << 16) | (uint32_t(data[at + 3]) << 24);
    at += 4;
    return v;
  }
  uint32_t code() { return u32(); }
  std::string pstring() {
    size_t n = u8();
    if (!has(n)) return {};
    std::string s(reinterpret_cast<const char*>(data + at), n);
    at += n;
    return s;
  }
  // Up to the terminating zero, which must lie before limit (an absolute offset).
  std::string cstring(size_t limit) {
    if (limit > size) limit = size;
    for (size_t i = at; i < limit; ++i)
      if (data[i] == 0) {
        std::string s(reinterpret_cast<const char*>(data + at), i - at);
        at = i + 1;
        return s;
      }
    ok = false;
    return {};
  }
  void skip(size_t n) {
    if (has(n)) at += n;
  }
};

// "kind" for 'kind'; unprintable bytes as '?'.
inline std::string res_code_text(uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) {
    char c = char((code >> (24 - 8 * i)) & 0xFF);
    s[i] = (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}
