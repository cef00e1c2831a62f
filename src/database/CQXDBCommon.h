#pragma once
// The catalogue "QX3Base.sqlite" shared with the main application: folders and users by name, an
// archive entry per document, a chronology entry per conversion and the protected documents.
// Catalogues of the older layout (QX_Users, QX_Folders, QX_Archive, QX_Chronology) are upgraded
// when opened, all tables or none.
//
//   CQXDBCommon catalogue;
//   catalogue.OpenOrCreate(dataFolder + u"QX3Base.sqlite");     // result may be ignored
//   catalogue.AddArchiveEntry(path, created, modified, size, keywords, secured ? 1 : 0);
//   catalogue.AddChronologyEntry(path, begin, end);
//   if (secured) catalogue.AddProtectedArchiveEntry(path);
//   catalogue.Pool().Close();                                    // at exit
//
// On a catalogue that failed to open every operation ends at once with 3 and changes nothing.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "database/CQXDBDatabase.h"
#include "database/CQXDBTable.h"

class CQXDBStatement;

class CQXDBCommon : public CQXDBDatabase {
 public:
  CQXDBCommon();
  ~CQXDBCommon() override;

  // Blobs are stored as given.
  std::vector<uint8_t> ReadBlob(const SqlCommand& command, int field, bool decompress, bool raw) override;
  std::span<const uint8_t> WriteBlob(std::span<const uint8_t> bytes, bool compress, bool raw,
                                     std::vector<uint8_t>& storage) override;
  CQXDBTable* GetTable(int kind, std::string_view name) override;
  // Creates every table in one transaction: all of them or none.
  int CreateTables() override;
  // Upgrades an older catalogue and adds every table it lacks (as CreateTables does); always 0.
  int OpenTables() override;

  // Times in seconds since 1970. The archive row of the same folder and name is updated, else
  // one is added. The keyword text is stored as UTF-16LE bytes.
  int AddArchiveEntry(const std::u16string& path, int64_t creation, int64_t modified, int64_t size,
                      std::u16string_view keywords, int32_t status);
  // A new row for every conversion, under the user of the process.
  int AddChronologyEntry(const std::u16string& path, int64_t openTime, int64_t closeTime);
  int AddProtectedArchiveEntry(const std::u16string& path);
  // QX_ID of the row, or -1 (also when the search cannot run).
  int32_t SearchArchiveEntry(int32_t folderId, std::u16string_view name);
  int32_t SearchProtectedArchiveEntry(int32_t folderId, std::u16string_view name);

  // Moves an older table's rows into the new table (old row numbers become QX_ID) and drops the
  // old one, on the open transaction: 0, or 1 with an entry (nothing committed either way).
  int CopyOldTable(CQXDBTable& table, std::string_view oldName);
  // Executes the statement and ends its transaction: its result, or 8 when the commit or
  // rollback fails (CQXDBConnection::CommitOrRollBack).
  int RunStatement(CQXDBStatement& statement);

 private:
  enum class Search { kFound, kMissing, kFailed, kNoConnection };

  Search FindEntry(const CQXDBTable& table, int32_t folderId, std::u16string_view name, int32_t& id);
  // The folder's id (inserted when new) and the file name of a path.
  int32_t FolderOf(const std::u16string& path, std::u16string& fileName);
  // Old-layout tables into the new ones, all in one transaction.
  void UpgradeOldLayout();
  // Those of the tables the catalogue lacks, in one transaction: 0, or the failure with none
  // created.
  int CreateMissingTables(std::initializer_list<CQXDBTable*> tables);
  // Runs a statement that changes the layout and commits; logged when it fails.
  bool RunLayoutStatement(const std::string& text);

  CQXDBTable m_folders;
  CQXDBTable m_users;
  CQXDBTable m_archive;
  CQXDBTable m_archiveS;
  CQXDBTable m_chronology;
};
