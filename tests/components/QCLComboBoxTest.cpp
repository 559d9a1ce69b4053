// The component library's combo box on the headless window system: the value mapping between its
// items, values and a bound field, data protection, the read-only look, the dropped list's width,
// sorting, and the style hook's state and colour rules.
#include "components/QCLComboBox.h"

#include <climits>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "CheckingDataSet.h"
#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/ImageListACe.h"
#include "components/QCLEdit.h"
#include "components/QCLStyleHooks.h"
#include "components/QvComboBox.h"
#include "datasets/DBFields.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "ui/Clipbrd.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

// The fixture the tests below share: an open dataset with the records N, Y and X, a data source on
// it and an empty form that owns the boxes. A box a test leaves behind goes with the form. A test
// whose handler frees the form sets FForm to null on the way and has to put a new form there
// before it ends, because TearDown frees the form through that pointer.
class ComboBoxTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  TProtectedDataDouble FData;  // hides "Flag" while Hidden names it
  // Declared after FData, so it is destroyed before the dataset it points to.
  vcl::TDataSource FSource;

  // The field is defined before Open and the records come after it. Their order is part of many
  // tests: MoveBy(1) from the first record is Y, MoveBy(2) is X, a value that neither the items
  // nor the values of YesNo contain.
  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Flag", vcl::ftString, 5);
    FData.Open();
    for (const char16_t* v : {u"N", u"Y", u"X"}) FData.AppendRecord({vcl::Variant(v)});
    // Back to N after the appends: the bound tests expect to start from that record, which a
    // list-only YesNo box shows as Ne.
    FData.First();
    FSource.SetDataSet(&FData);
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
  }
  // The form goes first, and with it the boxes bound to the dataset, so no box is left to react
  // when the dataset closes. The messages are processed in between, so that the released Alt key
  // and whatever the form left in the queue do not reach the next test.
  void TearDown() override {
    FForm->Free();
    // A key pressed with Alt leaves Alt held on the headless system: let it go, so that the next
    // test's characters are text and not accelerators.
    FWs.KeyUp(vcl::VK_MENU);
    vcl::Application()->ProcessMessages();
    FData.Close();
    QclFixture::TearDown();
  }
  /// A box with Ano / Ne standing for Y / N, bound to Flag.
  qcl::TQCLComboBox* YesNo(qcl::TComboBoxStyle AStyle, bool ABound = true) {
    // Ano is item 0 with the value Y and Ne is item 1 with the value N. The tests use these
    // places: record N means index 1 in a list-only box, and the up arrow from there writes Y.
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 120, 21);
    box->SetStyle(AStyle);
    box->AddItem(u"Ano", u"Y");
    box->AddItem(u"Ne", u"N");
    // Without a data source the box starts with no item selected, so tests that pass false for
    // ABound choose one with SetItemIndex where they need it.
    if (ABound) {
      box->SetDataSource(&FSource);
      box->SetDataField(u"Flag");
    }
    return box;
  }
  /// A box of AStyle at 8, 8 (150 x 21) with the items "Položka 1" to "Položka AItems", its
  /// dropped list ARows rows high.
  qcl::TQCLComboBox* Numbered(Integer AItems, qcl::TComboBoxStyle AStyle = qcl::csDropDownList, Integer ARows = 6) {
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(AStyle);
    // The numbers start at 1 and the indexes at 0: "Položka 1" is item 0. The text is put together
    // as UTF-8 and converted, because std::to_string gives narrow characters.
    for (Integer i = 1; i <= AItems; ++i) box->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
    box->SetDropDownCount(ARows);
    return box;
  }
  /// A csDropDown box at 8, 8 (150 x 21) with the items AItems, bound to Flag.
  qcl::TQCLComboBox* BoundFlag(std::initializer_list<const char16_t*> AItems) {
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    for (const char16_t* t : AItems) box->AddItem(t);
    // Bound after the items are in. Adding an item to a bound box does not show the field again,
    // so a box bound first would stay without its selection until the next record or a SetItems.
    // These items have no values, so the field's text is looked for among the items themselves.
    box->SetDataSource(&FSource);
    box->SetDataField(u"Flag");
    return box;
  }
  /// A second box on the form, ATop down, for the focus to leave to.
  qcl::TQCLComboBox* Other(Integer ATop) {
    // The box keeps its default style and therefore has an edit part of its own. When it gets the
    // focus, it is that edit part that reports Focused, as the test of the silent abort checks.
    auto* other = new qcl::TQCLComboBox(FForm);
    other->SetParent(FForm);
    other->SetTop(ATop);
    return other;
  }
  /// A csDropDown box at 8, 8 (150 x 21) with the items Praha and Plzeň.
  qcl::TQCLComboBox* PrahaPlzen() {
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->AddItem(u"Praha");
    box->AddItem(u"Plzeň");
    return box;
  }
  /// Numbered(AItems) with its first item, shown focused, its list dropped down.
  qcl::TQCLComboBox* DroppedNumbered(Integer AItems) {
    // The item is chosen before the box is shown, so the list opens with its top at item 0. The
    // messages are processed after DropDown, so that the list is laid out and painted before the
    // caller asks for the parts of its scroll bar or reads recorded drawing.
    auto* box = Numbered(AItems);
    box->SetItemIndex(0);
    ShowFocused(box);
    box->DropDown();
    vcl::Application()->ProcessMessages();
    return box;
  }
  /// The centre of APart of AList's bar (window coordinates, as GetScrollBarParts gives them), ADy
  /// lower, in AList's client coordinates.
  static vcl::TPoint PartCentre(vcl::TCustomListBox* AList, const vcl::TRect& APart, Integer ADy = 0) {
    // The bar lies outside the client area, so the result can be beyond the client width, or
    // negative for a bar on the left. With a client area that starts at (2, 2) in the window, the
    // part {130, 2, 147, 19} has its centre at (138, 10) and gives (136, 8).
    const vcl::TRect ciw = vcl::GetClientInWindow(AList->Handle());
    return {(APart.Left + APart.Right) / 2 - ciw.Left, (APart.Top + APart.Bottom) / 2 + ADy - ciw.Top};
  }
  // The form is shown first, since a control on a hidden form cannot take the focus. For a box
  // with an edit part the focus ends up in the edit part, so tests ask EditPart()->Focused() and
  // not the box.
  void ShowFocused(vcl::TWinControl* AControl) {
    FForm->Show();
    AControl->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  /// Escape as the window system delivers it: the key and the character it types.
  void PressEscape() {
    FWs.KeyDown(vcl::VK_ESCAPE);
    FWs.TypeText(u"\x1b");
    FWs.KeyUp(vcl::VK_ESCAPE);
    vcl::Application()->ProcessMessages();
  }
};

// The two styles read the field differently once the box has values. A list-only box looks N up
// among the values, finds it at 1 and shows Ne. A csDropDown box shows the raw N, which is the
// text of no item, so its index stays -1 and GetComboValue, which answers with the selected item's
// value, is empty.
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
    // Going to the first record before MoveBy makes the record number absolute: 2 is X whatever
    // record the case before ended on.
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
  // Both kinds of box are run because GetComboValue takes its answer from the values when there
  // are some and from the items when there are none; an index left over from before the clearing
  // could reach into either emptied list.
  for (bool values : {true, false}) {
    SCOPED_TRACE(values ? "items with values" : "items only");
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetStyle(qcl::csDropDownList);
    for (const char16_t* item : {u"a", u"b"}) values ? box->AddItem(item, item) : box->AddItem(item);
    // The last item is chosen, so that an index kept too long would point past the end of the
    // emptied list.
    box->SetItemIndex(1);
    box->ClearItems();  // the list reports its change while the old selection still stands
    EXPECT_EQ(box->ItemIndex(), -1);
    EXPECT_EQ(box->GetComboValue(), u"");
    box->Free();
  }
}

// The choice goes into the field at once but is not posted: the dataset stays in dsEdit with Y in
// the record, and Cancel brings back N, which the box then shows as Ne.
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
  // At least one call is asked for here, since the box is bound; the exact count for one choice is
  // checked on an unbound box in the next test.
  EXPECT_GE(valueChanges.Count, 1);
  FData.Cancel();
  EXPECT_EQ(box->SelectedText(), u"Ne") << "a cancelled record shows its old value again";
}

TEST_F(ComboBoxTest, EachSelectionByTheUserTellsOnValueChangedOnce) {
  struct Case {
    const char* what;
    std::function<void()> select;
    const char16_t* selected;
  };
  // With two items and Ano selected, the down arrow, End and the letter n all lead to Ne, so one
  // expectation serves the three ways of choosing.
  const Case cases[] = {
      {"the down arrow", [&] { FWs.PressKey(vcl::VK_DOWN); }, u"Ne"},
      {"End", [&] { FWs.PressKey(vcl::VK_END); }, u"Ne"},
      {"a typed letter", [&] { FWs.TypeText(u"n"); }, u"Ne"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(qcl::csDropDownList, false);
    // Chosen before the counters are attached, so that this selection by code cannot be mistaken
    // for the user's.
    box->SetItemIndex(0);
    TNotifyCounter valueChanges, changes;
    box->OnValueChanged = valueChanges.Event();
    box->OnChange = changes.Event();
    ShowFocused(box);
    c.select();
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->SelectedText(), c.selected);
    // One choice has to raise each event exactly once; a choice that passes through both the
    // list's change and the box's own selection must not tell twice.
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(valueChanges.Count, 1);
    box->Free();
  }
}

// A handler that closes the form for good while the user chooses an item - by an arrow key or from
// the dropped list - leaves the freed box untouched afterwards.
TEST_F(ComboBoxTest, AHandlerThatFreesTheFormWhileAnItemIsChosenLeavesTheBoxAlone) {
  enum TEvent { kChange, kSelect, kClick, kValueChanged, kCloseUp };
  struct Case {
    const char* what;
    TEvent event;
    bool dropped;
    const char16_t* typed;  // typed instead of the down arrow
    qcl::TComboBoxStyle style = qcl::csDropDownList;
    bool bound = false;
  };
  // The cases follow the ways a choice can run: a key in the closed box, Enter in the open list,
  // and typing in the edit part, with and without a completion and with and without a field. On
  // each way the box calls a handler in the middle of its work and may go on only if it still
  // exists.
  const Case cases[] = {
      {"OnChange, by the down arrow", kChange, false, nullptr},
      {"OnSelect, by the down arrow", kSelect, false, nullptr},
      {"OnClick, by the down arrow", kClick, false, nullptr},
      {"OnValueChanged, by the down arrow", kValueChanged, false, nullptr},
      {"OnChange, by a typed letter", kChange, false, u"n"},
      {"OnChange, by Enter in the dropped list", kChange, true, nullptr},
      {"OnCloseUp, by Enter in the dropped list", kCloseUp, true, nullptr},
      {"edit part: OnChange, by a letter no item begins with", kChange, false, u"q", qcl::csDropDown},
      {"edit part: OnChange, by a letter completing an item", kChange, false, u"n", qcl::csDropDown},
      {"edit part: OnClick, by a letter completing an item", kClick, false, u"n", qcl::csDropDown},
      {"edit part: OnChange, by Backspace", kChange, false, u"\b", qcl::csDropDown},
      {"edit part, bound: OnChange, by Backspace", kChange, false, u"\b", qcl::csDropDown, true},
      {"edit part, bound: OnValueChanged, by Backspace", kValueChanged, false, u"\b", qcl::csDropDown, true},
      {"edit part, bound: OnChange, by a letter", kChange, false, u"q", qcl::csDropDown, true},
  };
  struct TCloser : vcl::TObject {
    vcl::TForm** Form;
    explicit TCloser(vcl::TForm** AForm) : Form(AForm) {}
    // The fixture's pointer is emptied before the form is freed, so a null FForm afterwards proves
    // that the handler ran, and nobody can reach the freed form through it.
    void Close(vcl::TObject*) { std::exchange(*Form, nullptr)->Free(); }
  } closer(&FForm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The case before has freed the form in its handler, so each later case starts on a new one.
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FForm->SetBounds(0, 0, 400, 300);
    }
    auto* box = YesNo(c.style, c.bound);
    // An unbound box starts at Ano, so that the down arrow or the letter n has another item to go
    // to. A bound box takes its start from the field instead, which holds N.
    if (!c.bound) box->SetItemIndex(0);
    const vcl::TNotifyEvent close(&closer, &TCloser::Close);
    switch (c.event) {
      case kChange: box->OnChange = close; break;
      case kSelect: box->OnSelect = close; break;
      case kClick: box->OnClick = close; break;
      case kValueChanged: box->OnValueChanged = close; break;
      case kCloseUp: box->OnCloseUp = close; break;
    }
    ShowFocused(box);
    // The list is opened before the arrow key, which then moves only the mark in the list; Enter
    // further down takes the marked item and closes the list, and that is what raises OnChange or
    // OnCloseUp.
    if (c.dropped) {
      FWs.PressKey(vcl::VK_F4);
      vcl::Application()->ProcessMessages();
      ASSERT_TRUE(box->DroppedDown());
    }
    // Backspace is delivered as the key with its character in between, because the edit part
    // deletes on the character and not on the key alone.
    if (c.typed && c.typed[0] == u'\b') {
      FWs.KeyDown(vcl::VK_BACK);
      FWs.TypeText(c.typed);
      FWs.KeyUp(vcl::VK_BACK);
    } else if (c.typed) {
      FWs.TypeText(c.typed);
    } else {
      FWs.PressKey(vcl::VK_DOWN);
    }
    if (c.dropped) FWs.PressKey(vcl::VK_RETURN);
    // Whatever is still queued for the freed windows runs here, so a late step that touched the
    // box would show in this test and not in the next.
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FForm, nullptr) << "the handler ran";
    // A bound case may have put the dataset into dsEdit before the box went. Cancelling gives the
    // next case the unchanged record N.
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
  // TearDown frees the form through this pointer, so the last case's freed form is replaced too.
  if (!FForm) FForm = new vcl::TForm(nullptr);
}

