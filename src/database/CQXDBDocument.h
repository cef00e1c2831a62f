#pragma once
// One converted document: an SQLite file with the fixed tables of the new format, its
// protection blocks, its sample tables and the writers of measurements, reverberation data,
// audio, save history and samples.
//
//   CQXDBSecurityContext context{secured, &hiddenPassword};   // owned by the application
//   CQXDBDocument doc(context);
//   doc.SetJournalling(false);
//   if (doc.OpenOrCreate(path) != kDbOk) ...;                  // creates tables and blocks
//   int32_t id = -1;
//   doc.WritePage(id, 1, xml);                                 // id now holds the new row's id
//   doc.CreateSampleTable(1, 1);
//   doc.InsertSampleRow(rowId, 0.125, 1, 1, samples);
//   doc.DropTable(*doc.MainConnection(), "QX_Mask");
//   doc.Pool().Close();

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/CKTHiddenPassword.h"
#include "database/CQXDBBlobCoder.h"
#include "database/CQXDBDocumentBase.h"
#include "database/CQXDBSecurityContext.h"
#include "database/SqlCommand.h"

class CQXDBDocument : public CQXDBDocumentBase {
 public:
  explicit CQXDBDocument(const CQXDBSecurityContext& context = {});
  // Does not close the pool: the owner calls Pool().Close() first.
  ~CQXDBDocument() override;

  std::vector<uint8_t> ReadBlob(const SqlCommand& command, int field, bool decompress, bool raw) override;
  std::span<const uint8_t> WriteBlob(std::span<const uint8_t> bytes, bool compress, bool raw,
                                     std::vector<uint8_t>& storage) override;
  bool CodesBlobs(bool raw) const override;
  CQXDBTable* GetTable(int kind, std::string_view name) override;
  CQXDBUndoJournal* GetUndoJournal() override;
  int CreateTables() override;
  int OpenTables() override;
  int WriteTest() override;

  // The tables every new document holds: the fixed ones but the mask table, which the conversion
  // drops, and the journal's. A document also has the sample tables of its measurements.
  std::vector<std::string> TablesOfEveryDocument();
  // Whether an entry of a database's schema, as sqlite_master lists it (its type, its name and the
  // table it belongs to), is one that documents hold: a fixed or journal table (the mask table
  // too), a sample table, a table the journal keeps under a GUID name, an index the schema makes
  // on one of them or one SQLite makes for their keys, or one of SQLite's own tables (its
  // statistics). A view, a trigger or any other table or index is another program's.
  bool IsObjectOfDocument(std::string_view type, std::string_view name, std::string_view table);

  // On at construction; the converter switches it off.
  void SetJournalling(bool on) { m_journalling = on; }
  bool MaskTablePresent() const { return m_maskTablePresent; }

  // QX_SectionID is always 1; the third int is not used.
  int WriteRT60(int32_t& id, int32_t measurementId, int32_t unused, std::span<const uint8_t> bytes);
  int WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header, std::span<const uint8_t> bytes);
  // The same row with the file's whole content as its data, streamed into the row in chunks, so
  // that a long track costs no more memory than a short one (see WriteImage).
  int WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header, platform::File& data);
  // The same row with the source's bytes as its data, streamed into the row in chunks.
  int WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header, BlobSource& data);
  // The GUID's 16 bytes in memory order; stored as braced upper-case text. The name is kept to
  // 64 characters.
  int WriteMeasure(int32_t& id, std::u16string_view name, int64_t time, const std::array<uint8_t, 16>& guid,
                   std::span<const uint8_t> bytes);
  // An empty name stands for the user of the process ("NoUserName" when there is none). The row is
  // committed at once: 8 when that commit fails (rolled back and reported).
  int WriteSaveHistory(int32_t& id, int32_t saveNumber, int64_t time, std::u16string_view name);

  // Creates "__M<measurement>_S<block>": 0, 2 when that block already has a table, or the
  // statement's code.
  int CreateSampleTable(int measurement, int block);
  // Adds a row under the table's next id (written to id): 0, 5 without a table for the block, 1
  // when the row fails (rows already added stay). Rows are committed by the next statement of
  // any other writer, or by a commit of the main connection.
  int InsertSampleRow(int32_t& id, double time, int measurement, int block, std::span<const uint8_t> bytes);
  // Forgets the sample-table definitions (the tables stay in the file).
  void DeleteSampleTables() {
    m_sampleInsert.reset();
    m_sampleTables.clear();
  }

  // Protection blocks 1, 2 and 3 (generic streams 142, 143, 146). Writing gives 0, 7 when the
  // password or value does not fit the block, or the code of the failing statement.
  int WriteProtectionBlock(int type, const CKTHiddenPassword& holder, int64_t value);
  // 0, 2 for another type, or 7 when the block is missing or invalid. Fills the holder and, for
  // block 2 when given, the value.
  int VerifyProtectionBlock(int type, CKTHiddenPassword& holder, int64_t* value = nullptr);
  // Writes blocks 1 and 2 and marks the file protected, unless it already is (check value set).
  // Block 1 carries the application's hidden password when flag is non-zero.
  int InitProtection(int flag);

  const CKTHiddenPassword& Block1Password() const { return m_block1Password; }
  int64_t Block2Value() const { return m_block2Value; }
  const CKTHiddenPassword& DatabasePassword() const { return m_databasePassword; }

 protected:
  std::string CheckValueQuery() const override;
  void CommitPendingRows() override;

 private:
  struct SampleTable {
    std::unique_ptr<CQXDBSampleTable> table;
    std::string insertText;
  };

  // The tables that CreateTables makes, in its order.
  std::array<CQXDBTable*, 11> FixedTables();
  // The definition of a table of the schema by its name (fixed, journal or sample table); null for
  // any other name. A sample table's is made in `sample`.
  const CQXDBTable* SchemaTable(std::string_view name, std::unique_ptr<CQXDBSampleTable>& sample);
  int WriteAudioRow(int32_t& id, int32_t measurementId, std::span<const uint8_t> header, const Field& data);
  SampleTable* FindSampleTable(int measurement, int block);
  // Runs one of the protection statements with an optional number and commits; false (rolled
  // back, one entry without the statement's text) when it fails.
  bool RunProtectionStatement(const std::string& text);

  CQXDBSecurityContext m_context;
  std::unique_ptr<CQXDBBlobCoder> m_blobCoder;
  bool m_maskTablePresent = false;
  CKTHiddenPassword m_block1Password;
  CKTHiddenPassword m_block2Password;
  int64_t m_block2Value = 0;
  // Fills the blob coding; only an opened document's block 3 sets it.
  CKTHiddenPassword m_databasePassword;
  CQXDBTable m_measure;
  CQXDBTable m_rt60;
  CQXDBTable m_mask;
  CQXDBTable m_audio;
  CQXDBTable m_saveHistory;
  std::vector<SampleTable> m_sampleTables;
  // The insert of one table's rows, kept for the block's rows until they are committed, and that
  // table (set whenever the insert is).
  std::unique_ptr<SqlCommand> m_sampleInsert;
  CQXDBSampleTable* m_sampleInsertTable = nullptr;
  bool m_journalling = true;
};
