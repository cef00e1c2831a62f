// A large old document through the converter against a bare prepared INSERT of the same rows.
//
//   convert_big [smaller records [larger records [rounds]]]   (default 1000000, 4000000, 5)
//
// For each of the two sizes it writes an old document (a compound file of 512-byte sectors, as
// the old application wrote them) of 4 measurements x 2 blocks x records/8 records (a record
// time, a 32-bit count and three channels of 16 bins and a value each) with a one-hour 48 kHz
// 16-bit track in the first measurement, converts it with the converter program
// (a child process, so that its peak resident memory can be taken) under a parent window that
// reads every progress message and prints it as a line as qxconvert does (to /dev/null), and
// writes the same rows into an SQLite file of the same schema and settings with prepared INSERTs
// alone: the sample rows, the audio rows (their floats written into the blob in pieces) and the
// measurement rows. The two run in turns for several rounds; each round prints both times and
// their ratio (converter time / bare time), so that both sides of a ratio met the same machine.
// It ends with the median ratio of each size and last "ratio R", that median of the larger
// document.

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ConverterRun.h"
#include "ConverterSandbox.h"
#include "archive/ValueHelpers.h"
#include "lib/CfbWriter.h"
#include "lib/MeasureForms.h"
#include "lib/QxwSample.h"
#include "system/Window.h"

