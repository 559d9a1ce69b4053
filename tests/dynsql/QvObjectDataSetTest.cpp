// The object datasets over business objects: rows read from the objects, new records made, newed
// and prefilled through the object space, saves and deletes through the objects with the messages
// their failures compose, data protection of fields, and taking over another dataset's handlers.
#include "dynsql/QvObjectDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "backend/Descriptor.h"
#include "backend/PersistDescriptor.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "business/BusinessDoubles.h"
#include "business/BusinessDataDoubles.h"
#include "business/CollectionDoubles.h"
#include "business/MonikerCollectionDoubles.h"
#include "business/MonikerFactoryDoubles.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "core/QRLProperty.h"
#include "core/QorvaDoubles.h"
#include "core/QvError.h"
#include "core/ScriptEngine.h"
#include "dynsql/RowsDataSet.h"
#include "memdata/ProtectedField.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace vcl;
using business::test::TBusinessDataDouble;
using business::test::TBusinessMonikerDouble;
using business::test::TFieldPlan;
using dynsql::EQvDatabaseError;
using dynsql::TQvObjectDataSet;
using dynsql_test::THandler;

const TGUID kQvObjectDataSetClass = GuidOf("{2C1F0B52-6A43-4E55-9A0E-7D3C8E1B4F60}");

std::vector<TFieldPlan> PersonFields() {
  return {{u"ID", core::dtInteger, 0, {business::fkPersistent}, u""},
          {u"NAME", core::dtString, 20, {business::fkPersistent}, u"Jméno"}};
}

/// An object space whose CreateObject makes new people and notes them.
class TPeopleSpace : public business::test::TObjectSpaceDouble {
 public:
  std::vector<IPtr<TBusinessDataDouble>> Created;
  std::function<void(TBusinessDataDouble&)> Prepare;
  IPtr<business::IQvBusinessObject> CreateObject(const TGUID&) override {
    auto o = vcl::New<TBusinessDataDouble>(PersonFields());
    o->OID = u"0000000000";
    if (Prepare) Prepare(*o);
    Created.push_back(o);
    return o;
  }
};

/// A person that hides NAME from the user.
class TProtectedPerson : public TBusinessDataDouble, public dynsql::IQvBusinessObjectDataProtection {
  VCL_CLASS(TProtectedPerson, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, dynsql::IQvBusinessObjectDataProtection)
 public:
  TProtectedPerson() : TBusinessDataDouble(PersonFields()) {}
  bool IsFieldAccessible(const String& AFieldPath) override { return AFieldPath != u"NAME"; }
  void LinkFieldChanged() override {}
};

/// A person whose "CITY" link leads to a city named after its path.
class TLinkedPerson : public TBusinessDataDouble, public business::IQvBOFieldAccess {
  VCL_CLASS(TLinkedPerson, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, business::IQvBOFieldAccess)
 public:
  TLinkedPerson() : TBusinessDataDouble(PersonFields()) {}
  Integer GetFieldCode(const String& AFieldName) override {
    if (AFieldName != u"CITY") throw Exception(u"no such link");
    return 5;
  }
  String GetLinkedFieldText(Integer ACode, const String& APath) override { return IntToStr(ACode) + u":" + APath; }
};

struct TObjects : ::testing::Test {
  IPtr<TPeopleSpace> space = vcl::New<TPeopleSpace>();
  IPtr<business::test::TMonikerFactoryDouble> factory = vcl::New<business::test::TMonikerFactoryDouble>();
  TQvObjectDataSet ds;
  std::vector<IPtr<TBusinessDataDouble>> people;
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed{&ui};
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{[this](TObject*) {
    return IPtr<business::IQvObjectSpace>(space);
  }};
  THandler<void(TDataSet*)> onOpen{[this](TDataSet*) {
    for (auto& p : people) ds.AddMoniker(TBusinessMonikerDouble::Of(p));
  }};

  void SetUp() override {
    space->AppContext = business::test::ContextWithFactory(factory);
    space->Dummies[kQvObjectDataSetClass] = vcl::New<TBusinessDataDouble>(PersonFields());
    for (auto [id, name] : {std::pair{1, u"Ann"}, std::pair{2, u"Bob"}}) people.push_back(Person(id, name));
    ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvObjectDataSetClass));
    ds.OnGetObjectSpace = getSpace.Method();
    ds.OnOpen = onOpen.Method();
    ds.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
  }
  void TearDown() override { ds.Close(); }

  /// A dataset of the people owned by AOwner, ready to open; AFill (the caller's, living as long as
  /// the dataset) fills it as it opens.
  TQvObjectDataSet* PeopleOwnedBy(TComponent* AOwner, THandler<void(TDataSet*)>& AFill) {
    auto* data = new TQvObjectDataSet(AOwner);
    AFill.F = [this, data](TDataSet*) {
      for (auto& p : people) data->AddMoniker(TBusinessMonikerDouble::Of(p));
    };
    data->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvObjectDataSetClass));
    data->OnGetObjectSpace = getSpace.Method();
    data->OnOpen = AFill.Method();
    return data;
  }

  static IPtr<TBusinessDataDouble> Person(int AID, const String& AName) {
    auto p = vcl::New<TBusinessDataDouble>(PersonFields());
    p->OID = u"000000000" + IntToStr(AID);
    p->Values.ParamByName(u"ID")->SetAsInteger(AID);
    p->Values.ParamByName(u"NAME")->SetAsString(AName);
    return p;
  }
};

TEST_F(TObjects, RowsShowTheirObjects) {
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(u"NAME").DisplayLabel(), u"Jméno");
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
  EXPECT_EQ(ds.CurrentObject().get(), static_cast<business::IQvBusinessObject*>(people[0].get()));
  EXPECT_EQ(ds.CurrentObjectOID(), u"0000000001");
  ds.Next();
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 2);
  EXPECT_EQ(ds.ActiveObject().get(), static_cast<business::IQvBusinessObject*>(people[1].get()));
}

TEST_F(TObjects, TheMonikersOfAllRowsLeadToTheirObjectsInRowOrder) {
  ds.Open();
  IPtr<business::IQvListOfMonikers> monikers = ds.GetAllMonikers();
  ASSERT_EQ(monikers->GetCount(), 2);
  for (Integer i = 0; i < 2; ++i)
    EXPECT_EQ(monikers->GetItem(i)->GetBusinessObject().get(), static_cast<business::IQvBusinessObject*>(people[i].get()));
}

TEST_F(TObjects, AnInsertedRecordGetsANewPrefilledObjectThatIsSavedOnPost) {
  std::vector<String> steps;
  THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> before{
      [&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>& AO) {
        auto* p = static_cast<TBusinessDataDouble*>(AO.get());
        steps.push_back(u"before prefill, news " + IntToStr(p->News) + u", prefills " + IntToStr(p->Prefills));
      }};
  THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> final{
      [&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&) { steps.push_back(u"final"); }};
  ds.OnBeforePrefillObject = before.Method();
  ds.OnFinalPrefillObject = final.Method();
  space->Prepare = [](TBusinessDataDouble& AO) { AO.Values.ParamByName(u"NAME")->SetAsString(u"prefilled"); };
  ds.Open();
  ds.Append();
  EXPECT_EQ(steps, (std::vector<String>{u"before prefill, news 1, prefills 0", u"final"}));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"prefilled");  // read from the new object
  ASSERT_EQ(space->Created.size(), 1u);
  EXPECT_EQ(ds.CurrentObject().get(), static_cast<business::IQvBusinessObject*>(space->Created[0].get()));
  ds.FieldByName(u"NAME").SetAsString(u"Cyd");
  ds.Post();
  EXPECT_EQ(space->Created[0]->Saves, 1);
  EXPECT_EQ(space->Created[0]->Values.ParamByName(u"NAME")->AsString(), u"Cyd");
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.NewObject(), nullptr);
}

TEST_F(TObjects, AnObjectFromOnInsertObjectIsUsedAsItComes) {
  auto given = Person(9, u"Given");
  THandler<IPtr<business::IQvBusinessObject>(TDataSet*)> insert{
      [&](TDataSet*) { return IPtr<business::IQvBusinessObject>(given); }};
  ds.OnInsertObject = insert.Method();
  ds.Open();
  ds.Append();
  EXPECT_EQ(given->News, 0);
  EXPECT_EQ(given->Prefills, 0);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Given");
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 2);
}

// A new record whose object cannot be made has nothing to post: the insert or append is dropped and
// the dataset browses the records it had, on the record it was on; a later one works.
TEST_F(TObjects, ANewRecordWhoseObjectCannotBeMadeIsDropped) {
  bool fail = true;
  THandler<IPtr<business::IQvBusinessObject>(TDataSet*)> insert{[&](TDataSet*) {
    if (fail) throw vcl::Exception(u"no object");
    return IPtr<business::IQvBusinessObject>(Person(9, u"Given"));
  }};
  ds.OnInsertObject = insert.Method();
  ds.Open();
  ds.Next();
  for (const bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "insert");
    EXPECT_THROW(append ? ds.Append() : ds.Insert(), vcl::Exception);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  }
  fail = false;
  ds.Append();
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 3);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Given");
}

// While the new record's object is being made (OnInsertObject, OnBeforePrefillObject,
// OnFinalPrefillObject) the record has no object to post: a handler that posts, cancels, moves or
// closes the dataset is refused, and the insert goes on whole. A handler that lets the refusal go
// drops the insert; the dataset stays usable.
TEST_F(TObjects, TheDatasetCannotBeChangedWhileTheNewRecordsObjectIsMade) {
  struct Row {
    const char* Name;
    std::function<void(TDataSet&)> Act;
  };
  const Row rows[] = {
      {"Post", [](TDataSet& AD) { AD.Post(); }},
      {"Cancel", [](TDataSet& AD) { AD.Cancel(); }},
      {"First", [](TDataSet& AD) { AD.First(); }},
      {"Close", [](TDataSet& AD) { AD.Close(); }},
  };
  for (const Row& r : rows) {
    for (const bool letGo : {false, true}) {
      SCOPED_TRACE(std::string(r.Name) + (letGo ? " let go" : " caught"));
      std::vector<String> refused;
      THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> final{
          [&](dynsql::TQvCustomObjectDataSet* ADS, const IPtr<business::IQvBusinessObject>&) {
            try {
              r.Act(*ADS);
            } catch (const EDatabaseError& e) {
              refused.push_back(e.Message());
              if (letGo) throw;
            }
          }};
      ds.OnFinalPrefillObject = final.Method();
      ds.Open();
      ds.Next();
      if (letGo) {
        EXPECT_THROW(ds.Append(), EDatabaseError);
        EXPECT_EQ(ds.State(), dsBrowse);
        EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
        ds.OnFinalPrefillObject = {};
        ds.Append();
      } else {
        ds.Append();
      }
      EXPECT_EQ(refused, (std::vector<String>{u"Cannot move, change or close a dataset while it calculates a record"}));
      ASSERT_EQ(ds.State(), dsInsert);
      ASSERT_FALSE(space->Created.empty());
      EXPECT_EQ(ds.CurrentObject().get(), static_cast<business::IQvBusinessObject*>(space->Created.back().get()));
      ds.FieldByName(u"NAME").SetAsString(u"Cyd");
      ds.Post();
      EXPECT_EQ(ds.RecordCount(), 3);
      EXPECT_EQ(space->Created.back()->Saves, 1);
      EXPECT_EQ(space->Created.back()->Values.ParamByName(u"NAME")->AsString(), u"Cyd");
      ds.Close();
      ds.OnFinalPrefillObject = {};
    }
  }
}

