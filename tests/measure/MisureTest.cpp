// Measurements: the header and its versions, the building-acoustics data of both forms, the
// repairs after loading, the measurement storages of a document (a damaged one beside good ones),
// the block streams, pictures, step counts and the measurement's XML.

#include <gtest/gtest.h>

#include <cstring>

#include "MeasureFixtures.h"
#include "app/ModelSetup.h"
#include "archive/ValueHelpers.h"
#include "lib/CfbWriter.h"
#include "lib/QxwSample.h"
#include "measure/CMisure.h"
#include "measure/MeasureValues.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

namespace {

using namespace measuretest;

// The fixed clock's time; a version 9 form whose time is -1 gets this as its timestamp.
constexpr int64_t kNow = 1700000000;

// A guid of 16 equal bytes. It is compared with what a form written with GuidBytes of the same
// fill loads.
platform::Guid FixedGuid(uint8_t fill) {
  platform::Guid guid;
  guid.bytes.fill(fill);
  return guid;
}

// The same 16 equal bytes, as raw form data.
std::array<uint8_t, 16> GuidBytes(uint8_t fill) {
  std::array<uint8_t, 16> bytes;
  bytes.fill(fill);
  return bytes;
}

// Each test gets a new document with the model installed. Every guid made during a load is all
// 0xAB and the clock stays at kNow, so generated values are known in advance. Each written file
// gets a new name in a temporary folder.
class MisureTest : public ::testing::Test {
 protected:
  // Runs once before the suite, so that loading can create the model's persistent classes.
  static void SetUpTestSuite() { RegisterModelClasses(PersistentClasses()); }

  // A document whose root holds the given measurement storages, each "M<n>" with its stream "H"
  // and any further elements ("M<n>/B0/S", ...).
  std::u16string WriteDocument(const std::map<std::u16string, std::string>& elements) {
    // The counter gives doc1.qxw, doc2.qxw and so on, so no write replaces a file opened earlier.
    const std::string file = m_folder.Join("doc" + std::to_string(++m_files) + ".qxw");
    WriteMeasureDocument(file, elements);
    return platform::Utf8ToUtf16(file);
  }

  // Opens a document holding one measurement "M1" and returns it (null when it did not load).
  CMisure* LoadOne(const std::string& archive, std::map<std::u16string, std::string> more = {}) {
    // The measurement's own stream M1/H; it replaces any entry of that name in more.
    more[u"M1/H"] = archive;
    // Null when the document fails to open or holds no measurement, as when M1's stream is
    // rejected.
    return Open(more) && !Measurements().empty() ? Measurements()[0] : nullptr;
  }

  bool Open(const std::map<std::u16string, std::string>& elements) {
    // Called before every open, since LoadOne may run several times in one test on the same m_doc.
    m_doc.OnNewDocument();
    return m_doc.OnOpenDocument(WriteDocument(elements));
  }

  CMisureArray& Measurements() { return *GetMeasurements(m_doc); }

  void SetUp() override { InstallModel(m_doc); }

  // A load of a form that carries no guid of its own, version 3 and older, shows this all-0xAB
  // guid.
  platform::ScopedGuidGenerator m_guids{[] { return FixedGuid(0xAB); }};
  measure::ScopedClock m_clock{[] { return kNow; }};
  testsupport::TempFolder m_folder;
  int m_files = 0;
  CKTDoc m_doc;
};

// One channel with bins, one block.
BlockForm SpectrumBlock(uint16_t bins = 3) {
  // Four spectra and one dB channel with the given bin count; with 0 bins the spectrum unit no
  // longer affects the channel unit.
  BlockForm block;
  block.nspectra = 4;
  ChannelForm channel;
  channel.bincount = bins;
  channel.unit.unitname = u"dB";
  block.channels = {channel};
  return block;
}

// A form of the newest version keeps its texts, kind and ids as stored. The runtime float is
// widened as WidenFloat does, and the storage M1 gives the number 1 and the storage name.
TEST_F(MisureTest, HeaderOfTheNewestVersion) {
  MeasurementForm form;
  form.guid = GuidBytes(0x5A);
  form.name = u"Run";
  form.site = u"Site";
  form.operator_ = u"Ann";
  form.instrument = u"Meter";
  form.calibration = u"94 dB";
  form.notes = u"Notes";
  form.type = 2;
  form.runtime = 2.5f;
  form.anlzid = 6000;
  form.sktableid = 44;
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->guid, FixedGuid(0x5A));
  EXPECT_EQ(m->timestamp, 1000000000);
  EXPECT_EQ(m->name, u"Run");
  EXPECT_EQ(m->operator_, u"Ann");
  EXPECT_EQ(m->notes, u"Notes");
  EXPECT_EQ(m->type, 2);
  EXPECT_EQ(m->runtime, WidenFloat(2.5f));
  EXPECT_EQ(m->anlzid, 6000);
  EXPECT_EQ(m->sktableid, 44);
  EXPECT_EQ(m->m_nNumber, 1u);
  EXPECT_EQ(m->GetStorageName(), u"M1");
  EXPECT_NE(m->GetStorage(), nullptr);
}

