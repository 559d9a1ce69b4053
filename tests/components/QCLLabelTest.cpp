// The component library's label: the field it is bound to, the link look, vertical text and the
// font colour of the panel it lies on.
#include "components/QCLLabel.h"

#include <gtest/gtest.h>

#include "DataLinkControlDoubles.h"
#include "base/BasicActions.h"
#include "components/QCLControls.h"
#include "ui/Messages.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;
using vcl::Variant;

/// A form with a label over a dataset of two records: a date, a date-time, a name and a secret
/// that the data protection hides.
class LabelTest : public QclFixture {
 protected:
  TProtectedDataDouble data{u"Secret"};
  vcl::TDataSource source;
  vcl::TForm* form = nullptr;
  qcl::TQCLLabel* label = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    data.FieldDefs().Add(u"Due", vcl::ftDate);
    data.FieldDefs().Add(u"Stamp", vcl::ftDateTime);
    data.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    data.FieldDefs().Add(u"Secret", vcl::ftWideString, 20);
    data.Open();
    data.AppendRecord({Variant(vcl::TDateTime(0)), Variant(vcl::TDateTime(0)), Variant(u"Nováková"), Variant(u"heslo")});
    data.AppendRecord({Variant(vcl::TDateTime(45000)), Variant(vcl::TDateTime(45000.5)), Variant(u"Dvořák"),
                       Variant(u"tajné")});
    data.First();
    source.SetDataSet(&data);
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    label = new qcl::TQCLLabel(form);
    label->SetParent(form);
    label->SetCaption(u"&Popisek");
  }
  void TearDown() override {
    form->Free();
    QclFixture::TearDown();
  }
};

TEST_F(LabelTest, ABoundLabelShowsItsFieldsTextOnEveryRecord) {
  struct Row {
    const char16_t* field;
    std::string first, second;  // the caption on the first and the second record; "": the field's
                                // display text on the second
  };
  const Row rows[] = {
      {u"Due", "", ""},  // a date holding 0 shows nothing
      {u"Name", "Nováková", "Dvořák"},
      {u"Secret", "*****", "*****"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(U8(row.field));
    label->SetDataSource(&source);
    label->SetDataField(row.field);
    EXPECT_FALSE(label->ShowAccelChar());
    data.First();
    EXPECT_EQ(U8(label->Caption()), row.first);
    data.Next();
    const std::string second = row.second.empty() ? U8(data.FieldByName(row.field).DisplayText()) : row.second;
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(U8(label->Caption()), second);
    EXPECT_EQ(U8(label->DisplayText()), second);
  }
  // A date-time holding 0 shows nothing either; one with a value its display text.
  label->SetDataField(u"Stamp");
  data.First();
  EXPECT_EQ(U8(label->Caption()), "");
  data.Next();
  EXPECT_EQ(label->Caption(), data.FieldByName(u"Stamp").DisplayText());
  EXPECT_EQ(label->Field(), &data.FieldByName(u"Stamp"));
}

TEST_F(LabelTest, ALabelWithoutAnActiveLinkKeepsItsCaptionAndLetsGoOfAFreedSource) {
  vcl::TDataSource empty;  // no data set
  label->SetDataSource(&empty);
  label->SetDataField(u"Name");
  EXPECT_EQ(U8(label->Caption()), "&Popisek");
  EXPECT_EQ(U8(label->DisplayText()), "&Popisek");  // accelerator marks no longer hidden
  EXPECT_EQ(label->Field(), nullptr);
  EXPECT_FALSE(label->IsDataLinkActive());
  EXPECT_EQ(label->Perform(vcl::CM_GETDATALINK, 0, 0), 0);

  auto* owned = new vcl::TDataSource(nullptr);
  owned->SetDataSet(&data);
  label->SetDataSource(owned);
  EXPECT_TRUE(label->IsDataLinkActive());
  EXPECT_EQ(U8(label->Caption()), "Nováková");
  EXPECT_EQ(label->Perform(vcl::CM_GETDATALINK, 0, 0), reinterpret_cast<vcl::LRESULT>(label->DataLink()));
  owned->Free();
  EXPECT_EQ(label->DataSource(), nullptr);
  EXPECT_EQ(U8(label->Caption()), "Nováková");
  EXPECT_EQ(U8(label->DataField()), "Name");
}

/// Executes on a data source by moving its data set to the next record.
class TNextAction : public vcl::TBasicAction {
 public:
  bool HandlesTarget(vcl::TObject* ATarget) override { return dynamic_cast<vcl::TDataSource*>(ATarget) != nullptr; }
  void ExecuteTarget(vcl::TObject* ATarget) override { static_cast<vcl::TDataSource*>(ATarget)->DataSet()->Next(); }
};

TEST_F(LabelTest, ADataActionAimedAtABoundLabelReachesItsDataSet) {
  TNextAction next;
  EXPECT_FALSE(label->ExecuteAction(&next));  // not bound: nothing to act on
  label->SetDataSource(&source);
  label->SetDataField(u"Name");
  EXPECT_TRUE(label->ExecuteAction(&next));
  EXPECT_EQ(U8(label->Caption()), "Dvořák");
}

/// The ink of a label: the number of its pixels darker than mid-grey in the upper and the lower
/// half of its bounds on the form.
struct TInk {
  Integer upper = 0, lower = 0;
};
TInk InkOf(vcl::THeadlessWindowSystem& AWs, vcl::TForm* AForm, vcl::TControl* AControl) {
  AForm->Update();
  TInk ink;
  const vcl::TRect r = AControl->BoundsRect();
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) {
      const vcl::TColorRef c = AWs.PixelAt(AForm->Handle(), vcl::TPoint{x, y});
      if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 0x80) ++(y < (r.Top + r.Bottom) / 2 ? ink.upper : ink.lower);
    }
  return ink;
}

