// Two in-memory tables for lookup cells: orders whose "Code" is looked up by their "Key" in a table
// of codes (B bee, D dee, F eff). The orders are on their first record.
#pragma once

#include "datasets/DB.h"
#include "datasets/DBFields.h"

namespace lookuptest {

/// Orders whose "Code" is looked up by their "Key" in a table of codes (B bee, D dee, F eff).
struct TLookupTables {
  vcl::TDataSet Codes, Orders;
  vcl::TDataSource Source;
  vcl::TField* Key = nullptr;
  vcl::TField* Code = nullptr;

  TLookupTables() {
    Codes.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
    Codes.FieldDefs().Add(u"Code", vcl::ftWideString, 10);
    Codes.Open();
    Codes.AppendRecord({u"B", u"bee"});
    Codes.AppendRecord({u"D", u"dee"});
    Codes.AppendRecord({u"F", u"eff"});
    Orders.FieldDefs().Add(u"Id", vcl::ftInteger);
    Orders.FieldDefs().Add(u"Key", vcl::ftWideString, 5);
    auto* id = new vcl::TIntegerField(&Orders);
    id->SetFieldName(u"Id");
    id->SetDataSet(&Orders);
    Key = new vcl::TWideStringField(&Orders);
    Key->SetFieldName(u"Key");
    Key->SetSize(5);
    Key->SetDataSet(&Orders);
    Code = new vcl::TWideStringField(&Orders);
    Code->SetFieldName(u"Code");
    Code->SetSize(10);
    Code->SetFieldKind(vcl::fkLookup);
    Code->SetLookupDataSet(&Codes);
    Code->SetKeyFields(u"Key");
    Code->SetLookupKeyFields(u"Key");
    Code->SetLookupResultField(u"Code");
    Code->SetDataSet(&Orders);
    Orders.Open();
    Orders.AppendRecord({1, u"D"});
    Orders.AppendRecord({2, u"B"});
    Orders.First();
    Source.SetDataSet(&Orders);
  }
};

}  // namespace lookuptest
