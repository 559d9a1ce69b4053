// Size constraints of controls.
#include "ui/Controls.h"

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Math.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "ui/CanvasPaint.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/Themes.h"

namespace vcl {

namespace {

// Both setters call this before they write a field, so a negative value throws and leaves the
// limits as they were. Zero passes and stands for no limit.
void CheckSize(Integer AValue) {
  if (AValue < 0) throw ERangeError(u"Range check error");
}

// Sets a minimum; a set maximum below it follows it up.
void SetMin(Integer AValue, Integer& AMin, Integer& AMax) {
  CheckSize(AValue);
  AMin = AValue;
  // With a maximum of 100, a new minimum of 150 makes the maximum 150. A maximum of 0 means none
  // is set and stays 0.
  if (AMax > 0 && AMin > AMax) AMax = AMin;
}

// Sets a maximum; a minimum above it follows it down (0 lifts the maximum and leaves the minimum).
void SetMax(Integer AValue, Integer& AMin, Integer& AMax) {
  CheckSize(AValue);
  AMax = AValue;
  // With a minimum of 80, a new maximum of 50 makes the minimum 50.
  if (AMax > 0 && AMin > AMax) AMin = AMax;
}

}  // namespace

// The four setters store limits and resize nothing: a new limit takes effect at the next
// SetBounds, which passes its size through Apply.
void TSizeConstraints::SetMinWidth(Integer Value) { SetMin(Value, FMinWidth, FMaxWidth); }
void TSizeConstraints::SetMinHeight(Integer Value) { SetMin(Value, FMinHeight, FMaxHeight); }
void TSizeConstraints::SetMaxWidth(Integer Value) { SetMax(Value, FMinWidth, FMaxWidth); }
void TSizeConstraints::SetMaxHeight(Integer Value) { SetMax(Value, FMinHeight, FMaxHeight); }

// Clamps each axis on its own, a limit of 0 being skipped. With limits 50 and 100, a width of 30
// becomes 50 and 130 becomes 100. The setters keep a set maximum at or above the minimum, so the
// second clamp does not undo the first.
void TSizeConstraints::Apply(Integer& AWidth, Integer& AHeight) const noexcept {
  if (FMinWidth > 0 && AWidth < FMinWidth) AWidth = FMinWidth;
  if (FMaxWidth > 0 && AWidth > FMaxWidth) AWidth = FMaxWidth;
  if (FMinHeight > 0 && AHeight < FMinHeight) AHeight = FMinHeight;
  if (FMaxHeight > 0 && AHeight > FMaxHeight) AHeight = FMaxHeight;
  // A negative size is possible without any limit set: a control 40 wide, anchored left and right,
  // asks for -20 when its parent shrinks by 60.
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
}

}  // namespace vcl

// ---- The control model -----------------------------------------------------------------------

namespace vcl {

namespace {

// The system gives the capture to a window and a graphic control has none, so the parent's window
// holds it and IsControlMouseMsg forwards the mouse to this control. The pointer must not outlive
// the control, which is why the destructor clears it.
TControl* GCaptureControl = nullptr;  // a graphic control holding the capture through its parent

// Wheel messages lie in the same number range but carry screen coordinates, so they must not be
// routed to a child by position. WMMouseWheel handles them on a path of their own.
bool IsMouseMsg(Cardinal Msg) { return Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST && Msg != WM_MOUSEWHEEL && Msg != WM_MOUSEHWHEEL; }

// The two halves are read as signed words, because with the mouse captured a position left of or
// above the control is negative: a low word of 0xFFFF means -1.
TPoint MsgPos(const TMessage& M) { return {SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))}; }

/// Keeps a control's font following its parent's without counting as the control's own change.
struct TFollowing {
  bool& Flag;
  explicit TFollowing(bool& AFlag) : Flag(AFlag) { Flag = true; }
  // Clears the flag instead of restoring it, so a nested follow of a child leaves it off for the
  // outer one too. SetColor and FontChanged therefore read the flag before they broadcast to the
  // children.
  ~TFollowing() { Flag = false; }
};
// One flag serves fonts and colours. While it is set, SetColor and FontChanged leave ParentColor
// and ParentFont on, so a value taken from the parent does not cut the link to the parent.
bool GFollowingParent = false;

}  // namespace

// Shift and Ctrl are asked from the keyboard because the key data does not carry them; Alt comes
// from the key data of the message itself.
TShiftState KeyDataToShiftState(LPARAM AKeyData) {
  TShiftState s = KeyboardShiftState() & (ssShift | ssCtrl);
  if (AKeyData & AltMask) s |= ssAlt;
  return s;
}

// Compares AKey, without regard to case, with the character after the first single ampersand, and
// that one alone decides. An ampersand at the very end marks nothing, since the loop stops one
// character earlier.
bool IsAccel(Char AKey, StringView ACaption) {
  for (size_t i = 0; i + 1 < ACaption.size(); ++i) {
    if (ACaption[i] != u'&') continue;
    if (ACaption[i + 1] == u'&') {
      // Steps over both halves of a doubled ampersand, which stands for a literal one. Without
      // this, "A&&B" would pair the second half with B and make B the accelerator.
      ++i;
      continue;
    }
    return AnsiUpperCase(StringView(&ACaption[i + 1], 1)) == AnsiUpperCase(StringView(&AKey, 1));
  }
  return false;
}

// The key bits of a mouse message cover Shift, Ctrl and the buttons but not Alt, so Alt is asked
// from the keyboard.
TShiftState KeysToShiftState(WPARAM AKeys) {
  TShiftState s = 0;
  if (AKeys & MK_SHIFT) s |= ssShift;
  if (AKeys & MK_CONTROL) s |= ssCtrl;
  if (AKeys & MK_LBUTTON) s |= ssLeft;
  if (AKeys & MK_RBUTTON) s |= ssRight;
  if (AKeys & MK_MBUTTON) s |= ssMiddle;
  if (KeyboardShiftState() & ssAlt) s |= ssAlt;
  return s;
}

// ---- TControl ----------------------------------------------------------------------------------

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), FFont(std::make_unique<TFont>()) {
  // Perform and Broadcast call through this method pointer, so replacing it intercepts a control's
  // messages before its WndProc sees them.
  WindowProc = TWndMethod(this, &TControl::WndProc);
  // The font object reports its own changes, so altering a property of the font in place reaches
  // FontChanged just as assigning a whole font does.
  FFont->OnChange = TNotifyEvent(this, &TControl::FontChanged);
}

TControl::~TControl() {
  ControlDestroyed(this);
  if (GCaptureControl == this) {
    // Cleared before the capture is released, so that no mouse message is still forwarded to a
    // control that is being destroyed.
    GCaptureControl = nullptr;
    ReleaseCapture();
  }
  // Here this serves graphic controls: a windowed one has already left its parent in ~TWinControl.
  // It has to, because at this point the dynamic_cast in RemoveControl no longer sees a
  // TWinControl and would skip the focus, window and tab list.
  if (FParent) SetParent(nullptr);
}

TComponent* TControl::GetParentComponent() const { return FParent; }

