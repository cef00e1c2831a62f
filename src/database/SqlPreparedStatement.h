#pragma once
// Inside of the SQL client kit: a prepared statement owned by its connection.

#include <sqlite3.h>

#include <string>
#include <vector>

struct SqlPreparedStatement {
  sqlite3_stmt* stmt = nullptr;
  std::vector<int> parameterIndexes;  // SQLite's index of ":1", ":2", ... in number order
  std::string text;
};
