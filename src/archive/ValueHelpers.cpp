#include "archive/ValueHelpers.h"

#include <bit>
#include <cmath>
#include <unordered_set>

#include "archive/CKTDate.h"
#include "archive/CKTTime.h"
#include "classlib/CArchive.h"
#include "system/Paths.h"
#include "system/RegionalSettings.h"
#include "system/TempFiles.h"
#include "system/Text.h"
#include "system/Time.h"

namespace {

// 10^e for every exponent the logarithm of a finite float can give (-44 for the smallest
// subnormal, 38 for the largest), with the bits of the C library's pow(10, e).
constexpr int kFirstPower = -44;
constexpr double kPowersOfTen[] = {1e-44,
                                   1e-43,
                                   1e-42,
                                   1e-41,
                                   1e-40,
                                   1e-39,
                                   1e-38,
                                   1e-37,
                                   1e-36,
                                   1e-35,
                                   1e-34,
                                   1e-33,
                                   1e-32,
                                   1e-31,
                                   1e-30,
                                   1e-29,
                                   1e-28,
                                   1e-27,
                                   1e-26,
                                   1e-25,
                                   1e-24,
                                   1e-23,
                                   1e-22,
                                   1e-21,
                                   1e-20,
                                   1e-19,
                                   1e-18,
                                   1e-17,
                                   1e-16,
                                   1e-15,
                                   1e-14,
                                   1e-13,
                                   1e-12,
                                   1e-11,
                                   1e-10,
                                   1e-9,
                                   1e-8,
                                   1e-7,
                                   1e-6,
                                   1e-5,
                                   1e-4,
                                   1e-3,
                                   1e-2,
                                   1e-1,
                                   1e0,
                                   1e1,
                                   1e2,
                                   1e3,
                                   1e4,
                                   1e5,
                                   1e6,
                                   1e7,
                                   1e8,
                                   1e9,
                                   1e10,
                                   1e11,
                                   1e12,
                                   1e13,
                                   1e14,
                                   1e15,
                                   1e16,
                                   1e17,
                                   1e18,
                                   1e19,
                                   1e20,
                                   1e21,
                                   1e22,
                                   0x1.52d02c7e14af7p+76,  // pow(10, 23): the library rounds this tie upwards
                                   1e24,
                                   1e25,
                                   1e26,
                                   1e27,
                                   1e28,
                                   1e29,
                                   1e30,
                                   1e31,
                                   1e32,
                                   1e33,
                                   1e34,
                                   1e35,
                                   1e36,
                                   1e37,
                                   1e38};
constexpr int kPowerCount = static_cast<int>(std::size(kPowersOfTen));

// The base-10 logarithm of a float's magnitude (finite, not zero) truncated toward zero, found
// from its binary exponent and the table. It equals the C library's log10 truncated for every
// float (checked for all of them; see bench/WidenFloatBench.cpp).
int DecimalExponent(double magnitude) {
  const int binaryExponent = static_cast<int>(std::bit_cast<uint64_t>(magnitude) >> 52) - 1023;
  // floor(binaryExponent * log10(2)) for every exponent a float can have.
  int exponent = (binaryExponent * 78913) >> 18;
  // floor(log10(magnitude)) is that or one more.
  const int next = exponent + 1 - kFirstPower;
  if (next < kPowerCount && magnitude >= kPowersOfTen[next]) ++exponent;
  // No float below 1 is a power of ten, so truncation toward zero is the floor plus one there.
  return magnitude >= 1.0 ? exponent : exponent + 1;
}

// The default NaN of the x86 floating-point unit, which an infinity ends up as in the rounding.
constexpr uint64_t kDefaultNaN = 0xFFF8000000000000;

constexpr std::u16string_view kKeywordSeparators = u" ?'\"/\\<>*|:,;[]{}()\r\n";

unsigned PictureParts(std::u16string_view picture, std::u16string_view letters[4]) {
  unsigned parts = 0;
  for (unsigned bit = 0; bit < 4; ++bit) {
    if (picture.find_first_of(letters[bit]) != std::u16string_view::npos) parts |= 1u << bit;
  }
  return parts;
}

}  // namespace

