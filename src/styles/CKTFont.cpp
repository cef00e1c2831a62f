#include "styles/CKTFont.h"

#include <algorithm>
#include <string_view>

#include "archive/CKTAXMLArchive.h"
#include "classlib/CArchive.h"
#include "system/LittleEndian.h"
#include "system/Text.h"

QX_IMPLEMENT_SERIAL(CKTFont, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

// The old form after its version: the fields as the font record packs them, the face name as
// 8-bit characters.
constexpr size_t kOldRecordSize = 46;
constexpr size_t kOldFaceOffset = 10;

}  // namespace

CKTFont::CKTFont() { SetFixedText(m_szFaceName, u"Arial"); }

void CKTFont::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version != 1 && version != 2) throw CArchiveException::UnsupportedVersion(version, "CKTFont");
  uint8_t record[kOldRecordSize];
  ar.ReadBytes(record, sizeof record);

  m_nPointSize = static_cast<int16_t>(platform::LoadLE16(record));
  m_nWeight = static_cast<int32_t>(platform::LoadLE32(record + 2));
  m_nFlags = static_cast<int16_t>(platform::LoadLE16(record + 6));
  m_nCharSet = record[8];
  m_nPitch = record[9];
  // A face that fills all its bytes keeps as many characters as the zero-terminated name holds.
  const std::string_view stored(reinterpret_cast<const char*>(record + kOldFaceOffset), KT_FACESIZE);
  const std::string_view face = stored.substr(0, std::min(stored.find('\0'), stored.size()));
  SetFixedText(m_szFaceName, platform::AnsiToUtf16(face, ar.GetCodePage()));
  m_crColor = COLORREF{platform::LoadLE32(record + kOldFaceOffset + KT_FACESIZE)};

  // Version 1 measured sizes 10 larger.
  if (version == 1) m_nPointSize = static_cast<int16_t>(static_cast<uint16_t>(m_nPointSize) - 10u);
  m_nVersion = 2;
}

void CKTFont::SerializeXML(CKTAXMLArchive& ar, std::string_view key) {
  KT_FONT record;
  record.pointSize = m_nPointSize;
  record.weight = m_nWeight;
  record.flags = m_nFlags;
  record.charSet = m_nCharSet;
  record.pitch = m_nPitch;
  std::copy(std::begin(m_szFaceName), std::end(m_szFaceName), record.faceName);
  record.color = m_crColor;
  ar.SerializeStruct(key, record);
  if (ar.IsStoring()) return;
  m_nPointSize = record.pointSize;
  m_nWeight = record.weight;
  m_nFlags = record.flags;
  m_nCharSet = record.charSet;
  m_nPitch = record.pitch;
  std::copy(std::begin(record.faceName), std::end(record.faceName), m_szFaceName);
  m_crColor = record.color;
}
