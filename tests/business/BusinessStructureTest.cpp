// Business structures: field and key registration under the naming and typing rules, the views, the
// clone services and filtered clones; the structure manager, also under concurrent use.
#include "business/BusinessStructure.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <set>
#include <thread>

#include "backend/BusinessModel.h"
#include "base/Classes.h"
#include "base/Contnrs.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "runtime/QRLFormatSettings.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;

// Sets just the name, code, type and kinds; a test that needs a size, precision or class sets it
// on the returned record. The tests register the address of short-lived locals, which works
// because the structure keeps a record of its own.
TQvBusinessFieldDescRecord Field(const char16_t* AName, vcl::Integer ACode, core::TQvDataType AType = core::dtString,
                                 TQvBusinessFieldKinds AKind = {}) {
  TQvBusinessFieldDescRecord f;
  f.Name = AName;
  f.Code = ACode;
  f.DataType = AType;
  f.Kind = AKind;
  return f;
}

// Flags default to 0, which puts the key under the naming rule for SQL; kfNoSQLFragment lifts that
// rule.
TQvBusinessKeyDescRecord Key(const char16_t* AName, TQvBusinessKeyFlags AFlags = 0) {
  TQvBusinessKeyDescRecord k;
  k.SetName(AName);
  k.Flags = AFlags;
  return k;
}

// Asks the structure for one of its interfaces, entering through IQvStructure. An unsupported
// interface records a test failure and gives a null pointer, which the caller would then
// dereference.
template <class I>
vcl::IPtr<I> View(const vcl::IPtr<TQvStructure>& AStructure) {
  vcl::IPtr<I> view;
  EXPECT_TRUE(vcl::Supports<I>(static_cast<IQvStructure*>(AStructure.get()), view));
  return view;
}

// Returns the code of a thrown QvError, or of a type derived from it, and 0 when nothing was
// thrown. Comparing the result with a non-zero code therefore also fails when the call was
// accepted. Other exceptions pass through to the test.
int ErrorCodeOf(const std::function<void()>& AProc) {
  try {
    AProc();
  } catch (const core::QvError& e) {
    return e.ErrorCode();
  }
  return 0;
}

class Structure : public ::testing::Test {
 protected:
  // The static type is TQvStructure, but the object is the manager's kind of structure, so tests
  // of this fixture meet its stricter field naming and its clone cache.
  vcl::IPtr<TQvStructure> FS = vcl::New<TQvManagerStructure>(u"CLASS");
  // A kept clone holds its source: the manager breaks that cycle when it resets a structure.
  ~Structure() override { static_cast<TQvManagerStructure*>(FS.get())->ReleaseClonedStructures(); }
};

// Each attempt breaks one rule and keeps the rest valid, so the error code tells which rule
// refused it. The single accepted field, U_Note with code 800001, is the one the later attempts
// collide with.
TEST_F(Structure, RegistrationRefusesNamesAndCodesTheRulesForbid) {
  auto f = Field(u"U_Note", 10);
  // The name is refused together with code 10 but accepted with 800001 below, where the field also
  // counts as an extra field. The rule is thus about the pair of name and code.
  EXPECT_EQ(ErrorCodeOf([&] { FS->RegisterField(&f); }), 1544);
  f.Code = 800001;
  FS->RegisterField(&f);
  EXPECT_EQ(FS->GetExtraFldCount(), 1);
  auto dup = Field(u"Other", 800001);
  EXPECT_EQ(ErrorCodeOf([&] { FS->RegisterField(&dup); }), 1526);
  // Code 5 is free, so the refusal can come from the name alone: names are compared without regard
  // to case.
  auto sameName = Field(u"u_note", 5);
  EXPECT_EQ(ErrorCodeOf([&] { FS->RegisterField(&sameName); }), 1545);
  // A link field needs the class it points to; here CLSID is left unset.
  auto link = Field(u"Firm", 6, core::dtInteger, {fkObjectLink});
  EXPECT_EQ(ErrorCodeOf([&] { FS->RegisterField(&link); }), 1532);
  EXPECT_EQ(FS->GetCount(), 1) << "a refused field leaves the structure as it was";
  try {
    FS->RegisterField(&sameName);
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.Message(), u"Duplicitní název položky Name=u_note");
    EXPECT_EQ(e.Severity(), core::esFatal);
  }
  // A structure made outside the manager has no fixed-field naming rule.
  vcl::IPtr<TQvStructure> fresh = vcl::New<TQvNewStructure>();
  // The X_ name with the low code 10 passes here, while the manager's structure refused such a
  // pair for U_Note.
  auto user = Field(u"X_Free", 10);
  fresh->RegisterField(&user);
  EXPECT_EQ(fresh->GetCount(), 1);
}

