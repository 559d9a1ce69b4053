// Standalone moniker data: the moniker data item for rows that no package backs. It holds a
// business moniker itself and reads its key, group key and additional keys from the moniker's own
// key values (IQvMonikerKeys). The object and moniker data sets make such items for single objects
// and for collections filled with monikers.
//
//   TQvDataItem* row = new TQvMonikerStandaloneData(moniker);
//   collection->AddItem(row);                 // Key: the OID, or key value Order - 1
//
// Not thread-safe: the item lives on the thread of the data set that owns its collection.
#pragma once

#include "business/DataItems.h"
#include "business/MonikerPackages.h"

namespace business {

class TQvMonikerStandaloneData : public TQvMonikerData {
  VCL_CLASS(TQvMonikerStandaloneData, TQvMonikerData)
 public:
  /// An item holding AMoniker (no collection yet, so nothing is notified).
  explicit TQvMonikerStandaloneData(const vcl::IPtr<IQvBusinessMoniker>& AMoniker);

  /// Another moniker (by reference) is stored and DataChanged runs; the same one does nothing.
  void SetMoniker(const vcl::IPtr<IQvBusinessMoniker>& AValue);

  vcl::IPtr<IQvBusinessMoniker> GetMoniker() override { return FMoniker; }
  /// The moniker's OID.
  vcl::String GetMonikerOID() override;
  bool HasMoniker() override { return FMoniker != nullptr; }
  /// Empty without a collection; the OID when the collection's Order is 0 or less, else
  /// GetAdditionalKey(Order - 1).
  vcl::String GetKey() override;
  /// GetAdditionalKeyByName(GroupKeyName) when the collection is grouped; empty otherwise. Errors
  /// pass on.
  vcl::String GetGroupKey() override;
  /// The moniker's key value at AIndex; EIntfCastError for a moniker without key values.
  vcl::String GetAdditionalKey(vcl::Integer AIndex) override;
  /// The key value at the position of AName in the moniker's keys definition (ignoring case).
  vcl::String GetAdditionalKeyByName(const vcl::String& AName) override;
  /// The key value of the first key whose expression equals AExpression ignoring case; empty when
  /// none or when the moniker has no key values.
  vcl::String GetAdditionalKeyByExpression(const vcl::String& AExpression) override;
  /// deChangeKey, then deChangeGroupKey.
  void DataChanged() override;

 private:
  vcl::IPtr<IQvMonikerKeys> Keys();
  vcl::IPtr<IQvBusinessMoniker> FMoniker;
};

}  // namespace business
