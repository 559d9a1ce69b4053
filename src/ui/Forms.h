// Forms, frames, the application object and the screen of the visual layer. A form is a top-level
// windowed control: it keeps its active control and moves the focus through enter and exit
// notifications, handles the dialog keys (Tab, arrows), runs modal message loops and closes through
// OnCloseQuery and OnClose. The application object owns the message loop (ProcessMessages,
// HandleMessage), turns key messages into the class library's CN_ and CM_ messages first, tracks
// the control under the mouse (enter and leave) and shows hints after a pause.
//
//   vcl::THeadlessWindowSystem ws;
//   vcl::TScopedWindowSystem installed(&ws);
//   auto* form = new vcl::TForm(nullptr);
//   form->SetBounds(0, 0, 400, 300);
//   form->Show();
//   vcl::Application()->ProcessMessages();   // queued input, timers and paints
//   form->Free();
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/Controls.h"

namespace vcl {

class TApplication;
TApplication* Application();
class TMainMenu;
class TMenuBar;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
/// How a top-level window is shown: normal, minimised or maximised (the window system's numbers).
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
/// Where a form asks to be placed when shown. The form itself keeps only the request; the services
/// that show it (the platform's modal-dialog service) act on it.
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
using TCloseEvent = TMethod<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = TMethod<void(TObject* Sender, bool& CanClose)>;
/// A key press offered to the form as a short cut (WM_KEYDOWN or WM_SYSKEYDOWN); Handled: taken.
using TShortCutEvent = TMethod<void(TMsg& Msg, bool& Handled)>;

class TCustomForm : public TWinControl {
  VCL_CLASS(TCustomForm, TWinControl)
  VCL_MESSAGE_HANDLERS(TCustomForm, TWinControl, {CM_ACTIVATE, &TCustomForm::CMActivate},
                       {CM_DEACTIVATE, &TCustomForm::CMDeactivate}, {CM_DIALOGKEY, &TCustomForm::CMDialogKey},
                       {WM_CLOSE, &TCustomForm::WMClose}, {CM_RELEASE, &TCustomForm::CMRelease},
                       {WM_ACTIVATEAPP, &TCustomForm::WMActivateApp},
                       {CM_SHOWINGCHANGED, &TCustomForm::CMShowingChanged},
                       {WM_NCLBUTTONDOWN, &TCustomForm::WMNCLButtonDown}, {WM_SYSCOMMAND, &TCustomForm::WMSysCommand},
                       {WM_MOUSEMOVE, &TCustomForm::WMSizingMouse}, {WM_LBUTTONUP, &TCustomForm::WMSizingMouse},
                       {WM_CAPTURECHANGED, &TCustomForm::WMSizingMouse}, {WM_CANCELMODE, &TCustomForm::WMSizingMouse})
 public:
  /// A hidden form, Color clBtnFace, entered in the screen's forms.
  explicit TCustomForm(TComponent* AOwner = nullptr);
  ~TCustomForm() override;

  /// The canvas of the form's client area; it draws only while the form paints (OnPaint).
  TCanvas* Canvas() const noexcept { return FCanvas.get(); }

