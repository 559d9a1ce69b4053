// The component library's edits on the headless window system: the data-aware edit base bound to a
// memory dataset, the buttoned edit's button, the combo, file-name and directory edits, and the
// colour and frame rules of the edit style hook.
#include "components/QCLEdit.h"

#include <string>
#include <utility>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "FormCloser.h"
#include "TestTempFolder.h"
#include "QclTestSupport.h"
#include "RecordingProfiler.h"
#include "base/ComponentWatch.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboBox.h"
#include "components/QCLComboEdit.h"
#include "components/QCLDirectoryEdit.h"
#include "components/QCLFilenameEdit.h"
#include "components/QCLMemo.h"
#include "components/QCLNamedColors.h"
#include "components/QCLPopupCalendar.h"
#include "components/QCLPopupMenu.h"
#include "datasets/DBFields.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QRLFile.h"
#include "ui/Actions.h"
#include "ui/Clipbrd.h"
#include "components/QCLControls.h"
#include "components/QCLRadioGroup.h"
#include "components/QvDBNavigator.h"
#include "data/DataTree.h"
#include "data/Marshal.h"
#include "ui/Menus.h"
#include "ui/PaintDevices.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

/// A form with an OK (default) and a Storno (cancel) button, and a dataset of two records.
class EditTest : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;
  vcl::TButton* FOk = nullptr;
  vcl::TButton* FCancel = nullptr;
  TProtectedDataDouble FData{u"Secret"};
  vcl::TDataSource FSource;
  int FOkClicks = 0, FCancelClicks = 0, FButtonClicks = 0;

  void SetUp() override {
    QclFixture::SetUp();
    FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
    FData.FieldDefs().Add(u"Secret", vcl::ftString, 20);
    FData.Open();
    FData.AppendRecord({vcl::Variant(u"Nováková"), vcl::Variant(u"heslo")});
    FData.AppendRecord({vcl::Variant(u"Dvořák"), vcl::Variant(u"tajné")});
    FData.First();
    FSource.SetDataSet(&FData);
    MakeForm();
  }
  void MakeForm() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FOk = new vcl::TButton(FForm);
    FOk->SetParent(FForm);
    FOk->SetBounds(200, 250, 75, 25);
    FOk->SetDefault(true);
    FOk->OnClick = vcl::TNotifyEvent(this, &EditTest::OkClick);
    FCancel = new vcl::TButton(FForm);
    FCancel->SetParent(FForm);
    FCancel->SetBounds(290, 250, 75, 25);
    FCancel->SetCancel(true);
    FCancel->OnClick = vcl::TNotifyEvent(this, &EditTest::CancelClick);
  }
  void TearDown() override {
    vcl::TComponent::Free(FForm);
    FData.Close();
    QclFixture::TearDown();
  }

  template <class T>
  T* MakeEdit(Integer ATop = 8) {
    auto* edit = new T(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(8, ATop, 200, 21);
    return edit;
  }
  enum TControlKind { ckEdit, ckMaskedEdit, ckMemo, ckDropDownList, ckDropDown };
  /// An edit, masked edit, memo or combo box of the form, bound to Name when ABound.
  vcl::TWinControl* MakeControl(TControlKind AKind, bool ABound) {
    if (AKind == ckMemo) {
      auto* memo = MakeEdit<qcl::TQCLMemo>();
      memo->SetBounds(8, 8, 200, 80);
      if (ABound) {
        memo->SetDataSource(&FSource);
        memo->SetDataField(u"Name");
      }
      return memo;
    }
    if (AKind == ckDropDownList || AKind == ckDropDown) {
      auto* box = MakeEdit<qcl::TQCLComboBox>();
      box->SetStyle(AKind == ckDropDownList ? qcl::csDropDownList : qcl::csDropDown);
      for (const char16_t* item : {u"Nováková", u"Dvořák", u"Xaver"}) box->Items()->Add(item);
      if (ABound) {
        box->SetDataSource(&FSource);
        box->SetDataField(u"Name");
      }
      return box;
    }
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    if (AKind == ckMaskedEdit) edit->SetEditMask(u"999;1;_");
    if (ABound) {
      edit->SetDataSource(&FSource);
      edit->SetDataField(u"Name");
    }
    return edit;
  }
  void ShowFocused(vcl::TWinControl* AControl) {
    FForm->Show();
    AControl->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  void Run() { vcl::Application()->ProcessMessages(); }
  /// An edit named edAccount whose shown button counts its clicks, focused on the shown form.
  qcl::TQCLEdit* AccountEditWithGlyph() {
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->SetName(u"edAccount");
    edit->OnButtonClick = vcl::TNotifyEvent(this, &EditTest::ButtonClick);
    edit->Button()->SetVisible(true);
    ShowFocused(edit);
    return edit;
  }

 public:
  void OkClick(vcl::TObject*) { ++FOkClicks; }
  void CancelClick(vcl::TObject*) { ++FCancelClicks; }
  void ButtonClick(vcl::TObject*) { ++FButtonClicks; }
  void RefuseName(vcl::TField*) { throw vcl::Exception(u"no such name"); }
  /// A handler that closes the form for good: the form and its controls are freed at once.
  void FreeForm(vcl::TObject*) { std::exchange(FForm, nullptr)->Free(); }
  void FreeFormOnKeyDown(vcl::TObject* ASender, vcl::Word&, vcl::TShiftState) { FreeForm(ASender); }
  void FreeFormOnKeyPress(vcl::TObject* ASender, vcl::Char&) { FreeForm(ASender); }
  void FreeFormOnFieldChange(vcl::TField*) { FreeForm(nullptr); }
  void FreeFormOnDataSet(vcl::TDataSet*) {
    if (FForm) FreeForm(nullptr);
  }
};


// A bound edit's OnChange runs as the table scrolls or closes and may free a control (its own form
// with its data source, itself, another edit): the edit that goes touches nothing of itself
// afterwards, no control still shown misses the change, and none that went is called.
TEST_F(EditTest, AChangeHandlerThatFreesControlsAsTheTableMovesLeavesTheOthersShowingIt) {
  enum TVictim { vSelf, vNext, vFirst, vForm };
  struct TCase {
    const char* what;
    TVictim victim;
    bool close;  // the table closes (and opens again) instead of scrolling
  };
  const TCase cases[] = {
      {"the edit frees itself as the table scrolls", vSelf, false},
      {"the edit frees the edit before it as the table scrolls", vFirst, false},
      {"the edit frees its form, with the data source, as the table scrolls", vForm, false},
      {"the edit frees itself as the table closes", vSelf, true},
      {"the edit frees the edit after it as the table closes", vNext, true},
      {"the edit frees its form, with the data source, as the table closes", vForm, true},
  };
  struct TFreer {
    vcl::TComponent* Victim = nullptr;
    vcl::TForm** Form = nullptr;
    void Free(vcl::TObject*) {
      if (!Victim) return;
      if (Form && Victim == *Form) *Form = nullptr;
      vcl::TComponent::Free(std::exchange(Victim, nullptr));
    }
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    if (FData.IsEmpty()) {  // a memory table closed keeps no records
      FData.AppendRecord({vcl::Variant(u"Nováková"), vcl::Variant(u"heslo")});
      FData.AppendRecord({vcl::Variant(u"Dvořák"), vcl::Variant(u"tajné")});
    }
    FData.First();
    // The form's own source comes before the one of an edit on another form, which must hear the
    // table whatever becomes of the first.
    auto* source = new vcl::TDataSource(FForm);
    source->SetDataSet(&FData);
    auto* first = MakeEdit<qcl::TQCLEdit>();
    auto* changing = MakeEdit<qcl::TQCLEdit>(40);
    auto* last = MakeEdit<qcl::TQCLEdit>(72);
    for (qcl::TQCLEdit* e : {first, changing, last}) {
      e->SetDataSource(source);
      e->SetDataField(u"Name");
    }
    vcl::TForm other(nullptr);
    vcl::TDataSource otherSource;
    otherSource.SetDataSet(&FData);
    auto* elsewhere = new qcl::TQCLEdit(&other);
    elsewhere->SetParent(&other);
    elsewhere->SetDataSource(&otherSource);
    elsewhere->SetDataField(u"Name");
    TFreer freer;
    freer.Form = &FForm;
    vcl::TComponent* const victims[] = {changing, last, first, FForm};
    freer.Victim = victims[c.victim];
    changing->OnChange = vcl::TNotifyEvent(&freer, &TFreer::Free);
    const vcl::TComponentWatch<qcl::TQCLEdit> firstWatch(first), changingWatch(changing), lastWatch(last);
    if (c.close) {
      FData.Close();
      EXPECT_EQ(freer.Victim, nullptr) << "OnChange never ran";
      EXPECT_EQ(elsewhere->Text(), u"");
      for (qcl::TQCLEdit* e : {firstWatch.Get(), lastWatch.Get()})
        if (e) {
          EXPECT_EQ(e->Text(), u"") << (e == first ? "first" : "last");
        }
      FData.Open();
    } else {
      FData.Next();
      EXPECT_EQ(freer.Victim, nullptr) << "OnChange never ran";
      EXPECT_EQ(elsewhere->Text(), u"Dvořák");
      for (qcl::TQCLEdit* e : {firstWatch.Get(), lastWatch.Get()})
        if (e) {
          EXPECT_EQ(e->Text(), u"Dvořák") << (e == first ? "first" : "last");
        }
    }
    if (changingWatch) changing->OnChange = nullptr;
    vcl::TComponent::Free(std::exchange(FForm, nullptr));
  }
}

// ---- the data-aware edit base ----------------------------------------------------------------------

TEST_F(EditTest, ABoundEditShowsItsFieldAndWritesWhatIsTypedWhenTheFocusLeaves) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  EXPECT_EQ(edit->Text(), u"Nováková");
  EXPECT_EQ(edit->MaxLength(), 20) << "an unlimited edit takes the string field's size";
  ASSERT_NE(edit->Field(), nullptr);
  FData.Next();
  EXPECT_EQ(edit->Text(), u"Dvořák") << "a scroll shows the next record";
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"ová");
  Run();
  EXPECT_EQ(FData.State(), vcl::dsEdit) << "typing puts the dataset into edit mode";
  other->SetFocus();
  Run();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Dvořáková") << "leaving the edit wrote the record's field";
}

// The host hands the edit's data source another open table: the edit shows that table's record, and
// what the user types goes into it, not into the table the source held before.
TEST_F(EditTest, ABoundEditFollowsItsSourceToAnotherOpenTable) {
  TProtectedDataDouble other{u"Secret"};
  other.FieldDefs().Add(u"Name", vcl::ftString, 20);
  other.FieldDefs().Add(u"Secret", vcl::ftString, 20);
  other.Open();
  other.AppendRecord({vcl::Variant(u"Svoboda"), vcl::Variant(u"klíč")});
  other.First();
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* next = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  ASSERT_EQ(edit->Text(), u"Nováková");
  FSource.SetDataSet(&other);
  EXPECT_EQ(edit->Text(), u"Svoboda");
  ASSERT_NE(edit->Field(), nullptr);
  EXPECT_EQ(edit->Field()->DataSet(), &other);
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"vá");
  Run();
  next->SetFocus();
  Run();
  EXPECT_EQ(other.FieldByName(u"Name").AsString(), u"Svobodavá");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Nováková");
  if (other.State() != vcl::dsBrowse) other.Cancel();
  // A source given no table at all: the edit shows no record's value, and takes the table again.
  FSource.SetDataSet(nullptr);
  EXPECT_EQ(edit->Text(), u"");
  FSource.SetDataSet(&FData);
  EXPECT_EQ(edit->Text(), u"Nováková");
}

// A number shown in a display format (thousands grouped, decimals fixed) is typed in its edit
// format: the edit entered shows the edit text, so that what is typed at the caret lands there and
// not at the start of a text swapped in under it; left, the edit shows the display text again.
TEST_F(EditTest, ABoundEditIsTypedInTheFieldsEditTextAndShowsItsDisplayTextWhenLeft) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Rate", vcl::ftFloat);
  data.FieldDefs().Add(u"Count", vcl::ftInteger);
  data.FieldDefs().Add(u"Note", vcl::ftString, 20);
  data.Open();
  static_cast<vcl::TFloatField&>(data.FieldByName(u"Rate")).SetDisplayFormat(u"#,##0.00");
  static_cast<vcl::TIntegerField&>(data.FieldByName(u"Count")).SetDisplayFormat(u"#,##0 ks");
  data.AppendRecord({vcl::Variant(1234.5), vcl::Variant(1234567), vcl::Variant(u"x")});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  struct Case {
    const char* what;
    const char16_t* field;
    bool editing;  // the record is in edit already (another control started it) as the edit is entered
  };
  const Case cases[] = {
      {"a float, the record browsed", u"Rate", false},
      {"a float, the record in edit", u"Rate", true},
      {"an integer, the record browsed", u"Count", false},
      {"an integer, the record in edit", u"Count", true},
  };
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  other->SetDataSource(&source);
  other->SetDataField(u"Note");
  edit->SetDataSource(&source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::TField& field = data.FieldByName(c.field);
    edit->SetDataField(c.field);
    ShowFocused(other);
    if (c.editing) {
      FWs.TypeText(u"y");
      Run();
      ASSERT_EQ(data.State(), vcl::dsEdit);
    }
    EXPECT_EQ(U8(edit->Text()), U8(field.DisplayText()));
    const String typed = field.Text() + u"7";
    edit->SetFocus();
    Run();
    EXPECT_EQ(U8(edit->Text()), U8(field.Text())) << "the edit entered shows the text to type in";
    FWs.PressKey(vcl::VK_END);
    FWs.TypeText(u"7");
    Run();
    EXPECT_EQ(U8(edit->Text()), U8(typed)) << "the digit typed at the end stays there";
    other->SetFocus();
    Run();
    EXPECT_EQ(U8(field.Text()), U8(typed)) << "the record took what was typed";
    EXPECT_EQ(U8(edit->Text()), U8(field.DisplayText())) << "the edit left shows the display text";
    data.Cancel();
  }
  FForm->Hide();
  edit->Free();
  other->Free();
}

// What was typed and written into the record is shown, once the edit is left, as the record holds
// it: a field that took it otherwise (rounded to the four decimals it keeps, in its own format)
// shows the value it keeps, not the typed text as if that were stored. A fixed-length text field
// limits the typing to its size as a plain one does, rather than dropping the rest unseen.
TEST_F(EditTest, AnEditLeftShowsWhatTheRecordTookOfTheTypedText) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Amount", vcl::ftBCD);
  data.FieldDefs().Add(u"Rate", vcl::ftFloat);
  data.FieldDefs().Add(u"When", vcl::ftDateTime);
  data.FieldDefs().Add(u"Code", vcl::ftFixedChar, 4);
  data.Open();
  data.Append();
  data.Post();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  const struct {
    const char16_t* field;
    const char16_t* typed;
    const char16_t* shown;  // in the edit left, and the record's text
  } cases[] = {
      {u"Amount", u"12,34567", u"12,3457"},
      {u"Rate", u"1e20", u"1E20"},
      {u"When", u"1.2.2003 4:05", u"01.02.2003 4:05:00"},
      {u"Code", u"ABCDEF", u"ABCD"},
  };
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&source);
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.field));
    edit->SetDataField(c.field);
    ShowFocused(edit);
    FWs.TypeText(c.typed);
    Run();
    other->SetFocus();
    Run();
    EXPECT_EQ(U8(data.FieldByName(c.field).DisplayText()), U8(c.shown));
    EXPECT_EQ(U8(edit->Text()), U8(c.shown));
    data.Cancel();
  }
  FForm->Hide();
  edit->Free();
  other->Free();
}

