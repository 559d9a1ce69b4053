// Data items and data bookmarks: the bookmark names a living item only, the item's link to its
// collection, and the moniker item's field reads and refresh through its business object.
#include "business/DataItems.h"

#include <gtest/gtest.h>

#include "base/Utf.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/Descriptor.h"
#include "backend/PersistDescriptor.h"
#include "backend/ReposDoubles.h"
#include "business/BusinessData.h"
#include "business/BusinessDataDoubles.h"
#include "business/CollectionDoubles.h"
#include "business/DataCollections.h"
#include "business/ObjectSpaces.h"
#include "core/Params.h"

namespace {

using namespace business;
using business::test::TChangeRecorder;
using business::test::TKeyItem;

// Both items live through the whole test, so equal bytes from two calls on a, and different bytes
// from b, show that a bookmark belongs to the item and not to the call.
TEST(DataBookmarks, ABookmarkTurnsBackIntoItsItemAndEachItemHasItsOwn) {
  TKeyItem a(u"A", u"1"), b(u"B", u"2");
  const vcl::TBytes markA = a.AsDataBookmark();
  EXPECT_EQ(markA.size(), 8u);
  EXPECT_EQ(markA, a.AsDataBookmark());
  EXPECT_NE(markA, b.AsDataBookmark());
  EXPECT_EQ(DataBookmarkToDataItem(markA), &a);
  EXPECT_EQ(DataBookmarkToDataItem(b.AsDataBookmark()), &b);
}

// Bytes that are no bookmark of a living item are refused before anything is read through them.
// Under AddressSanitizer a read of the freed item would abort the run.
TEST(DataBookmarks, BookmarksOfTheWrongLengthOrOfFreedItemsAreRefused) {
  // Allocated on the heap so that the item can be freed while its bookmark, taken while it still
  // lived, stays behind for the rows below.
  auto* gone = new TKeyItem(u"A", u"1");
  const vcl::TBytes stale = gone->AsDataBookmark();
  delete gone;
  vcl::TBytes address(8);
  const auto raw = reinterpret_cast<uintptr_t>(&stale);  // an address, not a bookmark
  // Writes the address lowest byte first, so 0x1234 would give 34 12 and then six zero bytes. The
  // result has the right length and differs from a bookmark only in its content.
  for (size_t i = 0; i < 8; ++i) address[i] = static_cast<uint8_t>(raw >> (8 * i));
  // Zero, seven and nine bytes must fail on their length. The last three rows are eight bytes
  // long, so only a check of the content can refuse them.
  const std::vector<vcl::TBytes> rows = {{}, vcl::TBytes(7, 1), vcl::TBytes(9, 1), stale, address,
                                         vcl::TBytes(8, 0xFF)};
  TKeyItem successor(u"B", u"2");  // may take the freed item's place in the table of living items
  EXPECT_NE(successor.AsDataBookmark(), stale);
  auto col = vcl::New<TQvDataCollection>(nullptr);
  for (const vcl::TBytes& bytes : rows) {
    SCOPED_TRACE(bytes.size());
    try {
      // A call that returns reaches ADD_FAILURE, which records the failure and lets the loop go on
      // to the next row. An exception of another type than EBookmark is not caught here and ends
      // the test.
      DataBookmarkToDataItem(bytes);
      ADD_FAILURE() << "accepted";
    } catch (const EBookmark& e) {
      EXPECT_EQ(e.Message(), u"Invalid bookmark");
    }
    // The collection answers the same bytes in two ways: Exists gives a plain false, while
    // GetDataItemByBookmark raises as the free function does.
    EXPECT_FALSE(col->Exists(bytes));
    TQvDataItem* item = nullptr;
    EXPECT_THROW(col->GetDataItemByBookmark(bytes, item), EBookmark);
  }
}

TEST(DataItems, SettingTheSameCollectionAgainSendsNothing) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  // Attached before the item joins, so the first SetCollection counts as change 1. The count must
  // still be 1 after the second call, which names the collection the item is already in.
  TChangeRecorder changes(*col);
  auto* item = new TKeyItem(u"A", u"1");
  item->SetCollection(col.get());
  ASSERT_EQ(col->GetCount(), 1);
  EXPECT_EQ(changes.Changes, 1);
  item->SetCollection(col.get());
  EXPECT_EQ(changes.Changes, 1);
  EXPECT_EQ(col->GetCount(), 1);
}

