/*
 * Defines the document database: its eleven fixed tables, the sample tables made per measurement
 * and block, blob coding, and protection blocks kept as generic-stream rows. Creating a file makes
 * the fixed tables, then InitProtection writes blocks 1 and 2 and runs the setup statement that
 * sets the check value. Opening a file recalculates the tables' ID generators and verifies blocks
 * 1, 3 and 2, then recovers the undo journal. Sample rows reuse one prepared insert per block and
 * stay pending until CommitPendingRows. SchemaTable and IsObjectOfDocument decide which schema
 * objects belong to a document.
 */
#include "database/CQXDBDocument.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "database/CQXDBStatement.h"
#include "database/Checksums.h"
#include "database/ProtectionBlock.h"
#include "database/ProtectionSettings.h"
#include "database/SqlCommand.h"
#include "system/Guid.h"

namespace {

// Only the first 768 bytes of block 1 feed the CRC, which is recorded when the block is written
// and compared when it is verified.
constexpr std::size_t kBlock1CheckedBytes = 768;

// Maps a protection block type to the generic-stream number its row is kept under. Any other type
// gives -1, which the writer turns into kDbProtectionFailed and the verifier into kDbNoTable.
int32_t ProtectionStream(int type) {
  switch (type) {
    case 1: return 142;
    case 2: return 143;
    case 3: return 146;
    default: return -1;
  }
}

}  // namespace

CQXDBDocument::CQXDBDocument(const CQXDBSecurityContext& context)
    : m_context(context),
      m_blobCoder(MakePlatformBlobCoder()),
      m_measure(this, kTableMeasure, "QX_Measure"),
      m_rt60(this, kTableRT60, "QX_RT60"),
      m_mask(this, kTableMask, "QX_Mask"),
      m_audio(this, kTableAudio, "QX_Audio"),
      m_saveHistory(this, kTableSaveHistory, "QX_SaveHistory") {
  SqlConnectOptions options;
  // OpenDatabase drops fast writes when the file already holds data, so they apply only to a file
  // the open creates.
  options.fastWrites = true;
  SetConnectOptions(options);
}

CQXDBDocument::~CQXDBDocument() = default;

void CQXDBDocument::CommitPendingRows() {
  // The prepared sample insert is dropped before the pending rows are committed; the next sample
  // row prepares it again.
  m_sampleInsert.reset();
  CQXDBDocumentBase::CommitPendingRows();
}

std::string CQXDBDocument::CheckValueQuery() const { return CurrentProtectionSettings().checkValueQuery; }

// Blob coding: stored as given unless the document carries a database password, whose coding
// this platform cannot do. Such blobs are refused, never read or written in the clear.
bool CQXDBDocument::CodesBlobs(bool raw) const { return !raw && !m_databasePassword.IsEmpty(); }

// For a raw field, or without a database password, the stored bytes are copied out unchanged. With
// a password, a decoder that fails raises SqlException, so coded bytes are never returned as if
// plain.
std::vector<uint8_t> CQXDBDocument::ReadBlob(const SqlCommand& command, int field, bool decompress, bool raw) {
  const auto stored = command.Field(field).AsBytesView();
  if (!CodesBlobs(raw)) return {stored.begin(), stored.end()};
  std::vector<uint8_t> decoded;
  if (!m_blobCoder->Decode(stored, decompress, decoded)) {
    throw SqlException(SQLITE_ERROR, kBlobCodingUnavailable);
  }
  return decoded;
}

// The span returned points either into the caller's bytes or into storage, so both must outlive
// the statement.
std::span<const uint8_t> CQXDBDocument::WriteBlob(std::span<const uint8_t> bytes, bool compress, bool raw,
                                                  std::vector<uint8_t>& storage) {
  if (!CodesBlobs(raw)) return bytes;
  if (!m_blobCoder->Encode(bytes, compress, storage)) {
    throw SqlException(SQLITE_ERROR, kBlobCodingUnavailable);
  }
  return storage;
}

CQXDBTable* CQXDBDocument::GetTable(int kind, std::string_view name) {
  switch (kind) {
    case kTableMeasure: return &m_measure;
    case kTableMask: return &m_mask;
    case kTableAudio: return &m_audio;
    case kTableWeight: return &m_weight;
    case kTableRefCurve: return &m_refCurve;
    case kTableImage: return &m_image;
    case kTableGenericStream: return &m_genericStream;
    case kTableDrawObj: return &m_drawObj;
    case kTableRT60: return &m_rt60;
    case kTablePage: return &m_page;
    case kTableSaveHistory: return &m_saveHistory;
    case kTableSample:
      // Sample tables are matched by name among those this document made, for example "__M3_S1".
      for (SampleTable& entry : m_sampleTables)
        if (entry.table->Name() == name) return entry.table.get();
      return nullptr;
    case kTableCommand:
    // Both journal kinds are answered by the journal's own tables.
    case kTableTransact: return Journal().GetTable(kind, name);
    default: return nullptr;
  }
}