// An OnEnter that closes the form for good, run as the user clicks into a bound edit, leaves the
// freed edit untouched.
TEST_F(EditTest, AnEnterHandlerThatFreesTheFormLeavesTheFreedEditUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    void Run(vcl::TObject*) { std::exchange(*Form, nullptr)->Free(); }
  } closer;
  closer.Form = &FForm;
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  ShowFocused(other);
  edit->OnEnter = {&closer, &TCloser::Run};
  FWs.Click(edit->Handle(), {5, 5});
  Run();
  EXPECT_EQ(FForm, nullptr);
}

// Under the platform's style the edit's hook repaints the frame when the focus comes or goes. An
// OnEnter or OnExit that closes the form for good, run as the user clicks from one edit into the
// other, frees the edit and its hook with it: nothing of either is touched afterwards.
TEST_F(EditTest, UnderThePlatformsStyleAFocusHandlerThatFreesTheFormLeavesTheFreedHookUntouched) {
  struct TCase {
    const char* what;
    bool enter;  // OnEnter of the edit clicked into, else OnExit of the edit left
  };
  const TCase cases[] = {{"OnEnter of the edit clicked into", true}, {"OnExit of the edit left", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    mvtest::TFormCloser closer(&FForm);
    auto* left = MakeEdit<qcl::TQCLEdit>();
    auto* entered = MakeEdit<qcl::TQCLEdit>(40);
    entered->SetDataSource(&FSource);
    entered->SetDataField(u"Name");
    TScopedPlatformStyle look;
    ShowFocused(left);
    ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustEditStyleHook>(left), nullptr);
    (c.enter ? entered->OnEnter : left->OnExit) = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click(entered->Handle(), {5, 5});
    Run();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

// An edit that took its length limit from a string field follows the field it is bound to next:
// a longer field takes all that is typed, a shorter one refuses the rest while typing instead of
// cutting it off silently when the record is written, and a number field has no limit of text. A
// limit its owner set stays whatever the field.
TEST_F(EditTest, TheLengthLimitTakenFromAFieldFollowsTheFieldShown) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"Long", vcl::ftString, 20);
  data.FieldDefs().Add(u"Short", vcl::ftString, 5);
  data.FieldDefs().Add(u"Amount", vcl::ftInteger);
  data.Open();
  data.AppendRecord({vcl::Variant(u"a"), vcl::Variant(u"b"), vcl::Variant(7)});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  struct Row {
    const char* what;
    Integer ownLimit;
    const char16_t* first;
    const char16_t* second;
    Integer limit;
    const char16_t* written;
  };
  const Row rows[] = {
      {"to a shorter field", 0, u"Long", u"Short", 5, u"b1234"},
      {"to a longer field", 0, u"Short", u"Long", 20, u"a12345678"},
      {"to a number field", 0, u"Short", u"Amount", 0, u"712345678"},
      {"the owner's limit", 3, u"Short", u"Long", 3, u"a12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    auto* other = MakeEdit<qcl::TQCLEdit>(40);
    edit->SetMaxLength(row.ownLimit);
    edit->SetDataSource(&source);
    edit->SetDataField(row.first);
    edit->SetDataField(row.second);
    EXPECT_EQ(edit->MaxLength(), row.limit);
    ShowFocused(edit);
    FWs.PressKey(vcl::VK_END);
    FWs.TypeText(u"12345678");
    Run();
    other->SetFocus();
    Run();
    EXPECT_EQ(data.FieldByName(row.second).AsString(), row.written);
    EXPECT_EQ(edit->Text(), row.written) << "the edit shows what the record holds";
    data.Cancel();
    edit->Free();
    other->Free();
  }
}

// A text field of size N holds N characters of any kind: what is typed into a bound edit is what the
// record keeps, what the stored file keeps and what comes back from it. The edit refuses what goes
// beyond the size while typing, a character outside the basic plane counting as two as everywhere
// else, and is never cut in half.
TEST_F(EditTest, ATextFieldKeepsAsManyCharactersAsItsSizeWhateverTheyAre) {
  mirvanetest::TempFolder folder("mv-edit-");
  const String file = vcl::Utf8ToString(folder.Native("names.tree"));
  enum THow { Typed, Pasted };
  struct Row {
    const char* what;
    THow how;
    const char16_t* typed;
    const char16_t* kept;
  };
  const Row rows[] = {
      {"plain letters at the size", Typed, u"abcde", u"abcde"},
      {"Czech letters at the size", Typed, u"žluťá", u"žluťá"},
      {"Czech letters beyond the size", Typed, u"žluťák", u"žluťá"},
      {"a four-byte character at the end", Typed, u"abc\U0001F600", u"abc\U0001F600"},
      {"a four-byte character beyond the size", Typed, u"abcd\U0001F600", u"abcd"},
      {"pasted beyond the size", Pasted, u"abcd\U0001F600", u"abcd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    cmpl::TQvMemoryDataset data;
    data.FieldDefs().Add(u"Name", vcl::ftString, 5);
    data.Open();
    data.Append();
    data.Post();
    vcl::TDataSource source;
    source.SetDataSet(&data);
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->SetDataSource(&source);
    edit->SetDataField(u"Name");
    ShowFocused(edit);
    if (row.how == Typed) {
      FWs.TypeText(row.typed);
    } else {
      vcl::Clipboard()->SetAsText(row.typed);
      FWs.KeyDown(u'V', vcl::ssCtrl);
      FWs.TypeText(u"\x16");
      FWs.KeyUp(u'V', vcl::ssCtrl);
    }
    Run();
    FOk->SetFocus();
    Run();
    data.Post();
    EXPECT_EQ(data.FieldByName(u"Name").AsString(), row.kept);
    EXPECT_EQ(edit->Text(), row.kept) << "the edit shows what the record holds";

    auto tree = data::NewDataTree();
    data::TQvMarshal().SaveDataSet(tree, u"Names", &data);
    tree->SaveToFile(file);
    auto read = data::NewDataTree();
    read->LoadFromFile(file);
    cmpl::TQvMemoryDataset loaded;
    data::TQvMarshal().LoadDataSet(read, u"Names", &loaded);
    EXPECT_EQ(loaded.FieldByName(u"Name").Size(), 5);
    EXPECT_EQ(loaded.FieldByName(u"Name").AsString(), row.kept) << "the stored file gives back what was kept";
    edit->Free();
  }
}

/// The first and the last column of AControl's client area, in its middle row, that the painting
/// left in another colour than the background of column 1; {-1, -1} when none.
std::pair<Integer, Integer> InkColumns(vcl::THeadlessWindowSystem& AWs, vcl::TWinControl* AControl) {
  const vcl::TPoint row{1, AControl->ClientHeight() / 2};
  const vcl::TColorRef back = AWs.PixelAt(AControl->Handle(), row);
  std::pair<Integer, Integer> ink{-1, -1};
  for (Integer x = 0; x < AControl->ClientWidth(); ++x) {
    for (Integer y = 2; y < AControl->ClientHeight() - 2; ++y) {
      if (AWs.PixelAt(AControl->Handle(), {x, y}) == back) continue;
      if (ink.first < 0) ink.first = x;
      ink.second = x;
      break;
    }
  }
  return ink;
}

// The edit takes the alignment and the edit mask of the field it shows: a number stands at the
// right edge, a masked text is typed into its mask; a record whose masked field is empty lets the
// focus go without a word, and an edit whose data set closed is left-aligned and unmasked.
TEST_F(EditTest, ABoundEditTakesItsFieldsAlignmentAndEditMask) {
  cmpl::TQvMemoryDataset data;
  data.FieldDefs().Add(u"Amount", vcl::ftInteger);
  data.FieldDefs().Add(u"Zip", vcl::ftString, 6);
  data.Open();
  data.FieldByName(u"Zip").SetEditMask(u"000 00;1;_");
  data.AppendRecord({vcl::Variant(42), vcl::Variant(u"110 00")});
  data.Append();
  data.Post();
  data.First();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  auto* amount = MakeEdit<qcl::TQCLEdit>();
  auto* zip = MakeEdit<qcl::TQCLEdit>(40);
  amount->SetDataSource(&source);
  amount->SetDataField(u"Amount");
  zip->SetDataSource(&source);
  zip->SetDataField(u"Zip");
  FForm->Show();
  Run();
  const auto [first, last] = InkColumns(FWs, amount);
  EXPECT_GT(first, amount->ClientWidth() / 2) << "the number is not at the left edge";
  EXPECT_GE(last, amount->ClientWidth() - 8) << "the number ends at the right edge";
  EXPECT_LT(InkColumns(FWs, zip).first, 5) << "the text field keeps to the left";

  zip->SetFocus();
  FWs.PressKey(vcl::VK_HOME);
  FWs.TypeText(u"25101");
  Run();
  EXPECT_EQ(zip->Text(), u"251 01") << "the digits were typed into the mask";
  amount->SetFocus();
  Run();
  EXPECT_EQ(data.FieldByName(u"Zip").AsString(), u"251 01");
  data.Post();

  data.Next();
  EXPECT_EQ(zip->Text(), u"");
  zip->SetFocus();
  Run();
  amount->SetFocus();
  Run();
  EXPECT_EQ(FForm->ActiveControl(), amount)
      << "an empty masked field the user did not touch lets the focus go";

  data.Close();
  EXPECT_EQ(amount->Alignment(), vcl::taLeftJustify) << "no field: left-aligned";
  EXPECT_EQ(zip->EditMask(), u"") << "no field: no mask";
  amount->Free();
  zip->Free();
}

// The field refuses the typed value when the focus leaves by Tab: the focus stays in the edit with
// the whole text selected, and the record keeps its old value.
TEST_F(EditTest, AValueTheFieldRefusesOnExitKeepsTheFocusInTheEditWithTheTextSelected) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  FData.FieldByName(u"Name").OnValidate = vcl::TFieldNotifyEvent(this, &EditTest::RefuseName);
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"x");
  FWs.PressKey(vcl::VK_TAB);
  Run();
  EXPECT_EQ(FForm->ActiveControl(), edit);
  EXPECT_NE(FForm->ActiveControl(), other);
  EXPECT_EQ(edit->Text(), u"Nováková" u"x");
  EXPECT_EQ(edit->SelStart(), 0);
  EXPECT_EQ(edit->SelLength(), static_cast<Integer>(edit->Text().size()));
  FData.Cancel();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Nováková");
}

// A bound edit and a bound memo take only the characters their field accepts: typed keys the field
// refuses beep and are dropped at once, not refused only when the focus leaves.
TEST_F(EditTest, ABoundEditAndMemoDropTheTypedCharactersTheirFieldRefuses) {
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Count", vcl::ftInteger);
  data.FieldDefs().Add(u"Rate", vcl::ftFloat);
  data.FieldDefs().Add(u"Day", vcl::ftDate);
  data.FieldDefs().Add(u"Note", vcl::ftString, 20);
  data.Open();
  data.Append();
  data.Post();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  const String sep(1, vcl::FormatSettings().DecimalSeparator);
  struct Case {
    const char16_t* field;
    String typed, shown;
    unsigned beeps;
  };
  const Case cases[] = {
      {u"Count", u"-1x2" + sep + u"5e3", u"-1253", 3},
      {u"Rate", u"-1x2" + sep + u"5e3", u"-12" + sep + u"5e3", 1},
      {u"Day", u"1x2", u"1x2", 0},
      {u"Note", u"1x2", u"1x2", 0},
  };
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* memo = new qcl::TQvMemo(FForm);
  memo->SetParent(FForm);
  memo->SetBounds(8, 40, 200, 60);
  for (vcl::TWinControl* control : {static_cast<vcl::TWinControl*>(edit), static_cast<vcl::TWinControl*>(memo)}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(U8(String(control == edit ? u"edit, " : u"memo, ") + c.field));
      data.Cancel();
      if (control == edit) {
        edit->SetDataSource(&source);
        edit->SetDataField(c.field);
      } else {
        memo->SetDataSource(&source);
        memo->SetDataField(c.field);
      }
      ShowFocused(control);
      const unsigned beeps = vcl::MessageBeepCount();
      FWs.TypeText(c.typed);
      Run();
      EXPECT_EQ(U8(control->Text()), U8(c.shown));
      EXPECT_EQ(vcl::MessageBeepCount() - beeps, c.beeps);
    }
  }
  FForm->Hide();
  edit->Free();
  memo->Free();
  data.Cancel();
}

TEST_F(EditTest, AnEditWhoseLinkIsSwitchedOffKeepsStillUntilItIsSwitchedOnAgain) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  vcl::IPtr<qcl::IQvDataLinkControl> control;
  ASSERT_EQ(edit->QueryInterface(qcl::IQvDataLinkControl::IID, reinterpret_cast<void**>(&control)), vcl::S_OK);
  EXPECT_FALSE(control->GetDataLinkEnabled()) << "no link yet";
  edit->SetDataSource(&FSource);
  EXPECT_FALSE(control->IsDataLinkActive()) << "a data source without a field name";
  edit->SetDataField(u"Name");
  EXPECT_TRUE(control->IsDataLinkActive());
  control->SetDataLinkEnabled(false);
  FData.Next();
  EXPECT_EQ(edit->Text(), u"Nováková") << "a switched-off link does not show the scroll";
  control->SetDataLinkEnabled(true);
  EXPECT_EQ(edit->Text(), u"Dvořák") << "switched on, the edit shows the record it stands on";

  // Switched on, the edit shows the record: its OnChange may close the form for good, with the edit
  // and its link, and nothing of them is touched afterwards.
  control = nullptr;
  edit->SetDataLinkEnabled(false);
  FData.Prior();
  mvtest::TFormCloser closer(&FForm);
  edit->OnChange = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
  edit->SetDataLinkEnabled(true);
  EXPECT_EQ(closer.Count, 1);
}

