/*
 * Reads results back from an SQLite file in two ways. Query runs in-process through the SQLite
 * library on a read-only connection and returns every column of every row as raw bytes.
 * Sqlite3Output runs the sqlite3 program with -batch, the path and the statements as one argument,
 * and returns all it prints on standard output and error together. Sqlite3Lines trims the trailing
 * line feeds of that output.
 */
#include "SqlQuery.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "Process.h"

extern char** environ;

namespace testsupport {

Rows Query(const std::string& path, const std::string& sql) {
  Rows rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
      while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
          // The blob accessor gives each value's bytes, text included, so embedded zero bytes
          // survive. The length is taken after it. A NULL gives a null pointer and 0 bytes, which
          // becomes an empty string.
          const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
          row.emplace_back(bytes != nullptr ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, i)));
        }
        rows.push_back(std::move(row));
      }
    }
    // Finalize runs even when prepare failed; on a null statement it does nothing.
    sqlite3_finalize(statement);
  }
  // Close runs even when open failed, because the open may still hand back a handle that has to be
  // freed.
  sqlite3_close(db);
  return rows;
}

std::string Sqlite3Output(const std::string& path, const std::string& sql) {
  // Run without a shell, so that neither the path nor the statements pass through one.
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe failed";
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Standard input comes from /dev/null, so sqlite3 never waits on the test's input.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  // Both outputs share one pipe, so error messages appear among the output in the order they were
  // printed.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
  std::string program = "sqlite3", batch = "-batch", file = path, statements = sql;
  char* argv[] = {program.data(), batch.data(), file.data(), statements.data(), nullptr};
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, argv[0], &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) output.append(buffer, static_cast<size_t>(n));
    WaitForChild(child);
  } else {
    ADD_FAILURE() << "cannot run sqlite3";
  }
  ::close(pipeFds[0]);
  return output;
}

std::string Sqlite3Lines(const std::string& path, const std::string& sql) {
  std::string output = Sqlite3Output(path, sql);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

}  // namespace testsupport
