// The data-aware memo over the in-memory dataset: display and edit text, blobs shown on request,
// protected fields, Escape and Ctrl+A, guarded clipboard messages, PasteText, and the memo's
// frame and colours under the platform's style.
#include <gtest/gtest.h>

#include "FormCloser.h"
#include "QclTestSupport.h"
#include "components/QCLMemo.h"
#include "datasets/DBLinks.h"
#include "memdata/ProtectedMemoryData.h"
#include "memdata/RxMemDS.h"
#include "ui/Clipbrd.h"
#include "ui/StdCtrls.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using vcl::Variant;

/// Shows a field's display text in brackets and its edit text bare.
struct TBracketedDisplay : vcl::TObject {
  void GetText(vcl::TField* F, vcl::String& Text, bool Display) {
    Text = (Display ? u"[" : u"") + F->AsString() + (Display ? u"]" : u"");
  }
};

class QCLMemoTest : public qcltest::QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
    FData.FieldDefs().Add(u"Note", vcl::ftMemo);
    FData.Open();
    FData.AppendRecord({Variant(u"Novák"), Variant(u"první řádek\r\ndruhý řádek")});
    FData.First();
    FData.FieldByName(u"Note").SetDisplayLabel(u"Poznámka");
    FSource.SetDataSet(&FData);
    FMemo = new qcl::TQvMemo(FForm);
    FMemo->SetParent(FForm);
    FMemo->SetBounds(10, 10, 200, 100);
    FMemo->SetName(u"Memo");
    FOther = new qcl::TQvMemo(FForm);
    FOther->SetParent(FForm);
    FOther->SetBounds(10, 150, 200, 100);
  }
  void Bind(const char16_t* AField) {
    FMemo->SetDataSource(&FSource);
    FMemo->SetDataField(AField);
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  cmpl::TRxMemoryData FData;
  vcl::TDataSource FSource;
  qcl::TQvMemo* FMemo = nullptr;
  qcl::TQvMemo* FOther = nullptr;
};

TEST_F(QCLMemoTest, ABlobShowsOnRequestWhenAutoDisplayIsOff) {
  FMemo->SetAutoDisplay(false);
  Bind(u"Note");
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "(Poznámka)");
  EXPECT_FALSE(FMemo->MemoLoaded());
  FMemo->SetFocus();
  FWs.TypeText(u"x");  // any key but Enter does nothing yet
  Pump();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "(Poznámka)");
  FWs.TypeText(u"\r");
  Pump();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "první řádek\r\ndruhý řádek");
  EXPECT_TRUE(FMemo->MemoLoaded());
  // Switched on at run time, the blob loads at once.
  FOther->SetAutoDisplay(false);
  FOther->SetDataSource(&FSource);
  FOther->SetDataField(u"Note");
  FOther->SetAutoDisplay(true);
  EXPECT_EQ(qcltest::U8(FOther->Lines()->Strings(1)), "druhý řádek");
}

TEST_F(QCLMemoTest, EscapeIsDroppedAndCtrlAAloneSelectsAll) {
  struct TKeys : vcl::TObject {
    int Presses = 0;
    void Press(vcl::TObject*, vcl::Char&) { ++Presses; }
  } keys;
  FMemo->OnKeyPress = {&keys, &TKeys::Press};
  FMemo->SetText(u"abc\r\ndef");
  FMemo->SetFocus();
  FWs.TypeText(u"\x1b");  // Escape as the window systems type it
  Pump();
  EXPECT_EQ(keys.Presses, 0);
  FWs.PressKey('A', vcl::ssCtrl | vcl::ssShift);
  Pump();
  EXPECT_EQ(FMemo->SelLength(), 0);
  FWs.PressKey('A', vcl::ssCtrl);
  Pump();
  EXPECT_EQ(FMemo->SelLength(), FMemo->TextLength());
}

