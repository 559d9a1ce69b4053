// The component library's label: the field it is bound to, the link look, vertical text and the
// font colour of the panel it lies on.
#include "components/QCLLabel.h"

#include <gtest/gtest.h>

#include "DataLinkControlDoubles.h"
#include "base/BasicActions.h"
#include "components/QCLControls.h"
#include "ui/PaintDevices.h"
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
  TProtectedDataDouble FData{u"Secret"};
  vcl::TDataSource FSource;
  vcl::TForm* FForm = nullptr;
  qcl::TQCLLabel* FLabel = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Due", vcl::ftDate);
    FData.FieldDefs().Add(u"Stamp", vcl::ftDateTime);
    FData.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    FData.FieldDefs().Add(u"Secret", vcl::ftWideString, 20);
    FData.Open();
    FData.AppendRecord({Variant(vcl::TDateTime(0)), Variant(vcl::TDateTime(0)), Variant(u"Nováková"), Variant(u"heslo")});
    FData.AppendRecord({Variant(vcl::TDateTime(45000)), Variant(vcl::TDateTime(45000.5)), Variant(u"Dvořák"),
                       Variant(u"tajné")});
    FData.First();
    FSource.SetDataSet(&FData);
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FLabel = new qcl::TQCLLabel(FForm);
    FLabel->SetParent(FForm);
    FLabel->SetCaption(u"&Popisek");
  }
  void TearDown() override {
    FForm->Free();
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
    FLabel->SetDataSource(&FSource);
    FLabel->SetDataField(row.field);
    EXPECT_FALSE(FLabel->ShowAccelChar());
    FData.First();
    EXPECT_EQ(U8(FLabel->Caption()), row.first);
    FData.Next();
    const std::string second = row.second.empty() ? U8(FData.FieldByName(row.field).DisplayText()) : row.second;
    EXPECT_FALSE(second.empty());
    EXPECT_EQ(U8(FLabel->Caption()), second);
    EXPECT_EQ(U8(FLabel->DisplayText()), second);
  }
  // A date-time holding 0 shows nothing either; one with a value its display text.
  FLabel->SetDataField(u"Stamp");
  FData.First();
  EXPECT_EQ(U8(FLabel->Caption()), "");
  FData.Next();
  EXPECT_EQ(FLabel->Caption(), FData.FieldByName(u"Stamp").DisplayText());
  EXPECT_EQ(FLabel->Field(), &FData.FieldByName(u"Stamp"));
}

TEST_F(LabelTest, ALabelWithoutAnActiveLinkKeepsItsCaptionAndLetsGoOfAFreedSource) {
  vcl::TDataSource empty;  // no data set
  FLabel->SetDataSource(&empty);
  FLabel->SetDataField(u"Name");
  EXPECT_EQ(U8(FLabel->Caption()), "&Popisek");
  EXPECT_EQ(U8(FLabel->DisplayText()), "&Popisek");  // accelerator marks no longer hidden
  EXPECT_EQ(FLabel->Field(), nullptr);
  EXPECT_FALSE(FLabel->IsDataLinkActive());
  EXPECT_EQ(FLabel->Perform(vcl::CM_GETDATALINK, 0, 0), 0);

  auto* owned = new vcl::TDataSource(nullptr);
  owned->SetDataSet(&FData);
  FLabel->SetDataSource(owned);
  EXPECT_TRUE(FLabel->IsDataLinkActive());
  EXPECT_EQ(U8(FLabel->Caption()), "Nováková");
  EXPECT_EQ(FLabel->Perform(vcl::CM_GETDATALINK, 0, 0), reinterpret_cast<vcl::LRESULT>(FLabel->DataLink()));
  owned->Free();
  EXPECT_EQ(FLabel->DataSource(), nullptr);
  EXPECT_EQ(U8(FLabel->Caption()), "Nováková");
  EXPECT_EQ(U8(FLabel->DataField()), "Name");
}

TEST_F(LabelTest, ADataActionAimedAtABoundLabelReachesItsDataSet) {
  TNextAction next;
  EXPECT_FALSE(FLabel->ExecuteAction(&next));  // not bound: nothing to act on
  FLabel->SetDataSource(&FSource);
  FLabel->SetDataField(u"Name");
  EXPECT_TRUE(FLabel->ExecuteAction(&next));
  EXPECT_EQ(U8(FLabel->Caption()), "Dvořák");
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
  FLabel->SetCaption(u"MMMM        ");  // the ink lies at the text's start
  FForm->Show();
  const Integer across = FLabel->Width(), high = FLabel->Height();
  ASSERT_GT(across, high);

  FLabel->SetVerticalDown(true);
  FLabel->SetVerticalUp(true);
  EXPECT_TRUE(FLabel->VerticalUp());
  EXPECT_FALSE(FLabel->VerticalDown());
  EXPECT_EQ(FLabel->Width(), high);
  EXPECT_EQ(FLabel->Height(), across);
  const TInk up = InkOf(FWs, FForm, FLabel);
  EXPECT_GT(up.lower, 2 * up.upper) << "reading upwards, the text starts at the bottom";

  FLabel->SetVerticalDown(true);
  EXPECT_FALSE(FLabel->VerticalUp());
  const TInk down = InkOf(FWs, FForm, FLabel);
  EXPECT_GT(down.upper, 2 * down.lower) << "reading downwards, the text starts at the top";

  FLabel->SetVerticalDown(false);
  EXPECT_EQ(FLabel->Width(), across);
  EXPECT_EQ(FLabel->Height(), high);
}

