// Embedded pictures: the record's versions, the picture list in the main archive, the bytes of a
// picture with the bitmap file header, and the XML text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "app/ModelSetup.h"
#include "classlib/CArchive.h"
#include "compoundfile/CompoundFile.h"
#include "document/CKTDoc.h"
#include "document/CStreamObj.h"
#include "lib/ArchiveWriter.h"
#include "lib/QxwSample.h"
#include "support/TestEnvironment.h"
#include "support/XMLTexts.h"
#include "system/LittleEndian.h"

namespace {

using qxtools::ArchiveWriter;
using qxtools::PictureForm;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Reads one picture record as an object of the picture list would be read.
CStreamObj* ReadRecord(const ArchiveWriter& w, CObjectStore& store) {
  // Errors reach the caller as a thrown CArchiveException, not as a cause code.
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store);
  return ar.ReadObjectAs<CStreamObj>();
}

class CStreamObjTest : public ::testing::Test {
 protected:
  // Registers the model's persistent classes so that ReadObjectAs can create objects from the
  // class names that ArchiveWriter stores.
  void SetUp() override { RegisterModelClasses(PersistentClasses()); }
  // One object store is shared by all reads within a test.
  CObjectStore m_store;
};

TEST_F(CStreamObjTest, RecordVersions) {
  struct Case {
    uint32_t version;
    uint16_t code;
    int32_t type, subType;
    std::u16string name;
  };
  // The expected values fit code = subType × 100 + type. Version 4 splits 203 into type 3 and
  // subtype 2, version 3 keeps type 3 but gives subtype 0, and versions 1 and 2 read no name.
  const Case cases[] = {
      {4, 203, 3, 2, u"Scan"}, {3, 203, 3, 0, u"Scan"}, {2, 4, 4, 0, u""}, {1, 101, 1, 0, u""}, {4, 1, 1, 0, u"Scan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    ArchiveWriter w;
    PictureForm form{c.version, c.code, 1000, 0xDEADBEEF, 12, u"Scan"};
    qxtools::PictureRecord(w, form);
    w.Long(77);  // what follows the record stays in step
    platform::MemoryByteSource source(w.Data());
    CArchive ar(source, m_store);
    const CStreamObj* record = ar.ReadObjectAs<CStreamObj>();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->m_nType, c.type);
    EXPECT_EQ(record->m_nSubType, c.subType);
    EXPECT_EQ(record->m_dwSize, 1000u);
    EXPECT_EQ(record->m_dwCRC32, 0xDEADBEEFu);
    EXPECT_EQ(record->m_dwID, 12u);
    EXPECT_EQ(record->m_strName, c.name);
    // Each read record has m_nNewID set to -1.
    EXPECT_EQ(record->m_nNewID, -1);
    EXPECT_EQ(ar.ReadLong(), 77);
  }
}

TEST_F(CStreamObjTest, DamagedRecords) {
  struct Case {
    const char* what;
    ArchiveWriter writer;
    CArchiveException::Cause cause;
  };
  std::vector<Case> cases;
  // Record versions 0 and 5 lie outside the accepted range of 1 to 4 and give badIndex.
  for (uint32_t version : {0u, 5u}) {
    ArchiveWriter w;
    qxtools::PictureRecord(w, PictureForm{version, 1, 0, 0, 1, u""});
    cases.push_back({"version out of range", w, CArchiveException::badIndex});
  }
  {
    ArchiveWriter w;
    // This record has version 4, code 1 and size 5, and then the stream ends where the CRC should
    // be.
    w.NewObject("CStreamObj").DWord(4).Word(1).DWord(5);
    cases.push_back({"cut inside the record", w, CArchiveException::endOfFile});
  }
  {
    ArchiveWriter w;
    // This record runs through the ID in version 3, then gives a name length of 1000 with no
    // characters behind it.
    w.NewObject("CStreamObj").DWord(3).Word(1).DWord(5).DWord(0).DWord(1).StringLength(1000, true);
    cases.push_back({"name longer than the stream", w, CArchiveException::endOfFile});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      ReadRecord(c.writer, m_store);
      ADD_FAILURE() << "no error";
    } catch (const CArchiveException& e) {
      EXPECT_EQ(e.m_cause, c.cause);
    }
  }
}

