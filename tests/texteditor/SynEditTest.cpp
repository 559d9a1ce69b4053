// The editing control on the headless window system: commands, keys, undo, search and painting.
#include <gtest/gtest.h>

#include <functional>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "texteditor/SynEdit.h"
#include "ui/Clipbrd.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Messages.h"
#include "ui/PaintDevices.h"
#include "ui/StdCtrls.h"
#include "ui/WindowHandles.h"

namespace {

using namespace synedit;
using vcl::String;

class Editor : public ::testing::Test {
 protected:
  Editor() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FEd = new TSynEdit(FForm);
    FEd->SetName(u"ed");
    FEd->SetParent(FForm);
    FEd->SetBounds(0, 0, 400, 300);
    FForm->Show();
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  ~Editor() override { delete FForm; }
  void Run(TSynEditorCommand ACommand, vcl::Char AChar = 0) { FEd->CommandProcessor(ACommand, AChar, nullptr); }
  void Type(vcl::StringView AText) {
    for (vcl::Char c : AText) Run(ecChar, c);
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FForm;
  TSynEdit* FEd;
};

TEST_F(Editor, TypingBreakingAndDeletingLines) {
  Type(u"begin");
  Run(ecLineBreak);
  Type(u"  x := 1;");
  Run(ecLineBreak);  // keeps the indentation
  Type(u"y");
  EXPECT_EQ(FEd->Text(), u"begin\r\n  x := 1;\r\n  y\r\n");
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{4, 3}));
  Run(ecDeleteLastChar);
  Run(ecDeleteLastChar);
  Run(ecDeleteLastChar);
  Run(ecDeleteLastChar);  // joins with the line above
  EXPECT_EQ(FEd->Lines().Count(), 2);
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{10, 2}));
  FEd->SetCaretXY({3, 2});
  Run(ecDeleteWord);
  EXPECT_EQ(FEd->Lines().Strings(1), u"  := 1;");
  Run(ecDeleteEOL);
  Run(ecEditorTop);
  Run(ecDeleteChar);
  EXPECT_EQ(FEd->Text(), u"egin\r\n  \r\n");
  EXPECT_TRUE(FEd->Modified());
}

TEST_F(Editor, UndoTakesBackOneCommandAtATime) {
  FEd->Lines().SetText(u"abc\ndef");
  EXPECT_FALSE(FEd->CanUndo());  // a text set from outside is not undone
  FEd->SetSelection({2, 1}, {2, 2});
  Type(u"X");
  EXPECT_EQ(FEd->Text(), u"aXef\r\n");
  FEd->SetCaretXY({1, 1});
  Run(ecLineBreak);
  FEd->Undo();
  EXPECT_EQ(FEd->Text(), u"aXef\r\n");
  FEd->Undo();
  EXPECT_EQ(FEd->Text(), u"abc\r\ndef\r\n");
  EXPECT_EQ(FEd->BlockBegin(), (TBufferCoord{2, 1}));  // the selection the change replaced
  EXPECT_EQ(FEd->BlockEnd(), (TBufferCoord{2, 2}));
  EXPECT_FALSE(FEd->CanUndo());
  FEd->Redo();
  FEd->Redo();
  EXPECT_EQ(FEd->Text(), u"\r\naXef\r\n");
  Type(u"z");
  EXPECT_FALSE(FEd->CanRedo());  // a new change forgets what could be redone
}

