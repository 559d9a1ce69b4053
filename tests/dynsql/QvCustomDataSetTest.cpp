// The storage layer of the business datasets: record layout, field values read and written (dates
// clamped, data fields never null, calculated fields compared with their previous value), blob
// streams over the buffer's cache, parameter conversions, filtering, the master link and errors.
#include "dynsql/QvCustomDataSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

#include "FormCloser.h"
#include "base/DateUtils.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "datasets/DBLinks.h"
#include "dynsql/RowsDataSet.h"
#include "memdata/RxMemDS.h"

namespace {

using namespace vcl;
using dynsql::EQvDatabaseError;
using dynsql::TQvCustomDataSet;
using dynsql_test::THandler;
using dynsql_test::TRowsDataSet;

template <class T>
T* AddField(TDataSet& ADataSet, const String& AName, TFieldKind AKind = fkData, Integer ASize = 0) {
  auto* f = new T(&ADataSet);
  f->SetFieldName(AName);
  if (ASize > 0) f->SetSize(ASize);
  f->SetFieldKind(AKind);
  f->SetDataSet(&ADataSet);
  return f;
}

core::TQvParameter* NewParam(core::TQvParameters& ARow, core::TQvDataType AType, const String& AName) {
  return ARow.NewFromDataType(AType, AName);
}

TBytes BytesOf(const char* AS) { return TBytes(AS, AS + std::char_traits<char>::length(AS)); }

/// Counts the field changes the dataset reports to its links.
class TChangeLink : public TDataLink {
 public:
  std::vector<TField*> Changes;

 protected:
  void RecordChanged(TField* AField) override {
    if (AField) Changes.push_back(AField);
  }
};

/// A dataset of ID (integer), NAME (wide string 10), BORN (date), AT (date-time), NOTE (blob) and
/// the calculated TWICE (2 x ID).
struct TPeople : ::testing::Test {
  TRowsDataSet ds;
  TDataSource source;
  TChangeLink link;
  dynsql_test::THandler<void(TDataSet*)> calc;

  void SetUp() override {
    ds.SetName(u"People");
    for (auto [name, type, size] : {std::tuple{u"ID", ftInteger, 0}, std::tuple{u"NAME", ftWideString, 10},
                                    std::tuple{u"BORN", ftDate, 0}, std::tuple{u"AT", ftDateTime, 0},
                                    std::tuple{u"NOTE", ftBlob, 0}})
      ds.FieldDefs().Add(name, type, size);
    AddField<TIntegerField>(ds, u"ID");
    AddField<TWideStringField>(ds, u"NAME", fkData, 10);
    AddField<TDateField>(ds, u"BORN");
    AddField<TDateTimeField>(ds, u"AT");
    AddField<TBlobField>(ds, u"NOTE");
    AddField<TIntegerField>(ds, u"TWICE", fkCalculated);
    calc.F = [this](TDataSet*) { ds.FieldByName(u"TWICE").SetAsInteger(2 * ds.FieldByName(u"ID").AsInteger()); };
    ds.OnCalcFields = calc.Method();
    for (auto* t : {&ds.RowTemplate}) {
      NewParam(*t, core::dtInteger, u"ID");
      NewParam(*t, core::dtString, u"NAME");
      NewParam(*t, core::dtDate, u"BORN");
      NewParam(*t, core::dtDateTime, u"AT");
      NewParam(*t, core::dtBlob, u"NOTE");
    }
    AddPerson(1, u"Ann", 45000.0, BytesOf("first note"));
    AddPerson(2, u"Bob", 0, {});
    source.SetDataSet(&ds);
    link.SetDataSource(&source);
  }
  void TearDown() override { link.SetDataSource(nullptr); }

  void AddPerson(int AID, const String& AName, double ABorn, const TBytes& ANote) {
    ds.AddRow([&](core::TQvParameters& AR) {
      NewParam(AR, core::dtInteger, u"ID")->SetAsInteger(AID);
      NewParam(AR, core::dtString, u"NAME")->SetAsString(AName);
      if (ABorn != 0) NewParam(AR, core::dtDate, u"BORN")->SetAsDateTime(ABorn);
      if (!ANote.empty()) NewParam(AR, core::dtBlob, u"NOTE")->SetAsBytes(ANote);
    });
  }

  String ReadBlob(TBlobStreamMode AMode = bmRead) {
    auto s = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), AMode);
    std::string text(static_cast<size_t>(s->Size()), '\0');
    s->Read(text.data(), static_cast<Integer>(text.size()));
    return String(text.begin(), text.end());
  }
};

TEST_F(TPeople, LayoutPlacesDataCalculatedBlobCacheRecordInfoAndBookmarkInOrder) {
  ds.Open();
  const Integer data = 4 + 22 + 4 + 8;  // ID, NAME (10 UTF-16 characters and a zero), BORN, AT; no blob bytes
  EXPECT_EQ(ds.RecordDataSize(), data);
  EXPECT_EQ(ds.BlobCacheOfs(), data + ds.CalcFieldsSize());
  EXPECT_EQ(ds.CalcFieldsSize(), 1 + 4);
  EXPECT_EQ(ds.RecInfoOfs(), ds.BlobCacheOfs() + 8);
  EXPECT_EQ(ds.BookmarkOfs(), ds.RecInfoOfs() + 16);
  EXPECT_EQ(ds.RecBufSize(), ds.BookmarkOfs() + 8);
}

TEST(TQvCustomDataSetLayout, OnlyCalculatedFieldsGiveAnEmptyDataArea) {
  TRowsDataSet ds;
  AddField<TIntegerField>(ds, u"C", fkCalculated);
  ds.AddRow([](core::TQvParameters&) {});
  ds.Open();
  EXPECT_EQ(ds.RecordDataSize(), 0);
  EXPECT_EQ(ds.RecBufSize(), 5 + 16 + 8);
  EXPECT_EQ(ds.RecordCount(), 1);
}

TEST(TQvCustomDataSetLayout, ADataAreaAbove65535BytesIsRefusedAndTheDatasetStaysClosed) {
  TRowsDataSet ds;
  ds.FieldDefs().Add(u"A", ftWideString, 20000);
  ds.FieldDefs().Add(u"B", ftWideString, 20000);
  EXPECT_THROW(ds.Open(), cmpl::EQvDataSetException);
  EXPECT_FALSE(ds.Active());
}

