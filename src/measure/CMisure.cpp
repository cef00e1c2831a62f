/*
 * Loads measurements from a document's compound file, where each measurement storage "M<n>" holds
 * a header stream "H" plus block storages, audio tracks, reverberation data and picture streams.
 * LoadMeasurement opens the storage and runs Serialize, which reads the header fields, misc
 * values, blocks and wave headers in stream order. For building measurements it then reads the
 * building-acoustics block, or upgrades it from misc values in old versions, and repairs it. After
 * a load, elements the header does not account for are named as dropped parts, channel units are
 * settled and blocks get their owner. SerializeXML exchanges the same fields with an XML archive
 * in either direction, and CMisureArray loads every measurement storage and reports what each left
 * out.
 */
#include "measure/CMisure.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>
#include <span>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "archive/XMLValueText.h"
#include "classlib/CArchive.h"
#include "classlib/StreamByteSource.h"
#include "database/CQXDBDocument.h"
#include "database/Checksums.h"
#include "document/StreamArchive.h"
#include "measure/MeasureValues.h"
#include "system/Text.h"
#include "system/Time.h"

QX_IMPLEMENT_SERIAL(CMisure, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

using platform::StorageAccess;

// Only this analyzer id has a source-table id (sktableid) following it in the header.
constexpr int32_t kSourceTableAnalyzer = 6000;
// Set when a channel has name id kNameIdSource; its two bits include kFlagFromMisc's bit, so it
// also sets that flag.
constexpr uint32_t kFlagSourceRoomNoise = 0x9;
constexpr uint32_t kFlagReceivingNoise = 0x4;
constexpr uint32_t kFlagUncertainty = 0x200;
constexpr int32_t kNameIdSource = 20;
constexpr int32_t kNameIdBackground = 14;

// Versions of the old form and what each first brings.
constexpr int32_t kVersionBuilding = 4;   // the GUID and the building-acoustics block
constexpr int32_t kVersionClimate = 5;    // the uncertainty and the climate and mass values
constexpr int32_t kVersionPositions = 6;  // source positions, uncertainty pairs, corner sets
constexpr int32_t kVersionFewPairs = 7;   // the only version with fewer uncertainty pairs
constexpr int kFewUncertaintyPairs = 3;
constexpr int32_t kVersionCoverage = 9;  // the only version with the coverage factor

// What a channel in "EU" measured, by the analyzer that recorded it: sound pressure, the unit of its
// spectrum values (unless that is dB), or acceleration. Any other analyzer leaves it in "EU".
constexpr int32_t kPressureAnalyzers[] = {0, 1, 5, 6, 7, 10, 14, 98};
constexpr int32_t kSpectrumUnitAnalyzers[] = {2, 3, 4, 9, 11, 12, 13, 95, 96, 97, 99};
constexpr int32_t kVibrationAnalyzer = 8;

// Building acoustics. The norm (ba_norma): ISO or ASTM standards.
constexpr int32_t kNormIso = 0;
constexpr int32_t kNormAstm = 1;
// Evaluation modes (ba_isolmode), each the index of its standard's name for either norm.
constexpr int32_t kModeFacade = 1;  // the last airborne mode before the impact ones
constexpr int32_t kModeImpactField = 2;
constexpr int32_t kModeImpactLab = 3;
constexpr int32_t kMode16283Airborne = 8;
constexpr int32_t kMode16283Impact = 9;
constexpr int32_t kMode16283Facade = 10;
// Flags (ba_flags) besides the noise flags above.
constexpr uint32_t kFlagFromMisc = 0x1;    // old measurements: set by misc value kMiscIdFlag
constexpr uint32_t kFlagBandRange = 0x20;  // passed to GetBuildingBandRange
// Misc values that old measurements (version 3) keep the building-acoustics data in.
constexpr int32_t kMiscIdVolumeTransmitting = 1;
constexpr int32_t kMiscIdVolumeReceiving = 2;
constexpr int32_t kMiscIdSurface = 3;
constexpr int32_t kMiscIdFlag = 4;
constexpr int32_t kMiscIdNorm = 5;  // the norm's text
constexpr int32_t kMiscIdAngle = 90;
// The 16283 modes' uncertainties: I, K and L, then the other user uncertainties.
constexpr int32_t kMiscIdUncertaintyI = 161;
constexpr int32_t kMiscIdUncertaintyK = 169;
constexpr int32_t kMiscIdUncertaintyL = 170;
constexpr int32_t kMiscIdFirstOtherUncertainty = 171;
constexpr int32_t kMiscIdLastOtherUncertainty = 176;
constexpr size_t kFirstOtherUncertaintyItem = 3;  // after I, K and L

// Uncertainty modes (ba_16283_uncertainty): I, K and L equal to a preset's values (compared
// exactly) give its mode; any others are the user's own values.
constexpr int32_t kUserUncertainty = 0;
// A preset's mode and the I, K and L values that select it.
struct UncertaintyPreset {
  int32_t mode;
  double i, k, l;
};
// The impact mode compares I and K only.
constexpr UncertaintyPreset kImpactPresets[] = {{1, 1.5, 1.5, 0.0}, {2, 1.0, 1.0, 0.0}, {3, 0.5, 0.6, 0.0}};
constexpr UncertaintyPreset kAirbornePresets[] = {
    {1, 1.2, 1.3, 1.5}, {4, 2.0, 2.1, 2.4}, {2, 0.9, 0.9, 1.1}, {3, 0.4, 0.5, 0.7}};

// Band ranges (first and last band) of the lab impact mode, for the normal range (ba_range 0) and
// the wider one, by band type (ba_banda) and norm.
constexpr BandRange kBandsType0[] = {{7, 11}, {6, 12}};
constexpr BandRange kBandsIso[] = {{21, 38}, {18, 38}};
constexpr BandRange kBandsAstm[] = {{21, 36}, {21, 38}};
// The first band (firstoctave) of an old channel in the normal range; any other means the wider one.
constexpr int32_t kNormalFirstBandType0 = 7;
constexpr int32_t kNormalFirstBandIso = 21;
constexpr int32_t kNormalFirstBandAstm = 22;

constexpr std::u16string_view kPictureKinds[] = {u"Metafile", u"Bitmap", u"TIFF", u"JPEG"};
// Names of the parts a failed load leaves out.
constexpr std::u16string_view kHeaderUnread = u"its measurement's header cannot be read";

// The number of an element named by a letter and a decimal number without leading zeros, as block
// storages ("B0") and track streams ("W1") are named; none for any other name. Letters match
// without regard to case, as element names do.
std::optional<uint32_t> ElementNumber(std::u16string_view name, char16_t letter) {
  // One letter plus at most ten digits, as many as the largest uint32 has; for example "B0" gives
  // 0, "b12" gives 12, and "B", "B01" and "Bx" give none.
  if (name.size() < 2 || name.size() > 11 || !platform::EqualsNoCase(name.substr(0, 1), {&letter, 1})) {
    return std::nullopt;
  }
  const std::u16string_view digits = name.substr(1);
  // Rejecting leading zeros keeps one name per number, so "B01" and "B1" cannot both stand for
  // block 1.
  if (digits.size() > 1 && digits[0] == u'0') return std::nullopt;
  uint64_t value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
  }
  // Ten digits can exceed uint32 (up to 9999999999), and the uint64 accumulator holds them without
  // overflow, so the check is made after the loop.
  if (value > std::numeric_limits<uint32_t>::max()) return std::nullopt;
  return static_cast<uint32_t>(value);
}