struct TSaveFailure {
  const char* Name;
  std::function<void(TBusinessDataDouble&)> Prepare;  // on the new object
  bool AutomaticRecover;
  bool Aborts;
  String Message;  // the error's message when it does not abort
};

class TFailedSave : public TObjects, public ::testing::WithParamInterface<TSaveFailure> {};

TEST_P(TFailedSave, LeavesNoItemAndComposesItsMessage) {
  const TSaveFailure& c = GetParam();
  space->Prepare = c.Prepare;
  ds.AutomaticRecover = c.AutomaticRecover;
  ds.Open();
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  if (c.Aborts) {
    EXPECT_THROW(ds.Post(), EAbort);
  } else {
    try {
      ds.Post();
      FAIL() << "no error";
    } catch (const EQvDatabaseError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
  }
  EXPECT_EQ(ds.Collection()->GetCount(), 2);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 2);
}

const String kRecovered =
    u"disk full\r\nPřípadné vámi provedené změny nebylo možno uložit. Záznam byl znovu načten (obnoven dle aktuálního "
    u"stavu v databázi), tudíž vámi provedené změny byly zapomenuty. Nyní můžete v editaci pokračovat, požadované "
    u"změny zadat znovu a pokusit se záznam znovu uložit anebo celou editaci zrušit.";

INSTANTIATE_TEST_SUITE_P(
    Failures, TFailedSave,
    ::testing::Values(
        TSaveFailure{"PlainError",
                     [](TBusinessDataDouble& AO) { AO.SaveError = [] { throw Exception(u"disk full"); }; }, true, false,
                     u"disk full\r\nZáznam nelze uložit."},
        TSaveFailure{"InvalidValidObject",
                     [](TBusinessDataDouble& AO) {
                       AO.ErrorText = u"Chybí jméno";
                       AO.ErrorField = u"NAME";
                       AO.SaveError = [] { throw core::QvError(1520, u"invalid", core::esSerious); };
                     },
                     true, true, {}},
        TSaveFailure{"InvalidNewObjectWithoutRecovery",
                     [](TBusinessDataDouble& AO) {
                       AO.SaveError = [&AO] {
                         AO.State |= business::ObjectState(business::osInvalid);
                         throw Exception(u"disk full");
                       };
                     },
                     false, false, u"disk full"},
        TSaveFailure{"InvalidNewObjectRecovered",
                     [](TBusinessDataDouble& AO) {
                       AO.SaveError = [&AO] {
                         AO.State |= business::ObjectState(business::osInvalid);
                         throw Exception(u"disk full");
                       };
                     },
                     true, false, kRecovered}),
    [](const auto& AI) { return std::string(AI.param.Name); });

TEST_F(TObjects, ASaveRefusedOnAValidObjectShowsTheObjectsErrorText) {
  space->Prepare = [](TBusinessDataDouble& AO) {
    AO.ErrorText = u"Chybí jméno";
    AO.SaveError = [] { throw core::QvError(1520, u"invalid", core::esSerious); };
  };
  ds.Open();
  ds.Append();
  EXPECT_THROW(ds.Post(), EAbort);
  ASSERT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ui.MessageBoxes()[0].Text, u"Chybí jméno");
  ds.Cancel();
}

TEST_F(TObjects, DeletingRefreshesFirstThenDeletesTheObject) {
  ds.Open();
  ds.Delete();
  EXPECT_EQ(people[0]->Deletes, 1);
  EXPECT_EQ(people[0]->Refreshes, 1);  // refreshed before the delete
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
}

TEST_F(TObjects, AFailedDeleteKeepsTheRowReadsTheObjectAgainAndSaysWhy) {
  people[0]->DeleteError = [] { throw Exception(u"Záznam je zamčen"); };
  ds.Open();
  try {
    ds.Delete();
    FAIL() << "no error";
  } catch (const EQvDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Záznam je zamčen");
  }
  EXPECT_EQ(people[0]->Refreshes, 2);  // before the delete and after its failure
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
  // An object that is gone meanwhile ends the delete silently.
  people[0]->RefreshError = [] { throw core::QvError(1107, u"missing", core::esSerious); };
  ds.RefreshBeforeDelete = false;
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(ds.RecordCount(), 2);
}

// A refused delete of a record being edited leaves the edit as it was: the values typed so far
// stay, Modified stays, and a post then saves them.
TEST_F(TObjects, ARefusedDeleteKeepsAnEditAsItWas) {
  struct TCase {
    const char* Why;
    const char16_t* Typed;  // nothing typed: null
    const char16_t* Shown;
  } cases[] = {{"nothing typed", nullptr, u"Ann"}, {"a name typed", u"Anna", u"Anna"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    people[0]->DeleteError = [] { throw Exception(u"Záznam je zamčen"); };
    ds.Open();
    ds.Edit();
    if (c.Typed) ds.FieldByName(u"NAME").SetAsString(c.Typed);
    EXPECT_THROW(ds.Delete(), EQvDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(ds.Modified(), c.Typed != nullptr);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), c.Shown);
    ds.Post();
    EXPECT_EQ(people[0]->Values.ParamByName(u"NAME")->AsString(), c.Shown);
    EXPECT_EQ(ds.RecordCount(), 2);
    ds.Close();
  }
}

TEST_F(TObjects, ABlobWrittenThroughItsStreamGoesBackIntoTheObject) {
  std::vector<TFieldPlan> withNote = PersonFields();
  withNote.push_back({u"NOTE", core::dtBlob, 0, {business::fkPersistent}, u""});
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TBusinessDataDouble>(withNote);
  auto noted = vcl::New<TBusinessDataDouble>(withNote);
  noted->OID = u"0000000005";
  noted->Values.ParamByName(u"NAME")->SetAsString(u"Noted");
  noted->Values.ParamByName(u"NOTE")->SetAsBytes(TBytes{'o', 'l', 'd'});
  people = {noted};
  ds.Open();
  ASSERT_EQ(ds.FieldByName(u"NOTE").AsString(), u"old");
  ds.Edit();
  {
    std::unique_ptr<TStream> blob(ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmWrite));
    const char text[] = "new text";
    blob->WriteBuffer(text, 8);
  }
  // Written back when the stream goes, before the post.
  EXPECT_EQ(noted->Values.ParamByName(u"NOTE")->AsBytes(), (TBytes{'n', 'e', 'w', ' ', 't', 'e', 'x', 't'}));
  ds.Post();
  EXPECT_EQ(ds.FieldByName(u"NOTE").AsString(), u"new text");
  EXPECT_EQ(noted->Saves, 1);
}

/// A noted person that hides its NOTE from the user.
class TProtectedNotes : public TBusinessDataDouble, public dynsql::IQvBusinessObjectDataProtection {
  VCL_CLASS(TProtectedNotes, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, dynsql::IQvBusinessObjectDataProtection)
 public:
  explicit TProtectedNotes(std::vector<TFieldPlan> AFields) : TBusinessDataDouble(std::move(AFields)) {}
  bool IsFieldAccessible(const String& AFieldPath) override { return AFieldPath != u"NOTE"; }
  void LinkFieldChanged() override {}
};

// A blob value reaches the object only from an edit, and never through a field the user may not
// see: a write while browsing is refused before anything is written into the object (no edit, no
// validation, no save would follow it), and a protected blob is neither read nor written through
// its stream.
TEST_F(TObjects, ABlobReachesTheObjectOnlyWhileEditingAnAccessibleField) {
  std::vector<TFieldPlan> withNote = PersonFields();
  withNote.push_back({u"NOTE", core::dtBlob, 0, {business::fkPersistent}, u""});
  withNote.push_back({u"MEMO", core::dtMemo, 0, {business::fkPersistent}, u""});
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TBusinessDataDouble>(withNote);
  auto noted = vcl::New<TBusinessDataDouble>(withNote);
  noted->OID = u"0000000005";
  noted->Values.ParamByName(u"NOTE")->SetAsBytes(TBytes{'o', 'l', 'd'});
  noted->Values.ParamByName(u"MEMO")->SetAsString(u"old");
  auto hidden = vcl::New<TProtectedNotes>(withNote);
  hidden->OID = u"0000000006";
  hidden->Values.ParamByName(u"NOTE")->SetAsBytes(TBytes{'s', 'e', 'c', 'r', 'e', 't'});
  people = {noted, hidden};
  ds.Open();
  for (const char16_t* name : {u"NOTE", u"MEMO"}) {
    SCOPED_TRACE(StringToUtf8(name));
    TField& f = ds.FieldByName(name);
    EXPECT_THROW(f.SetAsString(u"lost"), EDatabaseError);
    EXPECT_THROW(ds.CreateBlobStream(&f, bmWrite), EDatabaseError);
    EXPECT_EQ(f.AsString(), u"old");
  }
  EXPECT_EQ(noted->Values.ParamByName(u"NOTE")->AsBytes(), (TBytes{'o', 'l', 'd'}));
  EXPECT_EQ(noted->Values.ParamByName(u"MEMO")->AsString(), u"old");
  EXPECT_EQ(noted->State & business::ObjectState(business::osUpdated), 0);
  ds.Next();
  ds.Prior();
  EXPECT_EQ(ds.FieldByName(u"NOTE").AsString(), u"old");

  ds.Next();
  ASSERT_EQ(ds.CurrentObjectOID(), u"0000000006");
  TField& note = ds.FieldByName(u"NOTE");
  EXPECT_THROW((void)note.AsString(), dynsql::EDataProtection_CannotRead);
  ds.Edit();
  EXPECT_THROW(note.SetAsString(u"lost"), dynsql::EDataProtection_CannotRead);
  EXPECT_THROW(ds.CreateBlobStream(&note, bmWrite), dynsql::EDataProtection_CannotRead);
  ds.Cancel();
  EXPECT_EQ(hidden->Values.ParamByName(u"NOTE")->AsBytes(), (TBytes{'s', 'e', 'c', 'r', 'e', 't'}));
  EXPECT_EQ(hidden->State & business::ObjectState(business::osUpdated), 0);
}

