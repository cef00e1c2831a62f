#include "database/CQXDBDocumentBase.h"

#include <sqlite3.h>

#include <limits>

#include "database/CQXDBStatement.h"
#include "database/SqlCommand.h"

CQXDBDocumentBase::CQXDBDocumentBase()
    : m_weight(this, kTableWeight, "QX_Weight"),
      m_refCurve(this, kTableRefCurve, "QX_RefCurve"),
      m_image(this, kTableImage, "QX_Image"),
      m_genericStream(this, kTableGenericStream, "QX_GenericStream"),
      m_drawObj(this, kTableDrawObj, "QX_DrawObj"),
      m_page(this, kTablePage, "QX_Page") {}

void CQXDBDocumentBase::CommitPendingRows() {
  if (!m_rowsPending) return;
  m_rowsPending = false;
  if (CQXDBConnection* main = MainConnection()) main->CommitOrRollBack(kDbOk);
}

bool CQXDBDocumentBase::PrepareRow(CQXDBTable& table, int32_t& id, bool useGenerator) {
  CommitPendingRows();
  if (useGenerator) {
    // With the largest id handed out no new one is left: the id stays negative and RunUpsert
    // refuses the row.
    if (id < 0 && table.IdGenerator() < std::numeric_limits<int32_t>::max()) {
      id = table.IdGenerator() + 1;
    }
    if (id > table.IdGenerator()) table.SetIdGenerator(id);
  }
  return id >= 0 && table.RowExists(id);
}

int CQXDBDocumentBase::RunUpsert(CQXDBTable& table, const int32_t& id, bool exists,
                                 std::initializer_list<Field> columns, int32_t key1, int32_t key2, int32_t key3) {
  if (id < 0) {
    if (CQXDBConnection* main = MainConnection()) {
      main->ReportError(SqlException::ContentRefusal(SQLITE_FULL, "No id left in " + table.Name() + "."), {}, false,
                        true);
    }
    return kDbStatementFailed;
  }
  CQXDBStatement statement(this);
  statement.SetOperation(exists ? CQXDBStatement::kUpdate : CQXDBStatement::kInsert);
  statement.SetTable(table.Kind(), table.Name());
  statement.AddValue(0, &id, sizeof id);
  int column = 1;
  for (const Field& field : columns) {
    if (field.source != nullptr) {
      statement.AddSourceValue(column++, *field.source);
    } else {
      statement.AddValue(column++, field.data, field.size);
    }
  }
  if (exists) statement.AddWhereId(&id);
  statement.SetKeys(key1, key2, key3, 0);
  return ExecuteStatement(*this, statement);
}

int CQXDBDocumentBase::WriteGenericStream(int32_t number, std::span<const uint8_t> bytes) {
  const bool exists = PrepareRow(m_genericStream, number, false);
  return RunUpsert(m_genericStream, number, exists, {{bytes.data(), bytes.size()}}, number, 0, 0);
}

int CQXDBDocumentBase::WriteCurve(int flag, int32_t& id, int64_t time, std::span<const uint8_t> bytes) {
  CQXDBTable& table = flag == 0 ? m_refCurve : m_weight;
  const bool exists = PrepareRow(table, id);
  return RunUpsert(table, id, exists, {{&time, sizeof time}, {bytes.data(), bytes.size()}}, id, 0, 0);
}

int CQXDBDocumentBase::WriteImage(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name,
                                  std::span<const uint8_t> bytes) {
  return WriteImageRow(id, type, measurementId, name, {bytes.data(), bytes.size()});
}

int CQXDBDocumentBase::WriteImage(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name,
                                  platform::File& data) {
  FileBlobSource source(data);
  return WriteImageRow(id, type, measurementId, name, {nullptr, 0, &source});
}

int CQXDBDocumentBase::WriteImageRow(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name,
                                     const Field& data) {
  const bool exists = PrepareRow(m_image, id);
  return RunUpsert(m_image, id, exists,
                   {{&type, sizeof type},
                    {&measurementId, sizeof measurementId},
                    {name.data(), name.size() * sizeof(char16_t)},
                    data},
                   id, measurementId, 0);
}

int CQXDBDocumentBase::WritePage(int32_t& id, int32_t pageNumber, std::span<const uint8_t> bytes) {
  const bool exists = PrepareRow(m_page, id);
  return RunUpsert(m_page, id, exists, {{&pageNumber, sizeof pageNumber}, {bytes.data(), bytes.size()}}, id,
                   pageNumber - 1, 0);
}

int CQXDBDocumentBase::WriteDrawObj(int32_t& id, int32_t pageId, int32_t type, std::span<const uint8_t> bytes) {
  const bool exists = PrepareRow(m_drawObj, id);
  return RunUpsert(m_drawObj, id, exists,
                   {{&pageId, sizeof pageId}, {&type, sizeof type}, {bytes.data(), bytes.size()}}, id, pageId, type);
}

CQXDBDocumentBase::ReadOutcome CQXDBDocumentBase::ReadGenericStreamRow(int32_t number, std::vector<uint8_t>& bytes) {
  bytes.clear();
  CQXDBConnection* main = MainConnection();
  if (main == nullptr) return ReadOutcome::kFailed;
  const std::string text = "SELECT QX_Data FROM QX_GenericStream WHERE QX_ID=:1;";
  ReadOutcome outcome = ReadOutcome::kMissing;
  try {
    {
      SqlCommand command(*main, text);
      command.BindInt32(number);
      command.Execute();
      if (command.FetchNext()) {
        const bool raw = IsStoredAsGiven(number);
        bytes = ReadBlob(command, 1, !raw, raw);
        outcome = ReadOutcome::kFound;
      }
    }
    Commit();
  } catch (const SqlException& error) {
    main->ReportError(error, text, true, true);
    bytes.clear();
    return ReadOutcome::kFailed;
  }
  return outcome;
}

bool CQXDBDocumentBase::ReadGenericStream(int32_t number, std::vector<uint8_t>& bytes) {
  return ReadGenericStreamRow(number, bytes) == ReadOutcome::kFound;
}
