#pragma once
// One recorded measurement of an old document: header texts, kind and instrument, misc values and
// event markers, audio-track headers, measure blocks with their channels, pictures and, for
// building-acoustics measurements, the evaluation data. Every measurement lives in a sub-storage
// "M<n>" of the old document's root storage:
//   "H"                               the measurement's archive (Serialize, no object tag)
//   "B<position>"                     storage of a block, its records in the stream "S"
//   "W"                               audio tracks, streams "W1", "W2", ...
//   "RT"                              reverberation data (type 22)
//   "Metafile", "Bitmap", "TIFF", "JPEG"  picture streams
// The document loads one CMisure per such storage (CMisureArray, installed into the document).
// CMisure.cpp holds the load and the XML exchange, CMisureExport.cpp the export into a new document.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KeywordList.h"
#include "classlib/CObject.h"
#include "compoundfile/CompoundFile.h"
#include "document/CKTDoc.h"
#include "document/CStreamObj.h"
#include "measure/CKTMarker.h"
#include "measure/CKTWAVE_Header.h"
#include "measure/CMeasureBlock.h"
#include "measure/CMiscValue.h"
#include "system/Guid.h"

class CKTAXMLArchive;
class CQXDBDocument;

// Building acoustics: spectra of one band range, in sets and groups of sets, each spectrum with a
// GUID of its own.
using Spectrum = std::vector<double>;
using SpectrumSet = std::vector<Spectrum>;
using SpectrumGroups = std::vector<SpectrumSet>;
using GuidSet = std::vector<platform::Guid>;
using GuidGroups = std::vector<GuidSet>;

class CMisure : public CObject {
  QX_DECLARE_SERIAL(CMisure)

 public:
  static constexpr int32_t kFirstVersion = 3;
  static constexpr int32_t kLastVersion = 9;
  static constexpr int32_t kNoChannel = 0x7FFFFFFF;
  static constexpr int kUncertaintyItems = 9;
  // The type of a reverberation measurement: its data is in "RT", and it has no sample tables.
  static constexpr uint16_t kReverberation = 22;

  CMisure() { Init(); }
  explicit CMisure(CKTDoc* doc) : m_pDoc(doc) { Init(); }

  void Init();
  // "M" and the number in decimal.
  std::u16string GetStorageName() const;
  // Loads the measurement from its storage of the root storage: 1 when it was read, 0 otherwise
  // (the storage is then released; *failure, when given, says why). Objects made while reading go
  // to the store, by default the document's. What the load leaves out of the storage is in
  // GetDropped: after a failed load every block's records, audio track, picture and the
  // reverberation data the storage holds; after a good one the pictures whose streams are damaged
  // and what the header does not list.
  int LoadMeasurement(const platform::Storage& root, uint32_t number);
  int LoadMeasurement(const platform::Storage& root, uint32_t number, CObjectStore& store,
                      std::u16string* failure = nullptr);
  // Old form, versions 3 to 9, with the repairs made right after reading.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Writes the measurement into the new document: its audio, picture and reverberation rows, a
  // sample table per block and last its own row, whose XML shows the new record layout and the
  // merged masks. Adds the measurement's keywords and search tags to the list and reports a
  // progress step for every misc value, track, picture and record. A row that fails is logged
  // by the database and the export goes on.
  void ExportMeasurement(CQXDBDocument& db, KeywordList& keywords);

  // Global index of the first channel with that name id; kNoChannel when there is none.
  int32_t FindChannelByNameId(int32_t nameId) const;
  CChannel* GetChannel(int64_t global) const { return m_arrBlocks.GetChannel(global); }
  // Lists the picture streams of the measurement storage; the records go to the store. A picture
  // element that is no stream, or whose stream is damaged, is left out and named in GetDropped.
  void CollectPictureStreams(CObjectStore& store);
  const std::vector<CKTDoc::Dropped>& GetDropped() const { return m_dropped; }
  // Ends one use of every block's open record stream.
  void ReleaseBlockStreams();
  // The open measurement storage, or null.
  platform::Storage* GetStorage() const { return m_pStorage.get(); }
  void ReleaseStorage();
  CKTDoc* GetDocument() const { return m_pDoc; }

  // While the blocks read: whether a value unit of the old units was read since the current
  // channel began.
  void SetOldUnits(bool oldUnits = true) { m_bOldUnits = oldUnits; }
  bool HasOldUnits() const { return m_bOldUnits; }

  int64_t timestamp = 0;
  std::u16string name, site, operator_, instrument, calibration, notes;
  uint16_t type = 0;
  int32_t anlzid = -1;
  int32_t sktableid = 0;
  double runtime = 0.0;
  CMeasureBlockArray m_arrBlocks;
  CMiscArray m_arrMisc;
  CKTMarkerArray m_arrMarkers;
  CWaveArray m_arrWaves;
  // The pictures of the measurement storage; their streams lie in it.
  CStreamObjList m_Pictures;
  uint32_t m_nNumber = 0;
  platform::Guid guid;

