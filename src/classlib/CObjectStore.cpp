/*
 * Keeps adopted objects in order; Clear frees newest first, and null is never stored.
 */
#include "classlib/CObjectStore.h"

CObject* CObjectStore::Adopt(std::unique_ptr<CObject> obj) {
  CObject* raw = obj.get();
  if (raw) m_objects.push_back(std::move(obj));
  return raw;
}

void CObjectStore::Clear() {
  while (!m_objects.empty()) m_objects.pop_back();
}
