#pragma once
// Embedded pictures. Each picture of an old document (metafile, bitmap, TIFF, JPEG) lies in a
// stream of its own, "<kind> <id>" in the sub-storage named after its kind ("Metafile 3" in
// "Metafile"), and is listed as a CStreamObj record in a CStreamObjList: the document's list is the
// first item of its main archive, and every measurement has a list of its own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/CObject.h"
#include "compoundfile/CompoundFile.h"

class CKTAXMLArchive;

class CStreamObj : public CObject {
  QX_DECLARE_SERIAL(CStreamObj)

 public:
  enum Type : int32_t { Metafile = 1, Bitmap = 2, TIFF = 3, JPEG = 4 };

  CStreamObj() = default;
  CStreamObj(int32_t type, uint32_t size, uint32_t id, uint32_t crc32);

  // Old form, versions 1 to 4; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  // Writes the keys into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // The sub-storage of a picture type ("Metafile", "Bitmap", "TIFF", "JPEG"); empty for others.
  static std::u16string StorageName(int32_t type);
  // The stream the record was made from when it has one (a measurement's picture), else
  // "<sub-storage> <id>".
  std::u16string StreamName() const;
  // The file extension of a picture type: "emf", "bmp", "tif", "jpg"; empty for others.
  static std::u16string_view Extension(int32_t type);
  // The name the picture's row takes: the name without leading and trailing white space (blank,
  // TAB, LF, VT, FF, CR), or, when nothing is left, "IMG" + id + "." + the type's extension, so
  // that no two unnamed pictures of a document share a name.
  std::u16string RowName() const;

  // Opens the picture's sub-storage and stream of the given storage for reading and holds them;
  // false, with nothing held, when either is missing.
  bool OpenPictureStream(const platform::Storage& storage);
  // The picture's bytes in file form, or nothing when its stream cannot be opened. A bitmap gains
  // the 14-byte bitmap file header in front of its packed bitmap. A stream shorter than the stored
  // size gives the bytes it holds, and *shortfall, when given, the reason that names the rest
  // (else it is left empty).
  std::optional<std::vector<uint8_t>> ReadPictureData(const platform::Storage& storage,
                                                      std::u16string* shortfall = nullptr);
  // The 14-byte bitmap file header for a packed bitmap, or nothing when the bitmap is shorter than
  // its own header.
  static std::optional<std::vector<uint8_t>> BitmapFileHeader(const std::vector<uint8_t>& packed);

  int32_t m_nType = 0;
  uint32_t m_dwCRC32 = 0;
  uint32_t m_dwSize = 0;
  uint32_t m_dwID = 0;
  int32_t m_nSubType = 0;
  std::u16string m_strName;
  // The picture's row in the new document; -1 until written.
  int32_t m_nNewID = -1;
  // The name of the stream the record was made from; empty for a stored record.
  std::u16string m_strStreamName;

 private:
  void ClosePictureStream();

  std::unique_ptr<platform::Storage> m_pSubStorage;
  std::unique_ptr<platform::Stream> m_pStream;
};

// The pictures of a document or of a measurement, with the storage their streams lie in.
class CStreamObjList : public CObject {
 public:
  // The next picture id, then the records as an object list of CStreamObj; null records are
  // passed over.
  void Serialize(CArchive& ar) override;
  // "nextid", then one "streamnode" per record inside "streamlist". Loading makes its records in
  // the store of the document that is the archive's context.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Forgets the records (their owner frees them) and the next id.
  void RemoveAll();

  std::vector<CStreamObj*> m_list;
  // Where the pictures' streams lie: the document's root or a measurement's storage; not owned.
  const platform::Storage* m_pStorage = nullptr;
  int32_t m_nNextID = 0;
};
