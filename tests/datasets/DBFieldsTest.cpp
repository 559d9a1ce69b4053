// The typed fields: native values in the record, the As* conversions, display and edit text, text
// handlers and blob streams, on an in-memory dataset.
#include "datasets/DBFields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "base/FloatFormat.h"
#include "base/FormatSettings.h"
#include "base/Streams.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"

namespace {

using vcl::String;
using vcl::TField;

/// An open dataset with one field of AType (size ASize) and one record being appended.
struct TOneField {
  vcl::TDataSet DataSet;
  TField* Field = nullptr;
  TOneField(vcl::TFieldType AType, vcl::Integer ASize = 0) {
    // The definition has to exist before Open, which makes the field from it; Fields(0) can
    // therefore be fetched only afterwards.
    DataSet.FieldDefs().Add(u"F", AType, ASize);
    DataSet.Open();
    // Appending leaves a record in the insert state, so a test can write to the field at once
    // without calling Edit.
    DataSet.Append();
    Field = &DataSet.Fields(0);
  }
};

// One row of the conversion table: Write fills an empty field, and the remaining members are what
// the field must report once the record is posted. A null AsString leaves the text unchecked.
struct TConversion {
  const char* Name;
  vcl::TFieldType Type;
  vcl::Integer Size;
  std::function<void(TField&)> Write;
  const char16_t* AsString;  // read back after Post
  // For the bytes types and blobs NAN only skips the check; AsFloat is not called on them at all.
  double AsFloat;            // NAN: reading as a number raises
  // Bytes taken in the record buffer, not characters. A wide string of 4 takes (4 + 1) * 2 = 10, a
  // string of 3 takes 3 * 3 + 1 = 10 and one of 10 takes 31; var bytes add 2 to their size, and a
  // memo counts 0.
  vcl::Integer DataSize;
};

// Sizes cut by UTF-16 units: the emoji takes two, so size 3 would split it after "ač" and the
// whole pair is dropped. SetAsCurrency takes ten-thousandths, so 123456 reads back as 12.3456. The
// date types split 46000.75 into day and time: a date keeps 46000, a time only the fraction.
const TConversion kConversions[] = {
    {"IntegerFromText", vcl::ftInteger, 0, [](TField& AF) { AF.SetAsString(u" 42 "); }, u"42", 42, 4},
    {"SmallintFromFloatRounds", vcl::ftSmallint, 0, [](TField& AF) { AF.SetAsFloat(-7.6); }, u"-8", -8, 2},
    {"WordFromInteger", vcl::ftWord, 0, [](TField& AF) { AF.SetAsInteger(65535); }, u"65535", 65535, 2},
    {"LargeintKeepsAllBits", vcl::ftLargeint, 0, [](TField& AF) { AF.SetAsLargeInt(int64_t(1) << 50); },
     u"1125899906842624", 1125899906842624.0, 8},
    {"BooleanFromText", vcl::ftBoolean, 0, [](TField& AF) { AF.SetAsString(u"true"); }, u"True", 1, 2},
    {"FloatFromInteger", vcl::ftFloat, 0, [](TField& AF) { AF.SetAsInteger(3); }, u"3", 3, 8},
    {"BcdIsExact", vcl::ftBCD, 0, [](TField& AF) { AF.SetAsCurrency(123456); }, nullptr, 12.3456, 8},
    {"WideStringIsCutAtItsSize", vcl::ftWideString, 4, [](TField& AF) { AF.SetAsString(u"Čeněk"); }, u"Čeně", NAN, 10},
    {"StringIsCutAtItsSizeInCharacters", vcl::ftString, 3, [](TField& AF) { AF.SetAsString(u"aČbd"); }, u"aČb", NAN, 10},
    {"StringNeverKeepsHalfAPair", vcl::ftString, 3, [](TField& AF) { AF.SetAsString(u"ač😀"); }, u"ač", NAN, 10},
    {"StringOfDigitsReadsAsNumber", vcl::ftString, 10, [](TField& AF) { AF.SetAsInteger(-7); }, u"-7", -7, 31},
    {"DateTimeKeepsMilliseconds", vcl::ftDateTime, 0, [](TField& AF) { AF.SetAsFloat(46000.75); }, nullptr, 46000.75, 8},
    {"DateDropsTheTime", vcl::ftDate, 0, [](TField& AF) { AF.SetAsDateTime(46000.75); }, nullptr, 46000, 4},
    {"TimeDropsTheDate", vcl::ftTime, 0, [](TField& AF) { AF.SetAsDateTime(46000.25); }, nullptr, 0.25, 4},
    {"BytesArePadded", vcl::ftBytes, 3, [](TField& AF) { AF.SetAsBytes({1, 2}); }, nullptr, NAN, 3},
    {"VarBytesKeepTheirLength", vcl::ftVarBytes, 3, [](TField& AF) { AF.SetAsBytes({1, 2}); }, nullptr, NAN, 5},
    {"MemoHoldsAnyLength", vcl::ftMemo, 0, [](TField& AF) { AF.SetAsString(String(5000, u'ž')); }, nullptr, NAN, 0},
};

class FieldConversion : public testing::TestWithParam<TConversion> {};

TEST_P(FieldConversion, WritesAndReadsBackAfterPost) {
  const TConversion& c = GetParam();
  TOneField t(c.Type, c.Size);
  EXPECT_TRUE(t.Field->IsNull());
  c.Write(*t.Field);
  // Writing alone only changes the pending record. Post stores it and First goes to it, so the
  // checks below see the stored value.
  t.DataSet.Post();
  t.DataSet.First();
  TField& f = *t.Field;
  EXPECT_FALSE(f.IsNull());
  EXPECT_EQ(f.DataSize(), c.DataSize);
  if (c.AsString) {
    EXPECT_EQ(f.AsString(), c.AsString);
  }
  if (std::isnan(c.AsFloat)) {
    if (!f.IsBlob() && c.Type != vcl::ftBytes && c.Type != vcl::ftVarBytes) {
      EXPECT_ANY_THROW(f.AsFloat());
    }
  } else {
    EXPECT_DOUBLE_EQ(f.AsFloat(), c.AsFloat);
  }
  // Null again after Clear, and through a Variant round trip.
  const vcl::Variant v = f.AsVariant();
  // The posted record is being browsed, and a field refuses writes in that state, so Clear and
  // SetAsVariant need a new edit.
  t.DataSet.Edit();
  f.Clear();
  EXPECT_TRUE(f.IsNull());
  EXPECT_TRUE(vcl::VarIsNull(f.AsVariant()));
  // The variant was taken before Clear, so it must carry the value by itself. Rows without an
  // expected text are checked only for being non-null again.
  f.SetAsVariant(v);
  EXPECT_FALSE(f.IsNull());
  if (c.AsString) {
    EXPECT_EQ(f.AsString(), c.AsString);
  }
  t.DataSet.Cancel();
}

// The generator turns Name into the test's suffix, so each Name must be unique and made of letters
// and digits, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Types, FieldConversion, testing::ValuesIn(kConversions),
                         [](const testing::TestParamInfo<TConversion>& AI) { return std::string(AI.param.Name); });

