/*
 * Reads a value unit's old form, exchanges it with XML, compares unit texts and sizes one item of
 * a record. The old reader corrects a few names and codes right after reading. An item's size
 * depends on the storage kind and, for byte and word kinds, on the item-count byte of valueid.
 */
#include "measure/CValueUnit.h"

#include <initializer_list>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"
#include "measure/CMisure.h"
#include "system/Text.h"

QX_IMPLEMENT_SERIAL(CValueUnit, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

constexpr uint8_t kDetectorCode = 2;
constexpr uint8_t kItemCount = 3;

}  // namespace

void CValueUnit::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  // Versions 0 to 2 read the same fields; only version 1 differs, by marking the measurement.
  if (version > 2) throw CArchiveException::UnsupportedVersion(version, "CValueUnit");
  valuename = ar.ReadString();
  unitname = ar.ReadString();
  storage = ar.ReadWord();
  offset = ar.ReadLong();
  flags = ar.ReadDWord();
  // Integer storage fills intvalue; every other kind fills realvalue and leaves intvalue at its
  // default.
  if (storage != kInteger) {
    realvalue = ReadWidenedFloat(ar);
  } else {
    intvalue = ar.ReadLong();
  }
  ar.ReadBytes(valueid.data(), valueid.size());
  if (version == 1) {
    // Only a CMisure document is marked; with any other document this does nothing.
    if (CMisure* measurement = DynamicDowncast<CMisure>(ar.GetDocument())) measurement->SetOldUnits();
  }
  // A value name containing "Vento" forces "m/s"; "ND" becomes "EU"; detector code 4 becomes 0.
  if (valuename.find(u"Vento") != std::u16string::npos) unitname = u"m/s";
  if (unitname == u"ND") unitname = u"EU";
  if (valueid[kDetectorCode] == 4) valueid[kDetectorCode] = 0;
}

void CValueUnit::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeText("valuename", valuename);
  ar.SerializeText("unitname", unitname);
  // intvalue is not exchanged, so integer units keep only realvalue in XML.
  ar.SerializeInt("storage", storage);
  ar.SerializeDWORD("offset", offset);
  ar.SerializeDWORD("flags", flags);
  ar.SerializeDouble("realvalue", realvalue);
  ar.SerializeBinary("valueid", valueid.data(), valueid.size());
}

bool CValueUnit::IsSameUnit(std::u16string_view text) const {
  if (platform::EqualsNoCase(unitname, text)) return true;
  // Example: unitname "K" and text "°F" lie in the temperature group, so the result is true; "Pa"
  // and "N/m2" match the same way.
  static const std::initializer_list<std::initializer_list<std::u16string_view>> kGroups = {
      {u"EU", u"ND"}, {u"\u00B0C", u"K", u"\u00B0F"}, {u"\u00B0", u"rad"}, {u"N/m2", u"Pa"}};
  const auto inGroup = [](std::initializer_list<std::u16string_view> group, std::u16string_view unit) {
    for (std::u16string_view member : group) {
      if (platform::EqualsNoCase(member, unit)) return true;
    }
    return false;
  };
  for (const auto& group : kGroups) {
    if (inGroup(group, unitname) && inGroup(group, text)) return true;
  }
  return false;
}

int64_t CValueUnit::ItemSize(Place place, bool oldLayout) const {
  switch (storage) {
    case 4:
    case 5:
    case 7:
    case kPackedFloat:
    case 14: return 8;
    case 6:
    case 8: return 16;
    case kTime32: return place == Place::Block && !oldLayout ? 8 : 4;
    // The item count comes from valueid byte 3; e.g. a count of 5 gives 5 bytes for kBytes and 10
    // for kWords. The count is widened first.
    case kBytes: return valueid[kItemCount];
    case kWords: return 2 * int64_t{valueid[kItemCount]};
    // Covers kInteger, kFloat and every kind not listed.
    default: return 4;
  }
}

void CValueArray::SerializeXML(CKTAXMLArchive& ar) { SerializeObjectArray(ar, *this, "valuearray", "valuenode"); }
