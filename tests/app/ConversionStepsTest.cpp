// The conversion steps before the pages, in-process on documents opened from old files: the
// progress total, the curve rows with the curve numbers of graphs renumbered, the exposure
// databases and view options, and the picture rows with the picture references renumbered.

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "StepCounter.h"
#include "app/ConversionSteps.h"
#include "app/ModelSetup.h"
#include "database/CQXDBDocument.h"
#include "document/CKTDoc.h"
#include "drawing/CDrawImage.h"
#include "drawing/CDrawPageLists.h"
#include "drawing/CDrawRect.h"
#include "drawing/CKTGroup.h"
#include "drawing/CKTSignal.h"
#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"

namespace {

using apptest::StepCounter;
using qxtools::PictureForm;
using Rows = std::vector<std::vector<std::string>>;

// The clock the converter reads (time() may lag it by a few milliseconds).
int64_t WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

constexpr const char* kXmlHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n";
constexpr const char* kXmlTail = "</qxwxml>\n\n";

// An exposure database without tasks as its row holds it: the kind, the counters, the class
// thresholds of the kind (level, peak) and the four class colours.
std::string EmptyExposureXml(int kind, const std::vector<std::pair<std::string, std::string>>& classes) {
  const char* colors[] = {"0,255,0", "255,255,0", "255,0,0", "0,0,0"};
  std::string xml = std::string(kXmlHead) + "\t<type>" + std::to_string(kind) +
                    "</type>\n\t<idgenerator>0</idgenerator>\n\t<flags>0</flags>\n\t<numclasses>0</numclasses>\n";
  for (size_t i = 0; i < 4; ++i) {
    const std::string n = std::to_string(i);
    xml += "\t<clslevel" + n + ">" + classes[i].first + "</clslevel" + n + ">\n\t<clspeak" + n + ">" +
           classes[i].second + "</clspeak" + n + ">\n\t<clscolor" + n + ">" + colors[i] + "</clscolor" + n + ">\n";
  }
  return xml + "\t<mansionearray/>\n" + kXmlTail;
}

// The noise database of a new document, written out whole.
constexpr const char* kNoiseExposureXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<qxwxml>\n"
    "\t<type>0</type>\n"
    "\t<idgenerator>0</idgenerator>\n"
    "\t<flags>0</flags>\n"
    "\t<numclasses>0</numclasses>\n"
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
    "\t<mansionearray/>\n"
    "</qxwxml>\n"
    "\n";

// The view options of a new document, with the first page number 1.
constexpr const char* kDefaultViewOptionsXml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<qxwxml>\n"
    "\t<unit>0</unit>\n"
    "\t<name/>\n"
    "\t<userabbrev/>\n"
    "\t<userfactor>0x00000000006AE840</userfactor>\n"
    "\t<lastviewrect>\n"
    "\t\t<left>0</left>\n"
    "\t\t<top>0</top>\n"
    "\t\t<right>0</right>\n"
    "\t\t<bottom>0</bottom>\n"
    "\t</lastviewrect>\n"
    "\t<lastpage>1</lastpage>\n"
    "\t<grid>0</grid>\n"
    "\t<snaptogrid>0</snaptogrid>\n"
    "\t<gridsize>\n"
    "\t\t<x>100</x>\n"
    "\t\t<y>100</y>\n"
    "\t</gridsize>\n"
    "\t<gridcolor>0,0,0</gridcolor>\n"
    "\t<handlesize>3</handlesize>\n"
    "\t<selmove>50</selmove>\n"
    "\t<firstpagenumber>1</firstpagenumber>\n"
    "</qxwxml>\n"
    "\n";

// A packed 1 x 1 bitmap of 8 bits with two colours used: 40 bytes of header, 8 of colour table and
// one padded row of 4 bytes.
std::string PackedBitmap() {
  std::string bitmap(52, '\0');
  bitmap[0] = 40;       // header size
  bitmap[4] = 1;        // width
  bitmap[8] = 1;        // height
  bitmap[12] = 1;       // planes
  bitmap[14] = 8;       // bits per pixel
  bitmap[20] = 4;       // image size
  bitmap[32] = 2;       // colours used
  bitmap[44] = '\x7F';  // second colour
  bitmap[48] = 1;       // the pixel
  return bitmap;
}

// What its row holds: a bitmap file header ("BM", file size 66, bits at 14 + 40 + 2 x 4 = 62).
std::string BitmapFile() { return std::string("BM\x42\0\0\0\0\0\0\0\x3E\0\0\0", 14) + PackedBitmap(); }

class ConversionStepsTest : public ::testing::Test {
 protected:
  ConversionStepsTest() {
    RegisterModelClasses(PersistentClasses());
    InstallModel(m_doc);
    m_db.SetJournalling(false);
    EXPECT_EQ(m_db.OpenOrCreate(m_folder.Join16("steps.qx3")), 0);
  }
  ~ConversionStepsTest() override { m_db.Pool().Close(); }

