#include "app/programs/HostCommandLine.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/programs/HostExitCodes.h"
#include "app/programs/UniqueFd.h"
#include "app/programs/VisibleText.h"

namespace host {
namespace {

namespace fs = std::filesystem;

// Every line fits a terminal of 80 columns.
constexpr const char* kUsage =
    "usage: qxconvert [--secured] [--] SOURCE.qxw [DESTINATION.qx3]\n"
    "       qxconvert --window [--secured]\n"
    "       qxconvert -h | --help\n"
    "Converts an old document into a new one (DESTINATION defaults to SOURCE with\n"
    ".qx3), or opens the converter's window.\n"
    "  --secured   write secured new documents\n"
    "  --window    open the converter's window instead of converting one document\n"
    "  -h, --help  show this text\n"
    "  --          end of the options: the arguments after it are documents, even\n"
    "              when they begin with -\n";

int Usage(const std::string& complaint) {
  std::fprintf(stderr, "qxconvert: %s\n%s", Visible(complaint).c_str(), kUsage);
  return kExitUsage;
}

// The absolute path without "." and ".." parts, so that the converter, its catalogue and its
// messages see one spelling of each file. Symbolic links are left as they are.
std::string CleanPath(const std::string& path) { return fs::absolute(path).lexically_normal().string(); }

// The destination beside the source: the old extension, in any case, replaced by ".qx3".
std::string DefaultDestination(const std::string& source) {
  const size_t n = source.size();
  if (n > 4 && strcasecmp(source.c_str() + n - 4, ".qxw") == 0) return source.substr(0, n - 4) + ".qx3";
  return source + ".qx3";
}

// Why the destination must be left as it is, or empty. Only a new document (an SQLite database)
// or an empty file is written over: any other regular file, or a link to one, may be an old
// document or the user's work. What is no regular file is left to the converter, which refuses
// it; such a file is never opened here (a FIFO would block).
std::string DestinationRefusal(const std::string& path) {
  // An SQLite database's first 16 bytes, the terminating zero included.
  constexpr char kHeader[] = "SQLite format 3";
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  // It may have been replaced since: the open does not block, and what it opened is checked.
  const UniqueFd file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  const int fd = file.Get();
  if (fd < 0) return std::strerror(errno);
  char head[sizeof kHeader];
  size_t got = 0;
  int error = 0;
  bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  while (regular && got < sizeof head) {
    const ssize_t n = read(fd, head + got, sizeof head - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  if (!regular) return {};
  if (error != 0) return std::strerror(error);
  if (got == 0 || (got == sizeof head && std::memcmp(head, kHeader, sizeof head) == 0)) return {};
  return "not a QX3 document";
}

}  // namespace

std::optional<int> ParseOptions(int argc, char** argv, HostOptions& parsed) {
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (options && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options && argument == "--")
      options = false;
    else if (options && argument == "--secured")
      parsed.secured = true;
    else if (options && argument == "--window")
      parsed.interactive = true;
    else if (options && argument.size() > 1 && argument[0] == '-')
      return Usage("unknown option " + argument);
    else if (argument.empty())
      return Usage("an empty argument names no document");
    else
      parsed.paths.push_back(argument);
  }
  if (parsed.interactive && !parsed.paths.empty())
    return Usage("--window converts no document given on the command line");
  if (!parsed.interactive && parsed.paths.empty()) return Usage("no document given");
  if (parsed.paths.size() > 2) return Usage("more than a source and a destination given");
  return std::nullopt;
}

std::optional<int> CheckDocuments(const HostOptions& options, HostDocuments& documents) {
  const bool interactive = options.interactive;
  const std::vector<std::string>& paths = options.paths;
  documents.source = interactive ? "" : CleanPath(paths[0]);
  documents.destination =
      interactive ? "" : CleanPath(paths.size() == 2 ? paths[1] : DefaultDestination(documents.source));
  const std::string& source = documents.source;
  const std::string& destination = documents.destination;
  // The converter reads a path option up to the next double quote.
  if (source.find('"') != std::string::npos || destination.find('"') != std::string::npos) {
    std::fputs("qxconvert: paths holding a double quote cannot be passed to the converter\n", stderr);
    return kExitUsage;
  }

  // Given a source that it cannot find, the converter would open its interactive window instead.
  // Only a missing file is "no such file": a folder on the way that cannot be searched, or a name
  // too long, is said as the system says it.
  struct stat status {};
  if (!interactive && stat(source.c_str(), &status) != 0) {
    const int error = errno;
    std::fprintf(stderr, "qxconvert: %s: %s\n", Visible(source).c_str(),
                 error == ENOENT || error == ENOTDIR ? "no such file" : std::strerror(error));
    return kExitFailure;
  }
  if (const std::string refusal = interactive ? "" : DestinationRefusal(destination); !refusal.empty()) {
    std::fprintf(stderr, "qxconvert: %s: %s; it is left as it is\n", Visible(destination).c_str(), refusal.c_str());
    return kExitUsage;
  }
  return std::nullopt;
}

}  // namespace host