TEST_F(EditTest, EnterAndEscapeReachTheFormsButtonsAndActOnTheRecordFirst) {
  struct Case {
    const char* what;
    bool bound;
    vcl::Word key;
    int ok, cancel;
    const char16_t* field;  // the field's value afterwards
    const char16_t* text;   // the edit's text afterwards
  };
  const Case cases[] = {
      {"Enter in an unbound edit presses OK", false, vcl::VK_RETURN, 1, 0, u"Nováková", u"Novákovák"},
      {"Escape in an unbound edit presses Storno", false, vcl::VK_ESCAPE, 0, 1, u"Nováková", u"Novákovák"},
      {"Enter in a bound edit writes the record, then presses OK", true, vcl::VK_RETURN, 1, 0, u"Novákovák",
       u"Novákovák"},
      {"Escape in a bound edit takes the field's value back, then presses Storno", true, vcl::VK_ESCAPE, 0, 1,
       u"Nováková", u"Nováková"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->SetText(u"Nováková");
    if (c.bound) {
      edit->SetDataSource(&FSource);
      edit->SetDataField(u"Name");
    }
    ShowFocused(edit);
    FOkClicks = FCancelClicks = 0;
    FWs.PressKey(vcl::VK_END);
    FWs.TypeText(u"k");
    FWs.PressKey(c.key);
    Run();
    EXPECT_EQ(FOkClicks, c.ok);
    EXPECT_EQ(FCancelClicks, c.cancel);
    EXPECT_EQ(FData.FieldByName(u"Name").AsString(), c.field);
    EXPECT_EQ(edit->Text(), c.text);
    FData.Cancel();
    edit->Free();
  }
}

TEST_F(EditTest, AProtectedFieldShowsStarsAndKeepsTheEditReadOnlyAndDisabled) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Secret");
  EXPECT_EQ(edit->Text(), u"*****");
  edit->SetReadOnly(false);
  edit->SetEnabled(true);
  EXPECT_TRUE(edit->ReadOnly()) << "whatever is assigned, a hidden field stays read-only";
  EXPECT_FALSE(edit->Enabled());
  edit->SetDataField(u"Name");
  edit->CorrectDataProtectionAccessible();
  edit->SetEnabled(true);
  EXPECT_EQ(edit->Text(), u"Nováková");
  EXPECT_FALSE(edit->ReadOnly()) << "the requested state comes back with an accessible field";
  EXPECT_TRUE(edit->Enabled());
}

TEST_F(EditTest, ClipboardMessagesAreRefusedSilentlyByAReadOnlyEditAndRolledBackOnFailure) {
  vcl::Clipboard()->SetAsText(u"vloženo");
  struct Case {
    const char* what;
    bool readOnly, bound, failing;
    vcl::Cardinal msg;
    const char16_t* text;
    int failures;
    vcl::Word key = 0;  // pressed instead of sending msg
    vcl::TShiftState shift = 0;
  };
  const Case cases[] = {
      {"paste into a writable edit", false, false, false, vcl::WM_PASTE, u"vloženo", 0},
      {"paste into a read-only edit does nothing", true, false, false, vcl::WM_PASTE, u"Nováková", 0},
      {"cut from a read-only edit does nothing", true, false, false, vcl::WM_CUT, u"Nováková", 0},
      {"clear in a bound edit empties it and edits the record", false, true, false, vcl::WM_CLEAR, u"", 0},
      {"a failing paste puts the text back", false, false, true, vcl::WM_PASTE, u"Nováková", 1},
      // The keys ask the edit for the same messages, so the same rules hold.
      {"a failing Ctrl+V puts the text back", false, false, true, vcl::WM_PASTE, u"Nováková", 1, u'V',
       vcl::ssCtrl},
      {"a failing Shift+Insert puts the text back", false, false, true, vcl::WM_PASTE, u"Nováková", 1,
       vcl::VK_INSERT, vcl::ssShift},
      {"Ctrl+X from a bound edit edits the record", false, true, false, vcl::WM_CUT, u"", 0, u'X',
       vcl::ssCtrl},
  };
  struct TFailingEdit : qcl::TQCLEdit {
    using qcl::TQCLEdit::TQCLEdit;
    bool fail = false;
    int failures = 0;
    void AfterUnboundTextChange() override {
      if (fail) throw vcl::Exception(u"failed");
    }
    void ClipboardActionFailed() override { ++failures; }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<TFailingEdit>();
    if (c.bound) {
      edit->SetDataSource(&FSource);
      edit->SetDataField(u"Name");
    } else {
      edit->SetText(u"Nováková");
    }
    edit->fail = c.failing;
    edit->SetReadOnly(c.readOnly);
    ShowFocused(edit);
    edit->SelectAll();
    if (c.key) {
      // As a keyboard gives it: the key, and for a letter with Ctrl the control character it types.
      FWs.KeyDown(c.key, c.shift);
      if (c.shift == vcl::ssCtrl) FWs.TypeText(vcl::String(1, static_cast<char16_t>(c.key - u'A' + 1)));
      FWs.KeyUp(c.key, c.shift);
      Run();
    } else {
      edit->Perform(c.msg, 0, 0);
    }
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_EQ(edit->failures, c.failures);
    EXPECT_EQ(FData.State(), c.bound ? vcl::dsEdit : vcl::dsBrowse);
    FData.Cancel();
    edit->Free();
  }
}

// OnChange may close the form for good: a paste, a typed character or Delete, bound or not, in an
// edit, a masked edit or a memo then touches nothing of the freed control afterwards.
TEST_F(EditTest, AChangeHandlerThatFreesTheFormLeavesTheFreedEditUntouched) {
  vcl::Clipboard()->SetAsText(u"vloženo");
  enum TStep { stPaste, stType, stDelete };
  struct TCase {
    const char* what;
    TControlKind kind;
    bool bound;
    TStep step;
  };
  const TCase cases[] = {
      {"a paste into an edit", ckEdit, false, stPaste},
      {"a paste into a bound edit", ckEdit, true, stPaste},
      {"a paste into a memo", ckMemo, false, stPaste},
      {"a character typed into an edit", ckEdit, false, stType},
      {"a character typed into a masked edit", ckMaskedEdit, false, stType},
      {"Delete in an edit", ckEdit, false, stDelete},
      {"a character typed into a memo", ckMemo, false, stType},
      {"a character typed into a bound memo", ckMemo, true, stType},
      {"a character typed into a bound edit", ckEdit, true, stType},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    vcl::TWinControl* control = MakeControl(c.kind, c.bound);
    if (c.kind == ckEdit && !c.bound) static_cast<qcl::TQCLEdit*>(control)->SetText(u"abc");
    ShowFocused(control);
    // Once the control has the focus, whose entry reads the field anew.
    if (auto* memo = dynamic_cast<qcl::TQCLMemo*>(control))
      memo->OnChange = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    else
      static_cast<qcl::TQCLEdit*>(control)->OnChange = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    switch (c.step) {
      case stPaste:
        FWs.KeyDown(u'V', vcl::ssCtrl);
        FWs.TypeText(u"\x16");
        FWs.KeyUp(u'V', vcl::ssCtrl);
        break;
      case stType:
        FWs.KeyDown(u'5');
        FWs.TypeText(u"5");
        FWs.KeyUp(u'5');
        break;
      case stDelete: FWs.PressKey(vcl::VK_DELETE); break;
    }
    Run();
    EXPECT_EQ(FForm, nullptr);
    FData.Cancel();
  }
}

// A key's own event may close the form for good: the edit, memo or combo box whose OnKeyDown or
// OnKeyPress freed it touches nothing of itself afterwards, bound or not.
TEST_F(EditTest, AKeyHandlerThatFreesTheFormLeavesTheFreedControlUntouched) {
  struct TCase {
    const char* what;
    TControlKind kind;
    bool bound, onKeyDown;
    std::function<void(vcl::THeadlessWindowSystem&)> key;
  };
  const auto enter = [](vcl::THeadlessWindowSystem& AWs) {
    AWs.KeyDown(vcl::VK_RETURN);
    AWs.TypeText(u"\r");
    AWs.KeyUp(vcl::VK_RETURN);
  };
  const auto letter = [](vcl::THeadlessWindowSystem& AWs) {
    AWs.KeyDown(u'X');
    AWs.TypeText(u"x");
    AWs.KeyUp(u'X');
  };
  const auto del = [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_DELETE); };
  const auto down = [](vcl::THeadlessWindowSystem& AWs) { AWs.PressKey(vcl::VK_DOWN); };
  const TCase cases[] = {
      {"Enter in an edit, OnKeyPress", ckEdit, false, false, enter},
      {"Enter in a bound edit, OnKeyPress", ckEdit, true, false, enter},
      {"a letter in a bound edit, OnKeyPress", ckEdit, true, false, letter},
      {"Delete in a bound edit, OnKeyDown", ckEdit, true, true, del},
      {"Delete in a memo, OnKeyDown", ckMemo, false, true, del},
      {"Delete in a bound memo, OnKeyDown", ckMemo, true, true, del},
      {"a letter in a bound memo, OnKeyPress", ckMemo, true, false, letter},
      {"Down in a bound drop-down list, OnKeyDown", ckDropDownList, true, true, down},
      {"a letter in a bound drop-down list, OnKeyPress", ckDropDownList, true, false, letter},
      {"Down in a combo box's edit part, OnKeyDown", ckDropDown, false, true, down},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    vcl::TWinControl* control = MakeControl(c.kind, c.bound);
    ShowFocused(control);
    if (c.onKeyDown)
      control->OnKeyDown = vcl::TKeyEvent(this, &EditTest::FreeFormOnKeyDown);
    else
      control->OnKeyPress = vcl::TKeyPressEvent(this, &EditTest::FreeFormOnKeyPress);
    c.key(FWs);
    Run();
    EXPECT_EQ(FForm, nullptr);
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
}

// The field's OnChange closes the form for good as the bound control writes its text to the record:
// the user leaves the control by Tab or a click, or presses Enter. The form owns the control and its
// data source; the record is written, and nothing freed is touched afterwards.
TEST_F(EditTest, AFieldChangeThatFreesTheFormAsTheControlWritesTheRecordLeavesNothingFreedTouched) {
  enum TStep { stTab, stClick, stEnter };
  struct TCase {
    const char* what;
    TControlKind kind;
    TStep step;
  };
  const TCase cases[] = {
      {"an edit left by Tab", ckEdit, stTab},
      {"an edit left by a click", ckEdit, stClick},
      {"Enter in an edit", ckEdit, stEnter},
      {"a memo left by Tab", ckMemo, stTab},
      {"a memo left by a click", ckMemo, stClick},
  };
  vcl::TField& name = FData.FieldByName(u"Name");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    auto* source = new vcl::TDataSource(FForm);
    source->SetDataSet(&FData);
    vcl::TWinControl* control = MakeControl(c.kind, false);
    if (auto* edit = dynamic_cast<qcl::TQCLEdit*>(control)) {
      edit->SetDataSource(source);
      edit->SetDataField(u"Name");
    } else {
      auto* memo = static_cast<qcl::TQCLMemo*>(control);
      memo->SetDataSource(source);
      memo->SetDataField(u"Name");
    }
    auto* other = MakeEdit<qcl::TQCLEdit>(120);
    ShowFocused(control);
    FWs.TypeText(u"x");
    Run();
    name.OnChange = vcl::TFieldNotifyEvent(this, &EditTest::FreeFormOnFieldChange);
    switch (c.step) {
      case stTab: FWs.PressKey(vcl::VK_TAB); break;
      case stClick: FWs.Click(other->Handle(), {5, 5}); break;
      case stEnter: FWs.PressKey(vcl::VK_RETURN); break;
    }
    Run();
    name.OnChange = nullptr;
    EXPECT_EQ(FForm, nullptr);
    EXPECT_NE(name.AsString().find(u'x'), String::npos) << "the record was written";
    FData.Cancel();
  }
  // The field refusing the value instead: the focus stays in the control, whose form stays too.
  for (const TCase& c : cases) {
    if (c.step == stEnter) continue;
    SCOPED_TRACE(c.what);
    MakeForm();
    auto* source = new vcl::TDataSource(FForm);
    source->SetDataSet(&FData);
    vcl::TWinControl* control = MakeControl(c.kind, false);
    if (auto* edit = dynamic_cast<qcl::TQCLEdit*>(control)) {
      edit->SetDataSource(source);
      edit->SetDataField(u"Name");
    } else {
      auto* memo = static_cast<qcl::TQCLMemo*>(control);
      memo->SetDataSource(source);
      memo->SetDataField(u"Name");
    }
    auto* other = MakeEdit<qcl::TQCLEdit>(120);
    ShowFocused(control);
    FWs.TypeText(u"x");
    Run();
    name.OnValidate = vcl::TFieldNotifyEvent(this, &EditTest::RefuseName);
    if (c.step == stTab) FWs.PressKey(vcl::VK_TAB);
    else FWs.Click(other->Handle(), {5, 5});
    Run();
    name.OnValidate = nullptr;
    ASSERT_NE(FForm, nullptr);
    EXPECT_TRUE(control->Focused() || vcl::IsWindowWithin(vcl::GetFocus(), control->Handle()));
    EXPECT_FALSE(other->Focused());
    FData.Cancel();
    vcl::TComponent::Free(std::exchange(FForm, nullptr));
  }
}

// Escape takes the field's value back into a bound edit the user typed into, and the edit's
// OnChange closes the form for good as that text comes back: the form, the edit and its link go,
// nothing of them is touched afterwards, and the record keeps the field's value.
TEST_F(EditTest, AChangeHandlerThatFreesTheFormAsEscapeTakesTheFieldBackLeavesTheFreedEditUntouched) {
  auto* edit = static_cast<qcl::TQCLEdit*>(MakeControl(ckEdit, true));
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"k");
  Run();
  ASSERT_EQ(FData.State(), vcl::dsEdit);
  edit->OnChange = vcl::TNotifyEvent(this, &EditTest::FreeForm);
  FWs.PressKey(vcl::VK_ESCAPE);
  Run();
  EXPECT_EQ(FForm, nullptr);
  EXPECT_EQ(FCancelClicks, 0) << "the form's cancel button went with it";
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Nováková");
  FData.Cancel();
}