TEST_F(TObjects, ForcedFieldUpdatesWriteEachFieldIntoTheObjectAtOnce) {
  ds.ForcedFieldUpdates = true;
  ds.Open();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Anna");
  EXPECT_EQ(people[0]->Values.ParamByName(u"NAME")->AsString(), u"Anna");
  ds.Cancel();
}

// A currency field shows its amount as a double, which holds fewer digits than the amount. With each
// field written at once, the field set to the text it shows (as a grid's editor writes it back) keeps
// the amount of its own object, whatever row the grid read last.
TEST_F(TObjects, ACurrencyWrittenAtOnceKeepsItsObjectsOwnAmount) {
  std::vector<TFieldPlan> priced = PersonFields();
  priced.push_back({u"PRICE", core::dtCurrency, 0, {business::fkPersistent}, u""});
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TBusinessDataDouble>(priced);
  const Int64 amounts[] = {900000000000000001, 900000000000000002, 900000000000000003};
  people.clear();
  for (int i = 0; i < 3; ++i) {
    auto p = vcl::New<TBusinessDataDouble>(priced);
    p->OID = u"000000000" + IntToStr(i + 1);
    p->Values.ParamByName(u"PRICE")->SetAsCurrency(Currency::FromScaled(amounts[i]));
    people.push_back(p);
  }
  TDataSource source;
  source.SetDataSet(&ds);
  TDataLink window;
  window.SetBufferCount(3);
  window.SetDataSource(&source);
  ds.ForcedFieldUpdates = true;
  ds.Open();
  ds.First();
  ds.Edit();
  TField& price = ds.FieldByName(u"PRICE");
  ASSERT_EQ(price.DataType(), ftCurrency);
  price.SetAsString(price.AsString());
  EXPECT_EQ(people[0]->Values.ParamByName(u"PRICE")->AsCurrency().Scaled(), amounts[0]);
  ds.Post();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(people[i]->Values.ParamByName(u"PRICE")->AsCurrency().Scaled(), amounts[i]) << i;
  window.SetDataSource(nullptr);
}

// A key typed to search by (SetKey) belongs to no object: written at once, or validated as a record,
// it would change the object of the record the cursor stands on.
TEST_F(TObjects, AKeyTypedToSearchByIsNotWrittenIntoTheCurrentObject) {
  const struct {
    const char* How;
    bool Forced;
    bool Validated;
  } cases[] = {{"written at once", true, false}, {"validated", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.How);
    people[0]->State = 0;
    ds.ForcedFieldUpdates = c.Forced;
    ds.Open();
    ds.SetKey();
    ds.FieldByName(u"NAME").SetAsString(u"Bob");
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob") << "the key as typed";
    if (c.Validated) EXPECT_TRUE(ds.ValidateNow());
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
    EXPECT_EQ(people[0]->Values.ParamByName(u"NAME")->AsString(), u"Ann");
    EXPECT_EQ(people[0]->State & business::ObjectState(business::osUpdated), 0);
    EXPECT_EQ(ds.Collection()->GetCount(), 2);
    ds.Close();
  }
}

class TLockedName : public TBusinessDataDouble {
 public:
  using TBusinessDataDouble::TBusinessDataDouble;
  void SetFieldValues(core::TQvParameters* AParams) override {
    if (core::TQvParameter* p = AParams->ParamByName(u"NAME"); p && p->AsString() == u"bad")
      throw core::QvError(1531, u"locked", core::esSerious);
    TBusinessDataDouble::SetFieldValues(AParams);
  }
};
// A value the object refuses while fields are written at once (the warning shown, the edit aborted)
// does not stay in the record: the record shows the object's value again, and the edit posts.
TEST_F(TObjects, AValueTheObjectRefusesAtOnceLeavesTheRecordShowingTheObject) {
  auto locked = vcl::New<TLockedName>(PersonFields());
  locked->OID = u"0000000009";
  locked->Values.ParamByName(u"ID")->SetAsInteger(9);
  locked->Values.ParamByName(u"NAME")->SetAsString(u"Zed");
  people.insert(people.begin(), IPtr<TBusinessDataDouble>(locked.get()));
  ds.ForcedFieldUpdates = true;
  ds.Open();
  ds.Edit();
  EXPECT_THROW(ds.FieldByName(u"NAME").SetAsString(u"bad"), vcl::EAbort);
  EXPECT_EQ(ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Zed");
  EXPECT_EQ(locked->Values.ParamByName(u"NAME")->AsString(), u"Zed");
  EXPECT_NO_THROW(ds.Post());
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Zed");
}

TEST_F(TObjects, AProtectedFieldCannotBeRead) {
  auto hidden = vcl::New<TProtectedPerson>();
  hidden->OID = u"0000000007";
  hidden->Values.ParamByName(u"NAME")->SetAsString(u"secret");
  people = {hidden};
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 0);
  try {
    (void)ds.FieldByName(u"NAME").AsString();
    FAIL() << "no error";
  } catch (const dynsql::EDataProtection_CannotRead& e) {
    EXPECT_EQ(e.Message(), u"Nemáte oprávnění k hodnotě chráněné položky \"NAME\" z třídy \"Objekt\" záznamu \"0000000007\"!");
  }
  EXPECT_FALSE(ds.Accessible(u"NAME", u""));
  EXPECT_TRUE(ds.Accessible(u"ID", u""));
}

TEST_F(TObjects, AProtectedFieldShowsAsterisksAndDropsWhatIsWrittenThroughTheProtectedOperations) {
  auto hidden = vcl::New<TProtectedPerson>();
  hidden->OID = u"0000000007";
  hidden->Values.ParamByName(u"ID")->SetAsInteger(7);
  hidden->Values.ParamByName(u"NAME")->SetAsString(u"secret");
  people = {hidden};
  ds.Open();
  TField& name = ds.FieldByName(u"NAME");
  EXPECT_EQ(cmpl::GetProtectedDisplayText(name), u"*****");
  EXPECT_EQ(cmpl::GetProtectedText(name), u"*****");
  EXPECT_EQ(cmpl::GetProtectedAsString(name), u"*****");
  EXPECT_EQ(ds.GetFieldDisplayText(u"NAME"), u"*****");
  EXPECT_EQ(cmpl::GetProtectedDisplayText(ds.FieldByName(u"ID")), u"7");
  ds.Edit();
  cmpl::SetProtectedText(name, u"guessed");
  cmpl::SetProtectedText(ds.FieldByName(u"ID"), u"8");
  ds.Post();
  EXPECT_EQ(hidden->Values.ParamByName(u"NAME")->AsString(), u"secret");
  EXPECT_EQ(hidden->Values.ParamByName(u"ID")->AsInteger(), 8);
}

TEST_F(TObjects, TakingOverADatasetCopiesItsHandlersByName) {
  TQvObjectDataSet source;
  THandler<void(TDataSet*)> scroll{[](TDataSet*) {}};
  THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> validate{
      [](dynsql::TQvDataDataSet*, const String&, bool&) {}};
  source.AfterScroll = scroll.Method();
  source.OnValidate = validate.Method();
  source.OnInsertObject = {};
  source.SetOptions(dynsql::DataSetOption(dynsql::doNoSave));
  source.Mappings().Add(u"NAME=KeyName");
  TQvObjectDataSet target;
  target.OnOpen = onOpen.Method();  // OnOpen is not taken over
  target.QvAssignDataset(source);
  EXPECT_TRUE(target.AfterScroll == scroll.Method());
  EXPECT_TRUE(target.OnValidate == validate.Method());
  EXPECT_TRUE(target.OnOpen == onOpen.Method());
  EXPECT_TRUE(target.HasOption(dynsql::doNoSave));
  EXPECT_EQ(target.Mappings().Strings(0), u"NAME=KeyName");
}

TEST_F(TObjects, TakingOverItselfChangesNothing) {
  auto* name = new TWideStringField(&ds);
  name->SetFieldName(u"NAME");
  name->SetSize(20);
  name->SetDataSet(&ds);
  ds.QvAssignDataset(ds);
  EXPECT_EQ(ds.FieldCount(), 1);
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
}

TEST_F(TObjects, ANewRecordIsReadAsTheNewObjectWhileItIsTypedAndCalculated) {
  // A person who hides NAME: a new record must not be judged by the row it stands before.
  auto guarded = vcl::New<TProtectedPerson>();
  guarded->OID = u"0000000003";
  people.push_back(guarded);
  auto* name = new TWideStringField(&ds);
  name->SetFieldName(u"NAME");
  name->SetSize(20);
  name->SetDataSet(&ds);
  auto* length = new TIntegerField(&ds);
  length->SetFieldName(u"LENGTH");
  length->SetFieldKind(fkCalculated);
  length->SetDataSet(&ds);
  THandler<void(TDataSet*)> calc{[&](TDataSet*) {
    length->SetAsInteger(static_cast<Integer>(cmpl::GetProtectedAsString(ds.FieldByName(u"NAME")).size()));
  }};
  ds.OnCalcFields = calc.Method();
  TDataSource source;
  source.SetDataSet(&ds);
  std::vector<String> seenOnInsert;
  THandler<void(TObject*)> stateChange{[&](TObject*) {
    if (ds.State() == dsInsert) seenOnInsert.push_back(ds.FieldByName(u"NAME").AsString());
  }};
  source.OnStateChange = stateChange.Method();
  ds.Open();
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "insert");
    seenOnInsert.clear();
    ds.Last();  // the guarded person
    EXPECT_EQ(length->AsInteger(), 5);
    append ? ds.Append() : ds.Insert();
    EXPECT_EQ(seenOnInsert, std::vector<String>{u""});
    ds.FieldByName(u"NAME").SetAsString(u"Eve");
    EXPECT_EQ(length->AsInteger(), 3);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Eve");
    ds.Cancel();
  }
  source.OnStateChange = {};
  ds.OnCalcFields = {};
}

TEST_F(TObjects, SelectionByIDsMarksTheRowsInCollectionOrder) {
  ds.Open();
  ds.SetSelected(std::vector<String>{u"0000000002", u"0000000009"}, true);
  EXPECT_FALSE(ds.Collection()->GetItem(0)->GetSelected());
  EXPECT_TRUE(ds.Collection()->GetItem(1)->GetSelected());
  EXPECT_EQ(people[1]->Refreshes, 1);
  EXPECT_EQ(people[0]->Refreshes, 0);
  ds.SetSelected(u"0000000001", false);
  EXPECT_TRUE(ds.Collection()->GetItem(0)->GetSelected());
  ds.SetSelected(u"0000000099", false);  // no such row: nothing
}

