// The user-interface seam: the services of the component library that the layers below it call
// (modal dialogs, message boxes and the wait window), handed to a UI backend installed by the
// program. The platform shows every dialog and message box through QCLDialog and QCLMessageBox.
//
// No backend is installed by default: a dialog or message box then fails at once with
// EQvNoUserInterface (it never waits for an answer nobody can give), while the wait-window
// manager keeps its items and counts and simply shows nothing. Tests install the scripted
// headless backend of HeadlessUI.h.
//
//   core::SetUIBackend(&myBackend);
//   if (core::QCLMessageBox::Show(u"Dotaz", u"Pokračovat?", core::mdConfirm, core::mdbYesNo, 0, {},
//                                 false, nullptr, 0) == core::mrYes) { ... }
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
/// The class library's form; defined with the component library. The seam only passes it on.
class TCustomForm;
}  // namespace vcl

namespace core {

/// Modal results, numbered as the class library numbers them.
constexpr vcl::Integer mrNone = 0;
constexpr vcl::Integer mrOk = 1;
constexpr vcl::Integer mrCancel = 2;
constexpr vcl::Integer mrAbort = 3;
constexpr vcl::Integer mrRetry = 4;
constexpr vcl::Integer mrIgnore = 5;
constexpr vcl::Integer mrYes = 6;
constexpr vcl::Integer mrNo = 7;
constexpr vcl::Integer mrYesToAll = 14;

/// The icon of a message box.
enum TMsgDlgType { mdError, mdWarning, mdConfirm, mdInformation, mdExclamation, mdStop };
/// The button set of a message box.
enum TMsgDlgButtons {
  mdbOk,
  mdbOkCancel,
  mdbRetryCancel,
  mdbYesNo,
  mdbYesNoCancel,
  mdbAbortRetryIgnore,
  mdbYesYesAllCancel
};
/// One parameter of a message box.
enum TMsgDlgParam : vcl::Byte { mdpHelp = 1, mdpSystemModal = 2 };
/// A set of TMsgDlgParam (bitwise or of the members; 0 is the empty set).
using TMsgDlgParams = vcl::Byte;

/// Raised when a dialog or message box is asked for and no user interface can show it.
class EQvNoUserInterface : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EQvNoUserInterface"; }
};

/// Everything a message box is shown with.
struct TQvMessageBoxRequest {
  vcl::String Caption;
  vcl::String Text;
  TMsgDlgType Type = mdInformation;
  TMsgDlgButtons Buttons = mdbOk;
  vcl::Integer Default = 0;
  TMsgDlgParams Params = 0;
  bool WithBeep = false;
  vcl::TCustomForm* ParentForm = nullptr;
  vcl::Integer HelpContext = 0;
};

class TQvWaitWinManager;

/// A native window handle (0: none).
using TQvWindowHandle = vcl::NativeUInt;

/// Result codes of the shell's taskbar object: 0 is success, anything else a failure.
constexpr vcl::Integer QV_S_OK = 0;
constexpr vcl::Integer QV_E_FAIL = static_cast<vcl::Integer>(0x80004005u);

/// The shell's object behind the taskbar buttons. Every operation answers a result code.
class IQvShellTaskBarList {
 public:
  virtual ~IQvShellTaskBarList() = default;
  /// Initialises the object; it is usable only after QV_S_OK.
  virtual vcl::Integer HrInit() = 0;
  /// AFlags: 0 no progress, 1 indeterminate, 2 normal, 4 error, 8 paused.
  virtual vcl::Integer SetProgressState(TQvWindowHandle AWindow, vcl::Integer AFlags) = 0;
  virtual vcl::Integer SetProgressValue(TQvWindowHandle AWindow, vcl::UInt64 ACompleted, vcl::UInt64 ATotal) = 0;
  virtual vcl::Integer AddTab(TQvWindowHandle AWindow) = 0;
  virtual vcl::Integer DeleteTab(TQvWindowHandle AWindow) = 0;
  virtual vcl::Integer RegisterTab(TQvWindowHandle ATab, TQvWindowHandle AMainWindow) = 0;
  virtual vcl::Integer UnregisterTab(TQvWindowHandle ATab) = 0;
};

/// One form of the screen's list of forms.
struct TQvScreenForm {
  TQvWindowHandle Handle = 0;
  bool HandleAllocated = false;  ///< the form's window has been created
  bool Visible = false;
};

/// The application's windows as the taskbar sees them.
struct TQvApplicationWindows {
  /// The main form has the taskbar button (otherwise the application's own window has it).
  bool MainFormOnTaskBar = false;
  /// The main form's window; 0 without a main form.
  TQvWindowHandle MainFormHandle = 0;
  /// The application's own window.
  TQvWindowHandle ApplicationHandle = 0;
  /// The screen's forms, in list order.
  std::vector<TQvScreenForm> Forms;
};