// Registers one field per row and compares the stored record with what the type should make of it.
// The input is looked up again by name because the completed values are read from the structure's
// record.
TEST_F(Structure, RegistrationCompletesTheRecordByType) {
  struct Row {
    TQvBusinessFieldDescRecord in;
    core::TQvDataType type;
    vcl::Integer size, width;
    TQvFieldAlignment alignment;
    const char16_t* validChars;
  };
  // The expected length of a date comes from the current format settings, so the test holds for
  // whatever short date format is in force.
  const vcl::Integer dateLength = static_cast<vcl::Integer>(qrl::QRLFormatSettings::New().ShortDateFormat.size());
  const vcl::TGUID firm = vcl::GuidOf("{66666666-0000-0000-0000-000000000001}");
  auto link = Field(u"Firm", 1, core::dtInteger, {fkObjectLink});
  link.CLSID = firm;
  auto amount = Field(u"Amount", 2, core::dtFloat);
  amount.Size = 12;
  amount.Precision = 2;
  // Some results are not what was passed in. The link given as dtInteger is stored as dtString of
  // size 10, and a string without a size gets -1 with display width 1. Amount keeps its size 12,
  // yet its width is 1, so width is not derived from size there.
  Row rows[] = {{link, core::dtString, 10, 10, faLeftJustify, u"."},
                {amount, core::dtFloat, 12, 1, faRightJustify, u"[0-9+-.,]"},
                {Field(u"Done", 3, core::dtBoolean), core::dtBoolean, 1, 1, faLeftJustify, u"."},
                {Field(u"Date", 4, core::dtDate), core::dtDate, dateLength, dateLength, faLeftJustify, u"[0-9/.]"},
                {Field(u"Memo", 5, core::dtMemo), core::dtMemo, 0, 0, faLeftJustify, u"[\\w\\W]"},
                {Field(u"Count", 6, core::dtInteger), core::dtInteger, 1, 1, faRightJustify, u"[0-9+-]"},
                {Field(u"Name", 7, core::dtString), core::dtString, -1, 1, faLeftJustify, u"."}};
  for (Row& row : rows) {
    FS->RegisterField(&row.in);
    PQvBusinessFieldDescRecord d = nullptr;
    // The record is dereferenced below, so a failed lookup has to stop the test.
    ASSERT_TRUE(FS->FindDescByName(row.in.Name, d));
    EXPECT_EQ(d->DataType, row.type) << vcl::UTF8Encode(row.in.Name);
    EXPECT_EQ(d->Size, row.size) << vcl::UTF8Encode(row.in.Name);
    EXPECT_EQ(d->DisplayWidth, row.width) << vcl::UTF8Encode(row.in.Name);
    EXPECT_EQ(d->Alignment, row.alignment) << vcl::UTF8Encode(row.in.Name);
    EXPECT_EQ(d->ValidChars, row.validChars) << vcl::UTF8Encode(row.in.Name);
    EXPECT_NE(d->DisplayFormat(), u"<Default>");
  }
  PQvBusinessFieldDescRecord d = nullptr;
  // The field was registered as Firm; the lookup by FIRM finds it because case does not matter.
  ASSERT_TRUE(FS->FindDescByName(u"FIRM", d));
  EXPECT_EQ(d->CLSID, firm);
  ASSERT_TRUE(FS->FindDescByName(u"amount", d));
  EXPECT_EQ(d->DisplayFormat(), NumberDisplayFormat(12, 2));
  // A non-link field loses a class given by mistake.
  auto stray = Field(u"Stray", 20);
  // The field has no fkObjectLink, so registration clears the class and the stored CLSID is the
  // null identifier.
  stray.CLSID = firm;
  FS->RegisterField(&stray);
  ASSERT_TRUE(FS->FindDescByName(u"Stray", d));
  EXPECT_EQ(d->CLSID, vcl::TGUID{});
}

// A number field's default format is kept to the length a description holds (100 characters), also
// for a size or a precision at either end of Integer: the places that change nothing shown (optional
// digits of the whole part, then optional decimals) give way first, so that the format still shows
// the decimals the field has. Nothing of the length of such a size is built on the way.
TEST_F(Structure, ANumberFieldOfAnySizeAndPrecisionGetsAFormatThatShowsItsDecimals) {
  constexpr vcl::Integer kMax = std::numeric_limits<vcl::Integer>::max();
  constexpr vcl::Integer kMin = std::numeric_limits<vcl::Integer>::min();
  // With a thousand separator the mandatory whole part is "0,", two characters, otherwise "0". The
  // expected lengths below are therefore computed from whole.size().
  const bool grouped = qrl::QRLFormatSettings::New().ThousandSeparator != u'\0';
  const vcl::String whole = grouped ? u"0," : u"0";
  const auto hashes = [](size_t AN) { return vcl::String(AN, u'#'); };
  // The number of optional digits is size minus precision minus one for the decimal point, then
  // cut to what fits. Size 12 and precision 2 give 12 - 2 - 1 = 9 hashes. With "0," and ".00"
  // taking 5 characters, size 150 is cut to 95. Size 12 with precision kMin also fills up to the
  // limit, although that difference does not fit in an Integer. Precision kMax leaves no hashes
  // and 97 zeros.
  struct TRow {
    core::TQvDataType Type;
    vcl::Integer Size, Precision;
    vcl::String Format;
  } rows[] = {
      {core::dtFloat, 12, 2, hashes(9) + whole + u".00"},
      {core::dtFloat, 150, 2, hashes(100 - whole.size() - 3) + whole + u".00"},
      {core::dtFloat, kMax, 2, hashes(100 - whole.size() - 3) + whole + u".00"},
      {core::dtCurrency, kMin, 2, whole + u".00"},
      {core::dtFloat, kMax, -1, hashes(100 - whole.size()) + whole},
      {core::dtFloat, 12, kMin, hashes(100 - whole.size()) + whole},
      {core::dtFloat, 12, kMax, whole + u"." + vcl::String(100 - whole.size() - 1, u'0')},
      {core::dtInteger, kMax, 0, hashes(100 - whole.size()) + whole},
  };
  vcl::Integer code = 100;
  for (const TRow& row : rows) {
    auto f = Field(u"Number", 0, row.Type);
    // All rows go into one structure, so each needs its own name and code: N100 with code 100,
    // N101 with 101 and so on.
    f.Name = u"N" + vcl::IntToStr(code);
    f.Code = code++;
    f.Size = row.Size;
    f.Precision = row.Precision;
    FS->RegisterField(&f);
    PQvBusinessFieldDescRecord d = nullptr;
    ASSERT_TRUE(FS->FindDescByName(f.Name, d));
    EXPECT_EQ(d->DisplayFormat(), row.Format) << row.Size << " " << row.Precision;
  }
}