// A fake field follows the values its record shows: those of the object read again
// (RefreshCurrentItem, UpdateFields), those of a new record's prefilled object, those of a field
// written into the object at once.
TEST_F(TObjects, AFakeFieldFollowsTheValuesOfItsRecordsObject) {
  for (const char16_t* name : {u"ID", u"NAME", u"FAKE_LABEL"}) {
    auto* f = name == String(u"ID") ? static_cast<TField*>(new TIntegerField(&ds)) : new TWideStringField(&ds);
    if (auto* w = dynamic_cast<TWideStringField*>(f)) w->SetSize(30);
    f->SetFieldName(name);
    f->SetDataSet(&ds);
  }
  THandler<void(dynsql::TQvDataDataSet*, core::TQvParameters*)> get{
      [](dynsql::TQvDataDataSet* AD, core::TQvParameters* AP) {
        AP->ParamByName(u"FAKE_LABEL")->SetAsString(u"<" + AD->FieldByName(u"NAME").AsString() + u">");
      }};
  ds.OnGetFakeFields = get.Method();
  space->Prepare = [](TBusinessDataDouble& AO) { AO.Values.ParamByName(u"NAME")->SetAsString(u"Nový"); };
  ds.ForcedFieldUpdates = true;
  ds.Open();
  TField& label = ds.FieldByName(u"FAKE_LABEL");
  EXPECT_EQ(label.AsString(), u"<Ann>");
  people[0]->Values.ParamByName(u"NAME")->SetAsString(u"Anička");
  ds.RefreshCurrentItem();
  EXPECT_EQ(label.AsString(), u"<Anička>");
  people[0]->Values.ParamByName(u"NAME")->SetAsString(u"Andula");
  ds.UpdateFields(false, false);
  EXPECT_EQ(label.AsString(), u"<Andula>");
  ds.Append();
  EXPECT_EQ(label.AsString(), u"<Nový>");
  ds.FieldByName(u"NAME").SetAsString(u"Eva");
  EXPECT_EQ(label.AsString(), u"<Eva>");
  ds.Cancel();
  EXPECT_EQ(label.AsString(), u"<Bob>");  // the last record, where Append went
}

TEST_F(TObjects, FieldsOfLinkedObjectsAreComputedAndABadOneIsLeftEmpty) {
  auto person = vcl::New<TLinkedPerson>();
  person->OID = u"0000000005";
  people = {person};
  for (const char16_t* name : {u"ID", u"NAME"}) {
    auto* f = name == String(u"ID") ? static_cast<TField*>(new TIntegerField(&ds)) : new TWideStringField(&ds);
    if (auto* w = dynamic_cast<TWideStringField*>(f)) w->SetSize(20);
    f->SetFieldName(name);
    f->SetDataSet(&ds);
  }
  for (const char16_t* name : {u"CITY.NAME", u"STREET.NAME", u"CITY.REGION.NAME"}) {
    auto* f = new TWideStringField(&ds);
    f->SetFieldName(name);
    f->SetSize(30);
    f->SetFieldKind(fkCalculated);
    f->SetDataSet(&ds);
  }
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"CITY.NAME").AsString(), u"5:NAME");
  EXPECT_EQ(ds.FieldByName(u"STREET.NAME").AsString(), u"");       // the object has no such link
  EXPECT_EQ(ds.FieldByName(u"CITY.REGION.NAME").AsString(), u"");  // two dots: not computed here
  // A record being appended or inserted is computed from its new object (which has no links), not
  // from the object of the row it stands by, also once a field was typed.
  for (bool append : {true, false}) {
    SCOPED_TRACE(append ? "append" : "insert");
    append ? ds.Append() : ds.Insert();
    EXPECT_EQ(ds.FieldByName(u"CITY.NAME").AsString(), u"");
    ds.FieldByName(u"NAME").SetAsString(u"Eve");
    EXPECT_EQ(ds.FieldByName(u"CITY.NAME").AsString(), u"");
    ds.Cancel();
    EXPECT_EQ(ds.FieldByName(u"CITY.NAME").AsString(), u"5:NAME");
  }
}

TEST_F(TObjects, TheHashesFollowTheValues) {
  ds.Open();
  const Cardinal buffer = ds.GetHashOfActiveBuffer();
  const Cardinal object = ds.GetHashOfCurrentObject();
  ds.Next();
  EXPECT_NE(ds.GetHashOfActiveBuffer(), buffer);
  EXPECT_NE(ds.GetHashOfCurrentObject(), object);
  ds.Prior();
  EXPECT_EQ(ds.GetHashOfActiveBuffer(), buffer);
  EXPECT_EQ(ds.GetHashOfCurrentObject(), object);
}

TEST_F(TObjects, FillingFromAMonikerCollectionLeavesOutDeletedAndFilteredRows) {
  auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
  for (auto [id, name, state] : {std::tuple{3, u"Cyd", business::TQvBusinessObjectStates(0)},
                                 std::tuple{4, u"Dan", business::ObjectState(business::osDeleted)},
                                 std::tuple{5, u"Eve", business::ObjectState(business::osMarkForDelete)},
                                 std::tuple{6, u"Fay", business::TQvBusinessObjectStates(0)},
                                 std::tuple{7, u"Gus", business::TQvBusinessObjectStates(0)}}) {
    auto p = Person(id, name);
    p->State = state;
    collection->Monikers.push_back(TBusinessMonikerDouble::Of(p));
  }
  THandler<void(const IPtr<business::IQvBusinessMoniker>&, bool&)> filter{
      [](const IPtr<business::IQvBusinessMoniker>& ARow, bool& AAccept) { AAccept = ARow->GetOID() != u"0000000006"; }};
  ds.OnFilterRowEvent = filter.Method();
  THandler<void(TDataSet*)> fill{[&](TDataSet*) { ds.FillFromCollectionMoniker(collection); }};
  ds.OnOpen = fill.Method();
  ds.Open();
  std::vector<String> names;
  for (ds.First(); !ds.Eof(); ds.Next()) names.push_back(ds.FieldByName(u"NAME").AsString());
  EXPECT_EQ(names, (std::vector<String>{u"Cyd", u"Gus"}));
}

// Filling an open dataset shows the new rows from the first, whichever record was shown and however
// it was being changed: an edit is posted first, as when moving off the record.
TEST_F(TObjects, FillingAnOpenDatasetShowsTheNewRowsFromTheFirst) {
  struct TCase {
    const char* What;
    std::vector<String> Names;  // of the collection filled in
    bool Editing;
  } cases[] = {{"browsing", {u"Cyd", u"Dan"}, false}, {"editing", {u"Cyd"}, true}, {"browsing, no rows", {}, false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
    for (const String& name : c.Names) collection->Monikers.push_back(TBusinessMonikerDouble::Of(Person(3, name)));
    ds.Open();
    ds.Next();
    if (c.Editing) {
      ds.Edit();
      ds.FieldByName(u"NAME").SetAsString(u"Zed");
    }
    ds.FillFromCollectionMoniker(collection);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), static_cast<Integer>(c.Names.size()));
    if (c.Editing) EXPECT_EQ(people[1]->Values.ParamByName(u"NAME")->AsString(), u"Zed");
    if (c.Names.empty()) {
      EXPECT_TRUE(ds.Eof() && ds.Bof());
    } else {
      EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), c.Names[0]);
      ds.Edit();
      ds.FieldByName(u"NAME").SetAsString(u"Changed");
      ds.Post();
      EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Changed");
    }
    ds.Close();
  }
}

// A handler that opens the dataset again while it opens (its OnOpen, a row filter) changes nothing:
// the rows are read once and the record buffers made once.
TEST_F(TObjects, AnOpenAskedWhileTheDatasetOpensChangesNothing) {
  auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
  for (int id : {3, 4}) collection->Monikers.push_back(TBusinessMonikerDouble::Of(Person(id, u"X")));
  THandler<void(const IPtr<business::IQvBusinessMoniker>&, bool&)> filter{
      [&](const IPtr<business::IQvBusinessMoniker>&, bool& AAccept) {
        AAccept = true;
        ds.Open();
      }};
  ds.OnFilterRowEvent = filter.Method();
  THandler<void(TDataSet*)> fill{[&](TDataSet*) {
    ds.Open();
    ds.FillFromCollectionMoniker(collection);
  }};
  ds.OnOpen = fill.Method();
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Close();
  EXPECT_FALSE(ds.Active());
}

/// A scripting engine that notes the datasets it is told of.
class TScriptEngineDouble : public vcl::TInterfacedObject, public core::IQvScriptingEngine, public core::IQvScriptDataSetAssign {
  VCL_CLASS(TScriptEngineDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvScriptingEngine, core::IQvScriptDataSetAssign)
 public:
  struct TNotice {
    String ClassName;
    TObject* Source;
    TObject* Target;
  };
  std::vector<TNotice> Notices;
  void DataSetAssigned(const String& AClassName, TObject* ASource, TObject* ATarget) override {
    Notices.push_back({AClassName, ASource, ATarget});
  }
  bool IsAvailableScript(core::TQvScriptKind, const String&) override { return false; }
  Variant Run(core::TQvScriptKind, const String&, const String&, const Variant&) override { return {}; }
  Variant Run1(core::TQvScriptKind, const String&, const String&, Variant&) override { return {}; }
  bool HasScript(core::TQvScriptKind, const String&, const String&) override { return false; }
  Variant CreateScriptingArgs(std::span<const Variant>) override { return {}; }
  void ClearCache(core::TQvScriptKind) override {}
  String ScriptSignature(core::TQvScriptKind, const String&, const String&) override { return {}; }
  IPtr<qrl::IQvList<core::TScriptFunction>> GetScriptFuncs(
      core::TQvScriptKinds, const std::function<bool(const core::TScriptFunction&)>&) override {
    return nullptr;
  }
};

/// A central cache whose contexts lead back to it and whose scripting engine is the given one.
class TScriptingCentral : public qorvatest::TCentralCacheDouble {
 public:
  IPtr<core::IQvScriptingEngine> Engine;
  IPtr<core::IQvContext> CreateContext() override {
    auto context = vcl::New<qorvatest::TContextDouble>();
    context->FCentral = IPtr<core::IQvCentralCache>(this);
    return context;
  }
  IPtr<core::IQvScriptingEngine> GetScriptEngine() override { return Engine; }
};

