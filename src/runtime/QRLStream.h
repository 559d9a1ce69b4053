// The runtime library's stream toolkit and its memory and file streams.
//
// QRLStream copies between streams and the class library's readers and writers, compares streams,
// reads and writes bytes and text in a given code page, detects a UTF-16 byte-order mark and
// re-encodes a stream in place. TQRLMemoryStream is the growable memory stream that converts to and
// from byte arrays and files and loads a text in a code page as UTF-16; TQvFileStream opens a file by name.
//
//   qrl::TQRLMemoryStream m(vcl::TBytes{1, 2, 3});
//   vcl::TBytes copy = m.ToBytes();
//   qrl::QRLStream::WriteString(&m, u"Šárka", 1250);
//
// A null stream argument is a programming error: the toolkit asserts (EAssertionFailed naming the
// unit and line). Sizes and positions are 64-bit throughout.
#pragma once

#include "base/Streams.h"
#include "base/Types.h"

namespace qrl {

/// The memory stream base of the runtime library: the class library's memory stream.
using TQRLCustomMemoryStream = vcl::TCustomMemoryStream;

/// A growable memory stream (capacity in steps of 8 KiB) with byte-array and file conversions.
class TQRLMemoryStream : public vcl::TMemoryStream {
  VCL_CLASS(TQRLMemoryStream, vcl::TMemoryStream)
 public:
  TQRLMemoryStream() = default;
  /// A stream holding a copy of the bytes, positioned at 0.
  explicit TQRLMemoryStream(const vcl::TBytes& ABytes);

  /// The whole content; the position is restored.
  vcl::TBytes ToBytes();
  using vcl::TMemoryStream::LoadFromFile;
  using vcl::TMemoryStream::LoadFromStream;
  /// LoadFromStream of the file opened for reading with writing denied to others. Raises
  /// EFOpenError when it cannot be opened.
  void LoadFromFile(const vcl::String& AFileName, vcl::Integer ASourceEncoding);
  /// Reads AStream from its position to its end (nothing from a position before its beginning),
  /// converts the bytes from the code page ASourceEncoding to UTF-16LE (code page 1200, no
  /// byte-order mark added or removed) and writes them at this stream's position. Raises EQRLEncoding for an unknown code page (nothing is
  /// written then) and EAssertionFailed for a null stream.
  void LoadFromStream(vcl::TStream* AStream, vcl::Integer ASourceEncoding);
  /// The whole content of a file. Raises EFOpenError when it cannot be opened.
  static vcl::TBytes LoadFileToBytes(const vcl::String& AFileName);
  /// Writes the bytes to a new (or truncated) file, replaced as a whole (never half-written).
  /// Raises EFCreateError or EWriteError.
  static void SaveBytesToFile(const vcl::String& AFileName, const vcl::TBytes& ABytes);
};

/// A file stream opened by name that closes its file when destroyed.
class TQvFileStream : public vcl::TFileStream {
  VCL_CLASS(TQvFileStream, vcl::TFileStream)
 public:
  /// Mode exactly fmCreate ($FF00): the file is created or truncated with `Rights` (0: 0666 less the
  /// umask), open for reading and writing and not shared. Any other mode opens an existing file with
  /// the access and share bits of `Mode`. Raises EFCreateError "Cannot create file \"<full path>\".
  /// <OS text>" or EFOpenError "Cannot open file \"<full path>\". <OS text>".
  TQvFileStream(const vcl::String& FileName, vcl::Word Mode, vcl::Cardinal Rights = 0);
};

/// The stream toolkit. Null stream arguments are asserted.
class QRLStream {
 public:
  QRLStream() = delete;

  /// True when the stream has at least 2 bytes and begins FF FE (`ALittleEndian` := True) or FE FF
  /// (`ALittleEndian` := False); `ALittleEndian` is untouched otherwise. The position is restored.
  static bool ContainsUTF16(vcl::TStream* AStream, bool& ALittleEndian);
  static bool ContainsUTF16(vcl::TStream* AStream);

  /// `ACount` bytes from `APosition` (nothing for `ACount` <= 0). `AReadBuffer`: all of them or
  /// EReadError "Stream read error" (raised before anything is allocated when the stream is too
  /// short); otherwise up to `ACount`, cut to what was read. A position the stream does not take
  /// (before its beginning, or one a file refuses) holds no bytes. A stream that knows its size only
  /// once read (Size() below 0, a decompression stream) is read as its bytes come. The position is
  /// restored, also after a failure.
  static vcl::TBytes ReadBytes(vcl::TStream* AStream, vcl::Int64 APosition, vcl::Int64 ACount, bool AReadBuffer);
  /// The whole stream from position 0, to its end where its size is not known; the position is
  /// restored.
  static vcl::TBytes ReadBytes(vcl::TStream* AStream);
  /// Writes the bytes at the position; EWriteError "Stream write error" when the stream takes fewer.
  /// Nothing for an empty array.
  static void WriteBytes(vcl::TStream* AStream, const vcl::TBytes& ABuffer);

  /// The text in the code page (QRLEncoding::NewEncoding), written with WriteBytes: no length, no
  /// byte-order mark, no terminator. EQRLEncoding for an unknown page (nothing written).
  static void WriteString(vcl::TStream* AStream, vcl::StringView AString, vcl::Integer ACodePage);
  /// The whole stream (from position 0, position restored) decoded in the code page; a byte-order
  /// mark is not skipped (it reads as U+FEFF).
  static vcl::String ReadString(vcl::TStream* AStream, vcl::Integer ACodePage);
  /// Re-encodes the whole stream in place (no byte-order mark added or removed); the position ends
  /// after the new bytes. EQRLEncoding for an unknown page, the stream left unchanged.
  static void ConvertEncoding(vcl::TStream* AStream, vcl::Integer ASourceCP, vcl::Integer ADestinationCP);

  /// Copies `ACount` bytes, or everything to the end of the source when `ACount` <= 0, from the
  /// source's position to the destination's; returns the bytes read from the source. The buffer
  /// starts at 256 bytes and grows fourfold up to 64 KiB. A destination that takes fewer bytes
  /// raises EWriteError.
  static vcl::Int64 Copy(vcl::TStream* ASource, vcl::TStream* ADestination, vcl::Int64 ACount);
  /// Copies exactly `ACount` bytes out of a reader (EReadError when they are not there); nothing
  /// for `ACount` < 1. Returns the count copied.
  static vcl::Int64 CopyFromReader(vcl::TReader* ASource, vcl::TStream* ADestination, vcl::Int64 ACount);
  /// As Copy, writing into a writer.
  static vcl::Int64 CopyToWriter(vcl::TStream* ASource, vcl::TWriter* ADestination, vcl::Int64 ACount);

  /// Byte-wise equality in blocks of `ABlockSize` (> 0, asserted; no larger than the data): False
  /// for different sizes; streams whose size is not known are read to their ends; a stream equals
  /// itself. The positions stay where the comparison left them.
  static bool Equal(vcl::TStream* AStream1, vcl::TStream* AStream2, vcl::Integer ABlockSize);
};

}  // namespace qrl
