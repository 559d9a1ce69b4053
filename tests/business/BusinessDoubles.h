// Test doubles of the business layer's surroundings, shared by the business tests: the host's object
// creation with a repository in memory, registered in the process-wide application context.
//
//   business::test::THostDouble host;                       // a fresh global context with both
//   host.Factory->Objects[clsid] = [] { return vcl::IPtr<vcl::IInterface>(...); };
//   backend::TQvRepository repos(qrl::GetGlobalAppContext(), true);   // over host.Store
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "backend/iComStorage.h"
#include "qrl/QvApplicationContext.h"
#include "vcl/Interface.h"

namespace business::test {

/// The host's object creation: the storages of the repository over one memory store, and any other
/// class through the makers of Objects. A class without a maker gives null. Asked lists every request.
class TObjectFactoryDouble : public vcl::TInterfacedObject, public backend::BackendServiceFactory {
  VCL_CLASS(TObjectFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::BackendServiceFactory)
 public:
  explicit TObjectFactoryDouble(std::shared_ptr<backend::test::TMemoryStore> AStore) : Store(std::move(AStore)) {}

  std::shared_ptr<backend::test::TMemoryStore> Store;
  std::map<vcl::TGUID, std::function<vcl::IPtr<vcl::IInterface>()>> Objects;
  std::vector<vcl::TGUID> Asked;

  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    Asked.push_back(ACLSID);
    if (ACLSID == backend::CLSID_LocalComStorage || ACLSID == backend::CLSID_SharedComStorage)
      return vcl::IPtr<backend::IQvComStorage>(vcl::New<backend::test::TComStorageDouble>(Store));
    const auto it = Objects.find(ACLSID);
    return it == Objects.end() ? nullptr : it->second();
  }

  /// How many times a storage of the repository was asked for.
  size_t StorageRequests() const {
    size_t n = 0;
    for (const vcl::TGUID& g : Asked) n += g == backend::CLSID_LocalComStorage || g == backend::CLSID_SharedComStorage;
    return n;
  }
};

/// The local storages' source without a pool: every repository asks the object creation anew.
class TNoPoolSourceDouble : public vcl::TInterfacedObject, public backend::LocalStorageSource {
  VCL_CLASS(TNoPoolSourceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::LocalStorageSource)
 public:
  vcl::IPtr<backend::LocalStoragePool> GetLocalStoragePool() override { return nullptr; }
};

/// A fresh process-wide application context for one test, with the object creation above
/// registered; the context is disposed of again at the end.
class THostDouble {
 public:
  THostDouble() {
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        backend::BackendServiceFactory::IID, Factory);
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        backend::LocalStorageSource::IID, vcl::New<TNoPoolSourceDouble>());
  }
  ~THostDouble() { qrl::FinalizeAppContextUnit(); }
  THostDouble(const THostDouble&) = delete;
  THostDouble& operator=(const THostDouble&) = delete;

  std::shared_ptr<backend::test::TMemoryStore> Store = std::make_shared<backend::test::TMemoryStore>();
  vcl::IPtr<TObjectFactoryDouble> Factory = vcl::New<TObjectFactoryDouble>(Store);
};

}  // namespace business::test
