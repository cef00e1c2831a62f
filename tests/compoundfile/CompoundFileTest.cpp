// Storages and streams of compound files: element order, reading, seeking, cursors, access modes
// and the file lock.

#include "compoundfile/CompoundFile.h"

#include "compoundfile/CfbFormat.h"
#include "lib/CfbWriter.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace platform {
namespace {

using platform::StoreLE32;

// Makes deterministic bytes that depend on the position and the seed. The i / 251 term shifts the
// value once every 251 bytes, so blocks 256 bytes apart still differ. With seed 0, byte 0 is 0 and
// byte 256 is (1792 + 1) & 0xFF = 1. A misplaced or swapped sector therefore shows up as a
// mismatch.
std::string Pattern(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + seed * 13 + i / 251) & 0xFF);
  return bytes;
}

// Reads in chunks of the given size until Read returns 0, which it does only at the end of the
// stream. The chunk size decides where each read crosses a sector boundary.
std::string ReadAll(Stream& stream, size_t chunk = 1000) {
  std::string all;
  std::string buffer(chunk, '\0');
  while (const size_t n = stream.Read(buffer.data(), buffer.size())) all.append(buffer.data(), n);
  return all;
}

// Opens the file read-only. On failure it records a failed expectation that carries the error
// text, and it returns null, so the caller's ASSERT_TRUE stops the test.
std::unique_ptr<Storage> OpenRead(const std::string& path) {
  std::string error;
  auto root = StgOpenStorageEx(path, StorageAccess::Read, &error);
  EXPECT_TRUE(root) << error;
  return root;
}

// Overwrites a little-endian 32-bit value at a byte offset of a built image. It is used to
// hand-edit directory links and FAT entries before the file is written.
void Patch32(std::string& bytes, uint64_t offset, uint32_t value) {
  StoreLE32(reinterpret_cast<uint8_t*>(bytes.data()) + offset, value);
}

// Each test gets its own temporary folder. Write stores the writer's image there under the given
// name and returns the full path.
class CompoundFileTest : public ::testing::Test {
 protected:
  std::string Write(const CfbWriter& writer, const std::string& name = "file.ole") {
    const std::string path = m_folder.Join(name);
    writer.Write(path);
    return path;
  }
  testsupport::TempFolder m_folder;
};

// Both format versions, 3 and 4, must give the same order. Only RefCurve is a storage; every other
// name is a one-byte stream.
TEST_F(CompoundFileTest, EnumeratesInTheFormatsNameOrder) {
  for (const unsigned version : {3u, 4u}) {
    CfbWriter writer(version);
    for (const char16_t* name : {u"Version", u"b", u"M10", u"Contents", u"A", u"M2", u"M1"})
      writer.AddStream(name, "x");
    writer.AddStorage(u"RefCurve");
    writer.AddStream(u"\x05SummaryInformation", "x");
    writer.AddStream(u"Thirty-one characters, the most", "x");  // a name length of 64 bytes
    const auto root = OpenRead(Write(writer));
    ASSERT_TRUE(root);
    std::vector<std::u16string> names;
    for (const auto& element : root->EnumElements()) {
      names.push_back(element.name);
      EXPECT_EQ(element.type, element.name == u"RefCurve" ? ElementType::Storage : ElementType::Stream);
    }
    // Shorter names first, then letter by letter without regard to case.
    const std::vector<std::u16string> expected = {u"A",
                                                  u"b",
                                                  u"M1",
                                                  u"M2",
                                                  u"M10",
                                                  u"Version",
                                                  u"Contents",
                                                  u"RefCurve",
                                                  u"\x05SummaryInformation",
                                                  u"Thirty-one characters, the most"};
    // Length is compared before letters, so "Version" (7 characters) comes before "Contents" (8),
    // even though V comes after C. The names "A" and "b" are compared without case, so A comes
    // first.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(root->Name(), u"Root Entry");
  }
}

