// Window handles of the visual layer, as our own objects, and the window functions the controls
// call on them: creating and destroying windows, sending and posting messages (one queue of the
// thread), invalidation and painting, focus, mouse capture, the caret, timers, scroll bars and
// scrolling. The window system installed (WindowSystem.h) shows the windows; everything the
// controls see of a window (its style bits, bounds, client rectangle, scroll bars, update area)
// lives here, so it behaves the same on every window system.
//
//   vcl::TCreateParams params;                 // as TWinControl::CreateParams fills it
//   HWND h = vcl::AllocateWindow(control, params);
//   vcl::InvalidateRect(h, nullptr, true);
//   vcl::UpdateWindow(h);                      // WM_ERASEBKGND and WM_PAINT now
//
// Input reported by the window system becomes queued messages (mouse messages for the window under
// the mouse or holding the capture, with double clicks made from two presses close in time and
// place; key messages for the focused window); PeekMessage takes them out with the posted ones, and
// WM_TIMER when a timer is due and nothing else waits. Main thread only.
#pragma once

#include <functional>

#include "ui/Geometry.h"
#include "ui/Messages.h"
#include "ui/WindowSystem.h"

namespace vcl {

class TWinControl;

/// What a control asks for when its window is made (TWinControl::CreateParams).
struct TCreateParams {
  String Caption;
  Cardinal Style = 0;
  Cardinal ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = 0;
  Cardinal ClassStyle = 0;  ///< CS_ bits; CS_DBLCLKS makes double clicks
  String WinClassName;
};

/// A queued message, as PeekMessage hands it out.
struct TMsg {
  HWND hwnd = 0;
  Cardinal message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  Cardinal time = 0;
  TPoint pt;  ///< the mouse position (screen) when the message was queued
};

/// One scroll bar's state, as SetScrollInfo and GetScrollInfo pass it.
struct TScrollInfo {
  Cardinal FMask = SIF_ALL;
  Integer nMin = 0;
  Integer nMax = 0;
  Cardinal nPage = 0;
  Integer nPos = 0;
  Integer nTrackPos = 0;
};

/// Metrics of the non-client parts the visual layer paints itself, asked with GetSystemMetrics
/// (a type of their own, so that a metric is never taken for its size).
enum class TSystemMetric { CxVScroll, CyHScroll, CyVThumb, CxDoubleClk, CyDoubleClk };
constexpr TSystemMetric SM_CXVSCROLL = TSystemMetric::CxVScroll, SM_CYHSCROLL = TSystemMetric::CyHScroll,
                        SM_CYVTHUMB = TSystemMetric::CyVThumb, SM_CXDOUBLECLK = TSystemMetric::CxDoubleClk,
                        SM_CYDOUBLECLK = TSystemMetric::CyDoubleClk;
/// The size of AMetric in pixels: the scroll bars as the active style sizes them (17 in the system
/// look), the thumb of a vertical bar as high as the bar is wide (its arrows are square), the
/// double-click square 4.
Integer GetSystemMetrics(TSystemMetric AMetric) noexcept;
/// The longest time between the presses of a double click, in milliseconds.
constexpr Cardinal DoubleClickTime = 500;

/// Makes a window for AControl from AParams: raises EInvalidOperation "No window system is installed"
/// without one, and for a WndParent that is no window. Sends WM_CREATE. The window is hidden until
/// ShowWindow unless AParams.Style has WS_VISIBLE.
HWND AllocateWindow(TWinControl* AControl, const TCreateParams& AParams);
/// Destroys the window and its child windows (children first): WM_DESTROY and WM_NCDESTROY to
/// each, focus, capture, caret and timers of the window dropped, queued messages for it discarded.
/// Unknown handles are ignored.
void DestroyWindow(HWND AWindow) noexcept;
bool IsWindow(HWND AWindow) noexcept;
/// The control owning the window; null for no window.
TWinControl* FindControl(HWND AWindow) noexcept;
HWND GetParent(HWND AWindow) noexcept;
/// True when AWindow is AOuter or lies inside it (a child, a child's child, ...); False for a null
/// AWindow.
bool IsWindowWithin(HWND AWindow, HWND AOuter) noexcept;
/// The child windows in creation order.
std::vector<HWND> GetChildWindows(HWND AWindow);
/// Every window alive, in the order they were made (a parent before its children).
std::vector<HWND> GetAllWindows();

/// Calls the window's control's window procedure now; 0 for no window.
LRESULT SendMessage(HWND AWindow, Cardinal AMsg, WPARAM AWParam, LPARAM ALParam);
/// Queues the message; False for no window (nothing queued).
bool PostMessage(HWND AWindow, Cardinal AMsg, WPARAM AWParam, LPARAM ALParam);
/// Takes the next message for any window into AMsg: first the queued ones in order, then WM_TIMER
/// of a due timer. With ARemove False the message stays queued. False when nothing waits.
bool PeekMessage(TMsg& AMsg, bool ARemove = true);
/// Takes the next queued message for AWindow alone (not its child windows) whose number lies in
/// AFilterMin .. AFilterMax (both 0: any); timers are not looked at. False when none waits.
bool PeekMessage(TMsg& AMsg, HWND AWindow, Cardinal AFilterMin, Cardinal AFilterMax, bool ARemove);
/// Sends AMsg to its window's control.
LRESULT DispatchMessage(const TMsg& AMsg);
/// How many messages wait in the queue (timers not counted).
size_t QueuedMessageCount() noexcept;

Cardinal GetStyle(HWND AWindow) noexcept;
Cardinal GetExStyle(HWND AWindow) noexcept;
/// Changes the style bits; the client rectangle follows (WM_SIZE when it changed).
void SetStyle(HWND AWindow, Cardinal AStyle);
/// Gives a top-level window with a caption a frame painted by the controls (AOn) or gives it back
/// to the window system. While on, the client area inside the window is what the window answers to
/// WM_NCCALCSIZE (LParam: a TRect*, the window rectangle at 0, 0 in, the client rectangle out; the
/// window's own rectangle when nobody answers), the frame is painted through WM_NCPAINT, and the
/// mouse outside the client area goes to the window as WM_NCHITTEST, WM_NCMOUSEMOVE and
/// WM_NCLBUTTONDOWN (WParam: the hit-test answer; LParam: the screen point). Nothing for a child
/// window or one without a caption, nor on a window system whose window manager frames captioned
/// windows (IWindowSystem::FramesCaptionedWindows).
void SetStyledFrame(HWND AWindow, bool AOn);
/// Asks a window with a styled frame for its client area again (WM_NCCALCSIZE), as SetWindowPos
/// with SWP_FRAMECHANGED does; WM_SIZE when it changed, and the whole window is repainted.
void FrameChanged(HWND AWindow);
/// The window's rectangle in its parent's client coordinates (screen at top level).
TRect GetWindowBounds(HWND AWindow) noexcept;
/// The client area: 0, 0, width, height.
TRect GetClientRect(HWND AWindow) noexcept;
/// Where the client area sits inside the window.
TRect GetClientInWindow(HWND AWindow) noexcept;
/// Invalidates AWindow's client area (to be erased) and has its frame and scroll bars painted again
/// with it, as RedrawWindow with RDW_FRAME | RDW_INVALIDATE | RDW_ERASE does.
void InvalidateFrame(HWND AWindow);
/// InvalidateFrame for AWindow and every window inside it, as RedrawWindow with RDW_INVALIDATE |
/// RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN does; with AUpdateNow (RDW_UPDATENOW) they are all
/// painted before the call returns, parents before their children.
void RedrawWithChildren(HWND AWindow, bool AUpdateNow);
/// Has the frame of AWindow (what lies outside its client area) painted again; the client area is
/// left alone.
void InvalidateNonClient(HWND AWindow);
/// Has the part ARect (window coordinates) of AWindow's frame painted again; what ARect covers of
/// the client area is left alone.
void InvalidateNonClientRect(HWND AWindow, const TRect& ARect);
/// Tells AWindow that its client area may have changed from AOldClientInWindow (where it sat in
/// the window before) because its frame or scroll bars changed size: when it did, the window
/// hears WM_SIZE and repaints whole.
void ClientAreaChanged(HWND AWindow, const TRect& AOldClientInWindow);
/// Moves and sizes the window; WM_MOVE and WM_SIZE when they changed; the parent repaints what
/// the window uncovered.
void SetWindowPos(HWND AWindow, const TRect& ABounds);
/// Shows or hides; WM_SHOWWINDOW when it changes; the parent repaints the area.
void ShowWindow(HWND AWindow, bool AShow);
/// True when the window and all its parents are shown.
bool IsWindowVisible(HWND AWindow) noexcept;
/// WM_SETREDRAW's default: with AOn False the window is not painted (its update area grows); with
/// AOn True it is painted again from the next invalidation on.
void SetRedraw(HWND AWindow, bool AOn);
/// Whether the window paints (False after SetRedraw(False)).
bool IsRedrawOn(HWND AWindow) noexcept;
/// Enables or disables; WM_ENABLE when it changes; a disabled window loses focus.
void EnableWindow(HWND AWindow, bool AEnable);
bool IsWindowEnabled(HWND AWindow) noexcept;
void SetWindowText(HWND AWindow, StringView AText);
TPoint ClientToScreen(HWND AWindow, TPoint APoint) noexcept;
TPoint ScreenToClient(HWND AWindow, TPoint APoint) noexcept;
/// The deepest shown and enabled window under the screen point within the top-level window
/// ATopLevel (0: any top-level window, last made on top); 0 for none, and for a disabled
/// top-level window.
HWND WindowFromPoint(TPoint AScreen, HWND ATopLevel = 0);
/// The top-level window holding AWindow.
HWND GetTopLevel(HWND AWindow) noexcept;

/// Adds R (client coordinates; null: the whole client area) to the window's update area; with
/// AErase the background is erased first when it is painted.
void InvalidateRect(HWND AWindow, const TRect* R, bool AErase);
/// Takes R (null: all) out of the update area.
void ValidateRect(HWND AWindow, const TRect* R);
/// The bounding rectangle of the update area (client coordinates); empty when none.
TRect GetUpdateRect(HWND AWindow) noexcept;
/// Paints the update area now (WM_ERASEBKGND when asked for, then WM_PAINT); nothing when empty.
void UpdateWindow(HWND AWindow);
/// Paints a picture of the window's client area with its shown child windows onto ADevice (the
/// client's top-left at the device's point 0, 0), as the controls paint them now; the window's
/// update area stays as it was. Nothing for an unknown handle.
void PaintClientTo(HWND AWindow, IPaintDevice& ADevice);
/// Moves the client pixels of AScroll (null: all) by ADX, ADY within AClip (null: all); with
/// SW_INVALIDATE the uncovered part is invalidated (and erased with SW_ERASE); with
/// SW_SCROLLCHILDREN child windows move along. AUpdate (may be null) receives the uncovered part.
void ScrollWindowEx(HWND AWindow, Integer ADX, Integer ADY, const TRect* AScroll, const TRect* AClip,
                    TRect* AUpdate, Cardinal AFlags);

/// The paint device and update rectangle of the WM_PAINT being handled for AWindow; the device's
/// origin is the client area's top-left and it clips to the update rectangle. Null device outside.
struct TPaintStruct {
  IPaintDevice* Device = nullptr;
  TRect rcPaint;
  bool FErase = false;
};
TPaintStruct BeginPaint(HWND AWindow);
void EndPaint(HWND AWindow, const TPaintStruct& APaint);

/// Keyboard focus: WM_KILLFOCUS to the window losing it (WParam the new one), WM_SETFOCUS to the
/// one gaining it (WParam the old one). Returns the window that had it. A disabled or hidden window
/// does not take it (0 is returned and nothing changes).
HWND SetFocus(HWND AWindow);
HWND GetFocus() noexcept;
/// Mouse capture; the window losing it gets WM_CAPTURECHANGED (LParam the new one).
HWND SetCapture(HWND AWindow);
bool ReleaseCapture();
HWND GetCapture() noexcept;
/// The last known mouse position, screen coordinates.
TPoint GetCursorPos() noexcept;
/// The pointer shown over AWindow (a TCursor value; 0 the system's arrow), as a window answering
/// WM_SETCURSOR sets it. Before a mouse move reaches the window under the mouse (none holding the
/// capture) the window gets WM_SETCURSOR (WParam the window, LParam the hit-test answer and
/// WM_MOUSEMOVE): HTCLIENT over its client area; over the rest of it (its scroll bars) what it
/// answers to WM_NCHITTEST (LParam the screen point; a control answers HTCLIENT unless it says
/// otherwise). When it answers 0 its pointer becomes the arrow.
void SetWindowCursor(HWND AWindow, Integer ACursor);
/// The Shift, Ctrl and Alt keys held, as the last input reported them (ssShift | ssCtrl | ssAlt).
TShiftState KeyboardShiftState() noexcept;
/// Whether the key (a VK_ code; the mouse buttons VK_LBUTTON, VK_RBUTTON, VK_MBUTTON too) is held,
/// as the last input reported it: the high bit set (a negative answer) when it is, else 0.
SmallInt GetKeyState(Integer AVirtualKey) noexcept;

/// The caret: one for the thread, owned by a window; hidden until ShowCaret is called as often as
/// HideCaret and once more.
bool CreateCaret(HWND AWindow, Integer AWidth, Integer AHeight);
bool DestroyCaret();
bool SetCaretPos(Integer X, Integer Y);
TPoint GetCaretPos() noexcept;
bool ShowCaret(HWND AWindow);
bool HideCaret(HWND AWindow);
/// Whether the caret is shown now, and in which window (0: none).
bool CaretVisible() noexcept;
HWND CaretOwner() noexcept;

/// A timer of AWindow: WM_TIMER (WParam AId) every AElapse milliseconds (at least 10) when nothing
/// else waits; setting an existing id again restarts it. Returns AId; 0 for no window.
Cardinal SetTimer(HWND AWindow, Cardinal AId, Cardinal AElapse);
bool KillTimer(HWND AWindow, Cardinal AId);
/// A timer calling AProc (not a message): for the visual layer's own delays (hints). Returns an id
/// for KillTimerProc.
Cardinal SetTimerProc(Cardinal AElapse, std::function<void()> AProc);
void KillTimerProc(Cardinal AId);
/// The moment of the next due timer in milliseconds from now; -1 when no timer runs.
Int64 NextTimerDue();

/// Sets the parts of a scroll bar named by AInfo.fMask; the position is kept within nMin ..
/// nMax - max(nPage - 1, 0). The bar shows when its range exceeds the page and hides otherwise
/// (unless SIF_DISABLENOSCROLL); the client rectangle follows. Returns the new position.
Integer SetScrollInfo(HWND AWindow, Integer ABar, const TScrollInfo& AInfo, bool ARedraw);
bool GetScrollInfo(HWND AWindow, Integer ABar, TScrollInfo& AInfo);
/// The whole thumb position of a scroll message (SB_THUMBPOSITION, SB_THUMBTRACK) for AWindow's bar
/// ABar: the message carries only 16 bits of it (ASent, as the receiver reads them); when they are
/// the low bits of the bar's tracking position, that is the position, else ASent.
Integer ThumbPosition(HWND AWindow, Integer ABar, Integer ASent);
Integer GetScrollPos(HWND AWindow, Integer ABar);
Integer SetScrollPos(HWND AWindow, Integer ABar, Integer APos, bool ARedraw);
bool SetScrollRange(HWND AWindow, Integer ABar, Integer AMin, Integer AMax, bool ARedraw);
bool ShowScrollBar(HWND AWindow, Integer ABar, bool AShow);
/// The parts of AWindow's scroll bar ABar (SB_VERT, SB_HORZ) in window coordinates: the whole bar,
/// its first and last arrow buttons and its thumb (empty when the track has no room for one), as a
/// press on the bar finds them. False (and the parts empty) when the bar is not shown.
bool GetScrollBarParts(HWND AWindow, Integer ABar, TRect& ABarRect, TRect& AFirst, TRect& AThumb, TRect& ALast);

/// The application's hook on every queued message before it is dispatched; True: handled (not
/// dispatched). Installed by the application object.
using TMessageHook = std::function<bool(TMsg&)>;
void SetMessageHook(TMessageHook AHook);
/// Runs the queued messages through the hook and dispatches them until the queue is empty (timers
/// that are due included), then lets the window system deliver input and paints. Never blocks.
void PumpMessages();
/// Reports exceptions of message handlers run for the window system; installed by the application
/// object. Without one they are dropped.
void SetExceptionReporter(std::function<void()> AReporter);

/// Connects the installed window system to the window functions (done by AllocateWindow on first
/// use; call again after installing another system).
void AttachWindowSystem();

}  // namespace vcl
