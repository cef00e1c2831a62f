// Adding empty streams and storages to existing compound files in place: the result reads with
// python3-olefile and libgsf, keeps every other element as it was, keeps each sibling tree a
// valid red-black tree in the format's name order, and survives a failure half-way. Files whose
// structure does not check out are left byte for byte as they were.

#include "CfbTestSupport.h"

#include "compoundfile/CfbFormat.h"
#include "compoundfile/CompoundFile.h"
#include "lib/CfbDamage.h"
#include "lib/CfbWriter.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace platform {
namespace {

// Prints one line per reachable entry (path, type, class id, times, start sector, size, flags)
// and fails unless the sibling trees of the storages named after the file (paths, "" for the
// root) are red-black trees in the format's name order.
const char* const kDirectoryScript = R"(
import sys, olefile
ole = olefile.OleFileIO(sys.argv[1])
checked = set(sys.argv[2:])
def key(name):
    return (len(name), name.upper())
def tree(sid, lo, hi, parent_red, where):
    if sid == olefile.NOSTREAM:
        return 1
    e = ole.direntries[sid]
    k = key(e.name)
    if (lo is not None and not lo < k) or (hi is not None and not k < hi):
        sys.exit("out of order at %s/%s" % (where, e.name))
    red = e.color == 0
    if red and parent_red:
        sys.exit("red child of a red node at %s/%s" % (where, e.name))
    left = tree(e.sid_left, lo, k, red, where)
    if left != tree(e.sid_right, k, hi, red, where):
        sys.exit("unequal black heights at %s/%s" % (where, e.name))
    return left + (0 if red else 1)
def walk(entry, path):
    if path in checked:
        checked.remove(path)
        if entry.sid_child != olefile.NOSTREAM and ole.direntries[entry.sid_child].color == 0:
            sys.exit("red tree root in %s" % path)
        tree(entry.sid_child, None, None, False, path)
    for kid in entry.kids:
        p = (path + "/" if path else "") + kid.name
        print("%s\t%d\t%s\t%d\t%d\t%d\t%d\t%d" % (p.encode("utf-8").hex(), kid.entry_type, kid.clsid,
              kid.createTime, kid.modifyTime, kid.isectStart if kid.size else 0, kid.size, kid.dwUserFlags))
        if kid.entry_type == olefile.STGTY_STORAGE:
            walk(kid, p)
walk(ole.root, "")
if checked:
    sys.exit("no storage %s" % checked)
)";

std::set<std::string> Directory(const std::string& file, const std::set<std::string>& checked = {}) {
  std::vector<std::string> args = {"/usr/bin/python3", "-c", kDirectoryScript, file};
  args.insert(args.end(), checked.begin(), checked.end());
  const auto result = cfbtest::RunProgram(args);
  EXPECT_EQ(result.exitCode, 0) << file << ": " << result.err;
  std::set<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.insert(line);
  return lines;
}

std::string Hex(const std::string& text) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : text) {
    hex.push_back(digits[c >> 4]);
    hex.push_back(digits[c & 15]);
  }
  return hex;
}

// The directory line olefile gives for a new empty element.
std::string NewEntryLine(const std::string& path, bool storage) {
  return Hex(path) + (storage ? "\t1\t\t0\t0\t0\t0\t0" : "\t2\t\t0\t0\t0\t0\t0");
}

void ExpectGsfReads(const std::string& file, const cfbtest::Listing& listing) {
  const auto list = cfbtest::RunProgram({"gsf", "list", file});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  for (const auto& [path, info] : listing) {
    const auto cat = cfbtest::RunProgram({"gsf", "cat", file, path});
    EXPECT_EQ(cat.exitCode, 0) << path << ": " << cat.err;
    EXPECT_EQ((cfbtest::StreamInfo{cat.out.size(), cfbtest::Crc32(cat.out)}), info) << path;
  }
}

std::unique_ptr<Storage> OpenWrite(const std::string& path) {
  std::string error;
  auto root = StgOpenStorageEx(path, StorageAccess::ReadWrite, &error);
  EXPECT_TRUE(root) << error;
  return root;
}

std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) >> 3);
  return bytes;
}