  /// The control that has (or gets, when the form is activated) the focus; null: the form itself.
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  /// Raises EInvalidOperation "Cannot focus a disabled or invisible window" for a control of
  /// another form or one that cannot take the focus; an active form moves the focus at once.
  void SetActiveControl(TWinControl* AControl);
  /// Makes AControl the active control and activates the form.
  void FocusControl(TWinControl* AControl);
  /// Moves the form's focus to AControl (already focused by the window functions): CM_DEACTIVATE
  /// and CM_ACTIVATE between forms, CM_EXIT up from the control that had it, CM_ENTER down to the
  /// new one, CM_FOCUSCHANGED. False when a handler moved the focus elsewhere meanwhile. An OnExit
  /// that raises refuses the change: the control that had the focus keeps it (the window focus
  /// going back to it), and the exception goes on to the caller.
  bool SetFocusedControl(TWinControl* AControl);
  /// AControl goes away or cannot keep the focus: the form's focus moves off it.
  void DefocusControl(TWinControl* AControl, bool ARemoving);
  /// Whether the form is the active one.
  bool Active() const noexcept { return FActive; }
  bool KeyPreview() const noexcept { return FKeyPreview; }
  void SetKeyPreview(bool AValue) noexcept { FKeyPreview = AValue; }
  Integer ModalResult() const noexcept { return FModalResult; }
  void SetModalResult(Integer AValue) noexcept { FModalResult = AValue; }
  bool Modal() const noexcept { return FModal; }
  TFormBorderStyle BorderStyle() const noexcept { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle AValue);
  TPosition Position() const noexcept { return FPosition; }
  void SetPosition(TPosition AValue) noexcept { FPosition = AValue; }
  /// wsMaximized makes the form cover the work area of the monitor nearest to its normal bounds,
  /// keeping those; wsNormal gives them back; wsMinimized keeps the bounds. The window system
  /// minimises, maximises or restores the window at once when it is shown, else when it shows.
  TWindowState WindowState() const noexcept { return FWindowState; }
  void SetWindowState(TWindowState AValue);
  /// A minimized form that was maximized when it was minimized: restoring it (SC_RESTORE)
  /// maximizes it again.
  bool RestoresMaximized() const noexcept { return FWindowState == wsMinimized && FRestoreMaximized; }
  /// The bounds of the form in the normal state (screen coordinates); its bounds while normal.
  TRect NormalBounds() const;
  /// Sets the normal bounds; a normal form moves there at once, a maximized one when restored.
  void SetNormalBounds(const TRect& AValue);

  /// The form's main menu (not owned; forgotten when it is freed); null: none. Its entries show in
  /// the form's menu bar, a band at the top of the client area above the aligned controls (controls
  /// placed at fixed positions should leave its height free); a main menu's shortcuts click its
  /// entries before any control sees the key.
  TMainMenu* Menu() const noexcept;
  /// Shows AValue in the menu bar, made on first need; null takes the menu bar away.
  void SetMenu(TMainMenu* AValue);
  /// The menu bar; null while the form has no menu.
  TMenuBar* MenuBar() const noexcept { return FMenuBar; }

  /// The form is in the middle of being shown (from the start of OnShow until it is active).
  bool BeingShown() const noexcept { return FBeingShown; }

  /// Shows the form and activates it.
  void Show();
  void Hide() { SetVisible(false); }
  /// Shows the form and runs the message loop until ModalResult becomes non-zero (and closing
  /// allows it), then hides it; returns ModalResult. Raises EInvalidOperation "Cannot make a visible
  /// window modal" for a visible or disabled form; when nothing can arrive any more (a window system
  /// without input) the loop ends with mrCancel instead of waiting forever.
  Integer ShowModal();
  /// Closes: a modal form gets ModalResult mrCancel; otherwise OnCloseQuery, then OnClose with
  /// caHide (the main form ends the application; caFree releases the form).
  void Close();
  /// True when OnCloseQuery allows closing.
  virtual bool CloseQuery();
  /// Frees the form once the messages being handled are done (CM_RELEASE posted).
  void Release();
  /// Activates the form; raises EInvalidOperation "Cannot focus a disabled or invisible window"
  /// when it is hidden or disabled.
  void SetFocus() override;
  bool CanFocus() override { return Visible() && Enabled(); }
  bool Showing() const override { return TWinControl::Showing(); }
  void MouseWheelHandler(TMessage& Message) override;

  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  /// Asked for every key press of the form's controls before the form's main menu; a press it
  /// handles reaches neither the menu nor any control.
  TShortCutEvent OnShortCut;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void PaintWindow(IPaintDevice& ADevice) override;
  /// Places the menu bar at the top, then the aligned controls below it.
  void AlignControls(TControl* AControl, TRect& ARect) override;
  /// Paints the client area: OnPaint here.
  virtual void Paint();
  virtual void Activate();
  virtual void Deactivate();
  virtual void DoClose(TCloseAction& Action);
  /// The form is being shown: OnShow here.
  virtual void DoShow();
  /// Makes the form the active one and puts the keyboard focus on its active control (the first
  /// tab stop when it has none); a focus already in a window inside that control stays there.
  void SetActive(bool AValue);
  void SetWindowFocus();

