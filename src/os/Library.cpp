// Dynamic libraries.
#include "os/Library.h"

#include <string>

#include "base/ThreadLocal.h"
#include "base/Utf.h"
#include "os/system/SysLibrary.h"

namespace os {
namespace {

vcl::TThreadLocal<vcl::String> gLastError;  // per thread

void TakeError(const char16_t* fallback) {
  const std::string text = sys::LoaderError();
  gLastError.Get() = !text.empty() ? vcl::Utf8ToString(text) : vcl::String(fallback);
}

}  // namespace

Library::THandle Library::LoadLibrary(const vcl::String& name) {
  if (vcl::String* error = gLastError.Find()) error->clear();
  if (name.empty() || name.find(u'\0') != vcl::String::npos) {
    gLastError.Get() = u"invalid library name";
    return nullptr;
  }
  void* handle = sys::OpenLibrary(vcl::StringToUtf8(name).c_str());
  if (handle == nullptr) TakeError(u"cannot load library");
  return handle;
}

void* Library::GetProcAddress(THandle library, const vcl::String& name) {
  if (library == nullptr || name.empty() || name.find(u'\0') != vcl::String::npos) {
    gLastError.Get() = u"invalid library handle or symbol name";
    return nullptr;
  }
  void* address = sys::LibrarySymbol(library, vcl::StringToUtf8(name).c_str());
  if (address == nullptr) TakeError(u"symbol not found");
  return address;
}

bool Library::FreeLibrary(THandle library) {
  if (library == nullptr) {
    gLastError.Get() = u"invalid library handle";
    return false;
  }
  if (sys::CloseLibrary(library)) return true;
  TakeError(u"cannot unload library");
  return false;
}

vcl::String Library::LastError() {
  const vcl::String* error = gLastError.Find();
  return error ? *error : vcl::String();
}

}  // namespace os
