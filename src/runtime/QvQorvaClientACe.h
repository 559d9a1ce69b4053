// The client-configuration add-in as the platform's layers see it: the settings of the section
// "Client" of QORVA.CFG, found in the process-wide application context under IQvQorvaClientACe.
//
// The module registers the add-in proper at start-up (it reads the file). TQvQorvaClientDefaultsACe
// answers every setting with its default without reading anything; it serves lower layers and their
// tests where no configuration add-in is registered.
//
//   qrl::RegisterQorvaClientDefaults(qrl::GetGlobalAppContext());
//   int depth = ctx->GetExtension<qrl::IQvQorvaClientACe>()->ScriptingStackCount();   // 1000
#pragma once

#include "base/Types.h"
#include "os/Process.h"
#include "runtime/QvApplicationContext.h"

namespace qrl {

/// The defaults of the client settings (DBExportThreadCount defaults to the processor count).
struct TQvQorvaClientDefaults {
  static constexpr bool Local = true;
  static constexpr vcl::Integer LimitForUseSeldat = 200;
  static constexpr bool UseCzechCollate = false;
  static constexpr bool ScaleUI = true;
  static constexpr vcl::Integer NPSMinMinToDownload = 180;
  static constexpr vcl::Integer NPSMinMinToSend = 180;
  static constexpr vcl::Integer NPSMinMinToShowOtherQuestion = 259200;
  static constexpr const char16_t* ServerName = u"localhost";
  static constexpr vcl::Integer PagingCacheMaxAge = 60;
  static constexpr vcl::Integer PagingCacheMaxItems = 20;
  static constexpr vcl::Integer BusinessObjectCacheMaxAge = 60;
  static constexpr vcl::Integer BusinessObjectCacheMaxItems = 1000;
  static constexpr vcl::Integer BusinessRollCacheMaxAge = 60;
  static constexpr vcl::Integer BusinessRollCacheMaxItems = 1000;
  static constexpr vcl::Integer DelayToShowWhisperer = 600;
  static constexpr bool ChromiumCacheInMemory = false;
  static constexpr vcl::Integer SecurityRollAllowedIDsCacheMaxAge = 0;
  static constexpr bool ModalDialogVeil = true;
  static constexpr bool ScriptingARCE = false;
  static constexpr bool ScriptingARCECheckUseAfterFree = false;
  static constexpr bool ScriptingARCELogCallstackWhenCreated = false;
  static constexpr bool GlobalScriptingLock = false;
  static constexpr vcl::Integer APIScriptingARCE = 0;
  static constexpr bool QRFuncIfErrorAsFalse = false;
  static constexpr bool SafeDDL = false;
  static constexpr bool BackupReadCommited = false;
  static constexpr vcl::Integer ScriptingStackCount = 1000;
  static vcl::Integer DBExportThreadCount() { return os::Process::ProcessorCount(); }
  static constexpr bool GlobalPrintingLock = false;
  static constexpr vcl::Integer IdleMinutToTest = -1;
  static constexpr bool ShowChromiumDevTool = false;
  static constexpr vcl::Integer ThrottleLatency = 0;
  static constexpr bool PreviewWithoutPrinter = false;
};

struct IQvQorvaClientACe : virtual IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{23884961-80F8-4130-B60C-A5CF540A67C1}");
  virtual bool GetLocal() = 0;
  virtual vcl::String GetHelpUrl() = 0;
  virtual vcl::Integer GetLimitForUseSeldat() = 0;
  /// Whether texts are compared with the Czech collation ("UseCzechCollate").
  virtual bool GetUseCzechCollate() = 0;
  virtual bool GetScaleUI() = 0;
  virtual vcl::String GetNPSTestID() = 0;
  virtual vcl::Integer GetNPSMinMinToDownload() = 0;
  virtual vcl::Integer GetNPSMinMinToSend() = 0;
  virtual vcl::Integer GetNPSMinMinToShowOtherQuestion() = 0;
  virtual vcl::String GetServerName() = 0;
  virtual vcl::Integer GetPagingCacheMaxAge() = 0;
  virtual vcl::Integer GetPagingCacheMaxItems() = 0;
  virtual vcl::Integer GetBusinessObjectCacheMaxAge() = 0;
  virtual vcl::Integer GetBusinessObjectCacheMaxItems() = 0;
  virtual vcl::Integer GetBusinessRollCacheMaxAge() = 0;
  virtual vcl::Integer GetBusinessRollCacheMaxItems() = 0;
  virtual vcl::Integer GetDelayToShowWhisperer() = 0;
  virtual bool GetChromiumCacheInMemory() = 0;
  virtual vcl::Integer GetSecurityRollAllowedIDsCacheMaxAge() = 0;
  virtual bool GetModalDialogVeil() = 0;
  virtual bool GetScriptingARCE() = 0;
  virtual bool GetScriptingARCECheckUseAfterFree() = 0;
  /// Whether wrapped script objects log the call stack when created.
  virtual bool GetScriptingARCELogCallstackWhenCreated() = 0;
  virtual bool GetGlobalScriptingLock() = 0;
  virtual vcl::Integer GetAPIScriptingARCE() = 0;
  virtual bool GetQRFuncIfErrorAsFalse() = 0;
  virtual bool SafeDDL() = 0;
  virtual bool BackupReadCommited() = 0;
  /// The depth limit of the scripting call stack.
  virtual vcl::Integer ScriptingStackCount() = 0;
  virtual vcl::Integer GetDBExportThreadCount() = 0;
  virtual bool GetGlobalPrintingLock() = 0;
  virtual vcl::Integer GetIdleMinutToTest() = 0;
  virtual bool GetShowChromiumDevTool() = 0;
  virtual vcl::Integer GetThrottleLatency() = 0;
  virtual bool GetPreviewWithoutPrinter() = 0;

