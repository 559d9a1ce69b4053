/*
 * Takes over the window procedure of a form while a custom style is in force, so that the caption,
 * the borders and the caption buttons are sized, painted and hit-tested here. A message enters at
 * Entry, passes through HandleMessage and WndProc to Handle, and goes on to the former procedure
 * unless Handle reports it as dealt with. The border size worked out for WM_NCCALCSIZE is worked
 * out again for painting, and painting stores the button rectangles that hit testing reads later.
 * A handler further down may free the hook in the middle of a message, so the running messages are
 * kept in a chain on the stack that the destructor marks.
 */
#include "components/QCLForm.h"

#include <algorithm>

#include "base/Math.h"
#include "base/ScopeGuard.h"
#include "components/DPIScaling.h"
#include "components/QCLEdit.h"
#include "ui/Menus.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;
using vcl::TCanvas;
using vcl::TColor;
using vcl::TMessage;
using vcl::TRect;

namespace {

// The density at which caption heights are given, and the one assumed when a rule brings none.
constexpr Integer kDefaultPPI = 96;

bool IsToolWindow(vcl::TFormBorderStyle ABorder) { return ABorder == vcl::bsToolWindow || ABorder == vcl::bsSizeToolWin; }

}  // namespace

// ---- TQCLForm ---------------------------------------------------------------------------------

void TQCLForm::SetSuppressIconAndTitle(bool AValue) {
  if (FSuppressIconAndTitle == AValue) return;
  FSuppressIconAndTitle = AValue;
  // Without a window there is nothing to repaint; PaintNC reads the flag when one is painted.
  if (HandleAllocated()) vcl::InvalidateNonClient(Handle());
}

// ---- TQCLFormStyleHook ------------------------------------------------------------------------

TQCLFormStyleHook::TQCLFormStyleHook(vcl::TWinControl* AControl)
    : FControl(AControl), FForm(dynamic_cast<vcl::TCustomForm*>(AControl)), FOldProc(AControl->WindowProc) {
  // The old procedure is already saved by the initializer list; Entry forwards to it, so it has to
  // be known before the switch.
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLFormStyleHook::Entry);
  FFormActive = FForm && FForm->Active();
  if (StyleActive()) SetStyledFrame(true);
}

TQCLFormStyleHook::~TQCLFormStyleHook() {
  // Messages may still be running in this hook further up the stack. Each one's record is marked,
  // the nested and the outer ones, so that none of them touches a member once the call it waits
  // for returns.
  for (TDispatch* d = FDispatch; d != nullptr; d = d->Outer) d->Gone = true;
  FControl->WindowProc = FOldProc;
  // A form being destroyed gets neither its menu bar nor its frame changed any more.
  if (FForm && FForm->Destroying()) return;
  // FMenuBarHidden is set only where a menu bar was got from FForm, so FForm is not null here.
  if (FMenuBarHidden && FForm->MenuBar()) FForm->MenuBar()->SetVisible(true);
  SetStyledFrame(false);
}

bool TQCLFormStyleHook::StyleActive() const { return CustomStyleInForce(); }

void TQCLFormStyleHook::SetStyledFrame(bool AOn) {
  if (FForm && FForm->HandleAllocated()) vcl::SetStyledFrame(FForm->Handle(), AOn);
}

// Works from the rule alone, without a form. The caption height is scaled to the density, the
// frame width is taken as it is: caption 23 and frame 4 at 96 PPI give 4, 23, 4, 4 (left, top,
// right, bottom), and at 144 PPI the top is 35 or so. No border style means no border, maximized
// or not.
TQCLFormBorder TQCLFormStyleHook::BorderSize(const TQCLFormBorderRule& ARule) {
  TQCLFormBorder b;
  if (ARule.BorderStyle == vcl::bsNone) return b;
  const Integer ppi = ARule.PixelsPerInch > 0 ? ARule.PixelsPerInch : kDefaultPPI;
  b.Size = {ARule.FrameWidth, vcl::MulDiv(ARule.CaptionHeight, ppi, kDefaultPPI), ARule.FrameWidth, ARule.FrameWidth};
  if (!ARule.Maximized) return b;
  // The 0.01 lifts an exact half, however Round treats ties. At 96 PPI this is 5 + 3 = 8, at 144
  // PPI 7.51 rounds to 8 and gives 11. With a caption of 23 and a frame of 4 at 96 PPI, a
  // maximized form thus has 8 at the sides and bottom, 23 + 7 = 30 at the top, and offsets X 8 and
  // Y 7.
  const Integer fx = static_cast<Integer>(vcl::Round(static_cast<vcl::Extended>(ppi) * 5 / kDefaultPPI + 0.01)) + 3;
  const Integer fy = fx;
  b.Size.Left = std::max(b.Size.Left, fx);
  b.Size.Right = std::max(b.Size.Right, fx);
  b.Size.Bottom = std::max(b.Size.Bottom, fy);
  b.Size.Top += fy - 1;
  if (!ARule.Minimized) {
    b.YOffset = std::max<Integer>(fy - 1, 0);
    b.XOffset = fx;
  }
  return b;
}

