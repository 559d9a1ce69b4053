// The data-aware radio group over the in-memory dataset: the field's value chooses the button, a
// chosen button writes its value into the record, read-only sources and data protection.
#include <gtest/gtest.h>

#include <utility>

#include "DataLinkControlDoubles.h"
#include "components/QCLRadioGroup.h"
#include "datasets/DBLinks.h"
#include "ui/StdButtons.h"

namespace {

using vcl::Variant;

class QCLRadioGroupDataTest : public qcltest::QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Kind", vcl::ftWideString, 5);
    FData.FieldDefs().Add(u"Secret", vcl::ftWideString, 5);
    FData.Open();
    FData.AppendRecord({Variant(u"N"), Variant(u"A")});
    FData.AppendRecord({Variant(u"A"), Variant(u"N")});
    FData.AppendRecord({Variant(u"X"), Variant(u"A")});
    FData.First();
    FSource.SetDataSet(&FData);
    MakeForm();
  }
  /// The form with the group (Aktivní A, Neaktivní N) on it, shown.
  void MakeForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(0, 0, 300, 200);
    FGroup = new qcl::TQCLRadioGroup(FOrm);
    FGroup->SetParent(FOrm);
    FGroup->Items()->Add(u"Aktivní");
    FGroup->Items()->Add(u"Neaktivní");
    FGroup->Values()->Add(u"A");
    FGroup->Values()->Add(u"N");
    FGroup->OnChange = FChanges.Event();
    FOrm->Show();
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    QclFixture::TearDown();
  }
  void Bind(const char16_t* AField) {
    FGroup->SetDataSource(&FSource);
    FGroup->SetDataField(AField);
  }
  /// The user presses button AIndex.
  void Choose(vcl::Integer AIndex) { FGroup->Buttons(AIndex)->Click(); }
  vcl::String Kind() { return FData.FieldByName(u"Kind").AsString(); }

  qcltest::TProtectedDataDouble FData;
  vcl::TDataSource FSource;
  vcl::TForm* FOrm = nullptr;
  qcl::TQCLRadioGroup* FGroup = nullptr;
  qcltest::TNotifyCounter FChanges;
};

TEST_F(QCLRadioGroupDataTest, TheFieldChoosesTheButtonOfItsValueRecordByRecord) {
  Bind(u"Kind");
  EXPECT_EQ(FGroup->ItemIndex(), 1) << "N: the second button";
  EXPECT_EQ(FGroup->Value(), u"N");
  const int before = FChanges.Count;
  FData.Next();
  EXPECT_EQ(FGroup->ItemIndex(), 0) << "A";
  FData.Next();
  EXPECT_EQ(FGroup->ItemIndex(), -1) << "X matches no button";
  EXPECT_EQ(FGroup->Value(), u"X") << "the group shows the field's value";
  EXPECT_EQ(FChanges.Count, before + 2) << "OnChange for both records";
  EXPECT_EQ(FGroup->Field(), FData.FindField(u"Kind"));
  EXPECT_EQ(FGroup->Perform(vcl::CM_GETDATALINK, 0, 0), reinterpret_cast<vcl::LRESULT>(FGroup->DataLink()));
}

TEST_F(QCLRadioGroupDataTest, AChosenButtonWritesItsValueIntoTheRecordAtOnce) {
  Bind(u"Kind");
  ASSERT_EQ(FGroup->ItemIndex(), 1);
  Choose(0);
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  EXPECT_EQ(FData.State(), vcl::dsEdit) << "choosing put the data set into editing";
  EXPECT_EQ(Kind(), u"A") << "written into the record's field at once";
  FData.Post();
  FData.Next();
  FData.Prior();
  EXPECT_EQ(Kind(), u"A");
  EXPECT_EQ(FGroup->ItemIndex(), 0);
}