TEST_F(Editor, DroppedTextIsMovedWithinTheEditorAndCopiedFromAnother) {
  auto* other = new TSynEdit(FForm);
  other->SetParent(FForm);
  other->SetBounds(0, 0, 100, 100);
  other->Lines().SetText(u"XY");
  const struct {
    const char* Name;
    bool FromOther;
    TBufferCoord SelBegin, SelEnd, Drop;
    const char16_t* Text;
    TBufferCoord DropBegin, DropEnd;
  } cases[] = {
      {"another editor's selection is copied", true, {1, 1}, {3, 1}, {2, 2}, u"abcX\r\ndXYef\r\n", {2, 2}, {4, 2}},
      {"moved forward on its line", false, {1, 1}, {2, 1}, {4, 1}, u"bcaX\r\ndef\r\n", {3, 1}, {4, 1}},
      {"moved forward to a later line", false, {2, 1}, {2, 2}, {3, 2}, u"aebcX\r\ndf\r\n", {3, 1}, {2, 2}},
      {"moved back", false, {2, 2}, {4, 2}, {1, 1}, u"efabcX\r\nd\r\n", {1, 1}, {3, 1}},
      {"dropped on itself: nothing", false, {1, 1}, {3, 1}, {2, 1}, u"abcX\r\ndef\r\n", {1, 1}, {3, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    FEd->Lines().SetText(u"abcX\ndef");
    TSynEdit* from = c.FromOther ? other : FEd;
    from->SetSelection(c.SelBegin, c.SelEnd);
    const vcl::TPoint p = FEd->RowColumnToPixels(c.Drop);
    FEd->DragDrop(from, p.X + 1, p.Y + 1);
    EXPECT_EQ(FEd->Text(), c.Text);
    EXPECT_EQ(FEd->BlockBegin(), c.DropBegin);
    EXPECT_EQ(FEd->BlockEnd(), c.DropEnd);
    EXPECT_EQ(other->Text(), u"XY\r\n");
  }
  FEd->Lines().SetText(u"abcX\ndef");
  FEd->SetSelection({1, 1}, {2, 1});
  const vcl::TPoint p = FEd->RowColumnToPixels({4, 1});
  FEd->DragDrop(FEd, p.X + 1, p.Y + 1);
  FEd->Undo();  // a drop is one change
  EXPECT_EQ(FEd->Text(), u"abcX\r\ndef\r\n");
  FEd->SetReadOnly(true);
  other->SetSelection({1, 1}, {3, 1});
  FEd->DragDrop(other, 1, 1);
  FEd->DragDrop(FForm, 1, 1);
  EXPECT_EQ(FEd->Text(), u"abcX\r\ndef\r\n") << "read-only, or no editor dropped";
}

TEST_F(Editor, TextAfterTheLineEndAndOverwriting) {
  FEd->SetOptions(FEd->Options() | eoScrollPastEol);
  FEd->Lines().SetText(u"ab");
  FEd->SetCaretXY({5, 1});
  Type(u"c");
  EXPECT_EQ(FEd->Lines().Strings(0), u"ab  c");
  FEd->Undo();
  EXPECT_EQ(FEd->Lines().Strings(0), u"ab");  // the blanks went with the character
  FEd->SetCaretXY({1, 1});
  Run(ecToggleMode);
  Type(u"XYZ");
  EXPECT_EQ(FEd->Lines().Strings(0), u"XYZ");
  FEd->SetReadOnly(true);
  Type(u"q");
  Run(ecDeleteLine);
  EXPECT_EQ(FEd->Lines().Strings(0), u"XYZ");
}

TEST_F(Editor, KeysMoveSelectAndEdit) {
  FEd->Lines().SetText(u"one two\nthree");
  FEd->SetCaretXY({1, 1});
  FWs.PressKey(vcl::VK_RIGHT, vcl::ssCtrl | vcl::ssShift);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->SelText(), u"one ");
  FWs.TypeText(u"1 ");
  FWs.PressKey(vcl::VK_END);
  FWs.PressKey(vcl::VK_RETURN);
  FWs.TypeText(u"ž");
  FWs.PressKey('Z', vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->Text(), u"1 two\r\n\r\nthree\r\n");
  FWs.PressKey('A', vcl::ssCtrl);
  FWs.PressKey('C', vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(vcl::Clipboard()->AsText(), u"1 two\r\n\r\nthree");
}

TEST_F(Editor, CommandsCanBeWatchedAndRefused) {
  struct TWatcher : vcl::TObject {
    std::vector<TSynEditorCommand> seen;
    void Process(vcl::TObject*, TSynEditorCommand& C, vcl::Char& Ch, void*) {
      seen.push_back(C);
      if (Ch == u'!') C = ecNone;
    }
  } watcher;
  FEd->OnProcessCommand = TProcessCommandEvent(&watcher, &TWatcher::Process);
  Type(u"a!b");
  EXPECT_EQ(FEd->Text(), u"ab\r\n");
  EXPECT_EQ(watcher.seen.size(), 3u);
  FEd->SetCaretXY({2, 1});
  const String word = u"XY";
  FEd->CommandProcessor(ecImeStr, 0, const_cast<String*>(&word));
  EXPECT_EQ(FEd->Text(), u"aXYb\r\n");
  EXPECT_EQ(FEd->WordAtCursor(), u"aXYb");
}

TEST_F(Editor, SearchAndReplace) {
  FEd->Lines().SetText(u"Alpha beta\nalphabet ALPHA");
  FEd->SetCaretXY({1, 1});
  EXPECT_EQ(FEd->SearchReplace(u"alpha", u"", ssoWholeWord), 1);
  EXPECT_EQ(FEd->BlockBegin(), (TBufferCoord{1, 1}));
  EXPECT_EQ(FEd->SearchReplace(u"alpha", u"", ssoWholeWord), 1);  // on from there: "alphabet" is no whole word
  EXPECT_EQ(FEd->BlockBegin(), (TBufferCoord{10, 2}));
  EXPECT_EQ(FEd->SearchReplace(u"alpha", u"", ssoMatchCase | ssoEntireScope), 1);
  EXPECT_EQ(FEd->BlockBegin(), (TBufferCoord{1, 2}));
  EXPECT_EQ(FEd->SearchReplace(u"alpha", u"Ω", ssoReplaceAll | ssoEntireScope), 3);
  EXPECT_EQ(FEd->Text(), u"Ω beta\r\nΩbet Ω\r\n");
  FEd->Undo();
  EXPECT_EQ(FEd->Text(), u"Alpha beta\r\nalphabet ALPHA\r\n");
  FEd->SetCaretXY({1, 2});
  EXPECT_EQ(FEd->SearchReplace(u"beta", u"", ssoBackwards), 1);
  EXPECT_EQ(FEd->BlockBegin(), (TBufferCoord{7, 1}));
  EXPECT_EQ(FEd->SearchReplace(u"gamma", u"", ssoEntireScope), 0);
}

TEST_F(Editor, TheCaretStaysInViewAndTheScrollBarFollows) {
  String text;
  for (int i = 1; i <= 200; ++i) text += u"line " + vcl::IntToStr(i) + u"\n";
  FEd->Lines().SetText(text);
  Run(ecEditorBottom);
  EXPECT_EQ(FEd->CaretY(), 200);
  EXPECT_EQ(FEd->TopLine(), 200 - FEd->LinesInWindow() + 1);
  vcl::TScrollInfo info;
  ASSERT_TRUE(vcl::GetScrollInfo(FEd->Handle(), vcl::SB_VERT, info));
  EXPECT_EQ(info.nPos, FEd->TopLine() - 1);
  EXPECT_EQ(info.nMax, 199);
  FEd->Perform(vcl::WM_VSCROLL, vcl::SB_TOP, 0);
  EXPECT_EQ(FEd->TopLine(), 1);
  Run(ecPageDown);
  EXPECT_EQ(FEd->CaretY(), 200);  // a page below the end is the end
}

TEST_F(Editor, WrappedLinesGoOnInTheRowsBelowAndTheMouseFindsTheirCharacters) {
  const vcl::Integer cw = FEd->CharWidth(), lh = FEd->LineHeight(), gw = FEd->GutterWidth();
  // Room for 23 characters: a row of words "abcd " breaks after the blank at 19.
  FEd->SetBounds(0, 0, gw + 23 * cw + cw / 2, 300);
  ASSERT_EQ(FEd->CharsInWindow(), 23);
  String words;
  for (int i = 0; i < 9; ++i) words += u"abcd ";
  FEd->Lines().SetText(words + u"\nnext");
  const auto painted = [&](vcl::Integer AX, vcl::Integer AY, const std::string& AText) {
    FWs.ClearPaintLog();
    FEd->Repaint();
    vcl::Application()->ProcessMessages();
    const std::string want = "Text " + std::to_string(AX) + "," + std::to_string(AY) + " \"" + AText + "\"";
    for (const String& line : FWs.PaintLog())
      if (vcl::StringToUtf8(line).find(want) != std::string::npos) return true;
    return false;
  };
  vcl::TScrollInfo info;
  EXPECT_FALSE(painted(gw, lh, "abcd abcd abcd abcd "));
  EXPECT_TRUE(painted(gw - 4 - cw, lh, "2")) << "unwrapped, the next line follows at once";
  ASSERT_TRUE(vcl::GetScrollInfo(FEd->Handle(), vcl::SB_HORZ, info));
  EXPECT_GT(info.nMax, 0);

  FEd->SetWordWrap(true);
  EXPECT_TRUE(painted(gw, 0, "abcd abcd abcd abcd "));
  EXPECT_TRUE(painted(gw, lh, "abcd abcd abcd abcd "));
  EXPECT_TRUE(painted(gw, 2 * lh, "abcd "));
  EXPECT_TRUE(painted(gw - 4 - cw, 3 * lh, "2")) << "the next line's number beside its first row";
  EXPECT_TRUE(painted(gw, 3 * lh, "next"));
  ASSERT_TRUE(vcl::GetScrollInfo(FEd->Handle(), vcl::SB_HORZ, info));
  EXPECT_EQ(info.nMax, 0) << "no sideways scrolling while the lines wrap";

  // A click on the second row, third cell: character 20 + 3 of the first line.
  FWs.Click(FEd->Handle(), {gw + 2 * cw + 1, lh + 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{23, 1}));
  EXPECT_EQ(FEd->RowColumnToPixels(FEd->CaretXY()), (vcl::TPoint{gw + 2 * cw, lh}));
  FWs.Click(FEd->Handle(), {gw + cw, 3 * lh + 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{2, 2}));

  FEd->SetWordWrap(false);
  EXPECT_FALSE(painted(gw, lh, "abcd abcd abcd abcd "));
  FEd->SetScrollBars(vcl::ssVertical);
  ASSERT_TRUE(vcl::GetScrollInfo(FEd->Handle(), vcl::SB_HORZ, info));
  EXPECT_EQ(info.nMax, 0) << "the horizontal bar is not wanted";
}

// A few lines, one of them wrapping into more rows than the window holds: typing at the end of that
// line, or going to the line after it, scrolls the lines up until the caret's row shows (it hung,
// the top line held back as if every line took one row).
TEST_F(Editor, TheCaretAfterALineWrappedPastTheWindowIsScrolledIntoView) {
  FEd->SetWordWrap(true);
  const vcl::Integer rows = FEd->ClientHeight() / FEd->LineHeight();
  String paragraph;
  for (vcl::Integer i = 0; i < 2 * rows * FEd->CharsInWindow() / 6; ++i) paragraph += u"lorem ";
  FEd->Lines().SetText(u"first\n" + paragraph + u"\nlast");
  ASSERT_LT(FEd->Lines().Count(), rows);
  auto caretShows = [&] {
    const vcl::TPoint p = FEd->RowColumnToPixels(FEd->CaretXY());
    return p.Y >= 0 && p.Y + FEd->LineHeight() <= FEd->ClientHeight();
  };
  FEd->SetCaretXY({static_cast<vcl::Integer>(paragraph.size()) + 1, 2});
  Type(u"x");
  EXPECT_EQ(FEd->Lines().Strings(1), paragraph + u"x");
  EXPECT_EQ(FEd->TopLine(), 2);
  Run(ecEditorBottom);
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{5, 3}));
  EXPECT_TRUE(caretShows());
  EXPECT_EQ(FEd->TopLine(), 3);
  FWs.ClearPaintLog();
  FEd->Repaint();
  vcl::Application()->ProcessMessages();
  bool lastPainted = false;
  for (const String& entry : FWs.PaintLog()) lastPainted |= vcl::StringToUtf8(entry).find("\"last\"") != std::string::npos;
  EXPECT_TRUE(lastPainted);
  Run(ecEditorTop);
  EXPECT_EQ(FEd->TopLine(), 1);
  EXPECT_TRUE(caretShows());
}

