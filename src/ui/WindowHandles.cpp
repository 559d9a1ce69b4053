/*
 * Keeps the visual layer's own table of windows and offers Win32-style calls on it, while an
 * IWindowSystem supplies the screen, the input and the clock. All state sits in one TState reached
 * through S(). Input enters through THost, mostly becomes queued messages through PostInput, and
 * PumpMessages takes these out with PeekMessage and hands them by SendMessage to the control
 * behind the window. InvalidateRect gathers an update rectangle and tells the system; painting
 * comes back through THost::PaintWindow to PaintNow. A message handler may destroy windows, so
 * code that goes on after a SendMessage must look its handle up again with Find.
 */
#include "ui/WindowHandles.h"

#include <algorithm>
#include <array>
#include <deque>
#include <map>
#include <memory>

#include "base/Exceptions.h"
#include "base/ModuleInit.h"
#include "ui/Controls.h"
#include "ui/Themes.h"

namespace vcl {

namespace {

// One scroll bar's numbers. Max is inclusive, so 0..99 is 100 units; Page 0 means no page size is
// known, and then the thumb has a fixed length. TrackPos follows a thumb being dragged, while Pos
// changes only through SetScrollInfo.
struct TBar {
  Integer Min = 0, Max = 100;
  Cardinal Page = 0;
  Integer Pos = 0, TrackPos = 0;
  bool DisableNoScroll = false;
};

// The record behind one handle, owned by TState::Windows and gone when DestroyWindow erases it. A
// TWindow pointer or reference must not be used after a message was sent unless Find gives it
// again.
struct TWindow {
  HWND Handle = 0;
  // Not owned here; SendMessage passes messages to it, and a window without a control answers 0 to
  // each message sent.
  TWinControl* Control = nullptr;
  HWND Parent = 0;
  HWND Owner = 0;  // a top-level window's owner
  // In order of creation: WindowFromPoint searches from the back, so a later child lies over an
  // earlier one.
  std::vector<HWND> Children;
  Cardinal Style = 0, ExStyle = 0, ClassStyle = 0;
  // For a child window, relative to the parent's client area; for a top-level window, in screen
  // coordinates. ClientToScreen relies on this when it adds up the chain.
  TRect Bounds;
  String Text;
  // One bounding rectangle, not a region: two distant invalid spots also take in what lies between
  // them.
  TRect Update;  // client coordinates
  bool Erase = false;
  // Indexed by SB_HORZ and SB_VERT, which are 0 and 1; loops over the bars count on that.
  TBar Bars[2];
  // What BeginPaint returns; filled only while PaintNow has InPaint set.
  TPaintStruct Paint;
  bool InPaint = false;
  bool RedrawOff = false;
  TRect FrameInsets;  // a styled frame's widths: left, top (with the caption), right, bottom
  Integer Cursor = 0;  // the pointer over the window
};

// A timer of one of two kinds: with Proc empty it yields WM_TIMER for Window and Id; with Proc set
// it has no window and PeekMessage runs the procedure. Due is an absolute tick count in
// milliseconds.
struct TTimer {
  HWND Window = 0;
  Cardinal Id = 0;
  Cardinal Elapse = 0;
  Int64 Due = 0;
  std::function<void()> Proc;
};

// The last press of a button, kept so that the next press can be told to be a double click.
// DestroyWindow clears Valid when the window goes.
struct TClickTrack {
  HWND Window = 0;
  TMouseButton Button = mbLeft;
  Cardinal Time = 0;
  TPoint Pos;
  bool Valid = false;
};

class THost;

// All the state of the module, for the process as a whole. Handles in Focus, Capture, ScrollWindow
// and PanWindow are plain numbers, so whoever uses one must bear in mind that its window may be
// gone.
struct TState {
  // Ordered by handle, and handles rise, so a walk goes from the oldest window to the newest;
  // WindowFromPoint uses this as the stacking order of top-level windows.
  std::map<HWND, std::unique_ptr<TWindow>> Windows;
  // Only counted up, so the handle of a destroyed window is not given to a new one. That is what
  // makes a second Find after a message a sound test of whether the window still exists.
  HWND NextHandle = 0x1000;
  std::deque<TMsg> Queue;
  HWND Focus = 0, Capture = 0;
  TPoint Cursor;
  TShiftState Shift = 0;
  std::array<bool, 256> KeysDown{};  // virtual keys held, as the input reported them
  // caret
  HWND CaretWindow = 0;
  TSize CaretSize;
  TPoint CaretPos;
  // Shown while above 0. ShowCaret stops at 1 but HideCaret goes on below 0, so several hides need
  // as many shows and one more from there: at -1 it takes two.
  Integer CaretShown = 0;
  // timers
  std::vector<TTimer> Timers;
  // Ids for procedure timers are handed out from here upwards by SetTimerProc.
  Cardinal NextProcTimer = 0x7FFF0000;
  TClickTrack LastClick;
  TMessageHook Hook;
  std::function<void()> ExceptionReporter;
  IWindowSystem* Attached = nullptr;
  std::unique_ptr<THost> Host;
  // a scroll bar being pressed: window, bar, request repeated
  HWND ScrollWindow = 0;
  // Means something only while ScrollWindow is set; it is then the index into Bars.
  Integer ScrollBar = -1;
  bool ScrollThumb = false;
  // the window a pan began on: it hears the pan to its end
  HWND PanWindow = 0;
};

// The table lives until the module's release, not to static destruction: at the process's exit
// the module's unload (which closes the windows still open) comes after the static objects made
// since its load, this table among them.
TState& S() { return ModuleLifetime<TState>(); }

// The lookup everything here goes through: null for 0 or for a handle whose window is destroyed,
// so callers can pass a stale handle and test the answer.
TWindow* Find(HWND AH) noexcept {
  auto& w = S().Windows;
  auto it = w.find(AH);
  return it == w.end() ? nullptr : it->second.get();
}

// Without a window system the time stands at 0.
Int64 TickNow() {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->TickCount() : 0;
}

/// Whether the layer paints the window's frame and scroll bars: those of child windows and of
/// pop-ups (top-level windows without a caption or sizing frame, such as a dropped list); a window
/// system frames the other top-level windows itself.
bool StyledFrame(const TWindow& AW) {
  // WS_CAPTION is made of more than one bit, WS_BORDER among them, so the test compares the whole
  // mask; a plain non-zero test would take a bordered window for a captioned one.
  return (AW.ExStyle & WS_EX_STYLEDFRAME) && !(AW.Style & WS_CHILD) && (AW.Style & WS_CAPTION) == WS_CAPTION;
}

bool PaintsOwnFrame(const TWindow& AW) {
  return (AW.Style & WS_CHILD) || ((AW.Style & WS_CAPTION) != WS_CAPTION && !(AW.Style & WS_THICKFRAME)) ||
         StyledFrame(AW);
}

/// The client area inside the window, from the style bits (and the system's frame at top level).
TRect ClientInWindow(const TWindow& AW) {
  // Worked out afresh from style bits on each call rather than stored. Code that changes the
  // style, the bounds or FrameInsets must therefore take the old client rectangle before the
  // change if it wants to compare.
  TRect c{0, 0, AW.Bounds.Width(), AW.Bounds.Height()};
  if (StyledFrame(AW)) {
    const TRect& f = AW.FrameInsets;
    c = {f.Left, f.Top, c.Right - f.Right, c.Bottom - f.Bottom};
  } else if (!PaintsOwnFrame(AW)) {
    if (IWindowSystem* ws = WindowSystem()) {
      const TRect f = ws->FrameInsets();
      c = {f.Left, f.Top, c.Right - f.Right, c.Bottom - f.Bottom};
    }
  } else {
    // These widths must match what PaintNonClient draws: two one-pixel rings for the client edge
    // and one for the border. A window with both loses 3 pixels on each side.
    Integer edge = 0;
    if (AW.ExStyle & WS_EX_CLIENTEDGE) edge += 2;
    if (AW.Style & WS_BORDER) edge += 1;
    c.Inflate(-edge, -edge);
  }
  // WS_EX_LEFTSCROLLBAR (reading from right to left) puts the vertical bar on the left.
  if (AW.Style & WS_VSCROLL) {
    if (AW.ExStyle & WS_EX_LEFTSCROLLBAR) c.Left += GetSystemMetrics(SM_CXVSCROLL);
    else c.Right -= GetSystemMetrics(SM_CXVSCROLL);
  }
  if (AW.Style & WS_HSCROLL) c.Bottom -= GetSystemMetrics(SM_CYHSCROLL);
  // A window smaller than its frame and bars gets an empty client area instead of a negative one.
  if (c.Right < c.Left) c.Right = c.Left;
  if (c.Bottom < c.Top) c.Bottom = c.Top;
  return c;
}

// The client area with its own corner as origin, the coordinates used by Update and by WM_SIZE.
TRect ClientRectOf(const TWindow& AW) {
  const TRect c = ClientInWindow(AW);
  return {0, 0, c.Width(), c.Height()};
}

TWindowSpec SpecOf(const TWindow& AW) {
  TWindowSpec s;
  s.Parent = AW.Parent;
  s.Owner = AW.Owner;
  s.Bounds = AW.Bounds;
  s.ClientRect = ClientInWindow(AW);
  s.Style = AW.Style;
  s.ExStyle = AW.ExStyle;
  s.Caption = AW.Text;
  if (AW.Control) s.Name = AW.Control->Name();
  return s;
}

// Called from catch blocks, so the reporter runs while the exception is still the current one.
// Without a reporter the exception is dropped.
void ReportException() {
  if (S().ExceptionReporter) S().ExceptionReporter();
}

// Asks the system to wake the program when the earliest timer falls due. With no timers
// NextTimerDue answers -1 and no wake-up is asked for.
void ScheduleWake() {
  IWindowSystem* ws = WindowSystem();
  if (!ws) return;
  const Int64 due = NextTimerDue();
  if (due >= 0) ws->WakeAfter(static_cast<Cardinal>(due));
}

// Queues a message made from input, stamped with the time and the mouse's screen position. Unlike
// PostMessage it neither checks the window nor asks for a wake-up.
void PostInput(HWND AH, Cardinal AMsg, WPARAM AW, LPARAM AL) {
  TMsg m{AH, AMsg, AW, AL, static_cast<Cardinal>(TickNow()), S().Cursor};
  S().Queue.push_back(m);
}

WPARAM MouseKeys(TShiftState AS) {
  WPARAM k = 0;
  if (AS & ssLeft) k |= MK_LBUTTON;
  if (AS & ssRight) k |= MK_RBUTTON;
  if (AS & ssMiddle) k |= MK_MBUTTON;
  if (AS & ssShift) k |= MK_SHIFT;
  if (AS & ssCtrl) k |= MK_CONTROL;
  return k;
}

/// The scroll bar rectangles in window coordinates; empty when the bar is not shown.
TRect BarRect(const TWindow& AW, Integer ABar) {
  // The bar lies just outside the client area, which ClientInWindow has already made smaller, so
  // its place is read back from the client's edges.
  const TRect c = ClientInWindow(AW);
  if (ABar == SB_VERT && (AW.Style & WS_VSCROLL)) {
    if (AW.ExStyle & WS_EX_LEFTSCROLLBAR) return {c.Left - GetSystemMetrics(SM_CXVSCROLL), c.Top, c.Left, c.Bottom};
    return {c.Right, c.Top, c.Right + GetSystemMetrics(SM_CXVSCROLL), c.Bottom};
  }
  if (ABar == SB_HORZ && (AW.Style & WS_HSCROLL)) return {c.Left, c.Bottom, c.Right, c.Bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return {};
}

/// The thumb of a bar along its length: start and length in pixels from the bar's start.
std::pair<Integer, Integer> Thumb(const TBar& AB, Integer ATrack) {
  // For Min 0, Max 99, Page 10 and a track of 200 pixels the range is 100 and the thumb 200 * 10 /
  // 100 = 20 long. The last position is 99 - 9 = 90, so Pos 45 puts the thumb at 180 * 45 / 90 =
  // 90. The products are taken in 64 bits because a long range times the track may not fit in 32.
  const Integer range = AB.Max - AB.Min + 1;
  if (ATrack <= 0 || range <= 0) return {0, 0};
  Integer len = AB.Page ? static_cast<Integer>(static_cast<Int64>(ATrack) * AB.Page / range) : GetSystemMetrics(SM_CXVSCROLL);
  // At least 8 pixels, so that the thumb can still be grabbed. On a track shorter than that the
  // length exceeds the track, and GetScrollBarParts then gives no thumb.
  len = std::clamp<Integer>(len, 8, std::max(8, ATrack));
  // The last position is the one at which the page ends on Max, not Max itself. SetScrollInfo and
  // the thumb drag in Mouse use the same formula; the three must stay alike.
  const Integer maxPos = std::max<Integer>(AB.Min, AB.Max - std::max<Integer>(static_cast<Integer>(AB.Page) - 1, 0));
  const Integer span = maxPos - AB.Min;
  const Integer start = span > 0 ? static_cast<Integer>(static_cast<Int64>(ATrack - len) * (AB.Pos - AB.Min) / span) : 0;
  return {start, len};
}

/// A press on a scroll bar: the request it makes (SB_LINEUP ...), or SB_THUMBTRACK on the thumb.
Word BarRequest(const TWindow& AW, Integer ABar, TPoint AP /* window coordinates */) {
  const TRect r = BarRect(AW, ABar);
  const bool vert = ABar == SB_VERT;
  const Integer along = vert ? AP.Y - r.Top : AP.X - r.Left;
  const Integer length = vert ? r.Height() : r.Width();
  // The arrows are squares, so their length along the bar is the bar's thickness.
  const Integer arrow = vert ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
  if (along < arrow) return SB_LINEUP;
  if (along >= length - arrow) return SB_LINEDOWN;
  const auto [start, len] = Thumb(AW.Bars[ABar], length - 2 * arrow);
  const Integer t = along - arrow;
  if (t < start) return SB_PAGEUP;
  if (t >= start + len) return SB_PAGEDOWN;
  return SB_THUMBTRACK;
}

// Tells everyone that the client area may have changed: the system gets the new geometry, the
// control gets WM_SIZE if the size differs, and the whole window is marked for painting. The
// caller passes the client rectangle from before its change. AW may be destroyed on return.
void ClientChanged(TWindow& AW, const TRect& AOldClient) {
  const TRect now = ClientRectOf(AW);
  // Copied out because AW may no longer exist after WM_SIZE.
  const HWND h = AW.Handle;
  if (IWindowSystem* ws = WindowSystem()) ws->SetWindowBounds(h, AW.Bounds, ClientInWindow(AW));
  if (now != AOldClient) SendMessage(h, WM_SIZE, 0, MakeLParam(now.Width(), now.Height()));
  // The window's OnResize may have closed its form for good, with the window: nothing is left to
  // paint then.
  TWindow* w = Find(h);
  if (!w) return;
  // The frame and the bars are painted with the window.
  w->Update = UnionRect(w->Update, now);
  w->Erase = true;
  if (IWindowSystem* ws = WindowSystem()) ws->InvalidateRect(h, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
}

void UpdateBarVisibility(TWindow& AW, Integer ABar) {
  const TBar& b = AW.Bars[ABar];
  // A page that covers the whole range needs no bar: with 0..99, Page 100 fails 100 <= 99 and
  // hides it, while Page 99 shows it.
  const bool needed = b.Max > b.Min && (b.Page == 0 || static_cast<Int64>(b.Page) <= static_cast<Int64>(b.Max) - b.Min);
  const Cardinal bit = ABar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  const bool shown = (AW.Style & bit) != 0;
  // DisableNoScroll keeps a bar that is already there, but does not bring up one that is hidden.
  const bool show = needed || (b.DisableNoScroll && shown);
  // Ends here when nothing changes. It also stops an endless loop, as WM_SIZE may lead the control
  // to set its scroll info again.
  if (show == shown) return;
  const TRect old = ClientRectOf(AW);
  AW.Style = show ? (AW.Style | bit) : (AW.Style & ~bit);
  ClientChanged(AW, old);
}


/// Paints the frame and scroll bars of a window whose frame the layer paints on ADevice (origin at
/// the window's corner).
void PaintNonClient(const TWindow& AW, IPaintDevice& AD) {
  if (!PaintsOwnFrame(AW)) return;
  const TRect r{0, 0, AW.Bounds.Width(), AW.Bounds.Height()};
  const TPenSpec shadow{ColorToRGB(clBtnShadow)}, light{ColorToRGB(clBtnHighlight)},
      dark{ColorToRGB(cl3DDkShadow)}, face{ColorToRGB(cl3DLight)};
  TRect e = r;
  // Draws one ring a pixel wide, the first pen on the left and top and the second on the right and
  // bottom, then shrinks the rectangle so that the next call draws inside the last ring.
  auto bevel = [&](const TPenSpec& ATl, const TPenSpec& ABr) {
    AD.Line({e.Left, e.Bottom - 1}, {e.Left, e.Top}, ATl);
    AD.Line({e.Left, e.Top}, {e.Right, e.Top}, ATl);
    AD.Line({e.Right - 1, e.Top + 1}, {e.Right - 1, e.Bottom}, ABr);
    AD.Line({e.Left, e.Bottom - 1}, {e.Right - 1, e.Bottom - 1}, ABr);
    e.Inflate(-1, -1);
  };
  // A styled frame is its style hook's to paint (WM_NCPAINT).
  if (StyledFrame(AW)) {
  } else if (AW.ExStyle & WS_EX_CLIENTEDGE) {
    bevel(shadow, light);
    bevel(dark, face);
  }
  if ((AW.Style & WS_BORDER) && !StyledFrame(AW)) bevel(TPenSpec{ColorToRGB(clWindowFrame)}, TPenSpec{ColorToRGB(clWindowFrame)});
  for (Integer bar = 0; bar < 2; ++bar) {
    TRect br, a1, th, a2;
    // False for a bar that is not shown. The parts come from the same function that other callers
    // can ask, so drawing and hit places agree.
    if (!GetScrollBarParts(AW.Handle, bar, br, a1, th, a2)) continue;
    AD.FillRect(br, {ColorToRGB(clScrollBar), bsSolid});
    const bool vert = bar == SB_VERT;
    const TBrushSpec faceBrush{ColorToRGB(clBtnFace), bsSolid};
    AD.Rectangle(a1, shadow, faceBrush);
    AD.Rectangle(a2, shadow, faceBrush);
    // Empty when the track has no room for a thumb to move.
    if (!th.IsEmpty()) AD.Rectangle(th, shadow, faceBrush);
    // The arrows' glyphs: small triangles.
    const TPenSpec ink{ColorToRGB(clBtnText)};
    const TBrushSpec inkBrush{ColorToRGB(clBtnText), bsSolid};
    auto tri = [&](const TRect& AA, bool AFirst) {
      const Integer cx = (AA.Left + AA.Right) / 2, cy = (AA.Top + AA.Bottom) / 2;
      std::vector<TPoint> p = vert ? (AFirst ? std::vector<TPoint>{{cx - 3, cy + 1}, {cx + 3, cy + 1}, {cx, cy - 2}}
                                            : std::vector<TPoint>{{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}})
                                   : (AFirst ? std::vector<TPoint>{{cx + 1, cy - 3}, {cx + 1, cy + 3}, {cx - 2, cy}}
                                            : std::vector<TPoint>{{cx - 1, cy - 3}, {cx - 1, cy + 3}, {cx + 2, cy}});
      AD.Polygon(p, ink, inkBrush);
    };
    tri(a1, true);
    tri(a2, false);
  }
  // The square where both bars meet.
  const TRect hb = BarRect(AW, SB_HORZ), vb = BarRect(AW, SB_VERT);
  if (!hb.IsEmpty() && !vb.IsEmpty()) AD.FillRect({vb.Left, hb.Top, vb.Right, hb.Bottom}, {ColorToRGB(clBtnFace), bsSolid});
}

/// The host side of the window system: paints and input come in here.
class THost : public IWindowHost {
 public:
  void PaintWindow(HWND AH, IPaintDevice& ADevice, const TRect& AUpdate) override {
    try {
      PaintNow(AH, ADevice, AUpdate);
    } catch (...) {
      ReportException();
    }
  }

  void MouseInput(HWND AH, const TMouseInput& AIn) override {
    try {
      Mouse(AH, AIn);
    } catch (...) {
      ReportException();
    }
  }

  void KeyInput(HWND, Word AKey, bool ADown, TShiftState AShift) override {
    TShiftState held = AShift & (ssShift | ssAlt | ssCtrl);
    const TShiftState bit = AKey == VK_SHIFT ? ssShift : AKey == VK_CONTROL ? ssCtrl : AKey == VK_MENU ? ssAlt : 0;
    // The key's own change is worked into the modifiers, so Shift is right whether the system
    // reports the state from before or after the key event.
    held = ADown ? (held | bit) : (held & ~bit);
    S().Shift = held;
    S().KeysDown[AKey & 0xFF] = ADown;
    // Keys go to the focused window, whatever window the system names. Without a focus the press
    // is still recorded in KeysDown, but no message is made.
    const HWND target = S().Focus;
    if (!target) return;
    // Alt itself comes as a system key, down and up, as do the keys pressed with it.
    const bool alt = (AShift & ssAlt) != 0 || AKey == VK_MENU;
    const Cardinal msg = alt ? (ADown ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (ADown ? WM_KEYDOWN : WM_KEYUP);
    LPARAM l = 1;
    if (alt) l |= AltMask;
    // In Win32's layout of a key message these two top bits mark a release: the key was down
    // before and is now going up.
    if (!ADown) l |= static_cast<LPARAM>(0xC0000000u);
    PostInput(target, msg, AKey, l);
  }

  void CharInput(HWND, Char AC) override {
    if (!S().Focus) return;
    // A character typed with Alt (and without Ctrl, which with Alt types the third level of a
    // keyboard) is an accelerator, never text.
    const bool accelerator = (S().Shift & (ssAlt | ssCtrl)) == ssAlt;
    // The test above uses the Shift state stored by the last key or mouse input, since the
    // character itself comes without one.
    PostInput(S().Focus, accelerator ? WM_SYSCHAR : WM_CHAR, AC, accelerator ? (1 | AltMask) : 1);
  }

  void WindowResized(HWND AH, TSize ASize) override {
    try {
      TWindow* w = Find(AH);
      if (!w) return;
      // ASize is taken as the client size, so the frame and bars are added back. With bounds of
      // 210 x 230 around a client of 200 x 200, a new size of 300 x 250 sets the control to 310 x
      // 280. The change goes through the control so that its own bounds stay in step.
      const TRect c = ClientInWindow(*w);
      const Integer extraW = w->Bounds.Width() - c.Width(), extraH = w->Bounds.Height() - c.Height();
      if (TWinControl* ctl = w->Control)
        ctl->SetBounds(ctl->Left(), ctl->Top(), ASize.cx + extraW, ASize.cy + extraH);
    } catch (...) {
      ReportException();
    }
  }

  // Only posted, so that the close is handled from the message loop and not inside the system's
  // call.
  void CloseRequested(HWND AH) override { PostMessage(AH, WM_CLOSE, 0, 0); }

  // Every top-level window hears of it, as WM_ACTIVATEAPP (WParam 1: activated).
  void ApplicationActivated(bool AActive) override {
    // Collected first, since a handler may create or destroy windows and so upset a walk over the
    // map; each handle is checked again before its message.
    std::vector<HWND> tops;
    for (const auto& [h, w] : S().Windows)
      if (!w->Parent) tops.push_back(h);
    for (HWND h : tops)
      if (Find(h)) SendMessage(h, WM_ACTIVATEAPP, AActive ? 1 : 0, 0);
  }

  // The system keeps one wake-up: ask for the next timer's.
  void Wake() override { ScheduleWake(); }

  // Paints one window, without its children: first the frame, then the client area through
  // WM_ERASEBKGND and WM_PAINT. AUpdate is in window coordinates. The device's origin is put back
  // at the end but its clipping is not, so a caller that needs the clip again must save the state
  // itself, as PaintTreeTo does.
  static void PaintNow(HWND AH, IPaintDevice& ADevice, const TRect& AUpdate) {
    TWindow* w = Find(AH);
    // A paint asked for while the window is already painting is ignored; it would overwrite the
    // Paint record that the outer one is using.
    if (!w || w->InPaint) return;
    // A window with its drawing switched off keeps what it has to paint for later.
    for (TWindow* up = w; up; up = Find(up->Parent))
      if (up->RedrawOff) return;
    PaintNonClient(*w, ADevice);
    if (PaintsOwnFrame(*w)) {
      // A style hook may paint over the frame and the scroll bars (origin at the window's corner).
      TCanvas frame;
      frame.SetDevice(&ADevice);
      SendMessage(AH, WM_NCPAINT, 0, reinterpret_cast<LPARAM>(&frame));
      w = Find(AH);
      if (!w) return;
    }
    const TRect ciw = ClientInWindow(*w);
    const TPoint origin = ADevice.Origin();
    TRect client{0, 0, ciw.Width(), ciw.Height()};
    TRect upd = AUpdate;
    upd.Offset(-ciw.Left, -ciw.Top);
    // What the system asks for and what is still pending here are painted together. Both are cut
    // to the client area, so a request for the frame alone leaves this empty when nothing is
    // pending.
    upd = UnionRect(IntersectRect(upd, client), IntersectRect(w->Update, client));
    // With no pending update the request came from the system alone, so the old pixels may be lost
    // and the background is erased too.
    const bool erase = w->Erase || w->Update.IsEmpty();
    // Cleared before the handlers run, so what a handler invalidates during the paint is kept for
    // the next one instead of being wiped afterwards.
    w->Update = {};
    w->Erase = false;
    if (upd.IsEmpty()) return;
    // From here on device coordinates are the client's, which is what the clip, the children's
    // Bounds and the handlers use.
    ADevice.SetOrigin({origin.X + ciw.Left, origin.Y + ciw.Top});
    ADevice.IntersectClipRect(upd);
    // Children paint themselves: their windows are left out of the parent's painting.
    for (HWND c : w->Children) {
      TWindow* cw = Find(c);
      if (cw && (cw->Style & WS_VISIBLE)) ADevice.ExcludeClipRect(cw->Bounds);
    }
    w->Paint = {&ADevice, upd, erase};
    w->InPaint = true;
    // The paint may close the window for good: it is looked for again by its handle.
    struct TDone {
      HWND H;
      TWindow* W;
      IPaintDevice& D;
      TPoint O;
      ~TDone() {
        if (TWindow* still = Find(H); still == W) {
          W->InPaint = false;
          W->Paint = {};
        }
        D.SetOrigin(O);
      }
    } done{AH, w, ADevice, origin};
    if (erase) SendMessage(AH, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&ADevice), 0);
    // The erase handler may have destroyed the window.
    if (Find(AH)) SendMessage(AH, WM_PAINT, 0, 0);
  }

 private:
  /// A pan goes to the window under the finger where it began, to its end, as WM_GESTURE.
  static void Pan(TMouseAction AAction, TPoint AScreen, HWND AH) {
    TState& s = S();
    // The target is chosen once, at the beginning, so a finger that slides over another window
    // goes on panning the first.
    if (AAction == TMouseAction::PanBegin) s.PanWindow = WindowFromPoint(AScreen, GetTopLevel(AH));
    const HWND target = s.PanWindow;
    if (AAction == TMouseAction::PanEnd) s.PanWindow = 0;
    if (!target || !Find(target)) return;
    const Word flags = AAction == TMouseAction::PanBegin ? GF_BEGIN : AAction == TMouseAction::PanEnd ? GF_END : 0;
    PostInput(target, WM_GESTURE, GID_PAN | (static_cast<WPARAM>(flags) << 16), MakeLParam(AScreen.X, AScreen.Y));
  }

  // Turns one piece of mouse input into messages. The order of the cases matters: leaving, pans
  // and the wheel come first, then a scroll bar being pressed, then the styled frame, then a new
  // press on a bar, and only what is left reaches the client area.
  static void Mouse(HWND AH, const TMouseInput& AIn) {
    TState& s = S();
    if (!Find(AH)) return;
    const TPoint screen = ClientToScreen(AH, AIn.Pos);
    // Stored before any message is queued, because PostInput stamps the message with it.
    s.Cursor = screen;
    s.Shift = AIn.Shift & (ssShift | ssAlt | ssCtrl);
    if (AIn.Action == TMouseAction::Down || AIn.Action == TMouseAction::Up) {
      const Word button = AIn.Button == mbLeft ? VK_LBUTTON : AIn.Button == mbRight ? VK_RBUTTON : VK_MBUTTON;
      s.KeysDown[button] = AIn.Action == TMouseAction::Down;
    }
    if (AIn.Action == TMouseAction::Leave) {
      // The mouse left the top-level window: whoever holds it keeps it, else it is nobody's.
      if (!s.Capture) PostInput(GetTopLevel(AH), WM_MOUSELEAVE, 0, 0);
      return;
    }
    if (AIn.Action == TMouseAction::PanBegin || AIn.Action == TMouseAction::Pan || AIn.Action == TMouseAction::PanEnd) {
      Pan(AIn.Action, screen, AH);
      return;
    }
    if (AIn.Action == TMouseAction::Wheel) {
      // The wheel goes to the focused window, not the one under the mouse. The delta sits in the
      // high word as a signed 16-bit number, so -120 travels as 0xFF88.
      if (s.Focus)
        PostInput(s.Focus, WM_MOUSEWHEEL,
                  (static_cast<WPARAM>(static_cast<Word>(static_cast<SmallInt>(AIn.WheelDelta))) << 16) | MouseKeys(AIn.Shift),
                  MakeLParam(screen.X, screen.Y));
      return;
    }
    // A scroll bar being pressed gets the release.
    if (s.ScrollWindow && AIn.Action == TMouseAction::Up) {
      // The release does not reach the client. A dragged thumb first reports its final place with
      // SB_THUMBPOSITION, then SB_ENDSCROLL closes the press. Only 16 bits of the position fit in
      // the message; ThumbPosition gets the full value back.
      const HWND sw = s.ScrollWindow;
      const Cardinal msg = s.ScrollBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
      if (s.ScrollThumb) {
        TWindow* w = Find(sw);
        const Integer pos = w ? w->Bars[s.ScrollBar].TrackPos : 0;
        PostInput(sw, msg, SB_THUMBPOSITION | (static_cast<WPARAM>(static_cast<Word>(pos)) << 16), 0);
      }
      PostInput(sw, msg, SB_ENDSCROLL, 0);
      s.ScrollWindow = 0;
      return;
    }
    if (s.ScrollWindow && AIn.Action == TMouseAction::Move) {
      TWindow* w = Find(s.ScrollWindow);
      if (w && s.ScrollThumb) {
        // The thumb follows the mouse along the track.
        TBar& b = w->Bars[s.ScrollBar];
        const TRect br = BarRect(*w, s.ScrollBar);
        const bool vert = s.ScrollBar == SB_VERT;
        const TPoint p = ScreenToClient(s.ScrollWindow, screen);
        const TRect ciw = ClientInWindow(*w);
        const Integer arrow = vert ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
        // The client point is turned back into a window point to compare it with the bar, then
        // measured from the end of the first arrow, as Thumb measures its start.
        const Integer along = (vert ? p.Y + ciw.Top - br.Top : p.X + ciw.Left - br.Left) - arrow;
        const Integer track = (vert ? br.Height() : br.Width()) - 2 * arrow;
        const auto [start, len] = Thumb(b, track);
        (void)start;
        const Integer maxPos = std::max<Integer>(b.Min, b.Max - std::max<Integer>(static_cast<Integer>(b.Page) - 1, 0));
        const Integer span = track - len;
        // The inverse of Thumb, with the thumb's middle under the mouse. For a last position of
        // 90, a track of 200 and a thumb of 20, the mouse at 100 gives (100 - 10) * 90 / 180 = 45.
        // Pos itself does not move: the window decides that when it handles SB_THUMBTRACK.
        b.TrackPos = span > 0 ? std::clamp<Integer>(b.Min + static_cast<Integer>(static_cast<Int64>(along - len / 2) * (maxPos - b.Min) / span), b.Min, maxPos) : b.Min;
        PostInput(s.ScrollWindow, vert ? WM_VSCROLL : WM_HSCROLL,
                  SB_THUMBTRACK | (static_cast<WPARAM>(static_cast<Word>(b.TrackPos)) << 16), 0);
      } else if (w) {
        // An arrow or the track held down: the window learns where the mouse is (it may stop
        // repeating its scrolling when the mouse leaves the part).
        const TPoint p = ScreenToClient(s.ScrollWindow, screen);
        PostInput(s.ScrollWindow, WM_MOUSEMOVE, MouseKeys(AIn.Shift), MakeLParam(p.X, p.Y));
      }
      return;
    }
    // A capturing window gets the input wherever the mouse is. Otherwise the search stays within
    // the top-level window that the system named.
    HWND target = s.Capture ? s.Capture : WindowFromPoint(screen, GetTopLevel(AH));
    if (!target) return;
    TWindow* tw = Find(target);
    const TPoint client = ScreenToClient(target, screen);
    // Outside the client area of a styled frame: the frame's messages.
    if (!s.Capture && StyledFrame(*tw) && !ClientRectOf(*tw).Contains(client) &&
        (AIn.Action == TMouseAction::Move || (AIn.Action == TMouseAction::Down && AIn.Button == mbLeft))) {
      const LPARAM at = MakeLParam(screen.X, screen.Y);
      // The window is asked at once which part of its frame was hit, because the queued message
      // carries the answer; asking may destroy it, hence the check below.
      const LRESULT hit = SendMessage(target, WM_NCHITTEST, 0, at);
      if (Find(target)) PostInput(target, AIn.Action == TMouseAction::Move ? WM_NCMOUSEMOVE : WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), at);
      return;
    }
    // A press on a scroll bar scrolls instead of reaching the client.
    if (!s.Capture && AIn.Action == TMouseAction::Down && AIn.Button == mbLeft) {
      const TRect ciw = ClientInWindow(*tw);
      const TPoint inWindow{client.X + ciw.Left, client.Y + ciw.Top};
      for (Integer bar = 0; bar < 2; ++bar)
        if (BarRect(*tw, bar).Contains(inWindow)) {
          const Word req = BarRequest(*tw, bar, inWindow);
          s.ScrollWindow = target;
          s.ScrollBar = bar;
          s.ScrollThumb = req == SB_THUMBTRACK;
          // Starts the tracking at the present position, so that a thumb released without a move
          // reports where it already was.
          tw->Bars[bar].TrackPos = tw->Bars[bar].Pos;
          // A press on the thumb sends nothing until the mouse moves.
          if (!s.ScrollThumb) PostInput(target, bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, req, 0);
          return;
        }
    }
    const LPARAM pos = MakeLParam(client.X, client.Y);
    WPARAM keys = MouseKeys(AIn.Shift);
    // While the mouse is captured the pointer is left as it is. Otherwise two messages may be sent
    // before the move is queued, and the target is looked up again after them.
    if (AIn.Action == TMouseAction::Move) {
      // The window under the mouse chooses its pointer for what lies there: its client area, or
      // what the window answers for a point beside it (its scroll bars); one that does not answer
      // shows the arrow.
      if (!s.Capture) {
        const LRESULT hit = ClientRectOf(*tw).Contains(client)
                                ? HTCLIENT
                                : SendMessage(target, WM_NCHITTEST, 0, MakeLParam(screen.X, screen.Y));
        if (Find(target) &&
            SendMessage(target, WM_SETCURSOR, static_cast<WPARAM>(target),
                        MakeLParam(static_cast<Word>(hit), WM_MOUSEMOVE)) == 0 &&
            Find(target))
          SetWindowCursor(target, 0);
      }
      if (!Find(target)) return;
      PostInput(target, WM_MOUSEMOVE, keys, pos);
      return;
    }
    static constexpr Cardinal downMsg[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static constexpr Cardinal upMsg[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static constexpr Cardinal dblMsg[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    static constexpr WPARAM buttonKey[] = {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON};
    const int b = static_cast<int>(AIn.Button);
    if (AIn.Action == TMouseAction::Up) {
      // The button is taken out of the key flags on release and put in on a press, whatever the
      // system's shift state says about it.
      PostInput(target, upMsg[b], keys & ~buttonKey[b], pos);
      return;
    }
    keys |= buttonKey[b];
    const Cardinal now = static_cast<Cardinal>(TickNow());
    TClickTrack& last = s.LastClick;
    // A second press counts as double only on the same window with the same button, soon enough
    // and at most 2 pixels away each way (the metric of 4, halved). The window class must also ask
    // for it with CS_DBLCLKS. The unsigned subtraction stays right when the tick count wraps.
    const bool dbl = last.Valid && last.Window == target && last.Button == AIn.Button &&
                     now - last.Time <= DoubleClickTime && std::abs(screen.X - last.Pos.X) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(screen.Y - last.Pos.Y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2 && (tw->ClassStyle & CS_DBLCLKS);
    if (dbl) {
      // Forgets the press, so a third quick click starts a new single click instead of making
      // another double one.
      last.Valid = false;
      PostInput(target, dblMsg[b], keys, pos);
    } else {
      last = {target, AIn.Button, now, screen, true};
      PostInput(target, downMsg[b], keys, pos);
    }
  }
};

void RemoveFromParent(TWindow& AW) {
  if (TWindow* p = Find(AW.Parent)) EraseLast(p->Children, AW.Handle);
}

/// Paints window h whole, its top-left corner at device point AAt, inside AClip (device
/// coordinates), then its shown child windows over it. What the window still had to paint on the
/// screen stays to be painted there.
void PaintTreeTo(HWND AH, IPaintDevice& ADevice, TPoint AAt, const TRect& AClip) {
  TWindow* w = Find(AH);
  if (!w) return;
  const TRect visible = IntersectRect(AClip, {AAt.X, AAt.Y, AAt.X + w->Bounds.Width(), AAt.Y + w->Bounds.Height()});
  if (visible.IsEmpty()) return;
  // This paint goes to another device, and PaintNow clears the pending update. It is kept here and
  // put back, or the screen would miss that repaint.
  const TRect pending = w->Update;
  const bool pendingErase = w->Erase;
  w->Erase = true;
  ADevice.SaveState();
  // The clip is in device coordinates, so it is set with the origin at zero, before the origin
  // moves to the window.
  ADevice.SetOrigin({0, 0});
  ADevice.SetClipRect(visible);
  ADevice.SetOrigin(AAt);
  THost::PaintNow(AH, ADevice, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
  ADevice.RestoreState();
  w = Find(AH);
  if (!w) return;
  w->Update = pending;
  w->Erase = pendingErase;
  const TRect ciw = ClientInWindow(*w);
  // Children are cut to the parent's client area as well as to the clip handed down, so they
  // cannot paint over its frame or bars.
  const TRect client = IntersectRect(visible, {AAt.X + ciw.Left, AAt.Y + ciw.Top, AAt.X + ciw.Right, AAt.Y + ciw.Bottom});
  const std::vector<HWND> children = w->Children;
  for (HWND c : children)
    if (TWindow* cw = Find(c); cw && (cw->Style & WS_VISIBLE))
      PaintTreeTo(c, ADevice, {AAt.X + ciw.Left + cw->Bounds.Left, AAt.Y + ciw.Top + cw->Bounds.Top}, client);
}

}  // namespace

// Places the window so that its client corner falls on the device's origin; the frame lies at
// negative coordinates and is clipped away. With client insets of 4 and 24 the window starts at
// (-4, -24).
void PaintClientTo(HWND AWindow, IPaintDevice& ADevice) {
  TWindow* w = Find(AWindow);
  if (!w) return;
  const TRect ciw = ClientInWindow(*w);
  PaintTreeTo(AWindow, ADevice, {-ciw.Left, -ciw.Top}, {0, 0, ciw.Width(), ciw.Height()});
}

void AttachWindowSystem() {
  TState& s = S();
  IWindowSystem* ws = WindowSystem();
  // The host is made once and kept; its paints and input all work on the shared state.
  if (!s.Host) s.Host = std::make_unique<THost>();
  // Always: a new system may sit where an old one was.
  if (ws) ws->SetHost(s.Host.get());
  s.Attached = ws;
}

// Makes the record, hooks it to its parent and creates the system's window, then sends WM_CREATE.
// Raises EInvalidOperation without a window system or for a parent that does not exist. The
// returned handle may already be dead if a handler destroyed the window.
HWND AllocateWindow(TWinControl* AControl, const TCreateParams& P) {
  IWindowSystem* ws = WindowSystem();
  if (!ws) throw EInvalidOperation(u"No window system is installed");
  AttachWindowSystem();
  TState& s = S();
  if (P.WndParent && !Find(P.WndParent)) throw EInvalidOperation(u"Parent window does not exist");
  auto w = std::make_unique<TWindow>();
  w->Handle = s.NextHandle++;
  w->Control = AControl;
  // WndParent means two things: a child window gets it as its parent, any other window gets its
  // top-level window as owner and has no parent.
  w->Parent = (P.Style & WS_CHILD) ? P.WndParent : 0;
  w->Owner = (P.Style & WS_CHILD) ? 0 : GetTopLevel(P.WndParent);
  // Created hidden. The window is shown through ShowWindow only after WM_CREATE, so the visible
  // bit changes there and WM_SHOWWINDOW is sent.
  w->Style = P.Style & ~WS_VISIBLE;
  w->ExStyle = P.ExStyle;
  w->ClassStyle = P.ClassStyle;
  w->Bounds = Bounds(P.X, P.Y, P.Width, P.Height);
  w->Text = P.Caption;
  TWindow& ref = *w;
  // In the table before the system hears of it and before WM_CREATE, since SendMessage and the
  // calls a handler makes find windows only there.
  s.Windows.emplace(ref.Handle, std::move(w));
  if (TWindow* parent = Find(ref.Parent)) parent->Children.push_back(ref.Handle);
  ws->CreateWindow(ref.Handle, SpecOf(ref));
  // Kept as a number: ref dangles if the WM_CREATE handler destroys the window.
  const HWND h = ref.Handle;
  SendMessage(h, WM_CREATE, 0, 0);
  if ((P.Style & WS_VISIBLE) && Find(h)) ShowWindow(h, true);
  return h;
}

void DestroyWindow(HWND AWindow) noexcept {
  TState& s = S();
  TWindow* w = Find(AWindow);
  if (!w) return;
  // Children go first, from a copy of the list, because destroying one takes it out of this
  // window's own list.
  for (HWND c : std::vector<HWND>(w->Children)) DestroyWindow(c);
  try {
    if (s.Focus == AWindow) {
      // The focus is dropped before the message, so a handler that asks for it does not get the
      // dying window.
      s.Focus = 0;
      SendMessage(AWindow, WM_KILLFOCUS, 0, 0);
    }
    if (s.Capture == AWindow) s.Capture = 0;
    SendMessage(AWindow, WM_DESTROY, 0, 0);
    SendMessage(AWindow, WM_NCDESTROY, 0, 0);
  } catch (...) {
    ReportException();
  }
  // A handler may have destroyed the window itself; the inner call has then done the rest.
  w = Find(AWindow);
  if (!w) return;
  // Everything that names the window is cleared while its record still exists: DestroyCaret tells
  // the system only when Find still knows the caret's window. Queued messages go too, so none is
  // handed out for a dead handle.
  if (s.CaretWindow == AWindow) DestroyCaret();
  std::erase_if(s.Timers, [&](const TTimer& AT) { return AT.Window == AWindow; });
  std::erase_if(s.Queue, [&](const TMsg& AM) { return AM.hwnd == AWindow; });
  if (s.LastClick.Window == AWindow) s.LastClick.Valid = false;
  if (s.ScrollWindow == AWindow) s.ScrollWindow = 0;
  // Read before the record is erased, to repaint the parent where the window was.
  const bool visible = (w->Style & WS_VISIBLE) != 0;
  const TRect bounds = w->Bounds;
  const HWND parent = w->Parent;
  RemoveFromParent(*w);
  if (IWindowSystem* ws = WindowSystem()) ws->DestroyWindow(AWindow);
  s.Windows.erase(AWindow);
  if (visible && Find(parent)) {
    TRect r = bounds;
    InvalidateRect(parent, &r, true);
  }
}

bool IsWindow(HWND AWindow) noexcept { return Find(AWindow) != nullptr; }

TWinControl* FindControl(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->Control : nullptr;
}

HWND GetParent(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->Parent : 0;
}

// True for AOuter itself as well as for windows at any depth inside it; false when AWindow is 0.
bool IsWindowWithin(HWND AWindow, HWND AOuter) noexcept {
  for (HWND w = AWindow; w; w = GetParent(w))
    if (w == AOuter) return true;
  return false;
}

std::vector<HWND> GetAllWindows() {
  std::vector<HWND> all;
  all.reserve(S().Windows.size());
  for (const auto& [h, w] : S().Windows) all.push_back(h);
  return all;
}

std::vector<HWND> GetChildWindows(HWND AWindow) {
  TWindow* w = Find(AWindow);
  return w ? w->Children : std::vector<HWND>{};
}

// Runs the handler at once, past the queue and the message hook, and lets its exceptions through.
// Answers 0 for a window that is gone, so callers need no check before sending, only before they
// touch the window again.
LRESULT SendMessage(HWND AWindow, Cardinal AMsg, WPARAM AWParam, LPARAM ALParam) {
  TWindow* w = Find(AWindow);
  if (!w || !w->Control) return 0;
  return w->Control->Perform(AMsg, AWParam, ALParam);
}

bool PostMessage(HWND AWindow, Cardinal AMsg, WPARAM AWParam, LPARAM ALParam) {
  if (!Find(AWindow)) return false;
  S().Queue.push_back({AWindow, AMsg, AWParam, ALParam, static_cast<Cardinal>(TickNow()), S().Cursor});
  // The program may be waiting for system events; this wakes it to look at the queue.
  if (IWindowSystem* ws = WindowSystem()) ws->WakeAfter(0);
  return true;
}

// Gives queued messages first and looks at timers only when the queue is empty, so steady input or
// posting delays the timers. Among due timers the first in the list wins, not the one longest
// overdue.
bool PeekMessage(TMsg& AMsg, bool ARemove) {
  TState& s = S();
  if (!s.Queue.empty()) {
    AMsg = s.Queue.front();
    if (ARemove) s.Queue.pop_front();
    return true;
  }
  const Int64 now = TickNow();
  for (size_t i = 0; i < s.Timers.size(); ++i) {
    TTimer& t = s.Timers[i];
    if (t.Due > now) continue;
    if (t.Proc) {
      // Looking without removing must have no effect, so a procedure timer is passed over.
      if (!ARemove) continue;
      // A procedure timer runs here and is not a message; look again for a message after it.
      t.Due = now + t.Elapse;
      // The copy keeps the procedure alive if it kills its own timer. After the call t must not be
      // used, as timers set or killed by the procedure move the list. The next due time was set
      // before the call, so a nested message loop does not run it again at once.
      auto proc = t.Proc;
      proc();
      return PeekMessage(AMsg, ARemove);
    }
    AMsg = {t.Window, WM_TIMER, t.Id, 0, static_cast<Cardinal>(now), s.Cursor};
    // Counted from now and not from the missed time, so a late timer fires once and not several
    // times to catch up.
    if (ARemove) t.Due = now + t.Elapse;
    ScheduleWake();
    return true;
  }
  return false;
}

bool PeekMessage(TMsg& AMsg, HWND AWindow, Cardinal AFilterMin, Cardinal AFilterMax, bool ARemove) {
  TState& s = S();
  for (auto it = s.Queue.begin(); it != s.Queue.end(); ++it) {
    if (it->hwnd != AWindow) continue;
    // Both limits 0 let through all messages. This form matches the exact window, not its
    // children, and does not look at timers.
    if ((AFilterMin != 0 || AFilterMax != 0) && (it->message < AFilterMin || it->message > AFilterMax)) continue;
    AMsg = *it;
    if (ARemove) s.Queue.erase(it);
    return true;
  }
  return false;
}

LRESULT DispatchMessage(const TMsg& AMsg) { return SendMessage(AMsg.hwnd, AMsg.message, AMsg.wParam, AMsg.lParam); }

size_t QueuedMessageCount() noexcept { return S().Queue.size(); }

Cardinal GetStyle(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->Style : 0;
}

Cardinal GetExStyle(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->ExStyle : 0;
}

void SetStyle(HWND AWindow, Cardinal AStyle) {
  TWindow* w = Find(AWindow);
  if (!w || w->Style == AStyle) return;
  const TRect old = ClientRectOf(*w);
  w->Style = AStyle;
  ClientChanged(*w, old);
}

namespace {

/// The styled frame's widths as the window answers WM_NCCALCSIZE.
TRect AskFrameInsets(TWindow& AW) {
  const HWND h = AW.Handle;
  TRect r{0, 0, AW.Bounds.Width(), AW.Bounds.Height()};
  SendMessage(h, WM_NCCALCSIZE, 0, reinterpret_cast<LPARAM>(&r));
  // The bounds are read again after the message, as the handler may have resized the window. If it
  // is gone the answer is empty, and the callers look for the window themselves.
  TWindow* w = Find(h);
  if (!w) return {};
  return {std::max(r.Left, 0), std::max(r.Top, 0), std::max(w->Bounds.Width() - r.Right, 0), std::max(w->Bounds.Height() - r.Bottom, 0)};
}

}  // namespace

// Switches a captioned top-level window between the system's frame and one painted by its style.
// Nothing happens for child windows, for windows without a full caption, or when the state is
// already as asked.
void SetStyledFrame(HWND AWindow, bool AOn) {
  TWindow* w = Find(AWindow);
  if (!w || (w->Style & WS_CHILD) || (w->Style & WS_CAPTION) != WS_CAPTION) return;
  if (((w->ExStyle & WS_EX_STYLEDFRAME) != 0) == AOn) return;
  // One frame for every dialog: where a window manager frames captioned windows, it frames all.
  if (IWindowSystem* ws = WindowSystem(); AOn && ws && ws->FramesCaptionedWindows()) return;
  const TRect old = ClientRectOf(*w);
  auto insets = [](const TWindow& AW) {
    const TRect c = ClientInWindow(AW);
    return TRect{c.Left, c.Top, AW.Bounds.Width() - c.Right, AW.Bounds.Height() - c.Bottom};
  };
  const TRect before = insets(*w);
  w->ExStyle = AOn ? (w->ExStyle | WS_EX_STYLEDFRAME) : (w->ExStyle & ~WS_EX_STYLEDFRAME);
  // Cleared first: while the styled bit is on and the widths are still unknown, the frame counts
  // as zero wide. Handlers of WM_NCCALCSIZE see it that way.
  w->FrameInsets = {};
  if (AOn) {
    const TRect f = AskFrameInsets(*w);
    w = Find(AWindow);
    if (!w) return;
    w->FrameInsets = f;
  }
  if (IWindowSystem* ws = WindowSystem()) ws->SetWindowStyle(AWindow, w->Style, w->ExStyle);
  // The client area stays where it was on the screen: the window grows or shrinks around it.
  const TRect after = insets(*w), b = w->Bounds;
  // Each edge moves by the difference between the two frames. If the widths go from 4, 24, 4, 4 to
  // 8, 32, 8, 8, the left edge moves out by 4, the top by 8, the right and bottom by 4 each, and
  // the client keeps its place and size.
  const TRect grown{b.Left - (after.Left - before.Left), b.Top - (after.Top - before.Top), b.Right + (after.Right - before.Right),
                    b.Bottom + (after.Bottom - before.Bottom)};
  if (grown != b && grown.Width() >= 0 && grown.Height() >= 0) {
    // The window takes the bounds around its client area at once: moving it there is no resize
    // (a handler that switches the look at every resize would switch again, and again). Whether
    // the client area changed after all is told below.
    w->Bounds = grown;
    if (grown.TopLeft() != b.TopLeft()) SendMessage(AWindow, WM_MOVE, 0, MakeLParam(grown.Left, grown.Top));
    w = Find(AWindow);
    if (!w) return;
    if (TWinControl* ctl = w->Control) {
      // The control takes over the same bounds. SetWindowPos returns early for bounds the record
      // already has, so if the control passes them on there, no second move or size message comes
      // of it.
      ctl->SetBounds(grown.Left, grown.Top, grown.Width(), grown.Height());
      w = Find(AWindow);
      if (!w) return;
    }
  }
  // Compares with the client from before the switch, so WM_SIZE goes out only if its size really
  // changed.
  ClientChanged(*w, old);
}

// Asks a styled frame for its widths again, after something they depend on has changed. Other
// windows have no stored widths and are left alone.
void FrameChanged(HWND AWindow) {
  TWindow* w = Find(AWindow);
  if (!w || !StyledFrame(*w)) return;
  const TRect old = ClientRectOf(*w);
  const TRect f = AskFrameInsets(*w);
  w = Find(AWindow);
  if (!w) return;
  w->FrameInsets = f;
  ClientChanged(*w, old);
}

TRect GetWindowBounds(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->Bounds : TRect{};
}

TRect GetClientRect(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? ClientRectOf(*w) : TRect{};
}

TRect GetClientInWindow(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? ClientInWindow(*w) : TRect{};
}

void InvalidateFrame(HWND AWindow) {
  TWindow* w = Find(AWindow);
  if (!w) return;
  InvalidateRect(AWindow, nullptr, true);
  // InvalidateRect covers only the client area, so the system is also told about the whole window
  // to get the frame and bars repainted.
  if (IWindowSystem* ws = WindowSystem()) ws->InvalidateRect(AWindow, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
}

namespace {

void InvalidateFrameWithChildren(HWND AWindow) {
  InvalidateFrame(AWindow);
  // GetChildWindows returns a copy of the list, and InvalidateFrame accepts a handle that is gone.
  for (HWND child : GetChildWindows(AWindow)) InvalidateFrameWithChildren(child);
}

void UpdateWithChildren(HWND AWindow) {
  UpdateWindow(AWindow);
  for (HWND child : GetChildWindows(AWindow)) UpdateWithChildren(child);
}

}  // namespace

void RedrawWithChildren(HWND AWindow, bool AUpdateNow) {
  if (!Find(AWindow)) return;
  InvalidateFrameWithChildren(AWindow);
  if (AUpdateNow) UpdateWithChildren(AWindow);
}

void InvalidateNonClient(HWND AWindow) {
  if (const TWindow* w = Find(AWindow)) InvalidateNonClientRect(AWindow, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
}

// ARect is in window coordinates. Only the system is told; Update is left alone, so PaintNow
// repaints the frame without marking client content as invalid. For a window of 100 x 80 with its
// client at {4, 20, 96, 76}, the whole window splits into a top strip 20 high, side strips 4 wide
// and a bottom strip 4 high.
void InvalidateNonClientRect(HWND AWindow, const TRect& ARect) {
  TWindow* w = Find(AWindow);
  IWindowSystem* ws = WindowSystem();
  if (!w || !ws) return;
  const TRect c = ClientInWindow(*w);
  const TRect r = IntersectRect(ARect, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
  // Only the frame: the pieces of r above, left of, right of and below the client area.
  for (const TRect& piece : {TRect{r.Left, r.Top, r.Right, std::min(r.Bottom, c.Top)},
                             TRect{r.Left, std::max(r.Top, c.Top), std::min(r.Right, c.Left), std::min(r.Bottom, c.Bottom)},
                             TRect{std::max(r.Left, c.Right), std::max(r.Top, c.Top), r.Right, std::min(r.Bottom, c.Bottom)},
                             TRect{r.Left, std::max(r.Top, c.Bottom), r.Right, r.Bottom}})
    if (piece.Right > piece.Left && piece.Bottom > piece.Top) ws->InvalidateRect(AWindow, piece);
}

// For callers that changed something the client area depends on by other means. They pass the
// rectangle GetClientInWindow gave before the change. A mere shift of the client inside the window
// repaints it but sends no WM_SIZE.
void ClientAreaChanged(HWND AWindow, const TRect& AOldClientInWindow) {
  TWindow* w = Find(AWindow);
  if (!w || ClientInWindow(*w) == AOldClientInWindow) return;
  ClientChanged(*w, {0, 0, AOldClientInWindow.Width(), AOldClientInWindow.Height()});
}

// Scroll bar sizes come from the active style, so a change of style can change client areas.
// Metrics not listed answer 0.
Integer GetSystemMetrics(TSystemMetric AMetric) noexcept {
  switch (AMetric) {
    case SM_CXVSCROLL:
    case SM_CYVTHUMB: return StyleServices()->GetStyleMetric(smScrollBarWidth);
    case SM_CYHSCROLL: return StyleServices()->GetStyleMetric(smScrollBarHeight);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
  }
  return 0;
}

// Sets the bounds and sends WM_MOVE only if the corner moved and WM_SIZE only if the client size
// changed. Setting the same bounds again does nothing, which ends the round trip between a control
// and its window.
void SetWindowPos(HWND AWindow, const TRect& ABounds) {
  TWindow* w = Find(AWindow);
  if (!w || w->Bounds == ABounds) return;
  const TRect oldBounds = w->Bounds;
  const TRect oldClient = ClientRectOf(*w);
  w->Bounds = ABounds;
  if (IWindowSystem* ws = WindowSystem()) ws->SetWindowBounds(AWindow, ABounds, ClientInWindow(*w));
  if (w->Style & WS_VISIBLE) {
    if (Find(w->Parent)) {
      // The place the window leaves belongs to the parent again and has to be painted by it.
      TRect r = oldBounds;
      InvalidateRect(w->Parent, &r, true);
    }
    InvalidateRect(AWindow, nullptr, true);
    if (IWindowSystem* ws = WindowSystem()) ws->InvalidateRect(AWindow, {0, 0, ABounds.Width(), ABounds.Height()});
  }
  const HWND h = AWindow;
  if (oldBounds.TopLeft() != ABounds.TopLeft()) SendMessage(h, WM_MOVE, 0, MakeLParam(ABounds.Left, ABounds.Top));
  if (TWindow* still = Find(h)) {
    const TRect now = ClientRectOf(*still);
    if (now != oldClient) SendMessage(h, WM_SIZE, 0, MakeLParam(now.Width(), now.Height()));
  }
}

void ShowWindow(HWND AWindow, bool AShow) {
  TWindow* w = Find(AWindow);
  if (!w || ((w->Style & WS_VISIBLE) != 0) == AShow) return;
  w->Style = AShow ? (w->Style | WS_VISIBLE) : (w->Style & ~WS_VISIBLE);
  if (IWindowSystem* ws = WindowSystem()) ws->ShowWindow(AWindow, AShow);
  SendMessage(AWindow, WM_SHOWWINDOW, AShow ? 1 : 0, 0);
  // The WM_SHOWWINDOW handler may have destroyed the window.
  w = Find(AWindow);
  if (!w) return;
  if (AShow) InvalidateRect(AWindow, nullptr, true);
  if (Find(w->Parent)) {
    TRect r = w->Bounds;
    InvalidateRect(w->Parent, &r, true);
  }
  if (!AShow) {
    TState& s = S();
    // A hidden window cannot keep the focus or the capture.
    if (IsWindowWithin(s.Focus, AWindow)) SetFocus(0);
    if (s.Capture == AWindow) ReleaseCapture();
  }
}

// Visible only if the window and all its parents are. An unknown handle skips the loop and gets
// false from the last line.
bool IsWindowVisible(HWND AWindow) noexcept {
  for (TWindow* w = Find(AWindow); w; w = Find(w->Parent))
    if (!(w->Style & WS_VISIBLE)) return false;
  return Find(AWindow) != nullptr;
}

void EnableWindow(HWND AWindow, bool AEnable) {
  TWindow* w = Find(AWindow);
  if (!w || ((w->Style & WS_DISABLED) == 0) == AEnable) return;
  w->Style = AEnable ? (w->Style & ~WS_DISABLED) : (w->Style | WS_DISABLED);
  if (!AEnable) {
    if (IsWindowWithin(S().Focus, AWindow)) SetFocus(0);
    if (S().Capture == AWindow) ReleaseCapture();
  }
  SendMessage(AWindow, WM_ENABLE, AEnable ? 1 : 0, 0);
}

// While off, PaintNow skips this window and the windows inside it, and Update goes on gathering.
// Switching it on does not repaint by itself.
void SetRedraw(HWND AWindow, bool AOn) {
  if (TWindow* w = Find(AWindow)) w->RedrawOff = !AOn;
}

bool IsRedrawOn(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w && !w->RedrawOff;
}

bool IsWindowEnabled(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w && !(w->Style & WS_DISABLED);
}

void SetWindowText(HWND AWindow, StringView AText) {
  TWindow* w = Find(AWindow);
  if (!w) return;
  w->Text = String(AText);
  if (IWindowSystem* ws = WindowSystem()) ws->SetWindowText(AWindow, AText);
}

TPoint ClientToScreen(HWND AWindow, TPoint P) noexcept {
  // Walks up to the top-level window, adding each window's corner and the client's offset inside
  // it. An unknown handle gives the point back unchanged.
  for (TWindow* w = Find(AWindow); w; w = Find(w->Parent)) {
    const TRect c = ClientInWindow(*w);
    P.X += w->Bounds.Left + c.Left;
    P.Y += w->Bounds.Top + c.Top;
  }
  return P;
}

TPoint ScreenToClient(HWND AWindow, TPoint P) noexcept {
  const TPoint o = ClientToScreen(AWindow, {0, 0});
  return {P.X - o.X, P.Y - o.Y};
}

HWND GetTopLevel(HWND AWindow) noexcept {
  HWND h = AWindow;
  while (TWindow* w = Find(h)) {
    if (!w->Parent) return h;
    h = w->Parent;
  }
  return 0;
}

// Finds the deepest visible, enabled window at a screen point, in one top-level window or, with 0,
// in all of them, newest first. Answers 0 when nothing is hit.
HWND WindowFromPoint(TPoint AScreen, HWND ATopLevel) {
  std::vector<HWND> tops;
  if (ATopLevel) tops.push_back(ATopLevel);
  else
    for (auto& [h, w] : S().Windows)
      if (!w->Parent) tops.push_back(h);
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    TWindow* w = Find(*it);
    if (!w || !(w->Style & WS_VISIBLE)) continue;
    TRect r = w->Bounds;
    if (!r.Contains(AScreen)) continue;
    // A disabled window (a form under a modal one) takes no mouse input.
    if (w->Style & WS_DISABLED) return 0;
    HWND found = *it;
    // Down through the children: the last created (topmost) child under the point wins.
    for (bool deeper = true; deeper;) {
      deeper = false;
      TWindow* fw = Find(found);
      // Bounds of children are relative to the client area of the window found so far, so the
      // point is converted again at each level. A disabled or hidden child is passed over, and a
      // window under it or the parent gets the point.
      const TPoint p = ScreenToClient(found, AScreen);
      for (auto c = fw->Children.rbegin(); c != fw->Children.rend(); ++c) {
        TWindow* cw = Find(*c);
        if (cw && (cw->Style & WS_VISIBLE) && !(cw->Style & WS_DISABLED) && cw->Bounds.Contains(p)) {
          found = *c;
          deeper = true;
          break;
        }
      }
    }
    return found;
  }
  return 0;
}

// Adds R (null: the whole client area), in client coordinates, to what has to be painted. Parts
// outside the client are cut off, and nothing happens if nothing is left. The painting comes
// later, from the system.
void InvalidateRect(HWND AWindow, const TRect* R, bool AErase) {
  TWindow* w = Find(AWindow);
  if (!w) return;
  const TRect client = ClientRectOf(*w);
  const TRect r = R ? IntersectRect(*R, client) : client;
  if (r.IsEmpty()) return;
  w->Update = UnionRect(w->Update, r);
  // Only set here, not cleared: one request with erasing makes the whole next paint erase.
  if (AErase) w->Erase = true;
  if (IWindowSystem* ws = WindowSystem()) {
    const TRect ciw = ClientInWindow(*w);
    TRect wr = r;
    wr.Offset(ciw.Left, ciw.Top);
    ws->InvalidateRect(AWindow, wr);
  }
}

void ValidateRect(HWND AWindow, const TRect* R) {
  TWindow* w = Find(AWindow);
  if (!w) return;
  // Update is a single rectangle and cannot have a hole, so validating only a part of it changes
  // nothing and that part is painted once more.
  if (!R || (R->Left <= w->Update.Left && R->Top <= w->Update.Top && R->Right >= w->Update.Right &&
             R->Bottom >= w->Update.Bottom)) {
    w->Update = {};
    w->Erase = false;
  }
}

TRect GetUpdateRect(HWND AWindow) noexcept {
  TWindow* w = Find(AWindow);
  return w ? w->Update : TRect{};
}

void UpdateWindow(HWND AWindow) {
  TWindow* w = Find(AWindow);
  // A hidden window keeps its update rectangle for when it is shown.
  if (!w || w->Update.IsEmpty() || !IsWindowVisible(AWindow)) return;
  if (IWindowSystem* ws = WindowSystem()) {
    const TRect ciw = ClientInWindow(*w);
    TRect r = w->Update;
    r.Offset(ciw.Left, ciw.Top);
    ws->UpdateWindow(AWindow, r);
  }
}

void ScrollWindowEx(HWND AWindow, Integer ADX, Integer ADY, const TRect* AScroll, const TRect* AClip,
                    TRect* AUpdate, Cardinal AFlags) {
  TWindow* w = Find(AWindow);
  if (AUpdate) *AUpdate = {};
  if (!w) return;
  const TRect client = ClientRectOf(*w);
  const TRect scroll = AScroll ? IntersectRect(*AScroll, client) : client;
  const TRect clip = AClip ? IntersectRect(*AClip, client) : client;
  if (IWindowSystem* ws = WindowSystem(); ws && IsWindowVisible(AWindow)) {
    const TRect ciw = ClientInWindow(*w);
    TRect s = scroll, c = clip;
    s.Offset(ciw.Left, ciw.Top);
    c.Offset(ciw.Left, ciw.Top);
    ws->ScrollWindow(AWindow, ADX, ADY, s, c);
  }
  // What is still to be painted moves with the pixels.
  if (!w->Update.IsEmpty()) w->Update.Offset(ADX, ADY);
  // The uncovered part: the scrolled area minus where it went, as a bounding rectangle.
  TRect moved = scroll;
  moved.Offset(ADX, ADY);
  TRect uncovered = scroll;
  // Scrolling an area 100 wide by 10 to the right moves it to 10..110 and uncovers 0..10. A shift
  // wider than the area uncovers all of it, which the min and max see to.
  if (ADX > 0) uncovered.Right = std::min(scroll.Right, moved.Left);
  else if (ADX < 0) uncovered.Left = std::max(scroll.Left, moved.Right);
  if (ADY > 0) uncovered.Bottom = std::min(scroll.Bottom, moved.Top);
  else if (ADY < 0) uncovered.Top = std::max(scroll.Top, moved.Bottom);
  if (ADX != 0 && ADY != 0) uncovered = scroll;  // both ways: the whole area
  if (ADX == 0 && ADY == 0) uncovered = {};
  uncovered = IntersectRect(uncovered, clip);
  if (AUpdate) *AUpdate = uncovered;
  if (AFlags & SW_SCROLLCHILDREN)
    for (HWND c : std::vector<HWND>(w->Children))
      if (TWindow* cw = Find(c)) {
        TRect b = cw->Bounds;
        b.Offset(ADX, ADY);
        SetWindowPos(c, b);
      }
  if ((AFlags & SW_INVALIDATE) && !uncovered.IsEmpty()) InvalidateRect(AWindow, &uncovered, (AFlags & SW_ERASE) != 0);
}

// Gives the device and rectangle only inside a paint that PaintNow started; at other times the
// record is empty, and a caller must be ready for that. EndPaint has nothing to do because
// PaintNow cleans up after the handler.
TPaintStruct BeginPaint(HWND AWindow) {
  TWindow* w = Find(AWindow);
  return w && w->InPaint ? w->Paint : TPaintStruct{};
}

void EndPaint(HWND, const TPaintStruct&) {}

// Moves the focus and returns the window that had it. Also returns 0 when the new window is hidden
// or disabled, itself or visible only in name under a hidden parent, and then the focus stays
// where it was.
HWND SetFocus(HWND AWindow) {
  TState& s = S();
  const HWND old = s.Focus;
  if (AWindow == old) return old;
  if (AWindow && (!IsWindowVisible(AWindow) || !IsWindowEnabled(AWindow))) return 0;
  // Set before WM_KILLFOCUS, so the handler of the old window already sees where the focus is
  // going.
  s.Focus = AWindow;
  if (IWindowSystem* ws = WindowSystem()) ws->SetFocus(AWindow);
  if (old && Find(old)) {
    try {
      SendMessage(old, WM_KILLFOCUS, AWindow, 0);
    } catch (...) {
      // The window refused to let the focus go (a value it cannot keep): it keeps the focus and
      // hears it come back, and the caller hears why.
      if (s.Focus == AWindow && Find(old)) {
        s.Focus = old;
        if (IWindowSystem* ws = WindowSystem()) ws->SetFocus(old);
        try {
          SendMessage(old, WM_SETFOCUS, AWindow, 0);
        } catch (...) {
        }
      }
      throw;
    }
  }
  // The handler of WM_KILLFOCUS may have sent the focus elsewhere; a window that no longer has it
  // must not hear that it got it.
  if (AWindow && s.Focus == AWindow) SendMessage(AWindow, WM_SETFOCUS, old, 0);
  return old;
}

HWND GetFocus() noexcept { return S().Focus; }

HWND SetCapture(HWND AWindow) {
  TState& s = S();
  const HWND old = s.Capture;
  if (old == AWindow) return old;
  // Stored before the old window is told, so a handler that asks for the capture sees the new
  // holder.
  s.Capture = AWindow;
  if (old && Find(old)) SendMessage(old, WM_CAPTURECHANGED, 0, static_cast<LPARAM>(AWindow));
  return old;
}

bool ReleaseCapture() {
  SetCapture(0);
  return true;
}

HWND GetCapture() noexcept { return S().Capture; }

TPoint GetCursorPos() noexcept { return S().Cursor; }

void SetWindowCursor(HWND AWindow, Integer ACursor) {
  TWindow* w = Find(AWindow);
  // The system is told only of a real change, since Mouse comes through here on moves.
  if (!w || w->Cursor == ACursor) return;
  w->Cursor = ACursor;
  if (IWindowSystem* ws = WindowSystem()) ws->SetWindowCursor(AWindow, ACursor);
}

TShiftState KeyboardShiftState() noexcept { return S().Shift; }

SmallInt GetKeyState(Integer AVirtualKey) noexcept {
  if (AVirtualKey < 0 || AVirtualKey > 0xFF) return 0;
  const TState& s = S();
  bool down = s.KeysDown[static_cast<size_t>(AVirtualKey)];
  // The shift keys as the last input reported them (a key event may carry them without a press).
  if (AVirtualKey == VK_SHIFT) down = (s.Shift & ssShift) != 0;
  else if (AVirtualKey == VK_CONTROL) down = (s.Shift & ssCtrl) != 0;
  else if (AVirtualKey == VK_MENU) down = (s.Shift & ssAlt) != 0;
  // Only the top bit of Win32's answer is given, which makes the value negative while the key is
  // held. The toggle bit of keys such as Caps Lock is not reported.
  return down ? static_cast<SmallInt>(0x8000) : 0;
}

namespace {
// Sends the whole state of the caret to the system after a change; the position is in the client
// coordinates of its window.
void PushCaret() {
  TState& s = S();
  IWindowSystem* ws = WindowSystem();
  if (!ws || !s.CaretWindow) return;
  ws->SetCaret(s.CaretWindow, Bounds(s.CaretPos.X, s.CaretPos.Y, s.CaretSize.cx, s.CaretSize.cy), s.CaretShown > 0);
}
}  // namespace

bool CreateCaret(HWND AWindow, Integer AWidth, Integer AHeight) {
  if (!Find(AWindow)) return false;
  // There is one caret for all windows, so a new one takes the place of the old. It starts hidden
  // at the corner and appears with ShowCaret.
  DestroyCaret();
  TState& s = S();
  s.CaretWindow = AWindow;
  s.CaretSize = {AWidth > 0 ? AWidth : 1, AHeight};
  s.CaretPos = {};
  s.CaretShown = 0;
  PushCaret();
  return true;
}

bool DestroyCaret() {
  TState& s = S();
  if (!s.CaretWindow) return false;
  if (IWindowSystem* ws = WindowSystem(); ws && Find(s.CaretWindow)) ws->SetCaret(s.CaretWindow, {}, false);
  s.CaretWindow = 0;
  s.CaretShown = 0;
  return true;
}

bool SetCaretPos(Integer X, Integer Y) {
  TState& s = S();
  if (!s.CaretWindow) return false;
  s.CaretPos = {X, Y};
  PushCaret();
  return true;
}

TPoint GetCaretPos() noexcept { return S().CaretPos; }

bool ShowCaret(HWND AWindow) {
  TState& s = S();
  if (!s.CaretWindow || (AWindow && AWindow != s.CaretWindow)) return false;
  if (s.CaretShown < 1) ++s.CaretShown;
  PushCaret();
  return true;
}

bool HideCaret(HWND AWindow) {
  TState& s = S();
  if (!s.CaretWindow || (AWindow && AWindow != s.CaretWindow)) return false;
  --s.CaretShown;
  PushCaret();
  return true;
}

bool CaretVisible() noexcept { return S().CaretWindow && S().CaretShown > 0; }

HWND CaretOwner() noexcept { return S().CaretWindow; }

Cardinal SetTimer(HWND AWindow, Cardinal AId, Cardinal AElapse) {
  if (!Find(AWindow)) return 0;
  TState& s = S();
  // No shorter than 10 milliseconds. Setting a timer with the same window and id again restarts it
  // with the new interval instead of adding a second one.
  AElapse = std::max<Cardinal>(AElapse, 10);
  auto it = std::find_if(s.Timers.begin(), s.Timers.end(), [&](const TTimer& AT) { return AT.Window == AWindow && AT.Id == AId; });
  if (it == s.Timers.end()) it = s.Timers.insert(s.Timers.end(), TTimer{AWindow, AId, 0, 0, {}});
  it->Elapse = AElapse;
  it->Due = TickNow() + AElapse;
  ScheduleWake();
  return AId;
}

bool KillTimer(HWND AWindow, Cardinal AId) {
  // Procedure timers are left out here, and KillTimerProc takes only those, so an id used by both
  // kinds does not stop the wrong one.
  return std::erase_if(S().Timers, [&](const TTimer& AT) { return AT.Window == AWindow && AT.Id == AId && !AT.Proc; }) > 0;
}

Cardinal SetTimerProc(Cardinal AElapse, std::function<void()> AProc) {
  TState& s = S();
  const Cardinal id = s.NextProcTimer++;
  s.Timers.push_back({0, id, std::max<Cardinal>(AElapse, 1), TickNow() + std::max<Cardinal>(AElapse, 1), std::move(AProc)});
  ScheduleWake();
  return id;
}

void KillTimerProc(Cardinal AId) {
  std::erase_if(S().Timers, [&](const TTimer& AT) { return AT.Id == AId && AT.Proc; });
}

// Milliseconds until the earliest timer, 0 if one is overdue and -1 if there are none. With timers
// due at 1000 and 1050 and the clock at 980 the answer is 20.
Int64 NextTimerDue() {
  TState& s = S();
  if (s.Timers.empty()) return -1;
  Int64 due = s.Timers.front().Due;
  for (const TTimer& t : s.Timers) due = std::min(due, t.Due);
  return std::max<Int64>(0, due - TickNow());
}

// Takes over the fields named in FMask, keeps the position within the range and shows or hides the
// bar as needed. Returns the position actually set, which may differ from the one asked for.
Integer SetScrollInfo(HWND AWindow, Integer ABar, const TScrollInfo& AInfo, bool ARedraw) {
  TWindow* w = Find(AWindow);
  if (!w || ABar < 0 || ABar > 1) return 0;
  TBar& b = w->Bars[ABar];
  if (AInfo.FMask & SIF_RANGE) {
    b.Min = AInfo.nMin;
    // A reversed range becomes one with a single position, nMin.
    b.Max = std::max(AInfo.nMin, AInfo.nMax);
  }
  // Comes after the range, since the page is limited to the number of units in it: 0..99 allows at
  // most 100.
  if (AInfo.FMask & SIF_PAGE)
    b.Page = static_cast<Cardinal>(std::min<Int64>(AInfo.nPage, static_cast<Int64>(b.Max) - b.Min + 1));
  if (AInfo.FMask & SIF_POS) b.Pos = AInfo.nPos;
  // Taken anew from each call, so a caller who wants the bar kept must pass the flag each time.
  b.DisableNoScroll = (AInfo.FMask & SIF_DISABLENOSCROLL) != 0;
  const Integer maxPos = std::max<Integer>(b.Min, b.Max - std::max<Integer>(static_cast<Integer>(b.Page) - 1, 0));
  b.Pos = std::clamp(b.Pos, b.Min, maxPos);
  // Saved for the answer, in case the window is destroyed while the bar comes or goes.
  const Integer pos = b.Pos;
  UpdateBarVisibility(*w, ABar);
  // A bar that came or went ran the window's OnResize, which may have closed its form for good.
  w = Find(AWindow);
  if (!w) return pos;
  if (ARedraw && (w->Style & (ABar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)))
    if (IWindowSystem* ws = WindowSystem()) ws->InvalidateRect(AWindow, BarRect(*w, ABar));
  return w->Bars[ABar].Pos;
}

bool GetScrollInfo(HWND AWindow, Integer ABar, TScrollInfo& AInfo) {
  TWindow* w = Find(AWindow);
  if (!w || ABar < 0 || ABar > 1) return false;
  const TBar& b = w->Bars[ABar];
  if (AInfo.FMask & SIF_RANGE) {
    AInfo.nMin = b.Min;
    AInfo.nMax = b.Max;
  }
  if (AInfo.FMask & SIF_PAGE) AInfo.nPage = b.Page;
  if (AInfo.FMask & SIF_POS) AInfo.nPos = b.Pos;
  if (AInfo.FMask & SIF_TRACKPOS) AInfo.nTrackPos = b.TrackPos;
  return true;
}

// Recovers a full thumb position from the 16 bits a scroll message can carry. A TrackPos of 70000
// arrives as 4464; the low words match, so 70000 is returned. If the thumb has moved on since,
// they differ and the sent value is used.
Integer ThumbPosition(HWND AWindow, Integer ABar, Integer ASent) {
  TScrollInfo info;
  info.FMask = SIF_TRACKPOS;
  if (GetScrollInfo(AWindow, ABar, info) && (info.nTrackPos & 0xFFFF) == (ASent & 0xFFFF)) return info.nTrackPos;
  return ASent;
}

// Answers the bar's parts in window coordinates for drawing and for hit tests; all are empty and
// the answer is false when the bar is not shown.
bool GetScrollBarParts(HWND AWindow, Integer ABar, TRect& ABarRect, TRect& AFirst, TRect& AThumb, TRect& ALast) {
  ABarRect = AFirst = AThumb = ALast = {};
  const TWindow* w = Find(AWindow);
  if (!w || (ABar != SB_VERT && ABar != SB_HORZ)) return false;
  const TRect br = BarRect(*w, ABar);
  if (br.IsEmpty()) return false;
  const bool vert = ABar == SB_VERT;
  const Integer arrow = vert ? GetSystemMetrics(SM_CXVSCROLL) : GetSystemMetrics(SM_CYHSCROLL);
  ABarRect = br;
  AFirst = vert ? TRect{br.Left, br.Top, br.Right, br.Top + arrow} : TRect{br.Left, br.Top, br.Left + arrow, br.Bottom};
  ALast = vert ? TRect{br.Left, br.Bottom - arrow, br.Right, br.Bottom} : TRect{br.Right - arrow, br.Top, br.Right, br.Bottom};
  const Integer track = (vert ? br.Height() : br.Width()) - 2 * arrow;
  const auto [start, len] = Thumb(w->Bars[ABar], track);
  // A thumb as long as its track could not move, so it is left empty, while the bar and its arrows
  // are still given.
  if (len > 0 && track > len)
    AThumb = vert ? TRect{br.Left, AFirst.Bottom + start, br.Right, AFirst.Bottom + start + len}
                  : TRect{AFirst.Right + start, br.Top, AFirst.Right + start + len, br.Bottom};
  return true;
}

Integer GetScrollPos(HWND AWindow, Integer ABar) {
  TScrollInfo i;
  i.FMask = SIF_POS;
  return GetScrollInfo(AWindow, ABar, i) ? i.nPos : 0;
}

Integer SetScrollPos(HWND AWindow, Integer ABar, Integer APos, bool ARedraw) {
  const Integer old = GetScrollPos(AWindow, ABar);
  TScrollInfo i;
  i.FMask = SIF_POS;
  i.nPos = APos;
  SetScrollInfo(AWindow, ABar, i, ARedraw);
  return old;
}

bool SetScrollRange(HWND AWindow, Integer ABar, Integer AMin, Integer AMax, bool ARedraw) {
  TScrollInfo i;
  i.FMask = SIF_RANGE;
  i.nMin = AMin;
  i.nMax = AMax;
  SetScrollInfo(AWindow, ABar, i, ARedraw);
  // Showing or hiding the bar can run a handler that destroys the window, so the answer tells
  // whether it is still there.
  return IsWindow(AWindow);
}

bool ShowScrollBar(HWND AWindow, Integer ABar, bool AShow) {
  TWindow* w = Find(AWindow);
  if (!w) return false;
  // Any value other than the two single bars stands for both. Only the style is changed; the next
  // SetScrollInfo decides afresh from the range and page.
  Cardinal bits = ABar == SB_VERT ? WS_VSCROLL : ABar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
  SetStyle(AWindow, AShow ? (w->Style | bits) : (w->Style & ~bits));
  return true;
}

void SetMessageHook(TMessageHook AHook) { S().Hook = std::move(AHook); }

void SetExceptionReporter(std::function<void()> AReporter) { S().ExceptionReporter = std::move(AReporter); }

// Handles everything that is waiting and returns without waiting for more: it empties the queue,
// lets the system deliver its events and goes round again while either brings something.
void PumpMessages() {
  TMsg msg;
  // Bounded, so that a handler that keeps posting cannot hold the caller forever.
  int guard = 0;
  for (int round = 0; round < 10000; ++round) {
    // The count runs on over all the rounds, so the limit of 100000 messages holds for the whole
    // call.
    for (; guard < 100000 && PeekMessage(msg, true); ++guard) {
      try {
        // The hook sees a message first and can swallow it by answering true. An exception from it
        // or from the handler is reported, and the loop goes on with the next message.
        if (S().Hook && S().Hook(msg)) continue;
        DispatchMessage(msg);
      } catch (...) {
        ReportException();
      }
    }
    IWindowSystem* ws = WindowSystem();
    const bool delivered = ws != nullptr && ws->ProcessEvents(false);
    if (!delivered && S().Queue.empty()) break;
  }
}

}  // namespace vcl
