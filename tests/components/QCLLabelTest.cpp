// The component library's label: the field it is bound to, the link look, vertical text and the
// font colour of the panel it lies on.
#include "components/QCLLabel.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "base/ScopeGuard.h"
#include "base/BasicActions.h"
#include "components/QCLControls.h"
#include "components/WindowedUI.h"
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
    vcl::TComponent::Free(FForm);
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

// A label sizes itself to what it shows, and its OnResize may close the form for good: when the
// bound record's text changes as the data set moves on, when binding it to a field stops the "&"
// of its caption from marking an accelerator, when its source brings the record's text, and when
// its text is turned upright. The step ends there for the freed label, and the data set goes on.
TEST_F(LabelTest, AResizeHandlerThatClosesTheFormAsTheTextChangesEndsTheStep) {
  enum TStep { NextRecord, BindField, BindSource, TurnUpright };
  for (const TStep step : {NextRecord, BindField, BindSource, TurnUpright}) {
    SCOPED_TRACE(step);
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FLabel = new qcl::TQCLLabel(FForm);
      FLabel->SetParent(FForm);
      FLabel->SetCaption(u"&Popisek klienta");
    }
    FData.First();
    if (step == NextRecord) {
      FLabel->SetDataSource(&FSource);
      FLabel->SetDataField(u"Name");
      ASSERT_EQ(U8(FLabel->Caption()), "Nováková");
    }
    if (step == BindSource) FLabel->SetDataField(u"Name");
    mvtest::TFormCloser closer(&FForm);
    FLabel->OnResize = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    switch (step) {
      case NextRecord: FData.Next(); break;
      case BindField: FLabel->SetDataField(u"Name"); break;
      case BindSource: FLabel->SetDataSource(&FSource); break;
      case TurnUpright: FLabel->SetVerticalUp(true); break;
    }
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
    FLabel = nullptr;
    FData.Next();
    EXPECT_EQ(FData.RecNo(), 2);
  }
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

// The mouse over a link label shows the hand, as a form lays it out; over a plain label or the
// form's face the arrow. Going back to the default style keeps the hand, as it keeps the colour.
TEST_F(LabelTest, TheMouseOverALinkLabelShowsTheHand) {
  TScopedPlatformStyle style;
  FLabel->SetBounds(10, 10, 5, 5);
  FLabel->SetStyle(qcl::TQCLCustLabel::lsLink);
  auto* plain = new qcl::TQCLLabel(FForm);
  plain->SetParent(FForm);
  plain->SetBounds(10, 60, 5, 5);
  plain->SetCaption(u"Obyčejný popisek");
  FForm->Show();
  vcl::Application()->ProcessMessages();
  const vcl::HWND h = FForm->Handle();
  const auto centre = [](vcl::TControl* AControl) {
    return vcl::TPoint{AControl->Left() + AControl->Width() / 2, AControl->Top() + AControl->Height() / 2};
  };
  struct TRow {
    vcl::TPoint At;
    vcl::TCursor Pointer;
    const char* Where;
  };
  const TRow rows[] = {{centre(FLabel), vcl::crHandPoint, "over the link"},
                       {centre(plain), vcl::crDefault, "over a plain label"},
                       {{300, 200}, vcl::crDefault, "over the form's face"},
                       {{FLabel->Left() + 1, FLabel->Top() + 1}, vcl::crHandPoint, "the link's corner"}};
  for (const TRow& row : rows) {
    FWs.MouseMove(h, row.At);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FWs.WindowCursor(h), row.Pointer) << row.Where;
  }
  FLabel->SetStyle(qcl::TQCLCustLabel::lsDefault);
  FWs.MouseMove(h, centre(plain));
  FWs.MouseMove(h, centre(FLabel));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.WindowCursor(h), vcl::crHandPoint) << "the default style leaves the hand";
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

TEST_F(LabelTest, ALabelTakesThePanelsFontColourAndKeepsItOnAnOrdinaryPanel) {
  FLabel->Font()->SetColor(vcl::clBlue);
  FLabel->SetParentFont(false);
  auto* gray = new qcl::TQCLPanel(FForm);
  gray->SetParent(FForm);
  gray->SetPanelColorScheme(qcl::pcTabSheetGray);
  auto* plain = new qcl::TQCLPanel(FForm);
  plain->SetParent(FForm);
  FLabel->SetParent(gray);
  EXPECT_EQ(FLabel->Font()->Color(), vcl::clWindowText);
  FLabel->SetParent(plain);
  EXPECT_EQ(FLabel->Font()->Color(), vcl::clWindowText);
}

}  // namespace

