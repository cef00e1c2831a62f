// The loading archive over streams of a compound file, small (mini) and regular.

#include <gtest/gtest.h>

#include <filesystem>

#include "classlib/CArchive.h"
#include "classlib/StreamByteSource.h"
#include "lib/ArchiveWriter.h"
#include "lib/CfbWriter.h"

using qxtools::ArchiveWriter;

namespace {

TEST(ArchiveStream, ReadsAndFlushesThroughCompoundFileStreams) {
  // 3000 characters make Contents a large stream, unlike the few hundred bytes of Small.
  const std::u16string text(3000, u'\u00E8');
  ArchiveWriter big;
  big.Long(8).String(text).Hex("DE AD").Count(2).DWord(5).DWord(6);
  ArchiveWriter small;
  // A string claiming more bytes than the stream holds, though the file holds them.
  small.StringLength(600, false).Fill(100, 'x');

  const auto path = std::filesystem::path(testing::TempDir()) / "archive-stream.cfb";
  CfbWriter cfb(3);
  cfb.AddStream(u"Contents", std::string(big.Data().begin(), big.Data().end()));
  cfb.AddStream(u"Small", std::string(small.Data().begin(), small.Data().end()));
  // Filler follows Small, so a read running past Small's end would find real bytes rather than the
  // file's end.
  cfb.AddStream(u"Filler", std::string(8000, 'y'));
  cfb.Write(path);

  auto root = platform::StgOpenStorageEx(path, platform::StorageAccess::Read);
  ASSERT_TRUE(root);
  {
    auto stream = root->OpenStream(u"Contents", platform::StorageAccess::Read);
    ASSERT_TRUE(stream);
    platform::StreamByteSource source(*stream);
    CObjectStore store;
    CArchive ar(source, store);
    EXPECT_EQ(ar.ReadLong(), 8);
    EXPECT_EQ(ar.ReadString(), text);
    // Flush hands the bytes the archive read ahead back to the stream, so the direct Read below
    // starts right after the string, at 0xDE.
    ar.Flush();
    uint8_t direct[2] = {};
    ASSERT_EQ(stream->Read(direct, 2), 2u);
    EXPECT_EQ(direct[0], 0xDE);
    std::vector<uint32_t> values;
    // The archive goes on after the two direct bytes: a count of 2, then the DWords 5 and 6.
    ar.ReadArray(values);
    EXPECT_EQ(values, (std::vector<uint32_t>{5, 6}));
    // Every byte of Contents has been consumed, by the archive or directly.
    EXPECT_EQ(source.Remaining(), 0u);
  }
  {
    auto stream = root->OpenStream(u"Small", platform::StorageAccess::Read);
    platform::StreamByteSource source(*stream);
    CObjectStore store;
    CArchive ar(source, store);
    try {
      ar.ReadString();
      FAIL();
    } catch (const CArchiveException& e) {
      // The string's claimed 600 bytes end at the stream's end, not the file's, so the failure is
      // endOfFile.
      EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
  }
  // The storage is released before its file is removed.
  root.reset();
  std::filesystem::remove(path);
}

}  // namespace
