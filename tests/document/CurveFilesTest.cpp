// The curve folder's migration: old curve files become XML curve files beside them, once.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "DocumentTestSupport.h"
#include "document/CurveFiles.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using qxtools::RefCurveForm;
using qxtools::WeightCurveForm;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The weighting curve A and its XML text.
std::string CurveA() {
  WeightCurveForm form;
  form.name = u"A";
  form.flag = 1;
  form.points = {{-1.0f, 0.1f}};
  return qxtools::WeightCurveStream(form);
}
const std::string kCurveAText =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<qxwxml>\n"
    "\t<name>A</name>\n"
    "\t<abbrev/>\n"
    "\t<flag>1</flag>\n"
    "\t<points>\n"
    "\t\t<p>\n"
    "\t\t\t<x>0x000080BF</x>\n"
    "\t\t\t<y>0xCDCCCC3D</y>\n"
    "\t\t</p>\n"
    "\t</points>\n"
    "</qxwxml>\n"
    "\n";

std::string CurveB() {
  RefCurveForm form;
  form.name = u"B";
  form.x = {1.0f};
  form.curves = {{u"L", 0, {2.0f}, {0}, {}}};
  return qxtools::RefCurveStream(form);
}

class CurveFilesTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return m_folder.Join(name); }
  void Migrate() { MigrateCurveFolder(m_folder.Path16() + u"/"); }
  // The names in the folder, sorted, joined by blanks.
  std::string Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_folder.Path())) names.insert(entry.path().filename());
    std::string listing;
    for (const std::string& name : names) listing += (listing.empty() ? "" : " ") + name;
    return listing;
  }

  testsupport::TempFolder m_folder;
};

TEST_F(CurveFilesTest, OldFilesGetTheirXMLFiles) {
  WriteFile(Path("A.qxg"), CurveA());
  WriteFile(Path("B.crw"), CurveB());
  WriteFile(Path("C.CWG"), CurveA());
  WriteFile(Path("broken.cwg"), "not a curve");
  // A point count lowered from 1 to 0 leaves a point unread: the curve is misread.
  WeightCurveForm pointless;
  pointless.name = u"A";
  WriteFile(Path("lowered.qxg"), qxtools::WeightCurveStream(pointless) + std::string(8, '\x01'));
  WriteFile(Path("notes.txt"), CurveA());
  WriteFile(Path("qxg"), CurveA());
  fs::create_directory(Path("folder.crw"));
  Migrate();
  EXPECT_EQ(Listing(), "A.qxg A.wgtx B.crw B.refx C.CWG C.wgtx broken.cwg folder.crw lowered.qxg notes.txt qxg wgtx");
  EXPECT_EQ(ReadFile(Path("A.wgtx")), kCurveAText);
  EXPECT_EQ(ReadFile(Path("C.wgtx")), kCurveAText);
  EXPECT_EQ(ReadFile(Path("wgtx")), kCurveAText);
  const std::string b = ReadFile(Path("B.refx"));
  EXPECT_NE(b.find("\t<name>B</name>\n"), std::string::npos) << b;
  EXPECT_NE(b.find("\t<xvalue>\n\t\t<n>0x000000000000F03F</n>\n\t</xvalue>\n"), std::string::npos) << b;
  // The old files stay as they were.
  EXPECT_EQ(ReadFile(Path("A.qxg")), CurveA());
}

TEST_F(CurveFilesTest, LaterRunsSkipOnceAExists) {
  WriteFile(Path("A.qxg"), CurveA());
  Migrate();
  WriteFile(Path("B.crw"), CurveB());
  Migrate();
  EXPECT_EQ(Listing(), "A.qxg A.wgtx B.crw");

  // Without A the migration runs every time and replaces what it wrote before.
  fs::remove(Path("A.qxg"));
  fs::remove(Path("A.wgtx"));
  WriteFile(Path("B.refx"), "older");
  Migrate();
  EXPECT_EQ(Listing(), "B.crw B.refx");
  EXPECT_NE(ReadFile(Path("B.refx")), "older");
}

TEST_F(CurveFilesTest, NewFilesAreNeverWrittenThroughLinks) {
  testsupport::TempFolder outside;
  const std::string target = outside.Join("victim");
  WriteFile(target, "keep me");
  ASSERT_EQ(::symlink(target.c_str(), Path("A.wgtx").c_str()), 0);
  // A link named like a new file that is to replace it: A.wgtx exists, so nothing runs at all.
  Migrate();
  EXPECT_EQ(ReadFile(target), "keep me");

  fs::remove(Path("A.wgtx"));
  WriteFile(Path("B.crw"), CurveB());
  ASSERT_EQ(::symlink(target.c_str(), Path("B.refx").c_str()), 0);
  Migrate();
  EXPECT_EQ(ReadFile(target), "keep me");
  EXPECT_FALSE(fs::is_symlink(Path("B.refx")));
  EXPECT_NE(ReadFile(Path("B.refx")).find("<name>B</name>"), std::string::npos);
}

TEST_F(CurveFilesTest, WhatCannotBeReplacedStays) {
  WriteFile(Path("B.crw"), CurveB());
  fs::create_directory(Path("B.refx"));
  WriteFile(Path("B.refx/inside"), "x");
  Migrate();
  EXPECT_TRUE(fs::is_directory(Path("B.refx")));
  // No temporary file is left behind.
  EXPECT_EQ(Listing(), "B.crw B.refx");
}

TEST_F(CurveFilesTest, LockedOrUnreadableFilesArePassedOver) {
  WriteFile(Path("B.crw"), CurveB());
  WriteFile(Path("C.crw"), CurveB());
  {
    doctest::LockedByOtherProcess lock(Path("B.crw"));
    Migrate();
  }
  EXPECT_EQ(Listing(), "B.crw C.crw C.refx");
}

TEST_F(CurveFilesTest, MissingFolderIsNoError) {
  MigrateCurveFolder(m_folder.Path16() + u"/weight/");
  EXPECT_EQ(Listing(), "");
}

}  // namespace
