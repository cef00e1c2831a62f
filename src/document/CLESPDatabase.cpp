/*
 * Reads the worker exposure databases and their tasks from the old binary form and exchanges them
 * with the XML archive. A database reads an id generator, flags and class settings, then a count
 * of tasks. Each task is made by the database's kind in the archive's store and reads itself.
 * Noise tasks hold one time and one protector per measurement, and vibration tasks hold fixed
 * records. In XML the tasks go as an object array whose entries are made by the same MakeTask.
 */
#include "document/CLESPDatabase.h"

#include <cstdio>

#include "archive/CKTAXMLArchive.h"
#include "archive/ValueHelpers.h"
#include "classlib/CArchive.h"
#include "document/CKTDoc.h"
#include "document/StreamArchive.h"
#include "document/XMLRecordArrays.h"

namespace {

// Least bytes of a task's old form: version, id, name length, pause or flags, count.
constexpr uint64_t kMinTaskBytes = 4 + 4 + 1 + 4 + 4;
// One vibration record: six int32 and four floats.
constexpr uint64_t kVibrationRecordBytes = 6 * 4 + 4 * 4;
// Noise tasks of versions 0 to 2 with this in the low four bits of their flags are 40 hours long.
constexpr uint32_t kWeeklyFlag = 1;

// "<prefix><i>": the keys of the four exposure classes.
std::string ClassKey(const char* prefix, int i) {
  // The longest prefix, "clscolor", plus one digit fits easily in 32 bytes.
  char key[32];
  std::snprintf(key, sizeof key, "%s%d", prefix, i);
  return key;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Tasks

void CLESPMansione::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeDWORD("id", m_dwID);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeText("name", m_strName);
}

void CLESPMansioneRumore::Serialize(CArchive& ar) {
  const int32_t version = ar.ReadLong();
  if (version < 0 || version > 4) throw CArchiveException::UnsupportedVersion(version, "CLESPMansioneRumore");
  m_dwID = ar.ReadDWord();
  m_strName = ar.ReadString();
  // Flags are stored from version 2. The total-time default below tests the flags held at that
  // point.
  if (version >= 2) m_dwFlags = ar.ReadDWord();
  m_nPause = ar.ReadLong();
  if (version >= 3) {
    m_dTotalTime = ReadWidenedFloat(ar);
  } else {
    // Example: flags 0x21 have low bits 1, giving 40 hours; flags 0x02 give 8 hours.
    m_dTotalTime = (m_dwFlags & 0xF) == kWeeklyFlag ? 40.0 : 8.0;
  }
  // Each measurement: its id and time, then from version 1 its protector, in version 4 with a
  // beta factor.
  const uint64_t entryBytes =
      8 + (version >= 1 ? CKTPersonalProtectionEquipment::kMinOldFormBytes : 0) + (version == 4 ? 4 : 0);
  const size_t count = ar.CheckedCount(ar.ReadLong(), entryBytes);
  // The three lists are refilled together so they keep one entry per measurement. Version 0
  // measurements get default protectors.
  m_arrMeasures.assign(count, 0);
  m_arrTimes.assign(count, 0.0);
  m_Protectors.m_arrPPE.assign(count, CKTPersonalProtectionEquipment());
  for (size_t i = 0; i < count; ++i) {
    m_arrMeasures[i] = ar.ReadDWord();
    m_arrTimes[i] = ReadWidenedFloat(ar);
    CKTPersonalProtectionEquipment& protector = m_Protectors.m_arrPPE[i];
    if (version >= 1) protector.Serialize(ar);
    // Beta factors are stored only in version 4; other versions reset each to 1.0.
    protector.m_dBetaFactor = version == 4 ? ReadWidenedFloat(ar) : 1.0;
  }
}

void CLESPMansioneRumore::SerializeXML(CKTAXMLArchive& ar) {
  CLESPMansione::SerializeXML(ar);
  ar.SerializeDWORD("pause", m_nPause);
  ar.SerializeDouble("totaltime", m_dTotalTime);
  ar.SerializeDWORDArray("measure", m_arrMeasures);
  ar.SerializeDoubleArray("time", m_arrTimes, "n");
  m_Protectors.SerializeXML(ar);
  // The protectors' beta factors follow under a second element named "time".
  std::vector<CKTPersonalProtectionEquipment>& protectors = m_Protectors.m_arrPPE;
  // When storing, the beta factors are gathered in protector order and written as "betafactor"
  // children of the second "time" element.
  if (ar.IsStoring()) {
    std::vector<double> betaFactors;
    for (const CKTPersonalProtectionEquipment& protector : protectors) betaFactors.push_back(protector.m_dBetaFactor);
    ar.SerializeDoubleArray("time", betaFactors, "betafactor");
    return;
  }
  // When loading, index 1 selects the second "time" element. If it is absent, the beta factors
  // keep their values.
  CKTAXMLNodeScope second(ar, "time", 1);
  if (!second || !second->GetElement()) return;
  // Only as many factors are read as both the element and the protector list have.
  const size_t count = std::min(second->FindChildren("betafactor"), protectors.size());
  for (size_t i = 0; i < count; ++i) ar.SerializeDouble("betafactor", protectors[i].m_dBetaFactor, static_cast<int>(i));
}

void CLESPMansioneVibrazione::Serialize(CArchive& ar) {
  if (const int32_t version = ar.ReadLong(); version != 0)
    throw CArchiveException::UnsupportedVersion(version, "CLESPMansioneVibrazione");
  m_dwID = ar.ReadDWord();
  m_strName = ar.ReadString();
  m_dwFlags = ar.ReadDWord();
  // Each vibration record takes exactly 40 bytes.
  m_arrMeasures.resize(ar.CheckedCount(ar.ReadLong(), kVibrationRecordBytes));
  for (LESPVIB_Measure& measure : m_arrMeasures) {
    measure.mx = ar.ReadLong();
    measure.my = ar.ReadLong();
    measure.mz = ar.ReadLong();
    measure.vx = ar.ReadLong();
    measure.vy = ar.ReadLong();
    measure.vz = ar.ReadLong();
    measure.t = ReadWidenedFloat(ar);
    measure.x = ReadWidenedFloat(ar);
    measure.y = ReadWidenedFloat(ar);
    measure.z = ReadWidenedFloat(ar);
  }
}

void CLESPMansioneVibrazione::SerializeXML(CKTAXMLArchive& ar) {
  CLESPMansione::SerializeXML(ar);
  SerializeRecordArray(ar, m_arrMeasures, "marray", "mnode", [&ar](LESPVIB_Measure& measure) {
    ar.SerializeDWORD("mx", measure.mx);
    ar.SerializeDWORD("my", measure.my);
    ar.SerializeDWORD("mz", measure.mz);
    ar.SerializeDWORD("vx", measure.vx);
    ar.SerializeDWORD("vy", measure.vy);
    ar.SerializeDWORD("vz", measure.vz);
    ar.SerializeDouble("t", measure.t);
    ar.SerializeDouble("x", measure.x);
    ar.SerializeDouble("y", measure.y);
    ar.SerializeDouble("z", measure.z);
  });
}

// ---------------------------------------------------------------------------------------------
// The database

CLESPDatabase::CLESPDatabase(int32_t kind) : m_nKind(kind) { SetClassDefaults(); }

// Any kind other than 0 or 1 names the whole-body stream.
std::u16string_view CLESPDatabase::StreamName(int32_t kind) {
  switch (kind) {
    case Noise: return u"LESP";
    case HandArm: return u"LESPHA";
    default: return u"LESPWB";
  }
}

void CLESPDatabase::SetClassDefaults() {
  // Rows by kind: noise levels of 80 to 90 with peaks of 135 to 145. Hand-arm runs 0 to 7, and
  // whole-body 0 to 2. Only noise has peaks.
  static constexpr double kLevels[3][kClasses] = {{80, 85, 87, 90}, {0, 2.5, 5, 7}, {0, 0.5, 1.15, 2}};
  static constexpr double kPeaks[kClasses] = {135, 137, 140, 145};
  // A kind other than 0 or 1 takes the whole-body row.
  const int row = m_nKind == Noise ? 0 : m_nKind == HandArm ? 1 : 2;
  for (int i = 0; i < kClasses; ++i) {
    m_dClsLevel[i] = kLevels[row][i];
    m_dClsPeak[i] = m_nKind == Noise ? kPeaks[i] : 0;
  }
  // The classes run from green to yellow, red and black.
  m_crClsColor[0] = RGB(0, 255, 0);
  m_crClsColor[1] = RGB(255, 255, 0);
  m_crClsColor[2] = RGB(255, 0, 0);
  m_crClsColor[3] = RGB(0, 0, 0);
}

void CLESPDatabase::Serialize(CArchive& ar) {
  // Cleared first, so an exception before the tasks leaves it false.
  m_bSettingsRead = false;
  const int32_t version = ar.ReadLong();
  if (version < 0 || version > 2) throw CArchiveException::UnsupportedVersion(version, "CLESPDatabase");
  m_dwIDGenerator = ar.ReadDWord();
  // Version 0 stores no flags, so they become 0.
  m_dwFlags = version >= 1 ? ar.ReadDWord() : 0;
  if (version == 2) {
    m_nNumClasses = ar.ReadLong();
    for (int i = 0; i < kClasses; ++i) {
      m_dClsLevel[i] = ReadWidenedFloat(ar);
      m_dClsPeak[i] = ReadWidenedFloat(ar);
      ar >> m_crClsColor[i];
    }
  } else {
    // Before version 2 the class values come from the kind, and m_nNumClasses keeps its value.
    SetClassDefaults();
  }
  m_bSettingsRead = true;
  // Each task takes at least 17 bytes, and the count is checked against that.
  const size_t count = ar.CheckedCount(ar.ReadLong(), kMinTaskBytes);
  for (size_t i = 0; i < count; ++i) {
    // The task is added to the list only after it reads whole. A task that fails stays in the
    // store but not in the list.
    CLESPMansione* task = MakeTask(ar.GetStore());
    task->Serialize(ar);
    m_arrMansioni.push_back(task);
  }
}

CLESPMansione* CLESPDatabase::MakeTask(CObjectStore& store) const {
  if (m_nKind == Noise) return store.Make<CLESPMansioneRumore>();
  return store.Make<CLESPMansioneVibrazione>();
}

void CLESPDatabase::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeInt("type", m_nKind);
  ar.SerializeDWORD("idgenerator", m_dwIDGenerator);
  ar.SerializeDWORD("flags", m_dwFlags);
  ar.SerializeInt("numclasses", m_nNumClasses);
  for (int i = 0; i < kClasses; ++i) {
    ar.SerializeDouble(ClassKey("clslevel", i), m_dClsLevel[i]);
    ar.SerializeDouble(ClassKey("clspeak", i), m_dClsPeak[i]);
    ar.SerializeColor(ClassKey("clscolor", i), m_crClsColor[i]);
  }
  // Loading makes each task in the store of the archive's context document.
  SerializeObjectArray(ar, m_arrMansioni, "mansionearray", "mansionenode",
                       [this, &ar] { return MakeTask(ContextObjectStore(ar)); });
}

bool CLESPDatabase::LoadFromStorage(const platform::Storage& root, CObjectStore& store, std::u16string* failure) {
  return LoadStreamArchive(
      root, StreamName(m_nKind), store, [this](CArchive& ar) { Serialize(ar); }, failure);
}

// Restarting the generator at 0 makes new ids start over.
void CLESPDatabase::RemoveAll() {
  m_arrMansioni.clear();
  m_dwIDGenerator = 0;
}

void CLESPDatabase::AddKeywords(KeywordList& keywords) const {
  // Name words come first in task order, then "exposure" once when there is a task.
  for (const CLESPMansione* task : m_arrMansioni) ExtractKeywords(task->GetName(), keywords, 4);
  if (!m_arrMansioni.empty()) ExtractKeywords(u"exposure", keywords, 4);
}

void SerializeLESPDatabaseXML(CKTAXMLArchive& ar, CLESPDatabase& database) { database.SerializeXML(ar); }
