/*
 * Exercises the document database against real SQLite files in a private temporary folder. The
 * fixture makes a document with journalling switched off, closes its connection pool to release
 * the file, and reopens it through a fresh object so that the open path, not the create path,
 * runs. Helper functions open the file directly through the SQLite C API to read or change stored
 * blobs without the document seeing it. The tests check the created schema, the protection blocks
 * in generic streams 142, 143 and 145, how writers hand out ids, how file blobs stream into rows,
 * and the error entries the document appends to the file named after the document with ".log"
 * added.
 */
#include "database/CQXDBDocument.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "database/CQXDBStatement.h"
#include "database/Checksums.h"
#include "database/SqlCommand.h"
#include "support/SealedBlock.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/File.h"
#include "system/KnownFolders.h"
#include "system/Text.h"

namespace {

// A view over the string's own characters, with no copy, so it is valid only while that string
// lives; passing a temporary such as Bytes("x") is fine because the temporary lasts to the end of
// the call.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Returned by value, so each test gets its own holder filled from the plain text.
CKTHiddenPassword Password(const std::string& text) {
  CKTHiddenPassword holder;
  holder.SetPlain(Bytes(text));
  return holder;
}

// Turns the held plain bytes back into text so tests can compare passwords as strings.
std::string Text(const CKTHiddenPassword& holder) {
  const SecretBytes plain = holder.Plain();
  return std::string(plain.begin(), plain.end());
}

// A stored blob as it is in the file; empty when there is no such row.
std::vector<uint8_t> Blob(const std::string& path, int32_t stream) {
  // Every failure leaves the vector empty, the same result as a missing row, so callers cannot
  // tell the two apart.
  std::vector<uint8_t> bytes;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=?;", -1, &select, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_int(select, 1, stream);
      if (sqlite3_step(select) == SQLITE_ROW) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(select, 0));
        // The bytes are copied before finalize because the pointer from sqlite3_column_blob is
        // only valid until the statement steps again or is finalized.
        bytes.assign(data, data + sqlite3_column_bytes(select, 0));
      }
    }
    sqlite3_finalize(select);
  }
  // Called even when the open failed, since SQLite may hand back a handle that must still be
  // closed; closing a null handle does nothing.
  sqlite3_close(db);
  return bytes;
}

// Changes one byte of a stored blob behind the document's back.
void FlipBlobByte(const std::string& path, int32_t stream, int offset) {
  // A missing row comes back empty, so the bounds assertion below also catches a stream that is
  // not there.
  std::vector<uint8_t> bytes = Blob(path, stream);
  ASSERT_LT(static_cast<std::size_t>(offset), bytes.size());
  // XOR with 0x20 flips exactly one bit, so the stored byte always differs from what was there
  // before.
  bytes[static_cast<std::size_t>(offset)] ^= 0x20;
  sqlite3* db = nullptr;
  // Opened read-write and separately from the document, which must already be closed so the update
  // is not blocked by its locks.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* update = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE QX_GenericStream SET QX_Data=? WHERE QX_ID=?;", -1, &update, nullptr),
            SQLITE_OK);
  // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before the vector goes away.
  sqlite3_bind_blob(update, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(update, 2, stream);
  ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
  sqlite3_finalize(update);
  sqlite3_close(db);
}

// Bytes that differ from chunk to chunk, so that a chunk out of place shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // Without the i / 4093 term the values would repeat every 256 bytes; with it, i = 1 gives 7
  // while i = 4093 gives 236 instead of 235, so each run of 4093 bytes is shifted by one from the
  // run before.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
  return bytes;
}