// The user's own path: a click of the mouse on a button, then an arrow key to the other one; each
// choice reaches the record at once. Disabling the chosen item clears the choice.
TEST_F(QCLRadioGroupDataTest, TheMouseAndTheArrowKeysChooseAndWriteTheRecordAtOnce) {
  Bind(u"Kind");
  FGroup->SetBounds(10, 10, 200, 80);
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(FGroup->ItemIndex(), 1);
  FWs.Click(FGroup->Buttons(0)->Handle(), {6, 6});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  EXPECT_EQ(Kind(), u"A");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  FWs.PressKey(vcl::VK_DOWN);
  while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
  EXPECT_EQ(FGroup->ItemIndex(), 1);
  EXPECT_EQ(Kind(), u"N");
  FGroup->SetItemEnabled(1, false);
  EXPECT_EQ(FGroup->ItemIndex(), -1);
  EXPECT_FALSE(FGroup->Buttons(1)->Enabled());
}

TEST_F(QCLRadioGroupDataTest, AReadOnlySourceOrGroupKeepsTheChoice) {
  Bind(u"Kind");
  FSource.SetAutoEdit(false);
  Choose(0);
  EXPECT_EQ(FGroup->ItemIndex(), 1) << "a source that does not edit by itself: the button goes back";
  EXPECT_EQ(Kind(), u"N");
  FSource.SetAutoEdit(true);
  FGroup->SetReadOnly(true);
  EXPECT_TRUE(FGroup->ReadOnly());
  EXPECT_FALSE(FGroup->Enabled()) << "a read-only group is disabled as a whole";
  FGroup->SetReadOnly(false);
  EXPECT_TRUE(FGroup->Enabled());
}

TEST_F(QCLRadioGroupDataTest, AProtectedFieldShowsNoButtonAndKeepsTheGroupReadOnly) {
  FData.Hidden = u"Secret";
  Bind(u"Secret");
  FGroup->SetReadOnly(false);
  EXPECT_EQ(FGroup->ItemIndex(), -1) << "the field reads \"*****\"";
  EXPECT_EQ(FGroup->Value(), u"*****");
  EXPECT_TRUE(FGroup->ReadOnly());
  EXPECT_FALSE(FGroup->Enabled());
  // The protection lets the field through again: asking to correct applies the wish anew.
  FData.Hidden.clear();
  FGroup->CorrectDataProtectionAccessible();
  EXPECT_FALSE(FGroup->ReadOnly());
  EXPECT_TRUE(FGroup->Enabled());
  auto* correct = dynamic_cast<qcl::IQvCorrectDataProtectionAccessible*>(FGroup);
  EXPECT_NE(correct, nullptr);
}

TEST_F(QCLRadioGroupDataTest, KeysStartEditingResetOrWriteTheRecord) {
  Bind(u"Kind");
  struct TRow {
    const char* Name;
    vcl::Char Key;
    bool EditFirst;
    vcl::TDataSetState After;
  };
  const TRow rows[] = {
      {"Space starts editing", u' ', false, vcl::dsEdit},
      {"Backspace starts editing", u'\b', false, vcl::dsEdit},
      {"another key writes an editing record", u'x', true, vcl::dsEdit},
  };
  for (const TRow& row : rows) {
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
    if (row.EditFirst) FData.Edit();
    vcl::Char key = row.Key;
    FGroup->Perform(vcl::WM_CHAR, key, 0);
    EXPECT_EQ(FData.State(), row.After) << row.Name;
  }
  // The key written: the record holds the group's value.
  EXPECT_EQ(Kind(), FGroup->Value());
}

