// The component library's combo box: a box that shows one of its items and drops the list of items
// down below itself, with a second list of values parallel to the items (when Values holds lines,
// the box stands for the value of its item while the user sees the item's text), bound to a
// dataset field through a field data link. A field the user may not see shows "*****" and keeps
// the box read-only; a read-only box is greyed out, disabled and out of the tab order.
//
// The focused box selects with the keyboard (Up and Down, Home and End, Page Up and Page Down, the
// first letter of an item) and the mouse wheel; a click, F4 or Alt+Down drops the list down: the
// keys then move in the list, Enter or a click on an item takes it, Escape or leaving the box
// closes it without a change. A bound box asks its dataset for edit mode before every change and
// writes a completed selection to the field at once.
//
// Styles: csDropDownList shows the selected item only; csDropDown has an edit part (an inner edit
// that takes the focus for the box) where the user may type any text, completed from the items
// while AutoComplete is on (keeping the typed letters, or with CorrectCaseByList in the item's own
// capitalisation); a value in neither list shows as its text. csSimple has the edit part too and
// shows its list always, below the edit part, in the rest of the box's height: Up, Down, Page Up
// and Page Down move the selection there, a click on an item takes it, nothing drops down.
// csOwnerDrawFixed and csOwnerDrawVariable are list-only boxes whose items (in the list and in the
// box) the program draws in OnDrawItem; the variable style asks OnMeasureItem for each item's
// height.
//
// TQCLCustComboBoxStyleHook is the look of these boxes under a custom visual style.
//
//   auto* box = new qcl::TQCLComboBox(form);
//   box->SetParent(form);
//   box->SetStyle(qcl::csDropDownList);
//   box->AddItem(u"Ano", u"Y");
//   box->AddItem(u"Ne", u"N");
//   box->SetDataSource(&source);
//   box->SetDataField(u"Flag");     // shows "Ne" for a field holding N
//
// Main thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "base/Classes.h"
#include "base/ComponentWatch.h"
#include "base/Events.h"
#include "components/CorrectDataProtectionAccessible.h"
#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "datasets/DB.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"
#include "ui/Messages.h"
#include "ui/StdCtrls.h"

