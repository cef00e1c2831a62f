#pragma once
// The type ids of drawing objects (the type column of their rows) and the factory that makes an
// empty object from one. The factory is a table that each model library fills when the program
// registers its classes (RegisterDrawingClasses here; the report tables and graphs add theirs), so
// this library never needs to know the classes above it.

#include <cstdint>

class CDrawObj;
class CObjectStore;
struct CRuntimeClass;

namespace DrawObjType {
inline constexpr int32_t kNone = -1;  // CDrawObj and the legacy pictures
inline constexpr int32_t kRect = 1;
inline constexpr int32_t kLine = 2;
inline constexpr int32_t kImage = 3;
inline constexpr int32_t kText = 4;
inline constexpr int32_t kPoly = 5;
inline constexpr int32_t kOleObj = 7;
inline constexpr int32_t kGroup = 8;
inline constexpr int32_t kGraph = 9;
inline constexpr int32_t kSignal = 10;
inline constexpr int32_t kValue = 11;
inline constexpr int32_t kNumericTable = 12;
inline constexpr int32_t kMaskTable = 13;
inline constexpr int32_t kLespTable = 14;
inline constexpr int32_t kSpectrumTable = 15;
inline constexpr int32_t kHyperLink = 16;
inline constexpr int32_t kSonogram = 17;
inline constexpr int32_t kCampbell = 18;
inline constexpr int32_t kContourMap = 19;
inline constexpr int32_t kPolar = 20;
inline constexpr int32_t kSoundIntensityGraph = 21;
inline constexpr int32_t kOpenGLGraph = 22;
inline constexpr int32_t kWaterfall = 23;
inline constexpr int32_t kCompareTable = 24;
inline constexpr int32_t kUNI9614Table = 25;
}  // namespace DrawObjType

// Whether the factory makes objects of this type id: 1 to 5 and 7 to 22.
bool IsFactoryType(int32_t type);
// Names the class the factory makes for a type id. Registering the same class again does
// nothing; a type id the factory does not make, another class for a filled id, or a class that is
// no drawing object or cannot be made throws std::logic_error.
void RegisterDrawObjType(int32_t type, const CRuntimeClass& cls);
// A new object of the class the type id names, with its class defaults and a new object id, made
// in the store; null for a type id the factory does not make or whose class is not registered.
CDrawObj* CreateObjectByType(CObjectStore& store, int32_t type);
