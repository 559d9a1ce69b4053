// Standard controls of the visual layer that edit and pick text: the single-line edit
// (TCustomEdit, TEdit) and the list box (TCustomListBox, TListBox). Both paint themselves on their
// canvas and keep their whole state here; what the system's edit and list windows do in their own
// window procedure (caret, selection, keys, clipboard, the EM_ and LB_ messages) is done in their
// DefaultHandler, so a descendant sees the class library's order: its own handlers and the events
// first, the control's standard behaviour after.
//
//   auto* edit = new vcl::TEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"Příliš");
//   edit->SelectAll();
//   edit->OnChange = {&handler, &THandler::Changed};
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "ui/Controls.h"
#include "ui/Forms.h"
#include "ui/StdLabels.h"

namespace vcl {

// Messages of the edit control: selection, formatting rectangle, limits, positions.
constexpr Cardinal EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SETRECT = 0x00B3,
                   EM_SETRECTNP = 0x00B4, EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8,
                   EM_SETMODIFY = 0x00B9, EM_REPLACESEL = 0x00C2, EM_LIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6, EM_UNDO = 0x00C7,
                   EM_SETREADONLY = 0x00CF, EM_GETLIMITTEXT = 0x00D5, EM_POSFROMCHAR = 0x00D6,
                   EM_CHARFROMPOS = 0x00D7, EM_SETMARGINS = 0x00D3, EM_GETMARGINS = 0x00D4;
/// Which margins EM_SETMARGINS sets (WParam); LParam holds the left margin in its low word and the
/// right one in its high word. EM_GETMARGINS answers both in the same form.
constexpr WPARAM EC_LEFTMARGIN = 0x1, EC_RIGHTMARGIN = 0x2;
/// The notification an edit sends its parent as WM_COMMAND (high word of WParam) when its text
/// changed; LParam is the edit's window.
constexpr Word EN_CHANGE = 0x0300;
/// WM_GETDLGCODE answer bit of controls that take EM_SETSEL.
constexpr LRESULT DLGC_HASSETSEL = 0x0008;

/// A control's border: bsNone or bsSingle (the first two values of the form's border styles).
using TBorderStyle = TFormBorderStyle;
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
/// AText as an edit of case ACase shows it: in upper or lower case (the user's locale), or as it is.
String CharCaseText(TEditCharCase ACase, StringView AText);

/// What one typed unit puts into a text. A character beyond the basic plane comes as two messages,
/// one for each of its units: the first is held in AFirstHalf and puts in nothing, the second puts
/// in the whole character; a second half without its first puts in nothing.
String JoinTypedUnit(Char& AFirstHalf, Char AUnit);

/// The system's warning sound. Here it only counts (MessageBeepCount), so tests can see it.
void MessageBeep(Cardinal AType) noexcept;
/// How often MessageBeep was called in this process.
Cardinal MessageBeepCount() noexcept;

/// A single-line text editor: caret, selection with keys and mouse, clipboard, a length limit and
/// a read-only mode. Text positions (SelStart, EM_ messages) are 0-based character indices.
class TCustomEdit : public TCustomControl {
  VCL_CLASS(TCustomEdit, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomEdit, TCustomControl, {CM_TEXTCHANGED, &TCustomEdit::CMTextChanged},
                       {CM_ENTER, &TCustomEdit::CMEnter}, {CM_FONTCHANGED, &TCustomEdit::CMFontChanged},
                       {WM_SIZE, &TCustomEdit::WMSize})
 public:
  /// 121 x 21 pixels, a single border, the window colour, a tab stop, AutoSelect on.
  explicit TCustomEdit(TComponent* AOwner = nullptr);
  ~TCustomEdit() override;