// The blob of the one row a query selects, read straight from the file.
std::string StoredBlob(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  // The placeholder can never equal an expected blob, so a missing row shows up as a mismatch
  // instead of passing as an empty blob.
  std::string bytes = "(no row)";
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &select, nullptr) == SQLITE_OK && sqlite3_step(select) == SQLITE_ROW) {
      const auto* data = static_cast<const char*>(sqlite3_column_blob(select, 0));
      // A zero-length blob may come back as a null pointer, which is replaced by "" so that assign
      // gets a valid pointer for its 0 bytes.
      bytes.assign(data != nullptr ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return bytes;
}

class DocumentTest : public ::testing::Test {
 protected:
  // Closes the pool after every test, including tests that stopped early on a failed assertion.
  void TearDown() override {
    if (m_doc) m_doc->Pool().Close();
  }

  // A new document in the temporary folder, opened.
  CQXDBDocument& Create(const CQXDBSecurityContext& context = {}) {
    // The default context carries no password; each call replaces any earlier document object.
    m_doc = std::make_unique<CQXDBDocument>(context);
    m_doc->SetJournalling(false);
    EXPECT_EQ(m_doc->OpenOrCreate(m_path16), kDbOk);
    return *m_doc;
  }
  // Closes the document and opens the file again through a fresh object.
  int Reopen(const CQXDBSecurityContext& context = {}) {
    // The old document is closed before it is replaced, so the new object opens an existing file,
    // and the result is returned rather than asserted so tests can expect failure codes.
    if (m_doc) m_doc->Pool().Close();
    m_doc = std::make_unique<CQXDBDocument>(context);
    m_doc->SetJournalling(false);
    return m_doc->OpenOrCreate(m_path16);
  }
  // Leaves m_doc in place, so its accessors can still be called after the file is released.
  void Close() { m_doc->Pool().Close(); }
  // A private file of these bytes, open for reading.
  platform::File FileOf(const std::string& name, const std::string& bytes) {
    testsupport::WriteFile(m_folder.Join(name), bytes);
    platform::File file;
    // Opened exclusively for reading; the writers under test must read the content from this
    // handle.
    EXPECT_TRUE(file.Open(m_folder.Join16(name), platform::OpenMode::Read, platform::Share::Exclusive));
    return file;
  }
  // Output has one line per row with columns separated by '|' and no trailing newline, as the
  // expectations below show.
  std::string Query(const std::string& sql) { return testsupport::Sqlite3Lines(m_path, sql); }

  testsupport::TempFolder m_folder;
  // Query, Blob and StoredBlob use the UTF-8 path while Create and Reopen use the UTF-16 one, so a
  // test that switches files must update whichever of the two it relies on.
  std::string m_path = m_folder.Join("report.qx3");
  std::u16string m_path16 = m_folder.Join16("report.qx3");
  std::unique_ptr<CQXDBDocument> m_doc;
};

TEST_F(DocumentTest, CreatesTheTablesInOrderWithVerifiedBlocks) {
  Create();
  Close();
  // Ordering by rowid checks the order in which the tables were created, not only which tables
  // exist.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='table' ORDER BY rowid;"),
            "QX_Measure\nQX_RT60\nQX_Mask\nQX_Audio\nQX_Weight\nQX_RefCurve\nQX_Image\n"
            "QX_GenericStream\nQX_Page\nQX_DrawObj\nQX_SaveHistory\n"
            "QX_UndoCommand\nQX_UndoTransact\nQX_RedoCommand\nQX_RedoTransact");
  // What a file must hold to be taken for a document: all of these but the mask table, which the
  // conversion drops.
  EXPECT_EQ(m_doc->TablesOfEveryDocument(),
            (std::vector<std::string>{"QX_Measure", "QX_RT60", "QX_Audio", "QX_Weight", "QX_RefCurve", "QX_Image",
                                      "QX_GenericStream", "QX_Page", "QX_DrawObj", "QX_SaveHistory", "QX_UndoCommand",
                                      "QX_UndoTransact", "QX_RedoCommand", "QX_RedoTransact"}));
  // Indexes that SQLite makes on its own have no SQL text, so this lists only the indexes the
  // schema created.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE type='index' AND sql IS NOT NULL ORDER BY rowid;"),
            "QX_Mask_Idx1\nQX_Mask_Idx2\nQX_DrawObj_Idx1");
  // A new document holds only the two 1024-byte blocks 142 and 143; stream 145 is not written
  // until the file is opened again.
  EXPECT_EQ(Query("SELECT QX_ID, length(QX_Data) FROM QX_GenericStream ORDER BY QX_ID;"), "142|1024\n143|1024");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
  EXPECT_EQ(Query("PRAGMA user_version;"), std::to_string(testsupport::protection::kCheckConstant));

  // Opening again verifies the blocks, writes the write test and creates nothing.
  ASSERT_EQ(Reopen(), kDbOk);
  // The mask table is present in the file even though it is not among the tables every document
  // must hold.
  EXPECT_TRUE(m_doc->MaskTablePresent());
  EXPECT_TRUE(m_doc->Block1Password().IsEmpty());
  EXPECT_TRUE(m_doc->DatabasePassword().IsEmpty());
  EXPECT_EQ(m_doc->Block2Value(), 0);
  Close();
  // The reopen wrote four zero bytes into stream 145 and added no table, as the count of 15 below
  // confirms.
  EXPECT_EQ(Query("SELECT QX_ID, hex(QX_Data) FROM QX_GenericStream WHERE QX_ID=145;"), "145|00000000");
  EXPECT_EQ(Query("SELECT count(*) FROM sqlite_master WHERE type='table';"), "15");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
}

