/*
 * Keeps a table from type id to class, which registration fills and CreateObjectByType reads. The
 * table is a function-local static, so it exists before the first registering call, whatever the
 * order of initialisation.
 */
#include "drawing/DrawObjTypes.h"

#include <array>
#include <stdexcept>
#include <string>

#include "classlib/CObjectStore.h"
#include "drawing/CDrawObj.h"

namespace {

constexpr int32_t kLastFactoryType = DrawObjType::kOpenGLGraph;

// Indexed by type id; the process's registration fills it before anything is read.
std::array<const CRuntimeClass*, kLastFactoryType + 1>& FactoryTable() {
  static std::array<const CRuntimeClass*, kLastFactoryType + 1> table{};
  return table;
}

}  // namespace

// Ids 0 and 6, negatives, and anything above kOpenGLGraph (22) are refused. This means kWaterfall
// and the two table ids after it never enter the table.
bool IsFactoryType(int32_t type) { return type >= 1 && type <= kLastFactoryType && type != 6; }

void RegisterDrawObjType(int32_t type, const CRuntimeClass& cls) {
  if (!IsFactoryType(type)) {
    throw std::logic_error("type id " + std::to_string(type) + " is made by no factory");
  }
  if (!cls.factory || !cls.IsDerivedFrom(RuntimeClassOf<CDrawObj>())) {
    throw std::logic_error(std::string(cls.name) + " cannot be made as a drawing object");
  }
  const CRuntimeClass*& slot = FactoryTable()[static_cast<size_t>(type)];
  // Registering the same class again passes this check and writes the same pointer.
  if (slot && slot != &cls) {
    throw std::logic_error("type id " + std::to_string(type) + " already names " + std::string(slot->name));
  }
  slot = &cls;
}

CDrawObj* CreateObjectByType(CObjectStore& store, int32_t type) {
  if (!IsFactoryType(type)) return nullptr;
  const CRuntimeClass* cls = FactoryTable()[static_cast<size_t>(type)];
  if (!cls) return nullptr;
  // The downcast relies on the derivation check made at registration.
  return static_cast<CDrawObj*>(store.Adopt(cls->CreateObject()));
}
