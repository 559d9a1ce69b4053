// The text editing control: a scrolling view of lines with a caret, a selection, undo and redo,
// syntax highlighting, a gutter with line numbers and search and replace. Every change of the text
// runs as an editor command (ExecuteCommand), which descendants may watch or refuse; keys are
// turned into commands (arrows, Home/End, Page Up/Down with Shift to select and Ctrl for words and
// the whole text; Backspace, Delete, Enter, Tab; Ctrl+A, C, X, V, Z and Ctrl+Shift+Z).
//
//   auto* ed = new synedit::TSynEdit(form);
//   ed->SetParent(form);
//   ed->SetHighlighter(&pascal);
//   ed->Lines().SetText(u"begin\n  x := 1;\nend.");
//   ed->SetCaretXY({3, 2});
//   ed->CommandProcessor(synedit::ecChar, u'y', nullptr);     // as if typed
//   ed->Undo();
//
// Positions are buffer coordinates (character and line from 1). The editor draws with a fixed-pitch
// font: every character takes the width of "M". Main thread only.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Events.h"
#include "texteditor/SynEditHighlighter.h"
#include "texteditor/SynEditTypes.h"
#include "ui/Controls.h"
#include "ui/Memo.h"

namespace synedit {

class TCustomSynEdit;

using TProcessCommandEvent =
    vcl::TMethod<void(vcl::TObject* Sender, TSynEditorCommand& Command, vcl::Char& AChar, void* Data)>;
using TPaintTransient = vcl::TMethod<void(vcl::TObject* Sender, vcl::TCanvas* Canvas, TTransientType TransientType)>;
using TSpecialLineColorsEvent =
    vcl::TMethod<void(vcl::TObject* Sender, Integer Line, bool& Special, vcl::TColor& FG, vcl::TColor& BG)>;

/// The gutter: the band at the left with the line numbers.
struct TSynGutter {
  bool Visible = true;
  bool ShowLineNumbers = true;
  /// The least number of digits the numbers take room for.
  Integer DigitCount = 4;
  vcl::TColor Color = vcl::clBtnFace;
};

class TCustomSynEdit : public vcl::TCustomControl {
  VCL_CLASS(TCustomSynEdit, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomSynEdit, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TCustomSynEdit::WMGetDlgCode},
                       {vcl::WM_VSCROLL, &TCustomSynEdit::WMVScroll}, {vcl::WM_HSCROLL, &TCustomSynEdit::WMHScroll},
                       {vcl::WM_SETFOCUS, &TCustomSynEdit::WMSetFocus},
                       {vcl::WM_KILLFOCUS, &TCustomSynEdit::WMKillFocus})
 public:
  explicit TCustomSynEdit(vcl::TComponent* AOwner = nullptr);
  ~TCustomSynEdit() override;

