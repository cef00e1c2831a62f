// Damaged compound files: each case is a small file of our writer with a few bytes changed. The
// reader either refuses the file with CompoundFileError, refuses one stream, or reads what is
// there; it never crashes, hangs or allocates by a size the file cannot back.

#include "CfbTestSupport.h"

#include "compoundfile/CfbFormat.h"
#include "compoundfile/CompoundFile.h"
#include "lib/CfbWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <functional>

namespace platform {
namespace {

using namespace cfb;

// Damages copies of one small CfbWriter file and checks, case by case, whether opening fails, one
// stream fails or the stream reads the expected bytes. Fixture builds the file, keeps its layout,
// and offers writers of little-endian words at header, table, mini-table and directory offsets.
// Each Case pairs a damage with an Outcome, an error text fragment, the stream concerned and its
// expected content, and the main test applies each one to a fresh Fixture and checks the streams
// that should stay intact. Further tests cover a huge version 4 size, cfbtool's one-line errors
// and its escaping of names and paths. Pattern here is a plain arithmetic sequence, not random.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 3 + seed + i / 97);
  return bytes;
}

// The undamaged file: Big (regular, sectors 0 to 9), Pad (regular, 300 sectors, so that big
// table counts still fit the file), Mini and Dir/Inner (mini stream).
struct Fixture {
  // Layout and bytes come from the same writer, so every offset the helpers compute lands in these
  // bytes.
  Fixture() {
    writer.AddStream(u"Big", Pattern(5000, 1));
    writer.AddStream(u"Pad", Pattern(300 * 512, 2));
    writer.AddStream(u"Mini", Pattern(200, 3));
    writer.AddStream(u"Dir/Inner", Pattern(100, 4));
    layout = writer.Layout();
    bytes = writer.Build();
  }
  // The pointer lasts only until bytes grows or shrinks; cases that append or resize must take new
  // pointers afterwards.
  uint8_t* At(uint64_t offset) { return reinterpret_cast<uint8_t*>(bytes.data()) + offset; }
  void Header16(size_t field, uint16_t value) { StoreLE16(At(field), value); }
  void Header32(size_t field, uint32_t value) { StoreLE32(At(field), value); }
  // Overwrites the allocation-table entry of a sector, which names the next sector of its chain.
  void Fat(uint32_t sector, uint32_t value) { StoreLE32(At(layout.FatEntryOffset(sector)), value); }
  void MiniFat(uint32_t sector, uint32_t value) { StoreLE32(At(layout.MiniFatEntryOffset(sector)), value); }
  void Entry32(const std::u16string& path, size_t field, uint32_t value) {
    StoreLE32(At(layout.EntryOffset(path) + field), value);
  }
  uint32_t Id(const std::u16string& path) const { return layout.entryIds.at(path); }
  uint32_t Start(const std::u16string& path) const { return layout.startSectors.at(path); }
  // Counts the 512-byte sectors after the header, which is also the index of a sector appended
  // next.
  uint32_t FileSectors() const { return static_cast<uint32_t>(bytes.size() / 512 - 1); }

