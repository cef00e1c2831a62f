#pragma once
// A value text: a text whose content is a value taken from a measurement, a graph's data source
// or a misc value, formatted with a unit, factors and tab stops. Loading brings every old version
// (1 to 9) up to date; the page conversion reads the group and calculated value.
//
// Old form: the text's (version 1), then the value text's own int32 version, 1 to 9.
//   Version 9: group, calculated value, reference, measurement id, graph id, source id, channel,
//     value, spectrum, misc name, misc id, value postfix, number format, decimals, layout mode,
//     3 tab positions, 3 tab aligns, source unit, destination unit, the reference value and the
//     two factors as doubles, flags.
//   Versions 1 to 8: group, calculated value, reference, measurement id, graph id, source id;
//     from 2: channel, value, spectrum; from 4: misc name, misc id; from 3: value postfix, number
//     format, decimals, layout mode, tab positions and aligns; from 6: source and destination
//     unit, the reference value and the two factors as floats; 7: one int32 dropped; 8: flags.
// The tab positions are doubled. XML keys after the text's: see SerializeXML.

#include <array>
#include <cstdint>
#include <string>

#include "drawing/CDrawText.h"

class CKTValue : public CDrawText {
  QX_DECLARE_SERIAL(CKTValue)

 public:
  static constexpr int32_t kLastVersion = 9;

  CKTValue();

  void Serialize(CArchive& ar) override;
  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::u16string m_strValuePostfix;
  int32_t m_nLayoutMode = 0;
  std::array<int32_t, 3> m_nTabPositions{};
  std::array<int32_t, 3> m_nTabAligns{};
  int32_t m_nNumberFormat = 0;
  int32_t m_nDecimals = 1;
  int32_t m_nGroup = 0;
  int32_t m_nCalcValue = 0;
  uint32_t m_dwReference = 0;
  int32_t m_nMeasureId = 0;
  uint32_t m_dwGraphId = 0;
  int32_t m_nChannel = 0;
  uint32_t m_dwFlags = 0;
  int32_t m_nValue = 0;
  std::u16string m_strMiscName;
  uint32_t m_dwMiscId = 0;
  int32_t m_nSourceUnit = 8;
  int32_t m_nDestUnit = -1;
  double m_dRefValue = 1.0;
  double m_dMultFactor = 1.0;
  double m_dDivFactor = 1.0;
  int32_t m_nSpectrum = 1;
  uint32_t m_dwSourceId = 0;

 private:
  // The fields of the versions before 9 after the first six, and their repairs.
  void SerializeOldVersion(CArchive& ar, int32_t version);
  // Channel, value, spectrum.
  void ReadChannelFields(CArchive& ar);
  // Misc name and id.
  void ReadMiscFields(CArchive& ar);
  // Value postfix, number format, decimals, layout mode, tab positions and aligns.
  void ReadLayoutFields(CArchive& ar);
};
