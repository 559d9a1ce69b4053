// The link-manager registry: read once from the repository, looked up by class pair, the manager made
// by the host.
#include "business/BOLinks.h"

#include <gtest/gtest.h>

#include "backend/Repository.h"
#include "business/BusinessDoubles.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace {

using business::CQvBOLinkManager;
using business::IQvBOLinkManager;

// Has no behaviour of its own: the tests only compare its address or check that a manager came
// back, so listing IQvBOLinkManager among its interfaces is enough.
class TLinkManagerDouble : public vcl::TInterfacedObject, public IQvBOLinkManager {
  VCL_CLASS(TLinkManagerDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvBOLinkManager)
};

const vcl::TGUID kInvoice = vcl::GuidOf("{11111111-0000-0000-0000-000000000001}");
const vcl::TGUID kPayment = vcl::GuidOf("{11111111-0000-0000-0000-000000000002}");
const vcl::TGUID kOrder = vcl::GuidOf("{11111111-0000-0000-0000-000000000003}");
const vcl::TGUID kManagerA = vcl::GuidOf("{22222222-0000-0000-0000-00000000000A}");
const vcl::TGUID kManagerB = vcl::GuidOf("{22222222-0000-0000-0000-00000000000B}");

// The registry is reached through static functions and outlives a single test, so it is dropped
// both before and after each one; otherwise pairs read in one test would answer lookups in the
// next.
class LinkManagers : public ::testing::Test {
 protected:
  business::test::THostDouble FHost;

  LinkManagers() { CQvBOLinkManager::FreeCache(); }
  // Runs before FHost is destroyed, so the registry is dropped while the host still exists.
  ~LinkManagers() override { CQvBOLinkManager::FreeCache(); }

  // Writes one manager as a subkey named by its packed GUID. Registering the same manager again
  // overwrites its pair instead of adding a second one. A failed ASSERT_TRUE leaves only this
  // helper; the calling test goes on.
  void Register(const vcl::TGUID& AManager, const vcl::TGUID& ASource, const vcl::TGUID& ATarget) {
    backend::TQvRepository repos(qrl::GetGlobalAppContext(), true);
    repos.SetRootKey(backend::TQvRootKey::CLASSES_ROOT);
    ASSERT_TRUE(repos.OpenKey(u"\\BOLinkManagers\\" + qrl::QRLGuid::Pack(AManager), true));
    repos.WriteString(u"SourceCLSID", qrl::QRLGuid::Pack(ASource));
    repos.WriteString(u"TargetCLSID", qrl::QRLGuid::Pack(ATarget));
  }
};

TEST_F(LinkManagers, TheHostMakesTheManagerOfThePairAndTheRegistryIsReadOnce) {
  Register(kManagerA, kInvoice, kPayment);
  Register(kManagerB, kPayment, kOrder);
  auto made = vcl::New<TLinkManagerDouble>();
  // Hands out the one object held by `made`, so the lookup can be checked by address.
  FHost.Factory->Objects[kManagerB] = [&] { return vcl::IPtr<vcl::IInterface>(static_cast<IQvBOLinkManager*>(made.get())); };
  FHost.Factory->Objects[kManagerA] = [] { return vcl::IPtr<vcl::IInterface>(static_cast<IQvBOLinkManager*>(vcl::New<TLinkManagerDouble>().get())); };
  // Both counters are compared as differences, and they are sampled after Register so that its own
  // repository use is left out.
  const vcl::Integer reads = CQvBOLinkManager::ReadCount();
  const size_t storages = FHost.Factory->StorageRequests();

  vcl::IPtr<IQvBOLinkManager> manager = CQvBOLinkManager::New(kPayment, kOrder);
  EXPECT_EQ(manager.get(), static_cast<IQvBOLinkManager*>(made.get()));
  EXPECT_EQ(FHost.Factory->Asked.back(), kManagerB);
  EXPECT_NE(CQvBOLinkManager::New(kInvoice, kPayment), nullptr);
  EXPECT_EQ(FHost.Factory->Asked.back(), kManagerA);
  // Two lookups of different pairs cost one read: the second was answered from what the first had
  // loaded.
  EXPECT_EQ(CQvBOLinkManager::ReadCount(), reads + 1);
  EXPECT_EQ(FHost.Factory->StorageRequests(), storages + 1);

  // The direction counts: (target, source) is another pair.
  try {
    CQvBOLinkManager::New(kOrder, kPayment);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 19402);
    EXPECT_EQ(e.Message(), u"Nepodařilo se nalézt manažeru vazeb pro zdrojové CLSID " + qrl::QRLGuid::Pack(kOrder) +
                               u" a cílové CLSID " + qrl::QRLGuid::Pack(kPayment) + u".");
  }

  // A manager registered later is seen only after the registry is dropped.
  Register(kManagerA, kOrder, kPayment);
  // kManagerA's subkey now holds order to payment, but the loaded registry still has invoice to
  // payment for it.
  EXPECT_THROW(CQvBOLinkManager::New(kOrder, kPayment), core::QvError);
  CQvBOLinkManager::FreeCache();
  EXPECT_NE(CQvBOLinkManager::New(kOrder, kPayment), nullptr);
  // One read before FreeCache and one after it; the two failed lookups added none.
  EXPECT_EQ(CQvBOLinkManager::ReadCount(), reads + 2);
}

TEST_F(LinkManagers, WithoutTheKeyEveryPairIsUnknown) {
  EXPECT_THROW(CQvBOLinkManager::New(kInvoice, kPayment), core::QvError);
}

TEST_F(LinkManagers, ASubKeyThatCannotBeOpenedIsAProgrammingError) {
  Register(kManagerA, kInvoice, kPayment);
  // Refused only after Register, which has to open the same path itself.
  FHost.Store->Refused.insert(u"\\BOLinkManagers\\" + qrl::QRLGuid::Pack(kManagerA));
  EXPECT_THROW(CQvBOLinkManager::New(kInvoice, kPayment), vcl::EAssertionFailed);
  // Nothing half-read is kept: the next lookup reads the repository again.
  FHost.Store->Refused.clear();
  FHost.Factory->Objects[kManagerA] = [] {
    return vcl::IPtr<vcl::IInterface>(static_cast<IQvBOLinkManager*>(vcl::New<TLinkManagerDouble>().get()));
  };
  // Would fail if the aborted read had left an empty registry marked as loaded.
  EXPECT_NE(CQvBOLinkManager::New(kInvoice, kPayment), nullptr);
}

TEST_F(LinkManagers, AnObjectThatIsNoLinkManagerIsACastError) {
  Register(kManagerA, kInvoice, kPayment);
  // The pair is found and the object made, but it doesn't list IQvBOLinkManager, so the error is
  // the cast's and not the unknown pair's QvError.
  FHost.Factory->Objects[kManagerA] = [] {
    return vcl::IPtr<vcl::IInterface>(static_cast<vcl::IInterface*>(vcl::New<vcl::TInterfacedObject>().get()));
  };
  EXPECT_THROW(CQvBOLinkManager::New(kInvoice, kPayment), vcl::EIntfCastError);
}

}  // namespace
