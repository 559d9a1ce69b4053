// Package data items and package data collections: a moniker package (MonikerPackages.h) shown as
// the rows of a data collection. A package data item holds nothing but a cookie; its key, group
// key, additional keys, OID and moniker all come from the package, so sorting, grouping, searching
// and showing IDs never load a business object. The collection's DataPointer is the package. A page
// of rows is loaded at once: instead of letting every row load its business object, the collection
// loads the entity values of the whole page in one backend run and hands them to the rows' monikers.
//
//   auto col = vcl::New<TQvPackageDataCollection>(dataset);
//   col->SetDataPointer(&package);
//   package.FillCollection(col.get());           // one row per cookie
//   col->Prefetch(0, PrefetchNext);              // one backend run for rows 0..59
//
// Not thread-safe: items and collection live on the thread of their data set.
#pragma once

#include <cstdint>
#include <vector>

#include "backend/DbTypes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "business/DataCollections.h"
#include "business/DataItems.h"
#include "business/MonikerPackages.h"
#include "business/ObjectSpaces.h"

namespace business {

/// The backend run behind a prefetch: the entity values of the objects AIds of class ACLSID with
/// the fields AFields, in the order of AIds, loaded together (one run for the whole page). An object
/// that is not stored (deleted meanwhile, or new and not saved yet) answers none.
struct IQvEntityPageLoader : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3C0E5B7A-61D2-4F8E-9B14-7A2C90E5D381}");
  virtual std::vector<vcl::IPtr<backend::IEntityValues>> LoadPage(const vcl::IPtr<IQvObjectSpace>& AObjectSpace,
                                                                  const vcl::TGUID& ACLSID,
                                                                  const std::vector<vcl::String>& AFields,
                                                                  const std::vector<vcl::String>& AIds) = 0;

 protected:
  ~IQvEntityPageLoader() = default;
};

/// The loader that runs the load operations of a page through the backend as one batch, with one
/// cache of loaded values shared by the page.
vcl::IPtr<IQvEntityPageLoader> NewBackendEntityPageLoader();

/// A moniker's external load cache (host-implemented): the first operation answers the current
/// cache, the second assigns one.
struct IQvExternalLoadCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9A41C2E6-3B7D-4E58-8F0A-6D2B1C7E4F95}");
  virtual vcl::IPtr<vcl::IInterface> GetExternalLoadCache() = 0;
  virtual void SetExternalLoadCache(const vcl::IPtr<vcl::IInterface>& AValue) = 0;

 protected:
  ~IQvExternalLoadCache() = default;
};

class TQvCustPackageDataCollection;

/// A row of a package collection: a cookie of the collection's package.
class TQvMonikerPackageData : public TQvMonikerData {
  VCL_CLASS(TQvMonikerPackageData, TQvMonikerData)
 public:
  TQvMonikerPackageData() = default;
  explicit TQvMonikerPackageData(vcl::Integer ACookie) : FCookie(ACookie) {}

  vcl::Integer GetCookie() const noexcept { return FCookie; }
  /// A new cookie moves the row to its key position (deChangeKey).
  void SetCookie(vcl::Integer AValue);
  /// The collection's package; null without a collection; EInvalidCast when the collection's data
  /// pointer is no package.
  TQvMonikerPackage* Package();

  /// Empty without a collection; the OID when the collection's Order is 0 or less, else the key
  /// value Order - 1.
  vcl::String GetKey() override;
  /// The key named by the collection's GroupKeyName when grouped; empty otherwise and on any error.
  vcl::String GetGroupKey() override;
  vcl::String GetAdditionalKey(vcl::Integer AIndex) override;
  vcl::String GetAdditionalKeyByName(const vcl::String& AName) override;
  vcl::String GetAdditionalKeyByExpression(const vcl::String& AExpression) override;
  /// The package's moniker (loaded when needed); the first call offers it the data set's load cache.
  vcl::IPtr<IQvBusinessMoniker> GetMoniker() override;
  vcl::String GetMonikerOID() override;
  /// Whether the entry holds a moniker now; never loads one.
  bool HasMoniker() override;
  /// Saves, then hands the object's OID to the package (a new object's OID reaches index 0).
  void Save() override;
  /// Lets the object refill the entry's keys; sends deChangeKey when the key changed, else
  /// deChangeGroupKey when the group key changed: at most one notification.
  void DataChanged() override;

 private:
  void ConnectToExternalLoadCache(const vcl::IPtr<IQvBusinessMoniker>& AMoniker);

  vcl::Integer FCookie = -1;
  bool FAlreadyCalledConnectToExternalLoadCache = false;
};

/// A data collection over a moniker package (its DataPointer).
class TQvCustPackageDataCollection : public TQvDataCollection {
  VCL_CLASS(TQvCustPackageDataCollection, TQvDataCollection)
 public:
  using TQvDataCollection::TQvDataCollection;

  /// A new row (CreateDataItem) for ACookie, added with AddItem; answers its position. A row the
  /// collection does not take (a cookie without an entry in a sorted collection) is freed.
  vcl::Integer AddCookie(vcl::Integer ACookie);
  /// The first row holding ACookie, or null (a linear scan).
  TQvDataItem* FindDataItem(vcl::Integer ACookie);
  /// The row at AIndex as a package row (EInvalidCast for another item class).
  TQvMonikerPackageData* GetPackageData(vcl::Integer AIndex);
  /// The package (EInvalidCast when the data pointer is none or no package).
  TQvMonikerPackage* Package();

  /// A new package row.
  TQvDataItem* CreateDataItem() override { return new TQvMonikerPackageData(); }
  /// False while the data set is being destroyed, or when the row's moniker is bound or already
  /// carries entity values.
  bool NeedPrefetch(vcl::Integer AItem, TQvPrefetchDirection ADirection) override;
  /// Loads the entity values of the page in one run of the page loader and hands each row's moniker
  /// its values.
  void DoPrefetch(const std::vector<TQvDataItem*>& AItems) override;

  /// The page loader; the backend's unless one is set.
  vcl::IPtr<IQvEntityPageLoader> GetPageLoader();
  void SetPageLoader(const vcl::IPtr<IQvEntityPageLoader>& AValue) { FPageLoader = AValue; }
  /// The object space of the data set (asked as IQvObjectSpaceKeeper); assertion failure without a
  /// data set.
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace();
  /// The load cache offered to a row's moniker on its first use; none here (the data sets give
  /// theirs when their load cache is on).
  virtual vcl::IPtr<vcl::IInterface> GetExternalLoadCache() { return nullptr; }
  /// The field names a page load asks for: the data set's fields in order.
  virtual std::vector<vcl::String> PrefetchFieldNames();

 private:
  vcl::IPtr<IQvEntityPageLoader> FPageLoader;
};

}  // namespace business
