#pragma once
// The worker exposure databases of a document, one each for noise, hand-arm vibration and
// whole-body vibration ("LESP", "LESPHA", "LESPWB"): exposure classes (level and peak thresholds,
// colours) and the tasks, each with the measurements taken for it and, for noise, the hearing
// protector worn for each.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/KeywordList.h"
#include "classlib/CObject.h"
#include "classlib/CObjectStore.h"
#include "classlib/ColorRef.h"
#include "compoundfile/CompoundFile.h"
#include "document/CKTPersonalProtectionEquipment.h"

class CKTAXMLArchive;

// A task: a job or activity and the measurements taken for it.
class CLESPMansione : public CObject {
 public:
  // The task's name.
  virtual std::u16string GetName() const { return m_strName; }
  // Writes the keys of a task into the archive's current element.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  uint32_t m_dwID = 0;
  std::u16string m_strName;
  uint32_t m_dwFlags = 0;
};

// A noise exposure task: for each measurement its time and the protector worn.
class CLESPMansioneRumore : public CLESPMansione {
 public:
  // The old form, versions 0 to 4, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::vector<uint32_t> m_arrMeasures;
  // The exposure time of each measurement.
  std::vector<double> m_arrTimes;
  // The protector worn for each measurement.
  CKTPPEDatabase m_Protectors;
  int32_t m_nPause = 0;
  double m_dTotalTime = 8.0;
};

// One measurement of a vibration task.
struct LESPVIB_Measure {
  int32_t mx = 0, my = 0, mz = 0;
  int32_t vx = 0, vy = 0, vz = 0;
  double t = 0, x = 0, y = 0, z = 0;
};

// A vibration exposure task.
class CLESPMansioneVibrazione : public CLESPMansione {
 public:
  // The old form, version 0 only, read in place; another version raises badIndex.
  void Serialize(CArchive& ar) override;
  void SerializeXML(CKTAXMLArchive& ar) override;

  std::vector<LESPVIB_Measure> m_arrMeasures;
};

using CLESPMansioneArray = std::vector<CLESPMansione*>;

class CLESPDatabase {
 public:
  enum Kind : int32_t { Noise = 0, HandArm = 1, WholeBody = 2 };
  static constexpr int kClasses = 4;

  // A database of the kind with the class defaults of its kind.
  explicit CLESPDatabase(int32_t kind);
  virtual ~CLESPDatabase() = default;
  CLESPDatabase(const CLESPDatabase&) = delete;
  CLESPDatabase& operator=(const CLESPDatabase&) = delete;

  // The old form, versions 0 to 2 (another raises badIndex); the tasks, made by the kind, go to the
  // archive's store.
  virtual void Serialize(CArchive& ar);
  // Writes the keys into the archive's current element. Loading makes its tasks in the store of
  // the document that is the archive's context: noise tasks for kind 0, vibration tasks otherwise.
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // The stream of the kind: "LESP", "LESPHA" or "LESPWB".
  static std::u16string_view StreamName(int32_t kind);
  // Reads the stream of the kind from the root storage; false when it is missing or fails to read
  // (what was read before the error stays; *failure says why). The tasks go to the store.
  bool LoadFromStorage(const platform::Storage& root, CObjectStore& store, std::u16string* failure = nullptr);
  // Forgets every task (their owner frees them) and restarts the task ids.
  void RemoveAll();
  // Whether the last read reached the tasks: the id generator, flags and classes before them were
  // read whole (or, before version 2, set to their defaults as that version asks).
  bool SettingsRead() const { return m_bSettingsRead; }
  // The class thresholds and colours of the kind.
  void SetClassDefaults();
  // The words of every task's name, then "exposure" when there is a task.
  void AddKeywords(KeywordList& keywords) const;

  uint32_t m_dwIDGenerator = 0;
  int32_t m_nKind;
  CLESPMansioneArray m_arrMansioni;
  uint32_t m_dwFlags = 0;
  // Set only by a stream of version 2.
  int32_t m_nNumClasses = 0;
  double m_dClsLevel[kClasses] = {};
  double m_dClsPeak[kClasses] = {};
  COLORREF m_crClsColor[kClasses] = {};

 private:
  // A new task of the database's kind, owned by the store.
  CLESPMansione* MakeTask(CObjectStore& store) const;

  bool m_bSettingsRead = false;
};

// The exchange that writes an exposure database as an XML text.
void SerializeLESPDatabaseXML(CKTAXMLArchive& ar, CLESPDatabase& database);
