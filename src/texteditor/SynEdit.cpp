/*
 * Edits text held as a list of lines, addressed by character and line from 1, and paints it on a
 * grid of equal cells. Keys become commands, CommandProcessor runs them through ExecuteCommand,
 * and the edits reach the list through InsertText and DeleteText. Those two record undo entries
 * while BeginChange has a group open; EndChange closes the group and reports the change. Reports
 * raised during a command wait until it has ended, because a handler may destroy the editor. Cell
 * size, longest line and highlighter ranges are cached and dropped when what they depend on
 * changes.
 */
#include "texteditor/SynEdit.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/Clipbrd.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace synedit {

/// One recorded change of the text: an insertion of Text from From to To, or the deletion of Text
/// that stood from From to To; with the caret and anchor before the command.
struct TCustomSynEdit::TChange {
  // True: Undo deletes From to To and Redo inserts Text again. False: the two swap roles.
  bool Insert;
  TBufferCoord From, To;
  String Text;
  // Undo restores these from the group's first entry, since a later entry may have been recorded
  // after the caret had already moved, as in a replace-all.
  TBufferCoord CaretBefore, AnchorBefore;
};

/// The lines: a string list that tells the editor when someone else changes it.
class TCustomSynEdit::TLines : public vcl::TStringList {
 public:
  // The editor owns the list, so the plain pointer stays valid for as long as the list is used.
  explicit TLines(TCustomSynEdit* AEditor) : FEditor(AEditor) {}

 protected:
  // InsertText and DeleteText hold FInternalEdit true while they touch the list. Without that test
  // each keystroke would count as an outside change and clear the undo history.
  void Changed() override {
    vcl::TStringList::Changed();
    // Inside an update of the list (loading a text) the editor hears the change once, at its end.
    if (!FEditor->FInternalEdit && UpdateCount() == 0) FEditor->LinesChangedOutside();
  }

 private:
  TCustomSynEdit* FEditor;
};

