// The multi-grid's test scene: a statement in an in-memory dataset (domestic rows of kind "T" on
// one line, foreign rows of kind "Z" on two lines with IBAN and BIC) and a grid on a form showing it
// with two layouts chosen per row.
#pragma once

#include <string>
#include <utility>

#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "base/Utf.h"

namespace multigrid_test {

using namespace vcl;
using namespace businessui;

/// The fields of a statement row (as the driver's statement import names them) plus the kind of
/// payment and the foreign account.
inline void DefineStatementFields(cmpl::TRxMemoryData& AData) {
  AData.FieldDefs().Add(u"DocDate", ftString, 10);
  AData.FieldDefs().Add(u"Kind", ftString, 1);
  AData.FieldDefs().Add(u"Amount", ftFloat);
  AData.FieldDefs().Add(u"CurrencyCode", ftString, 3);
  AData.FieldDefs().Add(u"Description", ftString, 40);
  AData.FieldDefs().Add(u"VarSymbol", ftString, 10);
  AData.FieldDefs().Add(u"IBAN", ftString, 34);
  AData.FieldDefs().Add(u"BIC", ftString, 11);
}

/// ACount generated statement rows; every third one is foreign.
inline void FillStatement(cmpl::TRxMemoryData& AData, Integer ACount) {
  static const char16_t* const kNames[] = {u"Nájem kanceláře", u"Faktura 2026/118", u"Mzdy prosinec",
                                           u"Energie Q4", u"Licence software", u"Pojištění vozidel"};
  AData.DisableControls();
  for (Integer i = 0; i < ACount; ++i) {
    const bool foreign = i % 3 == 2;
    const String n = Utf8ToString(std::to_string(i + 1));
    AData.AppendRecord({Variant(String(u"2026-12-") + (i % 28 < 9 ? u"0" : u"") + Utf8ToString(std::to_string(i % 28 + 1))),
                        Variant(String(foreign ? u"Z" : u"T")), Variant((i * 7919 % 100000) / 100.0 + 10),
                        Variant(String(foreign ? u"EUR" : u"CZK")), Variant(String(kNames[i % 6])),
                        Variant(String(u"2026") + n), Variant(String(foreign ? u"DE89370400440532013" + n : u"")),
                        Variant(String(foreign ? u"COBADEFFXXX" : u""))});
  }
  AData.First();
  AData.EnableControls();
}

/// The grid's columns: layout 0 (domestic) on one line, layout 1 (foreign) on two lines.
inline void AddStatementColumns(TQvMultiGrid* AGrid, TComponent* AOwner) {
  struct TDef {
    const char16_t* Name;
    const char16_t* Field;
    const char16_t* Caption;
    Integer Layout, Line, Order, Width;
    bool Elastic;
  };
  static const TDef kDefs[] = {
      {u"cDate", u"DocDate", u"Datum", 0, 0, 0, 80, false},
      {u"cAmount", u"Amount", u"Částka", 0, 0, 1, 80, false},
      {u"cCurrency", u"CurrencyCode", u"Měna", 0, 0, 2, 44, false},
      {u"cVS", u"VarSymbol", u"VS", 0, 0, 3, 80, false},
      {u"cDescription", u"Description", u"Popis", 0, 0, 4, 100, true},
      {u"fDate", u"DocDate", u"Datum", 1, 0, 0, 80, false},
      {u"fAmount", u"Amount", u"Částka", 1, 0, 1, 80, false},
      {u"fCurrency", u"CurrencyCode", u"Měna", 1, 0, 2, 44, false},
      {u"fVS", u"VarSymbol", u"VS", 1, 0, 3, 80, false},
      {u"fDescription", u"Description", u"Popis", 1, 0, 4, 100, true},
      {u"fIBAN", u"IBAN", u"IBAN", 1, 1, 0, 204, false},
      {u"fBIC", u"BIC", u"BIC", 1, 1, 1, 100, true},
  };
  AGrid->BeginLayout();
  for (const TDef& d : kDefs) {
    auto* c = new TQvMultiGridColumn(AOwner);
    c->SetName(d.Name);
    c->SetFieldName(d.Field);
    c->SetCaption(d.Caption);
    c->SetLayout(d.Layout);
    c->SetLine(d.Line);
    c->SetOrder(d.Order);
    c->SetWidth(d.Width);
    c->SetElastic(d.Elastic);
    c->SetParentComponent(AGrid);
  }
  AGrid->EndLayout();
}

/// A dataset handler that closes the form for good (a record chosen or refused ends the dialog):
/// frees the form its pointer holds, once, and counts the calls.
struct TFormFreer : TObject {
  TForm** Form = nullptr;
  int Count = 0;
  explicit TFormFreer(TForm** AForm) : Form(AForm) {}
  void Run(TDataSet*) {
    ++Count;
    if (*Form) std::exchange(*Form, nullptr)->Free();
  }
  void RunForField(TField*) { Run(nullptr); }
  TDataSetNotifyEvent Event() { return {this, &TFormFreer::Run}; }
  TFieldNotifyEvent FieldEvent() { return {this, &TFormFreer::RunForField}; }
};

/// Chooses layout 1 for foreign rows.
class TStatementLayouts : public TObject {
 public:
  void LayoutIndexNeeded(TObject* Sender, Integer& Layout) {
    auto* grid = static_cast<TQvMultiGrid*>(Sender);
    if (TDataSet* ds = grid->DataLink()->DataSet())
      Layout = ds->FieldByName(u"Kind").AsString() == u"Z" ? 1 : 0;
  }
};

}  // namespace multigrid_test
