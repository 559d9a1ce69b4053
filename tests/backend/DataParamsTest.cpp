// Input, parameter and batch row buffers, and rows turned into parameters.
#include <gtest/gtest.h>

#include <functional>

#include "BackendDoubles.h"
#include "backend/Data.h"
#include "base/Exceptions.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::Frame;
using test::TRecordingWriter;
using test::Unframe;

// Loads a buffer from the framed bytes that a save produced, for whichever buffer class has
// NetLoad. The 0 is just a value for the callback to return.
template <class B>
void Load(B& ABuffer, const vcl::TBytes& AWire) {
  Unframe(AWire, [&](IQvTCPReader& AR) {
    ABuffer.NetLoad(AR);
    return 0;
  });
}

TEST(InputRowBuffer, AppendsSizeFieldsAndKeepEarlierValues) {
  TQvInputRowBuffer b;
  // Each append answers the index of its new field, counted from 0.
  EXPECT_EQ(b.NewStrData(u"NAME", u""), 0);
  EXPECT_EQ(b.Structure().GetField(0)->FBufferSize, 5);
  EXPECT_EQ(b.NewStrData(u"Partner_ID", u""), 1);
  EXPECT_EQ(b.Structure().GetField(1)->FBufferSize, 25);
  // Kept as a copy, to compare with the identifier after the next append.
  vcl::String id1 = b.Structure().GetStructureCheckSum();
  EXPECT_EQ(b.NewIntData(u"N", 7), 2);
  EXPECT_NE(b.Structure().GetStructureCheckSum(), id1);  // every append renews the identifier
  b.NewBoolData(u"OK", true);
  // The first argument marks the value as missing, so the field is read back as nothing rather
  // than as 0.
  b.NewInt64DataN(u"BIG", TMaybe<vcl::Int64>::Create(true, 0));
  b.NewFloatData(u"WHEN", 45000.5, core::dtDate);
  b.NewGuidData(u"G", vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
  b.NewMemoData(u"NOTE", u"dlouhý text");
  b.NewBlobData(u"BIN", vcl::TBytes{9, 8});
  // Many appends: the row grows and keeps what earlier appends stored.
  for (int i = 0; i < 200; ++i) b.NewStrData(vcl::String(u"S").append(vcl::IntToStr(i)), vcl::String(size_t(i), u'x'));
  // Stored as "N" and read as "n": field names are found regardless of case. The value also has to
  // survive the 200 appends made since.
  EXPECT_EQ(b.GetIntData(u"n"), 7);
  EXPECT_TRUE(b.GetBoolData(u"OK"));
  // Read as a string, a true boolean gives "A".
  EXPECT_EQ(b.GetStrData(u"OK"), u"A");
  EXPECT_TRUE(b.GetInt64DataN(u"BIG").IsNothing());
  EXPECT_EQ(b.GetFloatData(u"WHEN"), 45000.5);
  EXPECT_EQ(b.GetStrData(u"G"), u"GX2MA0HFLBRWU0D3CPNSNEYHXW");
  EXPECT_EQ(b.GetMemoData(b.Structure().FindField(u"NOTE")), u"dlouhý text");
  EXPECT_EQ(b.GetStrData(u"S199"), vcl::String(199, u'x'));
  // An unknown name is an assertion, not a default value.
  EXPECT_THROW(b.GetIntData(u"MISSING"), vcl::EAssertionFailed);
  // Its structure is its own: a direct update from outside is refused, unless hacked.
  EXPECT_THROW(b.Structure().BeginUpdate(), vcl::EAssertionFailed);
  b.Structure().SetUpdateHack(true);
  b.Structure().BeginUpdate();
  b.Structure().EndUpdate();
  // Switched off again, so that the structure refuses outside updates as before.
  b.Structure().SetUpdateHack(false);
  // It travels only with its structure.
  auto rec = vcl::New<TRecordingWriter>();
  EXPECT_THROW(b.NetSave(*rec), vcl::EAssertionFailed);
  TQvInputRowBuffer c;
  // The receiving buffer starts without fields and takes both structure and values from the wire.
  Load(c, Frame([&](IQvTCPWriter& AW) { b.NetSaveS(AW); }));
  EXPECT_EQ(c.GetStrData(u"S150"), vcl::String(150, u'x'));
  EXPECT_EQ(c.GetBlobData(c.Structure().FindField(u"BIN")), (vcl::TBytes{9, 8}));
  b.Clear();
  // Clear drops the fields together with the row, so the next append starts at index 0 again.
  EXPECT_EQ(b.Structure().GetFieldCount(), 0);
  EXPECT_TRUE(b.IsRowBufferNil());
  EXPECT_EQ(b.NewIntData(u"A", 1), 0);
}

TEST(InputRowBuffer, FromParametersAndAssign) {
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"S")->SetAsString(u"abc");
  params.NewFromDataType(core::dtBoolean, u"B")->SetAsBoolean(true);
  params.NewFromDataType(core::dtInteger, u"I")->SetAsInteger(-4);
  params.NewFromDataType(core::dtDate, u"D")->SetAsDateTime(45000);
  params.NewFromDataType(core::dtVarBytes, u"V")->SetAsBytes(vcl::TBytes{1, 2, 3});
  params.NewFromDataType(core::dtMemo, u"M")->SetAsString(u"memo");
  // The 1 has to be a 64-bit value before the shift; shifting a 32-bit int by 50 is undefined.
  params.NewFromDataType(core::dtInt64, u"L")->SetAsInt64(vcl::Int64(1) << 50);
  TQvInputRowBuffer b;
  b.NewFromParams(&params);
  // A null list is accepted and adds nothing: the count below is still 7.
  b.NewFromParams(nullptr);
  ASSERT_EQ(b.Structure().GetFieldCount(), 7);
  // A date parameter becomes a float field that holds the day number.
  EXPECT_EQ(b.Structure().GetField(3)->FDataType, core::dtFloat);
  EXPECT_EQ(b.GetFloatData(u"D"), 45000.0);
  EXPECT_EQ(b.GetStrData(u"S"), u"abc");
  EXPECT_EQ(b.GetInt64Data(u"L"), vcl::Int64(1) << 50);
  core::TQvParameters guid;
  guid.NewFromDataType(core::dtGuid, u"G");
  EXPECT_THROW(b.NewFromParam(guid.GetParam(0)), vcl::EAssertionFailed);

  TQvInputRowBuffer c;
  // This field has to disappear: Assign replaces the structure, so the count is 7 and not 8.
  c.NewIntData(u"OLD", 1);
  c.Assign(b);
  ASSERT_EQ(c.Structure().GetFieldCount(), 7);
  EXPECT_EQ(c.GetStrData(u"S"), u"abc");
  EXPECT_EQ(c.GetBlobData(4), (vcl::TBytes{1, 2, 3}));
  EXPECT_EQ(c.GetMemoData(5), u"memo");

  // Back to parameters: types and values of the fields.
  core::TQvParameters out;
  // The way back follows the fields, not the first parameters: the date returns as dtFloat, since
  // that is what its field holds, and the boolean reads as "A".
  c.CreateParameters(&out);
  ASSERT_EQ(out.Count(), 7);
  EXPECT_EQ(out.GetParam(6)->DataType(), core::dtInt64);
  EXPECT_EQ(out.GetParam(6)->AsInt64(), vcl::Int64(1) << 50);
  EXPECT_EQ(out.GetParam(3)->DataType(), core::dtFloat);
  EXPECT_EQ(out.GetParam(4)->AsBytes(), (vcl::TBytes{1, 2, 3}));
  EXPECT_EQ(out.GetParam(5)->AsString(), u"memo");
  EXPECT_EQ(out.GetParam(1)->AsString(), u"A");

  // By the parameter's type: a date parameter takes the float's day number.
  core::TQvParameters one;
  auto* d = one.NewFromDataType(core::dtDateTime, u"X");
  c.GetParamData(3, d);
  EXPECT_EQ(d->AsDateTime(), 45000.0);
}

