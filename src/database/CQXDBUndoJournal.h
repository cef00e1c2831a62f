#pragma once
// The undo journal every database owns: undo and redo transaction tables and command tables.
// Commands are the binary records of the inverse statements (CQXDBStatement::Serialize). Journal
// reads and writes never log.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/CQXDBTable.h"

class CQXDBConnection;

class CQXDBUndoJournal {
 public:
  explicit CQXDBUndoJournal(CQXDBDatabase* database);

  // Reads the last undo and redo transactions; when neither exists, creates QX_UndoCommand,
  // QX_UndoTransact, QX_RedoCommand and QX_RedoTransact on the connection (nothing committed;
  // existing tables are left alone). Always 0.
  int RecoverUndo(CQXDBConnection& connection);
  // Id (out) and name of the last undo (or redo) transaction; an empty name when there is none.
  std::u16string ReadLastTransaction(bool undo, int32_t& id);
  // Stores a command record under the next command number; errors are swallowed, no commit.
  void WriteCommand(bool undo, int32_t transactionId, std::span<const uint8_t> record);
  // Kind 128: the command table of that name; any other kind: the transaction table of that
  // name; null when nothing matches.
  CQXDBTable* GetTable(int kind, std::string_view name);

  // The names of its four tables.
  std::vector<std::string> TableNames() const;

  int32_t LastUndoTransaction() const { return m_lastUndoTransaction; }
  int32_t LastRedoTransaction() const { return m_lastRedoTransaction; }

 private:
  CQXDBDatabase* m_database;
  int32_t m_lastUndoTransaction = 0;
  int32_t m_nextCommand = 0;
  CQXDBTable m_undoTransact;
  CQXDBTable m_undoCommand;
  int32_t m_lastRedoTransaction = 0;
  CQXDBTable m_redoTransact;
  CQXDBTable m_redoCommand;
};
