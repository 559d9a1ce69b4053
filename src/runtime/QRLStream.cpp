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

namespace {

/// Reads into ABuffer until ACount bytes are there or the stream ends (a stream may give fewer
/// bytes than asked before its end); returns the count read.
vcl::Int64 ReadFull(vcl::TStream* AStream, vcl::Byte* ABuffer, vcl::Int64 ACount) {
  vcl::Int64 got = 0;
  while (got < ACount) {
    const vcl::Int64 chunk = std::min<vcl::Int64>(ACount - got, INT32_MAX);
    const vcl::Integer n = AStream->Read(ABuffer + got, static_cast<vcl::Integer>(chunk));
    if (n <= 0) break;
    got += n;
  }
  return got;
}

}  // namespace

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
  const vcl::TBytes bytes = vcl::ReadStreamRest(*AStream);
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
    // A stream that goes forward only (a decompression stream) is taken back by starting again.
    try {
      if (FStream->Seek(FPosition, vcl::soBeginning) == FPosition) return;
    } catch (...) {
    }
    try {
      FStream->SetPosition(0);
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

/// The copy loop shared by Copy and CopyToWriter; `put` takes the bytes read. AOverItself: the
/// destination writes into the source itself, and reading and writing move the stream's one
/// position: written block by block, each block would land on bytes not read yet. The bytes are
/// then read whole first and written where reading ended.
template <class Put>
vcl::Int64 CopyLoop(vcl::TStream* ASource, vcl::Int64 ACount, bool AOverItself, Put&& APut) {
  if (AOverItself) {
    const vcl::TBytes bytes = vcl::ReadStreamUpTo(*ASource, ACount > 0 ? ACount : INT64_MAX);
    if (!bytes.empty()) APut(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
    return static_cast<vcl::Int64>(bytes.size());
  }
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
    // A read that gives fewer bytes than asked ends the source only where it gave none or the
    // source says it is at its end: a pipe or a device gives what it has at hand.
    if (n < want) {
      if (n == 0 || !vcl::StreamMayGiveMore(*ASource)) break;
      continue;
    }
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
  const vcl::Int64 size = AStream->Size();  // below 0: known only once read
  if (size >= 0 && size < 2) return false;
  TPositionKeeper keep(AStream);
  AStream->SetPosition(0);
  vcl::Byte bom[2] = {0, 0};
  if (ReadFull(AStream, bom, 2) != 2) return false;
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
  // A position the stream does not take (one before the beginning, one a file refuses) holds no
  // bytes: the stream stays where it was, and reading there would give other bytes.
  const bool there = APosition >= 0 && AStream->Seek(APosition, vcl::soBeginning) == APosition;
  // below 0: the stream learns its end only by reading
  const vcl::Int64 left = there ? vcl::StreamRemaining(*AStream) : 0;
  if (AReadBuffer && left >= 0 && left < ACount) throw vcl::EReadError(u"Stream read error");
  vcl::TBytes result = there ? vcl::ReadStreamUpTo(*AStream, ACount) : vcl::TBytes();
  if (AReadBuffer && static_cast<vcl::Int64>(result.size()) < ACount) throw vcl::EReadError(u"Stream read error");
  return result;
}

vcl::TBytes QRLStream::ReadBytes(vcl::TStream* AStream) {
  VCL_ASSERT(AStream != nullptr);
  const vcl::Int64 size = AStream->Size();
  if (size >= 0) return ReadBytes(AStream, 0, size, true);
  // A stream that knows its size only once read to its end (a decompression stream).
  return ReadBytes(AStream, 0, INT64_MAX, false);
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
  return CopyLoop(ASource, ACount, ASource == ADestination,
                  [ADestination](const vcl::Byte* AData, vcl::Int64 AN) { ADestination->WriteBuffer(AData, AN); });
}

vcl::Int64 QRLStream::CopyToWriter(vcl::TStream* ASource, vcl::TWriter* ADestination, vcl::Int64 ACount) {
  VCL_ASSERT(ASource != nullptr && ADestination != nullptr);
  return CopyLoop(ASource, ACount, &ADestination->Stream() == ASource,
                  [ADestination](const vcl::Byte* AData, vcl::Int64 AN) { ADestination->Write(AData, AN); });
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
  // Below 0: a stream that knows its size only once read to its end (a decompression stream); such
  // streams are read to their ends to be compared.
  const vcl::Int64 size1 = AStream1->Size();
  const vcl::Int64 size2 = AStream2->Size();
  if (size1 >= 0 && size2 >= 0 && size1 != size2) return false;
  if (AStream1 == AStream2) {  // a stream equals itself; read from both sides it would not
    AStream1->Seek(0, vcl::soEnd);
    return true;
  }
  // No block larger than the data: a large block for small streams would allocate for nothing.
  constexpr vcl::Int64 UnknownSizeBlock = 1 << 20;
  const vcl::Int64 known = size1 >= 0 ? size1 : size2;
  const vcl::Int64 block = std::min<vcl::Int64>(ABlockSize, known >= 0 ? std::max<vcl::Int64>(known, 1) : UnknownSizeBlock);
  std::vector<vcl::Byte> b1(static_cast<size_t>(block)), b2(static_cast<size_t>(block));
  AStream1->SetPosition(0);
  AStream2->SetPosition(0);
  for (;;) {
    const vcl::Int64 n1 = ReadFull(AStream1, b1.data(), block);
    const vcl::Int64 n2 = ReadFull(AStream2, b2.data(), block);
    if (n1 != n2 || std::memcmp(b1.data(), b2.data(), static_cast<size_t>(n1)) != 0) return false;
    if (n1 < block) return true;  // both ended here
  }
}

}  // namespace qrl
