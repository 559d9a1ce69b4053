/*
 * Implements a single-line edit, a list box and a group box that keep their own state and draw
 * themselves on their canvas. In the edit, messages arrive in DefaultHandler and user changes run
 * through ReplaceSelection and SetTextByUser to CMTextChanged, which restores the caret limits,
 * scrolls and reports the change. The caret, anchor and first visible character are indices of
 * UTF-16 units into the text. The list box turns keys and mouse presses into SelectByUser or
 * SelectByUserMulti, which click, while the program's SetItemIndex does not. Handlers can destroy
 * a control, so several paths check that it survives before touching it again.
 */
#include "ui/StdCtrls.h"

#include "ui/StdButtons.h"

#include <algorithm>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "ui/Clipbrd.h"
#include "ui/EllipsisFit.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"

namespace vcl {

namespace {
Cardinal GBeeps = 0;

bool IsWordChar(Char C) noexcept { return C != u' ' && C != u'\t'; }

// Packs two positions into one message result. EM_GETSEL also writes them as whole Integers
// through the pointers its caller passes.
LPARAM PackSel(Integer A, Integer B) noexcept { return MakeLParam(A, B); }

/// AText's width on ACanvas when it is at most ALimit, else some width above ALimit: longer and longer
/// starts are measured, so a text of megabytes costs about as much as fits.
Integer WidthUpTo(TCanvas& ACanvas, StringView AText, Integer ALimit) {
  // With ALimit 100 and 1000 units of text, starts of 64, 128, 256 and 512 units are measured
  // until one is wider than 100, and that width is returned. Callers may therefore use the result
  // as a width only when it does not exceed ALimit.
  for (size_t length = 64; length < AText.size(); length *= 2) {
    const Integer width = ACanvas.TextWidth(AText.substr(0, length));
    if (width > ALimit) return width;
  }
  return ACanvas.TextWidth(AText);
}
}  // namespace

// Collects a character that arrives as two typed units. For U+1F600 the first call gets 0xD83D,
// keeps it in AFirstHalf and returns an empty text; the second gets 0xDE00 and returns both. The
// kept half is taken out on entry, so an ordinary unit after it drops it, and a second half with
// nothing kept before it gives an empty text.
String JoinTypedUnit(Char& AFirstHalf, Char AUnit) {
  const Char first = std::exchange(AFirstHalf, Char(0));
  if (AUnit >= 0xD800 && AUnit <= 0xDBFF) {
    AFirstHalf = AUnit;
    return String();
  }
  if (AUnit >= 0xDC00 && AUnit <= 0xDFFF) return first != 0 ? String{first, AUnit} : String();
  return String(1, AUnit);
}

// The kind of beep is ignored: the call is only counted, for MessageBeepCount to report.
void MessageBeep(Cardinal) noexcept { ++GBeeps; }
Cardinal MessageBeepCount() noexcept { return GBeeps; }

// ---- TCustomEdit ---------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight);
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  // The border is a window style read only when the window is created, which is why SetBorderStyle
  // recreates an existing window.
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::CreateWnd() {
  TCustomControl::CreateWnd();
  ScrollCaretIntoView();
}

// The anchor is where the selection began and the caret is its moving end, so either may be the
// smaller one. With anchor 7 and caret 3 the selection starts at 3 and is 4 units long.
Integer TCustomEdit::SelStart() const noexcept { return std::min(FAnchor, FCaret); }

Integer TCustomEdit::SelLength() const noexcept { return std::abs(FCaret - FAnchor); }

void TCustomEdit::SetSelStart(Integer AValue) {
  const Integer len = static_cast<Integer>(const_cast<TCustomEdit*>(this)->Text().size());
  AValue = std::clamp(AValue, 0, len);
  SetSelection(AValue, AValue);
}

void TCustomEdit::SetSelLength(Integer AValue) {
  const Integer len = static_cast<Integer>(Text().size());
  const Integer start = SelStart();
  // The anchor goes to the old start and the caret to the clamped end. A negative length selects
  // backwards: from start 5 with -2 the anchor is 5 and the caret 3, and SelStart then reads 3.
  SetSelection(start, std::clamp(start + AValue, 0, len));
}

String TCustomEdit::SelText() const {
  const String t = const_cast<TCustomEdit*>(this)->Text();
  return t.substr(static_cast<size_t>(SelStart()), static_cast<size_t>(SelLength()));
}

void TCustomEdit::SetSelText(StringView AValue) {
  // Through EM_REPLACESEL: a descendant sees every replacement of the selection, typed or pasted.
  const String text(AValue);
  // The message carries a bare pointer that DefaultHandler reads up to the terminating zero. A
  // StringView need not end in one, hence the copy, which lives until Perform returns.
  Perform(EM_REPLACESEL, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// Answers EM_REPLACESEL, and so SetSelText. The selected units are about to go, so they count as
// free room: with MaxLength 10, a text of 8 units and 3 selected, 10 - (8 - 3) = 5 units may be
// inserted and the rest is cut off. The caret ends just after the inserted part.
void TCustomEdit::ReplaceSelectedText(StringView AValue) {
  String t = Text();
  const Integer start = SelStart();
  String insert(AValue);
  if (FMaxLength > 0) {
    const Integer room = FMaxLength - (static_cast<Integer>(t.size()) - SelLength());
    size_t keep = static_cast<size_t>(std::clamp<Integer>(room, 0, static_cast<Integer>(insert.size())));
    // A cut between the two halves of a surrogate pair would leave half a character, so the whole
    // character is dropped.
    if (InsideSurrogatePair(insert, keep)) --keep;
    insert.resize(keep);
  }
  t.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), insert);
  SetTextByUser(t, start + static_cast<Integer>(insert.size()));
}

void TCustomEdit::SelectAll() { SetSelection(0, static_cast<Integer>(Text().size())); }

// The clipboard and undo methods go through messages, so a descendant that handles WM_CLEAR,
// WM_COPY and the like sees calls from the program as well as those made by keys.
void TCustomEdit::ClearSelection() { Perform(WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { Perform(WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { Perform(WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { Perform(WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { Perform(WM_UNDO, 0, 0); }

void TCustomEdit::DoClearSelection() {
  if (SelLength() > 0 && EditCanModify()) ReplaceSelection(u"");
}

void TCustomEdit::DoCopy() {
  // A masked edit does not give its text to the clipboard.
  if (SelLength() > 0 && FPasswordChar == 0) Clipboard()->SetAsText(SelText());
}

void TCustomEdit::DoCut() {
  // Checked before anything is deleted: DoCopy does nothing in a masked edit, so going on would
  // lose the text without a copy. Where the text may not be modified, DoClearSelection declines
  // and the cut amounts to a copy.
  if (SelLength() == 0 || FPasswordChar != 0) return;
  DoCopy();
  DoClearSelection();
}

void TCustomEdit::DoPaste() {
  if (!EditCanModify()) return;
  String text = Clipboard()->AsText();
  // A single-line edit takes the clipboard's first line.
  const size_t eol = text.find_first_of(u"\r\n");
  if (eol != String::npos) text.resize(eol);
  ReplaceSelection(text);
}

// Swaps the current text and caret with the saved ones, so there is one level of undo and a second
// undo brings the undone text back. From "ab" changed to "abc", the first call shows "ab" and
// keeps "abc" for the next.
void TCustomEdit::DoUndo() {
  if (!FCanUndo) return;
  const String old = Text();
  const Integer oldCaret = FCaret;
  SetTextByUser(FUndoText, FUndoCaret);
  FUndoText = old;
  FUndoCaret = oldCaret;
  FCanUndo = true;
}

// Zero means no limit, and negative values become zero. Text already longer than the new limit
// stays as it is; the limit is applied when something is inserted.
void TCustomEdit::SetMaxLength(Integer AValue) { FMaxLength = std::max<Integer>(AValue, 0); }

void TCustomEdit::SetHideSelection(bool AValue) {
  FHideSelection = AValue;
  Invalidate();
}

void TCustomEdit::SetPasswordChar(Char AValue) {
  if (FPasswordChar == AValue) return;
  FPasswordChar = AValue;
  Invalidate();
}

String CharCaseText(TEditCharCase ACase, StringView AText) {
  if (ACase == ecUpperCase) return AnsiUpperCase(String(AText));
  if (ACase == ecLowerCase) return AnsiLowerCase(String(AText));
  return String(AText);
}

void TCustomEdit::SetCharCase(TEditCharCase AValue) {
  if (FCharCase == AValue) return;
  FCharCase = AValue;
  // This replaces the text itself, so going back to ecNormal does not restore the former letters.
  // Text typed later is converted in ReplaceSelection.
  if (AValue != ecNormal) SetText(CharCaseText(AValue, Text()));
}

void TCustomEdit::SetBorderStyle(TBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

// The area the text is laid out in. A rectangle set by EM_SETRECT takes the place of the margins.
// Otherwise a client width of 117 without margins gives left 1 and right 116; the maximum keeps
// the right edge from falling left of the left one in a very narrow edit.
TRect TCustomEdit::FormattingRect() {
  if (FHasFormatRect) return FFormatRect;
  const TRect c = ClientRect();
  const Integer left = 1 + FLeftMargin;
  return Rect(left, 1, std::max(left, c.Right - 1 - FRightMargin), c.Bottom);
}

String TCustomEdit::DisplayText() {
  String t = Text();
  // One mask character stands for each unit, so an index into the shown text is also an index into
  // Text, which the position, scrolling and painting code relies on.
  if (FPasswordChar != 0) std::fill(t.begin(), t.end(), FPasswordChar);
  return t;
}

TPoint TCustomEdit::PosFromChar(Integer AIndex) {
  const String t = DisplayText();
  return PosIn(t, AIndex);
}

// Gives the pixel position of an index within AShown, which must be the text from DisplayText. An
// index before the first visible character gets an X left of the text's start. The canvas is left
// with the edit's font, and callers go on measuring with it, so colours have to be set after this
// call.
TPoint TCustomEdit::PosIn(StringView AShown, Integer AIndex) {
  AIndex = std::clamp<Integer>(AIndex, 0, static_cast<Integer>(AShown.size()));
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  const TRect r = FormattingRect();
  const Integer first = std::min<Integer>(FFirstVisible, static_cast<Integer>(AShown.size()));
  // Measured from the first visible character, as the text is painted from there: a long text costs
  // what lies between, not the whole text on every call.
  const Integer x =
      AIndex >= first
          ? c.TextWidth(AShown.substr(static_cast<size_t>(first), static_cast<size_t>(AIndex - first)))
          : -c.TextWidth(AShown.substr(static_cast<size_t>(AIndex), static_cast<size_t>(first - AIndex)));
  Integer left = r.Left;
  if (FAlignment == taRightJustify) {
    const Integer room = r.Right - 1 - r.Left;
    const Integer rest = WidthUpTo(c, AShown.substr(static_cast<size_t>(first)), room);
    // A right-aligned text that fits ends one pixel short of the right edge, which leaves room for
    // the caret. With edges 1 and 116 and a rest 40 pixels wide it starts at 116 - 1 - 40 = 75. A
    // wider rest starts at the left edge.
    if (rest <= room) left = r.Right - 1 - rest;
  }
  return {left + x, r.Top};
}

void TCustomEdit::SetAlignment(TAlignment AValue) {
  if (FAlignment == AValue) return;
  FAlignment = AValue;
  ScrollCaretIntoView();
  Invalidate();
}

// Finds the character boundary nearest to X. With characters 6 pixels wide starting at 1, X = 11
// lies between the boundaries at 7 and 13; 13 is nearer, so the later index is returned. At X = 10
// both are 3 pixels away and the earlier one wins.
Integer TCustomEdit::CharFromPos(Integer X) {
  const String t = DisplayText();
  const StringView all(t);
  const Integer n = static_cast<Integer>(t.size());
  const Integer first = std::min<Integer>(FFirstVisible, n);
  // Besides the starting position, this call puts the edit's font on the canvas, which the
  // searches below measure with.
  const Integer left = PosIn(all, first).X;
  TCanvas& c = *Canvas();
  // Positions grow with the index: find the last index left of X and the first at or right of it,
  // searching outwards from the first visible character.
  Integer before = -1, after = -1;
  if (X > left) {
    before = first + static_cast<Integer>(LargestFitting(static_cast<size_t>(n - first), [&](size_t ACount) {
               return c.TextWidth(all.substr(static_cast<size_t>(first), ACount)) < X - left;
             }));
    if (before < n) after = before + 1;
  } else {
    after = first - static_cast<Integer>(LargestFitting(static_cast<size_t>(first), [&](size_t ACount) {
              return c.TextWidth(all.substr(static_cast<size_t>(first) - ACount, ACount)) <= left - X;
            }));
    if (after > 0) before = after - 1;
  }
  // No character starts inside a surrogate pair.
  if (before >= 0 && InsideSurrogatePair(t, static_cast<size_t>(before))) --before;
  if (after >= 0 && InsideSurrogatePair(t, static_cast<size_t>(after))) ++after;
  if (after < 0 || after > n) return before;
  if (before < 0) return after;
  return std::abs(PosIn(all, after).X - X) < std::abs(PosIn(all, before).X - X) ? after : before;
}

// Keeps three conditions after a change of text, caret, size or margins: the first visible index
// lies within the text, the caret is inside the formatting area, and no text stays hidden on the
// left while there is room for it. The steps depend on this order, since the last one starts from
// the position the earlier ones settled.
void TCustomEdit::ScrollCaretIntoView() {
  const String t = DisplayText();
  const StringView all(t);
  const Integer n = static_cast<Integer>(t.size());
  FFirstVisible = std::clamp<Integer>(FFirstVisible, 0, n);
  const TRect r = FormattingRect();
  // One pixel is held back for the caret, which is one pixel wide, so it can still be seen after
  // the last character that fits.
  const Integer room = r.Right - 1 - r.Left;
  if (FCaret < FFirstVisible) FFirstVisible = FCaret;
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  // The caret right of the edit: the first visible character is the earliest that shows it.
  if (WidthUpTo(c,
                all.substr(static_cast<size_t>(FFirstVisible), static_cast<size_t>(FCaret - FFirstVisible)),
                room) > room) {
    const size_t shown = LargestFitting(static_cast<size_t>(FCaret - FFirstVisible), [&](size_t ACount) {
      return c.TextWidth(all.substr(static_cast<size_t>(FCaret) - ACount, ACount)) <= room;
    });
    FFirstVisible = FCaret - static_cast<Integer>(shown);
    // Starting inside a pair would show half a character. Moving right drops it whole and keeps
    // the caret in view, whereas moving left could push the caret out again.
    if (FFirstVisible < FCaret && InsideSurrogatePair(t, static_cast<size_t>(FFirstVisible))) ++FFirstVisible;
  }
  // Nothing hidden on the left while the whole rest fits.
  const size_t back = LargestFitting(static_cast<size_t>(FFirstVisible), [&](size_t ACount) {
    return WidthUpTo(c, all.substr(static_cast<size_t>(FFirstVisible) - ACount), room) <= room;
  });
  FFirstVisible -= static_cast<Integer>(back);
  PlaceCaret();
}

void TCustomEdit::PlaceCaret() {
  // The system caret is shared by the windows of a thread, so only the focused edit may move it.
  if (!HandleAllocated() || GetFocus() != Handle()) return;
  const TPoint p = PosFromChar(FCaret);
  SetCaretPos(p.X, p.Y);
}

// Both ends are clamped to the text, so callers may pass positions beyond it. The order matters:
// the anchor stays put when the selection is extended, and the caret is the end that is scrolled
// into view.
void TCustomEdit::SetSelection(Integer AAnchor, Integer ACaret) {
  const Integer len = static_cast<Integer>(Text().size());
  AAnchor = std::clamp(AAnchor, 0, len);
  ACaret = std::clamp(ACaret, 0, len);
  if (AAnchor == FAnchor && ACaret == FCaret) {
    ScrollCaretIntoView();
    return;
  }
  FAnchor = AAnchor;
  FCaret = ACaret;
  ScrollCaretIntoView();
  Invalidate();
}

// Replaces the whole text on the user's behalf. FSettingByUser tells CMTextChanged to keep the
// caret, the modified flag and the undo text instead of resetting them as it does for text set by
// the program.
void TCustomEdit::SetTextByUser(const String& AText, Integer ACaret) {
  // OnChange may close the form, with this edit: the flag is put back only on an edit still there.
  const TComponentWatch<TCustomEdit> self(this);
  FSettingByUser = true;
  TScopeExit done([&] {
    if (self) FSettingByUser = false;
  });
  // Set before SetText, because CMTextChanged runs during that call and scrolls to the caret it
  // finds. ACaret is an index into the new text.
  FAnchor = FCaret = std::clamp<Integer>(ACaret, 0, static_cast<Integer>(AText.size()));
  if (Text() == AText) {
    ScrollCaretIntoView();
    Invalidate();
    return;
  }
  FModified = true;
  SetText(AText);
}

// Carries out the user's typing, pasting and deleting: converts the case, cuts the text to the
// room under MaxLength, saves the undo state and replaces the selection. An empty AText deletes
// the selection. The result is false when nothing was inserted or deleted.
bool TCustomEdit::ReplaceSelection(StringView AText) {
  String insert = CharCaseText(FCharCase, AText);
  const String old = Text();
  if (FMaxLength > 0) {
    const Integer room = FMaxLength - (static_cast<Integer>(old.size()) - SelLength());
    if (room < static_cast<Integer>(insert.size())) {
      size_t keep = static_cast<size_t>(std::max<Integer>(room, 0));
      if (InsideSurrogatePair(insert, keep)) --keep;
      insert.resize(keep);
      // With MaxLength 10, 10 units in the edit and nothing selected, the room is 0 and the user
      // hears that nothing was entered. With a selection the call goes on, since removing it is
      // still a change.
      if (insert.empty() && SelLength() == 0) {
        MessageBeep(0);
        return false;
      }
    }
  }
  if (insert.empty() && SelLength() == 0) return false;
  // Saved only once it is certain that something will change, so a refused key does not overwrite
  // the state that undo returns to.
  FUndoText = old;
  FUndoCaret = FCaret;
  FCanUndo = true;
  String t = old;
  const Integer start = SelStart();
  t.replace(static_cast<size_t>(start), static_cast<size_t>(SelLength()), insert);
  SetTextByUser(t, start + static_cast<Integer>(insert.size()));
  return true;
}

void TCustomEdit::CMTextChanged(TMessage&) {
  const Integer len = static_cast<Integer>(Text().size());
  if (!FSettingByUser) {
    // Text set in code: the caret goes to the start, nothing selected, not modified.
    FAnchor = FCaret = 0;
    FFirstVisible = 0;
    FModified = false;
    FCanUndo = false;
  }
  // A handler or descendant may have left a shorter text than the caret was set for, and these
  // positions are used as indices into it without further checks.
  FAnchor = std::min(FAnchor, len);
  FCaret = std::min(FCaret, len);
  ScrollCaretIntoView();
  Invalidate();
  // The parent hears of the change first (a grid writes its editor's text back), and its handlers may
  // close the form for good, with this edit.
  if (HandleAllocated() && Parent() && Parent()->HandleAllocated() && !Survives(this, [&] {
        // WM_COMMAND carries the notification code in the high word and the control's identifier
        // in the low word, which is 0 here; the parent tells the sender by the handle in LParam.
        SendMessage(Parent()->Handle(), WM_COMMAND, static_cast<WPARAM>(static_cast<Cardinal>(EN_CHANGE) << 16),
                    static_cast<LPARAM>(Handle()));
      }))
    return;
  Change();
}

void TCustomEdit::CMEnter(TMessage& M) {
  // Entering by a mouse press selects nothing, because the press itself is about to place the
  // caret.
  if (FAutoSelect && !(ControlState() & csLButtonDown)) SelectAll();
  Inherited<TCustomControl>(M);
}

void TCustomEdit::CMFontChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  if (HandleAllocated() && GetFocus() == Handle()) {
    // The caret is as high as a text line, so a new font needs a new caret. A newly created caret
    // is hidden until ShowCaret.
    CreateCaret(Handle(), 1, Canvas()->TextHeight(u"Wg"));
    PlaceCaret();
    ShowCaret(Handle());
  }
}

void TCustomEdit::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  ScrollCaretIntoView();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::GetPaintColors(TColor& ABack, TColor& AText) {
  ABack = Color();
  AText = Enabled() ? Font()->Color() : clGrayText;
}

// Fills with whatever brush is set, so Paint has to set the style and colour before calling it.
void TCustomEdit::PaintBackground(TCanvas& ACanvas) { ACanvas.FillRect(ClientRect()); }

void TCustomEdit::Paint() {
  TCanvas& c = *Canvas();
  TColor back = Color(), ink = Font()->Color();
  GetPaintColors(back, ink);
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(back);
  PaintBackground(c);
  const String t = DisplayText();
  const TRect r = FormattingRect();
  const StringView all(t);
  const Integer first = std::min<Integer>(FFirstVisible, static_cast<Integer>(t.size()));
  // Where things go is measured first, in the edit's font: the colours are set after.
  const Integer x0 = PosIn(all, first).X;
  // Only what the edit shows is drawn: the characters that fit and the one cut at the right edge.
  const Integer room = r.Right - 1 - r.Left;
  Integer last =
      first + static_cast<Integer>(LargestFitting(t.size() - static_cast<size_t>(first), [&](size_t ACount) {
        return c.TextWidth(all.substr(static_cast<size_t>(first), ACount)) <= room;
      }));
  // Two more units take in the character cut at the right edge even if it is a surrogate pair. The
  // next line adds one when the end then falls inside the following pair.
  last = std::min<Integer>(last + 2, static_cast<Integer>(t.size()));
  if (InsideSurrogatePair(t, static_cast<size_t>(last))) ++last;
  const bool showSel = SelLength() > 0 && (!FHideSelection || (HandleAllocated() && GetFocus() == Handle()));
  // The selection is limited to the drawn part: with units 10 to 15 drawn and 4 to 20 selected, 10
  // to 15 is highlighted. When the selection lies wholly outside, e is not above s and the second
  // drawing is skipped.
  const Integer s = std::max(SelStart(), first);
  const Integer e = std::min(SelStart() + SelLength(), last);
  const TPoint selFrom = PosIn(all, s);
  const Integer selTo = PosIn(all, e).X;
  c.Font()->Assign(*Font());
  c.Font()->SetColor(ink);
  c.Brush()->SetStyle(bsClear);
  c.TextRect(r, x0, r.Top, all.substr(static_cast<size_t>(first), static_cast<size_t>(last - first)));
  if (showSel && e > s) {
    c.Brush()->SetColor(clHighlight);
    c.Font()->SetColor(clHighlightText);
    TRect sel = Rect(selFrom.X, r.Top, selTo, r.Top + c.TextHeight(u"Wg"));
    sel = IntersectRect(sel, r);
    // The whole visible text has been drawn in the normal colour by now; the selected part is
    // drawn again over it, starting at the same position so the letters coincide.
    c.TextRect(sel, selFrom.X, r.Top, all.substr(static_cast<size_t>(s), static_cast<size_t>(e - s)));
  }
}

void TCustomEdit::HandleKey(TMessage& M) {
  const Word key = static_cast<Word>(M.WParam);
  const TShiftState shift = KeyDataToShiftState(M.LParam);
  const bool ext = (shift & ssShift) != 0;
  const bool ctrl = (shift & ssCtrl) != 0;
  const String t = Text();
  const Integer n = static_cast<Integer>(t.size());
  // With Shift the old anchor stays and the selection grows or shrinks towards APos. Without it
  // both ends go to APos, which removes the selection.
  auto moveTo = [&](Integer APos) { SetSelection(ext ? FAnchor : APos, APos); };
  // Passes blanks first and then the word before them: in "one two" the caret goes from 7 to 4 and
  // then to 0. The step to the right passes the word first and then the blanks, so it too stops at
  // the start of a word: from 0 to 4.
  auto wordLeft = [&](Integer AP) {
    while (AP > 0 && !IsWordChar(t[static_cast<size_t>(AP - 1)])) --AP;
    while (AP > 0 && IsWordChar(t[static_cast<size_t>(AP - 1)])) --AP;
    return AP;
  };
  auto wordRight = [&](Integer AP) {
    while (AP < n && IsWordChar(t[static_cast<size_t>(AP)])) ++AP;
    while (AP < n && !IsWordChar(t[static_cast<size_t>(AP)])) ++AP;
    return AP;
  };
  switch (key) {
    // A step goes over a whole character: both units of a surrogate pair.
    case VK_LEFT:
      // Without Shift or Ctrl, an arrow key on a selection only collapses it to the edge on that
      // side and takes no further step.
      if (!ext && SelLength() > 0 && !ctrl) moveTo(SelStart());
      else
        moveTo(ctrl ? wordLeft(FCaret) : PrevCharCol(t, FCaret));
      break;
    case VK_RIGHT:
      if (!ext && SelLength() > 0 && !ctrl) moveTo(SelStart() + SelLength());
      else
        moveTo(ctrl ? wordRight(FCaret)
                    : std::min(NextCharCol(t, FCaret), n));
      break;
    case VK_HOME: moveTo(0); break;
    case VK_END: moveTo(n); break;
    case VK_DELETE:
      if (shift & ssShift) {
        CutToClipboard();
      } else if (EditCanModify()) {
        // With nothing selected, only the caret is moved, past the next character or to the next
        // word. That character or word thereby becomes the selection, which ReplaceSelection then
        // deletes.
        if (SelLength() == 0 && FCaret < n)
          FCaret =
              ctrl ? wordRight(FCaret) : NextCharCol(t, FCaret);
        ReplaceSelection(u"");
      }
      break;
    case VK_INSERT:
      if (shift & ssShift) PasteFromClipboard();
      else if (ctrl) CopyToClipboard();
      break;
    default: break;
  }
}

void TCustomEdit::HandleChar(TMessage& M) {
  const Char ch = static_cast<Char>(M.WParam);
  switch (ch) {
    case 1: SelectAll(); return;               // Ctrl+A
    case 3: CopyToClipboard(); return;         // Ctrl+C
    case 22: PasteFromClipboard(); return;     // Ctrl+V
    case 24: CutToClipboard(); return;         // Ctrl+X
    case 26: Undo(); return;                   // Ctrl+Z
    case VK_BACK:
      if (!EditCanModify()) return;
      // The anchor steps back over one whole character, which makes that character the selection
      // to delete. At the start of the text nothing is selected and nothing happens.
      if (SelLength() == 0 && FCaret > 0)
        FAnchor = PrevCharCol(Text(), FCaret);
      ReplaceSelection(u"");
      return;
    default: break;
  }
  // Other control characters, such as Enter, Tab and Escape, insert nothing and make no beep.
  if (ch < 32) return;
  if (!EditCanModify()) {
    MessageBeep(0);
    return;
  }
  // A character of two units goes in whole, or not at all: never a half of it.
  const String text = JoinTypedUnit(FFirstHalf, ch);
  if (!text.empty()) ReplaceSelection(text);
}

void TCustomEdit::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_KEYDOWN: {
      const TComponentWatch<TCustomEdit> self(this);  // a change by the key may close the form
      HandleKey(M);
      if (self) TCustomControl::DefaultHandler(M);  // Shift+F10 still asks for the context menu
      return;
    }
    case WM_CHAR: HandleChar(M); return;
    // Asks the dialog keyboard handling to leave characters and arrow keys to the edit; otherwise
    // the arrows would move the focus to another control.
    case WM_GETDLGCODE: M.Result = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL; return;
    case WM_SETFOCUS:
      CreateCaret(Handle(), 1, Canvas()->TextHeight(u"Wg"));
      PlaceCaret();
      ShowCaret(Handle());
      Invalidate();
      return;
    case WM_KILLFOCUS:
      DestroyCaret();
      Invalidate();
      return;
    case WM_LBUTTONDOWN: {
      // Worked out before the focus is taken, so it refers to the text as it was shown when the
      // button went down.
      const Integer i = CharFromPos(SignedLo(static_cast<NativeUInt>(M.LParam)));
      const bool ext = (M.WParam & MK_SHIFT) != 0;
      if (!TakeFocus()) return;
      SetSelection(ext ? FAnchor : i, i);
      FSelectingByMouse = true;
      return;
    }
    case WM_MOUSEMOVE:
      if (FSelectingByMouse && (M.WParam & MK_LBUTTON))
        SetSelection(FAnchor, CharFromPos(SignedLo(static_cast<NativeUInt>(M.LParam))));
      return;
    case WM_LBUTTONUP: FSelectingByMouse = false; return;
    case WM_LBUTTONDBLCLK: {
      const String t = Text();
      // Widens the position to the blanks on both sides: in "one two", a double click at 5 selects
      // 4 to 7. Between two blanks neither loop moves, and nothing is selected.
      Integer s = CharFromPos(SignedLo(static_cast<NativeUInt>(M.LParam)));
      Integer e = s;
      while (s > 0 && IsWordChar(t[static_cast<size_t>(s - 1)])) --s;
      while (e < static_cast<Integer>(t.size()) && IsWordChar(t[static_cast<size_t>(e)])) ++e;
      SetSelection(s, e);
      return;
    }
    case EM_REPLACESEL:
      if (const auto* text = reinterpret_cast<const Char*>(M.LParam)) ReplaceSelectedText(text);
      return;
    case EM_GETSEL:
      if (M.WParam) *reinterpret_cast<Integer*>(M.WParam) = SelStart();
      if (M.LParam) *reinterpret_cast<Integer*>(M.LParam) = SelStart() + SelLength();
      M.Result = PackSel(SelStart(), SelStart() + SelLength());
      return;
    case EM_SETSEL: {
      const Integer len = static_cast<Integer>(Text().size());
      Integer s = static_cast<Integer>(M.WParam);
      Integer e = static_cast<Integer>(M.LParam);
      // A start of -1 removes the selection and leaves the caret where it is. A negative end means
      // the end of the text, so 0 and -1 select everything.
      if (s == -1) {
        SetSelection(FCaret, FCaret);
        return;
      }
      if (e < 0 || e > len) e = len;
      s = std::clamp(s, 0, len);
      SetSelection(s, e);
      return;
    }
    case EM_GETRECT:
      if (M.LParam) *reinterpret_cast<TRect*>(M.LParam) = FormattingRect();
      return;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (M.LParam) SetFormattingRect(*reinterpret_cast<const TRect*>(M.LParam));
      else FHasFormatRect = false;
      if (M.Msg == EM_SETRECT) Invalidate();
      return;
    case EM_SETMARGINS:
      // The low word holds the left margin and the high word the right one, each applied only when
      // its flag is set. Negative margins become 0.
      if (M.WParam & EC_LEFTMARGIN) FLeftMargin = std::max<Integer>(0, SignedLo(static_cast<NativeUInt>(M.LParam)));
      if (M.WParam & EC_RIGHTMARGIN)
        FRightMargin = std::max<Integer>(0, SignedLo(static_cast<NativeUInt>(M.LParam) >> 16));
      ScrollCaretIntoView();
      Invalidate();
      return;
    case EM_GETMARGINS:
      M.Result = static_cast<LRESULT>((static_cast<Cardinal>(FRightMargin) << 16) | static_cast<Word>(FLeftMargin));
      return;
    case EM_SCROLLCARET: ScrollCaretIntoView(); return;
    case EM_GETMODIFY: M.Result = FModified ? 1 : 0; return;
    case EM_SETMODIFY: FModified = M.WParam != 0; return;
    case EM_LIMITTEXT: SetMaxLength(static_cast<Integer>(M.WParam)); return;
    case EM_GETLIMITTEXT: M.Result = FMaxLength; return;
    case EM_SETREADONLY: FReadOnly = M.WParam != 0; M.Result = 1; return;
    case EM_CANUNDO: M.Result = FCanUndo ? 1 : 0; return;
    case EM_UNDO:
    case WM_UNDO:
      DoUndo();
      M.Result = 1;
      return;
    case EM_POSFROMCHAR: {
      const TPoint p = PosFromChar(static_cast<Integer>(M.WParam));
      M.Result = MakeLParam(p.X, p.Y);
      return;
    }
    case EM_CHARFROMPOS: M.Result = CharFromPos(SignedLo(static_cast<NativeUInt>(M.LParam))); return;
    case WM_CUT: DoCut(); return;
    case WM_COPY: DoCopy(); return;
    case WM_PASTE: DoPaste(); return;
    case WM_CLEAR: DoClearSelection(); return;
    default: TCustomControl::DefaultHandler(M); return;
  }
}

// ---- TCustomListBox ------------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  // Click comes from a change of the selection, not from every press and release.
  SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  FItems->OnChange = TNotifyEvent(this, &TCustomListBox::ItemsChanged);
}

// Unhooked first, so that no change notification from the list reaches this object while its
// members are being destroyed.
TCustomListBox::~TCustomListBox() { FItems->OnChange = {}; }

void TCustomListBox::CreateParams(TCreateParams& P) {
  TCustomControl::CreateParams(P);
  P.Style |= WS_VSCROLL;
  if (FBorderStyle == bsSingle) P.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::CreateWnd() {
  TCustomControl::CreateWnd();
  (void)UpdateScrollBar();
}

void TCustomListBox::DestroyWnd() {
  // The marks and the anchor of a multiple selection last only as long as the window, so
  // recreating it clears them. FItemIndex is kept.
  FMarks.clear();
  FAnchor = -1;
  TCustomControl::DestroyWnd();
}

void TCustomListBox::SetMultiSelect(bool AValue) {
  if (FMultiSelect == AValue) return;
  FMultiSelect = AValue;
  FMarks.clear();
  FAnchor = -1;
  if (HandleAllocated()) RecreateWnd();
  Invalidate();
}

bool TCustomListBox::Selected(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= Count()) return false;
  if (!FMultiSelect) return AIndex == FItemIndex;
  // FMarks may be shorter than the list, as it grows only when a mark is set. Items beyond its end
  // count as not selected.
  return static_cast<size_t>(AIndex) < FMarks.size() && FMarks[static_cast<size_t>(AIndex)];
}

void TCustomListBox::SetSelected(Integer AIndex, bool AValue) {
  if (AIndex < 0 || AIndex >= Count()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  if (!FMultiSelect) {
    if (AValue) SetItemIndex(AIndex);
    else if (AIndex == FItemIndex) SetItemIndex(-1);
    return;
  }
  if (FMarks.size() < static_cast<size_t>(Count())) FMarks.resize(static_cast<size_t>(Count()), false);
  if (FMarks[static_cast<size_t>(AIndex)] == AValue) return;
  FMarks[static_cast<size_t>(AIndex)] = AValue;
  Invalidate();
}

Integer TCustomListBox::SelCount() const {
  if (!FMultiSelect) return FItemIndex >= 0 ? 1 : 0;
  Integer n = 0;
  for (Integer i = 0; i < Count() && static_cast<size_t>(i) < FMarks.size(); ++i) n += FMarks[static_cast<size_t>(i)] ? 1 : 0;
  return n;
}

// Applies a press or key to the marks. Shift marks the range from the anchor and leaves the anchor
// in place: with anchor 2 and item 5, items 2 to 5 are marked, and Ctrl as well keeps the earlier
// marks. Ctrl with AToggle flips one item and moves the anchor there. Without either key, or with
// Shift but no anchor, the item becomes the only mark and the new anchor.
void TCustomListBox::SelectByUserMulti(Integer AIndex, TShiftState AShift, bool AToggle) {
  if (Count() == 0) return;
  AIndex = std::clamp(AIndex, 0, Count() - 1);
  FMarks.resize(static_cast<size_t>(Count()), false);
  if ((AShift & ssShift) && FAnchor >= 0 && FAnchor < Count()) {
    if (!(AShift & ssCtrl)) std::fill(FMarks.begin(), FMarks.end(), false);
    for (Integer i = std::min(FAnchor, AIndex); i <= std::max(FAnchor, AIndex); ++i) FMarks[static_cast<size_t>(i)] = true;
  } else if ((AShift & ssCtrl) && AToggle) {
    FMarks[static_cast<size_t>(AIndex)] = !FMarks[static_cast<size_t>(AIndex)];
    FAnchor = AIndex;
  } else if (!(AShift & ssCtrl)) {
    std::fill(FMarks.begin(), FMarks.end(), false);
    FMarks[static_cast<size_t>(AIndex)] = true;
    FAnchor = AIndex;
  }
  SetItemIndex(AIndex);
  Invalidate();
  // Comes last, since an OnClick handler may destroy the list.
  Click();
}

void TCustomListBox::SetItems(TStrings* AValue) {
  if (AValue) FItems->Assign(*AValue);
  else FItems->Clear();
}

// Runs on every change the string list reports and brings the indices back into range. A selected
// item beyond the new end leaves nothing selected, while the top index moves to the last item.
void TCustomListBox::ItemsChanged(TObject*) {
  if (FItemIndex >= Count()) FItemIndex = -1;
  if (FMarks.size() > static_cast<size_t>(Count())) FMarks.resize(static_cast<size_t>(Count()));
  if (FAnchor >= Count()) FAnchor = -1;
  FTopIndex = std::clamp(FTopIndex, 0, std::max(0, Count() - 1));
  // UpdateScrollBar returns false when the control did not survive the call; here and below
  // nothing may be touched after that.
  if (UpdateScrollBar()) Invalidate();
}

void TCustomListBox::Clear() { FItems->Clear(); }

void TCustomListBox::SetSorted(bool AValue) {
  FSorted = AValue;
  FItems->SetSorted(AValue);
}

void TCustomListBox::SetBorderStyle(TBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomListBox::SetItemHeight(Integer AValue) {
  FItemHeight = std::max(AValue, 1);
  if (UpdateScrollBar()) Invalidate();
}

Integer TCustomListBox::ItemHeightOf(Integer) { return FItemHeight; }

Integer TCustomListBox::HeightAt(Integer AIndex) {
  // At least 1, so that the loops adding up heights always advance. Indices outside the list get
  // the standard height, which lets VisibleItemCount go on counting rows in the empty space below
  // the last item.
  return std::max(1, AIndex >= 0 && AIndex < Count() ? ItemHeightOf(AIndex) : FItemHeight);
}

// Counts the rows shown whole from the top item on. With rows of 16 pixels and a client height of
// 97 that is 6, since a seventh would need 112. The result is at least 1, even when the first row
// is taller than the list.
Integer TCustomListBox::VisibleItemCount() {
  const Integer client = ClientHeight();
  Integer n = 0;
  for (Integer used = 0; (used += HeightAt(FTopIndex + n)) <= client;) ++n;
  return std::max(1, n);
}

// Gives the smallest top index at which ALast is still shown whole. With 16-pixel rows, a client
// height of 97 and ALast 9, rows 4 to 9 take 96 pixels and the result is 4. An item taller than
// the list becomes the top one itself.
Integer TCustomListBox::TopShowing(Integer ALast) {
  const Integer client = ClientHeight();
  Integer top = ALast;
  for (Integer used = HeightAt(ALast); top > 0 && (used += HeightAt(top - 1)) <= client;) --top;
  return top;
}

void TCustomListBox::SetTopIndex(Integer AValue) {
  // The list scrolls no further than needed to show the last item whole, so callers can pass any
  // large value to reach the end.
  const Integer maxTop = Count() == 0 ? 0 : TopShowing(Count() - 1);
  AValue = std::clamp(AValue, 0, maxTop);
  if (AValue == FTopIndex) return;
  FTopIndex = AValue;
  if (UpdateScrollBar()) Invalidate();
}

void TCustomListBox::SetItemIndex(Integer AValue) {
  // An index outside the list means no selection.
  if (AValue < 0 || AValue >= Count()) AValue = -1;
  if (AValue != FItemIndex) {
    FItemIndex = AValue;
    Invalidate();
  }
  if (AValue >= 0) {
    if (AValue < FTopIndex) SetTopIndex(AValue);
    else if (AValue >= FTopIndex + VisibleItemCount()) SetTopIndex(TopShowing(AValue));
  }
}

void TCustomListBox::SelectByUser(Integer AIndex) {
  if (Count() == 0) return;
  AIndex = std::clamp(AIndex, 0, Count() - 1);
  const bool changed = AIndex != FItemIndex;
  SetItemIndex(AIndex);
  // Choosing the item already selected does not click again, which also keeps a drag within one
  // row from repeating OnClick.
  if (changed) Click();
}

// Items above the top one get negative coordinates: with 16-pixel rows and top item 3, item 5
// starts at 32 and item 1 at -32.
TRect TCustomListBox::ItemRect(Integer AIndex) {
  Integer top = 0;
  for (Integer i = FTopIndex; i < AIndex; ++i) top += HeightAt(i);
  for (Integer i = AIndex; i < FTopIndex; ++i) top -= HeightAt(i);
  return Rect(0, top, ClientWidth(), top + HeightAt(AIndex));
}

// Finds the item by Y alone; X is not looked at. Outside the items the result is -1 with
// AExisting. Without it, a point above the list gives the top item and one below the last item
// gives Count, which callers have to limit before using it as an index.
Integer TCustomListBox::ItemAtPos(TPoint APos, bool AExisting) {
  if (APos.Y < 0) return AExisting ? -1 : FTopIndex;
  Integer i = FTopIndex;
  for (Integer bottom = HeightAt(i); bottom <= APos.Y && i < Count(); bottom += HeightAt(i)) ++i;
  if (i >= Count()) return AExisting ? -1 : Count();
  return i;
}

bool TCustomListBox::UpdateScrollBar() {
  // True means the control still exists, not that a scroll bar was updated.
  if (!HandleAllocated()) return true;
  TScrollInfo si;
  si.FMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // In pixels: the thumb is as long against the track as the client height against the height
  // of all items (of their own heights), and starts where the items above the top one end.
  Integer total = 0, above = 0;
  for (Integer i = 0; i < Count(); ++i) {
    const Integer h = HeightAt(i);
    if (i < FTopIndex) above += h;
    total += h;
  }
  si.nMin = 0;
  // The range includes its last value, so ten rows of 16 pixels, 160 in all, run from 0 to 159.
  // With item 2 on top the position is 32.
  si.nMax = std::max(0, total - 1);
  si.nPage = static_cast<Cardinal>(std::max(1, ClientHeight()));
  si.nPos = above;
  return Survives(this, [&] { SetScrollInfo(Handle(), SB_VERT, si, true); });
}

void TCustomListBox::Paint() {
  TCanvas& c = *Canvas();
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  const Integer client = ClientHeight();
  const TComponentWatch<TCustomListBox> self(this);  // an item's drawing handler may close the form
  // The top must be advanced before the index, because it moves by the height of the item just
  // drawn.
  for (Integer i = FTopIndex, top = 0; i < Count() && top < client; top += HeightAt(i), ++i) {
    // The item's colours first, as the system prepares them; DrawItem paints with them.
    const bool selected = Selected(i);
    c.Font()->Assign(*Font());
    c.Brush()->SetColor(selected ? clHighlight : Color());
    if (selected)
      c.Font()->SetColor(clHighlightText);
    else if (!Enabled())
      c.Font()->SetColor(clGrayText);  // a disabled list shows its items greyed
    DrawItem(i, Rect(0, top, ClientWidth(), top + HeightAt(i)), selected);
    if (!self) return;
  }
}

void TCustomListBox::DrawItem(Integer AIndex, const TRect& ARect, bool ASelected) {
  TCanvas& c = *Canvas();
  c.TextRect(ARect, ARect.Left + 2, ARect.Top + (ARect.Height() - c.TextHeight(u"Wg")) / 2, FItems->Strings(AIndex));
  // In a multiple selection the focus frame marks the item the keys act on, whether or not it is
  // selected.
  if ((FMultiSelect ? AIndex == FItemIndex : ASelected) && HandleAllocated() && GetFocus() == Handle())
    c.DrawFocusRect(ARect);
}

void TCustomListBox::KeyDown(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  // One row less than a full page, so a row of the old page stays in view. The targets computed
  // from it may leave the list; the selection methods clamp them.
  const Integer page = std::max(1, VisibleItemCount() - 1);
  if (FMultiSelect) {
    Integer target = 0;
    switch (Key) {
      case VK_UP: target = FItemIndex < 0 ? 0 : FItemIndex - 1; break;
      case VK_DOWN: target = FItemIndex + 1; break;
      case VK_PRIOR: target = FItemIndex - page; break;
      case VK_NEXT: target = FItemIndex + page; break;
      case VK_HOME: target = 0; break;
      case VK_END: target = Count() - 1; break;
      case VK_SPACE:
        // Ctrl is added so that Space flips the focused item and leaves the other marks alone.
        if (FItemIndex >= 0) SelectByUserMulti(FItemIndex, static_cast<TShiftState>(Shift | ssCtrl), true);
        return;
      default: return;
    }
    // Ctrl moves the focus only.
    if ((Shift & ssCtrl) && !(Shift & ssShift)) {
      if (Count() > 0) SetItemIndex(std::clamp(target, 0, Count() - 1));
      Invalidate();
    } else {
      SelectByUserMulti(target, Shift, false);
    }
    return;
  }
  switch (Key) {
    case VK_UP: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1); break;
    case VK_DOWN: SelectByUser(FItemIndex + 1); break;
    case VK_PRIOR: SelectByUser(FItemIndex - page); break;
    case VK_NEXT: SelectByUser(FItemIndex + page); break;
    case VK_HOME: SelectByUser(0); break;
    case VK_END: SelectByUser(Count() - 1); break;
    // A handler that has set Key to 0 also ends up here, and the selection stays as it was.
    default: return;
  }
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    if (!TakeFocus()) return;
    const Integer i = ItemAtPos({X, Y});
    // OnClick of the item chosen and OnDblClick may close the form, with this list.
    const bool chosen = Survives(this, [&] {
      if (i >= 0 && FMultiSelect) SelectByUserMulti(i, Shift, true);
      else if (i >= 0) SelectByUser(i);
    });
    if (!chosen) return;
    // The system's list box reports the second press of a double click (LBN_DBLCLK).
    if ((Shift & ssDouble) && !Survives(this, [&] { DblClick(); })) return;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if ((Shift & ssLeft) && MouseCapture() && !FMultiSelect && Count() > 0) {
    // Asks for the nearest item, so dragging below the last one selects the last. The limit to
    // Count() - 1 is needed because Count comes back for that space.
    const Integer i = ItemAtPos({X, Y}, false);
    // OnClick may close the form.
    if (!Survives(this, [&] { SelectByUser(std::min(i, Count() - 1)); })) return;
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::WMVScroll(TMessage& M) {
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: SetTopIndex(FTopIndex - 1); break;
    case SB_LINEDOWN: SetTopIndex(FTopIndex + 1); break;
    case SB_PAGEUP: SetTopIndex(FTopIndex - VisibleItemCount()); break;
    case SB_PAGEDOWN: SetTopIndex(FTopIndex + VisibleItemCount()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: SetTopIndex(TopIndexAtPixel(ThumbTrackPos(M))); break;
    case SB_TOP: SetTopIndex(0); break;
    case SB_BOTTOM: SetTopIndex(Count()); break;
    default: break;
  }
}

Integer TCustomListBox::ThumbTrackPos(const TMessage& M) {
  // The message has room for 16 bits of the position, too few for a long list: 5000 rows of 16
  // pixels are 80000 pixels high. With a window the position is therefore obtained through
  // ThumbPosition.
  const Integer sent = static_cast<Integer>(HiWord(static_cast<NativeUInt>(M.WParam)));
  return HandleAllocated() ? ThumbPosition(Handle(), SB_VERT, sent) : sent;
}

Integer TCustomListBox::TopIndexAtPixel(Integer APixel) {
  // The thumb at the end of its track shows the last item whole.
  Integer total = 0;
  for (Integer i = 0; i < Count(); ++i) total += HeightAt(i);
  // With ten rows of 16 pixels and a client height of 97 the thumb stops at 160 - 97 = 63, which
  // is still inside row 3, although row 4 must be on top to show the last one whole. Returning
  // Count makes SetTopIndex go to its limit. Before that, pixel 40 gives row 2.
  if (APixel >= total - ClientHeight()) return Count();
  Integer i = 0;
  for (Integer bottom = HeightAt(0); bottom <= APixel && i < Count() - 1; bottom += HeightAt(i)) ++i;
  return i;
}

void TCustomListBox::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  // Setting the same top index applies its limit anew: a taller list needs less scrolling, so
  // items may come back in at the top. SetTopIndex returns early when nothing moves, yet the page
  // size has changed, so the scroll bar is updated here as well.
  if (Survives(this, [this] { SetTopIndex(FTopIndex); })) (void)UpdateScrollBar();
}

void TCustomListBox::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; }

void TCustomListBox::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case LB_GETCURSEL: M.Result = FItemIndex; return;
    // Works like the program's SetItemIndex, without a click. An index outside the list clears the
    // selection and returns -1.
    case LB_SETCURSEL: SetItemIndex(static_cast<Integer>(M.WParam)); M.Result = FItemIndex; return;
    case LB_GETTOPINDEX: M.Result = FTopIndex; return;
    case LB_SETTOPINDEX: SetTopIndex(static_cast<Integer>(M.WParam)); return;
    case LB_GETCOUNT: M.Result = Count(); return;
    case LB_GETITEMHEIGHT: M.Result = HeightAt(static_cast<Integer>(M.WParam)); return;
    case LB_ITEMFROMPOINT: {
      const Integer i = ItemAtPos({SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))}, false);
      // A point below the last item reports that item's index in the low word and 1 in the high
      // word, the mark for a point outside. An empty list reports index 0 with that mark.
      M.Result = i >= Count() ? MakeLParam(std::max(0, Count() - 1), 1) : i;
      return;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS: Invalidate(); return;
    default: TCustomControl::DefaultHandler(M); return;
  }
}

// ---- TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csAcceptsControls);
  SetBounds(0, 0, 185, 105);
}

// Measures the caption as it is shown, without accelerator marks, and leaves the box's font on the
// canvas for Paint. An empty caption has no width but keeps a line's height, so the frame's top
// line stays in place when the caption is removed.
TRect TCustomGroupBox::CaptionRect() {
  TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  const String caption = StripAccelChars(Caption());
  const Integer h = c.TextHeight(caption.empty() ? StringView(u"Wy") : StringView(caption));
  const Integer w = caption.empty() ? 0 : c.TextWidth(caption);
  return Rect(8, 0, 8 + w, h);
}

// Keeps aligned children below the caption line and 2 pixels inside the rest. With text 13 pixels
// high, an area of 185 x 105 becomes (2, 15) to (183, 103).
void TCustomGroupBox::AlignControls(TControl* AControl, TRect& ARect) {
  Canvas()->Font()->Assign(*Font());
  ARect.Top += Canvas()->TextHeight(u"Wy");
  ARect.Inflate(-2, -2);
  TCustomControl::AlignControls(AControl, ARect);
}

void TCustomGroupBox::Paint() {
  TCanvas& c = *Canvas();
  c.Brush()->SetColor(ShownBackground(*this));
  c.Brush()->SetStyle(bsSolid);
  c.FillRect(ClientRect());
  const TRect caption = CaptionRect();
  // The frame's top line runs through the middle of the caption's height.
  const Integer top = caption.Height() / 2;
  const String text = StripAccelChars(Caption());
  const Integer w = Width(), h = Height();
  // The etched frame: a shadow line with a highlight line inside and below it, leaving the gap.
  const auto frame = [&](Integer AOffset, TColor AColor) {
    c.Pen()->SetColor(AColor);
    const Integer l = AOffset, t = top + AOffset, r = w - 2 + AOffset, b = h - 2 + AOffset;
    // The gap reaches 2 pixels beyond the caption on both sides. Without a caption both ends fall
    // on the left corner and the top line is drawn unbroken.
    const Integer gapFrom = text.empty() ? l : caption.Left - 2, gapTo = text.empty() ? l : caption.Right + 2;
    // One stroke runs from the left end of the gap around the box to its right end, so the lines
    // do not pass behind the caption.
    c.Polyline({{gapFrom, t}, {l, t}, {l, b}, {r, b}, {r, t}, {gapTo, t}});
  };
  // The highlight goes first, so that the shadow line covers it where the two cross.
  frame(1, clBtnHighlight);
  frame(0, clBtnShadow);
  if (!text.empty()) {
    // The caption is drawn without filling behind it, and the solid style is then put back for
    // whatever is painted next on this canvas.
    c.Brush()->SetStyle(bsClear);
    c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
    TRect r = caption;
    TextRectHotKey(c, r, Caption(), tfLeft | tfSingleLine | tfNoClip);
    c.Brush()->SetStyle(bsSolid);
  }
}

void TCustomGroupBox::CMTextChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  Realign();
  Invalidate();
}

}  // namespace vcl
