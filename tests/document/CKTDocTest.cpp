// Opening old documents: the checks before the storage opens, the version record, the main
// archive and its reading order, read-only and locked sources, the measurement storages, the
// parts that later libraries install, and the reset between documents.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "compoundfile/CompoundFile.h"
#include "document/CKTDoc.h"
#include "lib/ArchiveWriter.h"
#include "lib/CfbDamage.h"
#include "lib/PropertySetWriter.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "system/File.h"
#include "system/Paths.h"
#include "system/Text.h"

namespace {

using doctest::Elements;
using qxtools::ContentsArchive;
using qxtools::ContentsForm;
using qxtools::VersionRecord;

// Packs each value as four bytes, low byte first, with no padding. For example, {1, 8} gives 01 00
// 00 00 08 00 00 00, and {100} gives four bytes.
std::string DWords(std::initializer_list<uint32_t> values) {
  std::string bytes;
  for (uint32_t v : values) {
    // Shifting by 8 * i brings byte i down, and the cast to char keeps only its low 8 bits.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  return bytes;
}

// A version 8 document with an empty main archive.
Elements Minimal() { return {{u"Version", VersionRecord(8)}, {u"Contents", ContentsArchive(ContentsForm{})}}; }

// The sample's streams.
Elements Sample() {
  // Starting from Minimal keeps the version 8 record and the empty main archive, so the Sample
  // opens like Minimal and only adds streams.
  Elements elements = Minimal();
  qxtools::PropertySetWriter summary;
  // Later tests read property 12's file time 5000 back as the creation time and property 2 back as
  // the PID_TITLE text "Sample report".
  summary.AddSection(qxtools::kSummaryInformationFormat).I2(1, 1252).LpStr(2, "Sample report").FileTime(12, 5000);
  // The leading U+0005 is part of the stream's name, as property-set stream names carry it.
  elements[u"\x0005SummaryInformation"] = summary.Build();
  // PrintOptions.Landscape expects IsLandscape to be true for a block built with true;
  // NothingOfOneDocumentReachesTheNext expects orientation 1 after UpdateOrientation.
  elements[u"PrintOption"] = qxtools::PrintOptionBlock(true);
  elements[u"ViewOption"] = qxtools::ViewOptionArchive(qxtools::sample::ViewOptions());
  return elements;
}

// The tests call this to see whether the document still holds its source: while it does, this
// exclusive open is expected to fail.
bool CanLockExclusively(const std::u16string& path) {
  platform::File file;
  return file.Open(path, platform::OpenMode::Read, platform::Share::Exclusive);
}

// Each test gets its own temporary folder and one document. Cases that open several files in turn
// reset that document with OnNewDocument between the opens.
class CKTDocTest : public ::testing::Test {
 protected:
  // Writes the elements as a compound document and returns the UTF-16 path that OnOpenDocument
  // takes; cases reuse one name to write over the previous file.
  std::u16string Write(const std::string& name, const Elements& elements) {
    doctest::WriteDocument(m_folder.Join(name), elements);
    return m_folder.Join16(name);
  }
  // The static_cast holds only while m_doc keeps its default parts; InstalledPartsReadTheirPlaces
  // therefore installs its recording parts on a separate document.
  CKTDocMeasurementList& Measurements() { return static_cast<CKTDocMeasurementList&>(m_doc.GetMeasurements()); }
  CKTDocEmptyPageLists& PageLists() { return static_cast<CKTDocEmptyPageLists&>(m_doc.GetPageLists()); }

  testsupport::TempFolder m_folder;
  CKTDoc m_doc;
};

// "no such file" only where there is none: a name too long for the system gets its reason.
TEST_F(CKTDocTest, MissingFileChangesNothing) {
  struct Case {
    std::string name;
    std::u16string failure;
  };
  // The cases are a missing file, a file in a missing folder, and a 304-character name. The last
  // one fails on the name itself, so it must report the system's reason rather than "no such
  // file".
  const Case cases[] = {
      {"missing.qxw", u"no such file"},
      {"missing/a.qxw", u"no such file"},
      {std::string(300, 'n') + ".qxw", u"cannot open the source: File name too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The unit is set before each open so that the check after it shows a failed open left the
    // view options as they were.
    m_doc.m_ViewOption.m_nUnit = 4;
    EXPECT_FALSE(m_doc.OnOpenDocument(m_folder.Join16(c.name)));
    EXPECT_EQ(m_doc.GetOpenFailure(), c.failure);
    // A failed open records no path name.
    EXPECT_TRUE(m_doc.GetPathName().empty());
    EXPECT_EQ(m_doc.m_ViewOption.m_nUnit, 4);
  }
}

TEST_F(CKTDocTest, FileThatIsNoCompoundFile) {
  // The text has no compound-file header, so the open must fail before a root storage is kept.
  testsupport::WriteFile(m_folder.Join("text.qxw"), "This is not a compound file.");
  EXPECT_FALSE(m_doc.OnOpenDocument(m_folder.Join16("text.qxw")));
  EXPECT_EQ(m_doc.GetOpenFailure(), u"not a compound file");
  EXPECT_EQ(m_doc.GetRootStorage(), nullptr);
  // The folder path itself is refused with a reason of its own, distinct from "no such file".
  EXPECT_FALSE(m_doc.OnOpenDocument(m_folder.Path16()));
  EXPECT_EQ(m_doc.GetOpenFailure(), u"the source is a folder");
}

TEST_F(CKTDocTest, VersionRecord) {
  struct Case {
    const char* what;
    std::optional<std::string> record;
    bool opens;
  };
  // The cases expect versions 6 to 10 to open and 5 and 11 to fail. A first DWORD of 100 means the
  // version follows in the second DWORD, so {100, 7} opens as version 7 without the further DWORDs
  // that {100, 8, 0, 0} carries.
  const Case cases[] = {
      {"5", VersionRecord(5), false},
      {"6", VersionRecord(6), true},
      {"10", VersionRecord(10), true},
      {"11", VersionRecord(11), false},
      {"1, 8: the first DWORD is the version", DWords({1, 8}), false},
      {"100, 8, 0, 0", DWords({100, 8, 0, 0}), true},
      {"7 without its extra DWORDs", DWords({100, 7}), true},
      {"empty", std::string(), false},
      {"first DWORD only", DWords({100}), false},
      {"no Version stream", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Elements elements = Minimal();
    if (c.record) {
      elements[u"Version"] = *c.record;
    } else {
      elements.erase(u"Version");
    }
    // Every case writes over the same file name.
    const std::u16string path = Write("version.qxw", elements);
    EXPECT_EQ(m_doc.OnOpenDocument(path), c.opens);
    // A successful open keeps the root storage, and a failed one keeps none.
    EXPECT_EQ(m_doc.GetRootStorage() != nullptr, c.opens);
    if (c.opens)
      EXPECT_EQ(m_doc.GetOpenFailure(), u"");
    else if (!c.record)
      EXPECT_EQ(m_doc.GetOpenFailure(), u"no version record");
    else
      EXPECT_TRUE(m_doc.GetOpenFailure().starts_with(u"unsupported version "))
          << platform::Utf16ToUtf8(m_doc.GetOpenFailure());
    // Resets the document and releases its source before the next case writes the same file again.
    m_doc.OnNewDocument();
  }
}

TEST_F(CKTDocTest, ReadVersionOfShortRecords) {
  struct Case {
    std::string record;
    int32_t version;
  };
  // Traced: an empty record reads 0. {2, 9} reads 2, because a first DWORD other than 100 is the
  // version. {100} reads -1, because the second DWORD is missing. {100, 8, 0, 0} reads 8.
  const Case cases[] = {{"", 0}, {DWords({2, 9}), 2}, {DWords({100}), -1}, {DWords({100, 8, 0, 0}), 8}};
  for (const Case& c : cases) {
    const std::u16string path = Write("version.qxw", {{u"Version", c.record}});
    // ReadVersion works on an already open storage, so the test opens the root read-only itself.
    const auto root = platform::StgOpenStorageEx(platform::NativePath(path), platform::StorageAccess::Read);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CKTDoc::ReadVersion(*root), c.version);
  }
}

TEST_F(CKTDocTest, EmptyContentsLoadsNothing) {
  Elements elements = Sample();
  // An empty but present main archive still opens, with one page and one list per array as the
  // defaults.
  elements[u"Contents"] = "";
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("empty.qxw", elements)));
  EXPECT_EQ(m_doc.m_nPageCount, 1);
  EXPECT_EQ(PageLists().GetListsPerArray(), 1u);
  // The other streams are read with the main archive only.
  EXPECT_EQ(m_doc.m_pPrintOption, nullptr);
  EXPECT_EQ(m_doc.m_ViewOption.m_nUnit, 0);
  // Reading an empty archive must not mark the document as changed.
  EXPECT_FALSE(m_doc.IsModified());
}

TEST_F(CKTDocTest, MissingContentsIsCreatedEmpty) {
  Elements elements = Minimal();
  // Without Contents the open adds an empty one to the source in place, so the file on disk
  // changes.
  elements.erase(u"Contents");
  const std::u16string path = Write("nocontents.qxw", elements);
  ASSERT_TRUE(m_doc.OnOpenDocument(path));
  EXPECT_EQ(m_doc.m_nPageCount, 1);
  EXPECT_TRUE(m_doc.GetOpenNotes().empty());
  // Releases the file before an independent reader inspects it.
  ASSERT_TRUE(m_doc.OnNewDocument());

  // Another reader finds the new stream, empty, in a sound file.
  const std::string listing = doctest::RunCommand(
      "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
      "print(o.exists('Contents'), o.get_size('Contents'), o.exists('Version'))\" '" +
      platform::NativePath(path) + "'");
  EXPECT_EQ(listing, "True 0 True\n");
  // The file changed by the earlier open must open again.
  EXPECT_TRUE(m_doc.OnOpenDocument(path));
}

// A source that cannot gain its missing elements in place (a full disk, a read-only file or file
// system) is read as it is, and the note names what reads as empty and why. A file whose mode
// lets nobody write it is read-only also for root, who may write any file.
TEST_F(CKTDocTest, AdditionsThatCannotBeMadeAreNamed) {
  // The file may not grow (as on a full disk) beyond a limit. Each addition writes a new
  // directory after the file's end: one sector for "Contents" and for "RefCurve", two for
  // "Weight", the fifth entry.
  enum class Hindrance { FileSizeLimit, ReadOnlyFile, ReadOnlyFileForRoot, ReadOnlyFileSystem };
  struct Case {
    const char* name;
    Hindrance hindrance;
    uint64_t room;  // under the file-size limit
    const char* note;
    const char* exists;  // "Contents", "RefCurve", "Weight" as another reader sees them
  };
  const Case cases[] = {
      {"no room", Hindrance::FileSizeLimit, 0,
       "The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as empty: "
       "cannot write the file: File too large",
       "False False False\n"},
      {"room for one sector", Hindrance::FileSizeLimit, 512,
       "The source gained the empty \"Contents\" but not \"RefCurve\" and \"Weight\", which read as empty: "
       "cannot write the file: File too large",
       "True False False\n"},
      {"room for two sectors", Hindrance::FileSizeLimit, 1024,
       "The source gained the empty \"Contents\" and \"RefCurve\" but not \"Weight\", which reads as empty: "
       "cannot write the file: File too large",
       "True True False\n"},
      {"room enough", Hindrance::FileSizeLimit, 2048, nullptr, "True True True\n"},
      {"a read-only file", Hindrance::ReadOnlyFile, 0,
       "The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as empty: "
       "cannot open the file for writing: Permission denied",
       "False False False\n"},
      {"a read-only file, opened as root", Hindrance::ReadOnlyFileForRoot, 0,
       "The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as empty: "
       "cannot open the file for writing: Permission denied",
       "False False False\n"},
      {"a read-only file system", Hindrance::ReadOnlyFileSystem, 0,
       "The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as empty: "
       "cannot open the file for writing: Read-only file system",
       "False False False\n"},
  };
  // When the file-size limit is exceeded, a write raises SIGXFSZ, which ends the process by
  // default. Ignoring the signal makes the write fail with "File too large" instead, and the old
  // handler is restored after the loop.
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  // The saved limits are put back right after each limited open, so the test's own file writes are
  // never limited.
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only a Version stream is written, so Contents, RefCurve and Weight are all missing.
    const std::u16string path = Write("full.qxw", {{u"Version", VersionRecord(8)}});
    const std::string native = m_folder.Join("full.qxw");
    const std::string before = testsupport::ReadFile(native);
    std::string notes;
    if (c.hindrance == Hindrance::FileSizeLimit) {
      rlimit limited = saved;
      // The limit is the current size plus the room. With a room of 512, one sector can be added:
      // Contents goes in and RefCurve does not, as the second case expects.
      limited.rlim_cur = std::filesystem::file_size(native) + c.room;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
      const bool opened = m_doc.OnOpenDocument(path);
      // The limit is restored before any ASSERT can leave the function with the limit still in
      // place.
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
      ASSERT_TRUE(opened);
      // The notes are joined into one string, so each case compares against a single text.
      for (const std::u16string& note : m_doc.GetOpenNotes()) notes += platform::Utf16ToUtf8(note);
      ASSERT_TRUE(m_doc.OnNewDocument());
    } else if (c.hindrance == Hindrance::ReadOnlyFile) {
      // Mode 0444 lets nobody write the file, except root through its override.
      ASSERT_EQ(::chmod(native.c_str(), 0444), 0);
      // Root writes any file: the open runs without that privilege.
      notes = doctest::RunWithoutWriteOverride([&] {
        CKTDoc doc;
        if (!doc.OnOpenDocument(path)) return std::string("refused");
        std::string text;
        for (const std::u16string& note : doc.GetOpenNotes()) text += platform::Utf16ToUtf8(note);
        return text;
      });
      // Restores a writable mode so the next case can write the file again.
      ASSERT_EQ(::chmod(native.c_str(), 0644), 0);
    } else if (c.hindrance == Hindrance::ReadOnlyFileForRoot) {
      ASSERT_EQ(::chmod(native.c_str(), 0444), 0);
      // The test runs with root's override here, yet expects the same "Permission denied" note, so
      // the document refuses to write a file whose mode forbids it even when the system would
      // allow it.
      ASSERT_TRUE(m_doc.OnOpenDocument(path));
      for (const std::u16string& note : m_doc.GetOpenNotes()) notes += platform::Utf16ToUtf8(note);
      ASSERT_TRUE(m_doc.OnNewDocument());
      ASSERT_EQ(::chmod(native.c_str(), 0644), 0);
    } else {
      // The folder is made read-only as a file system; Made() is false when the test lacks root.
      const testsupport::HinderedFolder readOnly(m_folder.Path(), testsupport::HinderedFolder::ReadOnly);
      ASSERT_TRUE(readOnly.Made()) << "a read-only file system needs root";
      ASSERT_TRUE(m_doc.OnOpenDocument(path));
      for (const std::u16string& note : m_doc.GetOpenNotes()) notes += platform::Utf16ToUtf8(note);
      ASSERT_TRUE(m_doc.OnNewDocument());
    }
    EXPECT_EQ(notes, c.note ? c.note : "");
    // Nothing added, nothing written.
    if (std::string(c.exists) == "False False False\n") {
      EXPECT_EQ(testsupport::ReadFile(native), before);
    }

    // The file reads as the note says, and takes the rest at the next open.
    const std::string exists = doctest::RunCommand(
        "/usr/bin/python3 -c \"import olefile,sys; o=olefile.OleFileIO(sys.argv[1]); "
        "print(o.exists('Contents'), o.exists('RefCurve'), o.exists('Weight'))\" '" +
        native + "'");
    EXPECT_EQ(exists, c.exists);
    // With the hindrance gone, the next open adds whatever is still missing, so it leaves no note.
    ASSERT_TRUE(m_doc.OnOpenDocument(path));
    EXPECT_TRUE(m_doc.GetOpenNotes().empty());
    ASSERT_TRUE(m_doc.OnNewDocument());
  }
  std::signal(SIGXFSZ, old);
}

