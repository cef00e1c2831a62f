#pragma once
// Owner of every object made while a document loads.
//
// The rule, for every model class:
//   - Every object made while an old document is read belongs to the load's store: the archive
//     puts the objects it reads there, and code that makes an object outside the archive's own
//     object reads (a repair, a replacement, a page record) makes it with ar.GetStore().Make<T>()
//     or doc.GetObjectStore().Make<T>(). Persistent classes allow nothing else on the heap (see
//     QX_STORE_OWNED in CObject.h).
//   - Containers of the model hold plain pointers into the store. No model destructor deletes or
//     touches another model object; where an object is "deleted" (a group flattened, an array
//     replaced, a list emptied by its owner), it is only removed from its container.
//   - The store frees every object exactly once, when it is cleared (the document's reset). So an
//     object that a file puts in two lists, in a group inside itself, or that failed half-way
//     through its reading, can cause neither a double free nor a use after free.

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

#include "classlib/CObject.h"

class CObjectStore {
 public:
  CObjectStore() = default;
  ~CObjectStore() { Clear(); }
  CObjectStore(const CObjectStore&) = delete;
  CObjectStore& operator=(const CObjectStore&) = delete;

  // Takes ownership and returns the plain pointer.
  CObject* Adopt(std::unique_ptr<CObject> obj);

  // Makes an object that the store owns; the pointer stays valid until Clear.
  template <std::derived_from<CObject> T, class... Args>
  T* Make(Args&&... args) {
    T* raw = new T(std::forward<Args>(args)...);
    m_objects.push_back(std::unique_ptr<CObject>(raw));
    return raw;
  }

  // Frees every object, newest first.
  void Clear();
  size_t Size() const { return m_objects.size(); }

 private:
  std::vector<std::unique_ptr<CObject>> m_objects;
};
