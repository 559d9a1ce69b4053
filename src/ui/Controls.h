// Controls of the visual layer: TControl (bounds, alignment and anchors, visibility, messages and
// their dispatch by number, mouse delivery), TWinControl (a window handle of its own, children,
// focus and tab order, keyboard delivery, painting of its graphic children), TCustomControl and
// TGraphicControl (controls that paint themselves on a canvas), the mouse, and the size
// constraints a form or control keeps.
//
//   auto* panel = new TMyPanel(form);     // owned by the form
//   panel->SetParent(form);               // shown inside it
//   panel->SetAlign(vcl::alTop);
//   panel->Perform(vcl::CM_TEXTCHANGED, 0, 0);
//
// Messages reach a control through WindowProc (WndProc by default), which hands them to Dispatch:
// the handler declared for the message's number in the most derived class that has one
// (VCL_MESSAGE_HANDLERS), else DefaultHandler. A handler calls Inherited<Base>(Message) where the
// class library's handler would say "inherited". Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Component.h"
#include "base/Events.h"
#include "base/Object.h"
#include "base/Types.h"
#include "ui/Actions.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace vcl {

/// Minimum and maximum width and height of a control, in pixels; 0 means unconstrained. Raising a
/// minimum above a set maximum raises the maximum with it; lowering a maximum below a set minimum
/// lowers the minimum with it.
class TSizeConstraints : public TObject {
  VCL_CLASS(TSizeConstraints, TObject)
 public:
  TSizeConstraints() = default;

  Integer MinWidth() const noexcept { return FMinWidth; }
  Integer MinHeight() const noexcept { return FMinHeight; }
  Integer MaxWidth() const noexcept { return FMaxWidth; }
  Integer MaxHeight() const noexcept { return FMaxHeight; }

  /// Each setter raises ERangeError "Range check error" for a negative value and changes nothing.
  void SetMinWidth(Integer Value);
  void SetMinHeight(Integer Value);
  void SetMaxWidth(Integer Value);
  void SetMaxHeight(Integer Value);

  /// AWidth and AHeight brought within the constraints, never negative.
  void Apply(Integer& AWidth, Integer& AHeight) const noexcept;

 private:
  Integer FMinWidth = 0;
  Integer FMinHeight = 0;
  Integer FMaxWidth = 0;
  Integer FMaxHeight = 0;
};


class TWinControl;
class TCustomForm;
class TControl;
class TControlActionLink;
/// Makes the action link of a control (the class library's action-link class).
using TControlActionLinkClass = TControlActionLink* (*)(TControl* AClient);

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
/// Mouse pointers, numbered as the class library numbers them.
using TCursor = SmallInt;
constexpr TCursor crDefault = 0, crArrow = -2, crHourGlass = -11, crHSplit = -14, crVSplit = -15, crHandPoint = -21;
/// Anchor bits: which edges of the parent a control keeps its distance to.
constexpr Byte akLeft = 1, akTop = 2, akRight = 4, akBottom = 8;
using TAnchors = Byte;

/// Control style bits.
enum TControlStyleFlag : Cardinal {
  csAcceptsControls = 0x1, csCaptureMouse = 0x2, csClickEvents = 0x8, csFramed = 0x10, csSetCaption = 0x20,
  csOpaque = 0x40, csDoubleClicks = 0x80, csFixedWidth = 0x100, csFixedHeight = 0x200, csReplicatable = 0x800,
  csNoStdEvents = 0x1000, csParentBackground = 0x100000
};
/// Control state bits.
enum TControlStateFlag : Cardinal {
  csLButtonDown = 0x1, csClicked = 0x2, csAlignmentNeeded = 0x10, csFocusing = 0x20, csCreating = 0x40,
  csCustomPaint = 0x100, csDestroyingHandle = 0x200,
  /// Set while RecreateWnd destroys the window and makes a new one.
  csRecreating = 0x400
};
/// Which parts of a control a visual style colours.
constexpr Byte seFont = 1, seClient = 2, seBorder = 4;

