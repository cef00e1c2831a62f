#pragma once
// A misc value: a named or numbered extra value (a text, a real or a DWORD) of a measurement or of
// a channel. Ids -32 to -1 name event markers; 156 is the name of the standard.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"

class CKTAXMLArchive;

class CMiscValue : public CObject {
  QX_DECLARE_SERIAL(CMiscValue)

 public:
  // Kinds of value.
  enum Kind : int32_t { kText = 0, kReal = 1, kDWord = 2, kDWord2 = 3, kMarker = 4 };
  static constexpr int32_t kStandardNameId = 156;

  CMiscValue() = default;

  // Old form, versions 1 to 3; another version or kind raises badIndex.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Whether the id lies between -32 and -1.
  static bool IsMarkerId(int32_t id) { return static_cast<uint32_t>(id) >= 0xFFFFFFE0u; }
  // The value as a number: a text through atof, a DWORD unsigned, else the real.
  double GetNumber() const;

  int32_t t = kText;
  int32_t id = 0;
  std::u16string nm;
  std::u16string s;
  double r = 0.0;
  uint32_t dw = 0;
  int32_t m = 0;
};

// The misc values of a measurement or a channel: "miscarray" with one "nd" per value.
class CMiscArray : public std::vector<CMiscValue*> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
};
