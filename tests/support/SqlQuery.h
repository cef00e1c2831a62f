#pragma once
// Reading what a test wrote into an SQLite file.

#include <string>
#include <vector>

namespace testsupport {

using Rows = std::vector<std::vector<std::string>>;

// The rows of a query on an SQLite file, every column as text (blobs as their bytes); empty when
// the query cannot run.
Rows Query(const std::string& path, const std::string& sql);

// What the sqlite3 program prints (output and errors) for the statements or dot-command on the
// file, as it prints it.
std::string Sqlite3Output(const std::string& path, const std::string& sql);
// The same without the line feeds at its end: the lines joined by '\n'.
std::string Sqlite3Lines(const std::string& path, const std::string& sql);

}  // namespace testsupport