  /// 0-based start of the selection (the caret when nothing is selected).
  Integer SelStart() const noexcept;
  /// Moves the caret to AValue (cut to the text) with nothing selected.
  void SetSelStart(Integer AValue);
  Integer SelLength() const noexcept;
  /// Selects AValue characters from SelStart (cut to the text).
  void SetSelLength(Integer AValue);
  String SelText() const;
  /// Replaces the selection with AValue (the caret after it); not refused by ReadOnly, but cut to
  /// MaxLength. Sent as EM_REPLACESEL (LParam: the text, null-terminated), which does the work.
  void SetSelText(StringView AValue);
  void SelectAll();
  // The clipboard operations and their keys are sent as WM_CLEAR, WM_COPY, WM_CUT, WM_PASTE and
  // WM_UNDO, as the system's edit does, so an edit that handles those messages (read-only rules,
  // the record's edit, a rollback) handles every way to them; the default handling does the work.
  /// Deletes the selected text unless ReadOnly.
  void ClearSelection();
  void CopyToClipboard();
  /// Copies, then deletes the selection unless ReadOnly.
  void CutToClipboard();
  /// Replaces the selection with the clipboard's text unless ReadOnly.
  void PasteFromClipboard();
  /// Puts back the text as it was before the last change made through typing or the clipboard.
  void Undo();
  bool CanUndo() const noexcept { return FCanUndo; }
  void ClearUndo() noexcept { FCanUndo = false; }

  /// Longest text the user can type or paste; 0: unlimited. Setting text in code is not cut.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer AValue);
  bool ReadOnly() const noexcept { return FReadOnly; }
  /// Virtual: a data-aware edit combines the request with its field's state, also when switched
  /// through this class.
  virtual void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  /// Set by changes the user makes; cleared when the text is set in code.
  bool Modified() const noexcept { return FModified; }
  void SetModified(bool AValue) noexcept { FModified = AValue; }
  /// Select the whole text when the edit gets the focus by the keyboard.
  bool AutoSelect() const noexcept { return FAutoSelect; }
  void SetAutoSelect(bool AValue) noexcept { FAutoSelect = AValue; }
  /// Keep the selection painted while the edit has no focus.
  bool HideSelection() const noexcept { return FHideSelection; }
  void SetHideSelection(bool AValue);
  Char PasswordChar() const noexcept { return FPasswordChar; }
  void SetPasswordChar(Char AValue);
  TEditCharCase CharCase() const noexcept { return FCharCase; }
  /// Typed and pasted characters are turned to that case; setting it converts the text now.
  void SetCharCase(TEditCharCase AValue);
  /// Where a text shorter than the edit stands: taRightJustify puts its end at the right edge
  /// (taCenter counts as left here). A longer text scrolls to the caret as ever.
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  /// The window is made again with or without its client edge.
  void SetBorderStyle(TBorderStyle AValue);

  /// The text's first visible character (the edit scrolls sideways to keep the caret in view).
  Integer FirstVisibleChar() const noexcept { return FFirstVisible; }
  /// Where character AIndex (0-based, up to the length) starts, in client coordinates.
  TPoint PosFromChar(Integer AIndex);
  /// The character index nearest to the client point X (the caret position a click there gives).
  Integer CharFromPos(Integer X);

  /// Fired after every change of the text (typed, pasted, set in code).
  TNotifyEvent OnChange;