TEST_F(CKTDocTest, DamagedStructureIsReadAsItIsAndNotChanged) {
  // Each tolerated damage still lets a file open. The document must read the damaged file as it
  // is, add nothing, and leave exactly one note.
  for (const ToleratedDamageCase& c : ToleratedDamages()) {
    SCOPED_TRACE(c.name);
    CfbWriter writer;
    writer.AddStream(u"Version", VersionRecord(8));
    const std::string bytes = BuildWithDamage(writer, c.damage);
    const std::string native = m_folder.Join("damaged.qxw");
    testsupport::WriteFile(native, bytes);
    ASSERT_TRUE(m_doc.OnOpenDocument(platform::Utf8ToUtf16(native)));
    EXPECT_EQ(m_doc.m_nPageCount, 1);
    ASSERT_EQ(m_doc.GetOpenNotes().size(), 1u);
    EXPECT_EQ(
        platform::Utf16ToUtf8(m_doc.GetOpenNotes()[0])
            .rfind("The source was left unchanged and its missing \"Contents\", \"RefCurve\" and \"Weight\" read as "
                   "empty: damaged structure: ",
                   0),
        0u);
    ASSERT_TRUE(m_doc.OnNewDocument());
    EXPECT_TRUE(m_doc.GetOpenNotes().empty());
    // The bytes must equal what was written: nothing was added to the damaged file.
    EXPECT_EQ(testsupport::ReadFile(native), bytes);
  }
}

