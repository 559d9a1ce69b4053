// The object dataset (dynsql::TQvObjectDataSet) over business objects, against the dataset model.
// Its rows are monikers of the objects a store keeps, added on every open (OnOpen); a post saves
// the row's object (a new record's object is made by the object space and joins the store when it
// is saved), a delete deletes it, a cancelled edit reads the object again. The fields are never
// null. An object refuses to be saved with the NAME "bab" and to be deleted with the NUM -4: the
// post and the delete are refused and the dataset stays as it was. AppendWithCarry starts a new
// record with the values of the current one. FillFromStore fills the open dataset from a moniker
// collection of the objects stored: the pending record is posted or dropped first (a refused post
// refuses the fill), the rows are the stored objects, shown from the first, and the bookmarks kept
// name none of them. Printed steps name the dataset "ds", the window's data link "link".
#include <algorithm>

#include "DataSetModel.h"
#include "business/BusinessDataDoubles.h"
#include "business/MonikerCollectionDoubles.h"
#include "business/MonikerFactoryDoubles.h"
#include "core/HeadlessUI.h"
#include "dynsql/QvObjectDataSet.h"
#include "runtime/QRLGuid.h"

namespace objectdataset_model {

using namespace modelcheck;
using namespace modelcheck::datasets;
using business::test::TBusinessDataDouble;
using business::test::TFieldPlan;

const vcl::TGUID kClass = vcl::GuidOf("{5B2E7A41-9C3D-4F18-A6E0-3D7C1B9F2E84}");

std::vector<TFieldPlan> CheckFields() {
  return {{u"NUM", core::dtInteger, 0, {business::fkPersistent}, u""},
          {u"NAME", core::dtString, static_cast<vcl::Integer>(kNameSize), {business::fkPersistent}, u""},
          {u"MEMO", core::dtBlob, 0, {business::fkPersistent}, u""}};
}

class TCheckObject;

/// The objects saved, as a database holds them.
struct TObjectStore {
  std::vector<vcl::IPtr<TCheckObject>> Objects;
  long LastKey = 0;
};

/// The values of a parameter list as the model writes them.
TValues ValuesOf(core::TQvParameters& AValues) {
  TValues v;
  v.Num = AValues.ParamByName(u"NUM")->AsInteger();
  v.Name = AValues.ParamByName(u"NAME")->AsString();
  const vcl::TBytes memo = AValues.ParamByName(u"MEMO")->AsBytes();
  v.Memo.assign(memo.begin(), memo.end());
  return v;
}

/// An object of the class: saved into the store (given its key on the first save), refreshed from
/// what it saved last.
class TCheckObject : public TBusinessDataDouble {
  VCL_CLASS(TCheckObject, TBusinessDataDouble)
 public:
  explicit TCheckObject(TObjectStore* AStore) : TBusinessDataDouble(CheckFields()), FStore(AStore) {
    OID = u"0000000000";
  }
  long Key = 0;  // 0 until saved
  core::TQvParameters Saved;

  void Save() override {
    if (Values.ParamByName(u"NAME")->AsString() == u"bab") throw vcl::Exception(u"NAME bab cannot be saved");
    TBusinessDataDouble::Save();
    Saved.Assign(&Values);
    if (Key != 0) return;
    Key = ++FStore->LastKey;
    const vcl::String digits = vcl::IntToStr(static_cast<vcl::Integer>(Key));
    OID = vcl::String(9 - std::min<size_t>(9, digits.size()), u'0') + u"K" + digits;
    FStore->Objects.push_back(vcl::IPtr<TCheckObject>(this));
  }
  void Delete() override {
    if (Values.ParamByName(u"NUM")->AsInteger() == -4) throw vcl::Exception(u"NUM -4 cannot be deleted");
    TBusinessDataDouble::Delete();
    auto& objects = FStore->Objects;
    objects.erase(std::remove_if(objects.begin(), objects.end(),
                                 [&](const vcl::IPtr<TCheckObject>& AO) { return AO.get() == this; }),
                  objects.end());
  }
  void Refresh() override {
    TBusinessDataDouble::Refresh();
    if (Key != 0) Values.Assign(&Saved);
    State &= static_cast<business::TQvBusinessObjectStates>(~business::ObjectState(business::osUpdated));
  }

 private:
  TObjectStore* FStore;
};

/// The object space: makes new objects of the class.
class TCheckSpace : public business::test::TObjectSpaceDouble {
 public:
  explicit TCheckSpace(TObjectStore* AStore) : FStore(AStore) {}
  vcl::IPtr<business::IQvBusinessObject> CreateObject(const vcl::TGUID&) override {
    return vcl::New<TCheckObject>(FStore);
  }

