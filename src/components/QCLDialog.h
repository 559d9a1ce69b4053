// The modal-dialog service of the component library: every modal window of the platform (message
// boxes, the input and selection dialogs, the driver's dialogs) is shown through QCLDialog::ShowModal,
// which refuses in a process that is not interactive, resolves the parent form, gives the dialog the
// platform's border and position, suspends the calling thread's wait window while the dialog is open
// and runs the form's own modal loop. Everything it changes on the form (the border style) is back
// when it returns or raises.
//
//   auto* dialog = new TMyDialog(nullptr);
//   vcl::TScopeExit freeDialog([&] { dialog->Free(); });
//   if (qcl::QCLDialog::ShowModal(dialog, parentForm) == vcl::mrOk) ...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/ComponentWatch.h"
#include "base/Interface.h"
#include "components/ShowWindows.h"
#include "core/QCLServices.h"
#include "ui/Forms.h"

namespace profiler {
struct IQvProfiler;
}  // namespace profiler

namespace qcl {

/// The reserved parent values (core/QCLServices.h): no popup parent, and a top-most dialog.
using core::ShowTopMostFormParent;
using core::ShowWithoutPopupFormParent;

/// A dialog that restores its stored size and settings before it is first shown; the modal-dialog
/// service calls DialogLoadProperties before it shows a form that implements it.
class IQvCutomModalDialog {
 public:
  virtual void DialogLoadProperties() = 0;

 protected:
  ~IQvCutomModalDialog() = default;
};

/// A form hosted inside another one: dialogs over it take the hosting form as their parent.
class IQvHostedForm {
 public:
  /// The form that really hosts this one (ATopMost: the outermost), or null.
  virtual vcl::TCustomForm* GetHostForm(bool ATopMost) = 0;

 protected:
  ~IQvHostedForm() = default;
};

/// Marks a dialog that is shown without the veil over its parent.
class IQvWithoutModalVeil {
 protected:
  virtual ~IQvWithoutModalVeil() = default;
};

/// True for the reserved parent values above.
bool IsReservedParent(const vcl::TCustomForm* AParent) noexcept;

/// Whether the process may show windows: the interactivity add-in of the process-wide application
/// context says so (a context without one counts as interactive).
bool ProcessIsInteractive();

/// The user-interaction area's profiler of the process-wide application context; nil while the
/// context has no profiler service (asked again on the next call then).
vcl::IPtr<profiler::IQvProfiler> UserInteractionProfiler();

/// Raises project::ECannotShowWindow "Okno <AWindowInfo> nelze modálně zobrazit" in a process that is
/// not interactive; nothing otherwise.
void CheckCanShowWindow(vcl::StringView AWindowInfo);

/// CheckCanShowWindow for a form: the description is its caption, " (", its class name and ")";
/// a form implementing project::IQvCannotShowFormErrorMessage gives its own text instead.
void CheckCanShowForm(vcl::TCustomForm* AForm);

/// Runs AWindowWork, which shows the window AWindowCaption, on the main thread: at once there;
/// from another thread through vcl::Synchronize while the caller waits and the caller's wait
/// window is broken, AWindowWork's exception reaching the caller. A main thread that does not take
/// the call up within five seconds makes it raise EInvalidOperation "Okno <AWindowCaption> nelze
/// zobrazit: hlavní vlákno procesu nepřijímá zprávy." without running it.
void RunWindowOnMainThread(vcl::StringView AWindowCaption, const std::function<void()>& AWindowWork);

/// RunWindowOnMainThread for window work that answers (the user's choice): the answer of
/// AWindowWork, run on the main thread, is handed back to the calling thread.
template <class F>
std::invoke_result_t<F&> AnswerOnMainThread(vcl::StringView AWindowCaption, F&& AWindowWork) {
  std::optional<std::invoke_result_t<F&>> answer;
  RunWindowOnMainThread(AWindowCaption, [&] { answer.emplace(AWindowWork()); });
  return std::move(*answer);
}

/// A dialog made for one showing, without an owner: freed when the holder goes, unless something
/// freed it while it was shown (a handler, the application closing its forms); nothing of it is
/// touched then.
template <class T>
class TDialogForm {
 public:
  explicit TDialogForm(T* AForm) : FForm(AForm) {}
  ~TDialogForm() {
    if (T* form = FForm.Get()) form->Free();
  }
  TDialogForm(const TDialogForm&) = delete;
  TDialogForm& operator=(const TDialogForm&) = delete;
  /// The dialog; null once something else freed it.
  T* Get() const noexcept { return FForm.Get(); }
  T* operator->() const noexcept { return FForm.Get(); }

 private:
  vcl::TComponentWatch<T> FForm;
};

class QCLDialog {
 public:
  QCLDialog() = delete;

  /// Shows AForm modally over AParentForm (null, a reserved value or a form) and returns its modal
  /// result. Every call is reported to the user-interaction profiler and logged in "WindowsInfo"
  /// (enter and leave, also when it raises; the parent's and the form's handles at llDebug) and,
  /// while it is active, in the section "QvShowModal" of "ModalWindows". In this order: the
  /// interactivity check (CheckCanShowForm: raises ECannotShowWindow before the form's window
  /// exists); a form implementing IQvShowWithoutPopupForm or IQvShowTopMostForm is told whether
  /// AParentForm is that reserved value (both then count as no parent); a parent implementing
  /// IQvHostedForm is replaced by its hosting form; an invisible parent form that owns controls
  /// standing on another form is replaced by that form; bsSingle and bsToolWindow borders become
  /// bsDialog and bsSizeToolWin bsSizeable for the time the dialog is open; a form implementing
  /// IQvCutomModalDialog loads its properties; a form at poScreenCenter or poDefaultPosOnly is
  /// centred on the work area of the monitor nearest the parent's top-left corner (its own without
  /// a parent) and reads poDesigned afterwards; the calling thread's wait window breaks; unless
  /// the form implements IQvWithoutModalVeil, the parent gets the veil
  /// (TBluringForm::BlurDialog) until the loop ends; the form's modal loop runs.
  /// May be called from any thread: from another one, everything after the interactivity check
  /// runs on the main thread (vcl::Synchronize) while the caller waits, and the caller's wait
  /// window is the one that breaks; a main thread that does not take the dialog up within five
  /// seconds (it runs no message loop, or waits for the caller) makes it raise EInvalidOperation
  /// "Okno <caption> nelze zobrazit: hlavní vlákno procesu nepřijímá zprávy." instead of hanging.
  /// Raises EAssertionFailed for a null form or a parent that is the form itself; exceptions of
  /// the dialog pass through (to the calling thread) after everything is restored.
  static vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm);
  /// ShowModal over the form AParentControl stands on.
  static vcl::Integer ShowModal(vcl::TCustomForm* AForm, vcl::TControl* AParentControl);
  /// AControl when it is a form, else the form among its parents. Raises EAssertionFailed for null
  /// or for a control outside any form (never null).
  static vcl::TCustomForm* GetParentForm(vcl::TControl* AControl);
};

}  // namespace qcl
