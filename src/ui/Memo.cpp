// The multi-line edit of the visual layer.
#include "ui/Memo.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/Utf.h"
#include "ui/Clipbrd.h"
#include "ui/StdCtrls.h"

namespace vcl {

namespace {

// WrapWidth takes it off the client width twice, and the horizontal scroll range adds it twice to
// the widest line; both must change with it.
constexpr Integer kMemoMarginX = 2;  // pixels between the border and the text, left and right
constexpr Integer kMemoMarginY = 1;

bool MemoBlank(Char C) noexcept { return C == u' ' || C == u'\t'; }

/// AText cut at CR LF, LF or CR; at least one part.
std::vector<String> MemoSplitLines(StringView AText) {
  // Starting with one empty part means that an empty text still gives one line, and that a final
  // break leaves an empty last line: "a" CR LF gives "a" and "".
  std::vector<String> parts(1);
  for (size_t i = 0; i < AText.size(); ++i) {
    const Char c = AText[i];
    if (c == u'\r' || c == u'\n') {
      // The LF of a CR LF pair is skipped here, or the pair would count as two breaks.
      if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
      parts.emplace_back();
    } else {
      parts.back().push_back(c);
    }
  }
  return parts;
}

}  // namespace

/// The memo's lines as a TStrings: every read and change goes to the memo. As the system's
/// multi-line edit counts them, an empty last line (after a final line break) is not a line of
/// its own: "a" CR LF "b" CR LF has two lines, and adding a line puts it before that empty end.
class TMemoStrings : public TStrings {
  VCL_CLASS(TMemoStrings, TStrings)
 public:
  explicit TMemoStrings(TCustomMemo& AMemo) : FMemo(AMemo) {}

  String Get(Integer Index) const override {
    if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
    return FMemo.FLines[static_cast<size_t>(Index)];
  }
  Integer GetCount() const override {
    // FLines holds at least one line, so back() is valid; an empty memo has one empty line and
    // therefore a count of 0.
    const auto n = static_cast<Integer>(FMemo.FLines.size());
    return FMemo.FLines.back().empty() ? n - 1 : n;
  }
  void Put(Integer Index, StringView S) override {
    if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
    const auto len = static_cast<Integer>(FMemo.FLines[static_cast<size_t>(Index)].size());
    // A line break inside S splits the line into several. The false marks a change by the program:
    // MaxLength does not cut it and Modified stays as it is.
    FMemo.ReplaceRange({Index, 0}, {Index, len}, S, false);
  }
  void Insert(Integer Index, StringView S) override {
    if (Index < 0 || Index > GetCount()) ErrorIndex(Index);
    // Also taken for Index == GetCount() when the last line is empty. With the lines "a" and ""
    // the count is 1, and Insert(1, "b") gives "a", "b", "".
    if (Index < static_cast<Integer>(FMemo.FLines.size())) {
      String line(S);
      line += u"\r\n";
      FMemo.ReplaceRange({Index, 0}, {Index, 0}, line, false);
    } else {
      // After a last line that is not empty: a line break first.
      const auto len = static_cast<Integer>(FMemo.FLines[static_cast<size_t>(Index - 1)].size());
      String line = u"\r\n";
      line += S;
      FMemo.ReplaceRange({Index - 1, len}, {Index - 1, len}, line, false);
    }
  }
  void Delete(Integer Index) override {
    if (Index < 0 || Index >= GetCount()) ErrorIndex(Index);
    const auto n = static_cast<Integer>(FMemo.FLines.size());
    // A line goes together with the break after it. The last line has none, so it takes the break
    // before it, and a sole line is only emptied so that FLines keeps one entry.
    if (Index + 1 < n) {
      FMemo.ReplaceRange({Index, 0}, {Index + 1, 0}, u"", false);
    } else if (Index > 0) {
      const auto prev = static_cast<Integer>(FMemo.FLines[static_cast<size_t>(Index - 1)].size());
      const auto len = static_cast<Integer>(FMemo.FLines[static_cast<size_t>(Index)].size());
      FMemo.ReplaceRange({Index - 1, prev}, {Index, len}, u"", false);
    } else {
      FMemo.ReplaceRange({0, 0}, {0, static_cast<Integer>(FMemo.FLines[0].size())}, u"", false);
    }
  }
  void Clear() override { FMemo.SetText(u""); }
  String GetTextStr() const override {
    String s = FMemo.Text();
    // Ends the last counted line with a break like the others. An empty memo gives an empty
    // string, since its only line is empty.
    if (!FMemo.FLines.back().empty()) s += u"\r\n";
    return s;
  }
  void SetTextStr(StringView Value) override { FMemo.SetText(Value); }

 protected:
  void SetUpdateState(bool Updating) override {
    // Counts nested updates. While it is above 0, ReplaceRange and TextReplaced skip the scroll
    // bars and the repaint, and the last end of an update makes up for both here.
    FMemo.FUpdating += Updating ? 1 : -1;
    if (!Updating && FMemo.FUpdating == 0) {
      FMemo.UpdateScrollBars();
      FMemo.Invalidate();
    }
  }

 private:
  // The memo creates this object and owns it through FLinesView, so the reference holds for the
  // object's whole life.
  TCustomMemo& FMemo;
};

// The registration of ReadOnly sits in a function-local static, so it runs for the first memo
// built and not again for later ones.
TCustomMemo::TCustomMemo(TComponent* AOwner) : TCustomControl(AOwner), FLinesView(std::make_unique<TMemoStrings>(*this)) {
  // Switched by name by the utilities that make whole forms read-only.
  static const bool published =
      (TPublished<TCustomMemo>().Property(u"ReadOnly", &TCustomMemo::ReadOnly, &TCustomMemo::SetReadOnly).Default(0).Register(), true);
  (void)published;
  SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks);
  SetBounds(0, 0, 185, 89);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  // FWraps runs parallel to FLines, one entry per line, and LayoutLine indexes it by line number
  // without a check.
  FWraps.resize(1);
}

TCustomMemo::~TCustomMemo() = default;

// The border and the scroll bars are window styles chosen when the window is created, which is why
// their setters call RecreateWnd. A wrapped text gets no horizontal bar, even with ssBoth.
void TCustomMemo::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) P.Style |= WS_VSCROLL;
  if (!FWordWrap && (FScrollBars == ssHorizontal || FScrollBars == ssBoth)) P.Style |= WS_HSCROLL;
}

