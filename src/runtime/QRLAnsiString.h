// QRLAnsiString: operations on 8-bit strings.
#pragma once

#include "base/AnsiString.h"

namespace qrl {

class QRLAnsiString {
 public:
  QRLAnsiString() = delete;

  /// The bytes "A"-"Z" mapped to "a"-"z", all others unchanged (no code page rules); the result
  /// keeps the code page of S.
  static vcl::AnsiString LowerCase(const vcl::AnsiString& S);
};

}  // namespace qrl
