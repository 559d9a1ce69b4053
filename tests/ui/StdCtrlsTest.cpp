// The edit and the list box on the headless window system: typing, keys, selection, clipboard,
// limits, the change notifications and the list's keys, clicks and scrolling.
#include "ui/StdCtrls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "VisualTestSupport.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/Clipbrd.h"
#include "ui/ExtCtrls.h"
#include "ui/ListView.h"
#include "ui/Memo.h"
#include "ui/PaintDevices.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"
#include "ui/TreeView.h"
#include "ui/WindowHandles.h"

namespace {

using namespace vcltest;
using vcl::Integer;
using vcl::String;

/// Counts the edit's OnChange calls and the EN_CHANGE commands its parent receives.
class TNotedPanel : public vcl::TCustomControl {
  VCL_CLASS(TNotedPanel, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TNotedPanel, vcl::TCustomControl, {vcl::WM_COMMAND, &TNotedPanel::WMCommand})
 public:
  using vcl::TCustomControl::TCustomControl;
  int Commands = 0;
  void WMCommand(vcl::TMessage& M) {
    if (vcl::HiWord(M.WParam) == vcl::EN_CHANGE) ++Commands;
  }
};

class EditTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    FPanel = new TNotedPanel(FOrm);
    FPanel->SetBounds(0, 0, 300, 100);
    FPanel->SetParent(FOrm);
    FEdit = new vcl::TEdit(FOrm);
    FEdit->SetName(u"Edit");
    FEdit->SetBounds(10, 10, 150, 21);
    FEdit->SetParent(FPanel);
    FEdit->OnChange = vcl::TNotifyEvent(this, &EditTest::Changed);
    FOrm->Show();
    FEdit->SetFocus();
    Pump();
  }
  void Changed(vcl::TObject*) { ++FChanges; }
  void Type(const char16_t* AS) {
    FWs.TypeText(AS);
    Pump();
  }
  void Key(vcl::Word AK, vcl::TShiftState AS = 0) {
    FWs.PressKey(AK, AS);
    Pump();
  }
  TNotedPanel* FPanel = nullptr;
  vcl::TEdit* FEdit = nullptr;
  int FChanges = 0;
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndNotifies) {
  Type(u"abc");
  EXPECT_EQ(FEdit->Text(), u"abc");
  EXPECT_EQ(FEdit->SelStart(), 3);
  EXPECT_TRUE(FEdit->Modified());
  EXPECT_EQ(FChanges, 3);
  EXPECT_EQ(FPanel->Commands, 3);
  Key(vcl::VK_LEFT);
  Key(vcl::VK_LEFT);
  Type(u"X");
  EXPECT_EQ(FEdit->Text(), u"aXbc");
  Key(vcl::VK_BACK);  // backspace arrives as a character
  EXPECT_EQ(FEdit->Text(), u"aXbc") << "VK_BACK as a key press alone deletes nothing";
}

struct TStdCtrlsKeyCase {
  const char* Name;
  vcl::Word Key;
  vcl::TShiftState Shift;
  Integer Start;  // caret before, nothing selected
  const char16_t* Text;
  Integer SelStart, SelLength;
};

