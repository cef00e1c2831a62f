#pragma once
// A point or direction in space of the OpenGL graph's view and lighting.
//
// Old form: three floats x, y, z, each widened to 7 significant digits.
// XML form: "x", "y", "z" as doubles, into the current element or a child element of a given name.

#include <string_view>

class CArchive;
class CKTAXMLArchive;

struct KT_VECTOR3D {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

void SerializeVector3D(KT_VECTOR3D& vector, CArchive& ar);
void SerializeVector3DXML(KT_VECTOR3D& vector, CKTAXMLArchive& ar);
// Nothing happens when the element cannot be opened.
void SerializeVector3DXMLNode(KT_VECTOR3D& vector, CKTAXMLArchive& ar, std::string_view key);
