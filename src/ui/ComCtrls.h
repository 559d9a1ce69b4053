// Common controls of the visual layer: the progress bar (a sunken frame filled from the left in
// the highlight colour as far as Position stands between Min and Max) and the tool bar with its
// buttons (a row of flat buttons from actions or set by hand, check buttons, drop-down buttons
// whose menu opens from an arrow part or from the whole button, separators, wrapped into rows).
//
//   auto* bar = new vcl::TProgressBar(form);
//   bar->SetParent(form);
//   bar->SetMax(250);
//   bar->SetPosition(100);   // two fifths filled
//
//   auto* tools = new vcl::TToolBar(form);
//   tools->SetParent(form);               // aligned to the top
//   tools->SetImages(images);
//   auto* b = new vcl::TToolButton(form);
//   b->SetParent(tools);                  // appended after the buttons it has
//   b->SetAction(saveAction);             // caption, image, hint, checked and click from the action
//
// The tool bar answers the common control's queries as messages (TB_BUTTONCOUNT, TB_GETITEMRECT,
// TB_GETHOTITEM, TB_SETHOTITEM, TB_GETITEMDROPDOWNRECT, TB_GETIMAGELIST), so a style hook can paint
// it from outside; the drop-down of a button goes out as CN_NOTIFY with TBN_DROPDOWN (WParam) and the
// button's index (LParam), which a hook sees before the tool bar opens the menu. Main thread only.
#pragma once

#include <vector>

#include "ui/Controls.h"
#include "ui/ImgList.h"

namespace vcl {

class TProgressBar : public TCustomControl {
  VCL_CLASS(TProgressBar, TCustomControl)
 public:
  /// 150 x 16 pixels, Min 0, Max 100, Position 0, Step 10.
  explicit TProgressBar(TComponent* AOwner = nullptr);

  Integer Min() const noexcept { return FMin; }
  /// A Min above Max raises Max with it; Position stays inside.
  void SetMin(Integer AValue);
  Integer Max() const noexcept { return FMax; }
  /// A Max below Min lowers Min with it; Position stays inside.
  void SetMax(Integer AValue);
  Integer Position() const noexcept { return FPosition; }
  /// Kept inside Min .. Max; repaints when it changes.
  void SetPosition(Integer AValue);
  Integer Step() const noexcept { return FStep; }
  void SetStep(Integer AValue) noexcept { FStep = AValue; }
  /// Advances Position by Step (kept inside Min .. Max).
  void StepIt() { SetPosition(FPosition + FStep); }
  /// The width of the filled part inside the frame, in pixels.
  Integer FilledWidth();

 protected:
  void Paint() override;

 private:
  Integer FMin = 0;
  Integer FMax = 100;
  Integer FPosition = 0;
  Integer FStep = 10;
};

/// Tool-bar queries (the common control's numbers).
constexpr Cardinal TB_GETBUTTON = 1047, TB_BUTTONCOUNT = 1048, TB_GETITEMRECT = 1053, TB_GETIMAGELIST = 1073,
                   TB_GETHOTITEM = 1095, TB_SETHOTITEM = 0x448, TB_GETITEMDROPDOWNRECT = 1127;
/// The drop-down notification of a tool-bar button (CN_NOTIFY, WParam).
constexpr Integer TBN_DROPDOWN = -710;
/// The list style of a tool bar: text beside the image instead of below it.
constexpr Cardinal TBSTYLE_LIST = 0x1000;

enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider, tbsTextButton };
enum TTBDrawingStyle { dsNormal, dsGradient };
/// Edges of a tool bar that carry a border.
enum TEdgeBorder : Byte { ebLeft = 1, ebTop = 2, ebRight = 4, ebBottom = 8 };
using TEdgeBorders = Byte;

class TToolBar;
class TPopupMenu;