  SpectrumGroups ba_emitter, ba_emitter_corner, ba_receiver, ba_receiver_corner;
  GuidGroups ba_emitter_guids, ba_emitter_corner_guids, ba_receiver_guids, ba_receiver_corner_guids;
  SpectrumSet ba_backnoise, ba_backnoise_corner;
  GuidSet ba_backnoise_guids, ba_backnoise_corner_guids;
  std::vector<double> ba_rt60_data;
  platform::Guid ba_rt60_guid;
  double ba_voltrans = 0.0, ba_volrecv = 0.0, ba_surface = 0.0, ba_rtdef = 1.0, ba_temp = 0.0;
  uint32_t ba_flags = 0;
  int32_t ba_isolmode = 0;
  int32_t ba_norma = 0;
  int32_t ba_range = 0;
  int32_t ba_banda = 0;
  int32_t ba_srcpositions = 1;
  std::array<int32_t, kUncertaintyItems> ba_16283_uncertainty{};
  std::array<double, kUncertaintyItems> ba_16283_useruncertainty{};
  int32_t ba_fsource = 0, ba_fangle = 0, ba_fmethod = 0;
  int32_t ba_coveragefactoriso12999 = 0;
  double ba_uncertainty = 1.0;
  double ba_mass = 0.0, ba_curing = 0.0, ba_tempsrc = 0.0, ba_temprecv = 0.0, ba_humsrc = 0.0, ba_humrecv = 0.0,
         ba_pressure = 0.0;

 private:
  // Building-acoustics measurement types.
  static constexpr uint16_t kFirstBuildingType = 13;
  static constexpr uint16_t kLastBuildingType = 15;
  bool IsBuilding() const { return type >= kFirstBuildingType && type <= kLastBuildingType; }
  // The export's steps. The first lays every block's records out in the new form and merges each
  // channel's equal masks: the records, the rows and the XML written after it depend on it.
  void PrepareRecordLayout();
  void AddExportKeywords(KeywordList& keywords);
  void ExportAudioTracks(CQXDBDocument& db);
  void ExportPictures(CQXDBDocument& db);
  void ExportReverberation(CQXDBDocument& db);
  void ExportSamples(CQXDBDocument& db);
  // Spectrum items of the first channel (0 without a channel).
  size_t FirstChannelBins() const;
  void ReadBuildingAcoustics(CArchive& ar, int32_t version);
  void UpgradeBuildingAcoustics();
  void RepairBuildingAcoustics(CObjectStore& store);
  void RepairAfterLoad(CObjectStore& store);
  // Names in GetDropped the parts of the open storage that the export passes over: all of them
  // after a failed load, else those the header does not list.
  void NameUnreadParts(bool loaded);
  void SetChannelUnits();
  // The first misc value with that id, else the first with id 0 and an empty name.
  const CMiscValue* FindMiscByIdAndName(int32_t id) const;
  const CMiscValue* FindMiscById(int32_t id) const;

  CKTDoc* m_pDoc = nullptr;
  std::unique_ptr<platform::Storage> m_pStorage;
  bool m_bOldUnits = false;
  std::vector<CKTDoc::Dropped> m_dropped;
  // Per header of m_arrWaves: why it is of no use, when its stream "H" ends inside it.
  std::vector<std::u16string> m_cutWaveHeaders;
};

// The measurements of a document, installed into it: the next measurement number of the main
// archive and the measurements of the storages "M<n>".
class CMisureArray final : public CKTDocMeasurements, public std::vector<CMisure*> {
 public:
  void Serialize(CKTDoc& doc, CArchive& ar) override;
  void Load(CKTDoc& doc, const platform::Storage& root, const std::vector<MeasurementStorage>& storages) override;
  void DeleteContents() override;

  int32_t m_nNextNumber = 0;
};

// The document's measurements, or null when it has none installed.
CMisureArray* GetMeasurements(CKTDoc& doc);

// The measurements' share of a conversion's progress steps: per measurement 1, its misc values,
// per channel the channel's misc values and masks, its pictures, its audio tracks and the records
// of its blocks (a negative record count counts as none).
int64_t CountMeasurementSteps(const CMisure& measurement);
int64_t CountMeasurementSteps(CKTDoc& doc);

// Building acoustics. The band range of an evaluation mode (first and last band).
struct BandRange {
  int32_t first = 0;
  int32_t last = 0;
};
BandRange GetBuildingBandRange(int32_t mode, int32_t range, int32_t banda, int32_t norma, uint32_t flag);
// Old forms: a count of groups, each a count of spectra, each n floats and a GUID.
void ReadSpectrumGroups(CArchive& ar, SpectrumGroups& groups, GuidGroups& guids, size_t n);
void ReadSpectrumSet(CArchive& ar, SpectrumSet& spectra, GuidSet& guids, size_t n);
// XML: counts as ints, spectra as n floats in binary blocks, GUIDs as 16-byte blocks.
void ExchangeSpectrumGroupsXML(CKTAXMLArchive& ar, std::string_view prefix, SpectrumGroups& groups, GuidGroups& guids,
                               size_t n);
void ExchangeSpectrumSetXML(CKTAXMLArchive& ar, std::string_view prefix, SpectrumSet& spectra, GuidSet& guids,
                            size_t n);
// The name of a standard: string 33830 + mode for ASTM standards, 34000 + mode for ISO; empty
// for a mode without an entry.
std::u16string GetStandardName(int32_t norma, int32_t mode);
