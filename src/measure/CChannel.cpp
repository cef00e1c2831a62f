/*
 * Reads a channel from the old binary archive, moves it through the XML archive, and places its
 * items in a record. Serialize reads the fields in their stored order under version gates, then
 * converts old units when the owning measurement reports them and repairs settings by the owner's
 * type and anlzid. AssignOffsets and GetDataExtent count the same sizes: bincount spectrum items
 * of spvalue's size, then each value unit's size, in that order.
 */
#include "measure/CChannel.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/XMLRecordArrays.h"
#include "measure/CMisure.h"
#include "measure/MeasureValues.h"

QX_IMPLEMENT_SERIAL(CChannel, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Filter type codes: RepairForOwner moves an event profile stored as 3 to 6, and kFilterOrder
// spectra get flag 0x2.
constexpr int32_t kFilterOldEventProfile = 3;
constexpr int32_t kFilterEventProfile = 6;
constexpr int32_t kFilterOrder = 4;

uint8_t WeightingCode(const std::u16string& weight) {
  // Only the first letter counts, so "A-weighted" gives 1; empty is taken as 'F', which falls to
  // the default 0 like any unknown letter.
  switch (weight.empty() ? u'F' : weight[0]) {
    case u'A': return 1;
    case u'C': return 3;
    case u'D': return 4;
    default: return 0;
  }
}

uint8_t DetectorCode(const std::u16string& detector) {
  // An empty or unknown detector gives 1.
  switch (detector.empty() ? u'\0' : detector[0]) {
    case u'1': return 4;
    case u'I': return 3;
    case u'S': return 2;
    default: return 1;
  }
}

// Kinds of a channel's value units by their count, in the old units.
uint8_t OldUnitKind(size_t count, size_t position) {
  static constexpr uint8_t k3[] = {0, 0, 8};
  static constexpr uint8_t k6[] = {18, 19, 3, 4, 5, 8};
  static constexpr uint8_t k7[] = {0, 18, 19, 3, 4, 5, 8};
  static constexpr uint8_t k16[] = {18, 19, 3, 4, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8};
  static constexpr uint8_t k17[] = {0, 18, 19, 3, 4, 5, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8};
  // position must be below count, as ConvertOldUnits passes it. With 7 units, position 1 gives 18;
  // a count not listed gives 0 for every unit.
  switch (count) {
    case 3: return k3[position];
    case 6: return k6[position];
    case 7: return k7[position];
    case 16: return k16[position];
    case 17: return k17[position];
    default: return 0;
  }
}

// Slots 0, 1 and 2 of valueid take the kind, weighting and detector codes.
void SetCodes(CValueUnit& unit, uint8_t kind, uint8_t weighting, uint8_t detector) {
  unit.valueid[0] = kind;
  unit.valueid[1] = weighting;
  unit.valueid[2] = detector;
}

}  // namespace

void CChannel::Init() {
  sqlid = chnameid = 0;
  chname.clear();
  chvalue = 0.0;
  filtertype = bandtype = window = bincount = 0;
  spvalue = CValueUnit();
  firstoctave = 0;
  spflags = 0;
  spleq.clear();
  spsel.clear();
  basefft = incrfft = 0.0;
  detector.clear();
  average.clear();
  weight.clear();
  lowpass.clear();
  highpass.clear();
  m_arrValues.clear();
  m_arrMisc.clear();
  caloffset = 0.0;
  maxovl = minovl = maxova = minova = 0;
  m_masks.clear();
  chunit = u"EU";
  m_nVersion = kLatestVersion;
}