// Versions 3 to 9 load; 2 and 10 do not. Version 3 carries no guid, so it gets the generated 0xAB.
// A time of -1 takes the clock's kNow.
TEST_F(MisureTest, VersionsAndTime) {
  struct Case {
    int32_t version;
    int32_t time;
    bool loads;
    int64_t timestamp;
    uint8_t guid;
  };
  const Case cases[] = {
      {2, 0, false, 0, 0},       {3, 100, true, 100, 0xAB}, {4, 100, true, 100, 0x5A},
      {9, -1, true, kNow, 0x5A}, {10, 0, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    MeasurementForm form;
    form.version = c.version;
    form.time = c.time;
    form.guid = GuidBytes(0x5A);
    CMisure* m = LoadOne(MeasurementArchive(form));
    ASSERT_EQ(m != nullptr, c.loads);
    if (!m) continue;
    EXPECT_EQ(m->timestamp, c.timestamp);
    EXPECT_EQ(m->guid, FixedGuid(c.guid));
    EXPECT_EQ(m->sktableid, 0);
  }
}

// Only M3 and M10 load. M4 fails on a value unit of version 3, M5 is cut short and M6 has no H
// stream. M03, with its leading zero, and M0 are not taken as measurements. The two are ordered by
// number, 3 before 10, although M10 sorts before M3 as text.
TEST_F(MisureTest, StoragesOfADocumentAndADamagedOneBesideThem) {
  MeasurementForm good;
  good.blocks = {SpectrumBlock()};
  MeasurementForm bad = good;
  bad.blocks[0].channels[0].values = {ValueUnitForm{.version = 3}};
  std::string cut = MeasurementArchive(good);
  cut.resize(cut.size() - 3);
  ASSERT_TRUE(Open({{u"M3/H", MeasurementArchive(good)},
                    {u"M10/H", MeasurementArchive(good)},
                    {u"M4/H", MeasurementArchive(bad)},
                    {u"M5/H", cut},
                    {u"M6/", ""},
                    {u"M03/H", MeasurementArchive(good)},
                    {u"M0/H", MeasurementArchive(good)}}));
  CMisureArray& all = Measurements();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->m_nNumber, 3u);
  EXPECT_EQ(all[1]->m_nNumber, 10u);
  EXPECT_EQ(all[1]->GetStorageName(), u"M10");
  ASSERT_EQ(all[1]->m_arrBlocks.size(), 1u);
  // Each block knows its measurement and its index within it.
  EXPECT_EQ(all[1]->m_arrBlocks[0]->GetOwner(), all[1]);
  EXPECT_EQ(all[1]->m_arrBlocks[0]->GetPosition(), 0);

  // DeleteContents empties the array and also resets the next number to 0.
  m_doc.DeleteContents();
  EXPECT_TRUE(Measurements().empty());
  EXPECT_EQ(Measurements().m_nNextNumber, 0);
}

TEST_F(MisureTest, MeasurementArrayReadsTheNextNumber) {
  // A document with only the Version and Contents streams; its measurement array holds just the
  // next number, 12.
  CfbWriter cfb;
  qxtools::ContentsForm contents;
  contents.measureArray = [](ArchiveWriter& w) { w.Long(12); };
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.Write(m_folder.Join("next.qxw"));
  ASSERT_TRUE(m_doc.OnOpenDocument(m_folder.Join16("next.qxw")));
  EXPECT_EQ(Measurements().m_nNextNumber, 12);
}

// A track's start time is its absolute start minus the measurement time: 1000000010 - 1000000000 =
// 10, and 999999990 - 1000000000 = -10. The default header is the 70-byte version 4 form, so its
// channel number reads as 2.
TEST_F(MisureTest, AudioHeadersLieStraightInTheStream) {
  MeasurementForm form;
  form.time = 1000000000;
  WaveForm wave;
  wave.start = 1000000010;
  form.waveHeaders = {WaveHeaderBytes(wave), OldestWaveHeaderBytes(50, 999999990, wave)};
  form.type = 21;
  // A misc value read through the archive after the headers would fail the load if the headers
  // were read from the wrong place; a building block does the same below.
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->m_arrWaves.size(), 2u);
  EXPECT_EQ(m->m_arrWaves[0].starttime, 10.0);
  EXPECT_EQ(m->m_arrWaves[0].chnumber, 2);
  EXPECT_EQ(m->m_arrWaves[1].samplecount, 50u);
  EXPECT_EQ(m->m_arrWaves[1].starttime, -10.0);
}

// Loading makes several repairs. Value units get kinds from their unit name, valueid and storage.
// Blocks are numbered 1 and 2, and channels are numbered across blocks, so block 2's second
// channel gets 3. Misc ids -1 and -32 become markers of bit -id-1, that is 0 and 31, coloured by a
// kind 4 value's dw or 0 for a text. Ids -33 and 7 stay misc values.
TEST_F(MisureTest, RepairsAfterLoading) {
  MeasurementForm form;
  form.misc = {MiscForm{.t = 0, .id = -1, .s = u"First"}, MiscForm{.t = 4, .id = -32, .s = u"Last", .dw = 0xFF},
               MiscForm{.t = 0, .id = -33, .s = u"Stays"}, MiscForm{.t = 1, .id = 7, .r = 1.0f}};
  BlockForm first = SpectrumBlock();
  first.values = {ValueUnitForm{.unitname = u"S", .valueid = {0, 0, 0, 0}},
                  ValueUnitForm{.unitname = u"s", .valueid = {4, 0, 0, 0}},
                  ValueUnitForm{.unitname = u"dB", .storage = 2},
                  ValueUnitForm{.unitname = u"sec", .valueid = {0, 0, 0, 0}}};
  BlockForm second = SpectrumBlock();
  second.channels.push_back(second.channels[0]);
  second.values = {ValueUnitForm{.unitname = u"s", .storage = 2}};
  form.blocks = {first, second};
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  const CValueArray& units = m->m_arrBlocks[0]->m_arrValues;
  EXPECT_EQ(units[0]->GetKind(), 9);
  EXPECT_EQ(units[1]->GetKind(), 4);
  EXPECT_EQ(units[2]->GetKind(), 8);
  EXPECT_EQ(units[3]->GetKind(), 0);
  // The same unit s gives kind 4 in block 1 with valueid 4, but 0 here with storage 2, so the unit
  // name alone does not decide the kind.
  EXPECT_EQ(m->m_arrBlocks[1]->m_arrValues[0]->GetKind(), 0);
  EXPECT_EQ(m->m_arrBlocks[0]->blockid, 1);
  EXPECT_EQ(m->m_arrBlocks[1]->blockid, 2);
  EXPECT_EQ(m->GetChannel(0)->sqlid, 1);
  EXPECT_EQ(m->GetChannel(2)->sqlid, 3);
  ASSERT_EQ(m->m_arrMarkers.size(), 2u);
  EXPECT_EQ(m->m_arrMarkers[0].bit, 0);
  EXPECT_EQ(m->m_arrMarkers[0].name, u"First");
  EXPECT_EQ(m->m_arrMarkers[0].color, COLORREF{0});
  EXPECT_EQ(m->m_arrMarkers[1].bit, 31);
  EXPECT_EQ(m->m_arrMarkers[1].color, COLORREF{0xFF});
  ASSERT_EQ(m->m_arrMisc.size(), 2u);
  EXPECT_EQ(m->m_arrMisc[0]->id, -33);
  EXPECT_EQ(m->m_arrMisc[1]->id, 7);
}