 private:
  TObjectStore* FStore;
};

class TObjectSubject : public TStoredSubject {
 public:
  TObjectSubject() {
    Space->AppContext = business::test::ContextWithFactory(Factory);
    Space->Dummies[kClass] = vcl::New<TCheckObject>(&Store);
    Data.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kClass));
    Data.OnGetObjectSpace = {this, &TObjectSubject::GetSpace};
    Data.OnOpen = {this, &TObjectSubject::FillRows};
    Data.OnFilterRecord = {this, &TObjectSubject::Filter};
    Data.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    Attach();
  }
  ~TObjectSubject() override {
    Detach();
    try {
      Data.Close();
    } catch (const vcl::Exception&) {  // a destructor never raises
    }
  }

  vcl::TDataSet& Ds() override { return Data; }

  TObjectStore Store;
  vcl::IPtr<TCheckSpace> Space = vcl::New<TCheckSpace>(&Store);
  vcl::IPtr<business::test::TMonikerFactoryDouble> Factory =
      vcl::New<business::test::TMonikerFactoryDouble>();
  core::TQvHeadlessUIBackend Ui;
  core::TQvScopedUIBackend Installed{&Ui};
  dynsql::TQvObjectDataSet Data;

  std::string RealKey() override {
    const vcl::TBookmark b = Data.GetBookmark();
    if (b.empty()) return "none";
    auto* item = dynamic_cast<business::TQvMonikerData*>(business::TryDataBookmarkToDataItem(b));
    if (!item) return "(no item)";
    auto* object = dynamic_cast<TCheckObject*>(item->GetMoniker()->GetBusinessObject().get());
    return object ? "#" + std::to_string(object->Key) : "(no object)";
  }
  void ObserveMore(std::vector<std::string>& ALines) override {
    std::string stored;
    for (const auto& o : Store.Objects)
      stored += RowText("#" + std::to_string(o->Key), ValuesOf(o->Saved)) + "; ";
    ALines.push_back("Stored: " + stored);
  }
  bool AddRecordRefused() const override { return PostRefused(); }

 private:
  vcl::IPtr<business::IQvObjectSpace> GetSpace(vcl::TObject*) {
    return vcl::IPtr<business::IQvObjectSpace>(Space);
  }
  void FillRows(vcl::TDataSet*) {
    for (const auto& o : Store.Objects) Data.AddMoniker(business::test::TBusinessMonikerDouble::Of(o));
  }
};

using A = const TArgs&;

std::vector<TOperation<TObjectSubject>> Operations() {
  std::vector<TOperation<TObjectSubject>> ops = DataSetOperations<TObjectSubject>();
  ops.push_back({"AppendWithCarry",
                 2,
                 {},
                 [](TObjectSubject& S, A) {
                   // The current object is taken first; the pending record is posted or dropped as Append
                   // does; the new record starts with the carried object's values: what the pending record
                   // showed (posted, or unchanged since it was read), else the current record's.
                   const TState was = S.State;
                   TValues carried = S.Normalize({});
                   if (was == TState::Browse && S.Cur != -1)
                     carried = S.Rows[static_cast<size_t>(S.Cur)].Values;
                   if (was == TState::Edit || was == TState::Insert)
                     carried = S.Pending;  // posted or as it stands
                   const bool refuse = S.BrowseModeRefused();
                   S.Attempt(refuse, [&] { S.Data.AppendWithCarry(); });
                   if (refuse) return;
                   S.ModelCheckBrowseMode();
                   S.ModelInsert(true);
                   S.Pending = carried;
                 },
                 [](A) { return std::string("ds.AppendWithCarry();"); }});
  ops.push_back({"FillFromStore",
                 2,
                 {},
                 [](TObjectSubject& S, A) {
                   if (!S.Active()) return;  // a closed dataset fills on its next opening
                   auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
                   collection->CLSID = kClass;
                   collection->ObjectSpace = S.Space;
                   for (const auto& o : S.Store.Objects)
                     collection->Monikers.push_back(business::test::TBusinessMonikerDouble::Of(o));
                   const bool refuse = S.BrowseModeRefused();
                   S.Attempt(refuse, [&] { S.Data.FillFromCollectionMoniker(collection); });
                   if (refuse) return;
                   // The collection holds the objects stored before the pending record was posted,
                   // with what they hold after it.
                   const std::vector<TRow> before = S.ModelStore;
                   S.ModelCheckBrowseMode();
                   S.Rows = S.ModelStore;
                   std::erase_if(S.Rows, [&](const TRow& AR) {
                     return std::none_of(before.begin(), before.end(),
                                         [&](const TRow& AB) { return AB.Key == AR.Key; });
                   });
                   ++S.Session;  // the rows are new: no bookmark kept names one
                   S.ModelFirst();
                 },
                 [](A) {
                   return std::string(
                       "if (ds.Active()) ds.FillFromCollectionMoniker(collection);  // the objects stored");
                 }});
  return ops;
}

const char* const kPreamble =
    "dynsql::TQvObjectDataSet ds;  // objects of NUM, NAME(8), MEMO added by OnOpen; its OnFilterRecord "
    "hides\n"
    "                              // the records whose NUM is 0 or 3\n"
    "vcl::TDataSource source;\n"
    "source.SetDataSet(&ds);\n"
    "vcl::TDataLink link;\n"
    "link.SetDataSource(&source);\n"
    "vcl::TBookmark b0, b1, b2;";

const TRegistration kObjects{MakeCheck<TObjectSubject>("objectdataset", 900, 60, kPreamble, Operations())};

}  // namespace objectdataset_model