// Home and End on a wrapped line go to the start and the end of the row shown, as in a text editor:
// End stays on the row, before the blank the row breaks at (where a click right of the row puts the
// caret), and on the line's last row it goes after the line's last character. Real clicks and key
// presses; the caret read back and as painted.
TEST_F(Editor, HomeAndEndGoToTheEndsOfTheRowShown) {
  const vcl::Integer cw = FEd->CharWidth(), lh = FEd->LineHeight(), gw = FEd->GutterWidth();
  FEd->SetBounds(0, 0, gw + 23 * cw + cw / 2, 300);
  FEd->SetWordWrap(true);
  const std::string line = "Platba za sluzby podle smlouvy cislo 2026/114 ze dne 3. brezna, splatna do konce mesice";
  FEd->Lines().SetText(vcl::Utf8ToString(line) + u"\ndruhy radek");
  FWs.ClearPaintLog();
  FEd->Repaint();
  vcl::Application()->ProcessMessages();
  // The rows of the first line as painted, one under another.
  std::vector<std::string> rows;
  std::string joined;
  for (vcl::Integer y = 0; joined.size() < line.size() && y < 20 * lh; y += lh) {
    const std::string prefix = "Text " + std::to_string(gw) + "," + std::to_string(y) + " \"";
    for (const String& op : FWs.PaintLog()) {
      const std::string s = vcl::StringToUtf8(op);
      const size_t at = s.find(prefix);
      if (at == std::string::npos) continue;
      const size_t open = at + prefix.size(), close = s.find('"', open);
      rows.push_back(s.substr(open, close - open));
      joined += rows.back();
      break;
    }
  }
  ASSERT_EQ(joined, line);
  ASSERT_GE(rows.size(), 4u);
  const auto rowStart = [&](size_t ARow) {
    vcl::Integer start = 0;
    for (size_t r = 0; r < ARow; ++r) start += static_cast<vcl::Integer>(rows[r].size());
    return start;
  };

  struct Case {
    size_t Row;  // of the first line
    vcl::Word Key;
    vcl::TShiftState Shift;
  };
  const size_t last = rows.size() - 1;
  const Case cases[] = {{0, vcl::VK_END, 0},    {1, vcl::VK_END, 0},           {2, vcl::VK_END, vcl::ssShift},
                        {last, vcl::VK_END, 0}, {1, vcl::VK_HOME, 0},          {2, vcl::VK_HOME, vcl::ssShift},
                        {last, vcl::VK_HOME, 0}, {0, vcl::VK_HOME, 0}};
  for (const Case& c : cases) {
    const std::string& row = rows[c.Row];
    const vcl::Integer y = static_cast<vcl::Integer>(c.Row) * lh;
    SCOPED_TRACE(testing::Message() << (c.Key == vcl::VK_END ? "End" : "Home") << (c.Shift ? " with Shift" : "")
                                    << " on row " << c.Row << " \"" << row << "\"");
    // A click in the middle of the row.
    FWs.Click(FEd->Handle(), {gw + static_cast<vcl::Integer>(row.size()) / 2 * cw + 1, y + lh / 2});
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(FEd->CaretXY().Line, 1);
    const vcl::Integer anchor = FEd->CaretXY().Char - 1;
    ASSERT_GT(anchor, rowStart(c.Row));
    FWs.PressKey(c.Key, c.Shift);
    vcl::Application()->ProcessMessages();
    const bool wraps = c.Row < last;
    // 0-based: the character the caret stands before.
    const vcl::Integer expected = c.Key == vcl::VK_HOME
                                      ? rowStart(c.Row)
                                      : rowStart(c.Row) + static_cast<vcl::Integer>(row.size()) - (wraps ? 1 : 0);
    EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{expected + 1, 1}));
    EXPECT_EQ(FWs.CaretRect().Top, y) << "the caret is painted on another row";
    EXPECT_EQ(FWs.CaretRect().Left, gw + (expected - rowStart(c.Row)) * cw);
    const vcl::Integer from = std::min(anchor, expected), to = std::max(anchor, expected);
    EXPECT_EQ(vcl::StringToUtf8(FEd->SelText()),
              c.Shift ? line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : "");
    if (c.Key == vcl::VK_END && wraps) {
      // Where a click right of the row's end puts the caret.
      FWs.Click(FEd->Handle(), {FEd->ClientWidth() - 1, y + lh / 2});
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{expected + 1, 1}));
    }
  }
  // Up and Down after Home start from where Home put the caret, not from where it came down from.
  for (const vcl::Word vertical : {vcl::VK_DOWN, vcl::VK_UP}) {
    SCOPED_TRACE(vertical == vcl::VK_DOWN ? "Down, Home, Down" : "Down, Home, Up");
    FWs.Click(FEd->Handle(), {gw + static_cast<vcl::Integer>(rows[0].size()) / 2 * cw + 1, lh / 2});
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_HOME);
    FWs.PressKey(vertical);
    vcl::Application()->ProcessMessages();
    const size_t row = vertical == vcl::VK_DOWN ? 2 : 0;
    EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{rowStart(row) + 1, 1}));
    EXPECT_EQ(FWs.CaretRect().Top, static_cast<vcl::Integer>(row) * lh);
    EXPECT_EQ(FWs.CaretRect().Left, gw);
  }
}

