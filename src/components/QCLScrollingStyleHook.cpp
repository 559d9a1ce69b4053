// The style hook of the platform's scrolling controls.
#include "components/QCLScrollingStyleHook.h"

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "components/QCLEdit.h"
#include "runtime/QvLogs.h"
#include "ui/Graphics.h"
#include "ui/Messages.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

TQCLScrollingStyleHook::TQCLScrollingStyleHook(vcl::TWinControl* AControl, qrl::TQvCustomLog* ALog)
    : FControl(AControl), FOldProc(AControl->WindowProc), FLog(ALog ? ALog : qrl::GridPaintMsg) {
  // The initialiser list has already saved the old procedure at this point. WndProc forwards to
  // that copy, so replacing the procedure before saving it would make the hook call itself.
  FControl->WindowProc = vcl::TWndMethod(this, &TQCLScrollingStyleHook::WndProc);
}

// Puts back exactly what the constructor found, so several hooks on one control must be destroyed
// in the reverse order of their creation.
TQCLScrollingStyleHook::~TQCLScrollingStyleHook() { FControl->WindowProc = FOldProc; }

bool TQCLScrollingStyleHook::IsValidScrollRect(const vcl::TRect& R) noexcept {
  constexpr Integer Limit = 0x100000;
  const Integer w = R.Right - R.Left, h = R.Bottom - R.Top;
  // A side of 0 passes, and so does one of exactly 0x100000. Left 10 with Right 5 gives a width of
  // -5 and fails.
  return w >= 0 && h >= 0 && w <= Limit && h <= Limit;
}

vcl::TColor TQCLScrollingStyleHook::CornerColor() { return NamedStyleColor(u"acl_ScrollBarBetweenColor", vcl::clBtnFace); }

void TQCLScrollingStyleHook::PaintCorner(vcl::TCanvas& ACanvas, const vcl::TRect& ACorner) {
  if (ACorner.Right - ACorner.Left <= 0 || ACorner.Bottom - ACorner.Top <= 0) return;
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  ACanvas.Brush()->SetColor(CornerColor());
  ACanvas.FillRect(ACorner);
}

vcl::TRect TQCLScrollingStyleHook::CornerRect(vcl::HWND AWindow) {
  const vcl::Cardinal style = vcl::GetStyle(AWindow);
  // Without both bars the result is an empty rectangle, for which PaintCorner returns before it
  // touches the canvas.
  if (!(style & vcl::WS_VSCROLL) || !(style & vcl::WS_HSCROLL)) return {};
  const vcl::TRect c = vcl::GetClientInWindow(AWindow);
  // The corner starts where the client area ends: a client area ending at (300, 200) with bars 17
  // pixels thick gives (300, 200) to (317, 217).
  return {c.Right, c.Bottom, c.Right + vcl::GetSystemMetrics(vcl::SM_CXVSCROLL), c.Bottom + vcl::GetSystemMetrics(vcl::SM_CYHSCROLL)};
}

bool TQCLScrollingStyleHook::Tracing() const { return FLog && FLog->Active(); }

String TQCLScrollingStyleHook::Suffix(Integer ANumber) const {
  return FControl->Name() + u"_" + vcl::IntToStr(ANumber);
}

// FLog is used unchecked here, so call this only for a message that WndProc numbered while
// Tracing() was true.
void TQCLScrollingStyleHook::TraceMessage(const String& AText, const vcl::TMessage& M) {
  FLog->WriteWndMessage(AText, qrl::TMessage{M.Msg, static_cast<vcl::Int64>(M.WParam),
                                             static_cast<vcl::Int64>(M.LParam), static_cast<vcl::Int64>(M.Result)},
                        qrl::logDebug);
}

void TQCLScrollingStyleHook::TracedStep(const char16_t* AName, const std::function<void()>& AStep) {
  if (!Tracing()) {
    AStep();
    return;
  }
  // The step's name is padded to 14 characters, as the traces of one message line up.
  String name(AName);
  // "Paint" gets nine spaces, while the 15 letters of "PaintBackground" are cut to
  // "PaintBackgroun".
  String padded = name.substr(0, 14);
  padded.resize(14, u' ');
  const String prefix = u"TQCLScrollingStyleHook.";
  FLog->WriteEvent(qrl::logDebug, prefix + padded + u"_Before:" + Suffix(FNumberMessage));
  try {
    AStep();
  } catch (const std::exception& E) {
    // The padding is trimmed again here, since this line has no partner to align with.
    FLog->WriteException(prefix + padded.substr(0, padded.find_last_not_of(u' ') + 1) + u".Exception:" +
                             Suffix(FNumberMessage),
                         E, qrl::logError);
    // Rethrown, so a failing step still reaches the handler in WndProc and then the sender of the
    // message.
    throw;
  }
  FLog->WriteEvent(qrl::logDebug, prefix + padded + u"_After :" + Suffix(FNumberMessage));
}

