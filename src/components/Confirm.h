// Confirmations of batch operations. A batch over many records (deleting the marked rows of a grid,
// say) may ask the same kind of question again and again and may fail on some records. The
// auto-confirmation master runs such a batch: it opens a wait window, asks each kind of question in
// a confirmation form whose check box "Platí pro všechny" applies the answer to all later
// questions of that kind (then answered without asking; a Cancel is never remembered), collects
// the error texts of the records that failed, and at the end shows the result with the collected
// errors, or a plain message when nothing failed.
//
//   qcl::TQvAutoConfirmationMaster master(false);
//   master.Start(u"Mazání", u"Mažu označené záznamy...");
//   for (record : marked) {
//     master.Update();
//     if (master.ShowDialog(form, u"Dotaz", u"Smazat \"" + name + u"\"?", 1) != vcl::mrYes) continue;
//     try { Delete(record); } catch (const vcl::Exception& e) { master.AddConvertedError(e, name); }
//   }
//   master.Stop();
//   master.ShowResultDialog(form, u"Mazání", u"Hotovo.");
//
// A master belongs to the thread that runs the batch, a worker too: its questions and its result
// are made and shown on the main thread while that thread waits.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "components/QCLControls.h"
#include "components/QCLMemo.h"
#include "components/QCLMessageBoxForm.h"

namespace qcl {

/// A remembered answer: the modal result (0: none), whether it applies to all later questions of
/// its kind, whether warnings wait for the end of the operation.
struct TQvAutoConfirmationRec {
  vcl::Integer Result = 0;
  bool ApplyToAll = false;
  bool WarnAtEnd = false;
};

/// Called before a confirmation form shows (Sender null).
using TQvOnShowDialog = std::function<void(vcl::TObject* Sender)>;

/// The confirmation form: the message box with Yes, No and Cancel and, above its buttons, the two
/// check boxes "&Platí pro všechny" and "Varování vypsat až na &konci operace".
class TQvConfirmationMessageForm : public TQCLMessageBoxForm {
  VCL_CLASS(TQvConfirmationMessageForm, TQCLMessageBoxForm)
 public:
  TQvConfirmationMessageForm(vcl::StringView ACaption, vcl::StringView AText, vcl::Integer ADefault);
  TQvPanel* BottomControlsPanel() const noexcept { return FBottomControlsPanel; }
  TQvCheckBox* CheckBoxAllInOne() const noexcept { return FCheckBoxAllInOne; }
  TQvCheckBox* CheckBoxWarnAtEnd() const noexcept { return FCheckBoxWarnAtEnd; }

 protected:
  /// The message box's bottom panel and the panel of the check boxes.
  vcl::Integer BottomPanelHeight() override;

 private:
  TQvPanel* FBottomControlsPanel = nullptr;
  TQvCheckBox* FCheckBoxAllInOne = nullptr;
  TQvCheckBox* FCheckBoxWarnAtEnd = nullptr;
};

/// The result form: the result text in bold, "Chyby nastalé během operace:" and the errors in a
/// read-only memo, with OK.
class TQvConfirmationResultMessageForm : public TQCLMessageBoxForm {
  VCL_CLASS(TQvConfirmationResultMessageForm, TQCLMessageBoxForm)
 public:
  TQvConfirmationResultMessageForm();
  TQvPanel* ControlsPanel() const noexcept { return FControlsPanel; }
  TQvPanel* MemoPanel() const noexcept { return FMemoPanel; }
  TQvLabel* ResultLabel() const noexcept { return FResultLabel; }
  TQvLabel* WarningsLabel() const noexcept { return FWarningsLabel; }
  TQvMemo* WarningsMemo() const noexcept { return FWarningsMemo; }

 private:
  /// The result's label changed size: the heading and the panel follow it.
  void ArrangeLabels(vcl::TObject* Sender);

