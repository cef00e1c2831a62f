#pragma once
// Replaces old picture or curve references by new row ids in drawing objects. One pass remaps
// every object once, however often it stands in the lists and groups it walks: a second remap
// of the same object could map a new id that equals another old id once more, and groups that
// share members could otherwise make the walk grow exponentially.

#include <unordered_set>

#include "drawing/CDrawObj.h"

class CDrawObjList;

enum class DrawObjRemapKind { Image, Weighting, RefCurve };

class CDrawObjRemap {
 public:
  // The map must outlive the pass.
  CDrawObjRemap(DrawObjRemapKind kind, const DrawObjIdMap& ids) : m_kind(kind), m_ids(ids) {}

  // A group passes on to its members; any other object remaps its own references.
  void Remap(CDrawObj& obj);
  void Remap(const CDrawObjList& list);

 private:
  DrawObjRemapKind m_kind;
  const DrawObjIdMap& m_ids;
  std::unordered_set<const CDrawObj*> m_done;
};
