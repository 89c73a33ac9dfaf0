// Descriptors as the host keeps them: ordered keys with unit floats, floats, enumerated
// values, booleans, integers and text; their bytes inside a scripting handle; and the registry file
// that keeps the persistent ones across runs.
#include "editor/editor_descriptor.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "base/file_name.h"
#include "base/file_replace.h"
#include "base/utf8.h"
#include "filterapi/res_bytes.h"

namespace {

// Written first by editor_descriptor_encode and demanded first by editor_descriptor_decode, so
// changing it makes every block of bytes encoded before unreadable.
constexpr uint32_t DESCRIPTOR_MAGIC = pi_code("VXD1");
constexpr const char* REGISTRY_HEADER = "vornix-registry 1";

std::string code_quoted(uint32_t code) { return "'" + res_code_text(code) + "'"; }

// Reads back what hex writes: "0x0000002A" gives 42. The length is tested first, so skipping the
// two prefix characters stays inside the text. *value is set only on success.
bool parse_hex(const std::string& text, uint32_t* value) {
  if (text.size() != 10 || text.compare(0, 2, "0x") != 0) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(text.c_str() + 2, &end, 16);
  if (*end != 0) return false;
  *value = uint32_t(v);
  return true;
}

// The width is fixed because parse_hex accepts ten characters and no other length: 42 must become
// "0x0000002A", not "0x2A".
std::string hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08" PRIX32, v);
  return buffer;
}

// Text as one word of the file: "x" and its bytes in hexadecimal, so any bytes survive.
std::string text_word(const std::string& text) {
  // The leading "x" keeps empty text a word of its own; without it the loader would find nothing
  // after the type and call the line damaged. "Hi" becomes "x4869".
  std::string word = "x";
  char pair[3];
  // Unsigned, so a byte of 0x80 or more is not sign-extended into eight digits, of which the
  // buffer would keep only "FF".
  for (unsigned char c : text) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    word += pair;
  }
  return word;
}

bool parse_text(const std::string& word, std::string* text) {
  // One "x" and two digits a byte always make an odd length: "x4869" has 5 characters, and "x"
  // alone is empty text.
  if (word.empty() || word[0] != 'x' || word.size() % 2 != 1) return false;
  text->clear();
  for (size_t i = 1; i < word.size(); i += 2) {
    char* end = nullptr;
    const std::string pair = word.substr(i, 2);
    const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
    // strtoul would skip a space or take a sign, reading "+5" as 5, so the first character must
    // itself be a digit; *end catches a bad second one.
    if (*end != 0 || !std::isxdigit(static_cast<unsigned char>(pair[0]))) return false;
    text->push_back(char(v));
  }
  return true;
}

}  // namespace

// ---- Descriptors -----------------------------------------------------------------------

void editor_descriptor_put(editor_descriptor_s* descriptor, const editor_item_s& item) {
  // Keeps one item per key. A replaced item stays at its old place, so the order is that in which
  // the keys were first put.
  for (editor_item_s& existing : descriptor->items)
    if (existing.key == item.key) {
      existing = item;
      return;
    }
  descriptor->items.push_back(item);
}

// The pointer leads into the descriptor's own items, so a later put may move or overwrite what it
// points to. Null when the key is absent.
const editor_item_s* editor_descriptor_find(const editor_descriptor_s* descriptor, uint32_t key) {
  for (const editor_item_s& item : descriptor->items)
    if (item.key == key) return &item;
  return nullptr;
}

// For reading by people: numbers have the stream's default six digits, so 0.1234567 shows as
// 0.123457. The encoded bytes and the registry file carry the full value.
std::string editor_descriptor_text(const editor_descriptor_s& descriptor) {
  std::ostringstream text;
  bool first = true;
  for (const editor_item_s& item : descriptor.items) {
    if (!first) text << ", ";
    first = false;
    text << code_quoted(item.key) << ' ';
    if (item.type == EDITOR_TYPE_UNIT_FLOAT)
      text << item.number << ' ' << code_quoted(item.unit);
    else if (item.type == EDITOR_TYPE_ENUMERATED)
      text << code_quoted(item.unit) << ' ' << code_quoted(item.enumerator);
    else if (item.type == EDITOR_TYPE_BOOLEAN)
      text << (item.flag ? "true" : "false");
    else if (item.type == EDITOR_TYPE_INTEGER)
      text << item.integer;
    else if (item.type == EDITOR_TYPE_FLOAT)
      text << item.number;
    else if (item.type == EDITOR_TYPE_TEXT)
      text << '"' << item.text << '"';
    else
      text << "of type " << code_quoted(item.type);
  }
  return text.str();
}