CQXDBUndoJournal* CQXDBDocument::GetUndoJournal() { return m_journalling ? &Journal() : nullptr; }

int CQXDBDocument::WriteTest() {
  // The write test stores four zero bytes as generic stream 145. A file that cannot take a write
  // fails here, before OpenTables runs.
  const uint8_t zeros[4] = {};
  return WriteGenericStream(145, zeros);
}

std::array<CQXDBTable*, 11> CQXDBDocument::FixedTables() {
  // CreateTables makes the tables in this order.
  return {&m_measure, &m_rt60,          &m_mask, &m_audio,   &m_weight,     &m_refCurve,
          &m_image,   &m_genericStream, &m_page, &m_drawObj, &m_saveHistory};
}

std::vector<std::string> CQXDBDocument::TablesOfEveryDocument() {
  std::vector<std::string> names;
  // The mask table is left out because OpenTables treats it as optional and checks TableExists
  // before using it.
  for (const CQXDBTable* table : FixedTables())
    if (table != &m_mask) names.push_back(table->Name());
  for (std::string& name : Journal().TableNames()) names.push_back(std::move(name));
  return names;
}

// Looks a table up by name: fixed tables first, then the journal's two kinds, then a sample-table
// name parsed into its numbers. A parsed sample table is made into the caller's pointer, which
// owns it, and a later parse replaces it.
const CQXDBTable* CQXDBDocument::SchemaTable(std::string_view name, std::unique_ptr<CQXDBSampleTable>& sample) {
  for (const CQXDBTable* table : FixedTables())
    if (table->Name() == name) return table;
  for (const int kind : {kTableCommand, kTableTransact})
    if (const CQXDBTable* table = Journal().GetTable(kind, name)) return table;
  // "__M<measurement>_S<block>", as MakeName writes it.
  constexpr std::string_view kMeasurement = "__M";
  constexpr std::string_view kBlock = "_S";
  const size_t block = name.find(kBlock, kMeasurement.size());
  if (!name.starts_with(kMeasurement) || block == std::string_view::npos) return nullptr;
  int measurementNumber = 0;
  int blockNumber = 0;
  const char* end = name.data() + name.size();
  const auto measurementRead =
      std::from_chars(name.data() + kMeasurement.size(), name.data() + block, measurementNumber);
  const auto blockRead = std::from_chars(name.data() + block + kBlock.size(), end, blockNumber);
  // The name must read back exactly. In "__M3x_S1" the measurement number stops at "x" before the
  // block marker, so the name is refused, and MakeName of the parsed numbers must also equal the
  // name.
  if (measurementRead.ec != std::errc() || measurementRead.ptr != name.data() + block || blockRead.ec != std::errc() ||
      blockRead.ptr != end || CQXDBSampleTable::MakeName(measurementNumber, blockNumber) != name)
    return nullptr;
  sample = std::make_unique<CQXDBSampleTable>(this, measurementNumber, blockNumber);
  return sample.get();
}

// Judges a schema object by its type, name and table. A table belongs when SchemaTable knows it,
// its name has the GUID table form, or SQLite reserved the name. An index belongs only when its
// table belongs and the index is either SQLite's automatic one or one the indexed table declares.
bool CQXDBDocument::IsObjectOfDocument(std::string_view type, std::string_view name, std::string_view table) {
  std::unique_ptr<CQXDBSampleTable> sample;
  const auto isTableOfDocument = [&](std::string_view tableName) {
    return SchemaTable(tableName, sample) != nullptr || CQXDBStatement::IsGuidTableName(tableName);
  };
  // Names beginning so are SQLite's: no statement can make a table of such a name.
  if (type == "table") return name.starts_with("sqlite_") || isTableOfDocument(name);
  if (type != "index" || !isTableOfDocument(table)) return false;
  const std::string automatic = "sqlite_autoindex_" + std::string(table) + "_";
  // An automatic index name is the prefix followed by digits only, for example
  // "sqlite_autoindex_QX_Page_1"; the prefix alone is refused.
  if (name.starts_with(automatic) && name.size() > automatic.size() &&
      name.find_first_not_of("0123456789", automatic.size()) == std::string_view::npos)
    return true;
  // An index keeps its name when the journal renames its table.
  const size_t suffix = name.rfind("_Idx");
  if (suffix == std::string_view::npos) return false;
  const CQXDBTable* indexed = SchemaTable(name.substr(0, suffix), sample);
  if (indexed == nullptr) return false;
  const std::vector<std::string> indexes = indexed->IndexNames();
  return std::find(indexes.begin(), indexes.end(), name) != indexes.end();
}

