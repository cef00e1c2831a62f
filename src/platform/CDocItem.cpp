#include "platform/CDocItem.h"

// Persistent (schema 0) so that items can be read with it as the requested class, but without a
// factory: an archive never makes a bare item.
constinit const CRuntimeClass CDocItem::kClass{"CDocItem", 0, &CObject::kClass, nullptr};