// The data set's AfterEdit closes the form for good as the user's first change puts the record into
// edit: the control that asked for edit mode goes with the form and touches nothing of itself.
TEST_F(EditTest, AnAfterEditThatFreesTheFormAsTheFirstKeyStartsEditingLeavesTheFreedControlUntouched) {
  struct TCase {
    const char* what;
    TControlKind kind;
    vcl::Word key;  // pressed, then its character typed when it has one
    const char16_t* text;
    vcl::TShiftState shift = 0;
  };
  vcl::Clipboard()->SetAsText(u"vloženo");
  const TCase cases[] = {
      {"a letter in an edit", ckEdit, u'X', u"x"},
      {"Delete in an edit", ckEdit, vcl::VK_DELETE, nullptr},
      {"a letter in a memo", ckMemo, u'X', u"x"},
      {"Delete in a memo", ckMemo, vcl::VK_DELETE, nullptr},
      {"a letter in a drop-down combo box", ckDropDown, u'X', u"x"},
      {"Delete in a drop-down combo box", ckDropDown, vcl::VK_DELETE, nullptr},
      {"Backspace in a drop-down combo box", ckDropDown, vcl::VK_BACK, u"\b"},
      {"Down in a drop-down list", ckDropDownList, vcl::VK_DOWN, nullptr},
      {"F4 in a drop-down list", ckDropDownList, vcl::VK_F4, nullptr},
      {"Ctrl+V in an edit", ckEdit, u'V', u"\x16", vcl::ssCtrl},
      {"Ctrl+V in a drop-down combo box", ckDropDown, u'V', u"\x16", vcl::ssCtrl},
      {"Shift+Insert in a drop-down combo box", ckDropDown, vcl::VK_INSERT, nullptr, vcl::ssShift},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    vcl::TWinControl* control = MakeControl(c.kind, true);
    ShowFocused(control);
    ASSERT_EQ(FData.State(), vcl::dsBrowse);
    FData.AfterEdit = vcl::TDataSetNotifyEvent(this, &EditTest::FreeFormOnDataSet);
    FWs.KeyDown(c.key, c.shift);
    if (c.text) FWs.TypeText(c.text);
    FWs.KeyUp(c.key, c.shift);
    Run();
    FData.AfterEdit = nullptr;
    EXPECT_EQ(FForm, nullptr);
    FData.Cancel();
  }
}

// The form usually owns the dataset its controls show: a BeforeEdit that closes the form for good as
// the user's first change asks for edit mode frees the dataset under that step. The edit is given
// up there, and nothing of the dataset or the control is touched afterwards.
TEST_F(EditTest, ABeforeEditThatFreesTheFormWithItsDatasetLeavesBothUntouched) {
  struct TCase {
    const char* what;
    TControlKind kind;
    vcl::Word key;  // pressed, then its character typed when it has one
    const char16_t* text;
  };
  const TCase cases[] = {
      {"a letter in an edit", ckEdit, u'X', u"x"},
      {"Delete in an edit", ckEdit, vcl::VK_DELETE, nullptr},
      {"a letter in a memo", ckMemo, u'X', u"x"},
      {"a letter in a drop-down combo box", ckDropDown, u'X', u"x"},
      {"Down in a drop-down list", ckDropDownList, vcl::VK_DOWN, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    auto* data = new cmpl::TRxMemoryData(FForm);
    data->FieldDefs().Add(u"Name", vcl::ftString, 20);
    data->Open();
    data->AppendRecord({vcl::Variant(u"Nováková")});
    FSource.SetDataSet(data);
    vcl::TWinControl* control = MakeControl(c.kind, true);
    ShowFocused(control);
    data->BeforeEdit = vcl::TDataSetNotifyEvent(this, &EditTest::FreeFormOnDataSet);
    FWs.KeyDown(c.key);
    if (c.text) FWs.TypeText(c.text);
    FWs.KeyUp(c.key);
    Run();
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(FSource.DataSet(), nullptr) << "the dataset went with the form";
  }
  FSource.SetDataSet(&FData);
}

// A persistent field may be owned by the form while its dataset lives elsewhere. The field's
// OnValidate closes the form for good as the typed value is written on leaving the edit: the field
// goes with the form, its value is not written, and the dataset goes on as it was, its other fields
// still writable.
TEST_F(EditTest, AnOnValidateThatFreesTheFormWithItsFieldLeavesTheDatasetSound) {
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "a click elsewhere" : "Tab");
    if (!FForm) MakeForm();
    FData.Close();
    for (vcl::TComponent* owner : {static_cast<vcl::TComponent*>(FForm), static_cast<vcl::TComponent*>(&FData)}) {
      const char16_t* name = owner == FForm ? u"Name" : u"Secret";
      if (FData.FindField(name)) continue;  // the dataset's own field stays from the first round
      auto* field = new vcl::TStringField(owner);
      field->SetFieldName(name);
      field->SetSize(20);
      field->SetDataSet(&FData);
    }
    FData.Open();
    FData.AppendRecord({vcl::Variant(u"Nováková"), vcl::Variant(u"heslo")});
    vcl::TWinControl* control = MakeControl(ckEdit, true);
    auto* other = MakeEdit<qcl::TQCLEdit>(40);
    ShowFocused(control);
    FWs.TypeText(u"x");
    Run();
    ASSERT_EQ(FData.State(), vcl::dsEdit);
    FData.FieldByName(u"Name").OnValidate = vcl::TFieldNotifyEvent(this, &EditTest::FreeFormOnFieldChange);
    if (click) FWs.Click(other->Handle(), {5, 5});
    else FWs.PressKey(vcl::VK_TAB);
    Run();
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(FData.FindField(u"Name"), nullptr) << "the field went with the form";
    EXPECT_EQ(FData.State(), vcl::dsEdit);
    FData.FieldByName(u"Secret").SetAsString(u"jiné");
    FData.Post();
    EXPECT_EQ(FData.FieldByName(u"Secret").AsString(), u"jiné");
  }
}

// The focus is moved to an edit to act there (a field asking for its control's focus, as a check of
// the record pointing at the field to put right; a click on the edit's button glyph), and the
// control the focus leaves closes the form for good in its OnExit: the edit, its link and its
// button go with the form, and nothing of them is touched afterwards (no button click either),
// whether the data source goes too or stays.
TEST_F(EditTest, AFocusChangeThatFreesTheFormStopsWhatWasToFollowInTheEdit) {
  enum TWay { wFieldRequest, wFieldRequestSourceOnForm, wGlyphClick };
  const struct {
    const char* what;
    TWay way;
  } cases[] = {
      {"a field's request, a data source of its own", wFieldRequest},
      {"a field's request, the form's data source", wFieldRequestSourceOnForm},
      {"a click on the button glyph", wGlyphClick},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    vcl::TDataSource* source = c.way == wFieldRequestSourceOnForm ? new vcl::TDataSource(FForm) : &FSource;
    source->SetDataSet(&FData);
    auto* first = MakeEdit<qcl::TQCLEdit>();
    auto* bound = MakeEdit<qcl::TQCLEdit>(40);
    bound->SetDataSource(source);
    bound->SetDataField(u"Name");
    bound->Button()->SetVisible(true);
    TNotifyCounter clicks;
    bound->OnButtonClick = clicks.Event();
    first->OnExit = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    ShowFocused(first);
    if (c.way == wGlyphClick) FWs.Click(bound->Button()->Glyph()->Handle(), {3, 3});
    else FData.FieldByName(u"Name").FocusControl();
    Run();
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(clicks.Count, 0);
  }
}

// The focus comes to a bound control by Tab or by a click, and a handler closes the form for good:
// the control's own OnEnter, or the OnExit of the control the focus leaves (a click into a control
// that takes the focus itself as it is pressed). The control goes with the form and nothing of it
// is touched afterwards.
TEST_F(EditTest, AnEnterOrExitHandlerThatFreesTheFormLeavesTheControlEnteredUntouched) {
  const struct {
    const char* what;
    TControlKind kind;
  } kinds[] = {{"an edit", ckEdit},   {"a masked edit", ckMaskedEdit},          {"a memo", ckMemo},
               {"a combo box", ckDropDown}, {"a drop-down list", ckDropDownList}};
  for (const auto& k : kinds)
    for (const bool click : {false, true})
      for (const bool onEnter : {true, false}) {
        if (!onEnter && !click) continue;
        SCOPED_TRACE(std::string(k.what) + (click ? ", a click" : ", Tab") + (onEnter ? ", its OnEnter" : ", OnExit"));
        if (!FForm) MakeForm();
        auto* first = MakeEdit<qcl::TQCLEdit>();
        vcl::TWinControl* control = MakeControl(k.kind, true);
        control->SetTop(40);
        (onEnter ? control->OnEnter : first->OnExit) = vcl::TNotifyEvent(this, &EditTest::FreeForm);
        ShowFocused(first);
        FWs.Advance(1000);  // not a double click
        if (click) FWs.Click(control->Handle(), {5, 5});
        else FWs.PressKey(vcl::VK_TAB);
        Run();
        EXPECT_EQ(FForm, nullptr);
      }
  // A press on a part of a control that takes the focus for it: an item of a simple combo box's
  // list, a navigator's button.
  for (const bool navigator : {false, true}) {
    SCOPED_TRACE(navigator ? "a navigator's button" : "a simple combo box's list");
    if (!FForm) MakeForm();
    auto* first = MakeEdit<qcl::TQCLEdit>();
    first->OnExit = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    vcl::HWND window = 0;
    vcl::TPoint at{5, 5};
    if (navigator) {
      auto* nav = new qcl::TQvDBNavigator(FForm);
      nav->SetParent(FForm);
      nav->SetBounds(8, 40, 240, 25);
      nav->SetDataSource(&FSource);
      nav->SetTabStop(true);  // it takes the focus as a button is pressed
      window = nav->Handle();
      at.X += nav->GetButton(qcl::qvnbNext)->Left();
    } else {
      auto* box = new qcl::TQCLComboBox(FForm);
      box->SetParent(FForm);
      box->SetBounds(8, 40, 150, 120);
      box->SetStyle(qcl::csSimple);
      for (const char16_t* city : {u"Praha", u"Plzeň", u"Brno"}) box->AddItem(city);
      window = box->List()->Handle();
    }
    ShowFocused(first);
    FWs.Advance(1000);
    FWs.Click(window, at);
    Run();
    EXPECT_EQ(FForm, nullptr);
  }
}

// Under a custom style, a button, a check box or a radio group gets the focus by a click or by Tab
// while a handler closes the form for good (the OnExit of the control left, or the control's own
// OnEnter): the control and its style hook go with the form and nothing of them is touched
// afterwards.
TEST_F(EditTest, AStyledControlEnteredAsTheFormClosesIsNotTouchedAfterwards) {
  TRecordingStyle recording;
  TScopedStyle style(&recording);
  enum TKind { kButton, kCheckBox, kRadioGroup };
  enum TWay { wClickLeftExit, wClickOwnEnter, wTabOwnEnter };
  const char* const kindNames[] = {"a button", "a check box", "a radio group"};
  const char* const wayNames[] = {"a click, the OnExit of the control left", "a click, its OnEnter", "Tab, its OnEnter"};
  for (const TKind kind : {kButton, kCheckBox, kRadioGroup})
    for (const TWay way : {wClickLeftExit, wClickOwnEnter, wTabOwnEnter}) {
      SCOPED_TRACE(std::string(kindNames[kind]) + ", " + wayNames[way]);
      if (!FForm) MakeForm();
      auto* first = MakeEdit<qcl::TQCLEdit>();
      vcl::TWinControl* control = nullptr;
      vcl::TWinControl* pressed = nullptr;
      switch (kind) {
        case kButton: control = pressed = new qcl::TQCLButton(FForm); break;
        case kCheckBox: control = pressed = new qcl::TQCLCheckBox(FForm); break;
        case kRadioGroup: control = new qcl::TQCLRadioGroup(FForm); break;
      }
      control->SetParent(FForm);
      control->SetBounds(8, 40, 150, kind == kRadioGroup ? 80 : 25);
      if (auto* group = dynamic_cast<qcl::TQCLRadioGroup*>(control)) {
        group->Items()->Add(u"hotově");
        group->Items()->Add(u"kartou");
        group->SetItemIndex(0);
        pressed = group->Buttons(1);
      }
      (way == wClickLeftExit ? first->OnExit : control->OnEnter) = vcl::TNotifyEvent(this, &EditTest::FreeForm);
      ShowFocused(first);
      FWs.Advance(1000);  // not a double click
      if (way == wTabOwnEnter) FWs.PressKey(vcl::VK_TAB);
      else FWs.Click(pressed->Handle(), {5, 5});
      Run();
      EXPECT_EQ(FForm, nullptr);
    }
}

// A masked edit left half filled, by Tab or by a click on another control, refuses to let the focus
// go: the error is reported and the edit keeps the focus (the form's, the screen's and the window
// system's), so that what is typed next completes its value; the other control hears no OnEnter.
TEST_F(EditTest, AMaskedEditLeftHalfFilledKeepsTheFocus) {
  struct TReports : vcl::TObject {
    int count = 0;
    void Report(vcl::TObject*, const vcl::Exception&) { ++count; }
  } reports;
  vcl::Application()->OnException = vcl::TExceptionEvent(&reports, &TReports::Report);
  const vcl::TScopeExit quiet([] { vcl::Application()->OnException = nullptr; });
  for (const bool click : {false, true}) {
    SCOPED_TRACE(click ? "a click" : "Tab");
    if (!FForm) MakeForm();
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->SetEditMask(u"000;1;_");
    auto* other = MakeEdit<qcl::TQCLEdit>(40);
    TNotifyCounter enters, exits;
    other->OnEnter = enters.Event();
    edit->OnExit = exits.Event();
    ShowFocused(edit);
    reports.count = 0;
    const auto leave = [&] {
      FWs.Advance(1000);  // not a double click
      if (click) FWs.Click(other->Handle(), {5, 5});
      else FWs.PressKey(vcl::VK_TAB);
      Run();
    };
    FWs.TypeText(u"1");
    leave();
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(FForm->ActiveControl(), edit);
    EXPECT_EQ(vcl::Screen()->ActiveControl(), edit);
    EXPECT_EQ(FWs.SystemFocus(), edit->Handle());
    EXPECT_EQ(enters.Count, 0);
    EXPECT_EQ(exits.Count, 0);
    FWs.TypeText(u"23");
    Run();
    EXPECT_EQ(edit->Text(), u"123");
    EXPECT_EQ(other->Text(), u"");
    leave();
    EXPECT_EQ(reports.count, 1);
    EXPECT_EQ(FForm->ActiveControl(), other);
    EXPECT_EQ(FWs.SystemFocus(), other->Handle());
    EXPECT_EQ(enters.Count, 1);
    EXPECT_EQ(exits.Count, 1);
    vcl::TComponent::Free(std::exchange(FForm, nullptr));
  }
}

TEST_F(EditTest, AReadOnlyEditNeverFiresOnExitNorWritesTheRecord) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  TNotifyCounter exits;
  edit->OnExit = exits.Event();
  ShowFocused(edit);
  other->SetFocus();
  Run();
  EXPECT_EQ(exits.Count, 1);
  edit->SetFocus();
  edit->SetReadOnly(true);
  other->SetFocus();
  Run();
  EXPECT_EQ(exits.Count, 1) << "the read-only edit ignored the focus exit";
}

// A bound edit left while read-only and made writable afterwards shows its field as an edit does
// without the focus: the display text, not the text to be typed over.
TEST_F(EditTest, AnEditLeftWhileReadOnlyShowsTheDisplayTextOnceWritable) {
  struct TTexts : vcl::TObject {
    void GetText(vcl::TField* AField, String& AText, bool ADisplay) {
      AText = (ADisplay ? u"zobrazit " : u"psát ") + AField->AsString();
    }
  } texts;
  vcl::TField& name = FData.FieldByName(u"Name");
  name.OnGetText = vcl::TFieldGetTextEvent(&texts, &TTexts::GetText);
  const vcl::TScopeExit plain([&] { name.OnGetText = nullptr; });
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  edit->SetReadOnly(true);
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_TAB);
  Run();
  ASSERT_EQ(FForm->ActiveControl(), other);
  edit->SetReadOnly(false);
  FData.Next();
  Run();
  EXPECT_EQ(edit->Text(), u"zobrazit Dvořák");
}