namespace qcl {

using vcl::Integer;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

/// The state of an item drawn by OnDrawItem: a set of these flags.
using TOwnerDrawState = vcl::Word;
constexpr TOwnerDrawState odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8, odFocused = 0x10,
                          odDefault = 0x20, odComboBoxEdit = 0x1000;

class TQCLCustComboBox;
/// Draws item Index of the box AControl into Rect on the box's Canvas, whose brush and font are
/// prepared for AState (the highlight colours for a selected item). odComboBoxEdit: the item is
/// the one shown in the box itself, not in its list.
using TDrawItemEvent =
    vcl::TMethod<void(vcl::TWinControl* AControl, Integer Index, const vcl::TRect& Rect, TOwnerDrawState State)>;
/// Answers the height of item Index of a csOwnerDrawVariable box; Height comes in as ItemHeight.
using TMeasureItemEvent = vcl::TMethod<void(vcl::TWinControl* AControl, Integer Index, Integer& Height)>;

class TQCLCustComboBox : public vcl::TCustomControl,
                         public IQvDataLinkControl,
                         public IQvCorrectDataProtectionAccessible {
  VCL_CLASS(TQCLCustComboBox, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQCLCustComboBox, vcl::TCustomControl,
                       {vcl::WM_GETDLGCODE, &TQCLCustComboBox::WMGetDlgCode},
                       {vcl::CM_GETDATALINK, &TQCLCustComboBox::CMGetDataLink},
                       {vcl::CM_CANCELMODE, &TQCLCustComboBox::CMCancelMode},
                       {vcl::WM_KILLFOCUS, &TQCLCustComboBox::WMKillFocus})
 public:
  /// 145 x 21 pixels, a tab stop in the window colour, no items, no selection, style csDropDown,
  /// 8 rows in the dropped list, its width automatic.
  explicit TQCLCustComboBox(vcl::TComponent* AOwner = nullptr);
  ~TQCLCustComboBox() override;

  /// Number of items.
  Integer ItemCount() const { return FItems->Count(); }
  /// The item texts. Adding or removing lines keeps the box's item and text (a removed item takes
  /// the selection with it); SetItems shows the field's value among the new items.
  vcl::TStrings* Items() const noexcept { return FItems.get(); }
  /// Replaces the items by AValue's lines (with their objects), then shows the bound field's value
  /// among them; an unbound box then shows no item and an empty text.
  void SetItems(const vcl::TStrings& AValue);
  /// The values parallel to the items; every change shows a bound field's value again.
  vcl::TStrings* Values() const noexcept { return FValues.get(); }
  /// Values holds at least one line.
  bool EnableValues() const { return FValues->Count() > 0; }
  /// The text of item AIndex; raises EListError outside the items.
  vcl::String Item(Integer AIndex) const;
  /// The value of item AIndex (empty past the end of Values); raises EListError outside the items.
  vcl::String Value(Integer AIndex) const;
  /// Appends an item without a value.
  void AddItem(vcl::StringView AText);
  /// Appends an item and its value.
  void AddItem(vcl::StringView AText, vcl::StringView AValue);
  /// Removes every item and value; nothing stays selected.
  void ClearItems();
  /// Sorts the items (case ignored) with their objects; Values keep their order. An unbound box
  /// keeps its item selected at its new place.
  void SortItems();
  /// The items are kept sorted (False after construction): switching on sorts them as SortItems
  /// does, and each item added later takes its place (equal items are all kept); AddItem puts the
  /// item's value at that place too.
  bool Sorted() const { return FItems->Sorted(); }
  void SetSorted(bool AValue);
  /// The selected item, -1 for none.
  Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Selects AValue; an index outside the items (-1 too) selects nothing. OnValueChanged, no OnChange.
  void SetItemIndex(Integer AValue);
  /// The selected item's text, empty for none.
  vcl::String SelectedText() const;
  /// The selected item's value, empty for none.
  vcl::String SelectedValue() const;
  /// Selects the first item whose value is AValue (nothing when none has it). No OnChange.
  void SetSelectedValue(vcl::StringView AValue);
  // Text(): the text shown by a csDropDown box: the selected item's, a value in neither list, or
  // what the user typed (the control's own text).
  /// The edit part of a csDropDown box; null for the other styles.
  vcl::TCustomEdit* EditPart() const noexcept { return FEdit; }
  /// The longest text the user may type or paste into the edit part; 0: unlimited (after
  /// construction). Text set in code is not cut.
  Integer MaxLength() const noexcept { return FMaxLength; }
  void SetMaxLength(Integer AValue);
  /// The case of the edit part's text (ecNormal after construction): what the user types or
  /// pastes and what the box shows there (an item's text, a value) is turned to upper or lower
  /// case, and so is the value the box stands for; switching it converts the text shown now. The
  /// items keep their case; a box without edit part shows its items as they are.
  vcl::TEditCharCase CharCase() const noexcept { return FCharCase; }
  void SetCharCase(vcl::TEditCharCase AValue);
  /// Typing completes the text from the items (True after construction).
  bool AutoComplete() const noexcept { return FAutoComplete; }
  void SetAutoComplete(bool AValue) noexcept { FAutoComplete = AValue; }
  /// The completion shows the matched item in its own capitalisation (False after construction).
  bool CorrectCaseByList() const noexcept { return FCorrectCaseByList; }
  void SetCorrectCaseByList(bool AValue) noexcept { FCorrectCaseByList = AValue; }
  /// Typing while the list is closed drops it down (False after construction).
  bool AutoDropDown() const noexcept { return FAutoDropDown; }
  void SetAutoDropDown(bool AValue) noexcept { FAutoDropDown = AValue; }
  /// A typed text that equals an item (case ignored) closes the open list, taking that item
  /// (False after construction).
  bool AutoCloseUp() const noexcept { return FAutoCloseUp; }
  void SetAutoCloseUp(bool AValue) noexcept { FAutoCloseUp = AValue; }
  /// A box without edit part (csDropDownList) with AutoComplete searches its items by the letters
  /// typed so far: a key within this many milliseconds of the one before adds to them, a later
  /// one starts anew (500 after construction); Backspace takes the last letter back. A search
  /// that finds no item falls back to the next item beginning with the key's letter.
  Integer AutoCompleteDelay() const noexcept { return FAutoCompleteDelay; }
  void SetAutoCompleteDelay(Integer AValue) noexcept { FAutoCompleteDelay = AValue; }
  /// A box with an edit part focuses its edit part.
  void SetFocus() override;
  /// The box or its edit part has the focus.
  bool HasFocus() const;

  TComboBoxStyle Style() const noexcept { return FStyle; }
  /// The style; the one chosen is kept while data protection shows "*****" in csDropDown. (There is
  /// no control grid, so csSimple is never refused for a replicated box.)
  void SetStyle(TComboBoxStyle AValue);
  /// The style has an edit part (csDropDown, csSimple).
  static bool HasEditPart(TComboBoxStyle AStyle) noexcept { return AStyle == csDropDown || AStyle == csSimple; }
  /// The style's items are drawn by OnDrawItem (csOwnerDrawFixed, csOwnerDrawVariable).
  static bool IsOwnerDraw(TComboBoxStyle AStyle) noexcept {
    return AStyle == csOwnerDrawFixed || AStyle == csOwnerDrawVariable;
  }

  /// The height of the items in the list (16 after construction; below 1 counts as 1). The edit
  /// part or the shown item of a csSimple or owner-drawn box stands in a field 5 pixels higher.
  Integer ItemHeight() const noexcept { return FItemHeight; }
  void SetItemHeight(Integer AValue);
  /// The height of item AIndex in the list: what OnMeasureItem answered for it in a
  /// csOwnerDrawVariable box (asked once per item after each change of the items, the style or
  /// ItemHeight; at least 1), ItemHeight otherwise.
  Integer ItemHeightOf(Integer AIndex);
  /// The height of the field at the top of a csSimple box that holds its edit part.
  Integer FieldHeight() const noexcept { return FItemHeight + 5; }
  /// Draws the items of an owner-drawn box, and under a custom style the shown item of every box
  /// without edit part; unassigned, the item's text is drawn.
  TDrawItemEvent OnDrawItem;
  /// Measures the items of a csOwnerDrawVariable box.
  TMeasureItemEvent OnMeasureItem;
  /// Reading from right to left: the drop-down button and the text change sides, and a list
  /// wider than the box drops down aligned with the box's right edge.
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool AValue);
  /// Where the drop-down button is drawn in the system look (client coordinates).
  vcl::TRect ButtonRect();
  /// The value the box stands for: the text of a csDropDown box without values; else the selected
  /// line of Values (with values) or of Items, empty without a selection or past the values.
  vcl::String GetComboValue() const;
  /// Shows AValue: unchanged unless AForce or different; selects the item of that value (in
  /// Values with values, else in Items, case ignored); a csDropDown box without such an item shows
  /// AValue as its text. AForce or an empty value selects nothing.
  void SetComboValue(const vcl::String& AValue, bool AForce);

