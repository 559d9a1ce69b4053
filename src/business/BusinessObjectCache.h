// The business-object cache: loaded business objects kept by class and identifier for an object
// space, over the platform's managed cache (no age limit, at most 10000 objects), loading a missing
// object from the object space.
//
//   TQvBusinessObjectCache cache;
//   cache.ConnectToObjectSpace(objectSpace);
//   cache.LoadBusinessObject(clsid, u"1000000001", false);   // loaded once, then served from the cache
//
// Used by one thread at a time.
#pragma once

#include "base/Object.h"
#include "business/BusinessObjects.h"
#include "business/ObjectSpaces.h"
#include "runtime/QvManagedCache.h"

namespace business {

class TQvBusinessObjectCache : public vcl::TObject {
  VCL_CLASS(TQvBusinessObjectCache, vcl::TObject)
 public:
  TQvBusinessObjectCache();

  /// Keeps AObjectSpace for loading missing objects.
  void ConnectToObjectSpace(const vcl::IPtr<IQvObjectSpace>& AObjectSpace) { FObjectSpace = AObjectSpace; }
  const vcl::IPtr<IQvObjectSpace>& ObjectSpace() const { return FObjectSpace; }

  /// The object of the class and identifier: from the cache while the cached object still has that
  /// identifier (one whose identifier changed is dropped), else loaded from the object space with
  /// ATest and kept when the object space gives one. Null when the object space gives none; its
  /// errors pass through and nothing is kept. Without a connected object space a missing object
  /// fails an assertion.
  vcl::IPtr<IQvBusinessObject> LoadBusinessObject(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ATest);
  /// Forgets every object.
  void ClearLoadedBusinessObjects() { FCache->Clear(); }
  /// Forgets every object, then takes ASource's objects (not its object space).
  void Assign(const TQvBusinessObjectCache& ASource);
  /// The number of objects kept.
  vcl::Integer Count() const { return FCache->GetCount(); }

 private:
  vcl::IPtr<qrl::IQvManagedCache<vcl::String, vcl::IPtr<IQvBusinessObject>>> FCache;
  vcl::IPtr<IQvObjectSpace> FObjectSpace;
};

}  // namespace business