/// A popup that offers the value "z popupu" and notes the keys it is given.
class TNotingPopup : public qcl::TQCLPopupWindow {
 public:
  explicit TNotingPopup(vcl::TWinControl* AOwner) : qcl::TQCLPopupWindow(AOwner) { SetBounds(0, 0, 120, 80); }
  std::vector<vcl::Word> keys;
  vcl::IPtr<vcl::IInterface> GetValue() override { return nullptr; }
  void SetValue(const vcl::IPtr<vcl::IInterface>&) override {}

 protected:
  void KeyDown(vcl::Word& Key, vcl::TShiftState) override { keys.push_back(Key); }
};

/// An edit whose button drops TNotingPopup down and takes its value.
class TPopupEdit : public qcl::TQCLEdit {
 public:
  using qcl::TQCLEdit::TQCLEdit;
  TNotingPopup* popup() { return static_cast<TNotingPopup*>(FPopup); }
  /// Drops the platform's calendar down instead.
  bool calendar = false;
  qcl::TQCLPopupCalendar* calendarPopup() { return static_cast<qcl::TQCLPopupCalendar*>(FPopup); }

 protected:
  qcl::TQCLPopupWindow* CreatePopup() override {
    if (calendar) return qcl::CreatePopupCalendar(this);
    return new TNotingPopup(this);
  }
  bool PopupHasValue() override { return true; }
  void ApplyPopupValue() override { SetText(u"z popupu"); }

 public:
  /// The popup's value is taken also when a press elsewhere or the focus leaving closes it.
  bool acceptOnFocusLoss = false;
  bool AcceptOnFocusLoss() override { return acceptOnFocusLoss; }
};

TEST_F(EditTest, ThePopupTakesTheKeysWhileOpenAndClosesByEnterEscapeOrFocusLoss) {
  struct Case {
    const char* what;
    vcl::Word key;  // 0: the focus moves to another control
    const char16_t* text;
    int ok, cancel;
  };
  const Case cases[] = {
      {"Enter accepts and stays in the edit", vcl::VK_RETURN, u"z popupu", 0, 0},
      {"Escape closes without the value", vcl::VK_ESCAPE, u"Nováková", 0, 0},
      {"leaving the edit closes without the value", 0, u"Nováková", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<TPopupEdit>();
    auto* other = MakeEdit<qcl::TQCLEdit>(40);
    edit->SetText(u"Nováková");
    edit->Button()->SetVisible(true);
    ShowFocused(edit);
    FOkClicks = FCancelClicks = 0;
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    ASSERT_NE(edit->popup(), nullptr);
    EXPECT_TRUE(edit->IsPopupVisible());
    EXPECT_TRUE(edit->vcl::TCustomMaskEdit::ReadOnly()) << "the text is locked while the popup shows";
    FWs.PressKey(vcl::VK_DOWN);
    FWs.TypeText(u"x");
    Run();
    EXPECT_EQ(edit->popup()->keys, std::vector<vcl::Word>{vcl::VK_DOWN}) << "the arrow went to the popup";
    EXPECT_EQ(edit->Text(), u"Nováková");
    if (c.key) {
      FWs.PressKey(c.key);
      Run();
    } else {
      other->SetFocus();
      Run();
    }
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_EQ(edit->Text(), c.text);
    EXPECT_EQ(FOkClicks, c.ok) << "a key that closed the popup does not reach the form";
    EXPECT_EQ(FCancelClicks, c.cancel);
    EXPECT_FALSE(edit->ReadOnly()) << "the text is writable again";
    EXPECT_EQ(edit->Focused(), c.key != 0);
    other->Free();
    edit->Free();
  }
}

// A press elsewhere on the form closes the open popup without its value, also where it does not
// take the focus (the form's empty area, a label) and on the edit's own text; a press in the popup
// keeps it open until the release decides.
TEST_F(EditTest, APressOutsideThePopupClosesItWithoutTheValue) {
  enum TWhere { kForm, kLabel, kEditText, kPopup };
  struct Case {
    const char* what;
    TWhere where;
    bool open;  // still open after the press
  };
  const Case cases[] = {{"the form's empty area", kForm, false},
                        {"a label", kLabel, false},
                        {"the edit's own text", kEditText, false},
                        {"the popup itself", kPopup, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<TPopupEdit>();
    edit->SetText(u"Nováková");
    edit->Button()->SetVisible(true);
    auto* label = new vcl::TLabel(FForm);
    label->SetParent(FForm);
    label->SetBounds(8, 150, 100, 16);
    label->SetCaption(u"Popis");
    ShowFocused(edit);
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    ASSERT_TRUE(edit->IsPopupVisible());
    FWs.Advance(1000);  // not a double click
    if (c.where == kForm) FWs.MouseDown(FForm->Handle(), {300, 100});
    else if (c.where == kLabel) FWs.MouseDown(FForm->Handle(), {20, 155});
    else if (c.where == kEditText) FWs.MouseDown(edit->Handle(), {10, 5});
    else FWs.MouseDown(edit->popup()->Handle(), {5, 5});
    Run();
    EXPECT_EQ(edit->IsPopupVisible(), c.open);
    EXPECT_EQ(edit->Text(), u"Nováková") << "nothing taken from the popup";
    EXPECT_EQ(FForm->ActiveControl(), edit);
    if (c.where == kForm || c.where == kLabel) FWs.MouseUp(FForm->Handle(), {300, 100});
    else if (c.where == kEditText) FWs.MouseUp(edit->Handle(), {10, 5});
    else FWs.MouseUp(edit->popup()->Handle(), {5, 5});
    Run();
    EXPECT_FALSE(edit->IsPopupVisible());
    EXPECT_EQ(edit->Text(), c.open ? u"z popupu" : u"Nováková") << "a release in the popup takes its value";
    label->Free();
    edit->Free();
  }
}

// A popup that takes its value as a press elsewhere or the leaving focus closes it: the text change's
// handler closes the form for good, with the control pressed, and nothing freed is touched after.
TEST_F(EditTest, APopupValueTakenAsAPressElsewhereClosesItMayFreeTheForm) {
  enum TWay { kOtherEdit, kFormArea, kTab };
  struct Case {
    const char* what;
    TWay way;
  };
  const Case cases[] = {
      {"a click on another edit", kOtherEdit}, {"a press on the form's empty area", kFormArea}, {"Tab", kTab}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    auto* edit = MakeEdit<TPopupEdit>();
    auto* other = MakeEdit<qcl::TQCLEdit>(40);
    edit->Button()->SetVisible(true);
    edit->acceptOnFocusLoss = true;
    ShowFocused(edit);
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    ASSERT_TRUE(edit->IsPopupVisible());
    edit->OnChange = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    FWs.Advance(1000);
    if (c.way == kOtherEdit) FWs.Click(other->Handle(), {5, 5});
    else if (c.way == kFormArea) FWs.Click(FForm->Handle(), {300, 100});
    else FWs.PressKey(vcl::VK_TAB);
    Run();
    EXPECT_EQ(FForm, nullptr) << "the value was taken and its handler ran";
  }
}

// The host makes the edit read-only while its popup is open: closing the popup gives the text back
// its writable state only where the edit's own read-only setting allows it, so what is typed next
// changes nothing and the button stays disabled.
TEST_F(EditTest, AnEditMadeReadOnlyWhileItsPopupIsOpenStaysReadOnlyWhenItCloses) {
  struct Case {
    const char* what;
    vcl::Word key;
    vcl::TShiftState shift;
  };
  const Case cases[] = {{"Escape", vcl::VK_ESCAPE, 0}, {"Enter", vcl::VK_RETURN, 0}, {"Alt+Down", vcl::VK_DOWN, vcl::ssAlt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<TPopupEdit>();
    edit->SetText(u"Nováková");
    edit->Button()->SetVisible(true);
    ShowFocused(edit);
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    ASSERT_TRUE(edit->IsPopupVisible());
    edit->SetReadOnly(true);
    FWs.PressKey(c.key, c.shift);
    Run();
    ASSERT_FALSE(edit->IsPopupVisible());
    FWs.PressKey(vcl::VK_END);
    FWs.TypeText(u"x");
    Run();
    EXPECT_TRUE(edit->ReadOnly());
    EXPECT_EQ(edit->Text(), u"Nováková");
    EXPECT_FALSE(edit->Button()->Enabled());
    edit->Free();
  }
}

// A handler may free the form with the edit in it: what the edit, its button or its popup did
// before the handler ran must not touch them afterwards.
TEST_F(EditTest, AHandlerThatFreesTheFormLeavesTheEditItsButtonAndItsPopupAlone) {
  enum TWay { kGlyphClick, kClickKey, kMenuEntry, kPopupClick, kPopupEnter, kPopupCtrlEnter, kCalendarDay,
              kMouseEnter, kMouseLeave };
  struct Case {
    const char* what;
    TWay way;
  };
  const Case cases[] = {
      {"the button's handler, by a click on the glyph", kGlyphClick},
      {"the button's handler, by the click key", kClickKey},
      {"an entry of the button's drop-down menu", kMenuEntry},
      {"the text change of the popup's value, taken by a click in the popup", kPopupClick},
      {"the text change of the popup's value, taken by Enter", kPopupEnter},
      {"the text change of the popup's value, taken by Ctrl+Enter", kPopupCtrlEnter},
      {"the text change of the calendar's value, taken by a click on a day", kCalendarDay},
      {"OnMouseEnter, by the mouse moving over the edit", kMouseEnter},
      {"OnMouseLeave, by the mouse moving off the edit", kMouseLeave},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!FForm) MakeForm();
    auto* edit = MakeEdit<TPopupEdit>();
    edit->Button()->SetVisible(true);
    const vcl::TNotifyEvent freeForm(this, &EditTest::FreeForm);
    if (c.way == kGlyphClick || c.way == kClickKey) edit->OnButtonClick = freeForm;
    const bool popup =
        c.way == kPopupClick || c.way == kPopupEnter || c.way == kPopupCtrlEnter || c.way == kCalendarDay;
    if (popup) edit->OnChange = freeForm;
    edit->calendar = c.way == kCalendarDay;
    if (c.way == kMenuEntry) {
      auto* menu = new qcl::TQCLPopupMenu(FForm);
      auto* item = new vcl::TMenuItem(menu);
      item->SetCaption(u"Zavřít");
      item->OnClick = freeForm;
      menu->Items()->Add(item);
      edit->Button()->SetDropDownMenu(menu);
      Later([this] {
        FWs.PressKey(vcl::VK_DOWN);
        FWs.PressKey(vcl::VK_RETURN);
      });
    }
    ShowFocused(edit);
    const vcl::HWND glyph = edit->Button()->Glyph()->Handle();
    if (c.way == kMouseEnter) {
      edit->OnMouseEnter = freeForm;
      FWs.MouseMove(edit->Handle(), vcl::TPoint{20, 5});
    } else if (c.way == kMouseLeave) {
      FWs.MouseMove(edit->Handle(), vcl::TPoint{20, 5});
      Run();
      edit->OnMouseLeave = freeForm;
      FWs.MouseMove(FForm->Handle(), vcl::TPoint{100, 150});
    } else if (c.way == kClickKey) {
      FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    } else if (popup) {
      FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
      Run();
      ASSERT_TRUE(edit->IsPopupVisible());
      if (c.way == kPopupClick) {
        FWs.Click(edit->popup()->Handle(), vcl::TPoint{5, 5});
      } else if (c.way == kCalendarDay) {
        qcl::TQCLMonthCalendar* days = edit->calendarPopup()->Calendar();
        const vcl::TRect day = days->DayRect(days->MonthShown() + 10);
        FWs.Click(days->Handle(), vcl::TPoint{day.Left + 2, day.Top + 2});
      } else if (c.way == kPopupEnter) {
        FWs.PressKey(vcl::VK_RETURN);
      } else {
        FWs.PressKey(vcl::VK_RETURN, vcl::ssCtrl);
        FWs.TypeText(u"\n");
      }
    } else {
      FWs.Click(glyph, vcl::TPoint{3, 3});
    }
    Run();
    EXPECT_EQ(FForm, nullptr) << "the handler ran";
  }
}

// The data set's AfterEdit closes the form for good as the button of a bound edit, clicked or by
// Alt+Down, puts the record into edit: the edit, its button and its popup go with the form, and
// neither the button's handler nor the popup runs.
TEST_F(EditTest, AnAfterEditThatFreesTheFormAsTheButtonStartsEditingLeavesTheFreedEditUntouched) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Alt+Down" : "a click on the glyph");
    if (!FForm) MakeForm();
    auto* edit = MakeEdit<TPopupEdit>();
    edit->Button()->SetVisible(true);
    edit->SetDataSource(&FSource);
    edit->SetDataField(u"Name");
    if (byKey) edit->OnButtonClick = vcl::TNotifyEvent(this, &EditTest::ButtonClick);
    ShowFocused(edit);
    ASSERT_EQ(FData.State(), vcl::dsBrowse);
    FData.AfterEdit = vcl::TDataSetNotifyEvent(this, &EditTest::FreeFormOnDataSet);
    FButtonClicks = 0;
    if (byKey) FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    else FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    Run();
    FData.AfterEdit = nullptr;
    EXPECT_EQ(FForm, nullptr);
    EXPECT_EQ(FButtonClicks, 0);
    FData.Cancel();
  }
}

// The host hides the form while a popup or a dropped list is open: the focus leaving closes it, and
// the value it takes (or OnCloseUp) runs a handler that closes the form for good. The hiding ends
// there and touches nothing of the freed form.
TEST_F(EditTest, AHandlerRunAsTheFormIsHiddenThatFreesTheFormEndsTheHiding) {
  for (const bool list : {false, true}) {
    SCOPED_TRACE(list ? "a combo box's dropped list, its OnCloseUp" : "an edit's popup, the value taken");
    if (!FForm) MakeForm();
    mvtest::TFormCloser closer(&FForm);
    vcl::TWinControl* control = nullptr;
    if (list) {
      auto* box = MakeEdit<qcl::TQCLComboBox>();
      box->SetStyle(qcl::csDropDownList);
      for (const char16_t* item : {u"Ano", u"Ne"}) box->Items()->Add(item);
      box->OnCloseUp = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
      control = box;
    } else {
      auto* edit = MakeEdit<TPopupEdit>();
      edit->Button()->SetVisible(true);
      edit->acceptOnFocusLoss = true;
      edit->OnChange = vcl::TNotifyEvent(&closer, &mvtest::TFormCloser::Close);
      control = edit;
    }
    ShowFocused(control);
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    FForm->Hide();
    Run();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FForm, nullptr);
  }
}

