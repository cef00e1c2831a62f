// Values of the binary object archive: scalars, counts, strings, times, raw reads and the byte
// sources under the archive.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "classlib/CArchive.h"
#include "classlib/CDocItem.h"
#include "lib/ArchiveWriter.h"
#include "support/LoadFailure.h"
#include "support/TestEnvironment.h"
#include "system/File.h"
#include "system/Text.h"

using qxtools::ArchiveWriter;
using testsupport::LoadFailure;

namespace {

// A source that cannot tell how much it still holds, as a pipe would be.
class UnsizedSource final : public platform::ByteSource {
 public:
  explicit UnsizedSource(std::vector<uint8_t> bytes) : m_inner(std::move(bytes)) {}
  size_t Read(void* buffer, size_t n) override {
    ++reads;
    return m_inner.Read(buffer, n);
  }
  std::optional<uint64_t> Remaining() const override { return std::nullopt; }
  void SeekBack(uint64_t n) override { m_inner.SeekBack(n); }
  uint64_t Position() const { return m_inner.Position(); }

  int reads = 0;

 private:
  platform::MemoryByteSource m_inner;
};

struct Reader {
  explicit Reader(const ArchiveWriter& w) : source(std::vector<uint8_t>(w.Data())), ar(source, store) {}
  platform::MemoryByteSource source;
  CObjectStore store;
  CArchive ar;
};

TEST(ArchiveRead, ScalarsAreLittleEndianAndUnaligned) {
  ArchiveWriter w;
  w.Hex("7F 34 12 78 56 34 12 FE FF FF FF 01 00 00 00 00 00 00 80")
      .Hex("0000C03F")          // 1.5f
      .Hex("000000000000F8BF")  // -1.5
      .Hex("FFFF EF CD AB 89 67 45 23 01");
  Reader r(w);
  uint8_t b = 0;
  uint16_t word = 0;
  uint32_t dword = 0;
  int32_t lng = 0;
  r.ar >> b >> word >> dword >> lng;
  EXPECT_EQ(b, 0x7F);
  EXPECT_EQ(word, 0x1234);
  EXPECT_EQ(dword, 0x12345678u);
  EXPECT_EQ(lng, -2);
  EXPECT_EQ(r.ar.ReadLongLong(), std::numeric_limits<int64_t>::min() + 1);
  EXPECT_EQ(r.ar.ReadFloat(), 1.5f);
  EXPECT_EQ(r.ar.ReadDouble(), -1.5);
  EXPECT_EQ(r.ar.ReadShort(), -1);
  EXPECT_EQ(r.ar.ReadQWord(), 0x0123456789ABCDEFull);
}

TEST(ArchiveRead, ScalarCutByTheEndOfTheStream) {
  ArchiveWriter w;
  w.Hex("01 02 03");
  Reader r(w);
  EXPECT_EQ(LoadFailure([&] { r.ar.ReadDWord(); }), CArchiveException::endOfFile);
}

TEST(ArchiveRead, Counts) {
  struct Case {
    const char* bytes;
    uint64_t count;
  } cases[] = {
      {"10 00", 16},
      {"FE FF", 65534},
      {"FF FF 10 00 00 00", 16},
      {"FF FF FF FF 00 00", 65535},
      {"FF FF FF FF FF FF 05 00 00 00 00 00 00 00", 5},
      {"FF FF FF FF FF FF 00 00 00 00 01 00 00 00", 0x100000000ull},
  };
  for (const Case& c : cases) {
    ArchiveWriter w;
    w.Hex(c.bytes);
    Reader r(w);
    EXPECT_EQ(r.ar.ReadCount(), c.count) << c.bytes;
  }
  ArchiveWriter cut;
  cut.Hex("FF FF 10 00");
  Reader r(cut);
  EXPECT_EQ(LoadFailure([&] { r.ar.ReadCount(); }), CArchiveException::endOfFile);
}

TEST(ArchiveRead, WriterCountsMatchTheReader) {
  for (uint64_t n : {uint64_t{0}, uint64_t{0xFFFE}, uint64_t{0xFFFF}, uint64_t{0xFFFFFFFE}, uint64_t{0xFFFFFFFF}}) {
    ArchiveWriter w;
    w.Count(n);
    Reader r(w);
    EXPECT_EQ(r.ar.ReadCount(), n);
    EXPECT_EQ(w.Size(), n < 0xFFFF ? 2u : n < 0xFFFFFFFF ? 6u : 14u);
  }
}

TEST(ArchiveRead, Strings) {
  std::u16string long8(300, u'x');
  struct Case {
    ArchiveWriter bytes;
    std::u16string text;
  } cases[] = {
      {ArchiveWriter().Hex("03 61 62 63"), u"abc"},
      {ArchiveWriter().Hex("FF FE FF 03 61 00 62 00 63 00"), u"abc"},
      {ArchiveWriter().Hex("FF FE FF 00"), u""},
      {ArchiveWriter().Hex("00"), u""},
      // Length in a WORD, a DWORD and a QWORD, 8-bit and UTF-16.
      {ArchiveWriter().Hex("FF 2C 01").Fill(300, 'x'), long8},
      {ArchiveWriter().Hex("FF FF FF 02 00 00 00 68 69"), u"hi"},
      {ArchiveWriter().Hex("FF FF FF FF FF FF FF 02 00 00 00 00 00 00 00 68 69"), u"hi"},
      {ArchiveWriter().Hex("FF FE FF FF 02 00 68 00 69 00"), u"hi"},
      {ArchiveWriter().Hex("FF FE FF FF FF FF 01 00 00 00 3A 04"), u"\u043A"},
      // Characters beyond 0x7F in the default code page (1252), and one the page leaves undefined.
      {ArchiveWriter().Hex("03 80 E9 81"), u"\u20AC\u00E9\u0081"},
  };
  for (Case& c : cases) {
    Reader r(c.bytes);
    EXPECT_EQ(r.ar.ReadString(), c.text);
    uint8_t extra = 0;
    EXPECT_EQ(r.ar.Read(&extra, 1), 0u) << "string left bytes unread";
  }
}

TEST(ArchiveRead, StringOf65534UnitsWithItsLengthInTheSecondWord) {
  ArchiveWriter w;
  w.Hex("FF FE FF FF FE FF");
  for (int i = 0; i < 65534; ++i) w.Word(static_cast<uint16_t>('a' + i % 26));
  Reader r(w);
  const std::u16string text = r.ar.ReadString();
  ASSERT_EQ(text.size(), 65534u);
  EXPECT_EQ(text[0], u'a');
  EXPECT_EQ(text[65533], char16_t('a' + 65533 % 26));
}

TEST(ArchiveRead, WriterStringsMatchTheReader) {
  const std::u16string texts[] = {u"",
                                  u"abc",
                                  std::u16string(254, u'\u00E9'),
                                  std::u16string(255, u'z'),
                                  std::u16string(0xFFFD, u'q'),
                                  std::u16string(0xFFFE, u'r'),
                                  std::u16string(0x10000, u's')};
  for (const std::u16string& text : texts) {
    ArchiveWriter w;
    w.String(text).AnsiString("tail");
    Reader r(w);
    EXPECT_EQ(r.ar.ReadString(), text) << text.size();
    EXPECT_EQ(r.ar.ReadString(), u"tail");
  }
  // The writer's UTF-16 prefixes, byte by byte.
  EXPECT_EQ(ArchiveWriter().String(u"").Data(), ArchiveWriter().Hex("FF FE FF 00").Data());
  EXPECT_EQ(ArchiveWriter().StringLength(0xFFFE, true).Data(),
            ArchiveWriter().Hex("FF FE FF FF FF FF FE FF 00 00").Data());
  EXPECT_EQ(ArchiveWriter().StringLength(0xFFFD, true).Data(), ArchiveWriter().Hex("FF FE FF FF FD FF").Data());
}

TEST(ArchiveRead, StringInAnotherCodePage) {
  ArchiveWriter w;
  w.Hex("02 80 E0").Hex("02 80 E0");
  Reader r(w);
  r.ar.SetCodePage(1251);
  EXPECT_EQ(r.ar.ReadString(), u"\u0402\u0430");
  r.ar.SetCodePage(1252);
  EXPECT_EQ(r.ar.ReadString(), u"\u20AC\u00E0");
}

TEST(ArchiveRead, ShortAndHostileStringLengthsEndTheFile) {
  ArchiveWriter cases[] = {
      ArchiveWriter().Hex("05 61 62"),
      ArchiveWriter().Hex("FF FE FF 02 61 00 62"),
      ArchiveWriter().StringLength(0xFFFFFFFE, false).Hex("61"),
      ArchiveWriter().StringLength(std::numeric_limits<uint64_t>::max(), false),
      ArchiveWriter().StringLength(0x8000000000000001ull, true).Hex("61 00"),
      ArchiveWriter().StringLength(std::numeric_limits<uint64_t>::max(), true),
      ArchiveWriter().Hex("FF FE"),
  };
  for (ArchiveWriter& w : cases) {
    Reader r(w);
    EXPECT_EQ(LoadFailure([&] { r.ar.ReadString(); }), CArchiveException::endOfFile) << w.Size();
  }
}

TEST(ArchiveRead, Times) {
  ArchiveWriter w;
  w.Hex("FF FF FF FF").Hex("0A 00 00 80 00 E1 F5 05 01 00 00 00").Hex("00 00 00 80").Time32(1700000000).Time(-5);
  Reader r(w);
  EXPECT_EQ(r.ar.ReadTime(), -1);
  EXPECT_EQ(r.ar.ReadTime(), 0x105F5E100ll);
  EXPECT_EQ(r.ar.ReadTime(), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(r.ar.ReadTime(), 1700000000);
  EXPECT_EQ(r.ar.ReadTime(), -5);
  EXPECT_EQ(LoadFailure([&] { r.ar.ReadTime(); }), CArchiveException::endOfFile);
}

TEST(ArchiveRead, RawReadsAcrossTheBufferAndAtTheEnd) {
  std::vector<uint8_t> bytes(3 * CArchive::kBufferSize + 100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
  platform::MemoryByteSource source(bytes);
  CObjectStore store;
  CArchive ar(source, store);
  EXPECT_EQ(ar.ReadByte(), bytes[0]);
  std::vector<uint8_t> got(2 * CArchive::kBufferSize + 10);
  ASSERT_EQ(ar.Read(got.data(), got.size()), got.size());
  EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes.begin() + 1));
  std::vector<uint8_t> rest(CArchive::kBufferSize * 2);
  const size_t left = bytes.size() - 1 - got.size();
  EXPECT_EQ(ar.Read(rest.data(), rest.size()), left);
  EXPECT_TRUE(std::equal(rest.begin(), rest.begin() + static_cast<ptrdiff_t>(left),
                         bytes.end() - static_cast<ptrdiff_t>(left)));
  EXPECT_EQ(ar.Read(rest.data(), 1), 0u);
  EXPECT_EQ(LoadFailure([&] { ar.ReadBytes(rest.data(), 1); }), CArchiveException::endOfFile);
}

TEST(ArchiveRead, FlushHandsTheStreamBackAtTheArchivePosition) {
  ArchiveWriter w;
  w.Long(7).Hex("AA BB CC").Long(9);
  platform::MemoryByteSource source(w.Data());
  CObjectStore store;
  CArchive ar(source, store);
  EXPECT_EQ(ar.ReadLong(), 7);
  ar.Flush();
  uint8_t direct[3] = {};
  ASSERT_EQ(ar.GetSource().Read(direct, 3), 3u);
  EXPECT_EQ(direct[0], 0xAA);
  EXPECT_EQ(direct[2], 0xCC);
  EXPECT_EQ(ar.ReadLong(), 9);
  ar.Close();
  EXPECT_EQ(source.Position(), w.Size());
}

TEST(ArchiveRead, CheckedCounts) {
  ArchiveWriter w;
  w.Fill(40);
  Reader r(w);
  EXPECT_EQ(r.ar.CheckedCount(10, 4), 10u);
  EXPECT_THROW(r.ar.CheckedCount(-1, 4), CInvalidArgException);
  EXPECT_EQ(LoadFailure([&] { r.ar.CheckedCount(11, 4); }), CArchiveException::endOfFile);
  EXPECT_EQ(LoadFailure([&] { r.ar.EnsureAvailable(std::numeric_limits<uint64_t>::max(), 2); }),
            CArchiveException::endOfFile);
}

// A count or length that the stream cannot hold says which and by how much.
TEST(ArchiveRead, DamagedCountsSayWhatIsWrong) {
  struct Case {
    ArchiveWriter bytes;
    std::function<void(CArchive&)> read;
    std::string text;
  };
  const Case cases[] = {
      {ArchiveWriter().Fill(40), [](CArchive& ar) { ar.CheckedCount(-1, 4); }, "count -1 is negative"},
      {ArchiveWriter().Fill(40), [](CArchive& ar) { ar.CheckedCount(11, 4); },
       "count 11 of at least 4 bytes each exceeds the 40 bytes left"},
      {ArchiveWriter().Fill(1), [](CArchive& ar) { ar.EnsureAvailable(2, 1); }, "count 2 exceeds the 1 byte left"},
      {ArchiveWriter().Fill(40), [](CArchive& ar) { ar.EnsureAvailable(std::numeric_limits<uint64_t>::max(), 2); },
       "count 18446744073709551615 of at least 2 bytes each exceeds the 40 bytes left"},
      {ArchiveWriter().Count(0xFFFFFFFF).Fill(12),
       [](CArchive& ar) {
         std::vector<std::u16string> out;
         ar.ReadStrings(out);
       },
       "count 4294967295 exceeds the 12 bytes left"},
      {ArchiveWriter().Hex("05 61 62"), [](CArchive& ar) { ar.ReadString(); },
       "string length 5 exceeds the 2 bytes left"},
      {ArchiveWriter().Hex("FF FE FF 02 61 00 62"), [](CArchive& ar) { ar.ReadString(); },
       "string length 2 of 2 bytes each exceeds the 3 bytes left"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Reader r(c.bytes);
    EXPECT_EQ(testsupport::FailureText([&] { c.read(r.ar); }), c.text);
  }
  // A source that cannot bound its size is read ahead to its end first.
  UnsizedSource unsized(ArchiveWriter().StringLength(0xFFFFFFF0, false).Fill(5000, 'a').Data());
  CObjectStore store;
  CArchive ar(unsized, store);
  EXPECT_EQ(testsupport::FailureText([&] { ar.ReadString(); }), "string length 4294967280 exceeds the 5000 bytes left");
}

TEST(ArchiveRead, PlainArrays) {
  ArchiveWriter w;
  w.Count(3).DWord(1).DWord(0xFFFFFFFF).DWord(3).Count(2).Double(0.5).Double(-2).Count(0).Count(2).Hex("01 02");
  Reader r(w);
  std::vector<uint32_t> dwords;
  std::vector<double> doubles;
  std::vector<uint8_t> bytes{9};
  r.ar.ReadArray(dwords);
  r.ar.ReadArray(doubles);
  r.ar.ReadArray(bytes);
  r.ar.ReadArray(bytes);
  EXPECT_EQ(dwords, (std::vector<uint32_t>{1, 0xFFFFFFFF, 3}));
  EXPECT_EQ(doubles, (std::vector<double>{0.5, -2}));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{9, 1, 2}));
}

