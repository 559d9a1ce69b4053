// A write-only stream that gathers small writes in a memory buffer.
#include "profiler/WriteBufferedStream.h"

#include <algorithm>
#include <cstring>

namespace profiler {

namespace {
const vcl::Char* const SNotSupported = u"Function not supported";
}

TQRLWriteBufferedStream::TQRLWriteBufferedStream(vcl::Integer ABufferSize, vcl::TStream* AStream)
    : fBufferSize(std::max<vcl::Integer>(ABufferSize, 1)),
      fMemory(new vcl::Byte[static_cast<size_t>(fBufferSize)]),
      fStream(AStream) {}

TQRLWriteBufferedStream::TQRLWriteBufferedStream(vcl::TStream* AStream) : TQRLWriteBufferedStream(10240, AStream) {}

TQRLWriteBufferedStream::TQRLWriteBufferedStream() : TQRLWriteBufferedStream(4096, nullptr) {}

TQRLWriteBufferedStream::~TQRLWriteBufferedStream() {
  try {
    Flush();
  } catch (const std::exception&) {
    // Destruction always completes; a caller that must see the failure flushes first.
  }
  if (fIAmStreamOwner) delete fStream;
}

vcl::Integer TQRLWriteBufferedStream::Write(const void* Buffer, vcl::Integer Count) {
  if (Count <= 0) return 0;
  if (Count > fBufferSize) {
    Flush();
    if (fStream) fStream->WriteBuffer(Buffer, Count);
    return Count;
  }
  const auto* src = static_cast<const vcl::Byte*>(Buffer);
  const vcl::Int64 room = fBufferSize - fBufferPosition;
  const vcl::Int64 n = std::min<vcl::Int64>(Count, room);
  std::memcpy(fMemory.get() + fBufferPosition, src, static_cast<size_t>(n));
  fBufferPosition += n;
  if (n < Count) {
    Flush();
    std::memcpy(fMemory.get(), src + n, static_cast<size_t>(Count - n));
    fBufferPosition = Count - n;
  }
  return Count;
}

vcl::Integer TQRLWriteBufferedStream::Read(void*, vcl::Integer) { throw QvWriteBufferedStreamReadError(SNotSupported); }

vcl::Int64 TQRLWriteBufferedStream::Seek(vcl::Int64, vcl::TSeekOrigin) {
  throw QvWriteBufferedStreamSeekError(SNotSupported);
}

void TQRLWriteBufferedStream::SetSize(vcl::Int64) { throw QvWriteBufferedStreamSetSizeError(SNotSupported); }

void TQRLWriteBufferedStream::Flush() {
  const vcl::Int64 held = fBufferPosition;
  // Emptied first: a failed write does not pass the same bytes twice.
  fBufferPosition = 0;
  if (held > 0 && fStream) fStream->WriteBuffer(fMemory.get(), held);
}

void TQRLWriteBufferedStream::Clear() {
  Flush();
  if (fStream) fStream->SetSize(0);
}

vcl::TStream* TQRLWriteBufferedStream::Stream() {
  Flush();
  return fStream;
}

void TQRLWriteBufferedStream::SetStream(vcl::TStream* AStream) {
  Flush();
  if (fStream && fIAmStreamOwner && fStream != AStream) delete fStream;
  fStream = AStream;
}

void TQRLWriteBufferedStream::SetBufferSize(vcl::Integer AValue) {
  Flush();
  AValue = std::max<vcl::Integer>(AValue, 1);
  if (AValue == fBufferSize) return;
  fMemory.reset(new vcl::Byte[static_cast<size_t>(AValue)]);
  fBufferSize = AValue;
}

}  // namespace profiler
