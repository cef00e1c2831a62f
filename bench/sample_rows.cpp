// Sample rows through the document's writer against a bare prepared INSERT of the same rows into
// the same schema, in one run. Prints both times and, last, "ratio R" (writer time / bare time).
// The two are run in turns, several rounds, and the best time of each counts, so that a busy
// machine disturbs the ratio less.
//
//   sample_rows [rows [rounds]]        (default 1000000 rows of 200 bytes, 5 rounds)

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "database/CQXDBDocument.h"
#include "system/Text.h"

namespace {

constexpr std::size_t kRowSize = 200;

using Clock = std::chrono::steady_clock;

// Measures on the steady clock, so changes to the wall clock during a run do not skew a time.
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

void Check(int rc, sqlite3* db, const char* what) {
  // SQLITE_DONE passes too, so one check serves open, exec and prepare as well as the step of an
  // INSERT; any other code, SQLITE_ROW included, prints SQLite's message and ends the process.
  if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

// No callback and no error string are passed; a failure is reported through sqlite3_errmsg, with
// the SQL text as its label.
void Exec(sqlite3* db, const char* sql) { Check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); }

double WriteThroughDocument(const std::string& path, const std::vector<std::vector<uint8_t>>& rows) {
  CQXDBDocument doc;
  doc.SetJournalling(false);
  if (doc.OpenOrCreate(platform::Utf8ToUtf16(path)) != kDbOk) {
    std::fprintf(stderr, "cannot create %s\n", path.c_str());
    std::exit(1);
  }
  // The clock starts after the file is open, so on both sides only table creation, inserts and the
  // commit are timed.
  const auto start = Clock::now();
  if (doc.CreateSampleTable(1, 1) != kDbOk) std::exit(1);
  int32_t id = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The time column is the row's position times 0.001, as on the bare side: row 1000 gets 1.0.
    if (doc.InsertSampleRow(id, static_cast<double>(i) * 0.001, 1, 1, rows[i]) != kDbOk) {
      std::fprintf(stderr, "row %zu failed\n", i);
      std::exit(1);
    }
  }
  // The commit lies inside the timed span, matching the bare side's COMMIT.
  doc.Commit();
  const double seconds = Seconds(start);
  doc.Pool().Close();
  return seconds;
}

double WriteBare(const std::string& path, const std::vector<std::vector<uint8_t>>& rows) {
  sqlite3* db = nullptr;
  Check(sqlite3_open(path.c_str(), &db), db, "open");
  // With the journal in memory and no syncs, the baseline counts insert work rather than waits for
  // the disk.
  Exec(db, "PRAGMA journal_mode=MEMORY;");
  Exec(db, "PRAGMA synchronous=OFF;");
  const auto start = Clock::now();
  // One transaction holds the table creation and every insert; without it, each INSERT would
  // commit on its own.
  Exec(db, "BEGIN;");
  // This is the same table and index layout that the writer is compared against.
  Exec(db,
       "CREATE TABLE __M1_S1 (QX_ID INTEGER NOT NULL UNIQUE PRIMARY KEY, QX_Time REAL NOT NULL, "
       "QX_Data SQLITE_BLOB NOT NULL);");
  Exec(db, "CREATE INDEX __M1_S1_Idx1 ON __M1_S1 (QX_Time);");
  sqlite3_stmt* insert = nullptr;
  Check(sqlite3_prepare_v2(db, "INSERT INTO __M1_S1 (QX_ID, QX_Time, QX_Data) VALUES (?1, ?2, ?3);", -1, &insert,
                           nullptr),
        db, "prepare");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // IDs start at 1: row 0 gets ID 1.
    sqlite3_bind_int(insert, 1, static_cast<int>(i + 1));
    sqlite3_bind_double(insert, 2, static_cast<double>(i) * 0.001);
    // SQLITE_STATIC lets SQLite use the row's bytes without copying them; rows outlives the
    // statement.
    sqlite3_bind_blob(insert, 3, rows[i].data(), static_cast<int>(rows[i].size()), SQLITE_STATIC);
    Check(sqlite3_step(insert), db, "insert");
    // The reset lets the statement be stepped again; the next iteration overwrites all three
    // bindings.
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  Exec(db, "COMMIT;");
  const double seconds = Seconds(start);
  sqlite3_close(db);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number gives 0 rows.
  const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  // A round count of 0, or one that is not a number, becomes 1.
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::vector<std::vector<uint8_t>> rows(count, std::vector<uint8_t>(kRowSize));
  // The fixed seed makes every run write the same bytes; each byte is the low 8 bits of one 32-bit
  // draw.
  std::mt19937 random(12345);
  for (auto& row : rows)
    for (auto& byte : row) byte = static_cast<uint8_t>(random());

  std::string folder = (std::filesystem::temp_directory_path() / "sample_rows-XXXXXX").string();
  // mkdtemp replaces the trailing XXXXXX in the string's own buffer.
  if (::mkdtemp(folder.data()) == nullptr) return 1;
  double bare = 0;
  double writer = 0;
  for (int round = 0; round < rounds; ++round) {
    // The round number starts each file name: round 2 writes 2bare.sqlite and 2writer.qx3.
    const std::string prefix = folder + "/" + std::to_string(round);
    const double b = WriteBare(prefix + "bare.sqlite", rows);
    const double w = WriteThroughDocument(prefix + "writer.qx3", rows);
    // Removing both files each round lets the next round create them from scratch.
    std::filesystem::remove(prefix + "bare.sqlite");
    std::filesystem::remove(prefix + "writer.qx3");
    std::printf("round %d: bare %.3f s, writer %.3f s\n", round + 1, b, w);
    // The first round sets the time and later rounds keep the least: 1.2, 1.0, 1.1 gives 1.0.
    bare = round == 0 ? b : std::min(bare, b);
    writer = round == 0 ? w : std::min(writer, w);
  }
  std::filesystem::remove_all(folder);

  std::printf("rows %zu of %zu bytes, best of %d rounds\n", count, kRowSize, rounds);
  std::printf("bare prepared insert %.3f s\n", bare);
  std::printf("sample-row writer %.3f s\n", writer);
  // Above 1 the writer is slower: 1.5 s against 1.0 s prints "ratio 1.500".
  std::printf("ratio %.3f\n", writer / bare);
  return 0;
}
