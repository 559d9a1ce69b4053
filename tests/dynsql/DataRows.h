// A data dataset over an in-memory data collection of simple items: each item keeps its values in
// a parameter list, counts its saves, deletes and refreshes, and answers validation as a test sets it.
// Fields: ID (integer), NAME (text 20), AMOUNT (float) and LOCKED (a read-only integer); WHEN (a
// date and time a row has only when its Prepare gives it) is described only when a field of that
// name asks for it.
#pragma once

#include <memory>

#include "business/BusinessStructure.h"
#include "business/DataCollections.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/RowsDataSet.h"

namespace dynsql_test {

class TRowItem : public business::TQvDataItem {
 public:
  core::TQvParameters Values;
  int Saves = 0, Deletes = 0, Refreshes = 0, FieldWrites = 0;
  vcl::String ValidateField, ValidateMsg;
  bool CanSave = true;
  bool DeleteOk = true, CanDelete = true;
  vcl::String DeleteMsg;
  /// Raises the save's failure when set.
  std::function<void()> FailSave;
  std::vector<vcl::String> LastWritten;
  /// Runs on every save (after the counter).
  std::function<void()> OnSave;
  /// Runs on every refresh (after the counter): reads the values again from where they are kept.
  std::function<void()> OnRefresh;
  /// When set, whether the item may be deleted with the values it holds (else CanDelete).
  std::function<bool(const TRowItem&)> DeletableWith;

  explicit TRowItem(vcl::String AID = {}) : FID(std::move(AID)) {}

  vcl::String GetKey() override { return FID; }
  vcl::String GetID() override { return FID; }
  void SetID(vcl::String AID) { FID = std::move(AID); }
  vcl::String GetDisplayName() override { return u"Row " + FID; }
  void GetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      if (core::TQvParameter* v = Values.ParamByName(p->Name())) p->Assign(v);
      else p->ClearData();
    }
  }
  void SetFieldValues(core::TQvParameters* AParams) override {
    ++FieldWrites;
    LastWritten.clear();
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      LastWritten.push_back(p->Name());
      if (core::TQvParameter* v = Values.ParamByName(p->Name())) v->Assign(p);
      else Values.Add(p->Clone());
    }
  }
  void Refresh() override {
    ++Refreshes;
    if (OnRefresh) OnRefresh();
  }
  void Save() override {
    if (FailSave) FailSave();
    ++Saves;
    if (OnSave) OnSave();
  }
  void Delete() override { ++Deletes; }
  vcl::String Validate(vcl::String& Msg, bool& ACanSave) override {
    Msg = ValidateMsg;
    ACanSave = CanSave;
    return ValidateField;
  }
  bool ValidateDelete(vcl::String& Msg, bool& ACanDelete) override {
    Msg = DeleteMsg;
    ACanDelete = DeletableWith ? DeletableWith(*this) : CanDelete;
    return DeletableWith ? ACanDelete : DeleteOk;
  }

 private:
  vcl::String FID;
};

class TDataRows : public dynsql::TQvDataDataSet {
 public:
  using TCollectionMaker = std::function<vcl::IPtr<business::IQvCustomDataCollection>(vcl::TDataSet*)>;
  /// AMakeCollection, when given, makes the dataset's collection (a plain data collection else).
  explicit TDataRows(vcl::TComponent* AOwner = nullptr, TCollectionMaker AMakeCollection = {})
      : dynsql::TQvDataDataSet(AOwner), FMakeCollection(std::move(AMakeCollection)) {
    Initialize();
  }
  ~TDataRows() override {
    try {
      Close();
    } catch (...) {
    }
  }

  /// How new items are made and failed: the next one's validation and save.
  std::function<void(TRowItem&)> PrepareNew;
  int NewItems = 0;

  /// A row the collection is filled with on every open.
  struct TRowPlan {
    vcl::String ID;
    vcl::Integer Value;
    vcl::String Name;
    double Amount;
    /// Sets the item's answers (validation, failures) after it was made.
    std::function<void(TRowItem&)> Prepare;
  };
  std::vector<TRowPlan> Plans;

