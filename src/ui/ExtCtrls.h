// Panels, bevels, splitters and timers of the visual layer. A panel is a container that paints its
// face in its colour, an outer and an inner bevel (raised or lowered, one pixel each) and an
// optional caption, and holds child controls.
//
//   auto* bottom = new vcl::TPanel(form);
//   bottom->SetParent(form);
//   bottom->SetAlign(vcl::alBottom);
//   bottom->SetBevelOuter(vcl::bvNone);
#pragma once

#include <memory>
#include <vector>

#include "ui/Controls.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomPanel, TCustomControl, {CM_TEXTCHANGED, &TCustomPanel::CMTextChanged})
 public:
  /// 185 x 41 pixels, the button face's colour, a raised outer bevel, centred caption; accepts
  /// child controls.
  explicit TCustomPanel(TComponent* AOwner = nullptr);

  TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TBevelCut AValue);
  TBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TBevelCut AValue);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  /// The pixels the bevels take on each side.
  Integer BevelSize() const noexcept;
  /// The pixels of the panel's colour between the outer and the inner bevel on each side (0 at
  /// first); children are laid out inside them.
  Integer BorderWidth() const noexcept { return FBorderWidth; }
  void SetBorderWidth(Integer AValue);
  /// The panel fits its visible children at every layout: they are moved together so that the
  /// leftmost and topmost sit at the inside edge of border and bevels, and the panel takes their
  /// extent plus that edge on each side (False at first; nothing changes without visible children).
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  /// The panel is filled with its parent's colour rather than its own (False at first).
  bool ParentBackground() const noexcept { return (ControlStyle() & csParentBackground) != 0; }
  void SetParentBackground(bool AValue);

 protected:
  void Paint() override;
  /// The colour Paint fills the panel with: Color here.
  virtual TColor PaintColor() { return Color(); }
  /// The colour Paint writes the caption in: Font's here.
  virtual TColor CaptionColor() { return Font()->Color(); }
  /// Children are laid out inside the bevels.
  void AlignControls(TControl* AControl, TRect& ARect) override;

 private:
  void CMTextChanged(TMessage& M);
  /// Children inside border and bevels on each side.
  Integer Inset() const noexcept { return BevelSize() + FBorderWidth; }
  void FitChildren();
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  TAlignment FAlignment = taCenter;
  Integer FBorderWidth = 0;
  bool FAutoSize = false;
  bool FFitting = false;
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner = nullptr) : TCustomPanel(AOwner) {}
};

enum TBevelShape { bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine, bsSpacer };
enum TBevelStyle { bsLowered, bsRaised };

/// A bevel: a box, a frame or a line in two shades (lowered or raised) over its parent. A spacer
/// shows nothing.
class TBevel : public TGraphicControl {
  VCL_CLASS(TBevel, TGraphicControl)
 public:
  /// 50 x 50 pixels, a lowered box.
  explicit TBevel(TComponent* AOwner = nullptr);
  TBevelShape Shape() const noexcept { return FShape; }
  void SetShape(TBevelShape AValue);
  TBevelStyle Style() const noexcept { return FStyle; }
  void SetStyle(TBevelStyle AValue);

 protected:
  /// The class library's two-tone bevel: the lowered one dark at the top and left.
  void Paint() override;

 private:
  TBevelShape FShape = bsBox;
  TBevelStyle FStyle = bsLowered;
};

enum TResizeStyle { rsNone, rsLine, rsUpdate, rsPattern };
using TCanResizeEvent = TMethod<void(TObject* Sender, Integer& NewSize, bool& Accept)>;

/// A bar between two aligned controls that the user drags to share the room between them: it
/// resizes the control it stands next to on its aligned side (the one before it in the
/// alignment), keeping that control at least MinSize and the client-aligned one at least MinSize.
/// The control follows the mouse while dragging.
class TSplitter : public TGraphicControl {
  VCL_CLASS(TSplitter, TGraphicControl)
 public:
  /// Aligned left, 3 pixels wide, MinSize 30, AutoSnap on, ResizeStyle rsPattern.
  explicit TSplitter(TComponent* AOwner = nullptr);