  /// Rows of the dropped list before it scrolls.
  Integer DropDownCount() const noexcept { return FDropDownCount; }
  void SetDropDownCount(Integer AValue) noexcept { FDropDownCount = AValue > 0 ? AValue : 1; }
  /// -1: the dropped list is as wide as its widest item (plus the thumb, plus a scroll bar when it
  /// scrolls); else its minimum width. Never narrower than the box.
  Integer DroppedWidth() const noexcept { return FDroppedWidth; }
  void SetDroppedWidth(Integer AValue) noexcept { FDroppedWidth = AValue; }
  /// The width the list takes when it drops down.
  Integer DropDownWidth();

  /// Shows the list of items below the box (nothing without items, while it is shown, or for a
  /// csSimple box, whose list is always shown). A bound box asks for edit mode first.
  void DropDown();
  /// Hides the list; with AAccept its selected item becomes the box's.
  void CloseUp(bool AAccept);
  /// Whether the list is shown.
  bool DroppedDown() const noexcept { return FDroppedDown; }
  /// The list: the dropped list (null until it first dropped down) or a csSimple box's own list.
  vcl::TCustomListBox* List() const noexcept { return FList; }

  /// The effective read-only state (the link's while it has a data source).
  bool ReadOnly() const;
  /// Keeps AValue as requested and applies it or-ed with the field's inaccessibility: a read-only
  /// box is greyed out (cl3DLight), disabled and no tab stop.
  void SetReadOnly(bool AValue);
  void CorrectDataProtectionAccessible() override { SetReadOnly(FBaseReadOnly); }
  vcl::TField* Field() const;
  vcl::String DataField() const;
  /// Creates the link on first use and sets its field name.
  void SetDataField(vcl::StringView AValue);
  vcl::TDataSource* DataSource() const;
  /// Creates the link on first use and binds it to AValue (free notification kept).
  void SetDataSource(vcl::TDataSource* AValue);
  TQvFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  bool IsDataLinkActive() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// An action the box does not handle itself goes to the bound data source (while the link is active).
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

