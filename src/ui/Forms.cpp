#include "ui/Forms.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Thread.h"
#include "ui/CanvasPaint.h"
#include "ui/Menus.h"
#include "ui/WindowHandles.h"

namespace vcl {

namespace {

/// Counts focus moves, so that a handler of a focus message can be seen moving the focus itself.
Integer GFocusCount = 0;

bool SendFocusMessage(HWND AWindow, Cardinal AMsg) {
  const Integer saved = GFocusCount;
  SendMessage(AWindow, AMsg, 0, 0);
  return GFocusCount == saved;
}

bool Same(const void* A, const void* B) { return A == B; }

String ShortHint(const String& AHint) {
  const size_t bar = AHint.find(u'|');
  return bar == String::npos ? AHint : AHint.substr(0, bar);
}

String LongHint(const String& AHint) {
  const size_t bar = AHint.find(u'|');
  return bar == String::npos ? AHint : AHint.substr(bar + 1);
}

TPoint MsgPoint(LPARAM L) {
  return {SignedLo(static_cast<NativeUInt>(L)), SignedHi(static_cast<NativeUInt>(L))};
}

}  // namespace

// ---- TCustomForm -------------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* AOwner) : TWinControl(AOwner), FCanvas(std::make_unique<TCanvas>()) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
  SetVisible(false);
  SetColor(clBtnFace);
  Screen()->FForms.push_back(this);
}

TRect TCustomForm::NormalBounds() const { return FWindowState == wsNormal ? BoundsRect() : FNormalBounds; }

void TCustomForm::SetNormalBounds(const TRect& AValue) {
  FNormalBounds = AValue;
  if (FWindowState == wsNormal) SetBounds(AValue.Left, AValue.Top, AValue.Width(), AValue.Height());
}

void TCustomForm::SetWindowState(TWindowState AValue) {
  if (AValue == FWindowState) return;
  const TRect normal = NormalBounds();
  FRestoreMaximized = AValue == wsMinimized && FWindowState == wsMaximized;
  FWindowState = AValue;
  FNormalBounds = normal;
  // A shown window is minimised, maximised or restored by the window system where it can, which
  // keeps the normal bounds itself and sizes the window: the form follows. Otherwise (a hidden
  // form, a window system without window states) the form takes its bounds here.
  if (HandleAllocated() && Showing())
    if (IWindowSystem* ws = WindowSystem(); ws && ws->SetWindowState(Handle(), AValue)) return;
  switch (AValue) {
    case wsNormal:
      SetBounds(normal.Left, normal.Top, normal.Width(), normal.Height());
      break;
    case wsMaximized: {
      const TRect work = Screen()->MonitorFromRect(normal).WorkareaRect;
      SetBounds(work.Left, work.Top, work.Width(), work.Height());
      break;
    }
    case wsMinimized:
      break;
  }
}

TCustomForm::~TCustomForm() {
  if (TMenuBar* bar = FMenuBar) {
    FMenuBar = nullptr;
    bar->Free();
  }
  if (HandleAllocated()) DestroyHandle();
  TScreen* screen = Screen();
  std::erase(screen->FForms, this);
  if (screen->FActiveCustomForm == this) screen->FActiveCustomForm = nullptr;
  if (screen->FFocusedForm == this) screen->FFocusedForm = nullptr;
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
}

TMainMenu* TCustomForm::Menu() const noexcept { return FMenuBar ? FMenuBar->Menu() : nullptr; }

void TCustomForm::SetMenu(TMainMenu* AValue) {
  if (!AValue) {
    if (TMenuBar* bar = FMenuBar) {
      FMenuBar = nullptr;
      bar->Free();
      Realign();
    }
    return;
  }
  if (!FMenuBar) {
    FMenuBar = new TMenuBar(nullptr);
    FMenuBar->SetParent(this);
  }
  FMenuBar->SetMenu(AValue);
  Realign();
}

void TCustomForm::AlignControls(TControl* AControl, TRect& ARect) {
  if (TMenuBar* bar = FMenuBar; bar && bar->Visible()) {
    // The entries wrap at the form's width: the bar gets the width first, then its height. The
    // bar's OnResize may close the form for good, with the bar.
    const TComponentWatch<TCustomForm> self(this);
    bar->SetBounds(ARect.Left, ARect.Top, ARect.Width(), bar->Height());
    if (!self) return;
    const Integer h = bar->NeededHeight();
    bar->SetBounds(ARect.Left, ARect.Top, ARect.Width(), h);
    if (!self) return;
    ARect.Top += h;
  }
  TWinControl::AlignControls(AControl, ARect);
}