/// What a user-interface backend does for the seam. Implementations show real windows, or, for
/// tests, record the requests and answer as scripted. Called on the thread that asks.
class IQvUIBackend {
 public:
  virtual ~IQvUIBackend() = default;

  /// Shows AForm modally over AParentForm (either may be null) and returns its modal result.
  /// Exceptions of the form pass to the caller.
  virtual vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) = 0;
  /// Shows a message box modally and returns the modal result of the pressed button.
  virtual vcl::Integer ShowMessageBox(const TQvMessageBoxRequest& ARequest) = 0;
  /// The application's title, the caption of simple messages.
  virtual vcl::String ApplicationTitle() = 0;

  /// The wait window of AManager is to be shown (or its board redrawn when shown already) with the
  /// manager's top item.
  virtual void ShowWaitWindow(const TQvWaitWinManager& AManager) = 0;
  /// The wait window of AManager is to be hidden.
  virtual void HideWaitWindow(const TQvWaitWinManager& AManager) = 0;
  /// The board of AManager's shown window is to show the top item again; ADebounced asks for an
  /// update that may be delayed and merged with the next ones (progress steps).
  virtual void UpdateWaitBoard(const TQvWaitWinManager& AManager, bool ADebounced) = 0;
  /// The screen cursor is to return to the default.
  virtual void ResetCursor() = 0;
  /// The screen cursor is to become the hourglass while a wait window shows; the default does
  /// nothing.
  virtual void ShowWaitCursor() {}
  /// The calling thread's forms that can repaint while the thread is busy are to do so now (a
  /// manager with fProcessFormsMessages asks on every update); the default does nothing.
  virtual void ProcessFormsPaintMessages() {}
  /// Arms AManager's timer for AMilliseconds (replacing an armed one); when it fires, the backend
  /// calls AManager.TimerFired() on the manager's thread.
  virtual void ArmWaitTimer(TQvWaitWinManager& AManager, vcl::Integer AMilliseconds) = 0;
  /// Disarms AManager's timer (harmless when none is armed). Also called when a manager ends.
  virtual void DisarmWaitTimer(TQvWaitWinManager& AManager) = 0;

  /// Makes the shell's taskbar object (not initialised yet). Raises when the system has none;
  /// the default has none.
  virtual std::unique_ptr<IQvShellTaskBarList> NewTaskBarList();
  /// The application's window, its main form's and the screen's forms; the default has none.
  virtual TQvApplicationWindows ApplicationWindows() { return {}; }

  /// Whether dialogs can be shown now; False with AReason telling the user why (the process is
  /// not interactive, say). The default can always show them.
  virtual bool CanShowDialogs(vcl::String& AReason) { return true; }
};

/// Installs the process-wide UI backend (null removes it) and returns the previous one. The
/// caller keeps ownership and keeps the backend alive while it is installed.
IQvUIBackend* SetUIBackend(IQvUIBackend* ABackend);
/// The installed backend, or null.
IQvUIBackend* UIBackend();

/// Starts a user interface on demand: installs a backend (SetUIBackend) and returns True, or
/// returns False with AReason telling why none can be started (no display, say). Never raises.
using TQvUIBackendStarter = bool (*)(vcl::String& AReason);
/// Registers the starter that UserInterfaceAvailable calls when no backend is installed (null: none)
/// and returns the previous one. The module's window unit registers one.
TQvUIBackendStarter SetUIBackendStarter(TQvUIBackendStarter AStarter);

/// The one question every road that shows dialogs asks before it asks or writes anything: True when
/// a backend is installed (started now through the starter when there is none) and it can show
/// dialogs; otherwise False with AReason, a sentence for the user. Never raises.
bool UserInterfaceAvailable(vcl::String& AReason);

/// Installs a backend for the life of the object and puts the previous one back when it ends.
class TQvScopedUIBackend {
 public:
  explicit TQvScopedUIBackend(IQvUIBackend* ABackend) : FPrevious(SetUIBackend(ABackend)) {}
  ~TQvScopedUIBackend() { SetUIBackend(FPrevious); }
  TQvScopedUIBackend(const TQvScopedUIBackend&) = delete;
  TQvScopedUIBackend& operator=(const TQvScopedUIBackend&) = delete;

 private:
  IQvUIBackend* FPrevious;
};

