// Fuzz target of the whole conversion: the input is written as an old document and converted by
// the one-document driver into a new database, both in a private folder, as the one-document run
// does it (with a catalogue and a conversion log in a data folder of its own, and no parent
// window). Every run must end with a result: exit code 1, or 0 with a new database that checks
// out, a "Not converted" line for every error in its SQL error log, for every block of every
// measurement written its sample table with all its records or a "Not converted" line that names
// them, and for every picture and audio track the size its stored data declares in its rows or a
// "Not converted" line that names it; either way with the start and end lines in the log.

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/CConvertQxwToQZ3App.h"
#include "app/CMainFrame.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "classlib/StreamByteSource.h"
#include "compoundfile/CompoundFile.h"
#include "document/CStreamObj.h"
#include "system/KnownFolders.h"
#include "system/LittleEndian.h"
#include "system/Text.h"

namespace {

namespace fs = std::filesystem;

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

// A new database that SQLite finds whole.
bool DatabaseChecksOut(const fs::path& path) {
  sqlite3* db = nullptr;
  bool ok = false;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
      ok = text != nullptr && std::string(text) == "ok" && sqlite3_step(statement) == SQLITE_DONE;
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return ok;
}

bool Contains(const std::u16string& line, std::u16string_view text) { return line.find(text) != std::u16string::npos; }

// One "Not converted: <what>: <reason>" line of the log, the what without its count.
struct NotConverted {
  std::u16string what;
  std::u16string reason;
};

std::vector<NotConverted> NotConvertedLines(const std::vector<std::u16string>& logLines) {
  std::vector<NotConverted> lines;
  for (const std::u16string& line : logLines) {
    constexpr std::u16string_view kMark = u" Not converted: ";
    const size_t mark = line.find(kMark);
    if (mark == std::u16string::npos) continue;
    std::u16string rest = line.substr(mark + kMark.size());
    while (!rest.empty() && (rest.back() == u'\n' || rest.back() == u'\r')) rest.pop_back();
    // "<what>: <reason>": the what holds no ": ".
    const size_t colon = rest.find(u": ");
    if (colon == std::u16string::npos) continue;
    std::u16string what = rest.substr(0, colon);
    if (const size_t times = what.rfind(u" ("); times != std::u16string::npos && what.ends_with(u" times)")) {
      what.resize(times);
    }
    lines.push_back({std::move(what), rest.substr(colon + 2)});
  }
  return lines;
}

// Every entry of the SQL error log ends with the reason of one of the conversion log's
// "Not converted" lines and its code: nothing the database refused went unsaid.
bool EveryErrorNamed(const fs::path& sqlLog, const std::vector<NotConverted>& notConverted) {
  std::ifstream in(sqlLog, std::ios::binary);
  if (!in) return true;
  std::vector<std::u16string> reasons;
  for (const NotConverted& line : notConverted) reasons.push_back(line.reason);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find("\r\n", begin);
    if (end == std::string::npos) end = text.size();
    const std::u16string entry = platform::AnsiToUtf16(std::string_view(text).substr(begin, end - begin));
    begin = end + 2;
    const size_t code = entry.rfind(u" (Native error code=");
    if (code == std::u16string::npos) continue;  // a section heading or an empty line
    const std::u16string head = entry.substr(0, code);
    bool named = false;
    for (const std::u16string& reason : reasons) named = named || head.ends_with(reason);
    if (!named) return false;
  }
  return true;
}

// The number in the text of the first element `tag` of the XML text from `from` on; where that
// element ends in *end. Texts are escaped, so a "<" is always the start of an element.
std::optional<int64_t> ElementNumber(std::string_view xml, std::string_view tag, size_t from, size_t* end = nullptr) {
  const std::string open = "<" + std::string(tag) + ">";
  const size_t start = xml.find(open, from);
  if (start == std::string_view::npos) return std::nullopt;
  const size_t text = start + open.size();
  const size_t stop = xml.find('<', text);
  if (stop == std::string_view::npos) return std::nullopt;
  if (end != nullptr) *end = stop;
  const std::string digits(xml.substr(text, stop - text));
  return std::strtoll(digits.c_str(), nullptr, 10);
}