double WidenFloat(float value) {
  if (std::isnan(value)) return static_cast<double>(value);
  if (std::isinf(value)) return std::bit_cast<double>(kDefaultNaN);
  if (value == 0.0f) return 0.0;
  const double d = value;
  const double step = kPowersOfTen[DecimalExponent(std::fabs(d)) - kFirstPower] * 1e-6;
  const double q = d / step;
  // |q| lies between 1e5 and 1e7, so truncation through an integer is the ceiling (negative) or
  // floor (positive) that rounds halves away from zero.
  const double r = static_cast<double>(static_cast<int64_t>(q < 0 ? q - 0.5 : q + 0.5));
  return r * step;
}

double ReadWidenedFloat(CArchive& ar) { return WidenFloat(ar.ReadFloat()); }

void ExtractKeywords(std::u16string_view text, KeywordList& keywords, int minimumLength) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(kKeywordSeparators, start);
    if (end == std::u16string_view::npos) end = text.size();
    const std::u16string_view word = text.substr(start, end - start);
    start = end + 1;
    if (static_cast<int64_t>(word.size()) < minimumLength && word != u"map" && word != u"frf" && word != u"fft") {
      continue;
    }
    keywords.Add(word);
  }
}

std::u16string GetTempFolder() {
  std::u16string folder = platform::TempFolder();
  AddBackslash(folder);
  return folder;
}

std::u16string MakeTempFileName(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix) {
  return platform::FreeTempFileName(folder, suffix, prefix, platform::TickCount());
}

std::u16string MakeTempFilePath(std::u16string_view suffix, std::u16string_view prefix) {
  return MakeTempFileName(GetTempFolder(), suffix, prefix);
}

std::u16string CreateTempFile(std::u16string_view folder, std::u16string_view suffix, std::u16string_view prefix,
                              platform::File& file) {
  return platform::CreateTempFile(folder, suffix, prefix, platform::TickCount(), file);
}

void AddBackslash(std::u16string& path) { platform::AppendPathSeparator(path); }

std::u16string GuidToName(const platform::Guid& guid) {
  const std::u16string text = platform::GuidToText(guid);
  return u"GUID_" + text.substr(1, text.size() - 2);
}

void EscapePercentSigns(std::u16string& text, int escape) {
  constexpr size_t kMaxLength = 80;
  if (text.size() > kMaxLength) text.resize(kMaxLength);
  std::u16string out;
  out.reserve(text.size() * 2);
  for (size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] != u'%') continue;
    if (escape != 0)
      out.push_back(u'%');
    else
      ++i;
  }
  text = std::move(out);
}

std::u16string FormatFileTimeText(uint64_t fileTime) {
  CKTDate date(0, 0, 0);
  CKTTime time(0, 0);
  platform::SystemTime local;
  if (platform::FileTimeToLocal(fileTime, local) && local.year >= 1900) {
    date = CKTDate(local.year, static_cast<uint8_t>(local.month), static_cast<uint8_t>(local.day));
    time = CKTTime(static_cast<uint16_t>(local.hour * 60 + local.minute),
                   static_cast<uint16_t>(local.second * 1000 + local.milliseconds));
  }
  return date.Format() + u" " + time.Format();
}

unsigned GetShortDatePictureParts() {
  std::u16string_view letters[4] = {u"g", u"y", u"M", u"d"};
  return PictureParts(platform::ReadRegionalSettings().shortDatePicture, letters);
}

unsigned GetTimePictureParts() {
  std::u16string_view letters[4] = {u"hH", u"m", u"s", u"t"};
  return PictureParts(platform::ReadRegionalSettings().timePicture, letters);
}
