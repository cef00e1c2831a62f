// Writing an object's XML to a file: CR LF line ends, and files made without following links.

#include <gtest/gtest.h>

#include <unistd.h>

#include <stdexcept>
#include <string>

#include "archive/CKTAXMLArchive.h"
#include "archive/XMLDocumentWriter.h"
#include "support/TestEnvironment.h"

namespace {

// Tests SaveObjectXMLFile and ExchangeToXMLFile, which write an object's XML to a file in a
// temporary folder. Header writes a text holding CR LF and an ampersand, then an int inside a
// nested group. The file must equal the memory text from ObjectToXMLText with a CR before every
// LF. Other tests show that an existing file or link is replaced rather than written through, and
// that CreateNew leaves a taken name alone. They also show that an unbalanced exchange creates no
// file and that a file that cannot be made still gives true.
struct Header {
  std::u16string text = u"first\r\nsecond & third";
  int32_t channels = 2;

  void SerializeXML(CKTAXMLArchive& ar) {
    ar.SerializeText("text", text);
    CKTAXMLNodeScope group(ar, "format");
    ar.SerializeInt("channels", channels);
  }
};

// Every line end is CR LF, including the one inside the text, which the memory text holds as LF.
const std::string kHeaderFile =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<qxwxml>\r\n"
    "\t<text>first\r\nsecond &amp; third</text>\r\n"
    "\t<format>\r\n"
    "\t\t<channels>2</channels>\r\n"
    "\t</format>\r\n"
    "</qxwxml>\r\n"
    "\r\n";

TEST(XMLFileWriter, WritesTheMemoryTextWithCrLfLineEnds) {
  testsupport::TempFolder folder;
  Header header;
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("header.xml"), header));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("header.xml")), kHeaderFile);

  std::string memory = ObjectToXMLText(nullptr, header, [](CKTAXMLArchive& ar, Header& h) { h.SerializeXML(ar); });
  std::string withCrLf;
  // Put a CR before every LF of the memory text; the file must equal the result.
  for (char c : memory) {
    if (c == '\n') withCrLf += '\r';
    withCrLf += c;
  }
  EXPECT_EQ(withCrLf, kHeaderFile);
}

TEST(XMLFileWriter, ReplacesAnExistingFile) {
  testsupport::TempFolder folder;
  // The old file is longer than the new text, so any leftover tail would show.
  testsupport::WriteFile(folder.Join("header.xml"), std::string(5000, 'x'));
  Header header;
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("header.xml"), header));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("header.xml")), kHeaderFile);
}

TEST(XMLFileWriter, NeverWritesThroughASymbolicLink) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder.Join("victim"), "keep");
  ASSERT_EQ(::symlink(folder.Join("victim").c_str(), folder.Join("link.xml").c_str()), 0);
  Header header;

  // A new temporary file: the name is taken, so nothing is written.
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("link.xml"), header, XMLFileCreation::CreateNew));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("victim")), "keep");

  // Replacing: the link itself gives way to the file.
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("link.xml"), header));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("victim")), "keep");
  char target[16];
  // readlink returns -1 because link.xml is now a regular file, not a link.
  EXPECT_EQ(::readlink(folder.Join("link.xml").c_str(), target, sizeof target), -1);
  EXPECT_EQ(testsupport::ReadFile(folder.Join("link.xml")), kHeaderFile);
}

TEST(XMLFileWriter, CreateNewLeavesAnExistingFileAlone) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder.Join("taken.tmp"), "earlier");
  Header header;
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("taken.tmp"), header, XMLFileCreation::CreateNew));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("taken.tmp")), "earlier");

  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("fresh.tmp"), header, XMLFileCreation::CreateNew));
  EXPECT_EQ(testsupport::ReadFile(folder.Join("fresh.tmp")), kHeaderFile);
}

TEST(XMLFileWriter, AnExchangeLeavingAnElementOpenWritesNoFile) {
  testsupport::TempFolder folder;
  const auto leavesOpen = [](CKTAXMLArchive& ar) { ar.OpenNode("left"); };
  // The exchange throws before any file is made, so open.xml must not exist.
  EXPECT_THROW(ExchangeToXMLFile(nullptr, folder.Join16("open.xml"), leavesOpen, XMLFileCreation::ReplaceExisting),
               std::logic_error);
  EXPECT_NE(::access(folder.Join("open.xml").c_str(), F_OK), 0);
}

TEST(XMLFileWriter, AFileThatCannotBeMadeIsNotReported) {
  testsupport::TempFolder folder;
  Header header;
  // A path into a missing folder and a path naming the folder itself both leave nothing written,
  // yet both calls return true.
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Join16("missing/header.xml"), header));
  EXPECT_TRUE(SaveObjectXMLFile(nullptr, folder.Path16(), header));
  // ReadFile gives an empty string here because no file was made.
  EXPECT_EQ(testsupport::ReadFile(folder.Join("missing/header.xml")), "");
}

}  // namespace