TEST_F(CStreamObjTest, AnyStoredSchemaIsAccepted) {
  ArchiveWriter w;
  // Schema 3 on the class tag is not checked. The record's own version 2 decides the layout, with
  // code 2, size 1, CRC 2 and ID 3.
  w.NewObject("CStreamObj", 3).DWord(2).Word(2).DWord(1).DWord(2).DWord(3);
  const CStreamObj* record = ReadRecord(w, m_store);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->m_dwID, 3u);
}

TEST_F(CStreamObjTest, ListRefusesObjectsOfOtherClasses) {
  ArchiveWriter w;
  // The stream holds next ID 1 and one list entry, but that entry is an object of another class,
  // so the list throws badClass.
  w.Long(1).Count(1).NewObject("CViewOption");
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, m_store);
  CStreamObjList list;
  try {
    list.Serialize(ar);
    ADD_FAILURE() << "no error";
  } catch (const CArchiveException& e) {
    EXPECT_EQ(e.m_cause, CArchiveException::badClass);
  }
}

// RowName trims spaces, tabs, CR, LF, vertical tab and form feed from both ends, but not a
// no-break space. An empty result becomes IMG, then the ID as unsigned decimal, then an extension
// by type. The extension is empty for an unknown type, so the dot stays.
TEST_F(CStreamObjTest, RowNames) {
  struct Case {
    int32_t type;
    uint32_t id;
    std::u16string name, rowName;
  };
  const Case cases[] = {
      {CStreamObj::JPEG, 7, u" \t Photo 1\r\n\v\f", u"Photo 1"},
      {CStreamObj::JPEG, 7, u"  \t\r\n", u"IMG7.jpg"},
      {CStreamObj::Metafile, 12, u"", u"IMG12.emf"},
      {CStreamObj::Bitmap, 4294967295u, u"", u"IMG4294967295.bmp"},
      {CStreamObj::TIFF, 0, u"\u00A0", u"\u00A0"},
      {CStreamObj::TIFF, 5, u"", u"IMG5.tif"},
      {9, 3, u"", u"IMG3."},
  };
  for (const Case& c : cases) {
    CStreamObj picture(c.type, 0, c.id, 0);
    picture.m_strName = c.name;
    EXPECT_EQ(picture.RowName(), c.rowName);
  }
}

// Streams are named after their storage and ID, and an unknown type has an empty storage name.
TEST_F(CStreamObjTest, StreamNames) {
  CStreamObj jpeg(CStreamObj::JPEG, 10, 12, 0);
  EXPECT_EQ(jpeg.StreamName(), u"JPEG 12");
  CStreamObj metafile(CStreamObj::Metafile, 10, 3, 0);
  EXPECT_EQ(metafile.StreamName(), u"Metafile 3");
  EXPECT_EQ(CStreamObj::StorageName(CStreamObj::Bitmap), u"Bitmap");
  EXPECT_EQ(CStreamObj::StorageName(CStreamObj::TIFF), u"TIFF");
  EXPECT_EQ(CStreamObj::StorageName(7), u"");
}

// A packed bitmap: header of the given size, bit count and colours used, then filler.
std::string PackedBitmap(uint32_t headerSize, uint16_t bitCount, uint32_t coloursUsed, size_t total,
                         uint32_t compression = 0) {
  // Filler 0x11 stays wherever the header fields below don't overwrite it. A bitmap of under 36
  // bytes, unless it uses a core header, gets only its header size, so its other fields stay
  // filler.
  std::string bytes(total, '\x11');
  auto* p = reinterpret_cast<uint8_t*>(bytes.data());
  platform::StoreLE32(p, headerSize);
  // A 12-byte core header keeps the bit count at offset 10. Longer headers keep it at 14, with
  // compression at 16 and colours used at 32.
  if (headerSize == 12) {
    platform::StoreLE16(p + 10, bitCount);
  } else if (total >= 36) {
    platform::StoreLE16(p + 14, bitCount);
    platform::StoreLE32(p + 16, compression);
    platform::StoreLE32(p + 32, coloursUsed);
  }
  return bytes;
}

