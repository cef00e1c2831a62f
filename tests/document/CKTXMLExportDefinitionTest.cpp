// The XML-export definition: its versions, the defaults that complete it for the document's pages,
// what a reset keeps, damaged streams, and the XML texts of its records, of the clipboard items
// and the data-sheet settings' construction values.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "document/CDataSheetSetting.h"
#include "document/CKTDoc.h"
#include "document/CKTXMLExportDefinition.h"
#include "document/CXMLClipboardItem.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"

namespace {

using qxtools::XMLExportForm;
using qxtools::XMLGroupForm;

// Collects each group's m_strTag in array order, so a whole group list can be checked against one
// vector; an empty array gives an empty vector.
std::vector<std::u16string> Tags(const CKTXMLGroupArray& groups) {
  std::vector<std::u16string> tags;
  for (const CKTXMLGroup& group : groups) tags.push_back(group.m_strTag);
  return tags;
}

// Each test opens documents through the single m_doc, and several tests call Open more than once
// on it to see which parts of the definition carry from one document to the next.
class CKTXMLExportDefinitionTest : public ::testing::Test {
 protected:
  // Opens a document of that many pages, with the stream when it is given.
  void Open(uint16_t pages, const std::optional<std::string>& stream) {
    // The document lets go of the file it holds.
    m_doc.OnNewDocument();
    // The page count written here decides how many groups list A holds after the open, as every
    // test below checks.
    qxtools::ContentsForm contents;
    contents.pageCount = pages;
    // Every document gets a Version record of 8 and a Contents stream. The XMLExport element is
    // added only when a stream is given, so std::nullopt tests a document that has none.
    doctest::Elements elements{{u"Version", qxtools::VersionRecord(8)},
                               {u"Contents", qxtools::ContentsArchive(contents)}};
    if (stream) elements[u"XMLExport"] = *stream;
    // The file always has the same name in the temporary folder and is opened by its UTF-16 path
    // right after it is written.
    doctest::WriteDocument(m_folder.Join("x.qxw"), elements);
    // ASSERT_TRUE inside a void helper returns only from Open, so a failed open is recorded but
    // the calling test goes on checking.
    ASSERT_TRUE(m_doc.OnOpenDocument(m_folder.Join16("x.qxw")));
  }
  // Returns a const reference, so each call sees the definition as the latest Open or reset left
  // it.
  const CKTXMLExportDefinition& Definition() const { return m_doc.m_XMLExport; }