/// Reserved parent values of the dialog service and the message boxes: no popup parent (the dialog
/// gets a taskbar button of its own), and a top-most dialog owned by the desktop. Accepted wherever
/// a parent form is passed; never dereferenced (they count as no parent).
inline vcl::TCustomForm* const ShowWithoutPopupFormParent = reinterpret_cast<vcl::TCustomForm*>(std::uintptr_t{0xEFFFFFFF});
inline vcl::TCustomForm* const ShowTopMostFormParent = reinterpret_cast<vcl::TCustomForm*>(std::uintptr_t{0xDFFFFFFF});

/// The component library's modal-dialog service.
class QCLDialog {
 public:
  QCLDialog() = delete;
  /// Shows AForm modally over AParentForm and returns its modal result. Raises EQvNoUserInterface
  /// when no backend is installed; exceptions of the form pass to the caller.
  static vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm);
};

/// The component library's message boxes.
class QCLMessageBox {
 public:
  QCLMessageBox() = delete;
  /// Shows a message box and returns the modal result of the pressed button (mrYes 6, mrNo 7...).
  /// Raises EQvNoUserInterface, naming the caption and text, when no backend is installed.
  static vcl::Integer Show(vcl::StringView ACaption, vcl::StringView AText, TMsgDlgType AType,
                           TMsgDlgButtons AButtons, vcl::Integer ADefault, TMsgDlgParams AParams,
                           bool AWithBeep, vcl::TCustomForm* AParentForm, vcl::Integer AHelpContext);
  /// Show with the OK button only, default 0 and no parameters.
  static void ShowMessage(vcl::StringView ACaption, vcl::StringView AText, TMsgDlgType AType,
                          bool AWithBeep, vcl::TCustomForm* AParentForm, vcl::Integer AHelpContext);
  /// ShowMessage captioned with the application's title, type mdInformation, no beep, help 0.
  static void ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm);
};

/// One entry of the wait-window stack.
struct TQvWaitItem {
  vcl::String Caption;
  vcl::String Text;
  vcl::Integer Max = 0;       ///< negative: no progress
  vcl::Integer Position = 0;
  vcl::Integer BreakCount = 0;
};

/// Where a wait-window manager shows its top item instead of the backend's wait window: a label
/// and progress bar inside a form, a dialog's caption, or nothing at all. Boards are
/// reference-counted and also implement qrl::IQvDisposable, through which their owner makes them
/// drop the controls they write to.
struct IQvWaitWinBoard : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BCB8132A-EA3C-488A-82CA-E459BA98F31D}");
  /// Shows AItem (caption, text, maximum and position), or refreshes it when shown already.
  virtual void Show(const TQvWaitItem& AItem) = 0;
  /// Takes the item away.
  virtual void Hide() = 0;

 protected:
  ~IQvWaitWinBoard() = default;
};

/// The taskbar's progress as a wait-window manager drives it; the taskbar add-in of the
/// user-interface project offers it. Where there is no taskbar nothing shows.
struct IQvWaitWinTaskBar : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5B7E0C2D-9A41-4F3E-B6D8-2C1A7E9F4B30}");
  /// The progress of a shown wait window: APosition of AMax, indeterminate for AMax 0 or less.
  virtual void ShowWaitProgress(vcl::Integer APosition, vcl::Integer AMax) = 0;
  /// No progress any more.
  virtual void HideWaitProgress() = 0;

 protected:
  ~IQvWaitWinTaskBar() = default;
};

/// A stack of wait items shown on one wait window; one manager belongs to one thread. Display
/// and timers are the backend's; without a backend the manager keeps its state and shows nothing.
/// A board (SetBoard, an embedded one, or the default board) takes the display over from the
/// backend's wait window: shows, updates and hides then go to the active board, and progress steps
/// reach it at most once per second.
class TQvWaitWinManager {
 public:
  TQvWaitWinManager() = default;
  /// Takes a shown wait down (StopAll) and disarms the manager's timer.
  ~TQvWaitWinManager();
  TQvWaitWinManager(const TQvWaitWinManager&) = delete;
  TQvWaitWinManager& operator=(const TQvWaitWinManager&) = delete;