// A plain record as the model stores them (POINT, KT_FPOINT): fixed-width fields, no padding.
struct Sample {
  int32_t x = 0;
  float y = 0.0f;
  bool operator==(const Sample&) const = default;
};

TEST(ArchiveRead, PlainRecords) {
  ArchiveWriter w;
  w.Count(2)
      .Long(-1)
      .Float(0.5f)
      .Long(7)
      .Float(-2.0f)
      .Count(0)
      .Count(1, ArchiveWriter::Form::DWord)
      .Long(3)
      .Float(4.0f);
  Reader r(w);
  std::vector<Sample> out{{9, 9.0f}};
  r.ar.ReadRecords(out);
  r.ar.ReadRecords(out);
  r.ar.ReadRecords(out);
  EXPECT_EQ(out, (std::vector<Sample>{{9, 9.0f}, {-1, 0.5f}, {7, -2.0f}, {3, 4.0f}}));

  // A count beyond the bytes left ends the file before anything is sized.
  for (const uint64_t count : {uint64_t{2}, uint64_t{0x2000000000000000}}) {
    Reader hostile(ArchiveWriter().Count(count).Long(1).Float(1.0f).Long(2));
    std::vector<Sample> none;
    EXPECT_EQ(LoadFailure([&] { hostile.ar.ReadRecords(none); }), CArchiveException::endOfFile);
    EXPECT_TRUE(none.empty());
  }
}