void TCustomMemo::CreateWnd() {
  TCustomControl::CreateWnd();
  // Row breaks measured before this window existed may not suit its client width. UpdateScrollBars
  // does nothing without a handle, so the bars get their first values here.
  InvalidateLayout();
  UpdateScrollBars();
}

void TCustomMemo::SetLines(TStrings* AValue) {
  if (AValue) FLinesView->Assign(*AValue);
}

String TCustomMemo::Text() {
  String s;
  // TextLength counts two characters per break, just as the loop writes them, so "ab" and "c"
  // reserve exactly 2 + 2 + 1 = 5.
  s.reserve(static_cast<size_t>(TextLength()));
  for (size_t i = 0; i < FLines.size(); ++i) {
    if (i > 0) s += u"\r\n";
    s += FLines[i];
  }
  return s;
}

void TCustomMemo::SetText(StringView AValue) {
  // The same text again leaves the caret, the selection, the view and the undo as they are (a bound
  // memo shows its field again as the first key typed starts editing); like any text set, it is the
  // text unmodified by the user.
  std::vector<String> lines = MemoSplitLines(AValue);
  // Lines are compared, not raw text, so a text that differs only in the kind of its line breaks
  // counts as the same.
  if (lines == FLines) {
    FModified = false;
    return;
  }
  FLines = std::move(lines);
  // The caret and the scroll position go back to the start before TextReplaced, because
  // UpdateScrollBars hands FTopRow and FLeftOffset to the bars and they must suit the new lines.
  FAnchor = FCaret = {};
  // -1 means that no x is remembered for moving up and down.
  FCaretX = -1;
  FTopRow = 0;
  FLeftOffset = 0;
  FUndo.Valid = false;
  FModified = false;
  TextReplaced();
  // Comes last, so that OnChange sees the new text with caret, undo and layout already reset.
  Change();
}

// Drops what was derived from the text: row breaks, row starts and line offsets. SetWordWrap and
// SetScrollBars call it with the text unchanged, to have the rows measured anew.
void TCustomMemo::TextReplaced() {
  FWraps.assign(FLines.size(), {});
  InvalidateLayout();
  FLineIndexValid = false;
  if (FUpdating == 0) {
    UpdateScrollBars();
    Invalidate();
  }
}

Integer TCustomMemo::IndexOf(TMemoPos APos) const {
  // The table of line offsets is built on the first call after a change and kept until Splice or
  // TextReplaced marks it stale. Each line adds its length and 2 for CR LF: "ab", "c", "" start at
  // 0, 4 and 7.
  if (!FLineIndexValid) {
    FLineIndex.resize(FLines.size());
    Integer at = 0;
    for (size_t i = 0; i < FLines.size(); ++i) {
      FLineIndex[i] = at;
      at += static_cast<Integer>(FLines[i].size()) + 2;
    }
    FLineIndexValid = true;
  }
  const TMemoPos p = Clamp(APos);
  return FLineIndex[static_cast<size_t>(p.Line)] + p.Col;
}

TMemoPos TCustomMemo::PosOf(Integer AIndex) const {
  // The search below reads FLineIndex directly, so it must be up to date first.
  IndexOf({});  // builds the index
  AIndex = std::clamp(AIndex, 0, TextLength());
  const auto it = std::upper_bound(FLineIndex.begin(), FLineIndex.end(), AIndex);
  const auto line = static_cast<Integer>(it - FLineIndex.begin()) - 1;
  const Integer col = std::min(AIndex - FLineIndex[static_cast<size_t>(line)],
                               static_cast<Integer>(FLines[static_cast<size_t>(line)].size()));
  return {line, col};
}

Integer TCustomMemo::TextLength() const noexcept {
  // Called for its side effect: FLineIndex.back() is the start of the last line, which has no
  // break after it to count.
  IndexOf({});
  return FLineIndex.back() + static_cast<Integer>(FLines.back().size());
}

TMemoPos TCustomMemo::Clamp(TMemoPos APos) const noexcept {
  // The line is clamped first because the limit of the column depends on it.
  const auto last = static_cast<Integer>(FLines.size()) - 1;
  APos.Line = std::clamp(APos.Line, 0, last);
  APos.Col = std::clamp(APos.Col, 0, static_cast<Integer>(FLines[static_cast<size_t>(APos.Line)].size()));
  return APos;
}

String TCustomMemo::TextBetween(TMemoPos AFrom, TMemoPos ATo) const {
  // The ends may come in either order but must lie in the text: substr throws for a start beyond
  // the line's end. ReplaceRange clamps them before it calls.
  if (ATo < AFrom) std::swap(AFrom, ATo);
  if (AFrom.Line == ATo.Line)
    return FLines[static_cast<size_t>(AFrom.Line)].substr(static_cast<size_t>(AFrom.Col),
                                                          static_cast<size_t>(ATo.Col - AFrom.Col));
  String s = FLines[static_cast<size_t>(AFrom.Line)].substr(static_cast<size_t>(AFrom.Col));
  for (Integer i = AFrom.Line + 1; i < ATo.Line; ++i) {
    s += u"\r\n";
    s += FLines[static_cast<size_t>(i)];
  }
  s += u"\r\n";
  s += FLines[static_cast<size_t>(ATo.Line)].substr(0, static_cast<size_t>(ATo.Col));
  return s;
}

Integer TCustomMemo::SelStart() const noexcept { return IndexOf(SelFrom()); }

// Measured in text indexes, so a selected line break counts as two.
Integer TCustomMemo::SelLength() const noexcept { return IndexOf(SelTo()) - IndexOf(SelFrom()); }

void TCustomMemo::SetSelStart(Integer AValue) {
  const TMemoPos p = PosOf(AValue);
  SetSelection(p, p);
}

void TCustomMemo::SetSelLength(Integer AValue) {
  const Integer s = SelStart();
  // The present start becomes the anchor and the caret goes to the new end. A negative length
  // counts as 0 and leaves just the caret.
  SetSelection(PosOf(s), PosOf(s + std::max(0, AValue)));
}

String TCustomMemo::SelText() const { return TextBetween(SelFrom(), SelTo()); }

void TCustomMemo::SetSelText(StringView AValue) { ReplaceRange(SelFrom(), SelTo(), AValue, false); }

