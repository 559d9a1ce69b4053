// The repository under the profiler's area wrappers and detail forms in tests: a service factory
// that hands out the shared storage of an in-memory store, and a fixture base that loads the
// descriptor units the persistence class descriptors need, once per test suite.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "backend/PersistDescriptor.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "core/Params.h"

namespace profilerw::test {

/// Hands out the shared storage (CLSID_SharedComStorage) over AStore; nothing else.
class TSharedFactoryDouble : public vcl::TInterfacedObject, public backend::BackendServiceFactory {
  VCL_CLASS(TSharedFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::BackendServiceFactory)
 public:
  explicit TSharedFactoryDouble(std::shared_ptr<backend::test::TMemoryStore> AStore) : fStore(std::move(AStore)) {}
  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    if (ACLSID != backend::CLSID_SharedComStorage) return nullptr;
    return vcl::IPtr<backend::IQvComStorage>(vcl::New<backend::test::TComStorageDouble>(fStore));
  }

 private:
  std::shared_ptr<backend::test::TMemoryStore> fStore;
};

/// A test suite whose tests write and read persistence class descriptors: the parameter, descriptor
/// and persistence descriptor units are loaded before its first test and unloaded after its last.
class DescriptorUnitsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    backend::InitializeBackendDescriptorUnit();
    backend::InitializeBackendPersistDescriptorUnit();
  }
  static void TearDownTestSuite() {
    backend::FinalizeBackendPersistDescriptorUnit();
    backend::FinalizeBackendDescriptorUnit();
  }
};

}  // namespace profilerw::test