  // Members are destroyed in reverse order of declaration, so m_doc goes before the folder that
  // holds its file.
  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
};

// With no stream, the root tag is dataroot and the option is 1. List A gets one field-less T4VARGO
// group per page, and list B stays empty.
TEST_F(CKTXMLExportDefinitionTest, DefaultsWithoutAStream) {
  Open(3, std::nullopt);
  EXPECT_EQ(Definition().m_strRootTag, u"dataroot");
  EXPECT_EQ(Definition().m_nRootOption, 1);
  EXPECT_EQ(Tags(Definition().m_GroupsA), (std::vector<std::u16string>(3, u"T4VARGO")));
  EXPECT_TRUE(Definition().m_GroupsA[2].m_Fields.empty());
  EXPECT_TRUE(Definition().m_GroupsB.empty());

  // Reopening with zero pages leaves list A empty rather than keeping the three groups of the
  // first document.
  Open(0, std::nullopt);
  EXPECT_TRUE(Definition().m_GroupsA.empty());
}

// The version 3 sample fills every part: root, document group, field list, both group lists and
// the value record with its codes.
TEST_F(CKTXMLExportDefinitionTest, Version3ReadsEverything) {
  Open(1, qxtools::XMLExportArchive(qxtools::sample::XMLExport()));
  const CKTXMLExportDefinition& definition = Definition();
  EXPECT_EQ(definition.m_strRootTag, u"report");
  EXPECT_EQ(definition.m_nRootOption, 0);
  EXPECT_EQ(definition.m_DocumentGroup.m_strTag, u"document");
  ASSERT_EQ(definition.m_DocumentGroup.m_Fields.size(), 1u);
  EXPECT_EQ(definition.m_DocumentGroup.m_Fields[0].m_strValue, u"Sample report");
  EXPECT_EQ(definition.m_DocumentGroup.m_Fields[0].m_dwFlags, 1u);
  ASSERT_EQ(definition.m_Fields.size(), 1u);
  EXPECT_EQ(definition.m_Fields[0].m_nMode, 2);
  // One page: list A is cut to its first group.
  ASSERT_EQ(Tags(definition.m_GroupsA), (std::vector<std::u16string>{u"page"}));
  // The one group left keeps the suffix, the flags and the fields that were read.
  EXPECT_EQ(definition.m_GroupsA[0].m_strSuffix, u"_a");
  EXPECT_EQ(definition.m_GroupsA[0].m_dwFlags, 3u);
  EXPECT_EQ(definition.m_GroupsA[0].m_Fields[0].m_strTag, u"level");
  EXPECT_EQ(Tags(definition.m_GroupsB), (std::vector<std::u16string>{u"spare"}));
  EXPECT_EQ(definition.m_Value.m_strTag, u"value");
  EXPECT_EQ(definition.m_Value.m_strCodeTag, u"c");
  ASSERT_EQ(definition.m_Value.m_ValueCodes.size(), 1u);
  EXPECT_EQ(definition.m_Value.m_ValueCodes[0].m_strCodeLinear, u"LAlin");
  EXPECT_EQ(definition.m_Value.m_ValueCodes[0].m_dwGroupValue, 1u);
}

TEST_F(CKTXMLExportDefinitionTest, OlderVersions) {
  XMLExportForm form = qxtools::sample::XMLExport();
  form.version = 1;
  // Pads list A to five groups tagged "more". With two pages only the first two, the sample's
  // "page" and "second", survive.
  form.groupsA.resize(5, XMLGroupForm{0, u"more", u"", 0, {}});
  Open(2, qxtools::XMLExportArchive(form));
  // No root tag or option of its own: the defaults.
  EXPECT_EQ(Definition().m_strRootTag, u"dataroot");
  EXPECT_EQ(Definition().m_nRootOption, 1);
  EXPECT_EQ(Tags(Definition().m_GroupsA), (std::vector<std::u16string>{u"page", u"second"}));
  EXPECT_EQ(Definition().m_Fields.size(), 1u);
  // Version 1 fills no value record, so its tag stays empty while the field list is still read.
  EXPECT_TRUE(Definition().m_Value.m_strTag.empty());

  // Version 0 has no field list; a group of version 0 no suffix.
  form.version = 0;
  // The suffix "ignored" is written into the form, but a version 0 group reads no suffix.
  form.groupsA = {XMLGroupForm{0, u"old", u"ignored", 0, {}}};
  Open(3, qxtools::XMLExportArchive(form));
  EXPECT_TRUE(Definition().m_Fields.empty());
  // One group read for three pages gives three groups that all carry its tag.
  EXPECT_EQ(Tags(Definition().m_GroupsA), (std::vector<std::u16string>{u"old", u"old", u"old"}));
  EXPECT_EQ(Definition().m_GroupsA[0].m_strSuffix, u"");
}

TEST_F(CKTXMLExportDefinitionTest, CopiesForThePagesTakeTheFirstGroup) {
  XMLExportForm form = qxtools::sample::XMLExport();
  // Leaves list A with only the sample's first group, so two of the three pages must be filled by
  // copies.
  form.groupsA.resize(1);
  Open(3, qxtools::XMLExportArchive(form));
  ASSERT_EQ(Definition().m_GroupsA.size(), 3u);
  // Every copy has the first group's tag, flags and fields.
  for (const CKTXMLGroup& group : Definition().m_GroupsA) {
    EXPECT_EQ(group.m_strTag, u"page");
    EXPECT_EQ(group.m_dwFlags, 3u);
    ASSERT_EQ(group.m_Fields.size(), 1u);
    EXPECT_EQ(group.m_Fields[0].m_strValue, u"LAeq");
  }
  // Only the group that was read keeps the suffix. The copies made for later pages have none.
  EXPECT_EQ(Definition().m_GroupsA[0].m_strSuffix, u"_a");
  EXPECT_EQ(Definition().m_GroupsA[2].m_strSuffix, u"");

  // A copy's fields are its own once changed.
  CKTXMLGroupArray groups = m_doc.m_XMLExport.m_GroupsA;
  groups[1].m_Fields.Edit()[0].m_strValue = u"changed";
  EXPECT_EQ(groups[0].m_Fields[0].m_strValue, u"LAeq");
  EXPECT_EQ(groups[2].m_Fields[0].m_strValue, u"LAeq");
}

// SetDefaults also works on a bare definition. One group is brought to 65535 pages, the largest
// count a uint16_t page number can hold, and the last copy still has all 100000 fields.
TEST_F(CKTXMLExportDefinitionTest, ManyPagesOfAGroupWithManyFieldsStaySmall) {
  CKTXMLExportDefinition definition;
  CKTXMLGroup group;
  group.m_Fields.Edit().resize(100000);
  definition.m_GroupsA.push_back(group);
  definition.SetDefaults(65535);
  ASSERT_EQ(definition.m_GroupsA.size(), 65535u);
  EXPECT_EQ(definition.m_GroupsA.back().m_Fields.size(), 100000u);
}

TEST_F(CKTXMLExportDefinitionTest, DamagedStreamsKeepWhatWasRead) {
  // Version 4: nothing is read, and what the last document left stays before the defaults.
  Open(1, qxtools::XMLExportArchive(qxtools::sample::XMLExport()));
  XMLExportForm version4 = qxtools::sample::XMLExport();
  version4.version = 4;
  // The reset clears list A, the field list and the value codes, but the root tag of the last
  // document stays.
  m_doc.DeleteContents();
  EXPECT_TRUE(Definition().m_GroupsA.empty());
  EXPECT_TRUE(Definition().m_Fields.empty());
  EXPECT_TRUE(Definition().m_Value.m_ValueCodes.empty());
  EXPECT_EQ(Definition().m_strRootTag, u"report");
  // Nothing of the version 4 stream is read. The root tag, option, document group and list B are
  // those left before. List A is rebuilt as two default T4VARGO groups for the two pages.
  Open(2, qxtools::XMLExportArchive(version4));
  EXPECT_EQ(Definition().m_strRootTag, u"report");
  EXPECT_EQ(Definition().m_nRootOption, 0);
  EXPECT_EQ(Definition().m_DocumentGroup.m_strTag, u"document");
  EXPECT_EQ(Tags(Definition().m_GroupsA), (std::vector<std::u16string>{u"T4VARGO", u"T4VARGO"}));
  EXPECT_EQ(Tags(Definition().m_GroupsB), (std::vector<std::u16string>{u"spare"}));

  // Cut inside list B: list A and what came before it are read; then the defaults.
  XMLExportForm form = qxtools::sample::XMLExport();
  // A distinct root tag shows that the parts before the cut are read from this stream and not kept
  // from the previous document.
  form.rootTag = u"cut";
  form.groupsB = {XMLGroupForm{1, u"b", u"", 0, {}}};
  const std::string whole = qxtools::XMLExportArchive(form);
  // Searches the archive for this exact byte sequence and fails the test if it is absent. The
  // stream is then cut six bytes past the start of the match.
  const size_t end = whole.find(std::string("\x01\x00\x00\x00\xFF\xFE\xFF\x01\x62\x00", 10));
  ASSERT_NE(end, std::string::npos);
  Open(2, whole.substr(0, end + 6));
  // The root tag and list A, which come before the cut, are read.
  EXPECT_EQ(Definition().m_strRootTag, u"cut");
  EXPECT_EQ(Tags(Definition().m_GroupsA), (std::vector<std::u16string>{u"page", u"second"}));
  // The value record lies past the cut, so its tag stays empty.
  EXPECT_EQ(Definition().m_Value.m_strTag, u"");
}

TEST(CKTXMLExportXML, GroupAndValueTexts) {
  CKTXMLGroup group;
  group.m_strTag = u"page";
  group.m_strSuffix = u"_a";
  // The largest uint32_t is written in full decimal.
  group.m_dwFlags = 4294967295u;
  CKTXMLField field;
  field.m_strTag = u"level";
  // The "<" in the value must come out as &lt; in the text.
  field.m_strValue = u"a<b";
  // The mode is written as a signed number, so -2 stays -2.
  field.m_nMode = -2;
  group.m_Fields.Edit() = {field};
  const std::string groupText =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<tag>page</tag>\n"
      "\t<suffix>_a</suffix>\n"
      "\t<flags>4294967295</flags>\n"
      "\t<fieldarray>\n"
      "\t\t<fieldnode>\n"
      "\t\t\t<tag>level</tag>\n"
      "\t\t\t<value>a&lt;b</value>\n"
      "\t\t\t<flags>0</flags>\n"
      "\t\t\t<mode>-2</mode>\n"
      "\t\t</fieldnode>\n"
      "\t</fieldarray>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(group), groupText);
  CKTXMLGroup loadedGroup;
  // The written text is loaded into a fresh group and written again, and it must give the same
  // text.
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(group), loadedGroup), groupText);

  CKTXMLValue value;
  value.m_strTag = u"value";
  value.m_strValueTag = u"v";
  CKTXMLVC code;
  code.m_dwGroupValue = 1;
  code.m_dwSpectrum = 2;
  code.m_strDescription = u"A";
  code.m_strCode = u"LA";
  code.m_strCodeLinear = u"LAlin";
  // The spare string is set so that the expected text can show it is not written.
  code.m_strSpare = u"not written";
  // In the expected text, the unset code tag and the empty field array come out as self-closing
  // elements.
  value.m_ValueCodes = {code};
  const std::string valueText =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<tag>value</tag>\n"
      "\t<valuetag>v</valuetag>\n"
      "\t<codetag/>\n"
      "\t<fieldarray/>\n"
      "\t<vcarray>\n"
      "\t\t<vcnode>\n"
      "\t\t\t<groupvalue>1</groupvalue>\n"
      "\t\t\t<spectrum>2</spectrum>\n"
      "\t\t\t<description>A</description>\n"
      "\t\t\t<code>LA</code>\n"
      "\t\t\t<codelinear>LAlin</codelinear>\n"
      "\t\t</vcnode>\n"
      "\t</vcarray>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(value), valueText);
  CKTXMLValue loadedValue;
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(value), loadedValue), valueText);

  CKTXMLGroupArray groups;
  groups.push_back(group);
  const std::string groupsText = testsupport::XMLText(groups);
  // Each group of an array is nested as a groupnode under grouparray.
  EXPECT_NE(groupsText.find("<grouparray>\n\t\t<groupnode>\n\t\t\t<tag>page</tag>\n"), std::string::npos) << groupsText;
  CKTXMLGroupArray loadedGroups;
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(groups), loadedGroups), groupsText);
}