// Layout: magic, item count, then for each item its key, type and a value whose form depends on
// the type. Only text carries a length, so the decoder has to read the same fields in the same
// order.
std::vector<uint8_t> editor_descriptor_encode(const editor_descriptor_s& descriptor) {
  res_writer_s w;
  w.code(DESCRIPTOR_MAGIC);
  w.u32(uint32_t(descriptor.items.size()));
  for (const editor_item_s& item : descriptor.items) {
    w.code(item.key);
    w.code(item.type);
    if (item.type == EDITOR_TYPE_UNIT_FLOAT || item.type == EDITOR_TYPE_FLOAT) {
      if (item.type == EDITOR_TYPE_UNIT_FLOAT) w.code(item.unit);
      uint64_t bits;
      // Copies the bit pattern, so nothing is rounded. The low half goes first: 1.0, which is
      // 0x3FF0000000000000, is written as 0 and then 0x3FF00000.
      std::memcpy(&bits, &item.number, 8);
      w.u32(uint32_t(bits));
      w.u32(uint32_t(bits >> 32));
    } else if (item.type == EDITOR_TYPE_TEXT) {
      w.u32(uint32_t(item.text.size()));
      w.bytes.insert(w.bytes.end(), item.text.begin(), item.text.end());
    } else if (item.type == EDITOR_TYPE_ENUMERATED) {
      w.code(item.unit);
      w.code(item.enumerator);
    } else if (item.type == EDITOR_TYPE_INTEGER) {
      w.u32(uint32_t(item.integer));
    } else {
      w.u8(item.flag ? 1 : 0);
    }
  }
  return w.bytes;
}

// Items decoded before a failure stay in *descriptor, so only the return value tells whether it is
// complete.
bool editor_descriptor_decode(const uint8_t* bytes, size_t size, editor_descriptor_s* descriptor) {
  descriptor->items.clear();
  res_reader_s r(bytes, size);
  if (r.code() != DESCRIPTOR_MAGIC) return false;
  uint32_t count = r.u32();
  // The count comes from the bytes themselves. It reserves no memory, and the loop ends once the
  // reader reports a failure, whatever the count says.
  for (uint32_t i = 0; i < count && r.ok; ++i) {
    editor_item_s item;
    item.key = r.code();
    item.type = r.code();
    if (item.type == EDITOR_TYPE_UNIT_FLOAT || item.type == EDITOR_TYPE_FLOAT) {
      if (item.type == EDITOR_TYPE_UNIT_FLOAT) item.unit = r.code();
      uint64_t bits = r.u32();
      bits |= uint64_t(r.u32()) << 32;
      std::memcpy(&item.number, &bits, 8);
    } else if (item.type == EDITOR_TYPE_TEXT) {
      const uint32_t length = r.u32();
      // The text is copied straight from bytes, past the reader's own calls, so the length has to
      // be checked here before the copy and skipped after it.
      if (!r.has(length)) return false;
      item.text.assign(reinterpret_cast<const char*>(bytes + r.at), length);
      r.skip(length);
    } else if (item.type == EDITOR_TYPE_ENUMERATED) {
      item.unit = r.code();
      item.enumerator = r.code();
    } else if (item.type == EDITOR_TYPE_BOOLEAN) {
      item.flag = r.u8() != 0;
    } else if (item.type == EDITOR_TYPE_INTEGER) {
      item.integer = int32_t(r.u32());
    } else {
      // The length of an unknown type's value is not known, so the start of the next item could
      // not be found.
      return false;
    }
    descriptor->items.push_back(item);
  }
  // Bytes left over after the last item also make the descriptor invalid.
  return r.ok && r.at == size;
}