TEST_F(EditTest, NavigationKeysMoveAndExtend) {
  static const TStdCtrlsKeyCase cases[] = {
      {"left", vcl::VK_LEFT, 0, 3, u"abc def", 2, 0},
      {"left at start", vcl::VK_LEFT, 0, 0, u"abc def", 0, 0},
      {"right at end", vcl::VK_RIGHT, 0, 7, u"abc def", 7, 0},
      {"shift left", vcl::VK_LEFT, vcl::ssShift, 3, u"abc def", 2, 1},
      {"shift home", vcl::VK_HOME, vcl::ssShift, 5, u"abc def", 0, 5},
      {"shift end", vcl::VK_END, vcl::ssShift, 2, u"abc def", 2, 5},
      {"ctrl right", vcl::VK_RIGHT, vcl::ssCtrl, 1, u"abc def", 4, 0},
      {"ctrl left", vcl::VK_LEFT, vcl::ssCtrl, 6, u"abc def", 4, 0},
      {"delete", vcl::VK_DELETE, 0, 1, u"abc def", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetText(c.Text);
    FEdit->SetSelStart(c.Start);
    Key(c.Key, c.Shift);
    EXPECT_EQ(FEdit->SelStart(), c.SelStart);
    EXPECT_EQ(FEdit->SelLength(), c.SelLength);
  }
  EXPECT_EQ(FEdit->Text(), u"ac def") << "the last case deleted one character";
}

// A character outside the basic plane (two UTF-16 units) is one step for the caret, Delete and
// Backspace: half of it left behind would be saved as U+FFFD.
TEST_F(EditTest, ACharacterOfTwoUnitsIsOneStep) {
  const String text = u"a\U0001F600b";  // a, the pair D83D DE00, b
  Type(text.c_str());
  EXPECT_EQ(FEdit->Text(), text);
  static const TStdCtrlsKeyCase cases[] = {
      {"left over it", vcl::VK_LEFT, 0, 3, text.c_str(), 1, 0},
      {"right over it", vcl::VK_RIGHT, 0, 1, text.c_str(), 3, 0},
      {"shift left over it", vcl::VK_LEFT, vcl::ssShift, 3, text.c_str(), 1, 2},
      {"shift right over it", vcl::VK_RIGHT, vcl::ssShift, 1, text.c_str(), 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetSelStart(c.Start);
    Key(c.Key, c.Shift);
    EXPECT_EQ(FEdit->SelStart(), c.SelStart);
    EXPECT_EQ(FEdit->SelLength(), c.SelLength);
  }
  FEdit->SetSelStart(1);
  Key(vcl::VK_DELETE);
  EXPECT_EQ(FEdit->Text(), u"ab");
  FEdit->SetText(text);
  FEdit->SetSelStart(3);
  Key(vcl::VK_BACK);
  Type(u"\b");
  EXPECT_EQ(FEdit->Text(), u"ab");
  EXPECT_EQ(FEdit->SelStart(), 1);
  // A click between its two halves puts the caret before or after it, never between.
  FEdit->SetText(text);
  for (Integer x = 0; x < FEdit->ClientWidth(); ++x) {
    FWs.Click(FEdit->Handle(), vcl::Point(x, 5));
    Pump();
    EXPECT_NE(FEdit->SelStart(), 2) << x;
  }
}

TEST_F(EditTest, MaxLengthCutsTypingAndPastingButNotCode) {
  FEdit->SetMaxLength(4);
  Type(u"abcdef");
  EXPECT_EQ(FEdit->Text(), u"abcd");
  const auto beeps = vcl::MessageBeepCount();
  Type(u"g");
  EXPECT_GT(vcl::MessageBeepCount(), beeps);
  FEdit->SetSelStart(1);
  FEdit->SetSelLength(2);
  vcl::Clipboard()->SetAsText(u"XYZW\nsecond line");
  FEdit->PasteFromClipboard();
  EXPECT_EQ(FEdit->Text(), u"aXYd");
  FEdit->SetText(u"longer than four");
  EXPECT_EQ(FEdit->Text(), u"longer than four");
  EXPECT_FALSE(FEdit->Modified()) << "text set in code is not a change by the user";
}

TEST_F(EditTest, ReadOnlyRefusesEveryChangeButCopies) {
  FEdit->SetText(u"fixed");
  FEdit->SetReadOnly(true);
  FEdit->SelectAll();
  Type(u"x");
  Key(vcl::VK_DELETE);
  FEdit->Perform(vcl::WM_CUT);
  FEdit->Perform(vcl::WM_CLEAR);
  vcl::Clipboard()->SetAsText(u"other");
  FEdit->Perform(vcl::WM_PASTE);
  EXPECT_EQ(FEdit->Text(), u"fixed");
  FEdit->Perform(vcl::WM_COPY);
  EXPECT_EQ(vcl::Clipboard()->AsText(), u"fixed");
}

TEST_F(EditTest, SelectionMessagesFollowTheSystemEdit) {
  FEdit->SetText(u"hello");
  FEdit->Perform(vcl::EM_SETSEL, 0, -1);
  EXPECT_EQ(FEdit->SelLength(), 5);
  FEdit->Perform(vcl::EM_SETSEL, 0x7FFFFFFF, -1);  // caret to the end, nothing selected
  EXPECT_EQ(FEdit->SelStart(), 5);
  EXPECT_EQ(FEdit->SelLength(), 0);
  Integer s = -1, e = -1;
  FEdit->Perform(vcl::EM_SETSEL, 1, 3);
  FEdit->Perform(vcl::EM_GETSEL, reinterpret_cast<vcl::WPARAM>(&s), reinterpret_cast<vcl::LPARAM>(&e));
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 3);
  FEdit->Perform(vcl::EM_SETSEL, static_cast<vcl::WPARAM>(-1), 0);  // deselect
  EXPECT_EQ(FEdit->SelLength(), 0);
  FEdit->SetText(u"ab");
  EXPECT_EQ(FEdit->CharFromPos(FEdit->PosFromChar(2).X), 2);
  EXPECT_EQ(FEdit->Perform(vcl::EM_CHARFROMPOS, 0, vcl::MakeLParam(FEdit->PosFromChar(1).X, 2)), 1);
}

TEST_F(EditTest, ClickPlacesTheCaretAndUndoRestores) {
  FEdit->SetText(u"abcdef");
  const vcl::TPoint p = FEdit->PosFromChar(3);
  FWs.Click(FEdit->Handle(), {p.X, 5});
  Pump();
  EXPECT_EQ(FEdit->SelStart(), 3);
  Type(u"Z");
  EXPECT_EQ(FEdit->Text(), u"abcZdef");
  FEdit->Undo();
  EXPECT_EQ(FEdit->Text(), u"abcdef");
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretVisible) {
  FEdit->SetText(String(80, u'w'));
  FEdit->SetSelStart(80);
  EXPECT_GT(FEdit->FirstVisibleChar(), 0);
  const vcl::TPoint caret = FEdit->PosFromChar(80);
  EXPECT_LT(caret.X, FEdit->ClientWidth());
  Key(vcl::VK_HOME);
  EXPECT_EQ(FEdit->FirstVisibleChar(), 0);
}

// Shift+F10 and the context-menu key ask the focused edit or memo for its context menu at (-1, -1),
// "from the keyboard", as a right click asks at the mouse; F10 alone, Ctrl+Shift+F10 and the key's
// press alone do not. Before, the edits kept every key down to themselves and no key asked.
TEST_F(EditTest, ShiftF10AndTheMenuKeyAskForTheContextMenuFromTheKeyboard) {
  struct TMenuRequests : vcl::TObject {
    vcl::TWndMethod Old;
    std::vector<std::pair<int, int>> Points;
    void Proc(vcl::TMessage& M) {
      if (M.Msg == vcl::WM_CONTEXTMENU)
        Points.emplace_back(static_cast<int16_t>(M.LParam & 0xFFFF), static_cast<int16_t>((M.LParam >> 16) & 0xFFFF));
      Old(M);
    }
  };
  auto* memo = new vcl::TMemo(FOrm);
  memo->SetBounds(10, 40, 150, 50);
  memo->SetParent(FPanel);
  Pump();
  for (vcl::TWinControl* control : {static_cast<vcl::TWinControl*>(FEdit), static_cast<vcl::TWinControl*>(memo)}) {
    SCOPED_TRACE(control == FEdit ? "edit" : "memo");
    TMenuRequests requests;
    requests.Old = control->WindowProc;
    control->WindowProc = vcl::TWndMethod(&requests, &TMenuRequests::Proc);
    control->SetFocus();
    Pump();
    Key(vcl::VK_F10);
    Key(vcl::VK_F10, vcl::ssShift | vcl::ssCtrl);
    FWs.KeyDown(vcl::VK_APPS);
    Pump();
    EXPECT_TRUE(requests.Points.empty());
    FWs.KeyUp(vcl::VK_APPS);
    Key(vcl::VK_F10, vcl::ssShift);
    EXPECT_EQ(requests.Points, (std::vector<std::pair<int, int>>{{-1, -1}, {-1, -1}}));
    // A right click still asks at the mouse's screen point.
    requests.Points.clear();
    FWs.Click(control->Handle(), {5, 6}, vcl::mbRight);
    Pump();
    const vcl::TPoint at = control->ClientToScreen({5, 6});
    EXPECT_EQ(requests.Points, (std::vector<std::pair<int, int>>{{at.X, at.Y}}));
    control->WindowProc = requests.Old;
  }
}

// Alt with a letter is an accelerator: it clicks the button whose caption marks that letter and is
// never typed into the focused edit; Ctrl+Alt (the third level of a keyboard) types.
TEST_F(EditTest, AltWithALetterIsAnAcceleratorNotText) {
  struct TClicks {
    int Count = 0;
    void Click(vcl::TObject*) { ++Count; }
  } clicks;
  auto* button = new vcl::TButton(FOrm);
  button->SetBounds(10, 40, 75, 25);
  button->SetCaption(u"&Uložit");
  button->SetParent(FPanel);
  button->OnClick = vcl::TNotifyEvent(&clicks, &TClicks::Click);
  Pump();
  struct Case {
    const char* what;
    vcl::Word key;
    vcl::TShiftState shift;
    const char16_t* typed;
    int clicks;
    const char16_t* text;
  };
  const Case cases[] = {
      {"Alt+U clicks", 'U', vcl::ssAlt, u"u", 1, u""},
      {"Alt+X matches nothing and types nothing", 'X', vcl::ssAlt, u"x", 0, u""},
      {"Ctrl+Alt+Q types the third-level character", 'Q', vcl::ssAlt | vcl::ssCtrl, u"\\", 0, u"\\"},
      {"a plain u types", 'U', 0, u"u", 0, u"u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FEdit->SetText(u"");
    clicks.Count = 0;
    FWs.KeyDown(c.key, c.shift);
    FWs.TypeText(c.typed);
    FWs.KeyUp(c.key, c.shift);
    Pump();
    EXPECT_EQ(clicks.Count, c.clicks);
    EXPECT_EQ(FEdit->Text(), c.text);
    EXPECT_TRUE(FEdit->Focused());
  }
  EXPECT_TRUE(vcl::IsAccel(u'ž', u"Ne&žádat"));
  EXPECT_TRUE(vcl::IsAccel(u'Ž', u"Ne&žádat"));
  EXPECT_FALSE(vcl::IsAccel(u'&', u"A && B")) << "\"&&\" is a plain ampersand";
  EXPECT_TRUE(vcl::IsAccel(u'b', u"A && &B"));
  EXPECT_FALSE(vcl::IsAccel(u'a', u"Storno&"));
}

TEST_F(EditTest, PaintsTextAndSelectionInHighlight) {
  FEdit->SetText(u"ab");
  FEdit->SelectAll();
  FWs.ClearPaintLog();
  FEdit->Repaint();
  const vcl::TPoint p = FEdit->PosFromChar(0);
  EXPECT_EQ(FWs.PixelAt(FEdit->Handle(), {p.X, p.Y + 1}), vcl::ColorToRGB(vcl::clHighlight));
  FEdit->SetSelStart(2);
  FEdit->Repaint();
  EXPECT_EQ(FWs.PixelAt(FEdit->Handle(), {p.X, p.Y + 1}), vcl::ColorToRGB(vcl::clWindow));
}

// The text of an edit that is disabled is painted in the grey of disabled text, its selected text
// in the highlight's text colour; the positions measured while painting used to put the font's own
// colour back before each was drawn.
TEST_F(EditTest, DisabledAndSelectedTextArePaintedInTheirOwnColours) {
  FEdit->SetText(u"WWWW");
  const vcl::TPoint p = FEdit->PosFromChar(1);
  const Integer w = FEdit->PosFromChar(2).X - p.X;
  const Integer h = FEdit->Canvas()->TextHeight(u"Wg");
  auto inkIn = [&](vcl::TColor AColor) {
    int found = 0;
    for (Integer y = p.Y; y < p.Y + h; ++y)
      for (Integer x = p.X; x < p.X + w; ++x)
        found += FWs.PixelAt(FEdit->Handle(), {x, y}) == vcl::ColorToRGB(AColor);
    return found;
  };
  const struct {
    const char* Name;
    bool Enabled, Selected;
    vcl::TColor Ink;
  } cases[] = {{"plain", true, false, vcl::clWindowText},
               {"selected", true, true, vcl::clHighlightText},
               {"disabled", false, false, vcl::clGrayText}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FEdit->SetEnabled(c.Enabled);
    if (c.Enabled) FEdit->SetFocus();
    if (c.Selected)
      FEdit->SelectAll();
    else
      FEdit->SetSelStart(0);
    Pump();
    FEdit->Repaint();
    EXPECT_GT(inkIn(c.Ink), 0);
    if (c.Ink != vcl::clWindowText) EXPECT_EQ(inkIn(vcl::clWindowText), 0);
  }
}

/// The headless system, counting the characters its measuring device is asked about.
class TCountingWindowSystem : public vcl::THeadlessWindowSystem {
 public:
  vcl::IPaintDevice& MeasureDevice() override { return FCounting; }
  size_t Measured() const noexcept { return FCounting.Measured; }
  void ResetMeasured() noexcept { FCounting.Measured = 0; }

 private:
  struct TCounting : vcl::TRecordingDevice {
    using vcl::TRecordingDevice::TRecordingDevice;
    size_t Measured = 0;
    vcl::TSize TextExtent(const vcl::TFontSpec& AFont, vcl::StringView AText) override {
      Measured += AText.size();
      return vcl::TRecordingDevice::TextExtent(AFont, AText);
    }
  };
  std::vector<String> FLog;
  TCounting FCounting{FLog};
};

// A text of tens of thousands of characters pasted into an edit, then clicked in and typed at: the
// edit scrolls to the caret, paints and finds the clicked character measuring about as many
// characters as the text has, not the whole text again for each character it scrolls over; and it
// paints only what it shows.
TEST(EditWithAHugeText, PastingClickingAndTypingCostAboutTheTextsLength) {
  TCountingWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  auto* form = new vcl::TForm(nullptr);
  const vcl::TScopeExit freeForm([&] { form->Free(); });
  form->SetBounds(100, 100, 316, 239);
  auto* edit = new vcl::TEdit(form);
  edit->SetName(u"Edit");
  edit->SetBounds(10, 10, 150, 21);
  edit->SetParent(form);
  form->Show();
  edit->SetFocus();
  vcl::Application()->ProcessMessages();
  String text;
  while (text.size() < 20000) text += u"příliš žluťoučký kůň \U0001F600 ";
  const Integer n = static_cast<Integer>(text.size());
  vcl::Clipboard()->SetAsText(text);
  ws.ResetMeasured();
  ws.ClearPaintLog();
  ws.PressKey(vcl::VK_INSERT, vcl::ssShift);  // paste
  vcl::Application()->ProcessMessages();
  edit->Repaint();
  EXPECT_EQ(edit->Text(), text);
  EXPECT_LT(ws.Measured(), 20u * text.size());
  EXPECT_EQ(edit->SelStart(), n);
  EXPECT_GT(edit->FirstVisibleChar(), n - 40);
  EXPECT_LE(edit->PosFromChar(n).X, edit->ClientWidth() - 1) << "the caret at the end is in view";
  EXPECT_LT(edit->PosFromChar(edit->FirstVisibleChar() - 1).X, 1)
      << "the character before the first visible is out of view";

  ws.ResetMeasured();
  Integer target = edit->FirstVisibleChar() + 3;
  if (vcl::InsideSurrogatePair(text, static_cast<size_t>(target))) ++target;
  ws.Click(edit->Handle(), {edit->PosFromChar(target).X, 5});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(edit->SelStart(), target);
  ws.TypeText(u"Z");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(edit->Text()[static_cast<size_t>(target)], u'Z');
  ws.ClearPaintLog();
  ws.PressKey(vcl::VK_HOME);
  vcl::Application()->ProcessMessages();
  edit->Repaint();
  EXPECT_EQ(edit->FirstVisibleChar(), 0);
  EXPECT_LT(ws.Measured(), 20u * text.size());
  bool painted = false;
  for (const String& line : ws.PaintLog())
    if (line.starts_with(u"Edit: Text")) {
      painted = true;
      EXPECT_LT(line.size(), 200u) << "only what shows is drawn";
    }
  EXPECT_TRUE(painted);
}

class ListBoxTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    FList = new vcl::TListBox(FOrm);
    FList->SetBounds(10, 10, 120, 4 * 16 + 4);  // four rows inside the client edge
    FList->SetParent(FOrm);
    for (int i = 0; i < 10; ++i) FList->Items()->Add(u"item " + vcl::IntToStr(i));
    FList->OnClick = vcl::TNotifyEvent(this, &ListBoxTest::Clicked);
    FOrm->Show();
    FList->SetFocus();
    Pump();
  }
  void Clicked(vcl::TObject*) { ++FClicks; }
  vcl::TListBox* FList = nullptr;
  int FClicks = 0;
};

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScroll) {
  EXPECT_EQ(FList->VisibleItemCount(), 4);
  struct TCase {
    vcl::Word Key;
    Integer Index, Top;
  };
  static const TCase cases[] = {{vcl::VK_DOWN, 0, 0}, {vcl::VK_DOWN, 1, 0}, {vcl::VK_NEXT, 4, 1},
                                {vcl::VK_END, 9, 6},  {vcl::VK_UP, 8, 6},   {vcl::VK_HOME, 0, 0}};
  for (const auto& c : cases) {
    FWs.PressKey(c.Key);
    Pump();
    EXPECT_EQ(FList->ItemIndex(), c.Index) << c.Key;
    EXPECT_EQ(FList->TopIndex(), c.Top) << c.Key;
  }
  EXPECT_EQ(FClicks, 6);
}