TEST_F(Structure, FieldViewsFindByNameCodeAndPosition) {
  // The loop variable is gone after each pass, while the records are read long afterwards;
  // registration has copied them.
  for (auto f : {Field(u"A", 1), Field(u"B", 2, core::dtString, {fkHistory}), Field(u"C", 800005)}) FS->RegisterField(&f);
  auto bo = View<IQvBOFieldsStructure>(FS);
  vcl::Integer code = 0;
  EXPECT_TRUE(bo->FindCode(u"b", code));
  EXPECT_EQ(code, 2);
  EXPECT_FALSE(bo->FindCode(u"none", code));
  PQvBusinessFieldDescRecord d = nullptr;
  EXPECT_TRUE(bo->FindDesc(800005, d));
  EXPECT_EQ(d->Name, u"C");
  EXPECT_TRUE(bo->HasField(1));
  EXPECT_FALSE(bo->HasField(3));
  EXPECT_TRUE(bo->GetHasHistoryField());
  // Positions count from 0 in the order of registration, so the third field is at 2 and position 3
  // is already out of range.
  EXPECT_EQ(bo->GetDesc(2)->Name, u"C");
  EXPECT_THROW(bo->GetDesc(3), vcl::EListError);
  vcl::TStringList names;
  names.Add(u"old");
  // With true the names are appended to what the list holds, 1 + 3 = 4; with false the list is
  // emptied first, which leaves 3.
  bo->FillNames(&names, true);
  EXPECT_EQ(names.Count(), 4);
  bo->FillNames(&names, false);
  EXPECT_EQ(names.Count(), 3);
  EXPECT_EQ(bo->CreateArray().size(), 3u);
  EXPECT_EQ(bo->GetClsid(), u"CLASS");

  // Unregistering keeps the order and the indexes right; an unknown code does nothing.
  FS->UnregisterField(2);
  FS->UnregisterField(99);
  EXPECT_EQ(bo->GetCount(), 2);
  EXPECT_TRUE(bo->FindCode(u"C", code));
  EXPECT_EQ(bo->GetDesc(1)->Name, u"C");
  // This was the one field counted as extra, so the extra count has to fall back to 0.
  FS->UnregisterField(800005);
  EXPECT_EQ(bo->GetExtraFldCount(), 0);
}

TEST_F(Structure, KeysFollowTheirOwnRules) {
  auto keys = View<IQvKeysStructure>(FS);
  EXPECT_FALSE(keys->IsEmpty()) << "the keys view answers false without keys";
  EXPECT_TRUE(FS->IsEmpty());
  auto id = Key(u"ID");
  FS->RegisterKey(&id);
  EXPECT_TRUE(keys->IsEmpty());
  EXPECT_FALSE(FS->IsEmpty());
  // Differs from the registered ID in case only, so it is a duplicate.
  auto again = Key(u"id");
  try {
    FS->RegisterKey(&again);
    // Reached when the duplicate was accepted; without it the test would pass silently if nothing
    // was thrown.
    ADD_FAILURE();
  } catch (const core::QvHiddenError& e) {
    EXPECT_EQ(e.ErrorCode(), 1525);
  }
  // The same duplicate is answered with false here, where RegisterKey throws.
  EXPECT_FALSE(FS->TryRegisterKey(&again));
  // A key whose name goes into SQL: a name, not several lines of which one would be a name.
  for (const char16_t* name : {u"1-bad", u"Code\n; DROP TABLE T", u"1-bad\nCode"}) {
    auto bad = Key(name);
    EXPECT_THROW(FS->RegisterKey(&bad), EQvInvalidKeyName) << vcl::StringToUtf8(name);
  }
  // A key marked as no SQL fragment may have spaces in its name, since the naming rule guards
  // names that go into SQL.
  auto noSql = Key(u"Name with spaces", KeyFlag(kfNoSQLFragment));
  FS->RegisterKey(&noSql);
  // Such a key may carry neither an SQL text nor a Map value. Each is tried alone: FSQL is cleared
  // before Map is set, so the second refusal is due to Map.
  auto noSqlWithSql = Key(u"Other", KeyFlag(kfNoSQLFragment));
  noSqlWithSql.FSQL = u"A.X";
  EXPECT_THROW(FS->RegisterKey(&noSqlWithSql), EQvInvalidKeyStructure);
  noSqlWithSql.FSQL.clear();
  noSqlWithSql.Map = 1;
  EXPECT_THROW(FS->RegisterKey(&noSqlWithSql), EQvInvalidKeyStructure);
  // ID and the key with spaces; none of the refused keys left an entry behind.
  EXPECT_EQ(keys->GetCount(), 2);
  vcl::Integer index = -1;
  EXPECT_TRUE(keys->IndexOfName(u"NAME WITH SPACES", index));
  EXPECT_EQ(index, 1);
  PQvBusinessKeyDescRecord k = nullptr;
  EXPECT_TRUE(keys->FindDesc(u"Id", k));
  EXPECT_EQ(k->FName, u"ID");
  EXPECT_THROW(keys->Clone(), vcl::EAssertionFailed);
  EXPECT_THROW(keys->GetDesc(2), vcl::EListError);
  // The key is found without regard to case, and the one after it moves from index 1 to 0.
  FS->UnregisterKey(u"id");
  EXPECT_TRUE(keys->IndexOfName(u"Name with spaces", index));
  EXPECT_EQ(index, 0);
  // The keys view counts with its structure.
  const int32_t before = FS->RefCount();
  {
    // Taking the view adds a reference to the structure itself, so a structure cannot go away
    // while someone still holds its keys view.
    auto again2 = View<IQvKeysStructure>(FS);
    EXPECT_EQ(FS->RefCount(), before + 1);
  }
  EXPECT_EQ(FS->RefCount(), before);
}

