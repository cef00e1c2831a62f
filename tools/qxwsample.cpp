// Writes the sample old document: every kind of content the converter knows, with measurements
// as large as the options ask (a larger document for the benchmarks).
//   qxwsample [--measurements N] [--blocks N] [--records N] OUT.qxw
// --help prints the usage and exits 0; a wrong option or count exits 2 with the usage. A file
// that cannot be written gives a one-line error on standard error and exit status 1.

#include <charconv>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <string_view>

#include "lib/QxwSample.h"

namespace {

// Counts stay small enough that every record count and stream size fits the old formats.
constexpr uint32_t kMostMeasurements = 9999;
constexpr uint32_t kMostBlocks = 999;
constexpr uint32_t kMostRecords = std::numeric_limits<int32_t>::max() / qxtools::sample::kRecordSize;

void PrintUsage(std::ostream& out) {
  const qxtools::SampleOptions defaults;
  out << "usage: qxwsample [--measurements N] [--blocks N] [--records N] OUT.qxw\n"
      << "Writes the sample old document OUT.qxw.\n"
      << "  --measurements N  measurements in the document (0 to " << kMostMeasurements << ", default "
      << defaults.measurements << ")\n"
      << "  --blocks N        blocks per measurement (0 to " << kMostBlocks << ", default " << defaults.blocks << ")\n"
      << "  --records N       records per block (0 to " << kMostRecords << ", default " << defaults.records << ")\n"
      << "  --help            print this and exit\n";
}

bool ParseCount(std::string_view text, uint32_t most, uint32_t& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && !text.empty() && value <= most;
}

}  // namespace

int main(int argc, char** argv) {
  qxtools::SampleOptions options;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help") {
      PrintUsage(std::cout);
      return 0;
    }
    struct Option {
      std::string_view name;
      uint32_t most;
      uint32_t* value;
    };
    const Option counts[] = {{"--measurements", kMostMeasurements, &options.measurements},
                             {"--blocks", kMostBlocks, &options.blocks},
                             {"--records", kMostRecords, &options.records}};
    bool matched = false;
    for (const Option& option : counts) {
      if (argument != option.name) continue;
      matched = true;
      if (i + 1 >= argc || !ParseCount(argv[i + 1], option.most, *option.value)) {
        std::cerr << "qxwsample: " << option.name << " needs a count from 0 to " << option.most << '\n';
        PrintUsage(std::cerr);
        return 2;
      }
      ++i;
    }
    if (matched) continue;
    if (argument.starts_with("-") || output != nullptr) {
      std::cerr << "qxwsample: unexpected argument " << argument << '\n';
      PrintUsage(std::cerr);
      return 2;
    }
    output = argv[i];
  }
  if (output == nullptr) {
    PrintUsage(std::cerr);
    return 2;
  }
  try {
    qxtools::WriteSampleDocument(output, options);
  } catch (const std::exception& error) {
    std::cerr << "qxwsample: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