class PictureDataTest : public CStreamObjTest {
 protected:
  // The picture's bytes as read from a file holding the given streams.
  std::optional<std::vector<uint8_t>> Read(CStreamObj& record, const doctest::Elements& elements) {
    doctest::WriteDocument(m_folder.Join("pictures.qxw"), elements);
    const auto root = platform::StgOpenStorageEx(m_folder.Join("pictures.qxw"), platform::StorageAccess::Read);
    // A file that does not open yields nullopt, as does a picture that ReadPictureData cannot
    // find.
    if (!root) return std::nullopt;
    return record.ReadPictureData(*root);
  }
  testsupport::TempFolder m_folder;
};

TEST_F(PictureDataTest, OtherTypesAsStored) {
  CStreamObj jpeg(CStreamObj::JPEG, 5, 12, 0);
  // The stream is found under the type's storage as "<storage>/<storage> <id>", and a stream with
  // another ID is ignored.
  EXPECT_EQ(Read(jpeg, {{u"JPEG/JPEG 12", "jpeg!"}, {u"JPEG/JPEG 1", "other"}}), Bytes("jpeg!"));
  CStreamObj tiff(CStreamObj::TIFF, 3, 7, 0);
  EXPECT_EQ(Read(tiff, {{u"TIFF/TIFF 7", "II*"}}), Bytes("II*"));
  // The stored size counts, not the stream's length...
  CStreamObj shorter(CStreamObj::Metafile, 4, 3, 0);
  EXPECT_EQ(Read(shorter, {{u"Metafile/Metafile 3", "metafile"}}), Bytes("meta"));
  // ...unless the stream is shorter: then only what it holds.
  CStreamObj longer(CStreamObj::Metafile, 4000000000u, 3, 0);
  EXPECT_EQ(Read(longer, {{u"Metafile/Metafile 3", "metafile"}}), Bytes("metafile"));
  CStreamObj empty(CStreamObj::Metafile, 0, 3, 0);
  // A stored size of 0 gives no bytes, even though the stream holds more.
  EXPECT_EQ(Read(empty, {{u"Metafile/Metafile 3", "metafile"}}), Bytes(""));
}

// A wrong ID, a wrong storage, a storage in place of the stream, or an unknown type each give
// nullopt.
TEST_F(PictureDataTest, MissingPictures) {
  CStreamObj jpeg(CStreamObj::JPEG, 5, 12, 0);
  EXPECT_EQ(Read(jpeg, {{u"JPEG/JPEG 11", "jpeg!"}}), std::nullopt);
  EXPECT_EQ(Read(jpeg, {{u"Bitmap/JPEG 12", "jpeg!"}}), std::nullopt);
  // A storage where the stream should be.
  EXPECT_EQ(Read(jpeg, {{u"JPEG/JPEG 12/x", "jpeg!"}}), std::nullopt);
  CStreamObj unknown(9, 5, 12, 0);
  EXPECT_EQ(Read(unknown, {{u"JPEG/JPEG 12", "jpeg!"}}), std::nullopt);
}