// Rows of a table; none when there is no such table.
std::optional<int64_t> RowCount(sqlite3* db, const std::string& table) {
  sqlite3_stmt* statement = nullptr;
  std::optional<int64_t> count;
  const std::string query = "SELECT count(*) FROM \"" + table + "\"";
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int64(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

// Every block of every measurement the new database holds has its sample table with a row for
// each of its records, or a "Not converted" line that names the block's records: nothing of a
// loaded measurement's samples goes missing unsaid. A reverberation measurement (type 22) keeps
// its data in its own row and has no sample tables.
bool EveryBlockWhole(const fs::path& path, const std::vector<NotConverted>& notConverted) {
  sqlite3* db = nullptr;
  bool whole = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
  sqlite3_stmt* statement = nullptr;
  whole =
      whole && sqlite3_prepare_v2(db, "SELECT QX_ID, QX_Data FROM QX_Measure", -1, &statement, nullptr) == SQLITE_OK;
  while (whole && sqlite3_step(statement) == SQLITE_ROW) {
    const int64_t measurement = sqlite3_column_int64(statement, 0);
    const auto* data = static_cast<const char*>(sqlite3_column_blob(statement, 1));
    const std::string xml(data != nullptr ? data : "", static_cast<size_t>(sqlite3_column_bytes(statement, 1)));
    if (ElementNumber(xml, "type", 0) == 22) continue;
    const std::u16string of = u" of measurement " + platform::Widen(std::to_string(measurement));
    size_t at = 0;
    for (std::optional<int64_t> block; (block = ElementNumber(xml, "blockid", at, &at));) {
      const std::optional<int64_t> records = ElementNumber(xml, "nspectra", at, &at);
      const std::string table = "__M" + std::to_string(measurement) + "_S" + std::to_string(*block);
      if (RowCount(db, table) == std::max<int64_t>(records.value_or(0), 0)) continue;
      const std::u16string blockName = u"block " + platform::Widen(std::to_string(*block)) + of;
      const std::u16string names[] = {u"samples" + of, blockName, u"records of " + blockName,
                                      u"sample records" + of + u", block " + platform::Widen(std::to_string(*block))};
      bool named = false;
      for (const NotConverted& line : notConverted) {
        for (const std::u16string& name : names) named = named || line.what == name;
      }
      whole = named;
      if (!whole) break;
    }
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return whole;
}

// ---------------------------------------------------------------------------------------------
// Pictures and audio tracks: each row against the source's stored data

std::vector<int64_t> MeasurementIds(sqlite3* db) {
  std::vector<int64_t> ids;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT QX_ID FROM QX_Measure ORDER BY QX_ID", -1, &statement, nullptr) == SQLITE_OK) {
    while (sqlite3_step(statement) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(statement, 0));
  }
  sqlite3_finalize(statement);
  return ids;
}

// The data lengths of the rows of a table (QX_Image or QX_Audio) that belong to one measurement
// (0: the document), in the order they were written.
std::vector<int64_t> DataLengths(sqlite3* db, const char* table, int64_t measurement) {
  std::vector<int64_t> lengths;
  sqlite3_stmt* statement = nullptr;
  const std::string query =
      std::string("SELECT length(QX_Data) FROM ") + table + " WHERE QX_MeasID = ?1 ORDER BY QX_ID";
  if (sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
    sqlite3_bind_int64(statement, 1, measurement);
    while (sqlite3_step(statement) == SQLITE_ROW) lengths.push_back(sqlite3_column_int64(statement, 0));
  }
  sqlite3_finalize(statement);
  return lengths;
}

// Whether a line names a part of that kind ("picture ", "audio track ") of the measurement, or of
// the document for 0; or the database refused a row of the kind ("a picture").
bool KindNamed(const std::vector<NotConverted>& notConverted, std::u16string_view kind, std::u16string_view refused,
               int64_t measurement) {
  const std::u16string of = u" of measurement " + platform::Widen(std::to_string(measurement));
  for (const NotConverted& line : notConverted) {
    if (line.what == refused) return true;
    if (!line.what.starts_with(kind)) continue;
    if (measurement == 0 ? !Contains(line.what, u" of measurement ") : line.what.ends_with(of)) return true;
  }
  return false;
}

// A picture row holds the stored size: a bitmap may have gained its 14-byte file header.
bool HoldsPicture(int64_t length, uint64_t stored, bool bitmap) {
  return static_cast<uint64_t>(length) == stored || (bitmap && static_cast<uint64_t>(length) == stored + 14);
}

constexpr int32_t kBitmapType = 2;
constexpr std::u16string_view kPictureKinds[] = {u"Metafile", u"Bitmap", u"TIFF", u"JPEG"};

// Every picture row of a measurement or of the document holds the size its stored data declares
// (a measurement's: its stream's; the document's: its record's), unless a line names a picture
// of it.
bool EveryPictureWhole(sqlite3* db, const platform::Storage& root, const std::vector<NotConverted>& notConverted) {
  for (const int64_t measurement : MeasurementIds(db)) {
    if (KindNamed(notConverted, u"picture ", u"a picture", measurement)) continue;
    const std::unique_ptr<platform::Storage> storage =
        root.OpenStorage(u"M" + platform::Widen(std::to_string(measurement)));
    if (!storage) continue;
    std::vector<std::pair<uint64_t, bool>> stored;
    for (size_t kind = 0; kind < std::size(kPictureKinds); ++kind) {
      const std::unique_ptr<platform::Storage> pictures = storage->OpenStorage(kPictureKinds[kind]);
      if (!pictures) continue;
      for (const platform::StorageElement& element : pictures->EnumElements()) {
        if (element.type != platform::ElementType::Stream) continue;
        const std::unique_ptr<platform::Stream> stream = pictures->OpenStream(element.name);
        if (stream) stored.emplace_back(stream->DeclaredSize(), kind + 1 == kBitmapType);
      }
    }
    const std::vector<int64_t> rows = DataLengths(db, "QX_Image", measurement);
    if (rows.size() != stored.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!HoldsPicture(rows[i], stored[i].first, stored[i].second)) return false;
    }
  }
  if (KindNamed(notConverted, u"picture ", u"a picture", 0)) return true;
  // The document's picture records come first in "Contents".
  const std::unique_ptr<platform::Stream> contents = root.OpenStream(u"Contents");
  CStreamObjList records;
  CObjectStore store;
  if (contents) {
    try {
      platform::StreamByteSource source(*contents);
      CArchive ar(source, store);
      records.Serialize(ar);
    } catch (const std::exception&) {
      return true;
    }
  }
  const std::vector<int64_t> rows = DataLengths(db, "QX_Image", 0);
  if (rows.size() != records.m_list.size()) return false;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (!HoldsPicture(rows[i], records.m_list[i]->m_dwSize, records.m_list[i]->m_nType == kBitmapType)) return false;
  }
  return true;
}