using TMouseEvent = TMethod<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = TMethod<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TMouseWheelEvent =
    TMethod<void(TObject* Sender, TShiftState Shift, Integer WheelDelta, TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent = TMethod<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
using TKeyEvent = TMethod<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = TMethod<void(TObject* Sender, Char& Key)>;
using TWndMethod = TMethod<void(TMessage& Message)>;

/// What a CM_HINTSHOW carries in its LParam: the handler may change the text and the place, or
/// answer non-zero to show no hint.
/// A gesture as a control hears it (DoGesture): which one (igiPan), where in the control's client
/// area, and whether it begins, ends or runs on by inertia.
constexpr Integer igiPan = 4;
using TInteractiveGestureFlags = Word;
constexpr TInteractiveGestureFlags gfBegin = 1, gfInertia = 2, gfEnd = 4;
struct TGestureEventInfo {
  Integer GestureID = 0;
  TPoint Location;
  TInteractiveGestureFlags Flags = 0;
};
/// OnGesture: the handler sets Handled when it took the gesture (the control then does nothing of its own).
using TGestureEvent = TMethod<void(TObject* Sender, const TGestureEventInfo& EventInfo, bool& Handled)>;

struct THintInfo {
  class TControl* HintControl = nullptr;
  TPoint HintPos;          ///< screen coordinates
  String HintStr;
  Integer HideTimeout = 0;
  TRect CursorRect;        ///< client coordinates of the control
  TPoint CursorPos;        ///< client coordinates of the control
};

/// The shift state of a key message's LParam and the keys held (from the last input seen).
TShiftState KeyDataToShiftState(LPARAM AKeyData);
/// The shift state of a mouse message's WParam.
TShiftState KeysToShiftState(WPARAM AKeys);
/// Whether AKey is the accelerator of ACaption: the character after its first single "&" ("&&"
/// is a plain "&"), letter case ignored. False for a caption without one.
bool IsAccel(Char AKey, StringView ACaption);

/// One message handler entry: the message number and the member function of class C.
template <class C>
struct TMessageEntry {
  Cardinal Msg;
  void (C::*Handler)(TMessage&);
};

}  // namespace vcl

/// Declares the message handlers of Class (whose base is Parent) by number:
///   VCL_MESSAGE_HANDLERS(TMyGrid, vcl::TCustomControl,
///                        {vcl::WM_SIZE, &TMyGrid::WMSize}, {vcl::CM_ENTER, &TMyGrid::CMEnter})
#define VCL_MESSAGE_HANDLERS(Class, Parent, ...)                                        \
 public:                                                                               \
  bool DispatchByNumber(::vcl::TMessage& Message) override {                           \
    static const ::vcl::TMessageEntry<Class> table[] = {__VA_ARGS__};                   \
    for (const auto& entry : table)                                                    \
      if (entry.Msg == Message.Msg) {                                                  \
        (this->*entry.Handler)(Message);                                               \
        return true;                                                                   \
      }                                                                                \
    return Parent::DispatchByNumber(Message);                                          \
  }                                                                                    \
                                                                                       \
 public:

namespace vcl {

class TControl : public TComponent {
  VCL_CLASS(TControl, TComponent)
 public:
  explicit TControl(TComponent* AOwner = nullptr);
  /// Leaves the parent (which repaints) and drops the mouse capture.
  ~TControl() override;

  TWinControl* Parent() const noexcept { return FParent; }
  /// Moves the control into AParent's children (null: none): it takes the parent's font, colour
  /// and hint setting where it follows them, and the parent realigns. Raises EInvalidOperation "A
  /// control cannot have itself as its parent" for itself.
  virtual void SetParent(TWinControl* AParent);
  TComponent* GetParentComponent() const override;
  bool HasParent() const override { return true; }