  /// After each change of the user's selection (OnClick first).
  vcl::TNotifyEvent OnChange;
  /// Just before the list drops down (a handler may still fill the items); the list stays closed
  /// when it leaves no items.
  vcl::TNotifyEvent OnDropDown;
  /// After the dropped list closed, before an item taken from it becomes the box's.
  vcl::TNotifyEvent OnCloseUp;
  /// After each item the user chose (by the list, the keys, the wheel or typing), after OnClick.
  vcl::TNotifyEvent OnSelect;
  /// After every change of the selected item and of the text.
  vcl::TNotifyEvent OnValueChanged;

 protected:
  void Paint() override;
  /// A completed selection: the link into edit mode, OnClick, then the field written.
  void Click() override;
  /// The user changed the value: the link into edit mode, OnChange, the link modified, OnValueChanged.
  virtual void Change();
  /// The user chose an item: fires OnSelect.
  virtual void Select();
  /// Whether the bound field takes the typed character AKey (a printable one): the field's own
  /// check, then the dataset's character check when it has one. A refused character beeps and
  /// types nothing, before anything puts the dataset into edit mode.
  virtual bool IsValidChar(vcl::Char AKey);
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  /// WM_CUT, WM_PASTE, WM_CLEAR and WM_UNDO sent to the box's own window run the guarded steps of
  /// the edit part's clipboard messages on the box's text as it is, with no text operation.
  void DefaultHandler(vcl::TMessage& M) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  void DoEnter() override;
  /// Writes a pending value of a bound box first; a failure keeps the focus and propagates.
  void DoExit() override;
  /// Shows the field's value (nothing while the list is dropped down).
  virtual void DataChange();
  void DoValueChanged() {
    if (OnValueChanged) OnValueChanged(this);
  }
  void Resize() override;
  void CreateWnd() override;
  /// Paints item AIndex into ARect on Canvas, whose brush and font are prepared for AState:
  /// OnDrawItem when assigned, else the rectangle filled and the item's text.
  virtual void DrawItem(Integer AIndex, const vcl::TRect& ARect, TOwnerDrawState AState);
  /// Asks OnMeasureItem for the height of item AIndex (AHeight comes in as ItemHeight).
  virtual void MeasureItem(Integer AIndex, Integer& AHeight);

  // The guarded clipboard and undo messages of the edit part: the before-hooks raise the silent
  // abort (EAbort) for a read-only box or a style without edit part; a failure after them puts the
  // remembered text back and runs ClipboardActionFailed.
  virtual void ClipboardActionFailed() {}
  virtual void AfterPaste() {}
  virtual void AfterCut() {}
  virtual void AfterUndo() {}
  virtual void AfterClear() {}
  virtual void BeforeCut();
  virtual void BeforePaste();
  virtual void BeforeUndo();
  virtual void BeforeClear();
  virtual void AfterUnboundTextChange() {}
  /// The before-hooks' rule: the silent abort for a read-only box, a style without edit part or a
  /// field the user may not see.
  void RefuseClipboardChange();

 public:
  // The edit part's doors into the box.
  /// The keys the box steers (arrows, pages, F4, Alt+arrows; Enter and Escape while dropped);
  /// True when the box took the key.
  bool EditKeyDown(vcl::Word& Key, vcl::TShiftState Shift);
  /// The completion and the data-aware step of a typed character.
  void EditKeyPress(vcl::Char& Key);
  /// The edit part typed the character that EditKeyPress let through: a bound box that edits
  /// writes the text as it now stands.
  void EditCharTyped();
  /// The user changed the edit part's text.
  void EditChanged();
  /// A press on ASender (null: none), or the focus gone to ANext (0: to no window of the program),
  /// closes the dropped list without its item unless the box, its edit part or its list has it.
  void PressedElsewhere(vcl::TControl* ASender);
  void FocusGoneTo(vcl::HWND ANext);
  /// Whether the user may change the text now: not read-only, not showing a field the user may not
  /// see ("*****" stays, even before ReadOnly is assigned again), and a bound box's link edits.
  bool EditAllowed();
  /// Puts the bound record into edit (nothing without an active link) and tells in AEditing whether
  /// it edits (always without a link); answers whether the box is still there: the data set's
  /// events on entering edit may close the form for good.
  [[nodiscard]] bool StartEditing(bool* AEditing = nullptr);
  /// A clipboard or undo message that the edit part handled, guarded here.
  void EditClipboard(vcl::Cardinal AMsg, const vcl::String& ABefore);
  // The list's doors into the box.
  /// Item AIndex drawn for the list on ACanvas (the list's): the box's Canvas paints there while
  /// DrawItem runs, with ACanvas's brush and font.
  void DrawListItem(vcl::TCanvas& ACanvas, Integer AIndex, const vcl::TRect& ARect, TOwnerDrawState AState);
  /// A press on item AIndex of a csSimple box's list: the box takes the focus and the item (a
  /// bound box whose dataset cannot edit keeps its value); ADouble: the second press of a double
  /// click, which fires OnDblClick. AIndex -1: no item there.
  void SimpleListPress(Integer AIndex, bool ADouble);

