// The export of measurements into the new document: the rows of a whole measurement written by
// hand, the audio tracks of every sample format, reverberation measurements, the record layouts,
// the search tags, the merge of equal masks and a row that fails while the export goes on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "MeasureFixtures.h"
#include "app/ModelSetup.h"
#include "database/CQXDBConnection.h"
#include "database/CQXDBDocument.h"
#include "database/SqlCommand.h"
#include "measure/CMisure.h"
#include "measure/SearchTags.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/Progress.h"
#include "system/Text.h"

namespace {

using namespace measuretest;
using testsupport::Rows;
using Elements = std::map<std::u16string, std::string>;

constexpr std::array<uint8_t, 16> kGuid = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0, 1, 2, 3, 4, 5, 6, 7};

// Writes each byte as two uppercase hex digits, high nibble first, in the same form as SQLite's
// hex(), so expected blobs can be given as plain text: Hex("AB") gives "4142".
std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // The cast to uint8_t keeps bytes above 0x7F from giving a negative index where char is
    // signed; the shift takes the high nibble and the mask below takes the low one.
    text.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
    text.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
  }
  return text;
}

// The header XML of an audio row, as its file form writes it.
std::string HeaderXML(uint64_t samples, const std::string& start, int32_t channel, const std::string& scale,
                      const std::string& peak, const std::string& format) {
  // Expected rows are compared byte for byte, so the CRLF line ends and the tab indents must match
  // the exporter's output exactly.
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<qxwxml>\r\n";
  // Fields follow in a fixed order: sample count, start, channel number, scale and overall peak,
  // then the format block passed in.
  text += "\t<samplecount>" + std::to_string(samples) + "</samplecount>\r\n\t<starttime>" + start +
          "</starttime>\r\n\t<chnumber>" + std::to_string(channel) + "</chnumber>\r\n\t<scale>" + scale +
          "</scale>\r\n\t<ovrlpeak>" + peak + "</ovrlpeak>\r\n" + format;
  // Every header ends with the closing tag followed by one empty CRLF line.
  return text + "</qxwxml>\r\n\r\n";
}

// Builds the wave-format part of a header from six integers, in the order tag, channels, rate,
// bytes per second, block align and bits.
std::string FormatXML(int tag, int channels, int rate, int bytesPerSecond, int align, int bits) {
  return "\t<wfxformattag>" + std::to_string(tag) + "</wfxformattag>\r\n\t<wfxnch>" + std::to_string(channels) +
         "</wfxnch>\r\n\t<wfxsr>" + std::to_string(rate) + "</wfxsr>\r\n\t<wfxbps>" + std::to_string(bytesPerSecond) +
         "</wfxbps>\r\n\t<wfxalign>" + std::to_string(align) + "</wfxalign>\r\n\t<wfxbits>" + std::to_string(bits) +
         "</wfxbits>\r\n";
}

// The format of every converted track row: tag 3, one channel, 8000 per second, 4-byte frames, so
// 8000 x 4 = 32000 bytes per second. A PCM track of N channels leaves as N rows in this format.
const std::string kFloatMono8000 = FormatXML(3, 1, 8000, 32000, 4, 32);

// A track stream: its header, then the sample bytes.
std::string Track(const WaveForm& form, const std::string& samples) { return WaveHeaderBytes(form) + samples; }

// Runs `write` on a fresh ArchiveWriter and returns the bytes it wrote. This lets a case describe
// a stream as a chain of typed writes.
std::string Samples(const std::function<void(ArchiveWriter&)>& write) {
  ArchiveWriter w;
  write(w);
  return Bytes(w);
}

// Each test converts old documents written into a temporary folder and then queries the new
// documents. A progress hook counts export steps, and it can also make every later read of the old
// file fail.
class ExportTest : public ::testing::Test {
 protected:
  // Registration is needed once per suite, before any document is opened.
  static void SetUpTestSuite() { RegisterModelClasses(PersistentClasses()); }

  // TMPDIR already points at m_temp, because the members are initialized first. The directory is
  // created here so the export has somewhere to write, and TearDown can check that it is empty
  // again.
  void SetUp() override {
    InstallModel(m_doc);
    std::filesystem::create_directory(m_temp);
    platform::SetProgressReceiver(
        [](void* test, uint32_t type, uint64_t) {
          auto* self = static_cast<ExportTest*>(test);
          // Only progress of type 1 is counted. The counter always reaches at least 1 before the
          // comparison, so an m_failReadsAt of 0 never fires.
          if (type == 1 && ++self->m_steps == self->m_failReadsAt) self->FailReads();
        },
        this);
  }

  // The hook holds a pointer to this fixture, so it is removed before the fixture is destroyed.
  void TearDown() override {
    platform::SetProgressReceiver(nullptr, nullptr);
    // Every temporary file of the export is gone again.
    EXPECT_TRUE(std::filesystem::is_empty(m_temp));
  }

  // Opens an old document of these elements and exports its measurements into a new document;
  // `prepare` may change the new document first. The streams named in `broken` cannot be read;
  // those of `declared` declare that many bytes, more than they hold. From the export's progress
  // step `failReadsAt` on (when not 0), every read of the old document fails.
  void Convert(const Elements& elements, const std::function<void(CQXDBDocument&)>& prepare = {},
               const std::vector<std::u16string>& broken = {}, const std::map<std::u16string, uint32_t>& declared = {},
               int failReadsAt = 0) {
    // Each call in a test gets its own pair of files (doc1, doc2, and so on), so a second Convert
    // never opens the first call's new document.
    const std::string name = "doc" + std::to_string(++m_files);
    m_source = m_folder.Join(name + ".qxw");
    WriteMeasureDocument(m_source, elements, broken, declared);
    // m_doc is reused between calls, so it is reset before the next old document is opened into
    // it.
    m_doc.OnNewDocument();
    // ASSERT in a void helper returns from Convert only; the test goes on and fails on its own
    // queries.
    ASSERT_TRUE(m_doc.OnOpenDocument(m_folder.Join16(name + ".qxw")));
    m_path = m_folder.Join(name + ".qx3");
    CQXDBDocument db;
    // With journalling off, no journal file is left beside the new document, and the queries that
    // follow see a single file.
    db.SetJournalling(false);
    ASSERT_EQ(db.OpenOrCreate(platform::Utf8ToUtf16(m_path)), kDbOk);
    // Runs on the open new document before any measurement is exported, for example to install a
    // trigger.
    if (prepare) prepare(db);
    // The step counter and the failure point cover this export loop only.
    m_steps = 0;
    m_failReadsAt = failReadsAt;
    // Keywords gather over all measurements of this export into one list.
    m_keywords.clear();
    // Each ExportMeasurement call reports progress through the hook, so m_steps counts across all
    // measurements.
    for (CMisure* measurement : *GetMeasurements(m_doc)) measurement->ExportMeasurement(db, m_keywords);
    // Disarmed once the export is done, so progress reported later cannot break reads.
    m_failReadsAt = 0;
    m_refusals.clear();
    // Each refusal becomes one line: what was refused, how many times, and why.
    for (const CQXDBDatabase::Refusal& refusal : db.Refusals()) {
      m_refusals.push_back(platform::Utf16ToUtf8(refusal.what) + " x" + std::to_string(refusal.count) + ": " +
                           platform::Utf16ToUtf8(refusal.reason));
    }
    m_dropped.clear();
    // Dropped parts come from the load, not from the export, so they carry no count.
    for (const CKTDoc::Dropped& dropped : m_doc.GetDropped()) {
      m_dropped.push_back(platform::Utf16ToUtf8(dropped.what) + ": " + platform::Utf16ToUtf8(dropped.reason));
    }
    // Called before the pool closes, as ExportBlock does. The test's queries then open m_path
    // afresh through testsupport::Query.
    db.DeleteSampleTables();
    db.Pool().Close();
  }

