// A write-only stream that gathers small writes in a memory buffer.
#include "profiler/WriteBufferedStream.h"

#include <algorithm>
#include <cstring>

namespace profiler {

namespace {
const vcl::Char* const SNotSupported = u"Function not supported";
}

// The initializers run in the order the members are declared: FBufferSize must stay before
// FMemory, which is allocated with the size already raised to at least 1.
TQRLWriteBufferedStream::TQRLWriteBufferedStream(vcl::Integer ABufferSize, vcl::TStream* AStream)
    : FBufferSize(std::max<vcl::Integer>(ABufferSize, 1)),
      FMemory(new vcl::Byte[static_cast<size_t>(FBufferSize)]),
      FStream(AStream) {}

TQRLWriteBufferedStream::TQRLWriteBufferedStream(vcl::TStream* AStream) : TQRLWriteBufferedStream(10240, AStream) {}

TQRLWriteBufferedStream::TQRLWriteBufferedStream() : TQRLWriteBufferedStream(4096, nullptr) {}

TQRLWriteBufferedStream::~TQRLWriteBufferedStream() {
  try {
    Flush();
  } catch (const std::exception&) {
    // Destruction always completes; a caller that must see the failure flushes first.
  }
  // Stands after the try block so that an owned stream is freed even when the flush failed.
  if (FIAmStreamOwner) delete FStream;
}

vcl::Integer TQRLWriteBufferedStream::Write(const void* Buffer, vcl::Integer Count) {
  if (Count <= 0) return 0;
  // A block larger than the whole buffer goes straight through; the held bytes are flushed first
  // to keep the order.
  if (Count > FBufferSize) {
    Flush();
    if (FStream) FStream->WriteBuffer(Buffer, Count);
    return Count;
  }
  const auto* src = static_cast<const vcl::Byte*>(Buffer);
  const vcl::Int64 room = FBufferSize - FBufferPosition;
  const vcl::Int64 n = std::min<vcl::Int64>(Count, room);
  std::memcpy(FMemory.get() + FBufferPosition, src, static_cast<size_t>(n));
  FBufferPosition += n;
  // With a buffer of 10 and 8 bytes held, writing 5 copies 2, flushes 10 and keeps 3 at the start.
  // The rest fits because Count is at most FBufferSize. A write that just fills the buffer is not
  // flushed until later.
  if (n < Count) {
    Flush();
    std::memcpy(FMemory.get(), src + n, static_cast<size_t>(Count - n));
    FBufferPosition = Count - n;
  }
  return Count;
}

vcl::Integer TQRLWriteBufferedStream::Read(void*, vcl::Integer) { throw QvWriteBufferedStreamReadError(SNotSupported); }

vcl::Int64 TQRLWriteBufferedStream::Seek(vcl::Int64, vcl::TSeekOrigin) {
  throw QvWriteBufferedStreamSeekError(SNotSupported);
}

void TQRLWriteBufferedStream::SetSize(vcl::Int64) { throw QvWriteBufferedStreamSetSizeError(SNotSupported); }

void TQRLWriteBufferedStream::Flush() {
  const vcl::Int64 held = FBufferPosition;
  // Emptied first: a failed write does not pass the same bytes twice.
  FBufferPosition = 0;
  if (held > 0 && FStream) FStream->WriteBuffer(FMemory.get(), held);
}

void TQRLWriteBufferedStream::Clear() {
  Flush();
  if (FStream) FStream->SetSize(0);
}

vcl::TStream* TQRLWriteBufferedStream::Stream() {
  Flush();
  return FStream;
}

void TQRLWriteBufferedStream::SetStream(vcl::TStream* AStream) {
  Flush();
  // Setting the same stream again must not free it, since it stays in use.
  if (FStream && FIAmStreamOwner && FStream != AStream) delete FStream;
  FStream = AStream;
}

void TQRLWriteBufferedStream::SetBufferSize(vcl::Integer AValue) {
  Flush();
  AValue = std::max<vcl::Integer>(AValue, 1);
  if (AValue == FBufferSize) return;
  // The new block is allocated before the old one is released, so a failed allocation leaves
  // buffer and size as they were.
  FMemory.reset(new vcl::Byte[static_cast<size_t>(AValue)]);
  FBufferSize = AValue;
}

}  // namespace profiler