int CQXDBDocument::CreateTables() {
  m_sampleInsert.reset();  // made on an earlier connection
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  int result = kDbOk;
  for (CQXDBTable* table : FixedTables()) {
    // The first table that fails stops the loop, and the tables after it are not made.
    result = table->Create(*main);
    if (result != kDbOk) break;
  }
  int commitResult = kDbOk;
  try {
    Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, "", true, true);
    commitResult = kDbCommitFailed;
  }
  // The blocks and the journal tables are written even when a table failed.
  const int protection = InitProtection(m_context.secured);
  Journal().RecoverUndo(*main);
  try {
    Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, "", true, true);
    commitResult = kDbCommitFailed;
  }
  // A table failure is reported before a protection failure, and both before a failed commit.
  if (result != kDbOk) return result;
  if (protection != kDbOk) return protection;
  return commitResult;
}

int CQXDBDocument::OpenTables() {
  m_sampleInsert.reset();  // made on an earlier connection
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  // With flag 0, a file whose check value is still 0 gets its blocks written with an empty
  // password; any other check value skips this step.
  const int protection = InitProtection(0);
  if (protection != kDbOk) return protection;
  m_maskTablePresent = TableExists(m_mask.Name()) != 0;

  // A generator left behind would make the writers overwrite stored rows.
  if (const int r = m_measure.RecalculateIDGenerator(); r != kDbOk) return r;
  // A missing mask table is not an error, so its generator's result is not checked.
  if (m_maskTablePresent) m_mask.RecalculateIDGenerator();
  for (CQXDBTable* table :
       {&m_rt60, &m_audio, &m_weight, &m_refCurve, &m_image, &m_genericStream, &m_page, &m_drawObj, &m_saveHistory}) {
    if (const int r = table->RecalculateIDGenerator(); r != kDbOk) return r;
  }

  // The blocks are verified in the order 1, 3, 2. Each check clears its password holder first, so
  // a failure leaves no password behind.
  if (const int r = VerifyProtectionBlock(1, m_block1Password); r != kDbOk) return r;
  if (const int r = VerifyProtectionBlock(3, m_databasePassword); r != kDbOk) return r;
  if (const int r = VerifyProtectionBlock(2, m_block2Password, &m_block2Value); r != kDbOk) return r;
  // A password means the blobs are coded, so without a coder the open is refused rather than
  // reading coded bytes as plain.
  if (!m_databasePassword.IsEmpty() && !m_blobCoder->Available()) {
    AppendErrorLine(main->ErrorText(), SqlException(SQLITE_ERROR, kBlobCodingUnavailable), "");
    return kDbProtectionFailed;
  }

  Journal().RecoverUndo(*main);
  try {
    Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, "", true, true);
    return kDbCommitFailed;
  }
  return kDbOk;
}

int CQXDBDocument::WriteRT60(int32_t& id, int32_t measurementId, int32_t /*unused*/, std::span<const uint8_t> bytes) {
  // RT60 rows are always written with section 1.
  const int32_t section = 1;
  const bool exists = PrepareRow(m_rt60, id);
  return RunUpsert(m_rt60, id, exists,
                   {{&measurementId, sizeof measurementId}, {&section, sizeof section}, {bytes.data(), bytes.size()}},
                   id, measurementId, section);
}

int CQXDBDocument::WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header,
                              std::span<const uint8_t> bytes) {
  return WriteAudioRow(id, measurementId, header, {bytes.data(), bytes.size()});
}

int CQXDBDocument::WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header,
                              platform::File& data) {
  FileBlobSource source(data);
  return WriteAudio(id, measurementId, header, source);
}

int CQXDBDocument::WriteAudio(int32_t& id, int32_t measurementId, std::span<const uint8_t> header, BlobSource& data) {
  // The field carries no bytes, only the source, so the blob is read from that source instead of
  // from memory.
  return WriteAudioRow(id, measurementId, header, {nullptr, 0, &data});
}

int CQXDBDocument::WriteAudioRow(int32_t& id, int32_t measurementId, std::span<const uint8_t> header,
                                 const Field& data) {
  const bool exists = PrepareRow(m_audio, id);
  return RunUpsert(m_audio, id, exists, {{&measurementId, sizeof measurementId}, {header.data(), header.size()}, data},
                   id, measurementId, 0);
}

