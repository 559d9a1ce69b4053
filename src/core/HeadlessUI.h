// A scripted user-interface backend without windows, for tests and for runs without a display:
// it records every dialog, message box and wait-window request, and answers dialogs with the
// modal results a test scripts beforehand.
//
//   core::TQvHeadlessUIBackend ui;
//   core::TQvScopedUIBackend installed(&ui);
//   ui.AnswerNext(core::mrYes);
//   core::QCLMessageBox::Show(u"Dotaz", u"Smazat?", core::mdConfirm, core::mdbYesNo, 0, 0,
//                             false, nullptr, 0);              // mrYes; ui.MessageBoxes()[0] holds it
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/QCLServices.h"

namespace core {

class TQvHeadlessUIBackend : public IQvUIBackend {
 public:
  /// Queues the modal result of the next dialog or message box (answers are used in order).
  void AnswerNext(vcl::Integer AModalResult) { FAnswers.push_back(AModalResult); }
  /// The answers not used yet.
  std::size_t PendingAnswers() const { return FAnswers.size(); }
  /// The title ShowSimpleMessage captions its box with (empty at first).
  void SetApplicationTitle(vcl::StringView ATitle) { FTitle = vcl::String(ATitle); }

  /// Every message box shown, in order.
  const std::vector<TQvMessageBoxRequest>& MessageBoxes() const { return FMessageBoxes; }
  /// Every modal form shown, with its parent, in order.
  const std::vector<std::pair<vcl::TCustomForm*, vcl::TCustomForm*>>& ModalForms() const {
    return FModalForms;
  }
  /// Every wait-window request in order: "show", "hide", "update", "update debounced", "cursor",
  /// "arm <ms>", "disarm", each with the top item's caption and text after " | " where there is
  /// one ("show | Tisk | Strana 1").
  const std::vector<vcl::String>& WaitEvents() const { return FWaitEvents; }
  void ClearWaitEvents() { FWaitEvents.clear(); }
  /// The milliseconds AManager's armed timer was set to; -1 when no timer is armed.
  vcl::Integer ArmedTimer(const TQvWaitWinManager& AManager) const;
  /// Fires AManager's armed timer (the moment has come); False when none is armed.
  bool FireTimer(TQvWaitWinManager& AManager);

  /// How the scripted shell taskbar behaves: none at all (the default; making it raises), one
  /// whose initialisation fails, or a working one.
  enum class TTaskBar { None, InitFails, Available };
  void SetTaskBar(TTaskBar AValue) { FTaskBar = AValue; }
  /// The result code every later taskbar operation answers (QV_S_OK at first).
  void SetTaskBarResult(vcl::Integer AValue) { FTaskBarCalls->Result = AValue; }
  /// The windows ApplicationWindows answers.
  void SetApplicationWindows(TQvApplicationWindows AValue) { FWindows = std::move(AValue); }
  /// Every call on the taskbar objects made so far, in order: "HrInit", "SetProgressState <window>
  /// <flags>", "SetProgressValue <window> <completed>/<total>", "AddTab <window>", "DeleteTab
  /// <window>", "RegisterTab <tab> <main window>", "UnregisterTab <tab>", and "Release" when an
  /// object is freed.
  const std::vector<vcl::String>& TaskBarCalls() const { return FTaskBarCalls->Calls; }
  void ClearTaskBarCalls() { FTaskBarCalls->Calls.clear(); }

  std::unique_ptr<IQvShellTaskBarList> NewTaskBarList() override;
  TQvApplicationWindows ApplicationWindows() override { return FWindows; }

  /// What CanShowDialogs answers: an empty reason (the default) can show them, any other is the
  /// reason it cannot (a process that is not interactive, say).
  void SetCannotShowDialogs(vcl::StringView AReason) { FCannotShow = vcl::String(AReason); }
  bool CanShowDialogs(vcl::String& AReason) override {
    AReason = FCannotShow;
    return FCannotShow.empty();
  }

  /// Takes the next scripted answer. Raises EQvNoUserInterface when none is scripted.
  vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) override;
  /// Takes the next scripted answer; a box with the OK button only answers mrOk when nothing is
  /// scripted. Raises EQvNoUserInterface, naming the box, for any other box without an answer.
  vcl::Integer ShowMessageBox(const TQvMessageBoxRequest& ARequest) override;
  vcl::String ApplicationTitle() override { return FTitle; }

  void ShowWaitWindow(const TQvWaitWinManager& AManager) override;
  void HideWaitWindow(const TQvWaitWinManager& AManager) override;
  void UpdateWaitBoard(const TQvWaitWinManager& AManager, bool ADebounced) override;
  void ResetCursor() override;
  void ArmWaitTimer(TQvWaitWinManager& AManager, vcl::Integer AMilliseconds) override;
  void DisarmWaitTimer(TQvWaitWinManager& AManager) override;

 private:
  void Record(vcl::StringView AEvent, const TQvWaitWinManager* AManager);

  std::deque<vcl::Integer> FAnswers;
  vcl::String FTitle;
  vcl::String FCannotShow;
  std::vector<TQvMessageBoxRequest> FMessageBoxes;
  std::vector<std::pair<vcl::TCustomForm*, vcl::TCustomForm*>> FModalForms;
  std::vector<vcl::String> FWaitEvents;
  std::map<const TQvWaitWinManager*, vcl::Integer> FTimers;

  /// Shared with the taskbar objects handed out, which may outlive the backend.
  struct TTaskBarLog {
    std::vector<vcl::String> Calls;
    vcl::Integer Result = QV_S_OK;
  };
  TTaskBar FTaskBar = TTaskBar::None;
  std::shared_ptr<TTaskBarLog> FTaskBarCalls = std::make_shared<TTaskBarLog>();
  TQvApplicationWindows FWindows;
};

}  // namespace core
