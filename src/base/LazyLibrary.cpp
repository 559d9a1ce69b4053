// Shared libraries loaded on first use.
#include "base/LazyLibrary.h"

#include <string>

#include "base/BaseTexts.h"
#include "base/Format.h"
#include "base/Utf.h"
#include "os/system/SysLibrary.h"

namespace vcl {

namespace {

// Wraps the system loader so that a caller gets either a non-null handle or address, or an
// ELibraryNotLoaded whose text joins the name asked for with the loader's reason, or with a fixed
// one when the loader has none.
String Utf8Text(const char* AText) { return AText != nullptr ? Utf8ToString(AText) : String(); }

// The loader's text of the last failure (kept per thread).
String LoaderText(const char16_t* AFallback) {
  const std::string text = os::sys::LoaderError();
  return !text.empty() ? Utf8ToString(text) : String(AFallback);
}

}  // namespace

void* LoadLazyLibrary(const char* AFileName) {
  // Rejected before the loader is asked, so the message carries a fixed reason.
  if (AFileName == nullptr || *AFileName == '\0')
    throw ELibraryNotLoaded(Format(SLibraryNotOpened, {String(), SLibraryNameMissing}));
  void* handle = os::sys::OpenLibrary(AFileName);
  if (handle == nullptr)
    throw ELibraryNotLoaded(Format(SLibraryNotOpened, {Utf8Text(AFileName), LoaderText(SLibraryCannotLoad)}));
  return handle;
}

void* LazyLibrarySymbol(void* ALibrary, const char* AFileName, const char* ASymbol) {
  void* address = nullptr;
  // A null library or symbol skips the lookup; address then stays null and raises as a missing
  // function does.
  if (ALibrary != nullptr && ASymbol != nullptr) address = os::sys::LibrarySymbol(ALibrary, ASymbol);
  if (address == nullptr)
    throw ELibraryNotLoaded(Format(SLibraryProcedureNotFound, {Utf8Text(ASymbol), Utf8Text(AFileName),
                                                               LoaderText(SLibraryProcedureMissing)}));
  return address;
}

}  // namespace vcl