// FParent itself is written by RemoveControl and InsertControl. The old parent lets go first, so a
// control is never in two child lists.
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == this) throw EInvalidOperation(u"A control cannot have itself as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

// Returns true as soon as an entry matches, even if its handler then does nothing. A message found
// here does not reach DefaultHandler by itself; a handler that wants the default must call it, as
// the mouse handlers do.
bool TControl::DispatchByNumber(TMessage& M) {
  static const TMessageEntry<TControl> table[] = {
      {WM_LBUTTONDOWN, &TControl::WMLButtonDown},     {WM_RBUTTONDOWN, &TControl::WMRButtonDown},
      {WM_MBUTTONDOWN, &TControl::WMMButtonDown},     {WM_LBUTTONDBLCLK, &TControl::WMLButtonDblClk},
      {WM_RBUTTONDBLCLK, &TControl::WMRButtonDblClk}, {WM_LBUTTONUP, &TControl::WMLButtonUp},
      {WM_RBUTTONUP, &TControl::WMRButtonUp},         {WM_MBUTTONUP, &TControl::WMMButtonUp},
      {WM_MOUSEMOVE, &TControl::WMMouseMove},         {WM_MOUSEWHEEL, &TControl::WMMouseWheel},
      {WM_CANCELMODE, &TControl::WMCancelMode},       {CM_MOUSEWHEEL, &TControl::CMMouseWheel},
      {WM_GESTURE, &TControl::WMGesture},
      {CM_MOUSEENTER, &TControl::CMMouseEnter},       {CM_MOUSELEAVE, &TControl::CMMouseLeave},
      {CM_HITTEST, &TControl::CMHitTest},             {CM_PARENTFONTCHANGED, &TControl::CMParentFontChanged},
      {CM_PARENTCOLORCHANGED, &TControl::CMParentColorChanged},
      {CM_PARENTSHOWHINTCHANGED, &TControl::CMParentShowHintChanged},
      {CM_VISIBLECHANGED, &TControl::CMVisibleChanged}, {CM_ENABLEDCHANGED, &TControl::CMEnabledChanged},
      {CM_HINTSHOW, &TControl::CMHintShow}};
  for (const auto& e : table)
    if (e.Msg == M.Msg) {
      (this->*e.Handler)(M);
      return true;
    }
  return false;
}

// Runs the message at once through WindowProc, without the system's queue or a window, so it works
// for graphic controls and before a handle exists. The result is 0 unless a handler sets one.
LRESULT TControl::Perform(Cardinal Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  WindowProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& M) {
  if (IsMouseMsg(M.Msg)) {
    // A control without csDoubleClicks gets a second press instead of a double click. The distance
    // between the two messages is the same for all three buttons, so one subtraction serves them
    // all.
    if (!(FControlStyle & csDoubleClicks) &&
        (M.Msg == WM_LBUTTONDBLCLK || M.Msg == WM_RBUTTONDBLCLK || M.Msg == WM_MBUTTONDBLCLK))
      M.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
    switch (M.Msg) {
      case WM_MOUSEMOVE: HintMouseMessage(this, M); break;
      // csLButtonDown records that the button is held, also for a double click. WMCancelMode reads
      // it to decide whether it must make up a release.
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: FControlState |= csLButtonDown; break;
      case WM_LBUTTONUP: FControlState &= ~csLButtonDown; break;
      default: break;
    }
  }
  Dispatch(M);
}

void TControl::Dispatch(TMessage& M) {
  if (!DispatchByNumber(M)) DefaultHandler(M);
}

void TControl::DefaultHandler(TMessage& M) {
  // Null for a graphic control. The cases below also test HandleAllocated instead of calling
  // Handle(), which would create the window as a side effect.
  auto* win = dynamic_cast<TWinControl*>(this);
  switch (M.Msg) {
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: Invalidate(); break;
    case WM_SETREDRAW:
      if (win && win->HandleAllocated()) SetRedraw(win->Handle(), M.WParam != 0);
      break;
    case WM_NCHITTEST: M.Result = HTCLIENT; break;  // the whole window, unless the control says otherwise
    case WM_RBUTTONUP:
      // As the system's default window procedure does: a right click asks the window for its context
      // menu, at the screen point of the click.
      if (win && win->HandleAllocated()) {
        // The release carries client coordinates, while WM_CONTEXTMENU expects a screen point.
        const TPoint at = ClientToScreen(MsgPos(M));
        Perform(WM_CONTEXTMENU, static_cast<WPARAM>(win->Handle()), MakeLParam(at.X, at.Y));
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      // As the system's default window procedure does: Shift+F10 pressed, or the context-menu key
      // released, asks the window for its context menu at (-1, -1), "from the keyboard"; the window
      // shows it at itself.
      const bool down = M.Msg == WM_KEYDOWN || M.Msg == WM_SYSKEYDOWN;
      // The modifiers are compared exactly, so Ctrl+Shift+F10 does not open the menu.
      const bool shiftF10 =
          down && M.WParam == VK_F10 && (KeyboardShiftState() & (ssShift | ssCtrl | ssAlt)) == ssShift;
      const bool appsKey = !down && M.WParam == VK_APPS;
      if ((shiftF10 || appsKey) && win && win->HandleAllocated())
        Perform(WM_CONTEXTMENU, static_cast<WPARAM>(win->Handle()), MakeLParam(-1, -1));
      break;
    }
    case WM_GETTEXTLENGTH: M.Result = static_cast<LRESULT>(FText.size()); break;
    case WM_GETTEXT: {
      // LParam: a buffer of WParam characters; the text is cut to fit with its terminating zero.
      auto* buffer = reinterpret_cast<Char*>(M.LParam);
      if (!buffer || M.WParam == 0) break;
      // WParam counts the terminating zero. "Hello" into a buffer of 4 gives n = min(5, 3) = 3:
      // the buffer holds "Hel" and a zero, and the result is 3.
      const size_t n = std::min<size_t>(FText.size(), M.WParam - 1);
      std::copy_n(FText.data(), n, buffer);
      buffer[n] = 0;
      M.Result = static_cast<LRESULT>(n);
      break;
    }
    case WM_SETTEXT:
      // A null pointer leaves the text alone and the result 0.
      if (const auto* text = reinterpret_cast<const Char*>(M.LParam)) {
        SetText(text);
        M.Result = 1;
      }
      break;
    default: break;
  }
}

// AD is a divisor, so 0 is refused, and equal factors would change nothing.
void TControl::ScaleBy(Integer AM, Integer AD) {
  if (AD == 0 || AM == AD) return;
  ChangeScale(AM, AD);
}

void TControl::ChangeScale(Integer AM, Integer AD) {
  // An OnResize of this control or of one inside may close the form for good, with this control:
  // the scaling ends there.
  // A control's OnResize may also free another control inside: that one is left out.
  const TComponentWatch<TControl> self(this);
  // The children are scaled before the control itself. The loop runs over a copy because handlers
  // may change FControls, and HasChild then tells whether a copied pointer is still a child before
  // it is used.
  if (auto* win = dynamic_cast<TWinControl*>(this))
    for (TControl* c : std::vector<TControl*>(win->FControls))
      if (win->HasChild(c) && !Survives(this, [&] { c->ChangeScale(AM, AD); })) return;
  // Each edge is scaled from its present value: with 144 to 96, a width of 100 becomes 150.
  SetBounds(MulDiv(FLeft, AM, AD), MulDiv(FTop, AM, AD), MulDiv(FWidth, AM, AD), MulDiv(FHeight, AM, AD));
  // A font that follows the parent is left out: it gets its new size through CM_PARENTFONTCHANGED
  // when the ancestor that owns the font is scaled.
  if (self && !FParentFont) FFont->SetHeight(MulDiv(FFont->Height(), AM, AD));
}

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The limits come before the comparison, so a request that is clamped back to the present size
  // counts as no change and triggers no repaint or OnResize.
  FConstraints.Apply(AWidth, AHeight);
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  const bool resized = AWidth != FWidth || AHeight != FHeight;
  // Must run while the fields still hold the old bounds, because InvalidateControl takes the area
  // from them. The Invalidate further down marks the new place.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // Bounds set by the parent's own alignment do not become a new anchor reference. Otherwise each
  // resize of the parent would build on the last result and rounding errors would add up.
  if (!FParent || !FParent->FRealigning) UpdateAnchorRules();
  Invalidate();
  // The parent's alignment runs the OnResize of the other controls, which may close the form.
  if (FParent && !Survives(this, [this] { FParent->RequestAlign(); })) return;
  if (resized) Resize();
}

TRect TControl::ClientRect() { return {0, 0, FWidth, FHeight}; }

void TControl::SetClientSize(Integer AWidth, Integer AHeight) {
  TRect c = ClientRect();
  // A window not yet as large as its frame has no client area to tell the frame by: it takes the
  // size asked for first, and then the frame on top of it.
  if ((c.Width() <= 0 && AWidth > 0) || (c.Height() <= 0 && AHeight > 0)) {
    SetBounds(FLeft, FTop, std::max(FWidth, AWidth), std::max(FHeight, AHeight));
    c = ClientRect();
  }
  // The difference between outer and client size is the frame, and it is put on top of the size
  // asked for. With an outer size of 320 x 240 and a client area of 304 x 201, asking for 400 x
  // 300 gives 416 x 339.
  SetBounds(FLeft, FTop, FWidth - c.Width() + AWidth, FHeight - c.Height() + AHeight);
}

// Adds up the offsets along the parents until one of them answers from its window. Without a
// parent, Left and Top count as screen coordinates.
TPoint TControl::ClientOrigin() {
  if (!FParent) return {FLeft, FTop};
  const TPoint p = FParent->ClientOrigin();
  return {p.X + FLeft, p.Y + FTop};
}

void TControl::SetAlign(TAlign AValue) {
  if (FAlign == AValue) return;
  FAlign = AValue;
  if (FParent) FParent->RequestAlign();
}

void TControl::SetAnchors(TAnchors AValue) {
  if (FAnchors == AValue) return;
  FAnchors = AValue;
  // Takes the present place as the new reference. Nothing moves until the parent's client size
  // changes.
  UpdateAnchorRules();
}

// Records the place that AnchorsParentResized later measures from: the size, the parent's client
// size, and per axis either the near edge or, with neither side anchored, the centre. Without a
// parent the parent's size is left as it was until InsertControl calls this again.
void TControl::UpdateAnchorRules() {
  FAnchorSize = {FWidth, FHeight};
  FAnchorOrigin = {(FAnchors & (akLeft | akRight)) ? FLeft : FLeft + FWidth / 2,
                   (FAnchors & (akTop | akBottom)) ? FTop : FTop + FHeight / 2};
  if (FParent) {
    const TRect c = FParent->ClientRect();
    FAnchorParentSize = {c.Width(), c.Height()};
  }
}

