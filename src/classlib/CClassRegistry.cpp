/*
 * Maps class names to persistent class descriptors: Register validates and adds a class, Find
 * looks one up by exact name, and PersistentClasses holds the process-wide registry.
 */
#include "classlib/CClassRegistry.h"

#include <stdexcept>
#include <string>

#include "classlib/CDocItem.h"

void CClassRegistry::Register(const CRuntimeClass& cls) {
  if (!cls.IsPersistent()) throw std::logic_error("class is not persistent: " + std::string(cls.name));
  if (cls.name.empty() || cls.name.size() > kMaxClassNameLength) {
    throw std::logic_error("class name unfit for an archive: " + std::string(cls.name));
  }
  // The key views the class's own name. A second registration of the same class object finds the
  // entry already present and does nothing.
  auto [it, added] = m_classes.emplace(cls.name, &cls);
  if (!added && it->second != &cls) throw std::logic_error("class registered twice: " + std::string(cls.name));
}

const CRuntimeClass* CClassRegistry::Find(std::string_view name) const {
  auto it = m_classes.find(name);
  return it == m_classes.end() ? nullptr : it->second;
}

CClassRegistry& PersistentClasses() {
  // A function-local static, made on the first call.
  static CClassRegistry registry;
  return registry;
}

void RegisterClassLibClasses(CClassRegistry& registry) { registry.Register(CDocItem::kClass); }