void TCustomForm::CreateParams(TCreateParams& P) {
  TWinControl::CreateParams(P);
  P.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS | WS_TABSTOP);
  P.WndParent = 0;
  switch (FBorderStyle) {
    case bsNone: P.Style |= WS_POPUP; break;
    case bsSingle:
    case bsToolWindow: P.Style |= WS_CAPTION | WS_BORDER | WS_SYSMENU; break;
    case bsDialog: P.Style |= WS_POPUP | WS_CAPTION | WS_DLGFRAME | WS_SYSMENU; break;
    default: P.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU; break;
  }
  if (FBorderStyle == bsToolWindow || FBorderStyle == bsSizeToolWin) P.ExStyle |= WS_EX_TOOLWINDOW;
}

void TCustomForm::SetBorderStyle(TFormBorderStyle AValue) {
  if (FBorderStyle == AValue) return;
  FBorderStyle = AValue;
  RecreateWnd();
}

void TCustomForm::PaintWindow(IPaintDevice& ADevice) {
  static_cast<void>(PaintOnCanvas(this, *FCanvas, ADevice, [this] { Paint(); }));
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::SetActiveControl(TWinControl* AControl) {
  if (FActiveControl == AControl) return;
  if (AControl && (static_cast<TControl*>(AControl) == this || GetParentForm(AControl) != this || !AControl->CanFocus()))
    throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  FActiveControl = AControl;
  if (FActive) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* AControl) {
  const bool wasActive = FActive;
  const TComponentWatch<TCustomForm> self(this);  // OnExit or OnEnter may close the form for good
  SetActiveControl(AControl);
  if (!wasActive && self) SetFocus();
}

void TCustomForm::SetWindowFocus() {
  if (!Showing()) return;
  const HWND h = FActiveControl ? FActiveControl->Handle() : Handle();
  vcl::SetFocus(h);
}

void TCustomForm::SetFocus() {
  if (!Visible() || !Enabled()) throw EInvalidOperation(u"Cannot focus a disabled or invisible window");
  SetActive(true);
}

void TCustomForm::SetActive(bool AValue) {
  FActive = AValue;
  if (!AValue) return;
  if (!FActiveControl) FActiveControl = FindNextControl(nullptr, true, true, false);
  // The keyboard already in a window inside the active control (a grid's in-place editor, which
  // names the grid the active control) stays there: the control put it there itself and would hear
  // it come back from that window, as when the window gives it up.
  if (FActiveControl && FActiveControl->HandleAllocated() && IsWindowWithin(GetFocus(), FActiveControl->Handle()))
    return;
  SetWindowFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* AControl) {
  ++GFocusCount;
  FActiveControl = static_cast<TControl*>(AControl) != this ? AControl : nullptr;
  TScreen* screen = Screen();
  screen->FActiveControl = AControl;
  screen->FActiveCustomForm = this;
  std::erase(screen->FForms, this);
  screen->FForms.insert(screen->FForms.begin(), this);
  if (AControl->ControlState() & csFocusing) return false;
  // A handler of the messages below (OnDeactivate, OnActivate, OnExit, OnEnter) may close the form
  // for good, and AControl goes with it: then neither is touched any more, and the caller hears that
  // the focus went nowhere.
  const TComponentWatch<TCustomForm> self(this);
  const TComponentWatch<TWinControl> control(AControl);
  const auto send = [&](HWND AWindow, Cardinal AMsg) { return SendFocusMessage(AWindow, AMsg) && self && control; };
  AControl->SetControlState(AControl->ControlState() | csFocusing);
  struct TDone {
    const TComponentWatch<TWinControl>& C;
    ~TDone() {
      if (C) C->SetControlState(C->ControlState() & ~csFocusing);
    }
  } done{control};
  // The window system has moved to this form whatever the form left says: an OnDeactivate that
  // raises does not keep this form from becoming the focused one, and its exception goes on once it
  // has.
  std::exception_ptr deactivateFailed;
  const TScopeExit passOn([&] {
    if (deactivateFailed) std::rethrow_exception(deactivateFailed);
  });
  if (screen->FFocusedForm != this) {
    if (TCustomForm* old = screen->FFocusedForm) {
      screen->FFocusedForm = nullptr;
      try {
        if (!send(old->Handle(), CM_DEACTIVATE)) return false;
      } catch (...) {
        if (!self || !control) throw;
        deactivateFailed = std::current_exception();
      }
    }
    screen->FFocusedForm = this;
    if (!send(Handle(), CM_ACTIVATE)) return false;
  }
  if (!FFocusedControl) FFocusedControl = this;
  if (FFocusedControl != AControl) {
    TWinControl* const left = FFocusedControl;
    const TComponentWatch<TWinControl> leftThere(left);
    try {
      while (FFocusedControl && !FFocusedControl->ContainsControl(AControl)) {
        const HWND h = FFocusedControl->Handle();
        FFocusedControl = FFocusedControl->Parent();
        if (!send(h, CM_EXIT)) return false;
      }
    } catch (...) {
      // An OnExit that raises refuses the change: the control that had the focus keeps it, and the
      // caller hears the exception.
      if (self && leftThere && static_cast<TControl*>(left) != this) RefuseFocusChange(left);
      throw;
    }
    while (FFocusedControl != AControl) {
      TWinControl* step = AControl;
      while (step->Parent() != FFocusedControl) step = step->Parent();
      FFocusedControl = step;
      if (!send(step->Handle(), CM_ENTER)) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(AControl));
    if (!self || !control) return false;
  }
  if (screen->OnActiveControlChange) screen->OnActiveControlChange(screen);
  return self && control;
}

void TCustomForm::RefuseFocusChange(TWinControl* AControl) noexcept {
  FFocusedControl = AControl;
  FActiveControl = AControl;
  Screen()->FActiveControl = AControl;
  // The window system has already moved the keyboard to the new control: it goes back.
  try {
    if (AControl->CanFocus()) vcl::SetFocus(AControl->Handle());
  } catch (...) {
  }
}

void TCustomForm::DefocusControl(TWinControl* AControl, bool ARemoving) {
  if (ARemoving && FFocusedControl && AControl->ContainsControl(FFocusedControl)) FFocusedControl = AControl->Parent();
  if (FActiveControl && AControl->ContainsControl(FActiveControl)) SetActiveControl(nullptr);
}

void TCustomForm::CMActivate(TMessage&) {
  FActive = true;
  Activate();
}

void TCustomForm::CMDeactivate(TMessage&) {
  FActive = false;
  Deactivate();
}

void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
  if (Screen()->OnActiveFormChange) Screen()->OnActiveFormChange(Screen());
}