namespace {

bool IsBlank(vcl::Char C) { return C == u' ' || C == u'\t'; }

// The pieces of a text between its line breaks (CR LF, LF or CR).
std::vector<String> SplitLines(vcl::StringView AText) {
  // Starts with one empty piece, so there is one piece more than there are breaks and the result
  // is never empty: "a\nb" gives "a" and "b", "a\n" gives "a" and "", and an empty text gives one
  // empty piece.
  std::vector<String> pieces(1);
  for (size_t i = 0; i < AText.size(); ++i) {
    const vcl::Char c = AText[i];
    if (c == u'\r' || c == u'\n') {
      // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add
      // an empty line.
      if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// Joins the lines TextRange hands out and starts a new line for ecLineBreak. SplitLines takes it
// apart again, so undo can put back a deleted text of several lines.
constexpr vcl::StringView kLineBreak = u"\r\n";

}  // namespace

// The property is registered once, when the first editor is built, because a static local is
// initialised a single time. The comma expression gives that static a value after the call.
TCustomSynEdit::TCustomSynEdit(vcl::TComponent* AOwner)
    : vcl::TCustomControl(AOwner), FLines(std::make_unique<TLines>(this)) {
  // Switched by name by the utilities that make whole forms read-only.
  static const bool published = (vcl::TPublished<TCustomSynEdit>()
                                     .Property(u"ReadOnly", &TCustomSynEdit::GetReadOnly, &TCustomSynEdit::SetReadOnly)
                                     .Default(0)
                                     .Register(),
                                 true);
  (void)published;
  SetTabStop(true);
  SetColor(vcl::clWindow);
  Font()->SetName(u"Courier New");
  Font()->SetHeight(-13);
  SetBounds(Left(), Top(), 200, 150);
}

// The highlighter is not owned and may outlive the editor, so it must not keep a destroyed object
// on its notification list.
TCustomSynEdit::~TCustomSynEdit() {
  if (FHighlighter) FHighlighter->RemoveFreeNotification(this);
}

// ---- lines and positions ----

String TCustomSynEdit::LineText(Integer ALine) const {
  return ALine >= 1 && ALine <= FLines->Count() ? FLines->Strings(ALine - 1) : String();
}

// Brings a position into the text. An empty list counts as one empty line, so the result is at
// least {1, 1}. Char may stand one after the last character, and with APastEol it has no upper
// limit: on "abc", Char 9 becomes 4, or stays 9 with APastEol.
TBufferCoord TCustomSynEdit::Clamp(TBufferCoord APos, bool APastEol) const {
  const Integer count = std::max<Integer>(1, FLines->Count());
  APos.Line = std::clamp<Integer>(APos.Line, 1, count);
  APos.Char = std::max<Integer>(1, APos.Char);
  if (!APastEol) APos.Char = std::min<Integer>(APos.Char, static_cast<Integer>(LineText(APos.Line).size()) + 1);
  return APos;
}

// The ends may come in either order. A position is the gap before its character, so the end is
// exclusive: on "abcdef", Char 2 to Char 4 gives "bc".
String TCustomSynEdit::TextRange(TBufferCoord AFrom, TBufferCoord ATo) const {
  if (ATo < AFrom) std::swap(AFrom, ATo);
  AFrom = Clamp(AFrom, false);
  ATo = Clamp(ATo, false);
  if (AFrom.Line == ATo.Line) return LineText(AFrom.Line).substr(AFrom.Char - 1, ATo.Char - AFrom.Char);
  String result = LineText(AFrom.Line).substr(AFrom.Char - 1);
  for (Integer l = AFrom.Line + 1; l < ATo.Line; ++l) result += String(kLineBreak) + LineText(l);
  // With ATo.Char 1 nothing is taken from the last line, and the result ends in a line break.
  result += String(kLineBreak) + LineText(ATo.Line).substr(0, ATo.Char - 1);
  return result;
}

String TCustomSynEdit::SelText() const { return TextRange(BlockBegin(), BlockEnd()); }

String TCustomSynEdit::GetWordAtRowCol(TBufferCoord APos) const {
  const String line = LineText(APos.Line);
  // A caret in the blank space after the line is treated as standing at the line's end, so a word
  // that ends there is still found.
  Integer i = std::min<Integer>(APos.Char - 1, static_cast<Integer>(line.size()));
  // At an identifier, or right after one.
  if (!(i < static_cast<Integer>(line.size()) && IsIdentChar(line[i])) && !(i > 0 && IsIdentChar(line[i - 1])))
    return {};
  // Grows both ways from the caret. In "foo bar" at Char 4 the index is 3, b runs back to 0 and e
  // stays at 3, which gives "foo".
  Integer b = i, e = i;
  while (b > 0 && IsIdentChar(line[b - 1])) --b;
  while (e < static_cast<Integer>(line.size()) && IsIdentChar(line[e])) ++e;
  return line.substr(b, e - b);
}

// Goes back over blanks, then over a run of identifier characters or one other character. In "foo
// bar" from Char 6, index 5 goes back to 3 over the blanks and to 0 over the word, giving Char 1.
TBufferCoord TCustomSynEdit::WordStart(TBufferCoord APos) const {
  const String line = LineText(APos.Line);
  Integer i = std::min<Integer>(APos.Char - 1, static_cast<Integer>(line.size()));
  // From the start of a line the step goes to the end of the line before; on the first line the
  // position stays.
  if (i == 0) return APos.Line > 1 ? TBufferCoord{static_cast<Integer>(LineText(APos.Line - 1).size()) + 1, APos.Line - 1} : APos;
  while (i > 0 && IsBlank(line[i - 1])) --i;
  if (i > 0 && IsIdentChar(line[i - 1])) {
    while (i > 0 && IsIdentChar(line[i - 1])) --i;
  } else if (i > 0) {
    // Other characters are passed one at a time, so from the end of "a+=" the first stop is before
    // the "=".
    --i;
  }
  return {i + 1, APos.Line};
}

// Goes past the word or the single symbol at the position, then past the blanks after it, so it
// lands on the next word. In "foo  bar" from Char 1, index 0 runs to 3 and then to 5, giving Char
// 6.
TBufferCoord TCustomSynEdit::WordEnd(TBufferCoord APos) const {
  const String line = LineText(APos.Line);
  const Integer n = static_cast<Integer>(line.size());
  Integer i = APos.Char - 1;
  // At or after the end of a line the next stop is the start of the following line. The last line
  // has none, so its end is returned, even for a position in the blank space beyond it.
  if (i >= n) return APos.Line < FLines->Count() ? TBufferCoord{1, APos.Line + 1} : TBufferCoord{n + 1, APos.Line};
  if (IsIdentChar(line[i])) {
    while (i < n && IsIdentChar(line[i])) ++i;
  } else if (!IsBlank(line[i])) {
    ++i;
  }
  while (i < n && IsBlank(line[i])) ++i;
  return {i + 1, APos.Line};
}

// ---- the text primitives ----

void TCustomSynEdit::BeginChange() {
  // The outermost call opens the group and nested calls add to it, so one command becomes one undo
  // step. FCurrentChange points into FUndo, so FUndo must not grow or shrink until EndChange has
  // cleared it.
  if (FChangeDepth++ == 0) {
    FUndo.emplace_back();
    FCurrentChange = &FUndo.back();
  }
}

// Pairs with BeginChange. Callers run it from a scope guard, so the group is also closed when an
// edit throws or returns early.
void TCustomSynEdit::EndChange() {
  if (--FChangeDepth > 0) return;
  const bool changed = !FUndo.back().empty();
  // A group without entries leaves no undo step, keeps the redo steps and does not mark the text
  // as modified.
  if (!changed) FUndo.pop_back();
  // Cleared before the erasing below, which moves the groups and would leave the pointer dangling.
  FCurrentChange = nullptr;
  if (!changed) return;
  // The undone steps hold positions in the text as it was before this edit and can't be replayed
  // on the new one. After that the oldest undo groups go until FMaxUndo remain; with a limit of 0
  // the new group goes too.
  FRedo.clear();
  while (static_cast<Integer>(FUndo.size()) > FMaxUndo) FUndo.erase(FUndo.begin());
  FModified = true;
  TextChanged();
}

void TCustomSynEdit::TextChanged() {
  // Several edits inside one command raise the same flag, so the outermost CommandProcessor
  // reports them once.
  if (FCommandDepth > 0) {
    FTextChangeWaiting = true;
    return;
  }
  // The scroll bars are brought up to date before OnChange runs, so the handler finds them
  // matching the new text.
  DoLinesChanged();
  DoChange();
}

// Inserts before APos and returns the position after the new text; the caret is left to the
// caller. The line is cut into head and tail, the first piece goes after the head and the last
// before the tail: "X\nY" between "ab" and "cd" gives "abX" and "Ycd", and the result is Char 2 of
// the second line.
TBufferCoord TCustomSynEdit::InsertText(TBufferCoord APos, vcl::StringView AText) {
  FInternalEdit = true;
  // The guard resets the flag on each way out, exceptions included. Left standing, it would hide
  // later outside changes from the editor.
  vcl::TScopeExit internal([this] { FInternalEdit = false; });
  // An empty list has no line to set, although Clamp treats it as one empty line.
  if (FLines->Count() == 0) FLines->Add(u"");
  APos = Clamp(APos, true);
  String line = FLines->Strings(APos.Line - 1);
  String text(AText);
  if (APos.Char - 1 > static_cast<Integer>(line.size())) {
    // After the end of the line: the blanks up to the caret become part of the insertion.
    text.insert(0, String(APos.Char - 1 - line.size(), u' '));
    // The insertion now starts at the real end of the line: Char 8 on a line of three characters
    // puts four blanks before the text and starts at Char 4.
    APos.Char = static_cast<Integer>(line.size()) + 1;
  }
  InvalidateRanges(APos.Line);
  const std::vector<String> pieces = SplitLines(text);
  const String head = line.substr(0, APos.Char - 1), tail = line.substr(APos.Char - 1);
  TBufferCoord end;
  FLines->BeginUpdate();
  if (pieces.size() == 1) {
    FLines->SetStrings(APos.Line - 1, head + pieces[0] + tail);
    end = {APos.Char + static_cast<Integer>(pieces[0].size()), APos.Line};
  } else {
    FLines->SetStrings(APos.Line - 1, head + pieces[0]);
    for (size_t i = 1; i + 1 < pieces.size(); ++i) FLines->Insert(APos.Line - 1 + static_cast<Integer>(i), pieces[i]);
    const Integer last = APos.Line + static_cast<Integer>(pieces.size()) - 1;
    FLines->Insert(last - 1, pieces.back() + tail);
    end = {static_cast<Integer>(pieces.back().size()) + 1, last};
  }
  FLines->EndUpdate();
  // An insertion only lengthens lines: the longest can only grow.
  if (FLongestValid)
    for (Integer l = APos.Line; l <= end.Line; ++l)
      FLongest = std::max<Integer>(FLongest, LineWidth(LineText(l)));
  // Records the adjusted start and the text with its added blanks, not the arguments, so deleting
  // from APos to end brings back the old line exactly.
  if (FCurrentChange) FCurrentChange->push_back({true, APos, end, text, FCaret, FSelAnchor});
  return end;
}

// Removes and returns the text between two positions, given in either order. What stands before
// AFrom is joined with what stands after ATo: on "abcd" and "wxyz", from Char 3 of the first line
// to Char 2 of the second, "abxyz" remains.
String TCustomSynEdit::DeleteText(TBufferCoord AFrom, TBufferCoord ATo) {
  if (ATo < AFrom) std::swap(AFrom, ATo);
  AFrom = Clamp(AFrom, false);
  ATo = Clamp(ATo, false);
  // Both ends can meet after clamping, for instance when both lie beyond the end of the same line.
  // Nothing is recorded then, so the command leaves no undo step.
  if (AFrom == ATo || FLines->Count() == 0) return {};
  FInternalEdit = true;
  vcl::TScopeExit internal([this] { FInternalEdit = false; });
  InvalidateRanges(AFrom.Line);
  // The removed text and the joined line are both taken before the list changes; afterwards the
  // positions no longer fit.
  const String text = TextRange(AFrom, ATo);
  const String joined = LineText(AFrom.Line).substr(0, AFrom.Char - 1) + LineText(ATo.Line).substr(ATo.Char - 1);
  // Shortening the longest line leaves the longest unknown until the scroll bars need it.
  for (Integer l = AFrom.Line; FLongestValid && l <= ATo.Line; ++l)
    if (LineWidth(LineText(l)) >= FLongest) FLongestValid = false;
  // A join can exceed the longest line so far: two lines of 40 columns become one of 80.
  if (FLongestValid) FLongest = std::max<Integer>(FLongest, LineWidth(joined));
  FLines->BeginUpdate();
  // From the bottom up, so that a deletion does not shift the numbers of the lines still to go.
  for (Integer l = ATo.Line; l > AFrom.Line; --l) FLines->Delete(l - 1);
  FLines->SetStrings(AFrom.Line - 1, joined);
  FLines->EndUpdate();
  if (FCurrentChange) FCurrentChange->push_back({false, AFrom, ATo, text, FCaret, FSelAnchor});
  return text;
}

// Puts AText in place of the selection, or at the caret when there is none, and leaves caret and
// anchor together behind it. It opens no undo group of its own; callers wrap it in BeginChange and
// EndChange.
void TCustomSynEdit::ReplaceSelection(vcl::StringView AText) {
  TBufferCoord at = FCaret;
  if (SelAvail()) {
    // Read before the deletion, which leaves FCaret and FSelAnchor untouched, so one of them would
    // then point behind the removed text.
    at = BlockBegin();
    DeleteText(BlockBegin(), BlockEnd());
  }
  // Skipped for an empty text: with the caret beyond the end of the line, InsertText would fill
  // the gap with blanks although nothing is to be inserted.
  TBufferCoord end = AText.empty() ? at : InsertText(at, AText);
  FCaret = FSelAnchor = end;
  KeepCaretX();
}

// Does not look at ReadOnly: commands and drops test it themselves, while a caller in code may
// still change the text.
void TCustomSynEdit::SetSelText(vcl::StringView AValue) {
  BeginChange();
  {
    vcl::TScopeExit done([this] { EndChange(); });
    ReplaceSelection(AValue);
  }
  EnsureCursorPosVisible();
  UpdateCaret();
  Invalidate();
}

// Moves the selection when the source is this editor. From another editor it copies and leaves
// that one as it is.
void TCustomSynEdit::DragDrop(vcl::TObject* Source, Integer X, Integer Y) {
  auto* from = dynamic_cast<TCustomSynEdit*>(Source);
  if (GetReadOnly() || from == nullptr || !from->SelAvail()) return;
  TBufferCoord at = Clamp(PixelsToRowColumn(X, Y), false);
  // Taken before the selection is deleted, since SelText reads it from the lines.
  const String text = from->SelText();
  BeginChange();
  {
    vcl::TScopeExit done([this] { EndChange(); });
    if (from == this) {
      const TBufferCoord b = BlockBegin(), e = BlockEnd();
      // Both edges of the selection count as inside, since a move there would change nothing. The
      // guard still closes the group, which is empty and so leaves no undo step.
      if (!(at < b) && !(e < at)) return;  // onto the selection itself
      DeleteText(b, e);
      // A point behind the moved text moves up with the text after it.
      if (e < at) {
        if (at.Line == e.Line) at.Char = b.Char + (at.Char - e.Char);
        at.Line -= e.Line - b.Line;
      }
    }
    const TBufferCoord end = InsertText(at, text);
    // Anchor in front and caret behind leave the dropped text selected.
    FSelAnchor = at;
    FCaret = end;
    KeepCaretX();
  }
  EnsureCursorPosVisible();
  UpdateCaret();
  Invalidate();
}

// Undo entries hold positions in lines that someone else has now changed, so the history is
// dropped and the selection collapses onto the caret, moved into the new text.
void TCustomSynEdit::LinesChangedOutside() {
  FLongestValid = false;
  ClearUndo();
  InvalidateRanges(0);
  FCaret = Clamp(FCaret, (FOptions & eoScrollPastEol) != 0);
  FSelAnchor = FCaret;
  // Set directly: SetTopLine would update the scroll bars and repaint at once, even in the middle
  // of an update.
  FTopLine = std::clamp<Integer>(FTopLine, 1, std::max<Integer>(1, FLines->Count()));
  // Inside an update the positions are already corrected; the notifications alone wait for
  // EndUpdate.
  if (FUpdateCount > 0) {
    FChangedInUpdate = true;
    return;
  }
  LinesChangedNotify();
}

void TCustomSynEdit::LinesChangedNotify() {
  // A handler told of the change may free the editor (close its form).
  const vcl::TComponentWatch<TCustomSynEdit> self(this);
  DoLinesChanged();
  // Tested after each step that can run foreign code, because the members may be gone with the
  // editor.
  if (!self) return;
  DoChange();
  if (!self) return;
  UpdateScrollBars();
  Invalidate();
}

void TCustomSynEdit::BeginUpdate() {
  ++FUpdateCount;
  FLines->BeginUpdate();
}

void TCustomSynEdit::EndUpdate() {
  // Released before the editor's own count drops. The list reports its change here,
  // LinesChangedOutside still finds FUpdateCount above zero and sets FChangedInUpdate, and
  // LinesChangedNotify then runs once at the end.
  FLines->EndUpdate();
  if (--FUpdateCount > 0 || !FChangedInUpdate) return;
  FChangedInUpdate = false;
  LinesChangedNotify();
}

void TCustomSynEdit::SetModified(bool AValue) {
  if (FModified == AValue) return;
  FModified = AValue;
  StatusChanged();
}

// ---- undo ----

void TCustomSynEdit::Undo() {
  if (FUndo.empty()) return;
  std::vector<TChange> group = std::move(FUndo.back());
  FUndo.pop_back();
  // Replayed outside any change, so nothing is recorded again.
  for (auto it = group.rbegin(); it != group.rend(); ++it) {
    // Each entry's positions fit the text as the entries before it left it, so the group is taken
    // back from last to first. An insertion is undone by deleting its range, a deletion by
    // inserting its text.
    if (it->Insert) DeleteText(it->From, it->To);
    else InsertText(it->From, it->Text);
  }
  // The first entry holds the state from before the whole group. EndChange drops empty groups, so
  // there is a first entry.
  FCaret = group.front().CaretBefore;
  FSelAnchor = group.front().AnchorBefore;
  FRedo.push_back(std::move(group));
  FModified = !FUndo.empty();
  TextRestored();
}

void TCustomSynEdit::Redo() {
  if (FRedo.empty()) return;
  std::vector<TChange> group = std::move(FRedo.back());
  FRedo.pop_back();
  // Ends up where the last entry leaves it: behind an inserted text, or where a deleted one began.
  TBufferCoord caret = FCaret;
  for (const TChange& c : group) {
    if (c.Insert) {
      caret = InsertText(c.From, c.Text);
    } else {
      DeleteText(c.From, c.To);
      caret = c.From;
    }
  }
  // Pushed directly and not through EndChange, which would clear the redo steps still waiting.
  FUndo.push_back(std::move(group));
  FCaret = FSelAnchor = caret;
  FModified = true;
  TextRestored();
}

// Undo and Redo open no group, so no EndChange reports their change; this does it for both and
// then brings the caret into view.
void TCustomSynEdit::TextRestored() {
  TextChanged();
  EnsureCursorPosVisible();
  UpdateCaret();
  StatusChanged();
  Invalidate();
}

void TCustomSynEdit::ClearUndo() {
  FUndo.clear();
  FRedo.clear();
}

void TCustomSynEdit::SetMaxUndo(Integer AValue) {
  // A negative limit counts as 0, which keeps no history. Lowering the limit drops the oldest
  // steps at once.
  FMaxUndo = std::max<Integer>(0, AValue);
  while (static_cast<Integer>(FUndo.size()) > FMaxUndo) FUndo.erase(FUndo.begin());
}

// ---- caret and selection ----

void TCustomSynEdit::MoveCaret(TBufferCoord APos, bool ASelect) {
  // With ASelect the anchor stays and the selection spans from it to the caret; without it the
  // anchor follows and the selection is empty. The kept column and the status report are left to
  // the caller, because a vertical move must not change the column it aims for.
  FCaret = Clamp(APos, (FOptions & eoScrollPastEol) != 0);
  if (!ASelect) FSelAnchor = FCaret;
  EnsureCursorPosVisible();
  UpdateCaret();
  Invalidate();
}

void TCustomSynEdit::SetCaretXY(TBufferCoord AValue) {
  MoveCaret(AValue, false);
  KeepCaretX();
  StatusChanged();
}

void TCustomSynEdit::SetSelection(TBufferCoord ABegin, TBufferCoord AEnd) {
  // The anchor is set first, since a selecting MoveCaret leaves it alone. ABegin may lie behind
  // AEnd: a backward search passes them in that order, so the caret ends at the front of the
  // match.
  FSelAnchor = Clamp(ABegin, false);
  MoveCaret(AEnd, true);
  StatusChanged();
}

void TCustomSynEdit::SelectAll() {
  const Integer last = std::max<Integer>(1, FLines->Count());
  SetSelection({1, 1}, {static_cast<Integer>(LineText(last).size()) + 1, last});
}

// ---- commands ----

void TCustomSynEdit::CommandProcessor(TSynEditorCommand ACommand, vcl::Char AChar, void* AData) {
  // Every handler may close the form, and the editor goes with it: the command runs whole, with
  // its notifications held back, and each handler afterwards is the last thing done if it frees it.
  const vcl::TComponentWatch<TCustomSynEdit> self(this);
  // The handlers run before the editor acts on the command, those for user commands apart from the
  // rest.
  if (ACommand >= ecUserFirst) {
    if (OnProcessUserCommand) OnProcessUserCommand(this, ACommand, AChar, AData);
  } else if (OnProcessCommand) {
    OnProcessCommand(this, ACommand, AChar, AData);
  }
  // ecNone at this point runs nothing and is not reported to OnCommandProcessed either.
  if (!self || ACommand == ecNone) return;
  {
    // A count and not a flag: a command run inside another leaves the waiting reports to the outer
    // one.
    ++FCommandDepth;
    vcl::TScopeExit ran([&self] {
      // The guard also runs when an exception leaves the command, and touches the counter only if
      // the editor still exists.
      if (self) --self->FCommandDepth;
    });
    ExecuteCommand(ACommand, AChar, AData);
  }
  if (!self) return;
  if (FCommandDepth == 0) {
    // The flag is cleared before the handlers run, so a handler that starts another command can
    // raise it afresh.
    if (std::exchange(FTextChangeWaiting, false)) {
      DoLinesChanged();
      if (!self) return;
      DoChange();
      if (!self) return;
    }
    if (std::exchange(FStatusChangeWaiting, false)) {
      StatusChanged();
      if (!self) return;
    }
  }
  if (OnCommandProcessed) OnCommandProcessed(this, ACommand, AChar, AData);
}

// Works in three stages: caret moves with or without selecting, then commands that open no undo
// group, and last the edits, which ReadOnly stops and which share one group.
void TCustomSynEdit::ExecuteCommand(TSynEditorCommand ACommand, vcl::Char AChar, void* AData) {
  // A selecting move has the number of the plain move plus ecSelection, as KeyDown builds it.
  // Taking that off lets one switch serve both.
  const bool select = ACommand > ecSelection && ACommand < ecSelectAll;
  const TSynEditorCommand move = select ? static_cast<TSynEditorCommand>(ACommand - ecSelection) : ACommand;
  // Line, length and count are those from before the command; a branch that edits twice has to
  // read the length again.
  const String line = LineText(FCaret.Line);
  const Integer len = static_cast<Integer>(line.size());
  const Integer lines = std::max<Integer>(1, FLines->Count());
  const bool pastEol = (FOptions & eoScrollPastEol) != 0;
  // The column kept while moving up and down: the one the caret came from, or its own (laid out
  // only for a vertical move).
  const auto keptX = [&] { return (FOptions & eoKeepCaretX) ? FLastCaretX : RowColumn(FCaret); };
  // Looks in the target line for the place nearest the kept column. That column counts from 1 and
  // IndexAt from 0, hence the - 1 and + 1. With eoKeepCaretX a caret from column 10 lands at Char
  // 4 of a three-letter line, or stays at 10 if it may pass the end, and returns to column 10 on
  // the next long line.
  auto vertical = [&](Integer ALine) {
    const Integer to = Clamp({1, ALine}, false).Line;
    const String text = LineText(to);
    MoveCaret({IndexAt(text, 0, static_cast<Integer>(text.size()), keptX() - 1, 1, pastEol) + 1, to}, select);
  };
  // Up and down by the rows on the screen: the lines themselves without word wrap.
  auto verticalRows = [&](Integer ARows) {
    if (!FWordWrap) {
      vertical(FCaret.Line + ARows);
      return;
    }
    MoveCaret(RowsAway(FCaret, ARows, keptX()), select);
  };
  auto horizontal = [&](TBufferCoord ATo) {
    MoveCaret(ATo, select);
    // Sideways moves choose a new column to keep; the vertical ones above leave it alone.
    KeepCaretX();
  };

  // The test needs the moves to be numbered in one block from ecLeft to ecGotoXY. A number in the
  // block without a case reports the status and does nothing else.
  if (move >= ecLeft && move <= ecGotoXY) {
    switch (move) {
      case ecLeft:
        if (FCaret.Char > 1) horizontal({FCaret.Char - 1, FCaret.Line});
        else if (FCaret.Line > 1) horizontal({static_cast<Integer>(LineText(FCaret.Line - 1).size()) + 1, FCaret.Line - 1});
        break;
      case ecRight:
        // With pastEol the caret runs on into the blank space and does not step to the next line.
        if (FCaret.Char <= len || pastEol) horizontal({FCaret.Char + 1, FCaret.Line});
        else if (FCaret.Line < lines) horizontal({1, FCaret.Line + 1});
        break;
      case ecUp: verticalRows(-1); break;
      case ecDown: verticalRows(1); break;
      case ecWordLeft: horizontal(WordStart(FCaret)); break;
      case ecWordRight: horizontal(WordEnd(FCaret)); break;
      // The ends of the caret's row on the screen: of its line without word wrap.
      case ecLineStart: horizontal(RowsAway(FCaret, 0, 1)); break;
      // Zero rows away at the largest column: RowsAway cuts that down to the end of the caret's
      // own row.
      case ecLineEnd: horizontal(RowsAway(FCaret, 0, std::numeric_limits<Integer>::max())); break;
      case ecPageUp:
        // View and caret move by the same number of lines, so without word wrap the caret keeps
        // its height in the window unless an end of the text is reached.
        SetTopLine(FTopLine - LinesInWindow());
        vertical(FCaret.Line - LinesInWindow());
        break;
      case ecPageDown:
        SetTopLine(FTopLine + LinesInWindow());
        vertical(FCaret.Line + LinesInWindow());
        break;
      case ecPageTop: vertical(FTopLine); break;
      case ecPageBottom: vertical(FTopLine + LinesInWindow() - 1); break;
      case ecEditorTop: horizontal({1, 1}); break;
      case ecEditorBottom: horizontal({static_cast<Integer>(LineText(lines).size()) + 1, lines}); break;
      case ecGotoXY:
        // AData must point to a TBufferCoord; with null the caret stays.
        if (AData) horizontal(*static_cast<const TBufferCoord*>(AData));
        break;
      default: break;
    }
    StatusChanged();
    return;
  }
  switch (ACommand) {
    case ecSelectAll: SelectAll(); return;
    case ecScrollUp: SetTopLine(FTopLine - 1); return;
    case ecScrollDown: SetTopLine(FTopLine + 1); return;
    case ecInsertMode: FInsertMode = true; StatusChanged(); return;
    case ecOverwriteMode: FInsertMode = false; StatusChanged(); return;
    case ecToggleMode: FInsertMode = !FInsertMode; StatusChanged(); return;
    case ecCopy:
      // Without a selection the clipboard keeps what it holds.
      if (SelAvail()) vcl::Clipboard()->SetAsText(SelText());
      return;
    case ecUndo:
      // Undo and Redo return before BeginChange below. Inside a group their replay would be
      // recorded as new changes.
      if (!GetReadOnly()) Undo();
      return;
    case ecRedo:
      if (!GetReadOnly()) Redo();
      return;
    default: break;
  }
  if (!IsEditingCommand(ACommand) || GetReadOnly()) return;

  BeginChange();
  {
    vcl::TScopeExit done([this] { EndChange(); });
    switch (ACommand) {
      case ecDeleteLastChar:
        // The cases in order: a selection goes as a whole; in the blank space the caret steps back
        // and no text changes; inside the line one character goes; at Char 1 the line is joined to
        // the one before.
        if (SelAvail()) ReplaceSelection({});
        else if (FCaret.Char > len + 1) FCaret.Char--;  // in the blank space after the line
        else if (FCaret.Char > 1) {
          DeleteText({FCaret.Char - 1, FCaret.Line}, FCaret);
          FCaret.Char--;
        }
        else if (FCaret.Line > 1) {
          // Taken before the deletion, while the line above still has its own length. It is both
          // where the break starts and where the caret belongs afterwards.
          const TBufferCoord joint{static_cast<Integer>(LineText(FCaret.Line - 1).size()) + 1, FCaret.Line - 1};
          DeleteText(joint, {1, FCaret.Line});
          FCaret = joint;
        }
        break;
      case ecDeleteChar:
        if (SelAvail()) ReplaceSelection({});
        else if (FCaret.Char <= len) DeleteText(FCaret, {FCaret.Char + 1, FCaret.Line});
        else if (FCaret.Line < lines) {
          // Blanks are written up to a caret beyond the line's end, so the next line joins at the
          // caret. On "ab" with the caret at Char 5 that is 5 - 2 - 1 = 2 blanks, and the join
          // then starts at Char 5, found from the new length.
          if (FCaret.Char > len + 1) InsertText({len + 1, FCaret.Line}, String(FCaret.Char - len - 1, u' '));
          DeleteText({static_cast<Integer>(LineText(FCaret.Line).size()) + 1, FCaret.Line}, {1, FCaret.Line + 1});
        }
        break;
      case ecDeleteWord:
        if (SelAvail()) ReplaceSelection({});
        else {
          TBufferCoord to = WordEnd(FCaret);
          // WordEnd can step to the next line, so the deletion is first held to the end of this
          // one. With the caret exactly at that end, the line break is what goes.
          if (to.Line != FCaret.Line) to = {len + 1, FCaret.Line};
          if (to == FCaret && FCaret.Line < lines) to = {1, FCaret.Line + 1};
          DeleteText(FCaret, to);
        }
        break;
      case ecDeleteLastWord:
        if (SelAvail()) ReplaceSelection({});
        else {
          // Kept for the caret, whose old place is gone after the deletion. From Char 1 it is the
          // end of the line before, so the break between the two is removed.
          const TBufferCoord from = WordStart(FCaret);
          DeleteText(from, FCaret);
          FCaret = from;
        }
        break;
      case ecDeleteBOL:
        DeleteText({1, FCaret.Line}, FCaret);
        FCaret.Char = 1;
        break;
      case ecDeleteEOL: DeleteText(FCaret, {len + 1, FCaret.Line}); break;
      case ecDeleteLine:
        // A line goes together with the break after it. The last line has none, so the break
        // before it goes instead, and a single line is just emptied.
        if (FCaret.Line < lines) DeleteText({1, FCaret.Line}, {1, FCaret.Line + 1});
        else if (FCaret.Line > 1)
          DeleteText({static_cast<Integer>(LineText(FCaret.Line - 1).size()) + 1, FCaret.Line - 1}, {len + 1, FCaret.Line});
        else DeleteText({1, 1}, {len + 1, 1});
        // After the last line has gone, FCaret.Line is one too high; Clamp moves it to the new
        // last line.
        FCaret = Clamp({1, FCaret.Line}, false);
        break;
      case ecClearAll:
        DeleteText({1, 1}, {static_cast<Integer>(LineText(lines).size()) + 1, lines});
        FCaret = {1, 1};
        break;
      case ecLineBreak:
      case ecInsertLine: {
        String indent;
        if (FOptions & eoAutoIndent) {
          // Takes the blanks at the start of the line, but none behind the caret: with four blanks
          // and the caret at Char 3, the new line gets two.
          Integer i = 0;
          while (i < len && i < FCaret.Char - 1 && IsBlank(line[i])) ++i;
          indent = line.substr(0, i);
        }
        // ecInsertLine puts the caret back here, so the break opens a line below while the caret
        // stays where it was.
        const TBufferCoord before = SelAvail() ? BlockBegin() : FCaret;
        ReplaceSelection(String(kLineBreak) + indent);
        if (ACommand == ecInsertLine) FCaret = before;
        break;
      }
      case ecChar:
        if (AChar < u' ' && AChar != u'\t') break;
        // In overwrite mode the character at the caret goes first, in the same undo group as the
        // insertion. With a selection or at the end of the line the character is simply inserted.
        if (!FInsertMode && !SelAvail() && FCaret.Char <= len) DeleteText(FCaret, {FCaret.Char + 1, FCaret.Line});
        ReplaceSelection(String(1, AChar));
        break;
      case ecImeStr:
        // AData must point to a String; with null nothing is inserted.
        if (AData) ReplaceSelection(*static_cast<const String*>(AData));
        break;
      case ecTab:
        if (FOptions & eoTabsToSpaces) {
          // Blanks up to the next tab stop of the line, tabs before counted as they show.
          const TBufferCoord at = SelAvail() ? BlockBegin() : FCaret;
          // With a tab width of 4 and column 6, 4 - 6 % 4 gives 2 blanks, up to column 8. At a tab
          // stop a full width is inserted.
          const Integer column = ColumnOf(LineText(at.Line), 0, at.Char - 1);
          ReplaceSelection(String(FTabWidth - column % FTabWidth, u' '));
        } else {
          ReplaceSelection(u"\t");
        }
        break;
      case ecShiftTab: {
        // The indentation's blanks and tabs up to the first tab stop.
        Integer blanks = 0;
        // blanks counts characters and column counts cells. With a tab width of 4, two blanks and
        // a tab are three characters that reach column 4, so all three go; of six blanks four go.
        for (Integer column = 0; blanks < len && column < FTabWidth && IsBlank(line[blanks]); ++blanks)
          column = ColumnAfter(column, line[blanks]);
        if (blanks > 0) {
          DeleteText({1, FCaret.Line}, {blanks + 1, FCaret.Line});
          // The caret moves left with its text, but not beyond the start of the line.
          FCaret.Char = std::max<Integer>(1, FCaret.Char - blanks);
        }
        break;
      }
      case ecCut:
        if (SelAvail()) {
          // Copied before the deletion, which takes the selection away.
          vcl::Clipboard()->SetAsText(SelText());
          ReplaceSelection({});
        }
        break;
      case ecPaste: ReplaceSelection(vcl::Clipboard()->AsText()); break;
      default: break;
    }
    // Common end of the edits: the caret is put on an existing line and the selection collapses
    // there. Columns beyond the line's end are allowed, or stepping back through blank space would
    // jump to the end at once.
    FCaret = Clamp(FCaret, true);
    FSelAnchor = FCaret;
    KeepCaretX();
  }
  EnsureCursorPosVisible();
  UpdateCaret();
  StatusChanged();
  Invalidate();
}

// ---- search ----

bool TCustomSynEdit::Find(const String& ASearch, TSynSearchOptions AOptions, TBufferCoord AFrom, TBufferCoord& ABegin,
                          TBufferCoord& AEnd) const {
  // Searches line by line from AFrom to the end, or back to the start, so a match does not span
  // lines. ABegin and AEnd are set only when something is found.
  const bool matchCase = (AOptions & ssoMatchCase) != 0;
  const bool whole = (AOptions & ssoWholeWord) != 0;
  const bool back = (AOptions & ssoBackwards) != 0;
  // Without ssoMatchCase both texts are compared in upper case. Indexes found in the upper-case
  // copy are used on the original line, so the conversion has to keep the length.
  const String needle = matchCase ? ASearch : vcl::AnsiUpperCase(ASearch);
  const Integer count = FLines->Count();
  auto matchesAt = [&](const String& AHay, const String& ALine, size_t AAt) {
    if (!whole) return true;
    // Looks at the neighbours of the match, with the line's edges as word boundaries: "cat" counts
    // in "a cat." but not in "cats".
    const bool startOk = AAt == 0 || !IsIdentChar(ALine[AAt - 1]);
    const size_t after = AAt + needle.size();
    return startOk && (after >= ALine.size() || !IsIdentChar(ALine[after]));
  };
  if (!back) {
    for (Integer l = AFrom.Line; l <= count; ++l) {
      const String line = LineText(l);
      const String hay = matchCase ? line : vcl::AnsiUpperCase(line);
      // The start column applies to the first line alone; later lines are searched from their
      // beginning.
      size_t at = l == AFrom.Line ? static_cast<size_t>(std::max<Integer>(0, AFrom.Char - 1)) : 0;
      while ((at = hay.find(needle, at)) != String::npos) {
        if (matchesAt(hay, line, at)) {
          ABegin = {static_cast<Integer>(at) + 1, l};
          AEnd = {static_cast<Integer>(at + needle.size()) + 1, l};
          return true;
        }
        // After a rejected match the search moves on by one character and not by the match's
        // length, so an overlapping one is not missed.
        ++at;
      }
    }
  } else {
    for (Integer l = AFrom.Line; l >= 1; --l) {
      const String line = LineText(l);
      const String hay = matchCase ? line : vcl::AnsiUpperCase(line);
      // The match has to end at or before AFrom. With Char 8 and a needle of three characters the
      // limit is 8 - 1 - 3 = 4, so the last possible match covers indexes 4 to 6. A negative limit
      // skips the line.
      Integer limit = l == AFrom.Line ? AFrom.Char - 1 - static_cast<Integer>(needle.size()) : static_cast<Integer>(hay.size());
      while (limit >= 0) {
        const size_t at = hay.rfind(needle, static_cast<size_t>(limit));
        if (at == String::npos) break;
        if (matchesAt(hay, line, at)) {
          ABegin = {static_cast<Integer>(at) + 1, l};
          AEnd = {static_cast<Integer>(at + needle.size()) + 1, l};
          return true;
        }
        limit = static_cast<Integer>(at) - 1;
      }
    }
  }
  return false;
}

Integer TCustomSynEdit::SearchReplace(const String& ASearch, const String& AReplace, TSynSearchOptions AOptions) {
  // An empty text is found at each position without moving on, so replacing all would not end.
  if (ASearch.empty()) return 0;
  const bool back = (AOptions & ssoBackwards) != 0;
  const Integer lines = std::max<Integer>(1, FLines->Count());
  // Starts on the side of the selection that lies ahead in the search direction, so repeating a
  // search goes on to the next match and does not find the selected one again.
  TBufferCoord from = back ? BlockBegin() : BlockEnd();
  if (AOptions & ssoEntireScope) from = back ? TBufferCoord{static_cast<Integer>(LineText(lines).size()) + 1, lines} : TBufferCoord{1, 1};
  const bool replace = (AOptions & (ssoReplace | ssoReplaceAll)) != 0;
  if (replace && GetReadOnly()) return 0;
  Integer found = 0;
  TBufferCoord b, e;
  if (!replace) {
    if (Find(ASearch, AOptions, from, b, e)) {
      SetSelection(back ? e : b, back ? b : e);
      return 1;
    }
    return 0;
  }
  // One group for the whole run, so a single undo takes back all its replacements.
  BeginChange();
  {
    vcl::TScopeExit done([this] { EndChange(); });
    while (Find(ASearch, AOptions, from, b, e)) {
      ++found;
      DeleteText(b, e);
      const TBufferCoord end = AReplace.empty() ? b : InsertText(b, AReplace);
      FSelAnchor = b;
      FCaret = end;
      // Goes on behind the inserted text, or before it when searching backwards. A replacement
      // that contains the search text is therefore not searched again, and replacing "a" by "aa"
      // comes to an end.
      from = back ? b : end;
      if (!(AOptions & ssoReplaceAll)) break;
    }
  }
  EnsureCursorPosVisible();
  UpdateCaret();
  Invalidate();
  return found;
}

// ---- settings and view ----

void TCustomSynEdit::SetHighlighter(TSynCustomHighlighter* AValue) {
  if (FHighlighter == AValue) return;
  if (FHighlighter) FHighlighter->RemoveFreeNotification(this);
  FHighlighter = AValue;
  if (FHighlighter) FHighlighter->FreeNotification(this);
  // Stored ranges are values of the old highlighter and mean nothing to the new one.
  InvalidateRanges(0);
  Invalidate();
}

void TCustomSynEdit::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TCustomControl::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FHighlighter) {
    // Cleared before the repaint, which then draws plain text in the editor's font and colour.
    FHighlighter = nullptr;
    Invalidate();
  }
}

void TCustomSynEdit::SetActiveLineColor(vcl::TColor AValue) {
  FActiveLineColor = AValue;
  Invalidate();
}

Integer TCustomSynEdit::CharWidth() const {
  // Measured once and kept until FontChanged or CreateWnd sets it to 0. One letter stands for all,
  // as each character gets the same cell. The minimum of 1 is needed because the width is used as
  // a divisor.
  if (FCharWidth == 0) {
    vcl::TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*Font());
    FCharWidth = std::max<Integer>(1, canvas->TextWidth(u"M"));
  }
  return FCharWidth;
}