// Works from the stored reference and the new size, not from the previous size, which is why the
// first parameter is unused. Aligned controls and the plain left-top anchoring need no move.
void TControl::AnchorsParentResized(TSize, TSize ANew) {
  if (FAlign != alNone || FAnchors == (akLeft | akTop)) return;
  // The reference was taken while the parent had no client area, so there is no distance to keep.
  if (FAnchorParentSize.cx <= 0 && FAnchorParentSize.cy <= 0) return;
  Integer l = FLeft, t = FTop, w = FWidth, h = FHeight;
  const Integer dx = ANew.cx - FAnchorParentSize.cx, dy = ANew.cy - FAnchorParentSize.cy;
  // When the parent grows from 300 to 360, dx is 60. A control anchored left and right goes from a
  // width of 100 to 160; one anchored right alone keeps its width and moves from 200 to 260.
  if (FAnchors & akRight) {
    if (FAnchors & akLeft) w = FAnchorSize.cx + dx;
    else l = FAnchorOrigin.X + dx;
  } else if (!(FAnchors & akLeft) && FAnchorParentSize.cx > 0) {
    // With neither side anchored the centre keeps its share of the width. A control at 80 and 40
    // wide has its centre at 100 of 200; at a parent width of 300 the centre is 150 and the left
    // edge 130. The product is taken in 64 bits so that it cannot overflow.
    l = static_cast<Integer>(static_cast<Int64>(FAnchorOrigin.X) * ANew.cx / FAnchorParentSize.cx) - w / 2;
  }
  if (FAnchors & akBottom) {
    if (FAnchors & akTop) h = FAnchorSize.cy + dy;
    else t = FAnchorOrigin.Y + dy;
  } else if (!(FAnchors & akTop) && FAnchorParentSize.cy > 0) {
    t = static_cast<Integer>(static_cast<Int64>(FAnchorOrigin.Y) * ANew.cy / FAnchorParentSize.cy) - h / 2;
  }
  SetBounds(l, t, w, h);
}

void TControl::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  FVisible = AValue;
  const TComponentWatch<TControl> self(this);  // a handler of the change may free the control
  Perform(CM_VISIBLECHANGED, AValue ? 1 : 0, 0);
  // AlignControls leaves hidden controls out, so the neighbours must take over the space or give
  // it back.
  if (self && FParent) FParent->RequestAlign();
}

// True when the control and the whole chain above it are shown. Without a parent the answer is
// false here, whatever Visible says.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

String TControl::Text() { return FText; }

void TControl::SetText(StringView AValue) {
  if (FText == AValue) return;
  // Stored before the window is told, so a WM_SETTEXT that comes back to DefaultHandler finds the
  // text equal and ends there instead of looping.
  FText = String(AValue);
  if (auto* w = dynamic_cast<TWinControl*>(this); w && w->HandleAllocated()) SetWindowText(w->Handle(), FText);
  Perform(CM_TEXTCHANGED, 0, 0);
}

void TControl::SetColor(TColor AValue) {
  // An equal colour is not enough to stop: while ParentColor is on, setting the inherited colour
  // explicitly must still pin it, so that the control no longer follows its parent.
  if (FColor == AValue && !FParentColor) return;
  FColor = AValue;
  if (!GFollowingParent) FParentColor = false;
  Perform(CM_COLORCHANGED, 0, 0);
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    TMessage m{CM_PARENTCOLORCHANGED, 0, 0, 0};
    w->Broadcast(m);
  }
}

