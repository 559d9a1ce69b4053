// Length-prefixed strings on any stream, the form of every string in the profiler's stored data.
//
//   TStreamHelper::WriteUTF8String(stream, u"ZEFA profiler");   // 0D 00 00 00, then 13 bytes
//   vcl::String s = TStreamHelper::ReadUTF8String(stream);
//
// UTF-8 form: a 4-byte signed length in bytes, then the bytes. UTF-16 form: a 4-byte signed count
// of code units, then the code units (little-endian). Nothing follows a length of 0 or less.
// Readers check the length against the bytes left in the stream before they allocate anything.
#pragma once

#include <string>

#include "base/Types.h"

namespace vcl {
class TStream;
}

namespace profiler {

class TStreamHelper {
 public:
  /// Writes AText in the UTF-8 form; raises EWriteError on a short write.
  static void WriteUTF8String(vcl::TStream& AStream, vcl::StringView AText);
  /// Writes bytes that already are UTF-8 in the UTF-8 form.
  static void WriteRawUTF8String(vcl::TStream& AStream, const std::string& AText);
  /// Reads the UTF-8 form. Raises EReadError "Stream read error" when the length runs past the end
  /// of the data.
  static vcl::String ReadUTF8String(vcl::TStream& AStream);
  static std::string ReadRawUTF8String(vcl::TStream& AStream);
  /// Writes AText in the UTF-16 form.
  static void WriteUnicodeString(vcl::TStream& AStream, vcl::StringView AText);
  /// Reads the UTF-16 form; EReadError when the count runs past the end of the data.
  static vcl::String ReadUnicodeString(vcl::TStream& AStream);

  /// Raises EReadError "Stream read error" unless ACount items of AItemSize bytes can still be read
  /// from AStream. A stream that cannot tell its size passes (its reads fail at the end instead).
  static void CheckRemaining(vcl::TStream& AStream, vcl::Int64 ACount, vcl::Int64 AItemSize);
};

}  // namespace profiler