TEST_F(LabelTest, VerticalTextIsExclusiveSwapsTheAutoSizeAndReadsInItsDirection) {
  label->SetCaption(u"MMMM        ");  // the ink lies at the text's start
  form->Show();
  const Integer across = label->Width(), high = label->Height();
  ASSERT_GT(across, high);

  label->SetVerticalDown(true);
  label->SetVerticalUp(true);
  EXPECT_TRUE(label->VerticalUp());
  EXPECT_FALSE(label->VerticalDown());
  EXPECT_EQ(label->Width(), high);
  EXPECT_EQ(label->Height(), across);
  const TInk up = InkOf(ws, form, label);
  EXPECT_GT(up.lower, 2 * up.upper) << "reading upwards, the text starts at the bottom";

  label->SetVerticalDown(true);
  EXPECT_FALSE(label->VerticalUp());
  const TInk down = InkOf(ws, form, label);
  EXPECT_GT(down.upper, 2 * down.lower) << "reading downwards, the text starts at the top";

  label->SetVerticalDown(false);
  EXPECT_EQ(label->Width(), across);
  EXPECT_EQ(label->Height(), high);
}

TEST_F(LabelTest, TheLinkLookTakesTheStylesColourAgainAfterAStyleChange) {
  TScopedPlatformStyle style;
  const vcl::TColor link = style.Styles()->GetZEFAColor(u"acl_LabelLink");
  label->SetStyle(qcl::TQCLCustLabel::lsLink);
  EXPECT_TRUE(label->Font()->Style() & vcl::fsUnderline);
  EXPECT_EQ(label->Font()->Color(), link);
  label->Font()->SetColor(vcl::clRed);  // as a style change leaves it
  label->Perform(0x4424, 0, 0);
  EXPECT_EQ(label->Font()->Color(), link);
  // Back to the default style only stores the value.
  label->SetStyle(qcl::TQCLCustLabel::lsDefault);
  label->Font()->SetColor(vcl::clRed);
  label->Perform(0x4424, 0, 0);
  EXPECT_EQ(label->Font()->Color(), vcl::clRed);
  EXPECT_TRUE(label->Font()->Style() & vcl::fsUnderline);
}

/// A panel that gives its labels the window-text colour.
class TGrayPanel : public qcl::TQCLPanel, public qcl::IQvLabelOnPanel {
 public:
  using qcl::TQCLPanel::TQCLPanel;
  bool GetLabelFontColor(vcl::TColor& AColor) override {
    AColor = vcl::clWindowText;
    return true;
  }
};

TEST_F(LabelTest, ALabelTakesThePanelsFontColourAndKeepsItOnAnOrdinaryPanel) {
  label->Font()->SetColor(vcl::clBlue);
  label->SetParentFont(false);
  auto* gray = new TGrayPanel(form);
  gray->SetParent(form);
  auto* plain = new qcl::TQCLPanel(form);
  plain->SetParent(form);
  label->SetParent(gray);
  EXPECT_EQ(label->Font()->Color(), vcl::clWindowText);
  label->SetParent(plain);
  EXPECT_EQ(label->Font()->Color(), vcl::clWindowText);
}

}  // namespace
