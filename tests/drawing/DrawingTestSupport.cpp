#include "DrawingTestSupport.h"

#include <gtest/gtest.h>

#include "app/ModelSetup.h"
#include "archive/XMLDocumentWriter.h"
#include "archive/XMLTestSupport.h"
#include "document/CKTDoc.h"
#include "drawing/DrawObjTypes.h"
#include "lib/DrawingForms.h"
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
  qxtools::WriteDrawObjCommon(w, {version, {half.left, half.top, half.right, half.bottom}, locked});
  return w;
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

namespace {

std::string ColorText(uint32_t color) {
  return std::to_string(color & 0xFF) + "," + std::to_string((color >> 8) & 0xFF) + "," +
         std::to_string((color >> 16) & 0xFF);
}

}  // namespace

std::string PenKeys(const std::string& key, const std::string& colorKey, const std::string& name, int width,
                    const std::string& color) {
  return Pen(key, name, static_cast<uint32_t>(width), colorKey, color);
}

std::string FillKeys(const std::string& key, const std::string& foreKey, const std::string& backKey,
                     const std::string& name, uint32_t fore, uint32_t back) {
  return Fill(key, name, fore, back) + Line(foreKey, ColorText(fore)) + Line(backKey, ColorText(back));
}

std::string FontKeys(const std::string& key, int pointSize, const std::string& face) {
  return Font(key, static_cast<uint16_t>(pointSize), face);
}

}  // namespace drawtest