// OnDropDown may close the form for good (a box that offers a dialog instead of its list): the key,
// the click or the typed letter that opened the list touches nothing of the freed box.
TEST_F(ComboBoxTest, AnOnDropDownThatFreesTheFormLeavesTheBoxAlone) {
  // Each way of opening the list calls OnDropDown before the list is on the screen. The handler
  // frees the form there, so after the event the opening, and the key, click or letter that caused
  // it, must end without using the box.
  const struct {
    const char* What;
    qcl::TComboBoxStyle Style;
    std::function<void(qcl::TQCLComboBox*)> Act;
  } cases[] = {
      {"F4", qcl::csDropDownList, [&](qcl::TQCLComboBox*) { FWs.PressKey(vcl::VK_F4); }},
      {"Alt+Down", qcl::csDropDownList, [&](qcl::TQCLComboBox*) { FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt); }},
      {"a click on the box", qcl::csDropDownList, [&](qcl::TQCLComboBox* ABox) { FWs.Click(ABox->Handle(), {40, 10}); }},
      {"a letter in the list", qcl::csDropDownList, [&](qcl::TQCLComboBox*) { FWs.TypeText(u"a"); }},
      {"a letter in the edit part", qcl::csDropDown, [&](qcl::TQCLComboBox*) { FWs.TypeText(u"a"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FForm->SetBounds(0, 0, 400, 300);
    }
    auto* box = YesNo(c.Style, false);
    // Needed by the two cases with a typed letter, which open the list only through AutoDropDown;
    // F4, Alt+Down and the click open it anyway.
    box->SetAutoDropDown(true);
    mvtest::TFormCloser closer(&FForm);
    box->OnDropDown = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
    ShowFocused(box);
    c.Act(box);
    vcl::Application()->ProcessMessages();
    // Alt is let go between the cases and not just in TearDown, because cases that type letters
    // follow the one with Alt+Down, and a held Alt would turn their letters into accelerators.
    FWs.KeyUp(vcl::VK_MENU);
    vcl::Application()->ProcessMessages();
    // Exactly one call: a second OnDropDown for the same action would mean that the box went on
    // after its form was gone.
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  if (!FForm) FForm = new vcl::TForm(nullptr);
}

// A click that moves the focus into the box may close the form for good: the other control's OnExit
// or the box's own OnEnter frees it, and the box drops nothing down.
TEST_F(ComboBoxTest, AClickWhoseFocusChangeFreesTheFormLeavesTheBoxAlone) {
  // The click first moves the focus, and the list would open only after that. The edit's OnExit
  // runs before the box gets the focus and the box's OnEnter while it gets it, so the two cases
  // free the form at both ends of the focus change.
  for (const bool onEnter : {false, true}) {
    SCOPED_TRACE(onEnter ? "the box's OnEnter" : "the edit's OnExit");
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FForm->SetBounds(0, 0, 400, 300);
    }
    auto* box = YesNo(qcl::csDropDownList, false);
    FForm->Show();
    // The edit has to hold the focus before the click, otherwise the click would cause no exit for
    // the first case to hook into.
    auto* edit = mvtest::FocusedEdit(FForm, vcl::Bounds(0, 200, 100, 20));
    mvtest::TFormCloser closer(&FForm);
    (onEnter ? box->OnEnter : edit->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click(box->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
  if (!FForm) FForm = new vcl::TForm(nullptr);
}

// With AutoEdit off the data link refuses to start an edit, and the box has to ask it before each
// way of changing the value. The keys try the closed box, the letter search and the open list in
// turn, and the record must stay N in dsBrowse throughout.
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
  box->Free();
  // A box with an edit part takes no typing, Backspace or pasting either.
  auto* typed = YesNo(qcl::csDropDown);
  ShowFocused(typed);
  FWs.TypeText(u"xA");
  FWs.PressKey(vcl::VK_BACK);
  vcl::Clipboard()->SetAsText(u"Ano");
  FWs.PressKey(u'V', vcl::ssCtrl);
  // The control characters are sent without their keys, since the edit part receives Backspace,
  // Ctrl+V and Ctrl+X as characters as well; stopping just the keys would leave this way open.
  FWs.TypeText(u"\b\x16\x18");  // Backspace, Ctrl+V and Ctrl+X as the characters they type
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(typed->Text(), u"N") << "a drop-down box shows the raw value";
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

// While the field is hidden the box swaps the chosen csDropDownList for csDropDown, because the
// stars are a text that stands for no item. The chosen style is remembered and returns once the
// field can be read again.
TEST_F(ComboBoxTest, AHiddenFieldShowsStarsInADropDownBoxUntilTheFieldIsAccessibleAgain) {
  FData.Hidden = u"Flag";
  auto* box = YesNo(qcl::csDropDownList);
  EXPECT_EQ(box->Style(), qcl::csDropDown) << "a list-only box has no place for the stars";
  EXPECT_EQ(box->Text(), u"*****");
  EXPECT_EQ(box->ItemIndex(), -1);
  // Assigning ReadOnly is what makes the box look at the field's protection: until then ReadOnly()
  // still answers false, as a later test on the stars asserts. Assigning false here therefore ends
  // with true.
  box->SetReadOnly(false);
  EXPECT_TRUE(box->ReadOnly()) << "whatever is assigned, a hidden field keeps the box read-only";
  EXPECT_FALSE(box->Enabled());
  EXPECT_FALSE(box->TabStop());
  EXPECT_EQ(box->Color(), vcl::cl3DLight);
  FData.Hidden.clear();
  // Clearing Hidden tells the box nothing by itself; the move to the next record makes it read the
  // field again. That record holds Y, so the restored list-only box shows Ano.
  FData.Next();
  EXPECT_EQ(box->Style(), qcl::csDropDownList) << "the chosen style comes back";
  EXPECT_EQ(box->SelectedText(), u"Ano");
  // The style and the text came back with the record, while the read-only state, the enabled state
  // and the colour are checked only after this call, which works them out anew from the field's
  // access.
  box->CorrectDataProtectionAccessible();
  EXPECT_FALSE(box->ReadOnly());
  EXPECT_TRUE(box->Enabled());
  EXPECT_EQ(box->Color(), vcl::clWindow);
}

// While the list is open the user is choosing, so a change of record must not move the selection
// under the mark. The box leaves the new record aside until the list closes and then reads the
// field.
TEST_F(ComboBoxTest, AScrollDoesNotChangeTheValueUnderAnOpenList) {
  auto* box = YesNo(qcl::csDropDownList);
  ShowFocused(box);
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  // Ends an edit, should opening the list have begun one, so that the move to the next record has
  // nothing to post.
  FData.Cancel();
  FData.Next();  // Y
  EXPECT_EQ(box->SelectedText(), u"Ne");
  // Closing with false takes no item from the list, so what the box shows afterwards comes from
  // the field: Y, and with it Ano.
  box->CloseUp(false);
  EXPECT_EQ(box->SelectedText(), u"Ano") << "closed, the box shows the field again";
}

TEST_F(ComboBoxTest, TheDroppedListIsAsWideAsItsWidestItemOrTheGivenWidth) {
  auto* box = YesNo(qcl::csDropDownList, false);
  FForm->Show();
  // The width is measured with the box's own font; with the canvas's default font the expected
  // numbers below would not match the list's.
  box->Canvas()->Font()->Assign(*box->Font());
  const String wide = u"Přesunout do vybrané složky a pak ještě kousek dál";
  box->AddItem(wide, u"W");
  const Integer text = box->Canvas()->TextWidth(wide);
  // The system look's thumb is 17 pixels high, as its scroll bar is wide.
  ASSERT_EQ(vcl::GetSystemMetrics(vcl::SM_CYVTHUMB), 17);
  // Makes sure that the automatic width differs from the box's 120 pixels. If the wide text fitted
  // into the box, the first two cases could not tell automatic sizing from the lower limit.
  ASSERT_GT(text + 17, box->Width());
  struct Case {
    const char* what;
    Integer droppedWidth, rows, width;
  };
  // A width of -1 means automatic. The box has three items here, so 8 rows show them all and need
  // no bar, while 2 rows need one, which adds its 17 pixels. A given width counts only above the
  // box's own: 50 gives 120, 300 gives 300.
  const Case cases[] = {
      {"automatic: the widest item and the thumb", -1, 8, text + 17},
      {"automatic with more items than rows: and a scroll bar", -1, 2, text + 17 + 17},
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

// Items and values are two lists that belong together by index, so a sort has to move both in the
// same way. In the first box each value equals its item's text, which makes a value at a wrong
// place easy to see.
TEST_F(ComboBoxTest, SortingReordersTheItemsWithTheirValues) {
  auto* box = new qcl::TQCLComboBox(FForm);
  for (const char16_t* t : {u"Plzeň", u"Brno", u"Praha"}) box->AddItem(t, t);
  box->SortItems();
  EXPECT_EQ(box->Items()->Strings(0), u"Brno");
  EXPECT_EQ(box->Items()->Strings(1), u"Plzeň");
  EXPECT_EQ(box->Items()->Strings(2), u"Praha");
  EXPECT_EQ(box->Values()->Strings(0), u"Brno");
  EXPECT_EQ(box->Values()->Strings(2), u"Praha");
  // An unbound box keeps the item it had, at its new place.
  for (const qcl::TComboBoxStyle style : {qcl::csDropDownList, qcl::csDropDown}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* unbound = YesNo(style, false);
    // Ano and Ne are already in order, so this first sort must leave Ne at 1.
    unbound->SetItemIndex(1);  // Ne
    unbound->SortItems();
    EXPECT_EQ(unbound->Items()->Strings(1), u"Ne");
    // Appended at the end the items are Ano, Ne, Ale; sorted they are Ale, Ano, Ne. The selected
    // Ne therefore moves from 1 to 2, and the box has to follow the item and not keep the index.
    unbound->AddItem(u"Ale");
    unbound->SetItemIndex(1);  // Ne
    unbound->SortItems();
    EXPECT_EQ(unbound->ItemIndex(), 2);
    EXPECT_EQ(unbound->SelectedText(), u"Ne");
    EXPECT_EQ(unbound->Text(), u"Ne");
    unbound->Free();
  }
}

// A bound box whose items are sorted after they were given their values (by SortItems, or by Sorted
// switched on) shows the item of the field's value, and the item the user then chooses writes its own
// value, not the value of the item that stood at its place before the sort.
TEST_F(ComboBoxTest, ASortedBoundBoxShowsAndWritesTheValueOfEachItem) {
  for (const bool bySorted : {false, true}) {
    SCOPED_TRACE(bySorted ? "Sorted switched on" : "SortItems");
    auto* box = YesNo(qcl::csDropDownList);
    box->AddItem(u"Chybí", u"X");  // Ano Y, Ne N, Chybí X: sorted Ano, Chybí, Ne
    ShowFocused(box);
    // Both ways of sorting run on the same box state: SortItems sorts once, switching Sorted on
    // sorts the present items and also keeps later ones in order.
    if (bySorted) box->SetSorted(true);
    else box->SortItems();
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
    EXPECT_EQ(box->SelectedText(), u"Ne") << "the field's value shows its own item";
    // Up from index 2 leads to index 1, which now holds Chybí with X. Before the sort index 1 held
    // Ne with N, so values left in their old order would write N here.
    FWs.PressKey(vcl::VK_UP);  // Ne -> Chybí
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->SelectedText(), u"Chybí");
    EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"X") << "the item chosen wrote its own value";
    // Takes X back out of the record, so that the second round starts from N again.
    FData.Cancel();
    box->Free();
  }
}

TEST_F(ComboBoxTest, ASortedBoxPutsEachAddedItemAndItsValueInPlace) {
  // Joins the items with a bar after each, so that one comparison checks the order and the count
  // together.
  const auto items = [](const qcl::TQCLComboBox* ABox) {
    std::string all;
    for (Integer i = 0; i < ABox->ItemCount(); ++i) all += U8(ABox->Item(i)) + "|";
    return all;
  };
  // Switching on sorts the items as SortItems does; the box keeps its item.
  auto* plain = new qcl::TQCLComboBox(FForm);
  plain->SetParent(FForm);
  plain->SetStyle(qcl::csDropDownList);
  plain->AddItem(u"Plzeň");
  plain->AddItem(u"brno");
  plain->SetItemIndex(0);
  // Plzeň was item 0 and moves behind brno; the selection has to move with it to index 1. A
  // comparison that minded the case would put the capital P first and change nothing.
  plain->SetSorted(true);
  EXPECT_EQ(items(plain), "brno|Plzeň|") << "case ignored";
  EXPECT_EQ(U8(plain->SelectedText()), "Plzeň");
  // Items added to a sorted box take their places, their values with them.
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetStyle(qcl::csDropDownList);
  // Switched on while the box is empty, so each AddItem below has to find its place by itself and
  // no sort of existing items is involved.
  box->SetSorted(true);
  box->AddItem(u"Plzeň", u"P");
  box->AddItem(u"brno", u"B");
  box->AddItem(u"Praha", u"A");
  box->AddItem(u"Brno", u"C");
  box->AddItem(u"Aš", u"S");
  // Brno with C was added after brno with B and yet stands before it: the two are equal when the
  // case is ignored, both are kept, and the different values show which is which.
  const std::vector<std::pair<std::string, std::string>> expected{
      {"Aš", "S"}, {"Brno", "C"}, {"brno", "B"}, {"Plzeň", "P"}, {"Praha", "A"}};
  ASSERT_EQ(box->ItemCount(), 5) << "an item equal to another is kept";
  for (Integer i = 0; i < box->ItemCount(); ++i) {
    EXPECT_EQ(U8(box->Item(i)), expected[static_cast<size_t>(i)].first);
    EXPECT_EQ(U8(box->Value(i)), expected[static_cast<size_t>(i)].second) << "each value stays with its item";
  }
  // SetItems keeps the box's own sorting, whatever the list it copies.
  vcl::TStringList unsorted;
  for (const char16_t* t : {u"Zlín", u"Cheb"}) unsorted.Add(t);
  // The list that is copied is in no order and is not sorted itself. Its contents are taken over
  // but not its sorting, so Zlín and Cheb arrive as Cheb and Zlín.
  box->SetItems(unsorted);
  EXPECT_TRUE(box->Sorted());
  EXPECT_EQ(items(box), "Cheb|Zlín|");
  box->SetSorted(false);
  // With sorting off the item goes to the end, index 2 behind the two from SetItems, although the
  // alphabet would put it first.
  box->AddItem(u"Aš");
  EXPECT_EQ(U8(box->Item(2)), "Aš") << "unsorted again: appended";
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
  // The box changes its parent and then has its window made again. The selected index lives in the
  // window while there is one, so it has to be saved from the old window and given to the new one
  // both times.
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
  // Typing "pl" runs in two steps. The letter p completes to Praha with the rest selected; l
  // replaces that selection, "pl" now begins only Plzeň, and "zeň" is added and selected, which
  // makes the 3. For "pra" the last step leaves "ha" selected, which makes the 2.
  // CorrectCaseByList decides whether the typed letters or the item's own stand in front.
  const Case cases[] = {
      {"the typed letters stay as typed", false, true, u"pl", u"plzeň", 3, 1},
      {"CorrectCaseByList takes the item's capitals", true, true, u"pl", u"Plzeň", 3, 1},
      {"typing over the completion goes on", true, true, u"pra", u"Praha", 2, 0},
      {"a text no item begins with stays as typed", false, true, u"Ostrava", u"Ostrava", 0, -1},
      {"without AutoComplete nothing is completed", false, false, u"pl", u"pl", 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = PrahaPlzen();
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
    // A completion changes the text once more within the same key, but counts as part of it: "pl"
    // gives 2 calls and "Ostrava" 7.
    EXPECT_EQ(changes.Count, static_cast<int>(std::u16string(c.typed).size())) << "every typed key changed the value";
    // The counter lives only as long as this round of the loop; it is detached before the box
    // goes, so that nothing done while freeing can reach it.
    box->OnChange = {};
    box->Free();
  }
}

TEST_F(ComboBoxTest, TheEditPartHandsTheArrowsToTheBoxAndWritesATypedValueWhenLeft) {
  // The items have no values, so the field's raw text is also an item's text and a csDropDown box
  // can select by it, unlike the box from YesNo.
  auto* box = BoundFlag({u"N", u"Y"});
  auto* other = Other(60);
  ShowFocused(box);
  EXPECT_EQ(box->EditPart()->Text(), u"N");
  // The edit part has the focus and gets the key, but moving through the items is the box's work,
  // so the edit part passes the arrow on.
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->EditPart()->Text(), u"Y");
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Y") << "a selection writes at once";
  // With the whole text selected, Q replaces the Y instead of standing beside it. No item is
  // called Q, so the selection is dropped while the text stays.
  box->EditPart()->SelectAll();
  FWs.TypeText(u"Q");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->Text(), u"Q");
  EXPECT_EQ(box->ItemIndex(), -1);
  other->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Q") << "a typed value is written when the box is left";
}

TEST_F(ComboBoxTest, AClipboardMessageToTheBoxsOwnWindowRunsOnlyTheGuardedSteps) {
  vcl::Clipboard()->SetAsText(u"Ano");
  auto* box = YesNo(qcl::csDropDown);
  ShowFocused(box);
  // Sent to the box's own window and not to its edit part. The box runs its steps before and after
  // a paste, the first of which asks the link to edit, but the pasting itself belongs to the edit
  // part, so the text stays N.
  box->Perform(vcl::WM_PASTE, 0, 0);
  EXPECT_EQ(FData.State(), vcl::dsEdit) << "the link was asked to edit";
  EXPECT_EQ(box->Text(), u"N") << "no text operation";
  FData.Cancel();
  box->Free();
  // A box without edit part stops at the first step.
  auto* list = YesNo(qcl::csDropDownList);
  // Here the first step already refuses because there is no edit part, so the link is not asked
  // and the dataset stays in dsBrowse.
  ShowFocused(list);
  list->Perform(vcl::WM_CLEAR, 0, 0);
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  EXPECT_EQ(list->SelectedText(), u"Ne");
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
  // Made read-only after the box was shown, so the edit part that already exists has to take over
  // the new state.
  box->SetReadOnly(true);
  // Everything is selected so that a cut which got through would empty the text and a paste or the
  // letter would replace it. The messages go straight to the edit part, which has to refuse them
  // itself.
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
  // The glyph number is made of the state: 2 for normal, 1 more with the focus and 2 more under
  // the mouse, so hot and focused is 5; a disabled box has 0. The two colours follow the focus and
  // the enabled state, but not the mouse: the hot cases have the colours of the cases without it.
  const Case cases[] = {
      {"normal", true, false, false, false, 2, u"acl_EditBackEnabled", u"acl_EditFrameUnfocused"},
      {"focused", true, false, true, false, 3, u"acl_EditBackFocused", u"acl_ControlBasicColorFull"},
      {"hot and focused", true, false, true, true, 5, u"acl_EditBackFocused", u"acl_ControlBasicColorFull"},
      {"hot", true, false, false, true, 4, u"acl_EditBackEnabled", u"acl_EditFrameUnfocused"},
      {"disabled", false, false, false, false, 0, u"acl_EditBackDisabled", u"acl_EditFrameDisabled"},
  };
  auto* other = Other(50);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(qcl::csDropDownList, false);
    {
      // The hook is attached by hand, with no style in force, so its rules can be asked without
      // any painting. The block ends its life before the box it refers to is freed.
      qcl::TQCLCustComboBoxStyleHook hook(box);
      ShowFocused(c.focused ? static_cast<vcl::TWinControl*>(box) : other);
      box->SetEnabled(c.enabled);
      // The button runs from 17 to 2 pixels before the right edge, which is 103 to 118 in a box
      // 120 wide, so the point (110, 10) lies on it.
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
  // The box stays enabled, and still the hook gives it the disabled colours: for the frame and the
  // background, read-only counts like disabled.
  box->SetReadOnly(true);
  String back, frame;
  hook.FrameColors(back, frame);
  EXPECT_EQ(back, u"acl_EditBackDisabled");
  EXPECT_EQ(frame, u"acl_EditFrameDisabled");
  // A box with an edit part is focused while its edit part is.
  for (const qcl::TComboBoxStyle style : {qcl::csDropDown, qcl::csSimple}) {
    auto* typed = YesNo(style, false);
    qcl::TQCLCustComboBoxStyleHook typedHook(typed);
    ShowFocused(typed);
    // With an edit part the box's own window does not hold the focus. The hook has to count the
    // focus of the edit part as the box's, or a box that is being typed in would look unfocused.
    ASSERT_TRUE(typed->EditPart()->Focused());
    EXPECT_EQ(typedHook.ButtonStateIndex(), 3);
    typedHook.FrameColors(back, frame);
    EXPECT_EQ(back, u"acl_EditBackFocused");
    EXPECT_EQ(frame, u"acl_ControlBasicColorFull");
  }
}

TEST_F(ComboBoxTest, UnderTheStyleTheButtonShowsTheComponentImageOfItsState) {
  // Registers the image list extension that holds the component images. Without it the hook would
  // have no glyphs, and the assertion on HasButtonGlyph below would stop the test.
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
  TScopedPlatformStyle style;
  struct Case {
    const char* what;
    bool enabled, focused;
    Integer mouseX;  // -1: the mouse stays away; else it moves to (mouseX, 10) of the box
    Integer glyph;
  };
  // Both hot cases expect glyph 4: under the style the mouse makes the button hot from anywhere in
  // the box, so x = 30 over the text counts like x = 110 over the button.
  const Case cases[] = {
      {"normal", true, false, -1, 2},
      {"focused", true, true, -1, 3},
      {"hot: the mouse on the button", true, false, 110, 4},
      {"hot: the mouse on the text", true, false, 30, 4},
      {"hot and focused", true, true, 110, 5},
      {"disabled", false, false, -1, 0},
  };
  auto* other = Other(60);
  // Filled in the order of the cases, so that shown[i] belongs to cases[i] in the comparison at
  // the end.
  std::vector<std::vector<vcl::TColorRef>> shown;  // the button's pixels, per case
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(qcl::csDropDownList, false);
    box->SetItemIndex(0);
    ShowFocused(c.focused ? static_cast<vcl::TWinControl*>(box) : other);
    box->SetEnabled(c.enabled);
    vcl::Application()->ProcessMessages();
    if (c.mouseX >= 0) {
      box->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(c.mouseX, 10));
      vcl::Application()->ProcessMessages();  // the box repaints itself, nobody else asks it to
    }
    auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
    ASSERT_NE(hook, nullptr);
    ASSERT_NE(hook->ButtonImages(), nullptr);
    ASSERT_TRUE(hook->HasButtonGlyph()) << "the component images hold the button's glyphs";
    EXPECT_EQ(hook->ButtonStateIndex(), c.glyph);
    // Glyph n stands at the top-left corner of the button: each of its pixels on the screen.
    vcl::TBitmap glyph;
    // The last argument is the colour put where the glyph is transparent. The loop leaves those
    // pixels out, since the button's background shows there on the screen and depends on the
    // state.
    qcl::LoadFromImageList(glyph, hook->ButtonImages(), c.glyph, vcl::TColor(0xFF00FF));
    const vcl::TRect b = hook->DropButtonRect();
    Integer ink = 0, wrong = 0;
    std::vector<vcl::TColorRef> pixels;
    // The glyph and the button need not be of one size, so only the part they have in common is
    // compared.
    for (Integer y = 0; y < std::min(b.Height(), glyph.Height()); ++y)
      for (Integer x = 0; x < std::min(b.Width(), glyph.Width()); ++x) {
        const vcl::TColorRef onScreen = FWs.PixelAt(box->Handle(), {b.Left + x, b.Top + y});
        pixels.push_back(onScreen);
        const auto want = static_cast<vcl::TColorRef>(glyph.Canvas()->Pixel(x, y));
        if (want == 0xFF00FF) continue;
        ++ink;
        if (onScreen != want) ++wrong;
      }
    // Guards the next check: a glyph that was wholly transparent would have no wrong pixels
    // either.
    EXPECT_GT(ink, 10) << "the glyph draws something";
    EXPECT_EQ(wrong, 0) << "pixels of the button that differ from glyph " << c.glyph;
    shown.push_back(std::move(pixels));
    box->Free();
  }
  // Each state looks different from the one before it in the table (both hot cases look alike).
  for (size_t i = 1; i < shown.size(); ++i)
    if (cases[i].glyph != cases[i - 1].glyph) {
      EXPECT_NE(shown[i], shown[i - 1]) << cases[i].what;
    }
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
  // Letters typed quickly add up. "pa" finds Praha with p and Pardubice with pa; in "pz" nothing
  // begins with pz, so z alone finds Zlín. A repeated p finds no "pp" and steps on from Praha to
  // Plzeň. Backspace turns "pl" into "p", and the a after it makes "pa". Without AutoComplete each
  // letter stands alone, and as no item begins with a, Praha stays.
  const Case cases[] = {
      {"letters typed quickly search together", true, {{u"pa", 0, u"Pardubice"}}},
      {"a pause starts a new search", true, {{u"pa", 0, u"Pardubice"}, {u"b", 600, u"Brno"}}},
      {"the same letter again steps to the next item", true, {{u"p", 0, u"Praha"}, {u"p", 0, u"Plzeň"}}},
      {"a slow letter searches from the first item again",
       true,
       {{u"p", 0, u"Praha"}, {u"p", 0, u"Plzeň"}, {u"p", 600, u"Praha"}, {u"b", 600, u"Brno"}}},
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
      // The pause of 600 ms is longer than the search remembers its letters, so the next letter
      // starts afresh. That is why p after a pause gives Praha again, although Plzeň is selected
      // and a quick p would step on.
      if (step.pauseBefore > 0) FWs.Wait(step.pauseBefore);
      FWs.TypeText(step.typed);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(U8(box->SelectedText()), U8(step.selected)) << U8(step.typed);
    }
    // AutoDropDown was not set, so searching by letters must leave the list closed.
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
    bool autoComplete = true;
  };
  // With AutoCloseUp the list closes once the typed letters are a whole item, whatever their case:
  // "brno" closes it on Brno, while "br" finds the same item and leaves the list open. Without
  // AutoComplete the list does not even open, and an edit part simply holds what was typed.
  const Case cases[] = {
      {"without AutoComplete a list-only box steps by the letter only", qcl::csDropDownList, true, false, u"b", false,
       u"Brno", false},
      {"without AutoComplete an edit part only types", qcl::csDropDown, true, false, u"pl", false, u"", false},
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
    box->SetAutoComplete(c.autoComplete);
    for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) box->AddItem(city);
    TNotifyCounter clicks;
    box->OnClick = clicks.Event();
    ShowFocused(box);
    FWs.TypeText(c.typed);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->DroppedDown(), c.droppedAfter);
    if (box->DroppedDown()) {
      // The open list has to mark the match already, before Enter takes it; afterwards the box's
      // own text is compared for open and closed cases alike.
      EXPECT_EQ(U8(box->Item(box->List()->ItemIndex())), U8(c.selected)) << "the open list shows the match";
      FWs.PressKey(vcl::VK_RETURN);
      vcl::Application()->ProcessMessages();
    }
    EXPECT_EQ(U8(box->SelectedText()), U8(c.selected));
    // An empty expectation means that no item was found, and then no click is asked for.
    if (*c.selected) {
      EXPECT_GE(clicks.Count, 1);
    }
    box->Free();
  }
}