  TRowPlan& AddRow(const vcl::String& AID, vcl::Integer AValue, const vcl::String& AName, double AAmount = 0) {
    Plans.push_back({AID, AValue, AName, AAmount, nullptr});
    return Plans.back();
  }
  TRowItem& Row(vcl::Integer AIndex) { return static_cast<TRowItem&>(*Collection()->GetItem(AIndex)); }
  /// Changes each description before the dataset sees it (alignment, display format...).
  std::function<void(business::TQvBusinessFieldDescRecord&)> Describe;
  /// The type of AMOUNT: its description, the dataset's row and the items' values.
  core::TQvDataType AmountType = core::dtFloat;

  using dynsql::TQvDataDataSet::FRecNo;

 protected:
  vcl::IPtr<business::IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFieldNames) override {
    // No names: every field.
    std::vector<vcl::String> names{u"ID", u"NAME", u"AMOUNT", u"LOCKED"};
    if (AFieldNames && AFieldNames->Count() > 0) {
      names.clear();
      for (vcl::Integer i = 0; i < AFieldNames->Count(); ++i) names.push_back(AFieldNames->Strings(i));
    }
    auto s = vcl::New<business::TQvNewStructure>();
    for (size_t i = 0; i < names.size(); ++i) {
      const vcl::String name = names[i];
      business::TQvBusinessFieldDescRecord d;
      d.Name = name;
      d.Code = static_cast<vcl::Integer>(i) + 1;
      d.Kind = business::TQvBusinessFieldKinds{business::fkPersistent};
      d.DisplayWidth = 12;
      if (name == u"ID") { d.DataType = core::dtInteger; d.ValidChars = u"[0-9]"; }
      else if (name == u"NAME") { d.DataType = core::dtString; d.Size = 20; d.SetDisplayLabel(u"Název"); }
      else if (name == u"AMOUNT") { d.DataType = AmountType; d.Size = 12; d.Precision = 2; }
      else if (name == u"LOCKED") { d.DataType = core::dtInteger; d.Kind = {}; }
      else if (name == u"WHEN") d.DataType = core::dtDateTime;
      else continue;
      if (Describe) Describe(d);
      s->AddFieldDesc(&d, name);
    }
    return s;
  }
  void GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) override {
    for (vcl::Integer i = 0; i < AFieldNames->Count(); ++i) {
      const vcl::String name = AFieldNames->Strings(i);
      core::TQvDataType t = name == u"NAME"     ? core::dtString
                            : name == u"AMOUNT" ? AmountType
                            : name == u"WHEN"   ? core::dtDateTime
                                                : core::dtInteger;
      ARow.NewFromDataType(t, name);
    }
  }
  business::TQvDataItem* CreateNewDataItem() override {
    auto* item = new TRowItem(u"N" + vcl::IntToStr(++NewItems));
    if (PrepareNew) PrepareNew(*item);
    return item;
  }
  void InsertNewItem(business::TQvDataItem* AItem, bool AAppend) override {
    if (AAppend) Collection()->AddItem(AItem);
    else Collection()->InsertItem(std::max<vcl::Integer>(Navigator()->GetCurrent(), 0), AItem);
  }
  void FillCollection() override {
    for (const TRowPlan& plan : Plans) {
      auto* item = new TRowItem(plan.ID);
      item->Values.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(plan.Value);
      item->Values.NewFromDataType(core::dtString, u"NAME")->SetAsString(plan.Name);
      item->Values.NewFromDataType(AmountType, u"AMOUNT")->SetAsFloat(plan.Amount);
      item->Values.NewFromDataType(core::dtInteger, u"LOCKED")->SetAsInteger(7);
      if (plan.Prepare) plan.Prepare(*item);
      Collection()->AddItem(item);
    }
  }
  vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() override {
    if (FMakeCollection) return FMakeCollection(this);
    return vcl::New<business::TQvDataCollection>(this);
  }

 private:
  TCollectionMaker FMakeCollection;
};

}  // namespace dynsql_test
