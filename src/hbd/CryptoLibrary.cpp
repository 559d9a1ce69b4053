// Loading of the crypto library's certificate functions (see CryptoLibrary.h).
#include "hbd/CryptoLibrary.h"

#include "vcl/LazyLibrary.h"

// The build passes the crypto library's file name (its soname) as it found it.
#ifndef MIRVANE_CRYPTO_LIBRARY
#error "MIRVANE_CRYPTO_LIBRARY (the file name of the crypto library) is not defined"
#endif

namespace hbd {

namespace {

TCryptoFunctions LoadCrypto() {
  TCryptoFunctions f{};
  void* library = vcl::LoadLazyLibrary(MIRVANE_CRYPTO_LIBRARY);
#define HBD_CRYPTO_RESOLVE(name) \
  f.name = vcl::LazyLibrarySymbol<decltype(f.name)>(library, MIRVANE_CRYPTO_LIBRARY, #name);
  HBD_CRYPTO_FUNCTIONS(HBD_CRYPTO_RESOLVE)
#undef HBD_CRYPTO_RESOLVE
  return f;
}

}  // namespace

const TCryptoFunctions& Crypto() {
  static const TCryptoFunctions functions = LoadCrypto();
  return functions;
}

}  // namespace hbd