void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::CMDialogKey(TMessage& M) {
  const TShiftState shift = KeyboardShiftState();
  if (!(shift & ssAlt)) {
    switch (M.WParam) {
      case VK_TAB:
        if (!(shift & ssCtrl)) {
          SelectNext(FActiveControl, !(shift & ssShift), true);
          M.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (FActiveControl && FActiveControl->Parent()) {
          FActiveControl->Parent()->SelectNext(FActiveControl, M.WParam == VK_RIGHT || M.WParam == VK_DOWN, false);
          M.Result = 1;
        }
        return;
      default: break;
    }
  }
  Inherited<TWinControl>(M);
}

void TCustomForm::MouseWheelHandler(TMessage& M) {
  if (FFocusedControl && static_cast<TControl*>(FFocusedControl) != this)
    M.Result = FFocusedControl->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
  else
    M.Result = Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}

void TCustomForm::CMShowingChanged(TMessage& M) {
  if (Showing()) {
    // OnShow or OnActivate may close the form for good: then the showing ends there.
    const TComponentWatch<TCustomForm> self(this);
    FBeingShown = true;
    const TScopeExit shown([&self] {
      if (self) self->FBeingShown = false;
    });
    if (!Survives(this, [this] { DoShow(); })) return;
    Inherited<TWinControl>(M);
    if (FWindowState != wsNormal && HandleAllocated())
      if (IWindowSystem* ws = WindowSystem()) ws->SetWindowState(Handle(), FWindowState);
    for (TCustomForm* f : Screen()->FForms)
      if (f != this) f->FActive = false;
    SetActive(true);
  } else {
    // The first other shown form that takes input gets the keyboard when the focused form goes.
    const auto activateAnother = [](const TCustomForm* AGone) {
      for (TCustomForm* f : Screen()->FForms)
        if (f != AGone && f->Showing() && f->Enabled()) {
          f->SetActive(true);
          break;
        }
    };
    // OnHide may close the form for good: then the hiding ends there, and when the form had the
    // focus (which nobody has now) another form takes it as after any hiding.
    const bool hadFocusBefore = Screen()->FFocusedForm == this;
    if (OnHide && !Survives(this, [this] { OnHide(this); })) {
      if (hadFocusBefore && !Screen()->FFocusedForm) activateAnother(nullptr);
      return;
    }
    const bool hadFocus = Screen()->FFocusedForm == this;
    // The window hidden takes the focus from the form's control, whose handlers (a popup or a list
    // closing, the value it takes) may close the form for good: then the hiding ends there too.
    if (!Survives(this, [&] { Inherited<TWinControl>(M); })) {
      if (hadFocus && !Screen()->FFocusedForm) activateAnother(nullptr);
      return;
    }
    FActive = false;
    if (hadFocus) {
      Screen()->FFocusedForm = nullptr;
      activateAnother(this);
    }
  }
}

void TCustomForm::Show() {
  // OnShow or OnActivate may close the form for good.
  if (!Survives(this, [this] { SetVisible(true); })) return;
  if (Showing() && !FActive) SetActive(true);
}

Integer TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || FModal) throw EInvalidOperation(u"Cannot make a visible window modal");
  // The window holding the mouse hears that its drag is over (a grid's range selection, a sizing)
  // before the mouse is taken from it: the release will come to the dialog, not to it.
  if (const HWND captured = GetCapture()) {
    const TComponentWatch<TCustomForm> alive(this);  // its handler may free this form
    SendMessage(captured, WM_CANCELMODE, 0, 0);
    if (!alive) return mrCancel;
  }
  ReleaseCapture();
  FModal = true;
  // The other forms take no input while this one is modal.
  std::vector<TCustomForm*> disabled;
  for (TCustomForm* f : Screen()->FForms)
    if (f != this && f->Enabled()) {
      f->SetEnabled(false);
      disabled.push_back(f);
    }
  // The form that had the keyboard gets it back at the end, at the control it had: nothing else
  // gives it back where no window manager activates a window by itself.
  // A handler may free the form while it is modal: the loop then ends, and nothing of the freed
  // form is touched.
  const TComponentWatch<TCustomForm> self(this);
  struct TRestore {
    const TComponentWatch<TCustomForm>& Self;
    std::vector<TCustomForm*>& Forms;
    TCustomForm* Active;
    ~TRestore() {
      if (Self) Self->FModal = false;
      const auto alive = [](TCustomForm* AF) {
        return std::find(Screen()->FForms.begin(), Screen()->FForms.end(), AF) != Screen()->FForms.end();
      };
      for (TCustomForm* f : Forms)
        if (alive(f)) f->SetEnabled(true);
      if (Active && Active != Self.Get() && alive(Active) && Active->Visible() && Active->Enabled()) {
        try {
          Active->SetFocus();
        } catch (const Exception&) {
          // A form that cannot take the focus now keeps it from nobody.
        }
      }
    }
  } restore{self, disabled, Screen()->ActiveCustomForm()};
  Show();
  if (!self) return mrCancel;
  {
    // The form goes away however the loop ends: a handler of the closing may raise to the caller.
    TScopeExit hide([&] {
      if (self) Hide();
    });
    FModalResult = mrNone;
    do {
      const bool more = Application()->HandleMessage();
      if (!self) return mrCancel;
      if (!more) {
        FModalResult = mrCancel;
        break;
      }
      if (Application()->Terminated()) {
        FModalResult = mrCancel;
      } else if (FModalResult != mrNone) {
        TCloseAction action = caNone;
        const bool canClose = CloseQuery();
        if (!self) return mrCancel;
        if (canClose) {
          action = caHide;
          DoClose(action);
          if (!self) return mrCancel;
        }
        if (action == caNone) FModalResult = mrNone;
      }
    } while (FModalResult == mrNone);
  }
  return FModalResult;
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TCustomForm::Close() {
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  // OnCloseQuery and OnClose may free the form: nothing of it is touched afterwards.
  const TComponentWatch<TCustomForm> self(this);
  if (!CloseQuery() || !self) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (!self || action == caNone) return;
  if (Application()->MainForm() == this) Application()->Terminate();
  if (action == caFree) Release();
  else Hide();
}

