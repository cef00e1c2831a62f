// Worker exposure databases: each version of the database, the tasks and the protectors, damaged
// streams, the document's three databases, keywords and the XML texts.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "app/ModelSetup.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/CLESPDatabase.h"
#include "lib/ArchiveWriter.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::ExposureForm;
using qxtools::NoiseTaskForm;
using qxtools::ProtectorForm;
using qxtools::VibrationTaskForm;

// Reads the old form into the database; the cause of the archive error, or none.
CArchiveException::Cause Read(CLESPDatabase& database, const std::string& bytes, CObjectStore& store) {
  // The lambda only forwards the archive to Serialize. The store is passed in, so every read in
  // one test shares the fixture's store.
  return doctest::ReadArchive(bytes, store, [&database](CArchive& ar) { database.Serialize(ar); });
}

// at() throws for an index past the end. The static_cast takes the element to be a noise task,
// which holds only for tasks read into a noise database.
const CLESPMansioneRumore& NoiseTask(const CLESPDatabase& database, size_t i) {
  return *static_cast<const CLESPMansioneRumore*>(database.m_arrMansioni.at(i));
}

// Compares all four levels and peaks. The four colours, green, yellow, red and black, are checked
// to be the same for every kind and version used here.
void ExpectClasses(const CLESPDatabase& database, const std::vector<double>& levels, const std::vector<double>& peaks) {
  EXPECT_EQ(std::vector<double>(database.m_dClsLevel, database.m_dClsLevel + 4), levels);
  EXPECT_EQ(std::vector<double>(database.m_dClsPeak, database.m_dClsPeak + 4), peaks);
  EXPECT_EQ(database.m_crClsColor[0], RGB(0, 255, 0));
  EXPECT_EQ(database.m_crClsColor[1], RGB(255, 255, 0));
  EXPECT_EQ(database.m_crClsColor[2], RGB(255, 0, 0));
  EXPECT_EQ(database.m_crClsColor[3], RGB(0, 0, 0));
}

// One object store serves every read within a test.
class CLESPDatabaseTest : public ::testing::Test {
 protected:
  CObjectStore m_store;
};

// Each kind starts with its own class levels and peaks. The peaks are all zero for both vibration
// kinds. The counters and flags start at zero.
TEST_F(CLESPDatabaseTest, ConstructionDefaultsByKind) {
  const CLESPDatabase noise(CLESPDatabase::Noise);
  ExpectClasses(noise, {80, 85, 87, 90}, {135, 137, 140, 145});
  ExpectClasses(CLESPDatabase(CLESPDatabase::HandArm), {0, 2.5, 5, 7}, {0, 0, 0, 0});
  ExpectClasses(CLESPDatabase(CLESPDatabase::WholeBody), {0, 0.5, 1.15, 2}, {0, 0, 0, 0});
  EXPECT_EQ(noise.m_nNumClasses, 0);
  EXPECT_EQ(noise.m_dwFlags, 0u);
  EXPECT_EQ(noise.m_dwIDGenerator, 0u);
}

