#pragma once
// The page record of the new format: one QX_Page row per page, holding the row ids of the page's
// top-level objects and, per group, the group's number and its members' row ids.
//
// XML keys: "orientation" int; "globallayer" int; "lastviewrect" RECT; "objid" (the object ids,
// items "int"); "groupcount" int; "groupid" (the group numbers); then "group0", "group1", ...
// (each group's member ids).

#include <cstdint>
#include <vector>

#include "archive/WindowsRecords.h"

class CKTAXMLArchive;

class CKTDocPage {
 public:
  CKTDocPage() = default;
  virtual ~CKTDocPage() = default;
  CKTDocPage(const CKTDocPage&) = default;
  CKTDocPage& operator=(const CKTDocPage&) = default;

  virtual void SerializeXML(CKTAXMLArchive& ar);

  int32_t m_nRowId = -1;
  int32_t m_nPageNumber = 0;
  int32_t m_bGlobalLayer = 0;
  int32_t m_nOrientation = 0;
  std::vector<int32_t> m_arrObjectIds;
  std::vector<int32_t> m_arrGroupNumbers;
  std::vector<std::vector<int32_t>> m_arrGroups;
  RECT m_rcLastViewRect{};
};

// The exchange handed to ObjectToXMLText for a page record.
void SerializePageXML(CKTAXMLArchive& ar, CKTDocPage& page);
