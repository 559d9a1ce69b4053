// The component library's combo box on the headless window system: the value mapping between its
// items, values and a bound field, data protection, the read-only look, the dropped list's width,
// sorting, and the style hook's state and colour rules.
#include "components/QCLComboBox.h"

#include <string>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "QclTestSupport.h"
#include "components/QvComboBox.h"
#include "datasets/DBFields.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "ui/Clipbrd.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class ComboBoxTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  TProtectedDataDouble FData;  // hides "Flag" while Hidden names it
  vcl::TDataSource FSource;

  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Flag", vcl::ftString, 5);
    FData.Open();
    for (const char16_t* v : {u"N", u"Y", u"X"}) FData.AppendRecord({vcl::Variant(v)});
    FData.First();
    FSource.SetDataSet(&FData);
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    FForm->Free();
    FData.Close();
    QclFixture::TearDown();
  }
  /// A box with Ano / Ne standing for Y / N, bound to Flag.
  qcl::TQCLComboBox* YesNo(qcl::TComboBoxStyle AStyle, bool ABound = true) {
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 120, 21);
    box->SetStyle(AStyle);
    box->AddItem(u"Ano", u"Y");
    box->AddItem(u"Ne", u"N");
    if (ABound) {
      box->SetDataSource(&FSource);
      box->SetDataField(u"Flag");
    }
    return box;
  }
  void ShowFocused(vcl::TWinControl* AControl) {
    FForm->Show();
    AControl->SetFocus();
    vcl::Application()->ProcessMessages();
  }
};

TEST_F(ComboBoxTest, TheFieldsValueSelectsItsItemAndTheTextFollowsTheStyle) {
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    Integer record;  // 0: N, 1: Y, 2: X (in neither list)
    Integer index;
    const char16_t* text;   // shown by a csDropDown box
    const char16_t* value;  // GetComboValue: with values, the selected item's value only
  };
  const Case cases[] = {
      {"a list shows the item of the value", qcl::csDropDownList, 0, 1, u"Ne", u"N"},
      {"a list with a value in neither list selects nothing", qcl::csDropDownList, 2, -1, u"", u""},
      {"a drop-down box shows the raw value and selects nothing", qcl::csDropDown, 0, -1, u"N", u""},
      {"a drop-down box shows an unknown value as text", qcl::csDropDown, 2, -1, u"X", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FData.First();
    FData.MoveBy(c.record);
    auto* box = YesNo(c.style);
    EXPECT_EQ(box->ItemIndex(), c.index);
    EXPECT_EQ(box->Text(), c.text);
    EXPECT_EQ(box->GetComboValue(), c.value);
    box->Free();
  }
}

TEST_F(ComboBoxTest, ClearingTheItemsOfASelectingListLeavesNoValue) {
  for (bool values : {true, false}) {
    SCOPED_TRACE(values ? "items with values" : "items only");
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetStyle(qcl::csDropDownList);
    for (const char16_t* item : {u"a", u"b"}) values ? box->AddItem(item, item) : box->AddItem(item);
    box->SetItemIndex(1);
    box->ClearItems();  // the list reports its change while the old selection still stands
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->GetComboValue(), u"");
    box->Free();
  }
}

TEST_F(ComboBoxTest, ASelectionWritesTheItemsValueIntoTheFieldAtOnce) {
  auto* box = YesNo(qcl::csDropDownList);
  TNotifyCounter valueChanges;
  box->OnValueChanged = valueChanges.Event();
  ShowFocused(box);
  FWs.PressKey(vcl::VK_UP);  // Ne -> Ano
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->SelectedText(), u"Ano");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Y") << "the selection updated the record";
  EXPECT_GE(valueChanges.Count, 1);
  FData.Cancel();
  EXPECT_EQ(box->SelectedText(), u"Ne") << "a cancelled record shows its old value again";
}

