// Validation records and roll parameters: the kind switches, values and depends-on codes, the moniker
// rule, foreign parameter lists, deep copies, equality and the lookup3 hash.
#include "business/BusinessValidations.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/Hash.h"
#include "business/BusinessDoubles.h"
#include "business/BusinessObjectValidations.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;
using business::test::TBusinessMonikerDouble;
using business::test::TBusinessObjectDouble;

// Reads the switch that turns true once a value is added as pkRelated, or with a moniker whose
// object changed one of the fields asked about.
bool Related(const TQvBOFieldRollParams& AP) { return AP.RelatedFilter->Get()->AsBoolean(); }
// Reads the switch that value adds turn on when they carry pkUnrelated, depends-on codes or a
// moniker; pkNonFilter leaves it as it was.
bool Exist(const TQvBOFieldRollParams& AP) { return AP.ExistFilter->Get()->AsBoolean(); }

TEST(ValidationRecords, FieldsObjectFieldsAndCollections) {
  const vcl::TGUID clsid = vcl::GuidOf("{55555555-0000-0000-0000-000000000001}");
  const TValidationRec leaf = TValidationRec::NewField(5, u"Amount", u"Částka chybí", u"Částka", clsid);
  EXPECT_EQ(leaf.FKind, vkField);
  // The class id is held in the info as packed text, so the expected record has to pack the same
  // GUID before the two can compare equal.
  EXPECT_EQ(leaf.FInfo, TValidationInfo::New(5, u"Částka chybí", u"Částka", qrl::QRLGuid::Pack(clsid)));
  EXPECT_EQ(leaf.FItems.Count(), 0);
  EXPECT_EQ(TValidationRec::NewField(1, u"A", u"", u"", vcl::TGUID{}).FInfo.FCLSID, u"");
  // A default record already has the kind vkObjectField, so the kind alone does not tell an
  // untouched record from one built by NewObjectField.
  const TValidationRec fresh;
  EXPECT_EQ(fresh.FKind, vkObjectField);
  EXPECT_EQ(fresh.FField, u"");
  const auto items = qrl::CoreTypes::TVec<TValidationRec>::FromArray({leaf, leaf});
  const TValidationRec rows = TValidationRec::NewCollectionField(u"Rows", items);
  EXPECT_EQ(rows.FKind, vkCollectionField);
  ASSERT_EQ(rows.FItems.Count(), 2);
  EXPECT_EQ(rows.FItems.Items(1).FField, u"Amount");
  const TValidationRec firm = TValidationRec::NewObjectField(u"Firm", qrl::CoreTypes::TVec<TValidationRec>::FromArray({rows}));
  EXPECT_EQ(firm.FKind, vkObjectField);
  // Walks firm, then rows, then the first leaf: the nested items keep their own items and info,
  // down to the code 5 given at the start.
  EXPECT_EQ(firm.FItems.Items(0).FItems.Items(0).FInfo.FFieldCode, 5);
}

TEST(RollParams, KindsSetTheSwitchesOnlyEverToTrue) {
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  EXPECT_FALSE(Related(p));
  EXPECT_FALSE(Exist(p));
  p.Add(u"A", vcl::String(u"x"), pkNonFilter);
  EXPECT_FALSE(Related(p));
  EXPECT_FALSE(Exist(p));
  // pkUnrelated turns on Exist and leaves Related alone, which separates the two switches.
  p.Add(u"B", 7, pkUnrelated, core::dtInteger);
  EXPECT_FALSE(Related(p));
  EXPECT_TRUE(Exist(p));
  p.Add(u"C", true, pkRelated, core::dtBoolean);
  EXPECT_TRUE(Related(p));
  // Both switches are on by now. A pkNonFilter add must not write false into them, or an earlier
  // filter value would be forgotten.
  p.Add(u"D", 1.5, pkNonFilter);
  EXPECT_TRUE(Related(p));
  EXPECT_TRUE(Exist(p));
}

