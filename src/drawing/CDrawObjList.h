#pragma once
// The typed list in which the document's layers and pages and the groups hold their drawing
// objects. It holds pointers only: the objects belong to the load's object store, so removing an
// entry, or the list itself, never frees an object, and one object may stand in several lists.

#include <cstddef>
#include <string_view>
#include <vector>

#include "drawing/CDrawObj.h"

class CArchive;
class CKTAXMLArchive;
class CObjectStore;

class CDrawObjList {
 public:
  using Container = std::vector<CDrawObj*>;
  using iterator = Container::iterator;
  using const_iterator = Container::const_iterator;

  // The object-list form: a count, then each object with its class, of the drawing-object family;
  // null entries are skipped. Afterwards every legacy picture (CDrawMetaFile, CDrawDIB) is
  // replaced in place by a new CDrawImage made in the archive's store.
  void Serialize(CArchive& ar);
  // Drops every later entry that holds an object an earlier entry holds.
  void RemoveDuplicates();
  // The list as an element of that name holding one "objnode" per object ("objid", the type id,
  // then the object's keys). Loading makes each object by its type id in the store and skips an
  // "objnode" whose type id makes none.
  void SerializeXML(CKTAXMLArchive& ar, std::string_view name, CObjectStore& store);

  iterator begin() { return m_objects.begin(); }
  iterator end() { return m_objects.end(); }
  const_iterator begin() const { return m_objects.begin(); }
  const_iterator end() const { return m_objects.end(); }
  size_t size() const { return m_objects.size(); }
  bool empty() const { return m_objects.empty(); }
  CDrawObj* operator[](size_t i) const { return m_objects[i]; }
  void push_back(CDrawObj* obj) { m_objects.push_back(obj); }
  // Forgets every entry; the objects stay in their store.
  void clear() { m_objects.clear(); }

 private:
  // Replaces each legacy picture by a CDrawImage, in its place.
  void ReplaceLegacyPictures(CObjectStore& store);

  Container m_objects;
};
