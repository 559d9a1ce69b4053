// The memo of the visual layer: lines and positions, typing and the clipboard, undo, word wrap,
// scroll bars, and painting only the rows shown.
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "base/SysUtils.h"
#include "ui/Clipbrd.h"
#include "ui/Memo.h"

namespace {

using vcl::Integer;
using vcl::String;
using vcltest::U8;

class MemoTest : public vcltest::VisualTest {
 protected:
  vcl::TMemo* NewMemo(vcl::TRect ABounds = vcl::Rect(10, 10, 210, 110)) {
    auto* m = new vcl::TMemo(FOrm);
    m->SetName(u"Memo");
    m->SetBoundsRect(ABounds);
    m->SetParent(FOrm);
    FOrm->Show();
    return m;
  }
};

TEST_F(MemoTest, LinesCountAsTheSystemEditCountsThem) {
  vcl::TMemo* m = NewMemo();
  EXPECT_EQ(m->Lines()->Count(), 0);
  m->Lines()->Add(u"jedna");
  m->Lines()->Add(u"dvě");
  EXPECT_EQ(m->Lines()->Count(), 2);
  EXPECT_EQ(U8(m->Text()), "jedna\r\ndvě\r\n");
  EXPECT_EQ(U8(m->Lines()->Text()), "jedna\r\ndvě\r\n");
  m->SetText(u"a\nb\r\nc");
  EXPECT_EQ(m->Lines()->Count(), 3);
  EXPECT_EQ(U8(m->Lines()->Strings(2)), "c");
  m->Lines()->Insert(1, u"x");
  EXPECT_EQ(U8(m->Text()), "a\r\nx\r\nb\r\nc");
  m->Lines()->Delete(0);
  EXPECT_EQ(U8(m->Text()), "x\r\nb\r\nc");
  m->Lines()->SetStrings(1, u"B");
  EXPECT_EQ(U8(m->Text()), "x\r\nB\r\nc");
  m->Lines()->Delete(2);
  EXPECT_EQ(U8(m->Text()), "x\r\nB");
  EXPECT_THROW(m->Lines()->Strings(5), vcl::EStringListError);
}

TEST_F(MemoTest, PositionsCountLineBreaksAsTwoCharacters) {
  vcl::TMemo* m = NewMemo();
  m->SetText(u"ab\r\ncde\r\nf");
  const struct {
    Integer Index, Line, Col;
  } rows[] = {{0, 0, 0}, {2, 0, 2}, {4, 1, 0}, {7, 1, 3}, {9, 2, 0}, {10, 2, 1}, {99, 2, 1}};
  for (const auto& r : rows) {
    const vcl::TMemoPos p = m->PosOf(r.Index);
    EXPECT_EQ(p.Line, r.Line) << r.Index;
    EXPECT_EQ(p.Col, r.Col) << r.Index;
  }
  EXPECT_EQ(m->IndexOf({1, 2}), 6);
  EXPECT_EQ(m->TextLength(), 10);
  m->SetSelStart(3);  // inside the line break: the end of the first line
  m->SetSelLength(4);
  EXPECT_EQ(U8(m->SelText()), "\r\ncd");
  EXPECT_EQ(m->Perform(vcl::EM_LINEFROMCHAR, 5, 0), 1);
  EXPECT_EQ(m->Perform(vcl::EM_LINEINDEX, 2, 0), 9);
  EXPECT_EQ(m->Perform(vcl::EM_GETLINECOUNT, 0, 0), 3);
}

TEST_F(MemoTest, TypingEnterBackspaceAndDeleteEditLines) {
  vcl::TMemo* m = NewMemo();
  m->SetFocus();
  // The window systems type Enter and Backspace as characters too (CR, BS).
  FWs.TypeText(u"ab\rc");
  Pump();
  EXPECT_EQ(U8(m->Text()), "ab\r\nc");
  EXPECT_TRUE(m->Modified());
  FWs.PressKey(vcl::VK_HOME);
  FWs.TypeText(u"\b");  // joins the lines
  Pump();
  EXPECT_EQ(U8(m->Text()), "abc");
  FWs.PressKey(vcl::VK_LEFT);
  FWs.PressKey(vcl::VK_DELETE);
  Pump();
  EXPECT_EQ(U8(m->Text()), "ac");
  FWs.PressKey(vcl::VK_END, vcl::ssShift);
  Pump();
  EXPECT_EQ(m->SelLength(), 1);
  // The text set anew, even as it stands, is text the user has not changed; the same text leaves the
  // selection where it was.
  EXPECT_TRUE(m->Modified());
  m->SetText(u"ac");
  EXPECT_FALSE(m->Modified());
  EXPECT_EQ(m->SelLength(), 1);
}

// A character of two UTF-16 units is one step for Left, Right, Delete and Backspace, as in the edit.
TEST_F(MemoTest, ACharacterOfTwoUnitsIsOneStep) {
  vcl::TMemo* m = NewMemo();
  m->SetFocus();
  const String text = u"a\U0001F600b";
  FWs.TypeText(text);
  FWs.PressKey(vcl::VK_LEFT);
  FWs.PressKey(vcl::VK_LEFT);
  Pump();
  EXPECT_EQ(m->SelStart(), 1);
  FWs.PressKey(vcl::VK_RIGHT, vcl::ssShift);
  Pump();
  EXPECT_EQ(m->SelLength(), 2);
  FWs.PressKey(vcl::VK_LEFT);
  FWs.PressKey(vcl::VK_DELETE);
  Pump();
  EXPECT_TRUE(m->Text() == u"ab");
  m->SetText(text);
  m->SetSelStart(3);
  FWs.TypeText(u"\b");
  Pump();
  EXPECT_TRUE(m->Text() == u"ab");
}

TEST_F(MemoTest, UndoPutsBackTheLastChangeAndRedoesIt) {
  vcl::TMemo* m = NewMemo();
  m->SetText(u"jedna\r\ndvě");
  m->SetSelStart(2);
  m->SetSelLength(7);  // "dna", the line break, "dv"
  m->Perform(vcl::WM_CLEAR, 0, 0);
  EXPECT_EQ(U8(m->Text()), "jeě");
  ASSERT_TRUE(m->CanUndo());
  m->Undo();
  EXPECT_EQ(U8(m->Text()), "jedna\r\ndvě");
  m->Undo();
  EXPECT_EQ(U8(m->Text()), "jeě");
}

TEST_F(MemoTest, TheClipboardCarriesLinesAndReadOnlyRefusesChanges) {
  vcl::TMemo* m = NewMemo();
  m->SetText(u"prvni\r\ndruhy");
  m->SetSelStart(3);
  m->SetSelLength(6);
  m->CutToClipboard();
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "ni\r\ndr");
  EXPECT_EQ(U8(m->Text()), "prvuhy");
  m->SetSelStart(0);
  m->PasteFromClipboard();
  EXPECT_EQ(U8(m->Text()), "ni\r\ndrprvuhy");
  EXPECT_EQ(m->CaretPos().Y, 1);
  m->SetReadOnly(true);
  m->SelectAll();
  m->ClearSelection();
  m->PasteFromClipboard();
  EXPECT_EQ(U8(m->Text()), "ni\r\ndrprvuhy");
  m->CopyToClipboard();
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()), "ni\r\ndrprvuhy");
}