  Integer Left() const noexcept { return FLeft; }
  Integer Top() const noexcept { return FTop; }
  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  void SetLeft(Integer V) { SetBounds(V, FTop, FWidth, FHeight); }
  void SetTop(Integer V) { SetBounds(FLeft, V, FWidth, FHeight); }
  void SetWidth(Integer V) { SetBounds(FLeft, FTop, V, FHeight); }
  void SetHeight(Integer V) { SetBounds(FLeft, FTop, FWidth, V); }
  /// Moves and sizes the control within its parent's client area; the constraints hold; the parent
  /// realigns; Resize runs when the size changed; the areas repaint.
  virtual void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight);
  TRect BoundsRect() const noexcept { return Bounds(FLeft, FTop, FWidth, FHeight); }
  void SetBoundsRect(const TRect& R) { SetBounds(R.Left, R.Top, R.Width(), R.Height()); }
  /// Scales the control by AM / AD through ChangeScale. A zero AD or AM = AD changes nothing.
  void ScaleBy(Integer AM, Integer AD);
  /// Scales the control by AM / AD (each value rounded half away from zero, MulDiv): its position,
  /// its size and, while it does not follow its parent's font, its font height; a windowed control
  /// scales its child controls first.
  virtual void ChangeScale(Integer AM, Integer AD);
  /// The client area in client coordinates.
  virtual TRect ClientRect();
  Integer ClientWidth() { return ClientRect().Width(); }
  Integer ClientHeight() { return ClientRect().Height(); }
  /// Sizes the control so that its client area is AWidth x AHeight.
  void SetClientSize(Integer AWidth, Integer AHeight);
  /// The screen position of the client area's top-left corner.
  virtual TPoint ClientOrigin();
  TPoint ClientToScreen(TPoint P) {
    const TPoint o = ClientOrigin();
    return {P.X + o.X, P.Y + o.Y};
  }
  TPoint ScreenToClient(TPoint P) {
    const TPoint o = ClientOrigin();
    return {P.X - o.X, P.Y - o.Y};
  }
  TSizeConstraints* Constraints() noexcept { return &FConstraints; }

  TAlign Align() const noexcept { return FAlign; }
  void SetAlign(TAlign AValue);
  TAnchors Anchors() const noexcept { return FAnchors; }
  void SetAnchors(TAnchors AValue);

  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  /// Visible, with every parent showing (for a windowed control: its window shown).
  virtual bool Showing() const;
  bool Enabled() const noexcept { return FEnabled; }
  virtual void SetEnabled(bool AValue);

