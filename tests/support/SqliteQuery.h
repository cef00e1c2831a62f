#pragma once
// Reading back what a test wrote into an SQLite file.

#include <string>
#include <vector>

namespace testsupport {

// The rows of a query on an SQLite file, every column as text (blobs as their bytes); empty when
// the query cannot run.
std::vector<std::vector<std::string>> Query(const std::string& path, const std::string& sql);

}  // namespace testsupport
