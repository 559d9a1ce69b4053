// The multi-line edit of the visual layer (TCustomMemo, TMemo): lines of text with a caret and a
// selection, typing, the clipboard, one step of undo, word wrap and scroll bars. The memo keeps its
// lines itself (Lines is a view on them) and paints only the rows it shows, so a memo of a hundred
// thousand lines paints a screen as fast as one of a hundred: the rows of every line are measured
// once when the text, the width or the font change, and only the changed lines while typing.
//
//   auto* memo = new vcl::TMemo(form);
//   memo->SetParent(form);
//   memo->SetScrollBars(vcl::ssVertical);
//   memo->Lines()->Add(u"První řádek");
//   memo->SetSelStart(3);
//
// Positions (SelStart, the EM_ messages) are 0-based character indices into Text, where lines are
// joined by CR LF (two characters), as the system's multi-line edit counts them. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "ui/Controls.h"
#include "ui/StdCtrls.h"

namespace vcl {

// Messages of the multi-line edit.
constexpr Cardinal EM_LINESCROLL = 0x00B6, EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB,
                   EM_LINELENGTH = 0x00C1, EM_LINEFROMCHAR = 0x00C9,
                   EM_GETFIRSTVISIBLELINE = 0x00CE;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TCustomMemo;

/// A place in the memo's text: a line (0-based) and a character in it (0 .. its length).
struct TMemoPos {
  Integer Line = 0;
  Integer Col = 0;
  bool operator==(const TMemoPos&) const = default;
  bool operator<(const TMemoPos& O) const noexcept { return Line < O.Line || (Line == O.Line && Col < O.Col); }
};

class TCustomMemo : public TCustomControl {
  VCL_CLASS(TCustomMemo, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomMemo, TCustomControl, {WM_SIZE, &TCustomMemo::WMSize},
                       {WM_VSCROLL, &TCustomMemo::WMVScroll}, {WM_HSCROLL, &TCustomMemo::WMHScroll},
                       {CM_FONTCHANGED, &TCustomMemo::CMFontChanged})
 public:
  /// 185 x 89 pixels, a single border, the window colour, a tab stop, no scroll bars, word wrap on,
  /// WantReturns on, WantTabs off, one empty line.
  explicit TCustomMemo(TComponent* AOwner = nullptr);
  ~TCustomMemo() override;

  /// The lines: reading and changing them reads and changes the memo's text (no copy is kept).
  TStrings* Lines() const noexcept { return FLinesView.get(); }
  /// Copies AValue's lines.
  void SetLines(TStrings* AValue);
  /// The lines joined by CR LF (no line break after the last one).
  String Text() override;
  /// Splits AValue at CR LF, LF or CR into lines; the caret goes to the start, undo is cleared,
  /// Modified is cleared; OnChange fires.
  void SetText(StringView AValue) override;

  /// The text's length as Text counts it.
  Integer TextLength() const noexcept;
  Integer SelStart() const noexcept;
  /// The caret to AValue (cut to the text), nothing selected.
  void SetSelStart(Integer AValue);
  Integer SelLength() const noexcept;
  /// Selects AValue characters from SelStart (cut to the text).
  void SetSelLength(Integer AValue);
  String SelText() const;
  /// Replaces the selection with AValue as one change (undoable); ReadOnly does not refuse it.
  void SetSelText(StringView AValue);
  void SelectAll();
  /// Deletes the selection unless ReadOnly.
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  /// Undoes the last change; a second Undo redoes it (the system edit's one step).
  void Undo();
  bool CanUndo() const noexcept { return FUndo.Valid; }
  void ClearUndo() noexcept { FUndo.Valid = false; }

  /// The caret as column (X) and line (Y).
  TPoint CaretPos() const noexcept { return {FCaret.Col, FCaret.Line}; }
  void SetCaretPos(TPoint AValue);

