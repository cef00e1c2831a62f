#pragma once
// Base of the items of an OLE document. Old archives store the items with this as the requested
// class; it is persistent but never made by name.

#include "classlib/CObject.h"

class CDocItem : public CObject {
  QX_DECLARE_SERIAL_BASE(CDocItem)
};