TEST(ArchiveRead, ShortOrHostileArraysEndTheFileBeforeAllocating) {
  ArchiveWriter cases[] = {
      ArchiveWriter().Count(3).DWord(1).DWord(2),
      ArchiveWriter().Count(0xFFFFFFFFFFFFFFFFull).DWord(1),
      ArchiveWriter().Count(0x4000000000000001ull).DWord(1),
  };
  for (ArchiveWriter& w : cases) {
    Reader r(w);
    std::vector<uint32_t> out;
    EXPECT_EQ(LoadFailure([&] { r.ar.ReadArray(out); }), CArchiveException::endOfFile);
  }
  Reader strings(ArchiveWriter().Count(1000000).AnsiString("a"));
  std::vector<std::u16string> out;
  EXPECT_EQ(LoadFailure([&] { strings.ar.ReadStrings(out); }), CArchiveException::endOfFile);
  EXPECT_TRUE(out.empty());
}

TEST(ArchiveRead, StringArrays) {
  ArchiveWriter w;
  w.Count(3).String(u"one").AnsiString("two").String(u"");
  Reader r(w);
  std::vector<std::u16string> out{u"zero"};
  r.ar.ReadStrings(out);
  EXPECT_EQ(out, (std::vector<std::u16string>{u"zero", u"one", u"two", u""}));
}