namespace {

/// The rows of AForm's client area, over ALabel, that hold ink of AInk.
vcl::Integer InkRows(vcl::THeadlessWindowSystem& AWs, vcl::TForm* AForm, vcl::TControl* ALabel, vcl::TColorRef AInk) {
  vcl::Integer rows = 0;
  for (vcl::Integer y = ALabel->Top(); y < ALabel->Top() + ALabel->Height(); ++y)
    for (vcl::Integer x = ALabel->Left(); x < ALabel->Left() + ALabel->Width(); ++x)
      if (AWs.PixelAt(AForm->Handle(), {x, y}) == AInk) {
        ++rows;
        break;
      }
  return rows;
}

TEST_F(LabelTest, WindowsStartedOnADenserScreenWriteInTheDesignFontScaledForIt) {
  struct TRow {
    vcl::Integer Ppi, Height;
  };
  const TRow rows[] = {{96, -11}, {144, -17}};
  vcl::TScopeExit back([&] {
    FWs.SetPixelsPerInch(96);
    qcl::TQvWindowedUIBackend restarted;
  });
  std::vector<vcl::Integer> inked;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Ppi);
    FWs.SetPixelsPerInch(row.Ppi);
    qcl::TQvWindowedUIBackend started;
    auto* form = new vcl::TForm(nullptr);
    vcl::TScopeExit freeForm([form] { form->Free(); });
    form->SetBounds(0, 0, 300, 200);
    auto* label = new qcl::TQCLLabel(form);
    label->SetParent(form);
    label->SetBounds(10, 10, 100, 40);
    label->SetCaption(u"Účet Ý");
    EXPECT_EQ(form->Font()->Height(), row.Height);
    EXPECT_EQ(label->Font()->Height(), row.Height);
    EXPECT_EQ(form->Font()->Name(), u"Tahoma");
    form->Show();
    vcl::Application()->ProcessMessages();
    inked.push_back(InkRows(FWs, form, label, static_cast<vcl::TColorRef>(vcl::ColorToRGB(vcl::clWindowText))));
  }
  ASSERT_GT(inked[0], 5);
  EXPECT_GE(inked[1] * 4, inked[0] * 5) << "the text stands taller on the denser screen";
}

}  // namespace

namespace {

// A text laid out in columns with tabs: each tab reaches the next stop, every eight average
// character widths from the line's start, so the columns of the lines stand one under another, in
// either look; the hot key after a tab is underlined under its own character.
TEST_F(LabelTest, TabsReachTheNextStopSoColumnsLineUp) {
  FForm->Show();
  for (const bool platformLook : {false, true}) {
    SCOPED_TRACE(platformLook ? "platform look" : "system look");
    std::optional<TScopedPlatformStyle> style;
    if (platformLook) style.emplace();
    FLabel->SetCaption(u"Účet:\t1\r\nČástka:\t2\r\n\tX\r\nPoznámka:\t&3");
    FLabel->SetBounds(10, 10, 5, 5);
    FLabel->AdjustBounds();
    FForm->Invalidate();
    vcl::Application()->ProcessMessages();
    vcl::TBitmap measure;
    measure.Canvas()->Font()->Assign(*FLabel->Font());
    const Integer stop = 8 * measure.Canvas()->TextWidth(u"x"), lineHeight = measure.Canvas()->TextHeight(u"Žy");
    const auto ink = static_cast<vcl::TColorRef>(vcl::ColorToRGB(FLabel->Font()->Color()));
    const auto inked = [&](Integer AX, Integer ATop, Integer ABottom) {
      for (Integer y = ATop; y < ABottom; ++y)
        if (FWs.PixelAt(FForm->Handle(), {AX, y}) == ink) return true;
      return false;
    };
    // Where the ink of the last character of each line starts, from the label's left (a glyph's
    // ink may start a pixel into its cell, the same for every character).
    const Integer expected[] = {stop, stop, stop, 2 * stop};
    for (Integer line = 0; line < 4; ++line) {
      SCOPED_TRACE(line);
      const Integer top = FLabel->Top() + line * lineHeight, bottom = top + lineHeight - 4;
      Integer x = FLabel->Left() + FLabel->Width() + 20;
      while (x > 0 && !inked(x, top, bottom)) --x;
      while (x > 0 && inked(x - 1, top, bottom)) --x;
      EXPECT_GE(x - FLabel->Left(), expected[line]);
      EXPECT_LE(x - FLabel->Left(), expected[line] + 1);
    }
    EXPECT_GE(FLabel->Width(), 2 * stop + measure.Canvas()->TextWidth(u"3")) << "sized to the widened text";
    const Integer underline = FLabel->Top() + 4 * lineHeight - 3;
    EXPECT_EQ(FWs.PixelAt(FForm->Handle(), {FLabel->Left() + 2 * stop + 1, underline}), ink) << "the hot key's line";
  }
}

}  // namespace
