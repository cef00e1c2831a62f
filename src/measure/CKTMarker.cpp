#include "measure/CKTMarker.h"

#include "archive/CKTAXMLArchive.h"
#include "measure/MeasureXML.h"

QX_IMPLEMENT_DYNAMIC(CKTMarker, CObject)

void CKTMarker::SerializeXML(CKTAXMLArchive& ar) {
  measurexml::Int(ar, "bit", bit);
  ar.SerializeData("name", name);
  ar.SerializeColor("color", color);
}

void CKTMarkerArray::SerializeXML(CKTAXMLArchive& ar) { measurexml::ExchangeRecordArray(ar, "markerarray", "n", *this); }
