#include "archive/CQXWXMLArchive.h"

void CQXWXMLArchive::ExchangeStyleTables() {
  ExchangeTables();
  if (GetTableMode() == 0) return;
  SetTableMode(0);
  for (size_t table = 0; table < GetTableCount(); ++table) {
    const std::string& name = GetTableName(table);
    if (name == "__ktfonttable") {
      ExchangeTable<CKTAXMLStructNode_KT_FONT, KT_FONT>(table, "ktfont");
    } else if (name == "__ktpentable") {
      ExchangeTable<CKTAXMLStructNode_KT_PEN, KT_PEN>(table, "ktpen");
    } else if (name == "__ktfilltable") {
      ExchangeTable<CKTAXMLStructNode_KT_FILL, KT_FILL>(table, "ktfill");
    }
  }
  SetTableMode(1);
}
