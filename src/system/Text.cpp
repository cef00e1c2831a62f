/*
 * Converts between UTF-16 and UTF-8, and between UTF-16 and a single-byte code page. The system
 * conversion carries each undecodable byte as a unit from U+DC80 to U+DCFF, so bytes survive a
 * round trip. Code pages use tables of 128 entries for bytes 0x80 to 0xFF, chosen from a
 * process-wide setting. Simple case folding, case-insensitive comparison and integer-prefix
 * parsing complete it.
 */
#include "system/Text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include "system/CodePageTables.h"

namespace platform {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// The code page is a lone value that guards no other data, so relaxed loads and stores are enough.
std::atomic<unsigned> g_ansiCodePage{1252};

// Any code page other than 1250 or 1251 uses the 1252 table.
const char16_t* HighTable(unsigned codePage) {
  switch (codePage) {
    case 1250: return detail::kCodePage1250High;
    case 1251: return detail::kCodePage1251High;
    default: return detail::kCodePage1252High;
  }
}

// U+00E9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    // U+1F600 minus 0x10000 is 0xF600, which splits into D800 | 0x3D and DC00 | 0x200, giving D83D
    // DE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
  }
}

// UTF-16 to UTF-8 up to the end or a NUL; each lone surrogate goes to lone(out, unit), which
// returns false to give up.
template <class Lone>
bool EncodeUtf8(std::u16string_view text, std::string& out, Lone lone) {
  out.reserve(text.size());
  for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
    const char16_t c = text[i];
    // A high surrogate combines only with a low one right after it. At the end of the text, or
    // before anything else, it is lone.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (!lone(out, c)) return false;
    } else {
      AppendUtf8(out, c);
    }
  }
  return true;
}

// The UTF-8 sequence at i: its code point and length, or length 0 when no valid one starts there.
struct Sequence {
  char32_t cp = 0;
  size_t length = 0;
  size_t seen = 1;  // of a broken one: its lead and the continuation bytes that follow it
};

Sequence ReadUtf8(const unsigned char* p, size_t n, size_t i) {
  const unsigned char b = p[i];
  if (b < 0x80) return {b, 1, 1};
  int extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    extra = 1;
    cp = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    extra = 2;
    cp = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    extra = 3;
    cp = b & 0x07;
    min = 0x10000;
  } else
    return {};
  size_t j = i + 1;
  int got = 0;
  while (got < extra && j < n && (p[j] & 0xC0) == 0x80) {
    cp = (cp << 6) | (p[j] & 0x3F);
    ++j;
    ++got;
  }
  // Rejects overlong forms (cp below min), surrogates and anything above U+10FFFF. Lead bytes C0,
  // C1 and F5 or above were already refused. For E2 82 followed by 'A', got is 1 and seen is 2, so
  // both bytes are skipped as one broken sequence.
  if (got < extra || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0, got == 0 ? 1 : j - i};
  return {cp, j - i, j - i};
}

// Byte 0x80 maps to U+DC80, and so on up to 0xFF, which maps to U+DCFF.
constexpr char16_t kFirstEscape = 0xDC80;

// UTF-8 to UTF-16 up to the end or a NUL; where no valid sequence starts, broken(out, byte,
// sequence) writes what stands for it and returns how many bytes it takes.
template <class Broken>
std::u16string DecodeUtf8(std::string_view text, Broken broken) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size() && p[i] != 0;) {
    const Sequence sequence = ReadUtf8(p, text.size(), i);
    if (sequence.length == 0) {
      // The callback must return at least 1 so the loop advances; both callers do.
      i += broken(out, p[i], sequence);
    } else {
      AppendUtf16(out, sequence.cp);
      i += sequence.length;
    }
  }
  return out;
}

}  // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, out, [](std::string& bytes, char16_t) {
    AppendUtf8(bytes, kReplacement);
    return true;
  });
  return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
  // One U+FFFD stands for the lead byte and all of its continuation bytes.
  return DecodeUtf8(text, [](std::u16string& out, unsigned char, const Sequence& broken) {
    out.push_back(kReplacement);
    return broken.seen;
  });
}

std::u16string SystemToUtf16(std::string_view bytes) {
  // Bytes below 0x80 are always valid, so only 0x80 to 0xFF are ever carried, one at a time.
  return DecodeUtf8(bytes, [](std::u16string& out, unsigned char byte, const Sequence&) {
    // A broken E2 82 becomes U+DCE2 and U+DC82, and Utf16ToSystem turns those back into the same
    // two bytes.
    out.push_back(static_cast<char16_t>(kFirstEscape + byte - 0x80));
    return size_t{1};
  });
}