void TCustomForm::Release() {
  if (HandleAllocated()) PostMessage(Handle(), CM_RELEASE, 0, 0);
  else Free();
}

// A modal form under a modal one of its own takes no close from the window manager, as it takes no
// click: kept, the request would end it as cancelled once the other is done, and its edits with it.
void TCustomForm::WMClose(TMessage&) {
  if (FModal && HandleAllocated() && !IsWindowEnabled(Handle())) return;
  Close();
}

void TCustomForm::WMActivateApp(TMessage& M) { Application()->ActivationChanged(M.WParam != 0); }

void TCustomForm::CMRelease(TMessage&) { Free(); }

// ---- TFrame ------------------------------------------------------------------------------------

TFrame::TFrame(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
}

// ---- TApplication ------------------------------------------------------------------------------

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  SetMessageHook(nullptr);
  SetExceptionReporter(nullptr);
  StopHintTimer();
}

void TApplication::ProcessMessages() { PumpMessages(); }

bool TApplication::HandleMessage() {
  // Calls other threads queued for the main thread (dialogs asked from a worker) come first.
  if (CheckSynchronize()) return true;
  TMsg msg;
  if (PeekMessage(msg, true)) {
    try {
      if (!ProcessMessage(msg)) DispatchMessage(msg);
    } catch (...) {
      HandleException(this);
    }
    return true;
  }
  IWindowSystem* ws = WindowSystem();
  return ws != nullptr && ws->ProcessEvents(true);
}

void TApplication::Run() {
  while (!FTerminated && HandleMessage()) {
  }
}

