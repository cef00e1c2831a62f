/*
 * Reads hearing protectors from the old binary form and exchanges them with the XML archive. A
 * protector is read field by field in a fixed order. Version 1 also stores the octave deviations,
 * alpha and x-factor. Version 0 gets alpha 1.0 and x-factor 84.0 instead. The database reads a
 * count and then each protector in turn, and in XML it holds them as a record array.
 */
#include "document/CKTPersonalProtectionEquipment.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"

void CKTPersonalProtectionEquipment::Serialize(CArchive& ar) {
  const uint32_t version = ar.ReadDWord();
  if (version > 1) throw CArchiveException::UnsupportedVersion(version, "CKTPersonalProtectionEquipment");
  ar.ReadBytes(m_guid.bytes.data(), m_guid.bytes.size());
  m_strName = ar.ReadString();
  m_dwFlags = ar.ReadDWord();
  m_dSNR = ReadWidenedFloat(ar);
  m_dH = ReadWidenedFloat(ar);
  m_dM = ReadWidenedFloat(ar);
  m_dL = ReadWidenedFloat(ar);
  // The eight octave-band values follow the four single values, each read widened to a double.
  for (double& value : m_dOctave) value = ReadWidenedFloat(ar);
  // Version 1 returns here, so the flag merge below is done only for version 0.
  if (version == 1) {
    for (double& value : m_dOctaveStdDev) value = ReadWidenedFloat(ar);
    m_dAlpha = ReadWidenedFloat(ar);
    m_dXFactor = ReadWidenedFloat(ar);
    return;
  }
  m_dAlpha = 1.0;
  m_dXFactor = 84.0;
  // Version 0 could set both of the two lowest flags; the second one stands.
  if ((m_dwFlags & 3) == 3) m_dwFlags = (m_dwFlags & ~1u) | 2u;
}

void CKTPersonalProtectionEquipment::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeBinary("guid", m_guid.bytes.data(), m_guid.bytes.size());
  ar.SerializeText("name", m_strName);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeDouble("snr", m_dSNR);
  ar.SerializeDouble("h", m_dH);
  ar.SerializeDouble("m", m_dM);
  ar.SerializeDouble("l", m_dL);
  // Both octave arrays go as raw bytes: 8 doubles of 8 bytes, so 64 bytes each.
  ar.SerializeBinary("octave", m_dOctave, sizeof m_dOctave);
  ar.SerializeBinary("octavestddev", m_dOctaveStdDev, sizeof m_dOctaveStdDev);
  ar.SerializeDouble("alpha", m_dAlpha);
  ar.SerializeDouble("xfactor", m_dXFactor);
}

void CKTPPEDatabase::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 0)
    throw CArchiveException::UnsupportedVersion(version, "CKTPPEDatabase");
  // Each protector takes at least 73 bytes, and that is the size the count is checked against.
  m_arrPPE.resize(ar.CheckedCount(ar.ReadLong(), CKTPersonalProtectionEquipment::kMinOldFormBytes));
  for (CKTPersonalProtectionEquipment& protector : m_arrPPE) protector.Serialize(ar);
}

void CKTPPEDatabase::SerializeXML(CKTAXMLArchive& ar) { SerializeRecordArray(ar, m_arrPPE, "ppearray", "ppenode"); }