TEST_F(QCLMemoTest, ATextFieldShowsItsEditTextOnlyWhileFocused) {
  TBracketedDisplay brackets;
  FData.FieldByName(u"Name").OnGetText = {&brackets, &TBracketedDisplay::GetText};
  Bind(u"Name");
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "[Novák]");
  FMemo->SetFocus();
  Pump();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "Novák");
  FOther->SetFocus();
  Pump();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "[Novák]");
}

// The first key typed on a browsed record puts it into edit, and the field is shown again: the text
// is the same, so what was typed lands where the caret stood (after the text here), not at the start.
TEST_F(QCLMemoTest, TheFirstKeyTypedOnABrowsedRecordLandsAtTheCaret) {
  FData.FieldDefs().Clear();
  FData.Close();
  FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
  FData.FieldDefs().Add(u"Note", vcl::ftMemo);
  FData.FieldDefs().Add(u"Count", vcl::ftInteger);
  FData.Open();
  FData.AppendRecord({Variant(u"Novák"), Variant(u"první řádek\r\ndruhý řádek"), Variant(12)});
  FData.AppendRecord({Variant(u"Dvořák"), Variant(u"jen\nLF"), Variant(7)});
  struct Case {
    const char16_t* field;
    bool second;  // the second record, whose note breaks its lines by LF alone
    const char* typed;
  };
  const Case cases[] = {
      {u"Name", false, "Novákx"},
      {u"Note", false, "první řádek\r\ndruhý řádekx"},
      {u"Note", true, "jen\r\nLFx"},
      {u"Count", false, "125"},
  };
  FForm->Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(qcltest::U8(c.field));
    if (c.second) FData.Last();
    else FData.First();
    Bind(c.field);
    FMemo->SetFocus();
    Pump();
    ASSERT_EQ(FData.State(), vcl::dsBrowse);
    FWs.PressKey(vcl::VK_END, vcl::ssCtrl);
    FWs.TypeText(c.field == std::u16string_view(u"Count") ? u"5" : u"x");
    Pump();
    EXPECT_EQ(FData.State(), vcl::dsEdit);
    EXPECT_EQ(qcltest::U8(FMemo->Text()), c.typed) << "the key typed lands at the caret";
    FOther->SetFocus();
    Pump();
    EXPECT_EQ(qcltest::U8(FData.FieldByName(c.field).AsString()), c.typed);
    FData.Cancel();
  }
}

// An OnEnter that closes the form for good, run as the user clicks into a bound memo, leaves the
// freed memo untouched.
TEST_F(QCLMemoTest, AnEnterHandlerThatFreesTheFormLeavesTheFreedMemoUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    void Run(vcl::TObject*) { std::exchange(*Form, nullptr)->Free(); }
  } closer;
  closer.Form = &FForm;
  Bind(u"Note");
  FOther->SetFocus();
  Pump();
  FMemo->OnEnter = {&closer, &TCloser::Run};
  FWs.Click(FMemo->Handle(), {5, 5});
  Pump();
  EXPECT_EQ(FForm, nullptr);
  FForm = new vcl::TForm(nullptr);  // for the fixture's end
}

// A bound memo shows its field again as the focus comes and goes (edit text inside, display text
// outside); the OnChange of that text may close the form for good, on entering and on leaving. The
// freed memo is left untouched.
TEST_F(QCLMemoTest, AnOnChangeThatFreesTheFormAsTheFocusComesOrGoesLeavesTheFreedMemoUntouched) {
  TBracketedDisplay brackets;
  FData.FieldByName(u"Name").OnGetText = {&brackets, &TBracketedDisplay::GetText};
  for (const bool entering : {true, false}) {
    SCOPED_TRACE(entering ? "entering" : "leaving");
    vcl::TForm* form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
    form->Show();
    auto* memo = new qcl::TQvMemo(form);
    memo->SetParent(form);
    memo->SetBounds(10, 10, 200, 100);
    memo->SetDataSource(&FSource);
    memo->SetDataField(u"Name");
    auto* other = new qcl::TQvMemo(form);
    other->SetParent(form);
    other->SetBounds(10, 150, 200, 100);
    (entering ? other : memo)->SetFocus();
    Pump();
    mvtest::TFormCloser closer(&form);
    memo->OnChange = {&closer, &mvtest::TFormCloser::Close};
    FWs.Click((entering ? memo : other)->Handle(), {5, 5});
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(form, nullptr);
    if (form) form->Free();
  }
}