  /// The caption or text (WM_GETTEXT of a windowed control).
  /// (A control that keeps its text in another form, the memo, answers it itself.)
  virtual String Text();
  virtual void SetText(StringView AValue);
  String Caption() { return Text(); }
  void SetCaption(StringView AValue) { SetText(AValue); }
  TColor Color() const noexcept { return FColor; }
  void SetColor(TColor AValue);
  TFont* Font() const noexcept { return FFont.get(); }
  bool ParentColor() const noexcept { return FParentColor; }
  void SetParentColor(bool AValue);
  bool ParentFont() const noexcept { return FParentFont; }
  void SetParentFont(bool AValue);
  const String& Hint() const noexcept { return FHint; }
  void SetHint(StringView AValue) { FHint = String(AValue); }
  /// The mouse pointer over the control (crDefault at first: the window's own, the arrow). The
  /// window under the mouse shows the pointer of the control the mouse is over when the window
  /// layer asks it (WM_SETCURSOR) for a point of its client area; it changes with the next move.
  TCursor Cursor() const noexcept { return FCursor; }
  void SetCursor(TCursor AValue) noexcept { FCursor = AValue; }
  /// Whether the hint shows; with ParentShowHint the parent's setting counts.
  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool AValue);
  bool ParentShowHint() const noexcept { return FParentShowHint; }
  void SetParentShowHint(bool AValue);
  Cardinal ControlStyle() const noexcept { return FControlStyle; }
  void SetControlStyle(Cardinal AValue) noexcept { FControlStyle = AValue; }
  Cardinal ControlState() const noexcept { return FControlState; }
  void SetControlState(Cardinal AValue) noexcept { FControlState = AValue; }
  Byte StyleElements() const noexcept { return FStyleElements; }
  void SetStyleElements(Byte AValue);
  NativeInt Tag() const noexcept { return FTag; }
  void SetTag(NativeInt AValue) noexcept { FTag = AValue; }

  /// Sends a message to the control's WindowProc; its Result.
  LRESULT Perform(Cardinal Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  /// Where Perform hands messages; WndProc of this control at first. Assign to subclass.
  TWndMethod WindowProc;
  /// The control's own message handling: mouse state (capture, clicks), then Dispatch.
  virtual void WndProc(TMessage& Message);
  /// Runs the handler declared for Message.Msg, or DefaultHandler.
  void Dispatch(TMessage& Message);
  /// What a message without a handler gets: repainting on CM_COLORCHANGED and CM_FONTCHANGED,
  /// WM_SETREDRAW on the window, WM_GETTEXT, WM_GETTEXTLENGTH and WM_SETTEXT on the text; nothing
  /// for others.
  virtual void DefaultHandler(TMessage& Message);

  /// Repaints the control's area later (an opaque control does not erase its parent's background).
  virtual void Invalidate();
  /// Paints what is invalid now.
  virtual void Update();
  void Repaint() {
    Invalidate();
    Update();
  }
  void Refresh() { Repaint(); }
  /// Moves the control to the front (painted last) or the back of its siblings.
  void BringToFront();
  void SendToBack();

  /// The control has the mouse captured.
  bool MouseCapture() const;
  void SetMouseCapture(bool AValue);

  /// OnClick, or the action's execution when the control has an action and OnClick is the
  /// action's own handler (or none).
  virtual void Click();
  virtual void DblClick();

  /// The action the control shows and executes (null: none).
  TBasicAction* Action() const;
  /// Links the control to AValue (null: unlinks): the control takes the action's properties at
  /// once and follows its changes; it hears when the action is freed.
  void SetAction(TBasicAction* AValue);
  /// The link to the action; null without one.
  TControlActionLink* ActionLink() const noexcept { return FActionLink.get(); }
  /// Lets the action update itself (its OnUpdate) before the control is shown or used.
  void InitiateAction();
  /// Whether the control executes AAction as its target (AAction->HandlesTarget); True when it did.
  virtual bool ExecuteAction(TBasicAction* AAction);
  /// Whether the control updates AAction as its target; True when it did.
  virtual bool UpdateAction(TBasicAction* AAction);
  /// Forgets a freed action.
  void Notification(TComponent* AComponent, TOperation Operation) override;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TMouseWheelEvent OnMouseWheel;
  /// One notch of the wheel down (towards the user) or up; the handler sets Handled when it took it.
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TGestureEvent OnGesture;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  /// Declared so that VCL_MESSAGE_HANDLERS of derived classes can chain to it.
  virtual bool DispatchByNumber(TMessage& Message);
  /// Runs ABase's handler for the message, or DefaultHandler: the class library's "inherited" in
  /// a message handler.
  template <class ABase>
  void Inherited(TMessage& Message) {
    if (!static_cast<ABase*>(this)->ABase::DispatchByNumber(Message)) DefaultHandler(Message);
  }

 protected:
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  /// OnMouseWheel first; unhandled, whole notches go to DoMouseWheelDown/Up. True: handled.
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  /// OnMouseWheelDown (OnMouseWheelUp); true when the handler took the notch.
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  /// Hands a wheel message to the parent form, which gives it to its focused control.
  virtual void MouseWheelHandler(TMessage& Message);
  /// A gesture over the control (WM_GESTURE): OnGesture here; Handled false passes it to the parent.
  virtual void DoGesture(const TGestureEventInfo& EventInfo, bool& Handled) {
    if (OnGesture) OnGesture(this, EventInfo, Handled);
  }
  virtual void Resize();
  /// The parent's client area changed from AOld to ANew: anchors other than left-top move or size
  /// the control.
  void AnchorsParentResized(TSize AOld, TSize ANew);
  /// Remembers where the control stands against its parent's client area, for the anchors.
  void UpdateAnchorRules();
  /// Invalidates the control's rectangle in its parent.
  void InvalidateControl(bool AIsVisible, bool AIsOpaque);
  /// The font or colour followed the parent's.
  virtual void FontChanged(TObject* Sender);
  /// The action changed (or was just linked): a TCustomAction gives its caption, enabled state,
  /// hint, visibility and execute handler; with CheckDefaults only to properties still at their
  /// defaults (empty caption or the name, enabled, no hint, visible, no click handler).
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  /// The link's change event: ActionChange without CheckDefaults.
  void DoActionChange(TObject* Sender);
  /// The kind of link the control makes for its action; TControlActionLink here.
  virtual TControlActionLinkClass GetActionLinkClass();
  void CMHintShow(TMessage& M);

  void WMLButtonDown(TMessage& M);
  void WMRButtonDown(TMessage& M);
  void WMMButtonDown(TMessage& M);
  void WMLButtonDblClk(TMessage& M);
  void WMRButtonDblClk(TMessage& M);
  void WMLButtonUp(TMessage& M);
  void WMRButtonUp(TMessage& M);
  void WMMButtonUp(TMessage& M);
  void WMMouseMove(TMessage& M);
  void WMMouseWheel(TMessage& M);
  void WMGesture(TMessage& M);
  void WMCancelMode(TMessage& M);
  void CMMouseWheel(TMessage& M);
  void CMMouseEnter(TMessage& M);
  void CMMouseLeave(TMessage& M);
  void CMHitTest(TMessage& M);
  void CMParentFontChanged(TMessage& M);
  void CMParentColorChanged(TMessage& M);
  void CMParentShowHintChanged(TMessage& M);
  void CMVisibleChanged(TMessage& M);
  void CMEnabledChanged(TMessage& M);

 private:
  friend class TWinControl;
  void DoMouseDown(TMessage& M, TMouseButton Button, TShiftState Extra);
  void DoMouseUp(TMessage& M, TMouseButton Button);

  TWinControl* FParent = nullptr;
  Integer FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TSizeConstraints FConstraints;
  TAlign FAlign = alNone;
  TAnchors FAnchors = akLeft | akTop;
  TPoint FAnchorOrigin;      // left and top (or centre) against the parent when the rules were taken
  TSize FAnchorParentSize;   // the parent's client size then
  TSize FAnchorSize;
  bool FVisible = true;
  bool FEnabled = true;
  String FText;
  TColor FColor = clWindow;
  std::unique_ptr<TFont> FFont;
  bool FParentColor = true;
  bool FParentFont = true;
  String FHint;
  TCursor FCursor = crDefault;
  bool FShowHint = false;
  bool FParentShowHint = true;
  Cardinal FControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  Cardinal FControlState = 0;
  Byte FStyleElements = seFont | seClient | seBorder;
  NativeInt FTag = 0;
  Integer FWheelAccumulator = 0;
  std::unique_ptr<TControlActionLink> FActionLink;
};