  // The open old document's descriptors are replaced by one open for writing only: every read of
  // them fails from now on, as the reads of a failing disk do.
  void FailReads() {
    // Each /proc/self/fd link names the resolved absolute path, so the source path is made
    // canonical before the comparison.
    const std::filesystem::path source = std::filesystem::canonical(m_source);
    std::vector<int> descriptors;
    // Each entry of /proc/self/fd is named by a descriptor number, and its link target is the file
    // that descriptor has open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      // The error_code overload is used so that an entry which cannot be read (for example, the
      // iterator's own descriptor once closed) gives an empty path instead of throwing.
      std::error_code error;
      // A matching link target means this descriptor has the old document open.
      if (std::filesystem::read_symlink(entry.path(), error) == source)
        descriptors.push_back(std::stoi(entry.path().filename().string()));
    }
    // A write-only descriptor on the same file: reads through it fail with EBADF, which gives the
    // "Bad file descriptor" text that the refusals show.
    const int writeOnly = ::open(source.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writeOnly, 0);
    // dup2 makes each found descriptor number refer to the write-only file. The old document's
    // reader keeps its numbers, but every read through them now fails.
    for (const int descriptor : descriptors) EXPECT_EQ(::dup2(writeOnly, descriptor), descriptor);
    ::close(writeOnly);
    // If no descriptor was found, the failure was never injected, and a case expecting it must not
    // pass by accident.
    EXPECT_FALSE(descriptors.empty());
  }

  // Queries the new document of the last Convert.
  Rows Query(const std::string& sql) const { return testsupport::Query(m_path, sql); }
  // What the last export left out, as "<what> x<count>: <reason>", and what the load left out,
  // as "<what>: <reason>".
  std::vector<std::string> m_refusals;
  // Filled by Convert from the document's dropped list.
  std::vector<std::string> m_dropped;

  // The loaded measurements: a test asserts their number before it looks into one, so that a
  // load that failed fails the test and nothing more.
  CMisureArray& Loaded() { return *GetMeasurements(m_doc); }

  // The exported measurement's XML read back into a measurement of its own.
  CMisure& StoredMeasurement() {
    // An export of one measurement writes one row into QX_Measure.
    const Rows rows = Query("SELECT QX_Data FROM QX_Measure");
    // The measurement is made through the document's object store and filled from the stored XML.
    CMisure* stored = m_doc.GetObjectStore().Make<CMisure>();
    // With any row count other than 1, the measurement stays as made, and the test's ASSERTs on
    // its blocks fail.
    if (rows.size() == 1)
      ReadXML(
          rows[0][0], [&](CKTAXMLArchive& ar) { stored->SerializeXML(ar); }, &m_doc);
    // Returned by reference; the test reads it right after the call.
    return *stored;
  }

  // Declaration order matters: m_temp uses m_folder, and m_tmpdir uses m_temp, so these three must
  // stay in this order.
  testsupport::TempFolder m_folder;
  // Temporary files of the export go here; TearDown checks that it ends up empty.
  std::string m_temp = m_folder.Join("tmp");
  testsupport::ScopedEnv m_tmpdir{"TMPDIR", m_temp.c_str()};
  // Every generated GUID is the same value, so the new documents do not vary from run to run.
  platform::ScopedGuidGenerator m_guids{[] { return platform::Guid{}; }};
  CKTDoc m_doc;
  // Numbers the file pairs that Convert writes.
  int m_files = 0;
  std::string m_source;
  std::string m_path;
  // The number of type-1 progress reports in the current export.
  int m_steps = 0;
  // The step at which FailReads runs; 0 means never.
  int m_failReadsAt = 0;
  // Search tags collected by the last export, in the order they were added.
  KeywordList m_keywords;
};

// ---------------------------------------------------------------------------------------------
// A whole measurement

// Two blocks: the first with a record time, a 32-bit count and two float bins, its stream ending
// inside the third of four records; the second without a time, two bins of packed floats and a
// float value. One stereo track of 16-bit samples, a bitmap and a JPEG picture.
Elements WholeMeasurement() {
  // GUID, time, name, site and analyzer id fill the QX_Measure row and the search tags.
  MeasurementForm form;
  form.guid = kGuid;
  form.time = 1000000000;
  form.name = u"Traffic noise";
  form.site = u"Main street";
  form.anlzid = 14;
  // The misc values of type 0 are text and type 1 is a number. The one with negative id 3 comes
  // back in the stored XML as the marker "Horn". Its words are not among the keywords, and it is
  // not among the two misc steps counted.
  form.misc = {MiscForm{.t = 0, .id = 1, .s = u"Calibrated microphone"}, MiscForm{.t = 1, .id = 2, .r = 1.5f},
               MiscForm{.t = 0, .id = -3, .s = u"Horn"}};

  BlockForm first;
  // Each record holds a 4-byte time, a 4-byte count and two 4-byte bins: 16 bytes. The stream
  // below holds 16 + 16 + 8 = 40 bytes, so only two of the four records become rows.
  first.nspectra = 4;
  first.deltatime = 0.125f;
  // The value with unit "s" becomes the row time. The storage-10 count is widened to 8 bytes, so
  // each exported record is 8 + 8 = 16 bytes, and the channel's bins start at offset 8.
  first.values = {ValueUnitForm{.valuename = u"Time", .unitname = u"s"},
                  ValueUnitForm{.valuename = u"Count", .unitname = u"n", .storage = 10, .valueid = {10, 0, 0, 0}}};
  ChannelForm left;
  left.chname = u"Left";
  left.filtertype = 1;
  left.bincount = 2;
  // A and B differ only in name and interval, and come back as one mask A from 1 to 3. C's pen
  // colour keeps it apart.
  left.masks = {MaskForm{.name = u"A", .start = 1, .stop = 1}, MaskForm{.name = u"B", .start = 2, .stop = 3},
                MaskForm{.name = u"C", .start = 4, .stop = 4, .penColor = 0x00FF00}};
  first.channels = {left};

  // No time value, so rows are timed 0.5 and 1.0: deltatime apart, starting at deltatime.
  BlockForm second;
  second.nspectra = 2;
  second.deltatime = 0.5f;
  ChannelForm right;
  right.chname = u"Right";
  right.filtertype = 2;
  right.bincount = 2;
  // Storage 9 bins take 8 stored bytes each: a float, then 4 filler bytes. Each leaves as a
  // double, and the Lmax value stays a 4-byte float, so records are 20 bytes both in and out.
  right.unit = ValueUnitForm{.unitname = u"g", .storage = 9};
  right.values = {ValueUnitForm{.valuename = u"Lmax"}};
  right.misc = {MiscForm{.t = 0, .id = 3, .s = u"Windscreen fitted"}};
  second.channels = {right};
  form.blocks = {first, second};

  // Three stereo frames of 16-bit samples, 4 bytes per frame.
  WaveForm wave{.version = 4,
                .samplecount = 3,
                .start = 1000000020,
                .chnumber = 0,
                .channels = 2,
                .rate = 8000,
                .bytesPerSecond = 32000,
                .align = 4,
                .bits = 16,
                .extra = 0};
  // The measurement's own copy of the header is taken here, with start 1000000020.
  form.waveHeaders = {WaveHeaderBytes(wave)};
  // Only the stream's own header gets this start. The exported start comes from the measurement's
  // copy, so this value is never used.
  wave.start = 1000000010;

  // The picture bytes are a 40-byte info header (1 x 1 pixel, 1 plane, 24 bits), 24 zero bytes,
  // then four pixel bytes. Export prepends the 14-byte BMP file header, for 14 + 40 + 4 = 58
  // bytes.
  ArchiveWriter bitmap;
  // Long, Word, Fill and Hex append a 4-byte value, a 2-byte value, zero bytes and literal bytes,
  // in that order.
  bitmap.Long(40).Long(1).Long(1).Word(1).Word(24).Fill(24).Hex("11223344");
  return {
      {u"M1/H", MeasurementArchive(form)},
      {u"M1/B0/S", Samples([](ArchiveWriter& w) {
         // First record: time 0.5, count -2, bins 10 and 20.
         w.Float(0.5f).Long(-2).Float(10.0f).Float(20.0f);
         w.Float(1.0f).Long(7).Float(30.5f).Float(40.25f);
         // The third record stops after its count, 8 of 16 bytes, so it gets no row.
         w.Float(1.5f).Long(100);
       })},
      {u"M1/B1/S", Samples([](ArchiveWriter& w) {
         // Each record is value, bin, filler, bin, filler, in the order of the exported blob: the
         // Lmax value comes last there.
         w.Float(0.1f).Hex("AAAAAAAA").Float(2.5f).Hex("AAAAAAAA").Float(3.0f);
         w.Float(0.05f).Fill(4).Float(-1.0f).Fill(4).Float(4.0f);
       })},
      {u"M1/W/W1", Track(wave, Samples([](ArchiveWriter& w) {
                           // Frames are interleaved left then right. The left channel is 0x4000,
                           // 0x7FFF and -1; the right is -0x8000, 1 and 0. Each channel becomes a
                           // row of three floats; 0x4000 becomes 0.5.
                           w.Short(0x4000).Short(-0x8000).Short(0x7FFF).Short(1).Short(-1).Short(0);
                         }))},
      {u"M1/Bitmap/Bitmap 2", Bytes(bitmap)},
      {u"M1/JPEG/JPEG 1", "JFIFDATA"},
  };
}