TEST(DataItems, AnItemFreedByAnyoneLeavesItsCollectionOnce) {
  auto col = vcl::New<TQvDataCollection>(nullptr);
  auto* a = new TKeyItem(u"A", u"1");
  auto* b = new TKeyItem(u"B", u"2");
  col->AddItem(a);
  col->AddItem(b);
  // Attached only after both items were added, so the single change expected below comes from the
  // delete alone.
  TChangeRecorder changes(*col);
  delete a;  // not through the collection
  EXPECT_EQ(col->GetCount(), 1);
  EXPECT_EQ(col->GetItem(0), b);
  // Only the address is compared. The item is already freed, so nothing may be read through this
  // pointer any more.
  EXPECT_EQ(changes.DeletedItems, std::vector<TQvDataItem*>{a});
  EXPECT_EQ(changes.Changes, 1);
}

TEST(DataItems, MovingAnItemToAnotherCollectionTakesItOutOfTheFirst) {
  auto first = vcl::New<TQvDataCollection>(nullptr);
  auto second = vcl::New<TQvDataCollection>(nullptr);
  auto* item = new TKeyItem(u"A", u"1");
  first->AddItem(item);
  // The item is still in the first collection here. One call has to do both halves of the move,
  // leaving counts of 0 and 1.
  item->SetCollection(second.get());
  EXPECT_EQ(first->GetCount(), 0);
  ASSERT_EQ(second->GetCount(), 1);
  // The cast picks the collection's IQvCustomDataCollection base, so that both sides of the
  // comparison are pointers of the same type.
  EXPECT_EQ(item->GetCollection(), static_cast<IQvCustomDataCollection*>(second.get()));
  // Leaving a collection this way must not free the item: the test still holds the pointer and
  // deletes it itself two lines further on.
  item->SetCollection(nullptr);
  EXPECT_EQ(second->GetCount(), 0);
  delete item;
}

// ---- moniker data

/// A moniker item over a fixed moniker; counts DataChanged.
class TMonikerItem : public TQvMonikerData {
  VCL_CLASS(TMonikerItem, TQvMonikerData)
 public:
  // Has to be set before GetMonikerOID is called, which reads through it unchecked. HasMoniker is
  // the one method here that copes with null.
  vcl::IPtr<IQvBusinessMoniker> Moniker;
  int DataChanges = 0;
  vcl::IPtr<IQvBusinessMoniker> GetMoniker() override { return Moniker; }
  vcl::String GetMonikerOID() override { return Moniker->GetOID(); }
  bool HasMoniker() override { return Moniker != nullptr; }
  vcl::String GetKey() override { return {}; }
  // Replaces the inherited reaction with a counter, so the tests can tell how many times a read,
  // write or refresh announced a change.
  void DataChanged() override { ++DataChanges; }
};

/// An object whose state read can fail and whose refreshes are counted.
class TStateObject : public business::test::TBusinessObjectDouble {
  VCL_CLASS(TStateObject, business::test::TBusinessObjectDouble)
 public:
  bool StateFails = false;
  int Refreshes = 0;
  // The failure comes before State is looked at, so with StateFails set the value of State does
  // not matter.
  TQvBusinessObjectStates GetState() override {
    if (StateFails) throw vcl::Exception(u"no state");
    return State;
  }
  void Refresh() override { ++Refreshes; }
};

TEST(MonikerData, AnInvalidObjectOrOneWithoutAStateReadsNoFieldAndClearsEveryParameter) {
  struct TRow {
    const char* Name;
    TQvBusinessObjectStates State;
    // The second row leaves State at 0, without the invalid flag, so the parameters can only be
    // cleared there because the state read raised.
    bool StateFails;
  } rows[] = {{"invalid", ObjectState(osInvalid), false}, {"state unreadable", 0, true}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto object = vcl::New<TStateObject>();
    object->State = row.State;
    object->StateFails = row.StateFails;
    TMonikerItem item;
    item.Moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(object.get()));
    core::TQvParameters params;
    // Both parameters start with a value, since clearing an empty one would prove nothing: "kept?"
    // must become an empty string and 5 must become 0. The two types show that clearing is not
    // limited to strings.
    params.NewFromDataType(core::dtString, u"Name")->SetAsString(u"kept?");
    params.NewFromDataType(core::dtInteger, u"Count")->SetAsInteger(5);
    item.GetFieldValues(&params);  // the double supports no IQvBusinessData: reading would raise
    EXPECT_EQ(params.ParamByName(u"Name")->AsString(), u"");
    EXPECT_EQ(params.ParamByName(u"Count")->AsInteger(), 0);
  }
}