void TQCLScrollingStyleHook::PaintScroll(vcl::TCanvas& ACanvas) {
  DrawScroll(ACanvas, vcl::SB_HORZ);
  DrawScroll(ACanvas, vcl::SB_VERT);
}

void TQCLScrollingStyleHook::DrawScroll(vcl::TCanvas& ACanvas, Integer ABar) {
  const bool vert = ABar == vcl::SB_VERT;
  const String step = String(u"TQCLScrollingStyleHook.") + (vert ? u"DrawVertScroll" : u"DrawHorzScroll");
  const auto trace = [&](const String& AText, const vcl::TRect& R) {
    if (!Tracing()) return;
    FLog->WriteEvent(qrl::logDebug, step + AText + Suffix(FNumberMessage) + u"_Width:" + vcl::IntToStr(R.Width()) +
                                        u"_Height:" + vcl::IntToStr(R.Height()));
  };
  if (Tracing()) FLog->WriteEvent(qrl::logDebug, step + u"_Before:" + Suffix(FNumberMessage));
  vcl::TRect bar, first, thumb, last;
  // Ending here or at the thickness test below leaves a "_Before:" trace without an "_After :"
  // one.
  if (!FControl->HandleAllocated() || !vcl::GetScrollBarParts(FControl->Handle(), ABar, bar, first, thumb, last))
    return;
  // Only the thickness is tested here, and a bar without any ends silently. What IsValidScrollRect
  // still refuses and traces is a negative length or an oversized side.
  if ((vert ? bar.Width() : bar.Height()) <= 0) return;
  if (!IsValidScrollRect(bar)) {
    trace(u"_ExceptionA :", bar);
    return;
  }
  // The system's scroll-bar parts: arrows (part 1; states 1 up, 5 down, 9 left, 13 right, +3
  // disabled), the thumb (part 3, or 2 across) and the track (part 7 above or 5 right of the thumb).
  vcl::TCustomStyle* style = vcl::TStyleManager::ActiveStyle();
  const auto draw = [&](Integer APart, Integer AState, const vcl::TRect& R) {
    if (R.Width() > 0 && R.Height() > 0) style->DrawElement(&ACanvas, {vcl::teScrollBar, APart, AState}, R);
  };
  // The track is one piece from arrow to arrow, running on beneath the thumb: a vertical bar from
  // 0 to 200 with arrows of 17 pixels has its track from 17 to 183. It must therefore be drawn
  // before the thumb.
  const vcl::TRect track = vert ? vcl::TRect{bar.Left, first.Bottom, bar.Right, last.Top}
                                : vcl::TRect{first.Right, bar.Top, last.Left, bar.Bottom};
  draw(vert ? 7 : 5, 1, track);
  const bool movable = !thumb.IsEmpty();
  if (movable) draw(vert ? 3 : 2, 1, thumb);
  // Without a thumb there is nothing to scroll, so the arrow states move up by 3: 1 and 5 become 4
  // and 8, 9 and 13 become 12 and 16.
  const Integer disabled = movable ? 0 : 3;
  draw(1, (vert ? 1 : 9) + disabled, first);
  draw(1, (vert ? 5 : 13) + disabled, last);
  trace(u"_After :", bar);
}

bool TQCLScrollingStyleHook::HoldThumb(vcl::TMessage& M) {
  const bool vert = M.Msg == vcl::WM_VSCROLL;
  // References to the flag and position of the bar concerned let one body serve both bars, and a
  // drag on one leaves the other's state alone.
  bool& pressed = vert ? FVertThumb : FHorzThumb;
  Integer& pos = vert ? FVertPos : FHorzPos;
  const vcl::Word code = vcl::LoWord(static_cast<vcl::NativeUInt>(M.WParam));
  const Integer at = vcl::SignedLo(static_cast<vcl::NativeUInt>(M.WParam) >> 16);
  if (code == vcl::SB_THUMBTRACK) {
    // The drag moves the thumb only; the control keeps still until the release.
    pressed = true;
    pos = at;
    M.Result = 0;
    // True makes WndProc return without calling FOldProc, so the control does not hear of this
    // position.
    return true;
  }
  if (code == vcl::SB_THUMBPOSITION && pressed) {
    // The release of the drag: the one scroll to the final position.
    pressed = false;
    // The message itself goes on to the control. With the flag already cleared, a later button
    // release finds nothing to post in ReleaseThumbs.
    return false;
  }
  return false;
}