  void CMActivate(TMessage& M);
  void CMDeactivate(TMessage& M);
  void CMDialogKey(TMessage& M);
  void WMClose(TMessage& M);
  /// The application gained (WParam 1) or lost the activation: the application is told.
  void WMActivateApp(TMessage& M);
  void CMRelease(TMessage& M);
  void CMShowingChanged(TMessage& M);
  /// A press on a styled frame (WParam: the hit-test answer): the caption moves the window, the
  /// caption buttons send their WM_SYSCOMMAND, a border or corner resizes a normal (not maximized)
  /// window: the window system's resize, or, when it has none, the form follows the drag itself
  /// (the mouse captured) until the left button is released or the capture goes.
  void WMNCLButtonDown(TMessage& M);
  /// While the form follows a resize drag: moves size the form (the sides pressed follow the
  /// mouse, never smaller than the frame or the constraints), the release or a lost capture ends it.
  /// Otherwise the form's usual handling.
  void WMSizingMouse(TMessage& M);
  /// SC_CLOSE closes, SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE change the window state.
  void WMSysCommand(TMessage& M);

 private:
  /// Puts the focus back on AControl, which had it before a refused change.
  void RefuseFocusChange(TWinControl* AControl) noexcept;
  friend class TApplication;
  std::unique_ptr<TCanvas> FCanvas;
  TWinControl* FActiveControl = nullptr;
  TWinControl* FFocusedControl = nullptr;
  bool FActive = false;
  bool FKeyPreview = false;
  bool FModal = false;
  Integer FModalResult = mrNone;
  TFormBorderStyle FBorderStyle = bsSizeable;
  TPosition FPosition = poDesigned;
  TWindowState FWindowState = wsNormal;
  bool FRestoreMaximized = false;  ///< minimized while maximized
  TRect FNormalBounds;  ///< kept while not normal
  TMenuBar* FMenuBar = nullptr;  ///< a child of the form, freed with it
  bool FBeingShown = false;
  Integer FSizingEdges = 0;  ///< the sides a resize drag moves (TWindowEdge bits); 0: none
  TPoint FSizingFrom;        ///< where the drag started (screen)
  TRect FSizingBounds;       ///< the form's bounds then
};

class TForm : public TCustomForm {
  VCL_CLASS(TForm, TCustomForm)
 public:
  explicit TForm(TComponent* AOwner = nullptr) : TCustomForm(AOwner) {}
};

/// A container of controls placed inside a form or another container as one piece.
class TFrame : public TCustomControl {
  VCL_CLASS(TFrame, TCustomControl)
 public:
  explicit TFrame(TComponent* AOwner = nullptr);
};

using TMessageEvent = TMethod<void(TMsg& Msg, bool& Handled)>;
using TShowHintEvent = TMethod<void(String& HintStr, bool& CanShow, THintInfo& HintInfo)>;
using TExceptionEvent = TMethod<void(TObject* Sender, const Exception& E)>;

class TApplicationEvents;

class TApplication : public TComponent {
  VCL_CLASS(TApplication, TComponent)
 public:
  explicit TApplication(TComponent* AOwner = nullptr);
  ~TApplication() override;

  const String& Title() const noexcept { return FTitle; }
  void SetTitle(StringView AValue) { FTitle = String(AValue); }
  /// The first form made by CreateForm (or the one set); closing it terminates the application.
  TCustomForm* MainForm() const noexcept { return FMainForm; }
  void SetMainForm(TCustomForm* AValue) noexcept { FMainForm = AValue; }
  /// A new form of class T owned by the application; the first becomes the main form.
  template <class T>
  T* CreateForm() {
    T* form = new T(this);
    if (!FMainForm) FMainForm = form;
    return form;
  }

  /// Handles every queued message (timers that are due included), then lets the window system
  /// deliver input and paints; returns when nothing waits. Never blocks.
  void ProcessMessages();
  /// Handles one message (calls queued by vcl::Synchronize first), waiting for one when none is
  /// there. Returns False without handling anything when nothing can arrive any more.
  bool HandleMessage();
  /// Runs the message loop until Terminate (or the main form closes); returns at once when nothing
  /// can arrive any more.
  void Run();
  void Terminate() noexcept { FTerminated = true; }
  bool Terminated() const noexcept { return FTerminated; }