// The id of a picture stream "<kind> <id>": the number after the kind's name.
uint32_t PictureId(std::u16string_view element, std::u16string_view kind) {
  // std::min keeps a name shorter than the kind's name from overrunning; it then leaves an empty
  // remainder.
  return static_cast<uint32_t>(platform::IntegerPrefix(element.substr(std::min(element.size(), kind.size()))));
}
// Reads the GUID as raw bytes, as many as the Guid holds, with no conversion.
platform::Guid ReadGuid(CArchive& ar) {
  platform::Guid value;
  ar.ReadBytes(value.bytes.data(), value.bytes.size());
  return value;
}

std::string Key(std::string_view prefix, std::string_view suffix) { return std::string(prefix) + std::string(suffix); }

// One spectrum as n floats in a binary block.
void ExchangeSpectrum(CKTAXMLArchive& ar, const std::string& key, Spectrum& spectrum, size_t n) {
  // On storing, a spectrum shorter than n is padded with zeros and one longer than n is cut to n
  // values; each double is narrowed to float.
  std::vector<float> items(n, 0.0f);
  if (ar.IsStoring()) {
    for (size_t i = 0; i < n && i < spectrum.size(); ++i) items[i] = static_cast<float>(spectrum[i]);
  }
  ar.SerializeBinary(key, items.data(), n * sizeof(float));
  if (!ar.IsStoring()) {
    // On loading the spectrum always ends with exactly n values, whatever its size was before.
    spectrum.resize(n);
    for (size_t i = 0; i < n; ++i) spectrum[i] = WidenFloat(items[i]);
  }
}

void ExchangeGuid(CKTAXMLArchive& ar, const std::string& key, GuidSet& guids, size_t i) {
  // An index past the set's end stores a zero GUID, and on loading the value read is discarded.
  platform::Guid value = i < guids.size() ? guids[i] : platform::Guid{};
  ar.SerializeBinary(key, value.bytes.data(), value.bytes.size());
  if (!ar.IsStoring() && i < guids.size()) guids[i] = value;
}

// A count key: read back, a negative count is none.
size_t ExchangeCount(CKTAXMLArchive& ar, const std::string& key, size_t count) {
  // Counts above the int32 maximum are stored clamped to it; a negative count read back gives zero
  // spectra.
  int32_t value = static_cast<int32_t>(std::min<size_t>(count, std::numeric_limits<int32_t>::max()));
  ar.SerializeInt(key, value);
  return ar.IsStoring() ? count : static_cast<size_t>(std::max(value, 0));
}

// The count under countKey, then spectrum i as "<prefix>_data<infix>_<i>" and its GUID as
// "<prefix>_guid<infix>_<i>".
void ExchangeSet(CKTAXMLArchive& ar, std::string_view prefix, const std::string& infix, SpectrumSet& spectra,
                 GuidSet& guids, size_t n, const std::string& countKey) {
  // On loading the sets are sized to the count read before the loop, so the loop runs over the
  // loaded count; for example prefix "ba_emitter", infix "_2" and i 0 give the key
  // "ba_emitter_data_2_0".
  const size_t count = ExchangeCount(ar, countKey, spectra.size());
  if (!ar.IsStoring()) {
    spectra.assign(count, Spectrum(n, 0.0));
    guids.assign(count, platform::Guid{});
  }
  for (size_t i = 0; i < spectra.size(); ++i) {
    const std::string index = infix + "_" + std::to_string(i);
    ExchangeSpectrum(ar, Key(prefix, "_data") + index, spectra[i], n);
    ExchangeGuid(ar, Key(prefix, "_guid") + index, guids, i);
  }
}