  TQvPanel* FControlsPanel = nullptr;
  TQvPanel* FMemoPanel = nullptr;
  TQvLabel* FResultLabel = nullptr;
  TQvLabel* FWarningsLabel = nullptr;
  TQvMemo* FWarningsMemo = nullptr;
};

/// Asks AText in a confirmation form over AParentForm (Yes, No, Cancel; ADefault the default
/// button's position) and returns the modal result. With ARec whose ApplyToAll is set, its Result
/// comes back at once without a form. The check boxes are enabled only with ARec; the second one
/// shows only with AShowWarnAtEnd. The calling thread's wait window is suspended while the form is
/// open. An answer other than Cancel is stored in ARec with the check boxes' states.
vcl::Integer ShowConfirmationMessage(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AText,
                                     vcl::Integer ADefault, TQvAutoConfirmationRec* ARec,
                                     const TQvOnShowDialog& AOnShowDialog, bool AShowWarnAtEnd);
/// The same.
vcl::Integer ShowAutoConfirmationMessage(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AText,
                                         vcl::Integer ADefault, TQvAutoConfirmationRec* ARec,
                                         const TQvOnShowDialog& AOnShowDialog, bool AShowWarnAtEnd);

class TQvAutoConfirmationMaster {
 public:
  /// AStarted: answers are remembered from now on (as after Start, without a wait window).
  explicit TQvAutoConfirmationMaster(bool AStarted);
  /// Stop.
  ~TQvAutoConfirmationMaster();
  TQvAutoConfirmationMaster(const TQvAutoConfirmationMaster&) = delete;
  TQvAutoConfirmationMaster& operator=(const TQvAutoConfirmationMaster&) = delete;

  /// Forgets the remembered answers and the collected errors and starts a batch; with both texts
  /// given a wait window opens at once (no progress).
  void Start(vcl::StringView AWaitWinCaption, vcl::StringView AWaitWinText);
  /// Forgets the remembered answers and ends the batch; its wait window closes 100 ms later. The
  /// collected errors stay for ShowResultDialog.
  void Stop();
  /// Keeps the wait window painted during the batch.
  void Update();
  /// Asks one question. Its kind is AType, or for a null AType the description without its
  /// double-quoted parts (letter case ignored). With WarnAtEnd set the answer is 1 (OK) without a
  /// form; in a batch a remembered answer of the kind comes back without a form, otherwise the
  /// form offers to apply the answer to all; outside a batch the form asks and nothing is kept.
  vcl::Integer ShowDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView ADescription,
                          vcl::Integer ADefault, const vcl::TGUID& AType = {}, const TQvOnShowDialog& AOnShowDialog = {});
  void AddErrorMsg(vcl::StringView AMsg);
  /// Collects E's text (a known platform error's extended text when it has one, else its
  /// message), after "<AObjectDesc>: " when AObjectDesc is not blank.
  void AddConvertedError(const vcl::Exception& E, vcl::StringView AObjectDesc);
  /// Without collected errors AResultText in a simple message; with them the result form, one
  /// line "- <error>" for each.
  void ShowResultDialog(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView AResultText);

  const std::vector<vcl::String>& ErrorMessages() const noexcept { return FErrorMsgList; }
  bool Started() const noexcept { return FStarted; }
  bool AllowWarnAtEnd() const noexcept { return FAllowWarnAtEnd; }
  void SetAllowWarnAtEnd(bool AValue) noexcept { FAllowWarnAtEnd = AValue; }
  /// Every question is answered 1 without asking while this is set.
  bool WarnAtEnd() const noexcept { return FWarnAtEnd; }
  void SetWarnAtEnd(bool AValue) noexcept { FWarnAtEnd = AValue; }
  /// The remembered kinds of question.
  vcl::Integer ItemCount() const noexcept { return static_cast<vcl::Integer>(FItems.size()); }

 private:
  struct TItem {
    vcl::TGUID ConfirmationType;
    vcl::String ConfirmationMessage;
    TQvAutoConfirmationRec Rec;
  };
  /// Shared with a question that is open: what runs meanwhile may end the batch and clear the list.
  std::vector<std::shared_ptr<TItem>> FItems;
  bool FWait = false;
  bool FStarted = false;
  std::vector<vcl::String> FErrorMsgList;
  bool FAllowWarnAtEnd = false;
  bool FWarnAtEnd = false;
};

}  // namespace qcl
