/*
 * Reads a vector from the old form as three widened floats in x, y, z order, and reads or writes
 * it as XML keys, either directly or inside a named child element.
 */
#include "graphs/KTVector3D.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"

void SerializeVector3D(KT_VECTOR3D& vector, CArchive& ar) {
  vector.x = ReadWidenedFloat(ar);
  vector.y = ReadWidenedFloat(ar);
  vector.z = ReadWidenedFloat(ar);
}

void SerializeVector3DXML(KT_VECTOR3D& vector, CKTAXMLArchive& ar) {
  ar.SerializeDouble("x", vector.x);
  ar.SerializeDouble("y", vector.y);
  ar.SerializeDouble("z", vector.z);
}

void SerializeVector3DXMLNode(KT_VECTOR3D& vector, CKTAXMLArchive& ar, std::string_view key) {
  CKTAXMLNodeScope node(ar, key);
  if (!node) return;
  SerializeVector3DXML(vector, ar);
}
