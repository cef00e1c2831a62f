#pragma once
// What SQLite leaves beside a database, made by SQLite itself: a writer in write-ahead mode that
// ended without writing its log back, a writer that died inside a transaction (a hot journal),
// and a connection that stays open.

#include <sys/types.h>

#include <string>
#include <utility>

namespace testsupport {

// A process runs the statements on the database in write-ahead mode, each committed, and ends
// without closing it: "-wal" holds them and "-shm" stays.
void LeaveWriteAheadFrames(const std::string& path, const std::string& statements);
// A process begins a transaction, runs the statements with so small a cache that changed pages
// reach the file, and ends inside it: "-journal" is hot and the file half-changed.
void LeaveHotJournal(const std::string& path, const std::string& statements);
// Statements that change many pages: a table "spill" of large rows.
extern const char* const kManyPages;

// A connection of a process of its own (the database made when missing), open until destroyed:
// another program's, whose locks no file this process opens or closes can touch.
class HeldDatabase {
 public:
  explicit HeldDatabase(const std::string& path);
  ~HeldDatabase();
  HeldDatabase(const HeldDatabase&) = delete;
  HeldDatabase& operator=(const HeldDatabase&) = delete;

  // SQLite's result code of the statements.
  int Run(const std::string& statements);
  // The first column of the first row of a query, as text; empty when there is none.
  std::string Value(const std::string& query);

 private:
  // Sends a request of that kind and returns the answer's code and text.
  std::pair<int, std::string> Ask(char kind, const std::string& text);

  pid_t m_child = -1;
  int m_requests = -1;
  int m_answers = -1;
};

}  // namespace testsupport