// Switching this off keeps the colour last taken over. Switching it on without a parent has no
// effect at once; InsertControl fetches the colour later.
void TControl::SetParentColor(bool AValue) {
  if (FParentColor == AValue) return;
  FParentColor = AValue;
  if (AValue && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TControl::SetParentFont(bool AValue) {
  if (FParentFont == AValue) return;
  FParentFont = AValue;
  if (AValue && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

void TControl::FontChanged(TObject*) {
  // A change that did not come from the parent makes the font the control's own. This has to be
  // read before the broadcast below, in which the children's own following clears the flag.
  if (!GFollowingParent) FParentFont = false;
  // A control that sizes itself to its text (a label) runs OnResize, which may close the form for good.
  if (!Survives(this, [this] { Perform(CM_FONTCHANGED, 0, 0); })) return;
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    TMessage m{CM_PARENTFONTCHANGED, 0, 0, 0};
    w->Broadcast(m);
  }
}

void TControl::SetShowHint(bool AValue) {
  // Cleared before the comparison, so setting the value the control already has still stops it
  // from following the parent.
  FParentShowHint = false;
  if (FShowHint == AValue) return;
  FShowHint = AValue;
  Perform(CM_SHOWHINTCHANGED, 0, 0);
  if (auto* w = dynamic_cast<TWinControl*>(this)) {
    TMessage m{CM_PARENTSHOWHINTCHANGED, 0, 0, 0};
    w->Broadcast(m);
  }
}

void TControl::SetParentShowHint(bool AValue) {
  if (FParentShowHint == AValue) return;
  FParentShowHint = AValue;
  if (AValue && FParent) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

void TControl::SetStyleElements(Byte AValue) {
  if (FStyleElements == AValue) return;
  FStyleElements = AValue;
  Perform(CM_STYLECHANGED, 0, 0);
  Invalidate();
}

// Visibility is a parameter and not read from the field, because CMVisibleChanged must repaint the
// area of a control that has just been hidden. The background is erased unless the control or its
// parent is opaque.
void TControl::InvalidateControl(bool AIsVisible, bool AIsOpaque) {
  if (!AIsVisible || !FParent || !FParent->HandleAllocated()) return;
  const TRect r = BoundsRect();
  InvalidateRect(FParent->Handle(), &r, !(AIsOpaque || (FParent->ControlStyle() & csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(FVisible, (FControlStyle & csOpaque) != 0); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

// The end of FControls is the front: PaintControls paints from first to last, and ControlAtPos
// searches from last to first.
void TControl::BringToFront() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  std::erase(list, this);
  list.push_back(this);
  Invalidate();
}

void TControl::SendToBack() {
  if (!FParent) return;
  auto& list = FParent->FControls;
  std::erase(list, this);
  list.insert(list.begin(), this);
  Invalidate();
}

bool TControl::MouseCapture() const { return Mouse()->CaptureControl() == this; }

void TControl::SetMouseCapture(bool AValue) {
  if (MouseCapture() == AValue) return;
  // A graphic control that held the mouse loses it in either case, before the capture is released
  // or moved to another window.
  GCaptureControl = nullptr;
  if (!AValue) {
    ReleaseCapture();
    return;
  }
  TControl* c = this;
  if (!dynamic_cast<TWinControl*>(c)) {
    // A graphic control without a parent has no window to capture through, so the request is
    // dropped.
    if (!FParent) return;
    GCaptureControl = this;
    c = FParent;
  }
  SetCapture(static_cast<TWinControl*>(c)->Handle());
}

// An OnClick of the control's own wins over the action. If OnClick is the very handler taken from
// the action's OnExecute, the click goes through the link instead, so that the action is executed
// as a whole.
void TControl::Click() {
  TBasicAction* action = Action();
  if (OnClick && action && !(OnClick == action->OnExecute))
    OnClick(this);
  else if (FActionLink)
    FActionLink->Execute(this);
  else if (OnClick)
    OnClick(this);
}

// ---- Actions of controls

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

void TControl::SetAction(TBasicAction* AValue) {
  if (!AValue) {
    // The link is about to go, and with it the need to hear of the action's end.
    if (FActionLink && FActionLink->Action()) FActionLink->Action()->RemoveFreeNotification(this);
    FActionLink.reset();
    return;
  }
  if (!FActionLink) FActionLink.reset(GetActionLinkClass()(this));
  if (FActionLink->Action() && FActionLink->Action() != AValue)
    FActionLink->Action()->RemoveFreeNotification(this);
  FActionLink->SetAction(AValue);
  // Later changes of the action arrive through DoActionChange. The first take-over is the explicit
  // ActionChange below, which with CheckDefaults false overwrites what the control had.
  FActionLink->OnChange = TNotifyEvent(this, &TControl::DoActionChange);
  // Taking the action may show or hide the control: its neighbours' OnResize may close the form for
  // good, with this control and the action.
  const TComponentWatch<TComponent> action(AValue);
  if (!Survives(this, [&] { ActionChange(AValue, false); })) return;
  if (action)
    AValue->FreeNotification(this);
  else
    FActionLink.reset();  // the action went meanwhile
}

void TControl::InitiateAction() {
  if (FActionLink) FActionLink->Update();
}

// Offers this control as the target. False tells the caller that the action does not apply to it,
// so another target can be tried.
bool TControl::ExecuteAction(TBasicAction* AAction) {
  if (!AAction->HandlesTarget(this)) return false;
  AAction->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* AAction) {
  if (!AAction->HandlesTarget(this)) return false;
  AAction->UpdateTarget(this);
  return true;
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // The link holds a plain pointer to the action, so it must go together with the action.
  if (Operation == opRemove && FActionLink && AComponent == FActionLink->Action()) FActionLink.reset();
}

// With CheckDefaults true, values set on the control survive: the caption is replaced if it is
// empty or still the control's name, the hint if it is empty, and OnClick if none is set. With
// false, everything comes from the action.
void TControl::ActionChange(TObject* Sender, bool CheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  if (!CheckDefaults || FText.empty() || FText == Name()) SetCaption(a->Caption());
  if (!CheckDefaults || FEnabled) SetEnabled(a->Enabled());
  if (!CheckDefaults || FHint.empty()) SetHint(a->Hint());
  // Copied before the visibility changes, because a handler run by that change may free the
  // action.
  const TNotifyEvent execute = a->OnExecute;
  // Shown or hidden, the control realigns its neighbours, whose OnResize may close the form for
  // good, with this control and the action.
  if ((!CheckDefaults || FVisible) && !Survives(this, [&] { SetVisible(a->Visible()); })) return;
  if (!CheckDefaults || !OnClick) OnClick = execute;
}

void TControl::DoActionChange(TObject* Sender) {
  if (FActionLink && Sender == FActionLink->Action()) ActionChange(Sender, false);
}

TControlActionLinkClass TControl::GetActionLinkClass() { return &TControlActionLink::Create; }

// DoShowHint may change the hint text in place; a result of 1 suppresses the hint.
void TControl::CMHintShow(TMessage& M) {
  auto* info = reinterpret_cast<THintInfo*>(M.LParam);
  if (FActionLink && info && !FActionLink->DoShowHint(info->HintStr)) M.Result = 1;
}

// ---- TControlActionLink

bool TControlActionLink::DoShowHint(String& HintStr) {
  // Appends the shortcut to the text, so "Save" with Ctrl+S becomes "Save (Ctrl+S)". A hint text
  // that ends up empty gets no shortcut, and the hint itself is not suppressed here.
  auto* a = CustomAction();
  if (a && a->DoHint(HintStr) && Application()->HintShortCuts() && a->ShortCut() != scNone && !HintStr.empty())
    HintStr = HintStr + u" (" + ShortCutToText(a->ShortCut()) + u")";
  return true;
}

// A property counts as linked while the control's value still equals the action's; a caption
// changed on the control alone stops following. The inherited test comes first because
// CustomAction() is dereferenced after it.
bool TControlActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && FClient->Caption() == CustomAction()->Caption();
}
bool TControlActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && FClient->Enabled() == CustomAction()->Enabled();
}
bool TControlActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && FClient->Hint() == CustomAction()->Hint();
}
bool TControlActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && FClient->Visible() == CustomAction()->Visible();
}
bool TControlActionLink::IsOnExecuteLinked() {
  return TActionLink::IsOnExecuteLinked() && Action() && FClient->OnClick == Action()->OnExecute;
}
// The test compares with the value the action has at this moment, so these setters only work if
// they are called before the action stores its new value.
void TControlActionLink::SetCaption(const String& AValue) {
  if (IsCaptionLinked()) FClient->SetCaption(AValue);
}
void TControlActionLink::SetEnabled(bool AValue) {
  if (IsEnabledLinked()) FClient->SetEnabled(AValue);
}
void TControlActionLink::SetHint(const String& AValue) {
  if (IsHintLinked()) FClient->SetHint(AValue);
}
void TControlActionLink::SetVisible(bool AValue) {
  if (IsVisibleLinked()) FClient->SetVisible(AValue);
}
void TControlActionLink::SetOnExecute(const TNotifyEvent& AValue) {
  if (IsOnExecuteLinked()) FClient->OnClick = AValue;
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::Resize() {
  // A control on its way out (its window losing a scroll bar as the control lets its data go) tells
  // nobody: the handler would be handed a control half taken apart.
  if (OnResize && !Destroying()) OnResize(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

// Extra adds what the mouse keys cannot tell, ssDouble for a double click. Controls with
// csNoStdEvents get no mouse events from here.
void TControl::DoMouseDown(TMessage& M, TMouseButton Button, TShiftState Extra) {
  if (FControlStyle & csNoStdEvents) return;
  const TPoint p = MsgPos(M);
  MouseDown(Button, KeysToShiftState(M.WParam) | Extra, p.X, p.Y);
}

void TControl::DoMouseUp(TMessage& M, TMouseButton Button) {
  if (FControlStyle & csNoStdEvents) return;
  const TPoint p = MsgPos(M);
  MouseUp(Button, KeysToShiftState(M.WParam), p.X, p.Y);
}

namespace {

/// A press on ASender ends what the focused control of each active form it lies on keeps open (a
/// drop-down list, a popup); that control hears which control was pressed.
void SendCancelMode(TControl* ASender) {
  const TComponentWatch<TControl> sender(ASender);
  // Starts at ASender itself and goes on past a form to its parents, so with a form placed inside
  // another the outer one is asked too.
  for (TControl* c = ASender; c; c = c->Parent()) {
    auto* form = dynamic_cast<TCustomForm*>(c);
    TWinControl* focused = form && form->Active() ? form->ActiveControl() : nullptr;
    if (!focused) continue;
    focused->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(ASender));
    if (!sender) return;  // what closed took the form with ASender
  }
}

}  // namespace

void TControl::WMLButtonDown(TMessage& M) {
  if (!Survives(this, [this] { SendCancelMode(this); })) return;
  // The control's own press may take the focus, and OnExit or OnEnter may close the form for good.
  if (!Survives(this, [&] { DefaultHandler(M); })) return;
  // The capture makes sure the release arrives even when the mouse has left the control. csClicked
  // remembers that the press began here, which WMLButtonUp needs before it turns a release into a
  // click.
  if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
  if (FControlStyle & csClickEvents) FControlState |= csClicked;
  DoMouseDown(M, mbLeft, 0);
}

void TControl::WMRButtonDown(TMessage& M) {
  if (!Survives(this, [&] { DefaultHandler(M); })) return;  // as for the left button
  DoMouseDown(M, mbRight, 0);
}

void TControl::WMMButtonDown(TMessage& M) {
  if (!Survives(this, [&] { DefaultHandler(M); })) return;  // as for the left button
  DoMouseDown(M, mbMiddle, 0);
}

void TControl::WMLButtonDblClk(TMessage& M) {
  if (!Survives(this, [&] { DefaultHandler(M); })) return;  // as for a single press
  if (FControlStyle & csCaptureMouse) SetMouseCapture(true);
  // csClicked is not set here, so the second release of a double click causes no further Click. A
  // control without csDoubleClicks does not come here: WndProc gives it a second press, and so a
  // second click.
  if (FControlStyle & csClickEvents) {
    const TComponentWatch<TControl> self(this);  // OnDblClick may close the form
    DblClick();
    if (!self) return;
  }
  DoMouseDown(M, mbLeft, ssDouble);
}

void TControl::WMRButtonDblClk(TMessage& M) {
  DefaultHandler(M);
  DoMouseDown(M, mbRight, ssDouble);
}

void TControl::WMLButtonUp(TMessage& M) {
  DefaultHandler(M);
  // Given up before the click, whose handler may run a menu or a dialog that needs the mouse for
  // itself.
  if (FControlStyle & csCaptureMouse) SetMouseCapture(false);
  if (FControlState & csClicked) {
    // Cleared before Click, so a release that arrives during a nested message loop cannot click a
    // second time. A release outside the client area ends the press without a click; OnMouseUp
    // follows in both cases.
    FControlState &= ~csClicked;
    if (ClientRect().Contains(MsgPos(M))) {
      // The click may free the control: its handler closes the form, or runs a loop (a menu the
      // control drops, a message box) in which the form's release comes.
      const TComponentWatch<TControl> self(this);
      Click();
      if (!self) return;
    }
  }
  DoMouseUp(M, mbLeft);
}

void TControl::WMRButtonUp(TMessage& M) {
  // The release opens the context menu, whose entry may close the form for good, with this control.
  if (!Survives(this, [&] { DefaultHandler(M); })) return;
  DoMouseUp(M, mbRight);
}

void TControl::WMMButtonUp(TMessage& M) {
  DefaultHandler(M);
  DoMouseUp(M, mbMiddle);
}

void TControl::WMMouseMove(TMessage& M) {
  DefaultHandler(M);
  if (FControlStyle & csNoStdEvents) return;
  const TPoint p = MsgPos(M);
  MouseMove(KeysToShiftState(M.WParam), p.X, p.Y);
}

void TControl::WMCancelMode(TMessage& M) {
  DefaultHandler(M);
  // A graphic control holding the mouse through this window (a speed button being pressed) is the
  // one whose press is cancelled.
  if (GCaptureControl && GCaptureControl != this && static_cast<TControl*>(GCaptureControl->Parent()) == this) {
    GCaptureControl->Perform(WM_CANCELMODE, M.WParam, M.LParam);
    return;
  }
  if (MouseCapture()) {
    SetMouseCapture(false);
    if (FControlState & csLButtonDown) {
      // Makes up the missing release at (-1, -1). That point lies outside the client area, so the
      // pressed state is cleared and OnMouseUp runs, but WMLButtonUp does not count it as a click.
      TMessage up{WM_LBUTTONUP, 0, MakeLParam(-1, -1), 0};
      Perform(up.Msg, up.WParam, up.LParam);
    }
  }
}

void TControl::WMMouseWheel(TMessage& M) {
  // CM_MOUSEWHEEL carries the shift state in the low word instead of the mouse keys.
  TMessage cm{M.Msg, (M.WParam & 0xFFFF0000u) | KeysToShiftState(M.WParam & 0xFFFF), M.LParam, 0};
  MouseWheelHandler(cm);
  M.Result = cm.Result;
  if (M.Result == 0) DefaultHandler(M);
}

void TControl::WMGesture(TMessage& M) {
  TGestureEventInfo info;
  info.GestureID = static_cast<Integer>(M.WParam & 0xFFFF);
  const Word flags = static_cast<Word>((M.WParam >> 16) & 0xFFFF);
  if (flags & GF_BEGIN) info.Flags |= gfBegin;
  if (flags & GF_INERTIA) info.Flags |= gfInertia;
  if (flags & GF_END) info.Flags |= gfEnd;
  // The gesture arrives with a screen point, while handlers get it in the control's client
  // coordinates.
  info.Location = ScreenToClient({SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))});
  bool handled = false;
  // A handler may close the form with this control: it has handled the gesture then.
  const TComponentWatch<TControl> self(this);
  DoGesture(info, handled);
  if (!self) return;
  M.Result = handled ? 1 : 0;
  // Unhandled, the gesture goes up to the parent, as the system's window procedure passes it.
  if (!handled && FParent) M.Result = FParent->Perform(WM_GESTURE, M.WParam, M.LParam);
}

// Hands the wheel to the form at the top of the parents, which decides where it goes. The form
// itself, or a control without one, answers CM_MOUSEWHEEL directly, which also keeps the form from
// calling itself endlessly.
void TControl::MouseWheelHandler(TMessage& M) {
  TCustomForm* form = GetParentForm(this);
  if (form && static_cast<TControl*>(form) != this) form->MouseWheelHandler(M);
  else M.Result = Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

void TControl::CMMouseWheel(TMessage& M) {
  const TShiftState shift = static_cast<TShiftState>(M.WParam & 0xFFFF);
  const Integer delta = SignedHi(M.WParam);
  const TPoint pos{SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))};
  M.Result = 0;
  // An unhandled turn climbs from parent to parent until one handles it; past the last parent the
  // result stays 0.
  if (DoMouseWheel(shift, delta, pos)) M.Result = 1;
  else if (FParent) M.Result = FParent->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

// A handler that closes the form with this control has handled the notch: the controls that move
// on an unhandled notch (grids) touch nothing of themselves then.
bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown && !Survives(this, [&] { OnMouseWheelDown(this, Shift, MousePos, handled); })) return true;
  return handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp && !Survives(this, [&] { OnMouseWheelUp(this, Shift, MousePos, handled); })) return true;
  return handled;
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  // The handlers, and what the control does for a notch (a data grid moves the record), may close
  // the form with this control: the wheel then counts as handled and nothing of it is touched.
  const TComponentWatch<TControl> self(this);
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled || !self) return true;
  // Collects fine movements until they make a whole notch of WHEEL_DELTA (120). Three turns of 40
  // give one DoMouseWheelUp and leave 0; a turn of -150 gives one DoMouseWheelDown and leaves -30
  // for the next message.
  FWheelAccumulator += WheelDelta;
  while (FWheelAccumulator >= WHEEL_DELTA || FWheelAccumulator <= -WHEEL_DELTA) {
    // The notch is taken off before the handler runs, because the control may be gone afterwards.
    if (FWheelAccumulator < 0) {
      FWheelAccumulator += WHEEL_DELTA;
      handled = DoMouseWheelDown(Shift, MousePos);
    } else {
      FWheelAccumulator -= WHEEL_DELTA;
      handled = DoMouseWheelUp(Shift, MousePos);
    }
    if (!self) return true;
  }
  return handled;
}