  /// Reports an exception of a handler: OnException when assigned, else its text is kept in
  /// LastExceptionText (no dialog: the platform's dialogs go through the user-interface seam).
  void HandleException(TObject* Sender);
  const String& LastExceptionText() const noexcept { return FLastExceptionText; }

  bool ShowHint() const noexcept { return FShowHint; }
  void SetShowHint(bool AValue);
  /// Milliseconds of rest before a hint shows, before the next one shows while one is showing, and
  /// before a shown hint hides.
  Integer HintPause() const noexcept { return FHintPause; }
  void SetHintPause(Integer AValue) noexcept { FHintPause = AValue; }
  Integer HintShortPause() const noexcept { return FHintShortPause; }
  Integer HintHidePause() const noexcept { return FHintHidePause; }
  void SetHintHidePause(Integer AValue) noexcept { FHintHidePause = AValue; }
  /// The long hint (after "|") of the control under the mouse.
  const String& Hint() const noexcept { return FHint; }
  /// The hint text showing now; empty when none.
  const String& ActiveHint() const noexcept { return FActiveHint; }
  void CancelHint();
  /// The control under the mouse (entered last).
  TControl* MouseControl() const noexcept { return FMouseControl; }

  /// Whether hints of controls with an action show the action's shortcut (True at first).
  bool HintShortCuts() const noexcept { return FHintShortCuts; }
  void SetHintShortCuts(bool AValue) noexcept { FHintShortCuts = AValue; }

  /// Whether the application holds the activation (True until another program takes it).
  bool Active() const noexcept { return FActive; }
  /// The window system reports that the application gained (AActive) or lost the activation: on a
  /// change, OnActivate or OnDeactivate, then the same event of every application-events component.
  void ActivationChanged(bool AActive);

  TMessageEvent OnMessage;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  /// Asked for every action's execution and update after its action list (Handled: taken).
  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;
  TShowHintEvent OnShowHint;
  TNotifyEvent OnHint;
  TExceptionEvent OnException;

  /// An action's execution (AUpdate False) or update asks the application: OnActionExecute or
  /// OnActionUpdate, then each application-events component's (the most recently activated first)
  /// until one handles it. True when one did.
  bool ActionEvent(TBasicAction* AAction, bool AUpdate);

  /// Called by controls: a mouse move over AControl (hint timing).
  void HintMouseMessage(TControl* AControl, TMessage& M);
  /// Called by controls going away.
  void ControlDestroyed(TControl* AControl);

 private:
  friend TApplication* Application();
  bool ProcessMessage(TMsg& Msg);
  bool IsKeyMsg(TMsg& Msg);
  /// The menu keys of the form that gets the key: Alt alone and F10 enter its menu bar, its main
  /// menu's shortcuts click their entries. True when the key was taken.
  bool MenuKey(TMsg& Msg, TCustomForm* AForm);
  void TrackMouse(TMsg& Msg);
  void ShowHintNow();
  void StopHintTimer();

  String FTitle;
  TCustomForm* FMainForm = nullptr;
  bool FActive = true;
  bool FTerminated = false;
  String FLastExceptionText;
  bool FShowHint = true;
  bool FHintShortCuts = true;
  Integer FHintPause = 500;
  Integer FHintShortPause = 50;
  Integer FHintHidePause = 2500;
  String FHint;
  String FActiveHint;
  TControl* FHintControl = nullptr;
  TControl* FMouseControl = nullptr;
  Cardinal FHintTimer = 0;
  bool FAltAlone = false;  ///< Alt is down and no other key came since
  friend class TApplicationEvents;
  std::vector<TApplicationEvents*> FEventComponents;  ///< the first is asked first
  bool FDispatchCancelled = false;
  /// Calls AEvent with each application-events component in turn until it answers True (the event
  /// was handled) or a component cancelled the dispatch.
  template <class F>
  void DispatchEvents(F AEvent);
};

/// A component that receives the application's events (messages, action executions and updates,
/// hints, exceptions) beside the application's own handlers, so that several parts of a program
/// can each follow them. The application asks its own handler first, then every application-events
/// component, the most recently made or activated first, until one handles the event (Handled)
/// or calls CancelDispatch.
class TApplicationEvents : public TComponent {
  VCL_CLASS(TApplicationEvents, TComponent)
 public:
  /// Enters the component first in the application's list.
  explicit TApplicationEvents(TComponent* AOwner = nullptr);
  /// Leaves the list.
  ~TApplicationEvents() override;