  /// Published (run time) as "ReadOnly"; the setter is virtual, so a data-aware memo combines the
  /// request with its field's state whichever way it is switched.
  bool ReadOnly() const noexcept { return FReadOnly; }
  virtual void SetReadOnly(bool AValue);
  /// Longest text the user can type or paste; 0: unlimited.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer AValue) noexcept { FMaxLength = AValue < 0 ? 0 : AValue; }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool AValue) noexcept { FModified = AValue; }
  bool WordWrap() const noexcept { return FWordWrap; }
  /// Lines longer than the client width break at blanks (or inside a word longer than the width);
  /// the blanks a row breaks at stay at its end, so a wrapped row starts with a word.
  void SetWordWrap(bool AValue);
  TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(TScrollStyle AValue);
  /// Enter makes a new line (else it goes to the form as a dialog key).
  bool WantReturns() const noexcept { return FWantReturns; }
  void SetWantReturns(bool AValue) noexcept { FWantReturns = AValue; }
  /// Tab types a tab (else it moves the focus).
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool AValue) noexcept { FWantTabs = AValue; }
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool AValue);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle AValue);

  /// Display rows of the whole text (more than lines when word wrap breaks lines).
  Integer RowCount();
  /// The first row shown.
  Integer TopRow() const noexcept { return FTopRow; }
  void SetTopRow(Integer AValue);
  /// Rows the client area shows whole (at least 1).
  Integer VisibleRowCount();
  /// Height of one row in pixels.
  Integer RowHeight();
  /// The place nearest to the client point.
  TMemoPos PosFromPoint(TPoint APoint);
  /// The client point where the place is drawn (its row's top).
  TPoint PointFromPos(TMemoPos APos);
  /// Scrolls so that the caret is shown.
  void ScrollCaretIntoView();

  /// Absolute index of a place and back (lines joined by CR LF).
  Integer IndexOf(TMemoPos APos) const;
  TMemoPos PosOf(Integer AIndex) const;

  /// Fired after every change of the text.
  TNotifyEvent OnChange;

  void DefaultHandler(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  /// The colours the text area is painted in: the background and the text (not the selection's).
  /// Here Color and the font's colour, greyed while disabled as an edit's; a styled memo answers
  /// its style's.
  virtual void GetPaintColors(TColor& ABack, TColor& AText) {
    ABack = Color();
    AText = Enabled() ? Font()->Color() : clGrayText;
  }
  /// Fires OnChange.
  virtual void Change();
  /// Whether a change by the user may go ahead; here: not ReadOnly.
  virtual bool EditCanModify() { return !FReadOnly; }

  void WMSize(TMessage& M);
  void WMVScroll(TMessage& M);
  void WMHScroll(TMessage& M);
  void CMFontChanged(TMessage& M);
  bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) override;

  /// Replaces the text between AFrom and ATo with AText as the user does (MaxLength, undo,
  /// Modified, OnChange); the caret goes after the inserted text. False when nothing changed.
  bool ReplaceRange(TMemoPos AFrom, TMemoPos ATo, StringView AText, bool AByUser);
  /// Sets the selection (AAnchor stays, the caret moves), scrolls the caret into view, repaints.
  void SetSelection(TMemoPos AAnchor, TMemoPos ACaret);

 private:
  friend class TMemoStrings;
  struct TUndoStep {
    bool Valid = false;
    TMemoPos From;        // where the change started
    String Removed;       // the text it removed
    String Inserted;      // the text it put there
  };
  struct TRow {
    Integer Line;
    Integer Start;   // first character of the row in its line
    Integer End;     // one past its last character
  };

  TMemoPos Clamp(TMemoPos APos) const noexcept;
  String TextBetween(TMemoPos AFrom, TMemoPos ATo) const;
  TMemoPos SelFrom() const noexcept { return FAnchor < FCaret ? FAnchor : FCaret; }
  TMemoPos SelTo() const noexcept { return FAnchor < FCaret ? FCaret : FAnchor; }
  // Replaces the text of a range without undo or events; answers where the inserted text ends.
  TMemoPos Splice(TMemoPos AFrom, TMemoPos ATo, StringView AText);
  // The lines whose text was replaced wholesale (Lines, SetText): everything is laid out again.
  void TextReplaced();
  void InvalidateLayout() noexcept { FLayoutValid = false; }
  void EnsureLayout();
  // Measures line AIndex into FWraps[AIndex].
  void LayoutLine(Integer AIndex, Integer AWidth);
  // The first rows of the lines from AFrom on (those before are right).
  void RebuildRowStarts(size_t AFrom);
  Integer WrapWidth();
  Integer RowOfPos(TMemoPos APos);
  TRow RowAt(Integer ARow);
  Integer XInRow(const TRow& ARow, Integer ACol);
  Integer ColAtX(const TRow& ARow, Integer AX);
  // The last column the caret takes on ARow: a wrapped row's end is the next row's start, so the
  // caret stays before it (before the blank the row breaks at); a line's last row ends after the
  // line's last character.
  Integer RowEndCol(const TRow& ARow) const;
  void UpdateScrollBars();
  void PlaceCaret();
  void SetLeftOffset(Integer AValue);
  void HandleKey(TMessage& M);
  void HandleChar(TMessage& M);
  // Moves the caret to APos, extending the selection when AExtend; Up and Down then start from
  // the caret's new x (the vertical moves keep theirs themselves).
  void MoveCaret(TMemoPos APos, bool AExtend);
  void TypeText(StringView AText);

  std::vector<String> FLines{String()};
  std::unique_ptr<TStrings> FLinesView;
  // Layout: per line the starts of its second and later rows (empty: one row), and the first row
  // of every line (one more entry: the row count).
  std::vector<std::vector<Integer>> FWraps;
  std::vector<Integer> FRowStart;
  bool FLayoutValid = false;
  Integer FLayoutWidth = -1;
  Integer FMaxLineWidth = 0;
  Integer FRowHeight = 0;
  // Absolute index of the first character of each line, rebuilt on demand.
  mutable std::vector<Integer> FLineIndex;
  mutable bool FLineIndexValid = false;

  TMemoPos FAnchor, FCaret;
  Integer FCaretX = -1;  // the x the caret keeps while moving up and down
  Integer FTopRow = 0;
  Integer FLeftOffset = 0;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FModified = false;
  bool FWordWrap = true;
  bool FWantReturns = true;
  bool FWantTabs = false;
  Char FFirstHalf = 0;  // see JoinTypedUnit
  bool FHideSelection = true;
  bool FSelectingByMouse = false;
  Integer FUpdating = 0;  // Lines between BeginUpdate and EndUpdate
  TScrollStyle FScrollBars = ssNone;
  TBorderStyle FBorderStyle = bsSingle;
  TUndoStep FUndo;
};

/// The memo as a component.
class TMemo : public TCustomMemo {
  VCL_CLASS(TMemo, TCustomMemo)
 public:
  using TCustomMemo::TCustomMemo;
};

}  // namespace vcl