  // ---- text ----
  /// The lines; changing them directly clears the undo list.
  vcl::TStrings& Lines() noexcept { return *FLines; }
  String Text() const { return FLines->Text(); }
  void SetText(vcl::StringView AValue) override { FLines->SetText(AValue); }
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool AValue);
  void BeginUpdate();
  void EndUpdate();

  // ---- caret and selection ----
  TBufferCoord CaretXY() const noexcept { return FCaret; }
  /// Moves the caret (kept within the lines; past the end of a line only with eoScrollPastEol) and
  /// drops the selection.
  void SetCaretXY(TBufferCoord AValue);
  Integer CaretX() const noexcept { return FCaret.Char; }
  Integer CaretY() const noexcept { return FCaret.Line; }
  /// The selection's start and end, in text order.
  TBufferCoord BlockBegin() const { return FSelAnchor < FCaret ? FSelAnchor : FCaret; }
  TBufferCoord BlockEnd() const { return FSelAnchor < FCaret ? FCaret : FSelAnchor; }
  /// Selects from ABegin to AEnd; the caret goes to AEnd.
  void SetSelection(TBufferCoord ABegin, TBufferCoord AEnd);
  bool SelAvail() const { return !(FSelAnchor == FCaret); }
  String SelText() const;
  /// Replaces the selection (or inserts at the caret) as one undoable change.
  void SetSelText(vcl::StringView AValue);
  void SelectAll();
  /// Drops the text selected in Source at the client point (X, Y) as one undoable change, and
  /// selects it there. Source is an editor: another one's selection is copied, this one's is moved
  /// (nothing when the point lies on it). Nothing when this editor is read-only or Source is no
  /// editor with a selection.
  virtual void DragDrop(vcl::TObject* Source, Integer X, Integer Y);
  /// The identifier at or just before the caret; empty when there is none.
  String WordAtCursor() const { return GetWordAtRowCol(FCaret); }
  String GetWordAtRowCol(TBufferCoord APos) const;
  /// The bracket matching the one at APos (one of ( ) [ ] { } < >), counting nested pairs of the
  /// same kind across lines; {0, 0} when APos holds no bracket or its partner is missing.
  TBufferCoord GetMatchingBracket(TBufferCoord APos) const;
  /// The text between two positions (in any order).
  String TextRange(TBufferCoord AFrom, TBufferCoord ATo) const;

  // ---- commands ----
  /// OnProcessCommand (or OnProcessUserCommand for user commands) may change or cancel (ecNone) the
  /// command; then ExecuteCommand; then OnCommandProcessed. The command's own change of the text
  /// and of the status is told (OnChange, OnStatusChange) once it has run, just before
  /// OnCommandProcessed; a handler that frees the editor ends the command there.
  void CommandProcessor(TSynEditorCommand ACommand, vcl::Char AChar, void* AData);
  /// Runs one command. ecGotoXY and ecImeStr take a TBufferCoord* and a const String* as AData.
  virtual void ExecuteCommand(TSynEditorCommand ACommand, vcl::Char AChar, void* AData);
  bool CanUndo() const noexcept { return !FUndo.empty(); }
  bool CanRedo() const noexcept { return !FRedo.empty(); }
  void Undo();
  void Redo();
  void ClearUndo();
  Integer MaxUndo() const noexcept { return FMaxUndo; }
  void SetMaxUndo(Integer AValue);

  // ---- settings ----
  virtual bool GetReadOnly() const { return FReadOnly; }
  virtual void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  bool InsertMode() const noexcept { return FInsertMode; }
  void SetInsertMode(bool AValue) { FInsertMode = AValue; }
  /// The columns from one tab stop to the next (1 to 256): a tab reaches to the next tab stop.
  Integer TabWidth() const noexcept { return FTabWidth; }
  void SetTabWidth(Integer AValue);
  TSynEditorOptions Options() const noexcept { return FOptions; }
  void SetOptions(TSynEditorOptions AValue) { FOptions = AValue; }
  TSynCustomHighlighter* Highlighter() const noexcept { return FHighlighter; }
  /// The highlighter (not owned; the editor forgets it when it is freed).
  void SetHighlighter(TSynCustomHighlighter* AValue);
  TSynGutter& Gutter() noexcept { return FGutter; }
  vcl::TColor ActiveLineColor() const noexcept { return FActiveLineColor; }
  void SetActiveLineColor(vcl::TColor AValue);
  /// The column after which a thin line is drawn; 0: none.
  Integer RightEdge() const noexcept { return FRightEdge; }
  void SetRightEdge(Integer AValue) { FRightEdge = AValue; Invalidate(); }
  bool WantTabs() const noexcept { return FWantTabs; }
  void SetWantTabs(bool AValue) { FWantTabs = AValue; }
  /// Whether a line longer than the window continues on the rows below it, broken after its last
  /// blank that fits (or at the window's edge inside a longer word); the view then never scrolls
  /// sideways. Off: a long line runs past the right edge.
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);
  /// The scroll bars the editor may show (each only while its range exceeds the window; the
  /// horizontal one never while the lines wrap). ssBoth at first.
  vcl::TScrollStyle ScrollBars() const noexcept { return FScrollBars; }
  void SetScrollBars(vcl::TScrollStyle AValue);

  // ---- view ----
  Integer TopLine() const noexcept { return FTopLine; }
  void SetTopLine(Integer AValue);
  /// The first column in view (from 1).
  Integer LeftChar() const noexcept { return FLeftChar; }
  void SetLeftChar(Integer AValue);
  Integer LinesInWindow() const;
  Integer CharsInWindow() const;
  Integer LineHeight() const;
  Integer CharWidth() const;
  /// The pixel width of the gutter (0 when hidden).
  Integer GutterWidth() const;
  /// Scrolls so that the caret is visible.
  void EnsureCursorPosVisible();
  /// The buffer position under a client pixel (clamped to the text).
  TBufferCoord PixelsToRowColumn(Integer X, Integer Y) const;
  /// The client pixel of a position's top left corner.
  vcl::TPoint RowColumnToPixels(TBufferCoord APos) const;

  // ---- search ----
  /// Finds ASearch from the caret (or from the start, or the end going backwards, with
  /// ssoEntireScope) and selects the first match; with ssoReplace replaces it, with ssoReplaceAll
  /// replaces every match (one undoable change). The number of matches found (replaced).
  Integer SearchReplace(const String& ASearch, const String& AReplace, TSynSearchOptions AOptions);

  // ---- events ----
  vcl::TNotifyEvent OnChange;
  vcl::TNotifyEvent OnStatusChange;
  TProcessCommandEvent OnProcessCommand;
  TProcessCommandEvent OnProcessUserCommand;
  TProcessCommandEvent OnCommandProcessed;
  TPaintTransient OnPaintTransient;
  TSpecialLineColorsEvent OnSpecialLineColors;

 protected:
  /// Fires OnChange after every change of the text.
  virtual void DoChange();
  /// Runs when the lines were changed, by a command or directly.
  virtual void DoLinesChanged();
  /// Fires OnPaintTransient.
  virtual void DoOnPaintTransient(TTransientType ATransientType);
  void Paint() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheel(vcl::TShiftState Shift, Integer WheelDelta, vcl::TPoint MousePos) override;
  void Resize() override;
  /// The character cell's metrics are measured again after the font or the window changes.
  void FontChanged(vcl::TObject* Sender) override;
  void CreateWnd() override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  struct TChange;
  class TLines;
  class TRowColumns;
  void WMGetDlgCode(vcl::TMessage& Message);
  // The caret goes with the window system's keyboard focus, not with the form's entering and
  // leaving: a form made active again gives its control the focus back without entering it anew,
  // and an OnEnter may send the focus on before its control ever gets it.
  void WMSetFocus(vcl::TMessage& Message);
  void WMKillFocus(vcl::TMessage& Message);
  void WMVScroll(vcl::TMessage& Message);
  void WMHScroll(vcl::TMessage& Message);

  // The text primitives: every change of the text goes through these two and is recorded.
  TBufferCoord InsertText(TBufferCoord APos, vcl::StringView AText);
  String DeleteText(TBufferCoord AFrom, TBufferCoord ATo);
  void BeginChange();
  void EndChange();
  /// DoLinesChanged and DoChange, or, while a command runs, a note to give them at its end.
  void TextChanged();
  void ReplaceSelection(vcl::StringView AText);
  void MoveCaret(TBufferCoord APos, bool ASelect);
  TBufferCoord Clamp(TBufferCoord APos, bool APastEol) const;
  String LineText(Integer ALine) const;
  TBufferCoord WordStart(TBufferCoord APos) const;
  TBufferCoord WordEnd(TBufferCoord APos) const;
  void LinesChangedOutside();
  /// DoLinesChanged, DoChange, then the scroll bars and the view, unless a handler freed the editor.
  void LinesChangedNotify();
  /// After undo or redo: the notifications and the view of a changed text.
  void TextRestored();
  void UpdateScrollBars();
  /// The 0-based index in ALine at which each of its rows on the screen starts: {0} without
  /// word wrap or when the line fits.
  std::vector<Integer> RowStarts(const String& ALine) const;
  Integer RowsOf(Integer ALine) const { return static_cast<Integer>(RowStarts(LineText(ALine)).size()); }
  /// The last line that may stand at the top: the one from which the rest of the text fills the
  /// window (counted in rows when the lines wrap).
  Integer MaxTopLine() const;
  /// The row (0-based) of a line, laid out in the rows AStarts, that shows character AChar.
  static Integer RowOf(const std::vector<Integer>& AStarts, Integer AChar);
  /// The column (from 0) at which character AIndex (from 0) of ALine starts, counted from the
  /// character AStart that begins its row: a tab reaches to the next tab stop, every other
  /// character takes one cell, and so does each place after the line's end.
  Integer ColumnOf(const String& ALine, Integer AStart, Integer AIndex) const;
  /// The place (index from 0) of the row of ALine from AStart to AEnd whose left edge lies nearest
  /// to AOffset, counted in AUnitsPerCell units a cell from the row's start: at most AEnd, or past
  /// it (a cell a place) with APastEnd.
  Integer IndexAt(const String& ALine, Integer AStart, Integer AEnd, Integer AOffset, Integer AUnitsPerCell,
                  bool APastEnd) const;
  /// The column after a character AChar that starts at column AColumn: a tab reaches to the next
  /// tab stop, anything else takes one cell.
  Integer ColumnAfter(Integer AColumn, vcl::Char AChar) const noexcept {
    return AChar == u'\t' ? (AColumn / FTabWidth + 1) * FTabWidth : AColumn + 1;
  }
  /// The width of ALine in columns.
  Integer LineWidth(const String& ALine) const { return ColumnOf(ALine, 0, static_cast<Integer>(ALine.size())); }
  /// The column (1-based) of APos on its row on the screen.
  Integer RowColumn(TBufferCoord APos) const;
  /// The place ARows rows on the screen below APos (above for a negative count), nearest to column
  /// AColumn of that row or at its end when the row is shorter; the first or the last row of the
  /// text when there are fewer rows.
  TBufferCoord RowsAway(TBufferCoord APos, Integer ARows, Integer AColumn) const;
  /// The caret's column is the one that moving up and down keeps (FLastCaretX).
  void KeepCaretX() { FLastCaretX = RowColumn(FCaret); }
  void UpdateCaret();
  void StatusChanged();
  bool Find(const String& ASearch, TSynSearchOptions AOptions, TBufferCoord AFrom, TBufferCoord& ABegin,
            TBufferCoord& AEnd) const;

  std::unique_ptr<vcl::TStringList> FLines;  // a TLines
  TBufferCoord FCaret;
  TBufferCoord FSelAnchor;
  Integer FLastCaretX = 1;  // the caret's column on its row, kept while moving up and down
  bool FModified = false;
  bool FReadOnly = false;
  bool FInsertMode = true;
  bool FWantTabs = true;
  bool FMouseSelecting = false;
  bool FWordWrap = false;
  vcl::TScrollStyle FScrollBars = vcl::ssBoth;
  Integer FTabWidth = 8;
  TSynEditorOptions FOptions = eoAutoIndent | eoKeepCaretX | eoTabsToSpaces;
  TSynCustomHighlighter* FHighlighter = nullptr;
  TSynGutter FGutter;
  vcl::TColor FActiveLineColor = vcl::clNone;
  Integer FRightEdge = 80;
  Integer FTopLine = 1;
  Integer FLeftChar = 1;
  Integer FUpdateCount = 0;
  bool FChangedInUpdate = false;
  // Undo: each entry is one command's changes, undone together.
  std::vector<std::vector<TChange>> FUndo, FRedo;
  std::vector<TChange>* FCurrentChange = nullptr;
  Integer FChangeDepth = 0;
  // Commands running, and the notifications their changes wait to give when the outermost ends.
  Integer FCommandDepth = 0;
  bool FTextChangeWaiting = false;
  bool FStatusChangeWaiting = false;
  bool FInternalEdit = false;
  Integer FMaxUndo = 1024;
  // The character cell, measured on first use after a change of font or window (0: not measured).
  mutable Integer FCharWidth = 0;
  mutable Integer FLineHeight = 0;
  // The width of the longest line in columns (the horizontal scroll range), kept up to date by the edits and
  // counted again only after the longest line was shortened or the lines were changed from outside.
  Integer FLongest = 0;
  bool FLongestValid = false;
  // The highlighter's range at the start of each line: fRanges[i] for line i + 1; the first
  // fRangesValid entries are up to date.
  std::vector<Integer> FRanges;
  Integer FRangesValid = 0;
  void InvalidateRanges(Integer AFromLine) { FRangesValid = std::min(FRangesValid, AFromLine); }
  void PrepareRanges();
};

/// The editor with its properties published.
class TSynEdit : public TCustomSynEdit {
  VCL_CLASS(TSynEdit, TCustomSynEdit)
 public:
  using TCustomSynEdit::TCustomSynEdit;
};

}  // namespace synedit
