#pragma once
// qxconvert's command line: its options, the documents it names as the converter is given them,
// and the refusals of what cannot be converted as asked.

#include <optional>
#include <string>
#include <vector>

namespace host {

// What the command line asks for.
struct HostOptions {
  std::vector<std::string> paths;
  bool secured = false;
  bool interactive = false;
};

// The options and the documents named; the exit code when the run ends here (help, a usage error).
std::optional<int> ParseOptions(int argc, char** argv, HostOptions& parsed);

// The source and the destination as the converter is given them; both empty with --window.
struct HostDocuments {
  std::string source;
  std::string destination;
};

// The exit code when the documents cannot be passed to the converter or the destination must be
// left as it is (said on standard error).
std::optional<int> CheckDocuments(const HostOptions& options, HostDocuments& documents);

}  // namespace host