void TCustomMemo::SelectAll() {
  const auto last = static_cast<Integer>(FLines.size()) - 1;
  SetSelection({0, 0}, {last, static_cast<Integer>(FLines.back().size())});
}

// This and the next four go through messages, so a call from code and a message from outside take
// the same branch of DefaultHandler, with its read-only check.
void TCustomMemo::ClearSelection() { Perform(WM_CLEAR, 0, 0); }
void TCustomMemo::CopyToClipboard() { Perform(WM_COPY, 0, 0); }
void TCustomMemo::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomMemo::PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
void TCustomMemo::Undo() { Perform(WM_UNDO, 0, 0); }

void TCustomMemo::SetCaretPos(TPoint AValue) {
  // X is the column and Y the line of the text, not a wrapped row.
  const TMemoPos p = Clamp({AValue.Y, AValue.X});
  SetSelection(p, p);
}

void TCustomMemo::SetReadOnly(bool AValue) {
  if (FReadOnly == AValue) return;
  FReadOnly = AValue;
  Invalidate();
}

void TCustomMemo::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  // Wrapped rows fit the client width, so a sideways scroll left from before would hide their
  // start.
  FLeftOffset = 0;
  // Whether the window has a horizontal bar depends on FWordWrap in CreateParams, so the window
  // must be built again.
  if (HandleAllocated()) RecreateWnd();
  TextReplaced();
}

void TCustomMemo::SetScrollBars(TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  if (HandleAllocated()) RecreateWnd();
  TextReplaced();
}

void TCustomMemo::SetHideSelection(bool AValue) {
  FHideSelection = AValue;
  Invalidate();
}