  // Opens an old document of the version record, the main archive and what the case adds.
  void Open(CfbWriter& cfb, const qxtools::ContentsForm& contents = {}) {
    cfb.AddStream(u"Version", qxtools::VersionRecord(8));
    cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
    cfb.Write(m_folder.Join("source.qxw"));
    ASSERT_TRUE(m_doc.OnOpenDocument(m_folder.Join16("source.qxw")));
    m_lists = GetDrawPageLists(m_doc);
    ASSERT_NE(m_lists, nullptr);
  }

  template <class T>
  T* Make() {
    return m_doc.GetObjectStore().Make<T>();
  }
  CDrawImage* Image(int32_t imageId) {
    auto* image = Make<CDrawImage>();
    image->m_nImageId = imageId;
    return image;
  }
  CKTGroup* Group(std::initializer_list<CDrawObj*> members) {
    auto* group = Make<CKTGroup>();
    for (CDrawObj* member : members) group->m_members.push_back(member);
    return group;
  }
  CKTGraph* Graph(std::initializer_list<int32_t> weights, int32_t refCurveIndex) {
    auto* graph = Make<CKTGraph>();
    for (int32_t weight : weights) {
      auto* source = Make<CKTDataSource>();
      source->m_nWeight = weight;
      graph->m_dataArray.push_back(source);
    }
    graph->m_nRefCurveIndex = refCurveIndex;
    graph->m_nRefCurveId = 55;
    return graph;
  }
  static std::vector<int32_t> Weights(const CKTGraph& graph) {
    std::vector<int32_t> weights;
    for (const CKTDataSource* source : graph.m_dataArray) weights.push_back(source->m_nWeight);
    return weights;
  }

  // The steps as the driver runs them before the measurements, then the pages.
  void ConvertAll() {
    ConvertWeightingCurves(m_doc, m_db);
    ConvertRefCurves(m_doc, m_db);
    ConvertSettings(m_doc, m_db, m_keywords);
    ConvertImages(m_doc, m_db);
    ConvertPages(m_doc, m_db, m_keywords);
  }

  // Ends the writing: the rows of a query on the new document.
  Rows Query(const std::string& sql) {
    m_db.Pool().Close();
    return apptest::Query(m_folder.Join("steps.qx3"), sql);
  }

  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
  CDrawPageLists* m_lists = nullptr;
  CQXDBDocument m_db;
  KeywordList m_keywords;
};

TEST_F(ConversionStepsTest, EmptyDocumentGivesTheSettingsRowsAndThreePageRows) {
  CfbWriter cfb;
  Open(cfb);
  // The driver wrote the view options before; the settings step replaces them, with the first
  // page number that the document gives.
  m_db.WriteGenericStream(kViewOptionStream, TextBytes("stale"));
  m_doc.m_ViewOption.m_nFirstPageNumber = 0;
  EXPECT_EQ(CountConvertSteps(m_doc), 3);

  StepCounter counter;
  ConvertAll();
  EXPECT_EQ(counter.Steps(), 3);
  EXPECT_TRUE(m_keywords.empty());
  const std::string zero = "0x0000000000000000";
  // The new document's protection blocks (142, 143) are not the steps' rows.
  EXPECT_EQ(Query("SELECT QX_ID, QX_Data FROM QX_GenericStream WHERE QX_ID < 142 ORDER BY QX_ID"),
            (Rows{{"134", kNoiseExposureXml},
                  {"135", EmptyExposureXml(1, {{zero, zero},
                                               {"0x0000000000000440", zero},
                                               {"0x0000000000001440", zero},
                                               {"0x0000000000001C40", zero}})},
                  {"136", EmptyExposureXml(2, {{zero, zero},
                                               {"0x000000000000E03F", zero},
                                               {"0x666666666666F23F", zero},
                                               {"0x0000000000000040", zero}})},
                  {"138", kDefaultViewOptionsXml}}));
  const Rows pages = Query("SELECT QX_ID, QX_PageNumber, QX_Data FROM QX_Page ORDER BY QX_ID");
  ASSERT_EQ(pages.size(), 3u);
  const std::pair<const char*, const char*> marks[] = {{"0", "1"}, {"1", "1"}, {"0", "0"}};
  const char* numbers[] = {"0", "0", "1"};
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(pages[i][0], std::to_string(i + 1));
    EXPECT_EQ(pages[i][1], numbers[i]);
    EXPECT_NE(pages[i][2].find(std::string("\t<orientation>") + marks[i].first + "</orientation>\n\t<globallayer>" +
                               marks[i].second + "</globallayer>\n"),
              std::string::npos);
  }
  EXPECT_EQ(Query("SELECT (SELECT COUNT(*) FROM QX_Weight), (SELECT COUNT(*) FROM QX_RefCurve), "
                  "(SELECT COUNT(*) FROM QX_Image), (SELECT COUNT(*) FROM QX_DrawObj)"),
            (Rows{{"0", "0", "0", "0"}}));
}