namespace {

namespace fs = std::filesystem;
using qxtools::ArchiveWriter;
using Clock = std::chrono::steady_clock;

constexpr int kMeasurements = 4;
constexpr int kBlocks = 2;
constexpr int kChannels = 3;
constexpr int kBins = 16;
// Old record: time, count, then per channel its bins and its value (all 4 bytes).
constexpr size_t kOldRecord = 8 + kChannels * (kBins + 1) * 4;
// New record: the count in 64 bits, then the channels.
constexpr size_t kNewRecord = 8 + kChannels * (kBins + 1) * 4;
constexpr float kDeltaTime = 0.125f;
constexpr uint32_t kRate = 48000;
constexpr uint64_t kAudioFrames = uint64_t{kRate} * 3600;
constexpr int64_t kStart = 1000000000;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// The bench's own folder, removed also when it fails.
std::string g_folder;

using bench::Fail;

// One second of the track, repeated: a 1 kHz tone.
const std::vector<int16_t>& Tone() {
  static const std::vector<int16_t> tone = [] {
    std::vector<int16_t> samples(kRate);
    for (uint32_t i = 0; i < kRate; ++i)
      samples[i] = static_cast<int16_t>(std::lround(20000.0 * std::sin(i * 2 * M_PI / 48.0)));
    return samples;
  }();
  return tone;
}

// The record values of record i of a block: a function of the block and i.
float Bin(uint64_t block, uint64_t i, int item) {
  return static_cast<float>((block * 131 + i * 7 + item) % 1000) * 0.25f;
}

void OldRecord(uint64_t block, uint64_t i, uint8_t* out) {
  const float time = static_cast<float>(i + 1) * kDeltaTime;
  const auto count = static_cast<int32_t>(i);
  std::memcpy(out, &time, 4);
  std::memcpy(out + 4, &count, 4);
  for (int item = 0; item < kChannels * (kBins + 1); ++item) {
    const float value = Bin(block, i, item);
    std::memcpy(out + 8 + 4 * item, &value, 4);
  }
}

// The same record in the new form, and its time.
double NewRecord(uint64_t block, uint64_t i, uint8_t* out) {
  const int64_t count = static_cast<int32_t>(i);
  std::memcpy(out, &count, 8);
  for (int item = 0; item < kChannels * (kBins + 1); ++item) {
    const float value = Bin(block, i, item);
    std::memcpy(out + 8 + 4 * item, &value, 4);
  }
  return WidenFloat(static_cast<float>(i + 1) * kDeltaTime);
}

uint64_t RecordsOf(uint64_t total, int block) {
  const uint64_t each = total / (kMeasurements * kBlocks);
  return block + 1 == kMeasurements * kBlocks ? total - each * (kMeasurements * kBlocks - 1) : each;
}

qxtools::WaveForm TrackHeader() {
  return qxtools::WaveForm{.version = 4,
                           .samplecount = kAudioFrames,
                           .start = kStart,
                           .chnumber = 0,
                           .scale = 1.0f,
                           .ovrlpeak = 0.0f,
                           .formatTag = 1,
                           .channels = 1,
                           .rate = kRate,
                           .bytesPerSecond = kRate * 2,
                           .align = 2,
                           .bits = 16,
                           .extra = 0};
}

std::string MeasurementArchive(int m, uint64_t total) {
  qxtools::MeasurementForm form;
  form.time = kStart;
  form.name = u"Run " + std::u16string(1, static_cast<char16_t>(u'1' + m));
  form.anlzid = 14;
  for (int b = 0; b < kBlocks; ++b) {
    qxtools::BlockForm block;
    block.nspectra = static_cast<int32_t>(RecordsOf(total, m * kBlocks + b));
    block.deltatime = kDeltaTime;
    block.values = {qxtools::ValueUnitForm{.valuename = u"Time", .unitname = u"s", .valueid = {9, 0, 0, 0}},
                    qxtools::ValueUnitForm{.valuename = u"Count", .unitname = u"n", .storage = 10}};
    for (int c = 0; c < kChannels; ++c) {
      qxtools::ChannelForm channel;
      channel.bincount = kBins;
      channel.values = {qxtools::ValueUnitForm{.valuename = u"Lmax"}};
      block.channels.push_back(channel);
    }
    form.blocks.push_back(block);
  }
  if (m == 0) form.waveHeaders = {qxtools::WaveHeaderBytes(TrackHeader())};
  return qxtools::MeasurementArchive(form);
}

void WriteOldDocument(const std::string& path, uint64_t total) {
  CfbWriter cfb(3);
  // The sample's own content without its measurements: the bench writes its own, whose rows the
  // bare writer repeats.
  qxtools::AddSampleDocument(cfb, qxtools::SampleOptions{.measurements = 0});
  for (int m = 0; m < kMeasurements; ++m) {
    const std::u16string storage = u"M" + std::u16string(1, static_cast<char16_t>(u'1' + m));
    cfb.AddStream(storage + u"/H", MeasurementArchive(m, total));
    for (int b = 0; b < kBlocks; ++b) {
      const uint64_t block = static_cast<uint64_t>(m * kBlocks + b);
      cfb.AddStream(storage + u"/B" + std::u16string(1, static_cast<char16_t>(u'0' + b)) + u"/S",
                    RecordsOf(total, static_cast<int>(block)) * kOldRecord,
                    [block](uint64_t offset, char* out, size_t count) {
                      uint8_t record[kOldRecord];
                      for (uint64_t at = offset; at < offset + count;) {
                        const uint64_t i = at / kOldRecord;
                        const size_t skip = at % kOldRecord;
                        const size_t n = std::min<uint64_t>(kOldRecord - skip, offset + count - at);
                        OldRecord(block, i, record);
                        std::memcpy(out + (at - offset), record + skip, n);
                        at += n;
                      }
                    });
    }
  }
  const std::string header = qxtools::WaveHeaderBytes(TrackHeader());
  cfb.AddStream(u"M1/W/W1", header.size() + kAudioFrames * 2, [header](uint64_t offset, char* out, size_t count) {
    const auto* tone = reinterpret_cast<const char*>(Tone().data());
    const uint64_t second = uint64_t{kRate} * 2;
    for (uint64_t at = offset; at < offset + count;) {
      size_t n = 1;
      if (at < header.size()) {
        out[at - offset] = header[at];
      } else {
        const uint64_t in = (at - header.size()) % second;
        n = static_cast<size_t>(std::min(second - in, offset + count - at));
        std::memcpy(out + (at - offset), tone + in, n);
      }
      at += n;
    }
  });
  cfb.Write(path);
}

class Database {
 public:
  explicit Database(const std::string& path, int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
    if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) Fail("cannot open " + path);
  }
  ~Database() { sqlite3_close(m_db); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  void Exec(const std::string& sql) {
    if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
      Fail(sql + ": " + sqlite3_errmsg(m_db));
  }
  sqlite3_stmt* Prepare(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
      Fail(sql + ": " + sqlite3_errmsg(m_db));
    return statement;
  }
  void Step(sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE) Fail(std::string("insert: ") + sqlite3_errmsg(m_db));
    sqlite3_reset(statement);
  }
  sqlite3* Handle() const { return m_db; }

 private:
  sqlite3* m_db = nullptr;
};

// What the bare writer copies from the converter's output before its clock starts: the schema
// and the small rows (measurements, audio headers).
struct Reference {
  std::vector<std::string> schema;
  std::vector<std::pair<int, std::string>> measures;
  std::vector<std::string> audioHeaders;
};

