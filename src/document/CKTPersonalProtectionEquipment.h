#pragma once
// Hearing protectors: the protector worn for each measurement of a noise exposure task, with its
// attenuation values.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "system/Guid.h"

class CKTAXMLArchive;

class CKTPersonalProtectionEquipment : public CObject {
 public:
  static constexpr int kOctaves = 8;
  // Least bytes of the old form: version, GUID, name length, flags and twelve floats.
  static constexpr uint64_t kMinOldFormBytes = 4 + 16 + 1 + 4 + 12 * 4;

  // The old form, versions 0 and 1, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  platform::Guid m_guid;
  uint32_t m_dwFlags = 0;
  std::u16string m_strName;
  double m_dSNR = 0;
  double m_dH = 0;
  double m_dM = 0;
  double m_dL = 0;
  double m_dOctave[kOctaves] = {};
  double m_dOctaveStdDev[kOctaves] = {};
  double m_dAlpha = 1.0;
  double m_dXFactor = 84.0;
  // Set by the noise task that reads the protector; 1.0 unless its form stores one.
  double m_dBetaFactor = 1.0;
};

// A list of protectors held by value.
class CKTPPEDatabase {
 public:
  virtual ~CKTPPEDatabase() = default;

  // The old form: version 0 (another raises badIndex), a count, then the protectors.
  virtual void Serialize(CArchive& ar);
  // The element "ppearray" holding one "ppenode" per protector.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  std::vector<CKTPersonalProtectionEquipment> m_arrPPE;
};