void TApplication::HandleException(TObject* Sender) {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const Exception& e) {
    bool taken = false;
    if (OnException) {
      OnException(Sender, e);
      taken = true;
    }
    DispatchEvents([&](TApplicationEvents* AC) {
      if (!AC->OnException) return false;
      AC->OnException(Sender, e);
      taken = true;
      return false;
    });
    if (!taken) FLastExceptionText = e.Message();
  } catch (const std::exception& e) {
    FLastExceptionText = String(e.what(), e.what() + std::char_traits<char>::length(e.what()));
  } catch (...) {
    FLastExceptionText = u"Unknown exception";
  }
}

bool TApplication::ProcessMessage(TMsg& Msg) {
  bool handled = false;
  if (OnMessage) OnMessage(Msg, handled);
  DispatchEvents([&](TApplicationEvents* AC) {
    if (!handled && AC->OnMessage) AC->OnMessage(Msg, handled);
    return handled;
  });
  if (handled) return true;
  const Cardinal m = Msg.message;
  const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  const bool buttonDown = m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_MBUTTONDOWN ||
                          m == WM_LBUTTONDBLCLK || m == WM_RBUTTONDBLCLK || m == WM_MBUTTONDBLCLK;
  if (keyDown || buttonDown) CancelHint();
  if (m == WM_MOUSEMOVE) TrackMouse(Msg);
  if (m == WM_MOUSELEAVE && FMouseControl) {
    // Out of the window: the control under the mouse and any pending hint are left.
    TControl* old = FMouseControl;
    FMouseControl = nullptr;
    CancelHint();
    old->Perform(CM_MOUSELEAVE, 0, 0);
  }
  if (buttonDown) {
    // A press in an inactive form activates it first.
    if (auto* form = dynamic_cast<TCustomForm*>(FindControl(GetTopLevel(Msg.hwnd)));
        form && !form->Active() && form->Enabled() && form->Showing())
      form->SetActive(true);
  }
  return IsKeyMsg(Msg);
}

template <class F>
void TApplication::DispatchEvents(F AEvent) {
  if (FEventComponents.empty()) return;
  // A handler may free components or make new ones: the list is walked as it was, skipping those
  // that went away meanwhile.
  const std::vector<TApplicationEvents*> list = FEventComponents;
  const bool outer = FDispatchCancelled;
  FDispatchCancelled = false;
  for (TApplicationEvents* c : list) {
    if (FDispatchCancelled) break;
    if (std::find(FEventComponents.begin(), FEventComponents.end(), c) == FEventComponents.end()) continue;
    if (AEvent(c)) break;
  }
  FDispatchCancelled = outer;
}

bool TApplication::ActionEvent(TBasicAction* AAction, bool AUpdate) {
  bool handled = false;
  if (TActionEvent& own = AUpdate ? OnActionUpdate : OnActionExecute) own(AAction, handled);
  DispatchEvents([&](TApplicationEvents* AC) {
    if (TActionEvent& e = AUpdate ? AC->OnActionUpdate : AC->OnActionExecute; !handled && e) e(AAction, handled);
    return handled;
  });
  return handled;
}

void TApplication::ActivationChanged(bool AActive) {
  if (FActive == AActive) return;
  FActive = AActive;
  if (TNotifyEvent& own = AActive ? OnActivate : OnDeactivate) own(this);
  DispatchEvents([&](TApplicationEvents* AC) {
    if (TNotifyEvent& e = AActive ? AC->OnActivate : AC->OnDeactivate) e(this);
    return false;
  });
}

TApplicationEvents::TApplicationEvents(TComponent* AOwner) : TComponent(AOwner) {
  auto& list = Application()->FEventComponents;
  list.insert(list.begin(), this);
}

TApplicationEvents::~TApplicationEvents() { std::erase(Application()->FEventComponents, this); }

void TApplicationEvents::Activate() {
  auto& list = Application()->FEventComponents;
  std::erase(list, this);
  list.insert(list.begin(), this);
}

void TApplicationEvents::CancelDispatch() { Application()->FDispatchCancelled = true; }

namespace {
std::atomic<TShortCutHook> gShortCutHook{nullptr};
}  // namespace

TShortCutHook SetShortCutHook(TShortCutHook AHook) noexcept { return gShortCutHook.exchange(AHook); }

namespace {
/// The form of the control behind AWindow; null for none.
TCustomForm* FormOfWindow(HWND AWindow) {
  TWinControl* control = FindControl(AWindow);
  return control ? GetParentForm(control) : nullptr;
}

/// The form's menu bar when it can be entered: showing, enabled, with entries, on an enabled form.
TMenuBar* UsableMenuBar(TCustomForm* AForm) {
  TMenuBar* bar = AForm ? AForm->MenuBar() : nullptr;
  return bar && AForm->Enabled() && bar->Showing() && bar->Enabled() && bar->EntryCount() > 0 ? bar : nullptr;
}
}  // namespace

