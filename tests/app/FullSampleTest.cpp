// The full sample document, as qxwsample writes it, through the host program: every table of the
// new document holds the rows the sample implies, every XML text in it is well-formed, the
// catalogue and the log have their entries, and the source is left as it was.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "compoundfile/CompoundFile.h"
#include "lib/CfbWriter.h"
#include "lib/QxwSample.h"
#include "system/Text.h"

namespace {

namespace fs = std::filesystem;
using apptest::Query;
using apptest::RunProgram;
using Rows = std::vector<std::vector<std::string>>;

// Every element of a compound file by its path: a stream with its bytes, a storage as "path/".
using Elements = std::map<std::string, std::string>;

void ReadStorage(platform::Storage& storage, const std::string& prefix, Elements& elements) {
  for (const platform::StorageElement& element : storage.EnumElements()) {
    const std::string path = prefix + platform::Utf16ToUtf8(element.name);
    if (element.type == platform::ElementType::Storage) {
      elements[path + "/"];
      const std::unique_ptr<platform::Storage> child = storage.OpenStorage(element.name);
      ASSERT_NE(child, nullptr) << path;
      ReadStorage(*child, path + "/", elements);
      continue;
    }
    const std::unique_ptr<platform::Stream> stream = storage.OpenStream(element.name);
    ASSERT_NE(stream, nullptr) << path;
    std::string& bytes = elements[path];
    bytes.resize(stream->Stat());
    bytes.resize(stream->Read(bytes.data(), bytes.size()));
  }
}

Elements ReadElements(const std::string& file) {
  Elements elements;
  const std::unique_ptr<platform::Storage> root = platform::StgOpenStorageEx(file, platform::StorageAccess::Read);
  EXPECT_NE(root, nullptr) << file;
  if (root) ReadStorage(*root, "", elements);
  return elements;
}

// What the conversion changed in the source: elements added, and elements changed or gone.
struct SourceChanges {
  Elements added;
  std::vector<std::string> changed;
};

SourceChanges Compare(const Elements& before, const Elements& after) {
  SourceChanges changes;
  for (const auto& [path, bytes] : after) {
    if (!before.contains(path)) changes.added[path] = bytes;
  }
  for (const auto& [path, bytes] : before) {
    const auto found = after.find(path);
    if (found == after.end() || found->second != bytes) changes.changed.push_back(path);
  }
  return changes;
}

// The catalogue's keywords, stored as UTF-16 (little-endian, as the host is), in UTF-8.
std::string Keywords(const std::string& catalogue) {
  const Rows rows = Query(catalogue, "SELECT QX_Data FROM QXD_Archive");
  if (rows.size() != 1) return "<" + std::to_string(rows.size()) + " entries>";
  std::u16string text(rows[0][0].size() / 2, u'\0');
  std::memcpy(text.data(), rows[0][0].data(), 2 * text.size());
  return platform::Utf16ToUtf8(text);
}

std::string LogLinesPattern(const std::string& source) {
  const std::string dateTime = R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d )";
  return dateTime + "Start conversion: " + apptest::RegexEscaped(source) + "\r\n" + dateTime +
         R"(End conversion\. Elapsed time: \d+\.\d{3} s)" + "\r\n";
}

// The rows of every table of the new document, by table.
std::map<std::string, std::string> TableRows(const std::string& database) {
  std::map<std::string, std::string> counts;
  for (const auto& row : Query(database, "SELECT name FROM sqlite_master WHERE type='table'")) {
    counts[row[0]] = Query(database, "SELECT count(*) FROM \"" + row[0] + "\"").at(0).at(0);
  }
  return counts;
}

// Writes every value of the new document that is an XML text into a file of its own in folder
// and returns the files.
std::vector<std::string> WriteXMLTexts(const std::string& database, const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& table : Query(database, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name")) {
    for (const auto& row : Query(database, "SELECT * FROM \"" + table[0] + "\"")) {
      for (const std::string& value : row) {
        if (!value.starts_with("<?xml")) continue;
        files.push_back(folder + "/" + table[0] + "-" + std::to_string(files.size()) + ".xml");
        std::ofstream(files.back(), std::ios::binary) << value;
      }
    }
  }
  return files;
}

std::string SamplePath() { return std::string(std::getenv("QX_BINARY_DIR")) + "/tools/qxwsample"; }