TEST_F(CompoundFileTest, EnumerationFollowsTheTreeAsStored) {
  // Three streams whose tree is rebuilt by hand as a chain B -> right C -> left A: the in-order
  // walk gives B, A, C although that is not the name order.
  CfbWriter writer;
  writer.AddStream(u"A", "a");
  writer.AddStream(u"B", "b");
  writer.AddStream(u"C", "c");
  // The layout gives the entry ids and offsets of the image that Build produces. It must be taken
  // from the same writer, or the patched offsets would miss.
  const CfbLayout layout = writer.Layout();
  std::string bytes = writer.Build();
  const uint32_t a = layout.entryIds.at(u"A"), b = layout.entryIds.at(u"B"), c = layout.entryIds.at(u"C");
  // The root's child link now points at B, which makes B the top of the tree.
  Patch32(bytes, layout.EntryOffset(0) + cfb::ent::kChild, b);
  // All sibling links are cleared first, so only the two links set below shape the tree.
  for (const uint32_t id : {a, b, c}) {
    Patch32(bytes, layout.EntryOffset(id) + cfb::ent::kLeft, cfb::kNoStream);
    Patch32(bytes, layout.EntryOffset(id) + cfb::ent::kRight, cfb::kNoStream);
  }
  Patch32(bytes, layout.EntryOffset(b) + cfb::ent::kRight, c);
  Patch32(bytes, layout.EntryOffset(c) + cfb::ent::kLeft, a);
  const std::string path = m_folder.Join("tree.ole");
  testsupport::WriteFile(path, bytes);
  const auto root = OpenRead(path);
  ASSERT_TRUE(root);
  std::u16string order;
  for (const auto& element : root->EnumElements()) order += element.name;
  // The in-order walk finds nothing left of B, then goes to B's right child C. C has A as its left
  // child, so the walk gives B, then A, then C.
  EXPECT_EQ(order, u"BAC");
}

// Sizes straddle the format's thresholds: streams under 4096 bytes live in the mini stream's
// 64-byte mini sectors, and those of 4096 bytes or more use regular sectors. The cases check both
// sides: 64 against 65, and 4095 against 4096. A slash in a path names nested storages, which the
// walk below opens one by one.
TEST_F(CompoundFileTest, ReadsMiniAndRegularStreamsOfBothVersions) {
  struct Case {
    std::u16string path;
    size_t size;
  };
  const std::vector<Case> cases = {{u"Empty", 0},      {u"One", 1},        {u"Mini", 64},    {u"Mini2", 65},
                                   {u"MiniMax", 4095}, {u"Regular", 4096}, {u"S/Odd", 4097}, {u"S/T/Deep", 100003}};
  for (const unsigned version : {3u, 4u}) {
    SCOPED_TRACE(version);
    CfbWriter writer(version);
    for (size_t i = 0; i < cases.size(); ++i)
      writer.AddStream(cases[i].path, Pattern(cases[i].size, static_cast<unsigned>(i)));
    const auto root = OpenRead(Write(writer));
    ASSERT_TRUE(root);
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(std::string(cases[i].path.begin(), cases[i].path.end()));
      const Storage* storage = root.get();
      // Each opened storage is kept alive here while its child is opened through the raw pointer.
      std::vector<std::unique_ptr<Storage>> held;
      std::u16string_view rest = cases[i].path;
      // The path is split at each slash. For "S/T/Deep", the loop opens S and then T, and "Deep"
      // is left for OpenStream.
      for (size_t slash; (slash = rest.find(u'/')) != rest.npos; rest.remove_prefix(slash + 1)) {
        held.push_back(storage->OpenStorage(rest.substr(0, slash)));
        ASSERT_TRUE(held.back());
        storage = held.back().get();
      }
      const auto stream = storage->OpenStream(rest);
      ASSERT_TRUE(stream);
      EXPECT_EQ(stream->Stat(), cases[i].size);
      // Odd chunk sizes cross mini-sector and sector boundaries.
      EXPECT_EQ(ReadAll(*stream, 61), Pattern(cases[i].size, static_cast<unsigned>(i)));
    }
  }
}