TEST_F(ComboBoxTest, ABoxWhoseDatasetCannotEditKeepsItsValue) {
  FSource.SetAutoEdit(false);
  auto* box = YesNo(qcl::csDropDownList);
  ShowFocused(box);
  FWs.PressKey(vcl::VK_UP);
  FWs.TypeText(u"a");
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  FWs.PressKey(vcl::VK_UP);
  FWs.PressKey(vcl::VK_RETURN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->SelectedText(), u"Ne");
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

TEST_F(ComboBoxTest, AHiddenFieldShowsStarsInADropDownBoxUntilTheFieldIsAccessibleAgain) {
  FData.Hidden = u"Flag";
  auto* box = YesNo(qcl::csDropDownList);
  EXPECT_EQ(box->Style(), qcl::csDropDown) << "a list-only box has no place for the stars";
  EXPECT_EQ(box->Text(), u"*****");
  EXPECT_EQ(box->ItemIndex(), -1);
  box->SetReadOnly(false);
  EXPECT_TRUE(box->ReadOnly()) << "whatever is assigned, a hidden field keeps the box read-only";
  EXPECT_FALSE(box->Enabled());
  EXPECT_FALSE(box->TabStop());
  EXPECT_EQ(box->Color(), vcl::cl3DLight);
  FData.Hidden.clear();
  FData.Next();
  EXPECT_EQ(box->Style(), qcl::csDropDownList) << "the chosen style comes back";
  EXPECT_EQ(box->SelectedText(), u"Ano");
  box->CorrectDataProtectionAccessible();
  EXPECT_FALSE(box->ReadOnly());
  EXPECT_TRUE(box->Enabled());
  EXPECT_EQ(box->Color(), vcl::clWindow);
}

TEST_F(ComboBoxTest, AScrollDoesNotChangeTheValueUnderAnOpenList) {
  auto* box = YesNo(qcl::csDropDownList);
  ShowFocused(box);
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  FData.Cancel();
  FData.Next();  // Y
  EXPECT_EQ(box->SelectedText(), u"Ne");
  box->CloseUp(false);
  EXPECT_EQ(box->SelectedText(), u"Ano") << "closed, the box shows the field again";
}

TEST_F(ComboBoxTest, TheDroppedListIsAsWideAsItsWidestItemOrTheGivenWidth) {
  auto* box = YesNo(qcl::csDropDownList, false);
  FForm->Show();
  box->Canvas()->Font()->Assign(*box->Font());
  const String wide = u"Přesunout do vybrané složky a pak ještě kousek dál";
  box->AddItem(wide, u"W");
  const Integer text = box->Canvas()->TextWidth(wide);
  ASSERT_GT(text + 9, box->Width());
  struct Case {
    const char* what;
    Integer droppedWidth, rows, width;
  };
  const Case cases[] = {
      {"automatic: the widest item and the thumb", -1, 8, text + 9},
      {"automatic with more items than rows: and a scroll bar", -1, 2, text + 9 + 17},
      {"a given width below the box's: the box's", 50, 8, 120},
      {"a given width above it", 300, 8, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->SetDroppedWidth(c.droppedWidth);
    box->SetDropDownCount(c.rows);
    box->SetFocus();
    box->DropDown();
    ASSERT_NE(box->List(), nullptr);
    EXPECT_EQ(box->List()->Width(), c.width);
    box->CloseUp(false);
  }
}

TEST_F(ComboBoxTest, SortingReordersTheItemsButNotTheValues) {
  auto* box = new qcl::TQCLComboBox(FForm);
  for (const char16_t* t : {u"Plzeň", u"Brno", u"Praha"}) box->AddItem(t, t);
  box->SortItems();
  EXPECT_EQ(box->Items()->Strings(0), u"Brno");
  EXPECT_EQ(box->Items()->Strings(1), u"Plzeň");
  EXPECT_EQ(box->Items()->Strings(2), u"Praha");
  EXPECT_EQ(box->Values()->Strings(0), u"Plzeň");
  EXPECT_EQ(box->Values()->Strings(2), u"Praha");
}

TEST_F(ComboBoxTest, ThePlatformsBoxKeepsItsSelectionWhenItsWindowIsMadeAgain) {
  auto* box = new qcl::TQvComboBox(FForm);
  box->SetParent(FForm);
  box->SetStyle(qcl::csDropDownList);
  box->AddItem(u"Ano", u"Y");
  box->AddItem(u"Ne", u"N");
  box->SetItemIndex(1);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  auto* panel = new vcl::TCustomControl(FForm);
  panel->SetParent(FForm);
  panel->SetBounds(0, 100, 200, 50);
  box->SetParent(panel);
  box->RecreateWnd();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->DropDownCount(), 30);
}

// ---- the edit part of csDropDown -------------------------------------------------------------------

TEST_F(ComboBoxTest, TypingCompletesFromTheItemsKeepingTheTypedLettersOrTheItemsCapitals) {
  struct Case {
    const char* what;
    bool correctCase, autoComplete;
    const char16_t* typed;
    const char16_t* text;
    Integer selLength, index;
  };
  const Case cases[] = {
      {"the typed letters stay as typed", false, true, u"pl", u"plzeň", 3, 1},
      {"CorrectCaseByList takes the item's capitals", true, true, u"pl", u"Plzeň", 3, 1},
      {"typing over the completion goes on", true, true, u"pra", u"Praha", 2, 0},
      {"a text no item begins with stays as typed", false, true, u"Ostrava", u"Ostrava", 0, -1},
      {"without AutoComplete nothing is completed", false, false, u"pl", u"pl", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->AddItem(u"Praha");
    box->AddItem(u"Plzeň");
    box->SetCorrectCaseByList(c.correctCase);
    box->SetAutoComplete(c.autoComplete);
    TNotifyCounter changes;
    box->OnChange = changes.Event();
    ShowFocused(box);
    ASSERT_NE(box->EditPart(), nullptr);
    EXPECT_TRUE(box->EditPart()->Focused()) << "the edit part takes the box's focus";
    FWs.TypeText(c.typed);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->Text(), c.text);
    EXPECT_EQ(box->EditPart()->Text(), c.text);
    EXPECT_EQ(box->EditPart()->SelLength(), c.selLength);
    EXPECT_EQ(box->ItemIndex(), c.index);
    EXPECT_EQ(changes.Count, static_cast<int>(std::u16string(c.typed).size())) << "every typed key changed the value";
    box->OnChange = {};
    box->Free();
  }
}

TEST_F(ComboBoxTest, TheEditPartHandsTheArrowsToTheBoxAndWritesATypedValueWhenLeft) {
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  for (const char16_t* t : {u"N", u"Y"}) box->AddItem(t);
  box->SetDataSource(&FSource);
  box->SetDataField(u"Flag");
  auto* other = new qcl::TQCLComboBox(FForm);
  other->SetParent(FForm);
  other->SetTop(60);
  ShowFocused(box);
  EXPECT_EQ(box->EditPart()->Text(), u"N");
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->EditPart()->Text(), u"Y");
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Y") << "a selection writes at once";
  box->EditPart()->SelectAll();
  FWs.TypeText(u"Q");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->Text(), u"Q");
  EXPECT_EQ(box->ItemIndex(), -1);
  other->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Q") << "a typed value is written when the box is left";
}