 private:
  /// The arrow keys and letters stay with the box; Enter and Escape too while the list is shown.
  void WMGetDlgCode(vcl::TMessage& M);
  void CMGetDataLink(vcl::TMessage& M);
  void CMCancelMode(vcl::TMessage& M);
  void WMKillFocus(vcl::TMessage& M);
  /// Selects AIndex (kept inside the list) as the user's choice: refused when a bound box cannot
  /// edit; Click, Select and Change when it changed. An open list highlights it too.
  void SelectByUser(Integer AIndex);
  /// Makes AIndex the box's item without the user's events (the typing of an edit part): the list
  /// (a csSimple box's, or the open one) highlights it too.
  void SetIndexFromText(Integer AIndex);
  /// Makes AValue (-1 outside the items) the box's item and shows its text, telling no one.
  void ShowItem(Integer AValue);
  /// The data-aware step of a typed character on a bound box: a printable character the field
  /// refuses beeps and becomes #0; Escape resets the link and selects the text; Backspace, Ctrl+V,
  /// Ctrl+X and printable characters become #0 when the link cannot edit.
  void DataAwareKeyPress(vcl::Char& Key);
  /// A printable Key that the bound field refuses beeps and becomes #0.
  void RefuseInvalidChar(vcl::Char& Key);
  /// A bound box whose link edits writes the value to the field when a change marked it modified.
  void WriteTypedValue();
  /// The typing search of a box without edit part (Key: the typed character; #0 once handled).
  void SearchByKey(vcl::Char& Key);
  /// The next item after the box's one (round the list) that begins with the letter AKey; -1 for none.
  Integer NextItemByLetter(vcl::Char AKey) const;
  /// With AutoCloseUp and the list open: closes the list when ATyped equals an item (case ignored).
  void CloseUpOnExactItem(const vcl::String& ATyped);
  /// The completion of the edit part's typed character AKey from the items (#0 once completed).
  void CompleteTyped(vcl::Char& Key);
  void CreateDataLink();
  bool FieldAccessible();
  void LinkDataChange(vcl::TObject*) { DataChange(); }
  void LinkUpdateData(vcl::TObject*);
  void ItemsChange(vcl::TObject*);
  void ValuesChange(vcl::TObject*);
  void SetStyleKeepingChoice(TComboBoxStyle AValue);
  /// Makes, replaces or frees the list for the style: a csSimple box has its own list always.
  void UpdateListForStyle();
  /// Copies the items, the font, the item heights and the selection into the list.
  void FillList();
  /// The edit part and the list (dropped or a csSimple box's) in the inner colours: under a custom
  /// style the hook's (InnerBackColor, FontColor), else the box's Color and font colour.
  void ColorInnerParts();
  /// Forgets the measured heights, so that the next use measures the items again.
  void HeightsChanged();
  /// Sets the box's text (in the edit part's case) and shows it in the edit part.
  void ShowText(const vcl::String& AText);
  void PlaceEditPart();
  /// The first item that begins with APrefix (case ignored); -1 for none.
  Integer FindPrefix(const vcl::String& APrefix) const;
  /// The typed search of a box without edit part: selects the first item beginning with
  /// ACandidate (in the open list, or as the user's choice) and keeps ACandidate as the letters
  /// typed; with AutoCloseUp an item equal to it closes the list. False when no item begins so.
  bool SelectMatchingItem(const vcl::String& ACandidate);