class CompoundFileCreateTest : public ::testing::Test {
 protected:
  // Adds elements (path, storage?) one by one through the API and checks the file after all.
  void AddAndCheck(const std::string& file, const std::vector<std::pair<std::u16string, bool>>& added) {
    const std::set<std::string> before = Directory(file);
    cfbtest::Listing listing = cfbtest::ListWithReader(file);
    ASSERT_EQ(listing, cfbtest::ListWithOlefile(file));
    std::set<std::string> expected = before;
    std::set<std::string> changed;
    {
      const auto root = OpenWrite(file);
      ASSERT_TRUE(root);
      for (const auto& [path, storage] : added) {
        const size_t slash = path.rfind(u'/');
        std::vector<std::unique_ptr<Storage>> parents;
        Storage* parent = root.get();
        for (size_t begin = 0, end; (end = path.find(u'/', begin)) != std::u16string::npos; begin = end + 1) {
          parents.push_back(parent->OpenStorage(path.substr(begin, end - begin), StorageAccess::ReadWrite));
          ASSERT_TRUE(parents.back());
          parent = parents.back().get();
        }
        Storage& at = *parent;
        const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
        changed.insert(slash == std::u16string::npos ? "" : Utf16ToUtf8(path.substr(0, slash)));
        if (storage) {
          EXPECT_TRUE(at.CreateStorage(name));
        } else {
          const auto stream = at.CreateStream(name);
          ASSERT_TRUE(stream);
          EXPECT_EQ(stream->Stat(), 0u);
          listing[Utf16ToUtf8(path)] = {};
        }
        expected.insert(NewEntryLine(Utf16ToUtf8(path), storage));
        // The new element is visible at once, in name order.
        std::vector<std::u16string> names;
        for (const auto& element : at.EnumElements()) names.push_back(element.name);
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                                   [](const auto& a, const auto& b) { return cfb::CompareNames(a, b) < 0; }));
      }
      root->Commit();
    }
    EXPECT_EQ(Directory(file, changed), expected);
    EXPECT_EQ(cfbtest::ListWithReader(file), listing);
    EXPECT_EQ(cfbtest::ListWithOlefile(file), listing);
    ExpectGsfReads(file, listing);
  }

  testsupport::TempFolder m_folder;
};

TEST_F(CompoundFileCreateTest, AddsToFilesOfOurWriter) {
  // The directory after the data, or first in the file, where the sectors it leaves are the
  // file's first ones.
  struct Layout {
    unsigned version;
    bool directoryFirst;
  };
  for (const Layout l : {Layout{3, false}, Layout{4, false}, Layout{3, true}}) {
    const unsigned version = l.version;
    SCOPED_TRACE(std::to_string(version) + (l.directoryFirst ? ", directory first" : ""));
    CfbWriter writer(version);
    if (l.directoryFirst) writer.SetDirectoryFirst();
    writer.AddStream(u"Version", Pattern(16, 1));
    writer.AddStream(u"PrintOption", Pattern(5000, 2));
    writer.AddStream(u"M1/Data", Pattern(300, 3));
    const std::string file = m_folder.Join("own" + std::to_string(version) + ".ole");
    writer.Write(file);
    AddAndCheck(file, {{u"Contents", false},
                       {u"RefCurve", true},
                       {u"Weight", true},
                       {u"Weight/W1", false},
                       {u"M1/Extra", false},
                       {u"M1/Thirty-one characters, the most", false}});
  }
}