void TCustomMemo::SetBorderStyle(TBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

// ---- layout

Integer TCustomMemo::WrapWidth() { return std::max(1, ClientWidth() - 2 * kMemoMarginX); }

Integer TCustomMemo::RowHeight() {
  EnsureLayout();
  return FRowHeight;
}

// Fills FWraps for one line with the columns where its second and later rows start; a line with
// two breaks takes three rows. The canvas must already carry the memo's font, which EnsureLayout
// and Splice see to.
void TCustomMemo::LayoutLine(Integer AIndex, Integer AWidth) {
  TCanvas& c = *Canvas();
  const String& s = FLines[static_cast<size_t>(AIndex)];
  std::vector<Integer>& breaks = FWraps[static_cast<size_t>(AIndex)];
  breaks.clear();
  if (!FWordWrap) {
    // The maximum can only grow here; EnsureLayout puts it back to 0 before it measures the whole
    // text.
    if (FScrollBars == ssHorizontal || FScrollBars == ssBoth)
      FMaxLineWidth = std::max(FMaxLineWidth, c.TextWidth(s));
    return;
  }
  const auto len = static_cast<Integer>(s.size());
  Integer start = 0;
  const StringView all(s);
  while (start < len && c.TextWidth(all.substr(static_cast<size_t>(start))) > AWidth) {
    // The longest part from start that fits (at least one character)...
    Integer lo = 1, hi = len - start;
    // Binary search on the number of characters. Rounding mid up lets lo advance when hi is lo +
    // 1, otherwise the loop would not end. Since lo starts at 1, a character wider than the row
    // still gets a row.
    while (lo < hi) {
      const Integer mid = (lo + hi + 1) / 2;
      if (c.TextWidth(all.substr(static_cast<size_t>(start), static_cast<size_t>(mid))) <= AWidth) lo = mid;
      else hi = mid - 1;
    }
    Integer end = start + lo;
    // ...ended after its last blank when it cuts a word.
    if (end < len && !MemoBlank(s[static_cast<size_t>(end)])) {
      // With room for 8 characters "hello big world" is first cut after "hello bi"; k goes back to
      // 6, behind the blank, and the next row starts with "big". If no blank is found k reaches
      // start, and the long word is cut where it stops fitting.
      Integer k = end;
      while (k > start && !MemoBlank(s[static_cast<size_t>(k - 1)])) --k;
      if (k > start) end = k;
    }
    // The blanks it breaks at end it, however wide they are: the next row starts with a word.
    while (end < len && MemoBlank(s[static_cast<size_t>(end)])) ++end;
    // Only blanks were left, so no further row is opened for them.
    if (end == len) break;
    breaks.push_back(end);
    start = end;
  }
}

void TCustomMemo::RebuildRowStarts(size_t AFrom) {
  // FRowStart[i] is the first row of line i, and the extra last entry is the number of rows.
  // Entries up to AFrom are kept, which is right only if no line before AFrom changed.
  FRowStart.resize(FLines.size() + 1);
  FRowStart[0] = 0;
  for (size_t i = std::min(AFrom, FLines.size()); i < FLines.size(); ++i)
    FRowStart[i + 1] = FRowStart[i] + 1 + static_cast<Integer>(FWraps[i].size());
}

void TCustomMemo::EnsureLayout() {
  const Integer width = WrapWidth();
  // The layout is made on demand. A new client width matters only to wrapped text, so resizing an
  // unwrapped memo keeps the layout.
  if (FLayoutValid && (!FWordWrap || width == FLayoutWidth)) return;
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  // Kept at 1 or more because Paint divides by it.
  FRowHeight = std::max(1, c.FontMetrics().Height);
  FLayoutWidth = width;
  FMaxLineWidth = 0;
  FWraps.resize(FLines.size());
  // With neither wrapping nor a horizontal bar no width is needed, so the lines are not measured
  // at all.
  if (FWordWrap || FScrollBars == ssHorizontal || FScrollBars == ssBoth)
    for (Integer i = 0; i < static_cast<Integer>(FLines.size()); ++i) LayoutLine(i, width);
  RebuildRowStarts(0);
  FLayoutValid = true;
}

Integer TCustomMemo::RowCount() {
  EnsureLayout();
  return FWordWrap ? FRowStart.back() : static_cast<Integer>(FLines.size());
}

Integer TCustomMemo::VisibleRowCount() {
  // Whole rows only: a client height of 100 with rows of 15 gives 99 / 15 = 6. The minimum of 1
  // keeps Page Up and Page Down moving in a very low memo.
  return std::max(1, (ClientHeight() - kMemoMarginY) / std::max(1, RowHeight()));
}

TCustomMemo::TRow TCustomMemo::RowAt(Integer ARow) {
  EnsureLayout();
  // Clamping lets callers pass a row above the first or below the last, as the arrow keys and
  // mouse drags do.
  ARow = std::clamp(ARow, 0, RowCount() - 1);
  if (!FWordWrap) return {ARow, 0, static_cast<Integer>(FLines[static_cast<size_t>(ARow)].size())};
  const auto it = std::upper_bound(FRowStart.begin(), FRowStart.end(), ARow);
  const auto line = static_cast<Integer>(it - FRowStart.begin()) - 1;
  const auto& breaks = FWraps[static_cast<size_t>(line)];
  const auto j = static_cast<size_t>(ARow - FRowStart[static_cast<size_t>(line)]);
  const Integer start = j == 0 ? 0 : breaks[j - 1];
  const Integer end = j < breaks.size() ? breaks[j] : static_cast<Integer>(FLines[static_cast<size_t>(line)].size());
  return {line, start, end};
}

Integer TCustomMemo::RowOfPos(TMemoPos APos) {
  EnsureLayout();
  APos = Clamp(APos);
  if (!FWordWrap) return APos.Line;
  const auto& breaks = FWraps[static_cast<size_t>(APos.Line)];
  // A column equal to a break belongs to the row that starts there: with breaks 6 and 10, column 6
  // is in the second row. RowEndCol relies on this rule.
  const auto j = std::upper_bound(breaks.begin(), breaks.end(), APos.Col) - breaks.begin();
  return FRowStart[static_cast<size_t>(APos.Line)] + static_cast<Integer>(j);
}

Integer TCustomMemo::XInRow(const TRow& ARow, Integer ACol) {
  const String& s = FLines[static_cast<size_t>(ARow.Line)];
  // The result is a client x with the sideways scroll already taken off, so it can be negative. It
  // is measured with the canvas font, which callers set first.
  const Integer n = std::clamp(ACol, ARow.Start, ARow.End) - ARow.Start;
  return kMemoMarginX - FLeftOffset +
         Canvas()->TextWidth(StringView(s).substr(static_cast<size_t>(ARow.Start), static_cast<size_t>(n)));
}

Integer TCustomMemo::ColAtX(const TRow& ARow, Integer AX) {
  // The last column whose x is at or left of AX, or the next one when that is nearer.
  Integer lo = ARow.Start, hi = ARow.End;
  while (lo < hi) {
    // Rounded up for the same reason as in LayoutLine: lo = mid must make progress.
    const Integer mid = (lo + hi + 1) / 2;
    if (XInRow(ARow, mid) <= AX) lo = mid;
    else hi = mid - 1;
  }
  // With columns at x 2, 10 and 18, an AX of 15 first finds the one at 10; 15 - 10 is more than 18
  // - 15, so the one at 18 is taken.
  if (lo < ARow.End && AX - XInRow(ARow, lo) > XInRow(ARow, lo + 1) - AX) ++lo;
  return std::min(lo, RowEndCol(ARow));
}

Integer TCustomMemo::RowEndCol(const TRow& ARow) const {
  // The end column of a row that wraps is also the start of the next row, where RowOfPos would
  // place the caret. The column before it keeps End and clicks behind the text on the row they
  // were meant for.
  const bool wraps = ARow.End < static_cast<Integer>(FLines[static_cast<size_t>(ARow.Line)].size());
  return wraps && ARow.End > ARow.Start ? ARow.End - 1 : ARow.End;
}

TMemoPos TCustomMemo::PosFromPoint(TPoint APoint) {
  Canvas()->Font()->Assign(*Font());
  // Integer division rounds towards 0, so a point just above the text would give the top row; the
  // extra -1 makes it the row above. A drag over the upper edge thus scrolls, because SetSelection
  // brings the caret into view.
  const Integer row = FTopRow + (APoint.Y - kMemoMarginY) / std::max(1, RowHeight()) - (APoint.Y < kMemoMarginY ? 1 : 0);
  const TRow r = RowAt(row);
  return {r.Line, ColAtX(r, APoint.X)};
}

TPoint TCustomMemo::PointFromPos(TMemoPos APos) {
  Canvas()->Font()->Assign(*Font());
  APos = Clamp(APos);
  // The row may be scrolled out of view, and the point then lies outside the client area.
  const Integer row = RowOfPos(APos);
  return {XInRow(RowAt(row), APos.Col), kMemoMarginY + (row - FTopRow) * RowHeight()};
}

// ---- scrolling

void TCustomMemo::UpdateScrollBars() {
  // During an update the bars wait for SetUpdateState, and before the window exists they wait for
  // CreateWnd.
  if (!HandleAllocated() || FUpdating > 0) return;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) {
    TScrollInfo si;
    // SIF_DISABLENOSCROLL greys a bar that is not needed instead of hiding it, so the client
    // width, and with it the wrapping, does not change as the text grows.
    si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    // The system lets the thumb go to nMax - nPage + 1. For 20 rows with 6 visible that is 19 - 6
    // + 1 = 14, the same limit SetTopRow uses.
    si.nMax = std::max(0, RowCount() - 1);
    si.nPage = static_cast<Cardinal>(VisibleRowCount());
    si.nPos = FTopRow;
    SetScrollInfo(Handle(), SB_VERT, si, true);
  }
  if (!FWordWrap && (FScrollBars == ssHorizontal || FScrollBars == ssBoth)) {
    EnsureLayout();
    TScrollInfo si;
    si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMax = FMaxLineWidth + 2 * kMemoMarginX;
    si.nPage = static_cast<Cardinal>(std::max(1, ClientWidth()));
    si.nPos = FLeftOffset;
    SetScrollInfo(Handle(), SB_HORZ, si, true);
  }
}

void TCustomMemo::SetTopRow(Integer AValue) {
  // The last page is the limit, and a text shorter than the view stays at row 0.
  AValue = std::clamp(AValue, 0, std::max(0, RowCount() - VisibleRowCount()));
  if (AValue == FTopRow) return;
  FTopRow = AValue;
  UpdateScrollBars();
  PlaceCaret();
  Invalidate();
}

void TCustomMemo::SetLeftOffset(Integer AValue) {
  // Wrapped text is held at 0, whatever the caller asks for.
  AValue = FWordWrap ? 0 : std::max(0, AValue);
  if (AValue == FLeftOffset) return;
  FLeftOffset = AValue;
  UpdateScrollBars();
  PlaceCaret();
  Invalidate();
}