// Text with tabs: a tab reaches to the next tab stop (every TabWidth columns), so a line with tabs
// lines up with one that has blanks in their place. Painted, clicked, walked up and down, selected
// and scrolled, unwrapped and wrapped.
TEST_F(Editor, TabsReachToTheNextTabStop) {
  const vcl::Integer cw = FEd->CharWidth(), lh = FEd->LineHeight(), gw = FEd->GutterWidth();
  struct Case {
    const char* Name;
    vcl::Integer TabWidth;
    const char16_t* Tabbed;  // ends in "X"
    const char16_t* Blanked;  // the same columns with blanks, "X" in the same column
    vcl::Integer Column;  // of "X", from 0
    vcl::Integer InTab;  // a column inside the last tab before "X", in its left half
  };
  const Case cases[] = {
      {"a tab at the start", 4, u"\tX", u"    X", 4, 1},
      {"a tab after two characters", 4, u"ab\tX", u"ab  X", 4, 2},
      {"a tab right at a tab stop", 4, u"abcd\tX", u"abcd    X", 8, 5},
      {"two tabs of eight", 8, u"a\t\tX", u"a               X", 16, 9},
  };
  for (const bool wrap : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (wrap ? ", wrapped" : ""));
      FEd->SetWordWrap(wrap);
      FEd->SetTabWidth(c.TabWidth);
      const String tabbed = c.Tabbed;
      const auto x = static_cast<vcl::Integer>(tabbed.size());  // the character "X"
      FEd->Lines().SetText(tabbed + u"\n" + c.Blanked + u"\n");
      FEd->SetCaretXY({1, 3});
      FEd->Repaint();
      vcl::Application()->ProcessMessages();
      // Painted: the two rows look the same, pixel for pixel.
      int differing = 0, inked = 0;
      for (vcl::Integer px = gw; px < gw + (c.Column + 2) * cw; ++px)
        for (vcl::Integer py = 0; py < lh; ++py) {
          const vcl::TColorRef top = FWs.PixelAt(FEd->Handle(), {px, py});
          if (top != FWs.PixelAt(FEd->Handle(), {px, py + lh})) ++differing;
          if (top != FWs.PixelAt(FEd->Handle(), {gw, py})) ++inked;
        }
      EXPECT_EQ(differing, 0);
      EXPECT_GT(inked, 0) << "the X is painted";
      EXPECT_EQ(FEd->RowColumnToPixels({x, 1}), (vcl::TPoint{gw + c.Column * cw, 0}));
      // Clicked: just left of the X, and in the left half of the tab.
      FWs.Click(FEd->Handle(), {gw + c.Column * cw + 1, lh / 2});
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{x, 1})) << "before the X";
      FWs.Click(FEd->Handle(), {gw + c.InTab * cw + 1, lh / 2});
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{x - 1, 1})) << "before the tab";
      // Walked: up from before the X of the second line to before the X of the first, and back.
      FEd->SetCaretXY({c.Column + 1, 2});
      FWs.PressKey(vcl::VK_UP);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{x, 1}));
      FWs.PressKey(vcl::VK_DOWN);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{c.Column + 1, 2}));
      // Selected: the highlight covers the tab's whole width.
      FEd->SetSelection({1, 1}, {x, 1});
      FEd->Repaint();
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(FWs.PixelAt(FEd->Handle(), {gw + c.Column * cw - cw / 2, lh / 2}),
                vcl::ColorToRGB(vcl::clHighlight));
      EXPECT_NE(FWs.PixelAt(FEd->Handle(), {gw + c.Column * cw + cw / 2, lh + lh / 2}),
                vcl::ColorToRGB(vcl::clHighlight));
    }
  }
  // Scrolled: the range sideways is the widest line as shown; the caret at the end of a line of
  // tabs far wider than the window is brought into view with what stands before it.
  FEd->SetWordWrap(false);
  FEd->SetTabWidth(8);
  FEd->Lines().SetText(String(40, u'\t') + u"X\nshort");
  vcl::TScrollInfo info;
  ASSERT_TRUE(vcl::GetScrollInfo(FEd->Handle(), vcl::SB_HORZ, info));
  EXPECT_EQ(info.nMax, 321);
  FWs.PressKey(vcl::VK_END);
  vcl::Application()->ProcessMessages();
  const vcl::TPoint caret = FEd->RowColumnToPixels(FEd->CaretXY());
  EXPECT_GE(caret.X, gw);
  EXPECT_LE(caret.X, FEd->ClientWidth());
  EXPECT_EQ(caret.X, gw + (321 - (FEd->LeftChar() - 1)) * cw);
}