std::optional<std::string> Utf16ToSystem(std::u16string_view text) {
  std::string out;
  const bool whole = EncodeUtf8(text, out, [](std::string& bytes, char16_t unit) {
    // Any other lone surrogate has no byte to stand for, so the whole conversion fails with
    // nullopt.
    if (unit < kFirstEscape || unit > kFirstEscape + 0x7F) return false;
    bytes.push_back(static_cast<char>(0x80 + (unit - kFirstEscape)));
    return true;
  });
  if (!whole) return std::nullopt;
  return out;
}

bool IsKnownCodePage(unsigned codePage) { return codePage == 1250 || codePage == 1251 || codePage == 1252; }

std::u16string AnsiToUtf16(std::string_view text, unsigned codePage) {
  const char16_t* high = HighTable(codePage);
  // One unit per byte, so the output is exactly as long as the input.
  std::u16string out(text.size(), u'\0');
  for (size_t i = 0; i < text.size(); ++i) {
    auto b = static_cast<unsigned char>(text[i]);
    out[i] = b < 0x80 ? char16_t(b) : high[b - 0x80];
  }
  return out;
}

std::string Utf16ToAnsi(std::u16string_view text, unsigned codePage) {
  const char16_t* high = HighTable(codePage);
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    // A linear search through the 128 table entries; a character the table lacks becomes '?'.
    char mapped = '?';
    for (int k = 0; k < 128; ++k) {
      if (high[k] == c) {
        mapped = static_cast<char>(0x80 + k);
        break;
      }
    }
    out.push_back(mapped);
  }
  return out;
}

unsigned AnsiCodePage() { return g_ansiCodePage.load(std::memory_order_relaxed); }
void SetAnsiCodePage(unsigned codePage) {
  // An unknown code page is stored as 1252, so AnsiCodePage only ever returns a known one.
  g_ansiCodePage.store(IsKnownCodePage(codePage) ? codePage : 1252, std::memory_order_relaxed);
}
std::u16string AnsiToUtf16(std::string_view text) { return AnsiToUtf16(text, AnsiCodePage()); }
std::string Utf16ToAnsi(std::u16string_view text) { return Utf16ToAnsi(text, AnsiCodePage()); }

std::u16string BlankControlCharacters(std::u16string_view text) {
  std::u16string out(text);
  // Each control character becomes one space, so the length stays the same.
  for (char16_t& c : out)
    if (c < 0x20 || c == 0x7F) c = u' ';
  return out;
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
  // Latin-1 capitals from 0xC0 to 0xDE fold by +0x20, except 0xD7.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  if (c >= 0x100 && c <= 0x17F) {
    // Latin Extended-A pairs capitals and small letters, even-odd or odd-even by block.
    if (c == 0x178) return 0xFF;
    // These characters have no partner in the block and stay as they are.
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    const bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // 0x100 is even and outside the odd blocks, so it is a capital and folds to 0x101. 0x139 is
    // odd in an odd block and folds to 0x13A.
    const bool isCapital = oddCapitals ? (c & 1) != 0 : (c & 1) == 0;
    return isCapital ? char16_t(c + 1) : c;
  }
  // Greek capitals fold by +0x20, skipping 0x3A2.
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return char16_t(c + 0x20);
  // Cyrillic 0x400 to 0x40F fold by +0x50, 0x410 to 0x42F by +0x20, and 0x490 to 0x491.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20);
  if (c == 0x490) return 0x491;
  return c;
}

std::u16string FoldCase(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) c = FoldCase(c);
  return out;
}

// Compares folded units as numbers. When one text is a prefix of the other, the shorter sorts
// first, so "ab" against "ABC" gives -1.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]);
    const char16_t y = FoldCase(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// Skips leading spaces and \t to \r, takes an optional sign and then reads digits up to the first
// non-digit. No digits gives 0, and "  -99999999999x" gives INT32_MIN.
int32_t IntegerPrefix(std::u16string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    // Capping at INT32_MAX + 1 keeps value * 10 within int64_t. It also lets "-2147483648" reach
    // INT32_MIN, while positive values are cut to INT32_MAX below.
    value = std::min<int64_t>(value * 10 + (text[i] - u'0'), int64_t{std::numeric_limits<int32_t>::max()} + 1);
  }
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

}  // namespace platform
