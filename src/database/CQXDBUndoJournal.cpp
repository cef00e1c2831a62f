#include "database/CQXDBUndoJournal.h"

#include "database/CQXDBDatabase.h"
#include "database/SqlCommand.h"

CQXDBUndoJournal::CQXDBUndoJournal(CQXDBDatabase* database)
    : m_database(database),
      m_undoTransact(database, kTableTransact, "QX_UndoTransact"),
      m_undoCommand(database, kTableCommand, "QX_UndoCommand"),
      m_redoTransact(database, kTableTransact, "QX_RedoTransact"),
      m_redoCommand(database, kTableCommand, "QX_RedoCommand") {}

std::vector<std::string> CQXDBUndoJournal::TableNames() const {
  return {m_undoCommand.Name(), m_undoTransact.Name(), m_redoCommand.Name(), m_redoTransact.Name()};
}

int CQXDBUndoJournal::RecoverUndo(CQXDBConnection& connection) {
  const std::u16string undoName = ReadLastTransaction(true, m_lastUndoTransaction);
  const std::u16string redoName = ReadLastTransaction(false, m_lastRedoTransaction);
  if (!undoName.empty() || !redoName.empty()) return kDbOk;
  // Tables that exist already refuse to be created again, silently.
  m_undoCommand.Create(connection);
  m_undoTransact.Create(connection);
  m_redoCommand.Create(connection);
  m_redoTransact.Create(connection);
  return kDbOk;
}

std::u16string CQXDBUndoJournal::ReadLastTransaction(bool undo, int32_t& id) {
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return {};
  const CQXDBTable& table = undo ? m_undoTransact : m_redoTransact;
  const std::string text = "SELECT QX_ID, QX_Name FROM " + table.Name() + " ORDER BY QX_ID DESC LIMIT 1;";
  std::u16string name;
  try {
    {
      SqlCommand command(*main, text);
      command.Execute();
      if (command.FetchNext()) {
        id = command.Field(1).AsInt32();
        name = command.Field(2).AsText16();
      }
    }
    m_database->Commit();
  } catch (const SqlException&) {
    try {
      main->Rollback();
    } catch (const SqlException&) {
      // Journal reads never log.
    }
    return {};
  }
  return name;
}

void CQXDBUndoJournal::WriteCommand(bool undo, int32_t transactionId, std::span<const uint8_t> record) {
  CQXDBConnection* main = m_database->MainConnection();
  if (main == nullptr) return;
  const CQXDBTable& table = undo ? m_undoCommand : m_redoCommand;
  std::string names;
  std::string placeholders;
  table.BuildInsertLists({0, 1, 2}, names, placeholders);
  const int32_t number = m_nextCommand++;
  try {
    SqlCommand command(*main, "INSERT INTO " + table.Name() + " (" + names + ") VALUES (" + placeholders + ");");
    command.BindInt32(number);
    command.BindInt32(transactionId);
    command.BindBlob(record);
    command.Execute();
  } catch (const SqlException&) {
    // Journal writes never log; the command is simply not stored.
  }
}

CQXDBTable* CQXDBUndoJournal::GetTable(int kind, std::string_view name) {
  if (kind == kTableCommand) {
    if (name == m_undoCommand.Name()) return &m_undoCommand;
    if (name == m_redoCommand.Name()) return &m_redoCommand;
    return nullptr;
  }
  if (name == m_undoTransact.Name()) return &m_undoTransact;
  if (name == m_redoTransact.Name()) return &m_redoTransact;
  return nullptr;
}