bool TApplication::IsKeyMsg(TMsg& Msg) {
  if (Msg.message < WM_KEYFIRST || Msg.message > WM_KEYLAST) return false;
  if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN)
    if (const TShortCutHook hook = gShortCutHook.load(); hook && hook(Msg)) return true;
  const HWND target = GetCapture() ? GetCapture() : Msg.hwnd;
  if (MenuKey(Msg, FormOfWindow(target))) return true;
  if (SendMessage(target, CN_BASE + Msg.message, Msg.wParam, Msg.lParam) != 0) return true;
  // Alt with a letter no control of the form took drops the menu bar's entry with that letter.
  if (Msg.message == WM_SYSCHAR)
    if (TMenuBar* bar = UsableMenuBar(FormOfWindow(target))) return bar->Accelerator(static_cast<Char>(Msg.wParam));
  return false;
}

bool TApplication::MenuKey(TMsg& Msg, TCustomForm* AForm) {
  const Cardinal m = Msg.message;
  const Word key = static_cast<Word>(Msg.wParam);
  if (m == WM_CHAR || m == WM_SYSCHAR) {
    FAltAlone = false;
    return false;
  }
  if (m == WM_KEYUP || m == WM_SYSKEYUP) {
    if (key != VK_MENU) return false;
    const bool alone = FAltAlone;
    FAltAlone = false;
    TMenuBar* bar = alone ? UsableMenuBar(AForm) : nullptr;
    if (!bar) return false;
    bar->TrackMenu(-1, false);
    return true;
  }
  if (m != WM_KEYDOWN && m != WM_SYSKEYDOWN) return false;
  FAltAlone = key == VK_MENU;
  if (key == VK_MENU || key == VK_SHIFT || key == VK_CONTROL) return false;
  const TShiftState shift = KeyboardShiftState() & (ssShift | ssCtrl | ssAlt);
  if (key == VK_F10 && shift == 0) {
    TMenuBar* bar = UsableMenuBar(AForm);
    if (!bar) return false;
    bar->TrackMenu(-1, false);
    return true;
  }
  if (AForm && AForm->OnShortCut) {
    bool handled = false;
    // A handler that frees the form ends the key there.
    if (!Survives(AForm, [&] { AForm->OnShortCut(Msg, handled); }) || handled) return true;
  }
  TMainMenu* menu = AForm && AForm->Enabled() ? AForm->Menu() : nullptr;
  return menu && menu->IsShortCut(ShortCut(key, shift));
}

void TApplication::TrackMouse(TMsg& Msg) {
  // While a control holds the mouse, it stays the one under it.
  if (GetCapture()) return;
  TWinControl* w = FindControl(Msg.hwnd);
  TControl* c = w;
  if (w)
    if (TControl* g = w->ControlAtPos(MsgPoint(Msg.lParam), true)) c = g;
  if (c == FMouseControl) return;
  TControl* old = FMouseControl;
  FMouseControl = c;
  if (old) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (c && FMouseControl == c) {
    c->Perform(CM_MOUSEENTER, 0, 0);
    // OnMouseEnter may close the form for good: the control is gone then (and forgotten here).
    if (FMouseControl != c) return;
    FHint = LongHint(c->Hint());
    if (OnHint) OnHint(this);
    DispatchEvents([this](TApplicationEvents* AC) {
      if (AC->OnHint) AC->OnHint(this);
      return false;
    });
  }
}

void TApplication::SetShowHint(bool AValue) {
  FShowHint = AValue;
  if (!AValue) CancelHint();
}

void TApplication::StopHintTimer() {
  if (FHintTimer) KillTimerProc(FHintTimer);
  FHintTimer = 0;
}

void TApplication::CancelHint() {
  StopHintTimer();
  if (!FActiveHint.empty()) {
    FActiveHint.clear();
    if (IWindowSystem* ws = WindowSystem()) ws->ShowHint({}, u"");
  }
  FHintControl = nullptr;
}

void TApplication::HintMouseMessage(TControl* AControl, TMessage& M) {
  if (!FShowHint) return;
  TControl* hc = AControl;
  while (hc && !hc->ShowHint()) hc = hc->Parent();
  if (hc && ShortHint(hc->Hint()).empty()) hc = nullptr;
  if (hc == FHintControl) return;
  const bool wasShowing = !FActiveHint.empty();
  CancelHint();
  if (!hc) return;
  FHintControl = hc;
  FHintTimer = SetTimerProc(static_cast<Cardinal>(wasShowing ? FHintShortPause : FHintPause), [this] { ShowHintNow(); });
}

