#pragma once
// The persistent classes an archive can make by name. Filled explicitly at start-up, before anything
// is read: each library has a function that registers its classes (RegisterClassLibClasses here,
// RegisterArchiveClasses in src/archive, ...), and RegisterModelClasses (app/ModelSetup.h) calls
// them all; the program, the tests and the fuzz targets register through it alone.

#include <string_view>
#include <unordered_map>

#include "classlib/CObject.h"

class CClassRegistry {
 public:
  CClassRegistry() = default;
  CClassRegistry(const CClassRegistry&) = delete;
  CClassRegistry& operator=(const CClassRegistry&) = delete;

  // Registers a persistent class under its name. Registering the same class again does nothing;
  // another class of the same name, a class that is not persistent, or a name that is empty or
  // longer than 63 characters throws std::logic_error. A class without a factory is a base class
  // only: it can be the requested class of a read, but a class record naming it is refused.
  void Register(const CRuntimeClass& cls);

  // Exact, case-sensitive lookup; null when not registered.
  const CRuntimeClass* Find(std::string_view name) const;
  size_t Size() const { return m_classes.size(); }

 private:
  std::unordered_map<std::string_view, const CRuntimeClass*> m_classes;
};

// The process's registry, used by every archive that is not given another one.
CClassRegistry& PersistentClasses();

// Registers the class-library stand-ins that old archives refer to (CDocItem).
void RegisterClassLibClasses(CClassRegistry& registry);