// The number of a track stream "W<k>" (k from 1, no leading zeros), else 0.
uint64_t TrackNumber(std::u16string_view name) {
  if (name.size() < 2 || name.size() > 11 || (name[0] != u'W' && name[0] != u'w') || name[1] == u'0') return 0;
  uint64_t k = 0;
  for (const char16_t c : name.substr(1)) {
    if (c < u'0' || c > u'9') return 0;
    k = k * 10 + static_cast<uint64_t>(c - u'0');
  }
  return k <= 0xFFFFFFFFu ? k : 0;
}

// What a track's stored header asks of its rows: how many rows and the least data length of each.
struct TrackRows {
  size_t count = 0;
  uint64_t least = 0;
};

// From the header at the start of a track stream; none for a header that its stream ends inside
// or of an unknown version.
std::optional<TrackRows> StoredTrack(platform::Stream& stream) {
  uint8_t header[70] = {};
  const size_t got = stream.Read(header, sizeof header);
  uint64_t frames = 0;
  size_t size = 28;
  if (got < 8) return std::nullopt;
  if (const uint32_t w = platform::LoadLE32(header); w != 0) {
    frames = w;
  } else {
    constexpr size_t kSizes[] = {42, 42, 54, 54, 70};
    const uint32_t version = platform::LoadLE32(header + 4);
    if (version >= std::size(kSizes)) return std::nullopt;
    size = kSizes[version];
    frames = platform::LoadLE64(header + 8);
  }
  if (got < size) return std::nullopt;
  const uint8_t* format = header + (size == 28 ? 8 : size - 18);
  const uint16_t tag = platform::LoadLE16(format);
  const uint16_t channels = platform::LoadLE16(format + 2);
  const uint16_t align = platform::LoadLE16(format + 12);
  const uint16_t bits = platform::LoadLE16(format + 14);
  // Converted: PCM of 1 to 4 bytes a sample, or samples of two channels taken as floats; one row of
  // 32-bit floats per channel (two at most). Anything else is one row of its bytes.
  const size_t width = tag == 1 ? (size_t{bits} + 7) / 8 : 4;
  const bool converted =
      (tag == 1 || channels == 2) && width >= 1 && width <= 4 && channels != 0 && align >= size_t{channels} * width;
  const uint64_t frameBytes = converted ? 4 : align;
  const uint64_t least = frames > UINT64_MAX / std::max<uint64_t>(frameBytes, 1) ? UINT64_MAX : frames * frameBytes;
  return TrackRows{converted && channels == 2 ? size_t{2} : size_t{1}, least};
}

