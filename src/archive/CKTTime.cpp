/*
 * Formats a time of day, held as minutes and milliseconds, through the user's time picture, with
 * everything after the picture's last field dropped. Serialize reads the old form, milliseconds
 * then minutes.
 */
#include "archive/CKTTime.h"

#include <string_view>

#include "classlib/CArchive.h"
#include "system/RegionalSettings.h"
#include "system/Time.h"

namespace {

// The platform's buffers for pictures and texts hold 127 characters and a terminator.
constexpr size_t kMaxText = 127;
// h, H, m, s and t are the letters that make up time-picture fields.
constexpr std::u16string_view kPictureLetters = u"hHmst";

}  // namespace

std::u16string CKTTime::Format() const {
  std::u16string picture = platform::ReadRegionalSettings().timePicture;
  if (picture.size() > kMaxText) picture.resize(kMaxText);
  const size_t last = picture.find_last_of(kPictureLetters);
  // Keeps the picture up to its last field letter. For example, "HH.mm." becomes "HH.mm", and a
  // picture without any letter becomes empty.
  picture.resize(last == std::u16string::npos ? 0 : last + 1);
  platform::SystemTime time;
  // For example, 754 minutes and 45250 milliseconds give 12:34, 45 seconds and 250 milliseconds.
  time.hour = static_cast<uint16_t>(m_nMinutes / 60);
  time.minute = static_cast<uint16_t>(m_nMinutes % 60);
  time.second = static_cast<uint16_t>(m_nMilliseconds / 1000);
  time.milliseconds = static_cast<uint16_t>(m_nMilliseconds % 1000);
  std::u16string text = platform::FormatTimePicture(time, picture);
  if (text.size() > kMaxText) text.clear();
  return text;
}

QX_IMPLEMENT_SERIAL(CKTTime, CObject, 0)

void CKTTime::Serialize(CArchive& ar) { ar >> m_nMilliseconds >> m_nMinutes; }