// ---- Registry file ---------------------------------------------------------------------
// A header line, then per entry "entry KEY", one line per item, "end". Codes and text are
// written in hexadecimal so that any bytes survive; numbers with 17 digits so they read back
// equal.

std::string editor_registry_default_path() {
#ifdef _WIN32
  // Where Windows programs keep their users' settings: %APPDATA%\vornix\registry.
  std::string appdata;
  if (!utf8_env("APPDATA", &appdata) || appdata.empty()) appdata = ".";
  return appdata + "\\vornix\\registry";
#else
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // Only an absolute path is taken: "/cfg" gives /cfg/vornix/registry, while a relative or empty
  // value falls back to .config in the home folder, or in the current one when HOME is unset.
  if (config && *config == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : ".") + "/.config";
  }
  return base + "/vornix/registry";
#endif
}

// Every failure leaves the registry without entries but with its path set, so the caller can carry
// on, and a later save writes to that same file.
bool editor_registry_load(editor_registry_s* registry, const std::string& path,
                          std::string* error) {
  registry->path = path;
  registry->entries.clear();
  struct stat st;
  // No file yet is the normal first run and gives an empty registry. Any other failure of the call
  // goes on to the open below, which reports the reason.
  if (file_stat(path, &st) != 0 && errno == ENOENT) return true;
  // Read whole through file_open, which takes any name (a stream opened by name would not on
  // Windows).
  FILE* file = file_open(path, "r");
  if (!file) {
    if (error) *error = "cannot read the registry " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string contents;
  char chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) contents.append(chunk, n);
  bool unread = std::ferror(file);
  // Kept before fclose, which may change errno.
  int err = errno;
  std::fclose(file);
  if (unread) {
    if (error) *error = "cannot read the registry " + path + ": " + std::strerror(err);
    return false;
  }
  std::istringstream in(contents);
  // Drops the entries already read as well, so a registry is loaded whole or not at all.
  auto corrupt = [&](int line) {
    registry->entries.clear();
    if (error)
      *error = "the registry " + path + " is damaged at line " + std::to_string(line) +
               "; starting with an empty one";
    return false;
  };
  std::string line;
  int number = 0;
  if (!std::getline(in, line) || line != REGISTRY_HEADER) return corrupt(1);
  ++number;
  // Non-null only between an "entry" line and its "end". An "entry" inside another is refused, so
  // nothing is inserted into the registry while this pointer is in use.
  editor_registry_entry_s* entry = nullptr;
  while (std::getline(in, line)) {
    ++number;
    std::istringstream words(line);
    std::string word;
    // Blank lines are skipped but still counted, so the line number in an error matches the file.
    if (!(words >> word)) continue;
    if (word == "entry") {
      std::string key;
      if (entry || !(words >> key)) return corrupt(number);
      entry = &registry->entries[key];
      // Saving leaves out entries without this flag, so without it a loaded entry would vanish at
      // the next save.
      entry->persistent = true;
      // When a key is listed twice, the later block replaces the earlier one instead of adding to
      // it.
      entry->descriptor.items.clear();
    } else if (word == "end") {
      if (!entry) return corrupt(number);
      entry = nullptr;
    } else if (word == "item") {
      std::string key, type, a, b;
      editor_item_s item;
      if (!entry || !(words >> key >> type) || !parse_hex(key, &item.key) ||
          !parse_hex(type, &item.type))
        return corrupt(number);
      if (item.type == EDITOR_TYPE_UNIT_FLOAT) {
        char* end = nullptr;
        if (!(words >> a >> b) || !parse_hex(a, &item.unit)) return corrupt(number);
        item.number = std::strtod(b.c_str(), &end);
        if (*end != 0) return corrupt(number);
      } else if (item.type == EDITOR_TYPE_FLOAT) {
        char* end = nullptr;
        if (!(words >> a)) return corrupt(number);
        item.number = std::strtod(a.c_str(), &end);
        if (*end != 0) return corrupt(number);
      } else if (item.type == EDITOR_TYPE_TEXT) {
        if (!(words >> a) || !parse_text(a, &item.text)) return corrupt(number);
      } else if (item.type == EDITOR_TYPE_ENUMERATED) {
        if (!(words >> a >> b) || !parse_hex(a, &item.unit) || !parse_hex(b, &item.enumerator))
          return corrupt(number);
      } else if (item.type == EDITOR_TYPE_BOOLEAN) {
        if (!(words >> a) || (a != "0" && a != "1")) return corrupt(number);
        item.flag = a == "1";
      } else if (item.type == EDITOR_TYPE_INTEGER) {
        char* end = nullptr;
        if (!(words >> a)) return corrupt(number);
        // strtoll sets errno on overflow but does not clear it on success, so an older error would
        // make a good number look bad.
        errno = 0;
        long long v = std::strtoll(a.c_str(), &end, 10);
        // The value is parsed wider than it is stored, so 2147483648 is seen to be too large and
        // refused instead of wrapping to a negative number.
        if (*end != 0 || errno != 0 || v < INT32_MIN || v > INT32_MAX) return corrupt(number);
        item.integer = int32_t(v);
      } else {
        return corrupt(number);
      }
      editor_descriptor_put(&entry->descriptor, item);
    } else {
      return corrupt(number);
    }
  }
  // The file ended inside an entry, as one that was cut short does.
  if (entry) return corrupt(number);
  return true;
}