/// A button of a tool bar. It has no window and paints nothing itself: the tool bar (or its style
/// hook) paints every button and takes the mouse over it.
class TToolButton : public TGraphicControl {
  VCL_CLASS(TToolButton, TGraphicControl)
  VCL_MESSAGE_HANDLERS(TToolButton, TGraphicControl, {CM_HITTEST, &TToolButton::CMHitTest})
 public:
  /// 23 x 22 pixels, a plain button without image.
  explicit TToolButton(TComponent* AOwner = nullptr);
  ~TToolButton() override;

  /// The tool bar it sits on (its parent when that is a tool bar).
  TToolBar* ToolBar() const noexcept { return FToolBar; }
  /// Its position among the tool bar's buttons; -1 off a tool bar.
  Integer Index() const;
  void SetParent(TWinControl* AParent) override;

  TToolButtonStyle Style() const noexcept { return FStyle; }
  /// A separator or divider keeps its width (8 pixels when it was a button's); the bar lays out again.
  void SetStyle(TToolButtonStyle AValue);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  /// Pressed in (a check button that is checked, or a button held down).
  bool Down() const noexcept { return FDown; }
  void SetDown(bool AValue);
  /// The menu a drop-down button opens (not owned; forgotten when it is freed).
  TPopupMenu* DropdownMenu() const noexcept { return FDropdownMenu; }
  void SetDropdownMenu(TPopupMenu* AValue);
  /// A drop-down button opens its menu from the whole button (no separate arrow part).
  bool EnableDropdown() const noexcept { return FEnableDropdown; }
  void SetEnableDropdown(bool AValue);
  /// The row ends after this button.
  bool Wrap() const noexcept { return FWrap; }
  void SetWrap(bool AValue);
  /// A drop-down button that opens from the whole button.
  bool WholeDropDown() const noexcept { return FStyle == tbsDropDown && FEnableDropdown; }
  /// A new caption or enabled state repaints the bar (a shown caption lays it out again).
  void SetText(StringView AValue) override;
  void SetEnabled(bool AValue) override;
  /// A check button turns Down over, then the inherited click (action or OnClick).
  void Click() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// The action's caption, enabled state, hint, visibility, click, image index and checked state.
  void ActionChange(TObject* Sender, bool CheckDefaults) override;

 private:
  friend class TToolBar;
  void CMHitTest(TMessage& M) { M.Result = 0; }
  void Changed(bool ALayout);

  TToolBar* FToolBar = nullptr;
  TToolButtonStyle FStyle = tbsButton;
  Integer FImageIndex = -1;
  bool FDown = false;
  TPopupMenu* FDropdownMenu = nullptr;
  bool FEnableDropdown = false;
  bool FWrap = false;
};

/// A row (or rows) of tool buttons along the top of its parent.
class TToolBar : public TCustomControl {
  VCL_CLASS(TToolBar, TCustomControl)
 public:
  /// Aligned to the top, 29 pixels high, buttons 23 x 22, wrapping on, flat, a top edge.
  explicit TToolBar(TComponent* AOwner = nullptr);
  ~TToolBar() override;