int CQXDBDocument::WriteMeasure(int32_t& id, std::u16string_view name, int64_t time,
                                const std::array<uint8_t, 16>& guid, std::span<const uint8_t> bytes) {
  // The GUID is stored as its UTF-16 text, two bytes per character, like the name.
  const std::u16string guidText = platform::GuidToText(platform::Guid{guid});
  const bool exists = PrepareRow(m_measure, id);
  return RunUpsert(m_measure, id, exists,
                   {{name.data(), name.size() * sizeof(char16_t)},
                    {&time, sizeof time},
                    {guidText.data(), guidText.size() * sizeof(char16_t)},
                    {bytes.data(), bytes.size()}},
                   id, id, 0);
}

int CQXDBDocument::WriteSaveHistory(int32_t& id, int32_t saveNumber, int64_t time, std::u16string_view name) {
  // An empty name records the process's user name instead.
  const std::u16string user = name.empty() ? ProcessUserName() : std::u16string(name);
  const bool exists = PrepareRow(m_saveHistory, id);
  int result = RunUpsert(
      m_saveHistory, id, exists,
      {{&saveNumber, sizeof saveNumber}, {&time, sizeof time}, {user.data(), user.size() * sizeof(char16_t)}}, 0, 0, 0);
  CQXDBConnection* main = MainConnection();
  // The save-history row ends its own transaction, and the write's result decides whether it is
  // committed or rolled back.
  return main != nullptr ? main->CommitOrRollBack(result) : result;
}

CQXDBDocument::SampleTable* CQXDBDocument::FindSampleTable(int measurement, int block) {
  for (SampleTable& entry : m_sampleTables) {
    if (entry.table->Measurement() == measurement && entry.table->Block() == block) return &entry;
  }
  return nullptr;
}

int CQXDBDocument::CreateSampleTable(int measurement, int block) {
  // A table already made for this measurement and block gives kDbNoTable, the "table twice" case
  // of that code.
  if (FindSampleTable(measurement, block) != nullptr) return kDbNoTable;
  SampleTable entry;
  entry.table = std::make_unique<CQXDBSampleTable>(this, measurement, block);
  std::string names;
  std::string placeholders;
  // The insert text is built once per table, for columns 0, 1 and 2.
  entry.table->BuildInsertLists({0, 1, 2}, names, placeholders);
  entry.insertText = "INSERT INTO " + entry.table->Name() + " (" + names + ") VALUES (" + placeholders + ");";
  const std::string name = entry.table->Name();
  m_sampleTables.push_back(std::move(entry));
  // The table lives on the heap, so this reference stays valid when later entries grow the vector.
  CQXDBSampleTable& table = *m_sampleTables.back().table;

  // Rows of the previous block go to disk with this statement, not with a later writer's.
  CommitPendingRows();
  CQXDBStatement statement(this);
  statement.SetOperation(CQXDBStatement::kCreate);
  statement.SetTable(kTableSample, name);
  statement.SetKeys(0, measurement, block, 0);
  const int result = ExecuteStatement(*this, statement);
  // The table keeps the name the statement gives it, as its second name.
  table.SetSecondName(statement.NewName());
  return result;
}

int CQXDBDocument::InsertSampleRow(int32_t& id, double time, int measurement, int block,
                                   std::span<const uint8_t> bytes) {
  // Rows come block after block: the insert prepared for the block's first row serves the rest.
  CQXDBSampleTable* table = m_sampleInsertTable;
  const std::string* text = nullptr;
  // A new insert is prepared only when none is held or the row's measurement or block differs from
  // the one it was made for.
  if (m_sampleInsert == nullptr || table->Measurement() != measurement || table->Block() != block) {
    SampleTable* entry = FindSampleTable(measurement, block);
    if (entry == nullptr) return kDbNoSampleTable;
    m_sampleInsert.reset();
    table = entry->table.get();
    text = &entry->insertText;
  }
  // For example, a generator at 41 gives id 42 and is left at 42, even when the insert then fails.
  id = table->IdGenerator() + 1;
  table->SetIdGenerator(id);
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return kDbNoConnection;
  try {
    if (m_sampleInsert == nullptr) {
      m_sampleInsert = std::make_unique<SqlCommand>(*main, *text);
      m_sampleInsertTable = table;
    }
    m_sampleInsert->BindInt32(id);
    m_sampleInsert->BindDouble(time);
    std::vector<uint8_t> storage;
    // Sample blobs are never compressed. The storage lives until Execute has run, as WriteBlob
    // requires.
    m_sampleInsert->BindBlob(WriteBlob(bytes, false, false, storage));
    m_sampleInsert->Execute();
  } catch (const SqlException& error) {
    // SQLite has undone this row alone; the block's earlier rows stay in the transaction.
    main->ReportError(error, text != nullptr ? *text : m_sampleInsert->Text(), false, true);
    // The block's earlier rows are still uncommitted, so they stay marked pending after a failure
    // too.
    SetRowsPending();
    return kDbStatementFailed;
  }
  SetRowsPending();
  return kDbOk;
}

