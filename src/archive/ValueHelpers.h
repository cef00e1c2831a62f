#pragma once
// Small value helpers shared by the model classes and the conversion steps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KeywordList.h"
#include "system/File.h"
#include "system/Guid.h"

class CArchive;

// A single-precision value from an old document, as a double rounded to 7 significant digits
// (6 below 1). Zero gives +0.0; NaN and infinities give a NaN.
double WidenFloat(float value);
// The next 4-byte float of the archive, widened: the single-precision fields of the old forms
// that load into doubles. endOfFile when the archive ends inside it.
double ReadWidenedFloat(CArchive& ar);

// A length that an old document stores at half resolution, at full resolution. Doubling wraps
// like the stored int32.
constexpr int32_t DoubledLength(int32_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value) * 2u); }

// Appends the words of the text that the list does not hold yet (compared without case). Words
// shorter than minimumLength are dropped unless they are "map", "frf" or "fft".
void ExtractKeywords(std::u16string_view text, KeywordList& keywords, int minimumLength);

// The folder for temporary files, ending with the path separator.
std::u16string GetTempFolder();
// "<folder><prefix>_<pid>_<tick as 8 hex digits><suffix>", counting the tick up past every name in
// use. The name is not reserved; code that creates the file uses CreateTempFile instead.
std::u16string MakeTempFileName(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix);
std::u16string MakeTempFilePath(std::u16string_view suffix, std::u16string_view prefix);
// Creates a file of such a name (exclusive create, no link followed, mode 0600) and leaves it
// open in `file`; a name taken meanwhile moves on to the next one. Empty when nothing could be
// created. Code that writes the file later by name can close it and reopen the path.
std::u16string CreateTempFile(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                              platform::File& file);

// Appends the path separator unless the path ends with one; an empty path becomes "/".
void AddBackslash(std::u16string& path);

// "GUID_" and the GUID's standard text without its braces: 41 characters.
std::u16string GuidToName(const platform::Guid& guid);

// Cuts the text to 80 characters, then doubles every "%" (escape non-zero) or undoes that (0:
// the character after each "%" is dropped).
void EscapePercentSigns(std::u16string& text, int escape);

// The local date and time of a file time in the user's short-date and time pictures, joined by a
// blank; a time before 1900 gives an empty date and midnight.
std::u16string FormatFileTimeText(uint64_t fileTime);

// Which letters the user's pictures use. Short date: 1 "g", 2 "y", 4 "M", 8 "d". Time: 1 "h" or
// "H", 2 "m", 4 "s", 8 "t".
unsigned GetShortDatePictureParts();
unsigned GetTimePictureParts();