TEST_F(QCLMemoTest, AReadOnlyMemoRefusesTheClipboardSilentlyAndStaysEnabled) {
  FMemo->SetText(u"beze změny");
  FMemo->SetReadOnly(true);
  vcl::Clipboard()->SetAsText(u"vloženo");
  FMemo->SelectAll();
  FMemo->PasteFromClipboard();
  FMemo->CutToClipboard();
  FMemo->ClearSelection();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "beze změny");
  EXPECT_TRUE(FMemo->Enabled());
  EXPECT_EQ(qcltest::U8(vcl::Clipboard()->AsText()), "vloženo");
}

// A field the user may not see shows as stars, a blob whether or not it is shown at once: Enter
// does not load it, and with the record in edit the memo stays read-only (yet enabled), so typing
// leaves the stars and nothing reaches the field; a visible field gives back the state asked for.
TEST_F(QCLMemoTest, AProtectedFieldShowsStarsThatNeverReachTheRecord) {
  memdatatest::TProtectedMemoryData data(u"Note");
  data.FieldDefs().Add(u"Name", vcl::ftString, 20);
  data.FieldDefs().Add(u"Note", vcl::ftMemo);
  data.Open();
  data.AppendRecord({Variant(u"Novák"), Variant(u"tajná poznámka")});
  vcl::TDataSource source;
  source.SetDataSet(&data);
  for (const bool autoDisplay : {true, false}) {
    SCOPED_TRACE(autoDisplay ? "shown at once" : "shown on request");
    FMemo->SetAutoDisplay(autoDisplay);
    FMemo->SetDataSource(&source);
    FMemo->SetDataField(u"Note");
    FMemo->SetReadOnly(false);
    EXPECT_EQ(qcltest::U8(FMemo->Text()), "*****");
    EXPECT_TRUE(FMemo->Enabled());
    FMemo->SetFocus();
    FWs.TypeText(u"\r");
    data.Edit();
    FWs.TypeText(u"x");
    Pump();
    EXPECT_TRUE(FMemo->ReadOnly());
    EXPECT_EQ(qcltest::U8(FMemo->Text()), "*****");
    FOther->SetFocus();
    Pump();
    if (data.State() != vcl::dsBrowse) data.Post();
    EXPECT_EQ(qcltest::U8(data.FieldByName(u"Note").AsString()), "tajná poznámka");
    FMemo->SetDataField(u"Name");
    FMemo->CorrectDataProtectionAccessible();
    EXPECT_EQ(qcltest::U8(FMemo->Text()), "Novák");
    EXPECT_FALSE(FMemo->ReadOnly()) << "the state asked for comes back with a visible field";
    FMemo->SetDataSource(nullptr);
  }
}

TEST_F(QCLMemoTest, PasteTextReplacesTheSelectionAndLeavesTheCaretAfterIt) {
  FMemo->SetText(u"Dobrý den");
  FMemo->SetSelStart(6);
  FMemo->SetSelLength(3);
  FMemo->PasteText(u"večer");
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "Dobrý večer");
  EXPECT_EQ(FMemo->SelStart(), 11);
  EXPECT_EQ(FMemo->SelLength(), 0);
  // Bound, on a browsed record: the record goes into edit and the text lands at the caret all the same.
  Bind(u"Name");
  FForm->Show();
  FMemo->SetFocus();
  Pump();
  ASSERT_EQ(FData.State(), vcl::dsBrowse);
  FMemo->SetSelStart(5);
  FMemo->PasteText(u"ová");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "Nováková");
  FOther->SetFocus();
  Pump();
  EXPECT_EQ(qcltest::U8(FData.FieldByName(u"Name").AsString()), "Nováková");
}