Reference ReadReference(const std::string& converted) {
  Reference reference;
  Database db(converted, SQLITE_OPEN_READONLY);
  sqlite3_stmt* statement = db.Prepare("SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY rowid");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    reference.schema.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
  }
  sqlite3_finalize(statement);
  statement = db.Prepare("SELECT QX_ID, QX_Data FROM QX_Measure ORDER BY QX_ID");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    reference.measures.emplace_back(sqlite3_column_int(statement, 0),
                                    std::string(static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                                                static_cast<size_t>(sqlite3_column_bytes(statement, 1))));
  }
  sqlite3_finalize(statement);
  statement = db.Prepare("SELECT QX_Header FROM QX_Audio ORDER BY QX_ID");
  while (sqlite3_step(statement) == SQLITE_ROW) {
    reference.audioHeaders.emplace_back(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                        static_cast<size_t>(sqlite3_column_bytes(statement, 0)));
  }
  sqlite3_finalize(statement);
  if (reference.measures.size() != kMeasurements || reference.audioHeaders.size() != 1)
    Fail("the conversion lost rows");
  return reference;
}

double WriteBare(const std::string& path, const Reference& reference, uint64_t total) {
  fs::remove(path);
  const auto start = Clock::now();
  {
    Database db(path);
    db.Exec("PRAGMA journal_mode=MEMORY;");
    db.Exec("PRAGMA synchronous=OFF;");
    db.Exec("BEGIN;");
    for (const std::string& statement : reference.schema) db.Exec(statement + ";");
    db.Exec("COMMIT;");

    // The audio row: its blob made at its size, then filled with the floats in pieces.
    std::vector<float> second(kRate);
    for (uint32_t i = 0; i < kRate; ++i) second[i] = static_cast<float>(Tone()[i]) * (1.0f / 32768.0f);
    const uint64_t bytes = kAudioFrames * 4;
    db.Exec("BEGIN;");
    sqlite3_stmt* audio =
        db.Prepare("INSERT INTO QX_Audio (QX_ID, QX_MeasID, QX_Header, QX_Data) VALUES (1, 1, ?1, ?2);");
    sqlite3_bind_blob(audio, 1, reference.audioHeaders[0].data(), static_cast<int>(reference.audioHeaders[0].size()),
                      SQLITE_STATIC);
    sqlite3_bind_zeroblob64(audio, 2, bytes);
    db.Step(audio);
    sqlite3_finalize(audio);
    sqlite3_blob* blob = nullptr;
    if (sqlite3_blob_open(db.Handle(), "main", "QX_Audio", "QX_Data", 1, 1, &blob) != SQLITE_OK) Fail("blob");
    for (uint64_t at = 0; at < bytes; at += kRate * 4) {
      sqlite3_blob_write(blob, second.data(), static_cast<int>(std::min<uint64_t>(kRate * 4, bytes - at)),
                         static_cast<int>(at));
    }
    sqlite3_blob_close(blob);
    db.Exec("COMMIT;");

    // The sample rows, one prepared insert and one transaction per table.
    uint8_t record[kNewRecord];
    for (int m = 0; m < kMeasurements; ++m) {
      for (int b = 0; b < kBlocks; ++b) {
        const std::string table = "__M" + std::to_string(m + 1) + "_S" + std::to_string(b + 1);
        const auto block = static_cast<uint64_t>(m * kBlocks + b);
        db.Exec("BEGIN;");
        sqlite3_stmt* insert = db.Prepare("INSERT INTO " + table + " (QX_ID, QX_Time, QX_Data) VALUES (?1, ?2, ?3);");
        const uint64_t records = RecordsOf(total, static_cast<int>(block));
        for (uint64_t i = 0; i < records; ++i) {
          const double time = NewRecord(block, i, record);
          sqlite3_bind_int(insert, 1, static_cast<int>(i + 1));
          sqlite3_bind_double(insert, 2, time);
          sqlite3_bind_blob(insert, 3, record, kNewRecord, SQLITE_STATIC);
          db.Step(insert);
        }
        sqlite3_finalize(insert);
        db.Exec("COMMIT;");
      }
    }
    sqlite3_stmt* measure = db.Prepare(
        "INSERT INTO QX_Measure (QX_ID, QX_Name, QX_Time, QX_GUID, QX_Data) VALUES (?1, 'Run', 0, '{}', ?2);");
    for (const auto& [id, xml] : reference.measures) {
      db.Exec("BEGIN;");
      sqlite3_bind_int(measure, 1, id);
      sqlite3_bind_blob(measure, 2, xml.data(), static_cast<int>(xml.size()), SQLITE_STATIC);
      db.Step(measure);
      db.Exec("COMMIT;");
    }
    sqlite3_finalize(measure);
  }
  // The converter flushes its document once when it closes it; so does this.
  const int fd = ::open(path.c_str(), O_RDONLY);
  ::fsync(fd);
  ::close(fd);
  return Seconds(start);
}

