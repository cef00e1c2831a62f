// How the converter scales with what a small document asks for: many pictures in one storage,
// and wide channels whose records are far larger than their stream.
//
//   convert_scale [rounds]   (default 3)
//
// It writes documents of 1,000 and 16,000 pictures and of 10 and 400 wide channels (65,535 bins
// of 16 bytes each, the block's stream 64 bytes) with the test-side writers, converts each with
// the converter program (a child process, so that its peak resident memory can be taken, under a
// parent that reads its progress) and
// prints, per document, the best time of the rounds and the peak resident memory. The last line
// is "ratio R" = (time at 16,000 pictures / time at 1,000) / 16: 1 for linear cost.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "ConverterSandbox.h"
#include "lib/StressDocuments.h"
#include "system/Window.h"

namespace {

namespace fs = std::filesystem;

std::string g_folder;

using bench::Fail;
using bench::Run;

struct Case {
  std::string label;
  std::function<void(const fs::path&)> write;
};

Run Measure(const Case& c, int rounds, platform::MessageWindow& window) {
  const std::string source = g_folder + "/doc.qxw";
  const std::string destination = g_folder + "/doc.qx3";
  c.write(source);
  Run best;
  for (int round = 0; round < rounds; ++round) {
    const Run run = bench::RunConverter(QX_CONVERTER, source, destination, window);
    best.seconds = round == 0 ? run.seconds : std::min(best.seconds, run.seconds);
    best.peakKb = std::max(best.peakKb, run.peakKb);
  }
  std::printf("%s (%.0f kB): %.3f s, peak resident memory %.1f MB\n", c.label.c_str(),
              static_cast<double>(fs::file_size(source)) / 1024.0, best.seconds, best.peakKb / 1024.0);
  std::fflush(stdout);
  fs::remove(source);
  fs::remove(destination);
  return best;
}

}  // namespace

void bench::Fail(const std::string& what) {
  std::fprintf(stderr, "convert_scale: %s\n", what.c_str());
  if (!g_folder.empty()) fs::remove_all(g_folder);
  std::exit(1);
}

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

  const std::string folder = bench::MakeConverterSandbox("convert_scale");
  if (folder.empty()) Fail("no temporary folder");
  g_folder = folder;

  const auto pictures = [](uint32_t n) {
    return Case{std::to_string(n) + " pictures", [n](const fs::path& p) { qxtools::WriteManyPicturesDocument(p, n); }};
  };
  const auto channels = [](uint32_t n) {
    return Case{std::to_string(n) + " wide channels",
                [n](const fs::path& p) { qxtools::WriteWideChannelDocument(p, n); }};
  };
  std::vector<Run> runs;
  {
    platform::MessageWindow window;
    for (const Case& c : {pictures(1000), pictures(16000), channels(10), channels(400)})
      runs.push_back(Measure(c, rounds, window));
  }
  fs::remove_all(folder);
  std::printf("best of %d rounds\n", rounds);
  std::printf("ratio %.3f\n", runs[1].seconds / runs[0].seconds / 16.0);
  return 0;
}