Integer TCustomSynEdit::LineHeight() const {
  if (FLineHeight == 0) {
    vcl::TCanvas* canvas = Canvas();
    canvas->Font()->Assign(*Font());
    FLineHeight = std::max<Integer>(1, canvas->TextHeight(u"Mg"));
  }
  return FLineHeight;
}

void TCustomSynEdit::FontChanged(vcl::TObject* Sender) {
  // Zeroed before the base class passes the change on, so whatever it sets off measures the new
  // font.
  FCharWidth = FLineHeight = 0;
  vcl::TCustomControl::FontChanged(Sender);
}

void TCustomSynEdit::CreateWnd() {
  FCharWidth = FLineHeight = 0;
  vcl::TCustomControl::CreateWnd();
}

Integer TCustomSynEdit::GutterWidth() const {
  if (!FGutter.Visible) return 0;
  if (!FGutter.ShowLineNumbers) return 16;
  const Integer digits = std::max<Integer>(FGutter.DigitCount,
                                           static_cast<Integer>(vcl::IntToStr(std::max<Integer>(1, FLines->Count())).size()));
  // Digits, one spare cell and 4 pixels: 12345 lines with a DigitCount of 4 need 5 digits, and
  // cells of 8 pixels give 6 * 8 + 4 = 52. The gutter widens when the line count gains a digit
  // beyond DigitCount.
  return (digits + 1) * CharWidth() + 4;
}

