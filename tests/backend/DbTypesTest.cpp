// Entity and action records: keys, batch rows, loaded values and the wire forms of action items
// and results.
#include "backend/DbTypes.h"
#include "backend/iPstCon.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "BackendDoubles.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::Frame;
using test::TRecordingWriter;
using test::Unframe;

const vcl::TGUID kDbTypesClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");

// One column for Shape below; the integer columns in these tests pass a size of 0, the string
// columns their length.
struct TFieldShape {
  const char16_t* name;
  core::TQvDataType type;
  vcl::Integer size;
};

/// Gives ABuffer's structure the fields of AFields, in order.
void Shape(TQvCustomRowBuffer& ABuffer, std::initializer_list<TFieldShape> AFields) {
  auto& s = ABuffer.Structure();
  s.BeginUpdate();
  // Clearing first means a second call replaces the columns instead of adding to them, which the
  // object id test relies on.
  s.Clear();
  for (const TFieldShape& f : AFields) s.AddNewField()->Init(f.name, f.type, f.size);
  // Has to follow the last added field, because the record size depends on all of them.
  s.CalculateRecordSize();
  s.EndUpdate();
}

// The tail is a mark, the code, and perhaps the id. Without an object id the mark is "0", so code
// 12 gives "012"; with one it is "-1", giving "-112", and "OBJ7" is added only when asked for. An
// empty id still counts as present, so its key equals that of an item whose id was not asked for.
TEST(ActionItem, KeyByObjectIdAndCode) {
  const vcl::String packed = qrl::QRLGuid::Pack(kDbTypesClass);
  ASSERT_EQ(packed.size(), 26u);
  struct Case {
    const char* name;
    TMaybe<vcl::String> objId;
    bool useObjId;
    vcl::String tail;
  } cases[] = {
      {"no object id", qrl::CoreTypes::Maybe::Nothing<vcl::String>(), false, u"012"},
      {"no object id, asked for it", qrl::CoreTypes::Maybe::Nothing<vcl::String>(), true, u"012"},
      {"object id, not asked", qrl::CoreTypes::Maybe::Just<vcl::String>(u"OBJ7"), false, u"-112"},
      {"object id asked", qrl::CoreTypes::Maybe::Just<vcl::String>(u"OBJ7"), true, u"-112OBJ7"},
      {"empty object id asked", qrl::CoreTypes::Maybe::Just<vcl::String>(u""), true, u"-112"},
  };
  for (const Case& c : cases) {
    TActionItem a = TActionItem::Create(kDbTypesClass, 12, false);
    a.ObjId = c.objId;
    EXPECT_EQ(a.Key(c.useObjId), packed + c.tail) << c.name;
  }
}

TEST(ActionItem, CreateAndLazyBuffers) {
  TActionItem a = TActionItem::Create(kDbTypesClass, 3, true);
  EXPECT_TRUE(a.Params);
  EXPECT_EQ(a.Params->Get()->Structure().GetFieldCount(), 0);
  // Create makes the parameter buffer at once but leaves the batch rows out until they are needed.
  EXPECT_FALSE(a.BatchRows);
  EXPECT_TRUE(a.ObjId.IsNothing());
  EXPECT_TRUE(a.TriggeredByUser);
  EXPECT_FALSE(a.Prepare || a.CheckOneRowAffected || a.UnstableInputParameters);

  // A record without buffers gets them on first use; later uses see the same buffer.
  TActionItem empty;
  // The value written through the first call is read back through the second, which proves that
  // the buffer is kept and not made anew.
  empty.WithParams([](TQvInputRowBuffer& AP) { AP.NewIntData(u"N", 7); });
  empty.WithParams([](TQvInputRowBuffer& AP) { EXPECT_EQ(AP.GetIntData(u"N"), 7); });
  TQvBatchRowsBuffer* seen = nullptr;
  empty.WithBatchRows([&](TQvBatchRowsBuffer& AB) { seen = &AB; });
  ASSERT_TRUE(empty.BatchRows);
  EXPECT_EQ(empty.BatchRows->Get(), seen);
  // An existing buffer is not enough: the answer depends on whether it holds a row.
  EXPECT_FALSE(empty.HasAnyBatchRow());
}