TEST_F(LabelTest, TheDirectionTurnsTheFontAndStaysWhenAParentsFontIsTakenOver) {
  FLabel->SetCaption(u"MMMM        ");
  FForm->Show();
  FLabel->SetVerticalUp(true);
  EXPECT_EQ(FLabel->Font()->Orientation(), 900);
  FLabel->SetVerticalDown(true);
  EXPECT_EQ(FLabel->Font()->Orientation(), 2700);
  FLabel->SetVerticalDown(false);
  EXPECT_EQ(FLabel->Font()->Orientation(), 0);
  // The parent's font reads across; the label taking it over still reads upwards.
  FLabel->SetVerticalUp(true);
  FLabel->SetParentFont(true);
  EXPECT_EQ(FLabel->Font()->Orientation(), 0);
  FLabel->Invalidate();
  FForm->Update();
  const TInk up = InkOf(FWs, FForm, FLabel);
  EXPECT_GT(up.lower, 2 * up.upper);
}

TEST_F(LabelTest, TheLinkLookTakesTheStylesColourAgainAfterAStyleChange) {
  TScopedPlatformStyle style;
  const vcl::TColor link = style.Styles()->GetZEFAColor(u"acl_LabelLink");
  FLabel->SetStyle(qcl::TQCLCustLabel::lsLink);
  EXPECT_TRUE(FLabel->Font()->Style() & vcl::fsUnderline);
  EXPECT_EQ(FLabel->Font()->Color(), link);
  FLabel->Font()->SetColor(vcl::clRed);  // as a style change leaves it
  FLabel->Perform(0x4424, 0, 0);
  EXPECT_EQ(FLabel->Font()->Color(), link);
  // Back to the default style only stores the value.
  FLabel->SetStyle(qcl::TQCLCustLabel::lsDefault);
  FLabel->Font()->SetColor(vcl::clRed);
  FLabel->Perform(0x4424, 0, 0);
  EXPECT_EQ(FLabel->Font()->Color(), vcl::clRed);
  EXPECT_TRUE(FLabel->Font()->Style() & vcl::fsUnderline);
}

// Under the platform's style the style measures and draws a label's text: a label in a colour of
// its own, as one in the window-text colour, sizes itself to its text and paints it in its colour.
TEST_F(LabelTest, UnderThePlatformsStyleALabelInAnyColourSizesToItsTextAndPaintsIt) {
  TScopedPlatformStyle style;
  FForm->Show();
  const String caption = u"Příjemce platby";
  const vcl::TColor colours[] = {vcl::clRed, vcl::clWindowText};
  for (const vcl::TColor colour : colours) {
    SCOPED_TRACE(colour);
    FLabel->SetParentFont(false);
    FLabel->Font()->SetColor(colour);
    FLabel->SetCaption(caption);
    FLabel->SetBounds(10, 10, 5, 5);
    FLabel->AdjustBounds();
    vcl::TBitmap measure;
    measure.Canvas()->Font()->Assign(*FLabel->Font());
    EXPECT_EQ(FLabel->Width(), measure.Canvas()->TextWidth(caption)) << "sized to its text";
    EXPECT_EQ(FLabel->Height(), measure.Canvas()->TextHeight(u"Žy"));
    FForm->Invalidate();
    vcl::Application()->ProcessMessages();
    const auto ink = static_cast<vcl::TColorRef>(vcl::ColorToRGB(colour));
    Integer inked = 0;
    for (Integer y = FLabel->Top(); y < FLabel->Top() + FLabel->Height(); ++y)
      for (Integer x = FLabel->Left(); x < FLabel->Left() + FLabel->Width(); ++x)
        inked += FWs.PixelAt(FForm->Handle(), {x, y}) == ink;
    EXPECT_GT(inked, 20) << "the text is painted in the label's colour";
  }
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
  FLabel->Font()->SetColor(vcl::clBlue);
  FLabel->SetParentFont(false);
  auto* gray = new TGrayPanel(FForm);
  gray->SetParent(FForm);
  auto* plain = new qcl::TQCLPanel(FForm);
  plain->SetParent(FForm);
  FLabel->SetParent(gray);
  EXPECT_EQ(FLabel->Font()->Color(), vcl::clWindowText);
  FLabel->SetParent(plain);
  EXPECT_EQ(FLabel->Font()->Color(), vcl::clWindowText);
}

}  // namespace