// Data is 10000 bytes. Seeks are checked from the start and from the current position, including
// refused ones, and a clone is given its own cursor.
TEST_F(CompoundFileTest, ReadSeekAndClone) {
  CfbWriter writer;
  const std::string data = Pattern(10000, 1);
  writer.AddStream(u"Data", data);
  const auto root = OpenRead(Write(writer));
  ASSERT_TRUE(root);
  const auto stream = root->OpenStream(u"Data", StorageAccess::Read);
  ASSERT_TRUE(stream);

  char buffer[300];
  EXPECT_EQ(stream->Seek(9900, SeekOrigin::Set), 9900u);
  // Only 100 of the 300 bytes remain after offset 9900. The read after that returns 0.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 100u);  // fewer only at the end
  EXPECT_EQ(std::string(buffer, 100), data.substr(9900));
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);

  // The cursor stands at 10000 after the short read, so moving back 5000 lands at 5000.
  EXPECT_EQ(stream->Seek(-5000, SeekOrigin::Current), 5000u);
  EXPECT_EQ(stream->Seek(10, SeekOrigin::Current), 5010u);
  // From 5010, a move of -5011 would reach -1, so both this seek and the one after it throw.
  EXPECT_THROW(stream->Seek(-5011, SeekOrigin::Current), CompoundFileError);
  EXPECT_THROW(stream->Seek(-1, SeekOrigin::Set), CompoundFileError);
  EXPECT_EQ(stream->Seek(0, SeekOrigin::Current), 5010u);  // a refused seek leaves the cursor

  // The clone starts at the original's cursor, 5010, and reads the same bytes.
  const auto clone = stream->Clone();
  EXPECT_EQ(clone->Seek(0, SeekOrigin::Current), 5010u);
  ASSERT_EQ(clone->Read(buffer, 20), 20u);
  EXPECT_EQ(std::string(buffer, 20), data.substr(5010, 20));
  EXPECT_EQ(stream->Seek(0, SeekOrigin::Current), 5010u);  // each cursor moves alone
  ASSERT_EQ(stream->Read(buffer, 10), 10u);
  EXPECT_EQ(std::string(buffer, 10), data.substr(5010, 10));
  // The clone reports the same 10000-byte size.
  EXPECT_EQ(clone->Stat(), 10000u);

  EXPECT_EQ(stream->Seek(20000, SeekOrigin::Set), 20000u);  // past the end: nothing to read
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 0u);
}

TEST_F(CompoundFileTest, ReadsAChainInItsOwnOrder) {
  // A regular stream over sectors 0, 1, 2, chained 0 -> 2 -> 1: the bytes come in chain order.
  CfbWriter writer;
  // The stream is 4536 bytes, so it is a regular stream. The 512-byte slices checked below assume
  // sectors of 512 bytes.
  const std::string data = Pattern(1536, 2);
  writer.AddStream(u"Data", Pattern(1536, 2) + Pattern(3000, 3));
  const CfbLayout layout = writer.Layout();
  // The stream must start at sector 0, so that the patched FAT entries belong to it.
  ASSERT_EQ(layout.startSectors.at(u"Data"), 0u);
  std::string bytes = writer.Build();
  // The chain is rewritten as 0 -> 2 -> 1 -> 3. From sector 3 on, the original chain is left as it
  // was.
  Patch32(bytes, layout.FatEntryOffset(0), 2);
  Patch32(bytes, layout.FatEntryOffset(2), 1);
  Patch32(bytes, layout.FatEntryOffset(1), 3);
  const std::string path = m_folder.Join("order.ole");
  testsupport::WriteFile(path, bytes);
  const auto root = OpenRead(path);
  ASSERT_TRUE(root);
  const auto stream = root->OpenStream(u"Data", StorageAccess::Read);
  const std::string all = ReadAll(*stream, 100000);
  ASSERT_EQ(all.size(), 4536u);
  EXPECT_EQ(all.substr(0, 512), data.substr(0, 512));
  // The second 512 bytes read come from sector 2, which holds data bytes 1024 to 1535.
  EXPECT_EQ(all.substr(512, 512), data.substr(1024, 512));
  EXPECT_EQ(all.substr(1024, 512), data.substr(512, 512));
  // Everything after the third sector follows the chain as written, so the second pattern arrives
  // intact.
  EXPECT_EQ(all.substr(1536), Pattern(3000, 3));
}

