/*
 * Shows a bordered top-level window beside its editor while the editor keeps the focus: WndProc
 * drops WM_SETFOCUS and a mouse click doesn't activate the window. CloseUp only reports the
 * outcome through OnCloseUp; hiding is left to a call of Hide.
 */
#include "components/QCLPopupWindow.h"

#include "base/DateUtils.h"
#include "ui/WindowHandles.h"

namespace qcl {

namespace {
constexpr vcl::Cardinal kSaveBits = 0x0800;
constexpr vcl::LRESULT kNoActivate = 3;
}  // namespace

TQCLPopupWindow::TQCLPopupWindow(vcl::TWinControl* AOwner) : vcl::TCustomControl(AOwner), FEditor(AOwner) {
  SetControlStyle(ControlStyle() | vcl::csAcceptsControls);
  SetVisible(false);
  SetParent(AOwner);
}

void TQCLPopupWindow::CloseUp(bool Accept) {
  if (OnCloseUp) OnCloseUp(Accept);
}

void TQCLPopupWindow::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomControl::CreateParams(Params);
  // Replaces the style instead of adding to it, since the child style set for a parented control
  // would keep the window inside its parent.
  Params.Style = vcl::WS_POPUP | vcl::WS_CLIPCHILDREN | vcl::WS_BORDER;
  Params.ClassStyle |= kSaveBits;
}

void TQCLPopupWindow::Show(vcl::TPoint Origin) {
  // The window is top-level: its bounds are screen coordinates.
  SetBounds(Origin.X, Origin.Y, Width(), Height());
  SetVisible(true);
  vcl::ShowWindow(Handle(), true);
}

void TQCLPopupWindow::Hide() {
  // Without the check, Handle() would create a window just to hide it.
  if (HandleAllocated()) vcl::ShowWindow(Handle(), false);
  SetVisible(false);
}

void TQCLPopupWindow::WndProc(vcl::TMessage& Message) {
  if (Message.Msg == vcl::WM_SETFOCUS) return;
  vcl::TCustomControl::WndProc(Message);
}

void TQCLPopupWindow::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) {
  vcl::TCustomControl::MouseUp(Button, Shift, X, Y);
  // A release outside the client area, after dragging out, closes without accepting.
  if (Button == vcl::mbLeft) CloseUp(ClientRect().Contains({X, Y}));
}

void TQCLPopupWindow::WMMouseActivate(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  // Set after the inherited handler so that its answer doesn't win.
  M.Result = kNoActivate;
}

// Days missing in the target month are cut to its end: 31 January becomes 28 or 29 February.
vcl::TDateTime CFxMonthCalendar::IncMonth(vcl::TDateTime ADate) { return vcl::IncMonth(ADate, 1); }
vcl::TDateTime CFxMonthCalendar::DecMonth(vcl::TDateTime ADate) { return vcl::IncMonth(ADate, -1); }
vcl::TDateTime CFxMonthCalendar::IncYear(vcl::TDateTime ADate) { return vcl::IncMonth(ADate, 12); }
vcl::TDateTime CFxMonthCalendar::DecYear(vcl::TDateTime ADate) { return vcl::IncMonth(ADate, -12); }

}  // namespace qcl