// ---- csSimple: the list below the edit part ------------------------------------------------------

/// Ten cities in a csSimple box 150 x 120: the edit part's field is 21 high, the list shows five
/// whole items below it.
qcl::TQCLComboBox* SimpleCities(vcl::TForm* AForm) {
  auto* box = new qcl::TQCLComboBox(AForm);
  box->SetParent(AForm);
  box->SetBounds(8, 8, 150, 120);
  box->SetStyle(qcl::csSimple);
  // The tests rely on the places in this order: Brno is 2, Ostrava 3, Olomouc 4 and Opava, the
  // last, 9.
  for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno", u"Ostrava", u"Olomouc", u"Liberec", u"Zlín", u"Kladno",
                               u"Most", u"Opava"})
    box->AddItem(city);
  return box;
}

TEST_F(ComboBoxTest, ASimpleBoxMovesThroughItsAlwaysShownListByKeysAndNeverDropsDown) {
  struct Case {
    const char* what;
    Integer from;
    vcl::Word key;
    vcl::TShiftState shift;
    Integer expected;
  };
  // The list shows five whole items, so a page is four.
  const Case cases[] = {
      {"Down from no item takes the first", -1, vcl::VK_DOWN, 0, 0},
      {"Down takes the next", 0, vcl::VK_DOWN, 0, 1},
      {"Up takes the one before", 3, vcl::VK_UP, 0, 2},
      {"Up on the first stays", 0, vcl::VK_UP, 0, 0},
      {"Down on the last stays", 9, vcl::VK_DOWN, 0, 9},
      {"Page Down moves by the list's page", 1, vcl::VK_NEXT, 0, 5},
      {"Page Up moves back by the page", 9, vcl::VK_PRIOR, 0, 5},
      {"Page Down stops at the last", 8, vcl::VK_NEXT, 0, 9},
      {"F4 drops nothing down", 2, vcl::VK_F4, 0, 2},
      {"Alt+Down drops nothing down", 2, vcl::VK_DOWN, vcl::ssAlt, 2},
      {"Enter leaves the item", 2, vcl::VK_RETURN, 0, 2},
      {"Home stays with the edit part", 2, vcl::VK_HOME, 0, 2},
  };
  // A page is the five whole rows less one, so that one row stays in sight: Page Down from 1 gives
  // 5 and Page Up from 9 gives 5. From 8 it would give 12 and stops at 9. Keys that would open a
  // list do nothing, because here it is part of the box.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = SimpleCities(FForm);
    // Set before the click counter is attached, so that the count below holds only what the key
    // did.
    box->SetItemIndex(c.from);
    TNotifyCounter clicks;
    box->OnClick = clicks.Event();
    ShowFocused(box);
    ASSERT_NE(box->List(), nullptr);
    EXPECT_EQ(box->List()->VisibleItemCount(), 5);
    FWs.PressKey(c.key, c.shift);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->ItemIndex(), c.expected);
    EXPECT_EQ(box->List()->ItemIndex(), c.expected) << "the list shows the box's item";
    EXPECT_EQ(U8(box->EditPart()->Text()), c.expected < 0 ? "" : U8(box->Item(c.expected)));
    // A click is told when the item changed, once; a key that runs against the first or last item,
    // or leaves the selection alone, tells nothing.
    EXPECT_EQ(clicks.Count, c.expected != c.from ? 1 : 0);
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_TRUE(box->List()->Visible());
    EXPECT_TRUE(box->EditPart()->Focused()) << "the edit part keeps the focus";
    box->Free();
  }
}

TEST_F(ComboBoxTest, ASimpleBoxsListFillsTheBoxBelowTheEditPartAndTakesAPressedItem) {
  auto* box = SimpleCities(FForm);
  TNotifyCounter clicks, changes, doubles;
  box->OnClick = clicks.Event();
  box->OnChange = changes.Event();
  box->OnDblClick = doubles.Event();
  ShowFocused(box);
  vcl::TCustomListBox* list = box->List();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Parent(), box);
  // The field takes the top 21 pixels and the list the remaining 99 over the full width.
  EXPECT_EQ(list->BoundsRect(), (vcl::TRect{0, 21, 150, 120})) << "the rest of the box below the field";
  EXPECT_LE(box->EditPart()->BoundsRect().Bottom, 21) << "the edit part stays in its field";
  EXPECT_EQ(box->EditPart()->Width(), 142) << "no drop-down button beside it";

  const vcl::TRect third = list->ItemRect(2);
  // The point is taken from the item's own rectangle, halfway down the third row, so it does not
  // depend on the row height.
  FWs.Click(list->Handle(), {10, (third.Top + third.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->SelectedText()), "Brno");
  EXPECT_EQ(U8(box->EditPart()->Text()), "Brno");
  EXPECT_EQ(clicks.Count, 1);
  EXPECT_EQ(changes.Count, 1);
  EXPECT_TRUE(box->EditPart()->Focused()) << "a press in the list leaves the focus in the edit part";
  // Brno is already selected, so the double click raises OnDblClick but neither press of it is a
  // new choice: the count of clicks stays at 1.
  FWs.DoubleClick(list->Handle(), {10, (third.Top + third.Bottom) / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(doubles.Count, 1);
  EXPECT_EQ(clicks.Count, 1) << "the same item again is no new choice";

  // Taller items make the field taller; a box only as high as its field shows no list.
  box->SetItemHeight(20);
  EXPECT_EQ(list->Top(), 25);
  // The field is 25 pixels high by now and the box only 21, so nothing is left for the list. Its
  // height has to stop at 0 and must not become negative.
  box->SetHeight(21);
  EXPECT_EQ(list->Height(), 0);

  // Another style: the list leaves the box and drops down again as a window of its own.
  box->SetStyle(qcl::csDropDown);
  // The list that was a child of the box is given up with the style, and List() is null until the
  // next DropDown makes one that is a window of its own. Pointers to the old list, such as the
  // local one above, are of no use from here on.
  EXPECT_EQ(box->List(), nullptr);
  box->DropDown();
  ASSERT_NE(box->List(), nullptr);
  EXPECT_NE(box->List()->Parent(), box);
  EXPECT_TRUE(box->DroppedDown());
  box->CloseUp(false);
  box->SetStyle(qcl::csSimple);
  box->DropDown();
  EXPECT_FALSE(box->DroppedDown()) << "a csSimple box's list is always shown, never dropped";
}

TEST_F(ComboBoxTest, ABoundSimpleBoxWhoseDatasetCannotEditIgnoresAPressInItsList) {
  FSource.SetAutoEdit(false);
  auto* box = YesNo(qcl::csSimple);
  box->SetBounds(8, 8, 120, 80);
  ShowFocused(box);
  // Unlike csDropDown, which shows the raw N, a csSimple box looks the field's value up among the
  // values and shows the item, Ne.
  EXPECT_EQ(U8(box->Text()), "Ne") << "the item of the value";
  EXPECT_EQ(box->List()->ItemIndex(), 1);
  const vcl::TRect first = box->List()->ItemRect(0);
  // Both the press in the list and the arrow key aim at Ano. The refusal has to leave the list's
  // mark where it was as well, or the list and the box would show different items.
  FWs.Click(box->List()->Handle(), {10, (first.Top + first.Bottom) / 2});
  FWs.PressKey(vcl::VK_UP);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(box->List()->ItemIndex(), 1);
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

// ---- owner drawing -------------------------------------------------------------------------------

struct TDrawCall {
  Integer Index;
  vcl::TRect Rect;
  qcl::TOwnerDrawState State;
  bool OnBoxCanvas;  // the handler got the box, whose canvas paints at the time
};

/// Records the handlers' calls; items are 10 + 4 x index pixels high, each filled in red.
struct TOwnerDrawRecorder {
  // One entry for each question the box asks, so a height asked twice shows as a longer list and
  // the order of asking is kept.
  std::vector<Integer> Measured;
  std::vector<TDrawCall> Drawn;
  void Measure(vcl::TWinControl*, Integer Index, Integer& Height) {
    Measured.push_back(Index);
    Height = 10 + 4 * Index;
  }
  // The box lends the handler its own canvas while it paints. The canvas has a handle just for
  // that time, so the check tells whether the call came during painting; without a handle the call
  // is recorded and nothing is drawn.
  void Draw(vcl::TWinControl* AControl, Integer Index, const vcl::TRect& Rect, qcl::TOwnerDrawState State) {
    auto* box = dynamic_cast<qcl::TQCLComboBox*>(AControl);
    const bool onCanvas = box && box->Canvas()->HandleAllocated();
    Drawn.push_back({Index, Rect, State, onCanvas});
    if (!onCanvas) return;
    box->Canvas()->Brush()->SetColor(vcl::clRed);
    vcl::TRect fill = Rect;
    // A positive Spill enlarges the red area past the rectangle on each side. With it a test can
    // see whether the caller clips what a handler paints; 0 fills exactly the rectangle.
    fill.Inflate(Spill, Spill);
    box->Canvas()->FillRect(fill);
  }
  /// How far the handler paints beyond the rectangle it is given.
  Integer Spill = 0;
  /// The calls for the list's items, in order (not those for the box's own field).
  std::vector<TDrawCall> ListCalls() const {
    // Calls for the box's own field carry odComboBoxEdit. Leaving them out lets a test count list
    // rows although the box repaints its field in the same run.
    std::vector<TDrawCall> out;
    for (const TDrawCall& d : Drawn)
      if (!(d.State & qcl::odComboBoxEdit)) out.push_back(d);
    return out;
  }
};

TEST_F(ComboBoxTest, AVariableOwnerDrawnBoxMeasuresEachItemOnceAndLaysItsListOutByTheHeights) {
  TOwnerDrawRecorder rec;
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  box->SetStyle(qcl::csOwnerDrawVariable);
  // Attached before the items are added, so the heights are there whenever the box first asks for
  // them.
  box->OnMeasureItem = qcl::TMeasureItemEvent(&rec, &TOwnerDrawRecorder::Measure);
  box->OnDrawItem = qcl::TDrawItemEvent(&rec, &TOwnerDrawRecorder::Draw);
  for (const char16_t* t : {u"a", u"b", u"c", u"d", u"e"}) box->AddItem(t);
  box->SetItemIndex(1);
  ShowFocused(box);
  box->DropDown();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(rec.Measured, (std::vector<Integer>{0, 1, 2, 3, 4})) << "each item once";
  vcl::TCustomListBox* list = box->List();
  // Five items of 10, 14, 18, 22 and 26 pixels make 90, and the frame adds 4.
  EXPECT_EQ(list->Height(), 10 + 14 + 18 + 22 + 26 + 4) << "the items' heights and the frame";
  const std::vector<TDrawCall> calls = rec.ListCalls();
  ASSERT_EQ(calls.size(), 5u);
  // The rows have to follow each other without a gap: their tops are 0, 10, 24, 42 and 64.
  Integer top = 0;
  for (Integer i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i].Index, i);
    EXPECT_EQ(calls[i].Rect.Top, top);
    EXPECT_EQ(calls[i].Rect.Height(), 10 + 4 * i);
    EXPECT_EQ(calls[i].State, i == 1 ? qcl::odSelected | qcl::odFocused : 0) << "the list's item under the cursor";
    EXPECT_TRUE(calls[i].OnBoxCanvas) << "the handler paints on the box's canvas";
    top += 10 + 4 * i;
  }
  // The handler painted on the box's canvas and not on the list's, so the red has to be carried
  // over into the list's window. Red is 0x0000FF because a colour value holds its red part in the
  // lowest byte.
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {5, calls[3].Rect.Top + 1}), 0x0000FF) << "what the handler painted shows in the list";
  // A press in the fourth item, by the items' own heights, takes it.
  FWs.MouseDown(list->Handle(), {5, calls[3].Rect.Top + 2});
  // The press lies at 44 in the list, two pixels into the fourth row. Found by the heights of the
  // rows above, that is item 3; with one height for all rows it would be another.
  FWs.MouseUp(list->Handle(), {5, calls[3].Rect.Top + 2});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(box->ItemIndex(), 3);
  // Painting again asks no heights; a change of the items asks them all again.
  list->Invalidate();
  vcl::Application()->ProcessMessages();
  // The heights are kept from the first opening, so painting again asks nothing.
  EXPECT_EQ(rec.Measured.size(), 5u);
  box->AddItem(u"f");
  box->DropDown();
  vcl::Application()->ProcessMessages();
  // The new item makes the kept heights invalid as a whole, so all six are asked again: 5 + 6 =
  // 11.
  EXPECT_EQ(rec.Measured.size(), 11u);
  box->CloseUp(false);
  // A fixed owner-drawn box asks nothing: every item is ItemHeight high.
  rec.Measured.clear();
  box->SetStyle(qcl::csOwnerDrawFixed);
  box->SetItemHeight(20);
  // The answer comes from ItemHeight without a call to the handler that is still attached, and the
  // third row starts at 2 x 20 = 40.
  EXPECT_EQ(box->ItemHeightOf(4), 20);
  box->DropDown();
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(rec.Measured.empty());
  EXPECT_EQ(box->List()->ItemRect(2).Top, 40);
  box->CloseUp(false);
}

