// Loading of the crypto library's certificate functions (see CryptoLibrary.h).
#include "driver/CryptoLibrary.h"

#include "base/LazyLibrary.h"

// The build passes the crypto library's file name (its soname) as it found it.
#ifndef MIRVANE_CRYPTO_LIBRARY
#error "MIRVANE_CRYPTO_LIBRARY (the file name of the crypto library) is not defined"
#endif

namespace hbd {

const TCryptoFunctions& Crypto() {
  static const TCryptoFunctions functions =
      VCL_LOAD_LAZY_FUNCTIONS(TCryptoFunctions, HBD_CRYPTO_FUNCTIONS, MIRVANE_CRYPTO_LIBRARY);
  return functions;
}

}  // namespace hbd