bool editor_registry_save(const editor_registry_s* registry, std::string* error) {
  // A registry without a path lives in memory only, so there is nothing to write and that counts
  // as success.
  if (registry->path.empty()) return true;
  std::ostringstream text;
  text << REGISTRY_HEADER << "\n";
  for (const auto& [key, entry] : registry->entries) {
    if (!entry.persistent) continue;
    text << "entry " << key << "\n";
    for (const editor_item_s& item : entry.descriptor.items) {
      text << "item " << hex(item.key) << ' ' << hex(item.type);
      if (item.type == EDITOR_TYPE_UNIT_FLOAT) {
        char number[40];
        // 0.1 is written as 0.10000000000000001, which strtod turns back into the same double. The
        // longest such number has 24 characters.
        std::snprintf(number, sizeof number, "%.17g", item.number);
        text << ' ' << hex(item.unit) << ' ' << number;
      } else if (item.type == EDITOR_TYPE_FLOAT) {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g", item.number);
        text << ' ' << number;
      } else if (item.type == EDITOR_TYPE_TEXT) {
        text << ' ' << text_word(item.text);
      } else if (item.type == EDITOR_TYPE_ENUMERATED) {
        text << ' ' << hex(item.unit) << ' ' << hex(item.enumerator);
      } else if (item.type == EDITOR_TYPE_INTEGER) {
        text << ' ' << item.integer;
      } else {
        text << ' ' << (item.flag ? 1 : 0);
      }
      text << "\n";
    }
    text << "end\n";
  }
  const std::string data = text.str();

  const std::string& path = registry->path;
  auto fail = [&](const std::string& what) {
    if (error) *error = "cannot write the registry " + path + ": " + what;
    return false;
  };
  std::error_code made;
  // Folders that already exist are no error, so this runs before every save.
  std::filesystem::create_directories(std::filesystem::u8path(file_replace_folder(path)), made);
  if (made) return fail(made.message());
  // Written beside the file and renamed over it, so a reader (or a crash) never sees half.
  file_replace_status_s status;
  file_replace_s* replace = file_replace_begin(path, &status);
  // EIO stands in when no error number was given, since strerror(0) would describe a success.
  if (!replace) return fail(std::strerror(status.error ? status.error : EIO));
  size_t done = 0;
  // One write may take only part of the data: if 4096 of 5000 bytes go out, the next round starts
  // at 4096 with 904 left.
  while (done < data.size()) {
    auto n = write(replace->fd, data.data() + done, unsigned(data.size() - done));
    if (n < 0) {
      // Interrupted before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      // The message is fetched before the abort, whose own calls could change errno.
      std::string why = std::strerror(errno);
      file_replace_abort(replace);
      return fail(why);
    }
    done += size_t(n);
  }
  if (!file_replace_commit(replace, &status))
    return fail(std::strerror(status.error ? status.error : EIO));
  return true;
}