// What the schema makes, what the journal keeps and what SQLite adds for itself is a document's;
// anything else in a database's schema is another program's.
TEST(DocumentSchema, TellsTheObjectsOfDocumentsFromOtherPrograms) {
  // A GUID name in upper-case hexadecimal; the cases show that the same name in lower case is
  // refused.
  const std::string kept = "GUID_0123ABCD_4567_89EF_0123_456789ABCDEF";
  struct Case {
    const char* type;
    std::string name;
    std::string table;
    bool documents;
  };
  // Sample table names must be __M<number>_S<number> with no leading zero and nothing after them,
  // and GUID names must match exactly. An index counts by the pattern of its own name, or as
  // sqlite_autoindex_ followed by its table's name and a number, whatever table it is on. Views
  // and triggers are never a document's.
  const Case cases[] = {
      {"table", "QX_Page", "QX_Page", true},
      {"table", "QX_Mask", "QX_Mask", true},
      {"table", "QX_RedoTransact", "QX_RedoTransact", true},
      {"table", "__M1_S2", "__M1_S2", true},
      {"table", "__M12_S345", "__M12_S345", true},
      {"table", kept, kept, true},
      {"table", "sqlite_stat1", "sqlite_stat1", true},
      {"table", "notes", "notes", false},
      {"table", "__M01_S2", "__M01_S2", false},
      {"table", "__M1_S2x", "__M1_S2x", false},
      {"table", "__M1", "__M1", false},
      {"table", "GUID_0123abcd_4567_89ef_0123_456789abcdef", "GUID_0123abcd_4567_89ef_0123_456789abcdef", false},
      // Letters past F are no hexadecimal digits, and the name ends with the GUID.
      {"table", "GUID_0123ABCD_4567_89EF_0123_456789ABCDEG", "GUID_0123ABCD_4567_89EF_0123_456789ABCDEG", false},
      {"table", "GUID_Z123ABCD_4567_89EF_0123_456789ABCDEF", "GUID_Z123ABCD_4567_89EF_0123_456789ABCDEF", false},
      {"table", kept + "0", kept + "0", false},
      {"table", kept + "_notes", kept + "_notes", false},
      {"index", "sqlite_autoindex_" + kept + "_notes_1", kept + "_notes", false},
      {"index", "sqlite_autoindex_QX_Page_1", "QX_Page", true},
      {"index", "sqlite_autoindex_" + kept + "_1", kept, true},
      {"index", "QX_DrawObj_Idx1", "QX_DrawObj", true},
      {"index", "QX_Mask_Idx2", "QX_Mask", true},
      {"index", "__M1_S2_Idx1", "__M1_S2", true},
      // An index keeps its name when the journal renames its table.
      {"index", "__M1_S2_Idx1", kept, true},
      {"index", "sqlite_autoindex_notes_1", "notes", false},
      {"index", "sqlite_autoindex_QX_Page_x", "QX_Page", false},
      {"index", "QX_Page_Idx1", "QX_Page", false},
      {"index", "QX_DrawObj_Idx2", "QX_DrawObj", false},
      {"index", "mine", "QX_Page", false},
      {"view", "mine", "mine", false},
      {"trigger", "mine", "QX_Page", false},
  };
  // A default-constructed document with no file open is enough here, since only names are
  // compared.
  CQXDBDocument document;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name + " on " + c.table);
    EXPECT_EQ(document.IsObjectOfDocument(c.type, c.name, c.table), c.documents);
  }
}
TEST_F(DocumentTest, SecuredOutputCarriesTheHiddenPassword) {
  const CKTHiddenPassword hidden = Password("open sesame");
  // The first member is the -SEC value and the second points at the password, which must outlive
  // the document.
  Create({1, &hidden});
  EXPECT_EQ(Text(m_doc->Block1Password()), "open sesame");
  Close();
  // The stored blocks, read by hand: the password in block 1, none in block 2, and block 1's
  // CRC-16 of its first 768 bytes as the database's application id.
  namespace protection = testsupport::protection;
  const std::vector<uint8_t> block1 = Blob(m_path, 142);
  bool checked = false;
  // The block is opened with the test key, and checked reports whether its check value matched.
  std::vector<uint8_t> plain = testsupport::OpenSealedBlock(block1, protection::kKey, checked);
  EXPECT_TRUE(checked);
  EXPECT_EQ(testsupport::GatherBlockText(plain, protection::kPasswordStart, protection::kPasswordStride, 65),
            "open sesame");
  // The application id is computed over only the first 768 of the block's 1024 bytes.
  ASSERT_EQ(block1.size(), 1024u);
  EXPECT_EQ(Query("PRAGMA application_id;"), std::to_string(Crc16Xmodem(block1.data(), 768)));
  plain = testsupport::OpenSealedBlock(Blob(m_path, 143), protection::kKey, checked);
  EXPECT_TRUE(checked);
  EXPECT_EQ(testsupport::GatherBlockText(plain, protection::kBlock2PasswordStart, protection::kPasswordStride, 65), "");
  // After the reopen, the password is read back from the stored block 1.
  ASSERT_EQ(Reopen(), kDbOk);
  EXPECT_EQ(Text(m_doc->Block1Password()), "open sesame");

  // Without the -SEC value the block stays empty even when a password is known.
  m_doc->Pool().Close();
  // Only the UTF-16 path changes here, because nothing below reads the file directly.
  m_path16 = m_folder.Join16("plain.qx3");
  Create({0, &hidden});
  EXPECT_TRUE(m_doc->Block1Password().IsEmpty());
}

