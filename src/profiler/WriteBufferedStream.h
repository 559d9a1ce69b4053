// A write-only stream that gathers small writes in a memory buffer and hands them to an inner
// stream in large blocks. The profiler's event stream is one over a temporary file.
//
//   TQRLWriteBufferedStream out(new vcl::TFileStream(name, vcl::fmCreate));   // owns the file
//   out.WriteBufferData<uint8_t>(2);
//   vcl::TStream* written = out.Stream();                                      // flushes first
//
// It cannot read, seek or change its size; Position and Size raise the seek error as well.
#pragma once

#include <memory>

#include "base/Exceptions.h"
#include "base/Streams.h"

namespace profiler {

class QvWriteBufferedStreamError : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"QvWriteBufferedStreamError"; }
};
VCL_DECLARE_EXCEPTION(QvWriteBufferedStreamReadError, QvWriteBufferedStreamError);
VCL_DECLARE_EXCEPTION(QvWriteBufferedStreamSeekError, QvWriteBufferedStreamError);
VCL_DECLARE_EXCEPTION(QvWriteBufferedStreamSetSizeError, QvWriteBufferedStreamError);

class TQRLWriteBufferedStream : public vcl::TStream {
  VCL_CLASS(TQRLWriteBufferedStream, vcl::TStream)
 public:
  /// A buffer of ABufferSize bytes (at least 1) over AStream, which it owns (null allowed).
  TQRLWriteBufferedStream(vcl::Integer ABufferSize, vcl::TStream* AStream);
  /// A buffer of 10,240 bytes over AStream, which it owns.
  explicit TQRLWriteBufferedStream(vcl::TStream* AStream);
  /// A buffer of 4,096 bytes and no inner stream (written bytes are dropped).
  TQRLWriteBufferedStream();
  /// Flushes, then frees the inner stream when owned; errors of either step are dropped, so call
  /// Flush first where a failure must be seen.
  ~TQRLWriteBufferedStream() override;

  /// Takes Count bytes and returns Count (0 for a count of 0 or less). Raises the inner stream's
  /// EWriteError when it takes fewer bytes than given: a short write is never ignored.
  vcl::Integer Write(const void* Buffer, vcl::Integer Count) override;
  /// Raises QvWriteBufferedStreamReadError "Function not supported".
  vcl::Integer Read(void* Buffer, vcl::Integer Count) override;
  /// Raises QvWriteBufferedStreamSeekError "Function not supported".
  vcl::Int64 Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) override;
  using vcl::TStream::Seek;
  /// Raises QvWriteBufferedStreamSetSizeError "Function not supported".
  void SetSize(vcl::Int64 NewSize) override;

  /// Passes the held bytes to the inner stream (EWriteError on a short write); without an inner
  /// stream they are dropped. The buffer is empty afterwards.
  void Flush();
  /// Flush, then sets the inner stream's size to 0.
  void Clear();

  /// Flushes and returns the inner stream (still owned by this one), the way to read what was written.
  vcl::TStream* Stream();
  /// Flushes, frees the inner stream when owned and takes AStream; the ownership flag stays.
  void SetStream(vcl::TStream* AStream);
  vcl::Integer BufferSize() const noexcept { return FBufferSize; }
  /// Flushes and replaces the buffer by one of AValue bytes (at least 1).
  void SetBufferSize(vcl::Integer AValue);
  /// How many bytes the buffer holds.
  vcl::Int64 BufferPosition() const noexcept { return FBufferPosition; }

 private:
  vcl::Integer FBufferSize;
  std::unique_ptr<vcl::Byte[]> FMemory;
  vcl::Int64 FBufferPosition = 0;
  vcl::TStream* FStream;
  bool FIAmStreamOwner = true;
};

}  // namespace profiler
