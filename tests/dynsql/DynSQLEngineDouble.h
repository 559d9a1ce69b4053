// A running dynamic SQL of the tests' own: order links by ID that remember their direction, place
// and temporary sort field name, the MAIN dataset, and the switches of sorting by object key. OrderBy
// writes the ORDER BY that an engine would make of the used links.
//
//   auto engine = vcl::New<dynsql_test::TEngine>();
//   engine->Orders.push_back(vcl::New<dynsql_test::TOrder>(u"Code"));
#pragma once

#include <algorithm>
#include <vector>

#include "base/Interface.h"
#include "dynsql/DynamicSQLIntf.h"

namespace dynsql_test {

using dynsql::IQvDynamicSQL;
using dynsql::IQvOrderLink;
using dynsql::okAscending;
using dynsql::okDescending;
using dynsql::okNone;
using dynsql::TQvOrderKind;

class TOrder : public vcl::TInterfacedObject, public IQvOrderLink {
  VCL_CLASS(TOrder, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvOrderLink)
 public:
  explicit TOrder(vcl::String AID) : ID(std::move(AID)) {}
  TQvOrderKind GetUsedKind() override { return Kind; }
  void SetUsedKind(TQvOrderKind Value) override { Kind = Value; }
  vcl::String GetID() override { return ID; }
  vcl::Integer GetOrder() override { return Order; }
  void SetOrder(vcl::Integer Value) override { Order = Value; }
  vcl::String GetTemporarySortFieldName() override { return Temporary; }
  void SetTemporarySortFieldName(const vcl::String& Value) override { Temporary = Value; }
  vcl::String ID;
  TQvOrderKind Kind = okAscending;
  vcl::Integer Order = 5;
  vcl::String Temporary;
};

class TEngine : public vcl::TInterfacedObject, public IQvDynamicSQL {
  VCL_CLASS(TEngine, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvDynamicSQL)
 public:
  vcl::IPtr<business::IQvPersistAction> GetSQLAction(vcl::Integer) override { return nullptr; }
  vcl::Integer IndexOfDataSet(const vcl::TDataSet*) override { return 0; }
  bool GetSortedByObjectKey() override { return SortedByKey; }
  void SetSortedbyObjectKey(bool Value) override { SortedByKey = Value; }
  void SetSortObjectKeyName(const vcl::String& Value) override { SortKeyName = Value; }
  vcl::TDataSet* DataSetByName(const vcl::String& AName) override { return AName == u"MAIN" ? Main : nullptr; }
  bool SupportsObjectKeySorting() override { return SupportsByKey; }
  bool GetPreferSortedByObjectKey() override { return PreferByKey; }
  vcl::Integer GetOrderCount() override { return static_cast<vcl::Integer>(Orders.size()); }
  vcl::IPtr<IQvOrderLink> GetOrders(vcl::Integer AI) override { return Orders[static_cast<size_t>(AI)]; }

  std::vector<vcl::IPtr<TOrder>> Orders;
  vcl::TDataSet* Main = nullptr;
  bool SortedByKey = true;
  bool PreferByKey = true;
  bool SupportsByKey = true;
  vcl::String SortKeyName = u"(none)";
};

/// The ORDER BY of AEngine's used links by their places ("" when none is used).
inline vcl::String OrderBy(TEngine& AEngine) {
  std::vector<TOrder*> used;
  for (auto& o : AEngine.Orders)
    if (o->Kind != okNone) used.push_back(o.get());
  std::stable_sort(used.begin(), used.end(), [](TOrder* A, TOrder* B) { return A->Order < B->Order; });
  vcl::String out;
  for (TOrder* o : used)
    out += (out.empty() ? u"ORDER BY " : u", ") + o->ID + (o->Kind == okDescending ? u" DESC" : u"");
  return out;
}

}  // namespace dynsql_test