TEST_F(DocumentTest, AChangedBlockFailsTheOpen) {
  struct Case {
    int32_t stream;
    int offset;
  };
  // The offsets cover the start, middle and late bytes of both blocks; 1019 lies near the end of
  // block 143's 1024 bytes.
  for (const Case c : {Case{142, 0}, Case{142, 900}, Case{143, 500}, Case{143, 1019}}) {
    // Each case gets its own file, so every tampered file starts from an untouched document.
    m_path = m_folder.Join("tampered" + std::to_string(c.stream) + "_" + std::to_string(c.offset) + ".qx3");
    m_path16 = platform::Utf8ToUtf16(m_path);
    Create();
    Close();
    // The byte is changed between the close and the reopen, so only the open's verification can
    // notice it.
    FlipBlobByte(m_path, c.stream, c.offset);
    EXPECT_EQ(Reopen(), kDbProtectionFailed) << c.stream << " " << c.offset;
  }
}

TEST_F(DocumentTest, BlockOneRecordIsChecked) {
  Create();
  Close();
  // Any application id other than the value written at creation makes the open fail, even though
  // both blocks are unchanged.
  Query("PRAGMA application_id=4660;");
  EXPECT_EQ(Reopen(), kDbProtectionFailed);
}

TEST_F(DocumentTest, MissingBlocksOfAnUnprotectedFileAreWritten) {
  Create();
  Close();
  // With no blocks and user_version back at 0, the file looks like one that was never protected.
  Query("DELETE FROM QX_GenericStream; PRAGMA user_version=0;");
  ASSERT_EQ(Reopen(), kDbOk);
  Close();
  EXPECT_EQ(Query("SELECT QX_ID, length(QX_Data) FROM QX_GenericStream ORDER BY QX_ID;"), "142|1024\n143|1024\n145|4");

  // A protected file that lost a block is refused.
  Query("DELETE FROM QX_GenericStream WHERE QX_ID=143;");
  // The open that rewrote the blocks marked the file as protected again, so losing a block now
  // fails the open instead of being repaired.
  EXPECT_EQ(Reopen(), kDbProtectionFailed);
}

TEST_F(DocumentTest, PasswordThatDoesNotFitFailsTheCreation) {
  // 65 characters is one more than fits; the 64-character password in the last test is accepted.
  const CKTHiddenPassword hidden = Password(std::string(65, 'p'));
  m_doc = std::make_unique<CQXDBDocument>(CQXDBSecurityContext{1, &hidden});
  EXPECT_EQ(m_doc->OpenOrCreate(m_path16), kDbProtectionFailed);
  // After the failed creation, the document keeps no path.
  EXPECT_TRUE(m_doc->Path().empty());
}

