// QRLBase64: Base64 encoding of bytes and streams and decoding of Base64 text.
//
// The alphabet is the standard one ("A"-"Z", "a"-"z", "0"-"9", "+", "/") with "=" as the pad; encoded
// text carries no line breaks. Decoding never fails: every character outside the alphabet (pads, line
// breaks, spaces, anything else) is skipped, and a trailing group of two or three characters gives one
// or two more bytes.
//
//   QRLBase64::EncodeBase64(vcl::TBytes{'a', 'b'});    // "YWI="
//   QRLBase64::DecodeBase64(u"YW Jj\r\n");              // 'a' 'b' 'c'
//
// No state; every operation may be called from any thread.
#pragma once

#include "base/Types.h"

namespace vcl {
class TStream;
}

namespace qrl {

class QRLBase64 {
 public:
  QRLBase64() = delete;

  /// Base64 text of the bytes: 4 x ((n + 2) div 3) characters, padded with "=".
  static vcl::String EncodeBase64(const vcl::TBytes& AData);
  /// Base64 text of the whole content of AStream, read from its start; the stream's position is
  /// restored afterwards. Raises EAssertionFailed when AStream is null; stream errors pass.
  static vcl::String EncodeBase64(vcl::TStream* AStream);
  /// The bytes AText encodes; characters outside the alphabet are skipped; never raises.
  static vcl::TBytes DecodeBase64(vcl::StringView AText);
};

}  // namespace qrl
