// The GUI services add-in and the platform's dialog services.
#include "project/GUIServicesACe.h"

#include <cstdint>

#include "core/DatabaseLocalization.h"
#include "core/QCLServices.h"
#include "ui/Forms.h"

namespace project {

bool TQvGUIServicesACe::AdjustControlsNeededFor(vcl::StringView ALanguage) {
  return ALanguage == u"en" || ALanguage == u"de";
}

bool TQvGUIServicesACe::AdjustControlsNeeded() {
  return AdjustControlsNeededFor(core::CFxUserLang::UserLanguage());
}

vcl::IPtr<IQvParentForm> TQvDialogServices::NewParentForm(vcl::TCustomForm* AParentForm) {
  return vcl::New<TQvParentForm>(AParentForm).As<IQvParentForm>();
}

namespace {

// The dialog service's reserved parent values (no popup parent, top-most) are odd numbers that no
// form lives at; they are passed on as they are and never watched.
bool IsFormAddress(const vcl::TCustomForm* AForm) {
  return reinterpret_cast<std::uintptr_t>(AForm) % alignof(vcl::TCustomForm) == 0;
}

}  // namespace

TQvParentForm::TQvParentForm(vcl::TCustomForm* AParentForm) {
  if (IsFormAddress(AParentForm))
    FParentForm.Set(AParentForm);
  else
    FReservedParent = AParentForm;
}

vcl::TCustomForm* TQvParentForm::GetParentForm() {
  return FReservedParent ? FReservedParent : static_cast<vcl::TCustomForm*>(FParentForm.Get());
}

vcl::Integer TQvParentForm::ShowModalOnMe(vcl::TCustomForm* ADialog) {
  return core::QCLDialog::ShowModal(ADialog, GetParentForm());
}

}  // namespace project