TEST_F(DocumentTest, WritersHandOutAndReuseIds) {
  CQXDBDocument& doc = Create();
  const std::string xml = "<curve/>";
  // An id of -1 asks the writer for a new one; a new id is one past the largest stored id, so it
  // is 1 in an empty table.
  int32_t id = -1;
  EXPECT_EQ(doc.WriteCurve(0, id, 1000, Bytes(xml)), kDbOk);
  EXPECT_EQ(id, 1);
  // An explicit id is used as given, so the next new id below is 6, not 2.
  id = 5;
  EXPECT_EQ(doc.WriteCurve(0, id, 1001, Bytes(xml)), kDbOk);
  id = -1;
  EXPECT_EQ(doc.WriteCurve(0, id, 1002, Bytes(xml)), kDbOk);
  EXPECT_EQ(id, 6);
  id = 5;  // exists: replaced
  EXPECT_EQ(doc.WriteCurve(0, id, 2000, Bytes("<new/>")), kDbOk);
  id = -1;  // the weighting curves count on their own
  // Kind 0 writes QX_RefCurve and kind 1 writes QX_Weight, each with its own id counter.
  EXPECT_EQ(doc.WriteCurve(1, id, 3000, Bytes(xml)), kDbOk);
  EXPECT_EQ(id, 1);

  int32_t rt = -1;
  EXPECT_EQ(doc.WriteRT60(rt, 4, 99, Bytes("rt")), kDbOk);
  int32_t page = 3;
  EXPECT_EQ(doc.WritePage(page, 2, Bytes("<page/>")), kDbOk);
  int32_t obj = -1;
  EXPECT_EQ(doc.WriteDrawObj(obj, page, 7, Bytes("<obj/>")), kDbOk);
  int32_t image = -1;
  // The 300-character name is stored cut to 256 characters.
  EXPECT_EQ(doc.WriteImage(image, 2, 0, std::u16string(300, u'n'), Bytes("png")), kDbOk);
  int32_t audio = -1;
  EXPECT_EQ(doc.WriteAudio(audio, 4, Bytes("hdr"), Bytes("wav")), kDbOk);
  int32_t measure = 4;
  const std::array<uint8_t, 16> guid = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                        0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  // The 70-character name is stored cut to 64. In the GUID text the first three fields appear with
  // their bytes reversed (78 56 34 12 becomes 12345678, BC 9A becomes 9ABC) and the last eight
  // bytes appear in order.
  EXPECT_EQ(doc.WriteMeasure(measure, std::u16string(70, u'm'), 1234567890123, guid, Bytes("<m/>")), kDbOk);
  int32_t save = -1;
  EXPECT_EQ(doc.WriteSaveHistory(save, 0, 42, u"QXWin2"), kDbOk);
  save = -1;
  // An empty name is replaced by the user's name, or by "NoUserName" when there is none.
  EXPECT_EQ(doc.WriteSaveHistory(save, 1, 43, u""), kDbOk);
  EXPECT_EQ(save, 2);
  Close();

  EXPECT_EQ(Query("SELECT QX_ID, QX_Time, CAST(QX_Data AS TEXT) FROM QX_RefCurve ORDER BY QX_ID;"),
            "1|1000|<curve/>\n5|2000|<new/>\n6|1002|<curve/>");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Time FROM QX_Weight;"), "1|3000");
  EXPECT_EQ(Query("SELECT QX_ID, QX_MeasID, QX_SectionID FROM QX_RT60;"), "1|4|1");
  EXPECT_EQ(Query("SELECT QX_ID, QX_PageNumber FROM QX_Page;"), "3|2");
  EXPECT_EQ(Query("SELECT QX_ID, QX_PageID, QX_Type FROM QX_DrawObj;"), "1|3|7");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Type, QX_MeasID, length(QX_Name), typeof(QX_Data) FROM QX_Image;"),
            "1|2|0|256|blob");
  EXPECT_EQ(Query("SELECT QX_ID, QX_MeasID, CAST(QX_Header AS TEXT), CAST(QX_Data AS TEXT) FROM QX_Audio;"),
            "1|4|hdr|wav");
  EXPECT_EQ(Query("SELECT QX_ID, length(QX_Name), QX_Time, QX_GUID FROM QX_Measure;"),
            "4|64|1234567890123|{12345678-9ABC-DEF0-0123-456789ABCDEF}");
  const std::string user = platform::Utf16ToUtf8(platform::UserName());
  EXPECT_EQ(Query("SELECT QX_ID, QX_SaveID, QX_Time, QX_Name FROM QX_SaveHistory ORDER BY QX_ID;"),
            "1|0|42|QXWin2\n2|1|43|" + (user.empty() ? std::string("NoUserName") : user));
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
}

