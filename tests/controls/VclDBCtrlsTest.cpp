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
  std::vector<std::string> Log;
  void Data(vcl::TObject*) { Log.push_back("data"); }
  void Editing(vcl::TObject*) { Log.push_back("editing"); }
  void Update(vcl::TObject*) { Log.push_back("update"); }
  void Active(vcl::TObject*) { Log.push_back("active"); }
};

class FieldDataLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Data.FieldDefs().Add(u"N", vcl::ftInteger);
    Data.FieldDefs().Add(u"Name", vcl::ftString, 20);
    Data.Open();
    Data.AppendRecord({vcl::Variant(1), vcl::Variant(u"one")});
    Data.AppendRecord({vcl::Variant(2), vcl::Variant(u"two")});
    Data.First();
    Source.SetDataSet(&Data);
    Link.OnDataChange = {&W, &TWatcher::Data};
    Link.OnEditingChange = {&W, &TWatcher::Editing};
    Link.OnUpdateData = {&W, &TWatcher::Update};
    Link.OnActiveChange = {&W, &TWatcher::Active};
  }
  cmpl::TRxMemoryData Data;
  vcl::TDataSource Source;
  TFieldDataLink Link;
  TWatcher W;
};

TEST_F(FieldDataLinkTest, ResolvesTheFieldAndHearsOnlyItsChanges) {
  Link.SetFieldName(u"Name");
  EXPECT_EQ(Link.Field(), nullptr) << "an inactive link has no field";
  Link.SetDataSource(&Source);
  ASSERT_NE(Link.Field(), nullptr);
  EXPECT_EQ(Link.Field()->FieldName(), u"Name");
  W.Log.clear();
  Link.SetFieldName(u"Name");
  EXPECT_TRUE(W.Log.empty()) << "the same name does nothing";
  ASSERT_TRUE(Link.Edit());
  EXPECT_EQ(W.Log.front(), "editing");
  Link.Modified();
  Data.FieldByName(u"N").SetAsInteger(5);  // another field of the record
  EXPECT_TRUE(Link.IsModified());
  W.Log.clear();
  Data.FieldByName(u"Name").SetAsString(u"x");  // its own field
  EXPECT_EQ(W.Log, (std::vector<std::string>{"data"}));
  EXPECT_FALSE(Link.IsModified());
  Data.Cancel();
  Data.Next();
  EXPECT_EQ(W.Log.back(), "data");
}

TEST_F(FieldDataLinkTest, UpdateDataFiresOnlyWithAPendingValueAndAField) {
  Link.SetDataSource(&Source);
  Link.Modified();
  Link.UpdateRecord();
  EXPECT_TRUE(W.Log.empty() || W.Log.back() != "update") << "no field: no OnUpdateData";
  EXPECT_FALSE(Link.IsModified());
  Link.SetFieldName(u"N");
  W.Log.clear();
  Link.UpdateRecord();
  EXPECT_TRUE(W.Log.empty()) << "nothing pending";
  Link.Modified();
  Link.UpdateRecord();
  EXPECT_EQ(W.Log, (std::vector<std::string>{"update"}));
}

TEST_F(FieldDataLinkTest, AMissingFieldNamesTheControlAndLeavesNoField) {
  vcl::TComponent control;
  control.SetName(u"NameEdit");
  Link.SetControl(&control);
  Link.SetDataSource(&Source);
  Link.SetFieldName(u"N");
  ASSERT_NE(Link.Field(), nullptr);
  try {
    Link.SetFieldName(u"Missing");
    FAIL();
  } catch (const vcl::EDatabaseError& e) {
    EXPECT_EQ(std::string(e.what()), "NameEdit: Field 'Missing' not found");
  }
  EXPECT_EQ(Link.Field(), nullptr);
  Link.SetReadOnly(true);
  Link.SetFieldName(u"N");
  EXPECT_FALSE(Link.CanModify()) << "a read-only link never edits";
  EXPECT_FALSE(Link.Edit());
}

TEST_F(FieldDataLinkTest, DisabledControlsDropTheFieldSilentlyAndEnablingResolvesIt) {
  Link.SetDataSource(&Source);
  Link.SetFieldName(u"N");
  W.Log.clear();
  Link.DataEvent(vcl::deDisabledStateChange, 0);
  EXPECT_EQ(Link.Field(), nullptr);
  EXPECT_TRUE(W.Log.empty());
  Link.DataEvent(vcl::deDisabledStateChange, 1);
  ASSERT_NE(Link.Field(), nullptr);
  EXPECT_EQ(W.Log.front(), "data");
  Data.Close();
  EXPECT_EQ(Link.Field(), nullptr);
  EXPECT_EQ(W.Log.back(), "active");
}

TEST_F(FieldDataLinkTest, TheDatasetsDisableControlsLetsGoOfTheFieldUntilEnabled) {
  Link.SetDataSource(&Source);
  Link.SetFieldName(u"Name");
  Data.DisableControls();
  EXPECT_EQ(Link.Field(), nullptr);
  Data.Next();
  W.Log.clear();
  Data.EnableControls();
  ASSERT_NE(Link.Field(), nullptr);
  EXPECT_EQ(Link.Field()->AsString(), u"two");
  EXPECT_EQ(W.Log.front(), "data");
}

}  // namespace