// The first append derives the columns from the parameter list, and later appends only add a row.
// Hence two appends of the two-parameter list give two rows and still two columns.
TEST(ActionItem, AppendBatchRowBuildsStructureOnce) {
  TActionItem a = TActionItem::Create(kDbTypesClass, 1, false);
  EXPECT_FALSE(a.HasAnyBatchRow());
  core::TQvParameters p;
  p.NewFromDataType(core::dtString, u"NAME")->SetAsString(u"Novák");
  p.NewFromDataType(core::dtInteger, u"N")->SetAsInteger(1);
  a.AppendBatchRow(&p);
  EXPECT_TRUE(a.HasAnyBatchRow());
  // Changing the list after it was appended must not touch the first row; "Novák" below shows that
  // the values were copied.
  p.GetParam(0)->SetAsString(u"Dvořák");
  p.GetParam(1)->SetAsInteger(2);
  a.AppendBatchRow(&p);
  TQvBatchRowsBuffer* b = a.BatchRows->Get();
  ASSERT_EQ(b->RowCount(), 2);
  EXPECT_EQ(b->Structure().GetFieldCount(), 2);
  b->FirstRow();
  EXPECT_EQ(b->GetStrData(0), u"Novák");
  b->NextRow();
  EXPECT_EQ(b->GetStrData(0), u"Dvořák");
  EXPECT_EQ(b->GetIntData(1), 2);
  // A list of another shape is refused.
  core::TQvParameters other;
  // One integer named X does not fit the existing NAME and N columns.
  other.NewFromDataType(core::dtInteger, u"X")->SetAsInteger(1);
  EXPECT_THROW(a.AppendBatchRow(&other), vcl::Exception);
}

TEST(ActionItem, WireFormInOrder) {
  TActionItem a = TActionItem::Create(kDbTypesClass, 12, true);
  a.ObjId = qrl::CoreTypes::Maybe::Just<vcl::String>(u"OBJ");
  a.CheckOneRowAffected = true;
  a.SQL = u"select 1";
  a.DataSizeLimit = 500;
  auto w = vcl::New<TRecordingWriter>();
  a.Serialize(*w);
  const vcl::String wire = w->Joined();
  // The class id item takes 40 characters, the separator 3 and "I:12" 4, together 47.
  EXPECT_EQ(wire.substr(0, 47), u"G:{01234567-89AB-CDEF-0123-456789ABCDEF} | I:12");
  EXPECT_NE(wire.find(u"S:OBJ | B:0 | B:1 | S:select 1 | I:500 | B:0"), vcl::String::npos);
  // The expected piece is 44 characters long, so starting 44 from the end means that nothing
  // follows it on the wire. Its B:1 is CheckOneRowAffected; TriggeredByUser is also true here but
  // is not written.
  EXPECT_EQ(wire.rfind(u"S:OBJ"), wire.size() - 44);

  // A default record has no parameter buffer and an empty result has no rows. Writing either is a
  // programming error, reported by an assertion.
  TActionItem none;
  EXPECT_THROW(none.Serialize(*w), vcl::EAssertionFailed);
  EXPECT_THROW(TActionResult::Empty().Serialize(*w), vcl::EAssertionFailed);
}

TEST(ActionItem, RoundTripWithAndWithoutBatchRows) {
  for (bool withBatch : {false, true}) {
    TActionItem a = TActionItem::Create(kDbTypesClass, 12, true);
    a.Prepare = true;
    a.WithParams([](TQvInputRowBuffer& AP) {
      AP.NewStrData(u"NAME", u"Žluťoučký kůň");
      // A field without a value must come back as having none, not as 0.
      AP.NewIntDataN(u"N", qrl::CoreTypes::Maybe::Nothing<vcl::Integer>());
    });
    a.SQL = u"update T set A = :A";
    a.DataSizeLimit = 77;
    a.UnstableInputParameters = true;
    if (withBatch) {
      // The same list appended twice gives the two rows counted at the end.
      core::TQvParameters p;
      p.NewFromDataType(core::dtString, u"A")->SetAsString(u"x");
      a.AppendBatchRow(&p);
      a.AppendBatchRow(&p);
    }
    const vcl::TBytes bytes = Frame([&](IQvTCPWriter& AW) { a.Serialize(AW); });

    // The target starts with values of its own, to tell what reading replaces from what it leaves
    // alone. Its batch buffer must disappear when the wire carries none, or rows of an earlier
    // action would stay attached.
    TActionItem b;
    b.Prepare = false;
    b.TriggeredByUser = true;
    b.BatchRows = qrl::TRc<TQvBatchRowsBuffer>::New(new TQvBatchRowsBuffer());
    Unframe(bytes, [&](IQvTCPReader& AR) { b.Deserialize(AR); return 0; });
    EXPECT_EQ(b.PersistClassId, kDbTypesClass);
    EXPECT_EQ(b.Code, 12);
    ASSERT_TRUE(b.Params);
    // Reading builds a separate buffer, so the two records do not share their parameters.
    EXPECT_NE(b.Params.get(), a.Params.get());
    EXPECT_EQ(b.Params->Get()->GetStrData(u"NAME"), u"Žluťoučký kůň");
    EXPECT_TRUE(b.Params->Get()->GetIntDataN(u"N").IsNothing());
    EXPECT_TRUE(b.ObjId.IsNothing());
    EXPECT_EQ(b.SQL, a.SQL);
    EXPECT_EQ(b.DataSizeLimit, 77);
    EXPECT_TRUE(b.UnstableInputParameters);
    EXPECT_FALSE(b.CheckOneRowAffected);
    // Not on the wire: kept from the record before reading.
    EXPECT_FALSE(b.Prepare);
    EXPECT_TRUE(b.TriggeredByUser);
    if (withBatch) {
      ASSERT_TRUE(b.BatchRows);
      EXPECT_EQ(b.BatchRows->Get()->RowCount(), 2);
    } else {
      EXPECT_FALSE(b.BatchRows);
    }
  }
}