/// A profiler that notes the calls reported to it.
class TNotingProfiler : public vcl::TInterfacedObject, public profiler::IQvProfiler {
  VCL_INTERFACES(vcl::TInterfacedObject, profiler::IQvProfiler)
 public:
  // Enter and exit go into one list, so a comparison with it checks their order and pairing as
  // well as their number.
  std::vector<std::string> Calls;
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    Calls.push_back("enter " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  // The overloads that take a number instead of a method name note nothing. A call reported
  // through them would be missing from Calls and fail the test.
  void EnterProc(const vcl::String&, int32_t, const vcl::IPtr<profiler::IQvMethodData>&) override {}
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    Calls.push_back("exit " + vcl::StringToUtf8(AClass) + "." + vcl::StringToUtf8(AMethod));
  }
  void ExitProc(const vcl::String&, int32_t, const vcl::IPtr<profiler::IQvMethodData>&) override {}
  // Answers as switched on, so that a caller which asks first goes on to report its calls.
  bool GetEnabled() override { return true; }
  vcl::String GetArea() override { return u"BO"; }
  // Gives out no method data. Whoever reports a call has to manage with a null pointer here, and
  // the noting methods ignore that argument.
  vcl::IPtr<profiler::IQvMethodData> NewMethodData(std::span<const vcl::String>, std::span<const vcl::TVarRec>) override {
    return nullptr;
  }
  vcl::IPtr<profiler::IQvProfilerOwner> GetOwner() override { return nullptr; }
};

TEST(MonikerData, ReadsAndWritesAreReportedToAnInjectedProfilerAlsoWhenTheyFail) {
  auto object = vcl::New<TStateObject>();
  TMonikerItem item;
  item.Moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(object.get()));
  auto noting = vcl::New<TNotingProfiler>();
  vcl::IPtr<profiler::IQvProfilerInjection2> injection;
  // The injection interface is asked of the item through its identity. This must be an ASSERT,
  // because the next line calls through the pointer it fills.
  ASSERT_TRUE(vcl::Supports<profiler::IQvProfilerInjection2>(vcl::Identity(&item), injection));
  injection->SetProfiler2(noting, u"");
  core::TQvParameters params;
  // The double has no field access: both calls raise after they were entered.
  EXPECT_THROW(item.GetFieldValues(&params), std::exception);
  EXPECT_THROW(item.SetFieldValues(&params), std::exception);
  // Each call leaves a complete pair although its body raised, so the exit has to be reported
  // while the exception passes through. The class name is that of the item's own class,
  // TMonikerItem, although that class overrides neither method.
  EXPECT_EQ(noting->Calls, (std::vector<std::string>{"enter TMonikerItem.GetFieldValues", "exit TMonikerItem.GetFieldValues",
                                                      "enter TMonikerItem.SetFieldValues", "exit TMonikerItem.SetFieldValues"}));
}

TEST(MonikerData, RefreshTouchesOnlyALoadedObjectThatIsNotNew) {
  // Refreshes is 1 only for a loaded object without the new flag. The last row has the same state
  // as the first, 0, so being loaded is the only difference between them.
  struct TRow {
    const char* Name;
    bool Loaded;
    TQvBusinessObjectStates State;
    int Refreshes;
  } rows[] = {{"loaded", true, 0, 1}, {"new", true, ObjectState(osNew), 0}, {"not loaded", false, 0, 0}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto object = vcl::New<TStateObject>();
    object->State = row.State;
    auto moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(object.get()));
    // Binded is how the moniker double tells whether its object counts as loaded; the object
    // itself is there in every row.
    moniker->Binded = row.Loaded;
    TMonikerItem item;
    item.Moniker = moniker;
    item.Refresh();
    EXPECT_EQ(object->Refreshes, row.Refreshes);
    // Shares the expected number with the refreshes: a refresh announces one change, and a skipped
    // refresh must announce none.
    EXPECT_EQ(item.DataChanges, row.Refreshes);
  }
}

