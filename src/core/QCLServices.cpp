// The user-interface seam.
#include "core/QCLServices.h"

#include <algorithm>
#include <atomic>

#include "base/ThreadLocal.h"
#include "base/Utf.h"
#include "core/CoreTexts.h"
#include "os/Clock.h"
#include "runtime/QvDisposable.h"

namespace core {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

namespace {

std::atomic<IQvUIBackend*> gBackend{nullptr};
std::atomic<TQvUIBackendStarter> gStarter{nullptr};

IQvUIBackend& RequireBackend(StringView AWhat) {
  IQvUIBackend* backend = gBackend.load();
  if (!backend)
    throw EQvNoUserInterface(u"No user interface is available to show " + String(AWhat) + u".");
  return *backend;
}

}  // namespace

IQvUIBackend* SetUIBackend(IQvUIBackend* ABackend) { return gBackend.exchange(ABackend); }

IQvUIBackend* UIBackend() { return gBackend.load(); }

TQvUIBackendStarter SetUIBackendStarter(TQvUIBackendStarter AStarter) { return gStarter.exchange(AStarter); }

bool UserInterfaceAvailable(String& AReason) {
  try {
    IQvUIBackend* backend = gBackend.load();
    if (backend == nullptr) {
      const TQvUIBackendStarter starter = gStarter.load();
      if (starter == nullptr) {
        AReason = SNoUserInterface;
        return false;
      }
      if (!starter(AReason)) return false;
      backend = gBackend.load();
      if (backend == nullptr) {
        AReason = SNoUserInterface;
        return false;
      }
    }
    return backend->CanShowDialogs(AReason);
  } catch (const std::exception& e) {
    AReason = vcl::Utf8ToString(e.what());
    return false;
  }
}

std::unique_ptr<IQvShellTaskBarList> IQvUIBackend::NewTaskBarList() {
  throw EQvNoUserInterface(u"The user interface has no taskbar.");
}

// ---- Dialogs and message boxes

Integer QCLDialog::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  return RequireBackend(u"a modal dialog").ShowModal(AForm, AParentForm);
}

Integer QCLMessageBox::Show(StringView ACaption, StringView AText, TMsgDlgType AType,
                            TMsgDlgButtons AButtons, Integer ADefault, TMsgDlgParams AParams,
                            bool AWithBeep, vcl::TCustomForm* AParentForm, Integer AHelpContext) {
  IQvUIBackend& backend =
      RequireBackend(u"the message \"" + String(ACaption) + u"\": " + String(AText));
  TQvMessageBoxRequest request;
  request.Caption = String(ACaption);
  request.Text = String(AText);
  request.Type = AType;
  request.Buttons = AButtons;
  request.Default = ADefault;
  request.Params = AParams;
  request.WithBeep = AWithBeep;
  request.ParentForm = AParentForm;
  request.HelpContext = AHelpContext;
  return backend.ShowMessageBox(request);
}

void QCLMessageBox::ShowMessage(StringView ACaption, StringView AText, TMsgDlgType AType,
                                bool AWithBeep, vcl::TCustomForm* AParentForm, Integer AHelpContext) {
  Show(ACaption, AText, AType, mdbOk, 0, 0, AWithBeep, AParentForm, AHelpContext);
}

void QCLMessageBox::ShowSimpleMessage(StringView AText, vcl::TCustomForm* AParentForm) {
  const String title = RequireBackend(u"the message: " + String(AText)).ApplicationTitle();
  ShowMessage(title, AText, mdInformation, false, AParentForm, 0);
}

// ---- Wait window

namespace {

// Each thread's manager lives behind a thread key: it goes when its thread ends, so a later thread
// (which may get the same thread id) starts with an empty stack, and nothing pins the module. The
// table goes at unload; callers after that (objects destroyed later at unload) share one manager.
std::atomic<bool> gManagerTableGone{false};

struct TManagerTable {
  vcl::TThreadLocal<TQvWaitWinManager> Managers;
  ~TManagerTable() { gManagerTableGone = true; }
};

}  // namespace

TQvWaitWinManager& WaitWinManager() {
  static TManagerTable table;
  if (!gManagerTableGone) return table.Managers.Get();
  static auto* late = new TQvWaitWinManager;
  return *late;
}

