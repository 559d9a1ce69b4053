// The data-aware memo over the in-memory dataset: display and edit text, blobs shown on request,
// protected fields, Escape and Ctrl+A, guarded clipboard messages, PasteText, and the memo's
// frame and colours under the platform's style.
#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "components/QCLMemo.h"
#include "datasets/DBLinks.h"
#include "memdata/RxMemDS.h"
#include "ui/Clipbrd.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace {

using vcl::Variant;

class QCLMemoTest : public qcltest::QclFormFixture {
 protected:
  void SetUp() override {
    QclFormFixture::SetUp();
    Data.FieldDefs().Add(u"Name", vcl::ftString, 20);
    Data.FieldDefs().Add(u"Note", vcl::ftMemo);
    Data.Open();
    Data.AppendRecord({Variant(u"Novák"), Variant(u"první řádek\r\ndruhý řádek")});
    Data.First();
    Data.FieldByName(u"Note").SetDisplayLabel(u"Poznámka");
    Source.SetDataSet(&Data);
    Memo = new qcl::TQvMemo(form);
    Memo->SetParent(form);
    Memo->SetBounds(10, 10, 200, 100);
    Memo->SetName(u"Memo");
    Other = new qcl::TQvMemo(form);
    Other->SetParent(form);
    Other->SetBounds(10, 150, 200, 100);
  }
  void Bind(const char16_t* AField) {
    Memo->SetDataSource(&Source);
    Memo->SetDataField(AField);
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  cmpl::TRxMemoryData Data;
  vcl::TDataSource Source;
  qcl::TQvMemo* Memo = nullptr;
  qcl::TQvMemo* Other = nullptr;
};

TEST_F(QCLMemoTest, ABlobShowsOnRequestWhenAutoDisplayIsOff) {
  Memo->SetAutoDisplay(false);
  Bind(u"Note");
  EXPECT_EQ(qcltest::U8(Memo->Text()), "(Poznámka)");
  EXPECT_FALSE(Memo->MemoLoaded());
  Memo->SetFocus();
  ws.TypeText(u"x");  // any key but Enter does nothing yet
  Pump();
  EXPECT_EQ(qcltest::U8(Memo->Text()), "(Poznámka)");
  ws.TypeText(u"\r");
  Pump();
  EXPECT_EQ(qcltest::U8(Memo->Text()), "první řádek\r\ndruhý řádek");
  EXPECT_TRUE(Memo->MemoLoaded());
  // Switched on at run time, the blob loads at once.
  Other->SetAutoDisplay(false);
  Other->SetDataSource(&Source);
  Other->SetDataField(u"Note");
  Other->SetAutoDisplay(true);
  EXPECT_EQ(qcltest::U8(Other->Lines()->Strings(1)), "druhý řádek");
}

TEST_F(QCLMemoTest, EscapeIsDroppedAndCtrlAAloneSelectsAll) {
  struct TKeys : vcl::TObject {
    int Presses = 0;
    void Press(vcl::TObject*, vcl::Char&) { ++Presses; }
  } keys;
  Memo->OnKeyPress = {&keys, &TKeys::Press};
  Memo->SetText(u"abc\r\ndef");
  Memo->SetFocus();
  ws.TypeText(u"\x1b");  // Escape as the window systems type it
  Pump();
  EXPECT_EQ(keys.Presses, 0);
  ws.PressKey('A', vcl::ssCtrl | vcl::ssShift);
  Pump();
  EXPECT_EQ(Memo->SelLength(), 0);
  ws.PressKey('A', vcl::ssCtrl);
  Pump();
  EXPECT_EQ(Memo->SelLength(), Memo->TextLength());
}

TEST_F(QCLMemoTest, ATextFieldShowsItsEditTextOnlyWhileFocused) {
  struct TBrackets : vcl::TObject {
    void GetText(vcl::TField* F, vcl::String& Text, bool Display) {
      Text = (Display ? u"[" : u"") + F->AsString() + (Display ? u"]" : u"");
    }
  } brackets;
  Data.FieldByName(u"Name").OnGetText = {&brackets, &TBrackets::GetText};
  Bind(u"Name");
  EXPECT_EQ(qcltest::U8(Memo->Text()), "[Novák]");
  Memo->SetFocus();
  Pump();
  EXPECT_EQ(qcltest::U8(Memo->Text()), "Novák");
  Other->SetFocus();
  Pump();
  EXPECT_EQ(qcltest::U8(Memo->Text()), "[Novák]");
}

TEST_F(QCLMemoTest, AReadOnlyMemoRefusesTheClipboardSilentlyAndStaysEnabled) {
  Memo->SetText(u"beze změny");
  Memo->SetReadOnly(true);
  vcl::Clipboard()->SetAsText(u"vloženo");
  Memo->SelectAll();
  Memo->PasteFromClipboard();
  Memo->CutToClipboard();
  Memo->ClearSelection();
  EXPECT_EQ(qcltest::U8(Memo->Text()), "beze změny");
  EXPECT_TRUE(Memo->Enabled());
  EXPECT_EQ(qcltest::U8(vcl::Clipboard()->AsText()), "vloženo");
}

TEST_F(QCLMemoTest, PasteTextReplacesTheSelectionAndLeavesTheCaretAfterIt) {
  Memo->SetText(u"Dobrý den");
  Memo->SetSelStart(6);
  Memo->SetSelLength(3);
  Memo->PasteText(u"večer");
  EXPECT_EQ(qcltest::U8(Memo->Text()), "Dobrý večer");
  EXPECT_EQ(Memo->SelStart(), 11);
  EXPECT_EQ(Memo->SelLength(), 0);
}

// The colour of AControl's window at APos (window coordinates: the frame starts at 0, 0).
vcl::TColor WindowPixel(vcl::THeadlessWindowSystem& AWs, vcl::TWinControl* AControl, vcl::TPoint APos) {
  const vcl::TRect client = vcl::GetClientInWindow(AControl->Handle());
  return static_cast<vcl::TColor>(AWs.PixelAt(AControl->Handle(), {APos.X - client.Left, APos.Y - client.Top}));
}

TEST_F(QCLMemoTest, UnderThePlatformsStyleTheMemoIsFramedAndFilledByItsState) {
  vcl::TColor systemFrame = 0;
  Pump();
  systemFrame = WindowPixel(ws, Memo, {1, 50});
  qcltest::TScopedPlatformStyle look;
  auto named = [&](const char16_t* AName) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(look.Styles()->GetZEFAColor(AName)));
  };
  auto style = [](vcl::TStyleColor AColor) {
    return static_cast<vcl::TColor>(vcl::ColorToRGB(vcl::StyleServices()->GetStyleColor(AColor)));
  };
  ASSERT_NE(vcl::TStyleManager::HookOf<qcl::TQCLCustMemoStyleHook>(Memo), nullptr);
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
    Memo->SetEnabled(true);
    (c.focused ? Memo : Other)->SetFocus();
    Memo->SetReadOnly(c.readOnly);
    Memo->SetEnabled(c.enabled);
    Memo->SetColor(c.color);
    vcl::InvalidateFrame(Memo->Handle());  // the whole window painted anew, frame included
    Pump();
    EXPECT_EQ(qcl::TQCLCustMemoStyleHook::MemoFrameColorName(Memo), c.frame);
    EXPECT_EQ(WindowPixel(ws, Memo, {0, 50}), 0xFFFFFF) << "the outer ring is white";
    EXPECT_EQ(WindowPixel(ws, Memo, {1, 50}), named(c.frame));
    EXPECT_EQ(WindowPixel(ws, Memo, {100, 1}), named(c.frame));
    EXPECT_EQ(WindowPixel(ws, Memo, {100, 60}), c.back == vcl::scWindow ? c.color : style(c.back))
        << "the text area";
  }
  // A memo of another class keeps the unfocused frame whatever its state.
  auto* plain = new vcl::TMemo(form);
  EXPECT_EQ(qcl::TQCLCustMemoStyleHook::MemoFrameColorName(plain), u"acl_EditFrameUnfocused");
  plain->Free();
  EXPECT_NE(systemFrame, named(u"acl_EditFrameUnfocused")) << "the system look has its own frame";
}

}  // namespace