// The channel unit depends on the analyzer id and the spectrum unit. With unit g, one list of ids
// gives Pa, another keeps g, and ids beside both give EU. With dB some ids differ: 9 gives EU and
// 8 gives m/s2.
TEST_F(MisureTest, ChannelUnitsInEUByAnalyzer) {
  struct Case {
    int32_t anlzid;
    std::u16string spectrumUnit;
    std::u16string unit;
  };
  std::vector<Case> cases = {{0, u"dB", u"Pa"},    {98, u"dB", u"Pa"},  {9, u"dB", u"EU"}, {9, u"g", u"g"},
                             {99, u"dBV", u"dBV"}, {8, u"dB", u"m/s2"}, {20, u"g", u"EU"}};
  // Every analyzer of both lists, and the ids beside them, with a spectrum unit that tells the
  // three outcomes apart.
  for (int32_t id : {0, 1, 5, 6, 7, 10, 14, 98}) cases.push_back({id, u"g", u"Pa"});
  for (int32_t id : {2, 3, 4, 9, 11, 12, 13, 95, 96, 97, 99}) cases.push_back({id, u"g", u"g"});
  // Ids just outside both lists, -1 among them, fall back to EU.
  for (int32_t id : {-1, 15, 94, 100}) cases.push_back({id, u"g", u"EU"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.anlzid);
    MeasurementForm form;
    form.anlzid = c.anlzid;
    form.blocks = {SpectrumBlock()};
    form.blocks[0].channels[0].unit.unitname = c.spectrumUnit;
    CMisure* m = LoadOne(MeasurementArchive(form));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetChannel(0)->chunit, c.unit);
  }
  // Without bins the spectrum unit plays no part.
  MeasurementForm form;
  // With bins, analyzer 9 and unit g would keep g; with no bins the result is EU.
  form.anlzid = 9;
  form.blocks = {SpectrumBlock(0)};
  form.blocks[0].channels[0].unit.unitname = u"g";
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->GetChannel(0)->chunit, u"EU");
}

// A measurement with no blocks still loads. GetChannel then gives null, and FindChannelByNameId
// gives 0x7FFFFFFF for a name id that no channel has.
TEST_F(MisureTest, MeasurementWithoutBlocksIsKept) {
  MeasurementForm form;
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->m_arrBlocks.empty());
  EXPECT_EQ(m->GetChannel(0), nullptr);
  EXPECT_EQ(m->FindChannelByNameId(0), 0x7FFFFFFF);
}

// ---------------------------------------------------------------------------------------------
// Building acoustics

struct BuildingForm {
  // The defaults describe a version 9 building block of 3 bands in ISO mode 5, with rtdef written
  // as 0.
  int32_t version = 9;
  size_t n = 3;
  int32_t isolmode = 5, norma = 0, range = 1, banda = 1;
  uint32_t flags = 0x20;
  float rtdef = 0.0f;
};

// Writes a count, then for each spectrum n floats 1 to n and a 16-byte guid of the given fill; n =
// 3 writes 1, 2, 3.
void WriteSpectra(ArchiveWriter& w, int32_t count, size_t n, uint8_t guid) {
  w.Long(count);
  for (int32_t i = 0; i < count; ++i) {
    for (size_t k = 0; k < n; ++k) w.Float(static_cast<float>(k + 1));
    w.Fill(16, guid);
  }
}

// Builds the building block's writer by version. Before 6 it writes three flat lists of emitter,
// receiver and back-noise spectra. From 6 it writes the source position count 2, the uncertainty
// pairs, then groups and corner lists. All versions then get the reverberation times and their
// guid, five floats, the flags and seven longs, with further fields from versions 5 and 9.
std::function<void(ArchiveWriter&)> Building(const BuildingForm& f) {
  return [f](ArchiveWriter& w) {
    if (f.version < 6) {
      WriteSpectra(w, 1, f.n, 0x11);
      WriteSpectra(w, 2, f.n, 0x22);
      WriteSpectra(w, 1, f.n, 0x33);
    } else {
      w.Long(2);
      // No pairs in version 6, 3 in version 7 and 9 from version 8; pair i loads as an uncertainty
      // of 10+i and a user value of 0.5.
      const int pairs = f.version == 6 ? 0 : f.version == 7 ? 3 : 9;
      for (int i = 0; i < pairs; ++i) w.Long(10 + i).Float(0.5f);
      w.Long(1);
      WriteSpectra(w, 1, f.n, 0x11);  // emitter
      w.Long(0);                      // emitter corner
      w.Long(2);
      WriteSpectra(w, 2, f.n, 0x22);  // receiver, group 0
      WriteSpectra(w, 0, f.n, 0x00);  // receiver, group 1
      w.Long(0);                      // receiver corner
      WriteSpectra(w, 1, f.n, 0x33);  // back noise
      WriteSpectra(w, 0, f.n, 0x00);  // back noise corner
    }
    for (size_t k = 0; k < f.n; ++k) w.Float(0.5f);
    w.Fill(16, 0x44);
    // The fourth float is rtdef; its default of 0 loads as 1.0.
    w.Float(50.0f).Float(60.0f).Float(10.0f).Float(f.rtdef).Float(20.0f);
    // The last three longs, 1, 2 and 3, appear in the XML as ba_fsource, ba_fangle and ba_fmethod.
    w.DWord(f.flags).Long(f.isolmode).Long(f.norma).Long(f.range).Long(f.banda).Long(1).Long(2).Long(3);
    // From version 5 the uncertainty is 2.0; version 4 loads 1.0 instead.
    if (f.version >= 5) w.Float(2.0f);
    // The coverage factor is written only in version 9.
    if (f.version == 9) w.Long(2);
    if (f.version >= 5) {
      // Seven floats 1 to 7: the first loads as the mass and the last as the pressure; version 4
      // leaves both at 0.
      for (int i = 1; i <= 7; ++i) w.Float(static_cast<float>(i));
    }
  };
}

