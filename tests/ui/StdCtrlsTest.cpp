// The edit and the list box on the headless window system: typing, keys, selection, clipboard,
// limits, the change notifications and the list's keys, clicks and scrolling.
#include "ui/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "VisualTestSupport.h"
#include "base/SysUtils.h"
#include "ui/Clipbrd.h"
#include "ui/StdButtons.h"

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
    Panel = new TNotedPanel(Form);
    Panel->SetBounds(0, 0, 300, 100);
    Panel->SetParent(Form);
    Edit = new vcl::TEdit(Form);
    Edit->SetName(u"Edit");
    Edit->SetBounds(10, 10, 150, 21);
    Edit->SetParent(Panel);
    Edit->OnChange = vcl::TNotifyEvent(this, &EditTest::Changed);
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void Changed(vcl::TObject*) { ++Changes; }
  void Type(const char16_t* s) {
    WS.TypeText(s);
    Pump();
  }
  void Key(vcl::Word k, vcl::TShiftState s = 0) {
    WS.PressKey(k, s);
    Pump();
  }
  TNotedPanel* Panel = nullptr;
  vcl::TEdit* Edit = nullptr;
  int Changes = 0;
};

TEST_F(EditTest, TypingInsertsAtTheCaretAndNotifies) {
  Type(u"abc");
  EXPECT_EQ(Edit->Text(), u"abc");
  EXPECT_EQ(Edit->SelStart(), 3);
  EXPECT_TRUE(Edit->Modified());
  EXPECT_EQ(Changes, 3);
  EXPECT_EQ(Panel->Commands, 3);
  Key(vcl::VK_LEFT);
  Key(vcl::VK_LEFT);
  Type(u"X");
  EXPECT_EQ(Edit->Text(), u"aXbc");
  Key(vcl::VK_BACK);  // backspace arrives as a character
  EXPECT_EQ(Edit->Text(), u"aXbc") << "VK_BACK as a key press alone deletes nothing";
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
    Edit->SetText(c.Text);
    Edit->SetSelStart(c.Start);
    Key(c.Key, c.Shift);
    EXPECT_EQ(Edit->SelStart(), c.SelStart);
    EXPECT_EQ(Edit->SelLength(), c.SelLength);
  }
  EXPECT_EQ(Edit->Text(), u"ac def") << "the last case deleted one character";
}

TEST_F(EditTest, MaxLengthCutsTypingAndPastingButNotCode) {
  Edit->SetMaxLength(4);
  Type(u"abcdef");
  EXPECT_EQ(Edit->Text(), u"abcd");
  const auto beeps = vcl::MessageBeepCount();
  Type(u"g");
  EXPECT_GT(vcl::MessageBeepCount(), beeps);
  Edit->SetSelStart(1);
  Edit->SetSelLength(2);
  vcl::Clipboard()->SetAsText(u"XYZW\nsecond line");
  Edit->PasteFromClipboard();
  EXPECT_EQ(Edit->Text(), u"aXYd");
  Edit->SetText(u"longer than four");
  EXPECT_EQ(Edit->Text(), u"longer than four");
  EXPECT_FALSE(Edit->Modified()) << "text set in code is not a change by the user";
}

TEST_F(EditTest, ReadOnlyRefusesEveryChangeButCopies) {
  Edit->SetText(u"fixed");
  Edit->SetReadOnly(true);
  Edit->SelectAll();
  Type(u"x");
  Key(vcl::VK_DELETE);
  Edit->Perform(vcl::WM_CUT);
  Edit->Perform(vcl::WM_CLEAR);
  vcl::Clipboard()->SetAsText(u"other");
  Edit->Perform(vcl::WM_PASTE);
  EXPECT_EQ(Edit->Text(), u"fixed");
  Edit->Perform(vcl::WM_COPY);
  EXPECT_EQ(vcl::Clipboard()->AsText(), u"fixed");
}

