// The ShowRoll command: opens a roll for a control that wants a value. It prepares the roll's site
// (reusing the one the roll caches), turns the caller's parameters into a validate request and then
// either docks the site into the context's site-container provider, the answer arriving later as
// message 1690 to the "_AsyncRequestObject", or shows the site modally - in the compact popup form
// or the detailed form, pass after pass, as long as the site leaves the request waiting. After every
// modal pass the caller's parameters receive the request's (the answer: "_ID", "_Text" ...).
//
//   core::TQvParameters params;
//   params.GetOrCreateParam(core::dtString, u"_Text")->SetAsString(u"08");
//   if (businessui::ShowRoll(context, form, roll, &params, u""))
//     id = params.ParamAsString(u"_ID", u"");
//
// The command is registered as "ShowRoll" in the module's object container (ModuleIOC), so that
// another implementation can be put in its place (Exchange). Log: "RollOperation". Main thread only.
#pragma once

#include "base/Interface.h"
#include "core/Qorva.h"
#include "dynsql/RollInterfaces.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvSimpleIOC.h"

namespace vcl {
class TCustomForm;
}
namespace core {
class TQvParameters;
}

namespace businessui {

/// The docking side of a roll site: told when the site is about to be docked and when it is.
struct IQvRollSiteDocking : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8368548F-C1A9-4632-A947-6001FB150FA1}");
  virtual void BeginDocking() = 0;
  virtual void EndDocking() = 0;

 protected:
  ~IQvRollSiteDocking() = default;
};

/// The command a detailed modal roll form disables on its site: a site shown modally cannot dock.
inline constexpr const char16_t* SQvRollCommandDock = u"Dock";

struct IQvShowRoll : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5E0A1C39-7B1D-4E69-9B7A-2D3F4C8E1A60}");
  /// Opens ARoll's site for AParams (see the unit's comment). The request's result after the last
  /// modal pass; False when the site was docked (the answer comes later) or no pass ran. AParams
  /// receives the request's parameters after every modal pass, "_RollMask" included. Failures of
  /// the site, the forms or docking reach the caller (a failed docking closes the site first and
  /// leaves "_AsyncRequest" False); a nil roll, a site class the context makes nothing of, or no
  /// context when the roll keeps no site raises vcl::Exception before anything is shown.
  virtual bool Execute(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
                       const vcl::IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams,
                       const vcl::String& ASiteCommand) = 0;

 protected:
  ~IQvShowRoll() = default;
};

class TRollForm;

/// The command.
class TQvShowRoll : public qrl::TQvInterfacedObject, public IQvShowRoll {
  VCL_CLASS(TQvShowRoll, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvShowRoll)
 public:
  TQvShowRoll() = default;

  bool Execute(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
               const vcl::IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams,
               const vcl::String& ASiteCommand) override;

 protected:
  /// Shows AForm modally over AParentForm (ARequest is not used here).
  virtual void ShowFormModal(TRollForm* AForm, vcl::TCustomForm* AParentForm,
                             const vcl::IPtr<core::IQvValidateRequest>& ARequest);
};

/// The module's object container; exists between InitializeQvShowRollUnit and FinalizeQvShowRollUnit.
qrl::IQvSimpleIOC& ModuleIOC();

/// A new "ShowRoll" object of the module's container, then its Execute.
bool ShowRoll(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
              const vcl::IPtr<dynsql::IQvRoll>& ARoll, core::TQvParameters* AParams, const vcl::String& ASiteCommand);
/// The roll of ARollCLSID and AMask from the context's roll factory, then ShowRoll. Raises
/// vcl::Exception when there is no context, it has no roll factory or the factory has no roll.
bool ShowRollByCLSID(const vcl::IPtr<core::IQvContext>& AContext, vcl::TCustomForm* AParentForm,
                     const vcl::TGUID& ARollCLSID, core::TQvParameters* AParams, vcl::Integer AMask,
                     const vcl::String& ASiteCommand);

/// Load-time work: the module's object container with "ShowRoll" registered.
void InitializeQvShowRollUnit();
/// Unload-time work: releases the container.
void FinalizeQvShowRollUnit();

}  // namespace businessui
