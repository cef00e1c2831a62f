/*
 * Formats a stored calendar date through the user's short-date picture. Era and day-name parts are
 * stripped first, so only numeric fields remain. Both the picture and the result are capped at the
 * platform's text size, and a result over the cap becomes empty.
 */
#include "archive/CKTDate.h"

#include "classlib/CArchive.h"
#include "system/RegionalSettings.h"
#include "system/Time.h"

namespace {

// The platform's buffers for pictures and texts hold 127 characters and a terminator.
constexpr size_t kMaxText = 127;

// g, y, M and d are the letters that make up date-picture fields.
bool IsPictureLetter(char16_t c) { return c == u'g' || c == u'y' || c == u'M' || c == u'd'; }

// Drops eras and day names, each with the separators that follow it, and trailing separators.
std::u16string NumericDatePicture(std::u16string picture) {
  // pos is not advanced after an erase, so the character that slides into pos is examined next.
  size_t pos = 0;
  while (pos < picture.size()) {
    const char16_t c = picture[pos];
    if (!IsPictureLetter(c)) {
      ++pos;
      continue;
    }
    size_t end = pos;
    while (end < picture.size() && picture[end] == c) ++end;
    // For example, "ddd dd/MM/yyyy" loses "ddd " and becomes "dd/MM/yyyy", and "gg yyyy/MM/dd"
    // loses "gg ". A "dd" run stays because it is shorter than 3.
    if (c == u'g' || (c == u'd' && end - pos >= 3)) {
      while (end < picture.size() && !IsPictureLetter(picture[end])) ++end;
      picture.erase(pos, end - pos);
    } else {
      pos = end;
    }
  }
  while (!picture.empty() && !IsPictureLetter(picture.back())) picture.pop_back();
  return picture;
}

}  // namespace

std::u16string CKTDate::Format() const {
  std::u16string picture = platform::ReadRegionalSettings().shortDatePicture;
  // Truncated to the same 127 characters that the platform's buffer holds.
  if (picture.size() > kMaxText) picture.resize(kMaxText);
  platform::SystemTime date;
  date.year = m_nYear;
  date.month = m_nMonth;
  date.day = m_nDay;
  std::u16string text = platform::FormatDatePicture(date, NumericDatePicture(std::move(picture)));
  // A result over 127 characters is discarded, which gives the empty text that Format documents.
  if (text.size() > kMaxText) text.clear();
  return text;
}

QX_IMPLEMENT_SERIAL(CKTDate, CObject, 0)

void CKTDate::Serialize(CArchive& ar) { ar >> m_nDay >> m_nMonth >> m_nYear; }
