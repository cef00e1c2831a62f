#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include "app/ModelSetup.h"
#include "archive/XMLDocumentWriter.h"
#include "archive/XMLTestSupport.h"
#include "document/CKTDoc.h"
#include "drawing/DrawObjTypes.h"
#include "platform/ByteSource.h"
#include "platform/CArchive.h"

namespace drawtest {

namespace {

CClassRegistry& MakeClasses() {
  static CClassRegistry classes;
  RegisterModelClasses(classes);
  return classes;
}

}  // namespace

const CClassRegistry& Classes() {
  static const CClassRegistry& registry = MakeClasses();
  return registry;
}

qxtools::ArchiveWriter& Common(qxtools::ArchiveWriter& w, int32_t version, RECT half, uint16_t locked) {
  return w.Long(version).Long(half.left).Long(half.top).Long(half.right).Long(half.bottom).Word(locked);
}

CDrawObj* LoadObject(CObjectStore& store, const qxtools::ArchiveWriter& w, CKTDoc* doc) {
  platform::MemoryByteSource source(w.Data());
  CArchive ar(source, store, doc, Classes());
  CDrawObj* obj = ar.ReadObjectAs<CDrawObj>();
  uint8_t rest = 0;
  EXPECT_EQ(ar.Read(&rest, 1), 0u) << "bytes left after the object";
  return obj;
}

CArchiveException::Cause LoadFailure(const qxtools::ArchiveWriter& w) {
  CObjectStore store;
  try {
    LoadObject(store, w);
  } catch (const CArchiveException& e) {
    return e.m_cause;
  }
  return CArchiveException::none;
}

std::string Xml(CDrawObj& obj) { return ObjectToXMLText(nullptr, obj, SerializeDrawObjXML); }

std::string Row(const std::string& keys) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<qxwxml>\n" + keys + "</qxwxml>\n\n";
}

void ReadXml(const std::string& text, CDrawObj& obj) {
  xmltest::ReadingArchive reading(text);
  CKTAXMLArchive& ar = reading.Archive();
  CKTAXMLNodeScope root(ar, "qxwxml");
  ASSERT_TRUE(root);
  obj.SerializeXML(ar);
}

std::string RoundTrip(const std::string& text, int32_t type) {
  Classes();
  CObjectStore store;
  CDrawObj* obj = CreateObjectByType(store, type);
  if (!obj) {
    ADD_FAILURE() << "no object of type " << type;
    return {};
  }
  ReadXml(text, *obj);
  return Xml(*obj);
}

}  // namespace drawtest