TEST_F(TPeople, ReadsTheRowsValuesAndComputesCalculatedFields) {
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 1);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
  EXPECT_EQ(ds.FieldByName(u"BORN").AsDateTime(), 45000.0);
  EXPECT_EQ(ds.FieldByName(u"TWICE").AsInteger(), 2);
  EXPECT_EQ(ReadBlob(), u"first note");
  ds.Next();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  EXPECT_EQ(ds.FieldByName(u"TWICE").AsInteger(), 4);
  EXPECT_EQ(ReadBlob(), u"");
}

TEST_F(TPeople, EmptyDatesReadAsTheFirstDayAndDataFieldsAreNeverNull) {
  ds.Open();
  ds.Next();  // Bob has no BORN and no AT
  const double firstDay = 1 - DateDelta;  // 0001-01-01
  EXPECT_EQ(ds.FieldByName(u"BORN").AsDateTime(), firstDay);
  EXPECT_EQ(ds.FieldByName(u"AT").AsDateTime(), firstDay);
  EXPECT_FALSE(ds.FieldByName(u"BORN").IsNull());
  EXPECT_FALSE(ds.FieldByName(u"AT").IsNull());
}

TEST(TQvCustomDataSetDates, ANegativeTimeReadsAsMidnight) {
  TRowsDataSet ds;
  ds.FieldDefs().Add(u"T", ftTime);
  ds.RowTemplate.NewFromDataType(core::dtTime, u"T");
  ds.AddRow([](core::TQvParameters& AR) { AR.NewFromDataType(core::dtTime, u"T")->SetAsDateTime(0.5); });
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"T").AsDateTime(), 0.5);
  ds.Edit();
  const int32_t negative = -5000;
  ds.FieldByName(u"T").SetData(&negative);
  EXPECT_EQ(ds.FieldByName(u"T").AsDateTime(), 0.0);
}

TEST_F(TPeople, AskingWhetherAValueExistsIsAlwaysTrue) {
  ds.Open();
  ds.Edit();
  TField& twice = ds.FieldByName(u"TWICE");
  ds.FieldByName(u"ID").SetAsInteger(4);
  EXPECT_TRUE(ds.GetFieldData(&twice, static_cast<void*>(nullptr)));
  EXPECT_TRUE(ds.GetFieldData(&ds.FieldByName(u"NAME"), static_cast<void*>(nullptr)));
}

TEST_F(TPeople, WritingOutsideTheEditStatesIsRefused) {
  ds.Open();
  try {
    ds.FieldByName(u"ID").SetAsInteger(3);
    FAIL() << "no error";
  } catch (const EQvDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Dataset not in edit or insert mode");
    EXPECT_EQ(e.ErrorCode(), 0);
  }
}

TEST_F(TPeople, AReadOnlyFieldIsRefusedWhileEditingButTakesAKey) {
  ds.Open();
  ds.FieldByName(u"NAME").SetReadOnly(true);
  ds.Edit();
  try {
    ds.FieldByName(u"NAME").SetAsString(u"Eve");
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"People: Field 'NAME' cannot be modified");
  }
  ds.Cancel();
  ds.SetKey();
  ds.FieldByName(u"NAME").SetAsString(u"Bob");
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  ds.Cancel();
}

TEST_F(TPeople, ACalculatedFieldSetBackToItsPreviousValueReportsNoChange) {
  ds.Open();
  ds.Edit();
  ds.FieldByName(u"ID").SetAsInteger(5);  // recomputes TWICE: 2 -> 10
  EXPECT_EQ(ds.FieldByName(u"TWICE").AsInteger(), 10);
  link.Changes.clear();
  TField* twice = &ds.FieldByName(u"TWICE");
  twice->SetAsInteger(2);  // the value before the recomputation
  EXPECT_TRUE(link.Changes.empty());
  twice->SetAsInteger(11);
  ASSERT_EQ(link.Changes.size(), 1u);
  EXPECT_EQ(link.Changes[0], twice);
}

TEST_F(TPeople, EditsAndBlobWritesReachTheRowOnPost) {
  ds.Open();
  ds.Edit();
  ds.FieldByName(u"NAME").SetAsString(u"Annie");
  link.Changes.clear();
  {
    auto s = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmWrite);
    EXPECT_EQ(s->Size(), 0);  // a write stream starts empty
    s->Write("new", 3);
  }
  ASSERT_EQ(link.Changes.size(), 1u);  // the closed stream reports the field
  EXPECT_EQ(link.Changes[0], &ds.FieldByName(u"NOTE"));
  ds.Post();
  const core::TQvParameters& row = *ds.Rows[0];
  EXPECT_EQ(row.ParamByName(u"NAME")->AsString(), u"Annie");
  EXPECT_EQ(row.ParamByName(u"NOTE")->AsBytes(), BytesOf("new"));
  EXPECT_EQ(ReadBlob(), u"new");
}

TEST_F(TPeople, BlobStreamsKeepToTheirMode) {
  ds.Open();
  ds.Edit();
  auto reader = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmRead);
  EXPECT_THROW(reader->Write("x", 1), EDatabaseError);
  auto writer = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmWrite);
  char c;
  EXPECT_THROW(writer->Read(&c, 1), EDatabaseError);
  auto both = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmReadWrite);
  both->Write("abcdef", 6);
  both->Seek(2, soBeginning);
  static_cast<dynsql::TQvBlobStream&>(*both).Truncate();
  EXPECT_EQ(both->Seek(0, soEnd), 2);
  both->Seek(-2, soEnd);
  char two[2];
  EXPECT_EQ(both->Read(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "ab");
}

TEST_F(TPeople, CancellingAnEditReadsTheBlobOfTheRowAgain) {
  ds.Open();
  ds.Edit();
  {
    auto s = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmWrite);
    s->Write("dropped", 7);
  }
  ds.Cancel();
  EXPECT_EQ(ReadBlob(), u"first note");
}

TEST_F(TPeople, TheFilterSkipsRowsAndSeesTheRowsValues) {
  dynsql_test::THandler<void(TDataSet*, bool&)> filter{
      [this](TDataSet*, bool& AAccept) { AAccept = ds.FieldByName(u"ID").AsInteger() != 1; }};
  ds.OnFilterRecord = filter.Method();
  ds.SetFiltered(true);
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  EXPECT_TRUE(ds.IsRecordAccepted());
}