TEST_F(CKTDocTest, ReadOnlySourceIsReadInFullAndNotChanged) {
  Elements elements = Sample();
  elements.erase(u"Contents");
  const std::string native = m_folder.Join("readonly.qxw");
  doctest::WriteDocument(native, elements);
  ASSERT_EQ(::chmod(native.c_str(), 0444), 0);
  const std::string before = testsupport::ReadFile(native);

  // The probe ensures the file really cannot be opened for writing in this run; otherwise the
  // result would be "still writable" and the test would fail instead of proving nothing.
  const std::string result = doctest::RunWithoutWriteOverride([&] {
    {
      platform::File probe;
      if (probe.Open(platform::Utf8ToUtf16(native), platform::OpenMode::ReadWrite, platform::Share::Shared)) {
        return std::string("still writable");
      }
    }
    CKTDoc doc;
    // Without "Contents" nothing but the version is read; with it, everything.
    const bool withoutContents = doc.OnOpenDocument(platform::Utf8ToUtf16(native));
    return std::string(withoutContents ? "opened" : "refused") +
           (doc.GetRootStorage() && doc.GetRootStorage()->Access() == platform::StorageAccess::Read ? " read-only"
                                                                                                    : "");
  });
  EXPECT_EQ(result, "opened read-only");
  EXPECT_EQ(testsupport::ReadFile(native), before);
  // Restores a writable mode so the second half can rewrite the file.
  ASSERT_EQ(::chmod(native.c_str(), 0644), 0);

  // The same with a main archive: print options, view options and summary information come in.
  elements[u"Contents"] = ContentsArchive(ContentsForm{});
  doctest::WriteDocument(native, elements);
  ASSERT_EQ(::chmod(native.c_str(), 0444), 0);
  const std::string read = doctest::RunWithoutWriteOverride([&] {
    CKTDoc doc;
    if (!doc.OnOpenDocument(platform::Utf8ToUtf16(native))) return std::string("refused");
    // Expected "224 25 Sample report": the print-option block size, the SelMove value of the
    // sample view options, and the summary title. The "-" would mark a missing title.
    return std::to_string(doc.m_nPrintOptionSize) + " " + std::to_string(doc.m_ViewOption.m_nSelMove) + " " +
           platform::Utf16ToUtf8(doc.m_pSummaryInfo->GetSummarySection()->GetText(PID_TITLE).value_or(u"-"));
  });
  EXPECT_EQ(read, "224 25 Sample report");
}