// The stream is 48 MiB (50331648 bytes) in version 4. The generator fills each chunk on request,
// so the whole content is never held in memory.
TEST_F(CompoundFileTest, BigStreamSeeksAnywhere) {
  CfbWriter writer(4);
  const uint64_t size = 48ull << 20;
  // A multiplicative hash of the offset, so each byte depends on its exact position.
  const auto byteAt = [](uint64_t at) { return static_cast<char>((at * 2654435761u) >> 13); };
  writer.AddStream(u"Big", size, [&](uint64_t offset, char* out, size_t count) {
    for (size_t i = 0; i < count; ++i) out[i] = byteAt(offset + i);
  });
  const auto root = OpenRead(Write(writer));
  ASSERT_TRUE(root);
  const auto stream = root->OpenStream(u"Big", StorageAccess::Read);
  EXPECT_EQ(stream->Stat(), size);
  // The offsets are the last byte, the start, an unaligned middle, one byte into sector 777 of
  // 4096 bytes, and 70000 bytes before the end.
  for (const uint64_t at : {size - 1, uint64_t{0}, size / 2 + 4095, uint64_t{4096} * 777 + 1, size - 70000}) {
    std::string buffer(65536, '\0');
    ASSERT_EQ(stream->Seek(static_cast<int64_t>(at), SeekOrigin::Set), at);
    const size_t got = stream->Read(buffer.data(), buffer.size());
    // Reading at size - 1 returns just 1 byte. At the other offsets, the full 65536 bytes fit.
    ASSERT_EQ(got, std::min<uint64_t>(buffer.size(), size - at));
    for (size_t i = 0; i < got; ++i) ASSERT_EQ(buffer[i], byteAt(at + i)) << at + i;
  }
}

// Names match without regard to case, but the kind of the element must match as well.
TEST_F(CompoundFileTest, OpensElementsByKindAndNameWithoutCase) {
  CfbWriter writer;
  writer.AddStream(u"Contents", "c");
  writer.AddStream(u"Weight/W1", "w");
  const auto root = OpenRead(Write(writer));
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->OpenStream(u"CONTENTS", StorageAccess::Read));
  EXPECT_TRUE(root->OpenStorage(u"weight", StorageAccess::Read));
  EXPECT_FALSE(root->OpenStorage(u"Contents", StorageAccess::Read));  // a stream, not a storage
  EXPECT_FALSE(root->OpenStream(u"Weight", StorageAccess::Read));     // a storage, not a stream
  EXPECT_FALSE(root->OpenStream(u"Missing", StorageAccess::Read));
  EXPECT_FALSE(root->OpenStream(u"W1", StorageAccess::Read));  // only direct children
}

TEST_F(CompoundFileTest, NamesMatchAsTheFormatComparesThem) {
  CfbWriter writer;
  for (const char16_t* name : {u"\u00E4rger", u"\u03B1\u03B2", u"\u0436", u"\u00FF", u"\u0101", u"M1", u"M10"})
    writer.AddStream(name, "x");
  const auto root = OpenRead(Write(writer));
  ASSERT_TRUE(root);
  struct Case {
    std::u16string asked;
    std::u16string found;
  };
  // Case folding reaches beyond ASCII: A with diaeresis, Greek, Cyrillic, Y with diaeresis (U+0178
  // against U+00FF), and A with macron. The last three cases show that a trailing space, a prefix,
  // or a shorter name finds nothing.
  const std::vector<Case> cases = {{u"\u00C4RGER", u"\u00E4rger"},
                                   {u"\u0391\u0392", u"\u03B1\u03B2"},
                                   {u"\u0416", u"\u0436"},
                                   {u"\u0178", u"\u00FF"},
                                   {u"\u0100", u"\u0101"},
                                   {u"m10", u"M10"},
                                   {u"M1 ", u""},
                                   {u"M", u""},
                                   {u"\u00E4rge", u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked.begin(), c.asked.end()));
    const auto stream = root->OpenStream(c.asked, StorageAccess::Read);
    // An empty name here means the stream was not opened.
    EXPECT_EQ(stream ? stream->Name() : u"", c.found);
  }
}