TEST_F(EditTest, SelectionMessagesFollowTheSystemEdit) {
  Edit->SetText(u"hello");
  Edit->Perform(vcl::EM_SETSEL, 0, -1);
  EXPECT_EQ(Edit->SelLength(), 5);
  Edit->Perform(vcl::EM_SETSEL, 0x7FFFFFFF, -1);  // caret to the end, nothing selected
  EXPECT_EQ(Edit->SelStart(), 5);
  EXPECT_EQ(Edit->SelLength(), 0);
  Integer s = -1, e = -1;
  Edit->Perform(vcl::EM_SETSEL, 1, 3);
  Edit->Perform(vcl::EM_GETSEL, reinterpret_cast<vcl::WPARAM>(&s), reinterpret_cast<vcl::LPARAM>(&e));
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 3);
  Edit->Perform(vcl::EM_SETSEL, static_cast<vcl::WPARAM>(-1), 0);  // deselect
  EXPECT_EQ(Edit->SelLength(), 0);
  Edit->SetText(u"ab");
  EXPECT_EQ(Edit->CharFromPos(Edit->PosFromChar(2).X), 2);
  EXPECT_EQ(Edit->Perform(vcl::EM_CHARFROMPOS, 0, vcl::MakeLParam(Edit->PosFromChar(1).X, 2)), 1);
}

TEST_F(EditTest, ClickPlacesTheCaretAndUndoRestores) {
  Edit->SetText(u"abcdef");
  const vcl::TPoint p = Edit->PosFromChar(3);
  WS.Click(Edit->Handle(), {p.X, 5});
  Pump();
  EXPECT_EQ(Edit->SelStart(), 3);
  Type(u"Z");
  EXPECT_EQ(Edit->Text(), u"abcZdef");
  Edit->Undo();
  EXPECT_EQ(Edit->Text(), u"abcdef");
}

TEST_F(EditTest, LongTextScrollsToKeepTheCaretVisible) {
  Edit->SetText(String(80, u'w'));
  Edit->SetSelStart(80);
  EXPECT_GT(Edit->FirstVisibleChar(), 0);
  const vcl::TPoint caret = Edit->PosFromChar(80);
  EXPECT_LT(caret.X, Edit->ClientWidth());
  Key(vcl::VK_HOME);
  EXPECT_EQ(Edit->FirstVisibleChar(), 0);
}

// Alt with a letter is an accelerator: it clicks the button whose caption marks that letter and is
// never typed into the focused edit; Ctrl+Alt (the third level of a keyboard) types.
TEST_F(EditTest, AltWithALetterIsAnAcceleratorNotText) {
  struct TClicks {
    int Count = 0;
    void Click(vcl::TObject*) { ++Count; }
  } clicks;
  auto* button = new vcl::TButton(Form);
  button->SetBounds(10, 40, 75, 25);
  button->SetCaption(u"&Uložit");
  button->SetParent(Panel);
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
    Edit->SetText(u"");
    clicks.Count = 0;
    WS.KeyDown(c.key, c.shift);
    WS.TypeText(c.typed);
    WS.KeyUp(c.key, c.shift);
    Pump();
    EXPECT_EQ(clicks.Count, c.clicks);
    EXPECT_EQ(Edit->Text(), c.text);
    EXPECT_TRUE(Edit->Focused());
  }
  EXPECT_TRUE(vcl::IsAccel(u'ž', u"Ne&žádat"));
  EXPECT_TRUE(vcl::IsAccel(u'Ž', u"Ne&žádat"));
  EXPECT_FALSE(vcl::IsAccel(u'&', u"A && B")) << "\"&&\" is a plain ampersand";
  EXPECT_TRUE(vcl::IsAccel(u'b', u"A && &B"));
  EXPECT_FALSE(vcl::IsAccel(u'a', u"Storno&"));
}

TEST_F(EditTest, PaintsTextAndSelectionInHighlight) {
  Edit->SetText(u"ab");
  Edit->SelectAll();
  WS.ClearPaintLog();
  Edit->Repaint();
  const vcl::TPoint p = Edit->PosFromChar(0);
  EXPECT_EQ(WS.PixelAt(Edit->Handle(), {p.X, p.Y + 1}), vcl::ColorToRGB(vcl::clHighlight));
  Edit->SetSelStart(2);
  Edit->Repaint();
  EXPECT_EQ(WS.PixelAt(Edit->Handle(), {p.X, p.Y + 1}), vcl::ColorToRGB(vcl::clWindow));
}

class ListBoxTest : public VisualTest {
 protected:
  void SetUp() override {
    VisualTest::SetUp();
    List = new vcl::TListBox(Form);
    List->SetBounds(10, 10, 120, 4 * 16 + 4);  // four rows inside the client edge
    List->SetParent(Form);
    for (int i = 0; i < 10; ++i) List->Items()->Add(u"item " + vcl::IntToStr(i));
    List->OnClick = vcl::TNotifyEvent(this, &ListBoxTest::Clicked);
    Form->Show();
    List->SetFocus();
    Pump();
  }
  void Clicked(vcl::TObject*) { ++Clicks; }
  vcl::TListBox* List = nullptr;
  int Clicks = 0;
};