Integer TCustomSynEdit::LinesInWindow() const {
  // Counts whole rows and gives at least 1, so a page move gets somewhere even in a window lower
  // than one line.
  return std::max<Integer>(1, const_cast<TCustomSynEdit*>(this)->ClientRect().Height() / LineHeight());
}

Integer TCustomSynEdit::CharsInWindow() const {
  return std::max<Integer>(1, (const_cast<TCustomSynEdit*>(this)->ClientRect().Width() - GutterWidth()) / CharWidth());
}

Integer TCustomSynEdit::MaxTopLine() const {
  const Integer window = LinesInWindow(), count = FLines->Count();
  // 100 lines in a window of 20 give 81, which leaves the last page full. A text shorter than the
  // window gives 1.
  if (!FWordWrap) return std::max<Integer>(1, count - window + 1);
  // Wrapped lines take several rows each: the first line from which the rest fits the window, or
  // the last line when even that one does not fit.
  Integer top = std::max<Integer>(1, count), rows = RowsOf(top);
  while (top > 1 && rows + RowsOf(top - 1) <= window) rows += RowsOf(--top);
  return top;
}

void TCustomSynEdit::SetTopLine(Integer AValue) {
  // Callers may pass a number outside the text, such as a page beyond its start or the 1 << 30
  // that stands for the bottom; this brings it into range.
  AValue = std::clamp<Integer>(AValue, 1, MaxTopLine());
  if (AValue == FTopLine) return;
  FTopLine = AValue;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomSynEdit::SetLeftChar(Integer AValue) {
  // Wrapped rows fit the window, so there is nothing to scroll sideways.
  AValue = FWordWrap ? 1 : std::max<Integer>(1, AValue);
  if (AValue == FLeftChar) return;
  FLeftChar = AValue;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomSynEdit::SetTabWidth(Integer AValue) {
  // At least 1, because ecTab divides by the width.
  AValue = std::clamp<Integer>(AValue, 1, 256);
  if (AValue == FTabWidth) return;
  FTabWidth = AValue;
  // Every line with a tab takes another width.
  FLongestValid = false;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomSynEdit::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  if (FWordWrap) FLeftChar = 1;
  UpdateScrollBars();
  UpdateCaret();
  Invalidate();
}

void TCustomSynEdit::SetScrollBars(vcl::TScrollStyle AValue) {
  if (FScrollBars == AValue) return;
  FScrollBars = AValue;
  UpdateScrollBars();
}

// Gives the index from 0 at which each row of the line starts. The first is 0, even for an empty
// line or without word wrap. In 10 columns "hello brave world" gives 0, 6 and 12: each cut falls
// inside a word and goes back to just behind the blank before it.
std::vector<Integer> TCustomSynEdit::RowStarts(const String& ALine) const {
  std::vector<Integer> starts{0};
  if (!FWordWrap) return starts;
  const Integer cols = CharsInWindow();
  const auto len = static_cast<Integer>(ALine.size());
  const auto blank = [&](Integer AIndex) {
    const vcl::Char c = ALine[static_cast<size_t>(AIndex)];
    return c == u' ' || c == u'\t';
  };
  Integer start = 0;
  for (;;) {
    // The characters that fit in the window's columns, one at least (a tab wider than the window).
    Integer end = start;
    for (Integer column = 0; end < len; ++end) {
      column = ColumnAfter(column, ALine[static_cast<size_t>(end)]);
      if (column > cols && end > start) break;
    }
    if (end >= len) break;
    // A row that would cut a word ends after its last blank instead, when it has one.
    if (!blank(end)) {
      Integer k = end;
      while (k > start && !blank(k - 1)) --k;
      // A word longer than the row has no blank to go back to: k reaches start, and the word is
      // cut at the window's edge. Each row therefore takes at least one character and the loop
      // ends.
      if (k > start) end = k;
    }
    starts.push_back(end);
    start = end;
  }
  return starts;
}

Integer TCustomSynEdit::RowOf(const std::vector<Integer>& AStarts, Integer AChar) {
  // Finds the last start that is not after the character. With starts 0, 6 and 12, Char 7 has
  // index 6 and lies on row 1, while Char 6 still lies on row 0.
  const auto j = std::upper_bound(AStarts.begin(), AStarts.end(), AChar - 1) - AStarts.begin() - 1;
  return std::max<Integer>(0, static_cast<Integer>(j));
}

Integer TCustomSynEdit::ColumnOf(const String& ALine, Integer AStart, Integer AIndex) const {
  // Characters inside the line count with their width, tabs included, and places beyond its end
  // count one column each: index 8 on "abc" gives 3 + 5 = 8.
  const Integer end = std::clamp<Integer>(AIndex, AStart, std::max<Integer>(AStart, static_cast<Integer>(ALine.size())));
  Integer column = 0;
  for (Integer i = AStart; i < end; ++i)
    column = ColumnAfter(column, ALine[static_cast<size_t>(i)]);
  return column + std::max<Integer>(0, AIndex - end);
}

// The inverse of ColumnOf: finds the place nearest an offset from AStart. AUnitsPerCell is 1 for
// an offset in columns and the cell width for one in pixels.
Integer TCustomSynEdit::IndexAt(const String& ALine, Integer AStart, Integer AEnd, Integer AOffset,
                                Integer AUnitsPerCell, bool APastEnd) const {
  const auto offset = static_cast<vcl::Int64>(std::max<Integer>(0, AOffset));
  const Integer end = std::min<Integer>(AEnd, static_cast<Integer>(ALine.size()));
  Integer i = AStart, column = 0;
  // The first character whose middle lies beyond the offset: the place before it.
  for (; i < end; ++i) {
    const Integer next = ColumnAfter(column, ALine[static_cast<size_t>(i)]);
    // Both sides are doubled to avoid halves. With cells of 8 pixels the first middle is at 4:
    // offset 3 gives 6 < 8 and the place before the character, offset 5 gives 10 and goes on to
    // the place after it.
    if (2 * offset < static_cast<vcl::Int64>(column + next) * AUnitsPerCell) return i;
    column = next;
  }
  if (!APastEnd) return i;
  // Beyond the text whole cells are counted, rounded to the nearest: after 2 columns of 8 pixels,
  // offset 30 gives (30 - 16 + 4) / 8 = 2 more places. The clamp keeps a huge offset from
  // overflowing the index.
  const vcl::Int64 beyond = (offset - static_cast<vcl::Int64>(column) * AUnitsPerCell + AUnitsPerCell / 2) / AUnitsPerCell;
  return i + static_cast<Integer>(std::clamp<vcl::Int64>(beyond, 0, std::numeric_limits<Integer>::max() / 2 - i));
}

// Counts the column from 1 and as shown, with tabs at their width, from the start of the screen
// row that holds the position.
Integer TCustomSynEdit::RowColumn(TBufferCoord APos) const {
  const String line = LineText(APos.Line);
  if (!FWordWrap) return ColumnOf(line, 0, APos.Char - 1) + 1;
  const std::vector<Integer> starts = RowStarts(line);
  return ColumnOf(line, starts[static_cast<size_t>(RowOf(starts, APos.Char))], APos.Char - 1) + 1;
}

TBufferCoord TCustomSynEdit::RowsAway(TBufferCoord APos, Integer ARows, Integer AColumn) const {
  const Integer lines = std::max<Integer>(1, FLines->Count());
  Integer line = APos.Line;
  std::vector<Integer> starts = RowStarts(LineText(line));
  // Counted from the first row of the starting line, so it may be negative or too large until the
  // loops carry it into other lines. Two rows up from row 1 gives -1; if the line above has 3
  // rows, that becomes 2, its last row.
  Integer row = RowOf(starts, APos.Char) + ARows;
  // Over the lines' rows to the row wanted, stopping at the first and the last row of the text.
  while (row < 0 && line > 1) {
    starts = RowStarts(LineText(--line));
    row += static_cast<Integer>(starts.size());
  }
  while (row >= static_cast<Integer>(starts.size()) && line < lines) {
    row -= static_cast<Integer>(starts.size());
    starts = RowStarts(LineText(++line));
  }
  row = std::clamp<Integer>(row, 0, static_cast<Integer>(starts.size()) - 1);
  const auto j = static_cast<size_t>(row);
  // The column as far as the row reaches: a row that wraps ends before the next row's first
  // character, the last row after the line's last one.
  const String text = LineText(line);
  const Integer last = j + 1 < starts.size() ? starts[j + 1] - 1 : static_cast<Integer>(text.size());
  const Integer at = IndexAt(text, starts[j], last + 1, std::max<Integer>(1, AColumn) - 1, 1, false);
  return {std::min(at, last) + 1, line};
}

void TCustomSynEdit::EnsureCursorPosVisible() {
  const Integer rows = LinesInWindow();
  if (FCaret.Line < FTopLine) SetTopLine(FCaret.Line);
  else if (FCaret.Line >= FTopLine + rows) SetTopLine(FCaret.Line - rows + 1);
  if (FWordWrap) {
    // Wrapped lines take several rows: the caret's row must be inside the window too.
    while (FTopLine < FCaret.Line && RowColumnToPixels(FCaret).Y + LineHeight() > rows * LineHeight()) {
      const Integer before = FTopLine;
      SetTopLine(FTopLine + 1);
      // SetTopLine stops at the last allowed top line; without this test the loop would go on
      // there without end.
      if (FTopLine == before) break;
    }
    return;
  }
  // Compares columns and not characters, since a tab before the caret takes several cells.
  const Integer cols = CharsInWindow(), column = RowColumn(FCaret);
  if (column < FLeftChar) SetLeftChar(column);
  else if (column >= FLeftChar + cols) SetLeftChar(column - cols + 1);
}

TBufferCoord TCustomSynEdit::PixelsToRowColumn(Integer X, Integer Y) const {
  const Integer cw = CharWidth();
  // A point in the gutter counts as the left edge of the text.
  const Integer offset = std::max<Integer>(0, X - GutterWidth());
  if (!FWordWrap) {
    const bool pastEol = (FOptions & eoScrollPastEol) != 0;
    // A point above the window counts as the top line and one below the text as the last line,
    // which a drag with the mouse can reach.
    const Integer row = Clamp({1, FTopLine + std::max<Integer>(0, Y) / LineHeight()}, false).Line;
    const String line = LineText(row);
    // The FLeftChar - 1 columns scrolled out are added in pixels, so the offset counts from the
    // start of the line.
    return Clamp({IndexAt(line, 0, static_cast<Integer>(line.size()), offset + (FLeftChar - 1) * cw, cw, pastEol) + 1, row},
                 pastEol);
  }
  // The line whose rows hold Y, then the row within it.
  Integer row = std::max<Integer>(0, Y) / LineHeight(), line = FTopLine;
  // Takes off the rows of each line until the rest falls inside one. With lines of 2, 1 and 3 rows
  // from the top, row 4 becomes 2, then 1: the second row of the third line.
  for (Integer rows = RowsOf(line); line < FLines->Count() && row >= rows; rows = RowsOf(line)) {
    row -= rows;
    ++line;
  }
  const String text = LineText(line);
  const std::vector<Integer> starts = RowStarts(text);
  // A point below the text falls on the last row of the last line.
  const auto j = static_cast<size_t>(std::min<Integer>(row, static_cast<Integer>(starts.size()) - 1));
  const Integer rowEnd = j + 1 < starts.size() ? starts[j + 1] : static_cast<Integer>(text.size());
  Integer col = IndexAt(text, starts[j], rowEnd, offset, cw, false);
  // A row that wraps ends where the next one starts: the caret stays before that character.
  if (j + 1 < starts.size()) col = std::min(col, starts[j + 1] - 1);
  return Clamp({col + 1, line}, false);
}

// The result is relative to the window and may lie outside it: negative above the top line or left
// of the view.
vcl::TPoint TCustomSynEdit::RowColumnToPixels(TBufferCoord APos) const {
  const String line = LineText(APos.Line);
  if (!FWordWrap)
    return {GutterWidth() + (ColumnOf(line, 0, APos.Char - 1) - (FLeftChar - 1)) * CharWidth(),
            (APos.Line - FTopLine) * LineHeight()};
  Integer row = 0;
  // One of the two loops runs at most. The first counts the rows down to the position's line, the
  // second gives a negative number for a line above the view.
  for (Integer l = FTopLine; l < APos.Line; ++l) row += RowsOf(l);
  for (Integer l = APos.Line; l < FTopLine; ++l) row -= RowsOf(l);
  const std::vector<Integer> starts = RowStarts(line);
  const auto j = std::max<Integer>(
      0, static_cast<Integer>(std::upper_bound(starts.begin(), starts.end(), APos.Char - 1) - starts.begin()) - 1);
  return {GutterWidth() + ColumnOf(line, starts[static_cast<size_t>(j)], APos.Char - 1) * CharWidth(),
          (row + j) * LineHeight()};
}

void TCustomSynEdit::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // A bar the editor may not show gets no range, which hides it.
  const bool vertical = FScrollBars == vcl::ssVertical || FScrollBars == vcl::ssBoth;
  const bool horizontal = !FWordWrap && (FScrollBars == vcl::ssHorizontal || FScrollBars == vcl::ssBoth);
  vcl::TScrollInfo v;
  v.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  // Scroll positions count from 0 while FTopLine and FLeftChar count from 1, hence the - 1 here
  // and the + 1 in ScrollTarget.
  v.nMax = vertical ? std::max<Integer>(0, FLines->Count() - 1) : 0;
  v.nPage = static_cast<vcl::Cardinal>(LinesInWindow());
  v.nPos = FTopLine - 1;
  vcl::SetScrollInfo(Handle(), vcl::SB_VERT, v, true);
  // The whole text is measured only after a change that may have shortened the longest line;
  // otherwise InsertText and DeleteText keep the value up to date.
  if (!FLongestValid) {
    FLongest = 0;
    for (Integer i = 0; i < FLines->Count(); ++i)
      FLongest = std::max<Integer>(FLongest, LineWidth(FLines->Strings(i)));
    FLongestValid = true;
  }
  vcl::TScrollInfo h;
  h.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  // The range from 0 to FLongest holds one column more than the longest line, which leaves room
  // for the caret behind it.
  h.nMax = horizontal ? FLongest : 0;
  h.nPage = static_cast<vcl::Cardinal>(CharsInWindow());
  h.nPos = FLeftChar - 1;
  vcl::SetScrollInfo(Handle(), vcl::SB_HORZ, h, true);
}

void TCustomSynEdit::UpdateCaret() {
  // Windows has one caret for all windows of a thread, so an editor without the focus must not
  // move it.
  if (!HandleAllocated() || !Focused()) return;
  const vcl::TPoint p = RowColumnToPixels(FCaret);
  vcl::SetCaretPos(p.X, p.Y);
}

void TCustomSynEdit::StatusChanged() {
  if (FCommandDepth > 0) {
    // However often the status changes within a command, OnStatusChange runs once after it.
    FStatusChangeWaiting = true;
    return;
  }
  if (OnStatusChange) OnStatusChange(this);
}

void TCustomSynEdit::DoChange() {
  if (OnChange) OnChange(this);
}

void TCustomSynEdit::DoLinesChanged() { UpdateScrollBars(); }

void TCustomSynEdit::DoOnPaintTransient(TTransientType ATransientType) {
  if (OnPaintTransient) OnPaintTransient(this, Canvas(), ATransientType);
}

// ---- painting ----

/// The columns of one row of a line on the screen, from AStart to AEnd (indexes from 0): where each
/// of its characters starts, counted from the row's start, and each place after its end a cell on.
class TCustomSynEdit::TRowColumns {
 public:
  TRowColumns(const TCustomSynEdit& AEditor, const String& ALine, Integer AStart, Integer AEnd)
      : Start(AStart), End(AEnd) {
    // A row without a tab needs no table: a cell for each character.
    if (ALine.find(u'\t', static_cast<size_t>(AStart)) >= static_cast<size_t>(AEnd)) return;
    // One entry more than there are characters: the last is the row's width, from which places
    // beyond the end are counted. With a tab width of 4, "a", a tab and "b" give 0, 1, 4 and 5;
    // column 2 then belongs to the tab at index 1, and place 4 starts at column 6.
    FColumns.resize(static_cast<size_t>(AEnd - AStart + 1));
    Integer column = 0;
    for (Integer i = AStart; i < AEnd; ++i) {
      FColumns[static_cast<size_t>(i - AStart)] = column;
      column = AEditor.ColumnAfter(column, ALine[static_cast<size_t>(i)]);
    }
    FColumns.back() = column;
  }
  /// The column at which the place AIndex starts.
  Integer At(Integer AIndex) const {
    const Integer k = AIndex - Start;
    if (FColumns.empty()) return k;
    const auto last = static_cast<Integer>(FColumns.size()) - 1;
    return k <= last ? FColumns[static_cast<size_t>(k)] : FColumns.back() + k - last;
  }
  /// The place that shows column AColumn (the tab that covers it, or a place after the end).
  Integer IndexOfColumn(Integer AColumn) const {
    if (FColumns.empty()) return Start + AColumn;
    if (AColumn >= FColumns.back()) return End + AColumn - FColumns.back();
    return Start + static_cast<Integer>(std::upper_bound(FColumns.begin(), FColumns.end(), AColumn) - FColumns.begin()) - 1;
  }
  const Integer Start, End;

 private:
  std::vector<Integer> FColumns;
};

void TCustomSynEdit::PrepareRanges() {
  if (!FHighlighter) return;
  // Only the lines above the view whose ranges are not known yet are scanned: an edit in view
  // costs nothing here, however long the text.
  if (FRangesValid < 1) {
    FRanges.assign(1, 0);
    FRangesValid = 1;
  }
  if (static_cast<Integer>(FRanges.size()) < FTopLine) FRanges.resize(FTopLine);
  for (Integer i = FRangesValid; i < FTopLine; ++i) {
    // A line is scanned to its end just for the state it leaves behind, such as a comment still
    // open, in which the next line starts.
    FHighlighter->SetRange(FRanges[i - 1]);
    FHighlighter->SetLine(LineText(i), i);
    while (!FHighlighter->GetEol()) FHighlighter->Next();
    FRanges[i] = FHighlighter->GetRange();
  }
  FRangesValid = std::max(FRangesValid, FTopLine);
  // Leaves the highlighter in the state for the top line. Paint sets no range again, so it has to
  // hand over the lines in order from there.
  FHighlighter->SetRange(FRanges[FTopLine - 1]);
}

// Draws from the bottom up: gutter, background, then for each line its own colour, the text and
// the selection, and last the right edge. The transient handlers draw before and after all of
// this.
void TCustomSynEdit::Paint() {
  vcl::TCanvas* canvas = Canvas();
  canvas->Font()->Assign(*Font());
  const vcl::TRect client = ClientRect();
  const Integer cw = CharWidth(), lh = LineHeight(), gw = GutterWidth();
  const Integer columns = CharsInWindow();  // whole columns in view; one more shows in part
  DoOnPaintTransient(ttBefore);

  // The lines in view, each with its top and the starts of its rows (one row without word wrap).
  struct TShownLine {
    Integer Line, Y;
    std::vector<Integer> Starts;
  };
  std::vector<TShownLine> shown;
  // A line that shows only in part at the bottom is taken in as well. The row starts are kept, so
  // wrapping is worked out once for the gutter and the text.
  for (Integer l = FTopLine, y = 0; l <= FLines->Count() && y <= client.Bottom; ++l) {
    shown.push_back({l, y, RowStarts(LineText(l))});
    y += static_cast<Integer>(shown.back().Starts.size()) * lh;
  }
  if (gw > 0) {
    canvas->Brush()->SetColor(FGutter.Color);
    canvas->FillRect({0, 0, gw, client.Bottom});
    if (FGutter.ShowLineNumbers) {
      canvas->Font()->SetColor(vcl::clWindowText);
      for (const TShownLine& s : shown) {
        const String number = vcl::IntToStr(s.Line);
        // Right-aligned: the number's cells are taken back from a point 4 pixels before the
        // gutter's edge.
        canvas->TextOut(gw - 4 - static_cast<Integer>(number.size()) * cw, s.Y, number);
      }
    }
  }
  canvas->Brush()->SetColor(Color());
  canvas->FillRect({gw, 0, client.Right, client.Bottom});

  PrepareRanges();
  const TBufferCoord selBegin = BlockBegin(), selEnd = BlockEnd();
  // Whether a run of ten characters of the style takes exactly ten cells (known per style, per paint).
  std::array<int, 16> advanceKnown{};
  auto evenAdvance = [&](vcl::Byte AStyle) {
    // 0 means not measured yet, 1 even and 2 uneven. The mask keeps the index within the 16
    // entries.
    int& known = advanceKnown[AStyle & 15];
    if (known == 0) {
      canvas->Font()->SetStyle(AStyle);
      // Wide and narrow characters are both measured, since a proportional font fails at least
      // one. Ten at once bring out a fraction of a pixel that a single width would hide.
      const bool even = canvas->TextWidth(u"MMMMMMMMMM") == 10 * cw && canvas->TextWidth(u"i.i,i:i;il") == 10 * cw;
      known = even ? 1 : 2;
    }
    return known == 1;
  };
  // How far a style's text goes down to sit on the line's baseline, the editor font's: a bold face
  // may reach higher than the regular one, and drawn from the cell's top it would sit lower than the
  // regular text beside it (negative: drawn higher; known per style, per paint).
  const Integer baseline = canvas->FontMetrics().Ascent;
  std::array<std::optional<Integer>, 16> dropKnown{};
  auto baselineDrop = [&](vcl::Byte AStyle) {
    std::optional<Integer>& known = dropKnown[AStyle & 15];
    if (!known) {
      canvas->Font()->SetStyle(AStyle);
      // If the regular face reaches 12 pixels above the baseline and the bold one 13, the result
      // is -1, and bold text is drawn one pixel higher.
      known = baseline - canvas->FontMetrics().Ascent;
    }
    return *known;
  };
  for (const TShownLine& shownLine : shown) {
    const Integer l = shownLine.Line, y = shownLine.Y;
    const std::vector<Integer>& starts = shownLine.Starts;
    const auto rows = static_cast<Integer>(starts.size());
    const String line = LineText(l);
    const auto len = static_cast<Integer>(line.size());
    // The columns of each row: where each character starts, counted from the row's start.
    std::vector<TRowColumns> rowColumns;
    for (Integer j = 0; j < rows; ++j) {
      const Integer rowStart = starts[static_cast<size_t>(j)];
      rowColumns.emplace_back(*this, line, rowStart, j + 1 < rows ? starts[static_cast<size_t>(j + 1)] : len);
    }
    // Calls AEach(x, y, from, count, columns) for the part of the characters [AFrom, AFrom + ACount)
    // on each row in view: x is the pixel of AFrom's part on that row, columns the row's. Only the
    // columns in view are handed on: what is scrolled out to the left would cover the gutter, and a
    // very long line would cost its whole length at every paint.
    auto eachRow = [&](Integer AFrom, Integer ACount, auto&& AEach) {
      if (!FWordWrap) {
        const TRowColumns& r = rowColumns.front();
        const Integer left = FLeftChar - 1;
        const Integer from = std::max(AFrom, r.IndexOfColumn(left));
        // left + columns is the column that shows in part at the right edge; the + 1 makes the end
        // exclusive.
        const Integer to = std::min(AFrom + ACount, r.IndexOfColumn(left + columns) + 1);
        // A tab partly scrolled out starts left of the view, so x may be smaller than gw; the
        // selection cuts its rectangle there.
        if (to > from) AEach(gw + (r.At(from) - left) * cw, y, from, to - from, r);
        return;
      }
      for (Integer j = 0; j < rows && y + j * lh <= client.Bottom; ++j) {
        const TRowColumns& r = rowColumns[static_cast<size_t>(j)];
        // The last row may go on past the text, which lets the selection show a selected line
        // break. Other rows end where the next one starts.
        const Integer rowEnd = j + 1 < rows ? r.End : std::max(AFrom + ACount, r.Start);
        const Integer from = std::max(AFrom, r.Start), to = std::min(AFrom + ACount, rowEnd);
        if (to > from) AEach(gw + r.At(from) * cw, y + j * lh, from, to - from, r);
      }
    };
    vcl::TColor background = Color(), special = vcl::clNone;
    if (l == FCaret.Line && FActiveLineColor != vcl::clNone) background = FActiveLineColor;
    bool isSpecial = false;
    vcl::TColor fg = vcl::clNone;
    // Asked after the active line's colour is chosen, so a special background replaces it.
    if (OnSpecialLineColors) OnSpecialLineColors(this, l, isSpecial, fg, special);
    if (isSpecial && special != vcl::clNone) background = special;
    if (background != Color()) {
      canvas->Brush()->SetColor(background);
      canvas->FillRect({gw, y, client.Right, y + rows * lh});
    }
    auto drawPart = [&](Integer AX, Integer AY, const String& AText, vcl::TColor AColor, vcl::Byte AStyle) {
      // Parts that end before the text area or start beyond the window are left out.
      if (AX + static_cast<Integer>(AText.size()) * cw < gw || AX > client.Right) return;
      canvas->Font()->SetColor(isSpecial && fg != vcl::clNone ? fg : AColor);
      AY += baselineDrop(AStyle);
      canvas->Font()->SetStyle(AStyle);
      // With a clear brush the text leaves the line's colour or the selection behind it visible.
      // It is set back to solid afterwards because the rectangles drawn later need it.
      canvas->Brush()->SetStyle(vcl::bsClear);
      if (evenAdvance(AStyle)) {
        canvas->TextOut(AX, AY, AText);
      } else {
        // A font whose characters do not all advance by the cell width (fractional advances, a bold
        // face wider than the regular one) is drawn one cell at a time, so columns stay in line.
        for (size_t i = 0; i < AText.size(); ++i)
          canvas->TextOut(AX + static_cast<Integer>(i) * cw, AY, vcl::StringView(AText).substr(i, 1));
      }
      canvas->Brush()->SetStyle(vcl::bsSolid);
    };
    // Each stretch between tabs is drawn in its columns; a tab shows as the blank it leaves.
    auto drawRun = [&](Integer AFrom, const String& AText, vcl::TColor AColor, vcl::Byte AStyle) {
      eachRow(AFrom, static_cast<Integer>(AText.size()),
              [&](Integer AX, Integer AY, Integer APartFrom, Integer ACount, const TRowColumns& AColumns) {
                for (Integer i = APartFrom, end = APartFrom + ACount; i < end;) {
                  if (AText[static_cast<size_t>(i - AFrom)] == u'\t') {
                    ++i;
                    continue;
                  }
                  Integer stretch = i;
                  while (stretch < end && AText[static_cast<size_t>(stretch - AFrom)] != u'\t') ++stretch;
                  // AX belongs to the first character of the part, so the stretch is moved by the
                  // columns between the two, with tabs counted at their width.
                  drawPart(AX + (AColumns.At(i) - AColumns.At(APartFrom)) * cw, AY,
                           AText.substr(static_cast<size_t>(i - AFrom), static_cast<size_t>(stretch - i)), AColor,
                           AStyle);
                  i = stretch;
                }
              });
    };
    if (FHighlighter) {
      FHighlighter->SetLine(line, l);
      for (; !FHighlighter->GetEol(); FHighlighter->Next()) {
        TSynHighlighterAttributes* attr = FHighlighter->GetTokenAttribute();
        // Blanks draw nothing; the background is already there.
        if (FHighlighter->GetTokenKind() == tkSpace) continue;
        drawRun(FHighlighter->GetTokenPos(), FHighlighter->GetToken(), attr ? attr->Foreground : Font()->Color(),
                attr ? attr->Style : 0);
      }
    } else {
      drawRun(0, line, Font()->Color(), Font()->Style());
    }
    // The selection over the text: its own colours.
    if (selBegin < selEnd && l >= selBegin.Line && l <= selEnd.Line) {
      const Integer from = l == selBegin.Line ? selBegin.Char - 1 : 0;
      // One place more than the text when the selection goes on to the next line: the line break
      // shows as a cell, and a selected empty line can be seen.
      const Integer to = l == selEnd.Line ? selEnd.Char - 1 : static_cast<Integer>(line.size()) + 1;
      if (to > from) {
        eachRow(from, to - from,
                [&](Integer AX, Integer AY, Integer APartFrom, Integer ACount, const TRowColumns& AColumns) {
                  canvas->Brush()->SetColor(vcl::clHighlight);
                  const Integer width = AColumns.At(APartFrom + ACount) - AColumns.At(APartFrom);
                  canvas->FillRect({std::max(AX, gw), AY, AX + width * cw, AY + lh});
                });
        // The highlight has covered the text, so it is drawn again. The cell for the line break
        // has no character, and from may already lie at the end of the line, which leaves nothing
        // to draw.
        const String text = from < static_cast<Integer>(line.size()) ? line.substr(from, to - from) : String();
        if (!text.empty()) drawRun(from, text, vcl::clHighlightText, 0);
      }
    }
  }
  if (FRightEdge > 0 && !FWordWrap) {
    // The edge scrolls with the text: at column 80 with FLeftChar 11 it stands 70 cells right of
    // the gutter.
    const Integer x = gw + (FRightEdge - (FLeftChar - 1)) * cw;
    if (x > gw && x < client.Right) {
      canvas->Pen()->SetColor(vcl::clSilver);
      canvas->MoveTo(x, 0);
      canvas->LineTo(x, client.Bottom);
    }
  }
  DoOnPaintTransient(ttAfter);
}

// ---- input ----

void TCustomSynEdit::WMGetDlgCode(vcl::TMessage& Message) {
  // Without this answer a dialog would keep the arrow keys, and Tab too, for moving the focus
  // between its controls.
  Message.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTCHARS | (FWantTabs ? vcl::DLGC_WANTTAB : 0);
}

namespace {
Integer ScrollTarget(const vcl::TMessage& Message, Integer ACurrent, Integer APage) {
  switch (vcl::LoWord(Message.WParam)) {
    case vcl::SB_LINEUP: return ACurrent - 1;
    case vcl::SB_LINEDOWN: return ACurrent + 1;
    case vcl::SB_PAGEUP: return ACurrent - APage;
    case vcl::SB_PAGEDOWN: return ACurrent + APage;
    case vcl::SB_THUMBPOSITION:
    // UpdateScrollBars sets the thumb from 0, while lines and columns count from 1.
    case vcl::SB_THUMBTRACK: return static_cast<Integer>(vcl::HiWord(Message.WParam)) + 1;
    case vcl::SB_TOP: return 1;
    case vcl::SB_BOTTOM: return 1 << 30;
    default: return ACurrent;
  }
}
}  // namespace

void TCustomSynEdit::WMVScroll(vcl::TMessage& Message) {
  SetTopLine(ScrollTarget(Message, FTopLine, LinesInWindow()));
  Message.Result = 0;
}

void TCustomSynEdit::WMHScroll(vcl::TMessage& Message) {
  SetLeftChar(ScrollTarget(Message, FLeftChar, CharsInWindow()));
  Message.Result = 0;
}

void TCustomSynEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  const bool shift = (Shift & vcl::ssShift) != 0, ctrl = (Shift & vcl::ssCtrl) != 0;
  // Added to a move, it gives the selecting form that ExecuteCommand takes apart again.
  const TSynEditorCommand sel = shift ? ecSelection : 0;
  TSynEditorCommand command = ecNone;
  switch (Key) {
    case vcl::VK_LEFT: command = (ctrl ? ecWordLeft : ecLeft) + sel; break;
    case vcl::VK_RIGHT: command = (ctrl ? ecWordRight : ecRight) + sel; break;
    // With Ctrl the view scrolls and the caret stays, so Shift adds nothing there.
    case vcl::VK_UP: command = ctrl ? ecScrollUp : ecUp + sel; break;
    case vcl::VK_DOWN: command = ctrl ? ecScrollDown : ecDown + sel; break;
    case vcl::VK_HOME: command = (ctrl ? ecEditorTop : ecLineStart) + sel; break;
    case vcl::VK_END: command = (ctrl ? ecEditorBottom : ecLineEnd) + sel; break;
    case vcl::VK_PRIOR: command = (ctrl ? ecPageTop : ecPageUp) + sel; break;
    case vcl::VK_NEXT: command = (ctrl ? ecPageBottom : ecPageDown) + sel; break;
    case vcl::VK_BACK: command = ctrl ? ecDeleteLastWord : ecDeleteLastChar; break;
    // Shift is tested first, so with both keys held this cuts; for Insert it pastes.
    case vcl::VK_DELETE: command = shift ? ecCut : ctrl ? ecDeleteWord : ecDeleteChar; break;
    case vcl::VK_INSERT: command = shift ? ecPaste : ctrl ? ecCopy : ecToggleMode; break;
    case vcl::VK_RETURN: command = ctrl ? ecInsertLine : ecLineBreak; break;
    case vcl::VK_TAB:
      // With Ctrl, or without FWantTabs, the key is left alone for others to use.
      if (FWantTabs && !ctrl) command = shift ? ecShiftTab : ecTab;
      break;
    default:
      if (ctrl) {
        switch (Key) {
          case 'A': command = ecSelectAll; break;
          case 'C': command = ecCopy; break;
          case 'X': command = ecCut; break;
          case 'V': command = ecPaste; break;
          case 'Z': command = shift ? ecRedo : ecUndo; break;
          case 'Y': command = ecDeleteLine; break;
          default: break;
        }
      }
  }
  if (command == ecNone) return;
  // Zeroed only for a key the editor uses, so others pass on. It happens before the command, after
  // which the editor may no longer exist.
  Key = 0;
  CommandProcessor(command, u'\0', nullptr);
}