// Also refreshes FXOffset and FYOffset, which PaintFrame reads right after the call; both are zero
// when the form is not maximized or the style is off.
TRect TQCLFormStyleHook::GetBorderSize() {
  FXOffset = FYOffset = 0;
  if (!FForm || !StyleActive()) return {};
  vcl::TCustomStyleServices* services = vcl::StyleServices();
  TQCLFormBorderRule rule;
  rule.BorderStyle = FForm->BorderStyle();
  rule.PixelsPerInch = vcl::Screen()->PixelsPerInch();
  rule.CaptionHeight = services->GetStyleMetric(IsToolWindow(rule.BorderStyle) ? vcl::smSmallCaptionHeight : vcl::smCaptionHeight);
  rule.FrameWidth = services->GetStyleMetric(vcl::smWindowFrame);
  // A form minimized from the maximized state keeps the maximized border (without the client
  // offsets) for when it is restored.
  rule.Minimized = FForm->WindowState() == vcl::wsMinimized;
  rule.Maximized = FForm->WindowState() == vcl::wsMaximized || FForm->RestoresMaximized();
  const TQCLFormBorder b = BorderSize(rule);
  FXOffset = b.XOffset;
  FYOffset = b.YOffset;
  return b.Size;
}

void TQCLFormStyleHook::InvalidateNC() {
  if (FForm && FForm->HandleAllocated()) vcl::InvalidateNonClient(FForm->Handle());
}

void TQCLFormStyleHook::UpdateFrame() {
  if (!FForm || !FForm->HandleAllocated()) return;
  vcl::FrameChanged(FForm->Handle());
  InvalidateNC();
}

// Hides a menu bar without items so that it takes no room, and shows it again once it has some.
// Only a bar hidden here is shown again: one that the program itself made invisible stays so.
void TQCLFormStyleHook::FreeMainMenuBarHook() {
  vcl::TMenuBar* bar = FForm ? FForm->MenuBar() : nullptr;
  if (!bar) return;
  const vcl::TMainMenu* menu = bar->Menu();
  const bool empty = !menu || menu->Items()->Count() == 0;
  if (empty && bar->Visible()) {
    bar->SetVisible(false);
    FMenuBarHidden = true;
  } else if (!empty && FMenuBarHidden) {
    FMenuBarHidden = false;
    bar->SetVisible(true);
  }
}

void TQCLFormStyleHook::Entry(TMessage& Message) {
  // True also comes back when the hook has been freed meanwhile, so FOldProc is not read from a
  // hook that is gone.
  if (!HandleMessage(Message)) FOldProc(Message);
}

bool TQCLFormStyleHook::HandleMessage(TMessage& Message) {
  // The record lives on the stack and links to the one of the message being handled around it, so
  // it outlives the hook if that is freed during the call.
  TDispatch dispatch{false, FDispatch};
  FDispatch = &dispatch;
  FHandled = false;
  // Activation is followed even while the custom style is not in force, so FFormActive is right
  // when the style comes on.
  if (Message.Msg == vcl::WM_NCACTIVATE) {
    if (vcl::StyleServices()->Available()) WndProc(Message);
  } else if (StyleActive()) {
    WndProc(Message);
  }
  // Must come before any member is used: FDispatch and FHandled belong to the freed hook from here
  // on.
  if (dispatch.Gone) return true;  // the form went, and its message with it
  FDispatch = dispatch.Outer;
  return FHandled;
}

