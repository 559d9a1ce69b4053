// Dynamic libraries.
#include "os/Library.h"

#include <cerrno>
#include <string>

#include "base/ThreadLocal.h"
#include "base/Exceptions.h"
#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/system/SysLibrary.h"

namespace os {
namespace {

vcl::TThreadLocal<vcl::String> gLastError;  // per thread

void TakeError(const char16_t* AFallback) {
  const std::string text = sys::LoaderError();
  gLastError.Get() = !text.empty() ? vcl::Utf8ToString(text) : vcl::String(AFallback);
}

}  // namespace

Library::THandle Library::LoadLibrary(const vcl::String& AName) {
  if (vcl::String* error = gLastError.Find()) error->clear();
  if (AName.empty() || AName.find(u'\0') != vcl::String::npos) {
    gLastError.Get() = u"invalid library name";
    return nullptr;
  }
  // A path names a file the loader would open and wait on were it a pipe: anything but a regular
  // file (a link to one is followed) is refused first. A bare name is the loader's to search.
  if (AName.find(u'/') != vcl::String::npos) {
    try {
      FileSys::CheckRegularFile(AName);
    } catch (const vcl::EOSError& e) {
      if (e.ErrorCode == EINVAL) {
        gLastError.Get() = AName + u": not a regular file";
        return nullptr;
      }
    }
  }
  void* handle = sys::OpenLibrary(vcl::StringToSystemName(AName).c_str());
  if (handle == nullptr) TakeError(u"cannot load library");
  return handle;
}

void* Library::GetProcAddress(THandle ALibrary, const vcl::String& AName) {
  if (ALibrary == nullptr || AName.empty() || AName.find(u'\0') != vcl::String::npos) {
    gLastError.Get() = u"invalid library handle or symbol name";
    return nullptr;
  }
  void* address = sys::LibrarySymbol(ALibrary, vcl::StringToUtf8(AName).c_str());
  if (address == nullptr) TakeError(u"symbol not found");
  return address;
}

bool Library::FreeLibrary(THandle ALibrary) {
  if (ALibrary == nullptr) {
    gLastError.Get() = u"invalid library handle";
    return false;
  }
  if (sys::CloseLibrary(ALibrary)) return true;
  TakeError(u"cannot unload library");
  return false;
}

vcl::String Library::LastError() {
  const vcl::String* error = gLastError.Find();
  return error ? *error : vcl::String();
}

}  // namespace os
