// The runtime library's stream toolkit and its memory and file streams.
//
// QRLStream copies between streams and the class library's readers and writers, compares streams,
// reads and writes bytes and text in a given code page, detects a UTF-16 byte-order mark and
// re-encodes a stream in place. TQRLMemoryStream is the growable memory stream that converts to and
// from byte arrays and files; TQvFileStream opens a file by name.
//
//   qrl::TQRLMemoryStream m(vcl::TBytes{1, 2, 3});
//   vcl::TBytes copy = m.ToBytes();
//   qrl::QRLStream::WriteString(&m, u"Šárka", 1250);
//
// A null stream argument is a programming error: the toolkit asserts (EAssertionFailed naming the
// unit and line). Sizes and positions are 64-bit throughout.
#pragma once

#include "vcl/Streams.h"
#include "vcl/Types.h"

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
  /// The whole content of a file. Raises EFOpenError when it cannot be opened.
  static vcl::TBytes LoadFileToBytes(const vcl::String& AFileName);
  /// Writes the bytes to a new (or truncated) file, replaced as a whole (never half-written).
  /// Raises EFCreateError or EWriteError.
  static void SaveBytesToFile(const vcl::String& AFileName, const vcl::TBytes& ABytes);
};

}  // namespace qrl
