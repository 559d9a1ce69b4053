// The system's loader.
#include "os/system/SysLibrary.h"

#include <dlfcn.h>

namespace os::sys {

void* OpenLibrary(const char* AName) noexcept {
  ::dlerror();
  // The dlerror call before it discards an older message, so LoaderError afterwards speaks of this
  // load only.
  return ::dlopen(AName, RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* ALibrary, const char* AName) noexcept {
  ::dlerror();
  return ::dlsym(ALibrary, AName);
}

bool CloseLibrary(void* ALibrary) noexcept {
  ::dlerror();
  return ::dlclose(ALibrary) == 0;
}

// RTLD_NEXT counts from the object that contains this very call, so where this function is linked
// decides the result.
void* NextSymbol(const char* AName) noexcept { return ::dlsym(RTLD_NEXT, AName); }

void* GlobalSymbol(const char* AName) noexcept { return ::dlsym(RTLD_DEFAULT, AName); }

std::string LoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : std::string();
}

bool DescribeAddress(const void* AAddress, AddressInfo& AInfo) noexcept {
  Dl_info found{};
  // Cleared before the lookup, so a failure leaves no facts of an earlier address.
  AInfo = AddressInfo();
  if (::dladdr(AAddress, &found) == 0) return false;
  AInfo.FileName = found.dli_fname;
  AInfo.FileBase = found.dli_fbase;
  AInfo.SymbolName = found.dli_sname;
  AInfo.SymbolAddress = found.dli_saddr;
  return true;
}

}  // namespace os::sys
