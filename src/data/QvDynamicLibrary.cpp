// The platform's loader of dynamic libraries.
#include "data/QvDynamicLibrary.h"

#include "base/Format.h"

namespace data {

TQvDynamicLibrary::TQvDynamicLibrary(const vcl::String& ALibrary) : fLibrary(ALibrary) {
  fHandle = os::Library::LoadLibrary(ALibrary);
  if (!fHandle)
    throw EQvDynamicLibrary(vcl::Format(u"Nepodařilo se otevřít sdílenou knihovnu \"%s\":\r\n%s",
                                        {ALibrary, os::Library::LastError()}));
}

TQvDynamicLibrary::~TQvDynamicLibrary() {
  if (fHandle) os::Library::FreeLibrary(fHandle);
}

void* TQvDynamicLibrary::GetProcedure(const vcl::String& AProcName) const {
  VCL_ASSERT(fHandle != nullptr);
  void* p = os::Library::GetProcAddress(fHandle, AProcName);
  if (!p)
    throw EQvDynamicLibrary(vcl::Format(u"Nepodařilo se nalézt proceduru \"%s\" v knihovně \"%s\":\r\n%s",
                                        {AProcName, fLibrary, os::Library::LastError()}));
  return p;
}

}  // namespace data