TEST_F(ConversionStepsTest, ExposureTasksGiveTheirKeywords) {
  CfbWriter cfb;
  qxtools::ExposureForm noise;
  qxtools::NoiseTaskForm drilling;
  drilling.id = 1;
  drilling.name = u"Drilling rig";
  noise.noiseTasks = {drilling};
  qxtools::ExposureForm wholeBody;
  wholeBody.version = 0;
  qxtools::VibrationTaskForm seat;
  seat.id = 4;
  seat.name = u"Excavator seat, drilling";
  wholeBody.vibrationTasks = {seat};
  cfb.AddStream(u"LESP", qxtools::ExposureArchive(noise));
  cfb.AddStream(u"LESPWB", qxtools::ExposureArchive(wholeBody));
  Open(cfb);
  m_keywords = {u"Report"};

  StepCounter counter;
  ConvertSettings(m_doc, m_db, m_keywords);
  EXPECT_EQ(counter.Steps(), 3);
  // Each database's task names, then "exposure" once; words met before (in any case) and short
  // words are left out.
  EXPECT_EQ(m_keywords, (KeywordList{u"Report", u"Drilling", u"exposure", u"Excavator", u"seat"}));
  const Rows rows = Query("SELECT QX_ID, QX_Data FROM QX_GenericStream WHERE QX_ID BETWEEN 134 AND 138 ORDER BY QX_ID");
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[0][1].find("\t\t\t<name>Drilling rig</name>\n"), std::string::npos);
  EXPECT_NE(rows[2][1].find("\t<type>2</type>\n"), std::string::npos);
  EXPECT_NE(rows[2][1].find("\t\t\t<id>4</id>\n\t\t\t<flags>0</flags>\n\t\t\t<name>Excavator seat, drilling</name>\n"),
            std::string::npos);
}

