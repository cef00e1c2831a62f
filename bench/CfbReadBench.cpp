// Writes a compound file holding one big stream (2 GB unless told otherwise) into a temporary
// folder, drops it from the page cache, and reads the stream sequentially through the platform
// reader. Prints the time the open takes (the allocation tables and the stream's chain), the read
// rate, and the resident memory as the read goes on, which must stay flat.
//   cfb_read_bench [size in MB] [format version 3 or 4] [folder]
// The folder defaults to $TMPDIR, else /tmp; the file is removed at the end.

#include "compoundfile/CompoundFile.h"
#include "lib/CfbWriter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Bytes of the stream: a cheap function of the offset, so that the read can be checked.
char ByteAt(uint64_t offset) { return static_cast<char>((offset >> 12) ^ offset); }

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 2048;
  const unsigned version = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 4;
  const char* tmp = std::getenv("TMPDIR");
  const std::filesystem::path folder = argc > 3 ? argv[3] : (tmp && *tmp ? tmp : "/tmp");
  const std::filesystem::path path = folder / ("cfb_read_bench_" + std::to_string(::getpid()) + ".ole");
  const uint64_t size = megabytes << 20;

  auto start = std::chrono::steady_clock::now();
  CfbWriter writer(version);
  writer.AddStream(u"Big", size, [](uint64_t offset, char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = ByteAt(offset + i);
  });
  writer.Write(path);
  std::printf("wrote %s: %llu MB, version %u, %.1f s\n", path.c_str(), static_cast<unsigned long long>(megabytes),
              version, Seconds(start));

  // Read from the disk, not from the page cache.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);

  int status = 0;
  {
    std::string error;
    start = std::chrono::steady_clock::now();
    const auto root = platform::StgOpenStorageEx(path, platform::StorageAccess::Read, &error);
    if (!root) {
      std::fprintf(stderr, "cannot open: %s\n", error.c_str());
      return 1;
    }
    const auto stream = root->OpenStream(u"Big");
    stream->Stat();
    std::printf("opened in %.3f s\n", Seconds(start));
    std::vector<char> buffer(1 << 20);
    uint64_t done = 0;
    uint64_t nextReport = size / 4;
    start = std::chrono::steady_clock::now();
    std::printf("resident before reading: %ld kB\n", ResidentKb());
    while (const size_t n = stream->Read(buffer.data(), buffer.size())) {
      // Spot checks keep the loop at disk speed.
      if (buffer[0] != ByteAt(done) || buffer[n - 1] != ByteAt(done + n - 1)) {
        std::fprintf(stderr, "wrong bytes at %llu\n", static_cast<unsigned long long>(done));
        status = 1;
        break;
      }
      done += n;
      if (done >= nextReport) {
        std::printf("  %3.0f%%  resident %ld kB\n", 100.0 * done / size, ResidentKb());
        nextReport += size / 4;
      }
    }
    const double seconds = Seconds(start);
    if (done != size) status = 1;
    std::printf("read %llu MB in %.2f s: %.0f MB/s\n", static_cast<unsigned long long>(done >> 20), seconds,
                (done >> 20) / seconds);
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("peak resident: %ld kB\n", usage.ru_maxrss);
  std::filesystem::remove(path);
  return status;
}