// Checks the rows of every table that one whole measurement fills, and the measurement XML stored
// with them.
TEST_F(ExportTest, AMeasurementIntoItsRows) {
  // Neither `prepare` nor failing reads are used.
  Convert(WholeMeasurement());

  EXPECT_EQ(Query("SELECT QX_ID, QX_Name, QX_Time, QX_GUID FROM QX_Measure"),
            (Rows{{"1", "Traffic noise", "1000000000", "{76543210-BA98-FEDC-0001-020304050607}"}}));

  // One table per block, named by measurement and block, indexed by time.
  EXPECT_EQ(Query("SELECT name, sql FROM sqlite_master WHERE name GLOB '__M*' ORDER BY name"),
            (Rows{{"__M1_S1",
                   "CREATE TABLE __M1_S1 (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, "
                   "QX_Time REAL NOT NULL, QX_Data SQLITE_BLOB NOT NULL)"},
                  {"__M1_S1_Idx1", "CREATE INDEX __M1_S1_Idx1 ON __M1_S1 (QX_Time)"},
                  {"__M1_S2",
                   "CREATE TABLE __M1_S2 (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, "
                   "QX_Time REAL NOT NULL, QX_Data SQLITE_BLOB NOT NULL)"},
                  {"__M1_S2_Idx1", "CREATE INDEX __M1_S2_Idx1 ON __M1_S2 (QX_Time)"}}));
  // The record time leaves the records and becomes the row's time; the count grows to 64 bits.
  // The stream ends inside the third record: it and the fourth get no row.
  EXPECT_EQ(Query("SELECT QX_ID, QX_Time, hex(QX_Data) FROM __M1_S1 ORDER BY QX_ID"),
            (Rows{{"1", "0.5", "FEFFFFFFFFFFFFFF000020410000A041"}, {"2", "1.0", "07000000000000000000F44100002142"}}));
  // Without a record time the rows are deltatime apart from deltatime on; packed floats become
  // doubles.
  EXPECT_EQ(Query("SELECT QX_ID, QX_Time, hex(QX_Data) FROM __M1_S2 ORDER BY QX_ID"),
            (Rows{{"1", "0.5", "999999999999B93F000000000000044000004040"},
                  {"2", "1.0", "999999999999A93F000000000000F0BF00008040"}}));

  // The stereo track: one row per channel, 32-bit floats, its start taken from the measurement's
  // list, channel numbers 1 and 2 by the analyzer.
  const std::string start = "0x0000000000003440";
  // Both rows share the track's 3 frames and the mono float format. Channel numbers come from the
  // analyzer, 14 here, not from the stored chnumber 0.
  EXPECT_EQ(
      Query("SELECT QX_ID, QX_MeasID, QX_Header, hex(QX_Data) FROM QX_Audio ORDER BY QX_ID"),
      (Rows{
          {"1", "1", HeaderXML(3, start, 1, "0x0000003F", "0x00FE7F3F", kFloatMono8000), "0000003F00FE7F3F000000B8"},
          {"2", "1", HeaderXML(3, start, 2, "0x0000003F", "0x0000803F", kFloatMono8000), "000080BF0000003800000000"}}));

  // Pictures in the order of their storages; the bitmap gains its file header.
  EXPECT_EQ(Query("SELECT QX_ID, QX_Type, QX_MeasID, QX_Name, hex(QX_Data) FROM QX_Image ORDER BY QX_ID"),
            (Rows{{"1", "2", "1", "",
                   "424D3A0000000000000036000000"
                   "28000000010000000100000001001800" +
                       std::string(48, '0') + "11223344"},
                  {"2", "4", "1", "", Hex("JFIFDATA")}}));
  // Checking the size first keeps a failed load from indexing into an empty array.
  ASSERT_EQ(Loaded().size(), 1u);
  const std::vector<CStreamObj*>& pictures = Loaded()[0]->m_Pictures.m_list;
  ASSERT_EQ(pictures.size(), 2u);
  // Each picture object records the row id that its image row received, in storage order.
  EXPECT_EQ(pictures[0]->m_nNewID, 1);
  EXPECT_EQ(pictures[1]->m_nNewID, 2);
  // Only measurements of type 22 fill QX_RT60.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_RT60"), (Rows{{"0"}}));

  // "tacho" comes from the storage-10 count; then the words of name, site and text misc; "ld831"
  // from analyzer 14; "audio" from the track; "octave" and "fft" from filter types 1 and 2; and
  // the channel misc last.
  EXPECT_EQ(m_keywords, (KeywordList{u"tacho", u"Traffic", u"noise", u"Main", u"street", u"Calibrated", u"microphone",
                                     u"ld831", u"audio", u"octave", u"fft", u"Windscreen", u"fitted"}));
  // The header, two misc values, one channel misc value, the track, two pictures, four records.
  EXPECT_EQ(m_steps, 11);

  // The measurement's XML shows the new layout and the merged masks.
  CMisure& stored = StoredMeasurement();
  // Both blocks come back, including the one whose stream ended early.
  ASSERT_EQ(stored.m_arrBlocks.size(), 2u);
  const CMeasureBlock& block = *stored.m_arrBlocks[0];
  // The time value has left the layout, so only Count remains.
  ASSERT_EQ(block.m_arrValues.size(), 1u);
  EXPECT_EQ(block.m_arrValues[0]->valuename, u"Count");
  // Count is now first in the record, at offset 0.
  EXPECT_EQ(block.m_arrValues[0]->offset, 0);
  ASSERT_EQ(block.m_arrChannels.size(), 1u);
  const CChannel& channel = *block.m_arrChannels[0];
  // The bins follow the widened 8-byte count.
  EXPECT_EQ(channel.spvalue.offset, 8);
  ASSERT_EQ(channel.m_masks.size(), 2u);
  EXPECT_EQ(channel.m_masks[0]->name, u"A");
  // The adjacent intervals 1-1 and 2-3 have merged into a single interval, 1 to 3.
  EXPECT_EQ(channel.m_masks[0]->startarray, (std::vector<int32_t>{1}));
  EXPECT_EQ(channel.m_masks[0]->stoparray, (std::vector<int32_t>{3}));
  EXPECT_EQ(channel.m_masks[1]->name, u"C");
  EXPECT_EQ(channel.m_masks[1]->startarray, (std::vector<int32_t>{4}));
  EXPECT_EQ(channel.m_masks[1]->stoparray, (std::vector<int32_t>{4}));
  // Only the negative-id misc value becomes a marker.
  ASSERT_EQ(stored.m_arrMarkers.size(), 1u);
  EXPECT_EQ(stored.m_arrMarkers[0].name, u"Horn");
}

// ---------------------------------------------------------------------------------------------
// Audio tracks

