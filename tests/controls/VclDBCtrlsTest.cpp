// The field data link over the in-memory dataset: which notifications reach the control, the
// pending-value flag, field resolution by name and its errors.
#include "controls/VclDBCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memdata/RxMemDS.h"

namespace {

using namespace qvcl;
using vcl::Integer;

/// Notes every notification of the link.
struct TWatcher : vcl::TObject {
  // Entries stand in the order the link fired them, so front() is the first notification since the
  // last clear and back() the latest.
  std::vector<std::string> Log;
  void Data(vcl::TObject*) { Log.push_back("data"); }
  void Editing(vcl::TObject*) { Log.push_back("editing"); }
  void Update(vcl::TObject*) { Log.push_back("update"); }
  void Active(vcl::TObject*) { Log.push_back("active"); }
};

// Holds a dataset, a source over it and a link whose handlers all write to one log. The link gets
// no data source in SetUp, so each test decides when it becomes active.
class FieldDataLinkTest : public ::testing::Test {
 protected:
  // Leaves the dataset open on the first of two records, (1, "one") and (2, "two").
  void SetUp() override {
    FData.FieldDefs().Add(u"N", vcl::ftInteger);
    FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
    FData.Open();
    FData.AppendRecord({vcl::Variant(1), vcl::Variant(u"one")});
    FData.AppendRecord({vcl::Variant(2), vcl::Variant(u"two")});
    FData.First();
    FSource.SetDataSet(&FData);
    FLink.OnDataChange = {&FW, &TWatcher::Data};
    FLink.OnEditingChange = {&FW, &TWatcher::Editing};
    FLink.OnUpdateData = {&FW, &TWatcher::Update};
    FLink.OnActiveChange = {&FW, &TWatcher::Active};
  }
  cmpl::TRxMemoryData FData;
  vcl::TDataSource FSource;
  TFieldDataLink FLink;
  TWatcher FW;
};

TEST_F(FieldDataLinkTest, ResolvesTheFieldAndHearsOnlyItsChanges) {
  FLink.SetFieldName(u"Name");
  EXPECT_EQ(FLink.Field(), nullptr) << "an inactive link has no field";
  FLink.SetDataSource(&FSource);
  ASSERT_NE(FLink.Field(), nullptr);
  EXPECT_EQ(FLink.Field()->FieldName(), u"Name");
  FW.Log.clear();
  FLink.SetFieldName(u"Name");
  EXPECT_TRUE(FW.Log.empty()) << "the same name does nothing";
  // Edit also puts the dataset into edit state, which the two field assignments below need.
  ASSERT_TRUE(FLink.Edit());
  EXPECT_EQ(FW.Log.front(), "editing");
  // The pending flag outlives a change of N, since the link is bound to Name. A change of Name
  // itself reports "data" once and clears the flag.
  FLink.Modified();
  FData.FieldByName(u"N").SetAsInteger(5);  // another field of the record
  EXPECT_TRUE(FLink.IsModified());
  FW.Log.clear();
  FData.FieldByName(u"Name").SetAsString(u"x");  // its own field
  EXPECT_EQ(FW.Log, (std::vector<std::string>{"data"}));
  EXPECT_FALSE(FLink.IsModified());
  FData.Cancel();
  FData.Next();
  EXPECT_EQ(FW.Log.back(), "data");
}

TEST_F(FieldDataLinkTest, UpdateDataFiresOnlyWithAPendingValueAndAField) {
  FLink.SetDataSource(&FSource);
  FLink.Modified();
  FLink.UpdateRecord();
  // Attaching the source may have logged something already, so only a last entry of "update"
  // counts as a failure. The empty() test comes first because back() needs an entry.
  EXPECT_TRUE(FW.Log.empty() || FW.Log.back() != "update") << "no field: no OnUpdateData";
  EXPECT_FALSE(FLink.IsModified());
  FLink.SetFieldName(u"N");
  FW.Log.clear();
  FLink.UpdateRecord();
  EXPECT_TRUE(FW.Log.empty()) << "nothing pending";
  FLink.Modified();
  FLink.UpdateRecord();
  EXPECT_EQ(FW.Log, (std::vector<std::string>{"update"}));
}

TEST_F(FieldDataLinkTest, AMissingFieldNamesTheControlAndLeavesNoField) {
  vcl::TComponent control;
  control.SetName(u"NameEdit");
  FLink.SetControl(&control);
  FLink.SetDataSource(&FSource);
  FLink.SetFieldName(u"N");
  ASSERT_NE(FLink.Field(), nullptr);
  try {
    FLink.SetFieldName(u"Missing");
    // FAIL returns from the test body at once, so the checks below run only after the expected
    // exception.
    FAIL();
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "NameEdit: Field 'Missing' not found");
  }
  // The failed lookup does not fall back to N, which was resolved before it.
  EXPECT_EQ(FLink.Field(), nullptr);
  FLink.SetReadOnly(true);
  FLink.SetFieldName(u"N");
  EXPECT_FALSE(FLink.CanModify()) << "a read-only link never edits";
  EXPECT_FALSE(FLink.Edit());
}