TEST_F(ComboBoxTest, AReadOnlyBoxTakesNoTypingNorClipboardChange) {
  vcl::Clipboard()->SetAsText(u"vloženo");
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  box->AddItem(u"Praha");
  box->SetItemIndex(0);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  box->SetReadOnly(true);
  box->EditPart()->SelectAll();
  box->EditPart()->Perform(vcl::WM_PASTE, 0, 0);
  box->EditPart()->Perform(vcl::WM_CUT, 0, 0);
  box->EditPart()->Perform(vcl::WM_CHAR, u'x', 0);
  EXPECT_EQ(box->Text(), u"Praha");
  EXPECT_EQ(box->EditPart()->Text(), u"Praha");
}

// ---- the style hook --------------------------------------------------------------------------------

TEST_F(ComboBoxTest, TheStyleHooksGlyphAndColoursFollowTheBoxsState) {
  struct Case {
    const char* what;
    bool enabled, readOnly, focused, hot;
    Integer glyph;
    const char16_t* back;
    const char16_t* frame;
  };
  const Case cases[] = {
      {"normal", true, false, false, false, 2, u"acl_EditBackEnabled", u"acl_EditFrameUnfocused"},
      {"focused", true, false, true, false, 3, u"acl_EditBackFocused", u"acl_ControlBasicColorFull"},
      {"hot and focused", true, false, true, true, 5, u"acl_EditBackFocused", u"acl_ControlBasicColorFull"},
      {"hot", true, false, false, true, 4, u"acl_EditBackEnabled", u"acl_EditFrameUnfocused"},
      {"disabled", false, false, false, false, 0, u"acl_EditBackDisabled", u"acl_EditFrameDisabled"},
  };
  auto* other = new qcl::TQCLComboBox(FForm);
  other->SetParent(FForm);
  other->SetTop(50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(qcl::csDropDownList, false);
    {
      qcl::TQCLCustComboBoxStyleHook hook(box);
      ShowFocused(c.focused ? static_cast<vcl::TWinControl*>(box) : other);
      box->SetEnabled(c.enabled);
      if (c.hot) box->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(110, 10));
      EXPECT_EQ(hook.ButtonStateIndex(), c.glyph);
      EXPECT_EQ(hook.MouseOnButton(), c.hot) << "the point lies on the drop-down button";
      String back, frame;
      hook.FrameColors(back, frame);
      EXPECT_EQ(back, c.back);
      EXPECT_EQ(frame, c.frame);
      const vcl::TRect button = hook.DropButtonRect();
      EXPECT_EQ(button, (vcl::TRect{box->ClientWidth() - 17, 2, box->ClientWidth() - 2, box->ClientHeight() - 2}));
    }
    box->Free();
  }
  // A read-only box is enabled as far as the hook is concerned only through its own state.
  auto* box = YesNo(qcl::csDropDownList, false);
  qcl::TQCLCustComboBoxStyleHook hook(box);
  box->SetReadOnly(true);
  String back, frame;
  hook.FrameColors(back, frame);
  EXPECT_EQ(back, u"acl_EditBackDisabled");
  EXPECT_EQ(frame, u"acl_EditFrameDisabled");
}