// Tab indents to the next tab stop as it shows (tabs before counted by their width); Shift+Tab takes
// back one tab stop of the indentation, blanks or tabs.
TEST_F(Editor, TabAndShiftTabIndentByTabStops) {
  FEd->SetTabWidth(4);
  struct Case {
    const char* Name;
    const char16_t* Line;
    vcl::Integer Caret;
    vcl::Word Key;
    const char16_t* After;
  };
  const Case cases[] = {
      {"Tab after a tab", u"\tab", 2, vcl::VK_TAB, u"\t    ab"},
      {"Tab after a tab and a letter", u"\tab", 3, vcl::VK_TAB, u"\ta   b"},
      {"Shift+Tab: four blanks", u"      ab", 1, vcl::VK_TAB, u"  ab"},
      {"Shift+Tab: a tab", u"\t\tab", 1, vcl::VK_TAB, u"\tab"},
      {"Shift+Tab: blanks up to a tab stop with a tab", u"  \tab", 1, vcl::VK_TAB, u"ab"},
      {"Shift+Tab: a tab after blanks to the tab stop", u"    \tab", 1, vcl::VK_TAB, u"\tab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FEd->Lines().SetText(c.Line);
    FEd->SetCaretXY({c.Caret, 1});
    FWs.PressKey(c.Key, std::string(c.Name).rfind("Shift", 0) == 0 ? vcl::ssShift : 0);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(vcl::StringToUtf8(FEd->Lines().Strings(0)), vcl::StringToUtf8(c.After));
  }
}

TEST_F(Editor, TheCellFollowsTheFont) {
  const vcl::Integer width = FEd->CharWidth(), height = FEd->LineHeight();
  FEd->Font()->SetHeight(-26);
  EXPECT_GT(FEd->CharWidth(), width);
  EXPECT_GT(FEd->LineHeight(), height);
}

TEST_F(Editor, PaintsTokensInTheirColoursAndTheSelection) {
  TSynPasSyn pascal;
  FEd->SetHighlighter(&pascal);
  FEd->Lines().SetText(u"begin x := 'a'; { note\nstill } end");
  FEd->SetSelection({7, 1}, {8, 1});
  FWs.ClearPaintLog();
  FEd->Repaint();
  vcl::Application()->ProcessMessages();
  auto painted = [&](const std::string& AWhat) {
    for (const String& line : FWs.PaintLog())
      if (vcl::StringToUtf8(line).find(AWhat) != std::string::npos) return true;
    return false;
  };
  const std::string key = vcl::StringToUtf8(vcl::ColorText(vcl::ColorToRGB(pascal.KeyAttri()->Foreground)));
  const std::string comment = vcl::StringToUtf8(vcl::ColorText(vcl::ColorToRGB(pascal.CommentAttri()->Foreground)));
  const std::string selected = vcl::StringToUtf8(vcl::ColorText(vcl::ColorToRGB(vcl::clHighlightText)));
  // Keywords are bold, and a bold character is wider than a cell here: they are drawn a cell at a
  // time, so each letter stands in its own column.
  const vcl::Integer cw = FEd->CharWidth(), gw = FEd->GutterWidth();
  EXPECT_TRUE(painted("Text " + std::to_string(gw) + ",0 \"b\" " + key));
  EXPECT_TRUE(painted("Text " + std::to_string(gw + 4 * cw) + ",0 \"n\" " + key));
  EXPECT_TRUE(painted("\"{ note\" " + comment));
  // The comment runs on into the second line; "end" after it is a keyword again.
  EXPECT_TRUE(painted("\"still }\" " + comment));
  EXPECT_TRUE(painted("\"e\" " + key));
  EXPECT_FALSE(painted("\"end\""));
  EXPECT_TRUE(painted("\"x\" " + selected));
  EXPECT_TRUE(painted("\"1\""));  // the gutter's line numbers
}

// A line far wider than the window, scrolled sideways: only the columns in view are drawn, so the
// part scrolled out to the left does not cover the gutter's line numbers, and a line of a hundred
// thousand characters costs no more to paint than the window holds.
TEST_F(Editor, ALongLineScrolledSidewaysIsDrawnOnlyWhereItShows) {
  TSynPasSyn pascal;
  const String word = u"abcdefghijklmnopqrstuvwxyz";
  String wide;
  for (int i = 0; i < 4000; ++i) wide += word + u" ";
  struct Case {
    const char* Name;
    bool Highlighted;
    vcl::Integer Caret;  // the column brought into view
    vcl::Integer Selected;  // a selection of this many characters up to the caret
  };
  for (const Case& c : {Case{"plain, scrolled", false, 1000, 0}, Case{"highlighted, scrolled", true, 1000, 0},
                        Case{"highlighted, at the end", true, 4000 * 27, 0},
                        Case{"selected over the whole line", true, 1000, 999}}) {
    SCOPED_TRACE(c.Name);
    FEd->SetHighlighter(c.Highlighted ? &pascal : nullptr);
    FEd->Lines().SetText(wide + u"\n" + word);
    FEd->SetCaretXY({c.Caret, 1});
    if (c.Selected) FEd->SetSelection({c.Caret - c.Selected, 1}, {c.Caret, 1});
    vcl::Application()->ProcessMessages();
    ASSERT_GT(FEd->LeftChar(), 3);
    FWs.ClearPaintLog();
    FEd->Repaint();
    vcl::Application()->ProcessMessages();
    const vcl::Integer gw = FEd->GutterWidth();
    size_t drawn = 0;
    int letters = 0;
    for (const String& entry : FWs.PaintLog()) {
      int x = 0, y = 0;
      char first = 0;
      if (std::sscanf(vcl::StringToUtf8(entry).c_str(), "ed: Text %d,%d \"%c", &x, &y, &first) != 3) continue;
      const size_t open = entry.find(u'"'), close = entry.rfind(u'"');
      drawn += close - open - 1;
      if (first >= 'a' && first <= 'z') {
        ++letters;
        EXPECT_GE(x, gw) << vcl::StringToUtf8(entry).substr(0, 60);  // not over the line numbers
      }
    }
    EXPECT_GT(letters, 0);
    EXPECT_LT(drawn, static_cast<size_t>(4 * (FEd->CharsInWindow() + 2)));
  }
}

TEST_F(Editor, ACommentOpenedAboveTheViewColoursTheLinesInIt) {
  TSynPasSyn pascal;
  FEd->SetHighlighter(&pascal);
  String text = u"{ open\n";
  for (int i = 0; i < 100; ++i) text += u"x\n";
  FEd->Lines().SetText(text + u"} y");
  FEd->SetTopLine(90);
  auto colourOfX = [&] {
    FWs.ClearPaintLog();
    FEd->Repaint();
    vcl::Application()->ProcessMessages();
    for (const String& line : FWs.PaintLog()) {
      const std::string l = vcl::StringToUtf8(line);
      if (l.find("\"x\" #") != std::string::npos) return l.substr(l.rfind('#'));
    }
    return std::string("none");
  };
  const std::string comment = vcl::StringToUtf8(vcl::ColorText(vcl::ColorToRGB(pascal.CommentAttri()->Foreground)));
  EXPECT_EQ(colourOfX(), comment);
  // Closing the comment on the first line, out of view, recolours the lines in view.
  const TBufferCoord end{7, 1};
  FEd->CommandProcessor(ecGotoXY, 0, const_cast<TBufferCoord*>(&end));
  Run(ecChar, u'}');
  FEd->SetTopLine(90);
  EXPECT_NE(colourOfX(), comment);
}

}  // namespace