TEST(Field, OutOfRangeAndUnconvertibleValuesAreRefused) {
  TOneField small(vcl::ftSmallint);
  EXPECT_THROW(small.Field->SetAsInteger(40000), vcl::EDatabaseError);
  EXPECT_THROW(small.Field->SetAsString(u"x"), vcl::EConvertError);
  // Neither failed write may leave a partial value behind: 40000 is above the smallint limit of
  // 32767, and "x" is no number.
  EXPECT_TRUE(small.Field->IsNull());
  auto* range = static_cast<vcl::TIntegerField*>(small.Field);
  range->SetMinValue(1);
  range->SetMaxValue(9);
  // 10 fits a smallint but lies above the maximum set on the field; 9 is accepted, so the limit
  // itself is allowed.
  EXPECT_THROW(range->SetAsInteger(10), vcl::EDatabaseError);
  range->SetAsInteger(9);

  TOneField flag(vcl::ftBoolean);
  EXPECT_THROW(flag.Field->SetAsString(u"perhaps"), vcl::EDatabaseError);
  TOneField when(vcl::ftDate);
  EXPECT_THROW(when.Field->SetAsFloat(-700000), vcl::EDatabaseError);  // before day 1
  EXPECT_THROW(when.Field->SetAsBytes({1}), vcl::EDatabaseError);
  // Beyond every calendar, and beyond a whole number of days a double holds exactly: refused as it is
  // given, never converted to a day number first.
  for (const vcl::TFieldType type : {vcl::ftDate, vcl::ftTime, vcl::ftDateTime}) {
    // 1e19 is above the largest signed 64-bit integer, about 9.22e18, so a cast to one would be
    // undefined; the range has to be tested on the double.
    for (const double value : {1e300, -1e300, 1e19}) {
      // A new dataset for each value keeps the null check independent of the earlier attempts.
      TOneField far(type);
      EXPECT_THROW(far.Field->SetAsFloat(value), vcl::EDatabaseError) << value;
      EXPECT_TRUE(far.Field->IsNull());
    }
  }
  TOneField text(vcl::ftWideString, 5);
  text.Field->SetAsString(u"abc");
  // Storing the text succeeds; the error comes only when it is read as a number.
  EXPECT_THROW(text.Field->AsInteger(), vcl::EConvertError);
  // Empty text clears a number.
  TOneField number(vcl::ftFloat);
  // The field must hold a value first, or the null check below would pass without the empty text
  // doing anything.
  number.Field->SetAsFloat(1);
  number.Field->SetAsString(u"");
  EXPECT_TRUE(number.Field->IsNull());
}

