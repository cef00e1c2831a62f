// Our reader and cfbtool against python3-olefile on compound files from elsewhere: real files
// shipped by Debian packages, files of independent writers (OLE::Storage_Lite, libgsf), and files
// of our own writer. The outside tools are installed by scripts/setup; a missing one fails.

#include "CfbTestSupport.h"

#include "compoundfile/CfbFormat.h"
#include "lib/CfbWriter.h"
#include "support/TestEnvironment.h"
#include "system/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using cfbtest::Listing;
using cfbtest::StreamInfo;

// Compares three listings of each compound file, from our reader, python3-olefile and cfbtool,
// and, where the streams are known, also with the path, size and CRC-32 of what was written. The
// files come from Debian packages, a Perl script using OLE::Storage_Lite, gsf createole, libgsf
// driven from Python, and CfbWriter, each made or copied inside a TempFolder before the check.
// Info reduces a stream to its size and CRC-32, and Pattern makes repeatable bytes, so expected
// listings are built in C++ beside the generators. Some cases also read a header word to prove the
// file has index sectors or the intended version.
StreamInfo Info(const std::string& bytes) { return {bytes.size(), cfbtest::Crc32(bytes)}; }

// Repeatable pseudo-random bytes: the seed is scaled into a 32-bit state, each byte takes one
// linear congruential step (wrapping modulo 2^32) and keeps the top 8 bits of the state, so equal
// seeds give equal bytes.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The three listings agree with each other and, when given, with what was written.
void CrossCheck(const std::string& file, const Listing& expected = {}) {
  // Tags every failure with the file, since one test loops over many files.
  SCOPED_TRACE(file);
  const Listing ours = cfbtest::ListWithReader(file);
  // Three empty listings would agree trivially, so a file no tool could read would otherwise pass.
  EXPECT_FALSE(ours.empty());
  EXPECT_EQ(ours, cfbtest::ListWithOlefile(file));
  EXPECT_EQ(ours, cfbtest::ListWithCfbtool(file));
  // An empty expected listing means the content is unknown, as for the packaged files.
  if (!expected.empty()) {
    EXPECT_EQ(ours, expected);
  }
}

// Reads the whole file on each call and decodes the little-endian 32-bit word at a header field
// offset.
uint32_t HeaderWord(const std::string& file, size_t offset) {
  const std::string bytes = testsupport::ReadFile(file);
  return platform::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + offset);
}

TEST(CompoundFileCrossCheck, RealFilesFromDebianPackages) {
  std::vector<std::string> files = {"/usr/share/clamav-testfiles/clam.ole.doc", "/usr/share/clamav-testfiles/clam.ppt"};
  const std::filesystem::path excel = "/usr/share/doc/libspreadsheet-parseexcel-perl/examples/sample/Excel";
  ASSERT_TRUE(std::filesystem::is_directory(excel)) << "run scripts/setup";
  for (const auto& entry : std::filesystem::directory_iterator(excel))
    if (entry.path().extension() == ".xls") files.push_back(entry.path());
  // The two ClamAV files plus at least eight samples, so an emptied sample directory fails here
  // instead of passing with few files.
  ASSERT_GE(files.size(), 10u);
  testsupport::TempFolder folder;
  for (const auto& file : files) {
    ASSERT_TRUE(std::filesystem::exists(file)) << file << " missing: run scripts/setup";
    // The tools read a copy in the temporary folder, not the installed file.
    CrossCheck(folder.CopyIn(file));
  }
}

TEST(CompoundFileCrossCheck, OleStorageLite) {
  testsupport::TempFolder folder;
  const std::string script = folder.Join("make.pl");
  testsupport::WriteFile(script, R"(
use strict; use OLE::Storage_Lite;
my @t = (0, 0, 0, 1, 0, 100);
sub Name { OLE::Storage_Lite::Asc2Ucs($_[0]) }
my $small = OLE::Storage_Lite::PPS::File->new(Name('Small'), 'abc' x 100);
my $big = OLE::Storage_Lite::PPS::File->new(Name('Big'), '0123456789' x 1000);
my $empty = OLE::Storage_Lite::PPS::File->new(Name('Empty'), '');
my $inner = OLE::Storage_Lite::PPS::Dir->new(Name('Inner'), \@t, \@t, [$empty]);
my $dir = OLE::Storage_Lite::PPS::Dir->new(Name('Dir'), \@t, \@t, [$big, $inner]);
my $root = OLE::Storage_Lite::PPS::Root->new(\@t, \@t, [$small, $dir]);
$root->save($ARGV[0]) or die "cannot save";
)");
  const std::string file = folder.Join("lite.ole");
  const auto made = cfbtest::RunProgram({"perl", script, file});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string digits;
  for (int i = 0; i < 1000; ++i) digits += "0123456789";
  std::string abc;
  for (int i = 0; i < 100; ++i) abc += "abc";
  // Storages Dir and Dir/Inner are absent because the listings hold streams only; Small's 300
  // bytes fall below the standard 4096-byte mini cutoff and Big's 10000 above it, so both storage
  // kinds are covered.
  CrossCheck(file, {{"Small", Info(abc)}, {"Dir/Big", Info(digits)}, {"Dir/Inner/Empty", Info("")}});
}