// The colour of AControl's window at APos (window coordinates: the frame starts at 0, 0).
vcl::TColor WindowPixel(vcl::THeadlessWindowSystem& AWs, vcl::TWinControl* AControl, vcl::TPoint APos) {
  const vcl::TRect client = vcl::GetClientInWindow(AControl->Handle());
  return static_cast<vcl::TColor>(AWs.PixelAt(AControl->Handle(), {APos.X - client.Left, APos.Y - client.Top}));
}

TEST_F(QCLMemoTest, UnderThePlatformsStyleTheMemoIsFramedAndFilledByItsState) {
  vcl::TColor systemFrame = 0;
  Pump();
  systemFrame = WindowPixel(FWs, FMemo, {1, 50});
  qcltest::TScopedPlatformStyle look;
  auto named = [&](const char16_t* AName) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(look.Styles()->GetZEFAColor(AName)));
  };
  auto style = [](vcl::TStyleColor AColor) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(AColor)));
  };
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustMemoStyleHook>(FMemo), nullptr);
  struct Case {
    const char* what;
    bool focused, readOnly, enabled;
    vcl::TColor color;
    const char16_t* frame;
    vcl::TStyleColor back;  // scWindow: the memo's own Color
  };
  const Case cases[] = {
      {"unfocused", false, false, true, vcl::clWindow, u"acl_EditFrameUnfocused", vcl::scEdit},
      {"focused", true, false, true, vcl::clWindow, u"acl_EditFocusFrame", vcl::scEdit},
      {"read-only", false, true, true, vcl::clWindow, u"acl_EditFrameDisabled", vcl::scEditDisabled},
      {"focused and read-only", true, true, true, vcl::clWindow, u"acl_EditFrameDisabled", vcl::scEditDisabled},
      {"disabled", false, false, false, vcl::clWindow, u"acl_EditFrameDisabled", vcl::scEditDisabled},
      {"its own colour", false, false, true, vcl::clYellow, u"acl_EditFrameUnfocused", vcl::scWindow},
      {"its own colour while read-only", false, true, true, vcl::clYellow, u"acl_EditFrameDisabled",
       vcl::scEditDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FMemo->SetEnabled(true);
    (c.focused ? FMemo : FOther)->SetFocus();
    FMemo->SetReadOnly(c.readOnly);
    FMemo->SetEnabled(c.enabled);
    FMemo->SetColor(c.color);
    vcl::InvalidateFrame(FMemo->Handle());  // the whole window painted anew, frame included
    Pump();
    EXPECT_EQ(qcl::TQCLCustMemoStyleHook::MemoFrameColorName(FMemo), c.frame);
    EXPECT_EQ(WindowPixel(FWs, FMemo, {0, 50}), 0xFFFFFF) << "the outer ring is white";
    EXPECT_EQ(WindowPixel(FWs, FMemo, {1, 50}), named(c.frame));
    EXPECT_EQ(WindowPixel(FWs, FMemo, {100, 1}), named(c.frame));
    EXPECT_EQ(WindowPixel(FWs, FMemo, {100, 60}), c.back == vcl::scWindow ? c.color : style(c.back))
        << "the text area";
  }
  // A memo of another class keeps the unfocused frame whatever its state.
  auto* plain = new vcl::TMemo(FForm);
  EXPECT_EQ(qcl::TQCLCustMemoStyleHook::MemoFrameColorName(plain), u"acl_EditFrameUnfocused");
  plain->Free();
  EXPECT_NE(systemFrame, named(u"acl_EditFrameUnfocused")) << "the system look has its own frame";
}