/// An object space that is a central cache as well (through Central).
class TCachedSpace : public TPeopleSpace {
 public:
  IPtr<TScriptingCentral> Central = vcl::New<TScriptingCentral>();
  vcl::HRESULT QueryInterface(const TGUID& AIID, void** AObj) noexcept override {
    if (AIID == core::IQvCentralCache::IID) return Central->QueryInterface(AIID, AObj);
    return TPeopleSpace::QueryInterface(AIID, AObj);
  }
};

TEST(TObjectDataSetTakeOver, TheScriptingEngineHearsOfItWhileScriptsMayRun) {
  struct TCase {
    const char* Why;
    bool ScriptsOn, WithSpace, EngineHears;
    size_t Notices;
  } cases[] = {
      {"scripts on", true, true, true, 1},
      {"scripts off", false, true, true, 0},
      {"no object space", true, false, true, 0},
      {"an engine that does not listen", true, true, false, 0},
  };
  for (const TCase& c : cases) {
    auto space = vcl::New<TCachedSpace>();
    auto engine = vcl::New<TScriptEngineDouble>();
    space->Central->Engine = c.EngineHears ? IPtr<core::IQvScriptingEngine>(engine) : nullptr;
    THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{[&](TObject*) {
      return c.WithSpace ? IPtr<business::IQvObjectSpace>(space) : nullptr;
    }};
    TQvObjectDataSet source, target;
    source.OnGetObjectSpace = getSpace.Method();
    if (c.ScriptsOn) core::CFxScripting::SetOn();
    vcl::TScopeExit stop([] { core::CFxScripting::Stop(); });
    target.QvAssignDataset(source);
    ASSERT_EQ(engine->Notices.size(), c.Notices) << c.Why;
    if (c.Notices == 0) continue;
    EXPECT_EQ(engine->Notices[0].ClassName, u"TQvObjectDataSet");
    EXPECT_EQ(engine->Notices[0].Source, &source);
    EXPECT_EQ(engine->Notices[0].Target, &target);
  }
}

TEST(TObjectDataSetContext, IsMadeFromTheObjectSpaceWhenItIsACache) {
  auto space = vcl::New<TCachedSpace>();
  TQvObjectDataSet ds;
  IPtr<core::IQvContextualObject> contextual;
  ASSERT_TRUE(vcl::Supports<core::IQvContextualObject>(static_cast<business::IQvObjectSpaceKeeper*>(&ds), contextual));
  EXPECT_EQ(contextual->GetContext(), nullptr);  // no object space
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getSpace{[&](TObject*) { return IPtr<business::IQvObjectSpace>(space); }};
  ds.OnGetObjectSpace = getSpace.Method();
  IPtr<core::IQvContext> context = contextual->GetContext();
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->GetCentralCache().get(), static_cast<core::IQvCentralCache*>(space->Central.get()));
  auto plain = vcl::New<TPeopleSpace>();  // a space that is no cache gives no context
  THandler<IPtr<business::IQvObjectSpace>(TObject*)> getPlain{[&](TObject*) { return IPtr<business::IQvObjectSpace>(plain); }};
  ds.OnGetObjectSpace = getPlain.Method();
  EXPECT_EQ(contextual->GetContext(), nullptr);
}

/// Controls with the published properties of a data-bound edit, and with "ReadOnly" only.
class TBoundControl : public TWinControl {
  VCL_CLASS(TBoundControl, TWinControl)
 public:
  using TWinControl::TWinControl;
  String DataField;
  bool ReadOnly = false;
};
class TUnboundControl : public TControl {
  VCL_CLASS(TUnboundControl, TControl)
 public:
  using TControl::TControl;
  bool ReadOnly = false;
};

/// A person whose ID may not be changed.
class TFixedIDPerson : public TBusinessDataDouble {
 public:
  TFixedIDPerson() : TBusinessDataDouble(PersonFields()) {}
  bool CanUpdateField(const String& AFieldName) override { return !SameText(AFieldName, u"ID"); }
};

TEST_F(TObjects, BoundControlsAreReadOnlyWhereTheCurrentObjectMayNotUpdateTheirField) {
  static const bool registered = [] {
    vcl::TPublished<TBoundControl>()
        .Field(u"DataField", &TBoundControl::DataField)
        .Field(u"ReadOnly", &TBoundControl::ReadOnly)
        .Register();
    vcl::TPublished<TUnboundControl>().Field(u"ReadOnly", &TUnboundControl::ReadOnly).Register();
    return true;
  }();
  ASSERT_TRUE(registered);
  struct TCase {
    const char* Why;
    bool WithRow;
    bool Name, Id, Blank, Unbound;  // the ReadOnly each control ends with
  } cases[] = {
      {"a row whose ID is fixed", true, false, true, false, false},
      {"no row: every bound control read-only", false, true, true, true, false},
  };
  for (const TCase& c : cases) {
    people.clear();
    if (c.WithRow) {
      auto p = vcl::New<TFixedIDPerson>();
      p->OID = u"0000000009";
      people.push_back(p);
    }
    ds.Open();
    TBoundControl panel, name, id, blank;
    TUnboundControl unbound;
    name.DataField = u"NAME";
    id.DataField = u" ID ";
    blank.DataField = u"  ";
    for (TBoundControl* b : {&name, &id, &blank}) {
      b->ReadOnly = true;
      b->SetParent(&panel);
    }
    id.ReadOnly = false;
    blank.ReadOnly = false;
    unbound.SetParent(&panel);
    ds.UpdateReadOnlyControlsStateRecursive(&panel);
    EXPECT_EQ(name.ReadOnly, c.Name) << c.Why;
    EXPECT_EQ(id.ReadOnly, c.Id) << c.Why;
    EXPECT_EQ(blank.ReadOnly, c.Blank) << c.Why;
    EXPECT_EQ(unbound.ReadOnly, c.Unbound) << c.Why;
    EXPECT_EQ(panel.ReadOnly, !c.WithRow) << c.Why;  // the panel has a blank DataField
    for (TControl* child : {static_cast<TControl*>(&name), static_cast<TControl*>(&id),
                            static_cast<TControl*>(&blank), static_cast<TControl*>(&unbound)})
      child->SetParent(nullptr);
    ds.Close();
  }
  EXPECT_THROW(ds.UpdateReadOnlyControlsState(static_cast<TControl*>(nullptr)), EAssertionFailed);
}

/// A person of a class with one key, whose monikers compute key values (IQvMonikerKeys).
class TKeyedPerson : public TBusinessDataDouble, public business::IQvKeysStructureSource {
  VCL_CLASS(TKeyedPerson, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, business::IQvKeysStructureSource)
 public:
  TKeyedPerson() : TBusinessDataDouble(PersonFields()) {
    Key.FName = u"ByName";
    Key.FExpression = u"NAME";
    Key.DataType = qrl::ktString;
  }
  business::TQvBusinessKeyDescRecord Key;
  IPtr<business::IQvKeysStructure> GetKeysStructure(const TStrings*) override {
    auto s = vcl::New<business::TQvNewStructure>();
    s->AddKeyDesc(&Key);
    return s.As<business::IQvKeysStructure>();
  }
  IPtr<business::IQvBusinessMoniker> CreateMoniker() override {
    auto m = vcl::New<business::test::TPackageMonikerDouble>();
    m->OID = OID;
    m->Object = IPtr<business::IQvBusinessObject>(this);
    return m;
  }
};

TEST_F(TObjects, FillingFromAMonikerCollectionGivesRowsMonikersOfTheirOwnWithTheClassKeys) {
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TKeyedPerson>();
  auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
  collection->CLSID = kQvObjectDataSetClass;
  collection->ObjectSpace = space;
  for (const char16_t* oid : {u"0000000003", u"0000000004"}) {
    auto p = vcl::New<TKeyedPerson>();
    p->OID = oid;
    collection->Monikers.push_back(p->CreateMoniker());
  }
  THandler<void(TDataSet*)> fill{[&](TDataSet*) { ds.FillFromCollectionMoniker(collection); }};
  ds.OnOpen = fill.Method();
  ds.Open();
  IPtr<business::IQvKeysDefinition> keys = ds.GetKeysDefinition();
  ASSERT_EQ(keys->GetKeyDescriptions()->Count(), 1);
  EXPECT_EQ(keys->GetKeyDescriptions()->GetItem(0).FName, u"ByName");
  ASSERT_EQ(ds.MonikerCollection().GetCount(), 2);
  ASSERT_EQ(factory->Made.size(), 2u);
  for (Integer i = 0; i < 2; ++i) {
    const size_t n = static_cast<size_t>(i);
    auto* item = static_cast<business::TQvMonikerStandaloneData*>(ds.MonikerCollection().GetItem(i));
    auto* theirs = static_cast<business::test::TPackageMonikerDouble*>(collection->Monikers[n].get());
    // The row's moniker is a new one of the factory, bound (not owned) to the row's object.
    EXPECT_EQ(item->GetMoniker().get(), static_cast<business::IQvBusinessMoniker*>(factory->Made[n].get()));
    EXPECT_EQ(factory->Asked[n], std::make_tuple(Integer(0), Integer(1), kQvObjectDataSetClass, String(), Integer(0)));
    EXPECT_EQ(factory->Made[n]->Binds, std::vector<bool>{false});
    EXPECT_EQ(factory->Made[n]->GetBusinessObject(), theirs->GetBusinessObject());
    EXPECT_EQ(factory->Made[n]->Keys, keys);
    EXPECT_EQ(theirs->KeysDefinition, nullptr);  // the collection's moniker is left as it is
  }
  // A moniker added by the application computes the same keys.
  auto person = vcl::New<TKeyedPerson>();
  auto added = person->CreateMoniker();
  ds.AddMoniker(added);
  EXPECT_EQ(static_cast<business::test::TPackageMonikerDouble*>(added.get())->KeysDefinition, keys);
}

// ---- the moniker of a new row

/// The monikers the rows of ds hold.
std::vector<business::IQvBusinessMoniker*> RowMonikers(TQvObjectDataSet& ADs) {
  std::vector<business::IQvBusinessMoniker*> r;
  for (Integer i = 0; i < ADs.MonikerCollection().GetCount(); ++i)
    r.push_back(static_cast<business::TQvMonikerStandaloneData*>(ADs.MonikerCollection().GetItem(i))->GetMoniker().get());
  return r;
}