TEST_F(CLESPDatabaseTest, VersionsOfTheDatabase) {
  CLESPDatabase noise(CLESPDatabase::Noise);
  ExposureForm form;
  form.version = 2;
  form.idGenerator = 9;
  form.flags = 5;
  form.numClasses = 2;
  form.level = {1, 2, 3, 4};
  form.peak = {5, 6, 7, 8};
  // At version 2 the colours are read as stored, including one whose top byte is 0xFF.
  form.color = {0x010203, 0x040506, 0x070809, 0xFF0A0B0C};
  ASSERT_EQ(Read(noise, qxtools::ExposureArchive(form), m_store), CArchiveException::none);
  EXPECT_EQ(noise.m_dwIDGenerator, 9u);
  EXPECT_EQ(noise.m_dwFlags, 5u);
  EXPECT_EQ(noise.m_nNumClasses, 2);
  EXPECT_EQ(std::vector<double>(noise.m_dClsLevel, noise.m_dClsLevel + 4), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<double>(noise.m_dClsPeak, noise.m_dClsPeak + 4), (std::vector<double>{5, 6, 7, 8}));
  EXPECT_EQ(noise.m_crClsColor[3], COLORREF{0xFF0A0B0C});

  // Versions 0 and 1 restore the defaults of the kind; version 0 has no flags.
  form.version = 1;
  form.flags = 6;
  ASSERT_EQ(Read(noise, qxtools::ExposureArchive(form), m_store), CArchiveException::none);
  EXPECT_EQ(noise.m_dwFlags, 6u);
  ExpectClasses(noise, {80, 85, 87, 90}, {135, 137, 140, 145});
  EXPECT_EQ(noise.m_nNumClasses, 2);
  form.version = 0;
  ASSERT_EQ(Read(noise, qxtools::ExposureArchive(form), m_store), CArchiveException::none);
  // At version 0 the flags come back as 0 even though the form holds 6.
  EXPECT_EQ(noise.m_dwFlags, 0u);
  ExpectClasses(noise, {80, 85, 87, 90}, {135, 137, 140, 145});
}