TEST(RollParams, ValuesLandInNamedParametersOfTheirTypes) {
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"Name", u"first", pkNonFilter);
  p.Add(u"Name", u"second", pkNonFilter);
  // Date and Rate both pass a plain double; the method called decides whether the parameter
  // becomes dtDateTime or dtFloat.
  p.AddDateTime(u"Date", 45000.5, pkNonFilter);
  p.Add(u"Rate", 0.25, pkNonFilter);
  p.Add(u"Firm", vcl::GuidOf("{55555555-0000-0000-0000-000000000002}"), pkNonFilter);
  p.Add(u"Flag", false, pkNonFilter, core::dtBoolean);
  // This overload takes no value: it hands back the parameter for the caller to fill. It is also
  // the one add here that is not pkNonFilter, so Exist at the end comes from it.
  core::TQvParameter* filled = p.Add(core::dtInteger, u"Count", pkUnrelated);
  filled->SetAsInteger(3);
  core::TQvParameters& params = p.Params();
  // Seven adds leave six parameters, because the second Name has the same name and type as the
  // first and overwrites its value.
  EXPECT_EQ(params.Count(), 6);
  EXPECT_EQ(params.ParamByName(u"Name")->AsString(), u"second");
  EXPECT_EQ(params.ParamByName(u"Name")->DataType(), core::dtString);
  EXPECT_EQ(params.ParamByName(u"Date")->DataType(), core::dtDateTime);
  EXPECT_EQ(params.ParamByName(u"Rate")->DataType(), core::dtFloat);
  EXPECT_EQ(params.ParamByName(u"Firm")->DataType(), core::dtGuid);
  EXPECT_EQ(params.ParamByName(u"Flag")->DataType(), core::dtBoolean);
  EXPECT_EQ(params.ParamByName(u"Count")->AsInteger(), 3);
  EXPECT_TRUE(Exist(p));
}

TEST(RollParams, DependsOnCodesAreCollectedAndTheValueIsUnrelated) {
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"A", vcl::String(u"x"), std::vector<vcl::Integer>{5, 9});
  p.Add(u"B", 4, std::vector<vcl::Integer>{9, 11});
  p.Add(u"C", true, core::dtBoolean, std::vector<vcl::Integer>{1});
  // The codes form a set across all adds: {5, 9}, {9, 11} and {1} give 5, 9, 11 and 1, with the
  // repeated 9 counted once.
  EXPECT_EQ(p.InternalDependsOn->GetCount(), 4);
  EXPECT_TRUE(p.InternalDependsOn->Contains(11));
  EXPECT_EQ(p.Params().ParamByName(u"B")->DataType(), core::dtInteger);
  EXPECT_FALSE(Related(p));
  EXPECT_TRUE(Exist(p));
  // A procedure with codes leaves the switches alone.
  TQvBOFieldRollParams q = QvBOFieldRollParams::New();
  int calls = 0;
  // The procedure runs during Add and gets the record itself. Its inner add is pkNonFilter, so if
  // Exist came on, the outer call would have done it.
  q.Add([&](TQvBOFieldRollParams& AR) { ++calls, AR.Add(u"X", u"1", pkNonFilter); }, std::vector<vcl::Integer>{2});
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(q.InternalDependsOn->Contains(2));
  EXPECT_FALSE(Exist(q));
  // Here the kind comes from a function. The procedure adds nothing, so Related can only come from
  // the pkRelated that the function returns.
  q.Add([&](TQvBOFieldRollParams&) { ++calls; }, [] { return pkRelated; });
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(Related(q));
}

TEST(RollParams, AMonikerMakesTheValueRelatedOnlyWhenItsBoundObjectChangedTheFields) {
  auto object = vcl::New<TBusinessObjectDouble>();
  // The names serve the table rows below, the code 12 serves the overload that takes field codes.
  object->ChangedNames = {u"Firm"};
  object->ChangedCodes = {12};
  // One case: whether the moniker lacks an object, whether it is bound, the field names asked
  // about, and the Related expected. The last three rows each break one condition of the first, so
  // each condition is shown to be needed.
  struct Row {
    bool null, binded;
    std::vector<vcl::String> fields;
    bool related;
  } rows[] = {{false, true, {u"Firm"}, true},
              {false, true, {u"Date"}, false},
              {false, false, {u"Firm"}, false},
              {true, true, {u"Firm"}, false}};
  for (const Row& row : rows) {
    // A null row is a real moniker made without an object; a null moniker pointer is tried
    // separately at the end of the test.
    auto moniker = TBusinessMonikerDouble::Of(row.null ? nullptr : vcl::IPtr<IQvBusinessObject>(object));
    moniker->Binded = row.binded;
    TQvBOFieldRollParams p = QvBOFieldRollParams::New();
    p.Add(u"Firm", vcl::String(u"1000000001"), vcl::IPtr<IQvBusinessMoniker>(moniker), row.fields);
    EXPECT_EQ(Related(p), row.related);
    // Exist comes on in each row: a value whose moniker does not make it related still counts as
    // an unrelated filter.
    EXPECT_TRUE(Exist(p));
    if (row.null) {
      EXPECT_EQ(moniker->ObjectRequests, 0) << "a null moniker is not asked for its object";
    }
  }
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  // The inner add is pkNonFilter, so Related must come from the moniker, whose object reports code
  // 12 as changed.
  p.Add([](TQvBOFieldRollParams& AR) { AR.Add(u"Y", u"2", pkNonFilter); },
        vcl::IPtr<IQvBusinessMoniker>(TBusinessMonikerDouble::Of(object)), std::vector<vcl::Integer>{12});
  EXPECT_TRUE(Related(p));
  TQvBOFieldRollParams none = QvBOFieldRollParams::New();
  // A null moniker pointer is accepted: the value is still stored with its type, it just does not
  // become related.
  none.Add(u"Flag", true, nullptr, std::vector<vcl::String>{u"Firm"});
  EXPECT_FALSE(Related(none));
  EXPECT_EQ(none.Params().ParamByName(u"Flag")->DataType(), core::dtBoolean);
}

