/*
 * Reads and writes a marker's bit, name and colour in XML, and marker arrays as "markerarray" with
 * one "n" each.
 */
#include "measure/CKTMarker.h"

#include "archive/CKTAXMLArchive.h"
#include "document/XMLRecordArrays.h"

QX_IMPLEMENT_DYNAMIC(CKTMarker, CObject)

void CKTMarker::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("bit", bit);
  ar.SerializeText("name", name);
  ar.SerializeColor("color", color);
}

void CKTMarkerArray::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, *this, "markerarray", "n"); }