  Integer MinSize() const noexcept { return FMinSize; }
  void SetMinSize(Integer AValue) noexcept { FMinSize = AValue < 1 ? 1 : AValue; }
  /// A drag below half of MinSize shrinks the control to nothing.
  bool AutoSnap() const noexcept { return FAutoSnap; }
  void SetAutoSnap(bool AValue) noexcept { FAutoSnap = AValue; }
  TResizeStyle ResizeStyle() const noexcept { return FResizeStyle; }
  void SetResizeStyle(TResizeStyle AValue) noexcept { FResizeStyle = AValue; }
  bool Beveled() const noexcept { return FBeveled; }
  void SetBeveled(bool AValue);
  /// The control the splitter resizes now; null when none stands next to it.
  TControl* ResizeControl();
  /// Whether a drag is going on.
  bool Dragging() const noexcept { return FControl != nullptr; }

  /// Asked with the new size; Accept false keeps the old one.
  TCanResizeEvent OnCanResize;
  /// Fired after a drag changed the size.
  TNotifyEvent OnMoved;
  TNotifyEvent OnPaint;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  /// OnCanResize; True lets NewSize stand.
  virtual bool CanResize(Integer& NewSize);
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  Integer ResizeBy(Integer ADelta);
  /// Makes AControl the control being dragged (null: none), hearing of its free.
  void SetResized(TControl* AControl);
  TControl* FControl = nullptr;
  TPoint FDownPos;
  Integer FOldSize = 0;
  Integer FMaxSize = 0;
  Integer FMinSize = 30;
  bool FAutoSnap = true;
  bool FBeveled = false;
  TResizeStyle FResizeStyle = rsPattern;
};

/// A component that fires OnTimer every Interval milliseconds while Enabled (and the application
/// handles its messages).
class TTimer : public TComponent {
  VCL_CLASS(TTimer, TComponent)
 public:
  /// Enabled, 1000 ms.
  explicit TTimer(TComponent* AOwner = nullptr);
  ~TTimer() override;
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  Cardinal Interval() const noexcept { return FInterval; }
  /// 0 stops the timer.
  void SetInterval(Cardinal AValue);
  /// Fired every Interval; assign it before the first interval ends.
  TNotifyEvent OnTimer;

 protected:
  /// Fires OnTimer.
  virtual void Timer();

 private:
  void UpdateTimer();
  bool FEnabled = true;
  Cardinal FInterval = 1000;
  Cardinal FTimerId = 0;
};

class TStrings;
class TStringList;

/// A group of radio buttons, one per line of Items, in a frame with the caption at its top-left;
/// ItemIndex is the checked one (-1: none). The buttons are the group's own: they are made again
/// whenever Items change.
class TCustomRadioGroup : public TCustomControl {
  VCL_CLASS(TCustomRadioGroup, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomRadioGroup, TCustomControl, {CM_TEXTCHANGED, &TCustomRadioGroup::CMTextChanged})
 public:
  /// 185 x 105 pixels, one column, no item.
  explicit TCustomRadioGroup(TComponent* AOwner = nullptr);
  ~TCustomRadioGroup() override;

  /// The captions of the buttons; assigning copies.
  TStringList* Items() const noexcept { return FItems.get(); }
  void SetItems(const TStrings& AValue);
  Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Checks button AValue (-1 or an index outside the items: none).
  void SetItemIndex(Integer AValue);
  Integer Columns() const noexcept { return FColumns; }
  void SetColumns(Integer AValue);
  /// The radio button of item AIndex; null outside the items.
  TRadioButton* Buttons(Integer AIndex) const;
  Integer ButtonCount() const noexcept { return static_cast<Integer>(FButtons.size()); }
  /// Reading from right to left (False after construction): the caption stands right-aligned 8
  /// pixels from the frame's right edge, and every button (also the ones made later) reads from
  /// right to left. Setting it repaints.
  bool RightToLeft() const noexcept { return FRightToLeft; }
  void SetRightToLeft(bool AValue);

 protected:
  /// Whether the user may change the selection now; True here.
  virtual bool CanModify() { return true; }
  /// The buttons were made again (after a change of Items).
  virtual void ButtonsRebuilt() {}
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& ARect) override;
  /// A new caption lays the buttons out again and repaints the frame.
  void CMTextChanged(TMessage& M);
  /// The focus given to the group goes on to its checked button, where the arrow keys choose.
  void WndProc(TMessage& Message) override;

 private:
  void ItemsChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void UpdateButtons();
  std::unique_ptr<TStringList> FItems;
  std::vector<TRadioButton*> FButtons;
  Integer FItemIndex = -1;
  Integer FColumns = 1;
  bool FUpdating = false;
  bool FRightToLeft = false;
};

class TRadioGroup : public TCustomRadioGroup {
  VCL_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  explicit TRadioGroup(TComponent* AOwner = nullptr) : TCustomRadioGroup(AOwner) {}
};

}  // namespace vcl
