// The compression library's function table.
#include "qrl/QRLZLibLibrary.h"

#include "vcl/LazyLibrary.h"

// The build passes the library's file name (its soname) as it found it.
#ifndef MIRVANE_ZLIB_LIBRARY
#error "MIRVANE_ZLIB_LIBRARY (the file name of the compression library) is not defined"
#endif

namespace qrl {

namespace {

TZLibFunctions LoadZLib() {
  TZLibFunctions f{};
  void* library = vcl::LoadLazyLibrary(MIRVANE_ZLIB_LIBRARY);
#define QRL_ZLIB_RESOLVE(name) \
  f.name = vcl::LazyLibrarySymbol<decltype(f.name)>(library, MIRVANE_ZLIB_LIBRARY, #name);
  QRL_ZLIB_FUNCTIONS(QRL_ZLIB_RESOLVE)
#undef QRL_ZLIB_RESOLVE
  return f;
}

}  // namespace

const TZLibFunctions& ZLib() {
  static const TZLibFunctions functions = LoadZLib();
  return functions;
}

const char* ZLibLibraryName() noexcept { return MIRVANE_ZLIB_LIBRARY; }

}  // namespace qrl