// ---- the buttoned edit -----------------------------------------------------------------------------

TEST_F(EditTest, TheButtonIsHiddenUntilShownAndKeepsTheTextClearOfItself) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  FForm->Show();
  Run();
  EXPECT_FALSE(edit->Button()->Visible());
  EXPECT_EQ(edit->Button()->Width(), 0);
  EXPECT_EQ(edit->Perform(vcl::EM_GETMARGINS, 0, 0), 0);
  edit->Button()->SetVisible(true);
  EXPECT_EQ(edit->Button()->Width(), 16);
  EXPECT_EQ(edit->Perform(vcl::EM_GETMARGINS, 0, 0), 17 << 16) << "left 0, right the glyph's width + 1";
  const vcl::TRect g = edit->Button()->Glyph()->BoundsRect();
  EXPECT_EQ(g, (vcl::TRect{edit->Width() - 20, 0, edit->Width() - 4, edit->Height() - 4}));
  edit->SetWidth(300);
  EXPECT_EQ(edit->Button()->Glyph()->Left(), 280) << "the glyph follows the edit's size";
  edit->Button()->SetVisible(false);
  EXPECT_EQ(edit->Perform(vcl::EM_GETMARGINS, 0, 0), 0);
}

TEST_F(EditTest, AltDownAndAClickOnTheGlyphClickTheButtonOnlyWhileItShows) {
  struct Case {
    const char* what;
    bool visible, readOnly;
    int clicks;
  };
  const Case cases[] = {
      {"a visible button: the key and the click", true, false, 2},
      {"a hidden button: the key goes to the edit", false, false, 0},
      {"a read-only edit's button is disabled: only the key clicks it", true, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->OnButtonClick = vcl::TNotifyEvent(this, &EditTest::ButtonClick);
    edit->Button()->SetVisible(c.visible);
    edit->SetReadOnly(c.readOnly);
    ShowFocused(edit);
    FButtonClicks = 0;
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    if (c.visible) FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    Run();
    EXPECT_EQ(FButtonClicks, c.clicks);
    EXPECT_EQ(edit->Button()->Enabled(), !c.readOnly);
    edit->SetReadOnly(false);
    EXPECT_TRUE(edit->Button()->Enabled()) << "a writable edit enables its button again";
    edit->Free();
  }
}

// A click on the glyph, by the mouse or by the click key, is recorded by the component profiler under
// the edit's name, its end also when the button's handler fails.
TEST_F(EditTest, AGlyphClickIsRecordedByTheComponentProfiler) {
  auto service = vcl::New<TRecordingProfilerACe>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, service.As<vcl::IInterface>());
  qcl::TQCLEdit* edit = AccountEditWithGlyph();
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  Run();
  EXPECT_EQ(FButtonClicks, 2);
  const std::vector<std::string> twice = {"enter edAccount.OnGlyphButtonClick", "exit edAccount.OnGlyphButtonClick",
                                          "enter edAccount.OnGlyphButtonClick", "exit edAccount.OnGlyphButtonClick"};
  EXPECT_EQ(service->Events, twice);

  struct TFailing : vcl::TObject {
    int Reported = 0;
    void Click(vcl::TObject*) { throw vcl::Exception(u"no roll"); }
    void Report(vcl::TObject*, const vcl::Exception&) { ++Reported; }
  } failing;
  service->Events.clear();
  edit->OnButtonClick = vcl::TNotifyEvent(&failing, &TFailing::Click);
  vcl::Application()->OnException = vcl::TExceptionEvent(&failing, &TFailing::Report);
  vcl::TScopeExit quiet([] { vcl::Application()->OnException = nullptr; });
  FWs.Advance(1000);  // not a double click
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(failing.Reported, 1);
  EXPECT_EQ(service->Events, (std::vector<std::string>{"enter edAccount.OnGlyphButtonClick",
                                                       "exit edAccount.OnGlyphButtonClick"}));
}

// The component profiler cannot record the end of a glyph click: the failure is reported like any
// other of the click, and while the button's own handler fails it is that failure that is reported.
TEST_F(EditTest, AGlyphClickWhoseEndCannotBeRecordedReportsOneFailure) {
  auto service = vcl::New<TRecordingProfilerACe>();
  service->FailExits = true;  // the profile's file can no longer be written
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      profiler::IQvProfilerACe::IID, service.As<vcl::IInterface>());
  struct TReport : vcl::TObject {
    std::vector<std::string> Messages;
    void Report(vcl::TObject*, const vcl::Exception& E) { Messages.push_back(vcl::StringToUtf8(E.Message())); }
    void Fail(vcl::TObject*) { throw vcl::Exception(u"no roll"); }
  } report;
  vcl::Application()->OnException = vcl::TExceptionEvent(&report, &TReport::Report);
  vcl::TScopeExit quiet([] { vcl::Application()->OnException = nullptr; });
  qcl::TQCLEdit* edit = AccountEditWithGlyph();
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(FButtonClicks, 1);
  EXPECT_EQ(report.Messages, std::vector<std::string>{"Stream write error"});
  edit->OnButtonClick = vcl::TNotifyEvent(&report, &TReport::Fail);
  report.Messages.clear();
  FWs.Advance(1000);  // not a double click
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(report.Messages, std::vector<std::string>{"no roll"});
}

TEST_F(EditTest, ADropDownMenuOpensUnderTheEditOnAPressInsteadOfPushingTheButton) {
  auto* edit = MakeEdit<qcl::TQCLEdit>(40);
  edit->OnButtonClick = vcl::TNotifyEvent(this, &EditTest::ButtonClick);
  edit->Button()->SetVisible(true);
  auto* menu = new qcl::TQCLPopupMenu(FForm);
  auto* item = new vcl::TMenuItem(menu);
  item->SetCaption(u"Vymazat");
  item->OnClick = vcl::TNotifyEvent(this, &EditTest::OkClick);
  menu->Items()->Add(item);
  edit->Button()->SetDropDownMenu(menu);
  ShowFocused(edit);
  qcl::TQCLEditButton::TGlyph* glyph = edit->Button()->Glyph();
  vcl::TRect bounds;
  qcl::TQCLEditButton::TButtonState state = qcl::TQCLEditButton::bsPushed;
  Later([&] {
    bounds = menu->PopupMenu()->BoundsRect();
    state = glyph->State();
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_RETURN);
  });
  FWs.Click(glyph->Handle(), vcl::TPoint{3, 3});
  Run();
  const vcl::TPoint under = glyph->ClientToScreen({0, edit->Height()});
  EXPECT_EQ(bounds.Left, under.X);
  EXPECT_EQ(bounds.Top, under.Y);
  EXPECT_NE(state, qcl::TQCLEditButton::bsPushed);
  EXPECT_EQ(FOkClicks, 1) << "the entry was chosen";
  EXPECT_EQ(FButtonClicks, 0) << "the button itself was not clicked";
  EXPECT_EQ(menu->PopupComponent(), edit);
  // A freed menu is forgotten; the glyph clicks the button again.
  menu->Free();
  EXPECT_EQ(edit->Button()->DropDownMenu(), nullptr);
  FWs.Click(glyph->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(FButtonClicks, 1);
}

TEST_F(EditTest, TheGlyphShowsTheEnabledImageOfItsStateAndRedPastTheList) {
  vcl::TImageList images(nullptr);
  images.SetSize(16, 16);
  vcl::TBitmap strip;
  strip.SetSize(16 * 6, 16);
  strip.Canvas()->Brush()->SetColor(vcl::clBlue);
  strip.Canvas()->FillRect(vcl::TRect{0, 0, 16 * 6, 16});
  images.Add(&strip, nullptr);
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  edit->SetImages(&images);
  edit->Button()->SetVisible(true);
  FForm->Show();
  Run();
  qcl::TQCLEditButton::TGlyph* glyph = edit->Button()->Glyph();
  EXPECT_EQ(glyph->ImageIndexNow(), 0) << "no indexes set: -1, + 1 for the enabled glyph";
  edit->Button()->SetImageIndex(2);
  edit->Button()->SetDisabledImageIndex(0);
  edit->Button()->SetHotImageIndex(4);
  edit->Button()->SetPressedImageIndex(4);
  struct Case {
    const char* what;
    qcl::TQCLEditButton::TButtonState state;
    bool readOnly;
    Integer index;
  };
  const Case cases[] = {
      {"normal", qcl::TQCLEditButton::bsNormal, false, 3},
      {"hot", qcl::TQCLEditButton::bsHot, false, 5},
      {"pushed", qcl::TQCLEditButton::bsPushed, false, 5},
      {"read-only edit: disabled", qcl::TQCLEditButton::bsNormal, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetReadOnly(c.readOnly);
    glyph->SetState(c.state);
    EXPECT_EQ(glyph->ImageIndexNow(), c.index);
  }
  edit->SetReadOnly(false);
  glyph->SetState(qcl::TQCLEditButton::bsNormal);
  FWs.MouseMove(glyph->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(glyph->State(), qcl::TQCLEditButton::bsHot) << "the mouse over the glyph makes it hot";
  EXPECT_EQ(glyph->ImageIndexNow(), 5);
  FWs.MouseMove(FForm->Handle(), vcl::TPoint{300, 200});
  Run();
  EXPECT_EQ(glyph->State(), qcl::TQCLEditButton::bsNormal);
  edit->Button()->SetImageIndex(6);  // image 7 does not exist
  glyph->Repaint();
  EXPECT_EQ(static_cast<vcl::TColor>(glyph->Bitmap()->DrawPixels().Pixel(8, 8)), vcl::clRed);
  edit->SetImages(nullptr);
}

// ---- combo, file-name and directory edits ----------------------------------------------------------

TEST_F(EditTest, AComboEditSelectsAllWhenEnteredByTheKeyboardOnly) {
  auto* first = MakeEdit<qcl::TQCLEdit>();
  auto* combo = MakeEdit<qcl::TQCLCustComboEdit>(40);
  combo->SetText(u"Praha");
  EXPECT_TRUE(combo->Button()->Visible()) << "a combo edit shows its button from the start";
  ShowFocused(first);
  FWs.PressKey(vcl::VK_TAB);
  Run();
  ASSERT_TRUE(combo->Focused());
  EXPECT_EQ(combo->SelLength(), 5);
  first->SetFocus();
  FWs.Click(combo->Handle(), vcl::TPoint{60, 5});
  Run();
  ASSERT_TRUE(combo->Focused());
  EXPECT_EQ(combo->SelLength(), 0) << "a click places the caret instead";
}

/// A file-name edit whose dialog answers from a script: the folder it was started in is noted.
class TScriptedFileEdit : public qcl::TQCLCustFileNameEdit {
 public:
  using qcl::TQCLCustFileNameEdit::TQCLCustFileNameEdit;
  std::vector<String> started;
  bool answer = true;
  String choice = u"/data/chosen";

 protected:
  bool ExecuteFileDialog(String& Name) override {
    started.push_back(Name);
    if (answer) Name = choice;
    return answer;
  }
};

struct TDialogEvents : vcl::TObject {
  String beforeName, afterName;
  bool vetoBefore = false, vetoAfter = false;
  void Before(vcl::TObject*, String& Name, bool& Action) {
    if (!beforeName.empty()) Name = beforeName;
    Action = !vetoBefore;
  }
  void After(vcl::TObject*, String& Name, bool& Action) {
    if (!afterName.empty()) Name = afterName;
    Action = !vetoAfter;
  }
};

// A handler that closes the form for good while a chosen path is taken over - the text's change or
// OnAfterDialog - leaves the freed edit untouched afterwards.
TEST_F(EditTest, AHandlerThatFreesTheFormWhileTheChosenPathIsTakenLeavesTheEditAlone) {
  struct TFreeAfter : vcl::TObject {
    EditTest* Test;
    explicit TFreeAfter(EditTest* ATest) : Test(ATest) {}
    void After(vcl::TObject* Sender, String&, bool&) { Test->FreeForm(Sender); }
  } freeAfter(this);
  for (const bool inAfterDialog : {false, true}) {
    SCOPED_TRACE(inAfterDialog ? "OnAfterDialog" : "the text's change");
    if (!FForm) MakeForm();
    auto* edit = MakeEdit<TScriptedFileEdit>();
    if (inAfterDialog)
      edit->OnAfterDialog = qcl::TQCLFileEditDialogEvent(&freeAfter, &TFreeAfter::After);
    else
      edit->OnChange = vcl::TNotifyEvent(this, &EditTest::FreeForm);
    ShowFocused(edit);
    FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    Run();
    EXPECT_EQ(FForm, nullptr) << "the handler ran";
  }
}

TEST_F(EditTest, TheFileDialogStartsFromTheTextAndItsEventsMayChangeOrVetoIt) {
  const String documents = qrl::QRLFile::GetSpecialFolderLocation(qrl::QRLFile::CSIDL_PERSONAL);
  struct Case {
    const char* what;
    const char16_t* text;
    const char16_t* initialDir;
    const char16_t* beforeName;
    bool vetoBefore, answer;
    const char16_t* afterName;
    bool vetoAfter;
    std::vector<String> started;
    const char16_t* result;
    bool modified;
  };
  const Case cases[] = {
      {"the text is the start", u"/in", u"/init", u"", false, true, u"", false, {u"/in"}, u"/data/chosen", true},
      {"an empty edit starts in InitialDir", u"", u"/init", u"", false, true, u"", false, {u"/init"},
       u"/data/chosen", true},
      {"without InitialDir in the documents folder", u"", u"", u"", false, true, u"", false, {documents},
       u"/data/chosen", true},
      {"OnBeforeDialog changes the start", u"/in", u"", u"/other", false, true, u"", false, {u"/other"},
       u"/data/chosen", true},
      {"OnBeforeDialog vetoes the dialog", u"/in", u"", u"", true, true, u"", false, {}, u"/in", false},
      {"a cancelled dialog changes nothing", u"/in", u"", u"", false, false, u"", false, {u"/in"}, u"/in", false},
      {"OnAfterDialog changes the choice", u"/in", u"", u"", false, true, u"/after", false, {u"/in"}, u"/after",
       true},
      {"OnAfterDialog vetoes taking it", u"/in", u"", u"", false, true, u"", true, {u"/in"}, u"/in", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<TScriptedFileEdit>();
    TDialogEvents events;
    events.beforeName = c.beforeName;
    events.vetoBefore = c.vetoBefore;
    events.afterName = c.afterName;
    events.vetoAfter = c.vetoAfter;
    edit->OnBeforeDialog = qcl::TQCLFileEditDialogEvent(&events, &TDialogEvents::Before);
    edit->OnAfterDialog = qcl::TQCLFileEditDialogEvent(&events, &TDialogEvents::After);
    edit->SetText(c.text);
    edit->SetInitialDir(c.initialDir);
    edit->answer = c.answer;
    ShowFocused(edit);
    FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    Run();
    EXPECT_EQ(edit->started, c.started);
    EXPECT_EQ(edit->Text(), c.result);
    EXPECT_EQ(edit->Modified(), c.modified);
    edit->Free();
  }
}

// Read-only, disabled, or bound to a field that cannot change: neither the button nor Alt+Down
// opens the dialog (a choice there could not be taken).
TEST_F(EditTest, AReadOnlyOrDisabledFileEditNeverOpensItsDialog) {
  enum class TBlocked { ReadOnly, Disabled, FieldReadOnly };
  for (const TBlocked blocked : {TBlocked::ReadOnly, TBlocked::Disabled, TBlocked::FieldReadOnly}) {
    SCOPED_TRACE(static_cast<int>(blocked));
    auto* edit = MakeEdit<TScriptedFileEdit>();
    if (blocked == TBlocked::FieldReadOnly) {
      FData.First();
      FData.FieldByName(u"Name").SetReadOnly(true);
      edit->SetDataSource(&FSource);
      edit->SetDataField(u"Name");
    } else {
      edit->SetText(u"/in");
    }
    const String before = edit->Text();
    ShowFocused(edit);
    if (blocked == TBlocked::ReadOnly)
      edit->SetReadOnly(true);
    else if (blocked == TBlocked::Disabled)
      edit->SetEnabled(false);
    FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    EXPECT_TRUE(edit->started.empty());
    EXPECT_EQ(edit->Text(), before);
    EXPECT_FALSE(edit->Modified());
    edit->Free();
    FData.FieldByName(u"Name").SetReadOnly(false);
  }
}

TEST_F(EditTest, ABoundDirectoryEditWritesTheChosenFolderIntoTheRecord) {
  auto* edit = MakeEdit<TScriptedFileEdit>();
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  ShowFocused(edit);
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  FWs.PressKey(vcl::VK_RETURN);
  Run();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"/data/chosen");
  EXPECT_EQ(FOkClicks, 1);
}

/// A data action: moves its data source's data set to the next record.
class TNextRecordAction : public vcl::TAction {
 public:
  using vcl::TAction::TAction;
  bool HandlesTarget(vcl::TObject* ATarget) override {
    return dynamic_cast<vcl::TDataSource*>(ATarget) != nullptr;
  }
  void ExecuteTarget(vcl::TObject* ATarget) override {
    static_cast<vcl::TDataSource*>(ATarget)->DataSet()->Next();
  }
};

// A data action started by its menu short-cut while a bound control has the focus acts on that
// control's data set, whichever bound control it is.
TEST_F(EditTest, ADataActionFromTheMenuReachesTheDataSetOfTheFocusedBoundControl) {
  struct TCase {
    const char* What;
    vcl::TWinControl* (*Make)(vcl::TForm*, vcl::TDataSource*);
  };
  static const TCase cases[] = {
      {"edit",
       [](vcl::TForm* AForm, vcl::TDataSource* ASource) -> vcl::TWinControl* {
         auto* c = new qcl::TQCLEdit(AForm);
         c->SetDataSource(ASource);
         c->SetDataField(u"Name");
         return c;
       }},
      {"directory edit",
       [](vcl::TForm* AForm, vcl::TDataSource* ASource) -> vcl::TWinControl* {
         auto* c = new qcl::TQCLDirectoryEdit(AForm);
         c->SetDataSource(ASource);
         c->SetDataField(u"Name");
         return c;
       }},
      {"memo",
       [](vcl::TForm* AForm, vcl::TDataSource* ASource) -> vcl::TWinControl* {
         auto* c = new qcl::TQCLMemo(AForm);
         c->SetDataSource(ASource);
         c->SetDataField(u"Name");
         return c;
       }},
      {"check box",
       [](vcl::TForm* AForm, vcl::TDataSource* ASource) -> vcl::TWinControl* {
         auto* c = new qcl::TQCLCheckBox(AForm);
         c->SetDataSource(ASource);
         c->SetDataField(u"Name");
         return c;
       }},
      {"combo box",
       [](vcl::TForm* AForm, vcl::TDataSource* ASource) -> vcl::TWinControl* {
         auto* c = new qcl::TQCLComboBox(AForm);
         c->SetDataSource(ASource);
         c->SetDataField(u"Name");
         return c;
       }},
  };
  auto* action = new TNextRecordAction(FForm);
  action->SetShortCut(vcl::ShortCut(u'N', vcl::ssCtrl));
  auto* menu = new vcl::TMainMenu(FForm);
  auto* records = new vcl::TMenuItem(FForm);
  records->SetCaption(u"&Záznam");
  menu->Items()->Add(records);
  auto* next = new vcl::TMenuItem(FForm);
  next->SetAction(action);
  records->Add(next);
  FForm->SetMenu(menu);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.First();
    vcl::TWinControl* control = c.Make(FForm, &FSource);
    control->SetParent(FForm);
    control->SetBounds(8, 8, 200, 60);
    ShowFocused(control);
    FWs.PressKey(u'N', vcl::ssCtrl);
    Run();
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), "Dvořák") << "the data set is on the next record";
    control->Free();
  }
  FForm->SetMenu(nullptr);
}