/// A list whose first Tall rows are 40 pixels high, the others 16.
class TTallRowsList : public vcl::TCustomListBox {
 public:
  using vcl::TCustomListBox::TCustomListBox;
  Integer Tall = 0;

 protected:
  Integer ItemHeightOf(Integer AIndex) override { return AIndex < Tall ? 40 : 16; }
};

TEST_F(ListBoxTest, TheThumbIsAsLongAgainstItsTrackAsTheClientAgainstAllItemsHeights) {
  struct TCase {
    const char* what;
    Integer items, tall, thumb;
  };
  // The client is 128 pixels high, the track 94 (the system look's arrows are 17 pixels).
  static const TCase cases[] = {
      {"ten rows of 16", 10, 0, 94 * 128 / 160},
      {"four rows of 40 first", 10, 4, 94 * 128 / 256},  // not three rows shown of ten
      {"a long list: the least thumb", 3000, 0, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* list = new TTallRowsList(FOrm);
    list->Tall = c.tall;
    list->SetBounds(150, 10, 120, 8 * 16 + 4);
    list->SetParent(FOrm);
    for (Integer i = 0; i < c.items; ++i) list->Items()->Add(u"item " + vcl::IntToStr(i));
    Pump();
    ASSERT_EQ(list->ClientHeight(), 128);
    vcl::TRect bar, up, thumb, down;
    ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
    ASSERT_EQ(down.Top - up.Bottom, 94);
    EXPECT_EQ(thumb.Height(), c.thumb);
    EXPECT_EQ(thumb.Top, up.Bottom);
    list->Free();
  }
}

TEST_F(ListBoxTest, TheDraggedThumbShowsTheItemUnderItsPixelAndTheLastItemWholeAtTheEnd) {
  auto* list = new TTallRowsList(FOrm);
  list->Tall = 4;
  list->SetBounds(150, 10, 120, 8 * 16 + 4);
  list->SetParent(FOrm);
  for (Integer i = 0; i < 10; ++i) list->Items()->Add(u"item " + vcl::IntToStr(i));
  Pump();
  const auto drag = [&](vcl::Word ACode, Integer APixel) {
    list->Perform(vcl::WM_VSCROLL, ACode | (static_cast<vcl::WPARAM>(APixel) << 16), 0);
  };
  drag(vcl::SB_THUMBTRACK, 50);
  EXPECT_EQ(list->TopIndex(), 1) << "pixel 50 lies in the second row (40 to 80)";
  drag(vcl::SB_THUMBPOSITION, 160);
  EXPECT_EQ(list->TopIndex(), 4);
  // The end of the track (all items' 256 pixels less the client's 128): the last item whole.
  drag(vcl::SB_THUMBTRACK, 128);
  EXPECT_EQ(list->TopIndex(), 4);
  EXPECT_LE(list->ItemRect(9).Bottom, list->ClientHeight());
  vcl::TRect bar, up, thumb, down;
  ASSERT_TRUE(vcl::GetScrollBarParts(list->Handle(), vcl::SB_VERT, bar, up, thumb, down));
  EXPECT_EQ(thumb.Bottom, down.Top) << "the thumb at the track's end";
  list->Free();
  // Positions beyond 32767 pixels count unsigned.
  auto* lengthy = new vcl::TListBox(FOrm);
  lengthy->SetBounds(150, 10, 120, 8 * 16 + 4);
  lengthy->SetParent(FOrm);
  for (Integer i = 0; i < 3000; ++i) lengthy->Items()->Add(u"item " + vcl::IntToStr(i));
  lengthy->Perform(vcl::WM_VSCROLL, vcl::SB_THUMBPOSITION | (static_cast<vcl::WPARAM>(2500 * 16) << 16), 0);
  EXPECT_EQ(lengthy->TopIndex(), 2500);
  lengthy->Free();
}

TEST_F(ListBoxTest, ClickSelectsTheItemUnderTheMouse) {
  FWs.Click(FList->Handle(), {5, 2 * 16 + 3});
  Pump();
  EXPECT_EQ(FList->ItemIndex(), 2);
  FWs.Click(FList->Handle(), {5, 2 * 16 + 3});
  Pump();
  EXPECT_EQ(FClicks, 1) << "clicking the selected item again changes nothing";
  FList->Items()->Delete(9);
  FList->Items()->Delete(8);
  EXPECT_EQ(FList->ItemIndex(), 2);
  FList->SetItemIndex(42);
  EXPECT_EQ(FList->ItemIndex(), -1);
}

// A disabled list shows its items greyed, as a disabled edit does its text; the selected item keeps
// its highlight.
TEST_F(ListBoxTest, ADisabledListGreysItsItems) {
  FList->SetItemIndex(0);
  const auto inkOfRow = [&](Integer ARow, vcl::TColor AColor) {
    int found = 0;
    for (Integer y = ARow * 16; y < (ARow + 1) * 16; ++y)
      for (Integer x = 0; x < 60; ++x) found += FWs.PixelAt(FList->Handle(), {x, y}) == vcl::ColorToRGB(AColor);
    return found;
  };
  for (const bool enabled : {false, true}) {
    SCOPED_TRACE(enabled ? "enabled" : "disabled");
    FList->SetEnabled(enabled);
    Pump();
    EXPECT_EQ(inkOfRow(1, vcl::clGrayText) > 0, !enabled);
    EXPECT_EQ(inkOfRow(1, vcl::clWindowText) > 0, enabled);
    EXPECT_GT(inkOfRow(0, vcl::clHighlightText), 0) << "the selected item";
  }
}

TEST_F(ListBoxTest, ADoubleClickSelectsTheRowAndFiresOnDblClick) {
  struct TCounter {
    int Count = 0;
    vcl::Integer IndexSeen = -2;
    vcl::TListBox* List = nullptr;
    void DblClick(vcl::TObject*) {
      ++Count;
      IndexSeen = List->ItemIndex();
    }
  } counter;
  counter.List = FList;
  FList->OnDblClick = vcl::TNotifyEvent(&counter, &TCounter::DblClick);
  FWs.DoubleClick(FList->Handle(), {5, 3 * 16 + 3});
  Pump();
  EXPECT_EQ(counter.Count, 1);
  EXPECT_EQ(counter.IndexSeen, 3) << "the row under the mouse is selected before OnDblClick";
  FWs.Click(FList->Handle(), {5, 1 * 16 + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(counter.Count, 1) << "a single press fires nothing";
}

TEST_F(ListBoxTest, MultiSelectMarksRowsByClicksAndKeys) {
  FList->SetMultiSelect(true);
  Pump();
  auto marked = [&] {
    std::vector<Integer> rows;
    for (Integer i = 0; i < FList->Count(); ++i)
      if (FList->Selected(i)) rows.push_back(i);
    return rows;
  };
  auto press = [&](vcl::TPoint APos, vcl::TShiftState AShift) {
    FWs.MouseDown(FList->Handle(), APos, vcl::mbLeft, AShift);
    FWs.MouseUp(FList->Handle(), APos, vcl::mbLeft, AShift);
    Pump();
  };
  auto row = [](Integer AIndex) { return vcl::TPoint{5, AIndex * 16 + 3}; };
  struct TStep {
    const char* what;
    std::function<void()> act;
    std::vector<Integer> marked;
    Integer focus;
  };
  const TStep steps[] = {
      {"click", [&] { press(row(1), 0); }, {1}, 1},
      {"ctrl+click adds", [&] { press(row(3), vcl::ssCtrl); }, {1, 3}, 3},
      {"ctrl+click removes", [&] { press(row(1), vcl::ssCtrl); }, {3}, 1},
      {"shift+click from the anchor", [&] { press(row(0), vcl::ssShift); }, {0, 1}, 0},
      {"shift+down extends", [&] { FWs.PressKey(vcl::VK_DOWN, vcl::ssShift); }, {1}, 1},
      {"ctrl+down moves the focus only", [&] { FWs.PressKey(vcl::VK_DOWN, vcl::ssCtrl); }, {1}, 2},
      {"space toggles the focused row", [&] { FWs.PressKey(vcl::VK_SPACE); }, {1, 2}, 2},
      {"down marks one row", [&] { FWs.PressKey(vcl::VK_DOWN); }, {3}, 3},
  };
  for (const auto& st : steps) {
    st.act();
    Pump();
    EXPECT_EQ(marked(), st.marked) << st.what;
    EXPECT_EQ(FList->ItemIndex(), st.focus) << st.what;
  }
  // Marked rows are painted in the highlight colour, others not.
  FList->SetSelected(5, true);
  FList->Repaint();
  EXPECT_EQ(FWs.PixelAt(FList->Handle(), {FList->ClientWidth() - 3, 3 * 16 + 8}), vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(FWs.PixelAt(FList->Handle(), {FList->ClientWidth() - 3, 0 * 16 + 8}), vcl::ColorToRGB(vcl::clWindow));
  EXPECT_EQ(FList->SelCount(), 2);
  EXPECT_THROW(FList->SetSelected(10, true), vcl::EListError);
  // The marks live with the window; switching the mode makes a new one.
  FList->SetMultiSelect(false);
  EXPECT_EQ(FList->SelCount(), 1);
  EXPECT_TRUE(FList->Selected(3));
  EXPECT_FALSE(FList->Selected(5));
}

}  // namespace

namespace {

using namespace vcltest;

// The "&" hot key of a caption or a label is underlined where it is painted: the caption with its
// mark and the same caption without it differ in one row alone, a line in the text's colour exactly
// under the hot key's character. Before, the marks were only taken out and nothing was underlined.
TEST_F(VisualTest, TheHotKeyOfCaptionsAndLabelsIsUnderlined) {
  const auto place = [this](vcl::TControl* AControl, vcl::TRect ABounds) {
    AControl->SetParent(FOrm);
    AControl->SetBoundsRect(ABounds);
    return AControl;
  };
  const struct {
    const char* What;
    vcl::TControl* Control;
    String Marked, Plain;
    Integer Before;  ///< characters before the hot key
  } cases[] = {
      {"label", place(new vcl::TLabel(FOrm), vcl::Bounds(10, 8, 120, 17)), u"Slo&žka:", u"Složka:", 3},
      {"button", place(new vcl::TButton(FOrm), vcl::Bounds(10, 30, 90, 25)), u"&Výchozí", u"Výchozí", 0},
      {"check box", place(new vcl::TCheckBox(FOrm), vcl::Bounds(10, 62, 160, 17)), u"Oře&závat nuly", u"Ořezávat nuly", 3},
      {"group box", place(new vcl::TGroupBox(FOrm), vcl::Bounds(10, 86, 160, 60)), u"&Druh platby", u"Druh platby", 0},
  };
  FOrm->Show();
  Pump();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // The control's pixels, read where it is painted (a label on its parent's window).
    auto* windowed = dynamic_cast<vcl::TWinControl*>(c.Control);
    const auto picture = [&](const String& ACaption) {
      c.Control->SetCaption(ACaption);
      c.Control->Invalidate();
      Pump();
      std::vector<vcl::TColorRef> pixels;
      for (Integer y = 0; y < c.Control->Height(); ++y)
        for (Integer x = 0; x < c.Control->Width(); ++x)
          pixels.push_back(windowed ? FWs.PixelAt(windowed->Handle(), {x, y})
                                    : FWs.PixelAt(FOrm->Handle(), {c.Control->Left() + x, c.Control->Top() + y}));
      return pixels;
    };
    const std::vector<vcl::TColorRef> marked = picture(c.Marked), plain = picture(c.Plain);
    std::vector<Integer> rows, columns;
    for (size_t i = 0; i < marked.size(); ++i)
      if (marked[i] != plain[i]) {
        rows.push_back(static_cast<Integer>(i) / c.Control->Width());
        columns.push_back(static_cast<Integer>(i) % c.Control->Width());
      }
    ASSERT_FALSE(rows.empty()) << "no underline";
    EXPECT_EQ(*std::min_element(rows.begin(), rows.end()), *std::max_element(rows.begin(), rows.end())) << "one row";
    vcl::TCanvas measure;
    measure.Font()->Assign(*c.Control->Font());
    const Integer charWidth = measure.TextWidth(c.Plain.substr(static_cast<size_t>(c.Before), 1));
    const Integer from = *std::min_element(columns.begin(), columns.end());
    EXPECT_EQ(*std::max_element(columns.begin(), columns.end()) - from + 1, charWidth) << "as wide as the hot key";
    // A line in the text's colour (where the glyph already had pixels of that row, they stay).
    for (Integer x = from; x < from + charWidth; ++x)
      EXPECT_EQ(marked[static_cast<size_t>(rows.front() * c.Control->Width() + x)], vcl::ColorToRGB(vcl::clWindowText))
          << x;
  }
}

// Two quick clicks at one spot on a button or a check box are two clicks: the box
// is toggled twice and the button's OnClick fires twice, as the user pressed it twice. Before, the
// second press came as a double click and was no click at all.
TEST_F(VisualTest, TwoQuickClicksOnAButtonAreTwoClicks) {
  TEventLog log;
  auto* button = new vcl::TButton(FOrm);
  auto* box = new vcl::TCheckBox(FOrm);
  auto* grayedBox = new vcl::TCheckBox(FOrm);
  const struct {
    vcl::TButtonControl* Control;
    const char* Name;
  } cases[] = {{button, "Button"}, {box, "Box"}, {grayedBox, "GrayedBox"}};
  Integer top = 10;
  for (const auto& c : cases) {
    c.Control->SetParent(FOrm);
    c.Control->SetName(vcl::Utf8ToString(c.Name));
    c.Control->SetBounds(10, top, 120, 20);
    c.Control->OnClick = vcl::TNotifyEvent(&log, &TEventLog::Click);
    top += 30;
  }
  grayedBox->SetAllowGrayed(true);
  FOrm->Show();
  Pump();
  log.Clear();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FWs.DoubleClick(c.Control->Handle(), {5, 5});
    Pump();
    EXPECT_EQ(std::count(log.Lines.begin(), log.Lines.end(), std::string("click ") + c.Name), 2);
  }
  EXPECT_EQ(box->State(), vcl::cbUnchecked);    // checked, then unchecked
  EXPECT_EQ(grayedBox->State(), vcl::cbChecked);  // grayed, then checked
}

// OnKeyDown and OnKeyUp may close the form for good (Enter or an arrow that ends the dialog): the
// key touches nothing of the freed control afterwards, whichever control it was on.
TEST_F(VisualTest, AKeyHandlerThatFreesTheFormLeavesTheFreedControlUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*, vcl::Word&, vcl::TShiftState) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  struct TCase {
    const char* What;
    std::function<vcl::TWinControl*(vcl::TForm*)> Make;
    vcl::Word Key;
    bool OnKeyUp;
  };
  const auto listBox = [](vcl::TForm* AForm) -> vcl::TWinControl* {
    auto* list = new vcl::TListBox(AForm);
    list->SetParent(AForm);
    list->Items()->Add(u"a");
    list->Items()->Add(u"b");
    return list;
  };
  const auto listView = [](vcl::TForm* AForm) -> vcl::TWinControl* {
    auto* view = new vcl::TListView(AForm);
    view->SetParent(AForm);
    view->AddColumn(u"name", 100);
    view->SetItemCount(3);
    return view;
  };
  const auto treeView = [](vcl::TForm* AForm) -> vcl::TWinControl* {
    auto* tree = new vcl::TTreeView(AForm);
    tree->SetParent(AForm);
    tree->Items()->Add(nullptr, u"a");
    tree->Items()->Add(nullptr, u"b");
    return tree;
  };
  const auto checkBox = [](vcl::TForm* AForm) -> vcl::TWinControl* {
    auto* box = new vcl::TCheckBox(AForm);
    box->SetParent(AForm);
    box->SetCaption(u"box");
    return box;
  };
  const TCase cases[] = {
      {"Down in a list box", listBox, vcl::VK_DOWN, false},
      {"Down in a list view", listView, vcl::VK_DOWN, false},
      {"Down in a tree view", treeView, vcl::VK_DOWN, false},
      {"Space on a check box, pressed", checkBox, vcl::VK_SPACE, false},
      {"Space on a check box, released", checkBox, vcl::VK_SPACE, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    vcl::TWinControl* control = c.Make(FOrm);
    control->SetBounds(10, 10, 200, 150);
    FOrm->Show();
    control->SetFocus();
    Pump();
    TCloser closer;
    closer.Form = &FOrm;
    (c.OnKeyUp ? control->OnKeyUp : control->OnKeyDown) = {&closer, &TCloser::Run};
    FWs.PressKey(c.Key);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

// OnDblClick may close the form for good (a choice from a list that ends the dialog): the double
// click touches nothing of the freed control afterwards, whichever control it was on.
TEST_F(VisualTest, ADoubleClickHandlerThatFreesTheFormLeavesTheFreedControlUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Run(vcl::TObject*) {
      ++Count;
      std::exchange(*Form, nullptr)->Free();
    }
  };
  struct TCase {
    const char* What;
    std::function<vcl::TControl*(vcl::TForm*)> Make;
    vcl::TPoint At;  // on the first row
  };
  const TCase cases[] = {
      {"list box",
       [](vcl::TForm* AForm) -> vcl::TControl* {
         auto* list = new vcl::TListBox(AForm);
         list->SetParent(AForm);
         list->Items()->Add(u"a");
         list->Items()->Add(u"b");
         return list;
       },
       {20, 5}},
      {"list view",
       [](vcl::TForm* AForm) -> vcl::TControl* {
         auto* view = new vcl::TListView(AForm);
         view->SetParent(AForm);
         view->AddColumn(u"name", 100);
         view->SetItemCount(3);
         return view;
       },
       {20, 24}},
      {"tree view",
       [](vcl::TForm* AForm) -> vcl::TControl* {
         auto* tree = new vcl::TTreeView(AForm);
         tree->SetParent(AForm);
         tree->Items()->Add(nullptr, u"a");
         return tree;
       },
       {20, 5}},
      {"panel",
       [](vcl::TForm* AForm) -> vcl::TControl* {
         auto* panel = new vcl::TPanel(AForm);
         panel->SetParent(AForm);
         return panel;
       },
       {20, 24}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    auto* control = static_cast<vcl::TWinControl*>(c.Make(FOrm));
    control->SetBounds(10, 10, 200, 150);
    FOrm->Show();
    Pump();
    TCloser closer;
    closer.Form = &FOrm;
    control->OnDblClick = {&closer, &TCloser::Run};
    FWs.DoubleClick(control->Handle(), c.At);
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
  // A tree's handler that fills the tree anew frees the node double-clicked: it is not expanded.
  SetUp();
  auto* tree = new vcl::TTreeView(FOrm);
  tree->SetParent(FOrm);
  tree->SetBounds(10, 10, 200, 150);
  tree->Items()->Add(nullptr, u"a")->SetHasChildren(true);
  FOrm->Show();
  Pump();
  struct TRefill : vcl::TObject {
    vcl::TTreeView* Tree = nullptr;
    void Run(vcl::TObject*) {
      Tree->Items()->Clear();
      Tree->Items()->Add(nullptr, u"b");
    }
  } refill;
  refill.Tree = tree;
  tree->OnDblClick = {&refill, &TRefill::Run};
  FWs.DoubleClick(tree->Handle(), {20, 5});
  Pump();
  ASSERT_EQ(tree->Items()->Count(), 1);
}

// A choice made by a click or a key may close the form for good (a list that ends the dialog): the
// list, list view or tree whose OnClick, OnSelectItem, OnColumnClick, OnChange or OnExpanded freed
// it touches nothing of itself afterwards.
TEST_F(VisualTest, AChoiceHandlerThatFreesTheFormLeavesTheFreedControlUntouched) {
  struct TCloser : vcl::TObject {
    vcl::TForm** Form = nullptr;
    int Count = 0;
    void Close() {
      ++Count;
      if (*Form) std::exchange(*Form, nullptr)->Free();
    }
    void Notify(vcl::TObject*) { Close(); }
    void Item(vcl::TObject*, vcl::TListItem*, bool) { Close(); }
    void Column(vcl::TObject*, vcl::TListColumn*) { Close(); }
    void Node(vcl::TObject*, vcl::TTreeNode*) { Close(); }
  };
  enum TAct { kClick, kDown, kTreeButton };
  struct TCase {
    const char* What;
    std::function<vcl::TWinControl*(vcl::TForm*, TCloser&)> Make;
    TAct Act;
    vcl::TPoint At;  // of the click
  };
  const auto listBox = [](bool AMulti) {
    return [AMulti](vcl::TForm* AForm, TCloser& ACloser) -> vcl::TWinControl* {
      auto* list = new vcl::TListBox(AForm);
      list->SetParent(AForm);
      list->SetMultiSelect(AMulti);
      list->Items()->Add(u"a");
      list->Items()->Add(u"b");
      list->OnClick = {&ACloser, &TCloser::Notify};
      return list;
    };
  };
  const auto listView = [](bool AColumn) {
    return [AColumn](vcl::TForm* AForm, TCloser& ACloser) -> vcl::TWinControl* {
      auto* view = new vcl::TListView(AForm);
      view->SetParent(AForm);
      view->AddColumn(u"name", 100);
      view->SetItemCount(3);
      if (AColumn) view->OnColumnClick = {&ACloser, &TCloser::Column};
      else view->OnSelectItem = {&ACloser, &TCloser::Item};
      return view;
    };
  };
  const auto treeView = [](bool AExpand) {
    return [AExpand](vcl::TForm* AForm, TCloser& ACloser) -> vcl::TWinControl* {
      auto* tree = new vcl::TTreeView(AForm);
      tree->SetParent(AForm);
      vcl::TTreeNode* a = tree->Items()->Add(nullptr, u"a");
      tree->Items()->AddChild(a, u"a1");
      tree->Items()->Add(nullptr, u"b");
      if (AExpand) tree->OnExpanded = {&ACloser, &TCloser::Node};
      else tree->OnChange = {&ACloser, &TCloser::Node};
      return tree;
    };
  };
  const TCase cases[] = {
      {"a click on a list box's item, OnClick", listBox(false), kClick, {20, 5}},
      {"a click on a multi-select list box's item, OnClick", listBox(true), kClick, {20, 5}},
      {"a click on a list view's row, OnSelectItem", listView(false), kClick, {20, 24}},
      {"Down in a list view, OnSelectItem", listView(false), kDown, {}},
      {"a click on a list view's column title, OnColumnClick", listView(true), kClick, {20, 5}},
      {"a click on a tree's node, OnChange", treeView(false), kClick, {40, 5}},
      {"a click on a tree's button, OnExpanded", treeView(true), kTreeButton, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    if (!FOrm) SetUp();
    TCloser closer;
    closer.Form = &FOrm;
    vcl::TWinControl* control = c.Make(FOrm, closer);
    control->SetBounds(10, 10, 200, 150);
    FOrm->Show();
    control->SetFocus();
    Pump();
    switch (c.Act) {
      case kClick: FWs.Click(control->Handle(), c.At); break;
      case kDown: FWs.PressKey(vcl::VK_DOWN); break;
      case kTreeButton: {
        auto* tree = static_cast<vcl::TTreeView*>(control);
        const vcl::TRect item = tree->Items()->GetFirstNode()->DisplayRect(true);
        Integer x = 0;
        while (x < item.Left && !(tree->GetHitTestInfoAt(x, item.Top + 2) & vcl::htOnButton)) ++x;
        ASSERT_LT(x, item.Left) << "the node shows its button";
        FWs.Click(control->Handle(), {x, item.Top + 2});
        break;
      }
    }
    Pump();
    EXPECT_EQ(closer.Count, 1);
    EXPECT_EQ(FOrm, nullptr);
  }
}

}  // namespace