// Version 3 and older forms get no building block; their building data come from the upgrade
// tested below. The wave header comes before the building block, so the reader has to get past the
// headers to reach it.
MeasurementForm BuildingMeasurement(const BuildingForm& f, uint16_t type = 13) {
  MeasurementForm form;
  form.version = f.version;
  form.type = type;
  form.blocks = {SpectrumBlock(static_cast<uint16_t>(f.n))};
  if (f.version >= 4) form.building = Building(f);
  // A header before the building block.
  form.waveHeaders = {WaveHeaderBytes(WaveForm{})};
  return form;
}

// Source positions and receiver groups are 1 in the flat form before version 6 and 2 from then on.
// Uncertainty items that were not read keep 3, with user values of 1.0. ISO mode 5 adds the
// standard's name as misc value 156.
TEST_F(MisureTest, BuildingVersions) {
  struct Case {
    int32_t version;
    int32_t srcpositions;
    int32_t lastPairs;  // uncertainty items read
    double uncertainty;
    int32_t coverage;
    double mass;
  };
  const Case cases[] = {{4, 1, 0, 1.0, 0, 0.0}, {5, 1, 0, 2.0, 0, 1.0}, {6, 2, 0, 2.0, 0, 1.0},
                        {7, 2, 3, 2.0, 0, 1.0}, {8, 2, 9, 2.0, 0, 1.0}, {9, 2, 9, 2.0, 2, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    CMisure* m = LoadOne(MeasurementArchive(BuildingMeasurement({.version = c.version})));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ba_srcpositions, c.srcpositions);
    for (int i = 0; i < CMisure::kUncertaintyItems; ++i) {
      EXPECT_EQ(m->ba_16283_uncertainty[static_cast<size_t>(i)], i < c.lastPairs ? 10 + i : 3);
      EXPECT_EQ(m->ba_16283_useruncertainty[static_cast<size_t>(i)], i < c.lastPairs ? 0.5 : 1.0);
    }
    ASSERT_EQ(m->ba_emitter.size(), 1u);
    ASSERT_EQ(m->ba_emitter[0].size(), 1u);
    EXPECT_EQ(m->ba_emitter[0][0], (Spectrum{1.0, 2.0, 3.0}));
    EXPECT_EQ(m->ba_emitter_guids[0][0], FixedGuid(0x11));
    ASSERT_EQ(m->ba_receiver.size(), c.version >= 6 ? 2u : 1u);
    ASSERT_EQ(m->ba_receiver[0].size(), 2u);
    EXPECT_EQ(m->ba_receiver_guids[0][1], FixedGuid(0x22));
    ASSERT_EQ(m->ba_backnoise.size(), 1u);
    EXPECT_EQ(m->ba_backnoise_guids[0], FixedGuid(0x33));
    EXPECT_TRUE(m->ba_backnoise_corner.empty());
    EXPECT_EQ(m->ba_rt60_data, (std::vector<double>{0.5, 0.5, 0.5}));
    EXPECT_EQ(m->ba_rt60_guid, FixedGuid(0x44));
    EXPECT_EQ(m->ba_voltrans, WidenFloat(50.0f));
    EXPECT_EQ(m->ba_rtdef, 1.0);
    EXPECT_EQ(m->ba_flags, 0x20u);
    EXPECT_EQ(m->ba_isolmode, 5);
    EXPECT_EQ(m->ba_fmethod, 3);
    EXPECT_EQ(m->ba_uncertainty, c.uncertainty);
    EXPECT_EQ(m->ba_coveragefactoriso12999, c.coverage);
    EXPECT_EQ(m->ba_mass, c.mass);
    EXPECT_EQ(m->ba_pressure, c.mass == 0.0 ? 0.0 : 7.0);
    // The standard's name joins the misc values: ISO, mode 5.
    ASSERT_EQ(m->m_arrMisc.size(), 1u);
    EXPECT_EQ(m->m_arrMisc[0]->id, 156);
    EXPECT_EQ(m->m_arrMisc[0]->s, u"ISO140-3: 2004");
  }
}

// Mode 3 with 20 bands falls back to mode 2, sets the flags from 0 to 0x4 and takes mode 2's
// standard name. With 21 bands it keeps mode 3 and flags 0.
TEST_F(MisureTest, BuildingModeThreeWithTooFewBands) {
  BuildingForm f{.n = 20, .isolmode = 3, .norma = 0, .range = 1, .banda = 1, .flags = 0};
  MeasurementForm form = BuildingMeasurement(f);
  form.blocks[0].channels.push_back(form.blocks[0].channels[0]);
  form.blocks[0].channels[1].chnameid = 14;
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ba_isolmode, 2);
  EXPECT_EQ(m->ba_flags, 0x4u);
  EXPECT_EQ(m->m_arrMisc[0]->s, u"ISO140-7: 1998");

  f.n = 21;
  m = LoadOne(MeasurementArchive(BuildingMeasurement(f)));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ba_isolmode, 3);
  EXPECT_EQ(m->ba_flags, 0u);
}

// Gives the first and last band index from range, band type and norm. Octaves run 7 to 11, or 6 to
// 12 with range 1 and norm 1. Thirds run 21 to 38, from 18 with ISO range 1, and 21 to 36 for band
// type 2.
TEST_F(MisureTest, BandRanges) {
  struct Case {
    int32_t banda, norma, range, first, last;
  };
  const Case cases[] = {{0, 0, 0, 7, 11},  {0, 1, 1, 6, 12},  {1, 0, 0, 21, 38},
                        {1, 0, 1, 18, 38}, {2, 1, 0, 21, 36}, {1, 1, 1, 21, 38}};
  for (const Case& c : cases) {
    const BandRange bands = GetBuildingBandRange(3, c.range, c.banda, c.norma, 0x20);
    EXPECT_EQ(bands.first, c.first);
    EXPECT_EQ(bands.last, c.last);
  }
}

