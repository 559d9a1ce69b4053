// The platform's loader of dynamic libraries.
#include "data/QvDynamicLibrary.h"

#include "base/BaseTexts.h"
#include "base/Format.h"

namespace data {

// Keeps one library load per object: the constructor opens it or throws, GetProcedure looks
// exports up in it and throws for a missing one, and the destructor frees it, so addresses must
// not outlive the object.
TQvDynamicLibrary::TQvDynamicLibrary(const vcl::String& ALibrary) : FLibrary(ALibrary) {
  FHandle = os::Library::LoadLibrary(ALibrary);
  if (!FHandle)
    throw EQvDynamicLibrary(vcl::Format(vcl::SLibraryNotOpened, {ALibrary, os::Library::LastError()}));
}

TQvDynamicLibrary::~TQvDynamicLibrary() {
  if (FHandle) os::Library::FreeLibrary(FHandle);
}

void* TQvDynamicLibrary::GetProcedure(const vcl::String& AProcName) const {
  VCL_ASSERT(FHandle != nullptr);
  void* p = os::Library::GetProcAddress(FHandle, AProcName);
  if (!p)
    throw EQvDynamicLibrary(
        vcl::Format(vcl::SLibraryProcedureNotFound, {AProcName, FLibrary, os::Library::LastError()}));
  return p;
}

}  // namespace data
