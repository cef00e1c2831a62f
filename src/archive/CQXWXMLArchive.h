#pragma once
// The archive of the new document format: the XML object archive with the shared tables of the
// drawing model's font, pen and fill records added.

#include "archive/CKTAXMLArchive.h"

class CQXWXMLArchive : public CKTAXMLArchive {
 public:
  using CKTAXMLArchive::CKTAXMLArchive;

  void StoreTables() override { ExchangeStyleTables(); }
  void LoadTables() override { ExchangeStyleTables(); }

 private:
  // The base tables, then "__ktfonttable", "__ktpentable" and "__ktfilltable".
  void ExchangeStyleTables();
};