TEST_F(QCLMemoTest, UnderThePlatformsStyleOnlyAMemoWithABorderIsFramed) {
  qcltest::TScopedPlatformStyle look;
  const auto named = [&](const char16_t* AName) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(look.Styles()->GetZEFAColor(AName)));
  };
  FMemo->SetColor(vcl::clYellow);
  FOther->SetFocus();
  for (vcl::TBorderStyle border : {vcl::bsSingle, vcl::bsNone, vcl::bsSingle}) {
    SCOPED_TRACE(border == vcl::bsSingle ? "bsSingle" : "bsNone");
    FMemo->SetBorderStyle(border);
    vcl::InvalidateFrame(FMemo->Handle());
    Pump();
    const vcl::TColor edge = WindowPixel(FWs, FMemo, {1, 50}), top = WindowPixel(FWs, FMemo, {100, 1});
    if (border == vcl::bsSingle) {
      EXPECT_EQ(edge, named(u"acl_EditFrameUnfocused"));
      EXPECT_EQ(top, named(u"acl_EditFrameUnfocused"));
    } else {
      EXPECT_EQ(edge, vcl::clYellow) << "the text area reaches the window's edge";
      EXPECT_EQ(top, vcl::clYellow);
      EXPECT_EQ(WindowPixel(FWs, FMemo, {0, 50}), vcl::clYellow) << "no white ring either";
    }
  }
}

}  // namespace

namespace {

// Without a style a disabled memo writes its text greyed, as a disabled edit does: the user sees at
// a glance that it takes nothing, and an enabled one writes it in its font's colour.
TEST_F(QCLMemoTest, WithoutAStyleADisabledMemoWritesItsTextGreyedAsAnEditDoes) {
  FMemo->SetText(u"Nováková Dvořák\r\nPříliš žluťoučký kůň");
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(FForm);
  edit->SetBounds(250, 10, 200, 21);
  edit->SetText(u"Nováková Dvořák");
  Pump();
  const auto inkOf = [&](vcl::TWinControl* AControl, vcl::TColor AColor) {
    int found = 0;
    for (vcl::Integer y = 0; y < AControl->ClientHeight(); ++y)
      for (vcl::Integer x = 0; x < AControl->ClientWidth(); ++x)
        found += static_cast<vcl::TColor>(FWs.PixelAt(AControl->Handle(), {x, y})) == AColor;
    return found;
  };
  const auto rgb = [](vcl::TColor AColor) { return static_cast<vcl::TColor>(vcl::ColorToRGB(AColor)); };
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    for (vcl::TWinControl* control : {static_cast<vcl::TWinControl*>(FMemo), static_cast<vcl::TWinControl*>(edit)}) {
      SCOPED_TRACE(control == FMemo ? "memo" : "edit");
      control->SetEnabled(enabled);
      control->Invalidate();
      Pump();
      const vcl::TColor ink = rgb(enabled ? vcl::clWindowText : vcl::clGrayText);
      const vcl::TColor other = rgb(enabled ? vcl::clGrayText : vcl::clWindowText);
      EXPECT_GT(inkOf(control, ink), 20);
      EXPECT_EQ(inkOf(control, other), 0);
    }
  }
}

}  // namespace

namespace {

// A memo bound to a dataset that is closed takes nothing from the user, as the bound edit and
// combo box do: what was typed or pasted would reach no record and vanish when the data comes.
TEST_F(QCLMemoTest, AMemoBoundToAClosedDatasetTakesNoTypingNorPasting) {
  vcl::Clipboard()->SetAsText(u"vloženo");
  for (const char16_t* field : {u"Name", u"Note"}) {
    SCOPED_TRACE(qcltest::U8(field));
    FData.Close();
    Bind(field);
    FMemo->SetText(u"");
    FForm->Show();
    FMemo->SetFocus();
    Pump();
    FWs.TypeText(u"abc");
    FWs.PressKey(vcl::VK_RETURN);
    FWs.KeyDown(u'V', vcl::ssCtrl);
    FWs.TypeText(u"\x16");
    FWs.KeyUp(u'V', vcl::ssCtrl);
    Pump();
    FMemo->Perform(vcl::WM_PASTE, 0, 0);
    EXPECT_EQ(qcltest::U8(FMemo->Text()), "");
    FOther->SetFocus();
    Pump();
  }
  // Unbound, the memo takes what is typed.
  FMemo->SetDataSource(nullptr);
  FMemo->SetFocus();
  Pump();
  FWs.TypeText(u"abc");
  Pump();
  EXPECT_EQ(qcltest::U8(FMemo->Text()), "abc");
}

}  // namespace