void TControl::CMMouseEnter(TMessage& M) {
  // The parent is told with this control in LParam, and so on up the chain. A zero LParam means
  // the mouse entered this very control, so OnMouseEnter does not fire for a child's entry.
  if (FParent) FParent->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(this));
  if (M.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& M) {
  if (FParent) FParent->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(this));
  if (M.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

// The whole rectangle belongs to the control by default. A class that answers 0, as TToolButton
// does, is passed over by ControlAtPos, and the mouse goes to what lies behind it.
void TControl::CMHitTest(TMessage& M) { M.Result = 1; }

void TControl::CMParentFontChanged(TMessage& M) {
  if (!FParentFont || !FParent) return;
  TFollowing following(GFollowingParent);
  // The assignment raises the font's OnChange, so FontChanged runs, repaints and passes the font
  // on to the control's own children.
  FFont->Assign(*FParent->Font());
}

void TControl::CMParentColorChanged(TMessage& M) {
  if (!FParentColor || !FParent) return;
  TFollowing following(GFollowingParent);
  SetColor(FParent->Color());
  FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage& M) {
  if (!FParentShowHint || !FParent) return;
  if (FShowHint != FParent->ShowHint()) {
    // Written directly, because SetShowHint would clear ParentShowHint and end the following. The
    // broadcast that SetShowHint does must therefore be repeated here.
    FShowHint = FParent->ShowHint();
    if (auto* w = dynamic_cast<TWinControl*>(this)) {
      TMessage m{CM_PARENTSHOWHINTCHANGED, 0, 0, 0};
      w->Broadcast(m);
    }
  }
}

// Passes true for visible even when the control was just hidden, since its old area has to be
// repainted. It counts as opaque only while shown; once hidden, the parent's background must be
// erased there.
void TControl::CMVisibleChanged(TMessage& M) { InvalidateControl(true, FVisible && (FControlStyle & csOpaque)); }

void TControl::CMEnabledChanged(TMessage& M) { Invalidate(); }

// ---- TWinControl -------------------------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Also when deleted without Free: nothing may make a window for this control any more.
  MarkDestroying();
  TStyleManager::ControlDestroying(this);
  if (FParent) {
    // Done while the control still has its parent, since the form is found by walking up the
    // parents.
    RemoveFocus(true);
    SetParent(nullptr);
  }
  // With a parent, RemoveControl has already destroyed the window; this is for controls that stand
  // alone, such as those in a foreign parent window.
  if (FHandle) DestroyHandle();
  // The children go with their parent.
  while (!FControls.empty()) {
    TControl* c = FControls.back();
    // Detached before it is freed, so the child's destructor finds no parent to call back, and the
    // list gets shorter on each round.
    RemoveControl(c);
    c->Free();
  }
}

// Creates the window on first use, and through CreateParams those of the parents too. Code that
// merely wants to know whether there is one uses HandleAllocated.
HWND TWinControl::Handle() {
  if (!FHandle) CreateHandle();
  return FHandle;
}

void TWinControl::CreateParams(TCreateParams& P) {
  P = {};
  P.Caption = FText;
  P.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle() & csAcceptsControls) {
    P.Style |= WS_CLIPCHILDREN;
    P.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!Enabled()) P.Style |= WS_DISABLED;
  if (FTabStop) P.Style |= WS_TABSTOP;
  P.X = Left();
  P.Y = Top();
  P.Width = Width();
  P.Height = Height();
  // Asking for the parent's Handle creates the parents' windows first, up to the top, because a
  // child window needs an existing parent.
  P.WndParent = FParent ? FParent->Handle() : FParentWindow;
  P.ClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  P.WinClassName = ClassName();
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  // Without this check the system would be asked for a child window with no parent.
  if (p.WndParent == 0 && (p.Style & WS_CHILD))
    throw EInvalidOperation(u"Control '" + Name() + u"' has no parent window");
  FHandle = AllocateWindow(this, p);
}

void TWinControl::CreateHandle() {
  if (FHandle) return;
  // While csCreating is set, ClientRect does not try to create the window again. The guard object
  // takes the flag away even when CreateWnd throws.
  SetControlState(ControlState() | csCreating);
  struct TDone {
    TWinControl* C;
    ~TDone() { C->SetControlState(C->ControlState() & ~csCreating); }
  } done{this};
  CreateWnd();
  // The children were laid out in the bounds alone; now the client area is known.
  const TRect c = GetClientRect(FHandle);
  if (TSize{c.Width(), c.Height()} != FClientSizeSeen) Realign();
  TStyleManager::ControlCreated(this);
}

void TWinControl::DestroyingStarted() noexcept {
  TControl::DestroyingStarted();
  TStyleManager::ControlDestroying(this);
}