// Runs the former procedure and answers whether the hook still exists. After False the caller must
// return at once without touching a member. The record's address is taken beforehand because
// FDispatch itself could not be read afterwards.
bool TQCLFormStyleHook::PassOn(TMessage& Message) {
  TDispatch* const dispatch = FDispatch;
  FOldProc(Message);
  return dispatch == nullptr || !dispatch->Gone;
}

void TQCLFormStyleHook::WndProc(TMessage& Message) {
  const vcl::TWindowState state = FForm ? FForm->WindowState() : vcl::wsNormal;
  if ((state == vcl::wsNormal && (Message.Msg == vcl::WM_NCHITTEST || Message.Msg == vcl::WM_NCMOUSEMOVE)) ||
      (state == vcl::wsMaximized && (Message.Msg == vcl::WM_SYSCOMMAND || Message.Msg == vcl::WM_NCLBUTTONDOWN)))
    InvalidateNC();
  TDispatch* const dispatch = FDispatch;
  // The result is kept in a local first, and stored only if the hook survived. Messages nested in
  // this one have set FHandled for themselves by then, so the outer result has to be written last.
  const bool handled = Handle(Message);
  if (dispatch == nullptr || !dispatch->Gone) FHandled = handled;
}

// True means the message is finished: the former procedure has either run from here or is to be
// left out. False lets Entry pass it on, so a case that has already called FOldProc must not
// answer False, or the message would run twice.
bool TQCLFormStyleHook::Handle(TMessage& Message) {
  if (!FForm) return false;
  switch (Message.Msg) {
    case vcl::CM_RECREATEWND:
      // The new window (a new border style, say) gets the styled frame the old one had. The frame
      // goes first, so that the form's bounds are the window system's again and the new window's
      // client area comes where the old one was.
      SetStyledFrame(false);
      FOldProc(Message);
      SetStyledFrame(true);
      UpdateFrame();
      return true;
    case vcl::WM_NCCALCSIZE: {
      // The menu bar is settled before the border is taken off, so that the client area is
      // computed with the bar as it will be.
      FreeMainMenuBarHook();
      // The rectangle comes in as the window's and leaves as the client area. A window smaller
      // than its borders gets an empty client area, not a negative one: 10 wide with borders of 8,
      // left becomes 8 and right max(8, 2) = 8.
      if (auto* r = reinterpret_cast<TRect*>(Message.LParam)) {
        const TRect b = GetBorderSize();
        *r = {r->Left + b.Left, r->Top + b.Top, std::max(r->Left + b.Left, r->Right - b.Right),
              std::max(r->Top + b.Top, r->Bottom - b.Bottom)};
      }
      Message.Result = 0;
      return true;
    }
    case vcl::WM_SETTEXT:
    case vcl::CM_TEXTCHANGED: {
      // WM_SETTEXT sets the caption, which reports CM_TEXTCHANGED: one repaint for both.
      const bool outer = !FInSetText;
      // The nested message finds the flag set, so it neither clears it nor repaints; the outer one
      // does both, and the guard clears the flag also when a handler raises.
      FInSetText = true;
      vcl::TScopeExit done([&] {
        if (outer) FInSetText = false;
      });
      FOldProc(Message);
      if (outer && !FForm->BeingShown()) InvalidateNC();
      return true;
    }
    case vcl::WM_SIZE:
      // A module hosted by another program has no main form: its minimized form is left alone.
      if (FForm->WindowState() == vcl::wsMinimized && !vcl::Application()->MainForm()) return false;
      if (!PassOn(Message)) return true;
      // A handler of the size that switched the look off has retired this hook, which goes once
      // the message is over: a frame worked out now (without the style, around the styled frame)
      // would be a resize of its own.
      if (StyleActive()) UpdateFrame();
      return true;
    case vcl::CM_DIALOGCHAR:
      // The form's own handling comes first; the menu bar is asked only when nobody has taken the
      // character.
      if (!PassOn(Message)) return true;
      // The menu bar's accelerators answer only to Alt with the letter.
      if (Message.Result == 0 && (Message.LParam & vcl::AltMask))
        if (vcl::TMenuBar* bar = FForm->MenuBar(); bar && bar->Showing() && bar->Enabled() && FForm->Enabled())
          Message.Result = bar->Accelerator(static_cast<vcl::Char>(Message.WParam)) ? 1 : 0;
      return true;
    case vcl::WM_NCPAINT:
      // Only the styled frame is the hook's: a pop-up form keeps the layer's frame.
      if (!FForm->HandleAllocated() || !(vcl::GetExStyle(FForm->Handle()) & vcl::WS_EX_STYLEDFRAME)) return false;
      // The canvas to paint on travels in LParam; without one nothing is painted, yet the message
      // counts as handled.
      if (auto* canvas = reinterpret_cast<TCanvas*>(Message.LParam)) PaintNC(*canvas);
      return true;
    case vcl::WM_NCHITTEST:
      if (!FForm->HandleAllocated() || !(vcl::GetExStyle(FForm->Handle()) & vcl::WS_EX_STYLEDFRAME)) return false;
      // The two halves are read as signed numbers because screen positions left of or above the
      // primary monitor are negative: a low word of 0xFFF6 is X = -10.
      Message.Result = HitTest({vcl::SignedLo(static_cast<vcl::NativeUInt>(Message.LParam)),
                                vcl::SignedHi(static_cast<vcl::NativeUInt>(Message.LParam))});
      return true;
    case vcl::WM_NCACTIVATE:
      FFormActive = Message.WParam != 0;
      InvalidateNC();
      // Only noted here; the former procedure still has to get the message.
      return false;
    case vcl::CM_ACTIVATE:
    case vcl::CM_DEACTIVATE:
      if (!PassOn(Message)) return true;
      FFormActive = Message.Msg == vcl::CM_ACTIVATE;
      InvalidateNC();
      return true;
    default: return false;
  }
}