void TCustomMemo::ScrollCaretIntoView() {
  if (!HandleAllocated()) return;
  const Integer row = RowOfPos(FCaret);
  const Integer visible = VisibleRowCount();
  // A caret above the view becomes the top row, one below it the last whole row: row 9 with 6
  // visible gives top row 9 - 6 + 1 = 4.
  if (row < FTopRow) SetTopRow(row);
  else if (row >= FTopRow + visible) SetTopRow(row - visible + 1);
  if (!FWordWrap) {
    Canvas()->Font()->Assign(*Font());
    const Integer x = XInRow(RowAt(row), FCaret.Col) + FLeftOffset;  // without the scroll
    const Integer w = ClientWidth() - 2 * kMemoMarginX;
    // Past the right edge the view goes a third of its width further than needed, so that typing
    // does not scroll at every character. With w = 180 and the caret 300 into the line the offset
    // becomes 180, which leaves 60 free on its right.
    if (x - kMemoMarginX < FLeftOffset) SetLeftOffset(x - kMemoMarginX);
    else if (x - kMemoMarginX > FLeftOffset + w) SetLeftOffset(x - kMemoMarginX - w + w / 3);
  }
  // Needed even when nothing scrolled, since the caret itself may have moved within the view.
  PlaceCaret();
}

void TCustomMemo::PlaceCaret() {
  // The system caret is shared between windows, so it is moved only while this one has the focus.
  if (!HandleAllocated() || GetFocus() != Handle()) return;
  const TPoint p = PointFromPos(FCaret);
  // Qualified because the member SetCaretPos, which sets the text position, hides the system's
  // function of that name.
  vcl::SetCaretPos(p.X, p.Y);
}

void TCustomMemo::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  // A higher window shows more rows and a wider one wraps into fewer, so the old top row can lie
  // past the last page.
  FTopRow = std::clamp(FTopRow, 0, std::max(0, RowCount() - VisibleRowCount()));
  UpdateScrollBars();
  PlaceCaret();
  Invalidate();
}

namespace {
// Returns the position a scroll request asks for, without limits; SetTopRow and SetLeftOffset do
// the clamping.
Integer MemoScrollTarget(Word ACode, Integer APos, Integer ALine, Integer APage, Integer AThumb, Integer AMax) {
  switch (ACode) {
    case SB_LINEUP: return APos - ALine;
    case SB_LINEDOWN: return APos + ALine;
    case SB_PAGEUP: return APos - APage;
    case SB_PAGEDOWN: return APos + APage;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: return AThumb;
    case SB_TOP: return 0;
    case SB_BOTTOM: return AMax;
    default: return APos;
  }
}
}  // namespace

void TCustomMemo::WMVScroll(TMessage& M) {
  SetTopRow(MemoScrollTarget(LoWord(M.WParam), FTopRow, 1, VisibleRowCount(), SignedHi(M.WParam), RowCount()));
}

void TCustomMemo::WMHScroll(TMessage& M) {
  SetLeftOffset(MemoScrollTarget(LoWord(M.WParam), FLeftOffset, 8, std::max(8, ClientWidth() - 16),
                                 SignedHi(M.WParam), FMaxLineWidth));
}

void TCustomMemo::CMFontChanged(TMessage& M) {
  // Must come before UpdateScrollBars, which would otherwise count rows with the old font's
  // measures.
  InvalidateLayout();
  UpdateScrollBars();
  Inherited<TCustomControl>(M);
}

bool TCustomMemo::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  if (TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // A positive delta moves towards the start of the text: with 3 lines per notch, a delta of 120
  // goes up 3 rows and -240 goes down 6.
  SetTopRow(FTopRow - WheelDelta / WHEEL_DELTA * Mouse()->WheelScrollLines());
  return true;
}

// ---- painting

void TCustomMemo::Paint() {
  TCanvas& c = *Canvas();
  EnsureLayout();
  c.Font()->Assign(*Font());
  TColor back = clWindow, ink = clWindowText;
  GetPaintColors(back, ink);
  c.Brush()->SetColor(back);
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(ClientRect());
  const Integer rh = FRowHeight;
  const Integer rows = RowCount();
  // One row more than fits whole, so that a cut row at the bottom is drawn too.
  const Integer last = std::min(rows, FTopRow + (ClientHeight() - kMemoMarginY) / rh + 1);
  const TMemoPos from = SelFrom(), to = SelTo();
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  const bool showSel = !(from == to) && (focused || !FHideSelection);
  for (Integer r = FTopRow; r < last; ++r) {
    const TRow row = RowAt(r);
    const StringView line(FLines[static_cast<size_t>(row.Line)]);
    const Integer y = kMemoMarginY + (r - FTopRow) * rh;
    // The selected part of the row, as columns a .. b (a == b: none).
    Integer a = row.End, b = row.End;
    // The row must not end before the selection and must start before its end, so a selection that
    // stops at column 0 does not mark that row.
    const bool inSel = showSel && !(TMemoPos{row.Line, row.End} < from) && TMemoPos{row.Line, row.Start} < to;
    if (inSel) {
      a = from.Line == row.Line ? std::max(from.Col, row.Start) : row.Start;
      b = to.Line == row.Line ? std::min(to.Col, row.End) : row.End;
    }
    const auto part = [&](Integer AS, Integer AE) { return line.substr(static_cast<size_t>(AS), static_cast<size_t>(AE - AS)); };
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(ink);
    c.TextOut(kMemoMarginX - FLeftOffset, y, part(row.Start, a));
    // A selected line break shows as a little room after the line's text.
    const bool breakSelected = inSel && to.Line > row.Line && b == static_cast<Integer>(line.size());
    // An empty line inside the selection has a == b and is marked only through breakSelected, by a
    // bar one blank wide.
    if (a < b || breakSelected) {
      const Integer xa = XInRow(row, a), xb = XInRow(row, b);
      const Integer extra = breakSelected ? c.TextWidth(u" ") : 0;
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(focused ? clHighlight : clBtnFace);
      c.FillRect(Rect(xa, y, xb + extra, y + rh));
      c.Brush()->SetStyle(bsClear);
      c.Font()->SetColor(focused ? clHighlightText : ink);
      c.TextOut(xa, y, part(a, b));
      c.Font()->SetColor(ink);
      c.TextOut(xb, y, part(b, row.End));
    }
  }
  c.Brush()->SetStyle(bsSolid);
}

