#pragma once
// Owner of every object made while a document loads. Containers of the model hold plain pointers
// into the store; an object that several owners share, or that failed half-way through its reading,
// is freed exactly once, when the store is cleared (the document's reset).

#include <memory>
#include <utility>
#include <vector>

#include "platform/CObject.h"

class CObjectStore {
 public:
  CObjectStore() = default;
  ~CObjectStore() { Clear(); }
  CObjectStore(const CObjectStore&) = delete;
  CObjectStore& operator=(const CObjectStore&) = delete;

  // Takes ownership and returns the plain pointer.
  CObject* Adopt(std::unique_ptr<CObject> obj);

  template <class T, class... Args>
  T* Make(Args&&... args) {
    auto obj = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = obj.get();
    m_objects.push_back(std::move(obj));
    return raw;
  }

  // Frees every object, newest first.
  void Clear();
  size_t Size() const { return m_objects.size(); }

 private:
  std::vector<std::unique_ptr<CObject>> m_objects;
};
