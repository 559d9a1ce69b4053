// The client configuration section: the settings of the section "Client" of QORVA.CFG, registered
// in the process-wide context under IQvQorvaClientACe. Every getter loads the section on first use
// (defaults, then the file) under the add-in's lock.
#pragma once

#include "project/CfgReaderACe.h"
#include "runtime/QvQorvaClientACe.h"

namespace project {

class TQvQorvaClientACE : public TQvQorvaConfigSectionACe, public qrl::IQvQorvaClientACe {
  VCL_CLASS(TQvQorvaClientACE, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, qrl::IQvQorvaClientACe)
 public:
  /// The values of the section, one field per key, in the order of reading.
  struct TValues {
    bool Local;
    vcl::String HelpUrl;
    vcl::Integer LimitForUseSeldat;
    bool UseCzechCollate;
    bool ScaleUI;
    vcl::String NPSTestID;
    vcl::Integer NPSMinMinToDownload;
    vcl::Integer NPSMinMinToSend;
    vcl::Integer NPSMinMinToShowOtherQuestion;
    vcl::String ServerName;
    vcl::Integer PagingCacheMaxAge;
    vcl::Integer PagingCacheMaxItems;
    vcl::Integer BusinessObjectCacheMaxAge;
    vcl::Integer BusinessObjectCacheMaxItems;
    vcl::Integer BusinessRollCacheMaxAge;
    vcl::Integer BusinessRollCacheMaxItems;
    vcl::Integer DelayToShowWhisperer;
    bool ChromiumCacheInMemory;
    vcl::Integer SecurityRollAllowedIDsCacheMaxAge;
    bool ModalDialogVeil;
    bool ScriptingARCE;
    bool ScriptingARCECheckUseAfterFree;
    bool ScriptingARCELogCallstackWhenCreated;
    bool GlobalScriptingLock;
    vcl::Integer APIScriptingARCE;
    bool QRFuncIfErrorAsFalse;
    bool SafeDDL;
    bool BackupReadCommited;
    vcl::Integer ScriptingStackCount;
    vcl::Integer DBExportThreadCount;
    bool GlobalPrintingLock;
    vcl::Integer IdleMinutToTest;
    bool ShowChromiumDevTool;
    vcl::Integer ThrottleLatency;
    bool PreviewWithoutPrinter;
  };

  bool GetLocal() override { return Get([&] { return f.Local; }); }
  vcl::String GetHelpUrl() override { return Get([&] { return f.HelpUrl; }); }
  vcl::Integer GetLimitForUseSeldat() override { return Get([&] { return f.LimitForUseSeldat; }); }
  bool GetUseCzechCollate() override { return Get([&] { return f.UseCzechCollate; }); }
  bool GetScaleUI() override { return Get([&] { return f.ScaleUI; }); }
  vcl::String GetNPSTestID() override { return Get([&] { return f.NPSTestID; }); }
  vcl::Integer GetNPSMinMinToDownload() override { return Get([&] { return f.NPSMinMinToDownload; }); }
  vcl::Integer GetNPSMinMinToSend() override { return Get([&] { return f.NPSMinMinToSend; }); }
  vcl::Integer GetNPSMinMinToShowOtherQuestion() override { return Get([&] { return f.NPSMinMinToShowOtherQuestion; }); }
  vcl::String GetServerName() override { return Get([&] { return f.ServerName; }); }
  vcl::Integer GetPagingCacheMaxAge() override { return Get([&] { return f.PagingCacheMaxAge; }); }
  vcl::Integer GetPagingCacheMaxItems() override { return Get([&] { return f.PagingCacheMaxItems; }); }
  vcl::Integer GetBusinessObjectCacheMaxAge() override { return Get([&] { return f.BusinessObjectCacheMaxAge; }); }
  vcl::Integer GetBusinessObjectCacheMaxItems() override { return Get([&] { return f.BusinessObjectCacheMaxItems; }); }
  vcl::Integer GetBusinessRollCacheMaxAge() override { return Get([&] { return f.BusinessRollCacheMaxAge; }); }
  vcl::Integer GetBusinessRollCacheMaxItems() override { return Get([&] { return f.BusinessRollCacheMaxItems; }); }
  vcl::Integer GetDelayToShowWhisperer() override { return Get([&] { return f.DelayToShowWhisperer; }); }
  bool GetChromiumCacheInMemory() override { return Get([&] { return f.ChromiumCacheInMemory; }); }
  vcl::Integer GetSecurityRollAllowedIDsCacheMaxAge() override {
    return Get([&] { return f.SecurityRollAllowedIDsCacheMaxAge; });
  }
  bool GetModalDialogVeil() override { return Get([&] { return f.ModalDialogVeil; }); }
  bool GetScriptingARCE() override { return Get([&] { return f.ScriptingARCE; }); }
  bool GetScriptingARCECheckUseAfterFree() override { return Get([&] { return f.ScriptingARCECheckUseAfterFree; }); }
  bool GetScriptingARCELogCallstackWhenCreated() override {
    return Get([&] { return f.ScriptingARCELogCallstackWhenCreated; });
  }
  bool GetGlobalScriptingLock() override { return Get([&] { return f.GlobalScriptingLock; }); }
  vcl::Integer GetAPIScriptingARCE() override { return Get([&] { return f.APIScriptingARCE; }); }
  bool GetQRFuncIfErrorAsFalse() override { return Get([&] { return f.QRFuncIfErrorAsFalse; }); }
  bool SafeDDL() override { return Get([&] { return f.SafeDDL; }); }
  bool BackupReadCommited() override { return Get([&] { return f.BackupReadCommited; }); }
  vcl::Integer ScriptingStackCount() override { return Get([&] { return f.ScriptingStackCount; }); }
  vcl::Integer GetDBExportThreadCount() override { return Get([&] { return f.DBExportThreadCount; }); }
  bool GetGlobalPrintingLock() override { return Get([&] { return f.GlobalPrintingLock; }); }
  vcl::Integer GetIdleMinutToTest() override { return Get([&] { return f.IdleMinutToTest; }); }
  bool GetShowChromiumDevTool() override { return Get([&] { return f.ShowChromiumDevTool; }); }
  vcl::Integer GetThrottleLatency() override { return Get([&] { return f.ThrottleLatency; }); }
  bool GetPreviewWithoutPrinter() override { return Get([&] { return f.PreviewWithoutPrinter; }); }

 protected:
  /// Every key of the table, in its order, with the field's current value as the default.
  void ReadConfiguration(IQvSectionReader& AReader) override;
  void SetDefaultValues() override;
  /// Every key but ScriptingARCELogCallstackWhenCreated, QRFuncIfErrorAsFalse and
  /// ScriptingStackCount, each through its getter.
  void LogValues(IQvCfgSectionLog& ALog) override;
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"Client"); }

 private:
  TValues f{};
};

}  // namespace project