TEST(CXMLClipboardItem, XMLText) {
  CXMLClipboardItemArray items(1);
  items[0].m_nType = 2;
  items[0].m_nID = -1;
  items[0].m_nStreamType = 3;
  items[0].m_strName = u"Copy";
  // As with the value codes, m_strSpare is absent from the expected text.
  items[0].m_strSpare = u"not written";
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<clipitemarray>\n"
      "\t\t<clipitemnode>\n"
      "\t\t\t<type>2</type>\n"
      "\t\t\t<id>-1</id>\n"
      "\t\t\t<streamtype>3</streamtype>\n"
      "\t\t\t<name>Copy</name>\n"
      "\t\t</clipitemnode>\n"
      "\t</clipitemarray>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(items), expected);
  CXMLClipboardItemArray loaded;
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(items), loaded), expected);
  // A new document starts with no clipboard items.
  EXPECT_TRUE(CKTDoc().m_XMLClipboardItems.empty());
}

TEST(CDataSheetSetting, ConstructionValues) {
  const CDataSheetSetting settings;
  EXPECT_TRUE(settings.m_arrFirst.empty());
  EXPECT_TRUE(settings.m_arrSecond.empty());
  // The third array starts as eight zeros, and the fourth and fifth have fixed lengths of eight
  // and nine.
  EXPECT_EQ(settings.m_arrThird, std::vector<uint32_t>(8, 0));
  EXPECT_EQ(settings.m_arrFourth, (std::vector<uint32_t>{4, 1, 3, 1, 1, 1, 3, 1}));
  EXPECT_EQ(settings.m_arrFifth, (std::vector<uint32_t>{10, 14, 8, 12, 8, 8, 8, 12, 12}));
  EXPECT_EQ(settings.m_Font.m_nPointSize, 80);
  // The font differs from a default CKTFont only in the 80 point size checked above.
  EXPECT_EQ(settings.m_Font.m_nWeight, CKTFont().m_nWeight);
  // m_nSettings is a plain array of kSettings elements, copied into a vector from the pointer
  // range. The equality holds only if kSettings is 12.
  EXPECT_EQ(std::vector<int32_t>(settings.m_nSettings, settings.m_nSettings + CDataSheetSetting::kSettings),
            (std::vector<int32_t>{500, 500, 500, 500, 1, 1, 1, 1, 0, 0, 0, 0}));
}

}  // namespace