TEST_F(ComboBoxTest, AnOwnerDrawnBoxDrawsItsShownItemWithTheBoxsState) {
  struct Case {
    const char* what;
    bool focused, enabled, selected;
    qcl::TOwnerDrawState state;  // ~0: no call
  };
  // The selected and focused flags go with the focus, not with having an item: a box that is not
  // focused draws its item with odComboBoxEdit alone. A disabled box adds both the disabled and
  // the grayed flag.
  const Case cases[] = {
      {"focused", true, true, true, qcl::odComboBoxEdit | qcl::odSelected | qcl::odFocused},
      {"not focused", false, true, true, qcl::odComboBoxEdit},
      {"disabled", false, false, true, qcl::odComboBoxEdit | qcl::odDisabled | qcl::odGrayed},
      {"nothing selected", true, true, false, static_cast<qcl::TOwnerDrawState>(~0u)},
  };
  auto* other = Other(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TOwnerDrawRecorder rec;
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(qcl::csOwnerDrawFixed);
    box->OnDrawItem = qcl::TDrawItemEvent(&rec, &TOwnerDrawRecorder::Draw);
    box->AddItem(u"Ano");
    box->AddItem(u"Ne");
    if (c.selected) box->SetItemIndex(1);
    box->SetEnabled(c.enabled);
    ShowFocused(c.focused ? static_cast<vcl::TWinControl*>(box) : other);
    // Showing and focusing have already painted the box. The record is emptied so that exactly the
    // one painting asked for below is counted.
    rec.Drawn.clear();
    box->Invalidate();
    vcl::Application()->ProcessMessages();
    if (c.state == static_cast<qcl::TOwnerDrawState>(~0u)) {
      EXPECT_TRUE(rec.Drawn.empty()) << "no item, nothing to draw";
    } else {
      ASSERT_EQ(rec.Drawn.size(), 1u);
      EXPECT_EQ(rec.Drawn[0].Index, 1);
      EXPECT_EQ(rec.Drawn[0].State, c.state);
      // The field's rectangle lies 3 pixels inside the box, from 3 to 21 - 3 = 18 in height, and
      // ends one pixel before the button.
      EXPECT_EQ(rec.Drawn[0].Rect, (vcl::TRect{3, 3, box->ButtonRect().Left - 1, 18}));
      EXPECT_EQ(FWs.PixelAt(box->Handle(), {10, 10}), 0x0000FF);
    }
    box->Free();
  }
  // Without a handler the item's text is drawn.
  auto* plain = new qcl::TQCLComboBox(FForm);
  plain->SetParent(FForm);
  plain->SetBounds(8, 100, 150, 21);
  plain->SetStyle(qcl::csOwnerDrawFixed);
  plain->AddItem(u"Ano");
  plain->SetItemIndex(0);
  // Without a handler there are no recorded calls to look at, so the paint log of the window
  // system has to show that the box wrote the text itself.
  FWs.ClearPaintLog();
  plain->Invalidate();
  vcl::Application()->ProcessMessages();
  bool textDrawn = false;
  for (const String& line : FWs.PaintLog()) textDrawn |= line.find(u"Ano") != String::npos;
  EXPECT_TRUE(textDrawn);
  // A point 4 pixels before the button, to the right of the short text, shows what lies behind the
  // item. This box does not have the focus, so no selection colour may be there.
  EXPECT_EQ(FWs.PixelAt(plain->Handle(), {plain->ButtonRect().Left - 4, 10}),
            static_cast<vcl::TColorRef>(vcl::ColorToRGB(vcl::clWindow)))
      << "an item not selected is drawn on the box's colour";
}

// ---- the style hook's list, right to left --------------------------------------------------------

TEST_F(ComboBoxTest, TheWheelScrollsAnOpenListByOneItemANotchAndLeavesTheBoxsItem) {
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::unique_ptr<TScopedPlatformStyle> style;
    // The style is in force just for its round of the loop: the pointer is declared before the
    // box, which is freed at the end of the round while the style still holds.
    if (styled) style = std::make_unique<TScopedPlatformStyle>();
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(qcl::csDropDownList);
    for (int i = 1; i <= 40; ++i) box->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
    box->SetItemIndex(0);
    box->SetDropDownCount(6);
    ShowFocused(box);
    EXPECT_EQ(vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box) != nullptr, styled);
    box->DropDown();
    vcl::Application()->ProcessMessages();
    // A negative notch turns the wheel down. The top row goes from 0 to 1, three more notches give
    // 4, and two back give 2. The wheel is turned over the box and not over the list, so the box
    // has to pass it on.
    FWs.Wheel(box->Handle(), {5, 5}, -1);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->List()->TopIndex(), 1);
    FWs.Wheel(box->Handle(), {5, 5}, -3);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->List()->TopIndex(), 4);
    FWs.Wheel(box->Handle(), {5, 5}, 2);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->List()->TopIndex(), 2);
    EXPECT_TRUE(box->DroppedDown());
    EXPECT_EQ(box->ItemIndex(), 0) << "the box's item does not change under the open list";
    box->CloseUp(false);
    // Closed, the wheel selects.
    FWs.Wheel(box->Handle(), {5, 5}, -1);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->ItemIndex(), 1);
    box->Free();
  }
}

TEST_F(ComboBoxTest, UnderTheStyleADroppedListWhoseItemsAllFitHasNoBarToScroll) {
  TScopedPlatformStyle style;
  struct Case {
    const char* what;
    int items;
    bool bar;
  };
  // Eight rows show eight items, so the bar must come with the ninth and not with the eighth.
  const Case cases[] = {{"fewer items than rows", 5, false}, {"as many as rows", 8, false}, {"more", 9, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = Numbered(c.items, qcl::csDropDownList, 8);
    ShowFocused(box);
    box->DropDown();
    vcl::Application()->ProcessMessages();
    vcl::TCustomListBox* list = box->List();
    vcl::TRect bar, up, thumb, down;
    EXPECT_EQ(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down), c.bar);
    EXPECT_EQ(list->TopIndex(), 0);
    // The wheel moves nothing in a list that shows all its items.
    list->Perform(vcl::WM_MOUSEWHEEL, static_cast<vcl::WPARAM>(static_cast<vcl::Word>(-vcl::WHEEL_DELTA)) << 16, 0);
    // The message carries the turn in the high word of its first parameter, here one notch down.
    // The list with nine items can move by one row; the others must stay at 0 although the message
    // went straight to them.
    EXPECT_EQ(list->TopIndex(), c.bar ? 1 : 0);
    box->CloseUp(false);
    box->Free();
  }
}

TEST_F(ComboBoxTest, UnderTheStyleADoubleClickOnTheListsTrackPagesOnceAndOnAnArrowScrollsTwice) {
  TScopedPlatformStyle style;
  auto* box = DroppedNumbered(40);
  vcl::TCustomListBox* list = box->List();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const auto inClient = [&](const vcl::TRect& APart, Integer ADy) { return PartCentre(list, APart, ADy); };
  // A page is the whole rows in sight less one, so the last row before a page is the first one
  // after it. Six rows give a page of five.
  const Integer page = list->ClientHeight() / list->ItemHeight() - 1;
  // Near the track's end, below the thumb before and after a page.
  FWs.DoubleClick(list->Handle(), inClient({bar.Left, down.Top - 3, bar.Right, down.Top - 1}, 0));
  vcl::Application()->ProcessMessages();
  // Both presses of the double click fall on the track. If the second one paged too, the top row
  // would be at twice the page.
  EXPECT_EQ(list->TopIndex(), page) << "the second press of the double click is swallowed";
  // Time passes so that the next press is not joined to the double click before it and starts one
  // of its own.
  FWs.Wait(1000);
  vcl::Application()->ProcessMessages();
  FWs.DoubleClick(list->Handle(), inClient(down, 0));
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(list->TopIndex(), page + 2) << "an arrow scrolls at each press";
  box->CloseUp(false);
}

TEST_F(ComboBoxTest, UnderTheStyleAHeldArrowOrUpperTrackRepeatsAfter300MsAndTheLowerTrackAfter50Ms) {
  TScopedPlatformStyle style;
  auto* box = Numbered(80);
  box->SetItemIndex(0);
  ShowFocused(box);
  enum TPart { pDownArrow, pUpArrow, pTrackBelow, pTrackAbove };
  struct Case {
    const char* what;
    TPart part;
    // Parts that scroll up start with rows above them, 40 and 70, and parts that scroll down start
    // at 0, so the press and the repetitions after it have room to move.
    Integer startTop;
    bool repeatsAt50;
  };
  const Case cases[] = {
      {"the down arrow", pDownArrow, 0, false},
      {"the up arrow", pUpArrow, 40, false},
      {"the track above the thumb", pTrackAbove, 70, false},
      {"the track below the thumb", pTrackBelow, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    box->DropDown();
    vcl::Application()->ProcessMessages();
    vcl::TCustomListBox* list = box->List();
    list->SetTopIndex(c.startTop);
    vcl::Application()->ProcessMessages();
    vcl::TRect bar, up, thumb, down;
    ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
    vcl::TRect part = c.part == pDownArrow ? down : c.part == pUpArrow ? up : bar;
    // The track is pressed in a strip two pixels high right beside an arrow. That is as far from
    // the thumb as possible, so the thumb does not reach the mouse while the held press repeats.
    if (c.part == pTrackBelow) part = {bar.Left, down.Top - 3, bar.Right, down.Top - 1};
    if (c.part == pTrackAbove) part = {bar.Left, up.Bottom + 1, bar.Right, up.Bottom + 3};
    const vcl::TPoint at = PartCentre(list, part);
    FWs.MouseMove(list->Handle(), at);
    FWs.MouseDown(list->Handle(), at);
    vcl::Application()->ProcessMessages();
    const Integer pressed = list->TopIndex();
    // The press itself scrolls at once. The top row after it is the mark against which the waits
    // below tell whether a repetition has come.
    ASSERT_NE(pressed, c.startTop) << "the press scrolls once";
    // The slow start ends by switching to the fast repetition, whose first tick is the next step.
    FWs.Wait(60);
    // The checks lie at 60, 120, 310 and 370 ms. The lower track ends its slow start at 50 ms, so
    // 60 falls before its first fast step and 120 after it. For the other parts the start ends at
    // 300 ms, so 310 is still without a step and 370 has one.
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(list->TopIndex(), pressed) << "60 ms after the press";
    FWs.Wait(60);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(list->TopIndex() != pressed, c.repeatsAt50) << "120 ms after the press";
    FWs.Wait(190);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(list->TopIndex() != pressed, c.repeatsAt50) << "310 ms after the press: switched, not scrolled";
    FWs.Wait(60);
    vcl::Application()->ProcessMessages();
    EXPECT_NE(list->TopIndex(), pressed) << "370 ms after the press";
    // The button is let go before the list closes, so that no repetition runs on into the next
    // case.
    FWs.MouseUp(list->Handle(), at);
    vcl::Application()->ProcessMessages();
    box->CloseUp(false);
    vcl::Application()->ProcessMessages();
  }
}

TEST_F(ComboBoxTest, TheButtonStaysHotWhileTheMouseIsInTheDroppedList) {
  TScopedPlatformStyle style;
  auto* box = YesNo(qcl::csDropDownList, false);
  ShowFocused(box);
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  box->DropDown();
  // Moved after the list was dropped, because dropping it clears the tracking of the button; a
  // move made before would be forgotten.
  box->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(110, 10));
  ASSERT_TRUE(hook->MouseOnButton());
  box->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  // The mouse leaves the box on its way into the list that belongs to it, so the leave message
  // must not cool the button while the list is open. With the list closed the same message does.
  EXPECT_TRUE(hook->MouseOnButton()) << "left for the dropped list";
  box->CloseUp(false);
  box->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(110, 10));
  ASSERT_TRUE(hook->MouseOnButton());
  box->Perform(vcl::CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(hook->MouseOnButton()) << "left with the list closed";
}

TEST_F(ComboBoxTest, ARightToLeftBoxHasItsButtonOnTheLeftAndItsListGrowsToTheLeft) {
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  // The box stands 200 pixels from the form's left edge, which leaves room for a list that grows
  // to the left.
  box->SetBounds(200, 8, 120, 21);
  box->AddItem(u"Položka s velmi dlouhým textem, širší než pole");
  box->SetRightToLeft(true);
  ShowFocused(box);
  EXPECT_EQ(box->ButtonRect(), (vcl::TRect{2, 2, 19, 19}));
  EXPECT_GE(box->EditPart()->Left(), 19) << "the edit part right of the button";
  // On the right the edit part ends 4 pixels before the box's edge, 120 - 4, since no button
  // stands there.
  EXPECT_EQ(box->EditPart()->BoundsRect().Right, 116);
  {
    qcl::TQCLCustComboBoxStyleHook hook(box);
    // The hook's rectangle is one pixel wider than the box's own button, 2 to 20 against 2 to 19,
    // so the two must not be used for each other.
    EXPECT_EQ(hook.DropButtonRect(), (vcl::TRect{2, 2, 20, 19})) << "18 pixels on the left";
  }
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  const vcl::TRect list = box->List()->BoundsRect();
  EXPECT_GT(list.Width(), box->Width());
  // The list is wider than the box. Both right edges meet and the surplus goes to the left, the
  // reverse of a box read from left to right.
  EXPECT_EQ(list.Right, box->ClientToScreen({box->Width(), 0}).X) << "aligned with the box's right edge";
  box->CloseUp(false);
  // The system look's button is drawn where the rectangle says.
  box->SetStyle(qcl::csDropDownList);
  box->SetItemIndex(0);
  box->Invalidate();
  vcl::Application()->ProcessMessages();
  // The point (10, 10) is the middle of the rectangle {2, 2, 19, 19}, where the arrow has its ink.
  EXPECT_EQ(FWs.PixelAt(box->Handle(), {10, 10}), static_cast<vcl::TColorRef>(vcl::ColorToRGB(vcl::clBtnText)))
      << "the arrow in the left button";
}

TEST_F(ComboBoxTest, UnderTheStyleASimpleBoxHasNoButtonAndItsListAFrameInTheStylesColour) {
  TScopedPlatformStyle style;
  auto* box = SimpleCities(FForm);
  ShowFocused(box);
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  vcl::TCustomListBox* list = box->List();
  FWs.ClearPaintLog();
  box->Invalidate();
  list->Invalidate();
  vcl::Application()->ProcessMessages();
  const vcl::TColorRef frame = static_cast<vcl::TColorRef>(vcl::ColorToRGB(vcl::clWindowFrame));
  // The frame lies outside the list's client area. Subtracting the client's place in the window
  // turns window column 0 or row 0 into the negative client coordinate that PixelAt takes.
  const vcl::TRect ciw = vcl::GetClientInWindow(list->Handle());
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {-ciw.Left, 20}), frame) << "the list's frame";
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {20, -ciw.Top}), frame);
  // No glyph and no drawn arrow: the field right of the edit part is the style's background.
  const vcl::TColorRef back = static_cast<vcl::TColorRef>(vcl::ColorToRGB(qcl::NamedStyleColor(u"acl_EditBackFocused", vcl::clWindow)));
  EXPECT_EQ(FWs.PixelAt(box->Handle(), {box->Width() - 10, 10}), back);
  // An empty rectangle stands for no button, so code that tests a point against it finds nothing.
  EXPECT_EQ(box->ButtonRect(), vcl::TRect{});
  // The inner parts in the style's inner background and text colour.
  EXPECT_EQ(box->EditPart()->Color(), hook->InnerBackColor());
  EXPECT_EQ(list->Color(), hook->InnerBackColor());
  EXPECT_EQ(list->Font()->Color(), hook->FontColor());
  // Read near the right end of the fifth row, away from the short city names, so the pixel is the
  // list's background and not its text.
  EXPECT_EQ(FWs.PixelAt(list->Handle(), {list->ClientWidth() - 4, list->ItemRect(4).Top + 2}),
            static_cast<vcl::TColorRef>(vcl::ColorToRGB(hook->InnerBackColor())));
}