TEST_F(ExportTest, AudioTracksOfEveryFormat) {
  // One case per track format. Its expected rows are numbered from 1 in the loop.
  struct Case {
    const char* what;
    int32_t anlzid;
    WaveForm wave;
    std::string samples;
    // Header and data of each row.
    std::vector<std::pair<std::string, std::string>> rows;
    // Of the measurement's one block.
    int32_t records = 2;
  };
  const std::string start = "0x0000000000002440";  // 10 s
  // Every case is at 8000 per second, with bytesPerSecond = 8000 x align, stored channel number 5,
  // scale 1 and no peak.
  const auto wave = [](uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align, uint64_t frames) {
    return WaveForm{.version = 3,
                    .samplecount = frames,
                    .chnumber = 5,
                    .scale = 1.0f,
                    .ovrlpeak = 0.0f,
                    .formatTag = tag,
                    .channels = channels,
                    .rate = 8000,
                    .bytesPerSecond = 8000u * align,
                    .align = align,
                    .bits = bits,
                    .extra = 0};
  };
  // Which channel number is used: analyzer 0 gives 1, and 20 keeps the stored 5. Analyzer 9 gives
  // 1 for both channels when the block has 2 records, and keeps 5 when it has 1. Converted tracks
  // get a peak taken from their samples; copied ones keep the stored peak of 0.
  const Case cases[] = {
      {"8-bit samples around 128",
       0,
       wave(1, 1, 8, 1, 4),
       std::string("\x80\x7F\x00\xFF", 4),
       {{HeaderXML(4, start, 1, "0x0000803F", "0x0000803F", kFloatMono8000), "00000000000000BC000080BF00007E3F"}}},
      {"24-bit samples at their own width",
       0,
       wave(1, 1, 24, 3, 3),
       std::string("\x00\x00\x40\x00\x00\x80\x01\x00\x00", 9),
       {{HeaderXML(3, start, 1, "0x0000803F", "0x0000803F", kFloatMono8000), "0000003F000080BF00000034"}}},
      {"floats of two channels, one channel in the measurement",
       9,
       wave(3, 2, 32, 8, 2),
       Samples([](ArchiveWriter& w) { w.Float(0.25f).Float(-0.75f).Float(1.5f).Float(0.0f); }),
       {{HeaderXML(2, start, 1, "0x0000803F", "0x0000C03F", kFloatMono8000), "0000803E0000C03F"},
        {HeaderXML(2, start, 1, "0x0000803F", "0x0000403F", kFloatMono8000), "000040BF00000000"}}},
      {"floats of two channels, one channel of a single record keeps the stored number",
       9,
       wave(3, 2, 32, 8, 2),
       Samples([](ArchiveWriter& w) { w.Float(0.25f).Float(-0.75f).Float(1.5f).Float(0.0f); }),
       {{HeaderXML(2, start, 5, "0x0000803F", "0x0000C03F", kFloatMono8000), "0000803E0000C03F"},
        {HeaderXML(2, start, 5, "0x0000803F", "0x0000403F", kFloatMono8000), "000040BF00000000"}},
       1},
      {"floats of one channel are copied, and an analyzer without a number keeps the stored one",
       20,
       wave(3, 1, 32, 4, 2),
       "ABCDEFGH",
       {{HeaderXML(2, start, 5, "0x0000803F", "0x00000000", FormatXML(3, 1, 8000, 32000, 4, 32)), Hex("ABCDEFGH")}}},
      {"frames too small for their samples are copied",
       0,
       wave(1, 2, 16, 2, 2),
       "ABCD",
       {{HeaderXML(2, start, 1, "0x0000803F", "0x00000000", FormatXML(1, 2, 8000, 16000, 2, 16)), Hex("ABCD")}}},
      {"a count beyond the data is cut to the frames read",
       0,
       wave(1, 1, 16, 2, 10),
       std::string("\x00\x40\x00\xC0\x01", 5),
       {{HeaderXML(2, start, 1, "0x0000803F", "0x0000003F", kFloatMono8000), "0000003F000000BF"}}},
      {"frames past the header's count are left unread",
       0,
       wave(1, 1, 16, 2, 2),
       std::string("\x00\x40\x00\xC0\x00\x20", 6),
       {{HeaderXML(2, start, 1, "0x0000803F", "0x0000003F", kFloatMono8000), "0000003F000000BF"}}},
      {"a copied track keeps its bytes to its stream's end, past the header's count",
       20,
       wave(3, 1, 32, 4, 1),
       "ABCDEFGH",
       {{HeaderXML(1, start, 5, "0x0000803F", "0x00000000", FormatXML(3, 1, 8000, 32000, 4, 32)), Hex("ABCDEFGH")}}},
      {"no samples give a row without data",
       0,
       wave(1, 1, 16, 2, 0),
       "",
       {{HeaderXML(0, start, 1, "0x0000803F", "0x00000000", kFloatMono8000), ""}}},
  };
  // Each case exports a one-block measurement with one default channel, an empty block stream and
  // one track.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementForm form;
    form.anlzid = c.anlzid;
    BlockForm block;
    block.nspectra = c.records;
    // One channel with all fields at their defaults.
    block.channels = {ChannelForm{}};
    form.blocks = {block};
    WaveForm header = c.wave;
    // Only the measurement's copy of the header gets this start, and the expected start is taken
    // from it.
    header.start = 1000000010;
    form.waveHeaders = {WaveHeaderBytes(header)};
    // An empty block stream keeps the case about the track; its refusal is not checked here.
    Convert({{u"M1/H", MeasurementArchive(form)}, {u"M1/W/W1", Track(c.wave, c.samples)}, {u"M1/B0/S", ""}});
    Rows expected;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      // Row ids run from 1 in case order.
      expected.push_back({std::to_string(i + 1), c.rows[i].first, c.rows[i].second});
    }
    EXPECT_EQ(Query("SELECT QX_ID, QX_Header, hex(QX_Data) FROM QX_Audio ORDER BY QX_ID"), expected);
  }
}

// A header whose rate and bytes per second are 0 must not stop the conversion: the three 16-bit
// samples still become three floats.
TEST_F(ExportTest, SampleRateZeroStillEnds) {
  MeasurementForm form;
  WaveForm wave{.version = 0,
                .samplecount = 3,
                .start = 1000000000,
                .channels = 1,
                .rate = 0,
                .bytesPerSecond = 0,
                .align = 2,
                .bits = 16,
                .extra = 0};
  form.waveHeaders = {WaveHeaderBytes(wave)};
  Convert({{u"M1/H", MeasurementArchive(form)},
           {u"M1/W/W1", Track(wave, Samples([](ArchiveWriter& w) { w.Short(0x4000).Short(0x2000).Short(0); }))}});
  // 0x4000, 0x2000 and 0 become 0.5, 0.25 and 0.
  EXPECT_EQ(Query("SELECT hex(QX_Data) FROM QX_Audio"), (Rows{{"0000003F0000803E00000000"}}));
}

// Five listed tracks, of which only track 1 can be read. Each still counts one progress step, and
// each failure is one refusal line.
TEST_F(ExportTest, TracksThatCannotBeReadGiveNoRowsButTheirSteps) {
  MeasurementForm form;
  WaveForm wave;
  wave.samplecount = 1;
  // The measurement header lists all five tracks with the same version-0 header.
  form.waveHeaders.assign(5, WaveHeaderBytes(wave));
  WaveForm later = wave;
  later.version = 5;
  WaveForm highest = wave;
  // The top bit set checks that the version is shown unsigned in the refusal.
  highest.version = 0x80000000;
  // Track 2 has no stream; the headers of tracks 3 and 4 are of later versions; track 5's stream
  // is damaged.
  Convert({{u"M1/H", MeasurementArchive(form)},
           {u"M1/W/W1", Track(wave, std::string("\x01\x00", 2))},
           {u"M1/W/W3", Track(later, std::string("\x01\x00", 2))},
           {u"M1/W/W4", Track(highest, std::string("\x01\x00", 2))},
           {u"M1/W/W5", Track(wave, std::string("\x01\x00", 2))}},
          {}, {u"M1/W/W5"});
  // Track 1's single sample, 1, becomes one float row.
  EXPECT_EQ(Query("SELECT QX_ID, hex(QX_Data) FROM QX_Audio"), (Rows{{"1", "00000038"}}));
  // One step for the header and one for each listed track, whether read or refused.
  EXPECT_EQ(m_steps, 1 + 5);
  EXPECT_EQ(m_refusals,
            (std::vector<std::string>{
                "audio track 2 of measurement 1 x1: its stream is missing",
                "audio track 3 of measurement 1 x1: its stream is damaged: unsupported version 5 of CKTWAVE_Header",
                "audio track 4 of measurement 1 x1: its stream is damaged: unsupported version 2147483648 of "
                "CKTWAVE_Header",
                "audio track 5 of measurement 1 x1: its stream is damaged: stream: mini sector beyond the mini "
                "allocation table"}));
  // Without the storage "W" no track has rows.
  Convert({{u"M1/H", MeasurementArchive(form)}});
  // No track has a stream, so none gives a row.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Audio"), (Rows{{"0"}}));
  // The five listed tracks still count their steps.
  EXPECT_EQ(m_steps, 1 + 5);
  std::vector<std::string> missing;
  for (int k = 1; k <= 5; ++k)
    missing.push_back("audio track " + std::to_string(k) + " of measurement 1 x1: its stream is missing");
  EXPECT_EQ(m_refusals, missing);
}

// ---------------------------------------------------------------------------------------------
// Reverberation measurements

