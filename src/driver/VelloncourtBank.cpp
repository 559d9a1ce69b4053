// The Velloncourt Bank driver object: its identity, its entry in the properties blob, the way it
// reports to the user or the host, and the unit that creates it. The export and the import live in
// VelloncourtBankExport.cpp and VelloncourtBankImport.cpp.
#include "driver/VelloncourtBank.h"

#include "base/Exceptions.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "driver/DriverDialogs.h"
#include "driver/DriverTexts.h"
#include "driver/HBD.h"
#include "driver/HBDMessages.h"
#include "driver/HBDProgram.h"
#include "runtime/QvLog.h"

namespace hbd {

namespace {

/// The settings of the driver's properties dialog where no form can be made: what the dialog was
/// loaded with is what it saves.
class TQvVelloncourtBankPropertiesDialog : public IQvHBPropertiesDialog {
 public:
  vcl::TCustomForm* Form() override { return nullptr; }
  void LoadingProperties(core::TQvParameters& AParams) override {
    FSettings.Clear();
    for (vcl::Integer i = 0; i < AParams.Count(); ++i) FSettings.Add(AParams.GetParam(i)->Clone());
  }
  void SavingProperties(core::TQvParameters& AParams) override {
    for (vcl::Integer i = 0; i < FSettings.Count(); ++i) AParams.Add(FSettings.GetParam(i)->Clone());
  }

 private:
  core::TQvParameters FSettings;
};

/// The driver's log, made by the unit's initialization.
qrl::TQvCustomLog* gDriverLog = nullptr;

}  // namespace

vcl::String TQvVelloncourtBankHBDriver::DoGetDriverName() { return DriverName; }

vcl::TGUID TQvVelloncourtBankHBDriver::DoGetDriverID() {
  return vcl::TGUID{0xAA4E306B, 0xBA32, 0x49C9, {0xA5, 0xF0, 0xAD, 0x53, 0x62, 0x6A, 0x25, 0x11}};
}

vcl::Integer TQvVelloncourtBankHBDriver::DoGetBankInfo() { return static_cast<vcl::Integer>(hbbVelloncourt_CZ); }

std::unique_ptr<IQvHBPropertiesDialog> TQvVelloncourtBankHBDriver::DoCreatePropertiesDialog() {
  // The windows start here when they can; the form comes from the provider they installed. When
  // they cannot, the host learns why from the blob, as after a run without dialogs.
  core::TQvParameters params;
  LoadProperties(params);
  if (!CanRunVisually(params)) throw core::EQvNoUserInterface(SPropertiesDialogNotShown);
  if (IQvDriverDialogProvider* provider = DriverDialogProvider())
    if (auto dialog = provider->CreatePropertiesDialog(DriverName)) return dialog;
  return std::make_unique<TQvVelloncourtBankPropertiesDialog>();
}

void TQvVelloncourtBankHBDriver::DoInitDriverProperties(const void* AData, vcl::Integer ASize) {
  core::TQvParameters params;
  if (ASize > 0 && AData != nullptr) {
    // The host's blob is read where it is and the driver's own written once from what was read: a
    // huge value is not held a third time while the driver takes it.
    TQvHostBytesStream blob(AData, ASize);
    try {
      params.LoadFromStream(blob);
    } catch (const std::exception&) {
      // A blob that is no parameter list is kept as it came; the failure is the caller's.
      TQvCustomHBDriver::DoInitDriverProperties(AData, ASize);
      throw;
    }
  } else {
    TQvCustomHBDriver::DoInitDriverProperties(AData, ASize);  // raises for missing data
  }
  params.GetOrCreateParam(core::dtInteger, u"SupportNonVisualExecution")->SetAsInteger(11);
  SaveProperties(params);
}

void TQvVelloncourtBankHBDriver::Report(core::TQvParameters& AParams, bool AVisual, vcl::StringView ACaption,
                                        vcl::StringView AText, core::TMsgDlgType AType, bool AFailed, bool ANamed) {
  // What a box shows is left for the host too: a host on a terminal says why a visual run failed, or
  // which file it wrote, as after a run without dialogs.
  if (AVisual) core::ShowMessageEx(ACaption, AText, AType, nullptr, false, 0);
  AddErrorMessage(&AParams, ANamed ? vcl::String(DriverName) + u": " + vcl::String(AText) : vcl::String(AText));
  if (AFailed) AParams.GetOrCreateParam(core::dtString, u"Result_State")->SetAsString(u"N");
  SaveProperties(AParams);
}

bool TQvVelloncourtBankHBDriver::CanRunVisually(core::TQvParameters& AParams) {
  vcl::String reason;
  if (core::UserInterfaceAvailable(reason)) return true;
  Report(AParams, false, DriverName, reason, core::mdError, true, true);
  return false;
}

void InitializeVelloncourtBankUnit() {
  if (HBDriver != nullptr) return;
  try {
    gDriverLog = qrl::NewLog<qrl::TQvCustomLog>(vcl::String(TQvVelloncourtBankHBDriver::DriverName), true);
  } catch (const vcl::Exception&) {
    gDriverLog = nullptr;  // the logs are not up: the driver writes no log
  }
  auto* driver = new TQvVelloncourtBankHBDriver;
  driver->SetLog(gDriverLog);
  HBDriver = driver;
}

void FinalizeVelloncourtBankUnit() {
  delete HBDriver;
  HBDriver = nullptr;
  if (gDriverLog != nullptr) {
    gDriverLog->Free();
    gDriverLog = nullptr;
  }
}

}  // namespace hbd