// Tests from the most specific area to the most general, in window coordinates. The buttons come
// before the resizing edges, so a point on the close button at the very top of the window closes
// rather than resizes. The button rectangles are those of the last PaintFrame.
vcl::LRESULT TQCLFormStyleHook::HitTest(vcl::TPoint AScreen) {
  if (!FForm->HandleAllocated()) return vcl::HTNOWHERE;
  const TRect bounds = vcl::GetWindowBounds(FForm->Handle());
  const vcl::TPoint p{AScreen.X - bounds.Left, AScreen.Y - bounds.Top};
  const TRect client = vcl::GetClientInWindow(FForm->Handle());
  if (client.Contains(p)) return vcl::HTCLIENT;
  if (p.X < 0 || p.Y < 0 || p.X >= bounds.Width() || p.Y >= bounds.Height()) return vcl::HTNOWHERE;
  if (FCloseButtonRect.Contains(p)) return vcl::HTCLOSE;
  if (FMaxButtonRect.Contains(p)) return vcl::HTMAXBUTTON;
  if (FMinButtonRect.Contains(p)) return vcl::HTMINBUTTON;
  if (FSysMenuButtonRect.Contains(p)) return vcl::HTSYSMENU;
  // A sizeable normal form resizes by its border.
  const vcl::TFormBorderStyle style = FForm->BorderStyle();
  if ((style == vcl::bsSizeable || style == vcl::bsSizeToolWin) && FForm->WindowState() == vcl::wsNormal)
    if (const vcl::LRESULT edge = BorderHit(p, bounds.Width(), bounds.Height(), GetBorderSize()); edge != vcl::HTNOWHERE)
      return edge;
  if (p.Y < client.Top) return vcl::HTCAPTION;
  return vcl::HTBORDER;
}

vcl::LRESULT TQCLFormStyleHook::BorderHit(vcl::TPoint P, Integer AWidth, Integer AHeight, const TRect& ABorder) {
  if (P.X < 0 || P.Y < 0 || P.X >= AWidth || P.Y >= AHeight) return vcl::HTNOWHERE;
  const bool left = P.X < ABorder.Left, right = P.X >= AWidth - ABorder.Right;
  // The top edge is as thick as the left one, since ABorder.Top includes the caption: with a
  // border of 4 and a top of 23, Y = 3 resizes while Y = 10 is left to HitTest, which makes it the
  // caption.
  const bool top = P.Y < ABorder.Left, bottom = P.Y >= AHeight - ABorder.Bottom;
  if (!left && !right && !top && !bottom) return vcl::HTNOWHERE;
  // Near a corner, either of its sides takes the corner.
  const bool nearLeft = P.X < kCornerGrip, nearRight = P.X >= AWidth - kCornerGrip;
  const bool nearTop = P.Y < kCornerGrip, nearBottom = P.Y >= AHeight - kCornerGrip;
  const bool w = left || ((top || bottom) && nearLeft), e = right || ((top || bottom) && nearRight);
  const bool n = top || ((left || right) && nearTop), s = bottom || ((left || right) && nearBottom);
  // Corners are tried before sides. In a window so small that opposite sides overlap, top and left
  // win.
  if (n && w) return vcl::HTTOPLEFT;
  if (n && e) return vcl::HTTOPRIGHT;
  if (s && w) return vcl::HTBOTTOMLEFT;
  if (s && e) return vcl::HTBOTTOMRIGHT;
  if (w) return vcl::HTLEFT;
  if (e) return vcl::HTRIGHT;
  // At least one side was hit and neither left nor right is left over, so it is top or bottom.
  return n ? vcl::HTTOP : vcl::HTBOTTOM;
}

