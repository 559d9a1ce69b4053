// The host's services for making and binding monikers: the moniker factory, a service of the
// application context, and the assignment interface of a moniker (bind it to an object, give it an
// identifier, take another moniker over).
//
//   if (auto factory = business::MonikerFactoryOf(space->GetAppContext()))
//     moniker = factory->NewMonikerByOID(clsid, oid, false);
#pragma once

#include "base/Interface.h"
#include "business/BusinessObjects.h"
#include "runtime/QvApplicationContext.h"

namespace business {

/// On monikers: binds to an object, takes over an identifier or another moniker.
struct IQvMonikerAssignment : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5B0190E0-BCCA-11D1-950D-0000E8D78F59}");
  /// Attaches the moniker to an existing object.
  virtual void Bind(const vcl::IPtr<IQvBusinessObject>& AObject, bool AOwned) = 0;
  virtual void SetOID(const vcl::String& AOID) = 0;
  virtual void AssignMoniker(const vcl::IPtr<IQvBusinessMoniker>& ASource) = 0;

 protected:
  ~IQvMonikerAssignment() = default;
};
/// The same interface under the name the datasets use for binding.
using IQvBindableMoniker = IQvMonikerAssignment;

/// The host's maker of monikers, a service of the application context.
struct IQvMonikerFactory : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6E6056A9-E6FB-41FE-AE95-0E92A895FB3C}");
  /// A new moniker of the object AOID of class ACLSID; the package passes 0, 3 and 0 for the host's
  /// options (a moniker of a stored object), the object datasets 0, 1, an empty AOID and 0 (a new
  /// moniker bound to no object, to be bound to a new object).
  virtual vcl::IPtr<IQvBusinessMoniker> NewMoniker(vcl::Integer AOption1, vcl::Integer AOption2, const vcl::TGUID& ACLSID,
                                                   const vcl::String& AOID, vcl::Integer AOption3) = 0;
  /// A moniker of the object AOID of class ACLSID, loaded only with ALoad.
  virtual vcl::IPtr<IQvBusinessMoniker> NewMonikerByOID(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                                                        bool ALoad) = 0;

 protected:
  ~IQvMonikerFactory() = default;
};

/// The moniker factory registered with AContext; null when there is none (or no context).
inline vcl::IPtr<IQvMonikerFactory> MonikerFactoryOf(const vcl::IPtr<qrl::IQvApplicationContext>& AContext) {
  vcl::IPtr<vcl::IInterface> extension;
  vcl::IPtr<IQvMonikerFactory> factory;
  if (AContext && AContext->TryGetExtension(IQvMonikerFactory::IID, extension))
    vcl::Supports<IQvMonikerFactory>(extension, factory);
  return factory;
}

}  // namespace business