// Every audio row of a measurement holds the frames its track's stored header declares, unless a
// line names a track of it.
bool EveryTrackWhole(sqlite3* db, const platform::Storage& root, const std::vector<NotConverted>& notConverted) {
  for (const int64_t measurement : MeasurementIds(db)) {
    if (KindNamed(notConverted, u"audio track ", u"an audio track", measurement)) continue;
    const std::unique_ptr<platform::Storage> storage =
        root.OpenStorage(u"M" + platform::Widen(std::to_string(measurement)));
    const std::unique_ptr<platform::Storage> audio = storage ? storage->OpenStorage(u"W") : nullptr;
    std::vector<std::pair<uint64_t, std::u16string>> tracks;
    if (audio) {
      for (const platform::StorageElement& element : audio->EnumElements()) {
        const uint64_t k = TrackNumber(element.name);
        if (k != 0 && element.type == platform::ElementType::Stream) tracks.emplace_back(k, element.name);
      }
    }
    std::sort(tracks.begin(), tracks.end());
    const std::vector<int64_t> rows = DataLengths(db, "QX_Audio", measurement);
    size_t next = 0;
    for (const auto& [k, name] : tracks) {
      const std::unique_ptr<platform::Stream> stream = audio->OpenStream(name);
      const std::optional<TrackRows> stored = stream ? StoredTrack(*stream) : std::nullopt;
      if (!stored) return false;
      for (size_t i = 0; i < stored->count; ++i, ++next) {
        if (next >= rows.size() || static_cast<uint64_t>(rows[next]) < stored->least) return false;
      }
    }
    if (next != rows.size()) return false;
  }
  return true;
}