TEST(FullSample, ConvertsIntoEveryTable) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/Full sample.qxw";
  const std::string destination = folder + "/Full sample.qx3";
  const auto written = RunProgram({SamplePath(), source});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const Elements before = ReadElements(source);

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // Fewer than a hundred steps are reported, so no progress line comes between start and end.
  EXPECT_EQ(apptest::WithoutHostLines(result.out), "progress start 87\nprogress end\n");
  EXPECT_EQ(result.err, "");
  ASSERT_TRUE(fs::exists(destination));
  EXPECT_EQ(Query(destination, "PRAGMA integrity_check"), (Rows{{"ok"}}));

  // Pages: the global layer twice (both orientations), pages 1 and 2. Drawing objects, page 1:
  // 12 tables, 3 + 3 graphs, the group of graphs and its 6 members besides its waterfall, the
  // 2 waterfalls of list B; page 2: 3 rectangles, a line, a text, 3 pictures, a polyline, the
  // group and its 2 leaves, a hyperlink, 2 value texts, a signal and the rectangle of list B.
  // Images: the document's 4 and one per measurement. Per measurement a mono track and 2 sample
  // tables of 4 records. Generic streams: 3 exposure databases, print options, view options and
  // the 2 protection blocks.
  const std::map<std::string, std::string> expected = {
      {"QX_Audio", "2"},        {"QX_DrawObj", "44"}, {"QX_GenericStream", "7"}, {"QX_Image", "6"},
      {"QX_Measure", "2"},      {"QX_Page", "4"},     {"QX_RT60", "0"},          {"QX_RedoCommand", "0"},
      {"QX_RedoTransact", "0"}, {"QX_RefCurve", "1"}, {"QX_SaveHistory", "2"},   {"QX_UndoCommand", "0"},
      {"QX_UndoTransact", "0"}, {"QX_Weight", "1"},   {"__M1_S1", "4"},          {"__M1_S2", "4"},
      {"__M2_S1", "4"},         {"__M2_S2", "4"}};
  EXPECT_EQ(TableRows(destination), expected);
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_Name FROM QX_Measure ORDER BY QX_ID"),
            (Rows{{"1", "Run 1"}, {"2", "Run 2"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_MeasID, count(*) FROM QX_Audio GROUP BY QX_MeasID"),
            (Rows{{"1", "1"}, {"2", "1"}}));
  EXPECT_EQ(Query(destination, "SELECT QX_ID, QX_Type, QX_MeasID, QX_Name FROM QX_Image ORDER BY QX_ID"),
            (Rows{{"1", "2", "0", "Logo"},
                  {"2", "4", "0", "IMG2.jpg"},
                  {"3", "1", "0", "Plan"},
                  {"4", "3", "0", "IMG5.tif"},
                  {"5", "4", "1", ""},
                  {"6", "4", "2", ""}}));
  EXPECT_EQ(Query(destination, "SELECT QX_ID FROM QX_GenericStream ORDER BY QX_ID"),
            (Rows{{"134"}, {"135"}, {"136"}, {"137"}, {"138"}, {"142"}, {"143"}}));
  // The picture objects name the new image rows: the TIFF (old id 5) is image 4, the metafile
  // (old id 7) image 3, the bitmap image 1.
  const Rows pictures = Query(destination, "SELECT QX_Data FROM QX_DrawObj WHERE QX_Type=3 ORDER BY QX_ID");
  ASSERT_EQ(pictures.size(), 3u);
  for (const auto& [row, id] : {std::pair{0, "4"}, {1, "3"}, {2, "1"}}) {
    EXPECT_NE(pictures[row][0].find(std::string("\t<id>") + id + "</id>\n"), std::string::npos) << pictures[row][0];
  }

  // Page rows, object rows, the two curves, the measurements, the audio headers and the four
  // XML generic streams.
  const std::string xmlFolder = sandbox.Folder("xml");
  const std::vector<std::string> texts = WriteXMLTexts(destination, xmlFolder);
  EXPECT_EQ(texts.size(), 4u + 44u + 1u + 1u + 2u + 2u + 4u);
  std::vector<std::string> lint = {"/usr/bin/xmllint", "--noout"};
  lint.insert(lint.end(), texts.begin(), texts.end());
  const auto linted = RunProgram(lint);
  EXPECT_EQ(linted.exitCode, 0);
  EXPECT_EQ(linted.err, "");

  // The catalogue's entry: the title's words, the exposure tasks, the measurements' texts and
  // search tags, the texts of page 2; each word once.
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT QX_Name, QX_Status FROM QXD_Archive"),
            (Rows{{"Full sample.qx3", "0"}}));
  EXPECT_EQ(Keywords(sandbox.CataloguePath()),
            "Full sample Welding workshop exposure Grinding Forklift driving tacho Main street Calibrated microphone "
            "ld831 audio octave Windscreen fitted Site plan survey Legend");
  EXPECT_EQ(Query(sandbox.CataloguePath(), "SELECT count(*) FROM QXD_Chronology"), (Rows{{"1"}}));
  const std::string log = apptest::ReadFile(sandbox.LogPath());
  EXPECT_TRUE(std::regex_match(log, std::regex(LogLinesPattern(source)))) << log;

  // The sample has its "Contents" stream and both curve storages, so the open adds nothing.
  const SourceChanges changes = Compare(before, ReadElements(source));
  EXPECT_EQ(changes.added, Elements{});
  EXPECT_EQ(changes.changed, std::vector<std::string>{});
}

