#pragma once
// A link from a data source or a curve cursor to a data source of a graph: the graph's id and the
// data source's id within that graph. Owners hold links by value; an old document stores them
// inline in the owner's data.
//
// Old form: int32 version 1 to 3; int32 graph id; versions 1 and 2 an int32 that is passed over;
// int32 data-source id (version 1 stores it less one); version 3 int32 "is 2-D" (any non-zero
// value is 1).
// XML form: a child element named by the owner holding "graphid" DWORD, "datasourceid" DWORD,
// "linkis2d" int.

#include <cstdint>
#include <string_view>

#include "classlib/CObject.h"

class CKTAXMLArchive;

class CKTLink : public CObject {
  QX_DECLARE_SERIAL(CKTLink)

 public:
  CKTLink() = default;
  CKTLink(const CKTLink&) = default;
  CKTLink& operator=(const CKTLink&) = default;

  void Serialize(CArchive& ar) override;
  // Nothing happens when the element cannot be opened.
  void SerializeXMLNode(CKTAXMLArchive& ar, std::string_view key);

  int32_t m_nGraphId = 0;
  int32_t m_nDataSourceId = 0;
  int32_t m_bLinkIs2D = 0;
};
