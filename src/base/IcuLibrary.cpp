// The Unicode library's function table.
#include "base/IcuLibrary.h"

#include "base/LazyLibrary.h"

// The build passes the libraries' file names (their sonames) as it found them.
#ifndef MIRVANE_ICU_UC_LIBRARY
#error "MIRVANE_ICU_UC_LIBRARY (the file name of the Unicode common library) is not defined"
#endif
#ifndef MIRVANE_ICU_I18N_LIBRARY
#error "MIRVANE_ICU_I18N_LIBRARY (the file name of the Unicode internationalization library) is not defined"
#endif

// The headers rename every function to its versioned symbol (u_toupper -> u_toupper_72); the name
// is expanded before it is turned into text, so the symbol looked up is the one the headers declare.
#define VCL_ICU_TEXT(name) #name
#define VCL_ICU_SYMBOL(name) VCL_ICU_TEXT(name)

namespace vcl {

namespace {

TIcuFunctions LoadIcu() {
  TIcuFunctions f{};
  void* common = LoadLazyLibrary(MIRVANE_ICU_UC_LIBRARY);
#define VCL_ICU_RESOLVE(name) \
  f.name = LazyLibrarySymbol<decltype(f.name)>(common, MIRVANE_ICU_UC_LIBRARY, VCL_ICU_SYMBOL(name));
  VCL_ICU_COMMON_FUNCTIONS(VCL_ICU_RESOLVE)
#undef VCL_ICU_RESOLVE
  void* i18n = LoadLazyLibrary(MIRVANE_ICU_I18N_LIBRARY);
#define VCL_ICU_RESOLVE(name) \
  f.name = LazyLibrarySymbol<decltype(f.name)>(i18n, MIRVANE_ICU_I18N_LIBRARY, VCL_ICU_SYMBOL(name));
  VCL_ICU_I18N_FUNCTIONS(VCL_ICU_RESOLVE)
#undef VCL_ICU_RESOLVE
  return f;
}

}  // namespace

const TIcuFunctions& Icu() {
  static const TIcuFunctions functions = LoadIcu();
  return functions;
}

const TIcuFunctions* IcuOrNull() noexcept {
  try {
    return &Icu();
  } catch (...) {
    return nullptr;
  }
}

const char* IcuCommonLibraryName() noexcept { return MIRVANE_ICU_UC_LIBRARY; }
const char* IcuI18nLibraryName() noexcept { return MIRVANE_ICU_I18N_LIBRARY; }

}  // namespace vcl