// Refills the caller's list and returns its address, so it can stand inside a call. All values but
// the name come from ANumber: 1 gives N 1, OK false and D 1.0, while 2 gives OK true. The Clear
// also undoes whatever a test did to the list before.
core::TQvParameters* Row(core::TQvParameters& AList, const char16_t* AName, const vcl::String& AText, int ANumber) {
  AList.Clear();
  AList.NewFromDataType(core::dtString, AName)->SetAsString(AText);
  AList.NewFromDataType(core::dtInteger, u"N")->SetAsInteger(ANumber);
  AList.NewFromDataType(core::dtBoolean, u"OK")->SetAsBoolean(ANumber % 2 == 0);
  AList.NewFromDataType(core::dtDate, u"D")->SetAsDateTime(ANumber);
  return &AList;
}

TEST(BatchRowsBuffer, RowsFromParameterListsTravelWithStrings) {
  TQvBatchRowsBuffer b;
  core::TQvParameters p;
  // The first list makes the structure; later ones have to match it. The second list spells the
  // field "name" and is accepted, so case does not count.
  b.NewRowFromParameters(Row(p, u"NAME", u"", 0));
  b.NewRowFromParameters(Row(p, u"name", u"Novák a syn", 1));
  b.NewRowFromParameters(Row(p, u"NAME", vcl::String(500, u'z'), 2));
  EXPECT_EQ(b.Structure().GetField(0)->FBufferSize, 13);  // strings live outside the record
  EXPECT_TRUE(b.Structure().HasBlobs());
  b.UpdateMaxStrSize();
  // The longest text has 500 characters and the size is 1000, two for each character. It is asked
  // for after UpdateMaxStrSize, which works it out from the rows.
  EXPECT_EQ(b.Structure().GetField(0)->MaxStrSize, 1000);
  EXPECT_EQ(b.Structure().GetField(2)->MaxStrSize, 2);

  auto rec = vcl::New<TRecordingWriter>();
  EXPECT_THROW(b.NetSave(*rec), vcl::EAssertionFailed);
  TQvBatchRowsBuffer c;
  Load(c, Frame([&](IQvTCPWriter& AW) { b.NetSaveS(AW); }));
  ASSERT_EQ(c.RowCount(), 3);
  EXPECT_EQ(c.Structure().GetField(0)->MaxStrSize, 1000);
  c.FirstRow();
  // Now on the second row, built from the number 1: its boolean is false because 1 is odd.
  c.NextRow();
  EXPECT_EQ(c.GetStrData(0), u"Novák a syn");
  EXPECT_EQ(c.GetIntData(1), 1);
  EXPECT_FALSE(c.GetBoolData(2));
  EXPECT_EQ(c.GetFloatData(3), 1.0);
  c.NextRow();
  EXPECT_EQ(c.GetStrData(0), vcl::String(500, u'z'));
  // A batch and a plain multi-row buffer do not read each other's data.
  TQvMultiRowsBuffer plain;
  // The plain buffer rejects the batch's data with an error instead of reading it wrongly.
  EXPECT_THROW(Load(plain, Frame([&](IQvTCPWriter& AW) { b.NetSaveS(AW); })), core::QvError);
}