TEST_F(CKTDocTest, FileLockedByAnotherProcess) {
  const std::u16string path = Write("locked.qxw", Minimal());
  {
    // The lock lasts until the end of this block. While it is held, the open must fail with "in
    // use" rather than read a file another process holds.
    doctest::LockedByOtherProcess lock(platform::NativePath(path));
    EXPECT_FALSE(m_doc.OnOpenDocument(path));
    EXPECT_EQ(m_doc.GetOpenFailure(), u"the source is in use");
  }
  // Once the other process's lock is gone, the same file opens.
  EXPECT_TRUE(m_doc.OnOpenDocument(path));
  // The source stays locked while the document holds it.
  EXPECT_FALSE(CanLockExclusively(path));
  // OnNewDocument releases the source's lock and clears the path name.
  ASSERT_TRUE(m_doc.OnNewDocument());
  EXPECT_TRUE(CanLockExclusively(path));
  EXPECT_TRUE(m_doc.GetPathName().empty());
}

TEST_F(CKTDocTest, MainArchiveInReadingOrder) {
  ContentsForm form;
  form.pageCount = 3;
  // The measurement array written here as the long 12 becomes the measurement list's next number.
  form.measureArray = [](qxtools::ArchiveWriter& w) { w.Long(12); };
  form.trailer = 1234;
  Elements elements = Minimal();
  elements[u"Contents"] = ContentsArchive(form);
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("pages.qxw", elements)));
  EXPECT_EQ(m_doc.m_nPageCount, 3);
  // The lists per array follow the page count read from the archive: 3 pages give 3.
  EXPECT_EQ(PageLists().GetListsPerArray(), 3u);
  EXPECT_EQ(Measurements().GetNextNumber(), 12);
  EXPECT_EQ(m_doc.m_nContentsTrailer, 1234);
  EXPECT_TRUE(m_doc.GetDocItems().empty());

  // DeleteContents puts every value read back to its default: 1 page, 1 list per array, next
  // number 0 and trailer 0.
  m_doc.DeleteContents();
  EXPECT_EQ(m_doc.m_nPageCount, 1);
  EXPECT_EQ(PageLists().GetListsPerArray(), 1u);
  EXPECT_EQ(Measurements().GetNextNumber(), 0);
  EXPECT_EQ(m_doc.m_nContentsTrailer, 0);

  // A page count of 0 is kept as it is and gives zero lists, unlike the default of 1 from an empty
  // Contents stream.
  form.pageCount = 0;
  elements[u"Contents"] = ContentsArchive(form);
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("nopages.qxw", elements)));
  EXPECT_EQ(m_doc.m_nPageCount, 0);
  EXPECT_EQ(PageLists().GetListsPerArray(), 0u);
}

