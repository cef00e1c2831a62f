#include "AppTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "database/Checksums.h"
#include "database/Rc4Crypt.h"

extern char** environ;

namespace apptest {
namespace {

namespace fs = std::filesystem;

std::string BinaryDir() {
  const char* dir = getenv("QX_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

}  // namespace

Sandbox::Sandbox() {
  for (const char* sub : {"programdata", "config", "windows", "tmp"}) fs::create_directories(root_ + "/" + sub);
  env_.push_back(std::make_unique<ScopedEnv>("QX_PROGRAMDATA", (root_ + "/programdata").c_str()));
  env_.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", (root_ + "/config").c_str()));
  env_.push_back(std::make_unique<ScopedEnv>("QX_WINDOWS_DIR", (root_ + "/windows").c_str()));
  env_.push_back(std::make_unique<ScopedEnv>("TMPDIR", (root_ + "/tmp").c_str()));
  env_.push_back(std::make_unique<ScopedEnv>("DISPLAY", nullptr));
  env_.push_back(std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", nullptr));
  env_.push_back(std::make_unique<ScopedEnv>("QT_QPA_PLATFORM", nullptr));
  fs::create_directories(DataFolder());
}

std::string Sandbox::DataFolder() const { return root_ + "/programdata/Korrin-Tal Software/QXWin3/"; }

std::string Sandbox::Folder(const std::string& relative) const {
  const std::string path = root_ + "/" + relative;
  fs::create_directories(path);
  return path;
}

RunResult RunProgram(const std::vector<std::string>& arguments) {
  RunResult result;
  int outPipe[2];
  int errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  std::vector<std::string> copies = arguments;
  std::vector<char*> argv;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned == 0) {
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && poll(fds, 2, 60000) > 0) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

std::string ConverterPath() { return BinaryDir() + "/bin/ConvertQxwToQZ3"; }
std::string HostPath() { return BinaryDir() + "/bin/qxconvert"; }

std::vector<platform::PostedMessage> Drain(platform::MessageWindow& window) {
  std::vector<platform::PostedMessage> messages;
  while (window.Receive(messages, 0)) {
  }
  return messages;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::vector<std::string>> Query(const std::string& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
          row.emplace_back(bytes != nullptr ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        }
        rows.push_back(std::move(row));
      }
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return rows;
}

std::string HandleOption(platform::WindowHandle handle) {
  char text[32];
  std::snprintf(text, sizeof text, "-HWND=%08X", handle);
  return text;
}

std::vector<uint8_t> SettingsBlock(const std::string& password) {
  // Filler the reader ignores.
  std::vector<uint8_t> block(1024);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
  // Character i at 29 + 7 i + jitter, the jitter cycling 0, 2, 1, 3; then a 0 byte.
  const int jitter[4] = {0, 2, 1, 3};
  for (size_t i = 0; i <= password.size(); ++i)
    block[29 + 7 * i + static_cast<size_t>(jitter[i % 4])] = i < password.size() ? static_cast<uint8_t>(password[i]) : 0;
  const uint32_t crc = Crc32(block.data(), 1020);
  for (size_t i = 0; i < 1024; i += 4) {
    for (int k = 0; k < 4; ++k) block[i + static_cast<size_t>(k)] ^= static_cast<uint8_t>(crc >> (8 * k));
  }
  for (int k = 0; k < 4; ++k) block[1020 + static_cast<size_t>(k)] = static_cast<uint8_t>(crc >> (8 * k));
  // The 16 bytes that "{3F9C2B71-6E04-4D8A-B5C7-9A1E0F6D2384}" spells.
  const uint8_t key[16] = {0x3F, 0x9C, 0x2B, 0x71, 0x6E, 0x04, 0x4D, 0x8A,
                           0xB5, 0xC7, 0x9A, 0x1E, 0x0F, 0x6D, 0x23, 0x84};
  Rc4Crypt(block.data(), block.size(), key, sizeof key);
  return block;
}

}  // namespace apptest
