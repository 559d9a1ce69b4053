// The data-protection class descriptor: stored under its class's packed identifier, read back, and
// deleted again.
#include <gtest/gtest.h>

#include "backend/Descriptor.h"
#include "backend/PersistDescriptor.h"
#include "business/BusinessDoubles.h"
#include "business/DataProtectionClassDescriptors.h"
#include "core/Params.h"
#include "core/Persistent.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;

// The %s takes the packed class identifier; the repository check below builds the same path by
// hand.
const vcl::String kKey = u"\\CLASSES_ROOT\\DataProtection\\%s";
constexpr vcl::TGUID kClass = vcl::GuidOf("{5A5A5A5A-1111-2222-3333-444444444444}");

TEST(DataProtectionClassDescriptor, IsStoredUnderThePackedClassAndReadBack) {
  // The units are finalized at the end in the reverse of this order, the descriptor's own unit
  // first.
  core::InitializeParamsUnit();
  backend::InitializeBackendDescriptorUnit();
  backend::InitializeBackendPersistDescriptorUnit();
  InitializeDataProtectionClassDescriptorsUnit();
  test::THostDouble host;
  {
    // Each phase has its own scope and its own descriptor, so the name read back later comes from
    // the store and not from this object's memory.
    TQvDataProtectionClassDescriptor w(qrl::GetGlobalAppContext());
    ASSERT_TRUE(w.Open(kClass, backend::TQvTypeOpen::toWriteOnly, kKey));
    w.BeginUpdate();
    w.SetName(u"Zaměstnanci");
    w.EndUpdate();
  }
  {
    // The key is looked up through a plain repository, which proves its place independently of the
    // descriptor's own path building.
    backend::TQvRepository repos(qrl::GetGlobalAppContext(), true);
    repos.SetRootKey(backend::TQvRootKey::ROOT);
    EXPECT_TRUE(repos.KeyExists(u"\\CLASSES_ROOT\\DataProtection\\" + qrl::QRLGuid::Pack(kClass)));
  }
  {
    TQvDataProtectionClassDescriptor r(qrl::GetGlobalAppContext());
    ASSERT_TRUE(r.Open(kClass, backend::TQvTypeOpen::toReadOnly, kKey));
    EXPECT_EQ(r.Name(), u"Zaměstnanci");
    EXPECT_TRUE(r.Delete(kClass, kKey));
  }
  TQvDataProtectionClassDescriptor gone(qrl::GetGlobalAppContext());
  // A read-only open of a missing key returns false, which here confirms the deletion.
  EXPECT_FALSE(gone.Open(kClass, backend::TQvTypeOpen::toReadOnly, kKey));
  // The class must be found by its ID while the unit is still initialized, so this check comes
  // before the finalizers.
  EXPECT_EQ(core::GetPersistentClass(kDataProtectionClassDescriptorID), TQvDataProtectionClassDescriptor::StaticClass());
  FinalizeDataProtectionClassDescriptorsUnit();
  backend::FinalizeBackendPersistDescriptorUnit();
  backend::FinalizeBackendDescriptorUnit();
}

}  // namespace
