#include "controls/VclButtonStyleHook.h"

#include "base/ComponentWatch.h"

namespace qvcl {

using namespace vcl;

TVclButtonStyleHook::TVclButtonStyleHook(TWinControl* AControl) : FControl(AControl) {
  FOldProc = FControl->WindowProc;
  FControl->WindowProc = TWndMethod(this, &TVclButtonStyleHook::WndProc);
}

TVclButtonStyleHook::~TVclButtonStyleHook() {
  if (FControl) FControl->WindowProc = FOldProc;
}

void TVclButtonStyleHook::CallDefaultProc(TMessage& M) {
  if (FOldProc) FOldProc(M);
}

bool TVclButtonStyleHook::CallDefaultProcWatched(TMessage& M) {
  const TComponentWatch<TWinControl> control(FControl);
  CallDefaultProc(M);
  return static_cast<bool>(control);
}

void TVclButtonStyleHook::Invalidate() {
  ++FInvalidations;
  FControl->Invalidate();
}

void TVclButtonStyleHook::Paint(TCanvas& ACanvas) {
  PaintBackground(ACanvas);
  DrawButton(ACanvas, FMouseInControl);
}

void TVclButtonStyleHook::MouseEnter() {
  FMouseInControl = true;
  Invalidate();
}

void TVclButtonStyleHook::MouseLeave() {
  FMouseInControl = false;
  Invalidate();
}

bool TVclButtonStyleHook::PressCounts(TMessage& M) {
  // A press on the arrow part of a split button with a drop-down menu is the menu's.
  if (!FHasDropDownMenu || !FControl->HandleAllocated()) return true;
  if ((GetStyle(FControl->Handle()) & BS_SPLITBUTTON) != BS_SPLITBUTTON) return true;
  const Integer x = SignedLo(static_cast<NativeUInt>(M.LParam));
  return x < FControl->ClientWidth() - FSplitWidth;
}

void TVclButtonStyleHook::HandlePress(TMessage& M) {
  if (FAutomaticDrag) {
    SetRedraw(FControl->Handle(), false);
    if (!CallDefaultProcWatched(M)) return;
    SetRedraw(FControl->Handle(), true);
    return;
  }
  if (PressCounts(M)) {
    if (FControl->CanFocus()) {
      // Taking the focus runs OnExit and OnEnter, which may close the form for good, with the
      // button and this hook.
      const TComponentWatch<TWinControl> control(FControl);
      FControl->SetFocus();
      if (!control) return;
    }
    SetCapture(FControl->Handle());
    FPressed = true;
    FMouseDown = true;
  }
  if (!CallDefaultProcWatched(M)) return;
  Invalidate();
}

void TVclButtonStyleHook::WndProc(TMessage& M) {
  switch (M.Msg) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The space bar's press is the focused button's: it ends with the focus (a mouse press
      // ends with its capture).
      if (M.Msg == WM_KILLFOCUS && FPressed && !FMouseDown) FPressed = false;
      SetRedraw(FControl->Handle(), false);
      if (!CallDefaultProcWatched(M)) return;  // OnEnter or OnExit closed the form, with the button
      SetRedraw(FControl->Handle(), true);
      Invalidate();
      return;
    case WM_KEYDOWN:
      if (M.WParam == VK_SPACE) {
        FPressed = true;
        FMouseInControl = true;
        Invalidate();
      }
      CallDefaultProc(M);
      return;
    case WM_KEYUP:
      if (M.WParam == VK_SPACE) {
        FPressed = false;
        FMouseInControl = WindowFromPoint(GetCursorPos()) == FControl->Handle();
        Invalidate();
      }
      CallDefaultProc(M);
      return;
    case CN_NOTIFY:
      if (static_cast<Integer>(M.WParam) == BCN_DROPDOWN) {
        FDropDown = true;
        FControl->Repaint();
        SetRedraw(FControl->Handle(), false);
        if (!CallDefaultProcWatched(M)) return;
        SetRedraw(FControl->Handle(), true);
        FDropDown = false;
        Invalidate();
        return;
      }
      break;
    case WM_LBUTTONDOWN:
      HandlePress(M);
      return;
    case WM_LBUTTONDBLCLK:
      HandlePress(M);
      return;
    case WM_LBUTTONUP: {
      // Only the release of a press of the mouse on the button clicks it: one that a drag from
      // elsewhere brings, over a button the space bar holds down, does not.
      const bool mousePress = FMouseDown;
      FMouseDown = false;  // before the capture goes: giving it up here is no lost press
      if (!FAutomaticDrag && GetCapture() == FControl->Handle()) ReleaseCapture();
      if (!CallDefaultProcWatched(M)) return;
      if (FPressed && mousePress) {
        FPressed = false;
        Invalidate();
        if (FControl->Parent() && FControl->Parent()->HandleAllocated())
          SendMessage(FControl->Parent()->Handle(), WM_COMMAND, static_cast<WPARAM>(BN_CLICKED) << 16,
                      static_cast<LPARAM>(FControl->Handle()));
      }
      return;
    }
    case WM_MOUSEMOVE:
      if (!CallDefaultProcWatched(M)) return;  // OnMouseMove closed the form, with the button
      if (FMouseDown) {
        const TPoint local{SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))};
        const TPoint screen = vcl::ClientToScreen(FControl->Handle(), local);
        const TRect bounds{0, 0, FControl->ClientWidth(), FControl->ClientHeight()};
        FMouseInControl = bounds.Contains(local) && WindowFromPoint(screen) == FControl->Handle();
        if (FPressed != FMouseInControl) {
          FPressed = FMouseInControl;
          Invalidate();
        }
      }
      return;
    case WM_CAPTURECHANGED:
      // Another window took the mouse (or it was let go) while the button was held: the press is
      // over, or a release over the button later, without a press of its own, would click it.
      if (FMouseDown) {
        FMouseDown = false;
        if (FPressed) {
          FPressed = false;
          Invalidate();
        }
      }
      break;
    case CM_MOUSEENTER:
      if (CallDefaultProcWatched(M)) MouseEnter();  // unless OnMouseEnter closed the form
      return;
    case CM_MOUSELEAVE:
      if (CallDefaultProcWatched(M)) MouseLeave();  // unless OnMouseLeave closed the form
      return;
    case WM_PAINT: {
      TPaintStruct ps;
      IPaintDevice* device = reinterpret_cast<IPaintDevice*>(M.WParam);
      if (!device) {
        ps = BeginPaint(FControl->Handle());
        device = ps.Device;
      }
      if (device) {
        TCanvas canvas;
        canvas.SetDevice(device);
        canvas.Font()->Assign(*FControl->Font());
        Paint(canvas);
      }
      if (ps.Device) EndPaint(FControl->Handle(), ps);
      return;
    }
    case WM_ERASEBKGND:
      M.Result = 1;
      return;
    default: break;
  }
  CallDefaultProc(M);
  if ((M.Msg == CM_ENABLEDCHANGED || M.Msg == CM_TEXTCHANGED) && FControl->HandleAllocated() &&
      IsWindowVisible(FControl->Handle())) {
    Invalidate();
    FControl->Update();
  }
}

}  // namespace qvcl