TEST(RollParams, AForeignListIsFilledButNeverFreed) {
  // Declared outside the block so that it outlives both records. It lives on the stack, so a
  // record that deleted it would corrupt memory.
  core::TQvParameters mine(u"");
  {
    TQvBOFieldRollParams p = QvBOFieldRollParams::New(&mine);
    p.Add(u"A", u"x", pkRelated);
    // The copy points at the same foreign list, so B added through it lands in mine next to A,
    // giving the count of 2 after both records are gone.
    TQvBOFieldRollParams copy = p;
    copy.Add(u"B", u"y", pkNonFilter);
  }
  EXPECT_EQ(mine.Count(), 2);
  EXPECT_EQ(mine.ParamByName(u"B")->AsString(), u"y");
}

TEST(RollParams, CopiesShareCloneDoesNot) {
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"A", u"x", std::vector<vcl::Integer>{3});
  const TQvBOFieldRollParams copy = p;
  // Taken before B is added, so it must keep the state of this moment: one parameter, Exist on
  // from the code 3, Related off.
  const TQvBOFieldRollParams clone = p.Clone();
  p.Add(u"B", u"y", pkRelated);
  EXPECT_EQ(copy.Params().Count(), 2);
  EXPECT_TRUE(Related(copy));
  EXPECT_EQ(clone.Params().Count(), 1);
  EXPECT_FALSE(Related(clone));
  EXPECT_TRUE(Exist(clone));
  EXPECT_TRUE(clone.InternalDependsOn->Contains(3));
  // The clone is const, but that covers only its pointer to the set, not the set itself, so the
  // codes can still be changed through it.
  clone.InternalDependsOn->Add(4);
  EXPECT_FALSE(p.InternalDependsOn->Contains(4));
}

// Bob Jenkins' published lookup3 vectors for hashlittle.
TEST(RollParamsHash, IsLookup3) {
  struct {
    const char* text;
    uint32_t init, hash;
  } rows[] = {{"", 0, 0xdeadbeefU},
              {"", 0xdeadbeefU, 0xbd5b7ddeU},
              {"Four score and seven years ago", 0, 0x17770551U},
              {"Four score and seven years ago", 1, 0xcd628161U}};
  // The length leaves out the terminating zero. The sentence has 30 bytes, which lookup3 takes as
  // two blocks of 12 and a tail of 6, so both the block loop and the tail are exercised.
  for (const auto& row : rows) EXPECT_EQ(vcl::THashBobJenkins::HashLittle(row.text, std::strlen(row.text), row.init), row.hash);
}

TEST(RollParamsHash, EqualRecordsHashAlikeAndTheCloneIsNotEqual) {
  const auto ec = TQvBOFieldRollParams::EqualityComparer();
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"Firm", u"1000000001", pkRelated);
  p.Add(u"Date", 45000.0, std::vector<vcl::Integer>{7, 3, 11});
  const TQvBOFieldRollParams copy = p;
  EXPECT_TRUE(ec->Equals(p, copy));
  EXPECT_EQ(ec->GetHashCode(p), ec->GetHashCode(copy));
  const TQvBOFieldRollParams clone = p.Clone();
  EXPECT_FALSE(ec->Equals(p, clone)) << "the switches are other objects";

  // Same switches, an equal list and the same codes gathered in another order: equal, same hash.
  TQvBOFieldRollParams other = p;
  // The list is another object with equal content, so equality here must compare parameters rather
  // than pointers, while the switches are still compared by identity.
  other.InternalParams = clone.InternalParams;
  // A new set is needed before adding: the copy shares the set of p, and adding to that would
  // change p as well.
  other.InternalDependsOn = qrl::CFxHashSetFactory<vcl::Integer>::New(0);
  for (vcl::Integer code : {11, 7, 3}) other.InternalDependsOn->Add(code);
  EXPECT_TRUE(ec->Equals(p, other));
  EXPECT_EQ(ec->GetHashCode(p), ec->GetHashCode(other));

  // Another code, another value of a name, or another name: not equal.
  other.InternalDependsOn->Add(4);
  EXPECT_FALSE(ec->Equals(p, other));
  // Unequal records may share a hash in general; this check holds for these fixed values, so
  // changing them could make it fail without any error in the comparer.
  EXPECT_NE(ec->GetHashCode(p), ec->GetHashCode(other));
  TQvBOFieldRollParams renamed = p;
  // The cloned list keeps the new Firm value out of p. Switches and codes stay shared, so that
  // value is the only difference.
  renamed.InternalParams = p.Clone().InternalParams;
  renamed.Params().ParamByName(u"Firm")->SetAsString(u"2000000001");
  EXPECT_FALSE(ec->Equals(p, renamed));
}