// OnKeyPress and OnChange may close the form for good: the key or the click touches nothing of the
// freed group nor of its data link afterwards.
TEST_F(QCLRadioGroupDataTest, AHandlerThatFreesTheFormLeavesTheFreedGroupUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Press(vcl::TObject*, vcl::Char&) { Close(); }
    void Change(vcl::TObject*) { Close(); }
  };
  struct TCase {
    const char* What;
    const char16_t* Typed;  // with OnKeyPress; null: a click on the first button, with OnChange
    bool Editing;
  };
  const TCase cases[] = {
      {"Space, OnKeyPress", u" ", false},         {"Backspace, OnKeyPress", u"\b", false},
      {"Escape, OnKeyPress", u"\x1b", false},     {"a letter in an edited record, OnKeyPress", u"x", true},
      {"a click on a button, OnChange", nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) MakeForm();
    Bind(u"Kind");
    FData.Last();  // "X": no button checked, so the group keeps the focus
    if (c.Editing) FData.Edit();
    FGroup->SetFocus();
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(FGroup->Focused());
    TCloser closer;
    closer.Form = &FOrm;
    if (c.Typed) {
      FGroup->OnKeyPress = {&closer, &TCloser::Press};
      FWs.TypeText(c.Typed);
    } else {
      FGroup->OnChange = {&closer, &TCloser::Change};
      vcl::TRadioButton* first = FGroup->Buttons(0);
      FWs.Click(first->Handle(), {5, first->Height() / 2});
    }
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
}

/// A field check that refuses every value: silently (EAbort) or with an error.
struct TRefusingCheck : vcl::TObject {
  bool Silent = true;
  void Validate(vcl::TField*) {
    if (Silent) throw vcl::EAbort(u"Operation aborted");
    throw vcl::EDatabaseError(u"Hodnota není povolena");
  }
};