// Paints the whole frame and, on the way, lays out the button, icon and title rectangles that
// HitTest and PaintNC use. The layout follows the state at this paint, so a change of size or
// border style needs a repaint before the rectangles are right again.
void TQCLFormStyleHook::PaintFrame(TCanvas& ACanvas, Integer AWidth, Integer AHeight) {
  const TRect border = GetBorderSize();
  const TColor strip = vcl::ColorToRGB(FFormActive ? vcl::clActiveCaption : vcl::clInactiveCaption);
  const TColor ink = vcl::ColorToRGB(FFormActive ? vcl::clCaptionText : vcl::clInactiveCaptionText);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(strip);
  // Four strips around the client area, which itself is not painted over.
  ACanvas.FillRect({0, 0, AWidth, border.Top});
  ACanvas.FillRect({0, border.Top, border.Left, AHeight});
  ACanvas.FillRect({AWidth - border.Right, border.Top, AWidth, AHeight});
  ACanvas.FillRect({0, AHeight - border.Bottom, AWidth, AHeight});
  // The caption strip below the top border of a maximized form, the buttons at its right end.
  const Integer top = FYOffset > 0 ? FYOffset : 0;
  // For a maximized form at 96 PPI with a top border of 30 and an offset of 7, the caption is 23
  // high. The buttons are squares of that size: in a window 800 wide with a right border of 8,
  // close spans X 769 to 792, maximize 746 to 769 and minimize 723 to 746.
  const Integer captionH = border.Top - top;
  const Integer button = std::max<Integer>(captionH, 1);
  const Integer glyph = CFxDPIScaling::Scale(10);
  const Integer right = AWidth - std::max<Integer>(border.Right, FXOffset);
  FCloseButtonRect = {right - button, top, right, top + captionH};
  const bool sizeable = FForm->BorderStyle() == vcl::bsSizeable;
  // Other border styles get empty rectangles, which also clears what an earlier paint had left.
  FMaxButtonRect = sizeable ? TRect{FCloseButtonRect.Left - button, top, FCloseButtonRect.Left, top + captionH} : TRect{};
  FMinButtonRect = sizeable ? TRect{FMaxButtonRect.Left - button, top, FMaxButtonRect.Left, top + captionH} : TRect{};
  ACanvas.Pen()->SetColor(ink);
  ACanvas.Pen()->SetWidth(1);
  auto centre = [&](const TRect& R) { return vcl::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2}; };
  {
    const vcl::TPoint c = centre(FCloseButtonRect);
    const Integer h = glyph / 2;
    // Two passes one pixel apart make the strokes of the cross two pixels thick.
    for (Integer d = 0; d < 2; ++d) {
      ACanvas.MoveTo(c.X - h + d, c.Y - h);
      ACanvas.LineTo(c.X + h + d, c.Y + h);
      ACanvas.MoveTo(c.X + h - 1 + d, c.Y - h);
      ACanvas.LineTo(c.X - h - 1 + d, c.Y + h);
    }
  }
  if (sizeable) {
    const vcl::TPoint m = centre(FMaxButtonRect), n = centre(FMinButtonRect);
    const Integer h = glyph / 2;
    // A clear brush leaves the box as an outline; the extra line below its top edge suggests a
    // caption.
    ACanvas.Brush()->SetStyle(vcl::bsClear);
    ACanvas.Rectangle(m.X - h, m.Y - h, m.X + h, m.Y + h);
    ACanvas.MoveTo(m.X - h, m.Y - h + 1);
    ACanvas.LineTo(m.X + h, m.Y - h + 1);
    ACanvas.MoveTo(n.X - h, n.Y + h - 1);
    ACanvas.LineTo(n.X + h, n.Y + h - 1);
    ACanvas.Brush()->SetStyle(vcl::bsSolid);
  }
  // The icon: a small window in the caption's ink.
  const Integer iconSize = CFxDPIScaling::Scale(16);
  const Integer left = std::max<Integer>(border.Left, FXOffset) + CFxDPIScaling::Scale(6);
  const Integer iconTop = top + (captionH - iconSize) / 2;
  FSysMenuButtonRect = {left, iconTop, left + iconSize, iconTop + iconSize};
  if (FForm->BorderStyle() != vcl::bsDialog && !IsToolWindow(FForm->BorderStyle())) {
    const TRect& i = FSysMenuButtonRect;
    ACanvas.Brush()->SetColor(strip);
    ACanvas.Rectangle(i.Left + 1, i.Top + 2, i.Right - 1, i.Bottom - 2);
    ACanvas.Brush()->SetColor(ink);
    ACanvas.FillRect({i.Left + 1, i.Top + 2, i.Right - 1, i.Top + 5});
  } else {
    // Without an icon the rectangle has no width, but its right edge still tells where the title
    // starts.
    FSysMenuButtonRect = {left, iconTop, left, iconTop + iconSize};
  }
  // The title between the icon and the buttons.
  const Integer titleLeft = FSysMenuButtonRect.Right + CFxDPIScaling::Scale(6);
  const Integer titleRight = (sizeable ? FMinButtonRect.Left : FCloseButtonRect.Left) - CFxDPIScaling::Scale(4);
  // In a window too narrow for a title, the width becomes zero rather than negative.
  FCaptionRect = {titleLeft, top, std::max(titleLeft, titleRight), top + captionH};
  ACanvas.Font()->Assign(*FForm->Font());
  ACanvas.Font()->SetColor(ink);
  ACanvas.Brush()->SetStyle(vcl::bsClear);
  // TextRect gets a copy, so that FCaptionRect stays as laid out for PaintNC.
  TRect title = FCaptionRect;
  ACanvas.TextRect(title, FForm->Caption(),
                   vcl::TTextFormat(vcl::tfLeft | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis));
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
}

