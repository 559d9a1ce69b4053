// The GUI services add-in: holds the current dialog services, which for a given parent form make an
// object that shows modal dialogs on top of that form, and tells whether controls need adjusting
// for the user's language.
//
//   auto gui = ctx->GetExtension<project::IQvGUIServicesACe>();
//   gui->SetDialogServices(vcl::New<project::TQvDialogServices>().As<project::IQvDialogServices>());
//   int result = gui->GetDialogServices()->NewParentForm(mainForm)->ShowModalOnMe(dialog);
//
// Used from the user-interface thread; no lock.
#pragma once

#include "base/ComponentWatch.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvApplicationContext.h"

namespace vcl {
class TCustomForm;
}  // namespace vcl

namespace project {

/// A parent form that modal dialogs are shown over.
struct IQvParentForm : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D6E19C0C-AD85-42A6-9AE5-5661742D403B}");
  /// Shows ADialog modally over the parent form and answers its modal result; what the
  /// modal-dialog service raises passes to the caller.
  virtual vcl::Integer ShowModalOnMe(vcl::TCustomForm* ADialog) = 0;
  virtual vcl::TCustomForm* GetParentForm() = 0;

 protected:
  ~IQvParentForm() = default;
};

/// A replaceable way of showing dialogs.
struct IQvDialogServices : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{88EFF80D-25D2-4DEF-9095-94832ACBA94E}");
  /// A new object showing dialogs over AParentForm (which may be null).
  virtual vcl::IPtr<IQvParentForm> NewParentForm(vcl::TCustomForm* AParentForm) = 0;

 protected:
  ~IQvDialogServices() = default;
};

struct IQvGUIServicesACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{929948D2-6BE0-48D2-B301-73F5E53B06DE}");
  /// The dialog services last set; null until some are set.
  virtual vcl::IPtr<IQvDialogServices> GetDialogServices() = 0;
  virtual void SetDialogServices(const vcl::IPtr<IQvDialogServices>& AValue) = 0;
  /// True when the user-interface language is "en" or "de".
  virtual bool AdjustControlsNeeded() = 0;

 protected:
  ~IQvGUIServicesACe() = default;
};

class TQvGUIServicesACe : public qrl::TQvApplicationContextExtension, public IQvGUIServicesACe {
  VCL_CLASS(TQvGUIServicesACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvGUIServicesACe)
 public:
  vcl::IPtr<IQvDialogServices> GetDialogServices() override { return FDialogServices; }
  void SetDialogServices(const vcl::IPtr<IQvDialogServices>& AValue) override { FDialogServices = AValue; }
  bool AdjustControlsNeeded() override;

  /// Whether controls need adjusting for the user-interface language ALanguage ("en", "de").
  static bool AdjustControlsNeededFor(vcl::StringView ALanguage);

 private:
  vcl::IPtr<IQvDialogServices> FDialogServices;
};

/// The dialog services of the platform: dialogs shown by its central modal-dialog service.
class TQvDialogServices : public qrl::TQRLInterfacedObject, public IQvDialogServices {
  VCL_CLASS(TQvDialogServices, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQvDialogServices)
 public:
  vcl::IPtr<IQvParentForm> NewParentForm(vcl::TCustomForm* AParentForm) override;
};

class TQvParentForm : public qrl::TQRLInterfacedObject, public IQvParentForm {
  VCL_CLASS(TQvParentForm, qrl::TQRLInterfacedObject)
  VCL_INTERFACES(qrl::TQRLInterfacedObject, IQvParentForm)
 public:
  /// AParentForm is not owned; once it is freed the object holds no parent form.
  explicit TQvParentForm(vcl::TCustomForm* AParentForm);
  /// The platform's modal-dialog service with ADialog over the held parent form.
  vcl::Integer ShowModalOnMe(vcl::TCustomForm* ADialog) override;
  vcl::TCustomForm* GetParentForm() override;

 private:
  vcl::TComponentWatch<vcl::TComponent> FParentForm;
  vcl::TCustomForm* FReservedParent = nullptr;  // a reserved parent value of the dialog service, no form
};

}  // namespace project
