// Dynamic libraries.
#include "os/Library.h"

#include <dlfcn.h>

#include "vcl/Utf.h"

namespace os {
namespace {

thread_local vcl::String tLastError;

void TakeError(const char16_t* fallback) {
  const char* text = ::dlerror();
  tLastError = text != nullptr ? vcl::Utf8ToString(text) : vcl::String(fallback);
}

}  // namespace

Library::THandle Library::LoadLibrary(const vcl::String& name) {
  tLastError.clear();
  if (name.empty() || name.find(u'\0') != vcl::String::npos) {
    tLastError = u"invalid library name";
    return nullptr;
  }
  ::dlerror();
  void* handle = ::dlopen(vcl::StringToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) TakeError(u"cannot load library");
  return handle;
}

void* Library::GetProcAddress(THandle library, const vcl::String& name) {
  if (library == nullptr || name.empty() || name.find(u'\0') != vcl::String::npos) {
    tLastError = u"invalid library handle or symbol name";
    return nullptr;
  }
  ::dlerror();
  void* address = ::dlsym(library, vcl::StringToUtf8(name).c_str());
  if (address == nullptr) TakeError(u"symbol not found");
  return address;
}

bool Library::FreeLibrary(THandle library) {
  if (library == nullptr) {
    tLastError = u"invalid library handle";
    return false;
  }
  ::dlerror();
  if (::dlclose(library) == 0) return true;
  TakeError(u"cannot unload library");
  return false;
}

vcl::String Library::LastError() { return tLastError; }

}  // namespace os