TEST(BatchRowsBuffer, MismatchedListFailsBeforeAnyValue) {
  TQvBatchRowsBuffer b;
  core::TQvParameters p;
  b.NewRowFromParameters(Row(p, u"NAME", u"a", 1));
  // The name of the first field differs, so the list is refused.
  EXPECT_THROW(b.NewRowFromParameters(Row(p, u"OTHER", u"b", 2)), vcl::EAssertionFailed);
  // The refused list adds no row and changes the current one in nothing.
  EXPECT_EQ(b.RowCount(), 1);
  EXPECT_EQ(b.GetStrData(0), u"a");
  EXPECT_EQ(b.GetIntData(1), 1);
  core::TQvParameters wrongType;
  // Here the names fit, but the first field is a string in the structure and an integer in the
  // list.
  wrongType.NewFromDataType(core::dtInteger, u"NAME");
  wrongType.NewFromDataType(core::dtInteger, u"N");
  wrongType.NewFromDataType(core::dtBoolean, u"OK");
  wrongType.NewFromDataType(core::dtDate, u"D");
  EXPECT_THROW(b.FillFromParameters(&wrongType), vcl::EAssertionFailed);
  core::TQvParameters shorter;
  shorter.NewFromDataType(core::dtString, u"NAME");
  EXPECT_THROW(b.FillFromParameters(&shorter), vcl::EAssertionFailed);
  TQvBatchRowsBuffer other;
  // AssignFrom is refused with a batch as the target, even when the source is a batch too.
  EXPECT_THROW(other.AssignFrom(&b), vcl::EAssertionFailed);
}