  std::unique_ptr<vcl::TStringList> FItems;
  std::unique_ptr<vcl::TStringList> FValues;
  std::unique_ptr<TQvFieldDataLink> FDataLink;
  Integer FItemIndex = -1;
  TComboBoxStyle FStyle = csDropDown;
  TComboBoxStyle FOrigComboBoxStyle = csDropDown;
  bool FDataProtectionChangingStyle = false;
  bool FReadOnly = false;
  bool FBaseReadOnly = false;
  Integer FDroppedWidth = -1;
  Integer FDropDownCount = 8;
  vcl::TCustomListBox* FList = nullptr;  // the drop-down list, made on first use; csSimple: its list
  Integer FItemHeight = 16;
  std::vector<Integer> FItemHeights;  // measured heights of a csOwnerDrawVariable box's items
  bool FHeightsValid = false;
  bool FRightToLeft = false;
  bool FDroppedDown = false;
  vcl::TCustomEdit* FEdit = nullptr;      // the edit part of csDropDown
  bool FSettingText = false;
  bool FTypedWritePending = false;  // the edit part types a character a bound box writes after
  bool FAutoComplete = true;
  bool FCorrectCaseByList = false;
  bool FAutoDropDown = false;
  bool FAutoCloseUp = false;
  Integer FAutoCompleteDelay = 500;
  Integer FMaxLength = 0;
  vcl::TEditCharCase FCharCase = vcl::ecNormal;
  vcl::Cardinal FLastTime = 0;  // the window system's tick of the last typed letter
  vcl::String FFilter;          // the letters typed so far (box without edit part)
};

/// The combo box as the forms use it: 30 rows in the dropped list.
class TQCLComboBox : public TQCLCustComboBox {
  VCL_CLASS(TQCLComboBox, TQCLCustComboBox)
 public:
  explicit TQCLComboBox(vcl::TComponent* AOwner = nullptr) : TQCLCustComboBox(AOwner) { SetDropDownCount(30); }
};

/// Fills AComboBox with AItems in order (what it held goes). A TQCLComboBox that is bound (data
/// field and data source set), or any when AForceValues is set, also gets one value per item: "0",
/// "1", ... (its values are emptied first); another keeps its values.
void FillComboBoxItems(TQCLCustComboBox& AComboBox, std::span<const vcl::String> AItems, bool AForceValues);
void FillComboBoxItems(TQCLCustComboBox& AComboBox, std::initializer_list<vcl::String> AItems, bool AForceValues);