TEST(Field, NumbersTakeOnlyTheirOwnTypedCharacters) {
  struct Case {
    vcl::TFieldType type;
    const char16_t* taken;
    const char16_t* refused;
  };
  // Whole-number types take digits and signs; float, currency and BCD add the separator and the
  // exponent letter. Text, boolean and date fields filter nothing here, so their refused list is
  // empty and its loop runs zero times.
  const Case cases[] = {
      {vcl::ftInteger, u"0123456789+-", u".,eEa ž"},
      {vcl::ftSmallint, u"09-", u".e"},
      {vcl::ftLargeint, u"09+", u"E"},
      {vcl::ftFloat, u"0123456789+-.eE", u",ax ž"},
      {vcl::ftCurrency, u"09-.e", u",x"},
      {vcl::ftBCD, u"09+.E", u",x"},
      {vcl::ftWideString, u"aZ09.,-ž€ ", u""},
      {vcl::ftBoolean, u"aZ09", u""},
      {vcl::ftDate, u"09.x", u""},
  };
  vcl::TFormatSettings& fs = vcl::FormatSettings();
  const vcl::Char was = fs.DecimalSeparator;
  // The format settings are shared by the whole process. The destructor puts the old separator
  // back however the test is left, so later tests don't inherit a changed one.
  struct TRestore {
    vcl::TFormatSettings& fs;
    vcl::Char was;
    ~TRestore() { fs.DecimalSeparator = was; }
  } restore{fs, was};
  // The table is written for a point as separator, so the point is set here instead of relying on
  // the machine's locale.
  fs.DecimalSeparator = u'.';
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    TOneField one(c.type, c.type == vcl::ftWideString ? 5 : 0);
    for (const char16_t* ch = c.taken; *ch; ++ch) EXPECT_TRUE(one.Field->IsValidChar(*ch)) << static_cast<int>(*ch);
    for (const char16_t* ch = c.refused; *ch; ++ch) EXPECT_FALSE(one.Field->IsValidChar(*ch)) << static_cast<int>(*ch);
  }
  // The decimal separator is the one in force.
  fs.DecimalSeparator = u',';
  TOneField number(vcl::ftFloat);
  // With a comma in force the two characters swap roles: the comma is taken and the point, valid
  // in the table above, is refused.
  EXPECT_TRUE(number.Field->IsValidChar(u','));
  EXPECT_FALSE(number.Field->IsValidChar(u'.'));
}

TEST(Field, DisplayAndEditText) {
  TOneField t(vcl::ftFloat);
  auto& f = static_cast<vcl::TFloatField&>(*t.Field);
  // A null number shows as empty text, not as zero.
  EXPECT_EQ(f.DisplayText(), u"");
  f.SetAsFloat(1234.5);
  f.SetDisplayFormat(u"0.00");
  f.SetEditFormat(u"0.0000");
  // The expected text comes from FormatFloat too, so the check holds under whichever decimal
  // separator is set.
  EXPECT_EQ(f.DisplayText(), vcl::FormatFloat(u"0.00", 1234.5));
  EXPECT_EQ(f.Text(), vcl::FormatFloat(u"0.0000", 1234.5));

  TOneField b(vcl::ftBoolean);
  auto& flag = static_cast<vcl::TBooleanField&>(*b.Field);
  // The text for true stands before the semicolon, the one for false after it. Typed text matches
  // regardless of case, so "ne" gives false, and display returns the spelling given here.
  flag.SetDisplayValues(u"Ano;Ne");
  flag.SetTextValue(u"ne");
  EXPECT_FALSE(flag.AsBoolean());
  EXPECT_EQ(flag.DisplayText(), u"Ne");

  TOneField m(vcl::ftMemo);
  // A memo shows a marker instead of its content: lower case while null, upper case once it has a
  // value. Text still returns the content itself.
  EXPECT_EQ(m.Field->DisplayText(), u"(memo)");
  m.Field->SetAsString(u"long text");
  EXPECT_EQ(m.Field->DisplayText(), u"(MEMO)");
  EXPECT_EQ(m.Field->Text(), u"long text");

  // Handlers replace the field's own text in both directions.
  struct THandlers {
    // Both handlers go through AsString and SetAsString. DisplayText, Text and SetTextValue are
    // what call the handlers, so using those here would recurse.
    void Get(TField* F, String& Text, bool Display) { Text = (Display ? u"show " : u"edit ") + F->AsString(); }
    void Set(TField* F, const String& Text) { F->SetAsString(u"<" + Text + u">"); }
  } h;
  TOneField s(vcl::ftWideString, 20);
  s.Field->OnGetText = {&h, &THandlers::Get};
  s.Field->OnSetText = {&h, &THandlers::Set};
  // Set stores "x" as "<x>"; Get then puts its prefix before the stored value, giving "show <x>"
  // or "edit <x>".
  s.Field->SetTextValue(u"x");
  EXPECT_EQ(s.Field->AsString(), u"<x>");
  EXPECT_EQ(s.Field->DisplayText(), u"show <x>");
  EXPECT_EQ(s.Field->Text(), u"edit <x>");
}

