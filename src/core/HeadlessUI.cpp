// The scripted headless user-interface backend.
#include "core/HeadlessUI.h"

#include <string>

#include "base/SysUtils.h"

namespace core {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

// Stands in for a windowed user interface by logging requests and replying from data set
// beforehand. Modal forms and message boxes share one queue of answers, so a script must list them
// in the order in which both kinds of dialog will appear. Wait-window calls go through Record into
// a text log, and timers never run by themselves: arming stores a number, and FireTimer plays the
// moment. Taskbar objects write to a separate log that they co-own with the backend.
Integer TQvHeadlessUIBackend::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  // Logged before the answer check, so a form without an answer still appears in ModalForms after
  // the exception.
  FModalForms.emplace_back(AForm, AParentForm);
  if (FAnswers.empty())
    throw EQvNoUserInterface(u"No answer is scripted for the modal dialog.");
  const Integer answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

Integer TQvHeadlessUIBackend::ShowMessageBox(const TQvMessageBoxRequest& ARequest) {
  FMessageBoxes.push_back(ARequest);
  if (FAnswers.empty()) {
    // The default applies only to an empty queue; an answer queued for a later dialog is used up
    // by an OK box too.
    if (ARequest.Buttons == mdbOk) return mrOk;
    throw EQvNoUserInterface(u"No answer is scripted for the message \"" + ARequest.Caption +
                             u"\": " + ARequest.Text);
  }
  const Integer answer = FAnswers.front();
  FAnswers.pop_front();
  return answer;
}

void TQvHeadlessUIBackend::Record(StringView AEvent, const TQvWaitWinManager* AManager) {
  String line(AEvent);
  // Without a manager or a top item the line is the event word alone.
  if (AManager && AManager->Top()) line += u" | " + AManager->Top()->Caption + u" | " + AManager->Top()->Text;
  FWaitEvents.push_back(std::move(line));
}

void TQvHeadlessUIBackend::ShowWaitWindow(const TQvWaitWinManager& AManager) { Record(u"show", &AManager); }

void TQvHeadlessUIBackend::HideWaitWindow(const TQvWaitWinManager&) { Record(u"hide", nullptr); }

void TQvHeadlessUIBackend::UpdateWaitBoard(const TQvWaitWinManager& AManager, bool ADebounced) {
  Record(ADebounced ? u"update debounced" : u"update", &AManager);
}

void TQvHeadlessUIBackend::ResetCursor() { Record(u"cursor", nullptr); }

void TQvHeadlessUIBackend::ArmWaitTimer(TQvWaitWinManager& AManager, Integer AMilliseconds) {
  // Keyed by the manager's address, so arming again replaces the milliseconds and does not add a
  // second timer.
  FTimers[&AManager] = AMilliseconds;
  Record(u"arm " + vcl::IntToStr(AMilliseconds), nullptr);
}

void TQvHeadlessUIBackend::DisarmWaitTimer(TQvWaitWinManager& AManager) {
  FTimers.erase(&AManager);
  Record(u"disarm", nullptr);
}

Integer TQvHeadlessUIBackend::ArmedTimer(const TQvWaitWinManager& AManager) const {
  const auto it = FTimers.find(&AManager);
  return it == FTimers.end() ? -1 : it->second;
}

bool TQvHeadlessUIBackend::FireTimer(TQvWaitWinManager& AManager) {
  // Erased before the callback, so that a timer armed again inside TimerFired stays armed.
  if (FTimers.erase(&AManager) == 0) return false;
  AManager.TimerFired();
  return true;
}

// ---- The scripted shell taskbar

namespace {

// Logs each call and answers the operations with the scripted result; HrInit answers from
// FInitFails alone, whatever that result is.
class TScriptedTaskBarList : public IQvShellTaskBarList {
 public:
  /// ACalls shares ownership of the log that AResult points into.
  TScriptedTaskBarList(std::shared_ptr<std::vector<String>> ACalls, const Integer* AResult, bool AInitFails)
      : FCalls(std::move(ACalls)), FResult(AResult), FInitFails(AInitFails) {}
  ~TScriptedTaskBarList() override { FCalls->push_back(u"Release"); }

  Integer HrInit() override {
    FCalls->push_back(u"HrInit");
    return FInitFails ? QV_E_FAIL : QV_S_OK;
  }
  Integer SetProgressState(TQvWindowHandle AWindow, Integer AFlags) override {
    return Call(u"SetProgressState " + Num(AWindow) + u" " + vcl::IntToStr(AFlags));
  }
  Integer SetProgressValue(TQvWindowHandle AWindow, vcl::UInt64 ACompleted, vcl::UInt64 ATotal) override {
    return Call(u"SetProgressValue " + Num(AWindow) + u" " + Num(ACompleted) + u"/" + Num(ATotal));
  }
  Integer AddTab(TQvWindowHandle AWindow) override { return Call(u"AddTab " + Num(AWindow)); }
  Integer DeleteTab(TQvWindowHandle AWindow) override { return Call(u"DeleteTab " + Num(AWindow)); }
  Integer RegisterTab(TQvWindowHandle ATab, TQvWindowHandle AMainWindow) override {
    return Call(u"RegisterTab " + Num(ATab) + u" " + Num(AMainWindow));
  }
  Integer UnregisterTab(TQvWindowHandle ATab) override { return Call(u"UnregisterTab " + Num(ATab)); }

 private:
  static String Num(vcl::UInt64 AValue) {
    const std::string text = std::to_string(AValue);
    // Decimal digits are plain ASCII, so widening them one by one is enough.
    return String(text.begin(), text.end());
  }
  Integer Call(String ALine) {
    FCalls->push_back(std::move(ALine));
    // Read at each call, so SetTaskBarResult also affects objects already handed out.
    return *FResult;
  }

  std::shared_ptr<std::vector<String>> FCalls;
  // Points into the same log block that FCalls keeps alive, so it stays valid after the backend is
  // gone.
  const Integer* FResult;
  bool FInitFails;
};

}  // namespace

std::unique_ptr<IQvShellTaskBarList> TQvHeadlessUIBackend::NewTaskBarList() {
  if (FTaskBar == TTaskBar::None) throw EQvNoUserInterface(u"The scripted user interface has no taskbar.");
  // The alias shares ownership of the whole log, so the object may outlive the backend.
  std::shared_ptr<std::vector<String>> calls(FTaskBarCalls, &FTaskBarCalls->Calls);
  // InitFails still yields an object; the failure shows only when HrInit is called.
  return std::make_unique<TScriptedTaskBarList>(calls, &FTaskBarCalls->Result, FTaskBar == TTaskBar::InitFails);
}

}  // namespace core