void TWinControl::DestroyWnd() {
  const HWND h = FHandle;
  FControlState |= csDestroyingHandle;
  vcl::DestroyWindow(h);
  FControlState &= ~csDestroyingHandle;
  FHandle = 0;
  FShowing = false;
}

// Destroys the windows of the children before that of the control. The control objects stay and
// get new windows from UpdateShowing or Handle().
void TWinControl::DestroyHandle() {
  if (!FHandle) return;
  for (TControl* c : std::vector<TControl*>(FControls))
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  DestroyWnd();
}

void TWinControl::RecreateWnd() {
  if (FHandle) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  // Read before the window goes, since the focus is compared by handle and the new window has
  // another one.
  const bool wasFocused = Focused();
  FControlState |= csRecreating;
  TScopeExit done([this] { FControlState &= ~csRecreating; });
  DestroyHandle();
  // Makes the new window if the control is to be shown; a hidden one stays without a window until
  // it is needed.
  UpdateControlState();
  if (wasFocused && FHandle) vcl::SetFocus(FHandle);
}

void TWinControl::WMNCDestroy(TMessage& M) {
  DefaultHandler(M);
  FHandle = 0;
  FShowing = false;
}

void TWinControl::SetParentWindow(HWND AValue) {
  // A foreign parent window counts only for a control without a parent. The old window is
  // destroyed below because the parent is fixed in CreateParams.
  if (FParent || FParentWindow == AValue) return;
  if (FHandle) DestroyHandle();
  FParentWindow = AValue;
  UpdateControlState();
}

// Goes on only if every ancestor is showing and the top is a form or sits in a foreign window.
// Otherwise the window would be made too early, with no place to appear.
void TWinControl::UpdateControlState() {
  TWinControl* top = this;
  while (top->Parent()) {
    top = top->Parent();
    if (!top->Showing()) return;
  }
  if (dynamic_cast<TCustomForm*>(top) || top->FParentWindow) UpdateShowing();
}

void TWinControl::RemoveFocus(bool ARemoving) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, ARemoving);
}

void TWinControl::UpdateShowing() {
  const bool show = Visible() && !Destroying();
  if (show) {
    // The order matters: the control's window first, because the children need it as parent, then
    // the children, and last the control is shown, so that it appears with its contents in place.
    if (!FHandle) CreateHandle();
    for (TControl* c : std::vector<TControl*>(FControls))
      if (auto* w = dynamic_cast<TWinControl*>(c)) w->UpdateShowing();
  }
  if (FHandle && FShowing != show) {
    FShowing = show;
    Perform(CM_SHOWINGCHANGED, 0, 0);
  }
}

void TWinControl::CMShowingChanged(TMessage&) { vcl::ShowWindow(FHandle, FShowing); }

void TWinControl::CMVisibleChanged(TMessage& M) {
  TControl::CMVisibleChanged(M);
  // The focus is moved away before the window disappears; CMEnabledChanged does the same before it
  // disables the window.
  if (!Visible() && FParent) RemoveFocus(false);
  UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage& M) {
  TControl::CMEnabledChanged(M);
  if (!Enabled() && FParent) RemoveFocus(false);
  if (FHandle) EnableWindow(FHandle, Enabled());
}

TControl* TWinControl::Controls(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ControlCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FControls[static_cast<size_t>(AIndex)];
}

void TWinControl::InsertControl(TControl* AControl) {
  FControls.push_back(AControl);
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) FTabList.push_back(w);
  // Set before the messages below, whose handlers read the parent's font, colour and hint setting.
  // The window is made after them, so it starts out with the inherited values.
  AControl->FParent = this;
  if (AControl->FParentFont) AControl->Perform(CM_PARENTFONTCHANGED, 0, 0);
  if (AControl->FParentColor) AControl->Perform(CM_PARENTCOLORCHANGED, 0, 0);
  if (AControl->FParentShowHint) AControl->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
  AControl->UpdateAnchorRules();
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) w->UpdateControlState();
  else AControl->Invalidate();
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 1);
  RequestAlign();
}

void TWinControl::RemoveControl(TControl* AControl) {
  if (auto* w = dynamic_cast<TWinControl*>(AControl)) {
    // The focus goes first, while the form can still be reached through the parents, then the
    // window, and FParent is cleared after both.
    w->RemoveFocus(true);
    w->DestroyHandle();
    EraseLast(FTabList, w);
  } else if (FHandle) {
    AControl->InvalidateControl(AControl->Visible(), false);
  }
  // Otherwise the pointer to the control last under the mouse could outlive the control.
  if (FMouseControl == AControl) FMouseControl = nullptr;
  EraseLast(FControls, AControl);
  AControl->FParent = nullptr;
  // A parent being destroyed removes its children one by one; aligning the rest each time would
  // run handlers on a control half taken apart.
  if (!Destroying()) {
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(AControl), 0);
    RequestAlign();
  }
}

bool TWinControl::HasChild(const TControl* AControl) const {
  return std::find(FControls.begin(), FControls.end(), AControl) != FControls.end();
}

bool TWinControl::ContainsControl(const TControl* AControl) const {
  for (const TControl* c = AControl; c; c = c->Parent())
    if (c == this) return true;
  return false;
}

// Searches from the last child, which lies in front, to the first. A child that refuses the point
// in CM_HITTEST is passed over, so the search goes on behind it.
TControl* TWinControl::ControlAtPos(TPoint APos, bool AAllowDisabled, bool AAllowWinControls) {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    TControl* c = *it;
    if (!AAllowWinControls && dynamic_cast<TWinControl*>(c)) continue;
    if (!c->Visible() || (!c->Enabled() && !AAllowDisabled)) continue;
    if (!c->BoundsRect().Contains(APos)) continue;
    const TPoint local{APos.X - c->Left(), APos.Y - c->Top()};
    if (c->Perform(CM_HITTEST, 0, MakeLParam(local.X, local.Y)) != 0) return c;
  }
  return nullptr;
}

void TWinControl::Broadcast(TMessage& M) {
  // A control's answer may close the form for good (a label sized to a new font runs OnResize),
  // with this control and the others, or free a control still to be told: neither is told then.
  const TComponentWatch<TWinControl> self(this);
  // All children get the same message record, and the first that sets a non-zero result ends the
  // round. The dialog keys rely on this: one control takes the key and the others do not see it.
  for (TControl* c : std::vector<TControl*>(FControls)) {
    if (!HasChild(c)) continue;
    c->WindowProc(M);
    if (!self || M.Result != 0) return;
  }
}

