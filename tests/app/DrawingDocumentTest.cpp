// A whole old document converted through the host program: curves, exposure data, pictures of
// every type and three pages of drawing objects (every simple kind, legacy pictures, nested groups,
// value texts, signals, graphs, OLE objects); the rows of curves, pictures, pages and objects with
// their renumbered references, the catalogue's keywords and the progress.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "lib/DrawingForms.h"
#include "lib/GraphForms.h"
#include "lib/QxwSample.h"

namespace {

using apptest::Query;
using qxtools::ArchiveWriter;
using qxtools::DrawObjForm;
using Rows = std::vector<std::vector<std::string>>;

// Rectangles at the end of page 2's list B that bring the reported steps to 100, where the
// converter posts its first step message.
constexpr int kFillerRects = 74;
constexpr int kSteps = 104;

qxtools::TextForm Text(const std::u16string& text) {
  qxtools::TextForm form;
  form.text = text;
  return form;
}

qxtools::ValueForm Value(int32_t group, int32_t calcValue) {
  qxtools::ValueForm form;
  form.group = group;
  form.calcValue = calcValue;
  return form;
}

qxtools::ImageForm Image(int32_t imageId) {
  qxtools::ImageForm form;
  form.imageId = imageId;
  return form;
}

// A graph whose curves (data sources numbered from 1) take the given weighting-curve numbers.
void WriteGraph(ArchiveWriter& w, int32_t id, const std::vector<int32_t>& weights, int32_t refCurveIndex) {
  qxtools::GraphForm form;
  form.id = id;
  form.refCurveIndex = refCurveIndex;
  form.dataSources = [&weights](ArchiveWriter& out) {
    out.Count(weights.size());
    int32_t number = 0;
    for (int32_t weight : weights) {
      qxtools::DataSourceForm source;
      source.id = ++number;
      source.weight = weight;
      qxtools::WriteDataSourceObject(out, source);
    }
  };
  qxtools::WriteGraphObject(w, form);
}

// The global layer, page list A of pages 1 and 2, page list B of pages 1 and 2. The OLE item that
// an object of the global layer holds is listed again after the page lists; its index goes to
// `item`.
void WritePageLists(ArchiveWriter& w, uint32_t& item) {
  const DrawObjForm plain;
  w.Count(5);
  WriteText(w, Text(u"Quarry gate noise"));
  qxtools::WriteGroupStart(w, plain, 3);
  qxtools::WriteGroupStart(w, plain, 2);
  qxtools::WriteRect(w, {});
  qxtools::WriteImage(w, Image(11));
  qxtools::WriteLine(w, {});
  qxtools::WriteOleObjWithoutItem(w, plain, 1, 1);
  qxtools::WriteImage(w, Image(99));
  qxtools::WriteDrawObjCommon(w.NewObject("CDrawOleObj"), plain);
  w.Long(10).Long(20);
  qxtools::OleItemRecord(w, {});
  item = w.LastObjectIndex();
  WriteGraph(w, 1, {1, -2, 0, 3}, 1);

  w.Count(8);
  qxtools::WriteValue(w, Value(1, 8));
  qxtools::WriteValue(w, Value(1, 3));
  qxtools::WriteValue(w, Value(1, 0));
  qxtools::WriteGroupStart(w, plain, 4);
  qxtools::WriteGroupStart(w, plain, 2);
  qxtools::WriteDib(w, plain, 14);
  qxtools::SignalForm signal;
  signal.pictureId = 13;
  qxtools::WriteSignal(w, signal);
  qxtools::WriteValue(w, Value(1, 3));
  qxtools::PolyForm poly;
  poly.points = {{1, 2}, {3, 4}};
  qxtools::WritePoly(w, poly);
  qxtools::WriteOleObjWithoutItem(w, plain, 1, 1);
  qxtools::HyperLinkForm link;
  link.text = Text(u"Archive link");
  qxtools::WriteHyperLink(w, link);
  qxtools::WriteImage(w, Image(15));
  qxtools::WriteOleObjWithoutItem(w, plain, 1, 1);
  qxtools::WriteGroupStart(w, plain, 2);
  qxtools::WriteGroupStart(w, plain, 1);
  WriteText(w, Text(u"Octave bands"));
  qxtools::WriteImage(w, Image(12));

  w.Count(2);
  qxtools::WriteGroupStart(w, plain, 2);
  qxtools::WriteGroupStart(w, plain, 2);
  WriteGraph(w, 2, {2}, 2);
  WriteText(w, Text(u"Spectrum detail"));
  qxtools::WriteMetaFile(w, plain, 11);
  qxtools::WriteMetaFile(w, {1, {30, 40, 10, 20}, 1}, 11);

  w.Count(4);
  qxtools::WriteOleObjWithoutItem(w, plain, 1, 1);
  qxtools::WriteImage(w, Image(14));
  qxtools::WriteGroupStart(w, plain, 1);
  qxtools::WriteRect(w, {});
  qxtools::WriteValue(w, Value(1, 3));

  w.Count(kFillerRects);
  for (int i = 0; i < kFillerRects; ++i) qxtools::WriteRect(w, {});
}

void WriteDocument(const std::string& path) {
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(8));
  cfb.AddStream(u"PrintOption", qxtools::PrintOptionBlock(true));
  qxtools::ViewOptionForm view;
  view.left = 5;
  view.top = 6;
  view.right = 105;
  view.bottom = 206;
  cfb.AddStream(u"ViewOption", qxtools::ViewOptionArchive(view));