void CChannel::Serialize(CArchive& ar) {
  // A document that is not a CMisure leaves owner null, and then no unit conversion or repair
  // runs. The old-units state is cleared first so that a state left from an earlier read does not
  // carry over.
  CMisure* owner = DynamicDowncast<CMisure>(ar.GetDocument());
  if (owner) owner->SetOldUnits(false);
  const uint32_t version = ar.ReadDWord();
  m_nVersion = static_cast<int32_t>(version);
  chnameid = version >= 3 ? ar.ReadLong() : 0;
  chname = ar.ReadString();
  // Before version 5 the value was not stored: it is parsed from the name and rounded through
  // float, so "12.5" gives 12.5.
  chvalue = version < 5 ? static_cast<double>(static_cast<float>(measure::TextToDouble(chname))) : ReadWidenedFloat(ar);
  filtertype = ar.ReadWord();
  bandtype = ar.ReadWord();
  // Before version 6 the codes above 1 shift up by one: stored 2 becomes 3, while 0 and 1 stay.
  if (version < 6 && bandtype > 1) ++bandtype;
  window = ar.ReadWord();
  bincount = ar.ReadWord();
  spvalue.Serialize(ar);
  firstoctave = ar.ReadShort();
  spflags = ar.ReadWord();
  basefft = ReadWidenedFloat(ar);
  incrfft = ReadWidenedFloat(ar);
  detector = ar.ReadString();
  average = ar.ReadString();
  weight = ar.ReadString();
  lowpass = ar.ReadString();
  highpass = ar.ReadString();
  ar.ReadObjects<CValueUnit>(m_arrValues, CArchive::NullEntries::Skip);
  caloffset = ReadWidenedFloat(ar);
  maxovl = ar.ReadDWord();
  minovl = ar.ReadDWord();
  maxova = ar.ReadDWord();
  minova = ar.ReadDWord();
  if (spflags & kExtraSpectra) {
    const auto bins = static_cast<size_t>(bincount);
    // The archive is asked for bins values of 4 bytes before the vector is sized from bincount.
    ar.EnsureAvailable(bins, 4);
    spleq.resize(bins);
    for (double& value : spleq) value = ReadWidenedFloat(ar);
    // Before version 4 only spleq was stored, so spsel stays bins zeros.
    spsel.assign(bins, 0.0);
    if (version >= 4) {
      ar.EnsureAvailable(bins, 4);
      for (double& value : spsel) value = ReadWidenedFloat(ar);
    }
  }
  if (version >= 2) ar.ReadObjects<CKTMask>(m_masks, CArchive::NullEntries::Skip);
  // Runs after the value units and masks are read and before the misc values.
  if (owner && owner->HasOldUnits()) ConvertOldUnits();
  if (version >= 3) ar.ReadObjects<CMiscValue>(m_arrMisc, CArchive::NullEntries::Skip);
  if (owner) RepairForOwner(*owner);
}

void CChannel::ConvertOldUnits() {
  const uint8_t weighting = WeightingCode(weight);
  const uint8_t detectorCode = DetectorCode(detector);
  // The spectrum unit always gets kind 0; each value unit gets its kind from its position and the
  // count of units.
  if (bincount > 0) SetCodes(spvalue, 0, weighting, detectorCode);
  const size_t count = m_arrValues.size();
  for (size_t i = 0; i < count; ++i) SetCodes(*m_arrValues[i], OldUnitKind(count, i), weighting, detectorCode);
}

void CChannel::RepairForOwner(const CMisure& owner) {
  if (filtertype == kFilterOldEventProfile && owner.type == 0 &&
      (owner.anlzid == 5 || owner.anlzid == 6 || owner.anlzid == 7)) {
    filtertype = kFilterEventProfile;
    // The step is divided by 1000, so 250 gives 0.25 and a base of -2.5; a step of 0 or less
    // becomes 0.5 and the base -5.
    incrfft = incrfft <= 0.0 ? 0.5 : incrfft / 1000.0;
    basefft = -10.0 * incrfft;
  }
  if (bincount > 0) {
    // 0x22 already holds 0x2, so a band-value spectrum of an order filter gains nothing more.
    if (spvalue.GetKind() == CValueUnit::kBandValue) spvalue.flags |= 0x22;
    if (filtertype == kFilterOrder) spvalue.flags |= 0x2;
  }
  if (owner.anlzid == 13) {
    for (CValueUnit* unit : m_arrValues) {
      if (unit->unitname == u"m/s1.75") unit->SetKind(2);
    }
  }
  if (owner.anlzid == 15) {
    for (CValueUnit* unit : m_arrValues) {
      if (unit->valuename == u"vdv") {
        unit->unitname = u"m/s1.75";
        unit->SetKind(0);
      }
    }
  }
}