TEST_F(Structure, CloneServicesGiveUpUniqueCodes) {
  vcl::IPtr<TQvStructure> source = vcl::New<TQvNewStructure>();
  for (auto f : {Field(u"A", 1), Field(u"B", 2)}) source->RegisterField(&f);
  auto id = Key(u"ID");
  source->RegisterKey(&id);
  auto a = Field(u"A", 1);
  FS->RegisterField(&a);
  auto dup = Field(u"A2", 1);
  // Shows that the code rule is still in force before the clone services are used; the same record
  // is accepted further down.
  EXPECT_EQ(ErrorCodeOf([&] { FS->RegisterField(&dup); }), 1526);

  auto services = View<IQvFieldsStructureCloneServices>(FS);
  // The source field is found without regard to case and added under the new name. Its code 1 is
  // already taken by A, so from here on a code no longer names one field and the structure gives
  // up unique codes.
  EXPECT_TRUE(services->AddField(View<IQvFieldsStructure>(source), u"a", u"A_Copy"));
  // An unknown source field is reported by false, not by an exception.
  EXPECT_FALSE(services->AddField(View<IQvFieldsStructure>(source), u"none", u""));
  FS->RegisterField(&dup);  // codes are no longer unique
  EXPECT_FALSE(FS->GetHasUniqueCodes());
  EXPECT_FALSE(FS->GetCloned()) << "the manager's structure never counts as cloned";
  vcl::IPtr<TQvStructure> plain = vcl::New<TQvNewStructure>();
  EXPECT_FALSE(plain->GetCloned());
  View<IQvFieldsStructureCloneServices>(plain)->AddFields(View<IQvFieldsStructure>(source));
  EXPECT_TRUE(plain->GetCloned());
  EXPECT_EQ(plain->GetCount(), 2);
  PQvBusinessFieldDescRecord d = nullptr;
  EXPECT_FALSE(FS->FindDesc(1, d)) << "no lookup by code once codes are not unique";
  EXPECT_FALSE(FS->HasField(1));
  // The three fields are A, A_Copy and A2, all with code 1, which is why the lookups by code above
  // answer false.
  EXPECT_EQ(FS->GetCount(), 3);
  // Position 1 of the source is B, but the name it is to be added under clashes with A. Names stay
  // unique even after codes have stopped being so.
  EXPECT_EQ(ErrorCodeOf([&] { services->AddFieldDesc(source->GetDesc(1), u"a"); }), 1545);
  // The assignment replaces what CreateArray returned, so the array passed on holds just Z and the
  // count goes from 3 to 4.
  services->AddFieldArray(source->CreateArray() = {Field(u"Z", 9)});
  EXPECT_EQ(FS->GetCount(), 4);

  auto keyServices = View<IQvKeysStructureCloneServices>(FS);
  keyServices->AddKeys(View<IQvKeysStructure>(source));
  // The first call already added ID, so the second meets its name and is refused with the list's
  // error.
  EXPECT_THROW(keyServices->AddKeys(View<IQvKeysStructure>(source)), vcl::EListError);
  EXPECT_FALSE(keyServices->AddKey(View<IQvKeysStructure>(source), u"none"));
  auto odd = Key(u"not for SQL");
  keyServices->AddKeyDesc(&odd);  // the name rule does not apply to copies
  EXPECT_EQ(View<IQvKeysStructure>(FS)->GetCount(), 2);

  // Clearing removes fields and keys and also resets both flags, so the unique-code rule applies
  // again to whatever is registered next.
  FS->Clear();
  EXPECT_TRUE(FS->IsEmpty());
  EXPECT_TRUE(FS->GetHasUniqueCodes());
  EXPECT_FALSE(FS->GetCloned());
}

// A copy the clone services refuse leaves the structure as it was: its codes stay unique (found by
// code, a second field of a code refused) and it does not count as cloned. A batch of copies (a
// structure's fields or keys, an array) of which one is refused adds none of them.
TEST(StructureCloneServices, ARefusedCopyLeavesTheStructureAsItWas) {
  // A source whose second field and second key have the names the structure holds.
  vcl::IPtr<TQvStructure> source = vcl::New<TQvNewStructure>();
  // The acceptable entry comes first in both lists. Adding one by one would take B and K before
  // meeting the clash, so the counts checked below show whether a batch is refused as a whole.
  for (auto f : {Field(u"B", 2), Field(u"a", 7)}) source->RegisterField(&f);
  for (auto k : {Key(u"K"), Key(u"id")}) source->RegisterKey(&k);
  struct TCase {
    const char* Name;
    std::function<void(TQvStructure&)> Add;
    int Code;  // -1: the list's duplicate error
  } cases[] = {
      {"field of a name it holds",
       [](TQvStructure& AS) {
         auto f = Field(u"a", 7);
         // The loop below already owns the structure; the temporary pointer adds a reference for
         // the call and drops it again.
         View<IQvFieldsStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddFieldDesc(&f, u"");
       },
       1545},
      {"link without class",
       [](TQvStructure& AS) {
         auto f = Field(u"L", 7, core::dtString, TQvBusinessFieldKinds{fkObjectLink});
         View<IQvFieldsStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddFieldDesc(&f, u"");
       },
       1532},
      {"key of a name it holds",
       [](TQvStructure& AS) {
         auto k = Key(u"id");
         View<IQvKeysStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddKeyDesc(&k);
       },
       1525},
      {"fields, one of a name it holds",
       [&](TQvStructure& AS) {
         View<IQvFieldsStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddFields(View<IQvFieldsStructure>(source));
       },
       1545},
      {"array, one of a name it holds",
       [&](TQvStructure& AS) {
         View<IQvFieldsStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddFieldArray(source->CreateArray());
       },
       1545},
      {"array naming one field twice",
       [](TQvStructure& AS) {
         // Neither name is in the structure. The clash is inside the array, C against c, so
         // checking against the fields already held would not be enough.
         View<IQvFieldsStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))
             ->AddFieldArray({Field(u"C", 3), Field(u"c", 4)});
       },
       1545},
      {"keys, one of a name it holds",
       [&](TQvStructure& AS) {
         View<IQvKeysStructureCloneServices>(vcl::IPtr<TQvStructure>(&AS))->AddKeys(View<IQvKeysStructure>(source));
       },
       -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh structure for each case, holding field A and key ID, so that one case cannot
    // influence the next.
    vcl::IPtr<TQvStructure> s = vcl::New<TQvNewStructure>();
    auto a = Field(u"A", 1);
    s->RegisterField(&a);
    auto id = Key(u"ID");
    s->RegisterKey(&id);
    // The batch of keys fails with EListError, which carries no code to compare; the other cases
    // are compared by error code.
    if (c.Code < 0)
      EXPECT_THROW(c.Add(*s), vcl::EListError);
    else
      EXPECT_EQ(ErrorCodeOf([&] { c.Add(*s); }), c.Code);
    EXPECT_EQ(View<IQvKeysStructure>(s)->GetCount(), 1);
    EXPECT_TRUE(s->GetHasUniqueCodes());
    EXPECT_FALSE(s->GetCloned());
    // A lookup by code answers only while codes are unique, so this checks the working index and
    // not just the flag.
    EXPECT_TRUE(s->HasField(1));
    auto again = Field(u"A2", 1);
    // The second field with code 1 must still be refused; the count of 1 that follows covers both
    // this attempt and the refused copy.
    EXPECT_EQ(ErrorCodeOf([&] { s->RegisterField(&again); }), 1526);
    EXPECT_EQ(s->GetCount(), 1);
  }
}