  qxtools::ContentsForm contents;
  contents.pictures = [](ArchiveWriter& w) {
    qxtools::PictureList(w, 20,
                         {{4, 1, 5, 1, 11, u"Site plan\t"},
                          {4, 2, 44, 2, 12, u" "},
                          {4, 203, 4, 3, 13, u"  Scan of the gate"},
                          {3, 4, 16, 4, 14, u""},
                          {4, 4, 16, 5, 15, u"Lost"}});
  };
  contents.pageCount = 2;
  auto item = std::make_shared<uint32_t>(0);
  contents.pageLists = [item](ArchiveWriter& w, uint16_t) { WritePageLists(w, *item); };
  contents.oleItems = [item](ArchiveWriter& w) { w.DWord(1).ObjectRef(*item); };
  cfb.AddStream(u"Contents", qxtools::ContentsArchive(contents));
  cfb.AddStream(u"Metafile/Metafile 11", "EMF\x01\x02");
  cfb.AddStream(u"Bitmap/Bitmap 12", qxtools::sample::BitmapPicture());
  cfb.AddStream(u"TIFF/TIFF 13", std::string("MM\0\x2A", 4));
  cfb.AddStream(u"JPEG/JPEG 14", qxtools::sample::JpegPicture());
  cfb.AddStream(u"Embedding 1/CONTENTS", "embedded object");

  qxtools::WeightCurveForm linear;
  linear.name = u"Linear";
  linear.abbrev = u"dB";
  linear.points = {{3.0f, 0.0f}};
  qxtools::WeightCurveForm c;
  c.name = u"C";
  c.flag = 1;
  c.points = {{-1.0f, -3.0f}, {10.0f, 1.0f}};
  cfb.AddStream(u"Weight/TABLE000", qxtools::StringArray({u"Wc", u"Wl"}));
  cfb.AddStream(u"Weight/Wl", qxtools::WeightCurveStream(linear));
  cfb.AddStream(u"Weight/Wc", qxtools::WeightCurveStream(c));
  qxtools::RefCurveForm night;
  night.name = u"Night";
  night.flags = 0x20000000u | 7;  // no octave, unit 7
  night.x = {8.0f};
  night.curves = {{u"Limit", 0, {20.0f}, {1}, {}}};
  cfb.AddStream(u"RefCurve/Night", qxtools::RefCurveStream(night));

