// zlib streams of the runtime library.
//
// TQRLZCompressionStream compresses everything written into it to a destination stream;
// TQRLZDecompressionStream reads the decompressed form of a source stream. Window bits follow zlib:
// 15 is the zlib format (RFC 1950, 32 KiB window), -15 raw deflate, 16 + 15 = 31 gzip.
// QRLZLibFunc compresses and decompresses whole streams in the zlib format.
//
//   qrl::QRLZLibFunc::Compress(&source, &packed, 0, 2);        // level 2: zcDefault
//   packed.SetPosition(0);
//   qrl::QRLZLibFunc::Decompress(&packed, &unpacked, 0);
//
// Corrupt or incomplete compressed data raise EZDecompressionError; zlib failures while compressing
// raise EZCompressionError; a destination that takes fewer bytes raises EWriteError.
#pragma once

#include <memory>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Types.h"

namespace qrl {

using vcl::EStreamError;
VCL_DECLARE_EXCEPTION(EZLibError, EStreamError);
VCL_DECLARE_EXCEPTION(EZCompressionError, EZLibError);
VCL_DECLARE_EXCEPTION(EZDecompressionError, EZLibError);

/// Compression levels: zcNone 0 (stored), zcFastest 1, zcDefault zlib's default (6), zcMax 9.
enum TQRLZCompressionLevel : uint8_t { zcNone, zcFastest, zcDefault, zcMax };

class QRLZLib {
 public:
  QRLZLib() = delete;
  /// Below 0: zcNone; 0..3: the level of that ordinal; above 3: zcFastest.
  static TQRLZCompressionLevel ConvertZCompressionLevel(vcl::Integer ACompressionLevel);
  /// The zlib level of a compression level (0, 1, -1, 9).
  static int ZLibLevel(TQRLZCompressionLevel ALevel);
};

/// Compresses what is written into it to a destination stream (deflate, memory level 8, default
/// strategy). Reading raises; Seek answers only position queries (the bytes taken in so far).
class TQRLCustomZCompressionStream : public vcl::TStream {
  VCL_CLASS(TQRLCustomZCompressionStream, vcl::TStream)
 public:
  /// Raises EZCompressionError when zlib refuses the window bits.
  TQRLCustomZCompressionStream(vcl::TStream& ADest, TQRLZCompressionLevel ACompressionLevel,
                               vcl::Integer AWindowBits = 15);
  /// Finishes the data when Finish was not called; a failure there cannot be reported, so callers
  /// that must know call Finish first.
  ~TQRLCustomZCompressionStream() override;

  /// Raises EZCompressionError "Invalid ZStream operation".
  vcl::Integer Read(void* Buffer, vcl::Integer Count) override;
  /// Compresses the bytes; returns Count. Raises after Finish.
  vcl::Integer Write(const void* Buffer, vcl::Integer Count) override;
  /// Seek(0, soCurrent) gives the bytes taken in; anything else raises "Invalid ZStream operation".
  vcl::Int64 Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) override;
  using vcl::TStream::Seek;

  /// Ends the compressed data and writes the rest to the destination; further calls do nothing.
  /// Raises EWriteError when the destination takes fewer bytes.
  void Finish();
  /// The compressed bytes handed to the destination so far.
  vcl::Int64 CompressedSize() const noexcept;

 private:
  void Deflate(int AFlush);
  struct State;
  std::unique_ptr<State> FState;
  vcl::TStream* FDest;
  bool FFinished = false;
};

class TQRLZCompressionStream : public TQRLCustomZCompressionStream {
  VCL_CLASS(TQRLZCompressionStream, TQRLCustomZCompressionStream)
 public:
  using TQRLCustomZCompressionStream::TQRLCustomZCompressionStream;
};

/// Reads the decompressed form of a source stream, from the source's position when it was made.
/// Only forward movement: Seek(0, soBeginning) starts again, forward seeks skip, Seek(0, soEnd)
/// reads to the end; other seeks raise EZDecompressionError "Invalid ZStream operation". When the
/// compressed data end, the source is moved back to just after them.
class TQRLCustomZDecompressionStream : public vcl::TStream {
  VCL_CLASS(TQRLCustomZDecompressionStream, vcl::TStream)
 public:
  TQRLCustomZDecompressionStream(vcl::TStream& ASource, vcl::Integer AWindowBits = 15);
  ~TQRLCustomZDecompressionStream() override;

  /// Up to Count decompressed bytes; 0 after the end of the data. Raises EZDecompressionError for
  /// corrupt data ("data error") and for data that stop before their end ("Unexpected end of
  /// compressed data").
  vcl::Integer Read(void* Buffer, vcl::Integer Count) override;
  /// Raises EZDecompressionError "Invalid ZStream operation".
  vcl::Integer Write(const void* Buffer, vcl::Integer Count) override;
  vcl::Int64 Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) override;
  using vcl::TStream::Seek;
  /// -1: the decompressed size is not known without reading everything (and the stream cannot go
  /// back), so readers treat the size as unknown.
  vcl::Int64 Size() override { return -1; }

 private:
  struct State;
  std::unique_ptr<State> FState;
  vcl::TStream* FSource;
  vcl::Int64 FSourceStart;
  bool FEnded = false;
};

class TQRLZDecompressionStream : public TQRLCustomZDecompressionStream {
  VCL_CLASS(TQRLZDecompressionStream, TQRLCustomZDecompressionStream)
 public:
  using TQRLCustomZDecompressionStream::TQRLCustomZDecompressionStream;
  /// A seek of -1 from the current position returns 0 and changes nothing; others as the base.
  vcl::Int64 Seek(vcl::Int64 Offset, vcl::TSeekOrigin Origin) override;
  using vcl::TStream::Seek;
};

/// Whole-stream compression in the zlib format (window bits 15).
class QRLZLibFunc {
 public:
  QRLZLibFunc() = delete;
  /// Compresses `ACount` bytes of the source (everything to its end for `ACount` <= 0) into the
  /// destination with level ConvertZCompressionLevel(ACompressionLevel); the data are finished.
  /// Returns the bytes read from the source.
  static vcl::Int64 Compress(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount,
                             vcl::Integer ACompressionLevel);
  /// The same with exactly `ACount` bytes from a reader; `ACount` < 1 gives an empty compressed stream.
  static vcl::Int64 CompressFromReader(vcl::TReader* ASource, vcl::TStream* ADestination, vcl::Int64 ACount,
                                       vcl::Integer ACompressionLevel);
  /// Decompresses from the source's position into the destination, `ACount` bytes at most (all for
  /// `ACount` <= 0); returns the decompressed bytes written. The destination keeps what was written
  /// before a failure.
  static vcl::Int64 Decompress(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount);
  /// The same into a writer.
  static vcl::Int64 DecompressToWriter(vcl::TStream* ASource, vcl::TWriter* ADestination, vcl::Int64 ACount);
};

}  // namespace qrl