TEST_F(CLESPDatabaseTest, NoiseTaskVersions) {
  // One case per task version: the stored flags, the total time expected after the read, and the
  // flags expected after the read.
  struct Case {
    int32_t version;
    uint32_t flags;
    double totalTime;
    uint32_t flagsRead;
  };
  // Versions 0 to 2 store no total time: 40 hours for a week (low four bits 1), else 8. Versions 0
  // and 1 store no flags either.
  const Case cases[] = {
      {0, 0x21, 8, 0}, {1, 0x21, 8, 0}, {2, 0x21, 40, 0x21}, {2, 0x22, 8, 0x22}, {3, 0x21, 7.5, 0x21}, {4, 1, 7.5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    NoiseTaskForm task;
    task.version = c.version;
    task.id = 4;
    task.name = u"Press";
    task.flags = c.flags;
    task.pause = 30;
    // The form always holds 7.5 hours, which only versions 3 and 4 read. The earlier ones derive 8
    // or 40 as the case table shows, e.g. version 2 with flags 0x21 gives 40.
    task.totalTime = 7.5f;
    NoiseTaskForm::Entry entry;
    entry.measure = 12;
    entry.time = 2.5f;
    entry.protector.name = u"Plugs";
    entry.protector.snr = 30;
    entry.betaFactor = 0.5f;
    // Two identical entries must give two measures, two times and two protectors.
    task.entries = {entry, entry};
    ExposureForm form;
    form.noiseTasks = {task};
    CLESPDatabase noise(CLESPDatabase::Noise);
    ASSERT_EQ(Read(noise, qxtools::ExposureArchive(form), m_store), CArchiveException::none);
    ASSERT_EQ(noise.m_arrMansioni.size(), 1u);
    const CLESPMansioneRumore& read = NoiseTask(noise, 0);
    EXPECT_EQ(read.m_dwID, 4u);
    EXPECT_EQ(read.GetName(), u"Press");
    EXPECT_EQ(read.m_dwFlags, c.flagsRead);
    EXPECT_EQ(read.m_nPause, 30);
    EXPECT_EQ(read.m_dTotalTime, c.totalTime);
    EXPECT_EQ(read.m_arrMeasures, (std::vector<uint32_t>{12, 12}));
    EXPECT_EQ(read.m_arrTimes, (std::vector<double>{2.5, 2.5}));
    ASSERT_EQ(read.m_Protectors.m_arrPPE.size(), 2u);
    const CKTPersonalProtectionEquipment& protector = read.m_Protectors.m_arrPPE[1];
    // Version 0 reads no protectors: each keeps its initial values.
    EXPECT_EQ(protector.m_strName, c.version == 0 ? u"" : u"Plugs");
    // Widened values from 10 up are neighbours of the whole numbers.
    EXPECT_DOUBLE_EQ(protector.m_dSNR, c.version == 0 ? 0 : 30);
    // Alpha and the x factor are 1 and 84 in every case, since the entry's protector form leaves
    // them unset.
    EXPECT_EQ(protector.m_dAlpha, 1.0);
    EXPECT_DOUBLE_EQ(protector.m_dXFactor, 84.0);
    // The beta factor is read only from task version 4. Earlier versions leave 1.0.
    EXPECT_EQ(protector.m_dBetaFactor, c.version == 4 ? 0.5 : 1.0);
  }
}

TEST_F(CLESPDatabaseTest, ProtectorVersions) {
  ProtectorForm form;
  form.version = 0;
  form.guid = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  form.name = u"Muffs";
  form.flags = 7;
  form.snr = 25;
  form.h = 1;
  form.m = 2;
  form.l = 3;
  form.octave = {1, 2, 3, 4, 5, 6, 7, 8};
  form.octaveStdDev = {9, 9, 9, 9, 9, 9, 9, 9};
  form.alpha = 0.5f;
  form.xFactor = 80;
  struct Case {
    uint32_t version, flags, flagsRead;
    double alpha, xFactor, stdDev;
  };
  // At version 0, flags 7 come back as 6 and 5 comes back as 5. Alpha, the x factor and the octave
  // deviations are not read and keep 1, 84 and 0. Version 1 reads all of them.
  const Case cases[] = {{0, 7, 6, 1.0, 84.0, 0}, {0, 5, 5, 1.0, 84.0, 0}, {1, 7, 7, 0.5, 80.0, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    form.version = c.version;
    form.flags = c.flags;
    // Each case writes one protector record with a fresh writer and reads it back through a
    // CArchive over memory, without a database around it.
    qxtools::ArchiveWriter w;
    qxtools::ProtectorRecord(w, form);
    platform::MemoryByteSource source(w.Data());
    CArchive ar(source, m_store);
    CKTPersonalProtectionEquipment protector;
    protector.Serialize(ar);
    EXPECT_EQ(protector.m_guid.bytes, form.guid);
    EXPECT_EQ(protector.m_strName, u"Muffs");
    EXPECT_EQ(protector.m_dwFlags, c.flagsRead);
    EXPECT_DOUBLE_EQ(protector.m_dSNR, 25);
    EXPECT_EQ(protector.m_dL, 3);
    EXPECT_EQ(protector.m_dOctave[7], 8);
    EXPECT_EQ(protector.m_dOctaveStdDev[0], c.stdDev);
    EXPECT_EQ(protector.m_dAlpha, c.alpha);
    EXPECT_DOUBLE_EQ(protector.m_dXFactor, c.xFactor);
  }

  // The protector list of its own form.
  qxtools::ArchiveWriter w;
  // Two longs come before the records. With the second at 2, the list reads exactly the two
  // protector records that follow.
  w.Long(0).Long(2);
  qxtools::ProtectorRecord(w, form);
  qxtools::ProtectorRecord(w, form);
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, m_store);
  CKTPPEDatabase list;
  list.Serialize(ar);
  EXPECT_EQ(list.m_arrPPE.size(), 2u);
}

TEST_F(CLESPDatabaseTest, VibrationTasks) {
  VibrationTaskForm task;
  task.id = 7;
  task.name = u"Drill";
  task.flags = 3;
  // One record: six whole numbers and four floats. The checks below show the fourth number lands
  // in vx, the sixth in vz, and the first and last floats in t and z.
  task.records = {{{1, 2, 3, -1, 5, 6}, {0.5f, 1, 2, 0.25f}}};
  ExposureForm form;
  form.version = 0;
  form.vibrationTasks = {task, task};
  CLESPDatabase handArm(CLESPDatabase::HandArm);
  ASSERT_EQ(Read(handArm, qxtools::ExposureArchive(form), m_store), CArchiveException::none);
  ASSERT_EQ(handArm.m_arrMansioni.size(), 2u);
  // The second of the two identical tasks is read in full, so the first consumed exactly its own
  // bytes.
  const auto& read = *static_cast<const CLESPMansioneVibrazione*>(handArm.m_arrMansioni[1]);
  EXPECT_EQ(read.m_dwID, 7u);
  EXPECT_EQ(read.m_strName, u"Drill");
  EXPECT_EQ(read.m_dwFlags, 3u);
  ASSERT_EQ(read.m_arrMeasures.size(), 1u);
  EXPECT_EQ(read.m_arrMeasures[0].vx, -1);
  EXPECT_EQ(read.m_arrMeasures[0].vz, 6);
  EXPECT_EQ(read.m_arrMeasures[0].t, 0.5);
  EXPECT_EQ(read.m_arrMeasures[0].z, 0.25);
}

TEST_F(CLESPDatabaseTest, DamagedStreams) {
  struct Case {
    const char* what;
    CLESPDatabase::Kind kind;
    std::string bytes;
    CArchiveException::Cause cause;
  };
  ExposureForm version3;
  version3.version = 3;
  ExposureForm noiseTask5;
  noiseTask5.noiseTasks = {NoiseTaskForm{}};
  noiseTask5.noiseTasks[0].version = 5;
  ExposureForm vibrationTask1;
  vibrationTask1.vibrationTasks = {VibrationTaskForm{}};
  vibrationTask1.vibrationTasks[0].version = 1;
  ExposureForm protector2;
  protector2.noiseTasks = {NoiseTaskForm{}};
  protector2.noiseTasks[0].entries = {NoiseTaskForm::Entry{}};
  protector2.noiseTasks[0].entries[0].protector.version = 2;
  // The final four bytes of an empty database's archive are overwritten. The case below expects
  // the read of the tasks to run past the end.
  std::string manyTasks = qxtools::ExposureArchive(ExposureForm{});
  manyTasks.replace(manyTasks.size() - 4, 4, std::string("\xFF\xFF\xFF\x7F", 4));
  // Each unknown version, of the database, a noise task, a vibration task or a protector, ends the
  // read with badIndex. A stream that runs out ends it with endOfFile.
  const Case cases[] = {
      {"database version 3", CLESPDatabase::Noise, qxtools::ExposureArchive(version3), CArchiveException::badIndex},
      {"noise task version 5", CLESPDatabase::Noise, qxtools::ExposureArchive(noiseTask5), CArchiveException::badIndex},
      {"vibration task version 1", CLESPDatabase::WholeBody, qxtools::ExposureArchive(vibrationTask1),
       CArchiveException::badIndex},
      {"protector version 2", CLESPDatabase::Noise, qxtools::ExposureArchive(protector2), CArchiveException::badIndex},
      {"tasks beyond the stream", CLESPDatabase::Noise, manyTasks, CArchiveException::endOfFile},
      {"cut inside the classes", CLESPDatabase::HandArm, qxtools::ExposureArchive(ExposureForm{}).substr(0, 30),
       CArchiveException::endOfFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case reads into a fresh database of its kind, so no case sees state from another.
    CLESPDatabase database(c.kind);
    EXPECT_EQ(Read(database, c.bytes, m_store), c.cause);
  }
}

TEST_F(CLESPDatabaseTest, DocumentDatabases) {
  // The model classes are registered before the document in this test is opened.
  RegisterModelClasses(PersistentClasses());
  testsupport::TempFolder folder;
  // A version 2 form with levels of 9, cut to 30 bytes when written into the document. The 30-byte
  // cut also appears among the damaged streams above.
  ExposureForm cut;
  cut.version = 2;
  cut.level = {9, 9, 9, 9};
  cut.vibrationTasks = {VibrationTaskForm{}};
  doctest::Elements elements{{u"Version", qxtools::VersionRecord(8)},
                             {u"Contents", qxtools::ContentsArchive(qxtools::ContentsForm{})},
                             {u"LESP", qxtools::ExposureArchive(qxtools::sample::NoiseExposure())},
                             {u"LESPHA", qxtools::ExposureArchive(qxtools::sample::HandArmExposure())},
                             {u"LESPWB", qxtools::ExposureArchive(cut).substr(0, 30)}};
  doctest::WriteDocument(folder.Join("a.qxw"), elements);
  CKTDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("a.qxw")));
  // Each of the three streams lands in its own database: LESP in noise, LESPHA in hand-arm and
  // LESPWB in whole-body.
  ASSERT_EQ(doc.m_LESPNoise.m_arrMansioni.size(), 1u);
  EXPECT_EQ(NoiseTask(doc.m_LESPNoise, 0).m_strName, u"Welding workshop");
  EXPECT_EQ(NoiseTask(doc.m_LESPNoise, 0).m_Protectors.m_arrPPE[0].m_dBetaFactor, 0.5);
  EXPECT_EQ(doc.m_LESPNoise.m_nNumClasses, 3);
  ASSERT_EQ(doc.m_LESPHandArm.m_arrMansioni.size(), 1u);
  EXPECT_EQ(doc.m_LESPHandArm.m_arrMansioni[0]->GetName(), u"Grinding");
  // The whole-body stream ends inside its classes: no tasks, and what was read stays.
  EXPECT_TRUE(doc.m_LESPWholeBody.m_arrMansioni.empty());
  EXPECT_EQ(doc.m_LESPWholeBody.m_dwIDGenerator, 0u);
  EXPECT_EQ(doc.m_LESPWholeBody.m_dClsLevel[0], 9);

  // Each database appends its words to the one list. The expected result holds "welding" only
  // once, ahead of the words from both samples.
  KeywordList keywords{u"welding"};
  doc.m_LESPNoise.AddKeywords(keywords);
  doc.m_LESPHandArm.AddKeywords(keywords);
  doc.m_LESPWholeBody.AddKeywords(keywords);
  EXPECT_EQ(keywords, (KeywordList{u"welding", u"workshop", u"exposure", u"Grinding"}));

  // The reset removes the tasks only; the class settings carry over to a document without the
  // streams.
  doc.DeleteContents();
  EXPECT_TRUE(doc.m_LESPNoise.m_arrMansioni.empty());
  EXPECT_EQ(doc.m_LESPNoise.m_dwIDGenerator, 0u);
  // The flags read from the noise sample survive the reset along with the classes.
  EXPECT_EQ(doc.m_LESPNoise.m_dwFlags, 3u);
  doctest::WriteDocument(folder.Join("b.qxw"), {{u"Version", qxtools::VersionRecord(8)},
                                                {u"Contents", qxtools::ContentsArchive(qxtools::ContentsForm{})}});
  // The second document has no exposure streams. The class count of the noise database and the
  // whole-body level read before both carry over, and the task lists stay empty.
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("b.qxw")));
  EXPECT_EQ(doc.m_LESPNoise.m_nNumClasses, 3);
  EXPECT_EQ(doc.m_LESPWholeBody.m_dClsLevel[0], 9);
  EXPECT_TRUE(doc.m_LESPHandArm.m_arrMansioni.empty());
}

