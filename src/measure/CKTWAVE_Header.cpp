#include "measure/CKTWAVE_Header.h"

#include <cstring>

#include "archive/CKTAXMLArchive.h"
#include "measure/MeasureXML.h"
#include "platform/ByteSource.h"
#include "platform/CArchiveException.h"

namespace {

// Straight reads from the source, counting the bytes; a short read keeps the missing bytes of the
// field as they were.
class HeaderReader {
 public:
  explicit HeaderReader(platform::ByteSource& file) : m_file(file) {}

  template <class T>
  void Read(T& field) {
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &field, sizeof(T));
    size_t got = 0;
    while (got < sizeof(T)) {
      const size_t n = m_file.Read(bytes + got, sizeof(T) - got);
      if (n == 0) break;
      got += n;
    }
    m_count += got;
    std::memcpy(&field, bytes, sizeof(T));
  }

  void ReadFormat(WAVEFORMATEX& format) {
    Read(format.wFormatTag);
    Read(format.nChannels);
    Read(format.nSamplesPerSec);
    Read(format.nAvgBytesPerSec);
    Read(format.nBlockAlign);
    Read(format.wBitsPerSample);
    Read(format.cbSize);
  }

  size_t Count() const { return m_count; }

 private:
  platform::ByteSource& m_file;
  size_t m_count = 0;
};

}  // namespace

void ReadWaveHeader(CKTWAVE_Header& header, platform::ByteSource& file) {
  HeaderReader in(file);
  int32_t w = 0;
  in.Read(w);
  if (w != 0) {
    // The oldest form: the frame count comes first.
    header.samplecount = static_cast<uint32_t>(w);
    int32_t start = static_cast<int32_t>(header.m_nAbsoluteStart);
    in.Read(start);
    header.m_nAbsoluteStart = start;
    in.ReadFormat(header.format);
    uint16_t ignored = 0;
    in.Read(ignored);
    header.scale = 1.0f;
    header.ovrlpeak = 0.0f;
    header.chnumber = 0;
    header.m_fSecondScale = 1.0f;
  } else {
    uint32_t version = 0;
    in.Read(version);
    if (version > CKTWAVE_Header::kLastVersion) throw CArchiveException(CArchiveException::badIndex);
    in.Read(header.samplecount);
    in.Read(header.m_nAbsoluteStart);
    switch (version) {
      case 0:
      case 1:
        header.scale = 1.0f;
        header.ovrlpeak = 0.0f;
        header.m_fSecondScale = 1.0f;
        break;
      case 2:
        in.Read(header.scale);
        in.Read(header.m_fSecondScale);
        header.chnumber = 0;
        in.Read(header.ovrlpeak);
        break;
      default:
        in.Read(header.chnumber);
        in.Read(header.scale);
        in.Read(header.ovrlpeak);
        if (version == 4) {
          for (uint8_t& byte : header.m_reserved) in.Read(byte);
        }
        break;
    }
    in.ReadFormat(header.format);
  }
  header.format.cbSize = 0;
  header.m_nHeaderSize = static_cast<int32_t>(in.Count());
}

void CKTWAVE_Header::SerializeXML(CKTAXMLArchive& ar) {
  ar.SerializeUInt64("samplecount", samplecount);
  ar.SerializeDouble("starttime", starttime);
  ar.SerializeInt("chnumber", chnumber);
  ar.SerializeFloat("scale", scale);
  ar.SerializeFloat("ovrlpeak", ovrlpeak);
  ar.SerializeWORD("wfxformattag", format.wFormatTag);
  ar.SerializeWORD("wfxnch", format.nChannels);
  ar.SerializeDWORD("wfxsr", format.nSamplesPerSec);
  ar.SerializeDWORD("wfxbps", format.nAvgBytesPerSec);
  ar.SerializeWORD("wfxalign", format.nBlockAlign);
  ar.SerializeWORD("wfxbits", format.wBitsPerSample);
  if (!ar.IsStoring()) format.cbSize = 0;
}

void CWaveArray::SerializeXML(CKTAXMLArchive& ar) { measurexml::ExchangeRecordArray(ar, "wavearray", "wavenode", *this); }