// Version 3 carries no building block, so its fields are derived. The measurement type gives the
// mode: type 14 gives 1, while 13 gives 0 and 15 gives 2 in the tests below. The first channel's
// band type becomes the band type, and its first band 18 in thirds gives range 1. The mode's
// standard name is added as an unnamed text with m 0.
TEST_F(MisureTest, Version3UpgradeWithoutMiscValues) {
  MeasurementForm form = BuildingMeasurement({.version = 3}, 14);
  form.blocks[0].channels[0].bandtype = 1;
  form.blocks[0].channels[0].firstoctave = 18;
  form.blocks[0].channels.push_back(form.blocks[0].channels[0]);
  form.blocks[0].channels[1].chnameid = 20;
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->guid, FixedGuid(0xAB));
  EXPECT_EQ(m->ba_isolmode, 1);
  EXPECT_EQ(m->ba_norma, 0);
  EXPECT_EQ(m->ba_voltrans, 0.0);
  EXPECT_EQ(m->ba_surface, 0.0);
  EXPECT_EQ(m->ba_fangle, 0);
  EXPECT_EQ(m->ba_flags, 0x9u);
  // Version 6 stores the band type as read; version 5 channels would add 1.
  EXPECT_EQ(m->ba_banda, 1);
  EXPECT_EQ(m->ba_range, 1);
  EXPECT_EQ(m->ba_rtdef, 1.0);
  EXPECT_EQ(m->ba_srcpositions, 1);
  EXPECT_TRUE(m->ba_rt60_data.empty());
  ASSERT_EQ(m->m_arrMisc.size(), 1u);
  EXPECT_EQ(m->m_arrMisc[0]->s, u"ISO140-5: 1998");
  EXPECT_EQ(m->m_arrMisc[0]->t, 0);
  EXPECT_EQ(m->m_arrMisc[0]->m, 0);
  EXPECT_TRUE(m->m_arrMisc[0]->nm.empty());
}

// Misc values feed the upgrade. Id 2's dw of 40 becomes the receiving volume. ASTM text in id 5
// sets norm 1. The number at the start of id 90's text becomes the angle. An existing id 156 loses
// its EN prefix, and no standard name is added.
TEST_F(MisureTest, Version3UpgradeFromMiscValues) {
  MeasurementForm form = BuildingMeasurement({.version = 3}, 15);
  form.misc = {MiscForm{.t = 0, .id = 0, .nm = u"", .s = u"12.5"},
               MiscForm{.t = 0, .id = 5, .s = u"ASTM E1007"},
               MiscForm{.t = 2, .id = 2, .dw = 40},
               MiscForm{.t = 1, .id = 4, .r = 1.0f},
               MiscForm{.t = 0, .id = 90, .s = u" 45 degrees"},
               MiscForm{.t = 0, .id = 156, .s = u"EN ISO 717"}};
  form.blocks[0].channels[0].bandtype = 1;
  form.blocks[0].channels[0].firstoctave = 22;
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ba_isolmode, 2);
  EXPECT_EQ(m->ba_norma, 1);
  // The unnamed value of id 0 stands in for the missing ids 1 and 3.
  EXPECT_EQ(m->ba_voltrans, 12.5);
  EXPECT_EQ(m->ba_volrecv, 40.0);
  EXPECT_EQ(m->ba_surface, 12.5);
  EXPECT_EQ(m->ba_fangle, 45);
  EXPECT_EQ(m->ba_flags, 1u);
  // ASTM, mode above 1: the range stays 0.
  EXPECT_EQ(m->ba_range, 0);
  ASSERT_EQ(m->m_arrMisc.size(), 6u);
  EXPECT_EQ(m->m_arrMisc[5]->s, u"ISO 717");

  // Without the unnamed value, the angle text of no number gives 0.
  form.misc = {MiscForm{.t = 0, .id = 90, .s = u"none"}, MiscForm{.t = 0, .id = 0, .nm = u"Named", .s = u"3"}};
  // The named id 0 is not used and the text none gives angle 0; with no id 156, the standard name
  // is appended at the end.
  m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ba_fangle, 0);
  EXPECT_EQ(m->ba_voltrans, 0.0);
  EXPECT_EQ(m->m_arrMisc.back()->s, u"ISO140-7: 1998");
}

TEST_F(MisureTest, Version3UpgradeRangeAtTheBandEdges) {
  // The first channel's band type and first band decide; ASTM only below mode 2 (types 13 and 14).
  struct Case {
    const char* what;
    uint16_t type;
    bool astm;
    uint16_t bandtype;
    int16_t firstoctave;
    int32_t range;
  };
  // The range is 0 only when the first band is the expected start: 7 for octaves, 21 for ISO
  // thirds and 22 for ASTM thirds below mode 2. ASTM in mode 2 keeps range 0.
  const Case cases[] = {
      {"ISO octaves from 7", 13, false, 0, 7, 0},  {"ISO octaves from 6", 13, false, 0, 6, 1},
      {"ISO thirds from 21", 13, false, 1, 21, 0}, {"ISO thirds from 18", 13, false, 1, 18, 1},
      {"ISO thirds from 22", 13, false, 1, 22, 1}, {"ASTM octaves from 7", 14, true, 0, 7, 0},
      {"ASTM octaves from 6", 14, true, 0, 6, 1},  {"ASTM mode 1 from 22", 14, true, 1, 22, 0},
      {"ASTM mode 1 from 21", 14, true, 1, 21, 1}, {"ASTM mode 0 from 21", 13, true, 1, 21, 1},
      {"ASTM mode 2 from 21", 15, true, 1, 21, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementForm form = BuildingMeasurement({.version = 3}, c.type);
    if (c.astm) form.misc = {MiscForm{.t = 0, .id = 5, .s = u"ASTM E336"}};
    form.blocks[0].channels[0].bandtype = c.bandtype;
    form.blocks[0].channels[0].firstoctave = c.firstoctave;
    CMisure* m = LoadOne(MeasurementArchive(form));
    ASSERT_NE(m, nullptr);
    // Norm 1 comes only from the ASTM text in id 5.
    EXPECT_EQ(m->ba_norma, c.astm ? 1 : 0);
    EXPECT_EQ(m->ba_banda, c.bandtype);
    EXPECT_EQ(m->ba_range, c.range);
  }
}

// With no bands and no channel the load still succeeds. The reverberation times stay empty and are
// written as the empty hex 0x, and the emitter holds one empty spectrum.
TEST_F(MisureTest, BuildingWithoutChannelIsKept) {
  MeasurementForm form = BuildingMeasurement({.version = 9, .n = 0});
  form.blocks[0].channels.clear();
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->ba_rt60_data.empty());
  ASSERT_EQ(m->ba_emitter.size(), 1u);
  EXPECT_TRUE(m->ba_emitter[0][0].empty());
  const std::string text = XMLText(*m, &m_doc);
  EXPECT_NE(text.find("<ba_rt60_data>0x</ba_rt60_data>"), std::string::npos);

  // Version 3 with no blocks still takes mode 0 from type 13, along with that mode's standard
  // name.
  form = BuildingMeasurement({.version = 3}, 13);
  form.blocks.clear();
  m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->ba_isolmode, 0);
  EXPECT_EQ(m->m_arrMisc[0]->s, u"ISO140-4: 1998");
}