TEST_F(CKTDocTest, DamagedDocumentsFailAndLeaveNothingBehind) {
  const auto withContents = [](const std::function<void(ContentsForm&)>& change) {
    ContentsForm form;
    change(form);
    Elements elements = Sample();
    elements[u"Contents"] = ContentsArchive(form);
    return elements;
  };
  Elements unknownView = Sample();
  // The first DWORD 4 is a view-option version the expected reason calls unsupported.
  unknownView[u"ViewOption"] = DWords({4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  Elements emptyView = Sample();
  emptyView[u"ViewOption"] = "";
  Elements cut = Sample();
  // Cut after 9 bytes, the archive reads a count of 3 with 1 byte left, as the last case expects.
  cut[u"Contents"] = cut[u"Contents"].substr(0, 9);

  struct Case {
    const char* what;
    Elements elements;
    const char16_t* reason;
  };
  const Case cases[] = {
      {"object on a page", withContents([](ContentsForm& f) {
         // The default page lists accept no object of this class, so reading fails with "bad
         // class".
         f.pageLists = [](qxtools::ArchiveWriter& w, uint16_t) { w.Count(1).NewObject("CDrawRect"); };
       }),
       u"archive: bad class"},
      {"picture record", withContents([](ContentsForm& f) {
         f.pictures = [](qxtools::ArchiveWriter& w) { w.Long(1).Count(1).NewObject("CStreamObj"); };
       }),
       u"archive: bad class"},
      {"OLE item of an unknown class", withContents([](ContentsForm& f) {
         f.oleItems = [](qxtools::ArchiveWriter& w) { w.DWord(1).NewObject("CKTCntrItem"); };
       }),
       u"archive: bad class"},
      {"OLE item count beyond the stream",
       withContents([](ContentsForm& f) { f.oleItems = [](qxtools::ArchiveWriter& w) { w.DWord(0xFFFFFFFFu); }; }),
       u"count 4294967295 of at least 2 bytes each exceeds the 0 bytes left"},
      {"page count beyond the stream", withContents([](ContentsForm& f) {
         // With 60000 pages and no lists written, 1 + 2 * 60000 = 120001 lists are expected. That
         // is the same per-page list count that RecordingPageLists reads.
         f.pageCount = 60000;
         f.pageLists = [](qxtools::ArchiveWriter&, uint16_t) {};
       }),
       u"count 120001 of at least 2 bytes each exceeds the 12 bytes left"},
      {"unknown view-option version", unknownView, u"unsupported version 4 of CViewOption"},
      {"empty view options", emptyView, u"archive: unexpected end of file"},
      {"main archive cut short", cut, u"count 3 of at least 2 bytes each exceeds the 1 byte left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::u16string path = Write("damaged.qxw", c.elements);
    // Every failure is reported as "damaged: " followed by the reader's reason.
    EXPECT_FALSE(m_doc.OnOpenDocument(path));
    EXPECT_EQ(platform::Utf16ToUtf8(m_doc.GetOpenFailure()),
              platform::Utf16ToUtf8(u"damaged: " + std::u16string(c.reason)));
    // A failed open keeps no storage, holds no lock on the file, and leaves the page count and the
    // object store as they were before any reading.
    EXPECT_EQ(m_doc.GetRootStorage(), nullptr);
    EXPECT_TRUE(CanLockExclusively(path));
    EXPECT_EQ(m_doc.m_nPageCount, 1);
    EXPECT_EQ(m_doc.GetObjectStore().Size(), 0u);
  }
}

TEST_F(CKTDocTest, MeasurementStoragesOfTheRoot) {
  Elements elements = Minimal();
  // A trailing slash writes the name as an empty storage rather than a stream.
  for (const char16_t* name : {u"M3/", u"Metafile/", u"M0/", u"M03/", u"M 7/", u"m5/", u"M12x/"}) elements[name] = "";
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("measures.qxw", elements)));
  // Enumeration order: shorter names first, then by upper-case comparison.
  std::vector<std::pair<int32_t, std::u16string>> found;
  for (const MeasurementStorage& storage : Measurements().GetStorages())
    found.emplace_back(storage.number, storage.name);
  const std::vector<std::pair<int32_t, std::u16string>> expected{{3, u"M3"}, {7, u"M 7"}, {12, u"M12x"}};
  EXPECT_EQ(found, expected);
}

TEST(FindMeasurementStorages, NumbersReadLikeTheCLibrary) {
  const std::vector<std::u16string> names{u"M03",    u"M3",  u"M",  u"M0",  u"M+4", u"M-2",
                                          u"M\t 9z", u"MX1", u"m6", u"Mu5", u"M4",  u"M99999999999"};
  std::vector<std::pair<int32_t, std::u16string>> found;
  for (const MeasurementStorage& storage : FindMeasurementStorages(names))
    found.emplace_back(storage.number, storage.name);
  const std::vector<std::pair<int32_t, std::u16string>> expected{
      {3, u"M03"}, {4, u"M+4"}, {-2, u"M-2"}, {9, u"M\t 9z"}, {2147483647, u"M99999999999"}};
  EXPECT_EQ(found, expected);
}

TEST(FindMeasurementStorages, ManyElementsAreFoundInLinearTime) {
  // A root of 100000 measurement storages, as a 13 MB hostile file can hold.
  std::vector<std::u16string> names;
  for (int n = 1; n <= 100000; ++n) names.push_back(u"M" + platform::Widen(std::to_string(n)));
  // "M00001" repeats number 1 and is dropped, so 100000 storages remain, the first named M1.
  names.push_back(u"M00001");
  const auto start = std::chrono::steady_clock::now();
  const std::vector<MeasurementStorage> found = FindMeasurementStorages(names);
  // Quadratic work took about 100 s here; the wide bound keeps a loaded machine from failing it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  ASSERT_EQ(found.size(), 100000u);
  EXPECT_EQ(found.front().name, u"M1");
  EXPECT_EQ(found.back().number, 100000);
}

TEST(ListStorageElements, NamesAreReplacedAndTypesAppended) {
  testsupport::TempFolder folder;
  // "M1/Header" is a stream inside the storage M1, not an element of the root.
  doctest::WriteDocument(folder.Join("list.qxw"), {{u"Version", "x"}, {u"M1/", ""}, {u"M1/Header", "y"}});
  const auto root = platform::StgOpenStorageEx(folder.Join("list.qxw"), platform::StorageAccess::Read);
  ASSERT_NE(root, nullptr);
  std::vector<std::u16string> names{u"old"};
  std::vector<uint32_t> types{9};
  ListStorageElements(*root, names, types);
  // The names are replaced, so "old" is gone, and only the root's direct elements are listed.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"M1", u"Version"}));
  // The types are appended after the existing 9: 1 for the storage M1 and 2 for the stream
  // Version, the element types of the compound-file format.
  EXPECT_EQ(types, (std::vector<uint32_t>{9, 1, 2}));
}

// Parts as a later library installs them, recording what the document asks of them.
struct Calls {
  std::vector<std::string> log;
};

// Logs the page count it is given and whether the archive's document is the one being read, then
// reads 1 + 2 * pageCount object lists, as the default reading of page lists does.
class RecordingPageLists final : public CKTDocPageLists {
 public:
  explicit RecordingPageLists(Calls& calls) : m_calls(calls) {}
  // This log entry ends in " doc" only when the archive's document is the document being read.
  void Serialize(CKTDoc& doc, CArchive& ar, uint16_t pageCount) override {
    m_calls.log.push_back("pages " + std::to_string(pageCount) + (ar.GetDocument() == &doc ? " doc" : " ?"));
    for (int list = 0; list < 1 + 2 * pageCount; ++list) ar.ReadObjects<CObject>(m_objects);
  }
  void DeleteContents() override {
    m_calls.log.push_back("pages deleted");
    m_objects.clear();
  }

 private:
  Calls& m_calls;
  std::vector<CObject*> m_objects;
};

// Reads a single long from the main archive for the measurement array, and logs how many
// measurement storages it is given and the root's name.
class RecordingMeasurements final : public CKTDocMeasurements {
 public:
  explicit RecordingMeasurements(Calls& calls) : m_calls(calls) {}
  void Serialize(CKTDoc&, CArchive& ar) override { m_calls.log.push_back("array " + std::to_string(ar.ReadLong())); }
  void Load(CKTDoc&, const platform::Storage& root, const std::vector<MeasurementStorage>& storages) override {
    m_calls.log.push_back("load " + std::to_string(storages.size()) + " " + platform::Utf16ToUtf8(root.Name()));
  }
  void DeleteContents() override { m_calls.log.push_back("measures deleted"); }

 private:
  Calls& m_calls;
};

TEST_F(CKTDocTest, InstalledPartsReadTheirPlaces) {
  Calls calls;
  CKTDoc doc;  // dies before the calls it records
  doc.SetPageLists(std::make_unique<RecordingPageLists>(calls));
  doc.SetMeasurements(std::make_unique<RecordingMeasurements>(calls));
  // Clearing the log keeps only what the open itself asks of the parts.
  calls.log.clear();

  ContentsForm form;
  form.pageCount = 2;
  form.measureArray = [](qxtools::ArchiveWriter& w) { w.Long(5); };
  Elements elements = Minimal();
  elements[u"Contents"] = ContentsArchive(form);
  elements[u"M1/"] = "";
  elements[u"M2/"] = "";
  ASSERT_TRUE(doc.OnOpenDocument(Write("parts.qxw", elements)));
  // Order: both parts are reset first, then the archive reads the page lists and the measurement
  // array. The measurement storages M1 and M2 are loaded last, from the root named "Root Entry".
  EXPECT_EQ(calls.log, (std::vector<std::string>{"pages deleted", "measures deleted", "pages 2 doc", "array 5",
                                                 "load 2 Root Entry"}));

  // A failed open deletes what was read and loads no measurements.
  calls.log.clear();
  // Without its last byte the archive fails after both parts have read. The parts are reset again
  // and Load is never called.
  elements[u"Contents"].pop_back();
  EXPECT_FALSE(doc.OnOpenDocument(Write("cut.qxw", elements)));
  EXPECT_EQ(calls.log, (std::vector<std::string>{"pages deleted", "measures deleted", "pages 2 doc", "array 5",
                                                 "pages deleted", "measures deleted"}));
}

TEST_F(CKTDocTest, NothingOfOneDocumentReachesTheNext) {
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("a.qxw", Sample())));
  // UpdateOrientation reads the landscape print options, giving orientation 1.
  m_doc.UpdateOrientation();
  EXPECT_EQ(m_doc.m_nOrientation, 1);
  EXPECT_EQ(m_doc.GetCreationFileTime(), 5000u);
  EXPECT_EQ(m_doc.m_ViewOption.m_rcLastViewRect.right, 220);
  m_doc.DeleteContents();
  m_doc.OnNewDocument();

  // A document that fails after its summary information and print options were read...
  Elements failing = Sample();
  // Cut to 8 bytes, the main archive fails after the summary information and print options were
  // read.
  failing[u"Contents"] = ContentsArchive(ContentsForm{}).substr(0, 8);
  EXPECT_FALSE(m_doc.OnOpenDocument(Write("b.qxw", failing)));

  // ...and one without them, whose view options are of version 1.
  Elements bare = Minimal();
  qxtools::ViewOptionForm old;
  old.version = 1;
  old.left = 1;
  old.right = 2;
  bare[u"ViewOption"] = qxtools::ViewOptionArchive(old);
  // c.qxw has neither print options nor summary information, so everything below must come from
  // defaults and not from a.qxw or b.qxw.
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("c.qxw", bare)));
  EXPECT_EQ(m_doc.m_pPrintOption, nullptr);
  EXPECT_EQ(m_doc.m_nPrintOptionSize, 0);
  EXPECT_EQ(m_doc.m_nOrientation, 0);
  m_doc.UpdateOrientation();
  EXPECT_EQ(m_doc.m_nOrientation, 0);
  // The default summary information: a creation time of 0.
  EXPECT_EQ(m_doc.GetCreationFileTime(), 0u);
  EXPECT_EQ(m_doc.m_ViewOption.m_rcLastViewRect.right, 0);
  // 50 is the default SelMove value, against 25 in the sample view options.
  EXPECT_EQ(m_doc.m_ViewOption.m_nSelMove, 50);

  // View options without a stream of their own carry over.
  m_doc.OnNewDocument();
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("a.qxw", Sample())));
  // d.qxw has no ViewOption stream, so the 25 read from a.qxw stays. The open replaces a.qxw
  // without an OnNewDocument in between.
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("d.qxw", Minimal())));
  EXPECT_EQ(m_doc.m_ViewOption.m_nSelMove, 25);
}