TEST(ArchiveRead, UnsizedSourceReadsAheadOnlyWhatExists) {
  // A hostile length is refused after reading what is there, and a real long string still reads.
  UnsizedSource hostile(ArchiveWriter().StringLength(0xFFFFFFF0, false).Fill(5000, 'a').Data());
  CObjectStore store;
  CArchive bad(hostile, store);
  EXPECT_EQ(LoadFailure([&] { bad.ReadString(); }), CArchiveException::endOfFile);

  const std::u16string text(1536 * 1024, u'w');
  UnsizedSource good(ArchiveWriter().String(text).Long(42).Long(43).Data());
  CArchive ar(good, store);
  EXPECT_EQ(ar.ReadString(), text);
  EXPECT_EQ(ar.ReadLong(), 42);
  ar.Flush();
  int32_t next = 0;
  ASSERT_EQ(good.Read(&next, 4), 4u);
  EXPECT_EQ(next, 43);
}

TEST(ArchiveRead, FileSource) {
  const auto path = std::filesystem::path(testing::TempDir()) / "archive-file-source.bin";
  ArchiveWriter().Long(5).String(u"file").Fill(10000, 1).WriteFile(path.string());
  {
    platform::FileByteSource source(path.string());
    EXPECT_EQ(source.Remaining(), 4u + 12 + 10000);
    CObjectStore store;
    CArchive ar(source, store);
    EXPECT_EQ(ar.ReadLong(), 5);
    EXPECT_EQ(ar.ReadString(), u"file");
    ar.EnsureAvailable(10000, 1);
    EXPECT_EQ(LoadFailure([&] { ar.EnsureAvailable(10001, 1); }), CArchiveException::endOfFile);
    ar.Flush();
    EXPECT_EQ(source.Remaining(), 10000u);
  }
  std::filesystem::remove(path);
  EXPECT_THROW(platform::FileByteSource(path.string()), std::system_error);
}

