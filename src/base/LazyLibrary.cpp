// Shared libraries loaded on first use.
#include "base/LazyLibrary.h"

#include <string>

#include "base/Utf.h"
#include "os/system/SysLibrary.h"

namespace vcl {

namespace {

String Utf8Text(const char* AText) { return AText != nullptr ? Utf8ToString(AText) : String(); }

// The loader's text of the last failure (kept per thread).
String LoaderText(const char16_t* AFallback) {
  const std::string text = os::sys::LoaderError();
  return !text.empty() ? Utf8ToString(text) : String(AFallback);
}

}  // namespace

void* LoadLazyLibrary(const char* AFileName) {
  if (AFileName == nullptr || *AFileName == '\0')
    throw ELibraryNotLoaded(u"Nepodařilo se otevřít sdílenou knihovnu \"\":\r\nchybí název knihovny");
  void* handle = os::sys::OpenLibrary(AFileName);
  if (handle == nullptr)
    throw ELibraryNotLoaded(u"Nepodařilo se otevřít sdílenou knihovnu \"" + Utf8Text(AFileName) + u"\":\r\n" +
                            LoaderText(u"knihovnu nelze načíst"));
  return handle;
}

void* LazyLibrarySymbol(void* ALibrary, const char* AFileName, const char* ASymbol) {
  void* address = nullptr;
  if (ALibrary != nullptr && ASymbol != nullptr) address = os::sys::LibrarySymbol(ALibrary, ASymbol);
  if (address == nullptr)
    throw ELibraryNotLoaded(u"Nepodařilo se nalézt proceduru \"" + Utf8Text(ASymbol) + u"\" v knihovně \"" +
                            Utf8Text(AFileName) + u"\":\r\n" + LoaderText(u"procedura chybí"));
  return address;
}

}  // namespace vcl
