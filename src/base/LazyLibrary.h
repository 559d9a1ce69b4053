// Shared libraries the platform calls only on some of its paths (the Unicode library, the digest
// library), loaded on their first use instead of with the program or module, and then kept loaded
// to the end of the process: objects of theirs (collators, digest contexts) may still be released
// from static destruction, after the module's own unload has run.
//
//   void* lib = vcl::LoadLazyLibrary("libcrypto.so.3");          // raises ELibraryNotLoaded
//   auto* f = vcl::LazyLibrarySymbol<int (*)()>(lib, "libcrypto.so.3", "OPENSSL_version_major");
//
// A table of a library's functions is usually filled once under a function-local static, so that a
// failed load raises to every caller and is tried again on the next call.
#pragma once

#include "base/Exceptions.h"

namespace vcl {

/// A shared library that cannot be loaded, or lacks a function the platform needs from it.
VCL_DECLARE_EXCEPTION(ELibraryNotLoaded, Exception);

/// Loads the library `AFileName` (a bare file name, searched the system's usual way) with its symbols
/// resolved at once and kept local to it; loading it again only counts. Raises ELibraryNotLoaded
/// "Nepodařilo se otevřít sdílenou knihovnu "<name>":\r\n<system text>". The load is never released.
void* LoadLazyLibrary(const char* AFileName);

/// The address of the function `ASymbol` in the loaded `ALibrary` (named `AFileName` for the
/// message). Raises ELibraryNotLoaded "Nepodařilo se nalézt proceduru "<symbol>" v knihovně
/// "<name>":\r\n<system text>" when it is missing.
void* LazyLibrarySymbol(void* ALibrary, const char* AFileName, const char* ASymbol);

template <class TFunction>
TFunction LazyLibrarySymbol(void* ALibrary, const char* AFileName, const char* ASymbol) {
  return reinterpret_cast<TFunction>(LazyLibrarySymbol(ALibrary, AFileName, ASymbol));
}

}  // namespace vcl

/// A table of type `TTable` with one function pointer member per name of the list macro `LIST`
/// (`LIST(X)` expands `X(name)` for each), filled from the library `AFileName` (any expression of
/// the enclosing function):
///
///   static const TZLibFunctions functions = VCL_LOAD_LAZY_FUNCTIONS(TZLibFunctions, ZLIB_FUNCTIONS, "libz.so.1");
#define VCL_LOAD_LAZY_FUNCTIONS(TTable, LIST, AFileName)       \
  ([&] {                                                       \
    TTable table{};                                            \
    const char* const file = (AFileName);                      \
    void* const library = ::vcl::LoadLazyLibrary(file);        \
    LIST(VCL_LAZY_FUNCTION_MEMBER_)                            \
    return table;                                              \
  }())
#define VCL_LAZY_FUNCTION_MEMBER_(name) \
  table.name = ::vcl::LazyLibrarySymbol<decltype(table.name)>(library, file, #name);

namespace vcl {

}  // namespace vcl