TEST_F(TObjects, MonikersThatTakeKeysFillADatasetWhoseClassHasNone) {
  // The class's template object describes no keys; the application's monikers can take keys.
  THandler<void(TDataSet*)> fill{[this](TDataSet*) {
    for (auto& p : people) {
      auto m = vcl::New<business::test::TNewMonikerDouble>();
      m->Object = p;
      ds.AddMoniker(IPtr<business::IQvBusinessMoniker>(m));
    }
  }};
  ds.OnOpen = fill.Method();
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
  EXPECT_EQ(ds.GetKeysDefinition(), nullptr);
  EXPECT_FALSE(ds.CanSortField(u"NAME"));
}

TEST_F(TObjects, ANewRowTakesANewMonikerOfTheClassWithTheKeysBoundToTheNewObject) {
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TKeyedPerson>();
  ds.Open();
  IPtr<business::IQvKeysDefinition> keys = ds.GetKeysDefinition();
  ASSERT_NE(keys, nullptr);
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Cyd");
  ds.Post();
  using TAsked = std::tuple<Integer, Integer, TGUID, String, Integer>;
  EXPECT_EQ(factory->Asked, (std::vector<TAsked>{{0, 1, kQvObjectDataSetClass, u"", 0}}));
  ASSERT_EQ(factory->Made.size(), 1u);
  ASSERT_EQ(space->Created.size(), 1u);
  const auto& moniker = factory->Made[0];
  EXPECT_EQ(moniker->Keys, keys);
  EXPECT_EQ(moniker->Binds, std::vector<bool>{false});  // bound, not owned
  EXPECT_EQ(moniker->Object.get(), static_cast<business::IQvBusinessObject*>(space->Created[0].get()));
  const auto monikers = RowMonikers(ds);
  ASSERT_EQ(monikers.size(), 3u);
  EXPECT_EQ(std::count(monikers.begin(), monikers.end(), static_cast<business::IQvBusinessMoniker*>(moniker.get())), 1);
  EXPECT_EQ(space->Created[0]->Saves, 1);
}

struct TNewRowFailure {
  const char* Name;
  business::test::TMonikerStep Step;
};

class TFailedNewRow : public TObjects, public ::testing::WithParamInterface<TNewRowFailure> {};

// Whatever step of making the row's moniker or putting the row in its place fails, the post raises
// and leaves no row and no moniker held; the record is still being inserted, and posting it again
// once the step succeeds adds exactly one row.
TEST_P(TFailedNewRow, LeavesNoRowAndTheInsertCanBePostedAgain) {
  space->Dummies[kQvObjectDataSetClass] = vcl::New<TKeyedPerson>();
  ds.Open();
  ASSERT_NE(ds.GetKeysDefinition(), nullptr);
  ds.Collection()->SetSorted(true);  // rows ordered by their monikers' identifiers
  ds.Append();
  ds.FieldByName(u"NAME").SetAsString(u"Dee");
  factory->FailAt = GetParam().Step;
  EXPECT_THROW(ds.Post(), Exception);
  EXPECT_EQ(ds.State(), dsInsert);
  EXPECT_EQ(ds.Collection()->GetCount(), 2);
  for (const auto& made : factory->Made) {
    const auto monikers = RowMonikers(ds);
    EXPECT_EQ(std::count(monikers.begin(), monikers.end(), static_cast<business::IQvBusinessMoniker*>(made.get())), 0);
  }
  EXPECT_EQ(space->Created.at(0)->Saves, 0);
  factory->FailAt = business::test::TMonikerStep::None;
  ds.Post();
  EXPECT_EQ(ds.Collection()->GetCount(), 3);
  EXPECT_EQ(space->Created.at(0)->Saves, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, TFailedNewRow,
    ::testing::Values(TNewRowFailure{"FactoryRaises", business::test::TMonikerStep::NewMoniker},
                      TNewRowFailure{"FactoryGivesNothing", business::test::TMonikerStep::NoMoniker},
                      TNewRowFailure{"KeysRefused", business::test::TMonikerStep::SetKeysDefinition},
                      TNewRowFailure{"BindRefused", business::test::TMonikerStep::Bind},
                      TNewRowFailure{"KeyUnreadable", business::test::TMonikerStep::ReadOID}),
    [](const auto& AI) { return std::string(AI.param.Name); });

TEST_F(TObjects, WithoutAMonikerFactoryANewRowCannotBePosted) {
  space->AppContext = vcl::New<qrl::TQvApplicationContext>();
  ds.Open();
  ds.Append();
  EXPECT_THROW(ds.Post(), Exception);
  EXPECT_EQ(ds.Collection()->GetCount(), 2);
  ds.Cancel();
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(TObjectDataSet, WithoutObjectSpaceOpeningFails) {
  TQvObjectDataSet ds;
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvObjectDataSetClass));
  try {
    ds.Open();
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"ObjectSpace is not Assigned.");
  }
  EXPECT_FALSE(ds.Active());
}

TEST_F(TObjects, AnAppendWithCarryCopiesTheCurrentObjectIntoTheNewOne) {
  // On an empty dataset, or one whose filter shows no record, there is nothing to carry: the new
  // object stays as prefilled. A pending edit or insert is posted first and its record carried as
  // posted.
  THandler<void(TDataSet*, bool&)> hideGone{
      [](TDataSet* AD, bool& AAccept) { AAccept = AD->FieldByName(u"NAME").AsString() != u"Gone"; }};
  ds.OnFilterRecord = hideGone.Method();
  struct TCase {
    const char* Why;
    bool Empty;
    std::function<void(TQvObjectDataSet&)> Start;
    int Assigns;
    const char16_t* Name;
    Integer Records;  // after the new record is cancelled
  } cases[] = {
      {"browsing", false, [](TQvObjectDataSet&) {}, 1, u"Bob", 2},
      {"editing", false,
       [](TQvObjectDataSet& AD) {
         AD.Edit();
         AD.FieldByName(u"NAME").SetAsString(u"Bobby");
       },
       1, u"Bobby", 2},
      {"inserting", false,
       [](TQvObjectDataSet& AD) {
         AD.Append();
         AD.FieldByName(u"NAME").SetAsString(u"Cyd");
       },
       1, u"Cyd", 3},
      {"every record hidden by its edit", false,
       [](TQvObjectDataSet& AD) {
         AD.SetFiltered(true);
         AD.Edit();
         AD.FieldByName(u"NAME").SetAsString(u"Gone");
         AD.Post();
         AD.Edit();
         AD.FieldByName(u"NAME").SetAsString(u"Gone");
         const TBookmark mark = AD.GetBookmark();
         EXPECT_THROW(AD.GotoBookmark(mark), EDatabaseError);  // posted first, then hidden
       },
       0, u"", 2},
      {"empty", true, [](TQvObjectDataSet&) {}, 0, u"", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    if (c.Empty) people.clear();
    ds.Open();
    ds.Last();
    c.Start(ds);
    ds.AppendWithCarry();
    ASSERT_FALSE(space->Created.empty());
    EXPECT_EQ(space->Created.back()->Assigns, c.Assigns);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), c.Name);
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), c.Records);
    ds.Close();
    ds.SetFiltered(false);
  }
}

TEST_F(TObjects, HidingAsksTheHideValidationInsteadOfTheDeletionCheck) {
  people[0]->DeleteAllowed = false;  // the deletion check would refuse
  ds.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
  ds.Open();
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(ds.RecordCount(), 2);
  std::vector<business::IQvBusinessObject*> asked;
  THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)> validateHide{
      [&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>& AO) { asked.push_back(AO.get()); }};
  ds.OnValidateHide = validateHide.Method();
  ds.Hide();
  EXPECT_EQ(asked, (std::vector<business::IQvBusinessObject*>{people[0].get()}));
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  // Once hidden, a plain delete validates as a delete again.
  people[1]->DeleteAllowed = false;
  EXPECT_THROW(ds.Delete(), EAbort);
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_EQ(ds.RecordCount(), 1);
}

// An edit dropped by Cancel or by closing the dataset reads the object again when the edit reached it.
TEST_F(TObjects, CancellingAnEditThatReachedTheObjectReadsTheObjectAgain) {
  struct TCase {
    const char* Why;
    std::function<void(TQvObjectDataSet&)> Drop;
  } cases[] = {{"cancelled", [](TQvObjectDataSet& AD) { AD.Cancel(); }},
               {"closed", [](TQvObjectDataSet& AD) { AD.Close(); }}};
  ds.RefreshBeforeEdit = false;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    people[0]->Refreshes = 0;
    people[0]->State = 0;  // as read again by the last case
    ds.ForcedFieldUpdates = false;
    ds.Open();
    ds.Edit();
    c.Drop(ds);
    EXPECT_EQ(people[0]->Refreshes, 0) << "nothing reached the object";
    ds.ForcedFieldUpdates = true;
    ds.Open();
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Changed");
    ASSERT_EQ(people[0]->Values.ParamByName(u"NAME")->AsString(), u"Changed");
    c.Drop(ds);
    EXPECT_EQ(people[0]->Refreshes, 1);
    ds.Close();
  }
}

/// A person that keeps what it saved and reads it back on a refresh, as a stored object does.
class TStoredPerson : public TBusinessDataDouble {
  VCL_CLASS(TStoredPerson, TBusinessDataDouble)
 public:
  explicit TStoredPerson(const String& AName) : TBusinessDataDouble(PersonFields()) {
    OID = u"0000000001";
    Values.ParamByName(u"ID")->SetAsInteger(1);
    Values.ParamByName(u"NAME")->SetAsString(AName);
    Stored.Assign(&Values);
  }
  core::TQvParameters Stored;
  void Save() override {
    TBusinessDataDouble::Save();
    Stored.Assign(&Values);
  }
  void Refresh() override {
    TBusinessDataDouble::Refresh();
    Values.Assign(&Stored);
    State &= static_cast<business::TQvBusinessObjectStates>(~business::ObjectState(business::osUpdated));
  }
};