class TWinControl : public TControl {
  VCL_CLASS(TWinControl, TControl)
  VCL_MESSAGE_HANDLERS(TWinControl, TControl, {WM_PAINT, &TWinControl::WMPaint},
                       {WM_ERASEBKGND, &TWinControl::WMEraseBkgnd}, {WM_SETFOCUS, &TWinControl::WMSetFocus},
                       {WM_KILLFOCUS, &TWinControl::WMKillFocus}, {WM_KEYDOWN, &TWinControl::WMKeyDown},
                       {WM_SYSKEYDOWN, &TWinControl::WMKeyDown}, {WM_KEYUP, &TWinControl::WMKeyUp},
                       {WM_SYSKEYUP, &TWinControl::WMKeyUp}, {WM_CHAR, &TWinControl::WMChar},
                       {CN_KEYDOWN, &TWinControl::CNKeyDown}, {CN_SYSKEYDOWN, &TWinControl::CNKeyDown},
                       {CN_KEYUP, &TWinControl::CNKeyUp}, {CN_CHAR, &TWinControl::CNChar},
                       {CN_SYSCHAR, &TWinControl::CNSysChar},
                       {CM_ENTER, &TWinControl::CMEnter}, {CM_EXIT, &TWinControl::CMExit},
                       {CM_DIALOGKEY, &TWinControl::CMDialogKey}, {CM_DIALOGCHAR, &TWinControl::CMDialogChar},
                       {CM_FOCUSCHANGED, &TWinControl::CMFocusChanged}, {WM_SIZE, &TWinControl::WMSize},
                       {WM_MOVE, &TWinControl::WMMove}, {CM_RECREATEWND, &TWinControl::CMRecreateWnd},
                       {WM_NCDESTROY, &TWinControl::WMNCDestroy}, {CM_SHOWINGCHANGED, &TWinControl::CMShowingChanged},
                       {CM_VISIBLECHANGED, &TWinControl::CMVisibleChanged},
                       {CM_ENABLEDCHANGED, &TWinControl::CMEnabledChanged},
                       {WM_SETCURSOR, &TWinControl::WMSetCursor})
 public:
  explicit TWinControl(TComponent* AOwner = nullptr);
  /// Leaves the parent, destroys the window and frees the child controls (whoever owns them).
  ~TWinControl() override;