  /// Moves the component to the front: it is asked first.
  void Activate();
  /// Inside a handler: the event reaches no further component.
  void CancelDispatch();

  TActionEvent OnActionExecute;
  TActionEvent OnActionUpdate;
  /// The application gained or lost the activation (TApplication::ActivationChanged).
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TExceptionEvent OnException;
  TNotifyEvent OnHint;
  TMessageEvent OnMessage;
  TShowHintEvent OnShowHint;
};

/// A monitor of the desktop: its number (0 is the primary one), bounds and work area in desktop
/// coordinates.
struct TMonitor {
  Integer MonitorNum = 0;
  TRect BoundsRect;
  TRect WorkareaRect;
  bool Primary() const noexcept { return MonitorNum == 0; }
};

class TScreen : public TComponent {
  VCL_CLASS(TScreen, TComponent)
 public:
  explicit TScreen(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  Integer Width() const;
  Integer Height() const;
  TRect WorkAreaRect() const;
  Integer PixelsPerInch() const;
  /// The pointer over every window of the application (crDefault: each window's own).
  TCursor Cursor() const noexcept { return FCursor; }
  /// Tells the window system at once.
  void SetCursor(TCursor AValue);
  /// The monitors of the window system (one 1920 x 1080 monitor without a window system).
  Integer MonitorCount() const;
  /// Monitor AIndex; raises EListError outside 0 .. MonitorCount - 1.
  TMonitor Monitors(Integer AIndex) const;
  TMonitor PrimaryMonitor() const { return Monitors(0); }
  /// The monitor that holds APoint; else the nearest one.
  TMonitor MonitorFromPoint(TPoint APoint) const;
  /// The monitor that shares the largest part with ARect; else the one nearest to its centre.
  TMonitor MonitorFromRect(const TRect& ARect) const;
  /// The forms, most recently active first.
  Integer CustomFormCount() const noexcept { return static_cast<Integer>(FForms.size()); }
  TCustomForm* CustomForms(Integer AIndex) const;
  Integer FormCount() const noexcept { return CustomFormCount(); }
  TCustomForm* Forms(Integer AIndex) const { return CustomForms(AIndex); }
  TCustomForm* ActiveCustomForm() const noexcept { return FActiveCustomForm; }
  TCustomForm* ActiveForm() const noexcept { return FActiveCustomForm; }
  TWinControl* ActiveControl() const noexcept { return FActiveControl; }
  /// The form holding the keyboard focus.
  TCustomForm* FocusedForm() const noexcept { return FFocusedForm; }

  TNotifyEvent OnActiveControlChange;
  TNotifyEvent OnActiveFormChange;

 private:
  friend class TCustomForm;
  friend class TApplication;
  std::vector<TCustomForm*> FForms;
  TCursor FCursor = crDefault;
  TCustomForm* FActiveCustomForm = nullptr;
  TCustomForm* FFocusedForm = nullptr;
  TWinControl* FActiveControl = nullptr;
};

/// Sees every key press of the application before any control does; True when it took the key as
/// a short cut (no control sees it then).
using TShortCutHook = bool (*)(TMsg& AMsg);
/// Sets the application's short-cut hook (null: none) and returns the previous one. A plain
/// function, so that a module's unit can set and clear it whatever the order of unloading.
TShortCutHook SetShortCutHook(TShortCutHook AHook) noexcept;

/// The process's application object and screen, made on first use.
TApplication* Application();
TScreen* Screen();

/// For the controls: AControl goes away (the application, screen and forms forget it).
void ControlDestroyed(TControl* AControl);
/// For the controls: a mouse move over AControl.
void HintMouseMessage(TControl* AControl, TMessage& M);

}  // namespace vcl