TEST(FullSample, TheOpenAddsTheMainArchiveAndTheCurveStoragesWhenMissing) {
  apptest::Sandbox sandbox;
  const std::string source = sandbox.Folder("docs") + "/bare.qxw";
  CfbWriter cfb;
  cfb.AddStream(u"Version", qxtools::VersionRecord(qxtools::sample::kVersion));
  cfb.AddStream(u"LESP", qxtools::ExposureArchive(qxtools::sample::NoiseExposure()));
  cfb.Write(source);
  const Elements before = ReadElements(source);

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const SourceChanges changes = Compare(before, ReadElements(source));
  EXPECT_EQ(changes.added, (Elements{{"Contents", ""}, {"RefCurve/", ""}, {"Weight/", ""}}));
  EXPECT_EQ(changes.changed, std::vector<std::string>{});
}

// Larger documents for the benchmarks: as many measurements, blocks and records as asked.
TEST(FullSample, TheToolWritesTheSizeAskedFor) {
  apptest::Sandbox sandbox;
  const std::string folder = sandbox.Folder("docs");
  const std::string source = folder + "/big.qxw";
  const auto written = RunProgram({SamplePath(), "--measurements", "3", "--blocks", "3", "--records", "150", source});
  ASSERT_EQ(written.exitCode, 0) << written.err;

  const auto result = RunProgram({apptest::HostPath(), source});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  // 49 steps besides the measurements, and per measurement 1 + 2 + 3 x (1 + 2 + 150) + 1 + 1.
  EXPECT_TRUE(apptest::WithoutHostLines(result.out).starts_with("progress start 1441\n")) << result.out;
  const std::string destination = folder + "/big.qx3";
  const std::map<std::string, std::string> rows = TableRows(destination);
  EXPECT_EQ(rows.at("QX_Measure"), "3");
  EXPECT_EQ(rows.at("QX_Audio"), "3");
  for (int m = 1; m <= 3; ++m) {
    for (int b = 1; b <= 3; ++b) {
      const std::string table = "__M" + std::to_string(m) + "_S" + std::to_string(b);
      EXPECT_EQ(rows.count(table) ? rows.at(table) : "none", "150") << table;
    }
  }
  // The last record of the last block: time 150 / 8 s, count 10 x 3 + 149, bands 3 + 2 + 149.
  EXPECT_EQ(Query(destination, "SELECT QX_Time, hex(QX_Data) FROM __M3_S3 WHERE QX_ID=150"), (Rows{{"18.75",
                                                                                                    "B300000000000000"
                                                                                                    "00001A43"
                                                                                                    "00001AC3"}}));
}

TEST(FullSample, TheToolExplainsItsOptions) {
  const auto help = RunProgram({SamplePath(), "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("usage: qxwsample [--measurements N] [--blocks N] [--records N] OUT.qxw\n"))
      << help.out;
  for (const std::vector<std::string>& wrong :
       std::vector<std::vector<std::string>>{{},
                                             {"--frames", "2", "x.qxw"},
                                             {"--records", "many", "x.qxw"},
                                             {"--blocks"},
                                             {"a.qxw", "b.qxw"},
                                             {"--measurements", "-1", "x.qxw"}}) {
    std::vector<std::string> arguments = {SamplePath()};
    arguments.insert(arguments.end(), wrong.begin(), wrong.end());
    const auto run = RunProgram(arguments);
    EXPECT_EQ(run.exitCode, 2) << testing::PrintToString(wrong);
    EXPECT_NE(run.err.find("usage: qxwsample"), std::string::npos) << run.err;
  }
}

}  // namespace
