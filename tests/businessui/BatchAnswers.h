// Answers the forms of a grid's mass delete as they show up (a timer polls the screen's forms):
// each row's validation question from a queue of (answer, "Platí pro všechny"), the result form
// with errors and a plain message, noting what they said.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "components/Confirm.h"
#include "components/QCLMessageBoxForm.h"
#include "core/HeadlessUI.h"
#include "ui/Forms.h"
#include "ui/WindowHandles.h"

namespace gridtest {

/// A scripted user interface during whose next message box the form is closed for good (a timer or
/// another window closes it while the question is open); Skip message boxes are let pass first.
struct TFormClosingUI : core::TQvHeadlessUIBackend {
  mvtest::TFormCloser* Closer = nullptr;
  size_t Skip = 0;
  vcl::Integer ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) override {
    if (Skip > 0) --Skip;
    else if (Closer) std::exchange(Closer, nullptr)->Close();
    return core::TQvHeadlessUIBackend::ShowMessageBox(ARequest);
  }
};

/// (A result without errors is a plain message of the user interface.)
class TBatchAnswers {
  using Integer = vcl::Integer;
  using String = vcl::String;

 public:
  explicit TBatchAnswers(std::vector<std::pair<Integer, bool>> AAnswers) : FAnswers(std::move(AAnswers)) {
    FTimer = vcl::SetTimerProc(1, [this] { Poll(); });
  }
  ~TBatchAnswers() { vcl::KillTimerProc(FTimer); }
  std::vector<String> Questions, QuestionCaptions;
  String Result, Errors;
  size_t Pending() const { return FAnswers.size() - FNext; }
  /// Runs once, as the first question is answered and still open (a timer closing the form, say).
  std::function<void()> WhenAnswered;

 private:
  void Poll() {
    for (Integer i = 0; i < vcl::Screen()->CustomFormCount(); ++i) {
      auto* box = dynamic_cast<qcl::TQCLMessageBoxForm*>(vcl::Screen()->CustomForms(i));
      if (!box || !box->Visible() || box->ModalResult() != 0) continue;
      if (auto* question = dynamic_cast<qcl::TQvConfirmationMessageForm*>(box)) {
        Questions.push_back(question->MessageLabel()->Caption());
        QuestionCaptions.push_back(question->Caption());
        const auto [answer, toAll] = FNext < FAnswers.size() ? FAnswers[FNext++] : std::pair<Integer, bool>{vcl::mrCancel, false};
        question->CheckBoxAllInOne()->SetChecked(toAll);
        question->SetModalResult(answer);
        if (WhenAnswered) std::exchange(WhenAnswered, nullptr)();
      } else if (auto* result = dynamic_cast<qcl::TQvConfirmationResultMessageForm*>(box)) {
        Result = result->ResultLabel()->Caption();
        Errors = result->WarningsMemo()->Text();
        result->SetModalResult(vcl::mrOk);
      } else {
        Result = box->MessageLabel()->Caption();
        box->SetModalResult(vcl::mrOk);
      }
    }
  }
  std::vector<std::pair<Integer, bool>> FAnswers;
  size_t FNext = 0;
  vcl::Cardinal FTimer = 0;
};

}  // namespace gridtest