TEST_F(TPeople, AFilterThatRaisesGoesToTheApplicationAndKeepsItsAnswer) {
  dynsql_test::THandler<void(TDataSet*, bool&)> filter{[](TDataSet*, bool& AAccept) {
    AAccept = false;
    throw Exception(u"filter failed");
  }};
  ds.OnFilterRecord = filter.Method();
  ds.SetFiltered(true);
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_EQ(ds.State(), dsBrowse);
}

// A search reads the rows into a buffer of its own, apart from the records shown: the values it
// compares are those of the row it reads, whichever way the search is asked for.
TEST_F(TPeople, LocateAndLookupFindARowByItsValues) {
  ds.Open();
  EXPECT_EQ(ds.Lookup(u"NAME", Variant(u"Bob"), u"ID"), Variant(2));
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 1) << "a lookup does not move";
  EXPECT_TRUE(ds.Locate(u"ID", Variant(2), {}));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
  EXPECT_FALSE(ds.Locate(u"NAME", Variant(u"Cyd"), {}));
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
}

TEST_F(TPeople, BookmarksGoBackToTheirRow) {
  ds.Open();
  ds.Next();
  const TBookmark b = ds.GetBookmark();
  ASSERT_EQ(b.size(), 8u);
  ds.First();
  ds.GotoBookmark(b);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
}

// A refresh reads the rows again (a close and an open) and shows the first, whatever window of
// records a control keeps (a window of several reads ahead while the dataset opens).
TEST_F(TPeople, ARefreshShowsTheFirstRowWhateverTheWindow) {
  AddPerson(3, u"Cyd", 0, {});
  for (Integer window : {1, 2, 3, 5}) {
    SCOPED_TRACE(window);
    link.SetBufferCount(window);
    ds.Open();
    ds.Last();
    ds.Refresh();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Ann");
    ds.Next();
    EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bob");
    ds.Close();
  }
}

TEST(TQvCustomDataSetErrors, TheComponentNamePrefixesTheMessageAndTheCodeIsKept) {
  TRowsDataSet named;
  named.SetName(u"Orders");
  struct TCase {
    const TComponent* Component;
    String Expected;
  } cases[] = {{&named, u"Orders: broken"}, {nullptr, u"broken"}};
  TRowsDataSet unnamed;
  for (auto* c : {&cases[0], &cases[1]}) {
    try {
      TQvCustomDataSet::RaiseDatabaseError(u"broken", c->Component, 3400);
    } catch (const EQvDatabaseError& e) {
      EXPECT_EQ(e.Message(), c->Expected);
      EXPECT_EQ(e.ErrorCode(), 3400);
    }
  }
  try {
    TQvCustomDataSet::RaiseDatabaseError(u"broken", &unnamed, 0);
  } catch (const EQvDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"broken");
  }
}

// ---- parameters and buffers

struct TConversionCase {
  const char* Name;
  TFieldType FieldType;
  core::TQvDataType ParamType;
  Variant Value;
};

class TConversion : public ::testing::TestWithParam<TConversionCase> {};

TEST_P(TConversion, AValueTravelsFromParameterToFieldAndBack) {
  const TConversionCase& c = GetParam();
  TRowsDataSet ds;
  ds.FieldDefs().Add(u"V", c.FieldType, c.FieldType == ftWideString ? 8 : 0);
  ds.RowTemplate.NewFromDataType(c.ParamType, u"V");
  ds.AddRow([&](core::TQvParameters& AR) { AR.NewFromDataType(c.ParamType, u"V")->SetAsVariant(c.Value); });
  ds.Open();
  TField& f = ds.FieldByName(u"V");
  auto back = dynsql::FieldToParameter(f);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSame(ds.Rows[0]->ParamByName(u"V"), core::ckBasic)) ;
  ds.Edit();
  ds.Post();
  EXPECT_TRUE(back->IsSame(ds.Rows[0]->ParamByName(u"V"), core::ckBasic));
}

INSTANTIATE_TEST_SUITE_P(
    Types, TConversion,
    ::testing::Values(TConversionCase{"Integer", ftInteger, core::dtInteger, Variant(-17)},
                      TConversionCase{"Smallint", ftSmallint, core::dtSmallint, Variant(-3)},
                      TConversionCase{"Word", ftWord, core::dtWord, Variant(65000)},
                      TConversionCase{"Currency", ftCurrency, core::dtCurrency, Variant(12.5)},
                      TConversionCase{"BCD", ftBCD, core::dtCurrency, Variant(-7.25)},
                      TConversionCase{"Boolean", ftBoolean, core::dtBoolean, Variant(true)},
                      TConversionCase{"Float", ftFloat, core::dtFloat, Variant(2.75)},
                      TConversionCase{"Date", ftDate, core::dtDate, Variant::FromDateTime(45123.0)},
                      TConversionCase{"Time", ftTime, core::dtTime, Variant::FromDateTime(0.25)},
                      TConversionCase{"DateTime", ftDateTime, core::dtDateTime, Variant::FromDateTime(45123.5)},
                      TConversionCase{"WideString", ftWideString, core::dtString, Variant(String(u"žluťouč"))},
                      TConversionCase{"Largeint", ftLargeint, core::dtInt64, Variant(Int64(1) << 40)}),
    [](const auto& AI) { return std::string(AI.param.Name); });

// A currency field shows its amount as a double, which holds neither the ends of the currency range
// nor every decimal of a large amount: a post keeps the amount of a row whose field was left as it
// read, and writes the one the field was set to otherwise.
TEST(TQvCustomDataSetConversions, ACurrencyIsPostedAsTheRowHoldsItUnlessTheFieldWasSet) {
  const struct {
    const char* Name;
    Int64 Scaled;
    bool ReadsExactly;  // the field's double names the amount
  } cases[] = {{"the top", std::numeric_limits<Int64>::max(), true},
               {"the bottom", std::numeric_limits<Int64>::min(), true},
               {"more digits than a double holds", 900000000000000001, false},
               {"a plain amount", 125000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRowsDataSet ds;
    ds.FieldDefs().Add(u"V", ftCurrency);
    ds.FieldDefs().Add(u"N", ftInteger);
    ds.AddRow([&](core::TQvParameters& AR) {
      AR.NewFromDataType(core::dtCurrency, u"V")->SetAsCurrency(Currency::FromScaled(c.Scaled));
      AR.NewFromDataType(core::dtInteger, u"N")->SetAsInteger(1);
    });
    ds.Open();
    if (c.ReadsExactly) EXPECT_EQ(dynsql::FieldToParameter(ds.FieldByName(u"V"))->AsCurrency().Scaled(), c.Scaled);
    ds.Edit();
    ds.FieldByName(u"N").SetAsInteger(2);
    EXPECT_NO_THROW(ds.Post());
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"V")->AsCurrency().Scaled(), c.Scaled);
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"N")->AsInteger(), 2);
    if (ds.State() != dsBrowse) ds.Cancel();
    ds.Edit();
    ds.FieldByName(u"V").SetAsCurrency(-75000);
    ds.Post();
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"V")->AsCurrency().Scaled(), -75000);
  }
}