void CChannel::AssignOffsets(int64_t& running) {
  if (bincount > 0) {
    // Offsets are kept as int32, and running grows by the spectrum's bincount items and then by
    // each unit's size.
    spvalue.offset = static_cast<int32_t>(running);
    running += int64_t{bincount} * spvalue.ItemSize(CValueUnit::Place::Channel, true);
  }
  for (CValueUnit* unit : m_arrValues) {
    unit->offset = static_cast<int32_t>(running);
    running += unit->ItemSize(CValueUnit::Place::Channel, true);
  }
}

void CChannel::GetDataExtent(int64_t& start, int64_t& length) const {
  start = 0;
  length = 0;
  // The start is the spectrum's offset, else the first unit's; with neither, start and length stay
  // 0. The length adds up the same sizes AssignOffsets used.
  if (bincount >= 1) {
    start = spvalue.offset;
    length = int64_t{bincount} * spvalue.ItemSize(CValueUnit::Place::Channel, true);
  } else if (!m_arrValues.empty()) {
    start = m_arrValues.front()->offset;
  }
  for (const CValueUnit* unit : m_arrValues) length += unit->ItemSize(CValueUnit::Place::Channel, true);
}

void CChannel::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("sqlid", sqlid);
  ar.SerializeDWORD("chnameid", chnameid);
  ar.SerializeText("chname", chname);
  ar.SerializeText("chunit", chunit);
  ar.SerializeDouble("chvalue", chvalue);
  ar.SerializeInt("filtertype", filtertype);
  ar.SerializeInt("bandtype", bandtype);
  ar.SerializeInt("window", window);
  ar.SerializeInt("bincount", bincount);
  {
    CKTAXMLNodeScope node(ar, "spvalue");
    if (node) spvalue.SerializeXML(ar);
  }
  ar.SerializeInt("firstoctave", firstoctave);
  ar.SerializeWORD("spflags", spflags);
  ar.SerializeDouble("basefft", basefft);
  ar.SerializeDouble("incrfft", incrfft);
  ar.SerializeText("detector", detector);
  ar.SerializeText("average", average);
  ar.SerializeText("weight", weight);
  ar.SerializeText("lowpass", lowpass);
  ar.SerializeText("highpass", highpass);
  m_arrValues.SerializeXML(ar);
  ar.SerializeDouble("caloffset", caloffset);
  ar.SerializeDWORD("maxovl", maxovl);
  ar.SerializeDWORD("minovl", minovl);
  ar.SerializeDWORD("maxova", maxova);
  ar.SerializeDWORD("minova", minova);
  if (spflags & kExtraSpectra) {
    // A negative bincount gives no bins.
    const size_t bins = bincount > 0 ? static_cast<size_t>(bincount) : 0;
    if (ar.IsStoring()) {
      // Both spectra are written with exactly bincount values.
      std::vector<double> leq(spleq), sel(spsel);
      leq.resize(bins);
      sel.resize(bins);
      ar.SerializeBinary("spleq", leq.data(), bins * sizeof(double));
      ar.SerializeBinary("spsel", sel.data(), bins * sizeof(double));
    } else {
      // On load both are sized to bins zeros before the bytes are read into them.
      spleq.assign(bins, 0.0);
      spsel.assign(bins, 0.0);
      ar.SerializeBinary("spleq", spleq.data(), bins * sizeof(double));
      ar.SerializeBinary("spsel", spsel.data(), bins * sizeof(double));
    }
  }
  m_masks.SerializeXML(ar);
  m_arrMisc.SerializeXML(ar);
}

void CChannelArray::SerializeXML(CKTAXMLArchive& ar) { SerializeObjectArray(ar, *this, "channelarray", "channelnode"); }