TEST_F(CKTDocTest, DamagedSummaryInformationLeavesNoSection) {
  Elements elements = Sample();
  // Cut to 40 bytes, the summary stream opens but yields no section.
  elements[u"\x0005SummaryInformation"] = elements[u"\x0005SummaryInformation"].substr(0, 40);
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("summary.qxw", elements)));
  EXPECT_EQ(m_doc.m_pSummaryInfo->GetSummarySection(), nullptr);
  // No section gives no creation time at all, unlike the 0 of a new document's default summary
  // information.
  EXPECT_EQ(m_doc.GetCreationFileTime(), std::nullopt);
}

// A stream of the document's own data that fails to read is left out, named by one line.
TEST_F(CKTDocTest, DamagedDocumentDataIsNamed) {
  const auto with = [](std::u16string stream, std::string bytes) {
    Elements elements = Sample();
    elements[stream] = std::move(bytes);
    return elements;
  };
  const std::string noise = qxtools::ExposureArchive(qxtools::sample::NoiseExposure());
  const std::string wholeBody = qxtools::ExposureArchive(qxtools::sample::WholeBodyExposure());
  const std::string xmlExport = qxtools::XMLExportArchive(qxtools::sample::XMLExport());
  const std::string compareTable = qxtools::CompareTableArchive(qxtools::sample::CompareTableData());
  // Counts lowered to 0: the task count after the 64 bytes of version, ids, flags and classes, and
  // the count of compared measurements after the version.
  std::string noTasks = noise;
  // Four zero bytes written over offset 64 make the task count 0.
  noTasks.replace(64, 4, std::string(4, '\0'));
  qxtools::PropertySetWriter untimelySet;
  // Property 12 is written as a 4-byte integer rather than a file time, so the creation time has
  // the wrong type.
  untimelySet.AddSection(qxtools::kSummaryInformationFormat).I2(1, 1252).I4(12, 5000);
  const std::string untimely = untimelySet.Build();
  std::string noCompareData = compareTable;
  // Four zero bytes written over offset 4 make the count of compared measurements 0.
  noCompareData.replace(4, 4, std::string(4, '\0'));
  // Two pages under a page count of one: the second page's lists are never reached.
  ContentsForm twoPages;
  twoPages.pageLists = [](qxtools::ArchiveWriter& w, uint16_t) {
    for (int list = 0; list < 1 + 2 * 2; ++list) w.Count(0);
  };
  struct Case {
    Elements elements;
    std::string line;
    // A line before it, where there is one.
    std::string before = {};
  };
  const Case cases[] = {
      {with(u"Contents", ContentsArchive(twoPages)),
       "the last 4 bytes of \"Contents\": the stream is damaged: its reading ended before them"},
      {with(u"ViewOption", qxtools::ViewOptionArchive(qxtools::sample::ViewOptions()) + std::string(3, '\0')),
       "the last 3 bytes of \"ViewOption\": the stream is damaged: its reading ended before them"},
      {with(u"LESP", noise.substr(0, noise.size() - 3)),
       "the tasks of the noise exposure database: its stream \"LESP\" is damaged: archive: unexpected end of file"},
      {with(u"LESP", noTasks),
       "the tasks of the noise exposure database: its stream \"LESP\" is damaged: its reading ended " +
           std::to_string(noise.size() - 68) + " bytes before the stream's end"},
      {with(u"LESPHA", DWords({3})),
       "the tasks of the hand-arm vibration exposure database: its stream \"LESPHA\" is damaged: unsupported version 3 "
       "of CLESPDatabase",
       "the settings of the hand-arm vibration exposure database: its stream \"LESPHA\" is damaged: unsupported "
       "version 3 of CLESPDatabase"},
      {with(u"LESPWB", wholeBody.substr(0, 20)),
       "the tasks of the whole-body vibration exposure database: its stream \"LESPWB\" is damaged: archive: "
       "unexpected end of file",
       "the settings of the whole-body vibration exposure database: its stream \"LESPWB\" is damaged: archive: "
       "unexpected end of file"},
      {with(u"CompareTable", qxtools::CompareTableArchive(qxtools::sample::CompareTableData(), 1)),
       "the compare-table data: its stream \"CompareTable\" is damaged: unsupported version 1 of CResumeTableDatabase"},
      {with(u"CompareTable", noCompareData),
       "the compare-table data: its stream \"CompareTable\" is damaged: its reading ended " +
           std::to_string(compareTable.size() - 8) + " bytes before the stream's end"},
      {with(u"XMLExport", xmlExport.substr(0, xmlExport.size() / 2)),
       "part of the XML-export definition: its stream \"XMLExport\" is damaged: count 1 of at least 14 bytes each "
       "exceeds the 10 bytes left"},
      {with(u"XMLExport", xmlExport + std::string(5, '\0')),
       "part of the XML-export definition: its stream \"XMLExport\" is damaged: its reading ended 5 bytes before the "
       "stream's end"},
      {with(u"\x0005SummaryInformation", Sample()[u"\x0005SummaryInformation"].substr(0, 40)),
       "the summary information: its stream is damaged"},
      // The creation time, the last value, cut in half; and one of another type.
      {with(u"\x0005SummaryInformation",
            Sample()[u"\x0005SummaryInformation"].substr(0, Sample()[u"\x0005SummaryInformation"].size() - 4)),
       "the creation time of the summary information: its value is damaged"},
      {with(u"\x0005SummaryInformation", untimely),
       "the creation time of the summary information: its value is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Each damage only drops data: the open itself must succeed.
    ASSERT_TRUE(m_doc.OnOpenDocument(Write("data.qxw", c.elements)));
    std::vector<std::string> lines;
    for (const CKTDoc::Dropped& dropped : m_doc.GetDropped()) {
      lines.push_back(platform::Utf16ToUtf8(dropped.what + u": " + dropped.reason));
    }
    std::vector<std::string> expected{c.line};
    // The line that comes before, where there is one, is expected first.
    if (!c.before.empty()) expected.insert(expected.begin(), c.before);
    EXPECT_EQ(lines, expected);
    ASSERT_TRUE(m_doc.OnNewDocument());
  }
  // Whole streams, and missing ones, leave nothing out.
  Elements whole = Sample();
  whole[u"LESP"] = noise;
  whole[u"XMLExport"] = xmlExport;
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("whole.qxw", whole)));
  EXPECT_TRUE(m_doc.GetDropped().empty());
  EXPECT_FALSE(m_doc.m_LESPNoise.m_arrMansioni.empty());
}