// Parameters are compared by name, whatever their order and the case of the name: equal records
// found so must hash alike, or a dictionary keyed by them would not find them.
TEST(RollParamsHash, ListsEqualByNameHashAlikeWhateverTheOrderOrCase) {
  const auto ec = TQvBOFieldRollParams::EqualityComparer();
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"Firm", u"1000000001", pkRelated);
  p.Add(u"Date", 45000.0, pkRelated);
  struct {
    const char* what;
    const char16_t* first;
    const char16_t* second;
  } rows[] = {{"other order", u"Date", u"Firm"}, {"other case", u"FIRM", u"date"}};
  for (const auto& row : rows) {
    TQvBOFieldRollParams other = p;  // the same switches
    // A fresh list, filled directly rather than through Add, leaves the shared switches and the
    // list of p untouched.
    other.InternalParams = QvBOFieldRollParams::New().InternalParams;
    for (const char16_t* name : {row.first, row.second}) {
      // The comparison ignores case, so FIRM gets the text and date gets 45000, each name keeping
      // the type it has in p.
      if (vcl::SameText(name, u"Firm"))
        other.Params().GetOrCreateParam(core::dtString, name)->SetAsString(u"1000000001");
      else
        other.Params().GetOrCreateParam(core::dtFloat, name)->SetAsFloat(45000.0);
    }
    ASSERT_TRUE(ec->Equals(p, other)) << row.what;
    EXPECT_EQ(ec->GetHashCode(p), ec->GetHashCode(other)) << row.what;
  }
}

// A name may stand for values of two types (the parameter of each type is its own). Such a record
// equals itself and its copies, and one holding the same values in the other order equals it too and
// hashes alike; the value of either type still tells records apart.
TEST(RollParamsHash, ANameHeldUnderTwoTypesEqualsItsCopies) {
  const auto ec = TQvBOFieldRollParams::EqualityComparer();
  TQvBOFieldRollParams p = QvBOFieldRollParams::New();
  p.Add(u"Firm", u"1000000001", pkRelated);
  p.Add(u"Firm", 5, pkRelated, core::dtInteger);
  // Unlike a repeated add of one type, the integer does not replace the text: both parameters stay
  // under Firm. A comparer pairing by name alone could set the text against the integer and find p
  // unequal to itself.
  ASSERT_EQ(p.Params().Count(), 2);
  const TQvBOFieldRollParams copy = p;
  EXPECT_TRUE(ec->Equals(p, p));
  EXPECT_TRUE(ec->Equals(p, copy));
  EXPECT_EQ(ec->GetHashCode(p), ec->GetHashCode(copy));

  TQvBOFieldRollParams reversed = p;  // the same switches
  reversed.InternalParams = QvBOFieldRollParams::New().InternalParams;
  reversed.Params().GetOrCreateParam(core::dtInteger, u"FIRM")->SetAsInteger(5);
  reversed.Params().GetOrCreateParam(core::dtString, u"firm")->SetAsString(u"1000000001");
  EXPECT_TRUE(ec->Equals(p, reversed));
  // Asked in both directions, since a comparer that looks up the parameters of one side in the
  // other could answer differently when swapped.
  EXPECT_TRUE(ec->Equals(reversed, p));
  EXPECT_EQ(ec->GetHashCode(p), ec->GetHashCode(reversed));

  // Only the integer moves, from 5 to 6; the text under the same name still agrees, so a match on
  // one type must not be enough.
  reversed.Params().GetOrCreateParam(core::dtInteger, u"Firm")->SetAsInteger(6);
  EXPECT_FALSE(ec->Equals(p, reversed));
  EXPECT_FALSE(ec->Equals(reversed, p));
}

}  // namespace