// The style's hook draws the shown item differently from the system look: the handler gets 0 as
// its state even in a focused box, where an unstyled one passes the edit, selected and focused
// flags. The background behind it is the enabled colour and not the focused one to match.
TEST_F(ComboBoxTest, UnderTheStyleAListOnlyBoxDrawsItsItemThroughOnDrawItemWithNoState) {
  TScopedPlatformStyle style;
  for (const qcl::TComboBoxStyle kind : {qcl::csDropDownList, qcl::csOwnerDrawFixed}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TOwnerDrawRecorder rec;
    auto* box = YesNo(kind, false);
    box->OnDrawItem = qcl::TDrawItemEvent(&rec, &TOwnerDrawRecorder::Draw);
    box->SetItemIndex(1);
    ShowFocused(box);
    auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
    ASSERT_NE(hook, nullptr);
    rec.Drawn.clear();
    box->Invalidate();
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(rec.Drawn.size(), 1u);
    EXPECT_EQ(rec.Drawn[0].Index, 1);
    EXPECT_EQ(rec.Drawn[0].State, 0) << "no selected or focused flag although the box is focused";
    EXPECT_EQ(rec.Drawn[0].Rect, (vcl::TRect{3, 3, hook->DropButtonRect().Left, box->ClientHeight() - 3}));
    EXPECT_EQ(hook->InnerBackColor(), qcl::NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow));
    // What the handler paints beyond its rectangle leaves the frame and the button as they were.
    rec.Spill = 4;
    // The handler now paints 4 pixels beyond its rectangle on each side. Points 2 pixels outside
    // would be red if the hook did not clip the canvas, and the frame and the button would be
    // damaged.
    box->Invalidate();
    vcl::Application()->ProcessMessages();
    // The record was not emptied before this painting, so the last entry is the one that belongs
    // to it.
    const vcl::TRect item = rec.Drawn.back().Rect;
    EXPECT_EQ(FWs.PixelAt(box->Handle(), {item.Left + 2, item.Top + 2}), 0x0000FFu);
    EXPECT_NE(FWs.PixelAt(box->Handle(), {item.Left - 2, item.Top + 2}), 0x0000FFu) << "the frame";
    EXPECT_NE(FWs.PixelAt(box->Handle(), {item.Right + 2, item.Top + 2}), 0x0000FFu) << "the button";
    rec.Spill = 0;
    // The change of the selection asks for a painting by itself. The record is emptied after it
    // and before the messages run, so any call that came with that painting would be seen.
    box->SetItemIndex(-1);
    rec.Drawn.clear();
    vcl::Application()->ProcessMessages();
    EXPECT_TRUE(rec.Drawn.empty()) << "no item, nothing drawn";
    box->Free();
  }
}

// The handler that draws the items of the open list may close the form for good: the list's drawing
// ends there, and the box's canvas it lent the handler goes with the box untouched.
TEST_F(ComboBoxTest, AnItemDrawingHandlerThatClosesTheFormWhileTheListPaintsTouchesNothingFreed) {
  auto* box = YesNo(qcl::csOwnerDrawFixed, false);
  box->SetItemIndex(1);
  ShowFocused(box);
  box->DropDown();
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(box->DroppedDown());
  mvtest::TFormCloser closer(&FForm);
  struct TCloseOnDraw : vcl::TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Draw(vcl::TWinControl*, Integer, const vcl::TRect&, qcl::TOwnerDrawState) { Closer->Close(); }
  } onDraw;
  onDraw.Closer = &closer;
  // Attached once the list is open and painted. Set earlier, the box's own field would call it
  // first, and the form would close before the list had drawn anything.
  box->OnDrawItem = qcl::TDrawItemEvent(&onDraw, &TCloseOnDraw::Draw);
  // Repaint draws at once, so the form, the box and the list are freed inside this call. After it
  // the test looks only at the closer and at FForm, because its pointer to the box is no longer
  // valid.
  box->List()->Repaint();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1) << "the list's drawing ended with the form";
  EXPECT_EQ(FForm, nullptr);
  // Gives TearDown a form to free in place of the one the handler closed.
  FForm = new vcl::TForm(nullptr);
}

// The box hands an action on through its data link: bound, the action finds the data source and
// moves the dataset from N to Y, which the box then shows. Without a link the answer is false, so
// that the action can look for another target.
TEST_F(ComboBoxTest, ADataActionAimedAtABoundBoxReachesItsDataSet) {
  TNextAction next;
  auto* box = YesNo(qcl::csDropDownList, false);
  EXPECT_FALSE(box->ExecuteAction(&next)) << "not bound: nothing to act on";
  box->SetDataSource(&FSource);
  box->SetDataField(u"Flag");
  EXPECT_EQ(U8(box->SelectedText()), "Ne");
  EXPECT_TRUE(box->ExecuteAction(&next));
  EXPECT_EQ(U8(box->SelectedText()), "Ano") << "the next record's value";
  // Updating the action reaches the data source too.
  struct TCountingNext : TNextAction {
    int Updates = 0;
    void UpdateTarget(vcl::TObject* ATarget) override {
      // Counts only calls whose target is a data source, so that the box passing itself as the
      // target would not be taken for success.
      if (dynamic_cast<vcl::TDataSource*>(ATarget)) ++Updates;
    }
  } counted;
  EXPECT_TRUE(box->UpdateAction(&counted));
  EXPECT_EQ(counted.Updates, 1);
  box->SetDataSource(nullptr);
  EXPECT_FALSE(box->UpdateAction(&counted)) << "unbound: nothing to update";
  EXPECT_EQ(counted.Updates, 1);
}

TEST_F(ComboBoxTest, AFreedDataSourceLeavesTheBoxUnbound) {
  // Made without an owner, so that the test can free it while the box still refers to it.
  auto* owned = new vcl::TDataSource(nullptr);
  owned->SetDataSet(&FData);
  auto* box = YesNo(qcl::csDropDownList, false);
  box->SetDataSource(owned);
  box->SetDataField(u"Flag");
  ASSERT_TRUE(box->IsDataLinkActive());
  // The box has to hear of the freeing and let go of the pointer, otherwise its next look at the
  // link would reach a freed object. The field name is a setting of the box and stays, ready for
  // another source.
  owned->Free();
  EXPECT_EQ(box->DataSource(), nullptr);
  EXPECT_FALSE(box->IsDataLinkActive());
  EXPECT_EQ(U8(box->DataField()), "Flag");
}

TEST_F(ComboBoxTest, TheBoxAnswersItsDataLinkOnlyWhileTheLinkIsActive) {
  auto* box = YesNo(qcl::csDropDownList, false);
  EXPECT_EQ(box->Perform(vcl::CM_GETDATALINK, 0, 0), 0) << "no link yet";
  box->SetDataSource(&FSource);
  EXPECT_EQ(box->Perform(vcl::CM_GETDATALINK, 0, 0), 0) << "a link without a field is not active";
  box->SetDataField(u"Flag");
  // The message answers with the address of the link as a number, and 0 stands for none. An active
  // link needs both the source and the field name, which is why the step before still gave 0.
  EXPECT_EQ(box->Perform(vcl::CM_GETDATALINK, 0, 0), reinterpret_cast<vcl::LRESULT>(box->DataLink()));
}

// ---- typing, events and the data-aware keys --------------------------------------------------------

TEST_F(ComboBoxTest, ChangingTheItemsOfAnUnboundBoxKeepsItsItemAndTypedText) {
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    Integer selected;
    const char16_t* typed;  // typed into the edit part after selecting
    bool removeSelected;    // the selected (last) item is deleted instead of an item added
    Integer indexAfter;
    const char16_t* textAfter;
  };
  // Removing the selected item shows the difference between the styles. A list-only box can show
  // nothing but an item and becomes empty, while a csDropDown box has a text of its own and keeps
  // "Brno" with index -1.
  const Case cases[] = {
      {"a list-only box keeps its item", qcl::csDropDownList, 1, nullptr, false, 1, u"Plzeň"},
      {"a drop-down box keeps its typed text", qcl::csDropDown, -1, u"Ostr", false, -1, u"Ostr"},
      {"and its item", qcl::csDropDown, 0, nullptr, false, 0, u"Praha"},
      {"a removed item takes the selection of a list-only box", qcl::csDropDownList, 2, nullptr, true, -1, u""},
      {"and leaves a drop-down box's text", qcl::csDropDown, 2, nullptr, true, -1, u"Brno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(c.style);
    for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) box->AddItem(city);
    box->SetItemIndex(c.selected);
    ShowFocused(box);
    if (c.typed) {
      // No city in the list begins with "Ostr" as typed, or with any first part of it, so no
      // completion gets into the text.
      FWs.TypeText(c.typed);
      vcl::Application()->ProcessMessages();
    }
    // Changed through the item list and not through a method of the box, so the box has to notice
    // the deletion by itself.
    if (c.removeSelected) box->Items()->Delete(2);
    else box->AddItem(u"Zlín");
    EXPECT_EQ(box->ItemIndex(), c.indexAfter);
    EXPECT_EQ(U8(box->Text()), U8(c.textAfter));
    if (box->EditPart()) {
      EXPECT_EQ(U8(box->EditPart()->Text()), U8(c.textAfter));
    }
    box->Free();
  }
}

TEST_F(ComboBoxTest, TypingInAnOpenListOnlyListTakesTheFoundItemAtOnce) {
  auto* box = YesNo(qcl::csDropDownList);
  auto* other = Other(60);
  TNotifyCounter clicks;
  box->OnClick = clicks.Event();
  ShowFocused(box);
  FWs.PressKey(vcl::VK_F4);
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(box->DroppedDown());
  FWs.TypeText(u"a");
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(box->DroppedDown());
  // A letter typed into the open list takes the item straight away, field included. An arrow key
  // only moves the mark, and a list closed from outside drops such a mark, as a later test shows.
  EXPECT_EQ(U8(box->SelectedText()), "Ano") << "the box's item, not only the list's highlight";
  EXPECT_EQ(box->List()->ItemIndex(), 0) << "the list highlights it";
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Y") << "written at once";
  EXPECT_EQ(clicks.Count, 1);
  // The list closes without taking its mark, but Ano was already taken by the letter, so it stays
  // in the box and in the field.
  other->SetFocus();  // leaving closes the list and keeps the item
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_EQ(U8(box->SelectedText()), "Ano");
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"Y");
}

TEST_F(ComboBoxTest, TheEditPartTakesNoMoreTypedCharactersThanMaxLength) {
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  box->SetMaxLength(3);
  // Changing the style drops the edit part and changing it back makes a new one. The limit set
  // before that has to be kept by the box and handed to the new part.
  box->SetStyle(qcl::csDropDownList);
  box->SetStyle(qcl::csDropDown);  // an edit part made again keeps the limit
  ShowFocused(box);
  FWs.TypeText(u"Ostrava");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "Ost");
  // A limit of 0 means none. The caret still stands behind "Ost", so the next letters complete the
  // word to "Ostrava".
  box->SetMaxLength(0);
  FWs.TypeText(u"rava");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "Ostrava");
}

TEST_F(ComboBoxTest, TabClosesAListThatTypingDroppedDown) {
  for (const qcl::TComboBoxStyle style : {qcl::csDropDownList, qcl::csDropDown}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(style);
    box->SetAutoDropDown(true);
    for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) box->AddItem(city);
    ShowFocused(box);
    FWs.TypeText(u"b");
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(box->DroppedDown());
    // Typed as a character, as the list or the edit part receives it. It must close the list
    // without putting a tab into the text or searching for it, and the Brno found by b stays.
    FWs.TypeText(u"\t");
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(box->DroppedDown());
    EXPECT_EQ(U8(box->SelectedText()), "Brno") << "the item found stays";
    box->Free();
  }
}

TEST_F(ComboBoxTest, ACharacterTheFieldRefusesBeepsAndTypesNothing) {
  TCheckingData data(u"Code");  // refuses digits
  vcl::TDataSource source;
  source.SetDataSet(&data);
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    const char16_t* typed;
    vcl::Cardinal beeps;
    const char16_t* text;
  };
  const Case cases[] = {
      {"a drop-down box", qcl::csDropDown, u"x1y", 1, u"xy"},
      {"a list-only box searches by accepted letters only", qcl::csDropDownList, u"5", 1, u""},
      {"a letter is taken", qcl::csDropDownList, u"b", 0, u"Brno"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(c.style);
    // Switched off so that the texts show exactly what was let through: "x1y" loses its digit and
    // becomes "xy", with one beep.
    box->SetAutoComplete(false);
    for (const char16_t* city : {u"Praha", u"Brno"}) box->AddItem(city);
    box->SetDataSource(&source);
    box->SetDataField(u"Code");
    ShowFocused(box);
    // The beep counter runs on over all tests, so only the difference counts.
    const vcl::Cardinal before = vcl::MessageBeepCount();
    FWs.TypeText(c.typed);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(vcl::MessageBeepCount() - before, c.beeps);
    EXPECT_EQ(U8(box->Text()), U8(c.text));
    box->Free();
  }
}

TEST_F(ComboBoxTest, ACharacterANumberFieldRefusesBeepsBeforeTheRecordIsEdited) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Count", vcl::ftInteger, 0);
  data.Open();
  data.AppendRecord({vcl::Variant(1)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  for (const qcl::TComboBoxStyle style : {qcl::csDropDown, qcl::csDropDownList}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    box->SetStyle(style);
    // With automatic opening on, a refused letter could still drop the list down; the check below
    // wants the refusal to come before that too.
    box->SetAutoDropDown(true);
    for (const char16_t* n : {u"1", u"2"}) box->AddItem(n);
    box->SetDataSource(&source);
    box->SetDataField(u"Count");
    ShowFocused(box);
    const vcl::Cardinal before = vcl::MessageBeepCount();
    FWs.TypeText(u"x");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(vcl::MessageBeepCount() - before, 1u);
    // The field is asked about the character first and the dataset is put into edit only
    // afterwards. The other order would leave the record in dsEdit after a key that changed
    // nothing.
    EXPECT_EQ(data.State(), vcl::dsBrowse) << "a refused character leaves the record as it was";
    EXPECT_FALSE(box->DroppedDown());
    FWs.TypeText(u"2");
    vcl::Application()->ProcessMessages();
    // The accepted 2 may have opened the list through AutoDropDown. Closing with true takes the
    // marked item, so both styles end with the same value.
    if (box->DroppedDown()) box->CloseUp(true);
    EXPECT_EQ(box->Text(), u"2");
    EXPECT_EQ(data.FieldByName(u"Count").AsInteger(), 2);
    data.Cancel();
    box->Free();
  }
}

TEST_F(ComboBoxTest, ASimpleBoxsListFollowsTheTypedText) {
  auto* box = SimpleCities(FForm);
  ShowFocused(box);
  // The letter o alone finds Ostrava at 3, and "ol" moves on to Olomouc at 4. The text stays in
  // small letters because CorrectCaseByList is off.
  FWs.TypeText(u"ol");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "olomouc");
  EXPECT_EQ(box->ItemIndex(), 4);
  EXPECT_EQ(box->List()->ItemIndex(), 4) << "the list shows the completed item";
  // The completed "omouc" is selected, so Delete removes it and leaves "ol"; the x then makes
  // "olx", which begins no item.
  FWs.PressKey(vcl::VK_DELETE);  // the completed part goes: "ol" is no item
  FWs.TypeText(u"x");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "olx");
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_EQ(box->List()->ItemIndex(), -1) << "no item highlighted for a text that is none";
}

TEST_F(ComboBoxTest, ABoundBoxWritesTheTypedTextAtOnceAndKeepsTheFocusWithTheTextSelectedWhenTheFieldRefusesIt) {
  auto* box = BoundFlag({u"N"});
  auto* other = Other(60);
  ShowFocused(box);
  box->EditPart()->SelectAll();
  FWs.TypeText(u"QR");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"QR") << "each typed key writes the text as it stands";

  // A field that refuses the text: leaving fails, the focus stays and the text is selected.
  struct TRefuse : vcl::TObject {
    void SetText(vcl::TField*, const String& AText) {
      if (AText == u"bad") throw vcl::EDatabaseError(u"Hodnota odmítnuta");
    }
  } refuse;
  // The fixture's field outlives the local object behind this handler, so the handler has to be
  // taken off again before the test ends.
  FData.FieldByName(u"Flag").OnSetText = vcl::TFieldSetTextEvent(&refuse, &TRefuse::SetText);
  box->EditPart()->SetText(u"bad");  // set without typing: written only when the box is left
  // The caret is put inside the word, so that a selection from 0 over 3 characters afterwards can
  // only come from the box selecting the refused text.
  box->EditPart()->SetSelStart(1);
  // The refusal may come out of SetFocus as an exception or be dealt with on the way. The test
  // accepts both and judges by where the focus is afterwards.
  try {
    other->SetFocus();
  } catch (const vcl::Exception&) {
  }
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(box->EditPart()->Focused()) << "the focus stays";
  EXPECT_EQ(box->EditPart()->SelStart(), 0);
  EXPECT_EQ(box->EditPart()->SelLength(), 3) << "the refused text is selected";
  FData.FieldByName(u"Flag").OnSetText = {};
}

/// A box that counts how often it shows its field's value again.
class TCountingDataChangeBox : public qcl::TQCLComboBox {
 public:
  using qcl::TQCLComboBox::TQCLComboBox;
  int DataChanges = 0;

 protected:
  // Counts the call and passes it on, so the box behaves as it would without the counter.
  void DataChange() override {
    ++DataChanges;
    qcl::TQCLComboBox::DataChange();
  }
};

TEST_F(ComboBoxTest, ABoundBoxShowsItsFieldAgainOnSetItemsAndValuesButNotOnEachAddedItem) {
  auto* box = new TCountingDataChangeBox(FForm);
  box->SetParent(FForm);
  box->SetStyle(qcl::csDropDownList);
  box->SetDataSource(&FSource);
  box->SetDataField(u"Flag");  // the field holds N
  // Binding has shown the field already; counting starts after that.
  box->DataChanges = 0;
  // The items include N, the field's value, and still the box selects nothing, because adding an
  // item does not read the field again.
  for (const char16_t* item : {u"Y", u"N", u"X"}) box->Items()->Add(item);
  EXPECT_EQ(box->DataChanges, 0) << "adding items does not show the field again";
  EXPECT_EQ(box->ItemIndex(), -1);
  vcl::TStringList items;
  for (const char16_t* item : {u"X", u"N"}) items.Add(item);
  box->SetItems(items);
  // Replacing the whole list reads the field once and not once for each item copied, and finds N
  // at index 1 of the new list.
  EXPECT_EQ(box->DataChanges, 1) << "SetItems shows the field's value among the new items";
  EXPECT_EQ(box->SelectedText(), u"N");
  box->Items()->Delete(0);
  EXPECT_EQ(box->DataChanges, 1);
  EXPECT_EQ(box->ItemIndex(), -1) << "an item that went away takes the selection with it";
  // The one item left, N, gets N as its value. The change of the values makes the box read the
  // field again, and now it finds the item.
  box->Values()->Add(u"N");
  EXPECT_EQ(box->DataChanges, 2) << "every change of the values does";
  EXPECT_EQ(box->SelectedText(), u"N");
  // An unbound box shows nothing after SetItems.
  auto* loose = YesNo(qcl::csDropDownList, false);
  loose->SetItemIndex(1);
  loose->SetItems(items);
  EXPECT_EQ(loose->ItemIndex(), -1);
}

