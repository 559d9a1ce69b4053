// The data dataset (dynsql::TQvDataDataSet) over a data collection, against the dataset model.
// Its rows are items read on every open from a store the items save into (as a business source
// would): a post saves the item, a delete deletes it, a close and a refresh drop the items and the
// next open reads the store again. Its fields are never null (an empty number reads 0, an empty
// text ""). An item refuses to be saved with the NAME "bab" and to be deleted with the NUM -4: the
// post and the delete are refused and the dataset stays as it was. Printed steps name the dataset
// "ds", the window's data link "link".
#include <algorithm>
#include <memory>

#include "DataSetModel.h"
#include "business/BusinessStructure.h"
#include "business/DataCollections.h"
#include "core/HeadlessUI.h"
#include "dynsql/QvDataDataSet.h"

namespace datadataset_model {

using namespace modelcheck;
using namespace modelcheck::datasets;

class TDataSubject;

/// A row of the store: what a saved item holds.
struct TStored {
  long Key;
  TValues Values;
};

/// An item of the collection: its values, saved into and refreshed from the store of its subject.
class TCheckItem : public business::TQvDataItem {
 public:
  TCheckItem(std::vector<TStored>& AStore, long& ALastKey, long AKey, TValues AValues)
      : Key(AKey), Values(std::move(AValues)), FStore(AStore), FLastKey(ALastKey) {}

  long Key;  // 0 until saved
  TValues Values;

  vcl::String GetKey() override { return u"K" + vcl::IntToStr(static_cast<vcl::Integer>(Key)); }
  vcl::String GetID() override { return GetKey(); }
  void GetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      if (p->Name() == u"NUM")
        p->SetAsInteger(Values.Num.value_or(0));
      else if (p->Name() == u"NAME")
        p->SetAsString(Values.Name.value_or(u""));
      else if (p->Name() == u"MEMO")
        p->SetAsBytes(vcl::TBytes(Values.Memo.begin(), Values.Memo.end()));
    }
  }
  void SetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) {
      core::TQvParameter* p = AParams->GetParam(i);
      if (p->Name() == u"NUM")
        Values.Num = p->AsInteger();
      else if (p->Name() == u"NAME")
        Values.Name = p->AsString();
      else if (p->Name() == u"MEMO") {
        const vcl::TBytes b = p->AsBytes();
        Values.Memo.assign(b.begin(), b.end());
      }
    }
  }
  void Refresh() override {
    for (const TStored& s : FStore)
      if (s.Key == Key) Values = s.Values;
  }
  void Save() override {
    if (Key == 0) {
      Key = ++FLastKey;
      FStore.push_back({Key, Values});
      return;
    }
    for (TStored& s : FStore)
      if (s.Key == Key) s.Values = Values;
  }
  void Delete() override {
    FStore.erase(
        std::remove_if(FStore.begin(), FStore.end(), [&](const TStored& AS) { return AS.Key == Key; }),
        FStore.end());
  }
  vcl::String Validate(vcl::String& AMsg, bool& ACanSave) override {
    ACanSave = Values.Name != u"bab";
    AMsg = ACanSave ? vcl::String() : vcl::String(u"NAME bab cannot be saved");
    return ACanSave ? vcl::String() : vcl::String(u"NAME");
  }
  bool ValidateDelete(vcl::String& AMsg, bool& ACanDelete) override {
    ACanDelete = Values.Num != -4;
    AMsg = ACanDelete ? vcl::String() : vcl::String(u"NUM -4 cannot be deleted");
    return ACanDelete;
  }

 private:
  std::vector<TStored>& FStore;
  long& FLastKey;
};

/// The data dataset of the check: NUM, NAME (8 characters) and MEMO (a blob), rows from the store.
class TCheckRows : public dynsql::TQvDataDataSet {
 public:
  TCheckRows(std::vector<TStored>& AStore, long& ALastKey) : FStore(AStore), FLastKey(ALastKey) {
    Initialize();
  }
  ~TCheckRows() override {
    try {
      Close();
    } catch (const vcl::Exception&) {  // a destructor never raises
    }
  }