TEST(BatchRowsBuffer, AMismatchAtALaterFieldStoresNothingOfTheList) {
  TQvBatchRowsBuffer b;
  core::TQvParameters p;
  b.NewRowFromParameters(Row(p, u"NAME", u"a", 1));
  // Lists whose first fields match and whose last one does not, by name or by type.
  const std::function<void(core::TQvParameters&)> spoil[] = {
      [](core::TQvParameters& AL) { AL.GetParam(3)->SetName(u"E"); },
      [](core::TQvParameters& AL) {
        // Puts a field of the same name back at the last place, so that only its type differs from
        // the structure.
        AL.Delete(3);
        AL.NewFromDataType(core::dtInteger, u"D")->SetAsInteger(7);
      },
  };
  for (const auto& s : spoil) {
    // The list is filled afresh for each round, because the round before changed its last
    // parameter.
    Row(p, u"NAME", u"b", 2);
    s(p);
    EXPECT_THROW(b.NewRowFromParameters(&p), vcl::EAssertionFailed);
    EXPECT_EQ(b.RowCount(), 1) << "the refused list adds no row";
    EXPECT_EQ(b.GetStrData(0), u"a") << "the refused list's name is not in the row";
    EXPECT_EQ(b.GetIntData(1), 1);
    // The refused list would have stored true here, its number 2 being even. False shows that the
    // earlier, matching fields were not written before the mismatch was found.
    EXPECT_FALSE(b.GetBoolData(2));
  }
}

// A first list with a type a batch cannot hold gives the buffer no structure: the next list makes it.
TEST(BatchRowsBuffer, ARefusedFirstListLeavesNoStructure) {
  TQvBatchRowsBuffer b;
  core::TQvParameters p;
  Row(p, u"NAME", u"a", 1);
  // The fifth parameter, after four that a batch accepts, so the refusal has to take back or hold
  // off the fields of those four as well.
  p.NewFromDataType(core::dtCurrency, u"PRICE");
  EXPECT_THROW(b.NewRowFromParameters(&p), vcl::EAssertionFailed);
  EXPECT_EQ(b.Structure().GetFieldCount(), 0);
  EXPECT_EQ(b.RowCount(), 0);
  // Row clears the list first, so the currency parameter is gone and this list can make the
  // structure.
  b.NewRowFromParameters(Row(p, u"NAME", u"b", 2));
  ASSERT_EQ(b.RowCount(), 1);
  EXPECT_EQ(b.GetStrData(0), u"b");
}