TEST_F(CKTDocTest, NewDocument) {
  ASSERT_TRUE(m_doc.OnOpenDocument(Write("a.qxw", Sample())));
  // The first page number is changed so the reset below is seen to restore 1.
  m_doc.m_nFirstPageNumber = 4;
  ASSERT_TRUE(m_doc.OnNewDocument());
  EXPECT_EQ(m_doc.GetRootStorage(), nullptr);
  EXPECT_TRUE(m_doc.GetPathName().empty());
  EXPECT_EQ(m_doc.m_nFirstPageNumber, 1);
  EXPECT_EQ(m_doc.GetCreationFileTime(), 0u);
  // The reset leaves a summary section with an empty title, not a missing one.
  EXPECT_EQ(m_doc.m_pSummaryInfo->GetSummarySection()->GetText(PID_TITLE), u"");
  // Print options stay until the next document is read.
  EXPECT_EQ(m_doc.m_nPrintOptionSize, 224);
}

TEST(PrintOptions, Landscape) {
  const std::string landscape = qxtools::PrintOptionBlock(true);
  const std::string portrait = qxtools::PrintOptionBlock(false);
  std::string unflagged = landscape;
  // Clearing byte 76 makes a landscape block read as not landscape.
  unflagged[76] = 0;
  const auto bytes = [](const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); };
  EXPECT_TRUE(CKTDoc::IsLandscape(bytes(landscape), landscape.size()));
  EXPECT_FALSE(CKTDoc::IsLandscape(bytes(portrait), portrait.size()));
  EXPECT_FALSE(CKTDoc::IsLandscape(bytes(unflagged), unflagged.size()));
  // A length of 82 is enough for the check and 81 is not, so a shorter block reads as not
  // landscape, as does a null block of length 0.
  EXPECT_TRUE(CKTDoc::IsLandscape(bytes(landscape), 82));
  EXPECT_FALSE(CKTDoc::IsLandscape(bytes(landscape), 81));
  EXPECT_FALSE(CKTDoc::IsLandscape(nullptr, 0));
}