TEST_F(ConversionStepsTest, PicturesGetRowsAndTheObjectsTheirRowIds) {
  CfbWriter cfb;
  const std::vector<PictureForm> pictures = {
      {4, 1, 9, 0x11111111, 11, u" \tSite plan \r\n"},  // a metafile
      {4, 2, 52, 0x22222222, 12, u"   "},               // a bitmap with a blank name
      {4, 203, 9, 0x33333333, 13, u"Scan"},             // a TIFF of subtype 2, its stream 3 bytes short
      {3, 4, 5, 0x44444444, 14, u""},                   // a JPEG of a record without subtype
      {4, 4, 5, 0x55555555, 15, u" Lost "},             // no stream
      {4, 9, 5, 0x66666666, 16, u"Odd"},                // a type without a storage
  };
  qxtools::ContentsForm contents;
  contents.pictures = [&](qxtools::ArchiveWriter& w) { qxtools::PictureList(w, 17, pictures); };
  cfb.AddStream(u"Metafile/Metafile 11", "EMF bytes");
  cfb.AddStream(u"Bitmap/Bitmap 12", PackedBitmap());
  cfb.AddStream(u"TIFF/TIFF 13", std::string("II*\0TF", 6));
  cfb.AddStream(u"JPEG/JPEG 14", "\xFF\xD8JP\xFF");
  cfb.AddStream(u"JPEG/JPEG 99", "not listed");
  Open(cfb, contents);

  // Every kind of reference: pictures on each list and in a group, a signal's picture, a picture
  // that cannot be read, one of a type without storage, a number no record has, and a number that
  // only a new row id has.
  CDrawImage* plan = Image(11);
  CDrawImage* unlisted = Image(99);
  CDrawImage* lost = Image(15);
  CDrawImage* bitmap = Image(12);
  auto* signal = Make<CKTSignal>();
  signal->m_dwPictureId = 13;
  CDrawImage* odd = Image(16);
  CDrawImage* jpeg = Image(14);
  CDrawImage* rowIdOnly = Image(1);
  for (CDrawObj* obj : {static_cast<CDrawObj*>(plan), static_cast<CDrawObj*>(unlisted), static_cast<CDrawObj*>(lost)}) {
    m_lists->m_GlobalLayer.push_back(obj);
  }
  m_lists->m_arrPageListA[0].push_back(Group({bitmap, signal}));
  m_lists->m_arrPageListA[0].push_back(odd);
  m_lists->m_arrPageListB[0].push_back(jpeg);
  m_lists->m_arrPageListB[0].push_back(rowIdOnly);
  // Six pictures, the exposure databases and seven top-level objects.
  EXPECT_EQ(CountConvertSteps(m_doc), 6 + 3 + 7);

  StepCounter counter;
  ConvertImages(m_doc, m_db);
  EXPECT_EQ(counter.Steps(), 6);

  EXPECT_EQ(plan->m_nImageId, 1);
  EXPECT_EQ(bitmap->m_nImageId, 2);
  EXPECT_EQ(signal->m_dwPictureId, 3u);
  EXPECT_EQ(jpeg->m_nImageId, 4);
  EXPECT_EQ(lost->m_nImageId, 0);
  EXPECT_EQ(odd->m_nImageId, 0);
  EXPECT_EQ(unlisted->m_nImageId, 99);
  EXPECT_EQ(rowIdOnly->m_nImageId, 1);

  // The records keep their row names and row ids; those without a row keep theirs.
  const std::vector<CStreamObj*>& records = m_doc.m_Pictures.m_list;
  ASSERT_EQ(records.size(), 6u);
  const std::pair<std::u16string, int32_t> kept[] = {{u"Site plan", 1}, {u"IMG12.bmp", 2}, {u"Scan", 3},
                                                     {u"IMG14.jpg", 4}, {u" Lost ", -1},   {u"Odd", -1}};
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i]->m_strName, kept[i].first) << i;
    EXPECT_EQ(records[i]->m_nNewID, kept[i].second) << i;
  }
  EXPECT_EQ(Query("SELECT QX_ID, QX_Type, QX_MeasID, QX_Name, QX_Data FROM QX_Image ORDER BY QX_ID"),
            (Rows{{"1", "1", "0", "Site plan", "EMF bytes"},
                  {"2", "2", "0", "IMG12.bmp", BitmapFile()},
                  {"3", "203", "0", "Scan", std::string("II*\0TF", 6)},
                  {"4", "4", "0", "IMG14.jpg", "\xFF\xD8JP\xFF"}}));
  // What did not reach a row is named.
  std::vector<std::u16string> refusals;
  for (const CQXDBDatabase::Refusal& refusal : m_db.Refusals())
    refusals.push_back(refusal.what + u": " + refusal.reason);
  EXPECT_EQ(refusals, (std::vector<std::u16string>{u"picture 13: 6 of 9 bytes written; its stream ends early",
                                                   u"picture 15: its stream is missing or damaged",
                                                   u"picture 16: its stream is missing or damaged"}));
}

