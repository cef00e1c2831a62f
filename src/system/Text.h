#pragma once
// Text conversions of the platform: model text is UTF-16 (std::u16string), XML and database text is
// UTF-8, and old documents and log files hold 8-bit text in an ANSI code page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Like the platform's wide-to-multibyte call with flags 0: stops at the first NUL, and a lone
// surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Invalid or truncated UTF-8 sequences become U+FFFD; stops at the first NUL.
std::u16string Utf8ToUtf16(std::string_view text);

// Text the system hands over byte for byte (paths, the command line, the environment): UTF-8
// where it is valid, and every byte that is not part of valid UTF-8 carried as U+DC80 + byte, so
// that two different byte strings never give one text. Stops at the first NUL. Written as UTF-8
// (XML, databases, logs) such a unit shows as U+FFFD, as any lone surrogate does.
std::u16string SystemToUtf16(std::string_view bytes);
// The system's bytes back: U+DC80 to U+DCFF alone become their byte again. Nothing when the text
// holds another lone surrogate, which stands for no bytes at all.
std::optional<std::string> Utf16ToSystem(std::u16string_view text);

// 8-bit code pages: 1250, 1251 and 1252 (the default). Any other number is read as 1252.
bool IsKnownCodePage(unsigned codePage);
std::u16string AnsiToUtf16(std::string_view text, unsigned codePage);
// Characters the code page cannot hold become '?'.
std::string Utf16ToAnsi(std::u16string_view text, unsigned codePage);

// The process's ANSI code page (the user's regional setting); 1252 until set.
unsigned AnsiCodePage();
void SetAnsiCodePage(unsigned codePage);
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf16ToAnsi(std::u16string_view text);

// The text with every control character (U+0000 to U+001F and U+007F: CR, LF, TAB, ...) written
// as a blank, so that logged text can neither end its line nor forge another.
std::u16string BlankControlCharacters(std::u16string_view text);

// Case folding of the platform's case-insensitive comparison: each UTF-16 unit is folded to lower
// case for ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic capitals (the letters of the code
// pages above); other units compare as they are.
char16_t FoldCase(char16_t c);
std::u16string FoldCase(std::u16string_view text);
// <0, 0 or >0 like the C library's case-insensitive comparison of wide strings.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}

// Upper-case hexadecimal digits, and the value of one digit of either case (-1 for none).
inline constexpr char16_t kHexDigits[] = u"0123456789ABCDEF";
constexpr int HexDigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// The C library's integer conversion (atoi) of a wide text: leading blanks, a sign, decimal digits
// up to the first other character; 0 without digits; values past the int32 range are held at its
// ends.
int32_t IntegerPrefix(std::u16string_view text);

// Convenience for literals and ASCII: widens bytes 0-127 one to one (others through the ANSI page).
inline std::u16string Widen(std::string_view ascii) { return AnsiToUtf16(ascii); }

}  // namespace platform
