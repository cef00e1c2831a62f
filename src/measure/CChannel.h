#pragma once
// An analysis channel of a measure block: its name and analysis settings, a spectrum of bincount
// items per record in the unit "spvalue", its own scalar items, misc values and time masks.

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/CObject.h"
#include "measure/CKTMask.h"
#include "measure/CMiscValue.h"
#include "measure/CValueUnit.h"

class CKTAXMLArchive;
class CMisure;

class CChannel : public CObject {
  QX_DECLARE_SERIAL(CChannel)

 public:
  // spflags: the channel carries the spectra spleq and spsel.
  static constexpr uint16_t kExtraSpectra = 0x2;
  static constexpr int32_t kLatestVersion = 6;

  CChannel() { Init(); }

  void Init();
  // Old form; versions above 6 read like 6. Converts old units and repairs the settings of some
  // instruments of the measurement that the archive's document pointer holds.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Gives the spectrum and the value units their offsets from the running offset on.
  void AssignOffsets(int64_t& running);
  // Where the channel's items lie in a record: the first item and the bytes they take.
  void GetDataExtent(int64_t& start, int64_t& length) const;
  // Whether the channel has any item in a record.
  bool HasData() const { return bincount > 0 || !m_arrValues.empty(); }

  int32_t sqlid = 0;
  int32_t chnameid = 0;
  std::u16string chname;
  double chvalue = 0.0;
  int32_t filtertype = 0;
  int32_t bandtype = 0;
  int32_t window = 0;
  int32_t bincount = 0;
  // The unit of the spectrum items.
  CValueUnit spvalue;
  int32_t firstoctave = 0;
  uint16_t spflags = 0;
  std::vector<double> spleq;
  std::vector<double> spsel;
  double basefft = 0.0;
  double incrfft = 0.0;
  std::u16string detector, average, weight, lowpass, highpass;
  CValueArray m_arrValues;
  CMiscArray m_arrMisc;
  double caloffset = 0.0;
  uint32_t maxovl = 0, minovl = 0, maxova = 0, minova = 0;
  CKTMaskList m_masks;
  std::u16string chunit;
  int32_t m_nVersion = kLatestVersion;

 private:
  void ConvertOldUnits();
  void RepairForOwner(const CMisure& owner);
};

// "channelarray" with one "channelnode" per channel.
class CChannelArray : public std::vector<CChannel*> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
};
