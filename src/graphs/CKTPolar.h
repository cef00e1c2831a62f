#pragma once
// The polar diagram (type 20): curves over a main axis of 360 degrees from a zero direction; and
// its data source, which stores nothing beyond the common data source.
//
// Old form after the graph part: int32 version 1 or 2; the zero direction (version 1 a widened
// float, version 2 a double).
// XML form after the graph's keys: "zerodirection" double.

#include <cstdint>

#include "graphs/CKTDataSource.h"
#include "graphs/CKTGraph.h"

class CKTPolar : public CKTGraph {
  QX_DECLARE_SERIAL(CKTPolar)

 public:
  CKTPolar();

  int32_t GetObjectType() const override;
  void SerializeXML(CKTAXMLArchive& ar) override;
  CKTDataSource* CreateDataSource(CObjectStore& store) override;

  double m_dZeroDirection = 0.0;

 protected:
  void SerializeKindPart(CArchive& ar) override;
};

class CKTPolarDataSource : public CKTDataSource {
  QX_DECLARE_SERIAL(CKTPolarDataSource)

 public:
  CKTPolarDataSource() = default;
};
