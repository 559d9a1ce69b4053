// The business-object cache.
#include "business/BusinessObjectCache.h"

#include "base/Exceptions.h"
#include "runtime/QRLGuid.h"

namespace business {

using TCache = qrl::TQvManagedCache<vcl::String, vcl::IPtr<IQvBusinessObject>>;

TQvBusinessObjectCache::TQvBusinessObjectCache()
    : FCache(vcl::New<TCache>(0, 10000)) {}

vcl::IPtr<IQvBusinessObject> TQvBusinessObjectCache::LoadBusinessObject(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                                                                         bool ATest) {
  // The class is part of the key, so equal identifiers of two classes do not share an entry.
  const vcl::String key = qrl::QRLGuid::Pack(ACLSID) + AOID;
  vcl::IPtr<IQvBusinessObject> object;
  if (FCache->Find(key, object)) {
    // The cached object is shared and its identifier can change after it was stored, so a match by
    // key alone could return the wrong object.
    if (object->GetOID() == AOID) return object;
    FCache->Remove(key);
    object = nullptr;
  }
  VCL_ASSERT(FObjectSpace != nullptr);
  object = FObjectSpace->Load(ACLSID, AOID, ATest, sbocEnable);
  // A null result is not stored, so the next request asks the object space again.
  if (object) FCache->Add(key, object);
  return object;
}

void TQvBusinessObjectCache::Assign(const TQvBusinessObjectCache& ASource) {
  // Without this test, assigning a cache to itself would clear the objects before copying them.
  if (&ASource == this) return;
  FCache->Clear();
  FCache->Assign(ASource.FCache);
}

}  // namespace business
