// The data-aware check box over the in-memory dataset: reading a field into the three states,
// writing on click, data protection and the value lists.
#include <gtest/gtest.h>

#include "components/QCLControls.h"
#include "components/QclTestSupport.h"
#include "datasets/DBLinks.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "ui/Actions.h"

namespace {

using qcltest::U8;
using vcl::Variant;

// The in-memory dataset with a data protection that refuses the fields named in Refused.
class TProtectedData : public cmpl::TRxMemoryData, public cmpl::IQvDatasetDataProtection {
 public:
  std::vector<vcl::String> Refused;
  bool Accessible(const vcl::String& AFieldName, const vcl::String&) override {
    return std::find(Refused.begin(), Refused.end(), AFieldName) == Refused.end();
  }
  bool AccessibleByField(vcl::TField* AField) override { return Accessible(AField->FieldName(), u""); }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** obj) noexcept override {
    *obj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class QCLCheckBoxTest : public qcltest::QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    Data.FieldDefs().Add(u"Flag", vcl::ftBoolean);
    Data.FieldDefs().Add(u"Text", vcl::ftString, 10);
    Data.FieldDefs().Add(u"Count", vcl::ftInteger);
    Data.Open();
    Data.AppendRecord({vcl::Null(), Variant(u"ANO"), Variant(5)});
    Data.AppendRecord({Variant(true), Variant(u"0"), Variant(0)});
    Data.AppendRecord({Variant(false), Variant(u"x"), vcl::Null()});
    Data.First();
    Source.SetDataSet(&Data);
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(100, 100, 300, 200);
    Box = new qcl::TQCLCheckBox(Form);
    Box->SetParent(Form);
    Box->SetValueChecked(u"A; ano ;1");
    Box->SetValueUnchecked(u"N;ne;0");
  }
  void TearDown() override {
    Form->Free();
    QclFixture::TearDown();
  }
  void Bind(const char16_t* AField) {
    Box->SetDataSource(&Source);
    Box->SetDataField(AField);
  }

  TProtectedData Data;
  vcl::TDataSource Source;
  vcl::TForm* Form = nullptr;
  qcl::TQCLCheckBox* Box = nullptr;
};

struct TStateRow {
  const char16_t* Field;
  bool DefaultTexts;
  vcl::TCheckBoxState States[3];  // of the three records
};

class QCLCheckBoxStates : public QCLCheckBoxTest, public ::testing::WithParamInterface<TStateRow> {};

TEST_P(QCLCheckBoxStates, ShowTheFieldOfEveryRecord) {
  if (GetParam().DefaultTexts) {
    Box->SetValueChecked(u"True");
    Box->SetValueUnchecked(u"False");
  }
  Bind(GetParam().Field);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(Box->State(), GetParam().States[r]) << "record " << r;
    Data.Next();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QCLCheckBoxStates,
    ::testing::Values(TStateRow{u"Flag", false, {vcl::cbGrayed, vcl::cbChecked, vcl::cbUnchecked}},
                      // texts by the lists: ANO matches " ano " in any case, x matches nothing
                      TStateRow{u"Text", false, {vcl::cbChecked, vcl::cbUnchecked, vcl::cbGrayed}},
                      // an integer field with the default texts: zero and non-zero
                      TStateRow{u"Count", true, {vcl::cbChecked, vcl::cbUnchecked, vcl::cbGrayed}},
                      // an integer field with own texts: its text against the lists
                      TStateRow{u"Count", false, {vcl::cbGrayed, vcl::cbUnchecked, vcl::cbGrayed}}));

TEST_F(QCLCheckBoxTest, ClickingAGrayedTextBoxWritesTheFirstCheckedText) {
  Bind(u"Text");
  Data.Last();  // "x": grayed
  ASSERT_EQ(Box->State(), vcl::cbGrayed);
  Box->Click();
  EXPECT_EQ(Box->State(), vcl::cbChecked);
  EXPECT_EQ(U8(Data.FieldByName(u"Text").AsString()), "A");
  EXPECT_EQ(Data.State(), vcl::dsEdit);
  Box->Click();
  EXPECT_EQ(U8(Data.FieldByName(u"Text").AsString()), "N");
}

