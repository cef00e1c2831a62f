#pragma once
// A measure block: a run of fixed-size records in the stream "S" of the block's storage "B<n>"
// inside the measurement storage. Each record holds the block's value units, then per channel its
// spectrum items and its value units, each at its offset.

#include <cstdint>
#include <memory>
#include <vector>

#include "classlib/CObject.h"
#include "compoundfile/CompoundFile.h"
#include "measure/CChannel.h"
#include "measure/CValueUnit.h"

class CKTAXMLArchive;
class CMisure;
class CQXDBDocument;

class CMeasureBlock : public CObject {
  QX_DECLARE_SERIAL(CMeasureBlock)

 public:
  CMeasureBlock() = default;

  // Old form, version 1 only. Lays the records out in the old form and clips the channels' masks
  // to the block's records.
  void Serialize(CArchive& ar) override;
  virtual void SerializeXML(CKTAXMLArchive& ar);

  // Gives every item its offset, in the old layout or the new one, and returns the record size.
  // A record that would not fit a 32-bit size raises badIndex.
  int32_t ComputeRecordLayout(bool oldLayout);
  // Opens the record stream (read-only), or counts one more user of it; false when the block's
  // storage or its stream does not open.
  bool OpenBlockStream();
  // One user fewer; the last one closes the stream and releases the block's storage.
  void ReleaseBlockStream();
  // Index of the first value unit of the block that is a record time in seconds; -1 for none.
  int32_t FindTimeValue() const;
  // Export, first step: keeps the old record size and where the record time lay, removes the
  // record time value and lays the records out in the new form (32-bit times take 64 bits).
  void ConvertRecordLayout();
  // Export, last step: the sample table "__M<measurement>_S<block>" with one row per whole record
  // that the open record stream holds, each record turned into its new form (a record the stream
  // ends inside gets none). Reports one progress step per row; records left without a row are
  // named with how many of them were written.
  void ExportBlockRecords(CQXDBDocument& db, int32_t measurement, int32_t block);
  // The open record stream, or null.
  platform::Stream* GetRecordStream() const { return m_pStream.get(); }
  int32_t GetOpenCount() const { return m_nOpenCount; }

  void SetOwner(CMisure* owner, int32_t position) {
    m_pOwner = owner;
    m_nPosition = position;
  }
  CMisure* GetOwner() const { return m_pOwner; }
  int32_t GetPosition() const { return m_nPosition; }

  // Set and used by the export.
  int32_t m_bHasTime = 0;
  int32_t m_bHas64BitTime = 0;
  int32_t m_nOldTimeOffset = 0;
  int32_t m_nOldRecordSize = 0;
  // Bytes the removed record time took in the old records (4 for a float).
  int32_t m_nOldTimeSize = 0;

  int32_t blockid = -1;
  int32_t nspectra = 0;
  int32_t m_nFileBlockId = 0;
  double deltatime = 0.0;
  CValueArray m_arrValues;
  CChannelArray m_arrChannels;
  int32_t m_nRecordSize = 0;
  int32_t rt60exid = -1;

 private:
  // Where the record ends by the items as they lie now.
  int64_t RecordEnd() const;

  std::unique_ptr<platform::Storage> m_pStorage;
  std::unique_ptr<platform::Stream> m_pStream;
  int32_t m_nPosition = -1;
  int32_t m_nOpenCount = 0;
  CMisure* m_pOwner = nullptr;
  // The layout the offsets were last given in.
  bool m_bOldLayout = true;
};

// "mblockarray" with one "mblocknode" per block.
class CMeasureBlockArray : public std::vector<CMeasureBlock*> {
 public:
  void SerializeXML(CKTAXMLArchive& ar);
  // The block holding the channel of that global index (channels counted across the blocks in
  // order), with the channel's index within it; null past the last channel.
  CMeasureBlock* FindBlockOfChannel(int64_t global, int32_t& local) const;
  // The channel of that global index, or null.
  CChannel* GetChannel(int64_t global) const;
  // Channels of all blocks.
  int64_t GetChannelCount() const;
};