TEST_F(ConversionStepsTest, CurvesGetRowsInOrderAndGraphsTheirRowIds) {
  CfbWriter cfb;
  // The index lists the curves in the order the document holds them.
  qxtools::WeightCurveForm c;
  c.name = u"C";
  c.abbrev = u"dB(C)";
  c.points = {{1.0f, -2.5f}, {2.0f, 0.0f}};
  qxtools::WeightCurveForm a;
  a.name = u"A";
  a.flag = 1;
  a.points = {{10.0f, 20.0f}};
  cfb.AddStream(u"Weight/TABLE000", qxtools::StringArray({u"Second", u"First"}));
  cfb.AddStream(u"Weight/First", qxtools::WeightCurveStream(a));
  cfb.AddStream(u"Weight/Second", qxtools::WeightCurveStream(c));
  qxtools::RefCurveForm limits;
  limits.name = u"Limits";
  limits.abbrev = u"L";
  limits.flags = 29;
  limits.labelIndex = 1;
  limits.x = {30.0f, 31.0f};
  limits.curves = {{u"Day", 0, {55, 50}, {0, 1}, {}}};
  cfb.AddStream(u"RefCurve/Limits", qxtools::RefCurveStream(limits));
  Open(cfb);
  ASSERT_EQ(m_doc.m_arrWeightCurves.GetSize(), 2u);
  ASSERT_EQ(m_doc.m_arrRefCurves.GetSize(), 1u);

  // Rows written before make the new ids differ from the curve numbers.
  for (int flag : {1, 0}) {
    int32_t id = -1;
    m_db.WriteCurve(flag, id, 0, TextBytes("earlier"));
  }
  // Curve numbers 2 and 1 (a negative number keeps its sign), none, and a number without curve.
  CKTGraph* onPage = Graph({2, -1, 0, 3}, 1);
  CKTGraph* inGroup = Graph({1}, 2);
  m_lists->m_GlobalLayer.push_back(onPage);
  m_lists->m_arrPageListB[0].push_back(Group({inGroup, Make<CDrawRect>()}));
  EXPECT_EQ(CountConvertSteps(m_doc), 2 + 1 + 3 + 2);

  const int64_t before = WallClockSeconds();
  StepCounter counter;
  ConvertWeightingCurves(m_doc, m_db);
  EXPECT_EQ(counter.Steps(), 2);
  ConvertRefCurves(m_doc, m_db);
  EXPECT_EQ(counter.Steps(), 3);
  const int64_t after = WallClockSeconds();

  EXPECT_EQ(Weights(*onPage), (std::vector<int32_t>{3, -2, 0, 3}));
  EXPECT_EQ(Weights(*inGroup), (std::vector<int32_t>{2}));
  EXPECT_EQ(onPage->m_nRefCurveIndex, 1);
  EXPECT_EQ(onPage->m_nRefCurveId, 2);
  EXPECT_EQ(inGroup->m_nRefCurveId, 55);

  const std::string second = std::string(kXmlHead) +
                             "\t<name>C</name>\n\t<abbrev>dB(C)</abbrev>\n\t<flag>0</flag>\n\t<points>\n"
                             "\t\t<p>\n\t\t\t<x>0x0000803F</x>\n\t\t\t<y>0x000020C0</y>\n\t\t</p>\n"
                             "\t\t<p>\n\t\t\t<x>0x00000040</x>\n\t\t\t<y>0x00000000</y>\n\t\t</p>\n"
                             "\t</points>\n" +
                             kXmlTail;
  const std::string first = std::string(kXmlHead) +
                            "\t<name>A</name>\n\t<abbrev/>\n\t<flag>1</flag>\n\t<points>\n"
                            "\t\t<p>\n\t\t\t<x>0x00002041</x>\n\t\t\t<y>0x0000A041</y>\n\t\t</p>\n"
                            "\t</points>\n" +
                            kXmlTail;
  // The set's values are widened from single precision: 30 becomes 29.999999999999996, 31
  // 30.999999999999996, 55 54.99999999999999 and 50 49.99999999999999.
  const std::string reference = std::string(kXmlHead) +
                                "\t<name>Limits</name>\n\t<abbrev>L</abbrev>\n\t<curvecount>1</curvecount>\n"
                                "\t<pointcount>2</pointcount>\n\t<unit>29</unit>\n\t<invertvalue>0</invertvalue>\n"
                                "\t<interpolate>0</interpolate>\n\t<octave>1</octave>\n"
                                "\t<resolution>0x000000000000F03F</resolution>\n\t<labelindex>1</labelindex>\n"
                                "\t<valuename>\n\t\t<n>Day</n>\n\t</valuename>\n\t<refvalue/>\n"
                                "\t<xvalue>\n\t\t<n>0xFFFFFFFFFFFF3D40</n>\n"
                                "\t\t<n>0xFFFFFFFFFFFF3E40</n>\n\t</xvalue>\n"
                                "\t<yvalue>\n\t\t<n>0xFFFFFFFFFF7F4B40</n>\n"
                                "\t\t<n>0xFFFFFFFFFFFF4840</n>\n\t</yvalue>\n"
                                "\t<flag>\n\t\t<n>0</n>\n\t\t<n>1</n>\n\t</flag>\n" +
                                kXmlTail;
  const Rows weights = Query("SELECT QX_ID, QX_Time, QX_Data FROM QX_Weight ORDER BY QX_ID");
  const Rows references = Query("SELECT QX_ID, QX_Time, QX_Data FROM QX_RefCurve ORDER BY QX_ID");
  ASSERT_EQ(weights.size(), 3u);
  ASSERT_EQ(references.size(), 2u);
  EXPECT_EQ(weights[1][0], "2");
  EXPECT_EQ(weights[1][2], second);
  EXPECT_EQ(weights[2][0], "3");
  EXPECT_EQ(weights[2][2], first);
  EXPECT_EQ(references[1][0], "2");
  EXPECT_EQ(references[1][2], reference);
  for (const auto& row : {weights[1], weights[2], references[1]}) {
    const int64_t time = std::stoll(row[1]);
    EXPECT_TRUE(before <= time && time <= after) << before << " " << time << " " << after;
  }
}

}  // namespace