// A batch keeps its strings outside the record, the other buffers inside it: a copy of its rows into
// one of them would read the string's reference as its text. Such a copy is refused and the buffer
// keeps what it held; a batch without strings copies as any buffer does.
TEST(BatchRowsBuffer, ACopyIntoABufferThatKeepsStringsInsideIsRefused) {
  core::TQvParameters p;
  TQvBatchRowsBuffer batch;
  batch.NewRowFromParameters(Row(p, u"NAME", u"ab", 1));
  TQvBatchRowsBuffer numbers;
  core::TQvParameters n;
  n.NewFromDataType(core::dtInteger, u"N")->SetAsInteger(7);
  numbers.NewRowFromParameters(&n);
  // Pairs a copy into one target with a text of what the target holds. The text joins structure
  // and value, as in "OLD=old", so one comparison shows a change in either.
  struct TCase {
    const char* what;
    std::function<void(TQvCustomRowBuffer*)> copy;
    std::function<vcl::String()> held;
  };
  TQvMultiRowsBuffer multi;
  TQvRowBuffer single;
  TQvInputRowBuffer input;
  for (TQvCustomRowBuffer* b : {static_cast<TQvCustomRowBuffer*>(&multi), static_cast<TQvCustomRowBuffer*>(&single)}) {
    // These two buffers get their field by hand, and the record size is worked out after the field
    // is added and before the update ends. The input buffer builds its own structure in
    // NewStrData.
    b->Structure().BeginUpdate();
    b->Structure().AddNewField()->Init(u"OLD", core::dtString, 3);
    b->Structure().CalculateRecordSize();
    b->Structure().EndUpdate();
  }
  // The multi-row buffer needs a row before a value can be set; the single-row buffer is written
  // straight away.
  multi.NewRow();
  multi.SetStrData(0, u"old");
  single.SetStrData(0, u"old");
  input.NewStrData(u"OLD", u"old");
  const TCase cases[] = {
      {"multi-row", [&](TQvCustomRowBuffer* AFrom) { multi.AssignFrom(AFrom); multi.FirstRow(); },
       [&] { return multi.Structure().Text() + u"=" + multi.GetDataAsString(0); }},
      {"single row", [&](TQvCustomRowBuffer* AFrom) { single.AssignFrom(AFrom); },
       [&] { return single.Structure().Text() + u"=" + single.GetDataAsString(0); }},
      {"input", [&](TQvCustomRowBuffer* AFrom) { input.AssignFrom(AFrom); },
       [&] { return input.Structure().Text() + u"=" + input.GetDataAsString(0); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    batch.FirstRow();
    EXPECT_THROW(c.copy(&batch), vcl::EAssertionFailed);
    // After the refused copy the target still has its old field and its old value.
    EXPECT_EQ(c.held(), u"OLD=old");
    numbers.FirstRow();
    // The same target now takes a batch without strings, which replaces both: "OLD=old" becomes
    // "N=7".
    c.copy(&numbers);
    EXPECT_EQ(c.held(), u"N=7");
  }
}

TEST(ParamMultiRowsBuffer, ReadsCurrentRowByName) {
  TQvParamMultiRowsBuffer b;
  auto& s = b.Structure();
  s.BeginUpdate();
  // A string field of length 1 is enough for a boolean, which is written and read through the
  // boolean calls below.
  s.AddNewField()->Init(u"Flag", core::dtString, 1);
  s.AddNewField()->Init(u"Count", core::dtInt64, 0);
  s.CalculateRecordSize();
  s.EndUpdate();
  b.NewRow();
  b.SetBoolData(0, true);
  b.SetIntData(1, vcl::Int64(5));
  b.NewRow();
  b.SetBoolData(0, false);
  // Adding the second row made it the current one, so the reading has to go back to the first.
  b.FirstRow();
  EXPECT_TRUE(b.GetBoolData(u"flag"));
  EXPECT_EQ(b.GetIntData(u"COUNT"), 5);
  EXPECT_EQ(b.GetDataAsString(u"Count"), u"5");
  b.NextRow();
  EXPECT_FALSE(b.GetBoolData(u"Flag"));
  core::TQvParameters out;
  b.CreateParameters(&out);
  // One parameter for each field of the current row, so 2, although the buffer has two rows.
  EXPECT_EQ(out.Count(), 2);
  // A missing target list is an assertion, unlike the null source list that NewFromParams accepts.
  EXPECT_THROW(b.CreateParameters(nullptr), vcl::EAssertionFailed);
}

}  // namespace
}  // namespace backend
