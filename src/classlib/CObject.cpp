/*
 * Defines the root class information, and the walk up base links by which IsKindOf tests
 * derivation.
 */
#include "classlib/CObject.h"

constinit const CRuntimeClass CObject::kClass{"CObject", NOT_PERSISTENT_SCHEMA, nullptr, nullptr};

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* other) const {
  // A class counts as derived from itself; a null other never matches, since the walk stops at the
  // first null base.
  for (const CRuntimeClass* cls = this; cls; cls = cls->base) {
    if (cls == other) return true;
  }
  return false;
}

const CRuntimeClass* CObject::GetRuntimeClass() const { return &kClass; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