void DisposeWaitWinBoard(vcl::IPtr<IQvWaitWinBoard>& ABoard) noexcept {
  vcl::IPtr<IQvWaitWinBoard> board = std::move(ABoard);
  ABoard = nullptr;
  if (!board) return;
  vcl::IPtr<qrl::IQvDisposable> disposable;
  if (vcl::Supports<qrl::IQvDisposable>(board.get(), disposable)) {
    try {
      disposable->Dispose();
    } catch (...) {
      // A board that fails to let go of its controls is dropped all the same.
    }
  }
}

TQvWaitWinManager::~TQvWaitWinManager() {
  // A wait still shown goes down with its manager: no hourglass, taskbar progress or board text
  // stays behind for an operation that is over.
  try {
    StopAll();
  } catch (...) {
    // A board that fails to hide is let go all the same.
  }
  if (FPending != TPending::None)
    if (IQvUIBackend* backend = gBackend.load()) backend->DisarmWaitTimer(*this);
  DisposeWaitWinBoard(FEmbeddedBoard);
}

void TQvWaitWinManager::UpdateTaskBar() {
  FTaskBarTick = os::Clock::GetTickCount64();
  if (FWinTaskBarACe && !FItems.empty()) FWinTaskBarACe->ShowWaitProgress(FItems.back().Position, FItems.back().Max);
}

void TQvWaitWinManager::DoShow() {
  FShown = true;
  if (IQvUIBackend* backend = gBackend.load()) backend->ShowWaitCursor();
  UpdateTaskBar();
  if (vcl::IPtr<IQvWaitWinBoard> board = ActiveBoard()) {
    if (!FItems.empty()) board->Show(FItems.back());
    FBoardShownTick = os::Clock::GetTickCount64();
    return;
  }
  if (IQvUIBackend* backend = gBackend.load()) backend->ShowWaitWindow(*this);
}

void TQvWaitWinManager::DoHide() {
  if (!FShown) return;
  FShown = false;
  if (FWinTaskBarACe) FWinTaskBarACe->HideWaitProgress();
  if (IQvUIBackend* backend = gBackend.load()) backend->ResetCursor();
  if (vcl::IPtr<IQvWaitWinBoard> board = ActiveBoard()) {
    board->Hide();
    return;
  }
  if (IQvUIBackend* backend = gBackend.load()) backend->HideWaitWindow(*this);
}

void TQvWaitWinManager::Update(bool ADebounced) {
  if (!FShown) return;
  // The request on top is suspended (a dialog is open over it): a request that ended inside the
  // dialog gives the screen back to the dialog, not to the suspended window.
  if (!FItems.empty() && FItems.back().BreakCount > 0) {
    DoHide();
    return;
  }
  if (FProcessFormsMessages)
    if (IQvUIBackend* backend = gBackend.load()) backend->ProcessFormsPaintMessages();
  // Like the board, the taskbar follows the steps at most once a second.
  if (!ADebounced || os::Clock::GetTickCount64() - FTaskBarTick >= 1000) UpdateTaskBar();
  if (vcl::IPtr<IQvWaitWinBoard> board = ActiveBoard()) {
    const vcl::UInt64 now = os::Clock::GetTickCount64();
    if (ADebounced && now - FBoardShownTick < 1000) return;
    if (!FItems.empty()) board->Show(FItems.back());
    FBoardShownTick = now;
    return;
  }
  if (IQvUIBackend* backend = gBackend.load()) backend->UpdateWaitBoard(*this, ADebounced);
}

void TQvWaitWinManager::SetBoard(const vcl::IPtr<IQvWaitWinBoard>& ABoard, bool ADontHide) {
  if (ABoard == FBoard) {
    Update(false);
    return;
  }
  IQvUIBackend* backend = gBackend.load();
  if (!ADontHide && FShown) {
    if (vcl::IPtr<IQvWaitWinBoard> active = ActiveBoard())
      active->Hide();
    else if (backend)
      backend->HideWaitWindow(*this);
  }
  FBoard = ABoard;
  if (!FShown) return;
  // The shown item moves to the board now active.
  if (vcl::IPtr<IQvWaitWinBoard> active = ActiveBoard()) {
    if (!FItems.empty()) active->Show(FItems.back());
    FBoardShownTick = os::Clock::GetTickCount64();
  } else if (backend) {
    backend->ShowWaitWindow(*this);
  }
}