// A persistent class of one WORD.
class TWord : public CObject {
  QX_DECLARE_SERIAL(TWord)
 public:
  void Serialize(CArchive& ar) override { ar >> value; }
  uint16_t value = 0;
};
QX_IMPLEMENT_SERIAL(TWord, CObject, 0)

// An archive over a file, as a curve file is read: its objects go to the store, and the file is
// share-exclusive while its source lives.
TEST(ArchiveRead, FileSourceOfAnArchive) {
  testsupport::TempFolder folder;
  const std::string path = folder.Join("curve.crw");
  ArchiveWriter().Long(0x43524352).String(u"curve").NewObject("TWord").Word(7).WriteFile(path);
  CClassRegistry classes;
  classes.Register(TWord::kClass);
  {
    platform::FileByteSource source(path);
    CObjectStore store;
    CArchive ar(source, store, nullptr, classes);
    EXPECT_EQ(ar.ReadLong(), 0x43524352);
    EXPECT_EQ(ar.ReadString(), u"curve");
    const TWord* word = ar.ReadObjectAs<TWord>();
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->value, 7);
    EXPECT_EQ(store.Size(), 1u);
    EXPECT_EQ(LoadFailure([&] { ar.ReadByte(); }), CArchiveException::endOfFile);
    platform::File other;
    EXPECT_FALSE(other.Open(platform::Utf8ToUtf16(path), platform::OpenMode::Read, platform::Share::Shared));
  }
  platform::File other;
  EXPECT_TRUE(other.Open(platform::Utf8ToUtf16(path), platform::OpenMode::Read, platform::Share::Shared));
}