// A field can hold less than its row's value: a text longer than the field, a date and time in a
// date or time field, a fraction in an integer field, a large integer in a float field. A post after
// another field was edited keeps such a value as the row holds it; a field that was set writes what
// it was set to.
TEST(TQvCustomDataSetConversions, AValueTheFieldCannotHoldWhollyIsPostedAsTheRowHoldsItUnlessTheFieldWasSet) {
  const struct {
    const char* Name;
    TFieldType FieldType;
    Integer Size;
    core::TQvDataType ParamType;
    Variant Value, Typed;
  } cases[] = {
      {"a text longer than the field", ftWideString, 3, core::dtString, Variant(String(u"abcdef")),
       Variant(String(u"xyz"))},
      {"a memo in a text field", ftWideString, 5, core::dtMemo, Variant(String(u"line1\r\nline2")),
       Variant(String(u"other"))},
      {"a time in a date field", ftDate, 0, core::dtDateTime, Variant::FromDateTime(45123.75),
       Variant::FromDateTime(45000.0)},
      {"a date in a time field", ftTime, 0, core::dtDateTime, Variant::FromDateTime(45123.75),
       Variant::FromDateTime(0.5)},
      {"a fraction in an integer field", ftInteger, 0, core::dtFloat, Variant(2.5), Variant(3)},
      {"a large integer in a float field", ftFloat, 0, core::dtInt64, Variant(Int64(9007199254740993LL)),
       Variant(7.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRowsDataSet ds;
    ds.FieldDefs().Add(u"V", c.FieldType, c.Size);
    ds.FieldDefs().Add(u"N", ftInteger);
    ds.AddRow([&](core::TQvParameters& AR) {
      AR.NewFromDataType(c.ParamType, u"V")->SetAsVariant(c.Value);
      AR.NewFromDataType(core::dtInteger, u"N")->SetAsInteger(1);
    });
    const String stored = ds.Rows[0]->ParamByName(u"V")->AsString();
    ds.Open();
    ds.Edit();
    ds.FieldByName(u"N").SetAsInteger(2);
    ds.Post();
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"V")->AsString(), stored);
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"N")->AsInteger(), 2);
    ds.Edit();
    ds.FieldByName(u"V").SetAsVariant(c.Typed);
    ds.Post();
    EXPECT_NE(ds.Rows[0]->ParamByName(u"V")->AsString(), stored);
    EXPECT_TRUE(ds.FieldByName(u"V").AsVariant() == c.Typed);
  }
}

// A number beyond a small integer or word field is not shown as the other number its two bytes
// would make: the row is refused with the field's range error, and the row keeps its value.
TEST(TQvCustomDataSetConversions, ANumberBeyondASmallIntegerOrWordFieldIsRefusedAndTheRowKeepsIt) {
  const std::pair<TFieldType, Integer> cases[] = {{ftSmallint, 70000}, {ftSmallint, -32769}, {ftWord, -5},
                                                  {ftWord, 65536}};
  for (const auto& c : cases) {
    const TFieldType type = c.first;
    const Integer value = c.second;
    SCOPED_TRACE(std::to_string(type) + " " + std::to_string(value));
    TRowsDataSet ds;
    ds.FieldDefs().Add(u"V", type);
    ds.AddRow([&](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"V")->SetAsInteger(value); });
    try {
      ds.Open();
      ADD_FAILURE() << "shown as " << ds.FieldByName(u"V").AsInteger();
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message().find(IntToStr(value) + u" is not a valid value for field 'V'"), String::npos)
          << StringToUtf8(e.Message());
    }
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"V")->AsInteger(), value);
  }
}

TEST(TQvCustomDataSetConversions, ATextLongerThanTheFieldIsCutAndKeepsItsTerminator) {
  TRowsDataSet ds;
  ds.FieldDefs().Add(u"S", ftWideString, 3);
  ds.AddRow([](core::TQvParameters& AR) { AR.NewFromDataType(core::dtString, u"S")->SetAsString(u"abcdef"); });
  ds.Open();
  EXPECT_EQ(ds.FieldByName(u"S").AsString(), u"abc");
}

// A text cut to its field never keeps half of a character outside the basic plane.
TEST(TQvCustomDataSetConversions, ATextCutAtACharacterOutsideTheBasicPlaneDropsItWhole) {
  const std::pair<String, String> cases[] = {{u"ab\U0001F600c", u"ab"}, {u"a\U0001F600c", u"a\U0001F600"}};
  for (const auto& c : cases) {
    TRowsDataSet ds;
    ds.FieldDefs().Add(u"S", ftWideString, 3);
    ds.AddRow([&](core::TQvParameters& AR) { AR.NewFromDataType(core::dtString, u"S")->SetAsString(c.first); });
    ds.Open();
    EXPECT_EQ(ds.FieldByName(u"S").AsString(), c.second);
  }
}

// A row whose date value cannot be held by a date field (not a number, infinite, or millions of
// years away) shows the empty date of its field, as a stored value that cannot be read does,
// instead of a made-up date or an arithmetic overflow.
TEST(TQvCustomDataSetConversions, ADateBeyondEveryCalendarReadsAsTheEmptyDate) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           1e300, -1e300, 1e10};
  for (TFieldType type : {ftDate, ftTime, ftDateTime}) {
    for (double value : values) {
      SCOPED_TRACE(std::to_string(type) + " " + std::to_string(value));
      TRowsDataSet ds;
      ds.FieldDefs().Add(u"V", type);
      ds.AddRow(
          [&](core::TQvParameters& AR) { AR.NewFromDataType(core::dtDateTime, u"V")->SetAsDateTime(value); });
      ds.Open();
      EXPECT_EQ(ds.FieldByName(u"V").AsDateTime(), type == ftTime ? 0.0 : MinDateTime);
    }
  }
}