// Ends a drag whose button release arrives while a thumb still counts as pressed, by posting the
// final position that HoldThumb kept. Each flag is cleared before its message is posted, so a
// second release posts nothing more.
void TQCLScrollingStyleHook::ReleaseThumbs() {
  if (!FControl->HandleAllocated()) return;
  if (FVertThumb) {
    FVertThumb = false;
    // The cast to Word keeps a negative position within its 16 bits: -1 becomes 0xFFFF, where a
    // direct widening would also set the bits above them.
    vcl::PostMessage(FControl->Handle(), vcl::WM_VSCROLL,
                     vcl::SB_THUMBPOSITION | (static_cast<vcl::WPARAM>(static_cast<vcl::Word>(FVertPos)) << 16), 0);
  }
  if (FHorzThumb) {
    FHorzThumb = false;
    vcl::PostMessage(FControl->Handle(), vcl::WM_HSCROLL,
                     vcl::SB_THUMBPOSITION | (static_cast<vcl::WPARAM>(static_cast<vcl::Word>(FHorzPos)) << 16), 0);
  }
}

void TQCLScrollingStyleHook::WndProc(vcl::TMessage& M) {
  // Stays -1 for an untraced message. The local copy keeps the before and after traces paired even
  // when nested messages advance FNumberMessage or the log is switched on midway.
  Integer number = -1;
  if (Tracing()) {
    number = FNumberMessage++;
    TraceMessage(u"TQCLScrollingStyleHook.WndProc_Before:" + Suffix(number), M);
  }
  if ((M.Msg == vcl::WM_VSCROLL || M.Msg == vcl::WM_HSCROLL) && HoldThumb(M)) {
    if (number >= 0) TraceMessage(u"TQCLScrollingStyleHook.WndProc_After :" + Suffix(number), M);
    return;
  }
  // Done before the control handles the message, because that may destroy the control and this
  // hook.
  if (M.Msg == vcl::WM_LBUTTONUP || M.Msg == 0x00A2) ReleaseThumbs();
  // Other untraced messages take the short way: FOldProc is the last thing called and no member is
  // read after it, so they need no watch.
  const bool after = number >= 0 || M.Msg == vcl::WM_NCPAINT || M.Msg == vcl::CM_CHILDKEY;
  if (!after) {
    FOldProc(M);
    return;
  }
  // A key or a click may close the form for good, and the control goes with this hook: nothing of
  // either is touched afterwards, not even to trace the message's end.
  const vcl::TComponentWatch<vcl::TWinControl> control(FControl);
  try {
    if (M.Msg == vcl::WM_PAINT) TracedStep(u"Paint", [&] { FOldProc(M); });
    else if (M.Msg == vcl::WM_ERASEBKGND) TracedStep(u"PaintBackground", [&] { FOldProc(M); });
    else FOldProc(M);
    if (!control) return;
    // LParam carries the canvas to paint on. When it is 0, neither the bars nor the corner are
    // painted here.
    if (M.Msg == vcl::WM_NCPAINT && M.LParam && FControl->HandleAllocated()) {
      // The window layer painted the frame; the bars in the style and the corner are the hook's.
      vcl::TCanvas& canvas = *reinterpret_cast<vcl::TCanvas*>(M.LParam);
      // PaintScroll runs inside PaintNC, so its traces fall between the outer pair, and an
      // exception in it is logged by both steps on its way out.
      TracedStep(u"PaintNC", [&] {
        TracedStep(u"PaintScroll", [&] { PaintScroll(canvas); });
        PaintCorner(canvas, CornerRect(FControl->Handle()));
      });
    } else if (M.Msg == vcl::CM_CHILDKEY && FControl->HandleAllocated()) {
      // A key of a child may have scrolled the control: its bars are painted again.
      vcl::InvalidateFrame(FControl->Handle());
    }
  } catch (const std::exception& E) {
    // FLog belongs to the hook, so it may be read only while the control, and with it the hook,
    // still exists. The exception is passed on in either case.
    if (number >= 0 && control) {
      TraceMessage(u"TQCLScrollingStyleHook.WndProc.ExceptMessage:" + Suffix(number), M);
      FLog->WriteException(u"TQCLScrollingStyleHook.WndProc.Exception:" + Suffix(number), E, qrl::logError);
    }
    throw;
  }
  if (number >= 0) TraceMessage(u"TQCLScrollingStyleHook.WndProc_After :" + Suffix(number), M);
}

}  // namespace qcl