TEST_F(ComboBoxTest, AListOnlyBoxSearchesByTheLettersTypedInQuickSuccession) {
  struct Step {
    const char16_t* typed;
    vcl::Cardinal pauseBefore;  // milliseconds
    const char16_t* selected;
  };
  struct Case {
    const char* what;
    bool autoComplete;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"letters typed quickly search together", true, {{u"pa", 0, u"Pardubice"}}},
      {"a pause starts a new search", true, {{u"pa", 0, u"Pardubice"}, {u"b", 600, u"Brno"}}},
      {"the same letter again steps to the next item", true, {{u"p", 0, u"Praha"}, {u"p", 0, u"Plzeň"}}},
      {"a slow same letter steps on too", true, {{u"p", 0, u"Praha"}, {u"p", 600, u"Plzeň"}, {u"p", 600, u"Pardubice"}}},
      {"Backspace takes a letter back", true, {{u"pl", 0, u"Plzeň"}, {u"\ba", 0, u"Pardubice"}}},
      {"letters matching no item fall back to the last letter", true, {{u"pz", 0, u"Zlín"}}},
      {"without AutoComplete a letter no item begins with changes nothing", false, {{u"pa", 0, u"Praha"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(qcl::csDropDownList);
    box->SetAutoComplete(c.autoComplete);
    for (const char16_t* city : {u"Praha", u"Plzeň", u"Pardubice", u"Brno", u"Zlín"}) box->AddItem(city);
    ShowFocused(box);
    for (const Step& step : c.steps) {
      if (step.pauseBefore > 0) FWs.Wait(step.pauseBefore);
      FWs.TypeText(step.typed);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(U8(box->SelectedText()), U8(step.selected)) << U8(step.typed);
    }
    EXPECT_FALSE(box->DroppedDown());
    box->Free();
  }
}

TEST_F(ComboBoxTest, TypingDropsTheListDownAndAnExactItemClosesItWithAutoDropDownAndAutoCloseUp) {
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    bool autoDropDown, autoCloseUp;
    const char16_t* typed;
    bool droppedAfter;
    const char16_t* selected;
  };
  const Case cases[] = {
      {"a list drops down while typing", qcl::csDropDownList, true, false, u"br", true, u"Brno"},
      {"and closes on the whole item", qcl::csDropDownList, true, true, u"brno", false, u"Brno"},
      {"a part of an item leaves it open", qcl::csDropDownList, true, true, u"br", true, u"Brno"},
      {"without AutoDropDown nothing drops", qcl::csDropDownList, false, true, u"br", false, u"Brno"},
      {"an edit part drops down too", qcl::csDropDown, true, false, u"pl", true, u"Plzeň"},
      {"and closes on the whole item", qcl::csDropDown, true, true, u"plzeň", false, u"Plzeň"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(c.style);
    box->SetAutoDropDown(c.autoDropDown);
    box->SetAutoCloseUp(c.autoCloseUp);
    for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) box->AddItem(city);
    TNotifyCounter clicks;
    box->OnClick = clicks.Event();
    ShowFocused(box);
    FWs.TypeText(c.typed);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->DroppedDown(), c.droppedAfter);
    if (box->DroppedDown()) {
      EXPECT_EQ(U8(box->Item(box->List()->ItemIndex())), U8(c.selected)) << "the open list shows the match";
      FWs.PressKey(vcl::VK_RETURN);
      vcl::Application()->ProcessMessages();
    }
    EXPECT_EQ(U8(box->SelectedText()), U8(c.selected));
    EXPECT_GE(clicks.Count, 1);
    box->Free();
  }
}

}  // namespace