TEST_F(DocumentTest, FileBlobsStreamIntoTheirRowsByteForByte) {
  CQXDBDocument& doc = Create();
  // Three whole chunks and a partial one, so the last, shorter chunk is also exercised; the
  // picture is exactly one chunk long.
  const std::string track = Pattern(3 * kBlobChunkSize + 1234);
  const std::string picture = Pattern(kBlobChunkSize);
  platform::File trackFile = FileOf("track.tmp", track);
  platform::File pictureFile = FileOf("picture.tmp", picture);
  platform::File emptyFile = FileOf("empty.tmp", "");
  int32_t audio = -1;
  EXPECT_EQ(doc.WriteAudio(audio, 4, Bytes("hdr"), trackFile), kDbOk);
  EXPECT_EQ(audio, 1);
  audio = -1;
  EXPECT_EQ(doc.WriteAudio(audio, 4, Bytes("hdr"), pictureFile), kDbOk);
  // audio still holds 2 from the write above, so this replaces row 2 with a new header and the
  // zero-length file.
  EXPECT_EQ(doc.WriteAudio(audio, 5, Bytes("new"), emptyFile), kDbOk);  // replaces row 2
  int32_t image = -1;
  // The picture file was already read by the audio write, yet its whole content is stored again.
  EXPECT_EQ(doc.WriteImage(image, 3, 4, u"picture", pictureFile), kDbOk);
  EXPECT_EQ(image, 1);
  // The files were read where they lie, not from their positions, which stay.
  char first[3] = {};
  // The first three bytes are still at the read position, which proves the writers did not move
  // it.
  EXPECT_EQ(trackFile.Read(first, sizeof first), 3);
  EXPECT_EQ(std::string(first, 3), track.substr(0, 3));
  Close();

  EXPECT_EQ(StoredBlob(m_path, "SELECT QX_Data FROM QX_Audio WHERE QX_ID=1;"), track);
  EXPECT_EQ(StoredBlob(m_path, "SELECT QX_Data FROM QX_Image WHERE QX_ID=1;"), picture);
  EXPECT_EQ(Query("SELECT QX_ID, QX_MeasID, CAST(QX_Header AS TEXT), typeof(QX_Data), length(QX_Data) FROM QX_Audio;"),
            "1|4|hdr|blob|" + std::to_string(track.size()) + "\n2|5|new|blob|0");
  EXPECT_EQ(Query("SELECT QX_ID, QX_Type, QX_MeasID, QX_Name FROM QX_Image;"), "1|3|4|picture");
  EXPECT_EQ(Query("PRAGMA integrity_check;"), "ok");
  // Expects the log to read back empty, so none of these writes recorded an error.
  EXPECT_EQ(testsupport::ReadFile(m_path + ".log"), "");
}

TEST_F(DocumentTest, ABlobBeyondSqlitesLimitFailsOnlyItsRow) {
  CQXDBDocument& doc = Create();
  constexpr int kLimit = 100000;
  // Lowering SQLite's length limit on the main connection makes a 100001-byte blob too big without
  // needing a large file.
  sqlite3_limit(doc.MainConnection()->Handle(), SQLITE_LIMIT_LENGTH, kLimit);
  const std::string big = Pattern(kLimit + 1);
  const std::string fits = Pattern(kLimit - 1000);
  platform::File bigFile = FileOf("big.tmp", big);
  platform::File fitsFile = FileOf("fits.tmp", fits);
  // Never opened, so reading a blob from it fails.
  platform::File unopened;

  struct Case {
    const char* what;
    std::function<int(int32_t&)> write;
  };
  const Case failing[] = {
      {"audio file", [&](int32_t& id) { return doc.WriteAudio(id, 4, Bytes("hdr"), bigFile); }},
      {"audio bytes", [&](int32_t& id) { return doc.WriteAudio(id, 4, Bytes("hdr"), Bytes(big)); }},
      {"image file", [&](int32_t& id) { return doc.WriteImage(id, 3, 4, u"big", bigFile); }},
      {"unreadable file", [&](int32_t& id) { return doc.WriteAudio(id, 4, Bytes("hdr"), unopened); }},
  };
  for (const Case& c : failing) {
    int32_t id = -1;
    EXPECT_EQ(c.write(id), kDbStatementFailed) << c.what;
    // Each failed write leaves no transaction open on the main connection.
    EXPECT_FALSE(doc.MainConnection()->InTransaction()) << c.what;  // rolled back
  }
  int32_t next = -1;
  EXPECT_EQ(doc.WriteAudio(next, 4, Bytes("hdr"), fitsFile), kDbOk);
  // The three failed audio writes took ids 1, 2 and 3, so the next audio id is 4; the failed image
  // took id 1 in its own table.
  EXPECT_EQ(next, 4);  // the failed rows used their ids
  Close();

  EXPECT_EQ(Query("SELECT QX_ID, length(QX_Data) FROM QX_Audio;"), "4|" + std::to_string(fits.size()));
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Image;"), "0");
  const std::string log = testsupport::ReadFile(m_path + ".log");
  const std::string audioInsert =
      "cmd=INSERT INTO QX_Audio (QX_ID, QX_MeasID, QX_Header, QX_Data) VALUES (:1, :2, :3, :4);, ";
  const std::string imageInsert =
      "cmd=INSERT INTO QX_Image (QX_ID, QX_Type, QX_MeasID, QX_Name, QX_Data) VALUES (:1, :2, :3, :4, :5);, ";
  const std::string tooBig = "string or blob too big (Native error code=18)";
  // Entries are searched in order, and at moves past each match, so one log line cannot satisfy
  // two expected entries; SQLite's code 18 is SQLITE_TOOBIG and code 10 is SQLITE_IOERR.
  std::size_t at = 0;
  for (const std::string& entry : {audioInsert + tooBig, audioInsert + tooBig, imageInsert + tooBig,
                                   audioInsert + "The file of a blob cannot be read. (Native error code=10)"}) {
    at = log.find(entry, at);
    ASSERT_NE(at, std::string::npos) << entry << "\n" << log;
    ++at;
  }
}

