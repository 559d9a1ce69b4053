// The data-aware memo over the in-memory dataset: display and edit text, blobs shown on request,
// protected fields, Escape and Ctrl+A, guarded clipboard messages and PasteText.
#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "components/QCLMemo.h"
#include "datasets/DBLinks.h"
#include "memdata/RxMemDS.h"
#include "ui/Clipbrd.h"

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

}  // namespace