void RemoveMarkers(CMiscArray& misc) {
  // Walking backwards keeps each erase from shifting entries not yet visited.
  for (size_t i = misc.size(); i-- > 0;) {
    if (CMiscValue::IsMarkerId(misc[i]->id)) misc.erase(misc.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Building acoustics helpers

BandRange GetBuildingBandRange(int32_t, int32_t range, int32_t banda, int32_t norma, uint32_t) {
  // Mode and flags do not affect the result; band type 0 uses one table for both norms, and any
  // non-zero range picks the wider entry. For example band type 1, ISO and range 0 give bands 21
  // to 38, 18 bands.
  const BandRange* bands = banda == 0 ? kBandsType0 : norma == kNormIso ? kBandsIso : kBandsAstm;
  return bands[range == 0 ? 0 : 1];
}

void ReadSpectrumSet(CArchive& ar, SpectrumSet& spectra, GuidSet& guids, size_t n) {
  // Each entry is n widened floats followed by its GUID, read in that order.
  const size_t count = ar.CheckedCount(ar.ReadLong(), uint64_t{n} * 4 + 16);
  spectra.assign(count, Spectrum());
  guids.assign(count, platform::Guid{});
  for (size_t i = 0; i < count; ++i) {
    spectra[i].resize(n);
    for (double& value : spectra[i]) value = ReadWidenedFloat(ar);
    guids[i] = ReadGuid(ar);
  }
}

void ReadSpectrumGroups(CArchive& ar, SpectrumGroups& groups, GuidGroups& guids, size_t n) {
  // A group count, then each group stored as one spectrum set.
  const size_t count = ar.CheckedCount(ar.ReadLong(), 4);
  groups.assign(count, SpectrumSet());
  guids.assign(count, GuidSet());
  for (size_t g = 0; g < count; ++g) ReadSpectrumSet(ar, groups[g], guids[g], n);
}

// The group count goes under "<prefix>_count" and each group's spectrum count under
// "<prefix>_countmis_<g>".
void ExchangeSpectrumGroupsXML(CKTAXMLArchive& ar, std::string_view prefix, SpectrumGroups& groups, GuidGroups& guids,
                               size_t n) {
  const size_t count = ExchangeCount(ar, Key(prefix, "_count"), groups.size());
  if (!ar.IsStoring()) {
    groups.assign(count, SpectrumSet());
    guids.assign(count, GuidSet());
  }
  for (size_t g = 0; g < groups.size(); ++g) {
    // When a group has no GUID set, this empty one stands in, so its GUIDs are stored as zero.
    GuidSet none;
    // Keys "<prefix>_countmis_<g>", "<prefix>_data_<g>_<k>" and "<prefix>_guid_<g>_<k>".
    const std::string suffix = "_" + std::to_string(g);
    ExchangeSet(ar, prefix, suffix, groups[g], g < guids.size() ? guids[g] : none, n,
                Key(prefix, "_countmis") + suffix);
  }
}

void ExchangeSpectrumSetXML(CKTAXMLArchive& ar, std::string_view prefix, SpectrumSet& spectra, GuidSet& guids,
                            size_t n) {
  ExchangeSet(ar, prefix, "", spectra, guids, n, Key(prefix, "_count"));
}

// The mode indexes the chosen norm's table; a negative mode or one past the table gives empty
// text, and any norm other than ISO uses the ASTM table. For example norm 0 with mode 9 gives
// "ISO16283-2: 2014".
std::u16string GetStandardName(int32_t norma, int32_t mode) {
  static constexpr const char16_t* kAstm[] = {u"ASTM E336 - 08",
                                              u"ASTM E966 - 04",
                                              u"ASTM E1007 - 04",
                                              u"ASTM E492 - 09",
                                              u"N/A",
                                              u"ASTM E90 - 02",
                                              u"N/A",
                                              u"N/A"};
  static constexpr const char16_t* kIso[] = {u"ISO140-4: 1998",   u"ISO140-5: 1998",   u"ISO140-7: 1998",
                                             u"ISO140-6: 1998",   u"ISO140-8: 1997",   u"ISO140-3: 2004",
                                             u"ISO10140-2: 2010", u"ISO10140-3: 2010", u"ISO16283-1: 2014",
                                             u"ISO16283-2: 2014", u"ISO16283-3: 2014"};
  if (mode < 0) return {};
  const auto index = static_cast<size_t>(mode);
  if (norma != kNormIso) return index < std::size(kAstm) ? kAstm[index] : u"";
  return index < std::size(kIso) ? kIso[index] : u"";
}

// ---------------------------------------------------------------------------------------------
// CMisure

void CMisure::Init() {
  // Resets every field to its default; the GUID is a new one, not a cleared one.
  timestamp = 0;
  name.clear();
  site.clear();
  operator_.clear();
  instrument.clear();
  calibration.clear();
  notes.clear();
  type = 0;
  anlzid = -1;
  sktableid = 0;
  runtime = 0.0;
  m_nNumber = 0;
  guid = platform::NewGuid();
  ba_rt60_data.clear();
  ba_rt60_guid = platform::Guid{};
  ba_voltrans = ba_volrecv = ba_surface = ba_temp = 0.0;
  ba_rtdef = 1.0;
  ba_flags = 0;
  ba_isolmode = ba_norma = ba_range = ba_banda = 0;
  ba_srcpositions = 1;
  ba_16283_uncertainty.fill(3);
  ba_16283_useruncertainty.fill(1.0);
  ba_fsource = ba_fangle = ba_fmethod = 0;
  ba_coveragefactoriso12999 = 0;
  ba_uncertainty = 1.0;
  ba_mass = ba_curing = ba_tempsrc = ba_temprecv = ba_humsrc = ba_humrecv = ba_pressure = 0.0;
  m_Pictures.m_nNextID = 0;
}

// Number 12 gives "M12".
std::u16string CMisure::GetStorageName() const { return u"M" + DecimalText(m_nNumber); }

int CMisure::LoadMeasurement(const platform::Storage& root, uint32_t number) {
  // This overload reads into the owning document's object store, so a measurement needs a document
  // here.
  if (!m_pDoc) throw std::logic_error("a measurement without a document loads into a store given to it");
  return LoadMeasurement(root, number, m_pDoc->GetObjectStore());
}

int CMisure::LoadMeasurement(const platform::Storage& root, uint32_t number, CObjectStore& store,
                             std::u16string* failure) {
  // The default reason holds when the measurement storage or its "H" stream cannot be opened,
  // since then nothing is read.
  m_nNumber = number;
  m_dropped.clear();
  bool loaded = false;
  std::u16string why = u"its header stream is missing";
  try {
    // Measurement storages are only ever read.
    m_pStorage = root.OpenStorage(GetStorageName());
    std::unique_ptr<platform::Stream> stream = m_pStorage ? m_pStorage->OpenStream(u"H") : nullptr;
    if (stream) {
      platform::StreamByteSource source(*stream);
      m_bOldUnits = false;
      const uint64_t left = ReadWholeArchive(source, store, this, [this](CArchive& ar) { Serialize(ar); });
      loaded = true;
      // The header ends with its stream: what a damaged count or length left unread is named.
      if (left > 0) {
        // Inserted at the front so the unread end of the header is named before parts dropped
        // while the header was read.
        m_dropped.insert(m_dropped.begin(),
                         {UnreadEndWhat(left, u"\"H\" of measurement " + DecimalText(number)), UnreadEndReason()});
      }
    }
  } catch (const std::exception& error) {
    // Whatever breaks while one measurement reads drops that measurement only.
    why = u"damaged header: " + platform::Utf8ToUtf16(error.what());
  }
  if (!loaded) {
    if (failure != nullptr) *failure = why;
    // Everything the storage holds goes with the measurement.
    m_dropped.clear();
    NameUnreadParts(false);
    // The storage is closed before returning 0, so a failed measurement keeps no open streams.
    ReleaseStorage();
    return 0;
  }
  // On success only the elements the header does not list are named.
  NameUnreadParts(true);
  SetChannelUnits();
  if (m_pDoc) {
    // Each block learns its measurement and its index, and only when a document is attached.
    for (size_t j = 0; j < m_arrBlocks.size(); ++j) m_arrBlocks[j]->SetOwner(this, static_cast<int32_t>(j));
  }
  // The picture list points into the storage that m_pStorage owns; ReleaseStorage clears this
  // pointer before closing it.
  m_Pictures.m_pStorage = m_pStorage.get();
  return 1;
}

void CMisure::SetChannelUnits() {
  // Channels are visited by global index across blocks until GetChannel returns none.
  for (int64_t g = 0;; ++g) {
    CChannel* channel = GetChannel(g);
    if (!channel) break;
    // Only channels still in "EU" change, so a unit already named is kept. For example analyzer 8
    // gives "m/s2"; with a spectrum-unit analyzer, a channel with no bins or a dB unit stays in
    // "EU".
    if (channel->chunit != u"EU") continue;
    if (std::ranges::find(kPressureAnalyzers, anlzid) != std::end(kPressureAnalyzers)) {
      channel->chunit = u"Pa";
    } else if (std::ranges::find(kSpectrumUnitAnalyzers, anlzid) != std::end(kSpectrumUnitAnalyzers)) {
      if (channel->bincount >= 1 && channel->spvalue.unitname != u"dB") channel->chunit = channel->spvalue.unitname;
    } else if (anlzid == kVibrationAnalyzer) {
      channel->chunit = u"m/s2";
    }
  }
}

void CMisure::ReleaseStorage() {
  // Each block's stream is released as often as it was opened, so its open count reaches zero
  // before the storage closes.
  for (CMeasureBlock* block : m_arrBlocks) {
    while (block->GetOpenCount() > 0) block->ReleaseBlockStream();
  }
  m_Pictures.m_pStorage = nullptr;
  m_pStorage.reset();
}

// Reads only; the order of the reads is the layout of the "H" stream. An unsupported version
// throws, which LoadMeasurement catches and turns into a dropped measurement.
void CMisure::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version < kFirstVersion || version > kLastVersion)
    throw CArchiveException::UnsupportedVersion(version, "CMisure");
  // Versions before kVersionBuilding store no GUID, so such a measurement gets a new one.
  guid = version >= kVersionBuilding ? ReadGuid(ar) : platform::NewGuid();
  timestamp = ar.ReadLong();
  platform::SystemTime local;
  // A timestamp that cannot be turned into local time is replaced by the current time, and track
  // start times below are measured from the replacement.
  if (!platform::RuntimeTimeToLocal(timestamp, local)) timestamp = measure::CurrentTime();
  name = ar.ReadString();
  site = ar.ReadString();
  operator_ = ar.ReadString();
  instrument = ar.ReadString();
  calibration = ar.ReadString();
  notes = ar.ReadString();
  type = ar.ReadWord();
  runtime = ReadWidenedFloat(ar);
  anlzid = ar.ReadLong();
  if (anlzid == kSourceTableAnalyzer) sktableid = ar.ReadLong();
  ar.ReadObjects<CMiscValue>(m_arrMisc, CArchive::NullEntries::Skip);
  {
    CArchive::DocumentScope scope(ar, this);
    ar.ReadObjects<CMeasureBlock>(m_arrBlocks, CArchive::NullEntries::Skip);
  }

  // The audio-track headers lie straight in the stream under the archive.
  const size_t tracks = ar.CheckedCount(ar.ReadLong(), 4);
  m_arrWaves.assign(tracks, CKTWAVE_Header());
  m_cutWaveHeaders.assign(tracks, std::u16string());
  ar.Flush();
  for (size_t k = 0; k < tracks; ++k) {
    CKTWAVE_Header& header = m_arrWaves[k];
    // A cut header gives its track no start: the track is left out.
    if (const WaveHeaderRead read = ReadWaveHeader(header, ar.GetSource()); !read.Whole()) {
      m_cutWaveHeaders[k] = read.CutReason(u" in \"H\"");
    }
    // The start relative to the measurement, in the timestamp's units; an absolute start of 1000
    // with timestamp 990 gives 10.0.
    header.starttime = static_cast<double>(header.m_nAbsoluteStart - timestamp);
  }

  // Old versions keep building data in misc values, so they are upgraded; the repair then runs for
  // both paths.
  if (IsBuilding()) {
    if (version >= kVersionBuilding) {
      ReadBuildingAcoustics(ar, version);
    } else {
      UpgradeBuildingAcoustics();
    }
    RepairBuildingAcoustics(ar.GetStore());
  }
  RepairAfterLoad(ar.GetStore());
}

// Zero when there is no first channel or its bin count is not positive.
size_t CMisure::FirstChannelBins() const {
  const CChannel* first = GetChannel(0);
  return first && first->bincount > 0 ? static_cast<size_t>(first->bincount) : 0;
}

void CMisure::ReadBuildingAcoustics(CArchive& ar, int32_t version) {
  // Spectrum lengths come from the first channel, so the blocks must already be read.
  const size_t n = FirstChannelBins();
  // Before kVersionPositions there is a single emitter and receiver set, each wrapped as one
  // group, and no corner sets.
  if (version < kVersionPositions) {
    ba_srcpositions = 1;
    ba_emitter.assign(1, SpectrumSet());
    ba_emitter_guids.assign(1, GuidSet());
    ReadSpectrumSet(ar, ba_emitter[0], ba_emitter_guids[0], n);
    ba_receiver.assign(1, SpectrumSet());
    ba_receiver_guids.assign(1, GuidSet());
    ReadSpectrumSet(ar, ba_receiver[0], ba_receiver_guids[0], n);
    ReadSpectrumSet(ar, ba_backnoise, ba_backnoise_guids, n);
  } else {
    ba_srcpositions = ar.ReadLong();
    // Version 6 stores no uncertainty pairs, version 7 three, later ones kUncertaintyItems; items
    // not read keep their values.
    const int pairs = version == kVersionPositions  ? 0
                      : version == kVersionFewPairs ? kFewUncertaintyPairs
                                                    : kUncertaintyItems;
    for (int i = 0; i < pairs; ++i) {
      ba_16283_uncertainty[static_cast<size_t>(i)] = ar.ReadLong();
      ba_16283_useruncertainty[static_cast<size_t>(i)] = ReadWidenedFloat(ar);
    }
    ReadSpectrumGroups(ar, ba_emitter, ba_emitter_guids, n);
    ReadSpectrumGroups(ar, ba_emitter_corner, ba_emitter_corner_guids, n);
    ReadSpectrumGroups(ar, ba_receiver, ba_receiver_guids, n);
    ReadSpectrumGroups(ar, ba_receiver_corner, ba_receiver_corner_guids, n);
    ReadSpectrumSet(ar, ba_backnoise, ba_backnoise_guids, n);
    ReadSpectrumSet(ar, ba_backnoise_corner, ba_backnoise_corner_guids, n);
  }
  // n comes from the channel, not from this stream, so the stream is checked to hold n four-byte
  // values before the vector is sized.
  ar.EnsureAvailable(n, 4);
  ba_rt60_data.resize(n);
  for (double& value : ba_rt60_data) value = ReadWidenedFloat(ar);
  ba_rt60_guid = ReadGuid(ar);
  ba_voltrans = ReadWidenedFloat(ar);
  ba_volrecv = ReadWidenedFloat(ar);
  ba_surface = ReadWidenedFloat(ar);
  ba_rtdef = ReadWidenedFloat(ar);
  ba_temp = ReadWidenedFloat(ar);
  ba_flags = ar.ReadDWord();
  ba_isolmode = ar.ReadLong();
  ba_norma = ar.ReadLong();
  ba_range = ar.ReadLong();
  ba_banda = ar.ReadLong();
  ba_fsource = ar.ReadLong();
  ba_fangle = ar.ReadLong();
  ba_fmethod = ar.ReadLong();
  // Defaults for versions that store neither value.
  ba_uncertainty = 1.0;
  ba_coveragefactoriso12999 = 0;
  if (version >= kVersionClimate) ba_uncertainty = ReadWidenedFloat(ar);
  // Version 9 alone stores the coverage factor, between the uncertainty and the climate values.
  if (version == kVersionCoverage) ba_coveragefactoriso12999 = ar.ReadLong();
  if (version >= kVersionClimate) {
    for (double* value : {&ba_mass, &ba_curing, &ba_tempsrc, &ba_temprecv, &ba_humsrc, &ba_humrecv, &ba_pressure}) {
      *value = ReadWidenedFloat(ar);
    }
  }
}

const CMiscValue* CMisure::FindMiscById(int32_t id) const {
  // The first value with the id wins when ids repeat.
  const auto it = std::find_if(m_arrMisc.begin(), m_arrMisc.end(), [id](const CMiscValue* v) { return v->id == id; });
  return it == m_arrMisc.end() ? nullptr : *it;
}

const CMiscValue* CMisure::FindMiscByIdAndName(int32_t id) const {
  if (const CMiscValue* value = FindMiscById(id)) return value;
  // The name looked for is the empty one, so an unnamed value of id 0 stands in.
  const auto it = std::find_if(m_arrMisc.begin(), m_arrMisc.end(),
                               [](const CMiscValue* v) { return v->id == 0 && platform::EqualsNoCase(v->nm, u""); });
  return it == m_arrMisc.end() ? nullptr : *it;
}

void CMisure::UpgradeBuildingAcoustics() {
  // The building types come in the order of the first evaluation modes.
  if (ba_isolmode == 0) ba_isolmode = type - kFirstBuildingType;
  // The text is searched case-sensitively; without "ASTM" the norm keeps its value.
  if (const CMiscValue* norm = FindMiscByIdAndName(kMiscIdNorm);
      norm && norm->s.find(u"ASTM") != std::u16string::npos) {
    ba_norma = kNormAstm;
  }
  // A missing value counts as 0.0.
  const auto number = [this](int32_t id) {
    const CMiscValue* value = FindMiscByIdAndName(id);
    return value ? value->GetNumber() : 0.0;
  };
  ba_voltrans = number(kMiscIdVolumeTransmitting);
  ba_volrecv = number(kMiscIdVolumeReceiving);
  ba_surface = number(kMiscIdSurface);
  const CMiscValue* angle = FindMiscByIdAndName(kMiscIdAngle);
  ba_fangle = angle ? platform::IntegerPrefix(angle->s) : 0;
  // The flags start afresh: only the presence of misc id kMiscIdFlag, not its value, sets
  // kFlagFromMisc.
  ba_flags = FindMiscById(kMiscIdFlag) ? kFlagFromMisc : 0;
  if (FindChannelByNameId(kNameIdSource) != kNoChannel) ba_flags |= kFlagSourceRoomNoise;
  if (FindChannelByNameId(kNameIdBackground) != kNoChannel) ba_flags |= kFlagReceivingNoise;

  if (ba_isolmode >= kMode16283Airborne && ba_isolmode <= kMode16283Facade) {
    const CMiscValue* i = FindMiscById(kMiscIdUncertaintyI);
    const CMiscValue* k = FindMiscById(kMiscIdUncertaintyK);
    const CMiscValue* l = FindMiscById(kMiscIdUncertaintyL);
    const bool impact = ba_isolmode == kMode16283Impact;
    if (i && k && (l || impact)) {
      ba_flags |= kFlagUncertainty;
      const double vi = i->GetNumber();
      const double vk = k->GetNumber();
      const double vl = l ? l->GetNumber() : 1.0;
      int32_t z = kUserUncertainty;
      for (const UncertaintyPreset& preset :
           impact ? std::span<const UncertaintyPreset>(kImpactPresets) : kAirbornePresets) {
        if (vi == preset.i && vk == preset.k && (impact || vl == preset.l)) {
          z = preset.mode;
          break;
        }
      }
      // Every uncertainty item gets the same mode.
      ba_16283_uncertainty.fill(z);
      if (z == kUserUncertainty) {
        // I, K and L fill items 0 to 2, and misc ids 171 to 176 overwrite items 3 to 8 when
        // present; for example id 173 sets item 5.
        ba_16283_useruncertainty = {vi, vk, vl, 1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
        for (int32_t id = kMiscIdFirstOtherUncertainty; id <= kMiscIdLastOtherUncertainty; ++id) {
          if (const CMiscValue* value = FindMiscById(id)) {
            ba_16283_useruncertainty[static_cast<size_t>(id - kMiscIdFirstOtherUncertainty) +
                                     kFirstOtherUncertaintyItem] = value->GetNumber();
          }
        }
      }
    }
  }

  // Band type and range follow the first channel; without one they keep their values.
  const CChannel* first = GetChannel(0);
  if (!first) return;
  ba_banda = first->bandtype;
  ba_range = 0;
  if (ba_banda == 0) {
    // For example with ISO a first band of 18 gives the wider range 1.
    ba_range = first->firstoctave != kNormalFirstBandType0 ? 1 : 0;
  } else if (ba_norma != kNormIso) {
    // Only the field airborne modes go by the first band; the others keep the normal range.
    if (ba_isolmode <= kModeFacade) ba_range = first->firstoctave != kNormalFirstBandAstm ? 1 : 0;
  } else {
    ba_range = first->firstoctave != kNormalFirstBandIso ? 1 : 0;
  }
}

void CMisure::RepairBuildingAcoustics(CObjectStore& store) {
  // A lab impact measurement whose first channel has fewer bins than the range spans becomes a
  // field impact one; for example ISO range 0 spans 18 bands, so a 16-bin channel is converted.
  if (ba_isolmode == kModeImpactLab && GetChannel(0)) {
    const BandRange bands = GetBuildingBandRange(ba_isolmode, ba_range, ba_banda, ba_norma, ba_flags & kFlagBandRange);
    if (static_cast<int64_t>(GetChannel(0)->bincount) < int64_t{bands.last} - bands.first + 1) {
      if (FindChannelByNameId(kNameIdBackground) != kNoChannel) ba_flags |= kFlagReceivingNoise;
      ba_isolmode = kModeImpactField;
    }
  }
  // A non-positive definition is replaced by 1.0.
  if (ba_rtdef <= 0.0) ba_rtdef = 1.0;
  // The standard name is added only when no misc value holds it yet, from the norm and mode as
  // repaired above.
  if (!FindMiscById(CMiscValue::kStandardNameId)) {
    CMiscValue* standard = store.Make<CMiscValue>();
    standard->t = CMiscValue::kText;
    standard->id = CMiscValue::kStandardNameId;
    standard->s = GetStandardName(ba_norma, ba_isolmode);
    m_arrMisc.push_back(standard);
  }
}

void CMisure::RepairAfterLoad(CObjectStore& store) {
  if (!m_arrBlocks.empty()) {
    // Only the first block's values are checked.
    for (CValueUnit* unit : m_arrBlocks.front()->m_arrValues) {
      if (unit->IsSameUnit(u"s") && unit->GetKind() == 0) unit->SetKind(CValueUnit::kRecordTime);
      // This runs after the seconds check, so an integer value in seconds ends as a status value.
      if (unit->storage == CValueUnit::kInteger) unit->SetKind(CValueUnit::kStatusValue);
    }
  }
  CollectPictureStreams(store);
  // Block ids start at 1 and channel sqlids run on across blocks; blocks of 2 and 3 channels give
  // sqlids 1 to 2 and 3 to 5.
  int32_t sqlid = 0;
  for (size_t j = 0; j < m_arrBlocks.size(); ++j) {
    m_arrBlocks[j]->blockid = static_cast<int32_t>(j + 1);
    for (CChannel* channel : m_arrBlocks[j]->m_arrChannels) channel->sqlid = ++sqlid;
  }
  for (const CMiscValue* value : m_arrMisc) {
    // The marker index is -id - 1, so an id of -3 gives index 2.
    if (CMiscValue::IsMarkerId(value->id)) m_arrMarkers.emplace_back(-value->id - 1, value->s, COLORREF{value->dw});
  }
  // Markers are removed from the misc values once copied, so they are not kept twice.
  RemoveMarkers(m_arrMisc);
}

void CMisure::CollectPictureStreams(CObjectStore& store) {
  // Set even without a storage, so the list never keeps an older pointer.
  m_Pictures.m_pStorage = m_pStorage.get();
  if (!m_pStorage) return;
  for (size_t kind = 0; kind < std::size(kPictureKinds); ++kind) {
    const std::unique_ptr<platform::Storage> storage = m_pStorage->OpenStorage(kPictureKinds[kind]);
    if (!storage) continue;
    std::vector<std::u16string> names;
    std::vector<uint32_t> types;
    ListStorageElements(*storage, names, types);
    for (const std::u16string& element : names) {
      const uint32_t id = PictureId(element, kPictureKinds[kind]);
      // A picture that cannot be read is left out alone; the measurement still loads.
      const auto leaveOut = [&](std::u16string_view why) {
        m_dropped.push_back(
            {u"picture " + DecimalText(id) + u" of measurement " + DecimalText(m_nNumber), std::u16string(why)});
      };
      const std::unique_ptr<platform::Stream> stream = storage->OpenStream(element);
      if (!stream) {
        leaveOut(u"it is no stream");
        continue;
      }
      // The picture's stored size is the one its stream declares.
      const uint64_t size = stream->DeclaredSize();
      // The size is passed on as a uint32, so larger declared sizes are refused.
      if (size > std::numeric_limits<uint32_t>::max()) {
        leaveOut(u"its stream declares " + DecimalText(size) + u" bytes, more than a picture holds");
        continue;
      }
      uint32_t crc = 0;
      try {
        // The CRC starts at 0 and covers the whole stream in 64 KiB chunks.
        std::vector<uint8_t> chunk(65536);
        for (size_t got; (got = stream->Read(chunk.data(), chunk.size())) > 0;) {
          crc = Crc32Update(crc, chunk.data(), got);
        }
      } catch (const platform::CompoundFileError&) {
        leaveOut(u"its stream is damaged");
        continue;
      }
      // Kinds are numbered from 1 in kPictureKinds order: Metafile 1 to JPEG 4.
      CStreamObj* picture =
          store.Make<CStreamObj>(static_cast<int32_t>(kind + 1), static_cast<uint32_t>(size), id, crc);
      // Read again from this very stream, whatever picture its name gives.
      picture->m_strStreamName = element;
      m_Pictures.m_list.push_back(picture);
      // The next id only advances when ids arrive in sequence; with m_nNextID at 0, ids 1, 2 and 4
      // leave it at 2, and ids 2 then 1 leave it at 1.
      if (id == static_cast<uint32_t>(m_Pictures.m_nNextID) + 1) m_Pictures.m_nNextID = static_cast<int32_t>(id);
    }
  }
}

void CMisure::NameUnreadParts(bool loaded) {
  if (!m_pStorage) return;
  const auto leftOut = [this](const std::u16string& what, std::u16string_view why) {
    m_dropped.push_back({what + u" of measurement " + DecimalText(m_nNumber), std::u16string(why)});
  };
  try {
    for (const platform::StorageElement& element : m_pStorage->EnumElements()) {
      const std::optional<uint32_t> block = ElementNumber(element.name, u'B');
      // Storage "B0" is named as block 1; after a load, any block storage at or past the block
      // count is listed.
      if (element.type == platform::ElementType::Storage && block && (!loaded || *block >= m_arrBlocks.size())) {
        leftOut(u"records of block " + DecimalText(uint64_t{*block} + 1),
                loaded ? u"its measurement's header lists no such block" : kHeaderUnread);
      } else if (platform::EqualsNoCase(element.name, u"RT")) {
        if (!loaded) {
          leftOut(u"reverberation data", kHeaderUnread);
        } else if (type != kReverberation) {
          leftOut(u"reverberation data", u"its measurement is not a reverberation measurement");
        } else if (element.type != platform::ElementType::Stream) {
          leftOut(u"reverberation data", u"it is no stream");
        }
      }
    }
    if (const std::unique_ptr<platform::Storage> audio = m_pStorage->OpenStorage(u"W")) {
      for (const platform::StorageElement& element : audio->EnumElements()) {
        const std::optional<uint32_t> track = ElementNumber(element.name, u'W');
        // Tracks are numbered from 1, so "W0" is never named; after a load, tracks past the
        // header's count are listed.
        if (element.type == platform::ElementType::Stream && track && *track >= 1 &&
            (!loaded || *track > m_arrWaves.size())) {
          leftOut(u"audio track " + DecimalText(*track),
                  loaded ? u"its measurement's header lists no such track" : kHeaderUnread);
        }
      }
    }
    // After a load, pictures are handled by CollectPictureStreams, so they are named only when the
    // header failed.
    if (loaded) return;
    for (const std::u16string_view kind : kPictureKinds) {
      const std::unique_ptr<platform::Storage> storage = m_pStorage->OpenStorage(kind);
      if (!storage) continue;
      for (const platform::StorageElement& element : storage->EnumElements()) {
        leftOut(u"picture " + DecimalText(PictureId(element.name, kind)), kHeaderUnread);
      }
    }
  } catch (const platform::CompoundFileError&) {
    // A storage that cannot be listed has no more parts to name.
  }
}

void CMisure::ReleaseBlockStreams() {
  for (CMeasureBlock* block : m_arrBlocks) block->ReleaseBlockStream();
}

// The index counts channels across blocks in order and is clamped below kNoChannel, so a found
// channel can never read as not found.
int32_t CMisure::FindChannelByNameId(int32_t nameId) const {
  int64_t global = 0;
  for (const CMeasureBlock* block : m_arrBlocks) {
    for (const CChannel* channel : block->m_arrChannels) {
      if (channel->chnameid == nameId) return static_cast<int32_t>(std::min<int64_t>(global, kNoChannel - 1));
      ++global;
    }
  }
  return kNoChannel;
}

// Runs in both directions with the same keys in the same order. The blocks are exchanged before
// the building data because its spectrum length comes from the first channel.
void CMisure::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeBinary("guid", guid.bytes.data(), guid.bytes.size());
  ar.SerializeTime("timestamp", timestamp);
  ar.SerializeText("name", name);
  ar.SerializeText("site", site);
  ar.SerializeText("operator", operator_);
  ar.SerializeText("instrument", instrument);
  ar.SerializeText("calibration", calibration);
  ar.SerializeText("notes", notes);
  ar.SerializeInt("type", type);
  ar.SerializeDouble("runtime", runtime);
  ar.SerializeDWORD("anlzid", anlzid);
  ar.SerializeDWORD("sktableid", sktableid);
  m_arrMisc.SerializeXML(ar);
  m_arrMarkers.SerializeXML(ar);
  m_arrBlocks.SerializeXML(ar);
  if (!IsBuilding()) return;

  const size_t n = FirstChannelBins();
  ExchangeSpectrumGroupsXML(ar, "ba_emitter", ba_emitter, ba_emitter_guids, n);
  ExchangeSpectrumGroupsXML(ar, "ba_emitter_corner", ba_emitter_corner, ba_emitter_corner_guids, n);
  ExchangeSpectrumGroupsXML(ar, "ba_receiver", ba_receiver, ba_receiver_guids, n);
  ExchangeSpectrumGroupsXML(ar, "ba_receiver_corner", ba_receiver_corner, ba_receiver_corner_guids, n);
  ExchangeSpectrumSetXML(ar, "ba_backnoise", ba_backnoise, ba_backnoise_guids, n);
  ExchangeSpectrumSetXML(ar, "ba_backnoise_corner", ba_backnoise_corner, ba_backnoise_corner_guids, n);
  if (ar.IsStoring()) {
    // Without reverberation times every band is written with 1.0.
    std::vector<double> rt60 = ba_rt60_data.empty() ? std::vector<double>(n, 1.0) : ba_rt60_data;
    rt60.resize(n);
    ar.SerializeBinary("ba_rt60_data", rt60.data(), n * sizeof(double));
  } else {
    // On loading the values are sized to n and filled with 1.0 before the binary read.
    ba_rt60_data.assign(n, 1.0);
    ar.SerializeBinary("ba_rt60_data", ba_rt60_data.data(), n * sizeof(double));
  }
  ar.SerializeBinary("ba_rt60_guid", ba_rt60_guid.bytes.data(), ba_rt60_guid.bytes.size());
  ar.SerializeDouble("ba_voltrans", ba_voltrans);
  ar.SerializeDouble("ba_volrecv", ba_volrecv);
  ar.SerializeDouble("ba_surface", ba_surface);
  ar.SerializeDouble("ba_rtdef", ba_rtdef);
  ar.SerializeDouble("ba_temp", ba_temp);
  ar.SerializeDWORD("ba_flags", ba_flags);
  ar.SerializeInt("ba_isolmode", ba_isolmode);
  ar.SerializeInt("ba_norma", ba_norma);
  ar.SerializeInt("ba_range", ba_range);
  ar.SerializeInt("ba_banda", ba_banda);
  ar.SerializeInt("ba_srcpositions", ba_srcpositions);
  // The arrays are exchanged as raw bytes of their whole size.
  ar.SerializeBinary("ba_16283_uncertainty", ba_16283_uncertainty.data(), sizeof ba_16283_uncertainty);
  ar.SerializeBinary("ba_16283_useruncertainty", ba_16283_useruncertainty.data(), sizeof ba_16283_useruncertainty);
  ar.SerializeInt("ba_fsource", ba_fsource);
  ar.SerializeInt("ba_fangle", ba_fangle);
  ar.SerializeInt("ba_fmethod", ba_fmethod);
  ar.SerializeDouble("ba_uncertainty", ba_uncertainty);
  ar.SerializeInt("ba_coveragefactoriso12999", ba_coveragefactoriso12999);
  ar.SerializeDouble("ba_mass", ba_mass);
  ar.SerializeDouble("ba_curing", ba_curing);
  ar.SerializeDouble("ba_tempsrc", ba_tempsrc);
  ar.SerializeDouble("ba_temprecv", ba_temprecv);
  ar.SerializeDouble("ba_humsrc", ba_humsrc);
  ar.SerializeDouble("ba_humrecv", ba_humrecv);
  ar.SerializeDouble("ba_pressure", ba_pressure);
}

// ---------------------------------------------------------------------------------------------
// The document's measurements

void CMisureArray::Serialize(CKTDoc&, CArchive& ar) { m_nNextNumber = ar.ReadLong(); }

void CMisureArray::Load(CKTDoc& doc, const platform::Storage& root, const std::vector<MeasurementStorage>& storages) {
  std::vector<CMisure*> loaded(storages.size(), nullptr);
  // What each load left out, named in the order of the storages.
  std::vector<std::vector<CKTDoc::Dropped>> dropped(storages.size());
  // Storages load from last to first, but are added and reported from first to last below.
  for (size_t i = storages.size(); i-- > 0;) {
    CMisure* measurement = doc.GetObjectStore().Make<CMisure>(&doc);
    std::u16string failure;
    if (measurement->LoadMeasurement(root, static_cast<uint32_t>(storages[i].number), doc.GetObjectStore(), &failure) !=
        0) {
      loaded[i] = measurement;
    } else {
      // A failed measurement is named before the parts it left out and is not added to the array.
      dropped[i].push_back({u"measurement " + DecimalText(static_cast<uint32_t>(storages[i].number)), failure});
    }
    dropped[i].insert(dropped[i].end(), measurement->GetDropped().begin(), measurement->GetDropped().end());
  }
  for (size_t i = 0; i < storages.size(); ++i) {
    if (loaded[i]) push_back(loaded[i]);
    for (CKTDoc::Dropped& part : dropped[i]) doc.AddDropped(std::move(part.what), std::move(part.reason));
  }
}

void CMisureArray::DeleteContents() {
  // Each measurement's storage is released before the array is cleared.
  for (CMisure* measurement : *this) measurement->ReleaseStorage();
  clear();
  m_nNextNumber = 0;
}

// Gives null when the document's measurements are not a CMisureArray.
CMisureArray* GetMeasurements(CKTDoc& doc) { return dynamic_cast<CMisureArray*>(&doc.GetMeasurements()); }