 protected:
  ~IQvQorvaClientACe() = default;
};

/// The client-configuration add-in with the default of every setting. Never fails.
class TQvQorvaClientDefaultsACe : public TQvApplicationContextExtension, public IQvQorvaClientACe {
  VCL_CLASS(TQvQorvaClientDefaultsACe, TQvApplicationContextExtension)
  VCL_INTERFACES(TQvApplicationContextExtension, IQvQorvaClientACe)
  using D = TQvQorvaClientDefaults;

 public:
  bool GetLocal() override { return D::Local; }
  vcl::String GetHelpUrl() override { return vcl::String(); }
  vcl::Integer GetLimitForUseSeldat() override { return D::LimitForUseSeldat; }
  bool GetUseCzechCollate() override { return D::UseCzechCollate; }
  bool GetScaleUI() override { return D::ScaleUI; }
  vcl::String GetNPSTestID() override { return vcl::String(); }
  vcl::Integer GetNPSMinMinToDownload() override { return D::NPSMinMinToDownload; }
  vcl::Integer GetNPSMinMinToSend() override { return D::NPSMinMinToSend; }
  vcl::Integer GetNPSMinMinToShowOtherQuestion() override { return D::NPSMinMinToShowOtherQuestion; }
  vcl::String GetServerName() override { return D::ServerName; }
  vcl::Integer GetPagingCacheMaxAge() override { return D::PagingCacheMaxAge; }
  vcl::Integer GetPagingCacheMaxItems() override { return D::PagingCacheMaxItems; }
  vcl::Integer GetBusinessObjectCacheMaxAge() override { return D::BusinessObjectCacheMaxAge; }
  vcl::Integer GetBusinessObjectCacheMaxItems() override { return D::BusinessObjectCacheMaxItems; }
  vcl::Integer GetBusinessRollCacheMaxAge() override { return D::BusinessRollCacheMaxAge; }
  vcl::Integer GetBusinessRollCacheMaxItems() override { return D::BusinessRollCacheMaxItems; }
  vcl::Integer GetDelayToShowWhisperer() override { return D::DelayToShowWhisperer; }
  bool GetChromiumCacheInMemory() override { return D::ChromiumCacheInMemory; }
  vcl::Integer GetSecurityRollAllowedIDsCacheMaxAge() override { return D::SecurityRollAllowedIDsCacheMaxAge; }
  bool GetModalDialogVeil() override { return D::ModalDialogVeil; }
  bool GetScriptingARCE() override { return D::ScriptingARCE; }
  bool GetScriptingARCECheckUseAfterFree() override { return D::ScriptingARCECheckUseAfterFree; }
  bool GetScriptingARCELogCallstackWhenCreated() override { return D::ScriptingARCELogCallstackWhenCreated; }
  bool GetGlobalScriptingLock() override { return D::GlobalScriptingLock; }
  vcl::Integer GetAPIScriptingARCE() override { return D::APIScriptingARCE; }
  bool GetQRFuncIfErrorAsFalse() override { return D::QRFuncIfErrorAsFalse; }
  bool SafeDDL() override { return D::SafeDDL; }
  bool BackupReadCommited() override { return D::BackupReadCommited; }
  vcl::Integer ScriptingStackCount() override { return D::ScriptingStackCount; }
  vcl::Integer GetDBExportThreadCount() override { return D::DBExportThreadCount(); }
  bool GetGlobalPrintingLock() override { return D::GlobalPrintingLock; }
  vcl::Integer GetIdleMinutToTest() override { return D::IdleMinutToTest; }
  bool GetShowChromiumDevTool() override { return D::ShowChromiumDevTool; }
  vcl::Integer GetThrottleLatency() override { return D::ThrottleLatency; }
  bool GetPreviewWithoutPrinter() override { return D::PreviewWithoutPrinter; }
};

/// Registers a new TQvQorvaClientDefaultsACe in AAppContext under IQvQorvaClientACe. Raises as
/// RegisterExtension does (EApplicationContext when that GUID is taken there or in an ancestor,
/// EIntfCastError when AAppContext is null or no registry).
void RegisterQorvaClientDefaults(const vcl::IPtr<IQvApplicationContext>& AAppContext);

}  // namespace qrl
