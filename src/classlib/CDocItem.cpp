#include "classlib/CDocItem.h"

// Persistent (schema 0) so that items can be read with it as the requested class; an archive never
// makes a bare item.
QX_IMPLEMENT_SERIAL_BASE(CDocItem, CObject, 0)