TEST_F(CompoundFileCreateTest, AddsToFilesOfOtherWriters) {
  const std::string lite = m_folder.Join("lite.ole");
  const std::string script = m_folder.Join("make.pl");
  testsupport::WriteFile(script, R"(
use strict; use OLE::Storage_Lite;
my @t = (0, 0, 0, 1, 0, 100);
sub Name { OLE::Storage_Lite::Asc2Ucs($_[0]) }
my @files = map { OLE::Storage_Lite::PPS::File->new(Name("S$_"), 'x' x ($_ * 700)) } 1 .. 9;
my $dir = OLE::Storage_Lite::PPS::Dir->new(Name('Dir'), \@t, \@t, [@files[0 .. 2]]);
my $root = OLE::Storage_Lite::PPS::Root->new(\@t, \@t, [@files[3 .. 8], $dir]);
$root->save($ARGV[0]) or die "cannot save";
)");
  ASSERT_EQ(cfbtest::RunProgram({"perl", script, lite}).exitCode, 0);
  // Storage_Lite runs every stream's chain on into the next one's: readers stop at each size,
  // but such a file is never changed.
  const std::string written = testsupport::ReadFile(lite);
  {
    const auto root = OpenWrite(lite);
    ASSERT_TRUE(root);
    EXPECT_THROW(root->CreateStream(u"Contents"), CompoundFileError);
  }
  EXPECT_EQ(testsupport::ReadFile(lite), written);

  std::filesystem::create_directories(m_folder.Join("top/Sub"));
  testsupport::WriteFile(m_folder.Join("top/One"), Pattern(100, 4));
  testsupport::WriteFile(m_folder.Join("top/Sub/Two"), Pattern(9000, 5));
  const std::string gsf = m_folder.Join("gsf.ole");
  ASSERT_EQ(cfbtest::RunProgram({"gsf", "createole", gsf, m_folder.Join("top")}).exitCode, 0);
  AddAndCheck(gsf, {{u"Contents", false}, {u"top/Sub/Three", false}, {u"top/Zed", true}});

  const std::string doc = m_folder.CopyIn("/usr/share/clamav-testfiles/clam.ole.doc", "clam.doc");
  AddAndCheck(doc, {{u"Contents", false}, {u"ObjectPool/New", true}, {u"ObjectPool/_1279313719/New", false}});
  const std::string xls =
      m_folder.CopyIn("/usr/share/doc/libspreadsheet-parseexcel-perl/examples/sample/Excel/Test97.xls", "test97.xls");
  AddAndCheck(xls, {{u"Contents", false}, {u"_VBA_PROJECT_CUR/VBA/New", false}, {u"RefCurve", true}});
}

TEST_F(CompoundFileCreateTest, GrowsTheDirectory) {
  // Four entries per 512-byte directory sector: forty new elements take ten more sectors.
  CfbWriter writer;
  writer.AddStream(u"Old", Pattern(100, 1));
  const std::string file = m_folder.Join("many.ole");
  writer.Write(file);
  std::vector<std::pair<std::u16string, bool>> added;
  for (int i = 0; i < 40; ++i) added.emplace_back(u"N" + Utf8ToUtf16(std::to_string(i * 7919 % 1000)), i % 5 == 0);
  AddAndCheck(file, added);
}

// A version 3 file whose allocation table has no free entry left: the next sector needs a new
// table sector. Besides Big's data the file holds one sector each of mini stream, mini table and
// directory, the table sectors and the index sectors (127 table sectors each beyond the 109 of
// the header).
uint64_t FullTableBigSize(uint32_t fatSectors) {
  const uint32_t difatSectors = fatSectors > 109 ? (fatSectors - 109 + 126) / 127 : 0;
  return (uint64_t{fatSectors} * 128 - 3 - fatSectors - difatSectors) * 512;
}

void FullTableBigBytes(uint64_t offset, char* out, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = static_cast<char>((offset + i) % 251);
}

std::string FullTableFile(const std::string& path, uint32_t fatSectors) {
  CfbWriter writer;
  writer.AddStream(u"Big", FullTableBigSize(fatSectors), FullTableBigBytes);
  writer.AddStream(u"Small", "small");
  const CfbLayout layout = writer.Layout();
  const uint32_t last = layout.difatSectors.empty() ? layout.fatSectors.back() : layout.difatSectors.back();
  EXPECT_EQ(layout.fatSectors.size(), fatSectors);
  EXPECT_EQ(last + 1, fatSectors * 128);
  writer.Write(path);
  return path;
}

// The streams of FullTableFile, made again as its writer made them.
cfbtest::Listing FullTableListing(uint32_t fatSectors) {
  const uint64_t size = FullTableBigSize(fatSectors);
  uint32_t crc = 0;
  std::string chunk(1 << 20, '\0');
  for (uint64_t at = 0; at < size; at += chunk.size()) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(chunk.size(), size - at));
    FullTableBigBytes(at, chunk.data(), count);
    crc = cfbtest::Crc32(std::string_view(chunk.data(), count), crc);
  }
  return {{"Big", {size, crc}}, {"Small", {5, cfbtest::Crc32("small")}}};
}

uint32_t HeaderField(const std::string& file, size_t offset) {
  uint8_t bytes[4] = {};
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(bytes), sizeof bytes);
  return platform::LoadLE32(bytes);
}