TEST_F(QCLCheckBoxTest, ANullBooleanBecomesCheckedAndTrue) {
  Bind(u"Flag");
  ASSERT_EQ(Box->State(), vcl::cbGrayed);
  Box->Click();
  EXPECT_EQ(Box->State(), vcl::cbChecked);
  EXPECT_TRUE(Data.FieldByName(u"Flag").AsBoolean());
  EXPECT_FALSE(Data.FieldByName(u"Flag").IsNull());
}

TEST_F(QCLCheckBoxTest, MovingToAnotherRecordNeverWritesThePreviousOne) {
  Bind(u"Flag");
  Data.Next();
  Data.Next();
  Data.First();
  EXPECT_TRUE(Data.FieldByName(u"Flag").IsNull());
  EXPECT_EQ(Data.State(), vcl::dsBrowse);
}

TEST_F(QCLCheckBoxTest, AReadOnlySourceLeavesTheBoxUnchanged) {
  Bind(u"Flag");
  Source.SetAutoEdit(false);
  Data.Next();
  ASSERT_TRUE(Box->Checked());
  Box->Click();
  EXPECT_TRUE(Box->Checked());
  EXPECT_TRUE(Data.FieldByName(u"Flag").AsBoolean());
}

TEST_F(QCLCheckBoxTest, BackspaceAsksTheDataSetToEditWithoutAChange) {
  Bind(u"Flag");
  Data.Next();
  Form->Show();
  Box->SetFocus();
  vcl::Application()->ProcessMessages();
  ws.TypeText(u"\b");
  while (ws.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(Data.State(), vcl::dsEdit);
  EXPECT_TRUE(Box->Checked());
  EXPECT_TRUE(Data.FieldByName(u"Flag").AsBoolean());
}

TEST_F(QCLCheckBoxTest, ARefusedFieldIsGrayedAndStaysDisabled) {
  Data.Refused = {u"Flag"};
  Bind(u"Flag");
  Data.Next();  // a value the user may not see
  EXPECT_EQ(Box->State(), vcl::cbGrayed);
  Box->SetReadOnly(false);
  EXPECT_TRUE(Box->ReadOnly());
  EXPECT_FALSE(Box->Enabled());
  Box->SetEnabled(true);
  EXPECT_FALSE(Box->Enabled());

  Data.Refused.clear();
  Box->CorrectDataProtectionAccessible();
  EXPECT_TRUE(Box->Enabled());
}

TEST_F(QCLCheckBoxTest, AnUnboundBoxTogglesAndFollowsItsAction) {
  Box->SetAllowGrayed(true);
  Box->Click();
  EXPECT_EQ(Box->State(), vcl::cbGrayed);
  Box->Click();
  EXPECT_EQ(Box->State(), vcl::cbChecked);
  vcl::TAction action(nullptr);
  action.SetEnabled(false);
  Box->SetAction(&action);
  EXPECT_FALSE(Box->Enabled());
  Box->SetAction(nullptr);
}

TEST_F(QCLCheckBoxTest, StoredValuesWidthAndBackground) {
  EXPECT_TRUE(Box->IsValueCheckedStored());
  Box->SetValueChecked(u"TRUE");
  Box->SetValueUnchecked(u"false");
  EXPECT_FALSE(Box->IsValueCheckedStored());
  EXPECT_FALSE(Box->IsValueUncheckedStored());
  EXPECT_TRUE(Box->IsCheckedStored());
  Bind(u"Flag");
  EXPECT_FALSE(Box->IsCheckedStored());

  Box->SetCaption(u"");
  EXPECT_EQ(Box->GetOptimalWidth(), 18);

  // Transparent: the parent's colour shows; opaque: the box's own colour.
  Form->SetColor(vcl::clWhite);
  Box->SetColor(vcl::clYellow);
  Form->Show();
  vcl::Application()->ProcessMessages();
  auto pixel = [&] { return ws.PixelAt(Box->Handle(), {Box->Width() - 2, 1}); };
  EXPECT_EQ(pixel(), vcl::ColorToRGB(vcl::clWhite));
  Box->SetTransparent(false);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(pixel(), vcl::ColorToRGB(vcl::clYellow));
}

}  // namespace