TEST_F(MemoTest, MaxLengthCutsTypedAndPastedText) {
  vcl::TMemo* m = NewMemo();
  m->SetMaxLength(5);
  m->SetFocus();
  vcl::Clipboard()->SetAsText(u"123456789");
  m->PasteFromClipboard();
  EXPECT_EQ(U8(m->Text()), "12345");
  FWs.TypeText(u"x");
  Pump();
  EXPECT_EQ(U8(m->Text()), "12345");
}

// A character beyond the basic plane is two units: at the length limit it goes in whole or not at
// all, typed (two messages) or pasted, never half of it.
TEST_F(MemoTest, ACharacterOfTwoUnitsAtTheLimitGoesInWholeOrNotAtAll) {
  struct TCase {
    const char* What;
    Integer Limit;
    bool Pasted;
    const char* Kept;
  };
  static const TCase cases[] = {
      {"typed with room for it", 6, false, "abcd\xF0\x9F\x98\x80"},
      {"typed with room for half of it", 5, false, "abcd"},
      {"pasted with room for half of it", 5, true, "abcd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    vcl::TMemo* m = NewMemo();
    m->SetMaxLength(c.Limit);
    m->SetFocus();
    if (c.Pasted) {
      vcl::Clipboard()->SetAsText(u"abcd\U0001F600");
      m->PasteFromClipboard();
    } else {
      FWs.TypeText(u"abcd\U0001F600");
      Pump();
    }
    EXPECT_EQ(U8(m->Text()), c.Kept);
    m->Free();
  }
}

TEST_F(MemoTest, WordWrapBreaksAtBlanksAndFollowsTheWidth) {
  vcl::TMemo* m = NewMemo(vcl::Rect(10, 10, 110, 110));
  m->SetText(u"slovo slovo slovo slovo slovo slovo");
  const Integer wrapped = m->RowCount();
  EXPECT_GT(wrapped, 1);
  // Every row starts after a blank: the words are whole.
  const String line = m->Lines()->Strings(0);
  for (Integer r = 1; r < wrapped; ++r) {
    const vcl::TMemoPos p = m->PosFromPoint({0, 1 + r * m->RowHeight() + 1});
    ASSERT_GT(p.Col, 0) << r;
    EXPECT_EQ(line[static_cast<size_t>(p.Col - 1)], u' ') << r;
  }
  m->SetWidth(400);
  EXPECT_LT(m->RowCount(), wrapped);
  m->SetWordWrap(false);
  EXPECT_EQ(m->RowCount(), 1);
}

// The rows as the memo paints them: the blank a row breaks at stays at the end of that row, so no
// wrapped row starts with a blank, and the rows together are the line, whatever the width.
TEST_F(MemoTest, AWrappedRowBreaksAfterItsBlank) {
  const String text = u"Platba za služby podle smlouvy číslo 2026/114 ze dne 3. března, splatná do konce měsíce";
  FOrm->SetBounds(100, 100, 440, 520);
  vcl::TMemo* m = NewMemo(vcl::Rect(10, 10, 190, 470));
  m->SetText(text);
  Integer blankEnded = 0;
  for (Integer width = 80; width <= 400; width += 2) {
    SCOPED_TRACE(width);
    m->SetWidth(width);
    Pump();
    FWs.ClearPaintLog();
    m->Repaint();
    Pump();
    std::vector<std::string> rows;
    for (const String& op : FWs.PaintLog()) {
      const std::string s = U8(op);
      const std::string prefix = "Memo: Text ";
      if (s.rfind(prefix, 0) != 0) continue;
      const size_t open = s.find('"'), close = s.rfind('"');
      if (close > open + 1) rows.push_back(s.substr(open + 1, close - open - 1));
    }
    ASSERT_EQ(static_cast<Integer>(rows.size()), m->RowCount());
    std::string joined;
    for (size_t r = 0; r < rows.size(); ++r) {
      if (r > 0) {
        EXPECT_NE(rows[r].front(), ' ') << "row " << r << " \"" << rows[r] << "\"";
      }
      if (r + 1 < rows.size() && rows[r].back() == ' ') ++blankEnded;
      joined += rows[r];
    }
    EXPECT_EQ(joined, U8(text));
  }
  EXPECT_GT(blankEnded, 0);
}

// Home and End on a wrapped line go to the start and the end of the row shown, as in a text editor:
// End stays on the row, before the blank the row breaks at (where a click right of the row puts the
// caret), and on the line's last row it goes after the line's last character. Real clicks and key
// presses; the caret read back and as painted.
TEST_F(MemoTest, HomeAndEndGoToTheEndsOfTheRowShown) {
  const std::string line = "Platba za sluzby podle smlouvy cislo 2026/114 ze dne 3. brezna, splatna do konce mesice";
  FOrm->SetBounds(100, 100, 440, 520);
  vcl::TMemo* m = NewMemo(vcl::Rect(10, 10, 190, 470));
  m->SetText(vcl::Utf8ToString(line) + u"\r\ndruhy radek");
  Pump();
  FWs.ClearPaintLog();
  m->Repaint();
  Pump();
  // The rows of the first line as painted: where each starts, and its text.
  struct TShown {
    Integer X, Y;
    std::string Text;
  };
  std::vector<TShown> rows;
  for (const String& op : FWs.PaintLog()) {
    const std::string s = U8(op);
    const std::string prefix = "Memo: Text ";
    if (s.rfind(prefix, 0) != 0) continue;
    const size_t comma = s.find(',', prefix.size()), open = s.find('"'), close = s.rfind('"');
    rows.push_back({std::stoi(s.substr(prefix.size(), comma - prefix.size())), std::stoi(s.substr(comma + 1, open - comma - 2)),
                    s.substr(open + 1, close - open - 1)});
  }
  std::string joined;
  size_t lineRows = 0;
  while (lineRows < rows.size() && joined.size() < line.size()) joined += rows[lineRows++].Text;
  ASSERT_EQ(joined, line);
  ASSERT_GE(lineRows, 4u);
  const auto rowStart = [&](size_t ARow) {
    Integer start = 0;
    for (size_t r = 0; r < ARow; ++r) start += static_cast<Integer>(rows[r].Text.size());
    return start;
  };

  struct Case {
    size_t Row;  // of the first line; its last row when past them
    Word Key;
    vcl::TShiftState Shift;
  };
  const size_t last = lineRows - 1;
  const Case cases[] = {{0, vcl::VK_END, 0},    {1, vcl::VK_END, 0},           {2, vcl::VK_END, vcl::ssShift},
                        {last, vcl::VK_END, 0}, {1, vcl::VK_HOME, 0},          {2, vcl::VK_HOME, vcl::ssShift},
                        {last, vcl::VK_HOME, 0}, {0, vcl::VK_HOME, 0}};
  for (const Case& c : cases) {
    const TShown& row = rows[c.Row];
    SCOPED_TRACE(testing::Message() << (c.Key == vcl::VK_END ? "End" : "Home") << (c.Shift ? " with Shift" : "")
                                    << " on row " << c.Row << " \"" << row.Text << "\"");
    // A click in the middle of the row.
    FWs.Click(m->Handle(), {row.X + m->Canvas()->TextWidth(vcl::Utf8ToString(row.Text)) / 2, row.Y + m->RowHeight() / 2});
    Pump();
    ASSERT_EQ(m->CaretPos().Y, 0);
    const Integer anchor = m->CaretPos().X;
    ASSERT_GT(anchor, rowStart(c.Row));
    FWs.PressKey(c.Key, c.Shift);
    Pump();
    const bool wraps = c.Row < last;
    const Integer expected = c.Key == vcl::VK_HOME ? rowStart(c.Row)
                                                   : rowStart(c.Row) + static_cast<Integer>(row.Text.size()) - (wraps ? 1 : 0);
    EXPECT_EQ(m->CaretPos().Y, 0);
    EXPECT_EQ(m->CaretPos().X, expected);
    const std::string before = line.substr(static_cast<size_t>(rowStart(c.Row)), static_cast<size_t>(expected - rowStart(c.Row)));
    EXPECT_EQ(FWs.CaretRect().Top, row.Y) << "the caret is painted on another row";
    EXPECT_EQ(FWs.CaretRect().Left, row.X + m->Canvas()->TextWidth(vcl::Utf8ToString(before)));
    const Integer from = std::min(anchor, expected), to = std::max(anchor, expected);
    EXPECT_EQ(U8(m->SelText()), c.Shift ? line.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)) : "");
    if (c.Key == vcl::VK_END && wraps) {
      // Where a click right of the row's end puts the caret.
      FWs.Click(m->Handle(), {m->ClientWidth() - 2, row.Y + m->RowHeight() / 2});
      Pump();
      EXPECT_EQ(m->CaretPos().X, expected);
    }
  }
  // Up and Down after Home start from where Home put the caret, not from where it came down from.
  for (const Word vertical : {vcl::VK_DOWN, vcl::VK_UP}) {
    SCOPED_TRACE(vertical == vcl::VK_DOWN ? "Down, Home, Down" : "Down, Home, Up");
    FWs.Click(m->Handle(), {rows[0].X + m->Canvas()->TextWidth(vcl::Utf8ToString(rows[0].Text)) / 2,
                            rows[0].Y + m->RowHeight() / 2});
    FWs.PressKey(vcl::VK_DOWN);
    FWs.PressKey(vcl::VK_HOME);
    FWs.PressKey(vertical);
    Pump();
    const size_t row = vertical == vcl::VK_DOWN ? 2 : 0;
    EXPECT_EQ(m->CaretPos().X, rowStart(row));
    EXPECT_EQ(FWs.CaretRect().Top, rows[row].Y);
    EXPECT_EQ(FWs.CaretRect().Left, rows[row].X);
  }
}