TEST_F(PictureDataTest, BitmapsGainTheirFileHeader) {
  struct Case {
    const char* what;
    std::string packed;
    uint32_t bitsOffset;
  };
  // The 14-byte file header holds 'BM', the total size, four zero bytes and the pixel offset. That
  // offset is 14 + header size + colour table. With a 40-byte header the table has 2^bits entries
  // of 4 bytes, or colours used × 4 when that is nonzero; for 8 bits that gives 14 + 40 + 256 × 4
  // = 1078. Core headers use 3-byte entries, and there is no table above 8 bits.
  const Case cases[] = {
      {"8 bits, colours used 0", PackedBitmap(40, 8, 0, 1000), 14 + 40 + 1024},
      {"1 bit", PackedBitmap(40, 1, 0, 100), 14 + 40 + 8},
      {"4 bits", PackedBitmap(40, 4, 0, 200), 14 + 40 + 64},
      {"24 bits", PackedBitmap(40, 24, 0, 100), 14 + 40},
      {"colours used 5", PackedBitmap(40, 8, 5, 100), 14 + 40 + 20},
      {"16 bits with three masks", PackedBitmap(40, 16, 0, 100, 3), 14 + 40 + 12},
      {"core header, 4 bits", PackedBitmap(12, 4, 0, 100), 14 + 12 + 48},
      {"core header, 8 bits", PackedBitmap(12, 8, 0, 1000), 14 + 12 + 768},
      {"core header, 1 bit", PackedBitmap(12, 1, 0, 100), 14 + 12 + 6},
      {"core header, 24 bits", PackedBitmap(12, 24, 0, 100), 14 + 12},
      {"version 5 header, 8 bits", PackedBitmap(124, 8, 0, 2000), 14 + 124 + 1024},
      {"version 5 header, masks inside it", PackedBitmap(124, 32, 0, 200, 3), 14 + 124},
      {"unknown header size", PackedBitmap(20, 8, 0, 100), 14 + 20},
  };
  // A 40-byte header with compression 3 adds three 4-byte masks after it, while a 124-byte header
  // holds them inside. An unknown header size adds no table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CStreamObj bitmap(CStreamObj::Bitmap, static_cast<uint32_t>(c.packed.size()), 1, 0);
    const auto bytes = Read(bitmap, {{u"Bitmap/Bitmap 1", c.packed}});
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), c.packed.size() + 14);
    EXPECT_EQ((*bytes)[0], 'B');
    EXPECT_EQ((*bytes)[1], 'M');
    EXPECT_EQ(platform::LoadLE32(bytes->data() + 2), c.packed.size() + 14);
    EXPECT_EQ(platform::LoadLE32(bytes->data() + 6), 0u);
    EXPECT_EQ(platform::LoadLE32(bytes->data() + 10), c.bitsOffset);
    EXPECT_EQ(std::string(bytes->begin() + 14, bytes->end()), c.packed);
  }
}

TEST_F(PictureDataTest, ShortBitmaps) {
  // The stream holds less than the record says: the header counts what was read.
  const std::string packed = PackedBitmap(40, 8, 0, 1000);
  // The record says 5000 bytes but the stream holds 1000. The file size becomes 1000 + 14 = 1014,
  // while the pixel offset stays 14 + 40 + 1024 = 1078.
  CStreamObj cut(CStreamObj::Bitmap, 5000, 1, 0);
  const auto bytes = Read(cut, {{u"Bitmap/Bitmap 1", packed}});
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 1014u);
  EXPECT_EQ(platform::LoadLE32(bytes->data() + 2), 1014u);
  EXPECT_EQ(platform::LoadLE32(bytes->data() + 10), 1078u);

  // Shorter than its own header: stored as read, without a file header.
  for (const std::string& tooShort : {packed.substr(0, 39), PackedBitmap(12, 8, 0, 11), std::string("\x28\x00", 2),
                                      PackedBitmap(0xFFFFFFFF, 8, 0, 64)}) {
    // Each of these ends before the header size stored in its first bytes, or cannot even hold
    // that size, so the bytes come back unchanged.
    CStreamObj bitmap(CStreamObj::Bitmap, static_cast<uint32_t>(tooShort.size()), 1, 0);
    EXPECT_EQ(Read(bitmap, {{u"Bitmap/Bitmap 1", tooShort}}), Bytes(tooShort));
  }
}

