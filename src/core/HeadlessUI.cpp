// The scripted headless user-interface backend.
#include "core/HeadlessUI.h"

#include "vcl/SysUtils.h"

namespace core {

using vcl::Integer;
using vcl::String;
using vcl::StringView;

Integer TQvHeadlessUIBackend::ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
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
  if (FTimers.erase(&AManager) == 0) return false;
  AManager.TimerFired();
  return true;
}

}  // namespace core