/// A directory edit whose folder picker answers "/data/picked".
class TScriptedDirectoryEdit : public qcl::TQCLDirectoryEdit {
 public:
  using qcl::TQCLDirectoryEdit::TQCLDirectoryEdit;

 protected:
  bool ExecuteFileDialog(String& Name) override {
    Name = u"/data/picked";
    return true;
  }
};

// A bound file-name or directory edit whose data source does not put the record into edit mode by
// itself (AutoEdit off) keeps its text after the dialog: the record could not take the choice. With
// AutoEdit on the choice shows and Enter writes it into the record.
TEST_F(EditTest, AChoiceTheRecordCannotTakeLeavesTheEditAsItWas) {
  struct TCase {
    const char* What;
    qcl::TQCLCustFileNameEdit* (*Make)(vcl::TForm*);
    bool AutoEdit;
    const char16_t* Shown;   // the edit's text after the dialog
    const char16_t* Stored;  // the field after Enter
  };
  static const auto file = [](vcl::TForm* AForm) -> qcl::TQCLCustFileNameEdit* {
    return new TScriptedFileEdit(AForm);
  };
  static const auto folder = [](vcl::TForm* AForm) -> qcl::TQCLCustFileNameEdit* {
    return new TScriptedDirectoryEdit(AForm);
  };
  static const TCase cases[] = {
      {"file-name edit, AutoEdit off", file, false, u"Nováková", u"Nováková"},
      {"directory edit, AutoEdit off", folder, false, u"Nováková", u"Nováková"},
      {"file-name edit, AutoEdit on", file, true, u"/data/chosen", u"/data/chosen"},
      {"directory edit, AutoEdit on", folder, true, u"/data/picked", u"/data/picked"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FData.First();
    FData.Edit();
    FData.FieldByName(u"Name").SetAsString(u"Nováková");
    FData.Post();
    FSource.SetAutoEdit(c.AutoEdit);
    qcl::TQCLCustFileNameEdit* edit = c.Make(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(8, 8, 200, 21);
    edit->SetDataSource(&FSource);
    edit->SetDataField(u"Name");
    ShowFocused(edit);
    FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
    Run();
    EXPECT_EQ(U8(edit->Text()), U8(c.Shown));
    EXPECT_EQ(edit->Modified(), c.AutoEdit);
    EXPECT_EQ(FData.State(), c.AutoEdit ? vcl::dsEdit : vcl::dsBrowse);
    FWs.PressKey(vcl::VK_RETURN);
    Run();
    EXPECT_EQ(U8(FData.FieldByName(u"Name").AsString()), U8(c.Stored));
    if (FData.State() != vcl::dsBrowse) FData.Post();
    edit->Free();
  }
  FSource.SetAutoEdit(true);
}

/// Notes the caption of every form that becomes active.
struct TActiveForms : vcl::TObject {
  std::vector<String> captions;
  void Changed(vcl::TObject*) {
    if (vcl::TCustomForm* f = vcl::Screen()->ActiveCustomForm()) captions.push_back(f->Caption());
  }
};

TEST_F(EditTest, TheDirectoryEditOpensTheFolderPickerWithItsCaption) {
  auto* edit = MakeEdit<qcl::TQCLDirectoryEdit>();
  edit->SetText(u"/");
  ShowFocused(edit);
  TActiveForms active;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&active, &TActiveForms::Changed);
  FWs.PressKey(vcl::VK_DOWN, vcl::ssAlt);
  FWs.PressKey(vcl::VK_ESCAPE);  // the picker's Storno
  Run();
  vcl::Screen()->OnActiveFormChange = {};
  ASSERT_FALSE(active.captions.empty());
  EXPECT_EQ(active.captions.front(), u"Zvolte příslušný adresář:");
  EXPECT_EQ(edit->Text(), u"/") << "Storno keeps the text";
  EXPECT_FALSE(edit->Modified());
}

// ---- the edit style hook ---------------------------------------------------------------------------

vcl::TColor Px(vcl::TBitmap& ABitmap, Integer X, Integer Y) {
  return static_cast<vcl::TColor>(ABitmap.DrawPixels().Pixel(X, Y));
}

/// The style hook as under a custom style.
class TStyledHook : public qcl::TQCLCustEditStyleHook {
 public:
  using qcl::TQCLCustEditStyleHook::TQCLCustEditStyleHook;

 protected:
  bool StyleActive() const override { return true; }
};

/// Answers every named colour from a fixed table.
class TTableStyles : public project::TQvZefaStyleManagerACe {
 public:
  vcl::TColor GetZEFAColor(const String& AName) override {
    if (AName == u"acl_EditFocusFrame") return 0x0000FF;
    if (AName == u"acl_EditFrameDisabled") return 0x00FF00;
    if (AName == u"acl_EditFrameUnfocused") return 0xFF0000;
    return 0x123456;
  }
};

TEST_F(EditTest, TheStyleHookColoursFollowTheEditsStateAndOwnColours) {
  vcl::TCustomStyleServices* styles = vcl::StyleServices();
  const vcl::TColor edit = styles->GetStyleColor(vcl::scEdit), editOff = styles->GetStyleColor(vcl::scEditDisabled);
  const vcl::TColor text = styles->GetStyleFontColor(vcl::sfEditBoxTextNormal),
                    textOff = styles->GetStyleFontColor(vcl::sfEditBoxTextDisabled);
  struct Case {
    const char* what;
    bool plainEdit, enabled, readOnly;
    vcl::TColor color, fontColor;
    vcl::TColor back, font;
  };
  const Case cases[] = {
      {"a system colour takes the style's", false, true, false, vcl::clWindow, vcl::clWindowText, edit, text},
      {"a plain colour stays", false, true, false, vcl::clYellow, vcl::clMaroon, vcl::clYellow, vcl::clMaroon},
      {"read-only though enabled takes the disabled colours", false, true, true, vcl::clYellow, vcl::clMaroon,
       editOff, textOff},
      {"disabled", false, false, false, vcl::clYellow, vcl::clMaroon, editOff, textOff},
      {"another control keeps the style's", true, true, false, vcl::clYellow, vcl::clMaroon, edit, text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vcl::TWinControl* control = nullptr;
    if (c.plainEdit) {
      control = new vcl::TEdit(FForm);
    } else {
      auto* e = new qcl::TQCLEdit(FForm);
      e->SetReadOnly(c.readOnly);
      control = e;
    }
    control->SetParent(FForm);
    control->SetEnabled(c.enabled);
    control->SetColor(c.color);
    control->Font()->SetColor(c.fontColor);
    vcl::TColor font = 0, back = 0;
    qcl::TQCLCustEditStyleHook::GetEditColors(control, font, back);
    EXPECT_EQ(back, c.back);
    EXPECT_EQ(font, c.font);
    control->Free();
  }
}

TEST_F(EditTest, TheStyleHookFramesTheEditInTheNamedColourOfItsFocusAndState) {
  auto manager = vcl::New<TTableStyles>();
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvZefaStyleManagerACe::IID, manager.As<vcl::IInterface>());
  struct Case {
    const char* what;
    bool focused, readOnly, enabled, frameOnFocus;
    const char16_t* name;
    vcl::TColor frame;
  };
  const Case cases[] = {
      {"focused and writable", true, false, true, true, u"acl_EditFocusFrame", 0x0000FF},
      {"focused but read-only", true, true, true, true, u"acl_EditFrameDisabled", 0x00FF00},
      {"focused without the focus frame", true, false, true, false, u"acl_EditFrameDisabled", 0x00FF00},
      {"unfocused", false, false, true, true, u"acl_EditFrameUnfocused", 0xFF0000},
      {"unfocused read-only", false, true, true, true, u"acl_EditFrameDisabled", 0x00FF00},
      {"disabled", false, false, false, true, u"acl_EditFrameDisabled", 0x00FF00},
  };
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* edit = MakeEdit<qcl::TQCLEdit>();
    edit->SetShowFrameOnFocus(c.frameOnFocus);
    ShowFocused(c.focused ? static_cast<vcl::TWinControl*>(edit) : other);
    edit->SetReadOnly(c.readOnly);
    edit->SetEnabled(c.enabled);
    EXPECT_EQ(qcl::TQCLCustEditStyleHook::FrameColorName(edit), c.name);
    {
      TStyledHook hook(edit);
      vcl::TBitmap nc;
      nc.SetSize(edit->Width(), edit->Height());
      nc.Canvas()->Brush()->SetColor(vcl::clBlack);
      nc.Canvas()->FillRect(vcl::TRect{0, 0, edit->Width(), edit->Height()});
      hook.PaintNC(*nc.Canvas());
      EXPECT_EQ(Px(nc, 0, 10), vcl::clWhite) << "the outer ring is white";
      EXPECT_EQ(Px(nc, 1, 10), c.frame) << "the rounded frame covers the second white ring";
      EXPECT_EQ(Px(nc, 100, 1), c.frame);
      EXPECT_EQ(Px(nc, edit->Width() - 2, 10), c.frame);
      EXPECT_EQ(Px(nc, 2, 10), vcl::clBlack) << "the inside is left alone";
    }
    edit->Free();
  }
}

TEST_F(EditTest, TheStyleHookFollowsStateChangesAndLeavesTheGlyphOutOfTheBackground) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  edit->Button()->SetVisible(true);
  edit->SetColor(vcl::clYellow);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  TStyledHook hook(edit);
  EXPECT_EQ(hook.BrushColor(), vcl::clYellow);
  edit->SetEnabled(false);  // CM_ENABLEDCHANGED passes the hook
  EXPECT_EQ(hook.BrushColor(), vcl::StyleServices()->GetStyleColor(vcl::scEditDisabled));
  edit->SetEnabled(true);
  EXPECT_EQ(hook.BrushColor(), vcl::clYellow);
  vcl::TBitmap client;
  client.SetSize(edit->ClientWidth(), edit->ClientHeight());
  client.Canvas()->Brush()->SetColor(vcl::clBlack);
  client.Canvas()->FillRect(vcl::TRect{0, 0, edit->ClientWidth(), edit->ClientHeight()});
  hook.PaintBackground(*client.Canvas());
  const vcl::TRect g = edit->Button()->Glyph()->BoundsRect();
  EXPECT_EQ(Px(client, 2, 2), vcl::clYellow);
  EXPECT_EQ(Px(client, (g.Left + g.Right) / 2, (g.Top + g.Bottom) / 2), vcl::clBlack) << "the glyph's place is left";
}