/// An object space that notes its transaction calls.
class TTransactionSpace : public business::test::TObjectSpaceDouble {
  VCL_CLASS(TTransactionSpace, business::test::TObjectSpaceDouble)
 public:
  // Set by the test alone; StartTransaction does not switch it on. Code that asked again after
  // starting would still hear false, so whether to commit must not hang on a second question.
  bool InTransaction = false;
  std::vector<std::string> Calls;
  bool GetInTransaction() override { return InTransaction; }
  void StartTransaction(backend::TQvTransactionType) override { Calls.push_back("start"); }
  void Commit() override { Calls.push_back("commit"); }
  void RollBack() override { Calls.push_back("rollback"); }
};

/// An object whose checks answer as told (or raise), kept in a transaction space.
class TCheckedObject : public business::test::TBusinessObjectDouble, public IQvObjectSpaceKeeper {
  VCL_CLASS(TCheckedObject, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, IQvObjectSpaceKeeper)
 public:
  vcl::IPtr<IQvObjectSpace> Space;
  bool Valid = true;
  // No row of the validation test changes this, so the canSave expected there follows Valid alone.
  bool SoftValid = true;
  bool Raises = false;
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return Space; }
  void Invalidate() override {}
  bool Validate() override {
    // Raises wins over Valid: a row with both set gets the exception and no answer.
    if (Raises) throw vcl::Exception(u"check failed");
    return Valid;
  }
  bool SoftValidate() override { return SoftValid; }
  // Gives the same message and field whether or not the object is valid. The empty message
  // expected for a valid object therefore cannot come from here.
  vcl::String GetErrorMsg(vcl::String& ErrorFld) override {
    ErrorFld = u"Amount";
    return u"Amount is missing";
  }
};

// ---- refresh before edit

const vcl::TGUID kInvoicePersist = vcl::GuidOf("{44444444-0000-0000-0000-0000000000A1}");
// The fixture writes no descriptor for this class, which is what leaves it without a table name.
const vcl::TGUID kVersionlessPersist = vcl::GuidOf("{44444444-0000-0000-0000-0000000000A2}");

/// A loaded object of a persistent class, kept in an object space.
class TPersistedObject : public business::test::TBusinessObjectDouble,
                         public backend::IQvPersistenceInfo,
                         public IQvObjectSpaceKeeper {
  VCL_CLASS(TPersistedObject, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, backend::IQvPersistenceInfo, IQvObjectSpaceKeeper)
 public:
  // Starts as the class that has a table. The test of a class without one replaces it before
  // asking.
  vcl::TGUID PersistClass = kInvoicePersist;
  vcl::IPtr<IQvObjectSpace> Space;
  vcl::TGUID GetPersistClassId() override { return PersistClass; }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return Space; }
};

/// The host with the persistence class of invoices stored in table INVOICES (and one class that
/// names no table).
class RefreshBeforeEdit : public backend::test::DescriptorUnitsTest {
 protected:
  RefreshBeforeEdit() {
    backend::TQvPersistSQLClassDescriptor w(qrl::GetGlobalAppContext());
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor.
    EXPECT_TRUE(w.Open(kInvoicePersist, backend::TQvTypeOpen::toWriteOnly));
    w.SetTableName(u"INVOICES");
    w.Flush();
    FObject->OID = u"1000000007";
    // The loaded version that the stored ones are compared with: 3 against a stored 3 needs no
    // refresh, 3 against 4 does.
    FObject->Version = 3;
    FObject->Space = vcl::IPtr<IQvObjectSpace>(FSpace.get());
    FItem.Moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(FObject.get()));
  }
  /// The stored row's version, as the backend answers it.
  void StoreVersion(vcl::Integer AVersion) {
    // The row goes to the action that the space holds at this moment. A test that replaces the
    // action has to do so first, or the stored version is lost with the old one.
    auto row = std::make_shared<backend::TQvInputRowBuffer>();
    row->NewIntData(u"Version", AVersion);
    FSpace->Class->Action->Rows.push_back(row);
  }

  // These members are built before the constructor body runs, which is why it can use them
  // although they stand below it. They are destroyed in reverse order: the item first, then the
  // object, the space and the host.
  business::test::THostDouble FHost;
  vcl::IPtr<business::test::TPersistingSpaceDouble> FSpace = vcl::New<business::test::TPersistingSpaceDouble>();
  vcl::IPtr<TPersistedObject> FObject = vcl::New<TPersistedObject>();
  TMonikerItem FItem;
};