TEST_F(CompoundFileTest, TwoChildrenOfOneNameFindTheFirstInTreeOrder) {
  // A damaged storage: B's entry renamed to "a", so that the tree B -> left A holds "a" twice.
  CfbWriter writer;
  writer.AddStream(u"A", "first");
  writer.AddStream(u"B", "second");
  const CfbLayout layout = writer.Layout();
  std::string bytes = writer.Build();
  const uint32_t a = layout.entryIds.at(u"A"), b = layout.entryIds.at(u"B");
  Patch32(bytes, layout.EntryOffset(0) + cfb::ent::kChild, b);
  for (const uint32_t id : {a, b}) {
    Patch32(bytes, layout.EntryOffset(id) + cfb::ent::kLeft, cfb::kNoStream);
    Patch32(bytes, layout.EntryOffset(id) + cfb::ent::kRight, cfb::kNoStream);
  }
  // The tree is B with A as its left child.
  Patch32(bytes, layout.EntryOffset(b) + cfb::ent::kLeft, a);
  // This overwrites the low byte of the first UTF-16 unit of B's name. The name keeps its length
  // of one, so B's entry is now also called "a".
  bytes[layout.EntryOffset(b) + cfb::ent::kName] = 'a';
  const std::string path = m_folder.Join("twice.ole");
  testsupport::WriteFile(path, bytes);
  const auto root = OpenRead(path);
  ASSERT_TRUE(root);
  // Both entries match "A". The in-order walk puts A, left of B, first, so the stream holding
  // "first" is returned even though B sits at the top.
  const auto stream = root->OpenStream(u"A", StorageAccess::Read);
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAll(*stream), "first");
}

TEST_F(CompoundFileTest, ReadWriteElementsNeedAReadWriteParent) {
  CfbWriter writer;
  writer.AddStream(u"Contents", "c");
  writer.AddStream(u"M1/Data", "d");
  const std::string path = Write(writer);
  {
    // A read-only root refuses read-write children and any creation. Read access alone still
    // works.
    const auto root = OpenRead(path);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->Access(), StorageAccess::Read);
    EXPECT_FALSE(root->OpenStream(u"Contents", StorageAccess::ReadWrite));
    EXPECT_FALSE(root->OpenStorage(u"M1", StorageAccess::ReadWrite));
    EXPECT_TRUE(root->OpenStream(u"Contents", StorageAccess::Read));
    EXPECT_FALSE(root->CreateStream(u"New"));
    EXPECT_FALSE(root->CreateStorage(u"New"));
  }
  // This second open succeeds only because the read-only root above was released at the end of its
  // block.
  const auto root = StgOpenStorageEx(path, StorageAccess::ReadWrite);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->OpenStream(u"Contents", StorageAccess::ReadWrite));
  // Access passes down the tree: a storage opened for reading refuses read-write streams and new
  // elements, even under a read-write root.
  const auto readOnly = root->OpenStorage(u"M1", StorageAccess::Read);
  ASSERT_TRUE(readOnly);
  EXPECT_FALSE(readOnly->OpenStream(u"Data", StorageAccess::ReadWrite));
  EXPECT_FALSE(readOnly->CreateStream(u"New"));
  const auto readWrite = root->OpenStorage(u"M1", StorageAccess::ReadWrite);
  ASSERT_TRUE(readWrite);
  EXPECT_TRUE(readWrite->OpenStream(u"Data", StorageAccess::ReadWrite));
}

