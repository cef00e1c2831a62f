// Fuzz target of the loading object archive. The input is an archive that also says what to read
// next: each step reads one opcode byte and then the value, object or container it names, until
// the archive raises its error or the input ends. Everything read is walked afterwards, so a
// pointer to a freed or unfinished object shows up under the sanitizers.

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "app/ModelSetup.h"
#include "archive/CKTDate.h"
#include "archive/CKTTime.h"
#include "classlib/CArchive.h"
#include "classlib/CDocItem.h"

namespace {

class FLeaf : public CObject {
  QX_DECLARE_SERIAL(FLeaf)
 public:
  // A leaf's stored form is its 16-bit value followed by a byte array.
  void Serialize(CArchive& ar) override {
    ar >> value;
    ar.ReadArray(bytes);
  }
  uint16_t value = 0;
  std::vector<uint8_t> bytes;
};
// The leaf is registered with a versionable schema, while FNode and FItem use schema 0.
QX_IMPLEMENT_SERIAL(FLeaf, CObject, VERSIONABLE_SCHEMA | 1)

class FNode : public CObject {
  QX_DECLARE_SERIAL(FNode)
 public:
  // The low bit of value chooses whether null entries among the children are skipped or kept, so
  // one input can reach both modes.
  void Serialize(CArchive& ar) override {
    ar >> value;
    link = ar.ReadObject(nullptr);
    ar.ReadObjects<FNode>(children, value & 1 ? CArchive::NullEntries::Skip : CArchive::NullEntries::Keep);
    name = ar.ReadString();
    // The throw comes after the link, children and name are read, so the archive has already
    // handed out objects when this node fails part-way.
    if (value < 0) throw CArchiveException(CArchiveException::badIndex);
  }
  int32_t value = 0;
  CObject* link = nullptr;
  std::vector<FNode*> children;
  std::u16string name;
};
QX_IMPLEMENT_SERIAL(FNode, CObject, 0)

class FItem : public CDocItem {
  QX_DECLARE_SERIAL(FItem)
 public:
  void Serialize(CArchive& ar) override {
    time = ar.ReadTime();
    // The owner is whatever document the archive has at that moment; Run sets one only inside the
    // DocumentScope of case 13.
    owner = ar.GetDocument();
  }
  int64_t time = 0;
  CObject* owner = nullptr;
};
QX_IMPLEMENT_SERIAL(FItem, CDocItem, 0)

const CClassRegistry& Classes() {
  static CClassRegistry registry;
  // The lambda runs once per process and fills the registry with the model's classes and the three
  // classes above, so inputs can name any of them.
  static const bool filled = [] {
    RegisterModelClasses(registry);
    registry.Register(FLeaf::kClass);
    registry.Register(FNode::kClass);
    registry.Register(FItem::kClass);
    return true;
  }();
  (void)filled;
  return registry;
}

// A source that cannot tell its size, so that the archive's read-ahead is exercised too.
class UnsizedSource final : public platform::ByteSource {
 public:
  explicit UnsizedSource(std::span<const uint8_t> bytes) : m_inner(bytes) {}
  size_t Read(void* buffer, size_t n) override { return m_inner.Read(buffer, n); }
  std::optional<uint64_t> Remaining() const override { return std::nullopt; }
  void SeekBack(uint64_t n) override { m_inner.SeekBack(n); }