  CfbWriter writer;
  CfbLayout layout;
  std::string bytes;
};

// RefusedAtOpen: StgOpenStorageEx fails; StreamRefused: the file opens but Stat and Read of the
// stream throw; Reads: the stream reads as content.
enum class Outcome { RefusedAtOpen, StreamRefused, Reads };

// The defaults make a Reads case without stream or content demand that Big reads exactly as
// written.
struct Case {
  const char* name;
  std::function<void(Fixture&)> damage;
  Outcome outcome;
  const char* message = "";                // part of the error text
  std::u16string stream = u"Big";          // the stream the outcome is about
  std::string content = Pattern(5000, 1);  // what that stream reads as (Reads)
};

std::vector<Case> Cases() {
  // Big is 5000 bytes in ten 512-byte sectors: ending its chain at its fourth sector leaves 2048
  // bytes, and a size beyond the chain reads all ten sectors, 5120 bytes, so 120 zero bytes follow
  // the data.
  const std::string big = Pattern(5000, 1);
  // Mini is 200 bytes in four 64-byte mini sectors: ending its chain after two leaves 128 bytes,
  // and a size beyond the chain reads 256 bytes, 56 of them zeros.
  const std::string mini = Pattern(200, 3);
  // Each lambda writes into a fresh Fixture, so damages never add up between cases.
  std::vector<Case> cases = {
      // Header.
      {"sector shift 10", [](Fixture& f) { f.Header16(hdr::kSectorShift, 10); }, Outcome::RefusedAtOpen, "sector size"},
      {"sector shift 0", [](Fixture& f) { f.Header16(hdr::kSectorShift, 0); }, Outcome::RefusedAtOpen, "sector size"},
      {"version 2", [](Fixture& f) { f.Header16(hdr::kMajorVersion, 2); }, Outcome::RefusedAtOpen, "version"},
      {"byte order", [](Fixture& f) { f.Header16(hdr::kByteOrder, 0xFEFF); }, Outcome::RefusedAtOpen, "byte-order"},
      {"table count beyond the file", [](Fixture& f) { f.Header32(hdr::kFatSectorCount, 0xFFFFFFF0); },
       Outcome::RefusedAtOpen, "larger than the file"},
      {"table count without index", [](Fixture& f) { f.Header32(hdr::kFatSectorCount, 120); }, Outcome::RefusedAtOpen,
       "index ends early"},
      {"index sector points at itself",
       [](Fixture& f) {
         // A sector inside Pad's data, so writing into it disturbs no table.
         const uint32_t sector = f.Start(u"Pad") + 10;
         // 240 table sectors need 109 header slots plus 131 index entries; an index sector holds
         // 127 entries and a next pointer, so two index sectors are declared, and Pad keeps 240
         // within the file's size.
         f.Header32(hdr::kFatSectorCount, 240);
         f.Header32(hdr::kFirstDifatSector, sector);
         f.Header32(hdr::kDifatSectorCount, 2);
         // The last four bytes of an index sector point to the next one; pointing at itself makes
         // the index chain loop.
         StoreLE32(f.At(f.layout.SectorOffset(sector) + 508), sector);
       },
       Outcome::RefusedAtOpen, "loops"},
      {"table sector past the end", [](Fixture& f) { f.Header32(hdr::kDifat, f.FileSectors() + 3); },
       Outcome::RefusedAtOpen, "past the end"},
      {"no directory", [](Fixture& f) { f.Header32(hdr::kFirstDirSector, kEndOfChain); }, Outcome::RefusedAtOpen,
       "no directory"},
      {"directory chain loops", [](Fixture& f) { f.Fat(f.layout.firstDirSector, f.layout.firstDirSector); },
       Outcome::RefusedAtOpen, "loops"},
      {"absurd mini table count", [](Fixture& f) { f.Header32(hdr::kMiniFatSectorCount, 0xFFFFFFFF); }, Outcome::Reads},
      {"absurd index count", [](Fixture& f) { f.Header32(hdr::kDifatSectorCount, 0xFFFFFFFF); }, Outcome::Reads},
      {"odd mini cutoff and mini sector shift",
       [](Fixture& f) {
         // Mini must still read as written with these header values changed.
         f.Header32(hdr::kMiniCutoff, 512);
         f.Header16(hdr::kMiniSectorShift, 9);
       },
       Outcome::Reads, "", u"Mini", mini},
      {"garbage in unused header slots",
       [](Fixture& f) {
         // Only the slots beyond those the table count covers get garbage, so the case expects the
         // reader to ignore unused slots and the first-index field.
         for (size_t i = f.layout.fatSectors.size(); i < kHeaderDifatSlots; ++i) f.Header32(hdr::kDifat + 4 * i, 7);
         f.Header32(hdr::kFirstDifatSector, 12345);
       },
       Outcome::Reads},
      {"garbage in the upper half of a version 3 size",
       [](Fixture& f) { f.Entry32(u"Big", ent::kSize + 4, 0xDEADBEEF); }, Outcome::Reads},
      {"trailing data", [](Fixture& f) { f.bytes += std::string(1000, 'x'); }, Outcome::Reads},
      {"file cut inside the tables", [](Fixture& f) { f.bytes.resize(f.bytes.size() - 700); }, Outcome::RefusedAtOpen,
       "past the end"},
      {"file shorter than a header", [](Fixture& f) { f.bytes.resize(300); }, Outcome::RefusedAtOpen,
       "not a compound file"},

      // Allocation-table chains.
      {"sector points at itself", [](Fixture& f) { f.Fat(f.Start(u"Big"), f.Start(u"Big")); }, Outcome::StreamRefused,
       "loops"},
      {"chain loops back", [](Fixture& f) { f.Fat(f.Start(u"Big") + 5, f.Start(u"Big") + 2); }, Outcome::StreamRefused,
       "loops"},
      {"sector beyond the table", [](Fixture& f) { f.Fat(f.Start(u"Big") + 3, 100000); }, Outcome::StreamRefused,
       "beyond the allocation table"},
      {"sector past the end of the file", [](Fixture& f) { f.Fat(f.Start(u"Big") + 3, f.FileSectors() + 2); },
       Outcome::StreamRefused, "past the end"},
      {"free marker inside a chain", [](Fixture& f) { f.Fat(f.Start(u"Big") + 3, kFreeSect); }, Outcome::StreamRefused,
       "marker"},
      {"table marker inside a chain", [](Fixture& f) { f.Fat(f.Start(u"Big") + 3, kFatSect); }, Outcome::StreamRefused,
       "marker"},
      {"start sector is a marker", [](Fixture& f) { f.Entry32(u"Big", ent::kStart, kDifSect); }, Outcome::StreamRefused,
       "marker"},
      {"chain ends early", [](Fixture& f) { f.Fat(f.Start(u"Big") + 3, kEndOfChain); }, Outcome::Reads, "", u"Big",
       big.substr(0, 2048)},
      {"size beyond the chain and the file", [](Fixture& f) { f.Entry32(u"Big", ent::kSize, 0xFFFFFFF0); },
       Outcome::Reads, "", u"Big", big + std::string(120, '\0')},
      {"chain longer than the size", [](Fixture& f) { f.Entry32(u"Big", ent::kSize, 4100); }, Outcome::Reads, "",
       u"Big", big.substr(0, 4100)},
      {"last sector cut by the end of the file",
       [](Fixture& f) {
         // Big's last sector moved to a new last sector of the file, which then loses 200 bytes.
         const uint32_t last = f.Start(u"Big") + 9;
         // Taken before appending, so it is the index the copied sector gets.
         const uint32_t moved = f.FileSectors();
         f.bytes += f.bytes.substr(f.layout.SectorOffset(last), 512);
         // The chain now skips Big's original last sector and ends at the copy.
         f.Fat(last - 1, moved);
         f.Fat(moved, kEndOfChain);
         // The copy keeps 312 of its 512 bytes, so Big reads 9 * 512 + 312 = 4920 bytes.
         f.bytes.resize(f.bytes.size() - 200);
       },
       Outcome::Reads, "", u"Big", big.substr(0, 9 * 512 + 312)},

      // Mini-table chains.
      {"mini sector points at itself", [](Fixture& f) { f.MiniFat(f.Start(u"Mini"), f.Start(u"Mini")); },
       Outcome::StreamRefused, "loops", u"Mini"},
      {"mini sector beyond the mini table", [](Fixture& f) { f.MiniFat(f.Start(u"Mini") + 1, 5000); },
       Outcome::StreamRefused, "mini allocation table", u"Mini"},
      {"mini sector past the mini stream", [](Fixture& f) { f.MiniFat(f.Start(u"Mini") + 1, 100); },
       Outcome::StreamRefused, "past the end of the mini stream", u"Mini"},
      // Mini's four and Inner's two mini sectors make a mini stream of 384 bytes: sector 6 starts
      // at its end, sector 5 is its last.
      {"mini sector at the end of the mini stream", [](Fixture& f) { f.MiniFat(f.Start(u"Mini") + 1, 6); },
       Outcome::StreamRefused, "past the end of the mini stream", u"Mini"},
      {"mini stream shorter than its streams", [](Fixture& f) { f.Entry32(u"", ent::kSize, 64 * 3); },
       Outcome::StreamRefused, "past the end of the mini stream", u"Mini"},
      {"mini chain ends early", [](Fixture& f) { f.MiniFat(f.Start(u"Mini") + 1, kEndOfChain); }, Outcome::Reads, "",
       u"Mini", mini.substr(0, 128)},
      {"mini size beyond the chain", [](Fixture& f) { f.Entry32(u"Mini", ent::kSize, 4000); }, Outcome::Reads, "",
       u"Mini", mini + std::string(56, '\0')},

      // Directory.
      {"child out of range", [](Fixture& f) { f.Entry32(u"", ent::kChild, 1000); }, Outcome::RefusedAtOpen,
       "out of range"},
      {"sibling out of range", [](Fixture& f) { f.Entry32(u"Big", ent::kLeft, 0xFFFFFFF0); }, Outcome::RefusedAtOpen,
       "out of range"},
      {"sibling points at itself", [](Fixture& f) { f.Entry32(u"Big", ent::kRight, f.Id(u"Big")); },
       Outcome::RefusedAtOpen, "reached twice"},
      {"storage holds its parent's child", [](Fixture& f) { f.Entry32(u"Dir/Inner", ent::kLeft, f.Id(u"Big")); },
       Outcome::RefusedAtOpen, "reached twice"},
      {"storage holds itself", [](Fixture& f) { f.Entry32(u"Dir", ent::kChild, f.Id(u"Dir")); }, Outcome::RefusedAtOpen,
       "reached twice"},
      {"tree reaches the root", [](Fixture& f) { f.Entry32(u"Dir/Inner", ent::kRight, 0); }, Outcome::RefusedAtOpen,
       "reached twice"},
      {"name longer than 64 bytes",
       [](Fixture& f) { StoreLE16(f.At(f.layout.EntryOffset(u"Big") + ent::kNameLength), 66); }, Outcome::RefusedAtOpen,
       "name too long"},
      {"invalid entry type", [](Fixture& f) { f.At(f.layout.EntryOffset(u"Big"))[ent::kType] = 3; },
       Outcome::RefusedAtOpen, "invalid entry type"},
      {"unused entry in the tree", [](Fixture& f) { f.At(f.layout.EntryOffset(u"Big"))[ent::kType] = 0; },
       Outcome::RefusedAtOpen, "invalid entry type"},
      {"first entry not the root", [](Fixture& f) { f.At(f.layout.EntryOffset(0u))[ent::kType] = 1; },
       Outcome::RefusedAtOpen, "not the root"},
  };
  return cases;
}

TEST(CompoundFileDamage, ReadsWhatIsThereOrFailsClearly) {
  testsupport::TempFolder folder;
  // Dir/Inner is left out; these three are checked in every case that opens.
  const std::vector<std::pair<std::u16string, std::string>> intact = {
      {u"Big", Pattern(5000, 1)}, {u"Mini", Pattern(200, 3)}, {u"Pad", Pattern(300 * 512, 2)}};
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Fixture fixture;
    c.damage(fixture);
    const std::string path = folder.Join("damaged.ole");
    testsupport::WriteFile(path, fixture.bytes);
    std::string error;
    const auto root = StgOpenStorageEx(path, StorageAccess::Read, &error);
    if (c.outcome == Outcome::RefusedAtOpen) {
      EXPECT_FALSE(root);
      // An empty fragment matches any error text.
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
      continue;
    }
    // A failed open ends this case, since the stream checks need the root.
    ASSERT_TRUE(root) << error;
    for (const auto& [name, bytes] : intact) {
      const auto stream = root->OpenStream(name, StorageAccess::Read);
      ASSERT_TRUE(stream);
      if (name != c.stream) {
        // One byte more than the stream, so reading past its size shows as a wrong count.
        std::string all(bytes.size() + 1, '\0');
        EXPECT_EQ(stream->Read(all.data(), all.size()), bytes.size());
        continue;
      }
      if (c.outcome == Outcome::StreamRefused) {
        // Stat alone must raise the error, with the case's fragment in its text.
        try {
          stream->Stat();
          ADD_FAILURE() << "no error";
        } catch (const CompoundFileError& e) {
          EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        char byte;
        // Read must fail too, not return a partial stream.
        EXPECT_THROW(stream->Read(&byte, 1), CompoundFileError);
        continue;
      }
      EXPECT_EQ(stream->Stat(), c.content.size());
      // 100 spare bytes catch a stream that reads beyond its stated size.
      std::string all(c.content.size() + 100, '\0');
      all.resize(stream->Read(all.data(), all.size()));
      EXPECT_EQ(all, c.content);
    }
  }
}

TEST(CompoundFileDamage, HugeDeclaredSizesAllocateNothing) {
  // Version 4 sizes are 64 bits: a stream claiming 2^62 bytes reads as the sectors it has.
  CfbWriter writer(4);
  writer.AddStream(u"Big", Pattern(5000, 1));
  // Layout is taken from the same writer before the bytes are built, so the entry offset fits.
  const CfbLayout layout = writer.Layout();
  std::string bytes = writer.Build();
  StoreLE64(reinterpret_cast<uint8_t*>(bytes.data()) + layout.EntryOffset(u"Big") + ent::kSize, uint64_t{1} << 62);
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder.Join("huge.ole"), bytes);
  const auto root = StgOpenStorageEx(folder.Join("huge.ole"), StorageAccess::Read);
  ASSERT_TRUE(root);
  const auto stream = root->OpenStream(u"Big", StorageAccess::Read);
  // With 4096-byte sectors Big's 5000 bytes fill two sectors, so Stat reports the 8192 bytes of
  // the chain, not 2^62.
  EXPECT_EQ(stream->Stat(), 8192u);
}