TEST_F(CLESPDatabaseTest, VibrationXMLText) {
  CLESPDatabase handArm(CLESPDatabase::HandArm);
  handArm.m_dwIDGenerator = 4;
  handArm.m_dwFlags = 1;
  CLESPMansioneVibrazione task;
  task.m_dwID = 3;
  task.m_strName = u"Grinding";
  LESPVIB_Measure measure;
  measure.mx = 1;
  measure.my = -1;
  measure.t = 0.5;
  measure.x = 1;
  measure.y = 2;
  measure.z = 0.25;
  task.m_arrMeasures = {measure};
  // The database's task list holds the address of the local task, which lives until the end of the
  // test.
  handArm.m_arrMansioni = {&task};
  // The measure fields left unset come out as 0. my of -1 is written as 4294967295, and each
  // double is written as a 0x-prefixed hex block.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<type>1</type>\n"
      "\t<idgenerator>4</idgenerator>\n"
      "\t<flags>1</flags>\n"
      "\t<numclasses>0</numclasses>\n"
      "\t<clslevel0>0x0000000000000000</clslevel0>\n"
      "\t<clspeak0>0x0000000000000000</clspeak0>\n"
      "\t<clscolor0>0,255,0</clscolor0>\n"
      "\t<clslevel1>0x0000000000000440</clslevel1>\n"
      "\t<clspeak1>0x0000000000000000</clspeak1>\n"
      "\t<clscolor1>255,255,0</clscolor1>\n"
      "\t<clslevel2>0x0000000000001440</clslevel2>\n"
      "\t<clspeak2>0x0000000000000000</clspeak2>\n"
      "\t<clscolor2>255,0,0</clscolor2>\n"
      "\t<clslevel3>0x0000000000001C40</clslevel3>\n"
      "\t<clspeak3>0x0000000000000000</clspeak3>\n"
      "\t<clscolor3>0,0,0</clscolor3>\n"
      "\t<mansionearray>\n"
      "\t\t<mansionenode>\n"
      "\t\t\t<id>3</id>\n"
      "\t\t\t<flags>0</flags>\n"
      "\t\t\t<name>Grinding</name>\n"
      "\t\t\t<marray>\n"
      "\t\t\t\t<mnode>\n"
      "\t\t\t\t\t<mx>1</mx>\n"
      "\t\t\t\t\t<my>4294967295</my>\n"
      "\t\t\t\t\t<mz>0</mz>\n"
      "\t\t\t\t\t<vx>0</vx>\n"
      "\t\t\t\t\t<vy>0</vy>\n"
      "\t\t\t\t\t<vz>0</vz>\n"
      "\t\t\t\t\t<t>0x000000000000E03F</t>\n"
      "\t\t\t\t\t<x>0x000000000000F03F</x>\n"
      "\t\t\t\t\t<y>0x0000000000000040</y>\n"
      "\t\t\t\t\t<z>0x000000000000D03F</z>\n"
      "\t\t\t\t</mnode>\n"
      "\t\t\t</marray>\n"
      "\t\t</mansionenode>\n"
      "\t</mansionearray>\n"
      "</qxwxml>\n"
      "\n";
  // Written without a document. The round trip below needs one both to write and to load.
  EXPECT_EQ(ObjectToXMLText(nullptr, handArm, SerializeLESPDatabaseXML), expected);

  CKTDoc doc;
  CLESPDatabase loaded(CLESPDatabase::HandArm);
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(handArm, &doc), loaded, &doc), expected);
  ASSERT_EQ(loaded.m_arrMansioni.size(), 1u);
  // The task is recreated as a vibration task, matching the hand-arm kind of the database.
  EXPECT_NE(dynamic_cast<CLESPMansioneVibrazione*>(loaded.m_arrMansioni[0]), nullptr);
}