TEST_F(CStreamObjTest, DocumentPictures) {
  testsupport::TempFolder folder;
  qxtools::ContentsForm form;
  form.pictures = [](ArchiveWriter& w) {
    // The stream holds next ID 5 and four list entries: two records, then a reference and a null.
    w.Long(5).Count(4);
    qxtools::PictureRecord(w, PictureForm{4, 104, 5, 1, 4, u" Photo "});
    qxtools::PictureRecord(w, PictureForm{2, 1, 3, 2, 1, u""});
    // The same record once more: a reference to it; a null record is no picture.
    w.ObjectRef(w.LastObjectIndex()).NullObject();
  };
  doctest::WriteDocument(folder.Join("doc.qxw"), {{u"Version", qxtools::VersionRecord(8)},
                                                  {u"Contents", qxtools::ContentsArchive(form)},
                                                  {u"JPEG/JPEG 4", "jpeg!"}});
  CKTDoc doc;
  ASSERT_TRUE(doc.OnOpenDocument(folder.Join16("doc.qxw")));
  EXPECT_EQ(doc.m_Pictures.m_nNextID, 5);
  // There are three pictures, because the null entry is left out and the reference yields the same
  // object as the second record.
  ASSERT_EQ(doc.m_Pictures.m_list.size(), 3u);
  EXPECT_EQ(doc.m_Pictures.m_list[0]->m_strName, u" Photo ");
  EXPECT_EQ(doc.m_Pictures.m_list[0]->m_nSubType, 1);
  EXPECT_EQ(doc.m_Pictures.m_list[1]->m_nType, CStreamObj::Metafile);
  EXPECT_EQ(doc.m_Pictures.m_list[2], doc.m_Pictures.m_list[1]);
  // The list reads picture data from the document's root storage.
  EXPECT_EQ(doc.m_Pictures.m_pStorage, doc.GetRootStorage());
  EXPECT_EQ(doc.m_Pictures.m_list[0]->ReadPictureData(*doc.m_Pictures.m_pStorage), Bytes("jpeg!"));
  // The metafile's stream is missing.
  EXPECT_EQ(doc.m_Pictures.m_list[1]->ReadPictureData(*doc.m_Pictures.m_pStorage), std::nullopt);

  doc.DeleteContents();
  EXPECT_TRUE(doc.m_Pictures.m_list.empty());
  // DeleteContents also resets the next ID to 0.
  EXPECT_EQ(doc.m_Pictures.m_nNextID, 0);
}

// The next ID is written unsigned, so -1 appears as 4294967295 and reads back as -1. The subtype
// is not written, and a trailing space in a name is followed by the same marker as in the curve
// text.
TEST_F(CStreamObjTest, XMLText) {
  CStreamObjList list;
  list.m_nNextID = -1;
  CStreamObj jpeg(CStreamObj::JPEG, 1000, 12, 0xFFFFFFFF);
  jpeg.m_strName = u"Front & back ";
  jpeg.m_nSubType = 2;
  CStreamObj metafile(CStreamObj::Metafile, 0, 3, 7);
  list.m_list = {&jpeg, &metafile};
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<qxwxml>\n"
      "\t<nextid>4294967295</nextid>\n"
      "\t<streamlist>\n"
      "\t\t<streamnode>\n"
      "\t\t\t<type>4</type>\n"
      "\t\t\t<size>1000</size>\n"
      "\t\t\t<crc32>4294967295</crc32>\n"
      "\t\t\t<id>12</id>\n"
      "\t\t\t<name>Front &amp; back _TRSP#@</name>\n"
      "\t\t</streamnode>\n"
      "\t\t<streamnode>\n"
      "\t\t\t<type>1</type>\n"
      "\t\t\t<size>0</size>\n"
      "\t\t\t<crc32>7</crc32>\n"
      "\t\t\t<id>3</id>\n"
      "\t\t\t<name/>\n"
      "\t\t</streamnode>\n"
      "\t</streamlist>\n"
      "</qxwxml>\n"
      "\n";
  EXPECT_EQ(testsupport::XMLText(list), expected);

  CKTDoc doc;
  CStreamObjList loaded;
  // The round trip through a document gives back the same text, and the name returns without the
  // marker.
  EXPECT_EQ(testsupport::XMLRoundTrip(testsupport::XMLText(list, &doc), loaded, &doc), expected);
  ASSERT_EQ(loaded.m_list.size(), 2u);
  EXPECT_EQ(loaded.m_list[0]->m_strName, u"Front & back ");
  EXPECT_EQ(loaded.m_nNextID, -1);

  // An empty list.
  CStreamObjList none;
  // An empty list writes next ID 0 and a self-closed streamlist element.
  EXPECT_EQ(
      testsupport::XMLText(none),
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n\t<nextid>0</nextid>\n\t<streamlist/>\n</qxwxml>\n\n");
}

}  // namespace