// Each filter is run against the same four fields and the names of the clone are compared in
// order, so a wrong order fails as well as a wrong choice.
TEST_F(Structure, ClonesFilterByKindsAndCodes) {
  for (auto f : {Field(u"A", 1, core::dtString, {fkPersistent}), Field(u"B", 5, core::dtString, {fkPersistent, fkHistory}),
                 Field(u"C", 9, core::dtString, {fkHistory}), Field(u"D", 800001)})
    FS->RegisterField(&f);
  struct Row {
    TQvStructureCloneRecord filter;
    std::vector<vcl::String> names;
  };
  // A field must have all the included kinds, and it is dropped only if it has all the excluded
  // ones: excluding persistent and history removes B, which has both, and keeps A and C.
  auto filter = [](TQvBusinessFieldKinds AIn, TQvBusinessFieldKinds AOut, vcl::Integer AFrom, vcl::Integer ATo) {
    TQvStructureCloneRecord r;
    r.IncludedKinds = AIn;
    r.ExcludedKinds = AOut;
    r.FldCodes.FromCode = AFrom;
    r.FldCodes.ToCode = ATo;
    return r;
  };
  // The range takes FromCode and leaves out ToCode: 5 to 800001 gives B (5) and C (9) but not D
  // (800001). Two zeros mean no limit, while 5 to 0 is an empty range.
  Row rows[] = {{filter({}, {}, 0, 0), {u"A", u"B", u"C", u"D"}},
                {filter({fkPersistent}, {}, 0, 0), {u"A", u"B"}},
                {filter({fkPersistent, fkHistory}, {}, 0, 0), {u"B"}},
                {filter({}, {fkPersistent, fkHistory}, 0, 0), {u"A", u"C", u"D"}},
                {filter({}, {}, 5, 800001), {u"B", u"C"}},
                {filter({}, {}, 5, 0), {}}};
  for (const Row& row : rows) {
    vcl::IPtr<IQvFieldsStructure> clone = FS->Clone(&row.filter);
    std::vector<vcl::String> names;
    for (vcl::Integer i = 0; i < clone->GetCount(); ++i) names.push_back(clone->GetDesc(i)->Name);
    EXPECT_EQ(names, row.names);
    EXPECT_FALSE(clone->GetCloned() == false);
    EXPECT_EQ(clone->GetClsid(), u"CLASS");
  }
  // The clone shares the records and keeps the source alive.
  vcl::IPtr<IQvFieldsStructure> all = FS->Clone(nullptr);
  // The pointers are equal, so a clone lists the very records of its source instead of copies.
  EXPECT_EQ(all->GetDesc(0), FS->GetDesc(0));
  EXPECT_TRUE(all->GetHasUniqueCodes());

  // A structure whose codes are no longer unique clones too, without lookups by code.
  View<IQvFieldsStructureCloneServices>(FS)->AddFieldArray({Field(u"A2", 1)});
  TQvStructureCloneRecord low;
  // Codes below 5 are wanted. A and A2 both have code 1 and are listed; B has exactly 5 and is
  // left out.
  low.FldCodes.ToCode = 5;
  vcl::IPtr<IQvFieldsStructure> again = FS->Clone(&low);
  ASSERT_EQ(again->GetCount(), 2);
  EXPECT_EQ(again->GetDesc(1)->Name, u"A2");
  EXPECT_FALSE(again->GetHasUniqueCodes());
  PQvBusinessFieldDescRecord byCode = nullptr;
  EXPECT_FALSE(again.As<IQvBOFieldsStructure>()->FindDesc(1, byCode));
}

// The 32-bit hash the clone cache was once keyed by: each byte of the four filter values, rotated.
int32_t LossyHash(const TQvStructureCloneRecord& AFilter) {
  // Each byte, lowest first, is mixed in after rotating the hash left by 2. For ToCode 0x00010000
  // the byte 1 comes third and the last rotation makes it 4. For 0x04000000 the byte 4 comes last
  // and is not rotated. With the other values zero both filters end at 4.
  uint32_t h = 0;
  for (uint32_t v : {AFilter.IncludedKinds.Bits(), AFilter.ExcludedKinds.Bits(),
                     static_cast<uint32_t>(AFilter.FldCodes.FromCode), static_cast<uint32_t>(AFilter.FldCodes.ToCode)})
    for (int b = 0; b < 4; ++b) h = ((h << 2) | (h >> 30)) ^ ((v >> (8 * b)) & 0xFF);
  return static_cast<int32_t>(h);
}

TEST_F(Structure, TheManagersStructureCachesOneCloneForEachFilterEvenWhenTheirHashesCollide) {
  // The codes lie on either side of 65536, so the two filters must give different counts. A cache
  // that took the colliding filters for equal would return one clone for both.
  for (auto f : {Field(u"Low", 100), Field(u"High", 70000)}) FS->RegisterField(&f);
  TQvStructureCloneRecord small, large;
  small.FldCodes.ToCode = 0x00010000;  // codes below 65536
  large.FldCodes.ToCode = 0x04000000;  // codes below 67108864
  ASSERT_EQ(LossyHash(small), LossyHash(large)) << "the two filters collide in the lossy hash";
  vcl::IPtr<IQvFieldsStructure> a = FS->Clone(&small);
  vcl::IPtr<IQvFieldsStructure> b = FS->Clone(&large);
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(a->GetCount(), 1);
  EXPECT_EQ(b->GetCount(), 2);
  // Equal filters give the very same clone.
  TQvStructureCloneRecord smallAgain = small;
  // The record is another object with equal contents, so the cache compares the filter values and
  // not the address.
  EXPECT_EQ(FS->Clone(&smallAgain).get(), a.get());
  auto* managed = static_cast<TQvManagerStructure*>(FS.get());
  EXPECT_EQ(managed->ClonedCount(), 2u);
  managed->ReleaseClonedStructures();
  EXPECT_EQ(managed->ClonedCount(), 0u);
  // The test still holds the first clone in a, so its address cannot be reused and a different
  // pointer really means a new clone.
  EXPECT_NE(FS->Clone(&small).get(), a.get());
  // A structure outside the manager makes a new clone every time.
  vcl::IPtr<TQvStructure> plain = vcl::New<TQvNewStructure>();
  // Both temporary clones live until the whole comparison is done, so two separate clones cannot
  // share an address.
  EXPECT_NE(plain->Clone(&small).get(), plain->Clone(&small).get());
}