// The converter wrote what the bare writer writes: the same sample rows.
void CheckRows(const std::string& converted, uint64_t total) {
  Database db(converted, SQLITE_OPEN_READONLY);
  uint8_t record[kNewRecord];
  for (int block = 0; block < kMeasurements * kBlocks; ++block) {
    const std::string table = "__M" + std::to_string(block / kBlocks + 1) + "_S" + std::to_string(block % kBlocks + 1);
    sqlite3_stmt* statement = db.Prepare("SELECT count(*), max(QX_ID) FROM " + table);
    if (sqlite3_step(statement) != SQLITE_ROW ||
        static_cast<uint64_t>(sqlite3_column_int64(statement, 0)) != RecordsOf(total, block)) {
      Fail(table + " lacks rows");
    }
    const int64_t last = sqlite3_column_int64(statement, 1);
    sqlite3_finalize(statement);
    statement = db.Prepare("SELECT QX_Time, QX_Data FROM " + table + " WHERE QX_ID=" + std::to_string(last));
    const double time = NewRecord(static_cast<uint64_t>(block), static_cast<uint64_t>(last - 1), record);
    if (sqlite3_step(statement) != SQLITE_ROW || sqlite3_column_double(statement, 0) != time ||
        sqlite3_column_bytes(statement, 1) != static_cast<int>(kNewRecord) ||
        std::memcmp(sqlite3_column_blob(statement, 1), record, kNewRecord) != 0) {
      Fail(table + " holds another last row");
    }
    sqlite3_finalize(statement);
  }
}

struct Result {
  uint64_t records = 0;
  std::vector<double> converter;
  std::vector<double> bare;
  std::vector<double> ratios;  // converter / bare, round by round
  long peakKb = 0;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

Result Measure(uint64_t records, int rounds, const std::string& folder, const std::string& converter,
               platform::MessageWindow& window) {
  const std::string source = folder + "/big.qxw";
  const std::string destination = folder + "/big.qx3";
  const std::string bare = folder + "/bare.qx3";
  auto start = Clock::now();
  WriteOldDocument(source, records);
  std::printf("records %llu: old document of %.0f MB written in %.1f s\n", static_cast<unsigned long long>(records),
              static_cast<double>(fs::file_size(source)) / 1e6, Seconds(start));
  std::fflush(stdout);
  Result result;
  result.records = records;
  uint64_t lines = 0;
  for (int round = 0; round < rounds; ++round) {
    const bench::Run run = bench::RunConverter(converter, source, destination, window);
    if (round == 0) {
      CheckRows(destination, records);
      lines = run.lines;
    } else if (run.lines != lines) {
      Fail("another number of progress lines than in the first round");
    }
    const double b = WriteBare(bare, ReadReference(destination), records);
    std::printf("  round %d: converter %.3f s (peak resident %ld kB, %llu progress lines), bare %.3f s, ratio %.3f\n",
                round + 1, run.seconds, run.peakKb, static_cast<unsigned long long>(run.lines), b, run.seconds / b);
    std::fflush(stdout);
    result.converter.push_back(run.seconds);
    result.bare.push_back(b);
    result.ratios.push_back(run.seconds / b);
    result.peakKb = std::max(result.peakKb, run.peakKb);
  }
  for (const std::string& path : {source, destination, bare}) fs::remove(path);
  return result;
}

}  // namespace

void bench::Fail(const std::string& what) {
  std::fprintf(stderr, "convert_big: %s\n", what.c_str());
  if (!g_folder.empty()) fs::remove_all(g_folder);
  std::exit(1);
}

int main(int argc, char** argv) {
  const uint64_t smaller = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  const uint64_t larger = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4000000;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (smaller < kMeasurements * kBlocks || larger < smaller || larger > 0x7FFFFFFFull) Fail("sizes out of range");

  const std::string folder = bench::MakeConverterSandbox("convert_big");
  if (folder.empty()) Fail("no temporary folder");
  g_folder = folder;

  std::vector<Result> results;
  {
    platform::MessageWindow window;
    for (const uint64_t records : {smaller, larger})
      results.push_back(Measure(records, rounds, folder, QX_CONVERTER, window));
  }
  fs::remove_all(folder);

  std::printf("one-hour 48 kHz track, %d measurements x %d blocks, records of %zu bytes, medians of %d rounds\n",
              kMeasurements, kBlocks, kNewRecord, rounds);
  for (const Result& result : results) {
    std::printf(
        "records %llu: converter %.3f s, bare prepared insert %.3f s, median ratio %.3f, converter peak resident "
        "memory %.1f MB\n",
        static_cast<unsigned long long>(result.records), Median(result.converter), Median(result.bare),
        Median(result.ratios), result.peakKb / 1024.0);
  }
  std::printf("ratio %.3f\n", Median(results.back().ratios));
  return 0;
}