void TApplication::ShowHintNow() {
  StopHintTimer();
  TControl* control = FHintControl;
  if (!control) return;
  THintInfo info;
  info.HintControl = control;
  const TPoint cursor = GetCursorPos();
  info.CursorPos = control->ScreenToClient(cursor);
  info.HintPos = {cursor.X, cursor.Y + 20};
  info.HintStr = ShortHint(control->Hint());
  info.HideTimeout = FHintHidePause;
  info.CursorRect = control->ClientRect();
  bool canShow = control->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  DispatchEvents([&](TApplicationEvents* AC) {
    if (canShow && AC->OnShowHint) AC->OnShowHint(info.HintStr, canShow, info);
    return !canShow;
  });
  if (!canShow || info.HintStr.empty()) return;
  FActiveHint = info.HintStr;
  if (IWindowSystem* ws = WindowSystem()) ws->ShowHint(info.HintPos, FActiveHint);
  // The hint hides after its time; the control keeps it from showing again until the mouse leaves.
  FHintTimer = SetTimerProc(static_cast<Cardinal>(std::max<Integer>(info.HideTimeout, 1)), [this] {
    StopHintTimer();
    if (!FActiveHint.empty()) {
      FActiveHint.clear();
      if (IWindowSystem* ws = WindowSystem()) ws->ShowHint({}, u"");
    }
  });
}

void TApplication::ControlDestroyed(TControl* AControl) {
  if (Same(FMouseControl, AControl)) FMouseControl = nullptr;
  if (Same(FHintControl, AControl)) CancelHint();
  if (Same(FMainForm, AControl)) FMainForm = nullptr;
  TScreen* screen = Screen();
  if (Same(screen->FActiveControl, AControl)) screen->FActiveControl = nullptr;
  for (TCustomForm* f : screen->FForms) {
    if (Same(f->FActiveControl, AControl)) f->FActiveControl = nullptr;
    if (Same(f->FFocusedControl, AControl)) f->FFocusedControl = nullptr;
  }
}

// ---- TScreen -----------------------------------------------------------------------------------

Integer TScreen::Width() const {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->ScreenRect().Width() : 1920;
}

Integer TScreen::Height() const {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->ScreenRect().Height() : 1080;
}

Integer TScreen::MonitorCount() const {
  IWindowSystem* ws = WindowSystem();
  return ws ? std::max<Integer>(1, ws->MonitorCount()) : 1;
}

TMonitor TScreen::Monitors(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= MonitorCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  IWindowSystem* ws = WindowSystem();
  if (!ws) return TMonitor{0, TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1080}};
  return TMonitor{AIndex, ws->MonitorBounds(AIndex), ws->MonitorWorkArea(AIndex)};
}

namespace {
/// The squared distance from APoint to R (0 inside).
int64_t DistanceSquared(const TRect& R, TPoint APoint) {
  const int64_t dx = APoint.X < R.Left ? R.Left - APoint.X : (APoint.X >= R.Right ? APoint.X - R.Right + 1 : 0);
  const int64_t dy = APoint.Y < R.Top ? R.Top - APoint.Y : (APoint.Y >= R.Bottom ? APoint.Y - R.Bottom + 1 : 0);
  return dx * dx + dy * dy;
}
}  // namespace

TMonitor TScreen::MonitorFromPoint(TPoint APoint) const {
  TMonitor best = Monitors(0);
  int64_t bestDistance = DistanceSquared(best.BoundsRect, APoint);
  for (Integer i = 1; i < MonitorCount() && bestDistance > 0; ++i) {
    const TMonitor m = Monitors(i);
    if (const int64_t d = DistanceSquared(m.BoundsRect, APoint); d < bestDistance) {
      best = m;
      bestDistance = d;
    }
  }
  return best;
}

TMonitor TScreen::MonitorFromRect(const TRect& ARect) const {
  int64_t bestArea = 0;
  Integer best = -1;
  for (Integer i = 0; i < MonitorCount(); ++i) {
    const TRect b = Monitors(i).BoundsRect;
    const int64_t w = std::min(b.Right, ARect.Right) - std::max(b.Left, ARect.Left);
    const int64_t h = std::min(b.Bottom, ARect.Bottom) - std::max(b.Top, ARect.Top);
    if (w > 0 && h > 0 && w * h > bestArea) {
      bestArea = w * h;
      best = i;
    }
  }
  if (best >= 0) return Monitors(best);
  return MonitorFromPoint({(ARect.Left + ARect.Right) / 2, (ARect.Top + ARect.Bottom) / 2});
}

TRect TScreen::WorkAreaRect() const {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->WorkArea() : TRect{0, 0, 1920, 1080};
}

void TScreen::SetCursor(TCursor AValue) {
  FCursor = AValue;
  if (IWindowSystem* ws = WindowSystem()) ws->SetScreenCursor(AValue);
}

Integer TScreen::PixelsPerInch() const {
  IWindowSystem* ws = WindowSystem();
  return ws ? ws->PixelsPerInch() : 96;
}

TCustomForm* TScreen::CustomForms(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= CustomFormCount()) throw EListError(u"List index out of bounds (" + IntToStr(AIndex) + u")");
  return FForms[static_cast<size_t>(AIndex)];
}