// Objects made outside the archives (repairs, replacements) join the document's store and go with
// its reset.
TEST(CKTDoc, TheResetFreesTheObjectsOfItsStore) {
  CKTDoc doc;
  CObjectStore& store = doc.GetObjectStore();
  // Make puts the object into the document's store, which counts it.
  store.Make<CViewOption>();
  store.Make<CViewOption>();
  EXPECT_EQ(store.Size(), 2u);
  // Both DeleteContents and OnNewDocument empty the store.
  doc.DeleteContents();
  EXPECT_EQ(store.Size(), 0u);
  store.Make<CViewOption>();
  doc.OnNewDocument();
  EXPECT_EQ(store.Size(), 0u);
}

// The document has class information of its own: no other object passes for it.
static_assert(DeclaresOwnClassInformation<CKTDoc>);

TEST(CKTDoc, OnlyTheDocumentIsTakenForTheDocument) {
  CKTDoc doc;
  CViewOption other;
  // The runtime class carries its own name, "CKTDoc".
  EXPECT_EQ(doc.GetRuntimeClass()->name, "CKTDoc");
  EXPECT_EQ(DynamicDowncast<CKTDoc>(&doc), &doc);
  // An object of another class is not taken for the document, and the cast gives nullptr.
  EXPECT_EQ(DynamicDowncast<CKTDoc>(&other), nullptr);
}

}  // namespace
