/*
 * Reads a misc value from the old binary form, writes or reads it as XML, and gives its value as a
 * number. The kind field t decides which of s, r or dw holds the value.
 */
#include "measure/CMiscValue.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"
#include "measure/MeasureValues.h"

QX_IMPLEMENT_SERIAL(CMiscValue, CObject, VERSIONABLE_SCHEMA | 1)

void CMiscValue::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version < 1 || version > 3) throw CArchiveException::UnsupportedVersion(version, "CMiscValue");
  t = ar.ReadLong();
  id = ar.ReadLong();
  // The m field exists only from version 2; older values get 0.
  m = version >= 2 ? ar.ReadLong() : 0;
  // A name is stored only for id 0.
  if (id == 0) nm = ar.ReadString();
  switch (t) {
    case kText:
      s = ar.ReadString();
      // Text stored under a marker id becomes a marker with a zero DWORD.
      if (IsMarkerId(id)) {
        t = kMarker;
        dw = 0;
      }
      break;
    case kReal: r = ReadWidenedFloat(ar); break;
    case kDWord:
    case kDWord2: dw = ar.ReadDWord(); break;
    case kMarker:
      s = ar.ReadString();
      dw = ar.ReadDWord();
      break;
    default: throw CArchiveException(CArchiveException::badIndex);
  }
  // For example, "EN ISO 3382" becomes "ISO 3382".
  if (id == kStandardNameId && s.starts_with(u"EN ISO")) s.erase(0, 3);
}

void CMiscValue::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("t", t);
  ar.SerializeInt("id", id);
  ar.SerializeInt("m", m);
  ar.SerializeText("nm", nm);
  switch (t) {
    case kText: ar.SerializeText("s", s); break;
    case kReal: ar.SerializeDouble("r", r); break;
    case kDWord:
    case kDWord2: ar.SerializeDWORD("dw", dw); break;
    // A marker's text and DWORD are not written to XML.
    default: break;
  }
}

double CMiscValue::GetNumber() const {
  switch (t) {
    case kText: return measure::TextToDouble(s);
    case kDWord:
    case kDWord2: return static_cast<double>(dw);
    // Reals and markers both give r.
    default: return r;
  }
}

void CMiscArray::SerializeXML(CKTAXMLArchive& ar) { SerializeObjectArray(ar, *this, "miscarray", "nd"); }
