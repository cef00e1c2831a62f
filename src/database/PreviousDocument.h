#pragma once
// The SQLite database that a new document is about to replace. SQLite keeps a database's
// unfinished or not yet written-back changes in files beside it (its name with "-journal", "-wal"
// and "-shm"), and the next connection to whatever then stands at the name would apply them to
// it. So, right before the replacement, SQLite first recovers the previous database (a hot
// journal rolled back, the write-ahead log written back into the file and removed), and the
// database is then held exclusively until Release: no other connection is inside it while it is
// replaced, and nothing of it is left in the files beside it.

#include <string>
#include <vector>

struct sqlite3;

class PreviousDocument {
 public:
  enum class Result {
    Held,        // recovered and held exclusively
    InUse,       // another connection reads or writes it, or has it open in write-ahead mode
    NoDatabase,  // no SQLite database, or one that cannot be opened or recovered: replaced as it is
  };

  PreviousDocument() = default;
  ~PreviousDocument();
  PreviousDocument(const PreviousDocument&) = delete;
  PreviousDocument& operator=(const PreviousDocument&) = delete;

  // The regular file at the path (a link is not followed). Waits for no lock.
  Result Hold(const std::string& native);
  // Lets the database go; nothing in it is changed.
  void Release();

  // What SQLite keeps beside a database: its name with each of these appended.
  static std::vector<std::string> FilesBeside();

 private:
  sqlite3* m_db = nullptr;
};
