// The summary information of real files written by other programs (Word, PowerPoint and Excel
// files of Debian's test and example packages, and workbooks written here by Spreadsheet::
// WriteExcel) reads as python3-olefile reads it: code page, title, author and creation time.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "compoundfile/CompoundFile.h"
#include "document/CPropertySet.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

namespace {

// Reads the summary information of each test file with this code's CPropertySet and compares the
// code page, title, author and creation time with what a python3-olefile script prints for the
// same files. A suite setup runs a Perl script once to write three workbooks into a temporary
// folder; the first test copies the installed files in next to them and runs the Python script
// once over the whole list. Text goes through Hex, and a missing property through "-", so both
// sides compare as plain strings. The second test checks the written workbooks against the exact
// titles, authors and times given to the Perl script.
struct OleFileView {
  unsigned codePage = 0;
  std::string title;  // UTF-8 in hexadecimal, "-" when missing
  std::string author;
  std::string created;  // microseconds since 1601, "-" when missing
};

// Two lowercase hex digits per byte, high nibble first: the byte 0x41 becomes "41" and 0xE9
// becomes "e9".
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// A missing property gives "-", the same marker the script prints; present text becomes its UTF-8
// bytes in hex.
std::string TextOf(const CPropertySection& section, uint32_t id) {
  const std::optional<std::u16string> text = section.GetText(id);
  return text ? Hex(platform::Utf16ToUtf8(*text)) : "-";
}

// Runs the script once with every path single-quoted, then splits each output line at tabs into
// path, code page, title, author and creation time; the map is keyed by the printed path, so the
// lookup in the test needs it to match the given path exactly, and std::stoul throws on a code
// page field that is not a number.
std::map<std::string, OleFileView> ReadWithOleFile(const std::vector<std::string>& files) {
  std::string command = "/usr/bin/python3 " + doctest::SourceDir() + "/tests/document/scripts/summary_olefile.py";
  for (const std::string& file : files) command += " '" + file + "'";
  std::map<std::string, OleFileView> views;
  std::istringstream lines(doctest::RunCommand(command));
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string path, codePage;
    OleFileView view;
    std::getline(fields, path, '\t');
    std::getline(fields, codePage, '\t');
    std::getline(fields, view.title, '\t');
    std::getline(fields, view.author, '\t');
    std::getline(fields, view.created, '\t');
    view.codePage = static_cast<unsigned>(std::stoul(codePage));
    views[path] = view;
  }
  return views;
}

// Gives null if the storage cannot be opened, the summary stream is absent or the property set
// fails to parse; the stream name starts with the character 5, as compound files name it.
std::unique_ptr<CPropertySet> ReadSummary(const std::string& path) {
  std::unique_ptr<platform::Storage> root = platform::StgOpenStorageEx(path, platform::StorageAccess::Read);
  if (!root) return nullptr;
  std::unique_ptr<platform::Stream> stream = root->OpenStream(u"\x0005SummaryInformation");
  if (!stream) return nullptr;
  auto set = std::make_unique<CPropertySet>();
  return set->ReadFromStream(*stream) ? std::move(set) : nullptr;
}