  /// The window, made now if there is none (with the parent's first). Raises EInvalidOperation
  /// "Control '<name>' has no parent window" for a child control without a parent.
  HWND Handle();
  bool HandleAllocated() const noexcept { return FHandle != 0; }
  void HandleNeeded() { Handle(); }
  /// Destroys the window now (children first); it is made again when needed.
  void DestroyHandle();
  /// Destroys and (when it was showing) makes the window again: new style bits take effect.
  void RecreateWnd();
  /// A window without a parent control inside a window of someone else.
  HWND ParentWindow() const noexcept { return FParentWindow; }
  void SetParentWindow(HWND AValue);

  Integer ControlCount() const noexcept { return static_cast<Integer>(FControls.size()); }
  /// The children in z-order (back first); raises EListError outside.
  TControl* Controls(Integer AIndex) const;
  /// True when AControl is this control or lies (deeper) inside it.
  bool ContainsControl(const TControl* AControl) const;
  /// True when AControl is one of the children still; AControl may be a pointer to a control a
  /// handler freed (it is compared, never touched).
  bool HasChild(const TControl* AControl) const;
  /// The child under APos (client coordinates): the front-most visible one (enabled unless
  /// AAllowDisabled), windowed ones only with AAllowWinControls.
  TControl* ControlAtPos(TPoint APos, bool AAllowDisabled, bool AAllowWinControls = false);
  /// Sends Message to every child until one answers non-zero.
  void Broadcast(TMessage& Message);

  bool TabStop() const noexcept { return FTabStop; }
  void SetTabStop(bool AValue);
  /// The position among the parent's windowed children in tab order; -1 without a parent.
  Integer TabOrder() const;
  void SetTabOrder(Integer AValue);
  /// The windowed children (and theirs, depth first) in tab order.
  void GetTabOrderList(std::vector<TWinControl*>& AList);
  /// The control after (or before) ACurControl in tab order that can take the focus (and has TabStop
  /// when ACheckTabStop; and is a direct child when ACheckParent); null for none.
  TWinControl* FindNextControl(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop, bool ACheckParent);
  /// Focuses the next control found by FindNextControl (direct children only unless ACheckTabStop).
  void SelectNext(TWinControl* ACurControl, bool AGoForward, bool ACheckTabStop);
  /// Visible and enabled up to its form (which must exist).
  virtual bool CanFocus();
  /// Has the keyboard focus.
  bool Focused() const;
  /// Focuses the control through its form (or directly without one). Raises EInvalidOperation
  /// "Cannot focus a disabled or invisible window" when it cannot take the focus.
  virtual void SetFocus();
  /// Takes the keyboard focus when it may and has it not, as a press of the mouse does. False when a
  /// handler of the focus change (OnExit, OnEnter) closed the form for good, with this control,
  /// which then must touch nothing of itself.
  [[nodiscard]] bool TakeFocus();

