// Window messages of the visual layer: the TMessage record, the window message numbers (WM_),
// the class library's control messages (CM_) and the notifications it reflects back to a control
// (CN_), the virtual-key codes, and the constants that travel in the messages' parameters. The
// numbers are the class library's, so that code written against them (a control answering
// WM_GETDLGCODE, a form posting WM_USER + 555 to itself) keeps its meaning.
//
//   vcl::TMessage m{vcl::WM_KEYDOWN, vcl::VK_TAB, 0, 0};
//   control->Perform(m.Msg, m.WParam, m.LParam);
#pragma once

#include "base/Types.h"

namespace vcl {

using WPARAM = NativeUInt;
using LPARAM = NativeInt;
using LRESULT = NativeInt;
/// A window handle: a number naming one of the visual layer's windows; 0 is no window.
using HWND = NativeUInt;

/// A message as a window procedure receives it; a handler leaves its answer in Result.
struct TMessage {
  Cardinal Msg = 0;
  WPARAM WParam = 0;
  LPARAM LParam = 0;
  LRESULT Result = 0;
};

/// The low and high 16-bit halves of a parameter, and the two packed into one (signed halves, as
/// mouse positions travel in LParam).
constexpr Word LoWord(NativeUInt V) noexcept { return static_cast<Word>(V & 0xFFFF); }
constexpr Word HiWord(NativeUInt V) noexcept { return static_cast<Word>((V >> 16) & 0xFFFF); }
constexpr LPARAM MakeLParam(Integer Lo, Integer Hi) noexcept {
  return static_cast<LPARAM>(static_cast<Integer>((static_cast<Cardinal>(Hi & 0xFFFF) << 16) |
                                                  static_cast<Cardinal>(Lo & 0xFFFF)));
}
constexpr SmallInt SignedLo(NativeUInt V) noexcept { return static_cast<SmallInt>(LoWord(V)); }
constexpr SmallInt SignedHi(NativeUInt V) noexcept { return static_cast<SmallInt>(HiWord(V)); }

// Window messages.
constexpr Cardinal WM_NULL = 0x0000, WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003,
                   WM_SIZE = 0x0005, WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008,
                   WM_ENABLE = 0x000A, WM_SETREDRAW = 0x000B, WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D,
                   WM_GETTEXTLENGTH = 0x000E, WM_PAINT = 0x000F, WM_CLOSE = 0x0010, WM_QUIT = 0x0012,
                   WM_ERASEBKGND = 0x0014, WM_SYSCOLORCHANGE = 0x0015, WM_SHOWWINDOW = 0x0018,
                   WM_ACTIVATEAPP = 0x001C, WM_CANCELMODE = 0x001F, WM_DRAWITEM = 0x002B, WM_NOTIFYFORMAT = 0x0055,
                   WM_STYLECHANGING = 0x007C, WM_STYLECHANGED = 0x007D, WM_NCACTIVATE = 0x0086,
                   WM_NCMOUSEMOVE = 0x00A0, WM_IME_STARTCOMPOSITION = 0x010D, WM_UPDATEUISTATE = 0x0128,
                   WM_CTLCOLORMSGBOX = 0x0132, WM_CTLCOLOREDIT = 0x0133, WM_CTLCOLORSTATIC = 0x0138,
                   WM_PARENTNOTIFY = 0x0210, WM_NCMOUSELEAVE = 0x02A2, WM_UNDO = 0x0304, WM_PRINT = 0x0317,
                   WM_PRINTCLIENT = 0x0318,
                   WM_SETCURSOR = 0x0020, WM_MOUSEACTIVATE = 0x0021, WM_SETFONT = 0x0030,
                   WM_WINDOWPOSCHANGED = 0x0047, WM_NOTIFY = 0x004E, WM_HELP = 0x0053,
                   WM_CONTEXTMENU = 0x007B, WM_NCCREATE = 0x0081, WM_NCDESTROY = 0x0082,
                   WM_NCLBUTTONDOWN = 0x00A1,
                   WM_NCCALCSIZE = 0x0083, WM_NCHITTEST = 0x0084, WM_NCPAINT = 0x0085,
                   WM_GETDLGCODE = 0x0087, WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102,
                   WM_SYSKEYDOWN = 0x0104, WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_COMMAND = 0x0111,
                   WM_SYSCOMMAND = 0x0112, WM_TIMER = 0x0113, WM_HSCROLL = 0x0114, WM_VSCROLL = 0x0115,
                   WM_GESTURE = 0x0119, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201, WM_LBUTTONUP = 0x0202,
                   WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204, WM_RBUTTONUP = 0x0205,
                   WM_RBUTTONDBLCLK = 0x0206, WM_MBUTTONDOWN = 0x0207, WM_MBUTTONUP = 0x0208,
                   WM_MBUTTONDBLCLK = 0x0209, WM_MOUSEWHEEL = 0x020A, WM_MOUSEHWHEEL = 0x020E,
                   WM_CAPTURECHANGED = 0x0215, WM_MOUSELEAVE = 0x02A3, WM_CUT = 0x0300, WM_COPY = 0x0301,
                   WM_PASTE = 0x0302, WM_CLEAR = 0x0303, WM_USER = 0x0400;
// WM_GESTURE: the low word of WParam is the gesture, the high word its flags; LParam the screen
// point (x low, y high).
constexpr Word GID_PAN = 4;
constexpr Word GF_BEGIN = 1, GF_INERTIA = 2, GF_END = 4;
constexpr Cardinal WM_KEYFIRST = WM_KEYDOWN, WM_KEYLAST = 0x0109, WM_MOUSEFIRST = WM_MOUSEMOVE,
                   WM_MOUSELAST = WM_MOUSEHWHEEL;

// Control messages of the class library.
constexpr Cardinal CM_BASE = 0xB000;
constexpr Cardinal CM_ACTIVATE = CM_BASE + 0, CM_DEACTIVATE = CM_BASE + 1, CM_GOTFOCUS = CM_BASE + 2,
                   CM_LOSTFOCUS = CM_BASE + 3, CM_CANCELMODE = CM_BASE + 4, CM_DIALOGKEY = CM_BASE + 5,
                   CM_DIALOGCHAR = CM_BASE + 6, CM_FOCUSCHANGED = CM_BASE + 7,
                   CM_PARENTFONTCHANGED = CM_BASE + 8, CM_PARENTCOLORCHANGED = CM_BASE + 9,
                   CM_HITTEST = CM_BASE + 10, CM_VISIBLECHANGED = CM_BASE + 11,
                   CM_ENABLEDCHANGED = CM_BASE + 12, CM_COLORCHANGED = CM_BASE + 13,
                   CM_FONTCHANGED = CM_BASE + 14, CM_CURSORCHANGED = CM_BASE + 15,
                   CM_CTL3DCHANGED = CM_BASE + 16, CM_PARENTCTL3DCHANGED = CM_BASE + 17,
                   CM_TEXTCHANGED = CM_BASE + 18, CM_MOUSEENTER = CM_BASE + 19, CM_MOUSELEAVE = CM_BASE + 20,
                   CM_BUTTONPRESSED = CM_BASE + 24, CM_SHOWINGCHANGED = CM_BASE + 25, CM_ENTER = CM_BASE + 26,
                   CM_EXIT = CM_BASE + 27, CM_DESIGNHITTEST = CM_BASE + 28, CM_WANTSPECIALKEY = CM_BASE + 30,
                   CM_RELEASE = CM_BASE + 33, CM_SHOWHINTCHANGED = CM_BASE + 34,
                   CM_PARENTSHOWHINTCHANGED = CM_BASE + 35, CM_SYSCOLORCHANGE = CM_BASE + 36,
                   CM_TABSTOPCHANGED = CM_BASE + 40, CM_CONTROLLISTCHANGE = CM_BASE + 44,
                   CM_GETDATALINK = CM_BASE + 45, CM_CHILDKEY = CM_BASE + 46, CM_HINTSHOW = CM_BASE + 48,
                   CM_RECREATEWND = CM_BASE + 51, CM_INVALIDATE = CM_BASE + 52, CM_CONTROLCHANGE = CM_BASE + 54,
                   CM_CHANGED = CM_BASE + 55, CM_DOCKCLIENT = CM_BASE + 56, CM_UNDOCKCLIENT = CM_BASE + 57,
                   CM_BORDERCHANGED = CM_BASE + 59, CM_BIDIMODECHANGED = CM_BASE + 60,
                   CM_DOCKNOTIFICATION = CM_BASE + 66, CM_MOUSEWHEEL = CM_BASE + 67,
                   CM_SETACTIVECONTROL = CM_BASE + 71, CM_STYLECHANGED = CM_BASE + 81;

// Notifications the class library reflects back to the control they concern.
constexpr Cardinal CN_BASE = 0xBC00;
constexpr Cardinal CN_NOTIFY = CN_BASE + WM_NOTIFY, CN_COMMAND = CN_BASE + WM_COMMAND,
                   CN_KEYDOWN = CN_BASE + WM_KEYDOWN, CN_KEYUP = CN_BASE + WM_KEYUP, CN_CHAR = CN_BASE + WM_CHAR,
                   CN_SYSKEYDOWN = CN_BASE + WM_SYSKEYDOWN, CN_SYSCHAR = CN_BASE + WM_SYSCHAR,
                   CN_HSCROLL = CN_BASE + WM_HSCROLL, CN_VSCROLL = CN_BASE + WM_VSCROLL,
                   CN_DRAWITEM = CN_BASE + WM_DRAWITEM, CN_CTLCOLORMSGBOX = CN_BASE + WM_CTLCOLORMSGBOX,
                   CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT, CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC;

// Virtual-key codes.
constexpr Word VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_CANCEL = 0x03, VK_MBUTTON = 0x04, VK_BACK = 0x08,
               VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12,
               VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23,
               VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27, VK_DOWN = 0x28,
               VK_EXECUTE = 0x2B, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71,
               VK_MULTIPLY = 0x6A, VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_APPS = 0x5D, VK_F4 = 0x73, VK_F10 = 0x79, VK_F12 = 0x7B;

// Mouse-key flags of WParam in mouse messages.
constexpr WPARAM MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                 MK_MBUTTON = 0x0010;
/// One notch of the mouse wheel.
constexpr Integer WHEEL_DELTA = 120;
/// The flag of a key message's LParam that marks the Alt key held.
constexpr LPARAM AltMask = 0x20000000;

// Answers to WM_GETDLGCODE.
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTCHARS = 0x0080;

// Scroll bars: which bar, the requests of WM_HSCROLL/WM_VSCROLL, and the SCROLLINFO mask.
constexpr Integer SB_HORZ = 0, SB_VERT = 1, SB_BOTH = 3;
constexpr Word SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr Cardinal SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8,
                   SIF_TRACKPOS = 0x10, SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
/// Flags of ScrollWindowEx.
constexpr Cardinal SW_SCROLLCHILDREN = 0x1, SW_INVALIDATE = 0x2, SW_ERASE = 0x4;

// Window styles and extended styles.
constexpr Cardinal WS_OVERLAPPED = 0, WS_POPUP = 0x80000000, WS_CHILD = 0x40000000, WS_VISIBLE = 0x10000000,
                   WS_DISABLED = 0x08000000, WS_CLIPSIBLINGS = 0x04000000, WS_CLIPCHILDREN = 0x02000000,
                   WS_CAPTION = 0x00C00000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                   WS_VSCROLL = 0x00200000, WS_HSCROLL = 0x00100000, WS_SYSMENU = 0x00080000,
                   WS_THICKFRAME = 0x00040000, WS_GROUP = 0x00020000, WS_TABSTOP = 0x00010000;
constexpr Cardinal WS_EX_TOPMOST = 0x8, WS_EX_TOOLWINDOW = 0x80, WS_EX_CLIENTEDGE = 0x200,
                   WS_EX_LEFTSCROLLBAR = 0x4000, WS_EX_CONTROLPARENT = 0x10000, WS_EX_APPWINDOW = 0x40000;
/// A top-level window with a caption whose frame (caption strip and borders) the visual layer and
/// the window's style hook paint instead of the window system (set with SetStyledFrame).
constexpr Cardinal WS_EX_STYLEDFRAME = 0x80000000;
/// Answers of WM_NCHITTEST: where a point of a window lies.
constexpr LRESULT HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTSYSMENU = 3, HTHSCROLL = 6, HTVSCROLL = 7,
                  HTMINBUTTON = 8, HTMAXBUTTON = 9,
                  HTLEFT = 10, HTRIGHT = 11, HTTOP = 12, HTTOPLEFT = 13, HTTOPRIGHT = 14, HTBOTTOM = 15,
                  HTBOTTOMLEFT = 16, HTBOTTOMRIGHT = 17, HTBORDER = 18, HTCLOSE = 20;
/// WParam of WM_SYSCOMMAND.
constexpr WPARAM SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;
/// Class styles: redraw on resize, double clicks wanted.
constexpr Cardinal CS_VREDRAW = 0x1, CS_HREDRAW = 0x2, CS_DBLCLKS = 0x8;

// Modal results.
constexpr Integer mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                  mrNo = 7, mrClose = 8;

}  // namespace vcl
