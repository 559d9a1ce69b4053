// The Unicode library's functions the platform uses (character properties, case mapping and
// folding, normalization, collation), reached through a table filled on first use: the libraries
// are loaded only when a text first needs them, never merely by loading the platform.
//
//   const UChar32 upper = vcl::Icu().u_toupper(c);                 // raises ELibraryNotLoaded
//   if (const vcl::TIcuFunctions* icu = vcl::IcuOrNull()) ...      // for code that may not raise
//
// The members carry the library's own function names (with its version suffix, as its headers
// spell them), so a call reads as the plain call would.
#pragma once

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

namespace vcl {

// The functions of the common library and of the internationalization library.
#define VCL_ICU_COMMON_FUNCTIONS(X) \
  X(u_charType)                     \
  X(u_errorName)                    \
  X(u_foldCase)                     \
  X(u_strCaseCompare)               \
  X(u_tolower)                      \
  X(u_toupper)                      \
  X(unorm2_getDecomposition)        \
  X(unorm2_getNFCInstance)          \
  X(unorm2_getNFDInstance)          \
  X(unorm2_normalize)
#define VCL_ICU_I18N_FUNCTIONS(X) \
  X(ucol_close)                   \
  X(ucol_open)                    \
  X(ucol_setStrength)             \
  X(ucol_strcoll)

struct TIcuFunctions {
#define VCL_ICU_MEMBER(name) decltype(&::name) name;
  VCL_ICU_COMMON_FUNCTIONS(VCL_ICU_MEMBER)
  VCL_ICU_I18N_FUNCTIONS(VCL_ICU_MEMBER)
#undef VCL_ICU_MEMBER
};

/// The table, both libraries loaded on the first call. Raises ELibraryNotLoaded (base/LazyLibrary.h)
/// when a library cannot be loaded or lacks a function; the next call tries again.
const TIcuFunctions& Icu();

/// The table, or nullptr when the libraries cannot be loaded.
const TIcuFunctions* IcuOrNull() noexcept;

/// The file names of the two libraries, as the build found them ("libicuuc.so.72", ...).
const char* IcuCommonLibraryName() noexcept;
const char* IcuI18nLibraryName() noexcept;

}  // namespace vcl