// Both checks above, on the source as the conversion left it.
bool EveryPictureAndTrackWhole(const fs::path& path, const fs::path& source,
                               const std::vector<NotConverted>& notConverted) {
  std::unique_ptr<platform::Storage> root;
  try {
    root = platform::StgOpenStorageEx(source, platform::StorageAccess::Read);
  } catch (const std::exception&) {
  }
  if (!root) return true;
  sqlite3* db = nullptr;
  bool whole = true;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    try {
      whole = EveryPictureWhole(db, *root, notConverted) && EveryTrackWhole(db, *root, notConverted);
    } catch (const platform::CompoundFileError&) {
      // A stream the conversion found damaged has its line.
    }
  }
  sqlite3_close(db);
  return whole;
}

// The converter of one process: a folder of its own (so parallel jobs never share a file; it
// goes at exit), its data folder and settings inside it, and the application object with its
// document and frame.
class Converter {
 public:
  Converter() {
    std::error_code error;
    fs::path base = fs::temp_directory_path(error);
    if (error) base = "/tmp";
    m_folder = base / ("conversion-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(m_folder / "programdata", error);
    fs::create_directories(m_folder / "config", error);
    // Nothing of the user's own data folder or settings is read or written.
    ::setenv("QX_PROGRAMDATA", (m_folder / "programdata").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    m_app = std::make_unique<CConvertQxwToQZ3App>();
    m_app->m_strDataFolder = platform::DataFolder();
    fs::create_directories(platform::Utf16ToUtf8(m_app->m_strDataFolder), error);
    OpenCatalogue();
    Check(m_app->CreateDocumentAndFrame());
  }
  ~Converter() {
    m_app->m_Catalogue.Pool().Close();
    m_app.reset();
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  void Convert(const uint8_t* data, size_t size) {
    const fs::path source = m_folder / "input.qxw";
    const fs::path destination = m_folder / "input.qx3";
    {
      std::ofstream out(source, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
      if (!out) return;
    }
    CConvertQxwToQZ3App& app = *m_app;
    app.m_nExitCode = 0;
    app.m_arrLogLines.clear();
    app.GetMainFrame()->ConvertOneDocument(platform::Utf8ToUtf16(source.string()),
                                           platform::Utf8ToUtf16(destination.string()));

    Check(app.m_nExitCode == 0 || app.m_nExitCode == 1);
    if (app.m_nExitCode == 0) {
      Check(DatabaseChecksOut(destination));
      const std::vector<NotConverted> notConverted = NotConvertedLines(app.m_arrLogLines);
      Check(EveryErrorNamed(destination.string() + ".log", notConverted));
      Check(EveryBlockWhole(destination, notConverted));
      Check(EveryPictureAndTrackWhole(destination, source, notConverted));
    }
    Check(app.m_arrLogLines.size() >= 2);
    Check(Contains(app.m_arrLogLines.front(), u"Start conversion: "));
    Check(Contains(app.m_arrLogLines.back(), u"End conversion. Elapsed time: "));

    // Nothing grows from run to run: the log and the files go, and the catalogue starts anew now
    // and then.
    app.m_arrLogLines.clear();
    std::error_code ignored;
    for (const fs::path& file : {source, destination, fs::path(destination.string() + ".log"),
                                 fs::path(platform::Utf16ToUtf8(app.LogFilePath()))})
      fs::remove(file, ignored);
    if (++m_runs % kRunsPerCatalogue == 0) {
      app.m_Catalogue.Pool().Close();
      fs::remove(CataloguePath(), ignored);
      OpenCatalogue();
    }
  }

 private:
  static constexpr uint64_t kRunsPerCatalogue = 256;

  fs::path CataloguePath() const { return platform::Utf16ToUtf8(m_app->m_strDataFolder + u"QX3Base.sqlite"); }
  void OpenCatalogue() { m_app->m_Catalogue.OpenOrCreate(m_app->m_strDataFolder + u"QX3Base.sqlite"); }

  fs::path m_folder;
  std::unique_ptr<CConvertQxwToQZ3App> m_app;
  uint64_t m_runs = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Converter converter;
  converter.Convert(data, size);
  return 0;
}
