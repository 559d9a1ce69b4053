// QRLAnsiString: operations on 8-bit strings.
#include "runtime/QRLAnsiString.h"

namespace qrl {

vcl::AnsiString QRLAnsiString::LowerCase(const vcl::AnsiString& S) {
  vcl::AnsiString r = S;
  for (char& c : r.bytes)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return r;
}

}  // namespace qrl