TEST(TQvCustomDataSetConversions, FieldTypesWithoutParameterTypeGiveNone) {
  for (TFieldType t : {ftUnknown, ftADT, ftDataSet, ftVariant, ftGuid})
    EXPECT_EQ(dynsql::NewParameterForFieldType(t, u"X"), nullptr) << t;
  EXPECT_EQ(dynsql::NewParameterForFieldType(ftWideString, u"X")->DataType(), core::dtString);
  EXPECT_EQ(dynsql::NewParameterForFieldType(ftWideMemo, u"X")->DataType(), core::dtMemo);
  EXPECT_EQ(dynsql::NewParameterForFieldType(ftLargeint, u"X")->DataType(), core::dtInt64);
}

// A value the field cannot show whole (a name longer than the field, a date with a time in a date
// field) is reported as a change only when what the field shows changes, not each time it is copied
// in again.
TEST_F(TPeople, AValueTheFieldShowsCutIsAChangeOnlyWhenWhatItShowsChanges) {
  ds.Open();
  int changes = 0;
  dynsql_test::THandler<void(TField*)> counter{[&](TField*) { ++changes; }};
  ds.FieldByName(u"NAME").OnChange = counter.Method();
  ds.FieldByName(u"BORN").OnChange = counter.Method();
  core::TQvParameters values;
  values.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Bartholomew Smith");
  values.NewFromDataType(core::dtDateTime, u"BORN")->SetAsDateTime(45001.75);
  ds.Edit();
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Bartholome");
  EXPECT_EQ(changes, 2);
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(changes, 2);
  values.ParamByName(u"NAME")->SetAsString(u"Bartholomew Jones");  // the same ten characters
  values.ParamByName(u"BORN")->SetAsDateTime(45001.25);              // the same day
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(changes, 2);
  values.ParamByName(u"NAME")->SetAsString(u"Bartholdy");
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(changes, 3);
  ds.Cancel();
}

TEST_F(TPeople, TheOutermostCopyDecidesWhetherChangesAreReported) {
  ds.Open();
  int changes = 0;
  dynsql_test::THandler<void(TField*)> counter{[&](TField*) { ++changes; }};
  ds.FieldByName(u"NAME").OnChange = counter.Method();
  core::TQvParameters values;
  values.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Zed");
  ds.Edit();
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(changes, 1);
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);  // same value: no change
  EXPECT_EQ(changes, 1);
  values.ParamByName(u"NAME")->SetAsString(u"Amy");
  // A nested copy made while the outer one reports changes reports them too, whatever it asks.
  dynsql_test::THandler<void(TField*)> nested{
      [&](TField*) { ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, false); }};
  ds.FieldByName(u"ID").OnChange = nested.Method();
  core::TQvParameters outer;
  outer.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(9);
  ds.ParametersToBuffer(outer, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Amy");
  EXPECT_EQ(changes, 2);
  // The outermost call alone decides again afterwards.
  values.ParamByName(u"NAME")->SetAsString(u"Kim");
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, false);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Kim");
  EXPECT_EQ(changes, 2);
  ds.Cancel();
}

// A field's OnChange may take members out of the list being copied, or the row may be made again
// between copies with the same number of members: a later field then reads what the list holds
// now, never a member that is gone.
TEST_F(TPeople, ACopyReadsOnlyTheMembersTheListStillHas) {
  ds.Open();
  core::TQvParameters values;
  values.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(7);
  values.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Gone");
  THandler<void(TField*)> drop{[&](TField*) { values.DeleteByName(u"NAME"); }};
  ds.FieldByName(u"ID").OnChange = drop.Method();
  ds.Edit();
  const String before = ds.FieldByName(u"NAME").AsString();
  ds.ParametersToBuffer(values, ds.ActiveRecordBuffer(), false, true);
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 7);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), before);
  ds.Cancel();
  ds.FieldByName(u"ID").OnChange = {};

  // The dataset's own row, made again between two copies with as many members as before.
  core::TQvParameters& row = ds.Row();
  row.Clear();
  row.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(1);
  row.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"First");
  ds.Edit();
  ds.ParametersToBuffer(row, ds.ActiveRecordBuffer(), false, false);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"First");
  row.Clear();
  row.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Second");
  row.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(2);
  ds.ParametersToBuffer(row, ds.ActiveRecordBuffer(), false, false);
  EXPECT_EQ(ds.FieldByName(u"NAME").AsString(), u"Second");
  EXPECT_EQ(ds.FieldByName(u"ID").AsInteger(), 2);
  ds.Cancel();
}

// ---- master and detail

/// Makes ADetail follow the ID of AMaster (through ASource) and opens both.
void FollowID(TRowsDataSet& AMaster, TRowsDataSet& ADetail, TDataSource& ASource) {
  ADetail.FieldDefs().Add(u"X", ftInteger);
  ASource.SetDataSet(&AMaster);
  ADetail.WriteMasterFields(u"ID");
  ADetail.SetMasterSource(&ASource);
  AMaster.Open();
  ADetail.Open();
}

struct TMasterDetail : ::testing::Test {
  TRowsDataSet master, detail;
  TDataSource masterSource;

  void SetUp() override {
    master.FieldDefs().Add(u"ID", ftInteger);
    master.FieldDefs().Add(u"NAME", ftWideString, 10);
    for (const auto& row : {std::pair{1, u"a"}, std::pair{1, u"b"}, std::pair{2, u"c"}})
      master.AddRow([&](core::TQvParameters& AR) {
        AR.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(row.first);
        AR.NewFromDataType(core::dtString, u"NAME")->SetAsString(row.second);
      });
    FollowID(master, detail, masterSource);
  }
};

TEST_F(TMasterDetail, TheDetailIsRebuiltOnlyWhenTheMasterValuesChange) {
  master.Next();  // the first values the link sees count as a move
  const int opens = detail.Opens;
  master.Prior();  // ID stays 1
  EXPECT_EQ(detail.Opens, opens);
  master.Last();  // ID becomes 2
  EXPECT_EQ(detail.Opens, opens + 1);
  EXPECT_EQ(detail.MasterLink().MasterValues().ParamByName(u"ID")->AsInteger(), 2);
}