TEST(Field, BlobStreamsReadAndWriteTheRecordsValue) {
  TOneField t(vcl::ftBlob);
  auto& blob = static_cast<vcl::TBlobField&>(*t.Field);
  {
    std::unique_ptr<vcl::TStream> w = t.DataSet.CreateBlobStream(&blob, vcl::bmWrite);
    const vcl::Byte data[] = {1, 2, 3, 4, 5};
    w->WriteBuffer(data, 5);
    // Going back to offset 1 overwrites the 2 with data[0], which is 1. The other bytes and the
    // length of 5 stay.
    w->Seek(1, vcl::soBeginning);
    w->WriteBuffer(data, 1);
  }
  EXPECT_EQ(blob.AsBytes(), (vcl::TBytes{1, 1, 3, 4, 5}));
  EXPECT_TRUE(t.DataSet.Modified());
  t.DataSet.Post();
  EXPECT_EQ(blob.BlobSize(), 5);
  EXPECT_THROW(t.DataSet.CreateBlobStream(&blob, vcl::bmWrite), vcl::EDatabaseError);  // browsing
  std::unique_ptr<vcl::TStream> r = t.DataSet.CreateBlobStream(&blob, vcl::bmRead);
  vcl::Byte b[2];
  EXPECT_EQ(r->Read(b, 2), 2);
  EXPECT_THROW(r->WriteBuffer(b, 1), vcl::EDatabaseError);

  // Each record keeps its own value; a cancelled edit keeps the stored one.
  t.DataSet.Append();
  vcl::TMemoryStream source;
  source.WriteBuffer("xyz", 3);
  // Writing left the position at the end; rewinding puts the three bytes ahead of it again for the
  // load.
  source.SetPosition(0);
  blob.LoadFromStream(source);
  t.DataSet.Post();
  t.DataSet.First();
  EXPECT_EQ(blob.AsBytes().size(), 5u);
  t.DataSet.Edit();
  // Clear touches only the record being edited, so Cancel brings the five stored bytes back.
  blob.Clear();
  EXPECT_TRUE(blob.IsNull());
  t.DataSet.Cancel();
  EXPECT_EQ(blob.BlobSize(), 5);
  t.DataSet.Last();
  vcl::TMemoryStream out;
  blob.SaveToStream(out);
  EXPECT_EQ(out.Size(), 3);
  TOneField number(vcl::ftInteger);
  EXPECT_THROW(number.DataSet.CreateBlobStream(number.Field, vcl::bmRead), vcl::EDatabaseError);
}

