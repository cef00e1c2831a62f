/*
 * Builds the old-form heads and the expected XML rows of the drawing tests. Common writes the
 * shared head and returns the writer, so a test can chain the type's own fields onto it. New makes
 * factory objects in one store that lives for the whole program. The key helpers wrap Pen, Fill,
 * Font and Line.
 */
#include "DrawingTestSupport.h"

#include <stdexcept>

#include "drawing/DrawObjTypes.h"
#include "lib/DrawingForms.h"

namespace drawtest {

qxtools::ArchiveWriter& Common(qxtools::ArchiveWriter& w, int32_t version, RECT half, uint16_t locked) {
  qxtools::WriteDrawObjCommon(w, {version, {half.left, half.top, half.right, half.bottom}, locked});
  return w;
}

CDrawObj& New(int32_t type) {
  testsupport::ModelClasses();  // fills the object factory
  // The store is static, so the returned reference stays valid after the call.
  static CObjectStore store;
  CDrawObj* obj = CreateObjectByType(store, type);
  if (!obj) throw std::invalid_argument("no object of type " + std::to_string(type));
  return *obj;
}

namespace {

// Low byte first: 0x0000FF gives "255,0,0" and 0xFFFFFF gives "255,255,255".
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