TEST_F(ComboBoxTest, ACharacterOutsideTheBasicPlaneCompletesAndIsDeletedWhole) {
  // Both characters lie outside the basic plane and take two code units each, of which the first
  // is the same. After that first half the item with smile seems to match as well, which is the
  // trap for a completion that works on single units.
  const String grin = u"\U0001F601", smile = u"\U0001F600";
  struct Case {
    const char* what;
    std::vector<String> items;
    String text;  // what the box shows after the character was typed
    Integer index, selects;
  };
  // In the first case the whole pair fits the second item only, and OnSelect must come once, not
  // also for the other item after half a character. In the second case just the shared half
  // matches, so nothing is completed.
  const Case cases[] = {
      {"the pair completes the item it begins", {smile + u" smích", grin + u" úsměv"}, grin + u" úsměv", 1, 1},
      {"half of it completes nothing", {smile + u" smích"}, grin, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 150, 21);
    for (const String& item : c.items) box->AddItem(item);
    TNotifyCounter selects;
    box->OnSelect = selects.Event();
    ShowFocused(box);
    // Both halves wait in the queue, as the window system delivers them.
    for (const vcl::Char half : grin) vcl::PostMessage(box->EditPart()->Handle(), vcl::WM_CHAR, half, 1);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(U8(box->Text()), U8(c.text));
    EXPECT_EQ(box->ItemIndex(), c.index);
    EXPECT_EQ(selects.Count, c.selects) << "no item chosen for half a character";
    box->OnSelect = {};
    box->Free();
  }
  // Backspace and Delete take both halves of a pair.
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  ShowFocused(box);
  box->EditPart()->SetText(u"a" + grin + u"b" + smile);
  // The text has 1 + 2 + 1 + 2 = 6 units, so 6 is its end. Backspace has to remove two units
  // there, and Delete at 1 the two of the pair behind the a.
  box->EditPart()->SetSelStart(6);
  FWs.TypeText(u"\b");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), U8(u"a" + grin + u"b"));
  box->EditPart()->SetSelStart(1);
  FWs.PressKey(vcl::VK_DELETE);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "ab");
  // The caret still stands at 1 between a and b, so Backspace takes the a, a single unit.
  FWs.TypeText(u"\b");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(U8(box->Text()), "b") << "a character of the basic plane goes alone";
}

TEST_F(ComboBoxTest, ABoundListOnlyBoxFindsAnItemByAPairTypedAsTwoHalves) {
  const String grin = u"\U0001F601";
  auto* box = YesNo(qcl::csDropDownList);
  box->AddItem(u"\U0001F600", u"X");
  box->AddItem(grin, u"S");
  TNotifyCounter selects;
  box->OnSelect = selects.Event();
  ShowFocused(box);
  // Posted to the box itself, since a list-only box has no edit part to type into. The items are
  // Ano, Ne, smile and grin; the first half alone would fit smile at 2, and only both halves lead
  // to grin at 3.
  for (const vcl::Char half : grin) vcl::PostMessage(box->Handle(), vcl::WM_CHAR, half, 1);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->ItemIndex(), 3);
  EXPECT_EQ(selects.Count, 1) << "the item its first half begins is never chosen";
  // The value S belongs to grin. X, the value of the other item, would show that half a character
  // had been written.
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"S");
  box->OnSelect = {};
}

TEST_F(ComboBoxTest, EscapeShowsTheFieldsTextAgainAndSelectsIt) {
  auto* box = BoundFlag({u"N"});
  auto* other = Other(60);
  // The field refuses the text "bad": the box shows what the user typed, the field what it took.
  struct TRefuse : vcl::TObject {
    void SetText(vcl::TField* AField, const String& AText) {
      if (AText == u"bad") throw vcl::EDatabaseError(u"Hodnota odmítnuta");
      // Accepted texts are written on into the field, which a handler for OnSetText has to do
      // itself.
      AField->SetAsString(AText);
    }
  } refuse;
  FData.FieldByName(u"Flag").OnSetText = vcl::TFieldSetTextEvent(&refuse, &TRefuse::SetText);
  ShowFocused(box);
  box->EditPart()->SelectAll();
  FWs.TypeText(u"bad");
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(box->Text(), u"bad");
  // Each key writes the text as it stands: b and ba were accepted, and bad was refused, so the
  // field lags one letter behind the box.
  ASSERT_EQ(FData.FieldByName(u"Flag").AsString(), u"ba");
  PressEscape();
  EXPECT_EQ(box->Text(), u"ba") << "the field's text again";
  EXPECT_EQ(box->EditPart()->Text(), u"ba");
  EXPECT_EQ(box->EditPart()->SelLength(), 2) << "the whole text selected";
  // After Escape the box shows the field's own text again, so leaving has nothing refused to write
  // and the focus can go.
  other->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(box->EditPart()->Focused()) << "nothing refused keeps the focus";
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"ba");
  FData.FieldByName(u"Flag").OnSetText = {};
}

// With no item selected GetComboValue is empty for a box with values. A key that wrote the box's
// value without a change would blank the field, which holds X or N in these cases.
TEST_F(ComboBoxTest, AKeyThatChangesNothingWritesNothingIntoTheField) {
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    Integer record;  // 1: N, 3: X (a value no item has)
    const char16_t* field;
    const char16_t* key;
  };
  const Case cases[] = {
      {"Escape on a list-only box whose value no item has", qcl::csDropDownList, 3, u"X", u"\x1b"},
      {"Enter there", qcl::csDropDownList, 3, u"X", u"\r"},
      {"Escape on a drop-down box showing its raw value", qcl::csDropDown, 1, u"N", u"\x1b"},
      {"Enter there", qcl::csDropDown, 1, u"N", u"\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Record numbers count from 1, unlike MoveBy from the first record: 1 is N and 3 is X.
    FData.SetRecNo(c.record);
    auto* box = YesNo(c.style);
    ShowFocused(box);
    // With the dataset already in dsEdit nothing holds a write back, so an unwanted one would get
    // through and be seen.
    FData.Edit();  // the record is being edited, as by another control of the form
    ASSERT_EQ(FData.FieldByName(u"Flag").AsString(), c.field);
    ASSERT_EQ(box->ItemIndex(), -1);
    FWs.TypeText(c.key);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), c.field) << "the field keeps its value";
    FData.Cancel();
    box->Free();
  }
}

/// A box whose after-hooks refuse the change, as a descendant checking the pasted text does.
class TRefusingClipboardBox : public qcl::TQCLComboBox {
 public:
  using qcl::TQCLComboBox::TQCLComboBox;
  // Counts the calls of ClipboardActionFailed, which the box makes when a step of a clipboard
  // action has thrown.
  int Failures = 0;

 protected:
  // The hooks after an action run when the text has already changed, so throwing here makes the
  // box undo a change and not merely refuse one. A bound and an unbound box take different hooks,
  // which is why the text change of an unbound box throws too.
  void AfterPaste() override { throw vcl::Exception(u"Vložení odmítnuto"); }
  void AfterCut() override { throw vcl::Exception(u"Vyjmutí odmítnuto"); }
  void AfterUnboundTextChange() override { throw vcl::Exception(u"Změna odmítnuta"); }
  void ClipboardActionFailed() override { ++Failures; }
};

TEST_F(ComboBoxTest, AClipboardChangeTheBoxRefusesIsRolledBack) {
  struct Case {
    const char* what;
    bool bound;
    vcl::Cardinal message;
  };
  const Case cases[] = {
      {"a paste into a bound box", true, vcl::WM_PASTE},
      {"a cut from a bound box", true, vcl::WM_CUT},
      {"a paste into an unbound box", false, vcl::WM_PASTE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::Clipboard()->SetAsText(u"Ano");
    auto* box = new TRefusingClipboardBox(FForm);
    box->SetParent(FForm);
    box->SetBounds(8, 8, 120, 21);
    box->AddItem(u"Ne");
    if (c.bound) {
      box->SetDataSource(&FSource);
      box->SetDataField(u"Flag");
    } else {
      box->SetItemIndex(0);
    }
    ShowFocused(box);
    // The whole text is selected so that the cut or the paste changes all of it before the hook
    // throws; a rollback that did not happen could not be overlooked.
    box->EditPart()->SelectAll();
    box->EditPart()->Perform(c.message, 0, 0);
    vcl::Application()->ProcessMessages();
    // The bound box shows the raw value of the field, the unbound one the item it was given.
    const String shown = c.bound ? u"N" : u"Ne";
    EXPECT_EQ(box->Text(), shown) << "the text as it was";
    EXPECT_EQ(box->EditPart()->Text(), shown);
    EXPECT_EQ(box->EditPart()->SelLength(), static_cast<Integer>(shown.size())) << "and selected";
    EXPECT_TRUE(box->EditPart()->Focused());
    EXPECT_EQ(box->Failures, 1);
    EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N") << "the field unchanged";
    // The bound cases asked the dataset to edit before the hook threw. The rollback gives back the
    // text, and the edit state is left for the test to end.
    if (FData.State() == vcl::dsEdit) FData.Cancel();
    box->Free();
  }
}

TEST_F(ComboBoxTest, InAReadOnlyBoxTheClipboardMessagesStopBeforeAnyStep) {
  vcl::Clipboard()->SetAsText(u"Ano");
  auto* box = new TRefusingClipboardBox(FForm);  // any step after the before-hook counts a failure
  box->SetParent(FForm);
  box->SetBounds(8, 8, 120, 21);
  box->AddItem(u"Ne");
  box->SetItemIndex(0);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  box->SetReadOnly(true);
  // Each message goes both to the edit part and to the box's own window, because the box guards
  // the two ways separately.
  for (const vcl::Cardinal message : {vcl::WM_CUT, vcl::WM_PASTE, vcl::WM_CLEAR, vcl::WM_UNDO}) {
    box->EditPart()->SelectAll();
    box->EditPart()->Perform(message, 0, 0);
    box->Perform(message, 0, 0);
  }
  EXPECT_EQ(box->Failures, 0) << "no step ran, nothing was rolled back";
  EXPECT_EQ(box->Text(), u"Ne");
}

TEST_F(ComboBoxTest, EachRecordTheBoxShowsTellsOnValueChangedOnce) {
  for (const qcl::TComboBoxStyle style : {qcl::csDropDownList, qcl::csDropDown, qcl::csSimple}) {
    SCOPED_TRACE(static_cast<int>(style));
    // The second and third styles start from N again, after the round before has moved on to X.
    FData.First();
    auto* box = YesNo(style);
    TNotifyCounter changes;
    box->OnValueChanged = changes.Event();
    for (const char16_t* shown : {u"Y", u"X"}) {  // an item's value, then a value no item has
      // Counted for each record by itself, so that two calls for one record and none for the other
      // could not pass as two in all.
      changes.Count = 0;
      FData.Next();
      EXPECT_EQ(changes.Count, 1) << U8(shown);
    }
    box->OnValueChanged = {};
    box->Free();
  }
}

TEST_F(ComboBoxTest, SortingABoundBoxShowsItsFieldsItemAtItsNewPlace) {
  for (const qcl::TComboBoxStyle style : {qcl::csDropDownList, qcl::csDropDown}) {
    SCOPED_TRACE(static_cast<int>(style));
    auto* box = new qcl::TQCLComboBox(FForm);
    box->SetParent(FForm);
    box->SetStyle(style);
    for (const char16_t* item : {u"Y", u"N"}) box->AddItem(item);
    box->SetDataSource(&FSource);
    box->SetDataField(u"Flag");
    // N is the second item here and has no value, so both styles find it by its text.
    ASSERT_EQ(box->ItemIndex(), 1);
    box->SortItems();
    // Sorting turns Y, N into N, Y. A bound box goes by the field and moves to 0; keeping index 1
    // would show Y, which the record does not hold.
    EXPECT_EQ(box->ItemIndex(), 0);
    EXPECT_EQ(box->SelectedText(), u"N") << "the field's value, not the item now at the old place";
    EXPECT_EQ(box->Text(), u"N");
    box->Free();
  }
}

TEST_F(ComboBoxTest, ASilentAbortWhileWritingOnExitLetsTheFocusLeave) {
  auto* box = BoundFlag({u"N"});
  auto* other = Other(60);
  struct TQuietRefuse : vcl::TObject {
    // EAbort is the silent exception: it ends the write without a message. Unlike the refusal with
    // EDatabaseError in an earlier test, it must not hold the focus in the box.
    void SetText(vcl::TField*, const String&) { throw vcl::EAbort(u"Operation aborted"); }
  } refuse;
  FData.FieldByName(u"Flag").OnSetText = vcl::TFieldSetTextEvent(&refuse, &TQuietRefuse::SetText);
  ShowFocused(box);
  FData.Edit();
  // Set by code, so nothing is written until the box is left; there the handler throws and the
  // field keeps its N.
  box->EditPart()->SetText(u"Q");
  other->SetFocus();
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(box->EditPart()->Focused());
  EXPECT_TRUE(other->EditPart()->Focused()) << "the focus went where it was sent";
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
  FData.FieldByName(u"Flag").OnSetText = {};
  FData.Cancel();
}

TEST_F(ComboBoxTest, TheDataLinkControlInterfaceSwitchesTheBoxsLink) {
  auto* box = YesNo(qcl::csDropDownList);
  qcl::IQvDataLinkControl* control = box;
  EXPECT_TRUE(control->GetDataLinkEnabled());
  // Switching off cuts the box from the link but leaves the source and the field name set, so that
  // switching on again can read the record that is current by then, Y.
  control->SetDataLinkEnabled(false);
  EXPECT_FALSE(control->GetDataLinkEnabled());
  FData.Next();  // Y
  EXPECT_EQ(box->SelectedText(), u"Ne") << "a switched-off link shows no record";
  control->SetDataLinkEnabled(true);
  EXPECT_EQ(box->SelectedText(), u"Ano") << "switched on, the box reads the record again";
}

// A dropped list closes without taking an item, as a combo box's list does, once the user presses
// outside the box and its list (the form's empty area, a label, another form) or the focus goes
// elsewhere (another form, the form hidden): left open it would float over whatever comes next
// and hand a click to a box no longer in use. (A press in the list or on the box itself stays the
// box's own: the tests of choosing an item cover it.)
TEST_F(ComboBoxTest, ADroppedListClosesWithoutItsItemWhenThePressOrTheFocusGoesElsewhere) {
  enum TWay { wFormArea, wLabel, wOtherForm, wOtherFormFocused, wFormHidden };
  struct Case {
    const char* what;
    TWay way;
    qcl::TComboBoxStyle style;
  };
  const Case cases[] = {
      {"a press on the form's empty area", wFormArea, qcl::csDropDownList},
      {"a press on the form's empty area, a box with an edit part", wFormArea, qcl::csDropDown},
      {"a press on a label", wLabel, qcl::csDropDownList},
      {"a click into another form", wOtherForm, qcl::csDropDownList},
      {"a click into another form, a box with an edit part", wOtherForm, qcl::csDropDown},
      {"another form focused", wOtherFormFocused, qcl::csDropDownList},
      {"the form hidden", wFormHidden, qcl::csDropDownList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(c.style);
    auto* label = new vcl::TLabel(FForm);
    label->SetParent(FForm);
    label->SetBounds(8, 150, 100, 16);
    label->SetCaption(u"Popis");
    // Placed at 500, to the right of the first form's 400 pixels, so that neither form covers the
    // points clicked in the other.
    vcl::TForm second(nullptr);
    second.SetBounds(500, 0, 200, 200);
    auto* edit = new vcl::TEdit(&second);
    edit->SetParent(&second);
    second.Show();
    // The second form was shown last and may have taken the activation. Focusing the box brings it
    // back to the first form before the list is opened.
    ShowFocused(box);
    const String text = box->Text();
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(box->DroppedDown());
    // In the open list the arrow moves just the mark. There is now an item that differs from the
    // box's own, and closing the list must not take it.
    FWs.PressKey(vcl::VK_UP);  // Ne -> Ano, in the list only
    FWs.Advance(1000);
    // The press on the label goes to the form's window too, as a label has none of its own: (20,
    // 155) lies in its rectangle, which starts at (8, 150), while (300, 250) is clear of the label
    // and of the list.
    if (c.way == wFormArea) FWs.Click(FForm->Handle(), {300, 250});
    else if (c.way == wLabel) FWs.Click(FForm->Handle(), {20, 155});
    else if (c.way == wOtherForm) FWs.Click(edit->Handle(), {5, 5});
    else if (c.way == wOtherFormFocused) edit->SetFocus();
    else FForm->Hide();
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(box->DroppedDown());
    // DroppedDown could already be false while the window still stood on the screen, so the list's
    // window is asked as well.
    EXPECT_FALSE(vcl::IsWindowVisible(box->List()->Handle())) << "no list is left on the screen";
    EXPECT_EQ(U8(box->Text()), U8(text)) << "the item only marked in the list is not taken";
    EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N");
    // Opening the list or moving in it may have begun an edit of the record; the next case starts
    // without it.
    FData.Cancel();
    label->Free();
    box->Free();
  }
}

TEST_F(ComboBoxTest, TheListsEventsComeInTheirOrder) {
  struct TLog : vcl::TObject {
    std::vector<std::string> Heard;
    qcl::TQCLComboBox* Box = nullptr;
    void DropDown(vcl::TObject*) {
      Heard.push_back("dropdown");
      // The items may come just before the list shows them.
      if (Box->ItemCount() == 0)
        for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) Box->AddItem(city);
    }
    // The index is recorded with the event, so the log shows whether the box had taken the item by
    // the time the handler ran.
    void CloseUp(vcl::TObject*) { Heard.push_back("closeup " + std::to_string(Box->ItemIndex())); }
    void Select(vcl::TObject*) { Heard.push_back("select " + std::to_string(Box->ItemIndex())); }
    void Click(vcl::TObject*) { Heard.push_back("click"); }
  } log;
  auto* box = new qcl::TQCLComboBox(FForm);
  // The handlers read the box through this pointer, so it is set before the first event can come.
  log.Box = box;
  box->SetParent(FForm);
  box->SetBounds(8, 8, 150, 21);
  box->SetStyle(qcl::csDropDownList);
  box->OnDropDown = vcl::TNotifyEvent(&log, &TLog::DropDown);
  box->OnCloseUp = vcl::TNotifyEvent(&log, &TLog::CloseUp);
  box->OnSelect = vcl::TNotifyEvent(&log, &TLog::Select);
  box->OnClick = vcl::TNotifyEvent(&log, &TLog::Click);
  ShowFocused(box);
  FWs.PressKey(vcl::VK_F4);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(box->DroppedDown()) << "the items the handler added drop down";
  FWs.PressKey(vcl::VK_DOWN);
  FWs.PressKey(vcl::VK_RETURN);
  FWs.TypeText(u"b");
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_F4);
  FWs.PressKey(vcl::VK_ESCAPE);
  vcl::Application()->ProcessMessages();
  // F4 raises "dropdown", whose handler fills the empty box. Enter closes the list before the item
  // is taken, so OnCloseUp still sees -1; the click and the select with 0 follow. The letter b in
  // the closed box gives a click and Brno at 2. The last two come from F4 and Escape, where
  // closing takes nothing.
  const std::vector<std::string> expected{"dropdown", "closeup -1", "click", "select 0", "click", "select 2",
                                          "dropdown", "closeup 2"};
  EXPECT_EQ(log.Heard, expected);
}