void TQvWaitWinManager::SetEmbeddedBoard(const vcl::IPtr<IQvWaitWinBoard>& ABoard) {
  if (ABoard == FEmbeddedBoard) return;
  DisposeWaitWinBoard(FEmbeddedBoard);
  FEmbeddedBoard = ABoard;
}

void TQvWaitWinManager::Arm(TPending APending, Integer AMilliseconds) {
  FPending = APending;
  if (IQvUIBackend* backend = gBackend.load()) backend->ArmWaitTimer(*this, AMilliseconds);
}

void TQvWaitWinManager::Disarm() {
  if (FPending == TPending::None) return;
  FPending = TPending::None;
  if (IQvUIBackend* backend = gBackend.load()) backend->DisarmWaitTimer(*this);
}

void TQvWaitWinManager::Start(StringView ACaption, StringView AText, Integer AMax, Integer ATimeOut) {
  TQvWaitItem item;
  item.Caption = String(ACaption);
  item.Text = String(AText);
  item.Max = AMax;
  FItems.push_back(std::move(item));

  const bool delayedStartDue =
      FPending == TPending::Show && os::Clock::GetTickCount64() >= FShowDueTick;
  if (ATimeOut <= 0 || FShown || delayedStartDue) {
    Disarm();
    DoShow();
  } else if (FPending != TPending::Show) {
    FShowDueTick = os::Clock::GetTickCount64() + static_cast<vcl::UInt64>(ATimeOut);
    Arm(TPending::Show, ATimeOut);
  }
}

void TQvWaitWinManager::Stop(Integer ATimeOut) {
  if (FItems.empty()) {
    if (IQvUIBackend* backend = gBackend.load()) backend->ResetCursor();
    return;
  }
  // A request that ends while a dialog suspended it hands the suspension to the one under it: the
  // dialog is still open, and its end resumes that one.
  const Integer suspended = std::max<Integer>(FItems.back().BreakCount, 0);
  FItems.pop_back();
  if (!FItems.empty()) {
    FItems.back().BreakCount += suspended;
    Update(false);
    return;
  }
  if (FPending == TPending::Show) Disarm();  // nothing left to show
  if (ATimeOut <= 0 || !FShown) {
    Disarm();
    DoHide();
  } else {
    Arm(TPending::Hide, ATimeOut);
  }
}

void TQvWaitWinManager::StopAll() {
  Disarm();
  DoHide();
  FItems.clear();
}

void TQvWaitWinManager::Break() {
  if (!FItems.empty()) {
    ++FItems.back().BreakCount;
    DoHide();
  } else if (FPending != TPending::None) {
    StopAll();  // a delayed hide pending: the dialog coming up hides the window now
  }
}

void TQvWaitWinManager::UnBreak() {
  if (FItems.empty()) return;
  if (--FItems.back().BreakCount <= 0) DoShow();
}

void TQvWaitWinManager::SetText(StringView AText) {
  if (FItems.empty()) return;
  FItems.back().Text = String(AText);
  Update(false);
}

void TQvWaitWinManager::SetMax(Integer AMax) {
  if (FItems.empty()) return;
  TQvWaitItem& top = FItems.back();
  top.Max = AMax;
  if (top.Position > AMax) top.Position = AMax;
  Update(false);
}

bool TQvWaitWinManager::StepIt() {
  if (FItems.empty() || FItems.back().Max < 0) return false;
  TQvWaitItem& top = FItems.back();
  const bool advanced = top.Position < top.Max;
  if (advanced) ++top.Position;
  Update(true);
  return advanced;
}

void TQvWaitWinManager::Reset() {
  if (FItems.empty() || FItems.back().Max < 0) return;
  FItems.back().Position = 0;
  Update(false);
}

void TQvWaitWinManager::TimerFired() {
  const TPending pending = FPending;
  FPending = TPending::None;
  if (pending == TPending::Show && !FItems.empty() && FItems.back().BreakCount <= 0)
    DoShow();
  else if (pending == TPending::Hide && FItems.empty())
    DoHide();
}

}  // namespace core
