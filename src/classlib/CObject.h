#pragma once
// Root of the persistent model classes: run-time class information (name, schema, base, factory)
// for the derivation test and for making objects named in an old archive, and the Serialize hook
// through which each class reads its old form.
//
// A persistent class declares and defines its class information with two macros:
//
//   class CKTPen : public CObject {
//     QX_DECLARE_SERIAL(CKTPen)
//    public:
//     void Serialize(CArchive& ar) override;
//   };
//   QX_IMPLEMENT_SERIAL(CKTPen, CObject, 0)                       // in CKTPen.cpp
//   QX_IMPLEMENT_SERIAL(CKTAxis, CObject, VERSIONABLE_SCHEMA | 0)  // any stored schema accepted
//
// A class that only needs IsKindOf uses QX_DECLARE_DYNAMIC / QX_IMPLEMENT_DYNAMIC; an abstract
// persistent base QX_DECLARE_SERIAL_BASE / QX_IMPLEMENT_SERIAL_BASE. The class information is a
// constant; nothing registers itself: see CClassRegistry.
//
// Objects of persistent classes live in an object store (see CObjectStore.h), on the stack, or as
// members held by value: their classes keep operator new and delete to themselves and the store,
// so that "new CKTPen", std::make_unique<CKTPen>() or "delete pPen" anywhere else fails to compile.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

class CArchive;
class CObject;
class CObjectStore;

// Bit of a registered schema: the class accepts any stored schema.
inline constexpr uint32_t VERSIONABLE_SCHEMA = 0x80000000u;
// Registered schema of a class that cannot be read from an archive.
inline constexpr uint32_t NOT_PERSISTENT_SCHEMA = 0xFFFFu;
// Longest class name an archive may store.
inline constexpr size_t kMaxClassNameLength = 63;

struct CRuntimeClass {
  using Factory = std::unique_ptr<CObject> (*)();

  std::string_view name;      // as stored in archives (8-bit, at most 63 characters)
  uint32_t schema;            // schema number, plus VERSIONABLE_SCHEMA; NOT_PERSISTENT_SCHEMA
  const CRuntimeClass* base;  // null only for CObject
  Factory factory;            // null for classes that are never made from an archive

  bool IsDerivedFrom(const CRuntimeClass* other) const;
  bool IsPersistent() const { return schema != NOT_PERSISTENT_SCHEMA; }
  std::unique_ptr<CObject> CreateObject() const { return factory ? factory() : nullptr; }
};

class CObject {
 public:
  static const CRuntimeClass kClass;
  // Every class with class information names itself here (the macros below do it), so that a
  // class which declares none is told from one that does.
  using ThisClass = CObject;

  virtual ~CObject() = default;
  virtual const CRuntimeClass* GetRuntimeClass() const;
  // Reads the object's old form. The base reads nothing.
  virtual void Serialize(CArchive& ar);

  bool IsKindOf(const CRuntimeClass* cls) const;

 protected:
  CObject() = default;
  CObject(const CObject&) = default;
  CObject& operator=(const CObject&) = default;
};

// A class that declares class information of its own; a class that only inherits its base's
// would pass for its base.
template <class T>
concept DeclaresOwnClassInformation = std::is_same_v<typename T::ThisClass, T>;

// The class information of a class: RuntimeClassOf<CKTPen>() == &CKTPen::kClass. A class
// without its own (no QX_DECLARE_DYNAMIC or QX_DECLARE_SERIAL) is refused at compile time.
template <DeclaresOwnClassInformation T>
constexpr const CRuntimeClass* RuntimeClassOf() {
  return &T::kClass;
}

// Casts to T when the object is a T or derived from it, else null.
template <DeclaresOwnClassInformation T>
T* DynamicDowncast(CObject* obj) {
  return obj && obj->IsKindOf(RuntimeClassOf<T>()) ? static_cast<T*>(obj) : nullptr;
}

#define QX_DECLARE_DYNAMIC(className)                                       \
 public:                                                                    \
  using ThisClass = className;                                              \
  static const CRuntimeClass kClass;                                        \
  const CRuntimeClass* GetRuntimeClass() const override { return &kClass; } \
                                                                            \
 private:

// Only the class itself and the object store make and free objects of the class on the heap.
#define QX_STORE_OWNED                                                         \
 protected:                                                                    \
  static void* operator new(std::size_t size) { return ::operator new(size); } \
  static void operator delete(void* p) noexcept { ::operator delete(p); }      \
  static void* operator new[](std::size_t) = delete;                           \
  friend class ::CObjectStore;                                                 \
                                                                               \
 private:

// An abstract persistent base: requested by reads, never made by name.
#define QX_DECLARE_SERIAL_BASE(className) \
  QX_DECLARE_DYNAMIC(className)           \
  QX_STORE_OWNED

#define QX_DECLARE_SERIAL(className)              \
  QX_DECLARE_DYNAMIC(className)                   \
  QX_STORE_OWNED                                  \
 public:                                          \
  static std::unique_ptr<CObject> CreateObject(); \
                                                  \
 private:

// The class information names a base the class really derives from, and that declares its own.
#define QX_CHECK_CLASS_INFORMATION(className, baseName)                                             \
  static_assert(DeclaresOwnClassInformation<className> && DeclaresOwnClassInformation<baseName> &&  \
                    std::is_base_of_v<baseName, className> && !std::is_same_v<baseName, className>, \
                #className " must declare its class information and derive from " #baseName);

#define QX_IMPLEMENT_DYNAMIC(className, baseName) \
  QX_CHECK_CLASS_INFORMATION(className, baseName) \
  constinit const CRuntimeClass className::kClass{#className, NOT_PERSISTENT_SCHEMA, &baseName::kClass, nullptr};

// Persistent, so it can be the requested class of a read, but never made by name (no factory).
#define QX_IMPLEMENT_SERIAL_BASE(className, baseName, schemaValue) \
  QX_CHECK_CLASS_INFORMATION(className, baseName)                  \
  constinit const CRuntimeClass className::kClass{#className, (schemaValue), &baseName::kClass, nullptr};

#define QX_IMPLEMENT_SERIAL(className, baseName, schemaValue)                                              \
  QX_CHECK_CLASS_INFORMATION(className, baseName)                                                          \
  std::unique_ptr<CObject> className::CreateObject() { return std::unique_ptr<CObject>(new className()); } \
  constinit const CRuntimeClass className::kClass{#className, (schemaValue), &baseName::kClass,            \
                                                  &className::CreateObject};