// Under the platform's style the edit is painted by its state: a read-only or disabled edit in the
// style's disabled edit colour whatever its own colour, a writable one in its own plain colour or
// else the style's edit colour.
TEST_F(EditTest, UnderThePlatformsStyleTheEditIsFilledByItsState) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  edit->SetText(u"Nováková");
  FForm->Show();
  Run();
  TScopedPlatformStyle look;
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustEditStyleHook>(edit), nullptr);
  auto style = [](vcl::TStyleColor AColor) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(AColor)));
  };
  ASSERT_NE(style(vcl::scEditDisabled), style(vcl::scEdit)) << "the style tells the states apart";
  struct Case {
    const char* what;
    bool readOnly, enabled;
    vcl::TColor color;
    vcl::TColor back;
  };
  const Case cases[] = {
      {"writable", false, true, vcl::clWindow, style(vcl::scEdit)},
      {"read-only", true, true, vcl::clWindow, style(vcl::scEditDisabled)},
      {"disabled", false, false, vcl::clWindow, style(vcl::scEditDisabled)},
      {"its own colour", false, true, vcl::clYellow, vcl::clYellow},
      {"its own colour while read-only", true, true, vcl::clYellow, style(vcl::scEditDisabled)},
      {"its own colour while disabled", false, false, vcl::clYellow, style(vcl::scEditDisabled)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetReadOnly(c.readOnly);
    edit->SetEnabled(c.enabled);
    edit->SetColor(c.color);
    edit->Invalidate();
    Run();
    EXPECT_EQ(static_cast<vcl::TColor>(FWs.PixelAt(edit->Handle(), {edit->ClientWidth() - 3, edit->ClientHeight() / 2})),
              c.back);
  }
}

// Under the platform's style the text is written in the style's colour of the edit's state, a long
// one as far as the edit shows it: the measuring done while painting put the font's own colour back.
TEST_F(EditTest, UnderThePlatformsStyleTheTextIsWrittenInTheColourOfItsState) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  String text;
  while (text.size() < 2000) text += u"Nováková Dvořák ";
  edit->SetText(text);
  FForm->Show();
  Run();
  TScopedPlatformStyle look;
  const auto font = [](vcl::TStyleFont AFont) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleFontColor(AFont)));
  };
  const auto inkOf = [&](vcl::TColor AColor) {
    int found = 0;
    const vcl::TPoint p = edit->PosFromChar(0);
    for (Integer y = p.Y; y < p.Y + edit->Canvas()->TextHeight(u"Wg"); ++y)
      for (Integer x = p.X; x < edit->ClientWidth() - 2; ++x)
        found += static_cast<vcl::TColor>(FWs.PixelAt(edit->Handle(), {x, y})) == AColor;
    return found;
  };
  const vcl::TColor own = static_cast<vcl::TColor>(vcl::ColorToRGB(edit->Font()->Color()));
  const struct {
    const char* what;
    bool readOnly, enabled;
    vcl::TColor ink;
  } cases[] = {{"writable", false, true, font(vcl::sfEditBoxTextNormal)},
               {"read-only", true, true, font(vcl::sfEditBoxTextDisabled)},
               {"disabled", false, false, font(vcl::sfEditBoxTextDisabled)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    edit->SetReadOnly(c.readOnly);
    edit->SetEnabled(c.enabled);
    edit->Invalidate();
    Run();
    EXPECT_GT(inkOf(c.ink), 20);
    if (c.ink != own) EXPECT_EQ(inkOf(own), 0);
  }
}

// Under the platform's style the frame is painted again when the edit's state changes, not only
// when the focus moves: a focused edit made read-only shows the disabled frame at once.
TEST_F(EditTest, UnderThePlatformsStyleTheFrameFollowsAChangeOfTheEditsState) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetText(u"Nováková");
  FForm->Show();
  Run();
  TScopedPlatformStyle look;
  const auto frame = [&] {
    const vcl::TRect ciw = vcl::GetClientInWindow(edit->Handle());
    return static_cast<vcl::TColor>(FWs.PixelAt(edit->Handle(), {1 - ciw.Left, 10 - ciw.Top}));
  };
  const auto named = [](const char16_t* AName) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(qcl::QCLNamedColors::Get(AName)));
  };
  struct Case {
    const char* what;
    bool focused, readOnly, enabled;
    const char16_t* before;
    const char16_t* after;
  };
  const Case cases[] = {
      {"focused, made read-only", true, true, true, u"acl_EditFocusFrame", u"acl_EditFrameDisabled"},
      {"focused, made writable again", true, false, true, u"acl_EditFrameDisabled", u"acl_EditFocusFrame"},
      {"unfocused, disabled", false, false, false, u"acl_EditFrameUnfocused", u"acl_EditFrameDisabled"},
      {"unfocused, enabled again", false, false, true, u"acl_EditFrameDisabled", u"acl_EditFrameUnfocused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    (c.focused ? static_cast<vcl::TWinControl*>(edit) : other)->SetFocus();
    Run();
    ASSERT_EQ(frame(), named(c.before));
    edit->SetReadOnly(c.readOnly);
    edit->SetEnabled(c.enabled);
    Run();
    EXPECT_EQ(frame(), named(c.after));
  }
}

// A bound edit entered while its field could not change is read-only and its button disabled; entered
// again once the field can change, it is writable and its button clicks again.
TEST_F(EditTest, ABoundEditEnteredAgainOnceItsFieldCanChangeIsWritableWithItsButton) {
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* other = MakeEdit<qcl::TQCLEdit>(40);
  edit->SetDataSource(&FSource);
  edit->SetDataField(u"Name");
  edit->OnButtonClick = vcl::TNotifyEvent(this, &EditTest::ButtonClick);
  edit->Button()->SetVisible(true);
  FData.FieldByName(u"Name").SetReadOnly(true);
  ShowFocused(edit);
  EXPECT_FALSE(edit->Button()->Enabled()) << "the field cannot change";
  other->SetFocus();
  Run();
  FData.FieldByName(u"Name").SetReadOnly(false);
  edit->SetFocus();
  Run();
  EXPECT_TRUE(edit->Button()->Enabled());
  FWs.PressKey(vcl::VK_END);
  FWs.TypeText(u"ová");
  FWs.Click(edit->Button()->Glyph()->Handle(), vcl::TPoint{3, 3});
  Run();
  EXPECT_EQ(FButtonClicks, 1);
  other->SetFocus();
  Run();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Novákováová");
}

// An edit made before its image list on the same form, the list lent for a while to an edit of
// another form that lets it go again: the form frees the list first and still tells the edit, which
// then touches no freed list as it goes.
TEST_F(EditTest, AnEditMadeBeforeItsImagesGoesWithTheirFormAfterAnotherEditLetThemGo) {
  auto* edit = new qcl::TQCLEdit(FForm);
  edit->SetParent(FForm);
  auto* images = new vcl::TImageList(FForm);
  edit->SetImages(images);
  auto* otherForm = new vcl::TForm(nullptr);
  auto* other = new qcl::TQCLEdit(otherForm);
  other->SetImages(images);
  other->SetImages(nullptr);
  vcl::TComponent::Free(FForm);  // the image list (made last) goes first
  FForm = nullptr;
  vcl::TComponent::Free(otherForm);
}


}  // namespace


// What the user types into a bound edit or memo and leaves by Tab is either the field's value after
// it or refused with the error, the focus kept in the control and the record as it was: a typo is
// never stored as another value, and nothing typed is lost on the way. A date and time whose year
// runs on into more digits is no date with an hour; a GUID field holds a GUID or nothing; a bytes
// field takes a character for each byte and no more than its size. The auto-incremented number is
// the table's own: typing into it changes nothing.
TEST_F(EditTest, WhatIsTypedIntoABoundControlIsStoredAsTypedOrRefusedWithTheRecordKept) {
  struct TReports : vcl::TObject {
    std::vector<String> texts;
    void Report(vcl::TObject*, const vcl::Exception& AE) { texts.push_back(AE.Message()); }
  } reports;
  vcl::Application()->OnException = vcl::TExceptionEvent(&reports, &TReports::Report);
  const vcl::TScopeExit quiet([] { vcl::Application()->OnException = nullptr; });
  cmpl::TRxMemoryData data;
  data.FieldDefs().Add(u"Stamp", vcl::ftDateTime);
  data.FieldDefs().Add(u"Day", vcl::ftDate);
  data.FieldDefs().Add(u"Id", vcl::ftAutoInc);
  data.FieldDefs().Add(u"Guid", vcl::ftGuid);
  data.FieldDefs().Add(u"Raw", vcl::ftBytes, 4);
  data.FieldDefs().Add(u"VarRaw", vcl::ftVarBytes, 4);
  vcl::TDataSource source;
  source.SetDataSet(&data);
  const String guid = u"{00000000-0000-0000-0000-000000000001}";
  // A fresh table of one record; its Id is 1.
  const auto fill = [&] {
    data.Close();
    data.Open();
    data.Append();
    data.FieldByName(u"Stamp").SetAsString(u"1.1.2020");
    data.FieldByName(u"Day").SetAsString(u"1.1.2020");
    data.FieldByName(u"Guid").SetAsString(guid);
    data.FieldByName(u"Raw").SetAsString(u"abcd");
    data.FieldByName(u"VarRaw").SetAsString(u"ab");
    data.Post();
  };
  auto* edit = MakeEdit<qcl::TQCLEdit>();
  auto* memo = new qcl::TQvMemo(FForm);
  memo->SetParent(FForm);
  memo->SetBounds(8, 40, 200, 60);
  MakeEdit<qcl::TQCLEdit>(120);  // where Tab goes
  enum TWhere { wAll, wHome, wEnd };  // typing over the whole text, before it or after it
  struct Case {
    const char16_t* field;
    bool inMemo;
    TWhere where;
    String typed;  // empty: the Delete key
    String stored;  // the value after Tab; the record's own when refused
    String error;   // empty: taken
  };
  const String bytesError = u"' is not a valid value for field '";
  const Case cases[] = {
      {u"Stamp", false, wAll, u"01.01.20205", u"01.01.2020", u"'01.01.20205' is not a valid date and time"},
      {u"Stamp", false, wAll, u"1.1.10000", u"01.01.2020", u"'1.1.10000' is not a valid date and time"},
      {u"Stamp", true, wEnd, u"5", u"01.01.2020", u"'01.01.20205' is not a valid date and time"},
      {u"Stamp", false, wAll, u"1.1.2020 5x", u"01.01.2020", u"'1.1.2020 5x' is not a valid date and time"},
      {u"Stamp", false, wAll, u"1.1.2020 5", u"01.01.2020 5:00:00", u""},
      {u"Stamp", false, wAll, u"1.1.0001", u"01.01.0001", u""},
      {u"Stamp", false, wAll, u"01.01.00001", u"01.01.0001", u""},
      {u"Stamp", false, wAll, u"31.12.9999 23:59:59", u"31.12.9999 23:59:59", u""},
      {u"Day", false, wAll, u"01.01.20205", u"01.01.2020", u"'01.01.20205' is not a valid date and time"},
      {u"Id", false, wEnd, u"5", u"1", u""},
      {u"Id", true, wHome, u"5", u"1", u""},
      {u"Guid", true, wHome, u"5", guid, u"'5" + guid + u"' is not a valid GUID value"},
      {u"Guid", true, wEnd, u"x", guid, u"'" + guid + u"x' is not a valid GUID value"},
      {u"Guid", false, wAll, u"{0000}", guid, u"'{0000}' is not a valid GUID value"},
      {u"Guid", false, wAll, u"{a0000000-0000-0000-0000-00000000000F}", u"{a0000000-0000-0000-0000-00000000000F}", u""},
      {u"Guid", true, wAll, u"", u"", u""},
      {u"Raw", false, wEnd, u"x", u"abcd", u"'abcdx" + bytesError + u"Raw'. It holds 4 bytes"},
      {u"Raw", false, wAll, u"wxyz", u"wxyz", u""},
      {u"VarRaw", true, wEnd, u"ř", u"ab", u"'abř" + bytesError + u"VarRaw'. A character of it is no byte"},
      {u"VarRaw", false, wEnd, u"é", u"abé", u""},
      {u"VarRaw", false, wEnd, u"xyz", u"ab", u"'abxyz" + bytesError + u"VarRaw'. It holds 4 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(String(c.inMemo ? u"memo, " : u"edit, ") + c.field + u", typed " + c.typed));
    fill();
    reports.texts.clear();
    vcl::TWinControl* control = memo;
    if (c.inMemo) {
      memo->SetDataSource(&source);
      memo->SetDataField(c.field);
    } else {
      edit->SetDataSource(&source);
      edit->SetDataField(c.field);
      control = edit;
    }
    ShowFocused(control);
    const String before = control->Text();
    const auto ctrl = static_cast<vcl::TShiftState>(c.inMemo ? vcl::ssCtrl : 0);
    if (c.where == wAll) {
      FWs.PressKey(vcl::VK_HOME, ctrl);
      FWs.PressKey(vcl::VK_END, static_cast<vcl::TShiftState>(ctrl | vcl::ssShift));
    } else {
      FWs.PressKey(c.where == wHome ? vcl::VK_HOME : vcl::VK_END, ctrl);
    }
    if (c.typed.empty()) FWs.PressKey(vcl::VK_DELETE);
    FWs.TypeText(c.typed);
    FWs.PressKey(vcl::VK_TAB);
    Run();
    vcl::TField& field = data.FieldByName(c.field);
    if (c.error.empty()) {
      EXPECT_TRUE(reports.texts.empty()) << U8(reports.texts.front());
      EXPECT_NE(FForm->ActiveControl(), control);
      if (data.State() == vcl::dsEdit) data.Post();
      EXPECT_EQ(U8(field.AsString()), U8(c.stored));
      if (c.stored.empty()) EXPECT_TRUE(field.IsNull());
      if (String(c.field) == u"Id") {
        EXPECT_EQ(U8(control->Text()), U8(before)) << "the number takes no typing";
        EXPECT_EQ(data.State(), vcl::dsBrowse);
      }
    } else {
      EXPECT_EQ(reports.texts.size(), 1u);
      if (!reports.texts.empty()) EXPECT_EQ(U8(reports.texts.front()), U8(c.error));
      EXPECT_EQ(FForm->ActiveControl(), control) << "the focus stays for mending the text";
      data.Cancel();
      EXPECT_EQ(U8(field.AsString()), U8(c.stored));
    }
  }
  FForm->Hide();
  data.Close();
}