  void DefaultHandler(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  /// The background (PaintBackground), then the text and the selection.
  void Paint() override;
  /// The colours the text area is painted in: the background and the text (not the selection's).
  /// Here Color and the font's colour (clGrayText while disabled); a styled edit answers its style's.
  virtual void GetPaintColors(TColor& ABack, TColor& AText);
  /// Fills the client area with ACanvas's brush, which Paint sets to the background colour before;
  /// a styled edit lets its style paint it.
  virtual void PaintBackground(TCanvas& ACanvas);
  /// Fires OnChange.
  virtual void Change();
  /// Whether a change by the user may go ahead; here: not ReadOnly.
  virtual bool EditCanModify() { return !FReadOnly; }

  void CMTextChanged(TMessage& M);
  void CMEnter(TMessage& M);
  void CMFontChanged(TMessage& M);
  void WMSize(TMessage& M);

  /// The rectangle the text is laid out in (client coordinates).
  TRect FormattingRect();
  void SetFormattingRect(const TRect& R) noexcept { FFormatRect = R; FHasFormatRect = true; }
  /// Sets the selection (AAnchor stays, the caret moves to ACaret), scrolls the caret into view,
  /// repaints.
  void SetSelection(Integer AAnchor, Integer ACaret);
  /// Replaces the selection with AText as the user does (MaxLength, CharCase, Undo, Modified);
  /// False when nothing changed.
  bool ReplaceSelection(StringView AText);
  /// The caret's index and the selection's other end.
  Integer CaretIndex() const noexcept { return FCaret; }
  Integer AnchorIndex() const noexcept { return FAnchor; }

 private:
  String DisplayText();
  /// PosFromChar within AShown, the text as the edit shows it (DisplayText).
  TPoint PosIn(StringView AShown, Integer AIndex);
  void ScrollCaretIntoView();
  void PlaceCaret();
  void SetTextByUser(const String& AText, Integer ACaret);
  /// The work of EM_REPLACESEL.
  void ReplaceSelectedText(StringView AValue);
  /// The work of WM_CLEAR, WM_COPY, WM_CUT, WM_PASTE and WM_UNDO.
  void DoClearSelection();
  void DoCopy();
  void DoCut();
  void DoPaste();
  void DoUndo();
  void HandleKey(TMessage& M);
  void HandleChar(TMessage& M);

  Integer FAnchor = 0;
  Integer FCaret = 0;
  Integer FFirstVisible = 0;
  Integer FMaxLength = 0;
  bool FReadOnly = false;
  bool FModified = false;
  bool FAutoSelect = true;
  bool FHideSelection = true;
  bool FCanUndo = false;
  bool FSettingByUser = false;
  bool FSelectingByMouse = false;
  bool FHasFormatRect = false;
  Char FPasswordChar = 0;
  Char FFirstHalf = 0;  // see JoinTypedUnit
  TEditCharCase FCharCase = ecNormal;
  TBorderStyle FBorderStyle = bsSingle;
  TAlignment FAlignment = taLeftJustify;
  TRect FFormatRect;
  Integer FLeftMargin = 0;   // EM_SETMARGINS: pixels kept free inside the default formatting rectangle
  Integer FRightMargin = 0;
  String FUndoText;
  Integer FUndoCaret = 0;
};

/// The edit as a component.
class TEdit : public TCustomEdit {
  VCL_CLASS(TEdit, TCustomEdit)
 public:
  using TCustomEdit::TCustomEdit;
};

// Messages of the list box.
constexpr Cardinal LB_GETCURSEL = 0x0188, LB_SETCURSEL = 0x0186, LB_GETTOPINDEX = 0x018E,
                   LB_SETTOPINDEX = 0x0197, LB_GETCOUNT = 0x018B, LB_GETITEMHEIGHT = 0x01A1,
                   LB_ITEMFROMPOINT = 0x01A9;

/// A list of text items, one a row, with one selected item (ItemIndex), a vertical scroll bar when
/// the items do not fit, and the keys and clicks of the system's list box (a double click with
/// the left button fires OnDblClick after selecting the row under it). With MultiSelect, rows
/// are marked selected each on its own (a click marks one row, Ctrl+click toggles one, Shift+click
/// and Shift with the arrow keys mark the rows from the anchor), and ItemIndex is the row with the
/// focus. The marks are held by the window, as the system's list box holds them: destroying the
/// window drops them.
class TCustomListBox : public TCustomControl {
  VCL_CLASS(TCustomListBox, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomListBox, TCustomControl, {WM_VSCROLL, &TCustomListBox::WMVScroll},
                       {WM_SIZE, &TCustomListBox::WMSize}, {WM_GETDLGCODE, &TCustomListBox::WMGetDlgCode})
 public:
  /// 121 x 97 pixels, a single border, the window colour, a tab stop, item height 16.
  explicit TCustomListBox(TComponent* AOwner = nullptr);
  ~TCustomListBox() override;

  /// The items; changing them repaints and fixes the scroll range.
  TStrings* Items() const noexcept { return FItems.get(); }
  /// Copies AValue's strings.
  void SetItems(TStrings* AValue);
  Integer Count() const { return FItems->Count(); }
  /// The selected item; -1: none.
  Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Selects AValue (-1 or an index outside the items: none) and scrolls it into view.
  void SetItemIndex(Integer AValue);
  Integer ItemHeight() const noexcept { return FItemHeight; }
  /// Heights below 1 count as 1.
  void SetItemHeight(Integer AValue);
  /// The first item shown.
  Integer TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(Integer AValue);
  /// How many whole items the client area shows from TopIndex on (at least 1).
  Integer VisibleItemCount();
  /// The item at the client point; -1 outside the items.
  Integer ItemAtPos(TPoint APos, bool AExisting = true);
  /// The rectangle of item AIndex in client coordinates (may lie outside the client area).
  TRect ItemRect(Integer AIndex);
  TBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle AValue);
  bool Sorted() const noexcept { return FSorted; }
  void SetSorted(bool AValue);
  void Clear();
  bool MultiSelect() const noexcept { return FMultiSelect; }
  /// Switching makes a new window (the marks are dropped).
  void SetMultiSelect(bool AValue);
  /// Whether row AIndex is selected: its mark with MultiSelect, else whether it is ItemIndex. False
  /// for an index outside the items.
  bool Selected(Integer AIndex) const;
  /// Marks or unmarks row AIndex with MultiSelect; without it, true selects the row and false
  /// unselects it when it is ItemIndex. Raises EListError for an index outside the items.
  void SetSelected(Integer AIndex, bool AValue);
  /// How many rows are selected.
  Integer SelCount() const;

