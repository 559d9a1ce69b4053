// The dataset helpers: appending into an empty dataset, the edit-state tests, and field definitions
// from a row-buffer structure.
#include "dynsql/DatasetHelpers.h"

#include <gtest/gtest.h>

namespace {

using namespace vcl;
using dynsql::CFxDataset;

// Each test runs the static helpers on a plain TDataSet and checks the state, rows or field
// definitions they leave. The helpers differ on null: Append raises an assertion, while
// CanChangeDataset answers false and PostIfInEditModes does nothing.
TEST(CFxDataset, AppendInsertsIntoAnEmptyDatasetAndAppendsOtherwise) {
  TDataSet ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  ds.Open();
  CFxDataset::Append(&ds);
  EXPECT_EQ(ds.State(), dsInsert);
  ds.FieldByName(u"N").SetAsInteger(1);
  ds.Post();
  ds.AppendRecord({Variant(2)});
  // Moves off the end, so an insert at the cursor would put 3 before 1; Last then finds 3 only if
  // the row was really appended.
  ds.First();
  CFxDataset::Append(&ds);
  ds.FieldByName(u"N").SetAsInteger(3);
  ds.Post();
  ds.Last();
  EXPECT_EQ(ds.FieldByName(u"N").AsInteger(), 3);
  EXPECT_THROW(CFxDataset::Append(nullptr), EAssertionFailed);
}

TEST(CFxDataset, OnlyTheEditStatesCountAsChangingAndArePosted) {
  TDataSet ds;
  ds.FieldDefs().Add(u"N", ftInteger);
  EXPECT_FALSE(CFxDataset::CanChangeDataset(nullptr));
  EXPECT_FALSE(CFxDataset::CanChangeDataset(&ds));
  ds.Open();
  EXPECT_FALSE(CFxDataset::CanChangeDataset(&ds));
  CFxDataset::PostIfInEditModes(&ds);  // browsing: nothing
  ds.Append();
  ds.FieldByName(u"N").SetAsInteger(5);
  EXPECT_TRUE(CFxDataset::CanChangeDataset(&ds));
  CFxDataset::PostIfInEditModes(&ds);
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 1);
  CFxDataset::PostIfInEditModes(nullptr);
}

// The old definitions are replaced, not added to: OLD must be gone for the count to equal the
// rows. Sized marks the types whose definition may carry a size; for the others it has to be 0,
// even for Doc$Date with its capacity of 10.
TEST(CFxDataset, FillDatasetDefsMapsTypesAndSizesOfTheStructure) {
  backend::TQvRowBufferStructure structure;
  struct TRow {
    const char16_t* Name;
    core::TQvDataType Type;
    Integer Capacity;
    TFieldType Expected;
    bool Sized;
  } rows[] = {
      {u"NAME", core::dtString, 40, ftWideString, true},
      {u"Doc$Date", core::dtString, 10, ftDateTime, false},  // "$DATE" in any letter case
      {u"AMOUNT", core::dtFloat, 0, ftFloat, false},
      {u"COUNT", core::dtInt64, 0, ftLargeint, false},
      {u"DATA", core::dtVarBytes, 16, ftBlob, true},
      {u"NOTE", core::dtMemo, 0, ftWideMemo, true},
      {u"N", core::dtInteger, 0, ftInteger, false},
      {u"AT", core::dtTime, 0, ftTime, false},
  };
  structure.BeginUpdate();
  for (const TRow& r : rows) structure.AddNewField()->Init(r.Name, r.Type, r.Capacity);
  structure.EndUpdate();
  TDataSet ds;
  ds.FieldDefs().Add(u"OLD", ftInteger);
  CFxDataset::FillDatasetDefs(structure, ds);
  // Stops on a mismatch, because the loop uses the same index into rows and a longer list would
  // read past its end.
  ASSERT_EQ(ds.FieldDefs().Count(), static_cast<Integer>(std::size(rows)));
  for (Integer i = 0; i < ds.FieldDefs().Count(); ++i) {
    const TFieldDef& d = ds.FieldDefs().Items(i);
    const TRow& r = rows[i];
    EXPECT_EQ(d.Name, r.Name);
    EXPECT_EQ(d.DataType, r.Expected) << i;
    EXPECT_TRUE(d.Required);
    if (!r.Sized) {
      EXPECT_EQ(d.Size, 0) << i;
    }
  }
  // The size of a text field is its length in characters, that of a binary field its value size.
  EXPECT_EQ(ds.FieldDefs().Items(0).Size, structure.GetField(0)->GetCharLength());
  EXPECT_EQ(ds.FieldDefs().Items(4).Size, structure.GetField(4)->GetValueSize());
}

}  // namespace