// Group counts of 1000000 or -1 after the source positions make the load fail, and so does a track
// count far beyond the stream; LoadOne then gives null.
TEST_F(MisureTest, BuildingCountsAreChecked) {
  MeasurementForm form = BuildingMeasurement({.version = 9});
  form.building = [](ArchiveWriter& w) { w.Long(2).Long(1000000); };
  EXPECT_EQ(LoadOne(MeasurementArchive(form)), nullptr);
  form.building = [](ArchiveWriter& w) { w.Long(2).Long(-1); };
  EXPECT_EQ(LoadOne(MeasurementArchive(form)), nullptr);
  form.blocks.clear();
  form.waveHeaders.clear();
  form.building = {};
  std::string bytes = MeasurementArchive(form);
  // A track count far beyond the stream.
  bytes.replace(bytes.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  EXPECT_EQ(LoadOne(bytes), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Storage contents: pictures and block streams

TEST_F(MisureTest, PictureStreams) {
  MeasurementForm form;
  CMisure* m = LoadOne(MeasurementArchive(form), {{u"M1/Metafile/Metafile 1", "123456789"},
                                                  {u"M1/Metafile/Metafile 3", "abc"},
                                                  {u"M1/JPEG/JPEG 2", ""},
                                                  {u"M1/JPEG/JPEG 02", "second"},
                                                  {u"M1/JPEG/Inner/", ""}});
  ASSERT_NE(m, nullptr);
  const auto& pictures = m->m_Pictures.m_list;
  ASSERT_EQ(pictures.size(), 4u);
  EXPECT_EQ(pictures[0]->m_nType, 1);
  EXPECT_EQ(pictures[0]->m_dwID, 1u);
  EXPECT_EQ(pictures[0]->m_dwSize, 9u);
  EXPECT_EQ(pictures[0]->m_dwCRC32, 0xCBF43926u);
  EXPECT_EQ(pictures[1]->m_dwID, 3u);
  EXPECT_EQ(pictures[2]->m_nType, 4);
  EXPECT_EQ(pictures[2]->m_dwID, 2u);
  EXPECT_EQ(pictures[2]->m_dwCRC32, 0u);
  // In the order listed: 1 follows 0, 3 does not follow 1, 2 follows 1.
  EXPECT_EQ(m->m_Pictures.m_nNextID, 2);
  // The measurement's picture gives its bytes from the measurement storage, each from the stream
  // it was found in, also where two names give one number.
  EXPECT_EQ(pictures[1]->ReadPictureData(*m->m_Pictures.m_pStorage), (std::vector<uint8_t>{'a', 'b', 'c'}));
  ASSERT_EQ(pictures[3]->m_dwID, 2u);
  EXPECT_EQ(pictures[3]->ReadPictureData(*m->m_Pictures.m_pStorage),
            (std::vector<uint8_t>{'s', 'e', 'c', 'o', 'n', 'd'}));
  EXPECT_EQ(pictures[2]->ReadPictureData(*m->m_Pictures.m_pStorage), std::vector<uint8_t>{});
  // The pictures read from the measurement's own storage.
  EXPECT_EQ(m->m_Pictures.m_pStorage, m->GetStorage());
}

// Block n's records lie in stream B<n>/S. Opening a block twice counts 2 opens; each
// ReleaseBlockStreams takes one away and closes the stream at 0. Block 0's record is 12 bytes, so
// its 48-byte stream holds its 4 spectra. Block 2 has no channels and no stream, so it fails to
// open.
TEST_F(MisureTest, BlockStreamsOpenOnDemand) {
  MeasurementForm form;
  form.blocks = {SpectrumBlock(), SpectrumBlock(), SpectrumBlock()};
  form.blocks[1].channels[0].bincount = 0;
  form.blocks[1].values = {ValueUnitForm{}, ValueUnitForm{.storage = 10}};
  form.blocks[2].channels.clear();
  CMisure* m =
      LoadOne(MeasurementArchive(form), {{u"M1/B0/S", std::string(48, 'x')}, {u"M1/B1/S", "y"}, {u"M1/B2/", ""}});
  ASSERT_NE(m, nullptr);
  CMeasureBlock& first = *m->m_arrBlocks[0];
  ASSERT_TRUE(first.OpenBlockStream());
  EXPECT_EQ(first.m_nRecordSize, 12);
  ASSERT_TRUE(first.OpenBlockStream());
  EXPECT_EQ(first.GetOpenCount(), 2);
  char bytes[4] = {};
  EXPECT_EQ(first.GetRecordStream()->Read(bytes, 4), 4u);
  // The second block's last channel has no items: the record ends with the block's last unit.
  CMeasureBlock& second = *m->m_arrBlocks[1];
  ASSERT_TRUE(second.OpenBlockStream());
  // Two value units and a channel with no bins give a record of 8 bytes.
  EXPECT_EQ(second.m_nRecordSize, 8);
  EXPECT_FALSE(m->m_arrBlocks[2]->OpenBlockStream());
  EXPECT_EQ(m->m_arrBlocks[2]->GetRecordStream(), nullptr);

  m->ReleaseBlockStreams();
  EXPECT_EQ(first.GetOpenCount(), 1);
  EXPECT_NE(first.GetRecordStream(), nullptr);
  EXPECT_EQ(second.GetOpenCount(), 0);
  EXPECT_EQ(second.GetRecordStream(), nullptr);
  m->ReleaseBlockStreams();
  EXPECT_EQ(first.GetRecordStream(), nullptr);
}

TEST_F(MisureTest, StepCount) {
  MeasurementForm form;
  // Id -1 moves to the markers, so only id 3 counts as a misc value step.
  form.misc = {MiscForm{.t = 0, .id = 3}, MiscForm{.t = 0, .id = -1}};
  form.blocks = {SpectrumBlock(), SpectrumBlock()};
  form.blocks[0].channels[0].misc = {MiscForm{}, MiscForm{}};
  form.blocks[0].channels[0].masks = {MaskForm{}};
  // A negative spectrum count adds no record steps.
  form.blocks[1].nspectra = -5;
  form.waveHeaders = {WaveHeaderBytes(WaveForm{})};
  ASSERT_TRUE(Open({{u"M1/H", MeasurementArchive(form)},
                    {u"M1/Bitmap/Bitmap 1", "b"},
                    {u"M2/H", MeasurementArchive(MeasurementForm{})}}));
  // 1 + 1 misc value + 2 channel misc values + 1 mask + 1 picture + 1 track + 4 records; then 1.
  EXPECT_EQ(CountMeasurementSteps(*Measurements()[0]), 11);
  EXPECT_EQ(CountMeasurementSteps(m_doc), 12);
}

// ---------------------------------------------------------------------------------------------
// XML

TEST_F(MisureTest, XMLOfAMeasurement) {
  MeasurementForm form;
  form.guid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0, 1, 2, 3, 4, 5, 6, 7};
  form.name = u"Run";
  form.type = 1;
  form.anlzid = -1;
  form.runtime = 0.0f;
  form.misc = {MiscForm{.t = 2, .id = 9, .dw = 3}, MiscForm{.t = 0, .id = -2, .s = u"Ev"}};
  BlockForm block;
  block.nspectra = 2;
  block.deltatime = 1.0f;
  form.blocks = {block};
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(
      XMLText(*m, &m_doc),
      DocumentText("\t<guid>0x1032547698BADCFE0001020304050607</guid>\n"
                   "\t<timestamp>2001/09/09 03:46:40</timestamp>\n"
                   "\t<name>Run</name>\n\t<site/>\n\t<operator/>\n\t<instrument/>\n\t<calibration/>\n\t<notes/>\n"
                   "\t<type>1</type>\n\t<runtime>0x0000000000000000</runtime>\n"
                   "\t<anlzid>4294967295</anlzid>\n\t<sktableid>0</sktableid>\n"
                   "\t<miscarray>\n\t\t<nd>\n\t\t\t<t>2</t>\n\t\t\t<id>9</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n"
                   "\t\t\t<dw>3</dw>\n\t\t</nd>\n\t</miscarray>\n"
                   "\t<markerarray>\n\t\t<n>\n\t\t\t<bit>1</bit>\n\t\t\t<name>Ev</name>\n\t\t\t<color>0,0,0</color>\n"
                   "\t\t</n>\n\t</markerarray>\n"
                   "\t<mblockarray>\n\t\t<mblocknode>\n\t\t\t<blockid>1</blockid>\n\t\t\t<nspectra>2</nspectra>\n"
                   "\t\t\t<deltatime>0x000000000000F03F</deltatime>\n\t\t\t<rt60exid>-1</rt60exid>\n"
                   "\t\t\t<valuearray/>\n\t\t\t<channelarray/>\n\t\t</mblocknode>\n\t</mblockarray>\n"));
  const std::string first = XMLText(*m, &m_doc);
  const std::string second = XMLRoundTrip(first, CMisure(), &m_doc);
  EXPECT_EQ(first, second);
}

// Old forms are brought up to the current fields. Misc values of versions 1 to 3 keep their kind
// and payload. The kind 4 value of id 12 stays a misc value because its id is not negative, and
// its payload is not written. The oldest header's start 1000000005 less the default measurement
// time 1000000000 gives 5. The channel name 2.5 becomes its value, and the second block's channel
// gets sqlid 2.
TEST_F(MisureTest, OldestFormsIntoTheirXML) {
  MeasurementForm form;
  form.version = 3;
  form.anlzid = 3;
  form.misc = {MiscForm{.version = 1, .t = 0, .id = 8, .s = u"v1"},
               MiscForm{.version = 2, .t = 1, .id = 9, .m = 4, .r = 0.5f},
               MiscForm{.version = 3, .t = 2, .id = 10, .dw = 7}, MiscForm{.version = 3, .t = 3, .id = 11, .dw = 8},
               MiscForm{.version = 1, .t = 4, .id = 12, .s = u"kept", .dw = 9}};
  ChannelForm channel;
  channel.version = 1;
  channel.chname = u"2.5";
  channel.weight = u"C";
  channel.detector = u"Slow";
  channel.values.assign(3, ValueUnitForm{.version = 1, .valueid = {99, 99, 4, 0}});
  BlockForm block;
  block.nspectra = 2;
  block.channels = {channel};
  form.blocks = {block, block};
  WaveForm wave;
  form.waveHeaders = {OldestWaveHeaderBytes(100, 1000000005, wave)};
  CMisure* m = LoadOne(MeasurementArchive(form));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_arrWaves[0].starttime, 5.0);
  EXPECT_EQ(m->GetChannel(1)->sqlid, 2);
  EXPECT_EQ(m->GetChannel(1)->chvalue, 2.5);
  const std::string text = XMLText(*m, &m_doc);
  const std::string misc =
      "\t<miscarray>\n"
      "\t\t<nd>\n\t\t\t<t>0</t>\n\t\t\t<id>8</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n\t\t\t<s>v1</s>\n\t\t</nd>\n"
      "\t\t<nd>\n\t\t\t<t>1</t>\n\t\t\t<id>9</id>\n\t\t\t<m>4</m>\n\t\t\t<nm/>\n"
      "\t\t\t<r>0x000000000000E03F</r>\n\t\t</nd>\n"
      "\t\t<nd>\n\t\t\t<t>2</t>\n\t\t\t<id>10</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n\t\t\t<dw>7</dw>\n\t\t</nd>\n"
      "\t\t<nd>\n\t\t\t<t>3</t>\n\t\t\t<id>11</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n\t\t\t<dw>8</dw>\n\t\t</nd>\n"
      "\t\t<nd>\n\t\t\t<t>4</t>\n\t\t\t<id>12</id>\n\t\t\t<m>0</m>\n\t\t\t<nm/>\n\t\t</nd>\n"
      "\t</miscarray>\n\t<markerarray/>\n";
  EXPECT_NE(text.find(misc), std::string::npos) << text;
  // Old units: three value units are levels, levels and a status value, with weighting C and
  // detector S; the offsets follow one another from the start of the record.
  const std::string unit =
      "\t\t\t\t\t\t<valuenode>\n\t\t\t\t\t\t\t<valuename>Leq</valuename>\n"
      "\t\t\t\t\t\t\t<unitname>dB</unitname>\n\t\t\t\t\t\t\t<storage>3</storage>\n"
      "\t\t\t\t\t\t\t<offset>8</offset>\n\t\t\t\t\t\t\t<flags>0</flags>\n"
      "\t\t\t\t\t\t\t<realvalue>0x0000000000000000</realvalue>\n"
      "\t\t\t\t\t\t\t<valueid>0x08030200</valueid>\n\t\t\t\t\t\t</valuenode>\n";
  EXPECT_NE(text.find(unit), std::string::npos) << text;
  EXPECT_NE(text.find("<sqlid>2</sqlid>\n\t\t\t\t\t<chnameid>0</chnameid>\n\t\t\t\t\t<chname>2.5</chname>\n"
                      "\t\t\t\t\t<chunit>EU</chunit>\n\t\t\t\t\t<chvalue>0x0000000000000440</chvalue>\n"),
            std::string::npos);
}

// Spectra are written per list and group: a count, a countmis for each group, then data and guid
// for each spectrum, indexed by group and item. With n = 2 each spectrum holds 1 and 2, and the
// reverberation times hold two values of 0.5. Reading the text into a new measurement gives back
// two receiver groups and the same text.
TEST_F(MisureTest, XMLOfBuildingAcoustics) {
  CMisure* m = LoadOne(MeasurementArchive(BuildingMeasurement({.version = 9, .n = 2})));
  ASSERT_NE(m, nullptr);
  const std::string text = XMLText(*m, &m_doc);
  const std::string expected =
      "\t<ba_emitter_count>1</ba_emitter_count>\n\t<ba_emitter_countmis_0>1</ba_emitter_countmis_0>\n"
      "\t<ba_emitter_data_0_0>0x0000803F00000040</ba_emitter_data_0_0>\n"
      "\t<ba_emitter_guid_0_0>0x11111111111111111111111111111111</ba_emitter_guid_0_0>\n"
      "\t<ba_emitter_corner_count>0</ba_emitter_corner_count>\n"
      "\t<ba_receiver_count>2</ba_receiver_count>\n\t<ba_receiver_countmis_0>2</ba_receiver_countmis_0>\n"
      "\t<ba_receiver_data_0_0>0x0000803F00000040</ba_receiver_data_0_0>\n"
      "\t<ba_receiver_guid_0_0>0x22222222222222222222222222222222</ba_receiver_guid_0_0>\n"
      "\t<ba_receiver_data_0_1>0x0000803F00000040</ba_receiver_data_0_1>\n"
      "\t<ba_receiver_guid_0_1>0x22222222222222222222222222222222</ba_receiver_guid_0_1>\n"
      "\t<ba_receiver_countmis_1>0</ba_receiver_countmis_1>\n"
      "\t<ba_receiver_corner_count>0</ba_receiver_corner_count>\n"
      "\t<ba_backnoise_count>1</ba_backnoise_count>\n"
      "\t<ba_backnoise_data_0>0x0000803F00000040</ba_backnoise_data_0>\n"
      "\t<ba_backnoise_guid_0>0x33333333333333333333333333333333</ba_backnoise_guid_0>\n"
      "\t<ba_backnoise_corner_count>0</ba_backnoise_corner_count>\n"
      "\t<ba_rt60_data>0x000000000000E03F000000000000E03F</ba_rt60_data>\n"
      "\t<ba_rt60_guid>0x44444444444444444444444444444444</ba_rt60_guid>\n";
  EXPECT_NE(text.find("</mblockarray>\n" + expected), std::string::npos) << text;
  EXPECT_NE(
      text.find("\t<ba_flags>32</ba_flags>\n\t<ba_isolmode>5</ba_isolmode>\n\t<ba_norma>0</ba_norma>\n"
                "\t<ba_range>1</ba_range>\n\t<ba_banda>1</ba_banda>\n\t<ba_srcpositions>2</ba_srcpositions>\n"
                "\t<ba_16283_uncertainty>0x0A0000000B0000000C0000000D0000000E0000000F000000100000001100000012000000"
                "</ba_16283_uncertainty>\n"),
      std::string::npos);
  EXPECT_NE(text.find("\t<ba_fsource>1</ba_fsource>\n\t<ba_fangle>2</ba_fangle>\n\t<ba_fmethod>3</ba_fmethod>\n"
                      "\t<ba_uncertainty>0x0000000000000040</ba_uncertainty>\n"
                      "\t<ba_coveragefactoriso12999>2</ba_coveragefactoriso12999>\n\t<ba_mass>"),
            std::string::npos);
  // ba_pressure is the last element before the document's end.
  EXPECT_TRUE(text.ends_with("</ba_pressure>\n</qxwxml>\n\n"));

  CMisure copy;
  ReadXML(
      text, [&](CKTAXMLArchive& ar) { copy.SerializeXML(ar); }, &m_doc);
  EXPECT_EQ(copy.ba_receiver.size(), 2u);
  EXPECT_EQ(XMLText(copy, &m_doc), text);

  // Without reverberation times every band is written as 1.0, and the measurement keeps none.
  m->ba_rt60_data.clear();
  EXPECT_NE(XMLText(*m, &m_doc).find("<ba_rt60_data>0x000000000000F03F000000000000F03F</ba_rt60_data>"),
            std::string::npos);
  EXPECT_TRUE(m->ba_rt60_data.empty());
}

}  // namespace
