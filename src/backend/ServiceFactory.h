// The application context's object creation: the host registers an add-in under this interface, and
// casting the context to it creates the object registered under a class identifier.
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"

namespace backend {

struct BackendServiceFactory : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{87AC64E0-87FF-4CA5-B81C-AD494942703D}");
  /// A new object of the class registered under ACLSID.
  virtual vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) = 0;

 protected:
  ~BackendServiceFactory() = default;
};

}  // namespace backend