TEST_F(ListBoxTest, KeysMoveTheSelectionAndScroll) {
  EXPECT_EQ(List->VisibleItemCount(), 4);
  struct TCase {
    vcl::Word Key;
    Integer Index, Top;
  };
  static const TCase cases[] = {{vcl::VK_DOWN, 0, 0}, {vcl::VK_DOWN, 1, 0}, {vcl::VK_NEXT, 4, 1},
                                {vcl::VK_END, 9, 6},  {vcl::VK_UP, 8, 6},   {vcl::VK_HOME, 0, 0}};
  for (const auto& c : cases) {
    WS.PressKey(c.Key);
    Pump();
    EXPECT_EQ(List->ItemIndex(), c.Index) << c.Key;
    EXPECT_EQ(List->TopIndex(), c.Top) << c.Key;
  }
  EXPECT_EQ(Clicks, 6);
}

TEST_F(ListBoxTest, ClickSelectsTheItemUnderTheMouse) {
  WS.Click(List->Handle(), {5, 2 * 16 + 3});
  Pump();
  EXPECT_EQ(List->ItemIndex(), 2);
  WS.Click(List->Handle(), {5, 2 * 16 + 3});
  Pump();
  EXPECT_EQ(Clicks, 1) << "clicking the selected item again changes nothing";
  List->Items()->Delete(9);
  List->Items()->Delete(8);
  EXPECT_EQ(List->ItemIndex(), 2);
  List->SetItemIndex(42);
  EXPECT_EQ(List->ItemIndex(), -1);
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
  counter.List = List;
  List->OnDblClick = vcl::TNotifyEvent(&counter, &TCounter::DblClick);
  WS.DoubleClick(List->Handle(), {5, 3 * 16 + 3});
  Pump();
  EXPECT_EQ(counter.Count, 1);
  EXPECT_EQ(counter.IndexSeen, 3) << "the row under the mouse is selected before OnDblClick";
  WS.Click(List->Handle(), {5, 1 * 16 + 3}, vcl::mbRight);
  Pump();
  EXPECT_EQ(counter.Count, 1) << "a single press fires nothing";
}

TEST_F(ListBoxTest, MultiSelectMarksRowsByClicksAndKeys) {
  List->SetMultiSelect(true);
  Pump();
  auto marked = [&] {
    std::vector<Integer> rows;
    for (Integer i = 0; i < List->Count(); ++i)
      if (List->Selected(i)) rows.push_back(i);
    return rows;
  };
  auto press = [&](vcl::TPoint APos, vcl::TShiftState AShift) {
    WS.MouseDown(List->Handle(), APos, vcl::mbLeft, AShift);
    WS.MouseUp(List->Handle(), APos, vcl::mbLeft, AShift);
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
      {"shift+down extends", [&] { WS.PressKey(vcl::VK_DOWN, vcl::ssShift); }, {1}, 1},
      {"ctrl+down moves the focus only", [&] { WS.PressKey(vcl::VK_DOWN, vcl::ssCtrl); }, {1}, 2},
      {"space toggles the focused row", [&] { WS.PressKey(vcl::VK_SPACE); }, {1, 2}, 2},
      {"down marks one row", [&] { WS.PressKey(vcl::VK_DOWN); }, {3}, 3},
  };
  for (const auto& st : steps) {
    st.act();
    Pump();
    EXPECT_EQ(marked(), st.marked) << st.what;
    EXPECT_EQ(List->ItemIndex(), st.focus) << st.what;
  }
  // Marked rows are painted in the highlight colour, others not.
  List->SetSelected(5, true);
  List->Repaint();
  EXPECT_EQ(WS.PixelAt(List->Handle(), {List->ClientWidth() - 3, 3 * 16 + 8}), vcl::ColorToRGB(vcl::clHighlight));
  EXPECT_EQ(WS.PixelAt(List->Handle(), {List->ClientWidth() - 3, 0 * 16 + 8}), vcl::ColorToRGB(vcl::clWindow));
  EXPECT_EQ(List->SelCount(), 2);
  EXPECT_THROW(List->SetSelected(10, true), vcl::EListError);
  // The marks live with the window; switching the mode makes a new one.
  List->SetMultiSelect(false);
  EXPECT_EQ(List->SelCount(), 1);
  EXPECT_TRUE(List->Selected(3));
  EXPECT_FALSE(List->Selected(5));
}

}  // namespace
