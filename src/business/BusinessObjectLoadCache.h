// The reference-counted load cache of business objects: the business-object cache handed out as
// IQvBusinessObjectLoadCache, given its object space through IQvObjectSpaceInjection.
//
//   vcl::IPtr<IQvBusinessObjectLoadCache> cache = TQvBusinessObjectLoadCache::New();
//   cache.As<IQvObjectSpaceInjection>()->SetObjectSpace(objectSpace);
//   cache->LoadBusinessObject(clsid, oid, false);   // loaded once, then served from the cache
//
// Used by one thread at a time.
#pragma once

#include "base/Interface.h"
#include "business/BusinessObjectCache.h"
#include "business/BusinessObjects.h"
#include "business/ObjectSpaces.h"

namespace business {

/// The load cache's own services for the data sets that copy caches between each other. It has an
/// identifier of its own; holders keep the IQvBusinessObjectLoadCache they were given.
struct IQvBusinessObjectLoadCacheInternalServices : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5B0E8C21-7D3A-4F6E-9A12-C4E7B1D9F305}");
  /// Copies ASource's loaded objects into the inner cache (not its object space); null does nothing.
  virtual void AssignBusinessObjectLoadCache(const TQvBusinessObjectCache* ASource) = 0;
  /// The inner cache itself, owned by the load cache.
  virtual TQvBusinessObjectCache* GetBusinessObjectCache() = 0;

 protected:
  ~IQvBusinessObjectLoadCacheInternalServices() = default;
};

class TQvBusinessObjectLoadCache : public vcl::TInterfacedObject,
                                   public IQvObtainObjectSpace,
                                   public IQvObjectSpaceInjection,
                                   public IQvBusinessObjectLoadCacheInternalServices,
                                   public IQvBusinessObjectLoadCache {
  VCL_CLASS(TQvBusinessObjectLoadCache, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvObtainObjectSpace, IQvObjectSpaceInjection,
                 IQvBusinessObjectLoadCacheInternalServices, IQvBusinessObjectLoadCache)
 public:
  /// A new empty cache without an object space; the caller's reference owns it.
  static vcl::IPtr<IQvBusinessObjectLoadCache> New();

  /// The object space the cache loads from; null until one is given.
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return FBusinessObjectCache.ObjectSpace(); }
  /// Loads missing objects from AValue from now on; the objects already held stay.
  void SetObjectSpace(const vcl::IPtr<IQvObjectSpace>& AValue) override {
    FBusinessObjectCache.ConnectToObjectSpace(AValue);
  }
  /// The held object of the class and identifier, else the one the object space loads (with
  /// ATest), kept when there is one; null when the object space has none. Without an object space
  /// a missing object fails an assertion.
  vcl::IPtr<IQvBusinessObject> LoadBusinessObject(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                                                  bool ATest) override {
    return FBusinessObjectCache.LoadBusinessObject(ACLSID, AOID, ATest);
  }
  void AssignBusinessObjectLoadCache(const TQvBusinessObjectCache* ASource) override {
    if (ASource) FBusinessObjectCache.Assign(*ASource);
  }
  TQvBusinessObjectCache* GetBusinessObjectCache() override { return &FBusinessObjectCache; }
  /// Forgets every object held.
  void ClearLoadedBusinessObjects() override { FBusinessObjectCache.ClearLoadedBusinessObjects(); }

 private:
  TQvBusinessObjectCache FBusinessObjectCache;
};

}  // namespace business