// Reading has to finish before the record is changed. If fields were assigned as they arrive, a
// broken message could leave new and old values mixed.
TEST(ActionItem, DamagedWireLeavesRecordUnchanged) {
  TActionItem a = TActionItem::Create(kDbTypesClass, 5, false);
  a.WithParams([](TQvInputRowBuffer& AP) { AP.NewIntData(u"N", 1); });
  vcl::TBytes bytes = Frame([&](IQvTCPWriter& AW) { a.Serialize(AW); });
  // Half of a valid message, so the reader runs out of data partway.
  const vcl::TBytes truncated(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  TActionItem b = TActionItem::Create(kDbTypesClass, 99, false);
  EXPECT_THROW(Unframe(truncated, [&](IQvTCPReader& AR) { b.Deserialize(AR); return 0; }), vcl::Exception);
  EXPECT_EQ(b.Code, 99);
  // Still the empty buffer from Create, without the N of the sent record.
  EXPECT_EQ(b.Params->Get()->Structure().GetFieldCount(), 0);
}

TEST(ActionResult, RoundTripAndMismatchedRows) {
  auto rows = qrl::TRc<TQvParamMultiRowsBuffer>::New(new TQvParamMultiRowsBuffer());
  TQvParamMultiRowsBuffer* m = rows->Get();
  Shape(*m, {{u"Count", core::dtInteger, 0}});
  m->NewRow();
  m->SetIntData(0, 41);
  m->NewRow();
  m->SetIntData(0, 42);
  // The arguments are rows, affected count, select flag, size limit, command id. On the wire the
  // last two change places: the id "H1" comes before the limit 1000.
  const TActionResult res = TActionResult::Create(rows, 2, true, 1000, u"H1");
  auto w = vcl::New<TRecordingWriter>();
  res.Serialize(*w);
  const vcl::String wire = w->Joined();
  // These 25 characters are the four plain values; the rows are written ahead of them.
  EXPECT_EQ(wire.substr(wire.size() - 25), u"I:2 | B:1 | S:H1 | I:1000");

  TActionResult back;
  Unframe(Frame([&](IQvTCPWriter& AWr) { res.Serialize(AWr); }), [&](IQvTCPReader& AR) { back.Deserialize(AR); return 0; });
  ASSERT_TRUE(back.Rows);
  EXPECT_NE(back.Rows.get(), rows.get());
  ASSERT_EQ(back.Rows->Get()->RowCount(), 2);
  // The second row is read, so that a reader which restored only the first one would be caught.
  back.Rows->Get()->FirstRow();
  back.Rows->Get()->NextRow();
  EXPECT_EQ(back.Rows->Get()->GetIntData(u"Count"), 42);
  EXPECT_EQ(back.RowsAffected, 2);
  EXPECT_TRUE(back.IsSelect);
  EXPECT_EQ(back.HoldSQLCommandID, u"H1");
  EXPECT_EQ(back.DataSizeLimit, 1000);

  // Batch rows where plain rows belong: the buffer's version check passes through.
  TActionItem a = TActionItem::Create(kDbTypesClass, 1, false);
  core::TQvParameters p;
  p.NewFromDataType(core::dtInteger, u"A")->SetAsInteger(1);
  a.AppendBatchRow(&p);
  // Only the buffer is written, without a record around it. Rows are the first thing a result
  // reads, so it meets the wrong kind at once.
  const vcl::TBytes batchBytes = Frame([&](IQvTCPWriter& AWr) { a.BatchRows->Get()->NetSaveS(AWr); });
  TActionResult other;
  EXPECT_THROW(Unframe(batchBytes, [&](IQvTCPReader& AR) { other.Deserialize(AR); return 0; }), core::QvError);
  // The failed read leaves the result without rows instead of with a half-filled buffer.
  EXPECT_FALSE(other.Rows);
}

// The index is found by the column name ID and then remembered. The structure must therefore be
// final before the first request: here ID moves from position 1 to 0, yet the answer stays 1.
TEST(EntityValues, ObjectIdLookedUpOnce) {
  auto buffer = qrl::TRc<TQvRowBuffer>::New(new TQvRowBuffer());
  TQvRowBuffer* row = buffer->Get();
  Shape(*row, {{u"NAME", core::dtString, 10}, {u"ID", core::dtString, 26}});
  row->SetStrData(1, u"ABC");
  auto values = vcl::New<TEntityValues>(buffer, nullptr, TVec<TEntityValuesField>{});
  EXPECT_EQ(values->GetObjIdIndex(), 1);
  // Once computed, the index is kept even when the structure changes later.
  Shape(*row, {{u"ID", core::dtString, 26}});
  EXPECT_EQ(values->GetObjIdIndex(), 1);

  auto noId = qrl::TRc<TQvRowBuffer>::New(new TQvRowBuffer());
  Shape(*noId->Get(), {{u"NAME", core::dtString, 10}});
  auto without = vcl::New<TEntityValues>(noId, nullptr, TVec<TEntityValuesField>{});
  // A missing ID column is answered with -1 when the index is asked for, but asking for the id
  // itself throws.
  EXPECT_EQ(without->GetObjIdIndex(), -1);
  EXPECT_ANY_THROW(without->GetObjId());

  auto nested = vcl::New<TEntityValues>(buffer, nullptr, TVec<TEntityValuesField>{});
  // Exactly one call in the end shows that setting the handler does not run it; only the explicit
  // call below does.
  int calls = 0;
  nested->SetAfterLoad([&](vcl::IPtr<IEntity>) { ++calls; });
  nested->SetFields(TVec<TEntityValuesField>::FromArray(
      {TEntityValuesField::Create(u"Owner", qrl::CoreTypes::Maybe::Just<vcl::IPtr<IEntityValues>>(values))}));
  nested->GetAfterLoad()(nullptr);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(nested->GetFields().Count(), 1);
  // The nested entry refers to the same values object, not to a copy. The cast gives the interface
  // pointer that the entry holds.
  EXPECT_EQ(nested->GetFields().Items(0).FValues.FValue.get(), static_cast<IEntityValues*>(values.get()));
}

TEST(EntityValues, ObjIdReadsCurrentRow) {
  auto buffer = qrl::TRc<TQvRowBuffer>::New(new TQvRowBuffer());
  Shape(*buffer->Get(), {{u"ID", core::dtString, 26}});
  buffer->Get()->SetStrData(0, u"GX2MA0HFLBRWU0D3CPNSNEYHXW");
  auto values = vcl::New<TEntityValues>(buffer, nullptr, TVec<TEntityValuesField>{});
  // The id comes back unchanged, at the column's full length of 26 characters.
  EXPECT_EQ(values->GetObjId(), u"GX2MA0HFLBRWU0D3CPNSNEYHXW");
}

// Inner and outer query use the same two ids in opposite roles, so mixing up the class id and the
// persistent class id would show in the checks below.
TEST(EntityQuery, NestedQueries) {
  const vcl::TGUID persist = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  vcl::IPtr<IEntityQuery> inner = vcl::New<TEntityQuery>(persist, kDbTypesClass, TVec<TEntityQueryField>{});
  vcl::IPtr<IEntityQuery> outer = vcl::New<TEntityQuery>(
      kDbTypesClass, persist, TVec<TEntityQueryField>::FromArray({TEntityQueryField::Create(u"Owner", inner)}));
  EXPECT_EQ(outer->GetClassId(), kDbTypesClass);
  EXPECT_EQ(outer->GetPersistClassId(), persist);
  ASSERT_EQ(outer->GetFields().Count(), 1);
  EXPECT_EQ(outer->GetFields().Items(0).FName, u"Owner");
  EXPECT_EQ(outer->GetFields().Items(0).FQuery->GetPersistClassId(), kDbTypesClass);
}

// The pair keeps its flag even though the command beside it is null.
TEST(HoldSQLCommand, StoresItsFields) {
  const THoldSQLCommand h = THoldSQLCommand::Create(
      kDbTypesClass, 4, qrl::CoreTypes::Maybe::Just<vcl::String>(u"O"),
      qrl::CoreTypes::Pair::New<bool, vcl::IPtr<IQvSQLCommand>>(true, nullptr));
  EXPECT_EQ(h.PersistClassId, kDbTypesClass);
  EXPECT_EQ(h.Code, 4);
  EXPECT_EQ(h.ObjId.FValue, u"O");
  EXPECT_TRUE(h.SQLCommand.FFirst);
  // Pins the numeric value: adding a transaction type before taBackup would shift it and fail
  // here.
  EXPECT_EQ(static_cast<uint8_t>(TQvTransactionType::taBackup), 5);
}

}  // namespace
}  // namespace backend