TEST(ArchiveRead, FileSourceOpensOnlyARegularFile) {
  testsupport::TempFolder folder;
  const std::string file = folder.Join("file.qxg");
  ArchiveWriter().Long(1).WriteFile(file);
  const std::string link = folder.Join("link.qxg");
  const std::string fifo = folder.Join("fifo.qxg");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    int error;
  };
  const Case cases[] = {
      {link, ELOOP},   // not followed
      {fifo, EINVAL},  // refused at once, never read
      {folder.Path(), EISDIR},
      {folder.Join("missing.qxg"), ENOENT},
  };
  for (const Case& c : cases) {
    try {
      platform::FileByteSource source(c.path);
      ADD_FAILURE() << c.path << " opened";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), c.error) << c.path;
    }
  }
}

TEST(ArchiveRead, DocumentPointerScopes) {
  Reader r{ArchiveWriter()};
  CObjectStore owners;
  CObject* doc = owners.Make<CDocItem>();
  CObject* measure = owners.Make<CDocItem>();
  r.ar.SetDocument(doc);
  try {
    CArchive::DocumentScope scope(r.ar, measure);
    EXPECT_EQ(r.ar.GetDocument(), measure);
    r.ar.ReadByte();
  } catch (const CArchiveException&) {
  }
  EXPECT_EQ(r.ar.GetDocument(), doc);
}

TEST(ArchiveRead, LoadContextIsPerKeyPerArchiveAndRestoredOnFailure) {
  Reader r{ArchiveWriter()};
  Reader other{ArchiveWriter()};
  CObjectStore owners;
  CObject* outer = owners.Make<CDocItem>();
  CObject* inner = owners.Make<CDocItem>();
  const CRuntimeClass* key = RuntimeClassOf<CDocItem>();
  const CRuntimeClass* otherKey = RuntimeClassOf<CObject>();
  EXPECT_EQ(r.ar.GetLoadContext(key), nullptr);
  CArchive::LoadContextScope outerScope(r.ar, key, outer);
  try {
    CArchive::LoadContextScope innerScope(r.ar, key, inner);
    EXPECT_EQ(r.ar.GetLoadContext(key), inner);
    EXPECT_EQ(r.ar.GetLoadContext(otherKey), nullptr);
    EXPECT_EQ(other.ar.GetLoadContext(key), nullptr);
    r.ar.ReadByte();
  } catch (const CArchiveException&) {
  }
  EXPECT_EQ(r.ar.GetLoadContext(key), outer);
}

}  // namespace