TEST_F(MemoTest, ScrollBarsShowTheRowsAndTheCaretStaysInView) {
  vcl::TMemo* m = NewMemo();
  m->SetScrollBars(vcl::ssVertical);
  String text;
  for (int i = 0; i < 100; ++i) text += u"řádek " + vcl::IntToStr(i) + u"\r\n";
  m->SetText(text);
  vcl::TScrollInfo si;
  ASSERT_TRUE(vcl::GetScrollInfo(m->Handle(), vcl::SB_VERT, si));
  EXPECT_EQ(si.nMax, 100);
  EXPECT_EQ(static_cast<Integer>(si.nPage), m->VisibleRowCount());
  m->SetSelStart(m->IndexOf({80, 0}));
  EXPECT_LE(m->TopRow(), 80);
  EXPECT_GT(m->TopRow() + m->VisibleRowCount(), 80);
  m->Perform(vcl::WM_VSCROLL, vcl::SB_TOP, 0);
  EXPECT_EQ(m->TopRow(), 0);
  EXPECT_EQ(m->Perform(vcl::EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(MemoTest, AClickPlacesTheCaretOnTheRowUnderIt) {
  vcl::TMemo* m = NewMemo();
  m->SetText(u"první\r\ndruhý\r\ntřetí");
  Pump();
  const vcl::TPoint at = m->PointFromPos({2, 3});
  FWs.Click(m->Handle(), {at.X + 1, at.Y + 2});
  Pump();
  EXPECT_EQ(m->CaretPos().Y, 2);
  EXPECT_EQ(m->CaretPos().X, 3);
  FWs.PressKey(vcl::VK_UP);
  Pump();
  EXPECT_EQ(m->CaretPos().Y, 1);
}

TEST_F(MemoTest, PaintingTouchesOnlyTheRowsShown) {
  vcl::TMemo* m = NewMemo();
  String text;
  for (int i = 0; i < 5000; ++i) text += u"řádek " + vcl::IntToStr(i) + u"\r\n";
  m->SetText(text);
  m->SetTopRow(4000);
  Pump();
  FWs.ClearPaintLog();
  m->Repaint();
  size_t texts = 0;
  for (const String& line : FWs.PaintLog())
    if (line.find(u"řádek") != String::npos) ++texts;
  EXPECT_GT(texts, 0u);
  EXPECT_LE(texts, static_cast<size_t>(m->VisibleRowCount() + 1) * 3);
  bool shows4000 = false;
  for (const String& line : FWs.PaintLog()) shows4000 = shows4000 || line.find(u"řádek 4000") != String::npos;
  EXPECT_TRUE(shows4000);
}

TEST_F(MemoTest, TheSelectionIsPaintedOnItsRowsOnly) {
  vcl::TMemo* m = NewMemo();
  m->SetText(u"ab\r\ncd\r\nef\r\ngh");
  m->SetFocus();
  m->SetSelStart(m->IndexOf({2, 1}));
  m->SetSelLength(4);  // "f", the line break, "g"
  m->Repaint();
  Pump();
  const auto pixelAfter = [&](vcl::TMemoPos AP, Integer ADx) {
    const vcl::TPoint at = m->PointFromPos(AP);
    return FWs.PixelAt(m->Handle(), {at.X + ADx, at.Y + m->RowHeight() / 2});
  };
  const vcl::TColorRef highlight = vcl::ColorToRGB(vcl::clHighlight), window = vcl::ColorToRGB(vcl::clWindow);
  EXPECT_EQ(pixelAfter({0, 2}, 2), window);   // a line before the selection
  EXPECT_EQ(pixelAfter({2, 2}, 2), highlight);  // the selected line break
  EXPECT_EQ(pixelAfter({3, 2}, 3), window);   // after the line the selection ends in
}

}  // namespace