TEST_F(FieldDataLinkTest, DisabledControlsDropTheFieldSilentlyAndEnablingResolvesIt) {
  FLink.SetDataSource(&FSource);
  FLink.SetFieldName(u"N");
  FW.Log.clear();
  // The event is handed straight to the link: 0 stands for controls disabled, 1 for enabled. The
  // dataset's own controls stay enabled throughout.
  FLink.DataEvent(vcl::deDisabledStateChange, 0);
  EXPECT_EQ(FLink.Field(), nullptr);
  EXPECT_TRUE(FW.Log.empty());
  FLink.DataEvent(vcl::deDisabledStateChange, 1);
  ASSERT_NE(FLink.Field(), nullptr);
  EXPECT_EQ(FW.Log.front(), "data");
  FData.Close();
  EXPECT_EQ(FLink.Field(), nullptr);
  EXPECT_EQ(FW.Log.back(), "active");
}

TEST_F(FieldDataLinkTest, TheDatasetsDisableControlsLetsGoOfTheFieldUntilEnabled) {
  FLink.SetDataSource(&FSource);
  FLink.SetFieldName(u"Name");
  FData.DisableControls();
  EXPECT_EQ(FLink.Field(), nullptr);
  // The cursor moves while the link holds no field, so reading "two" afterwards shows that
  // enabling resolved the field on the current record.
  FData.Next();
  FW.Log.clear();
  FData.EnableControls();
  ASSERT_NE(FLink.Field(), nullptr);
  EXPECT_EQ(FLink.Field()->AsString(), u"two");
  EXPECT_EQ(FW.Log.front(), "data");
}

// The linked field freed while the dataset is open (with or without a control named for errors):
// the link lets go of it and answers no field, and nothing reads the freed field afterwards.
TEST_F(FieldDataLinkTest, AFieldFreedWhileLinkedIsLetGo) {
  for (const bool withControl : {false, true}) {
    SCOPED_TRACE(withControl ? "with a control" : "without a control");
    vcl::TComponent control;
    control.SetName(u"NameEdit");
    TFieldDataLink link;
    if (withControl) link.SetControl(&control);
    link.SetDataSource(&FSource);
    // Each pass frees its field for good and the dataset is shared, so the passes need different
    // fields: N goes in the first, Name in the second.
    link.SetFieldName(withControl ? u"Name" : u"N");
    vcl::TField* f = link.Field();
    ASSERT_NE(f, nullptr);
    try {
      // From here f dangles and only the link may be asked. An exception is recorded as a failure
      // instead of ending the test, so the checks below still run.
      f->Free();
    } catch (const std::exception& E) {
      ADD_FAILURE() << E.what();
    }
    EXPECT_EQ(link.Field(), nullptr);
    EXPECT_FALSE(link.CanModify());
    EXPECT_FALSE(link.Edit());
    link.SetDataSource(nullptr);
  }
}

}  // namespace