 private:
  platform::MemoryByteSource m_inner;
};

// Every value read is added here; because the sink is global, those reads are not discarded.
uint64_t g_sink = 0;

// Links may chain through every object read, so the walk keeps its own stack.
void Walk(std::vector<const CObject*> pending) {
  std::unordered_set<const CObject*> seen;
  while (!pending.empty()) {
    const CObject* obj = pending.back();
    pending.pop_back();
    // Null links are skipped, and so is any object already seen, which ends cycles such as a node
    // that links to itself.
    if (!obj || !seen.insert(obj).second) continue;
    // Reaching the runtime class goes through the object's virtual table, which touches even
    // objects of no type tested below.
    g_sink += obj->GetRuntimeClass()->name.size();
    if (const auto* node = dynamic_cast<const FNode*>(obj)) {
      g_sink += node->name.size() + static_cast<uint64_t>(node->value);
      pending.push_back(node->link);
      pending.insert(pending.end(), node->children.begin(), node->children.end());
    } else if (const auto* leaf = dynamic_cast<const FLeaf*>(obj)) {
      g_sink += leaf->value + leaf->bytes.size();
    } else if (const auto* item = dynamic_cast<const FItem*>(obj)) {
      g_sink += static_cast<uint64_t>(item->time) + (item->owner != nullptr);
    } else if (const auto* time = dynamic_cast<const CKTTime*>(obj)) {
      g_sink += time->m_nMinutes;
    }
  }
}

void Run(CArchive& ar, std::vector<const CObject*>& read) {
  std::vector<FNode*> nodes;
  std::vector<std::u16string> strings;
  std::vector<uint32_t> dwords;
  std::vector<double> doubles;
  std::vector<uint8_t> raw;
  // This local leaf serves only as the document for case 13's scope and lives for the whole loop.
  FLeaf document;
  try {
    for (;;) {
      const uint8_t op = ar.ReadByte();
      // op % 16 picks the action, and bit 0x10 picks a variant in cases 6, 7, 9 and 15: op 0x17
      // reads FNode objects and skips null entries.
      switch (op % 16) {
        case 0: g_sink += ar.ReadCount(); break;
        case 1: g_sink += ar.ReadString().size(); break;
        case 2: g_sink += static_cast<uint64_t>(ar.ReadTime()); break;
        case 3: read.push_back(ar.ReadObject(nullptr)); break;
        case 4: read.push_back(ar.ReadObjectAs<FLeaf>()); break;
        case 5: read.push_back(ar.ReadObjectAs<CDocItem>()); break;
        // With the bit set, FNode's runtime class is passed; otherwise nullptr is passed.
        case 6: g_sink += ar.ReadClass(op & 0x10 ? RuntimeClassOf<FNode>() : nullptr)->name.size(); break;
        case 7:
          ar.ReadObjects<FNode>(nodes, op & 0x10 ? CArchive::NullEntries::Skip : CArchive::NullEntries::Keep);
          break;
        case 8: ar.ReadStrings(strings); break;
        case 9:
          if (op & 0x10)
            ar.ReadArray(doubles);
          else
            ar.ReadArray(dwords);
          break;
        case 10:
          raw.resize(ar.ReadWord());
          g_sink += ar.Read(raw.data(), raw.size());
          break;
        case 11:
          // Flush is called around the length byte, and up to 255 bytes are then read straight
          // from the source, so direct reads interleave with the archive's own reads.
          ar.Flush();
          raw.resize(ar.ReadByte());
          ar.Flush();
          g_sink += ar.GetSource().Read(raw.data(), raw.size());
          break;
        case 12:
          // The long passes through CheckedCount, with an element size of 1, before it sizes the
          // buffer.
          raw.resize(ar.CheckedCount(ar.ReadLong(), 1));
          ar.ReadBytes(raw.data(), raw.size());
          break;
        case 13: {
          // The scope ends with this block, so the document is set for this one object read.
          CArchive::DocumentScope scope(ar, &document);
          read.push_back(ar.ReadObject(nullptr));
          break;
        }
        case 14: read.push_back(ar.ReadElement(nullptr)); break;
        default:
          if (op & 0x10) {
            CKTDate date;
            date.Serialize(ar);
            g_sink += date.m_nYear;
          } else {
            g_sink += static_cast<uint64_t>(ar.ReadDouble() != 0) + ar.ReadQWord();
          }
          break;
      }
    }
  } catch (const CException&) {
  }
  // Nodes from case 7 are added after the loop, including those read before a failure.
  read.insert(read.end(), nodes.begin(), nodes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte holds the flags, so empty input has nothing to run.
  if (size == 0) return 0;
  static const unsigned kCodePages[] = {1252, 1250, 1251};
  const uint8_t flags = data[0];
  const std::span<const uint8_t> body(data + 1, size - 1);
  platform::MemoryByteSource sized(body);
  UnsizedSource unsized(body);
  // Bit 0 of the flags picks the unsized source.
  platform::ByteSource& source = flags & 1 ? static_cast<platform::ByteSource&>(unsized) : sized;

  CObjectStore store;
  std::vector<const CObject*> read;
  {
    // The archive lives only in this block, so Walk runs after the archive is destroyed, while the
    // store, declared earlier, is still alive.
    CArchive ar(source, store, nullptr, Classes());
    // Bits 1 and up pick the code page: flags 0x05 gives 2 % 3 = 2, which is 1251.
    ar.SetCodePage(kCodePages[(flags >> 1) % 3]);
    Run(ar, read);
  }
  Walk(std::move(read));
  return 0;
}
