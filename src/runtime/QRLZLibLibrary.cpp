// The compression library's function table.
#include "runtime/QRLZLibLibrary.h"

#include "base/LazyLibrary.h"

// The build passes the library's file name (its soname) as it found it.
#ifndef MIRVANE_ZLIB_LIBRARY
#error "MIRVANE_ZLIB_LIBRARY (the file name of the compression library) is not defined"
#endif

namespace qrl {

const TZLibFunctions& ZLib() {
  static const TZLibFunctions functions =
      VCL_LOAD_LAZY_FUNCTIONS(TZLibFunctions, QRL_ZLIB_FUNCTIONS, MIRVANE_ZLIB_LIBRARY);
  return functions;
}

const char* ZLibLibraryName() noexcept { return MIRVANE_ZLIB_LIBRARY; }

}  // namespace qrl