TEST_F(CompoundFileTest, ReadingIsTheDefaultEvenUnderAReadWriteRoot) {
  CfbWriter writer;
  writer.AddStream(u"Contents", "c");
  writer.AddStream(u"M1/Data", "measure");
  writer.AddStream(u"M1/W/W1", "wave");
  const std::string path = Write(writer);
  // A byte snapshot, compared at the end to show that nothing was written.
  const std::string before = testsupport::ReadFile(path);
  {
    const auto root = StgOpenStorageEx(path, StorageAccess::ReadWrite);
    ASSERT_TRUE(root);
    // With no access given, OpenStorage opens for reading only.
    const auto measure = root->OpenStorage(u"M1");
    ASSERT_TRUE(measure);
    EXPECT_EQ(measure->Access(), StorageAccess::Read);
    const auto data = measure->OpenStream(u"Data");
    ASSERT_TRUE(data);
    EXPECT_EQ(ReadAll(*data), "measure");
    const auto waves = measure->OpenStorage(u"W");
    ASSERT_TRUE(waves);
    EXPECT_EQ(waves->Access(), StorageAccess::Read);
    const auto wave = waves->OpenStream(u"W1");
    ASSERT_TRUE(wave);
    EXPECT_EQ(ReadAll(*wave), "wave");

    // Nothing is written through a storage opened for reading, however it is asked.
    EXPECT_FALSE(measure->CreateStream(u"New"));
    EXPECT_FALSE(measure->CreateStorage(u"New"));
    EXPECT_FALSE(waves->CreateStream(u"W2"));
    EXPECT_FALSE(measure->OpenStorage(u"W", StorageAccess::ReadWrite));
    EXPECT_FALSE(measure->OpenStream(u"Data", StorageAccess::ReadWrite));
    // Commit on a read-only storage is accepted and leaves the element count at two, Data and W.
    measure->Commit();
    EXPECT_EQ(measure->EnumElements().size(), 2u);
  }
  EXPECT_EQ(testsupport::ReadFile(path), before);
}

TEST_F(CompoundFileTest, TheFileStaysLockedWhileAnyElementLives) {
  CfbWriter writer;
  writer.AddStream(u"M1/Data", "data");
  const std::string path = Write(writer);
  auto root = OpenRead(path);
  ASSERT_TRUE(root);
  std::string error;
  // A second open while an element lives fails with this exact message.
  EXPECT_FALSE(StgOpenStorageEx(path, StorageAccess::Read, &error));
  EXPECT_EQ(error, "the file is in use");

  // Children released after their parent keep working and keep the lock.
  auto storage = root->OpenStorage(u"M1", StorageAccess::Read);
  auto stream = storage->OpenStream(u"Data", StorageAccess::Read);
  root.reset();
  storage.reset();
  // At this point only the stream is alive, and it alone still holds the lock.
  EXPECT_FALSE(StgOpenStorageEx(path, StorageAccess::ReadWrite));
  char buffer[8];
  // The stream holds "data", 4 bytes, so a read of 8 returns 4.
  EXPECT_EQ(stream->Read(buffer, sizeof buffer), 4u);
  stream.reset();
  // Once the last element is released, the file can be opened read-write.
  EXPECT_TRUE(StgOpenStorageEx(path, StorageAccess::ReadWrite));
}

TEST_F(CompoundFileTest, RecognisesCompoundFilesBySignature) {
  CfbWriter writer;
  writer.AddStream(u"A", "a");
  const std::string good = Write(writer);
  const std::string text = m_folder.Join("text.txt");
  // The text is longer than the 8-byte signature but does not match it.
  testsupport::WriteFile(text, "just some text, long enough to hold a header of eight bytes");
  const std::string shortFile = m_folder.Join("short");
  // Only the first 4 bytes of the signature, which is too short to be recognised.
  testsupport::WriteFile(shortFile, std::string(reinterpret_cast<const char*>(cfb::kSignature), 4));
  const std::string fifo = m_folder.Join("fifo");
  // A named pipe, not a regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  EXPECT_TRUE(StgIsStorageFile(good));
  // Each bad path, whether text, short file, pipe, folder or missing file, fails both the check
  // and the open, and every failed open gives an error text.
  for (const std::string& path : {text, shortFile, fifo, m_folder.Path(), m_folder.Join("missing")}) {
    EXPECT_FALSE(StgIsStorageFile(path)) << path;
    std::string error;
    EXPECT_FALSE(StgOpenStorageEx(path, StorageAccess::Read, &error)) << path;
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace platform
