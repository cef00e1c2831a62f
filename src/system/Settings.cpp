/*
 * Keeps each profile as one text file that every call reads again whole. Reads go Load, then Parse
 * into Sections, then Find, and a missing or unreadable file gives the caller's default. Writes go
 * through Update: Load, FindOrAdd, clear the old payload, assign the new one, then Store, which
 * renders every section and renames a temporary file over the target. A file that exists but
 * cannot be loaded makes every write fail, so it is never replaced by one holding only the new
 * value. Nothing is cached between calls, and no lock spans the load and the store.
 */
#include "system/Settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "system/File.h"
#include "system/KnownFolders.h"
#include "system/Paths.h"
#include "system/Text.h"

// File form, UTF-8, one item a line:
//   [Section]
//   Name=str:text
//   Name=int:-12
//   Name=hex:0A1B
// Backslash escapes (\\ \n \r \xHH, and \= \[ \] in names) keep every item on one line.
namespace platform {
namespace {

// Profiles are small; anything larger is not one of ours.
constexpr int64_t kMaxFileSize = 1 << 20;

// Each Value carries all three payload fields, and its type decides which one Render writes and
// which Get method will return it.
enum class ValueType { String, Integer, Binary };

struct Value {
  std::u16string name;
  ValueType type = ValueType::String;
  std::u16string text;
  int32_t number = 0;
  std::vector<uint8_t> bytes;
};

struct Section {
  std::u16string name;
  std::vector<Value> values;
};

using Sections = std::vector<Section>;

// Values are stored up to their first NUL, as the platform's string values are.
std::u16string_view UpToNul(std::u16string_view text) { return text.substr(0, text.find(u'\0')); }

// Control characters become \xHH from the high and low nibble, so a tab (0x09) is written as \x09.
// Names also escape '=', '[' and ']', so Parse can find the '=' that ends a name and the ']' that
// ends a section header. Anything after a NUL is dropped.
std::u16string Escape(std::u16string_view text, bool isName) {
  std::u16string out;
  for (char16_t c : UpToNul(text)) {
    if (c == u'\\') {
      out += u"\\\\";
    } else if (c == u'\n') {
      out += u"\\n";
    } else if (c == u'\r') {
      out += u"\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += u"\\x";
      out.push_back(kHexDigits[c >> 4]);
      out.push_back(kHexDigits[c & 0xF]);
    } else if (isName && (c == u'=' || c == u'[' || c == u']')) {
      out.push_back(u'\\');
      out.push_back(c);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Reads escaped text up to the stop character (or the end when stop is 0). Returns false for a
// broken escape; `end` gets the position of the stop character (npos when not found).
bool Unescape(std::u16string_view text, char16_t stop, std::u16string& out, size_t& end) {
  out.clear();
  end = std::u16string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (stop != 0 && c == stop) {
      end = i;
      return true;
    }
    if (c != u'\\') {
      out.push_back(c);
      continue;
    }
    // A backslash as the last character has nothing to escape, so the text counts as broken.
    if (++i >= text.size()) return false;
    switch (text[i]) {
      case u'\\':
      case u'=':
      case u'[':
      case u']': out.push_back(text[i]); break;
      case u'n': out.push_back(u'\n'); break;
      case u'r': out.push_back(u'\r'); break;
      case u'x': {
        // Both hex digits must be present; "\x4" at the end of the text fails.
        if (i + 2 >= text.size()) return false;
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out.push_back(static_cast<char16_t>(high * 16 + low));
        i += 2;
        break;
      }
      default: return false;
    }
  }
  // Reaching the end succeeds only when no stop character was asked for; with one, a missing stop
  // is a failure and end stays npos.
  return stop == 0;
}

// Takes an optional '-' and then 1 to 10 decimal digits. Ten digits keep the value below 10^10, so
// the int64_t cannot overflow. Values from -2147483648 up to 4294967295 are accepted, and those
// above INT32_MAX keep their bits: "4294967295" reads as -1, and Render then writes it back as
// "int:-1".
bool ParseInteger(std::u16string_view text, int32_t& number) {
  bool negative = false;
  if (!text.empty() && text[0] == u'-') {
    negative = true;
    text.remove_prefix(1);
  }
  if (text.empty() || text.size() > 10) return false;
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
  }
  if (negative) value = -value;
  // Unsigned 32-bit values are kept with their bits, as the platform's DWORD values are.
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return false;
  number = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

bool ParseHex(std::u16string_view text, std::vector<uint8_t>& bytes) {
  // An odd count of digits cannot be whole bytes. An empty body gives no bytes and succeeds.
  if (text.size() % 2 != 0) return false;
  bytes.clear();
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

// The name runs up to the first unescaped '=', followed by a three-letter type and a ':'.
// "Size=int:12" gives the name Size, type Integer and the value 12, and "Note=str:" gives an empty
// string. Any other type, or a missing ':', rejects the line.
bool ParseValue(std::u16string_view line, Value& value) {
  size_t equals = 0;
  if (!Unescape(line, u'=', value.name, equals) || equals == std::u16string_view::npos) {
    return false;
  }
  const std::u16string_view rest = line.substr(equals + 1);
  if (rest.size() < 4 || rest[3] != u':') return false;
  const std::u16string_view type = rest.substr(0, 3);
  const std::u16string_view body = rest.substr(4);
  if (type == u"str") {
    value.type = ValueType::String;
    size_t end = 0;
    return Unescape(body, 0, value.text, end);
  }
  if (type == u"int") {
    value.type = ValueType::Integer;
    return ParseInteger(body, value.number);
  }
  if (type == u"hex") {
    value.type = ValueType::Binary;
    return ParseHex(body, value.bytes);
  }
  return false;
}

// Lines that cannot be read are skipped; values before the first section have no home and are
// skipped too.
Sections Parse(std::u16string_view text) {
  Sections sections;
  Section* current = nullptr;
  while (!text.empty()) {
    const size_t newline = text.find(u'\n');
    std::u16string_view line = text.substr(0, newline);
    // A last line without a newline is taken whole.
    text.remove_prefix(newline == std::u16string_view::npos ? text.size() : newline + 1);
    // Files with CRLF line ends read the same as those with LF.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || line[0] == u'#') continue;
    if (line[0] == u'[') {
      Section section;
      size_t close = 0;
      // A header that cannot be read clears the current section, so the values under it are
      // dropped and do not join the section before it.
      current = nullptr;
      // The ']' must be the last character. For "[Ab]" (size 4) the unescape of "Ab]" stops at 2,
      // which equals 4 - 2.
      if (Unescape(line.substr(1), u']', section.name, close) && close == line.size() - 2) {
        sections.push_back(std::move(section));
        // The pointer is taken only after push_back, because push_back may move the sections
        // vector.
        current = &sections.back();
      }
      continue;
    }
    Value value;
    if (current != nullptr && ParseValue(line, value)) current->values.push_back(std::move(value));
  }
  return sections;
}

// Sections are separated by a blank line, and integers are written as signed decimal. The UTF-16
// text becomes UTF-8 only at the end, where Utf16ToUtf8 turns lone surrogates into U+FFFD.
std::string Render(const Sections& sections) {
  std::u16string text;
  for (const Section& section : sections) {
    if (!text.empty()) text += u"\n";
    text += u"[" + Escape(section.name, true) + u"]\n";
    for (const Value& value : section.values) {
      text += Escape(value.name, true) + u"=";
      switch (value.type) {
        case ValueType::String: text += u"str:" + Escape(value.text, false); break;
        case ValueType::Integer: text += u"int:" + Widen(std::to_string(value.number)); break;
        case ValueType::Binary:
          text += u"hex:";
          for (uint8_t b : value.bytes) {
            text.push_back(kHexDigits[b >> 4]);
            text.push_back(kHexDigits[b & 0xF]);
          }
          break;
      }
      text += u"\n";
    }
  }
  return Utf16ToUtf8(text);
}

enum class LoadResult { Loaded, Unreadable };

// A missing file loads as empty.
LoadResult Load(const std::u16string& path, Sections& sections) {
  sections.clear();
  // An empty path comes from a name that cannot be a file name, so reads give defaults and writes
  // fail.
  if (path.empty()) return LoadResult::Unreadable;
  File file;
  if (!file.Open(path, OpenMode::Read, Share::Shared)) {
    // A missing file loads with no sections, so the first write creates it. Any other open error
    // counts as unreadable.
    return file.Error() == ENOENT ? LoadResult::Loaded : LoadResult::Unreadable;
  }
  const int64_t size = file.Size();
  // The cap is 1 << 20, which is 1048576 bytes.
  if (size < 0 || size > kMaxFileSize) return LoadResult::Unreadable;
  std::string bytes(static_cast<size_t>(size), '\0');
  // A short read also counts as unreadable, so a partly read file is never written back.
  if (file.Read(bytes.data(), bytes.size()) != size) return LoadResult::Unreadable;
  sections = Parse(Utf8ToUtf16(bytes));
  return LoadResult::Loaded;
}

// Writes next to the target and renames over it, so readers see the old file or the new one.
bool Store(const std::u16string& path, const Sections& sections) {
  const std::u16string folder = SettingsFolder();
  // Creates the folder with mode 0700 when it is missing.
  if (!CreateFolders(folder, 0700)) return false;
  const std::string target = NativePath(path);
  // mkostemp fills in the XXXXXX. The temporary file sits next to the target, so the rename stays
  // within one folder.
  std::string temp = target + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  const std::string content = Render(sections);
  size_t done = 0;
  bool ok = true;
  while (ok && done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // A write interrupted by a signal is tried again.
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as failure, so the loop cannot spin on it.
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The data is synced before the rename, so the name never leads to a file whose content has not
  // reached the disk.
  ok = ok && ::fsync(fd) == 0;
  // close comes first in the expression, so it runs even after an earlier failure.
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
  // On any failure only the temporary file is removed, and the target stays as it was.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

// Looks up section and entry up to their first NUL, just as names are stored.
const Value* Find(const Sections& sections, std::u16string_view section, std::u16string_view entry) {
  for (const Section& s : sections) {
    if (!EqualsNoCase(s.name, UpToNul(section))) continue;
    for (const Value& v : s.values) {
      if (EqualsNoCase(v.name, UpToNul(entry))) return &v;
    }
  }
  return nullptr;
}

Value& FindOrAdd(Sections& sections, std::u16string_view section, std::u16string_view entry) {
  section = UpToNul(section);
  entry = UpToNul(entry);
  Section* home = nullptr;
  for (Section& s : sections) {
    if (EqualsNoCase(s.name, section)) home = &s;
  }
  if (home == nullptr) {
    sections.push_back(Section{std::u16string(section), {}});
    home = &sections.back();
  }
  for (Value& v : home->values) {
    if (EqualsNoCase(v.name, entry)) return v;
  }
  // The new value starts as an empty string, and Update's assign then sets its real type and
  // payload.
  home->values.push_back(Value{std::u16string(entry), ValueType::String, {}, 0, {}});
  return home->values.back();
}

template <typename Assign>
bool Update(const std::u16string& path, std::u16string_view section, std::u16string_view entry, Assign assign) {
  Sections sections;
  // Nothing is written unless the current file was read, so an unreadable file keeps its content.
  if (Load(path, sections) != LoadResult::Loaded) return false;
  Value& value = FindOrAdd(sections, section, entry);
  // The old payload is cleared, so a value that changes type leaves no stale data behind.
  value.text.clear();
  value.number = 0;
  value.bytes.clear();
  assign(value);
  return Store(path, sections);
}

}  // namespace

// Rejects empty, ".", "..", and names holding '/' or NUL, so the file stays directly inside
// SettingsFolder. The explicit length of 2 puts the NUL into the search set.
std::u16string Profile::Path() const {
  if (m_name.empty() || m_name == u"." || m_name == u".." ||
      m_name.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string::npos) {
    return {};
  }
  std::u16string path = SettingsFolder();
  AppendPathSeparator(path);
  path += m_name;
  path += u".conf";
  return path;
}

std::u16string Profile::GetString(std::u16string_view section, std::u16string_view entry,
                                  std::u16string_view defaultValue) const {
  Sections sections;
  // The load result is ignored: an unreadable file leaves the sections empty, so the default is
  // returned.
  Load(Path(), sections);
  const Value* value = Find(sections, section, entry);
  if (value == nullptr || value->type != ValueType::String) return std::u16string(defaultValue);
  return value->text;
}

int32_t Profile::GetInt(std::u16string_view section, std::u16string_view entry, int32_t defaultValue) const {
  Sections sections;
  Load(Path(), sections);
  const Value* value = Find(sections, section, entry);
  if (value == nullptr || value->type != ValueType::Integer) return defaultValue;
  return value->number;
}

bool Profile::GetBinary(std::u16string_view section, std::u16string_view entry, std::vector<uint8_t>& bytes) const {
  // Cleared first, so a false result leaves the vector empty.
  bytes.clear();
  Sections sections;
  Load(Path(), sections);
  const Value* value = Find(sections, section, entry);
  if (value == nullptr || value->type != ValueType::Binary) return false;
  bytes = value->bytes;
  return true;
}

bool Profile::WriteString(std::u16string_view section, std::u16string_view entry, std::u16string_view text) {
  return Update(Path(), section, entry, [&](Value& value) {
    value.type = ValueType::String;
    // The stored text stops at the first NUL.
    value.text = UpToNul(text);
  });
}

bool Profile::WriteInt(std::u16string_view section, std::u16string_view entry, int32_t number) {
  return Update(Path(), section, entry, [&](Value& value) {
    value.type = ValueType::Integer;
    value.number = number;
  });
}

bool Profile::WriteBinary(std::u16string_view section, std::u16string_view entry, std::span<const uint8_t> bytes) {
  return Update(Path(), section, entry, [&](Value& value) {
    value.type = ValueType::Binary;
    value.bytes.assign(bytes.begin(), bytes.end());
  });
}

}  // namespace platform