// A blob stream a caller keeps after its record's edit is over (posted, cancelled, or the dataset
// closed) writes nothing more into the record buffer, which holds another record by then or is freed,
// and marks nothing changed; a read stream kept past the close reads nothing.
TEST(Field, ABlobStreamKeptPastItsEditWritesNothing) {
  struct TCase {
    const char* What;
    // Ends the edit in one of three ways while the caller still holds both streams.
    std::function<void(vcl::TDataSet&)> End;
  } cases[] = {{"posted", [](vcl::TDataSet& AD) { AD.Post(); }},
               {"cancelled", [](vcl::TDataSet& AD) { AD.Cancel(); }},
               {"closed", [](vcl::TDataSet& AD) { AD.Close(); }}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vcl::TDataSet ds;
    ds.FieldDefs().Add(u"N", vcl::ftInteger);
    ds.FieldDefs().Add(u"B", vcl::ftBlob);
    ds.Open();
    // Only N is given, so B is null in all three records, and any text found there later must have
    // come from the writer.
    for (int i = 0; i < 3; ++i) ds.AppendRecord({vcl::Variant(i)});
    ds.First();
    TField& b = ds.FieldByName(u"B");
    auto reader = ds.CreateBlobStream(&b, vcl::bmRead);
    ds.Edit();
    auto writer = ds.CreateBlobStream(&b, vcl::bmWrite);
    EXPECT_EQ(writer->Write("abc", 3), 3);
    c.End(ds);
    // A late write reports 0 bytes instead of raising, and the SetSize after it is ignored in the
    // same way.
    EXPECT_EQ(writer->Write("def", 3), 0);
    writer->SetSize(1);
    char bytes[8] = {};
    // Only the close case gets here. The reader then acts as an empty stream, and the dataset is
    // reopened so that the common checks below can run.
    if (!ds.Active()) {
      EXPECT_EQ(reader->Read(bytes, 8), 0);
      EXPECT_EQ(reader->Seek(0, vcl::soEnd), 0);
      ds.Open();
    } else {
      ds.Next();
    }
    // Both streams are destroyed while another record is active or the dataset has been reopened;
    // their destructors must not mark it modified either.
    writer.reset();
    reader.reset();
    EXPECT_FALSE(ds.Modified());
    ds.First();
    // Posting keeps exactly "abc": a late write would have added "def", and a late SetSize(1)
    // would have left "a". The field is looked up again because the dataset may have been
    // reopened.
    EXPECT_EQ(ds.FieldByName(u"B").AsString(), ds.Active() && std::string(c.What) == "posted" ? u"abc" : u"");
    ds.Next();
    EXPECT_EQ(ds.FieldByName(u"B").AsString(), u"");
  }
}

// A read stream over a record whose buffer leaves the window (a control showing fewer records)
// reads nothing from then on: the buffer is freed.
TEST(Field, ABlobStreamWhoseBufferLeavesTheWindowReadsNothing) {
  vcl::TDataSet ds;
  ds.FieldDefs().Add(u"N", vcl::ftInteger);
  ds.FieldDefs().Add(u"B", vcl::ftBlob);
  ds.Open();
  for (int i = 0; i < 8; ++i) {
    ds.Append();
    ds.Fields(0).SetAsInteger(i);
    // Each record gets a value, so a read of 0 bytes below can't be explained by an empty field.
    ds.Fields(1).SetAsString(u"value");
    ds.Post();
  }
  vcl::TDataSource source;
  source.SetDataSet(&ds);
  vcl::TDataLink grid;
  grid.SetBufferCount(6);
  grid.SetDataSource(&source);
  ds.First();
  // Five steps reach the sixth record, the last that fits a window of six, so the reader is opened
  // on the buffer furthest from the first.
  for (int i = 0; i < 5; ++i) ds.Next();
  auto reader = ds.CreateBlobStream(&ds.FieldByName(u"B"), vcl::bmRead);
  ds.First();
  // Narrowing the window to one record leaves room only for the active first record, so the
  // reader's buffer goes.
  grid.SetBufferCount(1);
  char bytes[8] = {};
  EXPECT_EQ(reader->Read(bytes, 8), 0);
  EXPECT_EQ(ds.FieldByName(u"B").AsString(), u"value");
}

TEST(Field, BelongsToOneDataSetAndRenamesOnlyWhileClosed) {
  vcl::TDataSet a, b;
  auto* f = new vcl::TIntegerField(&a);
  f->SetFieldName(u"N");
  // The constructor argument only makes the dataset the owner; the field joins the dataset's list
  // here.
  f->SetDataSet(&a);
  EXPECT_EQ(f->Index(), 0);
  a.FieldDefs().Add(u"N", vcl::ftInteger);
  a.Open();
  EXPECT_THROW(f->SetFieldName(u"M"), vcl::EDatabaseError);
  EXPECT_THROW(f->SetDataSet(&b), vcl::EDatabaseError);
  a.Close();
  f->SetDataSet(&b);
  EXPECT_EQ(a.FieldCount(), 0);
  // Field names are found regardless of case.
  EXPECT_EQ(b.FindField(u"n"), f);
  auto* g = new vcl::TIntegerField(&b);
  g->SetFieldName(u"N");
  // The clash shows only on joining: g belonged to no dataset when it was named, so there was
  // nothing to compare with.
  EXPECT_THROW(g->SetDataSet(&b), vcl::EDatabaseError);  // a name used twice
  vcl::TComponent::Free(g);
  // A type that has no field class gives a null pointer instead of an exception, so callers must
  // check the result.
  EXPECT_EQ(vcl::CreateFieldOfType(vcl::ftCursor, nullptr), nullptr);
}

}  // namespace
