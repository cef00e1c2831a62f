#include "host/HostCommandLine.h"

#include <strings.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "host/DestinationRefusal.h"
#include "host/HostExitCodes.h"
#include "host/VisibleText.h"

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

// The path as the converter is given it: its folder as the system finds it (through symbolic
// links, "." and ".." as they lead), so that the converter, its catalogue and its messages see
// one spelling of each file and the file is the one any other program opens by that name. The
// last part stays as typed: a source or destination that is itself a symbolic link stays one. A
// name whose folder the system cannot find is kept as typed, made absolute, so that it fails as
// the system fails it. Nothing when a relative name cannot be made absolute (the working folder
// is gone), with the reason in error.
std::optional<std::string> ResolvedPath(const std::string& typed, std::error_code& error) {
  const fs::path absolute = fs::absolute(typed, error);
  if (error) return std::nullopt;
  fs::path folder = absolute.parent_path();
  fs::path name = absolute.filename();
  // A name that ends in "/", "." or ".." names a folder, which is found whole.
  if (name.empty() || name == "." || name == "..") {
    folder = absolute;
    name.clear();
  }
  const std::unique_ptr<char, decltype(&std::free)> real(realpath(folder.c_str(), nullptr), &std::free);
  if (!real) return absolute.string();
  if (name.empty()) return real.get();
  return (fs::path(real.get()) / name).string();
}

// The destination beside the source: the old extension, in any case, replaced by ".qx3".
std::string DefaultDestination(const std::string& source) {
  const size_t n = source.size();
  if (n > 4 && strcasecmp(source.c_str() + n - 4, ".qxw") == 0) return source.substr(0, n - 4) + ".qx3";
  return source + ".qx3";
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
  // A name that cannot be made absolute is refused as one that is not there.
  const auto resolve = [](const std::string& typed, std::string& resolved) {
    std::error_code error;
    const std::optional<std::string> path = ResolvedPath(typed, error);
    if (!path) {
      std::fprintf(stderr, "qxconvert: %s: %s\n", Visible(typed).c_str(), error.message().c_str());
      return false;
    }
    resolved = *path;
    return true;
  };
  if (!interactive) {
    if (!resolve(paths[0], documents.source)) return kExitFailure;
    if (paths.size() < 2)
      documents.destination = DefaultDestination(documents.source);
    else if (!resolve(paths[1], documents.destination))
      return kExitFailure;
  }
  const std::string& source = documents.source;
  const std::string& destination = documents.destination;
  // The converter reads a path option up to the next double quote.
  for (const std::string* path : {&source, &destination}) {
    if (path->find('"') == std::string::npos) continue;
    std::fprintf(stderr, "qxconvert: %s: paths holding a double quote cannot be passed to the converter\n",
                 Visible(*path).c_str());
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