  bool Showing() const override { return FShowing; }
  void Invalidate() override;
  void Update() override;
  /// The window's client area; asking makes the window when it can be made (a window system is
  /// installed and the control has a parent, a parent window or is a form), as only the window knows
  /// its frame and scroll bars; without one, the bounds' size.
  TRect ClientRect() override;
  TPoint ClientOrigin() override;
  void SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) override;

  /// Lays the aligned children out in the client area (top, bottom, left, right, then client).
  void Realign();
  void DisableAlign() noexcept { ++FAlignLevel; }
  void EnableAlign();

  /// Paints the graphic children (from AFirst on, or all) on ADevice (origin at the client area).
  void PaintControls(IPaintDevice& ADevice, TControl* AFirst);

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  /// Window-procedure entry for the window functions.
  void WndProc(TMessage& Message) override;

 protected:
  friend class TControl;
  friend class TCustomForm;
  virtual void CreateParams(TCreateParams& Params);
  /// Makes the window (AllocateWindow with CreateParams) and applies the text and scroll state.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  /// Makes the window and those of the showing children; under a custom style the control gets
  /// the style hook registered for its class.
  void CreateHandle();
  /// Frees the control's style hook.
  void DestroyingStarted() noexcept override;
  /// Paints on ADevice: here only the graphic children; TCustomControl paints itself first.
  virtual void PaintWindow(IPaintDevice& ADevice);
  void PaintHandler(TMessage& M);
  virtual void AlignControls(TControl* AControl, TRect& ARect);
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void KeyPress(Char& Key);
  virtual void DoEnter();
  virtual void DoExit();
  /// The key preview of the form first, then KeyDown; True when the key was consumed (Key = 0).
  bool DoKeyDown(TMessage& M);
  bool DoKeyUp(TMessage& M);
  bool DoKeyPress(TMessage& M);
  void UpdateShowing();
  /// Shows or hides the window (making it first) when every parent is showing.
  void UpdateControlState();
  /// Takes the focus and the active control of the form away from this control (and its children).
  void RemoveFocus(bool ARemoving);

  void WMPaint(TMessage& M);
  void WMEraseBkgnd(TMessage& M);
  void WMSetFocus(TMessage& M);
  void WMKillFocus(TMessage& M);
  void WMKeyDown(TMessage& M);
  void WMKeyUp(TMessage& M);
  void WMChar(TMessage& M);
  void CNKeyDown(TMessage& M);
  void CNKeyUp(TMessage& M);
  void CNChar(TMessage& M);
  /// Alt with a character: the form's accelerators (CM_DIALOGCHAR) get it; it is never typed.
  void CNSysChar(TMessage& M);
  void CMEnter(TMessage& M);
  void CMExit(TMessage& M);
  void CMDialogKey(TMessage& M);
  void CMDialogChar(TMessage& M);
  void CMFocusChanged(TMessage& M);
  void WMSize(TMessage& M);
  void WMMove(TMessage& M);
  /// Over the client area the pointer (Cursor) of the front-most enabled graphic child under the
  /// mouse, else this control's; crDefault leaves the answer to the default handling (the arrow).
  void WMSetCursor(TMessage& M);
  void CMRecreateWnd(TMessage& M);
  void WMNCDestroy(TMessage& M);
  void CMShowingChanged(TMessage& M);
  void CMVisibleChanged(TMessage& M);
  void CMEnabledChanged(TMessage& M);

 private:
  friend void SetParentOf(TControl*, TWinControl*);
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  bool IsControlMouseMsg(TMessage& M);
  void RequestAlign();

  HWND FHandle = 0;
  HWND FParentWindow = 0;
  std::vector<TControl*> FControls;   // z-order
  std::vector<TWinControl*> FTabList; // tab order
  bool FTabStop = false;
  bool FShowing = false;
  Integer FAlignLevel = 0;
  bool FRealigning = false;
  TSize FClientSizeSeen;
  TControl* FMouseControl = nullptr;  // the graphic child holding the mouse
};