// Leaving the group writes a pending value into the editing record; a silent abort of that write
// lets the focus leave, any other failure goes on to the caller.
TEST_F(QCLRadioGroupDataTest, LeavingWritesThePendingValueAndOnlyASilentAbortIsSwallowed) {
  Bind(u"Kind");
  TRefusingCheck check;
  struct TRow {
    const char* Name;
    bool Refuse, Silent;
    bool Throws;
    const char16_t* After;
  };
  const TRow rows[] = {
      {"written", false, false, false, u"A"},
      {"a silent abort", true, true, false, u"N"},
      {"another failure", true, false, true, u"N"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    FData.Cancel();
    FData.First();  // Kind "N"
    vcl::TField& kind = FData.FieldByName(u"Kind");
    kind.OnValidate = row.Refuse ? vcl::TFieldNotifyEvent(&check, &TRefusingCheck::Validate) : vcl::TFieldNotifyEvent();
    check.Silent = row.Silent;
    FData.Edit();
    FGroup->SetValue(u"A");  // shown, not yet written
    FGroup->DataLink()->Modified();
    if (row.Throws) {
      EXPECT_THROW(FGroup->Perform(vcl::CM_EXIT, 0, 0), vcl::EDatabaseError);
    } else {
      EXPECT_NO_THROW(FGroup->Perform(vcl::CM_EXIT, 0, 0));
    }
    EXPECT_EQ(Kind(), row.After);
  }
  FData.FieldByName(u"Kind").OnValidate = {};
  FData.Cancel();
}

TEST_F(QCLRadioGroupDataTest, NewValuesOrItemsShowTheFieldAgainAndAFreedSourceIsForgotten) {
  Bind(u"Kind");
  ASSERT_EQ(FGroup->ItemIndex(), 1);
  vcl::TStringList values;
  values.Add(u"N");
  values.Add(u"A");
  FGroup->SetValues(values);
  EXPECT_EQ(FGroup->ItemIndex(), 0) << "N is now the first button's value";
  {
    vcl::TDataSource gone;
    gone.SetDataSet(&FData);
    FGroup->SetDataSource(&gone);
    EXPECT_EQ(FGroup->DataSource(), &gone);
  }
  EXPECT_EQ(FGroup->DataSource(), nullptr);
  EXPECT_EQ(FGroup->Field(), nullptr);
}

TEST_F(QCLRadioGroupDataTest, ADataActionAimedAtABoundGroupReachesItsDataSet) {
  struct TCountingNext : qcltest::TNextAction {
    int Updates = 0;
    void UpdateTarget(vcl::TObject* ATarget) override {
      if (dynamic_cast<vcl::TDataSource*>(ATarget)) ++Updates;
    }
  } next;
  EXPECT_FALSE(FGroup->ExecuteAction(&next)) << "not bound: nothing to act on";
  EXPECT_FALSE(FGroup->UpdateAction(&next));
  Bind(u"Kind");
  EXPECT_EQ(FGroup->ItemIndex(), 1);
  EXPECT_TRUE(FGroup->ExecuteAction(&next));
  EXPECT_EQ(FGroup->ItemIndex(), 0) << "the next record's value";
  EXPECT_TRUE(FGroup->UpdateAction(&next));
  EXPECT_EQ(next.Updates, 1);
  FGroup->SetDataSource(nullptr);
  EXPECT_FALSE(FGroup->ExecuteAction(&next)) << "unbound again";
  EXPECT_FALSE(FGroup->UpdateAction(&next));
  EXPECT_EQ(next.Updates, 1);
}

TEST_F(QCLRadioGroupDataTest, ANewValueTakesTheFocusToItsButtonOnlyWhenTheOldButtonHadIt) {
  FGroup->SetValue(u"A");
  FGroup->Buttons(0)->SetFocus();
  ASSERT_TRUE(FGroup->Buttons(0)->Focused());
  FGroup->SetValue(u"N");
  EXPECT_EQ(FGroup->ItemIndex(), 1);
  EXPECT_TRUE(FGroup->Buttons(1)->Focused()) << "the focus follows the selection";
  // A value of no button leaves the focus where it was.
  FGroup->SetValue(u"X");
  EXPECT_EQ(FGroup->ItemIndex(), -1);
  EXPECT_TRUE(FGroup->Buttons(1)->Focused());
  // With the focus elsewhere, a new value does not take it.
  auto* other = new vcl::TButton(FOrm);
  other->SetParent(FOrm);
  other->SetBounds(200, 150, 60, 25);
  FGroup->SetValue(u"N");
  other->SetFocus();
  FGroup->SetValue(u"A");
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  EXPECT_TRUE(other->Focused());
}

// The value the group holds already may have lost its button's check (the button disabled and
// enabled again): the same value arriving again, from the program or from the field, checks it.
TEST_F(QCLRadioGroupDataTest, TheValueHeldAlreadyChecksItsButtonAgain) {
  FGroup->SetValue(u"A");
  FGroup->SetItemEnabled(0, false);
  FGroup->SetItemEnabled(0, true);
  ASSERT_EQ(FGroup->ItemIndex(), -1);
  const int before = FChanges.Count;
  FGroup->SetValue(u"A");
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  EXPECT_EQ(FGroup->Value(), u"A");
  EXPECT_EQ(FChanges.Count, before) << "the value did not change";
  // Bound to a field holding the value the group held unbound.
  FGroup->SetItemEnabled(0, false);
  FGroup->SetItemEnabled(0, true);
  FData.Next();  // Kind "A"
  Bind(u"Kind");
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  // The record shown again after an edit was cancelled.
  FGroup->SetItemEnabled(0, false);
  FGroup->SetItemEnabled(0, true);
  FData.Edit();
  FData.Cancel();
  EXPECT_EQ(FGroup->ItemIndex(), 0);
  EXPECT_EQ(Kind(), u"A");
}

// The focus rests on a button whenever one is checked: the keys the user types there are the
// group's, as on the group itself.
TEST_F(QCLRadioGroupDataTest, KeysTypedOnTheCheckedButtonStartEditing) {
  Bind(u"Kind");
  FGroup->SetBounds(10, 10, 200, 80);
  vcl::Application()->ProcessMessages();
  FGroup->Buttons(1)->SetFocus();
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(FGroup->Buttons(1)->Focused());
  for (const char16_t* typed : {u"\b", u" "}) {
    SCOPED_TRACE(typed[0] == u' ' ? "Space" : "Backspace");
    ASSERT_EQ(FData.State(), vcl::dsBrowse);
    FWs.TypeText(typed);
    while (FWs.PendingInput() > 0) vcl::Application()->ProcessMessages();
    EXPECT_EQ(FData.State(), vcl::dsEdit);
    EXPECT_EQ(FGroup->ItemIndex(), 1);
    FData.Cancel();
  }
}

}  // namespace
