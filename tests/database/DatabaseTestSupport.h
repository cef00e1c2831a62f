#pragma once
// Small databases for testing the database layer on its own: a document-like database and a
// catalogue-like one with the table sets of the two real kinds, and a fixture with a private
// folder, pinned regional pictures and an integrity check of every file a test wrote.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "database/CQXDBDatabase.h"
#include "database/CQXDBStatement.h"
#include "database/CQXDBTable.h"
#include "database/SqlCommand.h"
#include "support/SqlQuery.h"
#include "support/TestEnvironment.h"
#include "system/RegionalSettings.h"

namespace dbtest {

// Blob coding as the database was asked for it.
struct BlobCall {
  size_t size;
  bool compress;
  bool raw;
};

// The document's table set: kinds 0 to 8, 10, 11 and 140, sample tables and the journal.
class TestDocument : public CQXDBDatabase {
 public:
  TestDocument() { SetConnectOptions({.fastWrites = true, .busyTimeoutMs = 0}); }

  std::vector<uint8_t> ReadBlob(const SqlCommand& command, int field, bool, bool) override {
    return command.Field(field).AsBytes();
  }
  std::span<const uint8_t> WriteBlob(std::span<const uint8_t> bytes, bool compress, bool raw,
                                     std::vector<uint8_t>&) override {
    blobCalls.push_back({bytes.size(), compress, raw});
    return bytes;
  }
  CQXDBTable* GetTable(int kind, std::string_view name) override {
    for (auto* table :
         {&measure, &rt60, &mask, &audio, &weight, &refCurve, &image, &generic, &page, &drawObj, &saveHistory}) {
      if (table->Kind() == kind) return table;
    }
    if (kind == kTableSample) {
      for (auto& sample : samples) {
        if (sample->Name() == name) return sample.get();
      }
      return nullptr;
    }
    if (kind == kTableCommand || kind == kTableTransact) return Journal().GetTable(kind, name);
    return nullptr;
  }
  CQXDBUndoJournal* GetUndoJournal() override { return journalling ? &Journal() : nullptr; }

  int CreateTables() override {
    CQXDBConnection& main = *MainConnection();
    int result = kDbOk;
    for (auto* table :
         {&measure, &rt60, &mask, &audio, &weight, &refCurve, &image, &generic, &page, &drawObj, &saveHistory}) {
      result = table->Create(main);
      if (result != kDbOk) break;
    }
    main.Commit();
    Journal().RecoverUndo(main);
    main.Commit();
    return result;
  }
  int OpenTables() override {
    for (auto* table : {&measure, &rt60, &audio, &weight, &refCurve, &image, &generic, &page, &drawObj, &saveHistory}) {
      if (const int result = table->RecalculateIDGenerator(); result != kDbOk) return result;
    }
    Journal().RecoverUndo(*MainConnection());
    MainConnection()->Commit();
    return kDbOk;
  }
  int WriteTest() override { return WriteStream(145, {0, 0, 0, 0}); }

  // A generic stream row, inserted or updated.
  int WriteStream(int32_t number, const std::vector<uint8_t>& bytes) {
    CQXDBStatement statement(this);
    statement.SetOperation(generic.RowExists(number) ? CQXDBStatement::kUpdate : CQXDBStatement::kInsert);
    statement.SetTable(kTableGenericStream, "QX_GenericStream");
    statement.AddValue(0, &number, 4);
    statement.AddValue(1, bytes.data(), bytes.size());
    if (statement.Operation() == CQXDBStatement::kUpdate) statement.AddWhereId(&number);
    statement.SetKeys(number, 0, 0, 0);
    return ExecuteStatement(*this, statement);
  }

  std::string CheckValueQuery() const override { return checkQuery; }