// ---- the manager ----

const vcl::TGUID kA = vcl::GuidOf("{77777777-0000-0000-0000-000000000001}");
const vcl::TGUID kB = vcl::GuidOf("{77777777-0000-0000-0000-000000000002}");

// The manager hands the structure out through an untyped pointer with a reference already counted.
// Adopt takes that reference over; adding another would leave the structure alive for good. A null
// pointer is passed on as such.
template <class I>
vcl::IPtr<I> Get(IQvStructureManager& AManager, const vcl::TGUID& AClsid) {
  void* p = nullptr;
  AManager.GetStructure(AClsid, I::IID, &p);
  return vcl::IPtr<I>::Adopt(static_cast<I*>(p));
}

TEST(StructureManager, KeepsOneStructurePerClass) {
  vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
  void* p = nullptr;
  // Looking for a structure does not create one, unlike GetStructure in the lines below.
  EXPECT_FALSE(manager->FindStructure(kA, IQvStructure::IID, &p));
  auto a1 = Get<IQvStructure>(*manager, kA);
  auto a2 = Get<IQvStructure>(*manager, kA);
  auto b = Get<IQvStructure>(*manager, kB);
  EXPECT_EQ(a1.get(), a2.get());
  EXPECT_NE(a1.get(), b.get());
  EXPECT_EQ(a1->GetClsid(), qrl::QRLGuid::Pack(kA));
  // The class can also be given in its packed text form, which is also what GetClsid answers.
  EXPECT_TRUE(manager->FindStructure(qrl::QRLGuid::Pack(kA), IQvStructure::IID, &p));
  // The adopted pointer is a temporary, so the reference that FindStructure handed out is released
  // at once.
  vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
  // Found but without the view asked for: true, and no object.
  EXPECT_TRUE(manager->FindStructure(kA, IQvStructureManager::IID, &p));
  // The pointer still held the earlier address, so null here shows that the call overwrites it
  // even when the view is not supported.
  EXPECT_EQ(p, nullptr);

  manager->NewStructure(IQvStructure::IID, &p);
  auto n1 = vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
  manager->NewStructure(IQvStructure::IID, &p);
  auto n2 = vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
  // Both are still held, so differing addresses mean that two structures were made and nothing was
  // kept by the manager for reuse.
  EXPECT_NE(n1.get(), n2.get());
  manager->NullStructure(IQvStructure::IID, &p);
  auto null1 = vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
  manager->NullStructure(IQvStructure::IID, &p);
  auto null2 = vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
  // The null structure is one shared object for the whole manager, carrying the packed null
  // identifier as its class.
  EXPECT_EQ(null1.get(), null2.get());
  EXPECT_EQ(null1->GetClsid(), qrl::QRLGuid::NullPacked());
  // A clone of the null structure is kept by it and holds it; the manager's end breaks that cycle
  // (the leak checker of the test run finds the pair otherwise).
  vcl::IPtr<IQvFieldsStructure>(null1.As<IQvFieldsStructure>())->Clone(nullptr);
  // Asking a new structure for a view it lacks throws, whereas FindStructure above answers true
  // with a null pointer.
  EXPECT_THROW(manager->NewStructure(IQvStructureManager::IID, &p), vcl::EAssertionFailed);
}

TEST(StructureManager, ResetEmptiesAndRemoveForgets) {
  vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
  auto def = Get<IQvStructureDefinition>(*manager, kA);
  auto f = Field(u"A", 1);
  def->RegisterField(&f);
  auto k = Key(u"ID");
  def->RegisterKey(&k);
  auto fields = Get<IQvFieldsStructure>(*manager, kA);
  EXPECT_EQ(fields->GetCount(), 1);
  // The kept structure caches this clone and the clone holds the structure, so the reset below
  // runs while such a cycle exists.
  vcl::IPtr<IQvFieldsStructure> clone = fields->Clone(nullptr);
  manager->ResetStructure(kA);
  // The pointer was taken before the reset, so callers that hold a structure see it emptied in
  // place.
  EXPECT_TRUE(fields->IsEmpty());
  EXPECT_EQ(Get<IQvFieldsStructure>(*manager, kA).get(), fields.get()) << "the emptied structure stays kept";
  manager->ResetStructure(kB);  // nothing kept: nothing happens
  manager->RemoveStructure(kA);
  void* p = nullptr;
  EXPECT_FALSE(manager->FindStructure(kA, IQvStructure::IID, &p));
  // The removed structure is still held by fields, so its address is not free and an unequal
  // pointer means that a new one was made.
  EXPECT_NE(Get<IQvFieldsStructure>(*manager, kA).get(), fields.get());
}