// ---- the keyboard focus, by the keys and the mouse ----

// A form with an edit above two editors, and a second form with an edit: where the user's clicks
// and Tab put the keyboard, and where the caret blinks.
class EditorFocus : public ::testing::Test {
 protected:
  struct THandlers : vcl::TObject {
    std::function<void()> Enter, Down;
    void DoEnter(vcl::TObject*) {
      if (Enter) Enter();
    }
    void DoDown(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, vcl::Integer, vcl::Integer) {
      if (Down) Down();
    }
  };
  EditorFocus() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FEdit = new vcl::TEdit(FForm);
    FEdit->SetParent(FForm);
    FEdit->SetBounds(0, 0, 100, 20);
    FEd = new TSynEdit(FForm);
    FEd->SetParent(FForm);
    FEd->SetBounds(0, 30, 400, 100);
    FEd->Lines().SetText(u"one two three\nfour five");
    FEd2 = new TSynEdit(FForm);
    FEd2->SetParent(FForm);
    FEd2->SetBounds(0, 140, 400, 100);
    FOther = new vcl::TForm(nullptr);
    FOther->SetBounds(420, 0, 200, 100);
    FOtherEdit = new vcl::TEdit(FOther);
    FOtherEdit->SetParent(FOther);
    FOtherEdit->SetBounds(0, 0, 100, 20);
    FForm->Show();
    FOther->Show();
    FEdit->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  ~EditorFocus() override {
    delete FOther;
    delete FForm;
  }
  // A click at the start of the second character of the editor's first line.
  void ClickIntoTheText(TSynEdit* AEd) {
    FWs.Click(AEd->Handle(), {AEd->GutterWidth() + AEd->CharWidth() + 1, 2});
    vcl::Application()->ProcessMessages();
  }
  // The keyboard and a shown caret are in AControl, the caret where AControl's caret stands.
  void ExpectKeyboardIn(vcl::TWinControl* AControl) {
    EXPECT_EQ(vcl::GetFocus(), AControl->Handle());
    EXPECT_EQ(FWs.CaretWindow(), AControl->Handle()) << "the caret blinks where the keys go";
    EXPECT_TRUE(FWs.CaretShown());
    if (auto* ed = dynamic_cast<TSynEdit*>(AControl))
      EXPECT_EQ(FWs.CaretRect().TopLeft(), ed->RowColumnToPixels(ed->CaretXY()));
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FForm;
  vcl::TForm* FOther;
  vcl::TEdit* FEdit;
  vcl::TEdit* FOtherEdit;
  TSynEdit* FEd;
  TSynEdit* FEd2;
  THandlers FHandlers;
};

TEST_F(EditorFocus, TheCaretBlinksInTheEditorThatHasTheKeyboard) {
  FWs.PressKey(vcl::VK_TAB);
  vcl::Application()->ProcessMessages();
  ExpectKeyboardIn(FEd);

  FEdit->SetFocus();
  ClickIntoTheText(FEd);
  ExpectKeyboardIn(FEd);
  EXPECT_EQ(FEd->CaretXY(), (TBufferCoord{2, 1}));

  // The user works in another window and comes back: the editor gets the keyboard again without
  // being entered anew, and its caret comes back with it.
  ClickIntoTheText(FEd2);
  FWs.Click(FOtherEdit->Handle(), {5, 5});
  vcl::Application()->ProcessMessages();
  ExpectKeyboardIn(FOtherEdit);
  FWs.Click(FEd2->Handle(), {FEd2->GutterWidth() + 3 * FEd2->CharWidth() + 1, 2});
  vcl::Application()->ProcessMessages();
  ExpectKeyboardIn(FEd2);
  EXPECT_EQ(FEd2->CaretXY(), (TBufferCoord{1, 1})) << "its first line is empty";
  FWs.Click(FOtherEdit->Handle(), {5, 5});
  FOther->Free();
  FOther = nullptr;
  vcl::Application()->ProcessMessages();
  FForm->SetFocus();
  vcl::Application()->ProcessMessages();
  ExpectKeyboardIn(FEd2);
}

// A handler may send the keyboard on while the editor takes it: OnEnter, entered by Tab or by a
// click, and OnMouseDown. The control it went to has the keyboard and the caret.
TEST_F(EditorFocus, AHandlerThatSendsTheKeyboardOnHasTheLastWord) {
  struct Row {
    const char* Name;
    bool OnEnter;  // else OnMouseDown
    bool ByTab;
  };
  const Row rows[] = {{"OnEnter by Tab", true, true}, {"OnEnter by a click", true, false}, {"OnMouseDown", false, false}};
  FEd->OnEnter = vcl::TNotifyEvent(&FHandlers, &THandlers::DoEnter);
  FEd->OnMouseDown = vcl::TMouseEvent(&FHandlers, &THandlers::DoDown);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FEdit->SetFocus();
    vcl::Application()->ProcessMessages();
    std::function<void()> sendOn = [this] { FEd2->SetFocus(); };
    (r.OnEnter ? FHandlers.Enter : FHandlers.Down) = sendOn;
    if (r.ByTab) {
      FWs.PressKey(vcl::VK_TAB);
      vcl::Application()->ProcessMessages();
    } else {
      ClickIntoTheText(FEd);
    }
    ExpectKeyboardIn(FEd2);
    FHandlers.Enter = FHandlers.Down = nullptr;
  }
}