// Under cached updates a posted change lives only in its object until it is applied: a later edit
// that is dropped (cancelled, or closed away), or a refresh before a delete the user then declines,
// must not read the stored values over it.
TEST_F(TObjects, AChangeHeldAsACachedUpdateOutlivesALaterEditThatIsDropped) {
  THandler<void(dynsql::TQvDataDataSet*, const String&, bool&)> decline{
      [](dynsql::TQvDataDataSet*, const String&, bool& APerform) { APerform = false; }};
  struct TCase {
    const char* Why;
    bool Forced;
    std::function<void(TQvObjectDataSet&)> Then;
  } cases[] = {
      {"edit cancelled", false, [](TQvObjectDataSet& AD) { AD.Edit(); AD.Cancel(); }},
      {"edit closed away", false, [](TQvObjectDataSet& AD) { AD.Edit(); AD.Close(); }},
      {"forced write cancelled", true,
       [](TQvObjectDataSet& AD) {
         AD.Edit();
         AD.FieldByName(u"NAME").SetAsString(u"Dropped");
         AD.Cancel();
       }},
      {"forced write closed away", true,
       [](TQvObjectDataSet& AD) {
         AD.Edit();
         AD.FieldByName(u"NAME").SetAsString(u"Dropped");
         AD.Close();
       }},
      {"refreshed before a declined delete", false,
       [&](TQvObjectDataSet& AD) {
         AD.SetOptions(0);
         AD.OnValidateDelete = decline.Method();
         EXPECT_THROW(AD.Delete(), EAbort);
         AD.OnValidateDelete = nullptr;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    auto person = vcl::New<TStoredPerson>(u"Ann");
    person->SoftDeleteAllowed = false;  // a warning the user is asked about
    people = {person};
    ds.SetCachedUpdates(true);
    ds.ForcedFieldUpdates = c.Forced;
    ds.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    ds.Open();
    ds.Edit();
    ds.FieldByName(u"NAME").SetAsString(u"Changed");
    ds.Post();
    ASSERT_EQ(person->Saves, 0) << "held, not stored";
    c.Then(ds);
    if (ds.Active()) {
      EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Changed");
      ds.Close();  // stores what is pending
    }
    EXPECT_EQ(person->Saves, 1);
    EXPECT_EQ(person->Stored.ParamByName(u"NAME")->AsString(), u"Changed");
    ds.SetCachedUpdates(false);
  }
}

// The pending cached updates are walked by ApplyUpdates, CancelUpdates and the close that stores
// them; the walk runs the dataset's handlers (here the one that deletes an object). A handler that
// applies, cancels or closes again is refused, so that no object is deleted twice and no walk goes
// on over buckets and rows freed under it; one that frees the form holding the dataset ends the walk.
TEST_F(TObjects, AHandlerRunWhileCachedUpdatesAreAppliedCannotWalkThemAgain) {
  using TObjectEvent =
      THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)>;
  enum TInner { ApplyAgain, CancelAgain, CloseAgain, FreeForm };
  struct TCase {
    const char* Why;
    bool Close;  // the walk is the close's, else ApplyUpdates'
    TInner Inner;
  } cases[] = {
      {"apply, applied again", false, ApplyAgain}, {"apply, cancelled", false, CancelAgain},
      {"apply, closed", false, CloseAgain},        {"close, applied", true, ApplyAgain},
      {"close, cancelled", true, CancelAgain},     {"apply, the form freed", false, FreeForm},
      {"close, the form freed", true, FreeForm},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    for (auto& p : people) p->Deletes = 0;
    auto* form = new TComponent(nullptr);
    THandler<void(TDataSet*)> fill;
    TQvObjectDataSet* data = PeopleOwnedBy(form, fill);
    data->SetCachedUpdates(true);
    data->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate) | dynsql::DataSetOption(dynsql::doNoValidateDelete));
    data->RefreshBeforeDelete = false;
    data->Open();
    data->Delete();
    data->Delete();
    int calls = 0;
    TObjectEvent deleteObject{[&](dynsql::TQvCustomObjectDataSet* ADataSet, const IPtr<business::IQvBusinessObject>& AObject) {
      if (++calls > 4) throw Exception(u"walked without end");
      switch (c.Inner) {
        case ApplyAgain: ADataSet->ApplyUpdates(); break;
        case CancelAgain: ADataSet->CancelUpdates(); break;
        case CloseAgain: ADataSet->Close(); break;
        case FreeForm: delete std::exchange(form, nullptr); return;
      }
      AObject->Delete();
    }};
    data->OnDeleteObject = deleteObject.Method();
    if (c.Inner == FreeForm) {
      EXPECT_THROW(c.Close ? data->Close() : data->ApplyUpdates(), EAbort);
      EXPECT_EQ(form, nullptr);
      EXPECT_EQ(calls, 1);
      continue;
    }
    EXPECT_THROW(c.Close ? data->Close() : data->ApplyUpdates(), EDatabaseError);
    EXPECT_EQ(calls, c.Close ? 2 : 1) << "each pending delete is tried once";
    data->OnDeleteObject = nullptr;
    data->Close();  // stores what is still pending
    for (auto& p : people) EXPECT_LE(p->Deletes, 1);
    EXPECT_EQ(people[0]->Deletes + people[1]->Deletes, c.Close ? 0 : 2);
    delete form;
  }
}

// Rows filled again while the dataset is open free the items that pending cached updates were
// made on. Applying, cancelling or storing them on close then reaches no freed item: an update whose
// record is gone is dropped, and applying or closing says so.
TEST_F(TObjects, ACachedUpdateWhoseRowWasFilledAwayReachesNoFreedRecord) {
  auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
  collection->Monikers.push_back(TBusinessMonikerDouble::Of(Person(3, u"Cyd")));
  struct TMade {
    const char* What;
    std::function<void(TQvObjectDataSet&)> Make;
  } made[] = {{"an edit posted",
               [](TQvObjectDataSet& AD) {
                 AD.Edit();
                 AD.FieldByName(u"NAME").SetAsString(u"Changed");
                 AD.Post();
               }},
              {"a new record posted", [](TQvObjectDataSet& AD) {
                 AD.Append();
                 AD.FieldByName(u"NAME").SetAsString(u"New");
                 AD.Post();
               }}};
  struct TEnd {
    const char* What;
    bool Raises;
    std::function<void(TQvObjectDataSet&)> End;
  } ends[] = {{"applied", true, [](TQvObjectDataSet& AD) { AD.ApplyUpdates(); }},
              {"cancelled", false, [](TQvObjectDataSet& AD) { AD.CancelUpdates(); }},
              {"closed", true, [](TQvObjectDataSet& AD) { AD.Close(); }}};
  for (const TMade& m : made)
    for (const TEnd& e : ends) {
      SCOPED_TRACE(std::string(m.What) + ", " + e.What);
      people[0]->Saves = 0;
      space->Created.clear();
      ds.SetCachedUpdates(true);
      ds.Open();
      m.Make(ds);
      ASSERT_EQ(ds.Updates().Count(), 1);
      ds.FillFromCollectionMoniker(collection);
      if (e.Raises)
        EXPECT_THROW(e.End(ds), EDatabaseError);
      else
        EXPECT_NO_THROW(e.End(ds));
      EXPECT_EQ(ds.Updates().Count(), 0);
      EXPECT_EQ(people[0]->Saves, 0);
      for (auto& created : space->Created) EXPECT_EQ(created->Saves, 0);
      ds.Close();
      ds.SetCachedUpdates(false);
    }
}

// A handler run while the dataset closes (its OnClose, or one a pending cached update runs) may ask
// it to open again: that open is refused, since the close goes on to drop the rows and the record
// layout the open would have made. The dataset ends closed and opens again afterwards.
TEST_F(TObjects, AnOpenAskedWhileTheDatasetClosesIsRefused) {
  using TObjectEvent =
      THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)>;
  int refused = 0;
  const auto reopen = [&] {
    try {
      ds.Open();
    } catch (const EDatabaseError&) {
      ++refused;
      throw;
    }
  };
  THandler<void(TDataSet*)> onClose{[&](TDataSet*) { reopen(); }};
  TObjectEvent onDelete{[&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&) { reopen(); }};
  const struct {
    const char* Who;
    bool Cached;
  } cases[] = {{"OnClose", false}, {"a pending delete's OnDeleteObject", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Who);
    refused = 0;
    ds.SetCachedUpdates(c.Cached);
    ds.SetOptions(dynsql::DataSetOption(dynsql::doNoValidate) | dynsql::DataSetOption(dynsql::doNoValidateDelete));
    ds.RefreshBeforeDelete = false;
    ds.Open();
    if (c.Cached) {
      ds.Delete();
      ds.OnDeleteObject = onDelete.Method();
    } else {
      ds.OnClose = onClose.Method();
    }
    EXPECT_THROW(ds.Close(), EDatabaseError);
    EXPECT_EQ(refused, 1);
    EXPECT_FALSE(ds.Active());
    ds.OnClose = {};
    ds.OnDeleteObject = {};
    ds.SetCachedUpdates(false);
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
    ds.Close();
  }
}

TEST_F(TObjects, RefreshingKeepsTheSelectedRowAndFiresOneAfterScroll) {
  int scrolls = 0;
  THandler<void(TDataSet*)> afterScroll{[&](TDataSet*) { ++scrolls; }};
  ds.Open();
  ds.Next();
  ds.AfterScroll = afterScroll.Method();
  EXPECT_TRUE(ds.RefreshAndRestoreLastSelectedItem());
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  EXPECT_EQ(scrolls, 1);
  people.erase(people.begin() + 1);  // Bob is gone after the next refresh
  scrolls = 0;
  EXPECT_FALSE(ds.RefreshAndRestoreLastSelectedItem());
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
}

TEST_F(TObjects, TheClassChangesOnlyWhileClosed) {
  const TGUID other = GuidOf("{11111111-2222-3333-4444-555555555555}");
  ds.Open();
  EXPECT_THROW(ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(other)), EDatabaseError);
  EXPECT_EQ(ds.GetBusinessObjectCLSID(), kQvObjectDataSetClass);
  EXPECT_EQ(ds.RecordCount(), 2);
  ds.Close();
  ds.SetBusinessObjectCLSID(qrl::QRLGuid::Pack(other));
  EXPECT_EQ(ds.GetBusinessObjectCLSID(), other);
}