void TWinControl::SetTabStop(bool AValue) {
  if (FTabStop == AValue) return;
  FTabStop = AValue;
  if (FHandle) SetStyle(FHandle, AValue ? (GetStyle(FHandle) | WS_TABSTOP) : (GetStyle(FHandle) & ~WS_TABSTOP));
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

Integer TWinControl::TabOrder() const {
  if (!FParent) return -1;
  const auto& list = FParent->FTabList;
  const auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer AValue) {
  if (!FParent) return;
  auto& list = FParent->FTabList;
  // Taken out first, so AValue counts positions among the others: in A, B, C, moving A to 1 gives
  // B, A, C. A negative or too large value puts the control at the end.
  std::erase(list, this);
  const size_t at = AValue < 0 ? list.size() : std::min<size_t>(static_cast<size_t>(AValue), list.size());
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

// Lists each control before the controls inside it, so tabbing enters a container's children right
// after the container and before its next neighbour.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& AList) {
  for (TWinControl* c : FTabList) {
    AList.push_back(c);
    c->GetTabOrderList(AList);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* ACur, bool AGoForward, bool ACheckTabStop, bool ACheckParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto found = std::find(list.begin(), list.end(), ACur);
  // For a control that is not in the list, the start is chosen so that the first step wraps round:
  // forward from the last entry to the first, backward from the first to the last.
  size_t start = found == list.end() ? (AGoForward ? list.size() - 1 : 0) : static_cast<size_t>(found - list.begin());
  size_t i = start;
  do {
    if (AGoForward) {
      if (++i == list.size()) i = 0;
    } else {
      if (i == 0) i = list.size();
      --i;
    }
    TWinControl* c = list[i];
    // The starting control is tested last, after the whole circle, so it is returned itself when
    // nothing else qualifies.
    if (c->CanFocus() && (!ACheckTabStop || c->TabStop()) && (!ACheckParent || c->Parent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* ACur, bool AGoForward, bool ACheckTabStop) {
  // When tab stops are ignored, the search is held to direct children of this control; when they
  // count, it goes through the nested ones as well.
  if (TWinControl* next = FindNextControl(ACur, AGoForward, ACheckTabStop, !ACheckTabStop)) next->SetFocus();
}

// Every control from this one up to the form must be visible and enabled. The form's own state is
// not looked at.
bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (!form) return false;
  for (TControl* c = this; c && c != static_cast<TControl*>(form); c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

bool TWinControl::Focused() const { return FHandle != 0 && GetFocus() == FHandle; }

// False means that the control was destroyed while it took the focus and must not be touched
// again. A control that cannot take the focus answers true, since it is still there.
bool TWinControl::TakeFocus() {
  if (!CanFocus() || Focused()) return true;
  return Survives(this, [this] { SetFocus(); });
}

void TWinControl::SetFocus() {
  if (TCustomForm* form = GetParentForm(this)) form->FocusControl(this);
  else if (FParentWindow) vcl::SetFocus(Handle());
  else ValidParentForm(this);
}

void TWinControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, !(ControlStyle() & csOpaque));
}

void TWinControl::Update() {
  if (FHandle) UpdateWindow(FHandle);
}

TRect TWinControl::ClientRect() {
  // As with the class library, asking for the client area makes the window when it can be made:
  // only the window knows its frame and scroll bars.
  if (!FHandle && WindowSystem() && !(ControlState() & csCreating) && !Destroying() &&
      (FParent || FParentWindow || dynamic_cast<TCustomForm*>(this)))
    CreateHandle();
  if (FHandle) return GetClientRect(FHandle);
  // Without a window, the frame and scroll bars are unknown, and the bounds serve as the client
  // area. CreateHandle aligns again if the real area differs.
  return TControl::ClientRect();
}

TPoint TWinControl::ClientOrigin() {
  if (FHandle) return vcl::ClientToScreen(FHandle, {0, 0});
  return TControl::ClientOrigin();
}

void TWinControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  FConstraints.Apply(AWidth, AHeight);
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  const bool resized = AWidth != Width() || AHeight != Height();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (!FParent || !FParent->FRealigning) UpdateAnchorRules();
  // An OnResize here or of a control aligned in this one may close the form for good, with this
  // control: then nothing of it is touched any more.
  const TComponentWatch<TWinControl> self(this);
  if (FHandle) {
    SetWindowPos(FHandle, BoundsRect());  // WM_SIZE realigns and resizes
  } else if (resized) {
    // Without a window no WM_SIZE arrives, so what WMSize would do is done here in the same order:
    // the children first, then OnResize.
    if (!Survives(this, [this] { Realign(); })) return;
    Resize();
  }
  if (self && FParent) FParent->RequestAlign();
}

void TWinControl::WMSize(TMessage& M) {
  DefaultHandler(M);
  if (!Survives(this, [this] { Realign(); })) return;  // a control aligned here may close the form
  Resize();
}

void TWinControl::WMMove(TMessage& M) { DefaultHandler(M); }

void TWinControl::WMSetCursor(TMessage& M) {
  if (static_cast<HWND>(M.WParam) == FHandle && LoWord(static_cast<NativeUInt>(M.LParam)) == HTCLIENT) {
    TControl* over = ControlAtPos(ScreenToClient(GetCursorPos()), false);
    // The child under the mouse decides, or the control itself. With crDefault the message goes on
    // to the default handling, so no cursor is forced on the window.
    if (const TCursor cursor = (over ? over : this)->Cursor(); cursor != crDefault) {
      SetWindowCursor(FHandle, cursor);
      M.Result = 1;
      return;
    }
  }
  DefaultHandler(M);
}

void TWinControl::RequestAlign() {
  // Each control placed by an alignment asks its parent for another one from SetBounds. These
  // requests are dropped while one is running, which would otherwise recurse.
  if (FRealigning) return;
  Realign();
}

void TWinControl::EnableAlign() {
  // Calls nest: only the last one aligns, once for everything that was held back. A surplus call
  // does nothing, because the level does not go below 0.
  if (FAlignLevel > 0 && --FAlignLevel == 0) Realign();
}

void TWinControl::Realign() {
  if (FAlignLevel > 0 || FRealigning) return;
  FRealigning = true;
  // An OnResize of a control aligned here may close the form for good, with this control.
  const TComponentWatch<TWinControl> self(this);
  const TScopeExit done([&self] {
    // The lambda holds the watch and not the control, so after a handler has destroyed the control
    // the flag is not written.
    if (self) self->FRealigning = false;
  });
  TRect r = ClientRect();
  AlignControls(nullptr, r);
}

void TWinControl::AlignControls(TControl* AControl, TRect& ARect) {
  const TRect client = ClientRect();
  const TSize now{client.Width(), client.Height()};
  if (now != FClientSizeSeen) {
    const TSize old = FClientSizeSeen;
    // Noted before any child moves, so an alignment that starts later compares with the new size
    // and does not move the anchored controls twice.
    FClientSizeSeen = now;
    // A control's OnResize may free one still to be moved (it is left out then), or close the
    // form for good, with this control.
    for (TControl* c : std::vector<TControl*>(FControls))
      if (HasChild(c) && !Survives(this, [&] { c->AnchorsParentResized(old, now); })) return;
  }
  // The order decides who gets the corners: top and bottom take the full width, left and right
  // what is left between them, and client the rest. In 300 x 200 with 30 at the top, 20 at the
  // bottom and 50 at the left, the client control gets 250 x 150 at (50, 30).
  for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<TControl*> list;
    for (TControl* c : FControls)
      if (c->Align() == a && c->Visible()) list.push_back(c);
    // Sorted by the present edge, so a control moved past its neighbour changes places with it.
    // The sort is stable: controls at the same edge keep their order in FControls.
    std::stable_sort(list.begin(), list.end(), [a](TControl* AX, TControl* AY) {
      switch (a) {
        case alTop: return AX->Top() < AY->Top();
        case alBottom: return AX->Top() + AX->Height() > AY->Top() + AY->Height();
        case alLeft: return AX->Left() < AY->Left();
        case alRight: return AX->Left() + AX->Width() > AY->Left() + AY->Width();
        default: return false;
      }
    });
    // A control's OnResize may close the form for good, with this control and its other
    // controls: then the alignment ends. One that frees a control still to be placed leaves it out.
    const TComponentWatch<TWinControl> self(this);
    for (TControl* c : list) {
      if (!HasChild(c)) continue;
      switch (a) {
        case alTop:
          c->SetBounds(ARect.Left, ARect.Top, ARect.Width(), c->Height());
          if (!self) return;
          // Read again after SetBounds, because size constraints may have changed the height that
          // was passed in.
          ARect.Top += c->Height();
          break;
        case alBottom:
          c->SetBounds(ARect.Left, ARect.Bottom - c->Height(), ARect.Width(), c->Height());
          if (!self) return;
          ARect.Bottom -= c->Height();
          break;
        case alLeft:
          c->SetBounds(ARect.Left, ARect.Top, c->Width(), ARect.Height());
          if (!self) return;
          ARect.Left += c->Width();
          break;
        case alRight:
          c->SetBounds(ARect.Right - c->Width(), ARect.Top, c->Width(), ARect.Height());
          if (!self) return;
          ARect.Right -= c->Width();
          break;
        default:
          // ARect is not reduced here, so several alClient controls lie on top of each other in
          // the same space.
          c->SetBounds(ARect.Left, ARect.Top, ARect.Width(), ARect.Height());
          if (!self) return;
          break;
      }
    }
  }
}

void TWinControl::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
      // The form may refuse the focus change, or the control may be gone by then; the message ends
      // here in that case.
      if (TCustomForm* form = GetParentForm(this); form && !form->SetFocusedControl(this)) return;
      break;
    case WM_KILLFOCUS:
      if (ControlState() & csFocusing) return;
      break;
    default:
      if (IsMouseMsg(M.Msg) && IsControlMouseMsg(M)) return;
      break;
  }
  TControl::WndProc(M);
}

// Graphic children have no window, so their mouse messages arrive at the parent and are passed on
// from here with coordinates relative to the child. True means that a child got the message and
// the control must not handle it too.
bool TWinControl::IsControlMouseMsg(TMessage& M) {
  TControl* control = nullptr;
  const TPoint p = MsgPos(M);
  // While this window has the capture, the position no longer counts: the message goes to the
  // graphic child that holds it or, if there is none, to the control itself.
  if (GetCapture() == FHandle && FHandle) {
    if (GCaptureControl && GCaptureControl->Parent() == this) control = GCaptureControl;
  } else {
    control = ControlAtPos(p, false);
  }
  if (!control) return false;
  M.Result = control->Perform(M.Msg, M.WParam, MakeLParam(p.X - control->Left(), p.Y - control->Top()));
  return true;
}

void TWinControl::PaintHandler(TMessage& M) {
  TPaintStruct ps;
  // A device in WParam paints the control onto a surface given by the caller. Without one, a
  // regular paint of the window is begun.
  IPaintDevice* device = reinterpret_cast<IPaintDevice*>(M.WParam);
  if (!device) {
    ps = BeginPaint(FHandle);
    device = ps.Device;
  }
  if (!device) return;
  device->SaveState();
  // Opaque graphic children cover the parent: it does not paint under them.
  for (TControl* c : FControls)
    if (!dynamic_cast<TWinControl*>(c) && c->Visible() && (c->ControlStyle() & csOpaque))
      device->ExcludeClipRect(c->BoundsRect());
  // A handler run while the control or a graphic child paints may close the form for good: the
  // paint ends there.
  const TComponentWatch<TWinControl> self(this);
  PaintWindow(*device);
  // Lifts the exclusion of the opaque children before PaintControls, which would otherwise be
  // unable to paint in those very areas.
  device->RestoreState();
  if (!self) return;
  PaintControls(*device, nullptr);
  if (self && !M.WParam) EndPaint(FHandle, ps);
}