// ---- the style hook: colours, clipping, button tracking ------------------------------------------------

/// A custom style whose combo items and edit texts have colours of their own.
class TItemColourStyle : public vcl::TCustomStyle {
 public:
  // Starts from the system's default colours, so that only the colours overridden below differ.
  // SystemColorTable hands out a pointer into this object, which therefore has to live as long as
  // it is the active style.
  TItemColourStyle() {
    for (Integer i = 0; i < vcl::kSysColorCount; ++i) Table[i] = vcl::GetDefaultSysColor(i);
  }
  String Name() const override { return u"ItemColours"; }
  const vcl::TColorRef* SystemColorTable() const noexcept override { return Table; }
  vcl::TColor GetStyleColor(vcl::TStyleColor AColor) const override {
    switch (AColor) {
      case vcl::scComboBox: return static_cast<vcl::TColor>(0x102030);
      case vcl::scComboBoxDisabled: return static_cast<vcl::TColor>(0x405060);
      default: return vcl::TCustomStyle::GetStyleColor(AColor);
    }
  }
  // The edit text colours differ from those of the combo items, so a hook that asked for the wrong
  // element would give a value the test does not accept.
  vcl::TColor GetStyleFontColor(vcl::TStyleFont AFont) const override {
    switch (AFont) {
      case vcl::sfComboBoxItemNormal: return static_cast<vcl::TColor>(0x112233);
      case vcl::sfComboBoxItemDisabled: return static_cast<vcl::TColor>(0x445566);
      case vcl::sfEditBoxTextNormal: return static_cast<vcl::TColor>(0x778899);
      case vcl::sfEditBoxTextDisabled: return static_cast<vcl::TColor>(0xAABBCC);
      default: return vcl::TCustomStyle::GetStyleFontColor(AFont);
    }
  }
  vcl::TColorRef Table[vcl::kSysColorCount];
};

TEST_F(ComboBoxTest, TheStyleHookWritesInTheComboItemColours) {
  TItemColourStyle style;
  vcl::TStyleManager::SetStyle(&style);
  // Declared after the style and before the hook: on leaving, the hook goes first, then the system
  // look returns, and only then is the style object destroyed.
  vcl::TScopeExit back([] { vcl::TStyleManager::SetStyle(nullptr); });
  auto* box = YesNo(qcl::csDropDownList, false);
  qcl::TQCLCustComboBoxStyleHook hook(box);
  EXPECT_EQ(hook.FontColor(), static_cast<vcl::TColor>(0x112233));
  EXPECT_EQ(hook.BrushColor(), static_cast<vcl::TColor>(0x102030));
  // A colour of its own (not a system colour) is the background of the box's inner parts.
  EXPECT_EQ(hook.InnerBackColor(), qcl::NamedStyleColor(u"acl_EditBackEnabled", vcl::clWindow));
  box->SetColor(static_cast<vcl::TColor>(0x00E0F0));
  // A colour that is not a system colour is the user's choice and wins over the named one.
  // Disabling the box sets it aside again, as the last check on the disabled box shows.
  EXPECT_EQ(hook.InnerBackColor(), static_cast<vcl::TColor>(0x00E0F0));
  box->SetEnabled(false);
  EXPECT_EQ(hook.FontColor(), static_cast<vcl::TColor>(0x445566));
  EXPECT_EQ(hook.BrushColor(), static_cast<vcl::TColor>(0x405060));
  EXPECT_EQ(hook.InnerBackColor(), qcl::NamedStyleColor(u"acl_EditBackDisabled", vcl::clBtnFace));
  // A hidden box's button counts as normal, whatever its state.
  box->SetVisible(false);
  // The box is still disabled here, which would give 0 if it were visible.
  EXPECT_EQ(hook.ButtonStateIndex(), 2);
}

TEST_F(ComboBoxTest, TheStyleHooksFrameLeavesThePartTheBoxPaintsItself) {
  struct Case {
    const char* what;
    qcl::TComboBoxStyle style;
    Integer selected;
    bool keptInside;  // a point inside the text area keeps the canvas's pixels
  };
  const Case cases[] = {
      {"the shown item of a list-only box", qcl::csDropDownList, 1, true},
      {"a list-only box without item", qcl::csDropDownList, -1, false},
      {"the edit part", qcl::csDropDown, -1, true},
  };
  // A colour that the frame does not use. Where it is still found after painting, the hook has
  // left the pixels alone.
  const vcl::TColorRef marker = 0x00FF00;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = YesNo(c.style, false);
    box->SetItemIndex(c.selected);
    FForm->Show();
    vcl::Application()->ProcessMessages();
    // The hook paints into a bitmap and not on the screen, so nothing the box or its edit part
    // draws itself can cover what the hook did.
    vcl::TBitmap target;
    target.SetSize(box->Width(), box->Height());
    target.Canvas()->Brush()->SetColor(static_cast<vcl::TColor>(marker));
    target.Canvas()->FillRect({0, 0, box->Width(), box->Height()});
    {
      qcl::TQCLCustComboBoxStyleHook hook(box);
      hook.PaintFrame(*target.Canvas());
    }
    const auto at = [&](Integer X, Integer Y) {
      return static_cast<vcl::TColorRef>(vcl::ColorToRGB(target.Canvas()->Pixel(X, Y)));
    };
    // The point lies in the text area. The hook leaves it out when something else fills it, the
    // shown item or the edit part; a list-only box without an item has nobody to paint it, so
    // there the hook covers it.
    EXPECT_EQ(at(30, box->Height() / 2) == marker, c.keptInside);
    EXPECT_NE(at(1, 1), marker) << "the frame is painted";
    EXPECT_NE(at(box->Width() - 10, box->Height() / 2), marker) << "and the button's place";
    box->Free();
  }
}

TEST_F(ComboBoxTest, TheButtonLooksUntrackedAfterTheListDropsDownOrClosesUp) {
  TScopedPlatformStyle style;
  auto* box = YesNo(qcl::csDropDownList, false);
  ShowFocused(box);
  auto* found = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(found, nullptr);
  qcl::TQCLCustComboBoxStyleHook& hook = *found;
  const auto moveOnButton = [&] { box->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(110, 10)); };
  moveOnButton();
  ASSERT_TRUE(hook.MouseOnButton());
  box->DropDown();
  // Opening and closing both forget that the mouse was on the button, although it has not moved.
  // The next move sets it again, which is why the test moves the mouse before each step.
  EXPECT_FALSE(hook.MouseOnButton()) << "dropped down";
  moveOnButton();
  ASSERT_TRUE(hook.MouseOnButton());
  box->CloseUp(false);
  EXPECT_FALSE(hook.MouseOnButton()) << "closed up";
  moveOnButton();
  // The list is closed, so the arrow takes an item at once, and that forgets the button too.
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(hook.MouseOnButton()) << "an item taken";
}

TEST_F(ComboBoxTest, ARightToLeftBoxAlignsItsTextRightAndDropsItsListWithTheBarOnTheLeft) {
  auto* box = new qcl::TQCLComboBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(200, 8, 150, 21);
  for (int i = 1; i <= 40; ++i) box->AddItem(vcl::Utf8ToString("Položka " + std::to_string(i)));
  box->SetDropDownCount(6);
  box->SetRightToLeft(true);
  box->SetItemIndex(1);
  ShowFocused(box);
  vcl::TCustomEdit* edit = box->EditPart();
  const Integer length = static_cast<Integer>(edit->Text().size());
  // The position behind the last character marks where the text ends; within 3 pixels of the right
  // edge counts as right-aligned.
  EXPECT_GE(edit->PosFromChar(length).X, edit->ClientWidth() - 3) << "the text ends at the right edge";
  EXPECT_GT(edit->PosFromChar(0).X, 20);
  box->DropDown();
  ASSERT_TRUE(box->DroppedDown());
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(box->List()->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const vcl::TRect client = vcl::GetClientInWindow(box->List()->Handle());
  // The bar lies outside the client area, so left of the items means that it ends where the client
  // area begins.
  EXPECT_LE(bar.Right, client.Left) << "the bar left of the items";
  EXPECT_LT(bar.Left, 4);
  // The items' text stands on the right of the list: ink only in the right half of a row.
  box->List()->Update();
  const vcl::TRect row = box->List()->ItemRect(0);
  const vcl::TColorRef paper = FWs.PixelAt(box->List()->Handle(), {row.Left + 1, row.Top + 1});
  // Ink is counted apart for the two halves of the first row. "Položka 1" is short enough for one
  // half, so right-aligned text leaves the left half without any.
  Integer left = 0, right = 0;
  for (Integer y = row.Top; y < row.Bottom; ++y)
    for (Integer x = row.Left; x < row.Right; ++x)
      if (FWs.PixelAt(box->List()->Handle(), {x, y}) != paper) ++(x < (row.Left + row.Right) / 2 ? left : right);
  EXPECT_EQ(left, 0);
  EXPECT_GT(right, 0);
  box->CloseUp(false);
  // Back to left to right: the text starts at the left again and the bar stands on the right.
  box->SetRightToLeft(false);
  EXPECT_LE(edit->PosFromChar(0).X, 2);
  box->DropDown();
  ASSERT_TRUE(vcl::GetScrollBarParts(box->List()->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_GE(bar.Left, vcl::GetClientInWindow(box->List()->Handle()).Right);
  box->CloseUp(false);
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, CharCaseTurnsTheEditPartsTextTypedOrShownButNotTheItems) {
  struct Case {
    const char* what;
    vcl::TEditCharCase charCase;
    // For upper case: the selected Praha shows as PRAHA, the value Brno set in code as BRNO, the
    // typed aB becomes AB, and pL is completed to PLZEŇ.
    const char16_t *shown, *value, *typed, *completed;
  };
  const Case cases[] = {
      {"upper case", vcl::ecUpperCase, u"PRAHA", u"BRNO", u"AB", u"PLZEŇ"},
      {"lower case", vcl::ecLowerCase, u"praha", u"brno", u"ab", u"plzeň"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* box = PrahaPlzen();
    box->SetItemIndex(0);
    TNotifyCounter changes;
    box->OnChange = changes.Event();
    ShowFocused(box);
    // Switching converts the text shown now; the item keeps its case and stays selected.
    box->SetCharCase(c.charCase);
    EXPECT_EQ(box->Text(), c.shown);
    EXPECT_EQ(box->EditPart()->Text(), c.shown);
    EXPECT_EQ(box->ItemIndex(), 0);
    // Only the text of the edit part is converted. The item itself has to stay as it was, or
    // switching back could not show its own spelling.
    EXPECT_EQ(box->Items()->Strings(0), u"Praha");
    EXPECT_EQ(changes.Count, 0) << "not a change by the user";
    // A value set in code, and the value the box then stands for.
    box->SetComboValue(u"Brno", false);
    EXPECT_EQ(box->EditPart()->Text(), c.value);
    // The items here have no values, so the box stands for its text, and that is the converted
    // one.
    EXPECT_EQ(box->GetComboValue(), c.value);
    // Typed letters, and a completion from the items.
    box->SetComboValue(u"", true);
    FWs.TypeText(u"aB");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->Text(), c.typed);
    box->SetComboValue(u"", true);
    FWs.TypeText(u"pL");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->Text(), c.completed);
    EXPECT_EQ(box->ItemIndex(), 1);
    // Two letters were typed, and the remaining three come from the item, in the chosen case like
    // the rest.
    EXPECT_EQ(box->EditPart()->SelLength(), 3) << "the completed part selected";
    // Back to normal: what is shown stays, new typing keeps its case.
    box->SetCharCase(vcl::ecNormal);
    // The conversion is not undone: the box holds the converted text and does not go back to the
    // item for it.
    EXPECT_EQ(box->Text(), c.completed);
    box->SetComboValue(u"", true);
    FWs.TypeText(u"xY");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(box->Text(), u"xY");
    box->OnChange = {};
    box->Free();
  }
  // A box without edit part shows its items as they are; an edit part made later takes the case.
  auto* list = YesNo(qcl::csDropDownList, false);
  list->SetItemIndex(0);
  list->SetCharCase(vcl::ecUpperCase);
  EXPECT_EQ(list->Text(), u"Ano");
  // A list-only box has no edit part to convert, so it kept Ano. The new edit part takes over both
  // the setting and the conversion when it is made.
  list->SetStyle(qcl::csDropDown);
  ASSERT_NE(list->EditPart(), nullptr);
  EXPECT_EQ(list->EditPart()->CharCase(), vcl::ecUpperCase);
  EXPECT_EQ(list->EditPart()->Text(), u"ANO");
}

TEST_F(ComboBoxTest, UnderAStyleTheListsBarIsTheStylesTrackThumbAndArrowsInTheirStates) {
  TRecordingStyle style;
  TScopedStyle inForce(&style);
  // The parts of the last painting of the bar: track, thumb, up and down arrow.
  const auto lastBar = [&] {
    // The bar is painted as four elements, so the last four records are its latest painting. With
    // fewer than four the list is returned as it is, and the check on the size reports it without
    // reading before the beginning.
    const std::vector<TRecordingStyle::TDrawn> drawn = style.Of(vcl::teScrollBar);
    return drawn.size() < 4 ? drawn : std::vector<TRecordingStyle::TDrawn>(drawn.end() - 4, drawn.end());
  };
  auto* box = DroppedNumbered(40);
  vcl::TCustomListBox* list = box->List();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  const auto inClient = [&](const vcl::TRect& APart) { return PartCentre(list, APart); };
  // The bar belongs to the frame of the window and not to its client area, so the frame is what
  // has to be invalidated. The record is emptied first, so that drawing from earlier steps does
  // not count.
  const auto repaint = [&] {
    style.Drawn.clear();
    vcl::InvalidateFrame(list->Handle());
    vcl::Application()->ProcessMessages();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    Integer thumbState, upState, downState, trackState;
  };
  // States: 1 normal, 2 hot, 3 pressed, 4 disabled; the down arrow's are 5 to 8.
  const Step steps[] = {
      {"dropped", [] {}, 1, 1, 5, 1},
      {"the mouse on the up arrow", [&] { list->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(inClient(up).X, inClient(up).Y)); }, 1, 2, 5, 1},
      {"the mouse on the thumb", [&] { list->Perform(vcl::WM_MOUSEMOVE, 0, vcl::MakeLParam(inClient(thumb).X, inClient(thumb).Y)); }, 2, 1, 5, 1},
      {"the down arrow held", [&] { FWs.MouseMove(list->Handle(), inClient(down)); FWs.MouseDown(list->Handle(), inClient(down)); }, 1, 1, 7, 1},
      {"the mouse off the held arrow: normal, no repetition", [&] { FWs.MouseMove(list->Handle(), {10, 10}); }, 1, 1, 5, 1},
      {"back on it: pressed, repeating fast at once", [&] { FWs.MouseMove(list->Handle(), inClient(down)); }, 1, 1, 7, 1},
      {"released", [&] { FWs.MouseUp(list->Handle(), inClient(down)); }, 1, 1, 6, 1},
  };
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    vcl::Application()->ProcessMessages();
    repaint();
    const std::vector<TRecordingStyle::TDrawn> drawn = lastBar();
    ASSERT_EQ(drawn.size(), 4u);
    // The parts are read again after each step, because a held arrow scrolls the list and moves
    // the thumb; the rectangles from before would no longer fit.
    ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
    EXPECT_EQ(drawn[0].Details.Part, 7) << "the upper track";
    EXPECT_EQ(drawn[0].Details.State, s.trackState);
    EXPECT_EQ(drawn[0].R, bar) << "over the whole bar";
    EXPECT_EQ(drawn[1].Details.Part, 3);
    EXPECT_EQ(drawn[1].Details.State, s.thumbState);
    EXPECT_EQ(drawn[1].R, thumb);
    EXPECT_EQ(drawn[2].Details.Part, 1);
    EXPECT_EQ(drawn[2].Details.State, s.upState);
    EXPECT_EQ(drawn[2].R, up);
    EXPECT_EQ(drawn[3].Details.Part, 1);
    EXPECT_EQ(drawn[3].Details.State, s.downState);
    EXPECT_EQ(drawn[3].R, down);
    // More than one step has the down arrow in state 5 or 7, so the step is picked by its
    // description. Off the held arrow no repetition may be waiting, while back on it one runs.
    if (s.downState == 5 && std::string(s.what).starts_with("the mouse off")) {
      EXPECT_LE(hook->ListTimerCode(), 0);
    }
    if (s.downState == 7 && std::string(s.what).starts_with("back on")) {
      EXPECT_EQ(hook->ListTimerCode(), 6);
    }
  }
  box->CloseUp(false);
  // A disabled box's list: every part disabled (a csSimple box's list shows with the box).
  auto* simple = Numbered(40, qcl::csSimple);
  // A csSimple box shows its list without being opened, so this is how the list of a disabled box
  // can be seen at all.
  simple->SetBounds(200, 8, 150, 120);
  simple->SetEnabled(false);
  vcl::Application()->ProcessMessages();
  list = simple->List();
  repaint();
  const std::vector<TRecordingStyle::TDrawn> drawn = lastBar();
  ASSERT_EQ(drawn.size(), 4u);
  EXPECT_EQ(drawn[0].Details.State, 4);
  EXPECT_EQ(drawn[1].Details.State, 4);
  EXPECT_EQ(drawn[2].Details.State, 4);
  // The states of the down arrow lie 4 above those of the up arrow, so disabled is 4 + 4 = 8.
  EXPECT_EQ(drawn[3].Details.State, 8);
}