// ---- changing the text

TMemoPos TCustomMemo::Splice(TMemoPos AFrom, TMemoPos ATo, StringView AText) {
  AFrom = Clamp(AFrom);
  ATo = Clamp(ATo);
  if (ATo < AFrom) std::swap(AFrom, ATo);
  std::vector<String> parts = MemoSplitLines(AText);
  const String& first = FLines[static_cast<size_t>(AFrom.Line)];
  const String& lastLine = FLines[static_cast<size_t>(ATo.Line)];
  // Copied before FLines is changed, because lastLine refers into it.
  const String tail = lastLine.substr(static_cast<size_t>(ATo.Col));
  parts.front().insert(0, first, 0, static_cast<size_t>(AFrom.Col));
  // Taken before the tail is added, so it points just behind the inserted text. Replacing {0, 2}
  // to {1, 3} in "hello", "world" by "X" CR LF "Y" gives "heX", "Yld" and the end {1, 1}.
  const TMemoPos end{AFrom.Line + static_cast<Integer>(parts.size()) - 1, static_cast<Integer>(parts.back().size())};
  parts.back() += tail;
  const auto at = static_cast<size_t>(AFrom.Line);
  const size_t removed = static_cast<size_t>(ATo.Line - AFrom.Line) + 1;
  const size_t common = std::min(removed, parts.size());
  // Lines present before and after are overwritten in place; only the difference is inserted or
  // erased below, in FLines and FWraps alike so that their indexes keep matching.
  for (size_t i = 0; i < common; ++i) FLines[at + i] = std::move(parts[i]);
  if (parts.size() > removed) {
    FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(at + common),
                  std::make_move_iterator(parts.begin() + static_cast<std::ptrdiff_t>(common)),
                  std::make_move_iterator(parts.end()));
    FWraps.insert(FWraps.begin() + static_cast<std::ptrdiff_t>(at + common), parts.size() - removed, {});
  } else if (removed > parts.size()) {
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(at + common),
                 FLines.begin() + static_cast<std::ptrdiff_t>(at + removed));
    FWraps.erase(FWraps.begin() + static_cast<std::ptrdiff_t>(at + common),
                 FWraps.begin() + static_cast<std::ptrdiff_t>(at + removed));
  }
  FLineIndexValid = false;
  // Only the changed lines are measured again.
  if (FLayoutValid) {
    TCanvas& c = *Canvas();
    c.Font()->Assign(*Font());
    // The strings in parts have been moved away, but its size still tells how many lines are new.
    for (size_t i = 0; i < parts.size(); ++i) LayoutLine(static_cast<Integer>(at + i), FLayoutWidth);
    RebuildRowStarts(at);
  }
  return end;
}

bool TCustomMemo::ReplaceRange(TMemoPos AFrom, TMemoPos ATo, StringView AText, bool AByUser) {
  AFrom = Clamp(AFrom);
  ATo = Clamp(ATo);
  if (ATo < AFrom) std::swap(AFrom, ATo);
  // Read before Splice, since undo needs the text that is about to go.
  String removed = TextBetween(AFrom, ATo);
  String text(AText);
  if (AByUser && FMaxLength > 0) {
    // The replaced text makes room for the new: with a limit of 10, a length of 9 and 2 characters
    // removed, 3 may come in. FMaxLength 0 means no limit, and changes by the program are not cut.
    const Integer room = FMaxLength - (TextLength() - static_cast<Integer>(removed.size()));
    if (room < static_cast<Integer>(text.size())) {
      size_t keep = static_cast<size_t>(std::max(0, room));
      // Cutting between the two halves of a surrogate pair would leave half a character, so the
      // whole pair is dropped.
      if (InsideSurrogatePair(text, keep)) --keep;
      text.resize(keep);
    }
  }
  // Nothing to do: the undo step stays and OnChange is not fired.
  if (removed.empty() && text.empty()) return false;
  const TMemoPos end = Splice(AFrom, ATo, text);
  // There is a single undo step, and each change replaces it.
  FUndo = {true, AFrom, std::move(removed), std::move(text)};
  if (AByUser) FModified = true;
  // The caret must stand in the new text before ScrollCaretIntoView looks up its row.
  FAnchor = FCaret = end;
  FCaretX = -1;
  if (FUpdating == 0) {
    UpdateScrollBars();
    ScrollCaretIntoView();
    Invalidate();
  }
  // Comes last because OnChange may close the form with the memo; after it no member is touched
  // here.
  Change();
  return true;
}

void TCustomMemo::Change() {
  if (OnChange) OnChange(this);
}

void TCustomMemo::SetSelection(TMemoPos AAnchor, TMemoPos ACaret) {
  AAnchor = Clamp(AAnchor);
  ACaret = Clamp(ACaret);
  // A new selection forgets the x kept for moving up and down; the vertical moves in HandleKey put
  // it back afterwards.
  FCaretX = -1;
  if (AAnchor == FAnchor && ACaret == FCaret) {
    // The caret may have been scrolled away, so even an unchanged selection brings it back into
    // view, but without a repaint.
    ScrollCaretIntoView();
    return;
  }
  FAnchor = AAnchor;
  FCaret = ACaret;
  ScrollCaretIntoView();
  Invalidate();
}

void TCustomMemo::MoveCaret(TMemoPos APos, bool AExtend) { SetSelection(AExtend ? FAnchor : APos, APos); }

void TCustomMemo::TypeText(StringView AText) {
  if (!EditCanModify()) {
    MessageBeep(0);
    return;
  }
  ReplaceRange(SelFrom(), SelTo(), AText, true);
}

// ---- keys, mouse and messages