void TWinControl::WMPaint(TMessage& M) { PaintHandler(M); }

void TWinControl::PaintWindow(IPaintDevice&) {}

void TWinControl::PaintControls(IPaintDevice& D, TControl* AFirst) {
  size_t i = 0;
  if (AFirst) {
    auto f = std::find(FControls.begin(), FControls.end(), AFirst);
    if (f != FControls.end()) i = static_cast<size_t>(f - FControls.begin());
  }
  const TRect clip = D.ClipBox();
  // A child's OnPaint may add or remove controls (by index then), or close the form for good.
  const TComponentWatch<TWinControl> self(this);
  for (; i < FControls.size(); ++i) {
    TControl* c = FControls[i];
    if (dynamic_cast<TWinControl*>(c) || !c->Visible()) continue;
    // A child wholly outside the area to be repainted is not asked to paint.
    if (IntersectRect(clip, c->BoundsRect()).IsEmpty()) continue;
    D.SaveState();
    const TPoint o = D.Origin();
    // The clip is set in the parent's coordinates, so it must come before the origin moves to the
    // child's corner. After that the child paints from (0, 0) and cannot draw outside its bounds.
    D.IntersectClipRect(c->BoundsRect());
    D.SetOrigin({o.X + c->Left(), o.Y + c->Top()});
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(&D), 0);
    D.RestoreState();
    if (!self) return;
  }
}

void TWinControl::WMEraseBkgnd(TMessage& M) {
  if (auto* d = reinterpret_cast<IPaintDevice*>(M.WParam)) d->FillRect(ClientRect(), {ColorToRGB(Color()), bsSolid});
  // Reports the background as erased even when no device came with the message, so the system does
  // not erase it again.
  M.Result = 1;
}

void TWinControl::WMSetFocus(TMessage& M) { DefaultHandler(M); }

void TWinControl::WMKillFocus(TMessage& M) { DefaultHandler(M); }

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::KeyPress(Char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}

namespace {

/// A form that previews its controls' keys sees the key first, and its handler may free the form,
/// with AControl. Answers whether the key ends there: the form took it, or AControl is gone.
template <class TPreview>
bool PreviewEndsKey(TWinControl* AControl, TPreview&& APreview) {
  TCustomForm* form = GetParentForm(AControl);
  // The form itself is excluded because its own DoKeyDown comes through here as well and would
  // call itself without end.
  if (!form || static_cast<TWinControl*>(form) == AControl || !form->KeyPreview()) return false;
  const TComponentWatch<TWinControl> self(AControl);
  return APreview(form) || !self;
}

}  // namespace

bool TWinControl::DoKeyDown(TMessage& M) {
  if (PreviewEndsKey(this, [&](TCustomForm* AForm) { return AForm->DoKeyDown(M); })) return true;
  if (!(ControlStyle() & csNoStdEvents)) {
    // The handler gets the key by reference. Setting it to 0 swallows the key, and any other
    // change is written back to M, so the default handling sees the new key. A previewing form
    // works on the same M, so the control gets the key as the form left it.
    Word key = static_cast<Word>(M.WParam);
    KeyDown(key, KeyDataToShiftState(M.LParam));
    M.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& M) {
  if (PreviewEndsKey(this, [&](TCustomForm* AForm) { return AForm->DoKeyUp(M); })) return true;
  if (!(ControlStyle() & csNoStdEvents)) {
    Word key = static_cast<Word>(M.WParam);
    KeyUp(key, KeyDataToShiftState(M.LParam));
    M.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& M) {
  if (PreviewEndsKey(this, [&](TCustomForm* AForm) { return AForm->DoKeyPress(M); })) return true;
  if (!(ControlStyle() & csNoStdEvents)) {
    Char key = static_cast<Char>(M.WParam);
    KeyPress(key);
    M.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

// A key's handler may close the form, with this control: then the key ends there.

void TWinControl::WMKeyDown(TMessage& M) {
  const TComponentWatch<TWinControl> self(this);
  if (!DoKeyDown(M) && self) DefaultHandler(M);
}

void TWinControl::WMKeyUp(TMessage& M) {
  const TComponentWatch<TWinControl> self(this);
  if (!DoKeyUp(M) && self) DefaultHandler(M);
}

void TWinControl::WMChar(TMessage& M) {
  const TComponentWatch<TWinControl> self(this);
  if (!DoKeyPress(M) && self) DefaultHandler(M);
}

// Decides before the normal key handling whether the key is a dialog key; a result of 1 means that
// it is used up. Keys without a mask go straight on to the control.
void TWinControl::CNKeyDown(TMessage& M) {
  M.Result = 1;
  if (Perform(CM_CHILDKEY, M.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
  LRESULT mask = 0;
  switch (M.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
  }
  // A control that claims the key, by CM_WANTSPECIALKEY or by its dialog code, keeps it. A memo
  // that wants Tab thus gets it, while for other controls the form uses it to move the focus.
  if (mask != 0 && Perform(CM_WANTSPECIALKEY, M.WParam, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0)
    if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGKEY, M.WParam, M.LParam) != 0) return;
  M.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& M) { M.Result = 0; }

void TWinControl::CNChar(TMessage& M) {
  M.Result = 1;
  // A control that wants characters is left to receive them; for others the form first looks for a
  // matching accelerator.
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0)
    if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGCHAR, M.WParam, M.LParam) != 0) return;
  M.Result = 0;
}

void TWinControl::CNSysChar(TMessage& M) {
  M.Result = 1;
  // Characters typed with Alt are offered to the form even when the control wants characters, so
  // accelerators also work from within an edit field.
  if (TCustomForm* form = GetParentForm(this); form && form->Perform(CM_DIALOGCHAR, M.WParam, M.LParam) != 0) return;
  M.Result = 0;
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::CMEnter(TMessage&) { DoEnter(); }

void TWinControl::CMExit(TMessage&) { DoExit(); }

// Passes the key down the tree, as each windowed child broadcasts it in turn, until one control
// answers with a non-zero result.
void TWinControl::CMDialogKey(TMessage& M) { Broadcast(M); }

void TWinControl::CMDialogChar(TMessage& M) { Broadcast(M); }

void TWinControl::CMFocusChanged(TMessage& M) { Broadcast(M); }

// ---- TCustomControl, TGraphicControl -----------------------------------------------------------

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() {
  // Done here and not left to ~TWinControl, because FCanvas is gone by the time that runs, and a
  // message sent while the window closes could still paint.
  if (HandleAllocated()) DestroyHandle();
}

void TCustomControl::PaintWindow(IPaintDevice& ADevice) {
  static_cast<void>(PaintOnCanvas(this, *FCanvas, ADevice, [this] { Paint(); }));
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::WMPaint(TMessage& M) {
  auto* device = reinterpret_cast<IPaintDevice*>(M.WParam);
  // A graphic control has no window to begin a paint on, so it depends on the device that
  // PaintControls passes in WParam.
  if (!device || Destroying()) return;
  static_cast<void>(PaintOnCanvas(this, *FCanvas, *device, [this] { Paint(); }));
}

// ---- Helpers and the mouse ---------------------------------------------------------------------

TCustomForm* GetParentForm(TControl* AControl) {
  if (!AControl) return nullptr;
  // The search ends at the topmost parent, so a form placed inside another one yields the outer
  // form. If the top is no form, the result is null.
  TControl* top = AControl;
  while (top->Parent()) top = top->Parent();
  return dynamic_cast<TCustomForm*>(top);
}

TCustomForm* ValidParentForm(TControl* AControl) {
  TCustomForm* form = GetParentForm(AControl);
  if (!form) throw EInvalidOperation(u"Control '" + (AControl ? AControl->Name() : String()) + u"' has no parent window");
  return form;
}

TWinControl* FindControlOf(HWND AWindow) { return FindControl(AWindow); }

namespace {
TShownBackgroundQuery GShownBackgroundQuery = nullptr;
}  // namespace

TColor ShownBackground(const TControl& AControl) {
  // Without a query set, the control's own colour is the answer.
  return GShownBackgroundQuery ? GShownBackgroundQuery(AControl) : AControl.Color();
}

void SetShownBackgroundQuery(TShownBackgroundQuery AQuery) noexcept { GShownBackgroundQuery = AQuery; }

TControl* TMouse::CaptureControl() const {
  TControl* c = FindControl(GetCapture());
  // The system names the window with the capture. If a graphic child holds the mouse through that
  // window, the child is the real owner.
  if (c && GCaptureControl && GCaptureControl->Parent() == c) return GCaptureControl;
  return c;
}

TMouse* Mouse() {
  static TMouse mouse;
  return &mouse;
}

}  // namespace vcl