// ---- The process's objects ---------------------------------------------------------------------

TApplication* Application() {
  static std::unique_ptr<TApplication> application = [] {
    auto app = std::make_unique<TApplication>();
    SetMessageHook([](TMsg& AM) { return Application()->ProcessMessage(AM); });
    SetExceptionReporter([] { Application()->HandleException(nullptr); });
    return app;
  }();
  return application.get();
}

TScreen* Screen() {
  static std::unique_ptr<TScreen> screen = std::make_unique<TScreen>();
  return screen.get();
}

void ControlDestroyed(TControl* AControl) { Application()->ControlDestroyed(AControl); }

void HintMouseMessage(TControl* AControl, TMessage& M) { Application()->HintMouseMessage(AControl, M); }

namespace {

// The sides a press on the border at AHit moves; 0 for anything but a border or a corner.
Integer ResizeEdges(LRESULT AHit) noexcept {
  switch (AHit) {
    case HTLEFT: return weLeft;
    case HTRIGHT: return weRight;
    case HTTOP: return weTop;
    case HTBOTTOM: return weBottom;
    case HTTOPLEFT: return weTop | weLeft;
    case HTTOPRIGHT: return weTop | weRight;
    case HTBOTTOMLEFT: return weBottom | weLeft;
    case HTBOTTOMRIGHT: return weBottom | weRight;
    default: return 0;
  }
}

}  // namespace

void TCustomForm::WMNCLButtonDown(TMessage& M) {
  const LRESULT hit = static_cast<LRESULT>(M.WParam);
  switch (hit) {
    case HTCAPTION:
      if (HandleAllocated())
        if (IWindowSystem* ws = WindowSystem()) ws->BeginMoveWindow(Handle());
      break;
    case HTCLOSE: Perform(WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case HTMINBUTTON: Perform(WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case HTMAXBUTTON: Perform(WM_SYSCOMMAND, FWindowState == wsMaximized ? SC_RESTORE : SC_MAXIMIZE, 0); break;
    default: {
      const Integer edges = ResizeEdges(hit);
      if (!edges || !HandleAllocated() || FWindowState != wsNormal) break;
      if (IWindowSystem* ws = WindowSystem(); ws && ws->BeginResizeWindow(Handle(), edges)) break;
      FSizingEdges = edges;
      FSizingFrom = {SignedLo(static_cast<NativeUInt>(M.LParam)), SignedHi(static_cast<NativeUInt>(M.LParam))};
      FSizingBounds = BoundsRect();
      SetCapture(Handle());
      break;
    }
  }
}

void TCustomForm::WMSizingMouse(TMessage& M) {
  if (!FSizingEdges) {
    Inherited<TWinControl>(M);
    return;
  }
  if (M.Msg != WM_MOUSEMOVE) {
    // The release, a cancel or the capture taken elsewhere ends the drag; the capture taken for it
    // goes back unless it is already gone.
    const bool captured = GetCapture() == Handle();
    FSizingEdges = 0;
    if (M.Msg != WM_CAPTURECHANGED && captured) ReleaseCapture();
    return;
  }
  // The pointer's screen position now: a move queued before the left or top edge followed the one
  // ahead of it carries client coordinates of the form's old place.
  const TPoint at = GetCursorPos();
  const Integer dx = at.X - FSizingFrom.X, dy = at.Y - FSizingFrom.Y;
  // Never smaller than the frame: the client area keeps at least nothing.
  const TRect client = GetClientInWindow(Handle());
  const Integer minW = Width() - client.Width(), minH = Height() - client.Height();
  TRect r = FSizingBounds;
  if (FSizingEdges & weLeft) r.Left = std::min(r.Left + dx, r.Right - minW);
  if (FSizingEdges & weRight) r.Right = std::max(r.Right + dx, r.Left + minW);
  if (FSizingEdges & weTop) r.Top = std::min(r.Top + dy, r.Bottom - minH);
  if (FSizingEdges & weBottom) r.Bottom = std::max(r.Bottom + dy, r.Top + minH);
  Integer w = r.Width(), h = r.Height();
  Constraints()->Apply(w, h);
  // The sides not pressed stay where they are.
  SetBounds(FSizingEdges & weLeft ? r.Right - w : r.Left, FSizingEdges & weTop ? r.Bottom - h : r.Top, w, h);
}

void TCustomForm::WMSysCommand(TMessage& M) {
  switch (M.WParam & 0xFFF0) {
    case SC_CLOSE: Close(); break;
    case SC_MINIMIZE: SetWindowState(wsMinimized); break;
    case SC_MAXIMIZE: SetWindowState(wsMaximized); break;
    case SC_RESTORE: SetWindowState(RestoresMaximized() ? wsMaximized : wsNormal); break;
    default: break;
  }
}

}  // namespace vcl