TEST_F(CLESPDatabaseTest, NoiseXMLText) {
  CLESPDatabase noise(CLESPDatabase::Noise);
  // The class count is written signed as -1, while the pause of -1 below comes out as 4294967295.
  noise.m_nNumClasses = -1;
  CLESPMansioneRumore task;
  task.m_dwID = 2;
  task.m_dwFlags = 0x21;
  task.m_strName = u"Press";
  task.m_nPause = -1;
  task.m_dTotalTime = 40;
  task.m_arrMeasures = {5};
  task.m_arrTimes = {2.5};
  CKTPersonalProtectionEquipment protector;
  // The sixteen guid bytes 0 to 15 are written as one hex string in that order.
  for (uint8_t i = 0; i < 16; ++i) protector.m_guid.bytes[i] = i;
  protector.m_strName = u"Muffs";
  protector.m_dwFlags = 2;
  protector.m_dSNR = 28;
  protector.m_dOctave[0] = 1;
  protector.m_dBetaFactor = 0.5;
  task.m_Protectors.m_arrPPE = {protector};
  noise.m_arrMansioni = {&task};
  // The other seven doubles of the block.
  const std::string zeros112(112, '0');
  // The beta factor comes after the protector array, inside a second time element of the task.
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<type>0</type>\n"
      "\t<idgenerator>0</idgenerator>\n"
      "\t<flags>0</flags>\n"
      "\t<numclasses>-1</numclasses>\n"
      "\t<clslevel0>0x0000000000005440</clslevel0>\n"
      "\t<clspeak0>0x0000000000E06040</clspeak0>\n"
      "\t<clscolor0>0,255,0</clscolor0>\n"
      "\t<clslevel1>0x0000000000405540</clslevel1>\n"
      "\t<clspeak1>0x0000000000206140</clspeak1>\n"
      "\t<clscolor1>255,255,0</clscolor1>\n"
      "\t<clslevel2>0x0000000000C05540</clslevel2>\n"
      "\t<clspeak2>0x0000000000806140</clspeak2>\n"
      "\t<clscolor2>255,0,0</clscolor2>\n"
      "\t<clslevel3>0x0000000000805640</clslevel3>\n"
      "\t<clspeak3>0x0000000000206240</clspeak3>\n"
      "\t<clscolor3>0,0,0</clscolor3>\n"
      "\t<mansionearray>\n"
      "\t\t<mansionenode>\n"
      "\t\t\t<id>2</id>\n"
      "\t\t\t<flags>33</flags>\n"
      "\t\t\t<name>Press</name>\n"
      "\t\t\t<pause>4294967295</pause>\n"
      "\t\t\t<totaltime>0x0000000000004440</totaltime>\n"
      "\t\t\t<measure>\n"
      "\t\t\t\t<int>5</int>\n"
      "\t\t\t</measure>\n"
      "\t\t\t<time>\n"
      "\t\t\t\t<n>0x0000000000000440</n>\n"
      "\t\t\t</time>\n"
      "\t\t\t<ppearray>\n"
      "\t\t\t\t<ppenode>\n"
      "\t\t\t\t\t<guid>0x000102030405060708090A0B0C0D0E0F</guid>\n"
      "\t\t\t\t\t<name>Muffs</name>\n"
      "\t\t\t\t\t<flags>2</flags>\n"
      "\t\t\t\t\t<snr>0x0000000000003C40</snr>\n"
      "\t\t\t\t\t<h>0x0000000000000000</h>\n"
      "\t\t\t\t\t<m>0x0000000000000000</m>\n"
      "\t\t\t\t\t<l>0x0000000000000000</l>\n"
      "\t\t\t\t\t<octave>0x000000000000F03F" +
      zeros112 +
      "</octave>\n"
      "\t\t\t\t\t<octavestddev>0x0000000000000000" +
      zeros112 +
      "</octavestddev>\n"
      "\t\t\t\t\t<alpha>0x000000000000F03F</alpha>\n"
      "\t\t\t\t\t<xfactor>0x0000000000005540</xfactor>\n"
      "\t\t\t\t</ppenode>\n"
      "\t\t\t</ppearray>\n"
      "\t\t\t<time>\n"
      "\t\t\t\t<betafactor>0x000000000000E03F</betafactor>\n"
      "\t\t\t</time>\n"
      "\t\t</mansionenode>\n"
      "\t</mansionearray>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(ObjectToXMLText(nullptr, noise, SerializeLESPDatabaseXML), expected);

  CKTDoc doc;
  CLESPDatabase loaded(CLESPDatabase::Noise);
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(noise, &doc), loaded, &doc), expected);
  // The beta factor of 0.5 survives the round trip and is not reset to 1.0.
  EXPECT_EQ(NoiseTask(loaded, 0).m_Protectors.m_arrPPE[0].m_dBetaFactor, 0.5);
}

}  // namespace
