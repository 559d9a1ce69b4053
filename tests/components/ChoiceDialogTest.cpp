// The radio group's values and the choice dialog: values by button with a Values list shorter than
// the items, the selection by value, read-only and disabled buttons; the choice dialog's choices
// without the empty entries, its preselection, its size without hints or help, its place on the
// monitor of its parent, and OK, Storno and a double click.
#include "components/ChoiceDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "QclTestSupport.h"
#include "base/Classes.h"

namespace {

using vcl::Integer;
using vcl::String;

class RadioGroupValueTest : public qcltest::QclFormFixture {
 protected:
  qcl::TQvRadioGroup* FGroup = nullptr;
  int FChanges = 0;
  void SetUp() override {
    QclFormFixture::SetUp();
    FGroup = new qcl::TQvRadioGroup(FForm);
    FGroup->SetParent(FForm);
    FGroup->SetBounds(10, 10, 200, 120);
    for (const char16_t* s : {u"Ano", u"Ne", u"Možná"}) FGroup->Items()->Add(s);
    FGroup->OnChange = vcl::TNotifyEvent(this, &RadioGroupValueTest::Changed);
  }
  void Changed(vcl::TObject*) { ++FChanges; }
};

TEST_F(RadioGroupValueTest, ValuesShorterThanItemsFallBackToTheCaptions) {
  FGroup->Values()->Add(u"A");
  FGroup->Values()->Add(u"");
  const char16_t* expected[] = {u"A", u"Ne", u"Možná"};
  for (Integer i = 0; i < 3; ++i) {
    FGroup->SetItemIndex(i);
    EXPECT_EQ(FGroup->Value(), expected[i]);
  }
  FGroup->SetItemIndex(-1);
  EXPECT_EQ(FGroup->Value(), u"");
}

TEST_F(RadioGroupValueTest, SettingAValueChecksItsButtonAndFiresOnChange) {
  FGroup->Values()->Add(u"A");
  FGroup->Values()->Add(u"N");
  FGroup->SetValue(u"N");
  EXPECT_EQ(FGroup->ItemIndex(), 1);
  EXPECT_EQ(FChanges, 1);
  FGroup->SetValue(u"X");  // no button has it: nothing checked, still a change
  EXPECT_EQ(FGroup->ItemIndex(), -1);
  EXPECT_EQ(FChanges, 2);
  FGroup->SetValue(u"X");
  EXPECT_EQ(FChanges, 2);
}

TEST_F(RadioGroupValueTest, AUserChoiceSetsTheValueUnlessReadOnly) {
  FGroup->Buttons(2)->Click();
  EXPECT_EQ(FGroup->ItemIndex(), 2);
  EXPECT_EQ(FGroup->Value(), u"Možná");
  EXPECT_EQ(FChanges, 1);
  FGroup->SetReadOnly(true);
  EXPECT_FALSE(FGroup->Enabled());
  FGroup->Buttons(0)->Click();
  EXPECT_EQ(FGroup->ItemIndex(), 2);
  EXPECT_TRUE(FGroup->Buttons(2)->Checked());
  FGroup->SetReadOnly(false);
  FGroup->SetItemEnabled(2, false);  // disabling the checked button clears the selection
  EXPECT_EQ(FGroup->ItemIndex(), -1);
  EXPECT_FALSE(FGroup->GetItemEnabled(2));
}

class ChoiceDialogTest : public qcltest::QclFormFixture {
 protected:
  qcl::TChoiceDialogForm* Dialog() { return Shown<qcl::TChoiceDialogForm>(); }
};

TEST_F(ChoiceDialogTest, EmptyEntriesAreLeftOutAndTheDefaultFollows) {
  const std::vector<String> items{u"A", u"", u"C"};
  Integer shown = -1;
  qcltest::Later([&] {
    qcl::TChoiceDialogForm* d = Dialog();
    ASSERT_NE(d, nullptr);
    shown = d->rgChoices->Items()->Count();
    EXPECT_EQ(d->rgChoices->ItemIndex(), 1);  // "C"
    d->btnOK->Click();
  });
  EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 2, 0, u""), 2);
  EXPECT_EQ(shown, 2);
}

// The preselected choice and its hint for a default on an empty entry or before the first choice
// (the first) and for one past the last (the last).
TEST_F(ChoiceDialogTest, ADefaultOffTheChoicesPreselectsTheNearestOne) {
  struct TRow {
    const char* Name;
    Integer Default, Preselected;
    const char16_t* Hint;
  };
  const std::vector<String> items{u"A", u"", u"C", u"D"};
  for (const TRow& row : {TRow{"on an empty entry", 1, 0, u"a"}, TRow{"negative", -4, 0, u"a"}, TRow{"past the last", 9, 2, u"d"}}) {
    SCOPED_TRACE(row.Name);
    Integer preselected = -2;
    String hint;
    qcltest::Later([&] {
      preselected = Dialog()->rgChoices->ItemIndex();
      hint = Dialog()->lblInfo->Caption();
      Dialog()->btnCancel->Click();
    });
    EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", items, row.Default, 0, u"a\nc\nd"), -1);
    EXPECT_EQ(preselected, row.Preselected);
    EXPECT_EQ(hint, row.Hint);
  }
}