  /// Pushes an item (position 0). Shows the window at once when ATimeOut is 0, when it is shown
  /// already, or when the moment of an earlier delayed start has passed; otherwise, unless a
  /// delayed start is pending, arms the timer for ATimeOut ms to show it then.
  void Start(vcl::StringView ACaption, vcl::StringView AText, vcl::Integer AMax, vcl::Integer ATimeOut);
  /// Without items only resets the cursor. Otherwise pops the top item; with items left the board
  /// shows the new top; with none the window hides after ATimeOut ms, or at once for 0.
  void Stop(vcl::Integer ATimeOut);
  /// Hides the window at once and drops every item.
  void StopAll();
  /// With items: the top item's break count rises by one and the window hides (items stay).
  /// Without items but with a delayed start or hide pending: StopAll (the window hides now).
  void Break();
  /// With items: the top item's break count falls by one; at 0 or below the window shows again.
  void UnBreak();
  /// With items: the top item's text becomes AText and the board is updated.
  void SetText(vcl::StringView AText);
  /// With items: the top item's maximum becomes AMax (the position is lowered to it when higher).
  void SetMax(vcl::Integer AMax);
  /// With items and a maximum of 0 or more: advances the position when it is below the maximum
  /// and returns whether it did, asking for a debounced board update either way. Else False.
  bool StepIt();
  /// With items and a maximum of 0 or more: the position returns to 0 and the board is updated.
  void Reset();

  /// Shows the top item again on the board (or the backend's window) when the window is shown.
  void Update() { Update(false); }

  /// The backend calls this when the armed timer fires: a pending delayed start shows the window
  /// (when items remain), a pending delayed stop hides it (when none remain).
  void TimerFired();

  /// Routes the display to ABoard (null: back to the embedded or default board, or the backend).
  /// A change of board first hides the active one, unless ADontHide; then the shown item is
  /// shown again on the now active board.
  void SetBoard(const vcl::IPtr<IQvWaitWinBoard>& ABoard, bool ADontHide = false);
  /// The board used when none is set (null: the backend's wait window); nothing is shown anew.
  void SetDefaultWaitWinBoard(const vcl::IPtr<IQvWaitWinBoard>& ABoard) { FDefaultBoard = ABoard; }
  /// The board of a manager made for one form (the embedded label and progress bar); used after a
  /// board set with SetBoard and before the default board. The manager disposes of it when it
  /// ends or when another replaces it.
  void SetEmbeddedBoard(const vcl::IPtr<IQvWaitWinBoard>& ABoard);
  /// The board set with SetBoard; null when none.
  vcl::IPtr<IQvWaitWinBoard> Board() const { return FBoard; }
  /// The set board, else the embedded, else the default board; null when the backend shows.
  vcl::IPtr<IQvWaitWinBoard> ActiveBoard() const {
    return FBoard ? FBoard : FEmbeddedBoard ? FEmbeddedBoard : FDefaultBoard;
  }

  /// The items, bottom first.
  const std::vector<TQvWaitItem>& Items() const { return FItems; }
  /// The top item; null without items.
  const TQvWaitItem* Top() const { return FItems.empty() ? nullptr : &FItems.back(); }
  /// True while the window is shown.
  bool Shown() const { return FShown; }

  /// Whether the window lets the application's forms handle their messages while it is shown
  /// (False at first); read by the backend.
  bool FProcessFormsMessages = false;
  /// The taskbar the progress of the shown window is shown on as well (indeterminate for a maximum
  /// of 0 or less), refreshed with the window and cleared when it hides; null when there is none.
  /// The user-interface project sets it before the application runs and clears it when disposed.
  vcl::IPtr<IQvWaitWinTaskBar> FWinTaskBarACe;

 private:
  enum class TPending { None, Show, Hide };
  void DoShow();
  void DoHide();
  void Update(bool ADebounced);
  /// The top item's progress on the taskbar, when there is one.
  void UpdateTaskBar();
  void Arm(TPending APending, vcl::Integer AMilliseconds);
  void Disarm();

  std::vector<TQvWaitItem> FItems;
  bool FShown = false;
  vcl::UInt64 FTaskBarTick = 0;
  vcl::IPtr<IQvWaitWinBoard> FBoard;
  vcl::IPtr<IQvWaitWinBoard> FEmbeddedBoard;
  vcl::IPtr<IQvWaitWinBoard> FDefaultBoard;
  vcl::UInt64 FBoardShownTick = 0;  ///< when the board last showed the item (progress steps wait 1 s)
  TPending FPending = TPending::None;
  vcl::UInt64 FShowDueTick = 0;  ///< the moment (tick count) of a pending delayed start
};

/// Makes ABoard drop the controls it writes to (boards implement qrl::IQvDisposable) and clears
/// ABoard; a board that fails to let go is dropped all the same. Nothing for null.
void DisposeWaitWinBoard(vcl::IPtr<IQvWaitWinBoard>& ABoard) noexcept;

/// The calling thread's wait-window manager, created on first use and freed when the thread ends
/// (a later thread never sees an ended thread's items). Still usable while the module's static
/// objects are destroyed: callers then share one manager.
TQvWaitWinManager& WaitWinManager();

}  // namespace core