 protected:
  vcl::IPtr<business::IQvFieldsStructure> GetFieldDescriptions(const vcl::TStrings* AFieldNames) override {
    auto s = vcl::New<business::TQvNewStructure>();
    vcl::Integer code = 0;
    for (const char16_t* name : {u"NUM", u"NAME", u"MEMO"}) {
      ++code;
      if (AFieldNames && AFieldNames->Count() > 0 && AFieldNames->IndexOf(name) < 0) continue;
      business::TQvBusinessFieldDescRecord d;
      d.Name = name;
      d.Code = code;
      d.Kind = business::TQvBusinessFieldKinds{business::fkPersistent};
      d.DataType = code == 1 ? core::dtInteger : (code == 2 ? core::dtString : core::dtBlob);
      d.Size = code == 2 ? static_cast<vcl::Integer>(kNameSize) : 0;
      s->AddFieldDesc(&d, name);
    }
    return s;
  }
  void GetFields(const vcl::TStrings* AFieldNames, core::TQvParameters& ARow) override {
    for (vcl::Integer i = 0; i < AFieldNames->Count(); ++i) {
      const vcl::String name = AFieldNames->Strings(i);
      ARow.NewFromDataType(
          name == u"NUM" ? core::dtInteger : (name == u"NAME" ? core::dtString : core::dtBlob), name);
    }
  }
  business::TQvDataItem* CreateNewDataItem() override { return new TCheckItem(FStore, FLastKey, 0, {}); }
  void InsertNewItem(business::TQvDataItem* AItem, bool AAppend) override {
    if (AAppend)
      Collection()->AddItem(AItem);
    else
      Collection()->InsertItem(std::max<vcl::Integer>(Navigator()->GetCurrent(), 0), AItem);
  }
  void FillCollection() override {
    for (const TStored& s : FStore) Collection()->AddItem(new TCheckItem(FStore, FLastKey, s.Key, s.Values));
  }
  vcl::IPtr<business::IQvCustomDataCollection> CreateDataCollection() override {
    return vcl::New<business::TQvDataCollection>(this);
  }

 private:
  std::vector<TStored>& FStore;
  long& FLastKey;
};

class TDataSubject : public TStoredSubject {
 public:
  TDataSubject() : Data(Store, RealLastKey) {
    Data.OnFilterRecord = {this, &TDataSubject::Filter};
    Attach();
  }
  ~TDataSubject() override { Detach(); }

  vcl::TDataSet& Ds() override { return Data; }

  std::vector<TStored> Store;  // what the items saved (the real one)
  long RealLastKey = 0;
  core::TQvHeadlessUIBackend Ui;
  core::TQvScopedUIBackend Installed{&Ui};
  TCheckRows Data;

  std::string RealKey() override {
    const vcl::TBookmark b = Data.GetBookmark();
    if (b.empty()) return "none";
    auto* item = dynamic_cast<TCheckItem*>(business::TryDataBookmarkToDataItem(b));
    return item ? "#" + std::to_string(item->Key) : "(no item)";
  }
  void ObserveMore(std::vector<std::string>& ALines) override {
    std::string stored;
    for (const TStored& s : Store) stored += RowText("#" + std::to_string(s.Key), s.Values) + "; ";
    ALines.push_back("Stored: " + stored);
  }
};

const char* const kPreamble =
    "TCheckRows ds;  // NUM, NAME(8), MEMO; its OnFilterRecord hides the records whose NUM is 0 or 3\n"
    "vcl::TDataSource source;\n"
    "source.SetDataSet(&ds);\n"
    "vcl::TDataLink link;\n"
    "link.SetDataSource(&source);\n"
    "vcl::TBookmark b0, b1, b2;";

const TRegistration kData{
    MakeCheck<TDataSubject>("datadataset", 900, 60, kPreamble, DataSetOperations<TDataSubject>())};

}  // namespace datadataset_model