TEST_F(ChoiceDialogTest, WithoutHintsAndHelpTheDialogIsSmaller) {
  const std::vector<String> items{u"A", u"B"};
  Integer plainHeight = 0, plainWidth = 0, fullHeight = 0, fullWidth = 0;
  qcltest::Later([&] {
    plainHeight = Dialog()->ClientHeight();
    plainWidth = Dialog()->ClientWidth();
    EXPECT_FALSE(Dialog()->pnInfo->Visible());
    EXPECT_FALSE(Dialog()->pnHelp->Visible());
    Dialog()->btnCancel->Click();
  });
  qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"");
  qcltest::Later([&] {
    fullHeight = Dialog()->ClientHeight();
    fullWidth = Dialog()->ClientWidth();
    Dialog()->btnCancel->Click();
  });
  qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 7, u"x\ny");
  EXPECT_EQ(fullWidth - plainWidth, 81);
  EXPECT_GT(fullHeight - plainHeight, 0);  // the hint line takes room again
}

TEST_F(ChoiceDialogTest, HintsFollowTheSelectionAndOkNeedsAChoice) {
  const std::vector<String> items{u"A", u"B", u"C"};
  qcltest::Later([&] {
    qcl::TChoiceDialogForm* d = Dialog();
    d->rgChoices->Buttons(2)->Click();
    EXPECT_EQ(d->lblInfo->Caption(), u"třetí");
    d->rgChoices->SetItemIndex(-1);
    d->btnOK->Click();  // nothing selected: refused
    EXPECT_EQ(d->ModalResult(), 0);
    vcl::TRadioButton* second = d->rgChoices->Buttons(1);
    second->Click();
    second->OnDblClick(second);  // a double click chooses at once
  });
  EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"první\ndruhá\ntřetí\nčtvrtá"), 1);
}

// The user's own path through the dialog: a double click of the mouse on a choice, or the arrow
// keys and Enter, answer the index of that choice in the caller's list; Escape answers -1.
TEST_F(ChoiceDialogTest, AChoiceIsMadeByADoubleClickOrByTheKeys) {
  const std::vector<String> items{u"A", u"", u"C", u"D"};
  struct TRow {
    const char* Name;
    std::function<void(qcl::TChoiceDialogForm&, vcl::THeadlessWindowSystem&)> Act;
    Integer Answer;
  };
  const TRow rows[] = {
      {"double click on D", [](qcl::TChoiceDialogForm& ADialog, vcl::THeadlessWindowSystem& AWs) {
         AWs.DoubleClick(ADialog.rgChoices->Buttons(2)->Handle(), {6, 6});
       }, 3},
      {"Down, Enter", [](qcl::TChoiceDialogForm&, vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);
       }, 2},
      {"Escape", [](qcl::TChoiceDialogForm&, vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_ESCAPE); }, -1},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    qcltest::Later([&] {
      ASSERT_NE(Dialog(), nullptr);
      qcl::TChoiceDialogForm* d = Dialog();
      row.Act(*d, FWs);
      while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
      // A dialog the input did not close is closed here, so that the case ends.
      if (d->ModalResult() == 0) d->btnCancel->Click();
    });
    EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"a\nc\nd"), row.Answer);
  }
}

TEST_F(ChoiceDialogTest, TheDialogIsCentredOnItsParentsMonitor) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                  {vcl::TRect{1920, 0, 3200, 1024}, vcl::TRect{1920, 24, 3200, 1024}}});
  FForm->SetBounds(2000, 100, 400, 300);
  const std::vector<String> items{u"A", u"B"};
  vcl::TRect bounds;
  qcltest::Later([&] {
    bounds = Dialog()->BoundsRect();
    Dialog()->btnCancel->Click();
  });
  qcl::ExecuteChoiceDialog(FForm, u"Volba", items, 0, 0, u"");
  EXPECT_GE(bounds.Left, 1920);
  EXPECT_LE(bounds.Right, 3200);
  EXPECT_EQ(bounds.Left - 1920, 3200 - bounds.Right + ((1280 - bounds.Width()) % 2));
}

}  // namespace


namespace {

// A choice (or a caption) wider than the monitor, as a long path: the dialog stays on the work area
// of its parent's monitor, OK and Storno within it where the mouse reaches them, and the long
// choice still answers.
TEST_F(ChoiceDialogTest, AChoiceWiderThanTheMonitorKeepsTheDialogAndItsButtonsOnIt) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 800, 600}, vcl::TRect{0, 0, 800, 560}}});
  const String longText(400, u'W');
  struct TRow {
    const char* Name;
    std::vector<String> Items;
    String Caption;
  };
  const TRow rows[] = {{"a long choice", {u"A", longText}, u"Volba"}, {"a long caption", {u"A", u"B"}, longText}};
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    vcl::TRect bounds, ok, cancel;
    qcltest::Later([&] {
      qcl::TChoiceDialogForm* d = Dialog();
      bounds = d->BoundsRect();
      const auto onScreen = [](vcl::TControl* AControl) {
        const vcl::TPoint p = AControl->ClientToScreen({0, 0});
        return vcl::TRect{p.X, p.Y, p.X + AControl->Width(), p.Y + AControl->Height()};
      };
      ok = onScreen(d->btnOK);
      cancel = onScreen(d->btnCancel);
      d->rgChoices->Buttons(1)->Click();
      d->btnOK->Click();
    });
    EXPECT_EQ(qcl::ExecuteChoiceDialog(FForm, row.Caption, row.Items, 0, 7, u""), 1);
    EXPECT_GE(bounds.Left, 0);
    EXPECT_LE(bounds.Right, 800);
    for (const vcl::TRect& b : {ok, cancel}) {
      EXPECT_GE(b.Left, 0);
      EXPECT_LE(b.Right, 800);
    }
  }
}

}  // namespace