  void DefaultHandler(TMessage& Message) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Paint() override;
  /// Paints one item on Canvas in the canvas's brush and font colours, which Paint sets before
  /// (the highlight colours for a selected item).
  virtual void DrawItem(Integer AIndex, const TRect& ARect, bool ASelected);
  /// The height of item AIndex (0 .. Count - 1): ItemHeight here; a list whose items differ in
  /// height answers each one, and the list lays out, scrolls and hit-tests by these heights.
  virtual Integer ItemHeightOf(Integer AIndex);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;

  void WMVScroll(TMessage& M);
  void WMSize(TMessage& M);
  void WMGetDlgCode(TMessage& M);

 private:
  void ItemsChanged(TObject* Sender);
  /// The vertical bar in pixels: the range the height of all items, the page the client height,
  /// the position the height of the items above TopIndex. So the thumb is as long as the client
  /// height is against all items' heights (never shorter than the window layer's least thumb).
  /// Whether the list box is still there afterwards: the scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] bool UpdateScrollBar();
  /// The thumb's position in M (a WM_VSCROLL), in pixels: the message's 16 bits, widened by the
  /// bar's tracking position when that matches them.
  Integer ThumbTrackPos(const TMessage& M);
  /// The top index for a thumb at APixel: the item under that pixel; at the thumb's last
  /// position, the top index that shows the last item whole (Count: SetTopIndex keeps it in range).
  Integer TopIndexAtPixel(Integer APixel);
  void SelectByUser(Integer AIndex);
  // With MultiSelect: the focus moves to AIndex, and the marks follow the keys held (Ctrl: toggle
  // the row; Shift: the rows from the anchor; neither: that row alone).
  void SelectByUserMulti(Integer AIndex, TShiftState AShift, bool AToggle);
  /// ItemHeightOf for an item, ItemHeight beyond the items; at least 1.
  Integer HeightAt(Integer AIndex);
  /// The smallest top index that shows item ALast whole (ALast itself when it is taller than
  /// the client area).
  Integer TopShowing(Integer ALast);

  std::unique_ptr<TStringList> FItems;
  Integer FItemIndex = -1;
  Integer FItemHeight = 16;
  Integer FTopIndex = 0;
  TBorderStyle FBorderStyle = bsSingle;
  bool FSorted = false;
  bool FMultiSelect = false;
  std::vector<bool> FMarks;  // with MultiSelect, one a row (rows beyond its size are unmarked)
  Integer FAnchor = -1;
};

/// The list box as a component.
class TListBox : public TCustomListBox {
  VCL_CLASS(TListBox, TCustomListBox)
 public:
  using TCustomListBox::TCustomListBox;
};

/// A frame with a caption around a group of controls. The caption sits on the frame's top line,
/// which leaves a gap for it; the children are laid out inside the frame, below the caption.
class TCustomGroupBox : public TCustomControl {
  VCL_CLASS(TCustomGroupBox, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomGroupBox, TCustomControl, {CM_TEXTCHANGED, &TCustomGroupBox::CMTextChanged})
 public:
  /// 185 x 105 pixels, the parent's colour; accepts child controls.
  explicit TCustomGroupBox(TComponent* AOwner = nullptr);

  /// Where the caption is drawn (client coordinates): 8 pixels from the left (from the right when
  /// reading right to left does not apply: always left here), the text's height.
  virtual TRect CaptionRect();

 protected:
  /// The etched frame from the middle of the caption's line down, with a gap for the caption,
  /// and the caption in the control's font.
  void Paint() override;
  /// Children are laid out inside the frame, below the caption.
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void CMTextChanged(TMessage& M);
};

class TGroupBox : public TCustomGroupBox {
  VCL_CLASS(TGroupBox, TCustomGroupBox)
 public:
  using TCustomGroupBox::TCustomGroupBox;
};

}  // namespace vcl