// The object dataset's own handlers (the fields updated after a refresh, the object deleted or hidden,
// the new record's object made) may close the form that owns the dataset for good: the step is given
// up with EAbort and nothing of the freed dataset is touched afterwards.
TEST_F(TObjects, AnObjectHandlerThatFreesTheDatasetsOwnerGivesUpTheStep) {
  using TObjectEvent =
      THandler<void(dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&)>;
  enum TBy {
    AfterUpdateFields,
    DeleteObject,
    ValidateHide,
    BeforePrefill,
    FinalPrefill,
    InsertObject,
    Open,
    Close,
    FilterRow,
    FieldChange
  };
  struct TCase {
    const char* What;
    TBy By;
    std::function<void(TQvObjectDataSet&)> Act;
  };
  const TCase cases[] = {
      {"a delete refreshing first, OnAfterUpdateFields", AfterUpdateFields,
       [](TQvObjectDataSet& AData) { AData.Delete(); }},
      {"RefreshCurrentItem, OnAfterUpdateFields", AfterUpdateFields,
       [](TQvObjectDataSet& AData) { AData.RefreshCurrentItem(); }},
      {"a delete, OnDeleteObject", DeleteObject, [](TQvObjectDataSet& AData) { AData.Delete(); }},
      {"Hide, OnValidateHide", ValidateHide, [](TQvObjectDataSet& AData) { AData.Hide(); }},
      {"Append, OnBeforePrefillObject", BeforePrefill, [](TQvObjectDataSet& AData) { AData.Append(); }},
      {"Append, OnFinalPrefillObject", FinalPrefill, [](TQvObjectDataSet& AData) { AData.Append(); }},
      {"Insert, OnInsertObject", InsertObject, [](TQvObjectDataSet& AData) { AData.Insert(); }},
      {"AppendWithCarry, OnFinalPrefillObject", FinalPrefill,
       [](TQvObjectDataSet& AData) { AData.AppendWithCarry(); }},
      {"Open, OnOpen", Open,
       [](TQvObjectDataSet& AData) {
         AData.Close();
         AData.Open();
       }},
      {"Close, OnClose", Close, [](TQvObjectDataSet& AData) { AData.Close(); }},
      {"Open filling from a moniker collection, OnFilterRowEvent", FilterRow,
       [](TQvObjectDataSet& AData) {
         AData.Close();
         AData.Open();
       }},
      {"UpdateFields telling the changed fields, a field's OnChange", FieldChange,
       [](TQvObjectDataSet& AData) { AData.UpdateFields(false, true); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* owner = new TComponent(nullptr);
    auto* data = new TQvObjectDataSet(owner);
    int freed = 0;
    const auto free = [&] {
      ++freed;
      delete std::exchange(owner, nullptr);
    };
    THandler<void(TObject*)> notify{[&](TObject*) { free(); }};
    TObjectEvent objectEvent{
        [&](dynsql::TQvCustomObjectDataSet*, const IPtr<business::IQvBusinessObject>&) { free(); }};
    THandler<IPtr<business::IQvBusinessObject>(TDataSet*)> insert{[&](TDataSet*) {
      free();
      return IPtr<business::IQvBusinessObject>(Person(9, u"Given"));
    }};
    THandler<void(TDataSet*)> opening{[&](TDataSet*) { free(); }};
    THandler<void(TField*)> changed{[&](TField*) { free(); }};
    auto collection = vcl::New<business::test::TMonikerCollectionDouble>();
    collection->Monikers.push_back(TBusinessMonikerDouble::Of(Person(3, u"Cyd")));
    THandler<void(TDataSet*)> fillFromCollection{
        [&](TDataSet*) { data->FillFromCollectionMoniker(collection); }};
    THandler<void(const IPtr<business::IQvBusinessMoniker>&, bool&)> filter{
        [&](const IPtr<business::IQvBusinessMoniker>&, bool&) { free(); }};
    THandler<void(TDataSet*)> fill{[&](TDataSet*) {
      for (auto& p : people) data->AddMoniker(TBusinessMonikerDouble::Of(p));
    }};
    data->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvObjectDataSetClass));
    data->OnGetObjectSpace = getSpace.Method();
    data->OnOpen = fill.Method();
    data->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    data->RefreshBeforeDelete = c.By == AfterUpdateFields;
    data->Open();
    switch (c.By) {
      case AfterUpdateFields: data->OnAfterUpdateFields = notify.Method(); break;
      case DeleteObject: data->OnDeleteObject = objectEvent.Method(); break;
      case ValidateHide: data->OnValidateHide = objectEvent.Method(); break;
      case BeforePrefill: data->OnBeforePrefillObject = objectEvent.Method(); break;
      case FinalPrefill: data->OnFinalPrefillObject = objectEvent.Method(); break;
      case InsertObject: data->OnInsertObject = insert.Method(); break;
      case Open: data->OnOpen = opening.Method(); break;
      case Close: data->OnClose = opening.Method(); break;
      case FilterRow:
        data->OnOpen = fillFromCollection.Method();
        data->OnFilterRowEvent = filter.Method();
        break;
      case FieldChange:
        // The object changed behind the record: two fields read again differ from the record.
        data->FieldByName(u"NAME").OnChange = changed.Method();
        people[0]->Values.ParamByName(u"NAME")->SetAsString(u"Other");
        people[0]->Values.ParamByName(u"ID")->SetAsInteger(7);
        break;
    }
    EXPECT_THROW(c.Act(*data), EAbort);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
    delete owner;
  }
}

// A refresh that keeps the selected row, or a search walking the rows, runs the dataset's handlers
// on the way. One that closes the form owning the dataset for good: a Before handler gives the step
// up with EAbort, an After handler ends it there; nothing of the freed dataset is touched afterwards.
TEST_F(TObjects, ARefreshOrSearchWhoseHandlerFreesTheDatasetsOwnerEndsThere) {
  struct TCase {
    const char* What;
    TDataSetNotifyEvent TDataSet::*Event;
    bool Aborts;
    std::function<void(TQvObjectDataSet&)> Act;
  };
  const auto refresh = [](TQvObjectDataSet& AData) {
    EXPECT_FALSE(AData.RefreshAndRestoreLastSelectedItem());
  };
  const TCase cases[] = {
      {"RefreshAndRestoreLastSelectedItem, BeforeRefresh", &TDataSet::BeforeRefresh, true, refresh},
      {"RefreshAndRestoreLastSelectedItem, AfterRefresh", &TDataSet::AfterRefresh, false, refresh},
      {"Locate walking the rows, AfterScroll", &TDataSet::AfterScroll, false,
       [](TQvObjectDataSet& AData) { EXPECT_FALSE(AData.Locate(u"NAME", Variant(u"Bob"), {})); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TComponent* owner = new TComponent(nullptr);
    THandler<void(TDataSet*)> fill;
    auto* data = PeopleOwnedBy(owner, fill);
    data->Open();
    int freed = 0;
    THandler<void(TDataSet*)> freeOwner{[&](TDataSet*) {
      ++freed;
      delete std::exchange(owner, nullptr);
    }};
    data->*c.Event = freeOwner.Method();
    if (c.Aborts)
      EXPECT_THROW(c.Act(*data), EAbort);
    else
      c.Act(*data);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(owner, nullptr);
    delete owner;
  }
}

// A refresh that keeps the selected row first asks the filter whether that row is shown: a filter
// that closes the form owning the dataset for good gives the refresh up with EAbort.
TEST_F(TObjects, ARefreshWhoseFilterFreesTheDatasetsOwnerGivesItUp) {
  TComponent* owner = new TComponent(nullptr);
  THandler<void(TDataSet*)> fill;
  auto* data = PeopleOwnedBy(owner, fill);
  bool armed = false;
  int freed = 0;
  THandler<void(TDataSet*, bool&)> filter{[&](TDataSet*, bool&) {
    if (!armed) return;
    ++freed;
    delete std::exchange(owner, nullptr);
  }};
  data->OnFilterRecord = filter.Method();
  data->SetFiltered(true);
  data->Open();
  armed = true;
  EXPECT_THROW(data->RefreshAndRestoreLastSelectedItem(), EAbort);
  EXPECT_EQ(freed, 1);
  EXPECT_EQ(owner, nullptr);
  delete owner;
}

// The record's object was changed by someone else since it was read: before the edit the dataset
// tells the user so in a message box. While that box runs its loop, a queued event may close the form
// that owns the dataset for good: the edit is given up there (EAbort), nothing of the freed dataset is
// touched afterwards.
class TVersionedPerson : public TBusinessDataDouble, public backend::IQvPersistenceInfo, public business::IQvObjectSpaceKeeper {
  VCL_CLASS(TVersionedPerson, TBusinessDataDouble)
  VCL_INTERFACES(TBusinessDataDouble, backend::IQvPersistenceInfo, business::IQvObjectSpaceKeeper)
 public:
  using TBusinessDataDouble::TBusinessDataDouble;
  TGUID PersistClass;
  IPtr<business::IQvObjectSpace> Space;
  TGUID GetPersistClassId() override { return PersistClass; }
  IPtr<business::IQvObjectSpace> GetObjectSpace() override { return Space; }
};

class TFreeingUI : public core::TQvHeadlessUIBackend {
 public:
  std::function<void()> WhileShown;
  Integer ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) override {
    if (WhileShown) std::exchange(WhileShown, nullptr)();
    return core::TQvHeadlessUIBackend::ShowMessageBox(ARequest);
  }
};

TEST_F(TObjects, AFormFreedWhileTheChangedRecordMessageShowsGivesUpTheEdit) {
  const TGUID persist = GuidOf("{44444444-0000-0000-0000-0000000000B1}");
  core::InitializeParamsUnit();
  backend::InitializeBackendDescriptorUnit();
  backend::InitializeBackendPersistDescriptorUnit();
  {
    business::test::THostDouble host;
    {
      backend::TQvPersistSQLClassDescriptor w(qrl::GetGlobalAppContext());
      ASSERT_TRUE(w.Open(persist, backend::TQvTypeOpen::toWriteOnly));
      w.SetTableName(u"PEOPLE");
      w.Flush();
    }
    auto storage = vcl::New<business::test::TPersistingSpaceDouble>();
    auto row = std::make_shared<backend::TQvInputRowBuffer>();
    row->NewIntData(u"Version", 4);  // stored by someone else
    storage->Class->Action->Rows.push_back(row);
    auto person = vcl::New<TVersionedPerson>(PersonFields());
    person->OID = u"0000000001";
    person->Version = 3;
    person->PersistClass = persist;
    person->Space = IPtr<business::IQvObjectSpace>(storage);
    person->Values.ParamByName(u"ID")->SetAsInteger(1);

    TFreeingUI freeing;
    core::TQvScopedUIBackend shown{&freeing};
    auto* owner = new TComponent(nullptr);
    auto* data = new TQvObjectDataSet(owner);
    THandler<void(TDataSet*)> fill{[&](TDataSet*) { data->AddMoniker(TBusinessMonikerDouble::Of(person)); }};
    data->SetBusinessObjectCLSID(qrl::QRLGuid::Pack(kQvObjectDataSetClass));
    data->OnGetObjectSpace = getSpace.Method();
    data->OnOpen = fill.Method();
    data->SetOptions(dynsql::DataSetOption(dynsql::doNoValidate));
    data->RefreshBeforeEdit = true;
    data->Open();
    freeing.WhileShown = [&owner] { delete std::exchange(owner, nullptr); };
    EXPECT_THROW(data->Edit(), vcl::EAbort);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(freeing.MessageBoxes().size(), 1u);
    delete owner;
  }
  backend::FinalizeBackendPersistDescriptorUnit();
  backend::FinalizeBackendDescriptorUnit();
}

}  // namespace

