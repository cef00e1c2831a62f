#pragma once
// STAND-IN until the document library's compare-table data lands: the one record of it that the
// compare table reads and writes, with the same name, old form and XML keys. Remove this pair and
// include the document library's header instead; a build holding both fails at its link.
//
// Old form, inline without a class tag: int32 version 0 or 1; int32 section, channel, item; texts
// username, name; DWORD id, flags; version 1: int32 spare a, spare b, double factor (version 0:
// flags becomes 0); one int32 read and dropped.
// XML keys: "section", "channel", "item" int; "username", "name" text; "id", "flags" DWORD.

#include <cstdint>
#include <string>

#include "platform/CObject.h"

class CKTAXMLArchive;

class CResumeTableItem : public CObject {
 public:
  void Serialize(CArchive& ar) override;
  void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_nSection = 0;
  int32_t m_nChannel = 0;
  int32_t m_nItem = 0;
  std::u16string m_strUserName;
  std::u16string m_strName;
  int32_t m_nSpareA = -1;
  int32_t m_nSpareB = -1;
  double m_dFactor = 1.0;
  uint32_t m_nId = 0;
  uint32_t m_nFlags = 0;
};