TEST(CompoundFileCrossCheck, GsfCreateoleWithAllocationIndex) {
  testsupport::TempFolder folder;
  std::filesystem::create_directories(folder.Join("top/Sub"));
  const std::string small = Pattern(700, 1);
  const std::string medium = Pattern(5000, 2);
  // 9 << 20 is 9437184 bytes, 18432 sectors of 512 bytes, needing 144 table sectors of 128 entries
  // each against 109 header slots.
  const std::string huge = Pattern(9 << 20, 3);  // more allocation-table sectors than the header holds
  testsupport::WriteFile(folder.Join("top/Small"), small);
  testsupport::WriteFile(folder.Join("top/Sub/Medium"), medium);
  testsupport::WriteFile(folder.Join("top/Huge"), huge);
  const std::string file = folder.Join("gsf.ole");
  const auto made = cfbtest::RunProgram({"gsf", "createole", file, folder.Join("top")});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // A nonzero index sector count shows gsf really wrote index sectors, so the check exercises that
  // path.
  EXPECT_GT(HeaderWord(file, platform::cfb::hdr::kDifatSectorCount), 0u);
  CrossCheck(file, {{"top/Small", Info(small)}, {"top/Sub/Medium", Info(medium)}, {"top/Huge", Info(huge)}});
}

TEST(CompoundFileCrossCheck, GsfLibraryBothSectorSizes) {
  testsupport::TempFolder folder;
  const std::string script = folder.Join("make.py");
  testsupport::WriteFile(script, R"(
import sys, gi
gi.require_version('Gsf', '1')
from gi.repository import Gsf
ole = Gsf.OutfileMSOle.new_full(Gsf.OutputStdio.new(sys.argv[1]), int(sys.argv[2]), 64)
def stream(parent, name, data):
    child = parent.new_child(name, False)
    child.write(data)
    child.close()
stream(ole, "Small", b"abc" * 100)
folder = ole.new_child("Folder", True)
stream(folder, "Big", bytes(range(256)) * 40)
inner = folder.new_child("Inner", True)
stream(inner, "Tiny", b"x")
inner.close()
folder.close()
ole.close()
)");
  std::string abc;
  for (int i = 0; i < 100; ++i) abc += "abc";
  std::string big;
  for (int i = 0; i < 40; ++i)
    for (int c = 0; c < 256; ++c) big.push_back(static_cast<char>(c));
  for (const int sectorSize : {512, 4096}) {
    const std::string file = folder.Join("gi" + std::to_string(sectorSize) + ".ole");
    const auto made = cfbtest::RunProgram({"/usr/bin/python3", script, file, std::to_string(sectorSize)});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // The word at the major version also spans the next header field, so only its low 16 bits are
    // compared; version 3 goes with 512-byte sectors and version 4 with 4096.
    EXPECT_EQ(HeaderWord(file, platform::cfb::hdr::kMajorVersion) & 0xFFFF, sectorSize == 512 ? 3u : 4u);
    CrossCheck(file, {{"Small", Info(abc)}, {"Folder/Big", Info(big)}, {"Folder/Inner/Tiny", Info("x")}});
  }
}

TEST(CompoundFileCrossCheck, OwnWriterBothVersions) {
  testsupport::TempFolder folder;
  for (const unsigned version : {3u, 4u}) {
    SCOPED_TRACE(version);
    Listing expected;
    CfbWriter writer(version);
    // Keeps the expected listing in step with each stream written, keyed by the UTF-8 path the
    // listings use.
    const auto add = [&](const std::u16string& path, const std::string& bytes) {
      writer.AddStream(path, bytes);
      expected[platform::Utf16ToUtf8(path)] = Info(bytes);
    };
    add(u"Contents", Pattern(4096, 1));  // the smallest regular stream
    add(u"Version", Pattern(4095, 2));   // the largest mini stream
    add(u"\x05SummaryInformation", Pattern(300, 3));
    // Escape sequences and U+009B in a name must come through all three tools unchanged.
    add(u"Esc\x1B[2J\u009B", Pattern(30, 7));
    add(u"Empty", "");
    add(u"M1/Data", Pattern(100000, 4));
    add(u"M1/Header", Pattern(65, 5));
    add(u"M1/Deeper/Leaf", Pattern(64, 6));
    // An empty storage does not show in stream listings, so gsf list is run below to see that it
    // exists.
    writer.AddStorage(u"RefCurve");
    const std::string file = folder.Join("own" + std::to_string(version) + ".ole");
    writer.Write(file);
    CrossCheck(file, expected);
    const auto gsf = cfbtest::RunProgram({"gsf", "list", file});
    EXPECT_EQ(gsf.exitCode, 0) << gsf.err;
    EXPECT_NE(gsf.out.find("RefCurve"), std::string::npos);
  }
}

TEST(CompoundFileCrossCheck, OwnWriterWithAllocationIndex) {
  testsupport::TempFolder folder;
  CfbWriter writer(3);
  const std::string huge = Pattern(9 << 20, 7);
  writer.AddStream(u"Huge", huge);
  writer.AddStream(u"Small", "small");
  const std::string file = folder.Join("big.ole");
  writer.Write(file);
  // A single 9 MiB stream in a version 3 file must also push our writer into index sectors.
  EXPECT_GT(HeaderWord(file, platform::cfb::hdr::kDifatSectorCount), 0u);
  CrossCheck(file, {{"Huge", Info(huge)}, {"Small", Info("small")}});
}

}  // namespace
