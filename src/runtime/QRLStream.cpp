// The runtime library's stream toolkit and its memory and file streams.
#include "runtime/QRLStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "runtime/QRLEncoding.h"

namespace qrl {

TQRLMemoryStream::TQRLMemoryStream(const vcl::TBytes& ABytes) {
  if (!ABytes.empty()) {
    WriteBuffer(ABytes.data(), static_cast<vcl::Int64>(ABytes.size()));
    SetPosition(0);
  }
}

vcl::TBytes TQRLMemoryStream::ToBytes() {
  const auto* data = static_cast<const vcl::Byte*>(Memory());
  return data ? vcl::TBytes(data, data + Size()) : vcl::TBytes();
}

void TQRLMemoryStream::LoadFromFile(const vcl::String& AFileName, vcl::Integer ASourceEncoding) {
  TQvFileStream file(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(&file, ASourceEncoding);
}

void TQRLMemoryStream::LoadFromStream(vcl::TStream* AStream, vcl::Integer ASourceEncoding) {
  VCL_ASSERT(AStream != nullptr);
  const vcl::Int64 left = std::max<vcl::Int64>(AStream->Size() - AStream->Position(), 0);
  vcl::TBytes bytes(static_cast<size_t>(left));
  if (!bytes.empty()) AStream->ReadBuffer(bytes.data(), left);
  QRLStream::WriteBytes(this, QRLEncoding::Convert(bytes, ASourceEncoding, 1200));
}

vcl::TBytes TQRLMemoryStream::LoadFileToBytes(const vcl::String& AFileName) {
  TQRLMemoryStream m;
  m.LoadFromFile(AFileName);
  return m.ToBytes();
}

void TQRLMemoryStream::SaveBytesToFile(const vcl::String& AFileName, const vcl::TBytes& ABytes) {
  TQRLMemoryStream m(ABytes);
  m.SaveToFile(AFileName);
}

// ---- TQvFileStream -------------------------------------------------------------------------------

TQvFileStream::TQvFileStream(const vcl::String& FileName, vcl::Word Mode, vcl::Cardinal Rights)
    : vcl::TFileStream(FileName, Mode, Rights) {}

// ---- QRLStream -----------------------------------------------------------------------------------

namespace {

/// Restores a stream's position when it goes out of scope (never raises).
class TPositionKeeper {
 public:
  explicit TPositionKeeper(vcl::TStream* AStream) : FStream(AStream), FPosition(AStream->Position()) {}
  ~TPositionKeeper() {
    try {
      FStream->SetPosition(FPosition);
    } catch (...) {
    }
  }
  TPositionKeeper(const TPositionKeeper&) = delete;
  TPositionKeeper& operator=(const TPositionKeeper&) = delete;

 private:
  vcl::TStream* FStream;
  vcl::Int64 FPosition;
};

constexpr vcl::Int64 CopyStartBuf = 256;
constexpr vcl::Int64 CopyMaxBuf = 65536;

/// The copy loop shared by Copy and CopyToWriter; `put` takes the bytes read.
template <class Put>
vcl::Int64 CopyLoop(vcl::TStream* ASource, vcl::Int64 ACount, Put&& APut) {
  vcl::Int64 bufSize = CopyStartBuf;
  if (ACount > 0 && ACount < bufSize) bufSize = ACount;
  std::vector<vcl::Byte> buffer(static_cast<size_t>(bufSize), 0);
  vcl::Int64 total = 0;
  for (;;) {
    const vcl::Int64 want = (ACount > 0 && ACount < bufSize) ? ACount : bufSize;
    const vcl::Integer got = ASource->Read(buffer.data(), static_cast<vcl::Integer>(want));
    const vcl::Int64 n = got > 0 ? got : 0;
    if (n > 0) APut(buffer.data(), n);
    total += n;
    if (ACount > 0) {
      if (n == ACount) break;
      ACount -= n;
    }
    if (n < want) break;  // the end of the source
    if ((ACount > 0 && ACount < bufSize) || bufSize >= CopyMaxBuf) continue;
    bufSize *= 4;
    if (ACount > 0 && ACount < bufSize) bufSize = ACount;
    buffer.resize(static_cast<size_t>(bufSize));
  }
  return total;
}

}  // namespace

bool QRLStream::ContainsUTF16(vcl::TStream* AStream, bool& ALittleEndian) {
  VCL_ASSERT(AStream != nullptr);
  if (AStream->Size() < 2) return false;
  TPositionKeeper keep(AStream);
  AStream->SetPosition(0);
  vcl::Byte bom[2] = {0, 0};
  if (AStream->Read(bom, 2) != 2) return false;
  if (bom[0] == 0xFF && bom[1] == 0xFE) {
    ALittleEndian = true;
    return true;
  }
  if (bom[0] == 0xFE && bom[1] == 0xFF) {
    ALittleEndian = false;
    return true;
  }
  return false;
}

bool QRLStream::ContainsUTF16(vcl::TStream* AStream) {
  bool littleEndian = false;
  return ContainsUTF16(AStream, littleEndian);
}

vcl::TBytes QRLStream::ReadBytes(vcl::TStream* AStream, vcl::Int64 APosition, vcl::Int64 ACount, bool AReadBuffer) {
  VCL_ASSERT(AStream != nullptr);
  if (ACount <= 0) return {};
  TPositionKeeper keep(AStream);
  AStream->SetPosition(APosition);
  // never allocate for bytes the stream does not have
  const vcl::Int64 available = std::max<vcl::Int64>(0, AStream->Size() - APosition);
  if (AReadBuffer && ACount > available) throw vcl::EReadError(u"Stream read error");
  vcl::TBytes result(static_cast<size_t>(std::min(ACount, available)));
  if (AReadBuffer) {
    AStream->ReadBuffer(result.data(), ACount);
  } else {
    vcl::Int64 got = 0;
    while (got < static_cast<vcl::Int64>(result.size())) {
      const vcl::Int64 chunk = std::min<vcl::Int64>(static_cast<vcl::Int64>(result.size()) - got, INT32_MAX);
      const vcl::Integer n = AStream->Read(result.data() + got, static_cast<vcl::Integer>(chunk));
      if (n <= 0) break;
      got += n;
    }
    result.resize(static_cast<size_t>(got));
  }
  return result;
}

vcl::TBytes QRLStream::ReadBytes(vcl::TStream* AStream) {
  VCL_ASSERT(AStream != nullptr);
  return ReadBytes(AStream, 0, AStream->Size(), true);
}

void QRLStream::WriteBytes(vcl::TStream* AStream, const vcl::TBytes& ABuffer) {
  VCL_ASSERT(AStream != nullptr);
  if (!ABuffer.empty()) AStream->WriteBuffer(ABuffer.data(), static_cast<vcl::Int64>(ABuffer.size()));
}

void QRLStream::WriteString(vcl::TStream* AStream, vcl::StringView AString, vcl::Integer ACodePage) {
  VCL_ASSERT(AStream != nullptr);
  const std::unique_ptr<vcl::TEncoding> encoding = QRLEncoding::NewEncoding(ACodePage);
  WriteBytes(AStream, encoding->GetBytes(AString));
}

vcl::String QRLStream::ReadString(vcl::TStream* AStream, vcl::Integer ACodePage) {
  VCL_ASSERT(AStream != nullptr);
  const std::unique_ptr<vcl::TEncoding> encoding = QRLEncoding::NewEncoding(ACodePage);
  return encoding->GetString(ReadBytes(AStream));
}

void QRLStream::ConvertEncoding(vcl::TStream* AStream, vcl::Integer ASourceCP, vcl::Integer ADestinationCP) {
  VCL_ASSERT(AStream != nullptr);
  const std::unique_ptr<vcl::TEncoding> source = QRLEncoding::NewEncoding(ASourceCP);
  const std::unique_ptr<vcl::TEncoding> destination = QRLEncoding::NewEncoding(ADestinationCP);
  const vcl::TBytes converted = QRLEncoding::Convert(ReadBytes(AStream), *source, *destination);
  AStream->SetSize(0);
  AStream->SetPosition(0);
  WriteBytes(AStream, converted);
}

vcl::Int64 QRLStream::Copy(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  return CopyLoop(ASource, ACount,
                  [ADestination](const vcl::Byte* AData, vcl::Int64 AN) { ADestination->WriteBuffer(AData, AN); });
}

vcl::Int64 QRLStream::CopyToWriter(vcl::TStream* ASource, vcl::TWriter* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  return CopyLoop(ASource, ACount, [ADestination](const vcl::Byte* AData, vcl::Int64 AN) { ADestination->Write(AData, AN); });
}

vcl::Int64 QRLStream::CopyFromReader(vcl::TReader* ASource, vcl::TStream* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  if (ACount < 1) return 0;
  ASource->CheckCount(ACount, 1);
  vcl::Int64 bufSize = CopyStartBuf;
  std::vector<vcl::Byte> buffer;
  vcl::Int64 left = ACount;
  while (left > 0) {
    const vcl::Int64 n = std::min(left, bufSize);
    buffer.resize(static_cast<size_t>(n));
    ASource->Read(buffer.data(), n);
    ADestination->WriteBuffer(buffer.data(), n);
    left -= n;
    if (bufSize < CopyMaxBuf) bufSize *= 4;
  }
  return ACount;
}

bool QRLStream::Equal(vcl::TStream* AStream1, vcl::TStream* AStream2, vcl::Integer ABlockSize) {
  VCL_ASSERT(AStream1 != nullptr && AStream2 != nullptr);
  VCL_ASSERT(ABlockSize > 0);
  const vcl::Int64 size = AStream1->Size();
  if (size != AStream2->Size()) return false;
  std::vector<vcl::Byte> b1(static_cast<size_t>(ABlockSize)), b2(static_cast<size_t>(ABlockSize));
  AStream1->SetPosition(0);
  AStream2->SetPosition(0);
  while (AStream1->Position() < size) {
    const vcl::Integer n1 = AStream1->Read(b1.data(), ABlockSize);
    const vcl::Integer n2 = AStream2->Read(b2.data(), ABlockSize);
    if (n1 <= 0) return false;  // the stream does not give what its size promised
    if (n2 < n1 || std::memcmp(b1.data(), b2.data(), static_cast<size_t>(n1)) != 0) return false;
  }
  return true;
}

}  // namespace qrl