TEST(CompoundFileDamage, CfbtoolReportsDamageOnOneLine) {
  testsupport::TempFolder folder;
  // One case fails at open and one fails only the stream Big, so list and cat are each tried on
  // both kinds.
  for (const char* name : {"child out of range", "sector points at itself"}) {
    SCOPED_TRACE(name);
    Fixture fixture;
    for (const Case& c : Cases())
      if (std::string(c.name) == name) c.damage(fixture);
    const std::string path = folder.Join("damaged.ole");
    testsupport::WriteFile(path, fixture.bytes);
    for (const auto& args : std::vector<std::vector<std::string>>{{cfbtest::CfbtoolPath(), "list", path},
                                                                  {cfbtest::CfbtoolPath(), "cat", path, "Big"}}) {
      const auto result = cfbtest::RunProgram(args);
      EXPECT_EQ(result.exitCode, 1);
      ASSERT_FALSE(result.err.empty());
      // The message must be one line ending in its only newline.
      EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
      // rfind with position 0 tests that the message starts with the tool name and the path.
      EXPECT_EQ(result.err.rfind("cfbtool: " + path + ": ", 0), 0u) << result.err;
    }
  }
}

// Names come from the file, and the paths of errors from the command line: cfbtool prints them
// escaped as qxconvert does, so that a damaged file cannot drive the terminal.
TEST(CompoundFileDamage, CfbtoolPrintsNamesEscaped) {
  testsupport::TempFolder folder;
  CfbWriter writer;
  // The slash makes a storage named with an escape sequence holding a stream whose name ends in
  // U+009B.
  writer.AddStream(u"a\x1B[2Jb/s\u009B", "xyz");
  const std::string file = folder.Join("names.ole");
  writer.Write(file);
  const std::string missing = folder.Join("gone\x1B[31m.ole");
  struct Run {
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
  };
  const Run runs[] = {
      {{"list", file}, 0, "a\\033[2Jb/s\\302\\233\t3\n", ""},
      {{"cat", file, "a\x1B[2Jb/s\u009B"}, 0, "xyz", ""},
      {{"cat", file, "a\x1B[2Jb/\x1B[31m"}, 1, "", "cfbtool: no stream a\\033[2Jb/\\033[31m\n"},
      {{"cat", file, "\x1B[31m/s"}, 1, "", "cfbtool: no storage \\033[31m\n"},
  };
  for (const Run& c : runs) {
    SCOPED_TRACE(c.arguments.back());
    std::vector<std::string> commandLine = {cfbtest::CfbtoolPath()};
    commandLine.insert(commandLine.end(), c.arguments.begin(), c.arguments.end());
    const auto result = cfbtest::RunProgram(commandLine);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
  }
  const auto gone = cfbtest::RunProgram({cfbtest::CfbtoolPath(), "list", missing});
  EXPECT_EQ(gone.exitCode, 1);
  // The path of a missing file, taken from the command line, is escaped in the error as well.
  EXPECT_TRUE(gone.err.starts_with("cfbtool: " + folder.Path() + "/gone\\033[31m.ole: ")) << gone.err;
  // No raw escape byte may reach the terminal anywhere in the message.
  EXPECT_EQ(gone.err.find('\x1B'), std::string::npos) << gone.err;
}

}  // namespace
}  // namespace platform