TEST_F(ExportTest, ReverberationDataInsteadOfSamples) {
  // Type 22 is a reverberation measurement. Its M1/RT stream goes into QX_RT60 instead of sample
  // tables.
  MeasurementForm form;
  form.type = 22;
  // Analyzer 5 gives the tag "ld824".
  form.anlzid = 5;
  BlockForm block;
  block.nspectra = 2;
  ChannelForm channel;
  channel.bincount = 1;
  channel.filtertype = 1;
  channel.misc = {MiscForm{.t = 0, .id = 4, .s = u"Loudspeaker"}};
  // Two masks of equal form at adjacent intervals, which would merge in another kind of
  // measurement.
  channel.masks = {MaskForm{.start = 1, .stop = 1}, MaskForm{.start = 2, .stop = 2}};
  block.channels = {channel};
  form.blocks = {block};
  WaveForm wave;
  wave.samplecount = 1;
  form.waveHeaders = {WaveHeaderBytes(wave)};
  Convert({{u"M1/H", MeasurementArchive(form)},
           {u"M1/B0/S", Samples([](ArchiveWriter& w) { w.Float(1.0f).Float(2.0f); })},
           {u"M1/W/W1", Track(wave, std::string("\x00\x40", 2))},
           {u"M1/RT", "reverberation"}});
  // One RT60 row, tied to measurement 1, with section id 1 and the stream's bytes as data.
  EXPECT_EQ(Query("SELECT QX_ID, QX_MeasID, QX_SectionID, QX_Data FROM QX_RT60"),
            (Rows{{"1", "1", "1", "reverberation"}}));
  ASSERT_EQ(Loaded().size(), 1u);
  CMisure& loaded = *Loaded()[0];
  ASSERT_EQ(loaded.m_arrBlocks.size(), 1u);
  // The block records the id of its RT60 row, both in memory and in the stored XML.
  EXPECT_EQ(loaded.m_arrBlocks[0]->rt60exid, 1);
  CMisure& stored = StoredMeasurement();
  ASSERT_EQ(stored.m_arrBlocks.size(), 1u);
  EXPECT_EQ(stored.m_arrBlocks[0]->rt60exid, 1);
  // The block stream is passed over: no sample table is created.
  EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name GLOB '__M*'"), (Rows{{"0"}}));
  // The track is still exported.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Audio"), (Rows{{"1"}}));
  // Its tags but no channel's, no "audio"; its masks stay as they are.
  EXPECT_EQ(m_keywords, (KeywordList{u"ld824", u"rt60"}));
  ASSERT_NE(loaded.GetChannel(0), nullptr);
  ASSERT_EQ(loaded.GetChannel(0)->m_masks.size(), 2u);
  // Not merged: the interval arrays stay empty.
  EXPECT_TRUE(loaded.GetChannel(0)->m_masks[0]->startarray.empty());
  // The header and the track; neither the channel's misc value nor the records.
  EXPECT_EQ(m_steps, 2);
}

// A reverberation measurement with no blocks still writes its RT60 row. Without an RT stream it
// writes none, but the measurement row is still there.
TEST_F(ExportTest, ReverberationWithoutBlocksOrData) {
  MeasurementForm form;
  form.type = 22;
  Convert({{u"M1/H", MeasurementArchive(form)}, {u"M1/RT", "rt"}});
  // One RT60 row holding the RT stream's bytes.
  EXPECT_EQ(Query("SELECT QX_ID, QX_Data FROM QX_RT60"), (Rows{{"1", "rt"}}));
  Convert({{u"M1/H", MeasurementArchive(form)}});
  EXPECT_EQ(Query("SELECT count(*) FROM QX_RT60"), (Rows{{"0"}}));
  // The missing RT stream does not stop the measurement row.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Measure"), (Rows{{"1"}}));
}

// ---------------------------------------------------------------------------------------------
// Records

