/*
 * Sets the polar diagram's main axis to run from 0 to 360 degrees in 15-degree steps, reads its
 * zero direction from the old form or XML, and makes its polar data source.
 */
#include "graphs/CKTPolar.h"

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "classlib/CObjectStore.h"
#include "drawing/DrawObjTypes.h"
#include "graphs/GraphValues.h"

QX_IMPLEMENT_SERIAL(CKTPolar, CKTGraph, 0)
QX_IMPLEMENT_SERIAL(CKTPolarDataSource, CKTDataSource, VERSIONABLE_SCHEMA | 0)

CKTPolar::CKTPolar() {
  // The axis has no unit, and its majors are 0, 15, …, 345: 24 marks that stop one interval short
  // of the maximum 360.
  m_mainAxis.m_nUnitId = -1;
  m_mainAxis.m_dAxisMinimum = 0.0;
  m_mainAxis.m_dAxisMaximum = 360.0;
  m_mainAxis.m_dAxisInterval = 15.0;
  m_mainAxis.m_dFirstMajor = 0.0;
  m_mainAxis.m_dLastMajor = 345.0;
}

int32_t CKTPolar::GetObjectType() const { return DrawObjType::kPolar; }

CKTDataSource* CKTPolar::CreateDataSource(CObjectStore& store) { return store.Make<CKTPolarDataSource>(); }

void CKTPolar::SerializeKindPart(CArchive& ar) {
  const int32_t version = ReadVersion(ar, 1, 2, "CKTPolar");
  // Version 1 stored the direction as a float that is widened on reading; version 2 stores a full
  // double.
  m_dZeroDirection = version == 1 ? ReadWidenedFloat(ar) : ar.ReadDouble();
}

void CKTPolar::SerializeXML(CKTAXMLArchive& ar) {
  CKTGraph::SerializeXML(ar);
  ar.SerializeDouble("zerodirection", m_dZeroDirection);
}