void TCustomSynEdit::KeyPress(vcl::Char& Key) {
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::KeyPress(Key); })) return;  // OnKeyPress may close the form
  if (Key < u' ') return;  // control characters come as commands from KeyDown
  const vcl::Char c = Key;
  Key = 0;
  CommandProcessor(ecChar, c, nullptr);
}

void TCustomSynEdit::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  // The editor takes the keyboard before OnMouseDown, as the library's edits do, so a handler that
  // sends the focus elsewhere has the last word. OnMouseDown may close the form too.
  if (Button == vcl::mbLeft && !TakeFocus()) return;
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::MouseDown(Button, Shift, X, Y); })) return;
  if (Button != vcl::mbLeft) return;
  const TBufferCoord pos = PixelsToRowColumn(X, Y);
  if (Shift & vcl::ssDouble) {
    const String line = LineText(pos.Line);
    // Both ends start at the click and grow over identifier characters. Where there are none on
    // either side, the selection stays empty.
    Integer b = pos.Char - 1, e = pos.Char - 1;
    while (b > 0 && b <= static_cast<Integer>(line.size()) && IsIdentChar(line[b - 1])) --b;
    while (e < static_cast<Integer>(line.size()) && IsIdentChar(line[e])) ++e;
    SetSelection({b + 1, pos.Line}, {e + 1, pos.Line});
    // Returns without setting FMouseSelecting, so small movements before the button is released do
    // not change the selected word.
    return;
  }
  MoveCaret(pos, (Shift & vcl::ssShift) != 0);
  KeepCaretX();
  FMouseSelecting = true;
  StatusChanged();
}

