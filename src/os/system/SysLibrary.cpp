// The system's loader.
#include "os/system/SysLibrary.h"

#include <dlfcn.h>

namespace os::sys {

void* OpenLibrary(const char* name) noexcept {
  ::dlerror();
  return ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* LibrarySymbol(void* library, const char* name) noexcept {
  ::dlerror();
  return ::dlsym(library, name);
}

bool CloseLibrary(void* library) noexcept {
  ::dlerror();
  return ::dlclose(library) == 0;
}

void* NextSymbol(const char* name) noexcept { return ::dlsym(RTLD_NEXT, name); }

void* GlobalSymbol(const char* name) noexcept { return ::dlsym(RTLD_DEFAULT, name); }

std::string LoaderError() {
  const char* text = ::dlerror();
  return text != nullptr ? std::string(text) : std::string();
}

bool DescribeAddress(const void* address, AddressInfo& info) noexcept {
  Dl_info found{};
  info = AddressInfo();
  if (::dladdr(address, &found) == 0) return false;
  info.FileName = found.dli_fname;
  info.FileBase = found.dli_fbase;
  info.SymbolName = found.dli_sname;
  info.SymbolAddress = found.dli_saddr;
  return true;
}

}  // namespace os::sys