// A clone and a structure that took another's keys share their records: emptying, unregistering or
// releasing the source leaves them reading the records they listed.
TEST(StructureManager, SharedRecordsOutliveEveryChangeOfTheirSource) {
  vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
  auto f = Field(u"A", 1);
  Get<IQvStructureDefinition>(*manager, kA)->RegisterField(&f);
  vcl::IPtr<IQvFieldsStructure> ofReset = Get<IQvFieldsStructure>(*manager, kA)->Clone(nullptr);
  vcl::IPtr<IQvFieldsStructure> ofRemoved = Get<IQvFieldsStructure>(*manager, kA)->Clone(nullptr);
  manager->ResetStructure(kA);
  EXPECT_TRUE(Get<IQvFieldsStructure>(*manager, kA)->IsEmpty());
  EXPECT_EQ(ofReset->GetDesc(0)->Name, u"A");
  manager->RemoveStructure(kA);
  EXPECT_EQ(ofRemoved->GetDesc(0)->Name, u"A");

  vcl::IPtr<TQvStructure> source = vcl::New<TQvNewStructure>();
  source->RegisterField(&f);
  vcl::IPtr<IQvFieldsStructure> ofUnregistered = source->Clone(nullptr);
  // Unregistering drops the record from the source's list; the clone keeps its own share, and A
  // must still be readable.
  source->UnregisterField(1);
  EXPECT_EQ(ofUnregistered->GetDesc(0)->Name, u"A");

  vcl::IPtr<TQvStructure> target = vcl::New<TQvNewStructure>();
  auto k = Key(u"ID");
  source->RegisterKey(&k);
  View<IQvKeysStructureCloneServices>(target)->AddKeys(View<IQvKeysStructure>(source));
  PQvBusinessKeyDescRecord shared = nullptr;
  ASSERT_TRUE(View<IQvKeysStructure>(source)->FindDesc(u"ID", shared));
  // Equal pointers matter for what follows: the target then depends on a record that the source is
  // about to let go.
  EXPECT_EQ(View<IQvKeysStructure>(target)->GetDesc(0), shared) << "the keys are shared, not copied";
  // The source gives up its key first and then the test's own pointer to the source goes, so the
  // final check reads the record through the target's share.
  source->Clear();
  source = nullptr;
  EXPECT_EQ(View<IQvKeysStructure>(target)->GetDesc(0)->FName, u"ID");
}

/// The names of a structure's fields in order, joined by ",".
std::string Names(const vcl::IPtr<IQvFieldsStructure>& AFields) {
  std::string names;
  for (vcl::Integer i = 0; i < AFields->GetCount(); ++i)
    names += (i ? "," : "") + vcl::StringToUtf8(AFields->GetDesc(i)->Name);
  return names;
}

// The structure the manager keeps hands out one clone per filter until its fields change: the next
// clone asked for with the same filter lists the fields as they are then, while a clone handed out
// before keeps listing what it listed.
TEST(StructureManager, AClonesFieldsFollowTheFieldsOfItsStructure) {
  // A row names a change, performs it through the manager and gives the field names that a clone
  // made afterwards has to list.
  struct TRow {
    const char* Name;
    std::function<void(IQvStructureManager&)> Change;
    std::string After;
  } rows[] = {
      {"a field unregistered",
       [](IQvStructureManager& AM) { Get<IQvStructureDefinition>(AM, kA)->UnregisterField(1); }, "B"},
      {"a field registered",
       [](IQvStructureManager& AM) {
         auto f = Field(u"C", 3);
         Get<IQvStructureDefinition>(AM, kA)->RegisterField(&f);
       },
       "A,B,C"},
      {"a field added by the clone services",
       [](IQvStructureManager& AM) {
         auto f = Field(u"C", 3);
         // The second argument replaces the name in the record, so the added field is listed as D,
         // not C.
         Get<IQvFieldsStructureCloneServices>(AM, kA)->AddFieldDesc(&f, u"D");
       },
       "A,B,D"},
      {"an unknown code unregistered",
       [](IQvStructureManager& AM) { Get<IQvStructureDefinition>(AM, kA)->UnregisterField(9); }, "A,B"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
    for (auto f : {Field(u"A", 1), Field(u"B", 2)})
      Get<IQvStructureDefinition>(*manager, kA)->RegisterField(&f);
    TQvStructureCloneRecord below10;
    // The codes used here are 1, 2 and 3, all below 10. The filter hides none of them, and a
    // difference between the lists can only come from the change.
    below10.FldCodes.ToCode = 10;
    // This clone is put into the cache before the change. If the change did not invalidate the
    // cache, the request after it would get this clone back with its old fields.
    const vcl::IPtr<IQvFieldsStructure> before = Get<IQvFieldsStructure>(*manager, kA)->Clone(&below10);
    ASSERT_EQ(Names(before), "A,B");
    row.Change(*manager);
    const vcl::IPtr<IQvFieldsStructure> after = Get<IQvFieldsStructure>(*manager, kA)->Clone(&below10);
    EXPECT_EQ(Names(after), row.After);
    // The handed-out clone has a list of its own, so whoever holds it keeps a stable view.
    EXPECT_EQ(Names(before), "A,B");
    // After the change, caching starts again: a repeated request gives the new clone itself.
    EXPECT_EQ(Get<IQvFieldsStructure>(*manager, kA)->Clone(&below10).get(), after.get());
  }
}

// Runs AProc (with the thread's number) on AThreads threads that start together.
void RunTogether(int AThreads, const std::function<void(int)>& AProc) {
  // Counts the threads that have started. Each one spins until all have arrived, so they enter
  // AProc nearly at once and a race is more likely to show than if they ran one after another.
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < AThreads; ++t)
    threads.emplace_back([&, t] {
      ++ready;
      while (ready.load() < AThreads) std::this_thread::yield();
      AProc(t);
    });
  // The threads use ready and AProc by reference, so all of them must have ended before this
  // function returns.
  for (std::thread& t : threads) t.join();
}