/// The look of the combo boxes under a custom style: a rounded frame and background in named
/// colours, the drop-down button as a glyph of "ComponentImages" by state. It takes over the
/// control's window procedure while it lives (it must not outlive the control).
class TQCLCustComboBoxStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLCustComboBoxStyleHook, vcl::TObject)
 public:
  /// Hooks AControl; under a custom style the glyphs come from the registry's "ComponentImages".
  explicit TQCLCustComboBoxStyleHook(vcl::TWinControl* AControl);
  ~TQCLCustComboBoxStyleHook() override;
  TQCLCustComboBoxStyleHook(const TQCLCustComboBoxStyleHook&) = delete;
  TQCLCustComboBoxStyleHook& operator=(const TQCLCustComboBoxStyleHook&) = delete;

  /// The client rectangle inset by 2, its left edge 15 pixels before its right edge; reading from
  /// right to left, its right edge 18 pixels after its left edge.
  vcl::TRect DropButtonRect();
  /// The background of the box's inner parts (the edit part, the list, the shown item): the
  /// disabled edit background for a disabled box; else the box's Color when that is not a system
  /// colour, else the enabled edit background.
  vcl::TColor InnerBackColor();
  /// The glyph of the button: 2 for a missing or hidden control; else 0 disabled, 4 with the mouse
  /// inside, 2 otherwise, plus 1 with the focus.
  Integer ButtonStateIndex();
  /// The hook's brush and font colours from the style (the disabled ones for a disabled control).
  void RefreshColors();
  /// The named background and frame colours for the control's state: focused, unfocused, or
  /// disabled / read-only.
  void FrameColors(vcl::String& ABackName, vcl::String& AFrameName);
  /// The frame, background and (under a custom style, for a box that drops down) the button
  /// glyph, on ACanvas. The part that the box paints itself (its edit part, or its shown item) is
  /// cut out of ACanvas's clip region, which the caller saves and restores around the call.
  void PaintFrame(vcl::TCanvas& ACanvas);
  /// The mouse is over the drop-down button.
  bool MouseOnButton() const noexcept { return FMouseOnButton; }
  vcl::TColor BrushColor() const noexcept { return FBrushColor; }
  vcl::TColor FontColor() const noexcept { return FFontColor; }
  /// The glyphs of the button; null without a custom style or registry, or once they are freed.
  vcl::TCustomImageList* ButtonImages() const noexcept { return FButtonImageList.Get(); }
  /// The glyphs hold one for the button's state (otherwise the box draws its arrow itself).
  bool HasButtonGlyph();
  void SetButtonImages(vcl::TCustomImageList* AValue) { FButtonImageList.Set(AValue); }

  /// The look of one part of the dropped list's scroll bar.
  enum TListBarLook { lblNormal, lblHot, lblPressed };
  /// The dropped list's messages come here before the list handles them. The hook keeps the looks
  /// of the list's scroll-bar parts (hot under the mouse, pressed while held down), repeats the
  /// scrolling of a held arrow or of the track above the thumb (one step, then after 300 ms one
  /// every 50 ms) or below it (every 50 ms from the press); a track step is a page less one item
  /// towards the mouse, repeated until the thumb reaches it, and stops repeating when
  /// the mouse leaves a held arrow. The wheel scrolls one item a message. The second press of a
  /// double click on the bar scrolls again on an arrow and does nothing on the track. True when
  /// the message is answered here.
  bool ListMessage(vcl::TCustomListBox& AList, vcl::TMessage& M);
  /// Paints the list's frame in the style's window-frame colour and its scroll bar as the active
  /// style's elements on ACanvas (window coordinates): the upper track over the whole bar (while the
  /// track has room), then the thumb and the arrows, each normal, hot or pressed as its look says,
  /// all disabled while the box or the list is disabled.
  void PaintListScrollBar(vcl::TCustomListBox& AList, vcl::TCanvas& ACanvas);
  /// The list was dropped down or closed up: no repetition runs and every part looks normal.
  void ResetList();
  /// The list dropped down, closed up or gave the box an item: no repetition runs, and the button
  /// looks as if the mouse were not on it until the mouse moves again.
  void ListNotified();
  TListBarLook ListThumbLook() const noexcept { return FVSliderState; }
  TListBarLook ListUpLook() const noexcept { return FVUpState; }
  TListBarLook ListDownLook() const noexcept { return FVDownState; }
  /// The repetition running on the list: 1 / 2 an arrow held (slow), 3 / 4 the track above / below
  /// the thumb (slow), 5 to 8 the same fast; 0 or -1 none.
  Integer ListTimerCode() const noexcept { return FListBoxTimerCode; }

 protected:
  virtual bool StyleActive() const;
  virtual void WndProc(vcl::TMessage& Message);

 private:
  vcl::TWinControl* FControl;
  vcl::TWndMethod FOldProc;
  /// The button's glyphs; they may be freed while the box lives (a named list deleted from the
  /// image-list registry), and the button is then painted without them.
  vcl::TComponentWatch<vcl::TCustomImageList> FButtonImageList;
  bool FMouseOnButton = false;
  bool FMouseInControl = false;
  /// The control or (for a box) its edit part has the focus.
  bool ControlFocused() const;
  void StartListTimer(Integer ACode);
  void StopListTimer();
  /// Scrolls the list to ATop (kept in range) and repaints its bar.
  void ListScrollTo(vcl::TCustomListBox& AList, Integer ATop);
  /// Each part hot when the last mouse position lies on it, else normal; True when one changed.
  bool ListLooksFromMouse(vcl::HWND AList);
  vcl::HWND FListHandle = 0;
  vcl::TPoint FMovePos{-1, -1};  // the last mouse position over the list, window coordinates
  TListBarLook FVSliderState = lblNormal, FVUpState = lblNormal, FVDownState = lblNormal;
  Integer FListBoxTimerCode = 0;
  bool FListBoxUpBtnDown = false, FListBoxDownBtnDown = false;
  // The last press on the list's bar, to know the second press of a double click.
  vcl::Cardinal FBarPressTime = 0;
  vcl::TPoint FBarPressPos{};
  bool FBarPressValid = false;
  /// Whether the press on the bar happening now is the second of a double click (it then starts
  /// no new double click).
  bool SecondBarPress();
  vcl::TColor FBrushColor = vcl::clWindow;
  vcl::TColor FFontColor = vcl::clWindowText;
};

}  // namespace qcl