TEST_F(DocumentTest, IdsContinueAfterTheStoredRowsOfAnOpenedFile) {
  CQXDBDocument& doc = Create();
  int32_t id = 41;
  // The page write is not asserted again after the reopen; its row must already be in the file for
  // the next id to continue from it.
  ASSERT_EQ(doc.WritePage(id, 1, Bytes("a")), kDbOk);
  ASSERT_EQ(Reopen(), kDbOk);
  id = -1;
  ASSERT_EQ(m_doc->WritePage(id, 2, Bytes("b")), kDbOk);
  // The reopened document computes its counter from the stored rows, so 41 is followed by 42.
  EXPECT_EQ(id, 42);
}

TEST_F(DocumentTest, NoNewIdIsLeftAfterTheLargest) {
  CQXDBDocument& doc = Create();
  // With the largest int32_t already stored, there is no id left to hand out.
  int32_t id = 2147483647;
  ASSERT_EQ(doc.WritePage(id, 1, Bytes("last")), kDbOk);
  id = -1;
  EXPECT_EQ(doc.WritePage(id, 2, Bytes("more")), kDbStatementFailed);
  // The failed write leaves the caller's id untouched at -1, and the stored row stays as it was.
  EXPECT_EQ(id, -1);
  EXPECT_NE(
      platform::Utf16ToUtf8(doc.MainConnection()->ErrorText()).find("No id left in QX_Page. (Native error code=13)"),
      std::string::npos);
  Close();
  EXPECT_EQ(Query("SELECT QX_ID, QX_PageNumber FROM QX_Page;"), "2147483647|1");
}

TEST_F(DocumentTest, GenericStreamsReadBack) {
  CQXDBDocument& doc = Create();
  const std::string view = "<view options/>";
  ASSERT_EQ(doc.WriteGenericStream(138, Bytes(view)), kDbOk);
  // The second write to the same stream replaces the first one.
  ASSERT_EQ(doc.WriteGenericStream(138, Bytes(view + "2")), kDbOk);
  std::vector<uint8_t> read;
  ASSERT_TRUE(doc.ReadGenericStream(138, read));
  EXPECT_EQ(std::string(read.begin(), read.end()), view + "2");
  EXPECT_FALSE(doc.ReadGenericStream(139, read));
  // A stream that is not there returns false and clears the output, which still held data from the
  // read above.
  EXPECT_TRUE(read.empty());
}

TEST_F(DocumentTest, SampleTables) {
  CQXDBDocument& doc = Create();
  // Makes __M1_S1 together with its index; creating the same table again returns kDbNoTable.
  EXPECT_EQ(doc.CreateSampleTable(1, 1), kDbOk);
  EXPECT_EQ(doc.CreateSampleTable(1, 1), kDbNoTable);
  int32_t id = 0;
  // The numbers 1 and 2 name __M1_S2, which was never created.
  EXPECT_EQ(doc.InsertSampleRow(id, 0.5, 1, 2, Bytes("x")), kDbNoSampleTable);
  EXPECT_EQ(doc.InsertSampleRow(id, 0.0, 1, 1, Bytes("row1")), kDbOk);
  // The id passed in is overwritten with the new row's id, starting at 1.
  EXPECT_EQ(id, 1);
  EXPECT_EQ(doc.InsertSampleRow(id, 0.5, 1, 1, Bytes("row2")), kDbOk);
  EXPECT_EQ(id, 2);
  EXPECT_NE(doc.GetTable(kTableSample, "__M1_S1"), nullptr);
  // Table names are compared case-sensitively.
  EXPECT_EQ(doc.GetTable(kTableSample, "__m1_s1"), nullptr);
  Close();
  // Underscores are escaped because in LIKE a bare _ matches any character.
  EXPECT_EQ(Query("SELECT name FROM sqlite_master WHERE name LIKE '\\_\\_M%' ESCAPE '\\' ORDER BY rowid;"),
            "__M1_S1\n__M1_S1_Idx1");
  // Nothing committed the rows before the pool closed.
  EXPECT_EQ(Query("SELECT count(*) FROM __M1_S1;"), "0");
}