void TCustomMemo::HandleKey(TMessage& M) {
  const auto key = static_cast<Word>(M.WParam);
  const TShiftState shift = KeyboardShiftState();
  const bool ext = (shift & ssShift) != 0, ctrl = (shift & ssCtrl) != 0;
  const auto lineLen = [&](Integer AL) { return static_cast<Integer>(FLines[static_cast<size_t>(AL)].size()); };
  const auto vertical = [&](Integer ARows) {
    Canvas()->Font()->Assign(*Font());
    const Integer row = RowOfPos(FCaret);
    if (FCaretX < 0) FCaretX = XInRow(RowAt(row), FCaret.Col);
    // Copied because MoveCaret resets FCaretX through SetSelection. Putting it back lets the caret
    // pass through a short line and return to its old x on a longer one.
    const Integer x = FCaretX;
    const TRow target = RowAt(row + ARows);
    MoveCaret({target.Line, ColAtX(target, x)}, ext);
    FCaretX = x;
  };
  switch (key) {
    case VK_LEFT:
      // Without Shift the arrow only drops the selection: Left goes to its start, Right to its
      // end.
      if (!ext && !(FAnchor == FCaret)) MoveCaret(SelFrom(), false);
      else if (FCaret.Col > 0)
        MoveCaret({FCaret.Line, PrevCharCol(FLines[static_cast<size_t>(FCaret.Line)], FCaret.Col)}, ext);
      else if (FCaret.Line > 0) MoveCaret({FCaret.Line - 1, lineLen(FCaret.Line - 1)}, ext);
      return;
    case VK_RIGHT:
      if (!ext && !(FAnchor == FCaret)) MoveCaret(SelTo(), false);
      else if (FCaret.Col < lineLen(FCaret.Line))
        MoveCaret({FCaret.Line, NextCharCol(FLines[static_cast<size_t>(FCaret.Line)], FCaret.Col)}, ext);
      else if (FCaret.Line + 1 < static_cast<Integer>(FLines.size())) MoveCaret({FCaret.Line + 1, 0}, ext);
      return;
    case VK_UP: vertical(-1); return;
    case VK_DOWN: vertical(1); return;
    case VK_PRIOR: vertical(-VisibleRowCount()); return;
    case VK_NEXT: vertical(VisibleRowCount()); return;
    case VK_HOME:
      if (ctrl) MoveCaret({0, 0}, ext);
      else MoveCaret({FCaret.Line, RowAt(RowOfPos(FCaret)).Start}, ext);
      return;
    case VK_END:
      if (ctrl) MoveCaret({static_cast<Integer>(FLines.size()) - 1, lineLen(static_cast<Integer>(FLines.size()) - 1)}, ext);
      else MoveCaret({FCaret.Line, RowEndCol(RowAt(RowOfPos(FCaret)))}, ext);
      return;
    case VK_DELETE:
      if (ext) {
        CutToClipboard();
      } else if (!EditCanModify()) {
        MessageBeep(0);
      } else if (FAnchor == FCaret) {
        TMemoPos next =
            FCaret.Col < lineLen(FCaret.Line)
                ? TMemoPos{FCaret.Line, NextCharCol(FLines[static_cast<size_t>(FCaret.Line)], FCaret.Col)}
                : TMemoPos{FCaret.Line + 1, 0};
        ReplaceRange(FCaret, next, u"", true);
      } else {
        ReplaceRange(SelFrom(), SelTo(), u"", true);
      }
      return;
    case VK_INSERT:
      if (ext) PasteFromClipboard();
      else if (ctrl) CopyToClipboard();
      return;
    default: return;
  }
}

void TCustomMemo::HandleChar(TMessage& M) {
  const Char ch = static_cast<Char>(M.WParam);
  switch (ch) {
    // With Ctrl held, a letter arrives as its place in the alphabet: C is 3, V 22, X 24 and Z 26.
    case 3: CopyToClipboard(); return;
    case 22: PasteFromClipboard(); return;
    case 24: CutToClipboard(); return;
    case 26: Undo(); return;
    case VK_BACK:
      if (!EditCanModify()) return;
      // Without a selection the anchor is moved over the character or line break before the caret,
      // and the common call below removes it. At the start of the text the range stays empty and
      // ReplaceRange does nothing.
      if (FAnchor == FCaret) {
        if (FCaret.Col > 0)
          FAnchor = {FCaret.Line, PrevCharCol(FLines[static_cast<size_t>(FCaret.Line)], FCaret.Col)};
        else if (FCaret.Line > 0)
          FAnchor = {FCaret.Line - 1, static_cast<Integer>(FLines[static_cast<size_t>(FCaret.Line - 1)].size())};
      }
      ReplaceRange(SelFrom(), SelTo(), u"", true);
      return;
    case u'\r':
      if (FWantReturns) TypeText(u"\r\n");
      return;
    case u'\t':
      if (FWantTabs) TypeText(u"\t");
      return;
    default: break;
  }
  // Other control characters are not text and are ignored.
  if (ch < 32) return;
  // A character of two units goes in whole, or not at all: never a half of it.
  const String text = JoinTypedUnit(FFirstHalf, ch);
  if (!text.empty()) TypeText(text);
}