TEST_F(ExportTest, RecordLayouts) {
  // Checks how a record's time and values are rewritten, using one record of one single-bin
  // channel.
  struct Case {
    const char* what;
    std::vector<ValueUnitForm> values;
    std::string record;
    std::string time, data;
  };
  // The first case's record is 4 + 4 + 4 + 4 = 16 bytes in and 8 + 8 + 4 = 20 bytes out. The
  // second case's record is 8 + 8 + 4 = 20 bytes in and 8 + 4 = 12 bytes out.
  const Case cases[] = {
      {"every 32-bit time is widened, not only the first",
       {ValueUnitForm{.unitname = u"s"}, ValueUnitForm{.storage = 10}, ValueUnitForm{.storage = 10}},
       Samples([](ArchiveWriter& w) { w.Float(2.0f).Long(-1).Long(5).Float(1.0f); }),
       "2.0",
       "FFFFFFFFFFFFFFFF05000000000000000000803F"},
      // An 8-byte time leaves the record whole; a packed float of the block becomes a double.
      {"a time and a value of 8 bytes",
       {ValueUnitForm{.unitname = u"s", .storage = 9}, ValueUnitForm{.storage = 9}},
       Samples([](ArchiveWriter& w) { w.Float(0.5f).Hex("AAAAAAAA").Float(0.1f).Hex("AAAAAAAA").Float(1.0f); }),
       "0.5",
       "999999999999B93F0000803F"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementForm form;
    BlockForm block;
    // One record per case, so each case gives exactly one row.
    block.nspectra = 1;
    block.values = c.values;
    block.channels = {ChannelForm{.bincount = 1}};
    form.blocks = {block};
    Convert({{u"M1/H", MeasurementArchive(form)}, {u"M1/B0/S", c.record}});
    // The time column shows the value taken from the record, not deltatime.
    EXPECT_EQ(Query("SELECT QX_Time, hex(QX_Data) FROM __M1_S1"), (Rows{{c.time, c.data}}));
  }
}

// B0 has a stream, but B1 is an element with no S stream inside. One block without its stream
// leaves both blocks without tables.
TEST_F(ExportTest, ABlockWithoutItsStreamLeavesEveryBlockWithoutATable) {
  MeasurementForm form;
  form.blocks = {BlockForm{.channels = {ChannelForm{.bincount = 1}}},
                 BlockForm{.channels = {ChannelForm{.bincount = 1}}}};
  // The trailing slash makes M1/B1 a storage with no streams.
  Convert({{u"M1/H", MeasurementArchive(form)}, {u"M1/B0/S", std::string(40, '\0')}, {u"M1/B1/", ""}});
  // Not even block 1, whose stream is whole, gets a table.
  EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE name GLOB '__M*'"), (Rows{{"0"}}));
  EXPECT_EQ(Query("SELECT QX_ID FROM QX_Measure"), (Rows{{"1"}}));
  ASSERT_EQ(Loaded().size(), 1u);
  ASSERT_EQ(Loaded()[0]->m_arrBlocks.size(), 2u);
  // No block stream is left open after the export.
  EXPECT_EQ(Loaded()[0]->m_arrBlocks[0]->GetOpenCount(), 0);
  // One refusal line for the measurement, not one per block.
  EXPECT_EQ(m_refusals,
            (std::vector<std::string>{"samples of measurement 1 x1: a block's stream is missing or damaged"}));
  // With no blocks at all there is no table either, and the row is still written.
  Convert({{u"M1/H", MeasurementArchive(MeasurementForm{})}});
  EXPECT_EQ(Query("SELECT QX_ID FROM QX_Measure"), (Rows{{"1"}}));
  EXPECT_TRUE(m_refusals.empty());
}

// ---------------------------------------------------------------------------------------------
// A failing row

TEST_F(ExportTest, AFailingRowIsLoggedAndTheExportGoesOn) {
  // The trigger aborts every insert into QX_Audio. It is committed before the export so that it is
  // in force during it.
  Convert(WholeMeasurement(), [](CQXDBDocument& db) {
    SqlCommand(*db.MainConnection(),
               "CREATE TRIGGER refuse BEFORE INSERT ON QX_Audio BEGIN SELECT RAISE(ABORT, 'audio refused'); END;")
        .Execute();
    // Without the commit, the trigger would not be part of the schema that the export writes
    // against.
    db.Commit();
  });
  // Both channel rows of the track are refused.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Audio"), (Rows{{"0"}}));
  // Images, sample rows and the measurement row are still written after the audio failure.
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Image"), (Rows{{"2"}}));
  EXPECT_EQ(Query("SELECT count(*) FROM __M1_S1"), (Rows{{"2"}}));
  EXPECT_EQ(Query("SELECT QX_ID FROM QX_Measure"), (Rows{{"1"}}));
  // The refusal's text also goes to a log file beside the new document.
  const std::string log = testsupport::ReadFile(m_path + ".log");
  EXPECT_NE(log.find("audio refused"), std::string::npos) << log;
  // The same 11 steps as the whole export, so the failure skips no step.
  EXPECT_EQ(m_steps, 11);
  // Both channels' rows of the stereo track, on one line; the first block's stream ends inside
  // its third record.
  EXPECT_EQ(m_refusals, (std::vector<std::string>{
                            "an audio track x2: audio refused",
                            "records of block 1 of measurement 1 x1: 2 of 4 records written; its stream ends early"}));
}

// ---------------------------------------------------------------------------------------------
// Parts left out

// Every part of a measurement storage that the load or the export passes over is named once,
// with how many of how many records, frames or bytes were written where some were: one damaged
// fixture for each place where stored bytes are read.
TEST_F(ExportTest, EveryPartLeftOutIsNamed) {
  // One block of 4 records of two float bins (8 bytes each).
  MeasurementForm form;
  // Four records of two float bins, 8 bytes each; `records` below is 8 floats, 32 bytes.
  form.blocks = {BlockForm{.nspectra = 4, .channels = {ChannelForm{.bincount = 2}}}};
  const std::string records = Samples([](ArchiveWriter& w) {
    for (int i = 0; i < 8; ++i) w.Float(static_cast<float>(i));
  });
  // The plain measurement header, shared by most cases.
  const std::string header = MeasurementArchive(form);
  MeasurementForm tracked = form;
  // Ten mono 16-bit frames at 2 bytes each; several track cases give fewer bytes than that.
  WaveForm wave{.version = 4,
                .samplecount = 10,
                .channels = 1,
                .rate = 8000,
                .bytesPerSecond = 16000,
                .align = 2,
                .bits = 16,
                .extra = 0};
  tracked.waveHeaders = {WaveHeaderBytes(wave)};
  MeasurementForm empty = form;
  // With no bins, each record holds 0 bytes.
  empty.blocks = {BlockForm{.nspectra = 3, .channels = {ChannelForm{.bincount = 0}}}};
  MeasurementForm reverberation = form;
  // Same blocks as `form`, but a reverberation measurement.
  reverberation.type = 22;
  // A track of floats of one channel is copied as it is stored.
  WaveForm floats = wave;
  // Four mono float frames of 4 bytes, copied without conversion.
  floats.samplecount = 4;
  floats.formatTag = 3;
  floats.bytesPerSecond = 32000;
  floats.align = 4;
  floats.bits = 32;
  MeasurementForm copied = form;
  copied.waveHeaders = {WaveHeaderBytes(floats)};
  // A copied track whose header gives its frames no bytes.
  WaveForm unaligned = floats;
  // With align 0, each frame is 0 bytes long, so whole frames cannot be counted.
  unaligned.align = 0;
  MeasurementForm copiedUnaligned = form;
  copiedUnaligned.waveHeaders = {WaveHeaderBytes(unaligned)};
  // Records of 600,000 bytes: each is read from its stream on its own, after the row before it.
  MeasurementForm large = form;
  // 3 channels x 50000 bins x 4 bytes = 600,000 bytes per record, three records.
  large.blocks = {BlockForm{.nspectra = 3, .channels = std::vector<ChannelForm>(3, ChannelForm{.bincount = 50000})}};
  // Stored record counts at the ends of their range.
  MeasurementForm mostRecords = form;
  // The stream holds 4 records, so 4 of 2147483647 are written.
  mostRecords.blocks[0].nspectra = std::numeric_limits<int32_t>::max();
  MeasurementForm minusOne = form;
  // Negative counts write no rows and keep the stored value in the XML.
  minusOne.blocks[0].nspectra = -1;
  MeasurementForm leastRecords = form;
  leastRecords.blocks[0].nspectra = std::numeric_limits<int32_t>::min();
  MeasurementForm laterBlock = form;
  // The block's version is beyond what the load reads, so the whole header fails.
  laterBlock.blocks[0].version = 2;
  // Tracks of a format that converts whose fields give no samples: copied as stored.
  WaveForm narrowFrames = wave;
  // Two 16-bit channels need 4 bytes per frame, but align gives 2.
  narrowFrames.samplecount = 2;
  narrowFrames.channels = 2;
  WaveForm noChannels = wave;
  noChannels.samplecount = 2;
  // With no channels, no sample width can be derived.
  noChannels.channels = 0;
  WaveForm wideSamples = wave;
  // 40-bit samples exceed the 1 to 32 bits that are converted.
  wideSamples.samplecount = 1;
  wideSamples.bytesPerSecond = 40000;
  wideSamples.align = 5;
  wideSamples.bits = 40;
  // Two float channels need 8 bytes per frame, but align gives 4.
  WaveForm narrowFloats = floats;
  narrowFloats.samplecount = 1;
  narrowFloats.channels = 2;
  // The same measurement as `form`, listing one track with the given header.
  const auto trackOf = [&form](const WaveForm& track) {
    MeasurementForm withTrack = form;
    withTrack.waveHeaders = {WaveHeaderBytes(track)};
    return MeasurementArchive(withTrack);
  };
  // A PCM track of three channels: only the first is converted.
  WaveForm three = wave;
  three.samplecount = 2;
  three.channels = 3;
  three.bytesPerSecond = 48000;
  three.align = 6;
  MeasurementForm threeChannels = form;
  threeChannels.waveHeaders = {WaveHeaderBytes(three)};
  // The measurement's own copy of the track's header, cut inside its format.
  MeasurementForm cutInH = form;
  // The measurement's copy of the header is cut at 40 of its 70 bytes.
  cutInH.waveHeaders = {WaveHeaderBytes(wave).substr(0, 40)};
  // Records of a float time before the bins; a time that is not a number has no row.
  MeasurementForm timed = form;
  // A float time before the two bins: 12-byte records.
  timed.blocks[0].values = {ValueUnitForm{.valuename = u"Time", .unitname = u"s"}};
  const std::string timedRecords = Samples([](ArchiveWriter& w) {
    // SQLite stores a NaN as NULL, so the second record breaks QX_Time's NOT NULL. The stream
    // holds 3 of the 4 records, and 2 are written.
    for (const float time : {0.5f, std::numeric_limits<float>::quiet_NaN(), 1.5f}) w.Float(time).Float(1).Float(2);
  });

  // One damaged or unusual old document per case, with the load and export lines it is expected to
  // produce.
  struct Case {
    const char* what;
    Elements elements;
    std::vector<std::u16string> broken;
    // Load lines, then export lines.
    std::vector<std::string> dropped, refused;
    // Whether the measurement is still written.
    bool written = true;
    // Streams that declare more bytes than they hold.
    std::map<std::u16string, uint32_t> declared = {};
    // What the new document then holds, where it matters.
    std::string query = {};
    Rows rows = {};
    // The export's progress step from which every read of the old document fails, when not 0.
    int failReadsAt = 0;
  };
  // Stream lengths against 8-byte records: 8 bytes give 1 record and 28 give 3. 48 bytes still
  // give only the 4 records declared. In the large case, reads fail from the third progress step
  // on, after two records have become rows.
  const Case cases[] = {
      {"a block stream shorter than its records",
       {{u"M1/H", header}, {u"M1/B0/S", records.substr(0, 8)}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 1 of 4 records written; its stream ends early"}},
      {"a block stream that ends inside a record: whole records only",
       {{u"M1/H", header}, {u"M1/B0/S", records.substr(0, 28)}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 3 of 4 records written; its stream ends early"},
       true,
       {},
       "SELECT hex(QX_Data) FROM __M1_S1 ORDER BY QX_ID",
       {{"000000000000803F"}, {"0000004000004040"}, {"000080400000A040"}}},
      {"a block stream longer than its records: the records its header declares",
       {{u"M1/H", header}, {u"M1/B0/S", records + records.substr(0, 16)}},
       {},
       {},
       {},
       true,
       {},
       "SELECT count(*) FROM __M1_S1",
       {{"4"}}},
      {"the largest stored count: the records its stream holds",
       {{u"M1/H", MeasurementArchive(mostRecords)}, {u"M1/B0/S", records}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 4 of 2147483647 records written; its stream ends early"},
       true,
       {},
       "SELECT count(*) FROM __M1_S1",
       {{"4"}}},
      {"a stored count of -1 (ff ff ff ff): no rows, and the count kept as stored",
       {{u"M1/H", MeasurementArchive(minusOne)}, {u"M1/B0/S", records}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of -1 records written; the stored count is negative"},
       true,
       {},
       "SELECT (SELECT count(*) FROM __M1_S1), instr(QX_Data, '<nspectra>-1</nspectra>') > 0 FROM QX_Measure",
       {{"0", "1"}}},
      {"the least stored count (00 00 00 80)",
       {{u"M1/H", MeasurementArchive(leastRecords)}, {u"M1/B0/S", records}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of -2147483648 records written; the stored count is negative"},
       true,
       {},
       "SELECT (SELECT count(*) FROM __M1_S1), instr(QX_Data, '<nspectra>-2147483648</nspectra>') > 0 FROM QX_Measure",
       {{"0", "1"}}},
      {"a negative stored count and an empty stream",
       {{u"M1/H", MeasurementArchive(minusOne)}, {u"M1/B0/S", ""}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of -1 records written; the stored count is negative"}},
      {"a block stream whose reads fail after two of its records: the rows written before",
       {{u"M1/H", MeasurementArchive(large)}, {u"M1/B0/S", std::string(3 * 600000, '\0')}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 2 of 3 records written; its stream is damaged: cannot read the "
        "file: Bad file descriptor"},
       true,
       {},
       "SELECT count(*) FROM __M1_S1",
       {{"2"}},
       3},
      {"a block stream of one byte",
       {{u"M1/H", header}, {u"M1/B0/S", records.substr(0, 1)}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of 4 records written; its stream ends early"},
       true,
       {},
       "SELECT count(*) FROM __M1_S1",
       {{"0"}}},
      {"a block stream shorter than its records, one of which the new document refuses",
       {{u"M1/H", MeasurementArchive(timed)}, {u"M1/B0/S", timedRecords}},
       {},
       {},
       {"sample records of measurement 1, block 1 x1: NOT NULL constraint failed: __M1_S1.QX_Time",
        "records of block 1 of measurement 1 x1: 2 of 4 records written; its stream ends early"}},
      {"an empty block stream",
       {{u"M1/H", header}, {u"M1/B0/S", ""}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of 4 records written; its stream ends early"}},
      {"a damaged block stream",
       {{u"M1/H", header}, {u"M1/B0/S", records}},
       {u"M1/B0/S"},
       {},
       {"records of block 1 of measurement 1 x1: 0 of 4 records written; its stream is damaged: stream: mini sector "
        "beyond the mini allocation table"}},
      {"records without bytes",
       {{u"M1/H", MeasurementArchive(empty)}, {u"M1/B0/S", ""}},
       {},
       {},
       {"records of block 1 of measurement 1 x1: 0 of 3 records written; its records hold no bytes"}},
      {"an audio track shorter than its header",
       {{u"M1/H", MeasurementArchive(tracked)},
        {u"M1/B0/S", records},
        {u"M1/W/W1", Track(wave, Samples([](ArchiveWriter& w) { w.Short(1).Short(2).Hex("03"); }))}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: 2 of 10 frames written; its stream ends early"}},
      {"a copied audio track shorter than its header: whole frames, and the header says how many",
       {{u"M1/H", MeasurementArchive(copied)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(floats, "ABCDEFGHIJ")}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: 2 of 4 frames written; its stream ends early"},
       true,
       {},
       "SELECT instr(QX_Header, '<samplecount>2</samplecount>') > 0, hex(QX_Data) FROM QX_Audio",
       {{"1", "4142434445464748"}}},
      {"a copied audio track whose header gives its frames no bytes: its bytes as stored",
       {{u"M1/H", MeasurementArchive(copiedUnaligned)},
        {u"M1/B0/S", records},
        {u"M1/W/W1", Track(unaligned, "ABCDEFGH")}},
       {},
       {},
       {},
       true,
       {},
       "SELECT hex(QX_Data) FROM QX_Audio",
       {{"4142434445464748"}}},
      {"a PCM track whose frames cannot hold its samples: its bytes as stored",
       {{u"M1/H", trackOf(narrowFrames)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(narrowFrames, "ABCD")}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its frames of 2 bytes cannot hold 2 samples of 2 bytes each; its bytes "
        "are kept as stored"},
       true,
       {},
       "SELECT hex(QX_Data) FROM QX_Audio",
       {{"41424344"}}},
      {"a PCM track of no channels: its bytes as stored",
       {{u"M1/H", trackOf(noChannels)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(noChannels, "ABCD")}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its format has no channels; its bytes are kept as stored"},
       true,
       {},
       "SELECT hex(QX_Data) FROM QX_Audio",
       {{"41424344"}}},
      {"a PCM track of samples wider than 4 bytes: its bytes as stored",
       {{u"M1/H", trackOf(wideSamples)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(wideSamples, "ABCDE")}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its PCM samples are 40 bits wide, not 1 to 32; its bytes are kept as "
        "stored"},
       true,
       {},
       "SELECT hex(QX_Data) FROM QX_Audio",
       {{"4142434445"}}},
      {"a track of floats of two channels whose frames cannot hold them: its bytes as stored",
       {{u"M1/H", trackOf(narrowFloats)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(narrowFloats, "ABCD")}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its frames of 4 bytes cannot hold 2 samples of 4 bytes each; its bytes "
        "are kept as stored"},
       true,
       {},
       "SELECT hex(QX_Data) FROM QX_Audio",
       {{"41424344"}}},
      {"a track of three channels keeps its first",
       {{u"M1/H", MeasurementArchive(threeChannels)},
        {u"M1/B0/S", records},
        {u"M1/W/W1",
         Track(three, Samples([](ArchiveWriter& w) { w.Short(1).Short(2).Short(3).Short(4).Short(5).Short(6); }))}},
       {},
       {},
       {"channels 2 to 3 of audio track 1 of measurement 1 x1: a track of more than two channels keeps its first "
        "channel only"},
       true,
       {},
       "SELECT count(*) FROM QX_Audio",
       {{"1"}}},
      {"a track whose wave header is cut",
       {{u"M1/H", MeasurementArchive(tracked)},
        {u"M1/B0/S", records},
        {u"M1/W/W1", WaveHeaderBytes(wave).substr(0, 40)}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its wave header is cut: 40 of 70 bytes"},
       true,
       {},
       "SELECT count(*) FROM QX_Audio",
       {{"0"}}},
      {"a track whose wave header in the measurement's header is cut",
       {{u"M1/H", MeasurementArchive(cutInH)}, {u"M1/B0/S", records}, {u"M1/W/W1", Track(wave, std::string(20, '\0'))}},
       {},
       {},
       {"audio track 1 of measurement 1 x1: its wave header in \"H\" is cut: 40 of 70 bytes"},
       true,
       {},
       "SELECT count(*) FROM QX_Audio",
       {{"0"}}},
      {"a measurement's header with bytes after its last read: its track count lowered",
       {{u"M1/H", header + WaveHeaderBytes(wave)},
        {u"M1/B0/S", records},
        {u"M1/W/W1", Track(wave, std::string(20, '\0'))}},
       {},
       {"the last 70 bytes of \"H\" of measurement 1: the stream is damaged: its reading ended before them",
        "audio track 1 of measurement 1: its measurement's header lists no such track"},
       {}},
      {"a picture whose stream declares more than it holds",
       {{u"M1/H", header}, {u"M1/B0/S", records}, {u"M1/JPEG/JPEG 3", std::string(64, 'J')}},
       {},
       {},
       {"picture 3 of measurement 1 x1: 64 of 100 bytes written; its stream ends early"},
       true,
       {{u"M1/JPEG/JPEG 3", 100}},
       "SELECT length(QX_Data) FROM QX_Image",
       {{"64"}}},
      {"reverberation data whose stream declares more than it holds",
       {{u"M1/H", MeasurementArchive(reverberation)}, {u"M1/B0/S", records}, {u"M1/RT", std::string(64, 'R')}},
       {},
       {},
       {"reverberation data of measurement 1 x1: 64 of 100 bytes written; its stream ends early"},
       true,
       {{u"M1/RT", 100}},
       "SELECT length(QX_Data) FROM QX_RT60",
       {{"64"}}},
      {"a block storage the header does not list",
       {{u"M1/H", header}, {u"M1/B0/S", records}, {u"M1/B1/S", records}},
       {},
       {"records of block 2 of measurement 1: its measurement's header lists no such block"},
       {}},
      {"a track the header does not list",
       {{u"M1/H", MeasurementArchive(tracked)},
        {u"M1/B0/S", records},
        {u"M1/W/W1", Track(wave, std::string(20, '\0'))},
        {u"M1/W/W2", Track(wave, std::string(20, '\0'))}},
       {},
       {"audio track 2 of measurement 1: its measurement's header lists no such track"},
       {}},
      {"reverberation data of a measurement of another kind",
       {{u"M1/H", header}, {u"M1/B0/S", records}, {u"M1/RT", "rt"}},
       {},
       {"reverberation data of measurement 1: its measurement is not a reverberation measurement"},
       {}},
      {"a damaged picture stream leaves the measurement",
       {{u"M1/H", header}, {u"M1/B0/S", records}, {u"M1/JPEG/JPEG 3", "JFIF"}, {u"M1/JPEG/JPEG 4", "JFIF"}},
       {u"M1/JPEG/JPEG 3"},
       {"picture 3 of measurement 1: its stream is damaged"},
       {}},
      {"a picture element that is no stream",
       {{u"M1/H", header}, {u"M1/B0/S", records}, {u"M1/JPEG/JPEG 5/", ""}},
       {},
       {"picture 5 of measurement 1: it is no stream"},
       {}},
      {"reverberation data that is no stream",
       {{u"M1/H", MeasurementArchive(reverberation)}, {u"M1/B0/S", records}, {u"M1/RT/", ""}},
       {},
       {"reverberation data of measurement 1: it is no stream"},
       {}},
      {"a measurement whose header cannot be read, with all it holds",
       {{u"M1/H", std::string(3, '\x7F')},
        {u"M1/B0/S", records},
        {u"M1/B1/", ""},
        {u"M1/RT", "rt"},
        {u"M1/W/W1", "track"},
        {u"M1/JPEG/JPEG 3", "JFIF"},
        {u"M1/Metafile/Metafile 1", "WMF"}},
       {},
       {"measurement 1: damaged header: archive: unexpected end of file",
        "records of block 1 of measurement 1: its measurement's header cannot be read",
        "records of block 2 of measurement 1: its measurement's header cannot be read",
        "reverberation data of measurement 1: its measurement's header cannot be read",
        "audio track 1 of measurement 1: its measurement's header cannot be read",
        "picture 1 of measurement 1: its measurement's header cannot be read",
        "picture 3 of measurement 1: its measurement's header cannot be read"},
       {},
       false},
      {"a block of a later version",
       {{u"M1/H", MeasurementArchive(laterBlock)}, {u"M1/B0/S", records}},
       {},
       {"measurement 1: damaged header: unsupported version 2 of CMeasureBlock",
        "records of block 1 of measurement 1: its measurement's header cannot be read"},
       {},
       false},
      {"a measurement without its header, and two measurements named in their order",
       {{u"M1/B0/S", records}, {u"M2/H", "\x7F"}},
       {},
       {"measurement 1: its header stream is missing",
        "records of block 1 of measurement 1: its measurement's header cannot be read",
        "measurement 2: damaged header: archive: unexpected end of file"},
       {},
       false},
  };
  // Every case runs through its own Convert, with fresh files each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the cases that need them set broken, declared and failReadsAt.
    Convert(c.elements, {}, c.broken, c.declared, c.failReadsAt);
    EXPECT_EQ(m_dropped, c.dropped);
    EXPECT_EQ(m_refusals, c.refused);
    // When the header cannot be read, no QX_Measure row is written.
    EXPECT_EQ(Query("SELECT count(*) FROM QX_Measure"), (Rows{{c.written ? "1" : "0"}}));
    // Only cases that name a query check the new document's contents.
    if (!c.query.empty()) {
      EXPECT_EQ(Query(c.query), c.rows);
    }
  }
  // A reverberation measurement has its data in its own row and no sample tables: nothing is
  // named.
  Convert({{u"M1/H", MeasurementArchive(reverberation)}, {u"M1/B0/S", records}, {u"M1/RT", "rt"}});
  // The block stream that is passed over is not named as dropped or refused.
  EXPECT_TRUE(m_dropped.empty());
  EXPECT_TRUE(m_refusals.empty());
}

// ---------------------------------------------------------------------------------------------
// Search tags

TEST(SearchTags, ByAnalyzerTypeAndFilter) {
  // Analyzer ids 5000 to 6000 share one tag; 4999, 6001, 1 and -1 give none.
  const std::pair<int32_t, const char16_t*> analyzers[] = {{5000, u"soundkeeper"},
                                                           {6000, u"soundkeeper"},
                                                           {4999, u""},
                                                           {6001, u""},
                                                           {0, u"onosokki"},
                                                           {99, u"onosokki"},
                                                           {3, u"ld2900"},
                                                           {4, u"ld2900"},
                                                           {5, u"ld824"},
                                                           {7, u"ld820"},
                                                           {8, u"ldhvm"},
                                                           {15, u"ldhvm"},
                                                           {9, u"oros"},
                                                           {11, u"oros"},
                                                           {10, u"cesva"},
                                                           {13, u"samurai"},
                                                           {14, u"ld831"},
                                                           {94, u"weather"},
                                                           {95, u"fv8440"},
                                                           {98, u"nc10"},
                                                           {1, u""},
                                                           {-1, u""}};
  // The id is printed with any mismatch, to tell the rows of the table apart.
  for (const auto& [id, tag] : analyzers) EXPECT_EQ(AnalyzerTag(id).text, tag) << id;
  // Types 1 and 22 share "rt60"; 0, 7, 12 and 25 give no tag.
  const std::pair<int32_t, const char16_t*> types[] = {
      {1, u"rt60"},       {22, u"rt60"},     {2, u"cross"},     {3, u"correlation"}, {4, u"frf"},
      {5, u"frf"},        {6, u"impulse"},   {8, u"coherence"}, {9, u"cepstrum"},    {10, u"statistic"},
      {11, u"statistic"}, {13, u"building"}, {15, u"building"}, {16, u"soundpower"}, {17, u"map"},
      {20, u"intensity"}, {21, u"audio"},    {23, u"UNI9614"},  {24, u"psycho"},     {0, u""},
      {7, u""},           {12, u""},         {25, u""}};
  for (const auto& [type, tag] : types) EXPECT_EQ(MeasurementTypeTag(type).text, tag) << type;
  // Filter 3 and 0 give no tag.
  const std::pair<int32_t, const char16_t*> filters[] = {
      {1, u"octave"}, {2, u"fft"}, {4, u"order"}, {5, u"histogram"}, {6, u"eventprofile"}, {0, u""}, {3, u""}};
  for (const auto& [filter, tag] : filters) EXPECT_EQ(FilterTypeTag(filter).text, tag) << filter;

  // Short tags are kept; a tag the list holds in another case is not added again.
  KeywordList keywords{u"MAP"};
  // "map" is not added, because "MAP" is already in the list in another case.
  AddSearchTag(MeasurementTypeTag(17), keywords);
  AddSearchTag(MeasurementTypeTag(4), keywords);
  // The empty tag of analyzer 1 adds nothing.
  AddSearchTag(AnalyzerTag(1), keywords);
  EXPECT_EQ(keywords, (KeywordList{u"MAP", u"frf"}));
}

// Kinds 10 and 11 tag by kind, and some units add their own tags. "Bark" and "bark " match no
// unit, so case and a trailing space count.
TEST(SearchTags, ValueKindsAndUnits) {
  struct Case {
    uint8_t kind;
    std::u16string unit;
    KeywordList tags;
  };
  const Case cases[] = {
      {10, u"rpm", {u"tacho"}},
      {11, u"km/h", {u"speed"}},
      {29, u"C", {u"weather"}},
      {32, u"mbar", {u"weather"}},
      {11, u"mmHg", {u"speed", u"weather"}},
      {0, u"inHg", {u"weather"}},
      {0, u"soneG/bark", {u"psycho"}},
      {10, u"acum", {u"tacho", u"psycho"}},
      {0, u"Bark", {}},
      {0, u"bark ", {}},
      {9, u"s", {}},
  };
  // The unit is traced by name so that a failing case can be found.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::Utf16ToUtf8(c.unit));
    CValueUnit unit;
    // The kind is set through SetKind, not as a field.
    unit.SetKind(c.kind);
    unit.unitname = c.unit;
    KeywordList keywords;
    // Tags come from both the kind and the unit name, kind first: "km/h" alone gives "speed", and
    // "mmHg" with kind 11 gives both tags.
    AddValueKindTags(unit, keywords);
    EXPECT_EQ(keywords, c.tags);
  }
}

}  // namespace
