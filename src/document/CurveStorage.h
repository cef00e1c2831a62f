#pragma once
// The curve storages of an old document: the sub-storages "RefCurve" and "Weight" of its root hold
// one stream per curve in the curve's old binary form, and optionally the index stream "TABLE000"
// (an archive of one string array) that lists the curve streams in order. The document keeps the
// curves of each kind in a typed curve array.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "classlib/CObjectStore.h"
#include "classlib/StreamByteSource.h"
#include "compoundfile/CompoundFile.h"
#include "system/Text.h"

// The curve sub-storage of the root, opened for reading; a missing one is created empty through
// a root open for writing. Null when there is none and none can be made.
std::unique_ptr<platform::Storage> OpenCurveStorage(platform::Storage& root, std::u16string_view name);

// The names listed by the storage's "TABLE000"; false when the stream is missing or cannot be read.
// An index read that ends before the stream's end (a lowered count) gives the names it read, with
// *whole false: it may have lost names.
bool ReadIndexStream(const platform::Storage& storage, std::vector<std::u16string>& names, bool* whole = nullptr);

// The streams to load as curves, in order: the first `listed` names are those the index lists, the
// others every stream of the storage it does not list (the index excepted) in enumeration order.
// A name given again (in any case) is passed over: it names the same stream. The unlisted streams
// follow when there is no index or it cannot be read, and when the index is damaged: it names a
// stream the storage lacks, or its read ends before its stream does. A damaged index hides no
// curve.
struct CurveStreams {
  std::vector<std::u16string> names;
  size_t listed = 0;
};
CurveStreams CurveStreamNames(const platform::Storage& storage);

// Where a reader notes what it leaves out of the old document: what it is, and why.
using DropNote = std::function<void(std::u16string what, std::u16string reason)>;

// The curves of one kind that a document holds. Curve names kStorageName and kKindName, has a
// constructor from its source name, LoadFromStream (a byte source, a failure text) and the member
// m_strName.
template <class Curve>
class CTypedCurveArray {
 public:
  size_t GetSize() const { return m_curves.size(); }
  Curve* GetAt(size_t i) const { return m_curves.at(i); }
  auto begin() const { return m_curves.begin(); }
  auto end() const { return m_curves.end(); }
  void Add(Curve* curve) { m_curves.push_back(curve); }
  // Forgets the curves (their owner frees them) and the root storage.
  void RemoveAll() {
    m_curves.clear();
    m_pRootStorage = nullptr;
  }

  std::unique_ptr<platform::Storage> OpenCurveStorage() const {
    return m_pRootStorage ? ::OpenCurveStorage(*m_pRootStorage, Curve::kStorageName) : nullptr;
  }

  // Appends the curves of the document's curve storage; the kept curves go to the store. A stream
  // that does not open or load is passed over, and so is a curve whose name (ignoring case) a
  // curve before it carries; each one passed over is noted by its stream's name. An unlisted
  // stream that is kept stands in for a listed one that is missing (its name may have been
  // misread): the missing names are taken in order by the kept unlisted streams, and only those
  // left over, the last ones, are noted. False when there is no curve storage.
  bool LoadFromStorage(platform::Storage& root, CObjectStore& store, const DropNote& dropped) {
    m_pRootStorage = &root;
    const std::unique_ptr<platform::Storage> storage = OpenCurveStorage();
    if (!storage) return false;
    std::unordered_set<std::u16string> names;
    for (const Curve* curve : m_curves) names.insert(platform::FoldCase(curve->m_strName));
    const CurveStreams streams = CurveStreamNames(*storage);
    std::vector<std::u16string> missing;
    size_t standIns = 0;
    for (size_t i = 0; i < streams.names.size(); ++i) {
      const std::u16string& streamName = streams.names[i];
      const std::u16string what = std::u16string(Curve::kKindName) + u" \"" + streamName + u"\"";
      const std::unique_ptr<platform::Stream> stream = std::as_const(*storage).OpenStream(streamName);
      if (!stream) {
        missing.push_back(what);
        continue;
      }
      auto curve = std::make_unique<Curve>(streamName);
      platform::StreamByteSource source(*stream);
      std::u16string failure;
      if (!curve->LoadFromStream(source, &failure)) {
        dropped(what, u"its stream is damaged: " + failure);
        continue;
      }
      if (!names.insert(platform::FoldCase(curve->m_strName)).second) {
        dropped(what, u"its name \"" + curve->m_strName + u"\" is taken by an earlier curve");
        continue;
      }
      m_curves.push_back(static_cast<Curve*>(store.Adopt(std::move(curve))));
      if (i >= streams.listed) ++standIns;
    }
    for (size_t i = std::min(standIns, missing.size()); i < missing.size(); ++i)
      dropped(missing[i], u"the curve index names a stream that is missing");
    return true;
  }

 private:
  std::vector<Curve*> m_curves;
  // The root storage of the document the curves came from; not owned.
  platform::Storage* m_pRootStorage = nullptr;
};