/// A windowed control that paints itself on its canvas in Paint.
class TCustomControl : public TWinControl {
  VCL_CLASS(TCustomControl, TWinControl)
 public:
  explicit TCustomControl(TComponent* AOwner = nullptr);
  ~TCustomControl() override;
  /// The canvas; it draws only while the control paints.
  TCanvas* Canvas() const noexcept { return FCanvas.get(); }

 protected:
  /// Paints the control on Canvas (the client area). Here: nothing.
  virtual void Paint() {}
  void PaintWindow(IPaintDevice& ADevice) override;

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

/// A control without a window of its own: it paints on its parent's window.
class TGraphicControl : public TControl {
  VCL_CLASS(TGraphicControl, TControl)
  VCL_MESSAGE_HANDLERS(TGraphicControl, TControl, {WM_PAINT, &TGraphicControl::WMPaint})
 public:
  explicit TGraphicControl(TComponent* AOwner = nullptr);
  ~TGraphicControl() override;
  TCanvas* Canvas() const noexcept { return FCanvas.get(); }

 protected:
  virtual void Paint() {}
  /// WParam: the IPaintDevice to paint on, origin at the control's top-left.
  void WMPaint(TMessage& M);

 private:
  std::unique_ptr<TCanvas> FCanvas;
};

/// The link of a control to its action. A property of the control follows the action while it
/// still equals the action's value (IsXLinked); a changed action sets only those properties.
class TControlActionLink : public TActionLink {
  VCL_CLASS(TControlActionLink, TActionLink)
 public:
  explicit TControlActionLink(TControl* AClient) : TActionLink(AClient), FClient(AClient) {}
  static TControlActionLink* Create(TControl* AClient) { return new TControlActionLink(AClient); }

  TControl* Client() const noexcept { return FClient; }
  /// The hint of a TCustomAction passes its OnHint (DoHint); when that allows it, the
  /// application shows shortcuts in hints, the action has a shortcut and the hint is not empty,
  /// the hint becomes "<hint> (<shortcut text>)". Always True (the hint may show).
  virtual bool DoShowHint(String& HintStr);

  bool IsCaptionLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const String& AValue) override;
  void SetEnabled(bool AValue) override;
  void SetHint(const String& AValue) override;
  void SetVisible(bool AValue) override;
  void SetOnExecute(const TNotifyEvent& AValue) override;

 protected:
  TControl* FClient;
};

/// The form holding AControl (its top parent when that is a form); null when there is none.
TCustomForm* GetParentForm(TControl* AControl);
/// GetParentForm; raises EInvalidOperation "Control '<name>' has no parent window" when there is none.
TCustomForm* ValidParentForm(TControl* AControl);
/// The control whose window is AWindow; null for none.
TWinControl* FindControlOf(HWND AWindow);

/// The colour AControl shows behind its content where it paints none of its own: its Color, or the
/// answer of the question a higher layer installed (SetShownBackgroundQuery), which knows parents
/// that paint another colour than their Color behind their children (a panel's colour scheme).
TColor ShownBackground(const TControl& AControl);
using TShownBackgroundQuery = TColor (*)(const TControl& AControl);
/// Installs the question ShownBackground asks; nil puts Color back.
void SetShownBackgroundQuery(TShownBackgroundQuery AQuery) noexcept;

/// The mouse as the application sees it.
class TMouse {
 public:
  /// The last known position (screen).
  TPoint CursorPos() const { return GetCursorPos(); }
  /// The window holding the capture; 0: none.
  HWND Capture() const { return GetCapture(); }
  /// The control holding the capture, a graphic control included; null: none.
  TControl* CaptureControl() const;
  bool WheelPresent() const noexcept { return true; }
  Integer WheelScrollLines() const noexcept { return 3; }
  Integer DragThreshold() const noexcept { return 5; }
};

/// The process's mouse.
TMouse* Mouse();

}  // namespace vcl