  Integer ButtonCount() const noexcept { return static_cast<Integer>(FButtons.size()); }
  /// The button at AIndex; raises EListError outside 0 .. ButtonCount - 1.
  TToolButton* Buttons(Integer AIndex) const;
  Integer ButtonWidth() const noexcept { return FButtonWidth; }
  void SetButtonWidth(Integer AValue);
  Integer ButtonHeight() const noexcept { return FButtonHeight; }
  void SetButtonHeight(Integer AValue);
  /// The image lists of the buttons (not owned; forgotten when freed): the normal images, those of
  /// disabled buttons and those of the button under the mouse.
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue) { SetImageList(FImages, AValue); }
  TCustomImageList* DisabledImages() const noexcept { return FDisabledImages; }
  void SetDisabledImages(TCustomImageList* AValue) { SetImageList(FDisabledImages, AValue); }
  TCustomImageList* HotImages() const noexcept { return FHotImages; }
  void SetHotImages(TCustomImageList* AValue) { SetImageList(FHotImages, AValue); }
  /// Every button shows its caption (the buttons widen to their text).
  bool ShowCaptions() const noexcept { return FShowCaptions; }
  void SetShowCaptions(bool AValue);
  /// Captions beside the images (the list style) instead of below them.
  bool List() const noexcept { return FList; }
  void SetList(bool AValue);
  /// Buttons of style tbsTextButton show their caption although ShowCaptions is off.
  bool AllowTextButtons() const noexcept { return FAllowTextButtons; }
  void SetAllowTextButtons(bool AValue);
  /// A button that does not fit the width starts a new row.
  bool Wrapable() const noexcept { return FWrapable; }
  void SetWrapable(bool AValue);
  TTBDrawingStyle DrawingStyle() const noexcept { return FDrawingStyle; }
  void SetDrawingStyle(TTBDrawingStyle AValue);
  TEdgeBorders EdgeBorders() const noexcept { return FEdgeBorders; }
  void SetEdgeBorders(TEdgeBorders AValue);
  /// The height follows the rows of buttons.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  /// The window style bits the common control would carry (TBSTYLE_LIST with List).
  Cardinal ToolBarStyle() const noexcept { return FList ? TBSTYLE_LIST : 0; }

  /// The keyboard's hot button (-1: none); TB_SETHOTITEM sets it.
  Integer HotItem() const noexcept { return FHotItem; }
  /// The button under the mouse (-1: none), as the mouse moves over the bar.
  Integer MouseHotItem() const noexcept { return FMouseHot; }
  /// The button held down by the mouse (-1: none).
  Integer PressedItem() const noexcept { return FPressed; }
  /// The rectangle of button AIndex in client coordinates; empty for a hidden button or outside.
  TRect ItemRect(Integer AIndex) const;
  /// The arrow part of a drop-down button (empty for other buttons): its right DropDownWidth pixels,
  /// the whole button for a whole drop-down.
  TRect ItemDropDownRect(Integer AIndex) const;
  /// The width of a drop-down button's arrow part.
  static constexpr Integer kDropDownWidth = 15;
  /// The width a separator or divider takes.
  static constexpr Integer kSeparatorWidth = 8;
  /// The visible button at client point P (separators included); -1 when none.
  Integer ButtonAtPos(TPoint P) const;
  /// Whether button AIndex shows its caption.
  bool ShowsCaption(Integer AIndex) const;
  /// Opens the drop-down of button AIndex: the notification goes out first (a hook may mark the
  /// arrow), then the menu opens below the button and the call returns when it closed. False
  /// without a menu, for a disabled button, or a button that is no drop-down.
  bool CheckMenuDropdown(Integer AIndex);
  /// The number of rows the buttons take.
  Integer RowCount() const noexcept { return FRowCount; }

 protected:
  void WndProc(TMessage& Message) override;
  void AlignControls(TControl* AControl, TRect& ARect) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Resize() override;
  /// The default drop-down: the button's menu below it (left-aligned), modal until it closes.
  virtual void DoDropDown(Integer AIndex);

 private:
  friend class TToolButton;
  void AddButton(TToolButton* AButton);
  void RemoveButton(TToolButton* AButton);
  void LayoutButtons();
  Integer ButtonExtent(TToolButton* AButton);
  void SetImageList(TCustomImageList*& AField, TCustomImageList* AValue);
  void PaintButton(Integer AIndex);

  std::vector<TToolButton*> FButtons;
  std::vector<TRect> FRects;
  Integer FButtonWidth = 23;
  Integer FButtonHeight = 22;
  TCustomImageList* FImages = nullptr;
  TCustomImageList* FDisabledImages = nullptr;
  TCustomImageList* FHotImages = nullptr;
  bool FShowCaptions = false;
  bool FList = false;
  bool FAllowTextButtons = false;
  bool FWrapable = true;
  TTBDrawingStyle FDrawingStyle = dsNormal;
  TEdgeBorders FEdgeBorders = ebTop;
  bool FAutoSize = false;
  Integer FHotItem = -1;
  Integer FMouseHot = -1;
  Integer FPressed = -1;
  Integer FRowCount = 0;
  bool FInLayout = false;
};

}  // namespace vcl
