#pragma once
// The tables every document of the new format has (curves, pictures, generic streams, drawing
// objects, pages) and their record writers.
//
// The writers share one rule: a negative id asks for a new one (the table's generator plus 1,
// written back through the reference); the generator is raised to any larger id given; a row
// whose id exists is updated, else inserted. Each row is its own transaction; the result is a
// database result code (QXDBResult).

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "database/BlobSource.h"
#include "database/CQXDBDatabase.h"
#include "database/CQXDBTable.h"
#include "system/File.h"

class CQXDBDocumentBase : public CQXDBDatabase {
 public:
  CQXDBDocumentBase();

  // QX_GenericStream row numbered `number` (its own id, no generator).
  int WriteGenericStream(int32_t number, std::span<const uint8_t> bytes);
  // QX_RefCurve when flag is 0, QX_Weight otherwise.
  int WriteCurve(int flag, int32_t& id, int64_t time, std::span<const uint8_t> bytes);
  // The name is kept to 256 characters.
  int WriteImage(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name,
                 std::span<const uint8_t> bytes);
  // The same row with the file's whole content as its data, streamed into the row in chunks, so
  // that a large picture is never held in memory. The file's position is left alone. A file that
  // cannot be read, or longer than SQLite allows, fails the row like any failed statement.
  int WriteImage(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name, platform::File& data);
  int WritePage(int32_t& id, int32_t pageNumber, std::span<const uint8_t> bytes);
  int WriteDrawObj(int32_t& id, int32_t pageId, int32_t type, std::span<const uint8_t> bytes);

  // The decoded bytes of a generic stream; false when there is no such row or it cannot be read
  // (the error is then logged).
  bool ReadGenericStream(int32_t number, std::vector<uint8_t>& bytes);

 protected:
  // A column value of a writer: its bytes and their size, or the source of a blob's bytes.
  struct Field {
    const void* data;
    std::size_t size;
    BlobSource* source = nullptr;
  };
  enum class ReadOutcome { kFound, kMissing, kFailed };

  // What the writers do before their statement, in this order: commit the sample rows that ride
  // on the open transaction (so that this statement's rollback cannot take them), then pick the
  // id (with the generator unless useGenerator is false). True when the row exists.
  bool PrepareRow(CQXDBTable& table, int32_t& id, bool useGenerator = true);
  // UPDATE (row exists) or INSERT of the id and the further columns in order, as one
  // transaction. A negative id (none was left to give) is refused with 1 and an entry.
  int RunUpsert(CQXDBTable& table, const int32_t& id, bool exists, std::initializer_list<Field> columns, int32_t key1,
                int32_t key2, int32_t key3);
  int WriteImageRow(int32_t& id, int32_t type, int32_t measurementId, std::u16string_view name, const Field& data);
  ReadOutcome ReadGenericStreamRow(int32_t number, std::vector<uint8_t>& bytes);
  // Commits rows left in the open transaction by writers that do not commit (sample rows).
  virtual void CommitPendingRows();
  void SetRowsPending() { m_rowsPending = true; }

  CQXDBTable m_weight;
  CQXDBTable m_refCurve;
  CQXDBTable m_image;
  CQXDBTable m_genericStream;
  CQXDBTable m_drawObj;
  CQXDBTable m_page;

 private:
  bool m_rowsPending = false;
};