TEST_F(CompoundFileCreateTest, GrowsTheAllocationTableAndItsIndex) {
  struct Case {
    uint32_t fatSectors;
    uint32_t difatBefore;
    uint32_t difatAfter;
  };
  // 10: room in the header; 109: the header is full, so the first index sector comes;
  // 150: the new table sector goes into a free slot of the existing index sector.
  for (const Case c : {Case{10, 0, 0}, Case{109, 0, 1}, Case{150, 1, 1}}) {
    SCOPED_TRACE(c.fatSectors);
    const std::string file = FullTableFile(m_folder.Join("full" + std::to_string(c.fatSectors) + ".ole"), c.fatSectors);
    ASSERT_EQ(HeaderField(file, cfb::hdr::kDifatSectorCount), c.difatBefore);
    AddAndCheck(file, {{u"Contents", false}});
    EXPECT_EQ(HeaderField(file, cfb::hdr::kFatSectorCount), c.fatSectors + 1);
    EXPECT_EQ(HeaderField(file, cfb::hdr::kDifatSectorCount), c.difatAfter);
  }
}

TEST_F(CompoundFileCreateTest, FilesOfTwoIndexSectorsReadAndGrow) {
  // Files of 15 MB, written as they are made; checked lightly, as the reading of their streams
  // is what they add. 236 table sectors fill the header and the first index sector, so the new
  // table sector needs a second one, which the first one leads to; with 240 the file has two
  // already, and the new table sector goes into the second.
  struct Case {
    uint32_t fatSectors;
    uint32_t difatBefore;
  };
  for (const Case c : {Case{236, 1}, Case{240, 2}}) {
    SCOPED_TRACE(c.fatSectors);
    const std::string file = FullTableFile(m_folder.Join("index.ole"), c.fatSectors);
    ASSERT_EQ(HeaderField(file, cfb::hdr::kDifatSectorCount), c.difatBefore);
    cfbtest::Listing listing = FullTableListing(c.fatSectors);
    EXPECT_EQ(cfbtest::ListWithReader(file), listing);
    {
      const auto root = OpenWrite(file);
      ASSERT_TRUE(root);
      EXPECT_TRUE(root->CreateStream(u"Contents"));
    }
    EXPECT_EQ(HeaderField(file, cfb::hdr::kFatSectorCount), c.fatSectors + 1);
    EXPECT_EQ(HeaderField(file, cfb::hdr::kDifatSectorCount), 2u);
    listing["Contents"] = {};
    EXPECT_EQ(cfbtest::ListWithReader(file), listing);
    EXPECT_EQ(cfbtest::ListWithOlefile(file), listing);
  }
}

TEST_F(CompoundFileCreateTest, RefusesWhatCannotBeAdded) {
  CfbWriter writer;
  writer.AddStream(u"Contents", "c");
  writer.AddStorage(u"RefCurve");
  const std::string file = m_folder.Join("refuse.ole");
  writer.Write(file);
  const std::string before = testsupport::ReadFile(file);
  {
    const auto root = OpenWrite(file);
    ASSERT_TRUE(root);
    for (const std::u16string name :
         {u"contents", u"REFCURVE", u"", u"a/b", u"a\\b", u"a:b", u"a!b", u"abcdefghijklmnopqrstuvwxyz012345"}) {
      EXPECT_FALSE(root->CreateStream(name)) << Utf16ToUtf8(name);
      EXPECT_FALSE(root->CreateStorage(name)) << Utf16ToUtf8(name);
    }
  }
  EXPECT_EQ(testsupport::ReadFile(file), before);
}

TEST_F(CompoundFileCreateTest, NewElementsAreFoundByName) {
  CfbWriter writer;
  writer.AddStream(u"Version", "v");
  const std::string file = m_folder.Join("found.ole");
  writer.Write(file);
  const auto root = OpenWrite(file);
  ASSERT_TRUE(root);
  ASSERT_TRUE(root->OpenStream(u"version"));  // looked up before the additions
  ASSERT_TRUE(root->CreateStream(u"Contents"));
  const auto curves = root->CreateStorage(u"RefCurve");
  ASSERT_TRUE(curves);
  EXPECT_FALSE(curves->OpenStream(u"R1"));
  ASSERT_TRUE(curves->CreateStream(u"R1"));

  EXPECT_TRUE(root->OpenStream(u"CONTENTS"));
  EXPECT_TRUE(root->OpenStream(u"Version"));
  EXPECT_FALSE(root->CreateStream(u"contents"));
  const auto again = root->OpenStorage(u"refcurve", StorageAccess::ReadWrite);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->OpenStream(u"r1"));
  EXPECT_FALSE(again->CreateStorage(u"R1"));
}