TEST_F(RefreshBeforeEdit, IsNeededExactlyWhenTheStoredVersionDiffersFromTheLoadedOne) {
  struct TRow {
    const char* Name;
    // The stored 2 against the loaded 3 shows that the versions are compared for being different,
    // not for being newer. Without a stored row there is nothing to differ from, and the answer is
    // false.
    std::optional<vcl::Integer> Stored;  // none: the table holds no row of the object
    bool Needed;
  } rows[] = {{"same version", 3, false},
              {"changed by another user", 4, true},
              {"older stored version", 2, true},
              {"no stored row", std::nullopt, false}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A fresh action for each row, so that the rows, input and executions noted for the previous
    // one do not add up. With the old action the single execution expected below would become two
    // in the second pass.
    FSpace->Class->Action = vcl::New<business::test::TPersistActionDouble>();
    if (row.Stored) StoreVersion(*row.Stored);
    EXPECT_EQ(FItem.NeedRefreshBeforeEdit(), row.Needed);
    // The version of the object's own row was asked: its class's table and its identifier.
    backend::TQvInputRowBuffer& input = FSpace->Class->Action->Input;
    EXPECT_EQ(input.GetDataAsString(u"@{TableName}"), u"INVOICES");
    EXPECT_EQ(input.GetDataAsString(u"ID"), u"1000000007");
    EXPECT_EQ(FSpace->Class->Action->Executions, std::vector<bool>{true});
  }
}

TEST_F(RefreshBeforeEdit, AVersionThatCannotBeReadIsTheBackendsErrorNotAnAnswer) {
  // The error sits on the action of FSpace, so it concerns the first call only. The two cases
  // below give the object another space or none.
  FSpace->Class->Action->ExecuteError = vcl::Exception(u"connection lost");
  EXPECT_THROW(FItem.NeedRefreshBeforeEdit(), vcl::Exception);
  // An object space without the persistence service cannot read versions either.
  FObject->Space = vcl::IPtr<IQvObjectSpace>(vcl::New<business::test::TObjectSpaceDouble>());
  // The exact type matters: the failure must be the interface cast to the persistence service, not
  // the backend error set above.
  EXPECT_THROW(FItem.NeedRefreshBeforeEdit(), vcl::EIntfCastError);
  // Neither can an object that does not say in which space it lives.
  FObject->Space = nullptr;
  EXPECT_THROW(FItem.NeedRefreshBeforeEdit(), vcl::Exception);
}

TEST_F(RefreshBeforeEdit, AClassWithoutATableHasNoStoredVersionAndAsksNoQuery) {
  FObject->PersistClass = kVersionlessPersist;
  // Version 9 differs from the loaded 3, so a comparison would answer true. False together with an
  // empty execution list shows that the stored row was not consulted.
  StoreVersion(9);
  EXPECT_FALSE(FItem.NeedRefreshBeforeEdit());
  EXPECT_TRUE(FSpace->Class->Action->Executions.empty());
}

TEST(MonikerData, ValidateCommitsOnlyItsOwnTransactionAndRollsBackWhenTheCheckRaises) {
  // Calls is empty whenever the caller's transaction is open, even if the check raises: ending it
  // is left to the caller. In its own transaction an invalid object still leads to a commit, since
  // a failed check is an answer, and only an exception leads to a rollback.
  struct TRow {
    const char* Name;
    bool CallerTransaction;
    bool Valid;
    bool Raises;
    std::vector<std::string> Calls;
    vcl::String Field;
  } rows[] = {{"valid", false, true, false, {"start", "commit"}, u""},
              {"invalid", false, false, false, {"start", "commit"}, u"Amount"},
              {"raises", false, true, true, {"start", "rollback"}, u""},
              {"caller's transaction", true, false, false, {}, u"Amount"},
              {"caller's transaction raises", true, true, true, {}, u""}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto space = vcl::New<TTransactionSpace>();
    space->InTransaction = row.CallerTransaction;
    auto object = vcl::New<TCheckedObject>();
    object->Space = vcl::IPtr<IQvObjectSpace>(space.get());
    object->Valid = row.Valid;
    object->Raises = row.Raises;
    TMonikerItem item;
    item.Moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(object.get()));
    // Starts with a text so that the valid row proves the message is emptied and not just left
    // alone.
    vcl::String msg = u"old";
    bool canSave = false;
    vcl::String field;
    // When the check raises there is no result to compare: msg and canSave go unchecked, and field
    // keeps its empty start value, which is what those rows expect.
    if (row.Raises) {
      EXPECT_THROW(item.Validate(msg, canSave), vcl::Exception);
    } else {
      field = item.Validate(msg, canSave);
      EXPECT_EQ(canSave, row.Valid);
      EXPECT_EQ(msg, row.Valid ? u"" : u"Amount is missing");
    }
    EXPECT_EQ(field, row.Field);
    EXPECT_EQ(space->Calls, row.Calls);
    object->Space = nullptr;  // the space keeps nothing, but break the reference all the same
  }
}