// An OnMouseDown that closes the form for good: the click leaves the freed editor untouched.
TEST_F(EditorFocus, AMouseDownThatFreesTheFormEndsTheClick) {
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "the editor has the keyboard" : "the edit has the keyboard");
    if (!FForm) {
      FForm = new vcl::TForm(nullptr);
      FForm->SetBounds(0, 0, 400, 300);
      FEd = new TSynEdit(FForm);
      FEd->SetParent(FForm);
      FEd->SetBounds(0, 30, 400, 100);
      FEd->Lines().SetText(u"one");
      FForm->Show();
    }
    if (focused) FEd->SetFocus();
    FEd->OnMouseDown = vcl::TMouseEvent(&FHandlers, &THandlers::DoDown);
    FHandlers.Down = [this] {
      delete FForm;
      FForm = nullptr;
    };
    ClickIntoTheText(FEd);
    EXPECT_EQ(FForm, nullptr);
    FHandlers.Down = nullptr;
  }
}

// A handler run by the user's key or mouse that closes the form for good (OnKeyDown, OnKeyPress,
// OnMouseUp, OnMouseMove, OnProcessCommand, OnChange, OnStatusChange): the key or the mouse leaves
// the freed editor untouched.
TEST(EditorHandlers, AHandlerThatFreesTheFormEndsTheKeyOrTheMouse) {
  struct THandlers : vcl::TObject {
    std::function<void()> Free;
    void Notify(vcl::TObject*) { Free(); }
    void Key(vcl::TObject*, vcl::Word&, vcl::TShiftState) { Free(); }
    void Press(vcl::TObject*, vcl::Char&) { Free(); }
    void Mouse(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, vcl::Integer, vcl::Integer) { Free(); }
    void Move(vcl::TObject*, vcl::TShiftState, vcl::Integer, vcl::Integer) { Free(); }
    void Command(vcl::TObject*, TSynEditorCommand&, vcl::Char&, void*) { Free(); }
  };
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  struct Row {
    const char* Name;
    void (*Attach)(TSynEdit& AEd, THandlers& AH);
    void (*Act)(vcl::THeadlessWindowSystem& AWs, TSynEdit& AEd);
  };
  const auto typeA = [](vcl::THeadlessWindowSystem& AWs, TSynEdit&) { AWs.TypeText(u"a"); };
  const auto enter = [](vcl::THeadlessWindowSystem& AWs, TSynEdit&) { AWs.PressKey(vcl::VK_RETURN); };
  const auto back = [](vcl::THeadlessWindowSystem& AWs, TSynEdit&) { AWs.PressKey(vcl::VK_BACK); };
  const auto right = [](vcl::THeadlessWindowSystem& AWs, TSynEdit&) { AWs.PressKey(vcl::VK_RIGHT); };
  const auto undo = [](vcl::THeadlessWindowSystem& AWs, TSynEdit&) { AWs.PressKey('Z', vcl::ssCtrl); };
  const auto drag = [](vcl::THeadlessWindowSystem& AWs, TSynEdit& AEd) {
    const vcl::HWND h = AEd.Handle();
    AWs.MouseDown(h, {60, 5});
    AWs.MouseMove(h, {90, 5}, vcl::ssLeft);
    AWs.MouseUp(h, {90, 5});
  };
  const Row rows[] = {
      {"OnKeyDown by Enter", [](TSynEdit& AEd, THandlers& AH) { AEd.OnKeyDown = vcl::TKeyEvent(&AH, &THandlers::Key); }, enter},
      {"OnKeyPress", [](TSynEdit& AEd, THandlers& AH) { AEd.OnKeyPress = vcl::TKeyPressEvent(&AH, &THandlers::Press); }, typeA},
      {"OnProcessCommand", [](TSynEdit& AEd, THandlers& AH) { AEd.OnProcessCommand = TProcessCommandEvent(&AH, &THandlers::Command); }, typeA},
      {"OnChange by a character", [](TSynEdit& AEd, THandlers& AH) { AEd.OnChange = vcl::TNotifyEvent(&AH, &THandlers::Notify); }, typeA},
      {"OnChange by Enter", [](TSynEdit& AEd, THandlers& AH) { AEd.OnChange = vcl::TNotifyEvent(&AH, &THandlers::Notify); }, enter},
      {"OnChange by Backspace", [](TSynEdit& AEd, THandlers& AH) { AEd.OnChange = vcl::TNotifyEvent(&AH, &THandlers::Notify); }, back},
      {"OnChange by Ctrl+Z",
       [](TSynEdit& AEd, THandlers& AH) {
         AEd.CommandProcessor(ecChar, u'a', nullptr);
         AEd.OnChange = vcl::TNotifyEvent(&AH, &THandlers::Notify);
       },
       undo},
      {"OnStatusChange by Right", [](TSynEdit& AEd, THandlers& AH) { AEd.OnStatusChange = vcl::TNotifyEvent(&AH, &THandlers::Notify); }, right},
      {"OnMouseMove", [](TSynEdit& AEd, THandlers& AH) { AEd.OnMouseMove = vcl::TMouseMoveEvent(&AH, &THandlers::Move); }, drag},
      {"OnMouseUp", [](TSynEdit& AEd, THandlers& AH) { AEd.OnMouseUp = vcl::TMouseEvent(&AH, &THandlers::Mouse); }, drag},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    auto* form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    auto* ed = new TSynEdit(form);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 400, 300);
    ed->Lines().SetText(u"one two\nthree");
    ed->SetCaretXY({2, 1});
    form->Show();
    ed->SetFocus();
    vcl::Application()->ProcessMessages();
    THandlers h;
    h.Free = [&form] {
      delete form;
      form = nullptr;
    };
    r.Attach(*ed, h);
    r.Act(ws, *ed);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(form, nullptr);
    delete form;
  }
}