TEST_F(CompoundFileCreateTest, RefusesToGrowFilesThatLeadPastTheirEnd) {
  // New sectors would land where a damaged chain or stream already points.
  CfbWriter writer;
  writer.AddStream(u"Big", Pattern(5000, 1));
  const CfbLayout layout = writer.Layout();
  const std::string good = writer.Build();
  const uint32_t pastEnd = static_cast<uint32_t>(good.size() / 512 - 1) + 1;
  const auto damage = [&](uint64_t offset) {
    std::string bytes = good;
    platform::StoreLE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, pastEnd);
    return bytes;
  };
  for (const std::string& bytes : {damage(layout.FatEntryOffset(layout.startSectors.at(u"Big") + 9)),
                                   damage(layout.EntryOffset(u"Big") + cfb::ent::kStart)}) {
    const std::string file = m_folder.Join("past.ole");
    testsupport::WriteFile(file, bytes);
    {
      const auto root = OpenWrite(file);
      ASSERT_TRUE(root);
      EXPECT_THROW(root->CreateStream(u"Contents"), CompoundFileError);
    }
    EXPECT_EQ(testsupport::ReadFile(file), bytes);
  }
}

TEST_F(CompoundFileCreateTest, DamageTheReaderToleratesKeepsTheFileUnchanged) {
  for (const unsigned version : {3u, 4u}) {
    for (const ToleratedDamageCase& c : ToleratedDamages()) {
      SCOPED_TRACE(std::to_string(version) + ": " + c.name);
      CfbWriter writer(version);
      writer.AddStream(u"Version", Pattern(16, 1));
      const std::string bytes = BuildWithDamage(writer, c.damage);
      const std::string file = m_folder.Join("damaged.ole");
      testsupport::WriteFile(file, bytes);
      const cfbtest::Listing listing = cfbtest::ListWithReader(file);
      {
        const auto root = OpenWrite(file);
        ASSERT_TRUE(root);
        try {
          root->CreateStream(u"Contents");
          ADD_FAILURE() << "added";
        } catch (const CompoundFileError& e) {
          EXPECT_EQ(std::string(e.what()).rfind("damaged structure: ", 0), 0u) << e.what();
        }
        EXPECT_FALSE(root->OpenStream(u"Contents", StorageAccess::Read));
      }
      EXPECT_EQ(testsupport::ReadFile(file), bytes);
      EXPECT_EQ(cfbtest::ListWithReader(file), listing);
    }
  }
}

TEST_F(CompoundFileCreateTest, AFailureHalfWayLeavesTheFileAsItWas) {
  CfbWriter writer;
  writer.AddStream(u"Version", Pattern(16, 1));
  writer.AddStream(u"Data", Pattern(70000, 2));
  // Three directory sectors, so that every limit below falls inside the new directory.
  for (const char16_t* name : {u"S0", u"S1", u"S2", u"S3", u"S4", u"S5"}) writer.AddStream(name, "s");
  const std::string file = m_folder.Join("fail.ole");
  writer.Write(file);
  const std::set<std::string> directory = Directory(file);
  const cfbtest::Listing listing = cfbtest::ListWithOlefile(file);
  const uint64_t size = std::filesystem::file_size(file);

  // The file may not grow (as on a full disk) beyond a limit inside the new sectors.
  const auto old = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (const uint64_t room : {uint64_t{0}, uint64_t{100}, uint64_t{512}, uint64_t{1000}}) {
    SCOPED_TRACE(room);
    {
      const auto root = OpenWrite(file);
      ASSERT_TRUE(root);
      rlimit limited = saved;
      limited.rlim_cur = std::filesystem::file_size(file) + room;
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
      EXPECT_THROW(root->CreateStream(u"Contents"), CompoundFileError);
      ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
      EXPECT_FALSE(root->OpenStream(u"Contents", StorageAccess::Read));
    }
    EXPECT_EQ(Directory(file), directory);
    EXPECT_EQ(cfbtest::ListWithOlefile(file), listing);
    EXPECT_EQ(cfbtest::ListWithReader(file), listing);
  }
  std::signal(SIGXFSZ, old);
  EXPECT_GT(std::filesystem::file_size(file), size);  // the attempts left unused bytes behind

  // The same file still takes the element afterwards.
  AddAndCheck(file, {{u"Contents", false}});
}

}  // namespace
}  // namespace platform
