// A repository in memory for the descriptor tests: an application context whose local storage is a
// store of the test's own, the persistent classes registered, and the stored bytes of a key.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "backend/Context.h"
#include "backend/ReposDoubles.h"
#include "dynsql/DynamicSQLDescriptors.h"
#include "dynsql/DynamicSQLProgPoints.h"
#include "runtime/QvApplicationContext.h"

namespace dynsql::test {

/// The bytes AWrite puts into an object stream.
inline std::vector<uint8_t> StreamBytes(const std::function<void(core::TQvWriter&)>& AWrite) {
  core::TQvVariantStream s;
  {
    core::TQvWriter w(s, 4096);
    AWrite(w);
  }
  const auto* p = static_cast<const uint8_t*>(s.Memory());
  return {p, p + s.Size()};
}

class TRepositoryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    backend::InitializeBackendDescriptorUnit();
    InitializeDynamicSQLDescriptorsUnit();
    InitializeDynamicSQLProgPointsUnit();
  }
  static void TearDownTestSuite() {
    FinalizeDynamicSQLProgPointsUnit();
    FinalizeDynamicSQLDescriptorsUnit();
    backend::FinalizeBackendDescriptorUnit();
  }
  TRepositoryTest() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        backend::LocalStorageSource::IID, FPool);
  }
  ~TRepositoryTest() override { vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose(); }
  backend::TQvCustomDescriptor::TAppContext Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }

  /// Stores "Data" of AKey as the object stream AWrite writes.
  void Seed(const vcl::String& AKey, const std::function<void(core::TQvWriter&)>& AWrite) {
    FStore->SeedStream(backend::TQvRootKey::ROOT, AKey, u"Data", AWrite);
  }
  /// The stored "Data" of AKey.
  std::vector<uint8_t> Stored(const vcl::String& AKey) {
    FStore->SetRoot(backend::TQvRootKey::ROOT);
    EXPECT_TRUE(FStore->Open(AKey, false));
    core::TQvVariantStream s;
    s.ReadFromVariant(FStore->Get(u"Data"));
    const auto* p = static_cast<const uint8_t*>(s.Memory());
    return {p, p + s.Size()};
  }

  std::shared_ptr<backend::test::TMemoryStore> FStore = std::make_shared<backend::test::TMemoryStore>();
  vcl::IPtr<backend::test::TStoragePoolDouble> FPool = vcl::New<backend::test::TStoragePoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

}  // namespace dynsql::test