/// Heights by item: the first six 30 pixels, the rest 10.
struct TTallFirstRows {
  // Big differences in height make the count of rows and the count of pixels lead to clearly
  // different thumbs.
  void Measure(vcl::TWinControl*, Integer AIndex, Integer& AHeight) { AHeight = AIndex < 6 ? 30 : 10; }
};

TEST_F(ComboBoxTest, TheDroppedListsThumbFollowsTheItemsOwnHeights) {
  TScopedPlatformStyle look;
  TTallFirstRows heights;
  auto* box = Numbered(30, qcl::csOwnerDrawVariable);
  box->OnMeasureItem = qcl::TMeasureItemEvent(&heights, &TTallFirstRows::Measure);
  ShowFocused(box);
  box->DropDown();
  vcl::Application()->ProcessMessages();
  vcl::TCustomListBox* list = box->List();
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  // The six tall rows fill the list: 180 of the 420 pixels of all items.
  const Integer total = 6 * 30 + 24 * 10, track = down.Top - up.Bottom;
  EXPECT_EQ(list->ClientHeight(), 182);
  // The thumb stands for pixels and not for rows: 182 of 420 is about 43 per cent of the track,
  // while 6 of 30 rows would give 20 per cent.
  EXPECT_EQ(thumb.Height(), track * list->ClientHeight() / total) << "not 6 rows of 30";
  EXPECT_EQ(thumb.Top, up.Bottom);
  // A press on the track below the thumb pages by the whole items of the first one's height, less one.
  const vcl::TPoint below = PartCentre(list, {bar.Left, down.Top - 2, bar.Right, down.Top - 2});
  FWs.MouseDown(list->Handle(), below);
  vcl::Application()->ProcessMessages();
  FWs.MouseUp(list->Handle(), below);
  vcl::Application()->ProcessMessages();
  // The first row is 30 pixels high, and 182 / 30 gives 6 whole rows, less one is 5. Had the low
  // rows counted, the page would be longer.
  EXPECT_EQ(list->TopIndex(), 182 / 30 - 1);
  // Scrolled to its end, the thumb ends at the down arrow and the last item shows whole.
  list->SetTopIndex(30);
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_EQ(thumb.Bottom, down.Top);
  EXPECT_LE(list->ItemRect(29).Bottom, list->ClientHeight());
  box->CloseUp(false);
}

}  // namespace

namespace {

TEST_F(ComboBoxTest, TheStarsOfAHiddenFieldCannotBeChangedEvenBeforeReadOnlyIsAssignedAgain) {
  FData.Hidden = u"Flag";
  auto* box = YesNo(qcl::csDropDownList);
  ASSERT_EQ(box->Text(), u"*****");
  // With ReadOnly still false, the keys and the clipboard have to be stopped by the field's
  // protection itself.
  ASSERT_FALSE(box->ReadOnly()) << "nobody assigned ReadOnly since the field was hidden";
  ShowFocused(box);
  FWs.TypeText(u"x");
  FWs.PressKey(vcl::VK_BACK);
  FWs.PressKey(vcl::VK_DOWN);
  vcl::Application()->ProcessMessages();
  vcl::Clipboard()->SetAsText(u"Ano");
  // The whole of the stars is selected, so a paste that got through would replace them. It is
  // tried on the edit part and on the box's own window.
  box->EditPart()->SelectAll();
  box->EditPart()->Perform(vcl::WM_PASTE, 0, 0);
  box->Perform(vcl::WM_PASTE, 0, 0);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(box->Text(), u"*****");
  EXPECT_EQ(box->EditPart()->Text(), u"*****");
  EXPECT_EQ(box->ItemIndex(), -1);
  EXPECT_NE(FData.State(), vcl::dsEdit) << "nothing asked the dataset to edit";
  // Leaving the box is where a changed text would be written. The stars must not be taken for a
  // value then, or they would replace the N in the hidden field.
  box->SetFocus();
  FWs.PressKey(vcl::VK_TAB);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.FieldByName(u"Flag").AsString(), u"N") << "the hidden value is kept";
}

TEST_F(ComboBoxTest, UnderAStyleTheDroppedListTakesTheInnerColours) {
  TItemColourStyle style;
  TScopedStyle inForce(&style);
  auto* box = YesNo(qcl::csDropDownList, false);
  ShowFocused(box);
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  struct Case {
    const char* what;
    vcl::TColor color;
  };
  for (const Case c : {Case{"the box's system colour", vcl::clWindow}, Case{"a colour of the box's own", static_cast<vcl::TColor>(0x00E0F0)}}) {
    SCOPED_TRACE(c.what);
    box->SetColor(c.color);
    box->DropDown();
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(box->DroppedDown());
    // The list takes its background from the hook's rule for inner parts: the named colour while
    // the box has a system colour, and the box's own colour in the second case. The text colour is
    // the style's in both.
    EXPECT_EQ(box->List()->Color(), hook->InnerBackColor());
    EXPECT_EQ(box->List()->Font()->Color(), static_cast<vcl::TColor>(0x112233)) << "the style's item colour";
    box->CloseUp(false);
  }
  EXPECT_EQ(box->List()->Color(), static_cast<vcl::TColor>(0x00E0F0));
}

TEST_F(ComboBoxTest, UnderTheStyleTheButtonIsHotWhileTheMouseIsOverTheEditPart) {
  TScopedPlatformStyle platform;
  auto* box = YesNo(qcl::csDropDown, false);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  // The glyph without its focus bit: 2 normal, 4 hot.
  const auto look = [&] { return hook->ButtonStateIndex() & ~1; };
  EXPECT_EQ(look(), 2);
  // The edit part is a window of its own, so the moves over it do not go to the box. It has to
  // pass them on for the button to become hot.
  FWs.MouseMove(box->EditPart()->Handle(), {5, 5});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(look(), 4) << "over the edit part";
  FWs.MouseMove(box->Handle(), {box->Width() - 8, 10});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(look(), 4) << "from the edit part onto the button";
  FWs.MouseMove(box->EditPart()->Handle(), {5, 5});
  // The mouse goes from the edit part straight to the form without crossing the box's own area, so
  // the box hears of the leaving only through the edit part.
  FWs.MouseMove(FForm->Handle(), {300, 250});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(look(), 2) << "left from the edit part";
}

TEST_F(ComboBoxTest, TheValueMappingsLessTravelledRoads) {
  // A csSimple box shows a value that is in no list as its text and selects nothing.
  auto* simple = YesNo(qcl::csSimple, false);
  simple->SetItemIndex(0);
  simple->SetComboValue(u"Možná", false);
  EXPECT_EQ(simple->Text(), u"Možná");
  EXPECT_EQ(simple->ItemIndex(), -1);
  // With values, an item past the last value stands for nothing.
  auto* list = YesNo(qcl::csDropDownList, false);
  // Added without a value, so there are three items and two values. Index 2 lies past the last
  // value, and the answer has to be empty, not the item's text and not a read beyond the list.
  list->AddItem(u"Nevím");
  list->SetItemIndex(2);
  EXPECT_EQ(list->GetComboValue(), u"");
  list->SetItemIndex(1);
  EXPECT_EQ(list->GetComboValue(), u"N");
  // Sorting carries each item's object along.
  vcl::TObject first, second;
  auto* sorted = new qcl::TQCLComboBox(FForm);
  sorted->SetParent(FForm);
  sorted->Items()->AddObject(u"Zlín", &first);
  sorted->Items()->AddObject(u"Brno", &second);
  sorted->SortItems();
  EXPECT_EQ(sorted->Items()->Strings(0), u"Brno");
  // Each object stays with its text: Zlín and Brno change places, and their objects do the same.
  EXPECT_EQ(sorted->Items()->Objects(0), &second);
  EXPECT_EQ(sorted->Items()->Objects(1), &first);
  // Each text change in the edit part tells OnValueChanged.
  auto* typed = new qcl::TQCLComboBox(FForm);
  typed->SetParent(FForm);
  typed->SetBounds(8, 60, 150, 21);
  TNotifyCounter values;
  typed->OnValueChanged = values.Event();
  ShowFocused(typed);
  FWs.TypeText(u"abc");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(typed->Text(), u"abc");
  // One call for each of the three letters, also in a box that has neither items nor a field.
  EXPECT_EQ(values.Count, 3);
  typed->OnValueChanged = {};
}

/// A list-only box whose clipboard steps a descendant lets through, and whose unbound change fails.
class TListOnlyRefusingBox : public qcl::TQCLComboBox {
 public:
  using qcl::TQCLComboBox::TQCLComboBox;
  int Failures = 0;

 protected:
  // The inherited step stops a box without an edit part right at the start. Emptied, it lets the
  // paste run on to the step that throws, the only way to reach the rollback of such a box.
  void BeforePaste() override {}
  void AfterUnboundTextChange() override { throw vcl::Exception(u"Změna odmítnuta"); }
  void ClipboardActionFailed() override { ++Failures; }
};

TEST_F(ComboBoxTest, AFailedClipboardStepOfABoxWithoutEditPartPutsItsTextBack) {
  auto* box = new TListOnlyRefusingBox(FForm);
  box->SetParent(FForm);
  box->SetBounds(8, 8, 120, 21);
  box->SetStyle(qcl::csDropDownList);
  box->AddItem(u"Ano");
  box->SetItemIndex(0);
  ShowFocused(box);
  ASSERT_EQ(box->EditPart(), nullptr);
  box->Perform(vcl::WM_PASTE, 0, 0);
  EXPECT_EQ(box->Failures, 1);
  // There is no edit part to restore the text in, so the rollback has to work on the box's own
  // text.
  EXPECT_EQ(box->Text(), u"Ano");
}

// The registry's component images are deleted while a styled box shows its button from them (a
// list that goes frees its images): the box paints on, its button without the glyphs.
TEST_F(ComboBoxTest, UnderTheStyleABoxWhoseButtonImagesAreDeletedPaintsWithoutThem) {
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qcl::IQvImageListACe::IID, vcl::New<qcl::TQvImageListACe>().As<vcl::IInterface>());
  TScopedPlatformStyle style;
  auto* box = YesNo(qcl::csDropDownList, false);
  box->SetItemIndex(0);
  ShowFocused(box);
  vcl::Application()->ProcessMessages();
  auto* hook = vcl::TStyleManager::HookOf<qcl::TQCLCustComboBoxStyleHook>(box);
  ASSERT_NE(hook, nullptr);
  ASSERT_TRUE(hook->HasButtonGlyph());
  // The hook has already painted from this list and knows it. It has to learn that the list is
  // gone and drop its pointer, otherwise the next painting would read freed images.
  qcl::GlobalImageLists()->DeleteImageList(u"ComponentImages");
  box->Invalidate();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(hook->ButtonImages(), nullptr);
  EXPECT_FALSE(hook->HasButtonGlyph());
  box->Free();
}


// However many rows DropDownCount asks for, the dropped list stays on the work area of the monitor
// that holds the box: below the box when the room there is the larger, else above it, cut to the
// room (the list then scrolls); as wide as its widest item but no wider than the monitor.
TEST_F(ComboBoxTest, ADroppedListStaysOnTheMonitorThatHoldsTheBox) {
  const vcl::TRect second{1920, 200, 3200, 1000}, secondWork{1920, 200, 3200, 960};
  // The second monitor starts at x = 1920 and y = 200, so a list placed by the first monitor's
  // limits would show up at once. Its work area ends 40 pixels above its lower edge.
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}}, {second, secondWork}});
  const struct {
    const char* What;
    vcl::TPoint Form;  // the form's corner on the screen
    Integer Rows;
    bool AltDown;      // Alt+Down, else a click on the button
    Integer DroppedWidth;
  } cases[] = {
      {"second monitor, near its top", {2000, 220}, 1000, false, -1},
      {"second monitor, near its bottom", {2000, 700}, 1000, true, -1},
      {"second monitor, rows at the integer limit", {2000, 400}, INT_MAX, false, -1},
      {"first monitor, near its bottom", {100, 800}, 500, true, -1},
      {"second monitor, a list wider than the monitor", {2000, 220}, 30, false, 5000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    FForm->SetBounds(c.Form.X, c.Form.Y, 400, 300);
    // With 200 items the list has more rows than the monitors can hold, so in the cases with a
    // large count it is the room that limits it. The count at the integer limit must not overflow
    // when it is multiplied by the row height.
    auto* box = Numbered(200, qcl::csDropDownList, c.Rows);
    box->SetDroppedWidth(c.DroppedWidth);
    box->SetItemIndex(0);
    ShowFocused(box);
    if (c.AltDown) {
      FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
      // Let go at once, because the page and arrow keys below would otherwise arrive together with
      // Alt.
      FWs.KeyUp(vcl::VK_MENU);
    } else {
      const vcl::TRect b = box->ButtonRect();
      FWs.Click(box->Handle(), {(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2});
    }
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(box->DroppedDown());
    // Asked for the corner of the box and not of the form, since it is the monitor holding the box
    // that counts.
    const vcl::TRect work = vcl::Screen()->MonitorFromPoint(box->ClientToScreen({0, 0})).WorkareaRect;
    const vcl::TPoint corner = box->ClientToScreen({0, 0});
    const vcl::TRect list = box->List()->BoundsRect(), at{corner.X, corner.Y, corner.X + box->Width(), corner.Y + box->Height()};
    EXPECT_GE(list.Top, work.Top);
    EXPECT_LE(list.Bottom, work.Bottom);
    EXPECT_GE(list.Left, work.Left);
    EXPECT_LE(list.Right, work.Right);
    // The list stands wholly below the box or wholly above it, whichever side has more room, and
    // does not cover it.
    EXPECT_TRUE(list.Top >= at.Bottom || list.Bottom <= at.Top) << "the list leaves the box seen";
    EXPECT_GT(list.Height(), 10 * box->ItemHeight()) << "as high as the room allows";
    EXPECT_GT(box->List()->ClientHeight(), 0);
    // The page keys move by the rows the list shows, wherever the count stands.
    FWs.PressKey(vcl::VK_NEXT);
    vcl::Application()->ProcessMessages();
    EXPECT_GT(box->List()->ItemIndex(), 0);
    EXPECT_LE(box->List()->ItemIndex(), 199);
    // Escape closes the list and leaves the box at item 0, so the keys that follow start from a
    // known place.
    PressEscape();
    ASSERT_FALSE(box->DroppedDown());
    // In the closed box Down leads from 0 to 1, and the page key has to go further from there. The
    // size of its page comes from the rows the list could show, so even the largest count must end
    // at 199 or before.
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_NEXT);
    vcl::Application()->ProcessMessages();
    EXPECT_GT(box->ItemIndex(), 1);
    EXPECT_LE(box->ItemIndex(), 199);
    box->Free();
  }
}

}  // namespace


namespace {

// Without a style a disabled box writes its value greyed in each style, the text of the edit part
// of a csDropDown box too, as a disabled edit does; an enabled one in the window text colour.
TEST_F(ComboBoxTest, WithoutAStyleADisabledBoxWritesItsValueGreyedInEachStyle) {
  // Counts the pixels that have exactly the wanted colour. Two pixels at the edges are left out
  // for the frame and 20 on the right for the button, whose arrow could have the same colour as
  // the text.
  const auto inkOf = [&](vcl::TWinControl* ABox, vcl::TColor AColor) {
    int found = 0;
    for (Integer y = 2; y < ABox->ClientHeight() - 2; ++y)
      for (Integer x = 2; x < ABox->ClientWidth() - 20; ++x)
        found += static_cast<vcl::TColor>(FWs.PixelAt(ABox->Handle(), {x, y})) ==
                 static_cast<vcl::TColor>(vcl::ColorToRGB(AColor));
    return found;
  };
  FForm->Show();
  for (const qcl::TComboBoxStyle style : {qcl::csDropDown, qcl::csDropDownList}) {
    SCOPED_TRACE(style == qcl::csDropDown ? "csDropDown" : "csDropDownList");
    qcl::TQCLComboBox* box = YesNo(style, false);
    box->SetItemIndex(0);
    // The same box goes from enabled to disabled, so a colour left over from the first state would
    // be found in the second.
    for (const bool enabled : {true, false}) {
      SCOPED_TRACE(enabled ? "enabled" : "disabled");
      box->SetEnabled(enabled);
      vcl::Application()->ProcessMessages();
      EXPECT_GT(inkOf(box, enabled ? vcl::clWindowText : vcl::clGrayText), 10);
      // The other colour must be missing altogether; a text drawn twice, once in each colour,
      // would pass the check before this one.
      EXPECT_EQ(inkOf(box, enabled ? vcl::clGrayText : vcl::clWindowText), 0);
    }
    box->Free();
  }
}

}  // namespace
