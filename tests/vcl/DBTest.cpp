// The in-memory dataset: states, navigation, editing and field conversions.
#include "vcl/DB.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using vcl::TDataSet;

// Defines an integer field N and a text field S, opens the dataset and posts one record per value.
// S is left unwritten, the definitions must be added before Open, and an empty list gives an open
// dataset without records.
void Numbers(TDataSet& ADataSet, std::vector<int> AValues) {
  ADataSet.FieldDefs().Add(u"N", vcl::ftInteger, 0, false);
  ADataSet.FieldDefs().Add(u"S", vcl::ftString, 10, false);
  ADataSet.Open();
  for (int v : AValues) {
    ADataSet.Append();
    ADataSet.Fields(0).SetAsInteger(v);
    ADataSet.Post();
  }
}

// Reads field 0 of each record from First until Eof. It moves the cursor: afterwards the dataset
// stands on its last record with Eof set, which callers have to allow for.
std::vector<int> Values(TDataSet& ADataSet) {
  std::vector<int> r;
  for (ADataSet.First(); !ADataSet.Eof(); ADataSet.Next()) r.push_back(ADataSet.Fields(0).AsInteger());
  return r;
}

TEST(DataSet, NavigationVisitsRecordsInOrder) {
  TDataSet ds;
  Numbers(ds, {1, 2, 3});
  EXPECT_EQ(Values(ds), (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(ds.Eof());
  // The Next that ran past the end set Eof but left the cursor on record 3.
  EXPECT_EQ(ds.RecNo(), 3);
  ds.First();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ds.Last();
  ds.Prior();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
  ds.SetRecNo(1);
  // The field was defined as N, so finding it as n shows that names are matched without regard to
  // case.
  EXPECT_EQ(ds.FieldByName(u"n").AsInteger(), 1);
  // Record numbers start at 1, so with three records 4 is the first one out of range.
  EXPECT_THROW(ds.SetRecNo(4), vcl::EDatabaseError);

  TDataSet empty;
  Numbers(empty, {});
  EXPECT_TRUE(empty.Eof());
  EXPECT_TRUE(empty.Bof());
  EXPECT_EQ(empty.RecNo(), 0);
  // With no current record a field can still be reached and reads as null instead of raising.
  EXPECT_TRUE(empty.Fields(0).IsNull());
}

TEST(DataSet, EditPostCancelAndDelete) {
  TDataSet ds;
  Numbers(ds, {1, 2, 3});
  ds.SetRecNo(2);
  ds.Edit();
  ds.Fields(0).SetAsInteger(20);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 20);
  ds.Cancel();
  EXPECT_EQ(ds.Fields(0).AsInteger(), 2);
  ds.Edit();
  ds.Fields(1).SetAsString(u"two");
  ds.Next();  // leaving the record posts the change
  EXPECT_EQ(ds.State(), vcl::dsBrowse);
  ds.SetRecNo(2);
  EXPECT_EQ(ds.Fields(1).AsString(), u"two");

  ds.Delete();
  EXPECT_EQ(Values(ds), (std::vector<int>{1, 3}));
  ds.Last();
  ds.Delete();
  // Last stood on the second of the records 1 and 3; deleting it leaves nothing after it, so the
  // cursor falls back to record 1.
  EXPECT_EQ(ds.RecNo(), 1);
  ds.Delete();
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_THROW(ds.Delete(), vcl::EDatabaseError);

  // An appended record nobody wrote to is dropped when another is started.
  ds.Append();
  ds.Append();
  ds.Fields(0).SetAsInteger(5);
  ds.Post();
  EXPECT_EQ(Values(ds), (std::vector<int>{5}));
}

TEST(DataSet, MisuseRaises) {
  TDataSet ds;
  EXPECT_THROW(ds.First(), vcl::EDatabaseError);
  EXPECT_THROW(ds.Append(), vcl::EDatabaseError);
  Numbers(ds, {1});
  EXPECT_THROW(ds.Fields(0).SetAsInteger(2), vcl::EDatabaseError);  // browse state
  EXPECT_THROW(ds.FieldByName(u"missing"), vcl::EDatabaseError);
  // The two fields have the indexes 0 and 1. A bad index raises the list error, unlike an unknown
  // name, which raises the database error.
  EXPECT_THROW(ds.Fields(2), vcl::EListError);
  ds.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_EQ(ds.FieldCount(), 0);

  TDataSet bad;
  bad.FieldDefs().Add(u"A", vcl::ftUnknown, 0, false);
  EXPECT_THROW(bad.Open(), vcl::EDatabaseError);
  TDataSet twice;
  twice.FieldDefs().Add(u"A", vcl::ftInteger, 0, false);
  // Differs from the first name only in case, which counts as a duplicate: Open raises and the
  // dataset stays inactive.
  twice.FieldDefs().Add(u"a", vcl::ftString, 0, false);
  EXPECT_THROW(twice.Open(), vcl::EDatabaseError);
  EXPECT_FALSE(twice.Active());
}

TEST(DataSet, FieldsConvertBetweenKinds) {
  TDataSet ds;
  auto& d = ds.FieldDefs();
  d.Add(u"I", vcl::ftInteger, 0, false);
  d.Add(u"B", vcl::ftBoolean, 0, false);
  d.Add(u"F", vcl::ftFloat, 0, false);
  d.Add(u"S", vcl::ftString, 0, false);
  d.Add(u"L", vcl::ftLargeint, 0, false);
  ds.Open();
  ds.Append();
  ds.Fields(0).SetAsString(u"42");
  ds.Fields(1).SetAsString(u"true");
  ds.Fields(2).SetAsInteger(3);
  ds.Fields(3).SetAsInteger(-7);
  // 2 to the 40th does not fit in 32 bits, so a conversion through a plain integer would lose it.
  ds.Fields(4).SetAsLargeInt(int64_t(1) << 40);
  EXPECT_EQ(ds.Fields(0).AsInteger(), 42);
  EXPECT_EQ(ds.Fields(0).AsString(), u"42");
  EXPECT_TRUE(ds.Fields(1).AsBoolean());
  EXPECT_EQ(ds.Fields(2).AsFloat(), 3.0);
  EXPECT_EQ(ds.Fields(3).AsInteger(), -7);
  EXPECT_EQ(ds.Fields(4).AsLargeInt(), int64_t(1) << 40);
  EXPECT_THROW(ds.Fields(0).SetAsString(u"x"), vcl::EConvertError);
  ds.Fields(3).SetAsString(u"abc");
  // The text field accepted "abc" as it is; the conversion fails only when it is read as a number.
  EXPECT_THROW(ds.Fields(3).AsInteger(), vcl::EConvertError);
  ds.Fields(0).Clear();
  EXPECT_TRUE(ds.Fields(0).IsNull());
  EXPECT_EQ(ds.Fields(0).AsInteger(), 0);
  ds.Post();
  EXPECT_EQ(ds.RecordCount(), 1);
}

}  // namespace