TEST(StructureManager, ConcurrentCallersOfOneClassShareOneStructure) {
  vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
  constexpr int kThreads = 8;
  constexpr int kClasses = 16;
  // Sized in advance, with one row for each thread. A thread writes to its own row alone, so the
  // results need no lock.
  std::vector<std::vector<IQvStructure*>> seen(kThreads, std::vector<IQvStructure*>(kClasses));
  RunTogether(kThreads, [&](int AThread) {
    const size_t t = static_cast<size_t>(AThread);
    for (int round = 0; round < 50; ++round)
      for (int c = 0; c < kClasses; ++c) {
        vcl::TGUID clsid = kA;
        // Replacing the last byte of kA gives 16 different classes; c = 1 happens to be kA itself.
        clsid.D4[7] = static_cast<uint8_t>(c);
        auto s = Get<IQvStructure>(*manager, clsid);
        // The first round is the one where threads compete to create a structure. The raw address
        // may be kept, because the manager goes on holding the structure until the test ends.
        if (round == 0) seen[t][static_cast<size_t>(c)] = s.get();
        void* p = nullptr;
        if (manager->FindStructure(clsid, IQvStructure::IID, &p)) vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
        // Rounds 0, 10, 20, 30 and 40 also ask for the null structure, so its creation on first
        // use is hit by several threads too.
        if (c == 0 && round % 10 == 0) {
          manager->NullStructure(IQvStructure::IID, &p);
          vcl::IPtr<IQvStructure>::Adopt(static_cast<IQvStructure*>(p));
        }
      }
  });
  for (int c = 0; c < kClasses; ++c) {
    // A class created twice by competing threads would show up as two addresses in the set.
    std::set<IQvStructure*> distinct;
    for (int t = 0; t < kThreads; ++t) distinct.insert(seen[static_cast<size_t>(t)][static_cast<size_t>(c)]);
    EXPECT_EQ(distinct.size(), 1u) << "class " << c;
  }
}

// A write nested in a read (a class read that has a linked class register a field) changes the
// structures: it waits for the readers of other threads instead of running beside them, and the
// read goes on afterwards.
TEST(StructureManager, AWriteNestedInAReadWaitsForTheReadersOfOtherThreads) {
  InitializeBusinessStructureUnit();
  // Runs on leaving the test by whichever path, so the registered manager does not stay behind for
  // other tests.
  vcl::TScopeExit done([] { FinalizeBusinessStructureUnit(); });
  std::atomic<bool> readerIn{false}, readerInside{false}, wrote{false}, wroteBeside{false};
  std::thread reader([&] {
    business::StructureManager::Read([&](const vcl::IPtr<business::IQvStructureManager>&) {
      // Set before readerIn. The main thread waits for readerIn, so by then readerInside is sure
      // to be true and a write running too early would be seen.
      readerInside = true;
      readerIn = true;
      // Stays a while, unless a write has run meanwhile.
      for (int i = 0; i < 20 && !wrote; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      readerInside = false;
    });
  });
  while (!readerIn) std::this_thread::yield();
  bool readOn = false;
  business::StructureManager::Read([&](const vcl::IPtr<business::IQvStructureManager>& AManager) {
    business::StructureManager::Write([&](const vcl::IPtr<business::IQvStructureManager>& AWritten) {
      // Samples the reader's flag at the moment of writing: false means that the other thread had
      // already left its read.
      wroteBeside = readerInside.load();
      wrote = true;
      EXPECT_EQ(AWritten, AManager);
    });
    // Runs after the nested write has returned and shows that the outer read continues with its
    // manager.
    readOn = AManager != nullptr;
  });
  // The reader uses the flags by reference, so it has to finish before they are checked and go out
  // of scope.
  reader.join();
  EXPECT_TRUE(wrote);
  EXPECT_FALSE(wroteBeside) << "the write ran while another thread was reading";
  EXPECT_TRUE(readOn);
}

// The structures are filled once and then read from any thread; a clone asked for is cached by the
// class's structure, so threads cloning it at the same time must not spoil that cache.
TEST(StructureManager, ThreadsCloningOneClassShareItsCloneCache) {
  vcl::IPtr<TQvStructureManager> manager = vcl::New<TQvStructureManager>();
  // The filters below end between 100 and 499, so A with code 1 passes each of them and B with
  // 100000 passes none. Each clone must therefore have exactly one field.
  for (auto f : {Field(u"A", 1), Field(u"B", 100000)}) Get<IQvStructureDefinition>(*manager, kA)->RegisterField(&f);
  const vcl::IPtr<IQvFieldsStructure> structure = Get<IQvFieldsStructure>(*manager, kA);
  constexpr int kThreads = 6;
  constexpr int kFilters = 400;
  RunTogether(kThreads, [&](int AThread) {
    for (int i = 0; i < kFilters; ++i) {
      TQvStructureCloneRecord filter;
      // Since 7 and 400 have no common factor, i * 7 runs through all 400 remainders once. The
      // offset of 13 per thread makes the threads start at different filters: thread 0 begins with
      // 100 and thread 1 with 113.
      filter.FldCodes.ToCode = 100 + ((i * 7 + AThread * 13) % kFilters);  // every thread asks for every filter
      EXPECT_EQ(structure->Clone(&filter)->GetCount(), 1);
    }
  });
  // Six threads made 2400 requests for 400 filters. More clones would mean that two threads each
  // cached one for the same filter, fewer that an entry was lost.
  EXPECT_EQ(dynamic_cast<TQvManagerStructure*>(structure.get())->ClonedCount(), static_cast<size_t>(kFilters));
  TQvStructureCloneRecord filter;
  filter.FldCodes.ToCode = 100;
  EXPECT_EQ(structure->Clone(&filter).get(), structure->Clone(&filter).get()) << "one clone for one filter";
}

// The manager is reachable through Read between initializing and finalizing the unit; after that
// Read returns without calling its procedure.
TEST(StructureManager, TheUnitRegistersTheManagerForTheAccessEntry) {
  InitializeBusinessStructureUnit();
  vcl::IPtr<business::IQvStructureManager> seen;
  business::StructureManager::Read([&](const vcl::IPtr<business::IQvStructureManager>& AM) { seen = AM; });
  ASSERT_NE(seen, nullptr);
  EXPECT_NE(Get<IQvBOFieldsStructure>(*seen, kA), nullptr);
  // Gives up the test's reference before the unit is finalized, so that the manager is not kept
  // alive beyond it from here.
  seen = nullptr;
  FinalizeBusinessStructureUnit();
  bool called = false;
  business::StructureManager::Read([&](const vcl::IPtr<business::IQvStructureManager>&) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