void TCustomMemo::DefaultHandler(TMessage& M) {
  const auto pointOf = [&] {
    return TPoint{SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))};
  };
  switch (M.Msg) {
    case WM_KEYDOWN: {
      const TComponentWatch<TCustomMemo> self(this);  // a change by the key may close the form
      HandleKey(M);
      if (self) TCustomControl::DefaultHandler(M);  // Shift+F10 still asks for the context menu
      return;
    }
    case WM_CHAR: HandleChar(M); return;
    case WM_GETDLGCODE:
      // DLGC_WANTALLKEYS keeps Enter in the memo instead of letting the dialog press its default
      // button; Tab is asked for only with FWantTabs.
      M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL | (FWantTabs ? DLGC_WANTTAB : 0) |
                 (FWantReturns ? DLGC_WANTALLKEYS : 0);
      return;
    case WM_SETFOCUS:
      // The caret is made on gaining the focus and destroyed on losing it, because the system has
      // one for all windows. It takes the row height valid at that moment.
      CreateCaret(Handle(), 1, RowHeight());
      PlaceCaret();
      ShowCaret(Handle());
      Invalidate();
      return;
    case WM_KILLFOCUS:
      DestroyCaret();
      Invalidate();
      return;
    case WM_LBUTTONDOWN: {
      if (!TakeFocus()) return;
      const TMemoPos p = PosFromPoint(pointOf());
      // With Shift the old anchor stays and the selection stretches to the click.
      SetSelection((M.WParam & MK_SHIFT) ? FAnchor : p, p);
      FSelectingByMouse = true;
      return;
    }
    case WM_MOUSEMOVE:
      // The flag is set by a press inside the memo, so a button already held down when the mouse
      // enters selects nothing.
      if (FSelectingByMouse && (M.WParam & MK_LBUTTON)) SetSelection(FAnchor, PosFromPoint(pointOf()));
      return;
    case WM_LBUTTONUP: FSelectingByMouse = false; return;
    case WM_LBUTTONDBLCLK: {
      const TMemoPos p = PosFromPoint(pointOf());
      const String& s = FLines[static_cast<size_t>(p.Line)];
      // Grows to the blanks on both sides: in "foo bar" a double click at column 5 selects columns
      // 4 to 7.
      Integer a = p.Col, b = p.Col;
      while (a > 0 && !MemoBlank(s[static_cast<size_t>(a - 1)])) --a;
      while (b < static_cast<Integer>(s.size()) && !MemoBlank(s[static_cast<size_t>(b)])) ++b;
      SetSelection({p.Line, a}, {p.Line, b});
      return;
    }
    case WM_GETTEXTLENGTH: M.Result = TextLength(); return;
    case WM_GETTEXT: {
      auto* buffer = reinterpret_cast<Char*>(M.LParam);
      if (!buffer || M.WParam == 0) return;
      const String t = Text();
      // WParam is the size of the buffer with the terminating zero: a size of 5 takes at most 4
      // characters.
      const size_t n = std::min<size_t>(t.size(), M.WParam - 1);
      std::copy_n(t.data(), n, buffer);
      buffer[n] = 0;
      M.Result = static_cast<LRESULT>(n);
      return;
    }
    case WM_SETTEXT:
      if (const auto* text = reinterpret_cast<const Char*>(M.LParam)) {
        SetText(text);
        M.Result = 1;
      }
      return;
    case WM_COPY:
      if (!(FAnchor == FCaret)) Clipboard()->SetAsText(SelText());
      return;
    case WM_CUT:
      if (FAnchor == FCaret) return;
      Clipboard()->SetAsText(SelText());
      // A read-only memo still copies, but keeps its text.
      if (EditCanModify()) ReplaceRange(SelFrom(), SelTo(), u"", true);
      return;
    case WM_PASTE:
      if (EditCanModify()) ReplaceRange(SelFrom(), SelTo(), Clipboard()->AsText(), true);
      return;
    case WM_CLEAR:
      if (EditCanModify()) ReplaceRange(SelFrom(), SelTo(), u"", true);
      return;
    case WM_UNDO:
    case EM_UNDO: {
      if (!FUndo.Valid || !EditCanModify()) return;
      // A copy, because ReplaceRange overwrites FUndo while the step is still in use.
      const TUndoStep step = FUndo;
      const std::vector<String> parts = MemoSplitLines(step.Inserted);
      // Finds where the inserted text ends now. From {0, 2}, "ab" ends at {0, 4}; "X" CR LF "Y"
      // ends at {1, 1}, since its last part starts at column 0.
      const TMemoPos insertedEnd{step.From.Line + static_cast<Integer>(parts.size()) - 1,
                                 (parts.size() == 1 ? step.From.Col : 0) + static_cast<Integer>(parts.back().size())};
      ReplaceRange(step.From, insertedEnd, step.Removed, true);
      // Removed and inserted text change places, so a second undo brings the change back.
      FUndo = {true, step.From, step.Inserted, step.Removed};
      M.Result = 1;
      return;
    }
    case EM_CANUNDO: M.Result = FUndo.Valid ? 1 : 0; return;
    case EM_GETMODIFY: M.Result = FModified ? 1 : 0; return;
    case EM_SETMODIFY: FModified = M.WParam != 0; return;
    case EM_SETREADONLY: SetReadOnly(M.WParam != 0); M.Result = 1; return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<Integer>(M.WParam)); return;
    case EM_GETSEL: {
      const Integer s = SelStart(), e = s + SelLength();
      if (M.WParam) *reinterpret_cast<Integer*>(M.WParam) = s;
      if (M.LParam) *reinterpret_cast<Integer*>(M.LParam) = e;
      // The result has 16 bits for each end, so larger values are capped at 65535; the pointers
      // above receive the full numbers.
      M.Result = MakeLParam(static_cast<Word>(std::min(s, 0xFFFF)), static_cast<Word>(std::min(e, 0xFFFF)));
      return;
    }
    case EM_SETSEL: {
      const auto s = static_cast<Integer>(M.WParam), e = static_cast<Integer>(M.LParam);
      // A start of -1 drops the selection at the caret. A negative end means the end of the text,
      // so 0 and -1 select everything.
      if (s == -1) SetSelection(FCaret, FCaret);
      else SetSelection(PosOf(s), PosOf(e < 0 ? TextLength() : e));
      return;
    }
    case EM_REPLACESEL:
      if (const auto* text = reinterpret_cast<const Char*>(M.LParam)) ReplaceRange(SelFrom(), SelTo(), text, false);
      return;
    // Counts an empty last line too, unlike TMemoStrings: "a" CR LF gives 2 here and 1 there.
    case EM_GETLINECOUNT: M.Result = static_cast<LRESULT>(FLines.size()); return;
    case EM_LINEINDEX: {
      const auto line = static_cast<Integer>(M.WParam) == -1 ? FCaret.Line : static_cast<Integer>(M.WParam);
      M.Result = line < 0 || line >= static_cast<Integer>(FLines.size()) ? -1 : IndexOf({line, 0});
      return;
    }
    // WParam is a character index, not a line number; the length is that of the line holding it.
    case EM_LINELENGTH: M.Result = static_cast<LRESULT>(FLines[static_cast<size_t>(PosOf(static_cast<Integer>(M.WParam)).Line)].size()); return;
    case EM_LINEFROMCHAR:
      M.Result = static_cast<Integer>(M.WParam) == -1 ? FCaret.Line : PosOf(static_cast<Integer>(M.WParam)).Line;
      return;
    // FTopRow counts wrapped rows, so it is turned into the line of the text that the row belongs
    // to.
    case EM_GETFIRSTVISIBLELINE: M.Result = RowAt(FTopRow).Line; return;
    case EM_LINESCROLL: SetTopRow(FTopRow + static_cast<Integer>(M.LParam)); M.Result = 1; return;
    case EM_SCROLLCARET: ScrollCaretIntoView(); return;
    default: TCustomControl::DefaultHandler(M); return;
  }
}

}  // namespace vcl
