// The GUI services add-in and the platform's dialog services.
#include "project/GUIServicesACe.h"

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

TQvParentForm::TQvParentForm(vcl::TCustomForm* AParentForm) : FParentForm(AParentForm) {}

vcl::TCustomForm* TQvParentForm::GetParentForm() { return static_cast<vcl::TCustomForm*>(FParentForm.Get()); }

vcl::Integer TQvParentForm::ShowModalOnMe(vcl::TCustomForm* ADialog) {
  return core::QCLDialog::ShowModal(ADialog, GetParentForm());
}

}  // namespace project