class SummaryRealFiles : public ::testing::Test {
 protected:
  // TZ makes the Perl script take the creation times it is given as local times in Rome; the three
  // workbooks it writes land in s_folder before any test runs.
  static void SetUpTestSuite() {
    s_folder = new testsupport::TempFolder();
    doctest::RunCommand("TZ=Europe/Rome /usr/bin/perl " + doctest::SourceDir() +
                        "/tests/document/scripts/write_excel_properties.pl '" + s_folder->Path() + "'");
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  // Private copies of the installed files (the reader locks what it opens), then the workbooks
  // written here.
  static std::vector<std::string> Files() {
    std::vector<std::string> installed = {
        "/usr/share/clamav-testfiles/clam.ole.doc",
        "/usr/share/clamav-testfiles/clam.ppt",
        "/usr/share/doc/libole-storage-lite-perl/examples/test.xls",
        "/usr/share/doc/libspreadsheet-writeexcel-perl/examples/external_charts/Chart1.xls",
        "/usr/share/doc/libspreadsheet-writeexcel-perl/examples/external_charts/Chart3.xls",
    };
    for (const char* name : {"AuthorK.xls", "AuthorK95.xls", "FmtTest.xls", "Rich.xls", "Test95J.xls", "Test97J.xls"}) {
      installed.push_back(std::string("/usr/share/doc/libspreadsheet-parseexcel-perl/examples/sample/Excel/") + name);
    }
    std::vector<std::string> files;
    for (const std::string& file : installed) {
      // A missing installed file is reported but skipped, so the others are still copied; the test
      // then fails on the shorter list.
      EXPECT_TRUE(std::filesystem::exists(file)) << file << " (see scripts/setup)";
      if (std::filesystem::exists(file)) files.push_back(s_folder->CopyIn(file));
    }
    // The workbooks written by the suite setup are listed without an existence check here; the
    // test asserts it.
    for (const char* name : {"latin1.xls", "utf8.xls", "macroman.xls"}) files.push_back(s_folder->Join(name));
    return files;
  }

  static testsupport::TempFolder* s_folder;
};

testsupport::TempFolder* SummaryRealFiles::s_folder = nullptr;

TEST_F(SummaryRealFiles, ReadAsOleFileReadsThem) {
  const std::vector<std::string> files = Files();
  for (const std::string& file : files) ASSERT_TRUE(std::filesystem::exists(file)) << file << " (see scripts/setup)";
  const std::map<std::string, OleFileView> views = ReadWithOleFile(files);
  // Equal sizes mean the script printed one distinct line per file; a duplicate path would
  // collapse in the map.
  ASSERT_EQ(views.size(), files.size());

  std::set<unsigned> codePages;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::unique_ptr<CPropertySet> set = ReadSummary(file);
    ASSERT_NE(set, nullptr);
    const CPropertySection* summary = set->GetSummarySection();
    ASSERT_NE(summary, nullptr);
    const OleFileView& view = views.at(file);
    // A missing code page counts as 0.
    EXPECT_EQ(summary->GetCodePage().value_or(0), view.codePage);
    EXPECT_EQ(TextOf(*summary, PID_TITLE), view.title);
    EXPECT_EQ(TextOf(*summary, PID_AUTHOR), view.author);
    const std::optional<uint64_t> created = summary->GetFileTime(PID_CREATE_DTM);
    // Stored times are 100 ns ticks and the script prints microseconds, so the value is divided by
    // 10: 126939964280000000 becomes 12693996428000000.
    EXPECT_EQ(created ? std::to_string(*created / 10) : "-", view.created);
    codePages.insert(view.codePage);
  }
  // The corpus must cover all five code pages, so a file dropped or read with another code page
  // changes this set.
  EXPECT_EQ(codePages, (std::set<unsigned>{932, 1250, 1252, 10000, 65001}));
}

TEST_F(SummaryRealFiles, WrittenWorkbooksHoldWhatWasGiven) {
  struct Case {
    const char* file;
    std::u16string title;
    std::u16string author;
    uint64_t created;  // the local creation time in Rome, as UTC ticks
  };
  // Each time is the local time shifted to UTC: latin1.xls lies 72000000000 ticks (two hours)
  // below the sample document's 06:07:08 UTC of the same date.
  const Case cases[] = {
      // 2003-04-05 06:07:08 CEST.
      {"latin1.xls", u"Relev\u00E9 de bruit", u"J\u00FCrgen M\u00FCller", 126939892280000000},
      // 2024-07-01 12:30:00 CEST.
      {"utf8.xls", u"Livello sonoro \u2013 85 dB(A) \u2264 \u03A9", u"Zo\u00EB \u00C7elik \u65E5\u672C",
       133643034000000000},
      // 1999-12-31 23:59:59 CET.
      {"macroman.xls", u"Caf\u00E9 \u00DCberpr\u00FCfung \u2020", u"\u00C6r\u00F8 \u00C5ngstr\u00F6m",
       125911547990000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::unique_ptr<CPropertySet> set = ReadSummary(s_folder->Join(c.file));
    ASSERT_NE(set, nullptr);
    const CPropertySection* summary = set->GetSummarySection();
    EXPECT_EQ(summary->GetText(PID_TITLE), c.title);
    EXPECT_EQ(summary->GetText(PID_AUTHOR), c.author);
    EXPECT_EQ(summary->GetFileTime(PID_CREATE_DTM), c.created);
  }
}

}  // namespace