  qxtools::ExposureForm wholeBody;
  qxtools::VibrationTaskForm seat;
  seat.id = 1;
  seat.name = u"Excavator seat";
  wholeBody.vibrationTasks = {seat};
  cfb.AddStream(u"LESPWB", qxtools::ExposureArchive(wholeBody));
  cfb.Write(path);
}

int64_t WallClockSeconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

std::string Ints(const std::string& key, const std::vector<int>& ids) {
  if (ids.empty()) return "\t<" + key + "/>\n";
  std::string items = "\t<" + key + ">\n";
  for (int id : ids) items += "\t\t<int>" + std::to_string(id) + "</int>\n";
  return items + "\t</" + key + ">\n";
}

// A page row of the landscape document: its object ids, then its groups' numbers and members.
std::string PageXml(int orientation, int globalLayer, const std::vector<int>& ids,
                    const std::vector<std::pair<int, std::vector<int>>>& groups) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<orientation>" +
                    std::to_string(orientation) + "</orientation>\n\t<globallayer>" + std::to_string(globalLayer) +
                    "</globallayer>\n\t<lastviewrect>\n\t\t<left>10</left>\n\t\t<top>12</top>\n"
                    "\t\t<right>210</right>\n\t\t<bottom>412</bottom>\n\t</lastviewrect>\n" +
                    Ints("objid", ids) + "\t<groupcount>" + std::to_string(groups.size()) + "</groupcount>\n";
  std::vector<int> numbers;
  for (const auto& group : groups) numbers.push_back(group.first);
  xml += Ints("groupid", numbers);
  for (size_t i = 0; i < groups.size(); ++i) xml += Ints("group" + std::to_string(i), groups[i].second);
  return xml + "</qxwxml>\n\n";
}

std::vector<int> Range(int first, int last) {
  std::vector<int> ids;
  for (int id = first; id <= last; ++id) ids.push_back(id);
  return ids;
}

// The texts of every element named `key` in an XML text, in order; only elements at the given
// depth below the root (1: the root's children) when one is given, and only after the first
// `after` when that is given.
std::vector<std::string> Values(const std::string& xml, const std::string& key, int depth = 0,
                                const std::string& after = "") {
  const std::string open = (depth > 0 ? "\n" + std::string(static_cast<size_t>(depth), '\t') : "") + "<" + key + ">";
  const std::string close = "</" + key + ">";
  std::vector<std::string> values;
  const size_t from = after.empty() ? 0 : xml.find(after);
  if (from == std::string::npos) return values;
  for (size_t at = xml.find(open, from); at != std::string::npos; at = xml.find(open, at)) {
    at += open.size();
    values.push_back(xml.substr(at, xml.find(close, at) - at));
  }
  return values;
}