// With the icon and title suppressed, the frame is first painted into a bitmap as high as the top
// border, the two are covered there, and the finished strip is drawn in one go, so they never show
// on the window. The caption buttons stay.
void TQCLFormStyleHook::PaintNC(TCanvas& ACanvas) {
  if (!FForm || !FForm->HandleAllocated()) return;
  const TRect bounds = vcl::GetWindowBounds(FForm->Handle());
  const Integer width = bounds.Width(), height = bounds.Height();
  auto* form = dynamic_cast<TQCLForm*>(FForm);
  if (!StyleActive() || !form || !form->SuppressIconAndTitle()) {
    PaintFrame(ACanvas, width, height);
    return;
  }
  const TRect border = GetBorderSize();
  vcl::TBitmap strip;
  strip.SetSize(width, std::max<Integer>(border.Top, 1));
  PaintFrame(*strip.Canvas(), width, height);
  const Integer at = CFxDPIScaling::Scale(7);
  // The cover colour is picked from the painted strip itself, at a point held inside the bitmap:
  // with a scaled distance of 7 and a strip only 5 high, the pixel is (7, 4).
  const TColor c = strip.Canvas()->Pixel(std::min(at, width - 1), std::min(at, strip.Height() - 1));
  TCanvas& s = *strip.Canvas();
  s.Pen()->SetColor(c);
  s.Brush()->SetStyle(vcl::bsSolid);
  s.Brush()->SetColor(c);
  // Both rectangles were set by the PaintFrame call above, so these fills cannot come before it.
  s.FillRect(FCaptionRect);
  s.FillRect(FSysMenuButtonRect);
  ACanvas.Draw(0, 0, &strip);
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(c);
  // What PaintFrame drew below the strip fell outside the bitmap, so the sides and the bottom are
  // painted here, at a fixed 6 pixels whatever the border size.
  ACanvas.FillRect({0, 0, 6, height});
  ACanvas.FillRect({width - 6, 0, width, height});
  ACanvas.FillRect({0, height - 6, width, height});
}

}  // namespace qcl