bool CQXDBDocument::RunProtectionStatement(const std::string& text) {
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return false;
  try {
    {
      SqlCommand command(*main, text);
      command.Execute();
    }
    main->Commit();
  } catch (const SqlException& error) {
    // The entry leaves out the statement's text.
    main->ReportError(error, "", true, true);
    return false;
  }
  return true;
}

int CQXDBDocument::WriteProtectionBlock(int type, const CKTHiddenPassword& holder, int64_t value) {
  const int32_t stream = ProtectionStream(type);
  if (stream < 0) return kDbProtectionFailed;
  std::vector<uint8_t> stored;
  if (const int r = EncodeProtectionBlock(type, holder, value, stored); r != kDbOk) return r;
  if (const int r = WriteGenericStream(stream, stored); r != kDbOk) return r;
  // The password is kept only after its block has been stored, and any type other than 1 or 2 is
  // taken as the database password.
  switch (type) {
    case 1: m_block1Password = holder; break;
    case 2: m_block2Password = holder; break;
    default: m_databasePassword = holder; break;
  }
  if (type == 1) {
    // The CRC of block 1 is recorded through the settings' statement, and VerifyProtectionBlock
    // compares it later.
    const uint16_t crc = Crc16Xmodem(stored.data(), kBlock1CheckedBytes);
    if (!RunProtectionStatement(WithNumber(CurrentProtectionSettings().block1RecordStatement, crc)))
      return kDbStatementFailed;
  }
  return kDbOk;
}

int CQXDBDocument::VerifyProtectionBlock(int type, CKTHiddenPassword& holder, int64_t* value) {
  holder.Clear();
  if (value != nullptr) *value = 0;
  const int32_t stream = ProtectionStream(type);
  if (stream < 0) return kDbNoTable;
  const ProtectionSettings& settings = CurrentProtectionSettings();

  std::vector<uint8_t> stored;
  switch (ReadGenericStreamRow(stream, stored)) {
    case ReadOutcome::kFailed: return kDbProtectionFailed;
    case ReadOutcome::kMissing: {
      // A missing block is accepted only when the check value is what a file without it has: the
      // settings' constant for block 3 and 0 for blocks 1 and 2.
      const int32_t expected = type == 3 ? settings.checkConstant : 0;
      return CheckValue() == expected ? kDbOk : kDbProtectionFailed;
    }
    case ReadOutcome::kFound: break;
  }
  // A stored block of any other length is refused before it is decoded.
  if (stored.size() != kProtectionBlockSize) return kDbProtectionFailed;

  if (type == 1) {
    const uint16_t crc = Crc16Xmodem(stored.data(), kBlock1CheckedBytes);
    CQXDBConnection* main = MainConnection();
    try {
      SqlCommand query(*main, settings.block1CheckQuery);
      query.Execute();
      // A recorded CRC that differs refuses the file, while a query that returns no row lets the
      // check go on.
      if (query.FetchNext() && query.Field(1).AsInt32() != crc) return kDbProtectionFailed;
    } catch (const SqlException& error) {
      main->ReportError(error, "", true, false);  // only rolled back; the check goes on
    }
  }
  return DecodeProtectionBlock(type, stored, holder, value);
}

int CQXDBDocument::InitProtection(int flag) {
  // A nonzero check value means the file is already set up, so nothing is written again.
  if (CheckValue() != 0) return kDbOk;
  const ProtectionSettings& settings = CurrentProtectionSettings();
  const CKTHiddenPassword empty;
  const CKTHiddenPassword& password =
      flag != 0 && m_context.hiddenPassword != nullptr ? *m_context.hiddenPassword : empty;
  // The blocks go first: a file marked protected without them could never be opened again.
  if (const int r = WriteProtectionBlock(1, password, 0); r != kDbOk) return r;
  if (const int r = WriteProtectionBlock(2, empty, 0); r != kDbOk) return r;
  if (!RunProtectionStatement(WithNumber(settings.setupStatement, settings.checkConstant))) return kDbStatementFailed;
  // The check value is set in memory only after the setup statement has run.
  SetCheckValue(settings.checkConstant);
  return kDbOk;
}