  CQXDBTable weight{this, kTableWeight, "QX_Weight"};
  CQXDBTable refCurve{this, kTableRefCurve, "QX_RefCurve"};
  CQXDBTable image{this, kTableImage, "QX_Image"};
  CQXDBTable generic{this, kTableGenericStream, "QX_GenericStream"};
  CQXDBTable drawObj{this, kTableDrawObj, "QX_DrawObj"};
  CQXDBTable page{this, kTablePage, "QX_Page"};
  CQXDBTable measure{this, kTableMeasure, "QX_Measure"};
  CQXDBTable rt60{this, kTableRT60, "QX_RT60"};
  CQXDBTable mask{this, kTableMask, "QX_Mask"};
  CQXDBTable audio{this, kTableAudio, "QX_Audio"};
  CQXDBTable saveHistory{this, kTableSaveHistory, "QX_SaveHistory"};
  std::vector<std::unique_ptr<CQXDBSampleTable>> samples;
  std::vector<BlobCall> blobCalls;
  bool journalling = true;
  std::string checkQuery;
};

// The catalogue's table set: kinds 130 to 133 and 144, with SQLite's defaults.
class TestCatalogue : public CQXDBDatabase {
 public:
  std::vector<uint8_t> ReadBlob(const SqlCommand& command, int field, bool, bool) override {
    return command.Field(field).AsBytes();
  }
  std::span<const uint8_t> WriteBlob(std::span<const uint8_t> bytes, bool, bool, std::vector<uint8_t>&) override {
    return bytes;
  }
  CQXDBTable* GetTable(int kind, std::string_view) override {
    for (auto* table : {&folders, &users, &archive, &archiveS, &chronology}) {
      if (table->Kind() == kind) return table;
    }
    return nullptr;
  }
  int CreateTables() override {
    CQXDBConnection& main = *MainConnection();
    int result = kDbOk;
    for (auto* table : {&folders, &users, &archive, &archiveS, &chronology}) {
      result = table->Create(main);
      if (result != kDbOk) break;
    }
    main.Commit();
    return result;
  }
  int OpenTables() override {
    for (auto* table : {&users, &folders, &archive, &archiveS, &chronology}) {
      table->RecalculateIDGenerator();
    }
    return kDbOk;
  }
  void SetBusyTimeout(int milliseconds) { SetConnectOptions({.fastWrites = false, .busyTimeoutMs = milliseconds}); }

  CQXDBTable folders{this, kTableFolders, "QXD_Folders"};
  CQXDBTable users{this, kTableUsers, "QXD_Users"};
  CQXDBTable archive{this, kTableArchive, "QXD_Archive"};
  CQXDBTable archiveS{this, kTableArchiveS, "QXD_ArchiveS"};
  CQXDBTable chronology{this, kTableChronology, "QXD_Chronology"};
};

// A private folder, settings under it with pinned pictures, no display, and an integrity check
// of every file passed to Written().
class DatabaseTest : public ::testing::Test {
 protected:
  DatabaseTest()
      : m_config("XDG_CONFIG_HOME", m_folder.Join("config").c_str()),
        m_data("QX_PROGRAMDATA", m_folder.Join("data").c_str()),
        m_display("DISPLAY", nullptr),
        m_wayland("WAYLAND_DISPLAY", nullptr) {
    platform::RegionalSettings regional;
    regional.shortDatePicture = u"yyyy-MM-dd";
    regional.timePicture = u"HH:mm:ss";
    EXPECT_TRUE(platform::WriteRegionalSettings(regional));
  }

  void TearDown() override {
    for (const std::string& path : m_written) {
      EXPECT_EQ(testsupport::Sqlite3Output(path, "PRAGMA integrity_check;"), "ok\n") << path;
    }
  }

  std::string Path(const std::string& name) const { return m_folder.Join(name); }
  std::u16string Path16(const std::string& name) const { return m_folder.Join16(name); }
  // The test wrote this file: its integrity is checked at the end.
  std::string Written(const std::string& name) {
    m_written.push_back(Path(name));
    return m_written.back();
  }

  testsupport::TempFolder m_folder;

 private:
  testsupport::ScopedEnv m_config;
  testsupport::ScopedEnv m_data;
  testsupport::ScopedEnv m_display;
  testsupport::ScopedEnv m_wayland;
  std::vector<std::string> m_written;
};

// The time stamp of a log entry with the pictures above.
inline constexpr const char* kStampPattern = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} - )";

}  // namespace dbtest