TEST_F(DocumentTest, SampleRowsSurviveFailuresAroundThem) {
  CQXDBDocument& doc = Create();
  ASSERT_EQ(doc.CreateSampleTable(2, 1), kDbOk);
  int32_t id = 0;
  ASSERT_EQ(doc.InsertSampleRow(id, 0.0, 2, 1, Bytes("a")), kDbOk);
  {
    // Another row takes the next id, so the block's next row fails on its key.
    SqlCommand taken(*doc.MainConnection(), "INSERT INTO __M2_S1 (QX_ID, QX_Time, QX_Data) VALUES (2, 9.0, X'00');");
    taken.Execute();
  }
  // The failed insert still used up id 2, so the next row gets 3.
  EXPECT_EQ(doc.InsertSampleRow(id, 0.5, 2, 1, Bytes("b")), kDbStatementFailed);
  ASSERT_EQ(doc.InsertSampleRow(id, 1.0, 2, 1, Bytes("c")), kDbOk);
  EXPECT_EQ(id, 3);
  // A writer whose statement fails rolls back only itself.
  ASSERT_EQ(doc.DropTable(*doc.MainConnection(), "QX_Page"), kDbOk);
  ASSERT_EQ(doc.InsertSampleRow(id, 1.5, 2, 1, Bytes("d")), kDbOk);
  int32_t page = -1;
  EXPECT_EQ(doc.WritePage(page, 1, Bytes("<page/>")), kDbStatementFailed);
  Close();
  EXPECT_EQ(Query("SELECT QX_ID, QX_Time, CAST(QX_Data AS TEXT) FROM __M2_S1 ORDER BY QX_ID;"),
            "1|0.0|a\n2|9.0|\n3|1.0|c\n4|1.5|d");
  const std::string log = testsupport::ReadFile(m_path + ".log");
  EXPECT_NE(log.find("UNIQUE constraint failed"), std::string::npos) << log;
  EXPECT_NE(log.find("no such table: QX_Page"), std::string::npos) << log;
}

TEST_F(DocumentTest, CodedBlobsAreRefusedNotStoredInTheClear) {
  CQXDBDocument& doc = Create();
  // Writing block 3 sets the database password, after which blobs would need a coding the platform
  // does not offer.
  ASSERT_EQ(doc.WriteProtectionBlock(3, Password("dbpass"), 0), kDbOk);
  EXPECT_EQ(Text(doc.DatabasePassword()), "dbpass");
  int32_t id = -1;
  EXPECT_EQ(doc.WriteCurve(0, id, 1, Bytes("<secret/>")), kDbStatementFailed);
  platform::File secret = FileOf("secret.tmp", "secret");
  id = -1;
  EXPECT_EQ(doc.WriteAudio(id, 1, Bytes("hdr"), secret), kDbStatementFailed);
  // The protection streams stay byte for byte.
  EXPECT_EQ(doc.WriteGenericStream(145, Bytes("1234")), kDbOk);
  Close();
  EXPECT_EQ(Query("SELECT count(*) FROM QX_RefCurve;"), "0");
  EXPECT_EQ(Query("SELECT count(*) FROM QX_Audio;"), "0");
  EXPECT_NE(testsupport::ReadFile(m_path + ".log").find(kBlobCodingUnavailable), std::string::npos);

  // Block 3 verifies, but the document needs a coding this platform lacks.
  std::remove((m_path + ".log").c_str());
  EXPECT_EQ(Reopen(), kDbProtectionFailed);
  EXPECT_NE(testsupport::ReadFile(m_path + ".log").find(kBlobCodingUnavailable), std::string::npos);
}

TEST_F(DocumentTest, ProtectionBlocksRoundTripThroughTheFile) {
  CQXDBDocument& doc = Create();
  ASSERT_EQ(doc.WriteProtectionBlock(2, Password(std::string(64, 'w')), 1234567890), kDbOk);
  // This write fails and, as the verify below shows, leaves the earlier block 2 unchanged.
  EXPECT_EQ(doc.WriteProtectionBlock(2, Password("w"), 12345678901), kDbProtectionFailed);
  EXPECT_EQ(doc.WriteProtectionBlock(1, Password(std::string(65, 'w')), 0), kDbProtectionFailed);
  // The holder starts out as "stale" to show that verification replaces its content.
  CKTHiddenPassword holder = Password("stale");
  int64_t value = 0;
  ASSERT_EQ(doc.VerifyProtectionBlock(2, holder, &value), kDbOk);
  EXPECT_EQ(Text(holder), std::string(64, 'w'));
  EXPECT_EQ(value, 1234567890);
  // There is no block 4.
  EXPECT_EQ(doc.VerifyProtectionBlock(4, holder), kDbNoTable);
  // Overwriting stream 142 with 1023 plain bytes makes block 1 fail verification.
  ASSERT_EQ(doc.WriteGenericStream(142, Bytes(std::string(1023, 'x'))), kDbOk);
  EXPECT_EQ(doc.VerifyProtectionBlock(1, holder), kDbProtectionFailed);
}

}  // namespace