TEST(DrawingDocument, HostConvertsPicturesCurvesAndPagesWithTheirReferences) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Quarry survey drawings.qxw";
  const std::string destination = folder + "/Quarry survey drawings.qx3";
  WriteDocument(source);

  const int64_t start = WallClockSeconds();
  const auto result = apptest::RunProgram({apptest::HostPath(), source});
  const int64_t end = WallClockSeconds();
  ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
  // Five pictures, three curves, three exposure databases and 93 top-level objects; the steps
  // reported (skipped OLE objects and value texts report none) reach 100 with the last rectangle.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start " + std::to_string(kSteps) + "\nprogress 100/" +
                                                       std::to_string(kSteps) + "\nprogress end\n");

  // The curves in the order of the weighting index, each row timed by the conversion.
  const Rows weights = Query(destination, "SELECT QX_ID, QX_Time, QX_Data FROM QX_Weight ORDER BY QX_ID");
  const Rows references = Query(destination, "SELECT QX_ID, QX_Time, QX_Data FROM QX_RefCurve ORDER BY QX_ID");
  ASSERT_EQ(weights.size(), 2u);
  ASSERT_EQ(references.size(), 1u);
  const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n";
  const std::string tail = "</qxwxml>\n\n";
  EXPECT_EQ(weights[0][0], "1");
  EXPECT_EQ(weights[0][2], head +
                               "\t<name>C</name>\n\t<abbrev/>\n\t<flag>1</flag>\n\t<points>\n"
                               "\t\t<p>\n\t\t\t<x>0x000080BF</x>\n\t\t\t<y>0x000040C0</y>\n\t\t</p>\n"
                               "\t\t<p>\n\t\t\t<x>0x00002041</x>\n\t\t\t<y>0x0000803F</y>\n\t\t</p>\n"
                               "\t</points>\n" +
                               tail);
  EXPECT_EQ(weights[1][0], "2");
  EXPECT_EQ(weights[1][2], head +
                               "\t<name>Linear</name>\n\t<abbrev>dB</abbrev>\n\t<flag>0</flag>\n\t<points>\n"
                               "\t\t<p>\n\t\t\t<x>0x00004040</x>\n\t\t\t<y>0x00000000</y>\n\t\t</p>\n"
                               "\t</points>\n" +
                               tail);
  EXPECT_EQ(references[0][0], "1");
  EXPECT_EQ(references[0][2], head +
                                  "\t<name>Night</name>\n\t<abbrev/>\n\t<curvecount>1</curvecount>\n"
                                  "\t<pointcount>1</pointcount>\n\t<unit>7</unit>\n\t<invertvalue>0</invertvalue>\n"
                                  "\t<interpolate>0</interpolate>\n\t<octave>0</octave>\n"
                                  "\t<resolution>0x000000000000F03F</resolution>\n\t<labelindex>0</labelindex>\n"
                                  "\t<valuename>\n\t\t<n>Limit</n>\n\t</valuename>\n\t<refvalue/>\n"
                                  "\t<xvalue>\n\t\t<n>0x0000000000002040</n>\n\t</xvalue>\n"
                                  "\t<yvalue>\n\t\t<n>0x0000000000003440</n>\n\t</yvalue>\n"
                                  "\t<flag>\n\t\t<n>1</n>\n\t</flag>\n" +
                                  tail);
  for (const auto& row : {weights[0], weights[1], references[0]}) {
    const int64_t time = std::stoll(row[1]);
    EXPECT_TRUE(start <= time && time <= end) << start << " " << time << " " << end;
  }

  // Pictures: the name trimmed, or made from the old id and the type; a bitmap with its file
  // header (file size 58, bits at 54); the picture without stream has no row.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_Type, QX_MeasID, QX_Name, QX_Data FROM QX_Image ORDER BY QX_ID"),
            (Rows{{"1", "1", "0", "Site plan", "EMF\x01\x02"},
                  {"2", "2", "0", "IMG12.bmp",
                   std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14) + qxtools::sample::BitmapPicture()},
                  {"3", "203", "0", "Scan of the gate", std::string("MM\0\x2A", 4)},
                  {"4", "4", "0", "IMG14.jpg", qxtools::sample::JpegPicture()}}));

  // Page 0 twice (the landscape document's orientation, then the other one), pages 1 and 2; the
  // group numbers run on across the pages, groups of list B keep theirs.
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageNumber, QX_Data FROM QX_Page ORDER BY QX_ID"),
            (Rows{{"1", "0", PageXml(1, 1, {1, 5, 6, 7}, {{1, {2, 3, 4}}})},
                  {"2", "0", PageXml(0, 1, {}, {})},
                  {"3", "1", PageXml(1, 0, {8, 9, 14, 15, 16, 19, 20, 21, 22}, {{2, {10, 11, 12, 13}}, {3, {17, 18}}})},
                  {"4", "2", PageXml(1, 0, Range(26, 27 + kFillerRects), {{4, {23, 24, 25}}})}}));

  Rows objects = {{"1", "1", "4"},   {"2", "1", "1"},   {"3", "1", "3"},  {"4", "1", "2"},  {"5", "1", "8"},
                  {"6", "1", "3"},   {"7", "1", "9"},   {"8", "3", "11"}, {"9", "3", "11"}, {"10", "3", "3"},
                  {"11", "3", "10"}, {"12", "3", "11"}, {"13", "3", "5"}, {"14", "3", "8"}, {"15", "3", "16"},
                  {"16", "3", "3"},  {"17", "3", "4"},  {"18", "3", "3"}, {"19", "3", "8"}, {"20", "3", "3"},
                  {"21", "3", "8"},  {"22", "3", "11"}, {"23", "4", "9"}, {"24", "4", "4"}, {"25", "4", "3"},
                  {"26", "4", "8"},  {"27", "4", "3"}};
  for (int id = 28; id < 28 + kFillerRects; ++id) objects.push_back({std::to_string(id), "4", "1"});
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_PageID, QX_Type FROM QX_DrawObj ORDER BY QX_ID"), objects);

  // The references and numbers the rows hold: pictures by their new row ids (0 for the picture
  // without a row, an id no record has unchanged), the weighting curves by their row ids (a
  // negative number keeps its sign, 0 and a number without curve stay), the reference curve by
  // its row id (none for a number without curve), group numbers and calculated values.
  struct Expected {
    int row;
    const char* key;
    std::vector<std::string> values;
  };
  const Expected expected[] = {
      {1, "text", {"Quarry gate noise"}},
      {3, "id", {"1"}},
      {5, "group", {"1"}},
      {6, "id", {"99"}},
      {7, "refcurveid", {"1"}},
      {8, "group", {"1"}},
      {8, "calcvalue", {"1"}},
      {9, "calcvalue", {"0"}},
      {10, "id", {"4"}},
      {11, "pictureid", {"3"}},
      {12, "calcvalue", {"3"}},
      {14, "group", {"2"}},
      {15, "text", {"Archive link"}},
      {16, "id", {"0"}},
      {17, "text", {"Octave bands"}},
      {18, "id", {"2"}},
      {19, "group", {"3"}},
      {20, "id", {"4"}},
      {21, "group", {"0"}},
      {22, "calcvalue", {"3"}},
      {23, "refcurveid", {"0"}},
      {24, "text", {"Spectrum detail"}},
      {25, "id", {"1"}},
      {26, "group", {"4"}},
  };
  const Rows data = Query(destination, "SELECT QX_Data FROM QX_DrawObj ORDER BY QX_ID");
  ASSERT_EQ(data.size(), objects.size());
  for (const Expected& e : expected) {
    EXPECT_EQ(Values(data[static_cast<size_t>(e.row - 1)][0], e.key), e.values) << "row " << e.row << " " << e.key;
  }
  // The weighting-curve numbers of the graphs' data sources (fonts have weights of their own).
  const auto curveWeights = [&data](int row) {
    return Values(data[static_cast<size_t>(row - 1)][0], "weight", 3, "<datasourcearray>");
  };
  EXPECT_EQ(curveWeights(7), (std::vector<std::string>{"1", "-2", "0", "3"}));
  EXPECT_EQ(curveWeights(23), (std::vector<std::string>{"2"}));
  // The legacy picture of page 2, replaced on loading: its rectangle in order, unlocked.
  EXPECT_EQ(data[26][0], head +
                             "\t<position>\n\t\t<left>20</left>\n\t\t<top>40</top>\n\t\t<right>60</right>\n"
                             "\t\t<bottom>80</bottom>\n\t</position>\n\t<locked>0</locked>\n\t<flags>0</flags>\n"
                             "\t<id>1</id>\n" +
                             tail);

  // The title, the exposure task, then the plain texts of the pages (not the hyperlink's), each
  // word once.
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Data FROM QXD_Archive"),
            (Rows{{apptest::Utf16Bytes(
                u"Quarry survey drawings Excavator seat exposure gate noise Octave bands Spectrum detail")}}));
}

}  // namespace
