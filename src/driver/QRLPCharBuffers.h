// Moving strings across the module boundary: UTF-16 text into and out of buffers that the host
// owns and sizes.
//
//   vcl::Integer n = hbd::QRLPCharStringBuff::CopyStringToBuffer(u"Name", buffer, sizeInChars);
//   vcl::String s = hbd::QRLPCharStringBuff::GetStringFormBuffer(hostText);
#pragma once

#include "base/Exceptions.h"
#include "base/Types.h"

namespace hbd {

/// Static toolkit, never instantiated.
class QRLPCharStringBuff {
 public:
  QRLPCharStringBuff() = delete;

  /// Raised when a text does not fit the caller's buffer.
  class EQRLTooSmallBuffer : public vcl::Exception {
   public:
    using Exception::Exception;
    vcl::String ClassName() const override { return u"EQRLTooSmallBuffer"; }
  };

  /// A zero-filled block for ACharSize characters and a terminating zero (2 * ACharSize + 2
  /// bytes); free it with FreeBuffer. Raises EArgumentOutOfRangeException for a negative size.
  static char16_t* MakeBuffer(vcl::Integer ACharSize);
  /// Frees a block of MakeBuffer and sets ABuffer to null; a null pointer is ignored.
  static void FreeBuffer(char16_t*& ABuffer);
  /// Copies the characters of AStringSrc (no terminating zero) into ABufferDest, which holds
  /// ABufferCharSize characters, and returns their number. Raises EQRLTooSmallBuffer
  /// "Buffer pro zápis řetězce je příliš malý. Velikost bufferu %d znaků. Pokus o zápis %d znaků"
  /// when the text is longer than the buffer (the buffer is then untouched), and
  /// EArgumentNilException when there is something to copy but no buffer.
  static vcl::Integer CopyStringToBuffer(vcl::StringView AStringSrc, char16_t* ABufferDest,
                                         vcl::Integer ABufferCharSize);
  /// The zero-terminated text at ABufferDest; a null pointer gives the empty string.
  static vcl::String GetStringFormBuffer(const char16_t* ABufferDest);
};

}  // namespace hbd