void TCustomSynEdit::MouseMove(vcl::TShiftState Shift, Integer X, Integer Y) {
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::MouseMove(Shift, X, Y); })) return;  // OnMouseMove may close the form
  // The button is tested as well, since a release that did not reach MouseUp would leave the flag
  // set and the selection following the mouse.
  if (FMouseSelecting && (Shift & vcl::ssLeft)) MoveCaret(PixelsToRowColumn(X, Y), true);
}

void TCustomSynEdit::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (!vcl::Survives(this, [&] { vcl::TCustomControl::MouseUp(Button, Shift, X, Y); })) return;  // OnMouseUp may close the form
  if (Button == vcl::mbLeft) FMouseSelecting = false;
}

bool TCustomSynEdit::DoMouseWheel(vcl::TShiftState Shift, Integer WheelDelta, vcl::TPoint MousePos) {
  if (vcl::TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // One notch of the wheel is 120 in Windows and moves three lines; a WheelDelta of -240 moves six
  // lines down.
  SetTopLine(FTopLine - WheelDelta / 120 * 3);
  return true;
}

void TCustomSynEdit::Resize() {
  vcl::TCustomControl::Resize();
  // The page sizes of both bars follow from the window's size.
  UpdateScrollBars();
}

void TCustomSynEdit::WMSetFocus(vcl::TMessage& Message) {
  Inherited<vcl::TCustomControl>(Message);
  // Handling the message in the base class may have moved the focus on; a caret is made only if
  // this editor still has it.
  if (!HandleAllocated() || !Focused()) return;
  // A new caret is hidden, so it is placed first and shown after that, and does not flash at a
  // wrong place.
  vcl::CreateCaret(Handle(), 2, LineHeight());
  UpdateCaret();
  vcl::ShowCaret(Handle());
}

void TCustomSynEdit::WMKillFocus(vcl::TMessage& Message) {
  // Another window may already have made its own caret, which DestroyCaret would remove.
  if (HandleAllocated() && vcl::CaretOwner() == Handle()) vcl::DestroyCaret();
  Inherited<vcl::TCustomControl>(Message);
}

// Returns {0, 0} when there is no bracket at APos or its partner is missing.
TBufferCoord TCustomSynEdit::GetMatchingBracket(TBufferCoord APos) const {
  static constexpr vcl::StringView kOpen = u"([{<", kClose = u")]}>";
  const TBufferCoord none{0, 0};
  if (APos.Line < 1 || APos.Line > FLines->Count()) return none;
  const String first = LineText(APos.Line);
  if (APos.Char < 1 || APos.Char > static_cast<Integer>(first.size())) return none;
  const vcl::Char c = first[static_cast<size_t>(APos.Char - 1)];
  const auto o = kOpen.find(c), cl = kClose.find(c);
  if (o == vcl::StringView::npos && cl == vcl::StringView::npos) return none;
  const bool forward = o != vcl::StringView::npos;
  // kOpen and kClose list the pairs in the same order, so an index found in one gives the partner
  // in the other.
  const vcl::Char self = c, partner = forward ? kClose[o] : kOpen[cl];
  Integer depth = 0;
  Integer line = APos.Line, ch = APos.Char;
  String text = first;
  for (;;) {
    ch += forward ? 1 : -1;
    // A loop and not a single test, because an empty line leaves ch out of range again and has to
    // be skipped too.
    while (ch < 1 || ch > static_cast<Integer>(text.size())) {
      line += forward ? 1 : -1;
      if (line < 1 || line > FLines->Count()) return none;
      text = LineText(line);
      ch = forward ? 1 : static_cast<Integer>(text.size());
    }
    const vcl::Char x = text[static_cast<size_t>(ch - 1)];
    // depth counts open brackets of the same kind, other kinds are ignored. From the first bracket
    // of "(a(b)c)" the inner one raises it to 1, the first closing one lowers it to 0, and the
    // last finds 0 and is the partner.
    if (x == self) ++depth;
    else if (x == partner && depth-- == 0) return {ch, line};
  }
}

}  // namespace synedit