// A master left without records (its last one deleted, or all of them filtered out) has nothing for
// the detail to show: the detail is rebuilt, not left showing the rows of a record that is gone.
TEST(TMasterDetailEmptied, AMasterLeftWithoutRecordsRebuildsItsDetail) {
  THandler<void(TDataSet*, bool&)> none{[](TDataSet*, bool& AAccept) { AAccept = false; }};
  struct TCase {
    const char* What;
    std::function<void(TRowsDataSet&)> Empty;
  } cases[] = {
      {"its last record deleted", [](TRowsDataSet& AMaster) { AMaster.Delete(); }},
      {"its records filtered out",
       [&none](TRowsDataSet& AMaster) {
         AMaster.OnFilterRecord = none.Method();
         AMaster.SetFiltered(true);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TRowsDataSet master, detail;
    TDataSource source;
    master.FieldDefs().Add(u"ID", ftInteger);
    master.AddRow([](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(2); });
    FollowID(master, detail, source);
    const int opens = detail.Opens;
    c.Empty(master);
    ASSERT_TRUE(master.IsEmpty());
    EXPECT_GT(detail.Opens, opens) << "the detail follows the master to no record";
  }
}

// A detail that refused to follow its master to new values (its refresh vetoed, or its pending
// record refused on the way) is rebuilt at the master's next record change even though the master
// values stayed: until then it shows the rows of the values it had.
TEST_F(TMasterDetail, ADetailThatRefusedToFollowIsRebuiltAtTheNextChange) {
  THandler<void(TDataSet*)> veto{[](TDataSet*) { throw EAbort(u"refused"); }};
  struct TCase {
    const char* What;
    std::function<void(TMasterDetail&, THandler<void(TDataSet*)>&)> Refuse;  // ID 1 to 2, refused
    std::function<void(TMasterDetail&)> Change;                              // ID stays 2
  } cases[] = {
      {"its refresh vetoed",
       [](TMasterDetail& T, THandler<void(TDataSet*)>& AVeto) {
         T.detail.BeforeRefresh = AVeto.Method();
         EXPECT_THROW(T.master.Last(), EAbort);
         T.detail.BeforeRefresh = nullptr;
       },
       [](TMasterDetail& T) {
         T.master.Edit();
         T.master.FieldByName(u"NAME").SetAsString(u"d");
         T.master.Cancel();
       }},
      {"its pending record refused",
       [](TMasterDetail& T, THandler<void(TDataSet*)>& AVeto) {
         T.master.Edit();
         T.detail.Insert();
         T.detail.FieldByName(u"X").SetAsInteger(5);
         T.detail.BeforePost = AVeto.Method();
         EXPECT_THROW(T.master.FieldByName(u"ID").SetAsInteger(2), EAbort);
         T.detail.BeforePost = nullptr;
         T.detail.Cancel();
       },
       [](TMasterDetail& T) { T.master.Post(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    master.First();
    ASSERT_EQ(detail.MasterLink().MasterValues().ParamByName(u"ID")->AsInteger(), 1);
    c.Refuse(*this, veto);
    const int opens = detail.Opens;
    c.Change(*this);
    EXPECT_EQ(master.FieldByName(u"ID").AsInteger(), 2);
    EXPECT_EQ(detail.Opens, opens + 1) << "the detail follows the master's values now";
  }
}

// A handler of the detail's refresh, as it follows its master to new values, may free the detail (a
// sub-form closed for good): the master's move is given up with EAbort, and the master goes on
// without it.
TEST(TMasterDetailFreed, ADetailFreedByItsRefreshLeavesTheMasterUsable) {
  const struct {
    const char* What;
    TDataSetNotifyEvent TDataSet::*Event;
  } cases[] = {{"BeforeRefresh", &TDataSet::BeforeRefresh}, {"BeforeClose", &TDataSet::BeforeClose}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TRowsDataSet master;
    TDataSource source;
    master.FieldDefs().Add(u"ID", ftInteger);
    for (int id : {1, 2, 3})
      master.AddRow(
          [id](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(id); });
    source.SetDataSet(&master);
    auto* detail = new TRowsDataSet;
    detail->FieldDefs().Add(u"X", ftInteger);
    detail->WriteMasterFields(u"ID");
    detail->SetMasterSource(&source);
    master.Open();
    detail->Open();
    int freed = 0;
    THandler<void(TDataSet*)> freeDetail{[&](TDataSet*) {
      ++freed;
      detail->*c.Event = nullptr;  // not heard again as the freed detail closes
      delete std::exchange(detail, nullptr);
    }};
    detail->*c.Event = freeDetail.Method();
    EXPECT_THROW(master.Next(), EAbort);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(detail, nullptr);
    EXPECT_EQ(master.FieldByName(u"ID").AsInteger(), 2);
    master.Next();
    EXPECT_EQ(master.FieldByName(u"ID").AsInteger(), 3);
    delete detail;
  }
}

// The detail follows its master's move while the master tells its links of it: a handler the detail
// runs meanwhile (reading, calculating or filtering its rows, opening or closing) may close the form
// that holds master, source and detail for good. Whichever step moved the master, it is given up
// with EAbort and nothing of the freed datasets is touched afterwards.
TEST(TMasterDetailFreed, ADetailHandlerThatClosesTheWholeFormGivesUpTheMastersStep) {
  struct THook {
    const char* What;
    std::function<void(TRowsDataSet&, THandler<void(TDataSet*)>&, THandler<void(TDataSet*, bool&)>&)> Set;
  };
  const THook hooks[] = {
      {"AfterClose", [](TRowsDataSet& AD, auto& AClose, auto&) { AD.AfterClose = AClose.Method(); }},
      {"AfterOpen", [](TRowsDataSet& AD, auto& AClose, auto&) { AD.AfterOpen = AClose.Method(); }},
      {"AfterScroll", [](TRowsDataSet& AD, auto& AClose, auto&) { AD.AfterScroll = AClose.Method(); }},
      {"AfterRefresh", [](TRowsDataSet& AD, auto& AClose, auto&) { AD.AfterRefresh = AClose.Method(); }},
      {"OnCalcFields", [](TRowsDataSet& AD, auto& AClose, auto&) { AD.OnCalcFields = AClose.Method(); }},
      {"OnFilterRecord",
       [](TRowsDataSet& AD, auto&, auto& AFilter) {
         AD.OnFilterRecord = AFilter.Method();
         AD.SetFiltered(true);
       }},
  };
  struct TStep {
    const char* What;
    bool FromLast;  // else from the first record
    std::function<void(TDataSet&)> Act;
  };
  const TStep steps[] = {
      {"Next", false, [](TDataSet& AM) { AM.Next(); }},
      {"MoveBy", false, [](TDataSet& AM) { AM.MoveBy(2); }},
      {"Last", false, [](TDataSet& AM) { AM.Last(); }},
      {"Locate", false, [](TDataSet& AM) { AM.Locate(u"ID", 3, {}); }},
      {"First", true, [](TDataSet& AM) { AM.First(); }},
      {"Prior", true, [](TDataSet& AM) { AM.Prior(); }},
      {"Refresh, the master's row changed meanwhile", false,
       [](TDataSet& AM) {
         static_cast<TRowsDataSet&>(AM).Rows[0]->ParamByName(u"ID")->SetAsInteger(7);
         AM.Refresh();
       }},
      {"a master field's new value", false,
       [](TDataSet& AM) {
         AM.Edit();
         AM.FieldByName(u"ID").SetAsInteger(9);
       }},
  };
  for (const THook& h : hooks)
    for (const TStep& s : steps) {
      SCOPED_TRACE(std::string(h.What) + ", " + s.What);
      auto* form = new TForm(nullptr);
      mvtest::TFormCloser closer(&form);
      auto* master = new TRowsDataSet(form);
      master->FieldDefs().Add(u"ID", ftInteger);
      for (int id : {1, 2, 3})
        master->AddRow(
            [id](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(id); });
      auto* source = new TDataSource(form);
      source->SetDataSet(master);
      auto* detail = new TRowsDataSet(form);
      detail->FieldDefs().Add(u"X", ftInteger);
      AddField<TIntegerField>(*detail, u"X");
      AddField<TIntegerField>(*detail, u"TWICE", fkCalculated);
      detail->AddRow([](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"X")->SetAsInteger(7); });
      detail->WriteMasterFields(u"ID");
      detail->SetMasterSource(source);
      master->Open();
      detail->Open();
      if (s.FromLast) master->Last();
      bool armed = false;  // not while the hook is set (turning the filter on reads again)
      THandler<void(TDataSet*)> close{[&](TDataSet*) {
        if (armed) closer.Close();
      }};
      THandler<void(TDataSet*, bool&)> filter{[&](TDataSet*, bool&) {
        if (armed) closer.Close();
      }};
      h.Set(*detail, close, filter);
      armed = true;
      EXPECT_THROW(s.Act(*master), EAbort);
      EXPECT_EQ(closer.Count, 1);
      EXPECT_EQ(form, nullptr);
      delete form;
    }
}

// A data source's handler of the dataset's new state may close the form that holds both for good,
// whichever step changed the state: the step is given up with EAbort, and the dataset's end still
// frees all it had opened.
TEST(TMasterDetailFreed, AStateHandlerThatClosesTheFormGivesUpTheStep) {
  const std::pair<const char*, void (*)(TDataSet&)> steps[] = {
      {"Close", [](TDataSet& AD) { AD.Close(); }},
      {"Edit", [](TDataSet& AD) { AD.Edit(); }},
      {"Insert", [](TDataSet& AD) { AD.Insert(); }},
  };
  for (const auto& [what, step] : steps) {
    SCOPED_TRACE(what);
    auto* form = new TForm(nullptr);
    mvtest::TFormCloser closer(&form);
    auto* ds = new TRowsDataSet(form);
    ds->FieldDefs().Add(u"ID", ftInteger);
    ds->AddRow([](core::TQvParameters& AR) { AR.NewFromDataType(core::dtInteger, u"ID")->SetAsInteger(1); });
    auto* source = new TDataSource(form);
    source->SetDataSet(ds);
    ds->Open();
    source->OnStateChange = {&closer, &mvtest::TFormCloser::Close};
    EXPECT_THROW(step(*ds), EAbort);
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
  }
}

TEST_F(TMasterDetail, MasterFieldsChangeOnlyWhileClosedAndAcceptEverySeparator) {
  EXPECT_THROW(detail.WriteMasterFields(u"NAME"), EDatabaseError);
  detail.Close();
  detail.WriteMasterFields(u" ID,\r\nNAME; ");
  detail.Open();
  core::TQvParameters values;
  detail.MasterLink().ReadMasterValues(values);
  ASSERT_EQ(values.Count(), 2);
  EXPECT_EQ(values.GetParam(1)->AsString(), u"a");
}

TEST_F(TMasterDetail, ACircleOfDataLinksIsRefused) {
  TDataSource detailSource;
  detailSource.SetDataSet(&detail);
  try {
    master.SetMasterSource(&detailSource);
    FAIL() << "no error";
  } catch (const EQvDatabaseError& e) {
    EXPECT_EQ(e.Message(), u"Circular datalinks are not allowed");
  }
  EXPECT_EQ(master.MasterSource(), nullptr);
}

// Every dataset of the platform refuses a blob value written while it is not editing or into a
// read-only field, whichever kind of blob field and whichever way the value comes (the field's
// setters, a stream opened for writing): the value the record holds stays, also after scrolling.
TEST(TBlobWrites, AreRefusedOutsideEditingAndOnReadOnlyFieldsByEveryDataset) {
  struct TDataSetKind {
    const char* Name;
    std::function<std::unique_ptr<TDataSet>()> Make;
  };
  const TDataSetKind datasets[] = {
      {"the class library's in-memory dataset", [] { return std::make_unique<TDataSet>(); }},
      {"the in-memory table", [] { return std::make_unique<cmpl::TRxMemoryData>(); }},
      {"a business dataset",
       [] {
         auto ds = std::make_unique<TRowsDataSet>();
         for (auto [name, type] : {std::pair{u"B", core::dtBlob}, std::pair{u"M", core::dtMemo},
                                   std::pair{u"W", core::dtMemo}, std::pair{u"G", core::dtGraphic}})
           NewParam(ds->RowTemplate, type, name);
         return ds;
       }},
  };
  struct TWrite {
    const char* Name;
    std::function<void(TDataSet&, TField&)> Run;
  };
  const TWrite writes[] = {
      {"the text setter", [](TDataSet&, TField& AF) { AF.SetAsString(u"lost"); }},
      {"the bytes setter",
       [](TDataSet&, TField& AF) {
         AF.SetAsBytes(TBytes{'l', 'o', 's', 't'});
       }},
      {"clearing", [](TDataSet&, TField& AF) { AF.Clear(); }},
      {"loading from a stream",
       [](TDataSet&, TField& AF) {
         TMemoryStream source;
         source.WriteBuffer("lost", 4);
         source.SetPosition(0);
         static_cast<TBlobField&>(AF).LoadFromStream(source);
       }},
      {"a stream opened for writing",
       [](TDataSet& ADS, TField& AF) { ADS.CreateBlobStream(&AF, bmWrite)->Write("lost", 4); }},
      {"a stream opened for reading and writing",
       [](TDataSet& ADS, TField& AF) { ADS.CreateBlobStream(&AF, bmReadWrite)->Write("lost", 4); }},
  };
  const std::pair<const char16_t*, TFieldType> blobs[] = {
      {u"B", ftBlob}, {u"M", ftMemo}, {u"W", ftWideMemo}, {u"G", ftGraphic}};
  for (const TDataSetKind& kind : datasets) {
    std::unique_ptr<TDataSet> ds = kind.Make();
    ds->SetName(u"Notes");
    ds->FieldDefs().Add(u"ID", ftInteger);
    for (auto [name, type] : blobs) ds->FieldDefs().Add(name, type);
    ds->Open();
    for (int id : {1, 2}) {
      ds->Append();
      ds->FieldByName(u"ID").SetAsInteger(id);
      for (auto [name, type] : blobs) ds->FieldByName(name).SetAsString(u"kept " + IntToStr(id));
      ds->Post();
    }
    ds->First();
    for (auto [name, type] : blobs) {
      TField& f = ds->FieldByName(name);
      const TBytes kept = f.AsBytes();
      ASSERT_FALSE(kept.empty()) << kind.Name;
      for (const TWrite& w : writes) {
        SCOPED_TRACE(std::string(kind.Name) + ", field of type " + std::to_string(type) + ", " + w.Name);
        // Browsing: no edit state.
        try {
          w.Run(*ds, f);
          ADD_FAILURE() << "written while browsing";
        } catch (const EDatabaseError& e) {
          EXPECT_NE(e.Message().find(u"Dataset not in edit or insert mode"), String::npos)
              << StringToUtf8(e.Message());
        }
        ds->Next();
        ds->Prior();
        EXPECT_EQ(f.AsBytes(), kept);
        // Editing, but the field is read-only.
        f.SetReadOnly(true);
        ds->Edit();
        try {
          w.Run(*ds, f);
          ADD_FAILURE() << "written into a read-only field";
        } catch (const EDatabaseError& e) {
          EXPECT_NE(e.Message().find(u"Field '" + String(name) + u"' cannot be modified"), String::npos)
              << StringToUtf8(e.Message());
        }
        ds->Post();
        f.SetReadOnly(false);
        ds->Next();
        ds->Prior();
        EXPECT_EQ(f.AsBytes(), kept);
      }
    }
    ds->Close();
  }
}

TEST(TQvCustomDataSetParentForm, TheOwnerFormOrTheMasterSourcesFormAnswers) {
  TForm form(nullptr);
  TForm other(nullptr);
  TRowsDataSet owned(&form);
  EXPECT_EQ(owned.GetParentForm(), &form);
  TDataSource source(&other);
  TRowsDataSet loose;
  EXPECT_EQ(loose.GetParentForm(), nullptr);
  loose.SetMasterSource(&source);
  EXPECT_EQ(loose.GetParentForm(), &other);
}

}  // namespace

namespace {

// A blob stream a caller keeps after its record's edit is over (posted, cancelled, or the dataset
// closed) writes nothing more into the record buffer, which holds another record by then or is
// freed, and marks nothing changed; a read stream kept past the close reads nothing.
TEST_F(TPeople, AStreamKeptPastItsEditWritesNothing) {
  struct TCase {
    const char* What;
    void (*End)(TRowsDataSet&);
    const char* Stored;  // the first row's note afterwards
  } cases[] = {{"posted", [](TRowsDataSet& AD) { AD.Post(); }, "abc"},
               {"cancelled", [](TRowsDataSet& AD) { AD.Cancel(); }, "first note"},
               {"closed", [](TRowsDataSet& AD) { AD.Close(); }, "first note"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    ds.Open();
    auto reader = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmRead);
    ds.Edit();
    auto writer = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmWrite);
    EXPECT_EQ(writer->Write("abc", 3), 3);
    c.End(ds);
    EXPECT_EQ(writer->Write("def", 3), 0);
    if (!ds.Active()) {
      char bytes[8] = {};
      EXPECT_EQ(reader->Read(bytes, 8), 0);
      EXPECT_EQ(reader->Size(), 0);
      ds.Open();
    } else {
      ds.Next();
    }
    writer.reset();
    reader.reset();
    EXPECT_FALSE(ds.Modified());
    ds.First();
    const std::string stored = c.Stored;
    EXPECT_EQ(ReadBlob(), String(stored.begin(), stored.end()));
    EXPECT_EQ(ds.Rows[0]->ParamByName(u"NOTE")->AsBytes(), BytesOf(c.Stored));
    EXPECT_EQ(ds.Rows[1]->ParamByName(u"NOTE"), nullptr);  // the row scrolled to kept none
    ds.Close();
    ds.Rows[0]->ParamByName(u"NOTE")->SetAsBytes(BytesOf("first note"));
  }
}

// A read stream a caller keeps while a control's window scrolls away from its record and then
// shrinks (the buffer the stream was opened on is freed) reads nothing more instead of reading
// freed memory; the dataset reads on.
TEST_F(TPeople, AReaderKeptWhileTheWindowShrinksReadsNothing) {
  for (int i = 3; i <= 10; ++i) AddPerson(i, u"P", 0, BytesOf("note"));
  ds.Open();
  link.SetBufferCount(8);
  ds.MoveBy(6);
  auto reader = ds.CreateBlobStream(&ds.FieldByName(u"NOTE"), bmRead);
  ds.First();
  link.SetBufferCount(1);
  char bytes[16] = {};
  EXPECT_EQ(reader->Read(bytes, 16), 0);
  EXPECT_EQ(reader->Size(), 0);
  reader.reset();
  EXPECT_EQ(ReadBlob(), u"first note");
}

}  // namespace