/// A business object with data protection: fields named in Disabled are kept from reads and writes.
class TProtectedObject : public business::test::TBusinessObjectDouble, public business::test::TBusinessDataNotImplemented {
  VCL_CLASS(TProtectedObject, business::test::TBusinessObjectDouble)
  VCL_INTERFACES(business::test::TBusinessObjectDouble, IQvBusinessData)
 public:
  std::set<vcl::String> Disabled;
  // Only the names are noted. No values are read or stored, so the test sees which fields got
  // through to the object and nothing else.
  std::vector<vcl::String> Read, Written;
  std::vector<TQvDataProtectionDisabledFieldsFillMode> Fills;

  bool ExcludeDisabledFields(core::TQvParameters* AParamsAll, vcl::IPtr<qrl::IRc<core::TQvParameters>>& AParamsEnabled,
                             bool, bool) override {
    // Splits by name and tells whether anything was left out. With Salary disabled, Name and
    // Salary give a set holding only Name, and true; with nothing disabled the set holds both
    // names, and the answer is false.
    bool any = false;
    auto* enabled = new core::TQvParameters();
    for (vcl::Integer i = 0; i < AParamsAll->Count(); ++i) {
      const vcl::String name = AParamsAll->GetParam(i)->Name();
      if (Disabled.count(name) != 0)
        any = true;
      else
        enabled->NewFromDataType(core::dtString, name);
    }
    // The set is handed to a counted reference, so the caller gets it through AParamsEnabled and
    // this method does not delete it.
    AParamsEnabled = qrl::TRc<core::TQvParameters>::New(enabled);
    return any;
  }
  void GetFieldValues(core::TQvParameters* AParams, bool) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) Read.push_back(AParams->GetParam(i)->Name());
  }
  void SetFieldValues(core::TQvParameters* AParams) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) Written.push_back(AParams->GetParam(i)->Name());
  }
  void FillValuesFromEnabledFields(core::TQvParameters*, core::TQvParameters*,
                                   TQvDataProtectionDisabledFieldsFillMode AMode) override {
    // Notes the mode and copies nothing back, so each entry stands for one request to merge the
    // enabled fields into the full set.
    Fills.push_back(AMode);
  }

};

TEST(MonikerData, DataProtectionKeepsDisabledFieldsFromReadsAndWrites) {
  using Names = std::vector<vcl::String>;
  using Fills = std::vector<TQvDataProtectionDisabledFieldsFillMode>;
  // Touched serves for both directions, as reads and writes must reach the same fields. The fill
  // modes differ: a read with a disabled field asks for dpfmClear, a write for dpfmIgnore, and
  // without disabled fields no fill is asked for.
  struct TRow {
    const char* Name;
    std::set<vcl::String> Disabled;
    Names Touched;
    Fills ReadFills, WriteFills;
  } rows[] = {{"nothing disabled", {}, {u"Name", u"Salary"}, {}, {}},
              {"salary disabled", {u"Salary"}, {u"Name"}, {dpfmClear}, {dpfmIgnore}}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    auto object = vcl::New<TProtectedObject>();
    object->Disabled = row.Disabled;
    TMonikerItem item;
    item.Moniker = business::test::TBusinessMonikerDouble::Of(vcl::IPtr<IQvBusinessObject>(object.get()));
    core::TQvParameters params;
    params.NewFromDataType(core::dtString, u"Name");
    params.NewFromDataType(core::dtString, u"Salary");
    item.GetFieldValues(&params);
    EXPECT_EQ(object->Read, row.Touched);
    EXPECT_EQ(object->Fills, row.ReadFills);
    // Reading must not announce a change. The write below announces exactly one, also when a field
    // was held back.
    EXPECT_EQ(item.DataChanges, 0);
    // Reads and writes note their fill modes in the same list, so the read's entry has to go
    // before the write is checked. Read and Written are separate lists and need no clearing.
    object->Fills.clear();
    item.SetFieldValues(&params);
    EXPECT_EQ(object->Written, row.Touched);
    EXPECT_EQ(object->Fills, row.WriteFills);
    EXPECT_EQ(item.DataChanges, 1);
  }
}

}  // namespace
