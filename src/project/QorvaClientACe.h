// The client configuration section: the settings of the section "Client" of QORVA.CFG, registered
// in the process-wide context under IQvQorvaClientACe. Every getter loads the section on first use
// (defaults, then the file) under the add-in's lock.
#pragma once

#include "project/CfgReaderACe.h"
#include "runtime/QvQorvaClientACe.h"

namespace project {

// Serves the client settings from one in-memory record, FF. A getter hands Get a small lambda that
// picks its field; Get makes sure the section is loaded and then runs the lambda, so the field is
// not touched before loading. Loading relies on SetDefaultValues running ahead of
// ReadConfiguration, since the reads fall back on what FF already holds. AddSections names the
// section. The values come back as copies, so a caller keeps what it got whatever happens to FF
// afterwards.
class TQvQorvaClientACE : public TQvQorvaConfigSectionACe, public qrl::IQvQorvaClientACe {
  VCL_CLASS(TQvQorvaClientACE, TQvQorvaConfigSectionACe)
  VCL_INTERFACES(TQvQorvaConfigSectionACe, qrl::IQvQorvaClientACe)
 public:
  /// The values of the section, one field per key, in the order of reading.
  struct TValues {
    // First field, and so the first initializer in SetDefaultValues: that list is matched by
    // position, so moving a field means moving its default too.
    bool Local;
    // Empty by default, so an empty result means that the file gave no address or an empty one.
    vcl::String HelpUrl;
    vcl::Integer LimitForUseSeldat;
    bool UseCzechCollate;
    bool ScaleUI;
    // Empty by default, like HelpUrl.
    vcl::String NPSTestID;
    vcl::Integer NPSMinMinToDownload;
    vcl::Integer NPSMinMinToSend;
    vcl::Integer NPSMinMinToShowOtherQuestion;
    // Also the fallback of TQvQorvaBIACE::GetServerName, which takes this name when its own
    // section has none.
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
    // Left out of the log, so a changed value does not show there.
    bool ScriptingARCELogCallstackWhenCreated;
    bool GlobalScriptingLock;
    // An Integer, unlike the bool ScriptingARCE, so it is read and logged as a number.
    vcl::Integer APIScriptingARCE;
    // Left out of the log.
    bool QRFuncIfErrorAsFalse;
    bool SafeDDL;
    bool BackupReadCommited;
    // Left out of the log.
    vcl::Integer ScriptingStackCount;
    // Its default is computed by a call each time the defaults are set, not taken from a named
    // value.
    vcl::Integer DBExportThreadCount;
    bool GlobalPrintingLock;
    vcl::Integer IdleMinutToTest;
    bool ShowChromiumDevTool;
    vcl::Integer ThrottleLatency;
    // A new setting needs a field here, an initializer at the same position in SetDefaultValues, a
    // row in kKeys and a getter. Without the row the default stands whatever the file says.
    bool PreviewWithoutPrinter;
  };

  // The pattern of all the getters below: the field is named inside the lambda, so it is read
  // after Get has seen to the loading. Reading FF.Local outside Get could return the initial
  // false.
  bool GetLocal() override { return Get([&] { return FF.Local; }); }
  vcl::String GetHelpUrl() override { return Get([&] { return FF.HelpUrl; }); }
  vcl::Integer GetLimitForUseSeldat() override { return Get([&] { return FF.LimitForUseSeldat; }); }
  bool GetUseCzechCollate() override { return Get([&] { return FF.UseCzechCollate; }); }
  bool GetScaleUI() override { return Get([&] { return FF.ScaleUI; }); }
  vcl::String GetNPSTestID() override { return Get([&] { return FF.NPSTestID; }); }
  vcl::Integer GetNPSMinMinToDownload() override { return Get([&] { return FF.NPSMinMinToDownload; }); }
  vcl::Integer GetNPSMinMinToSend() override { return Get([&] { return FF.NPSMinMinToSend; }); }
  vcl::Integer GetNPSMinMinToShowOtherQuestion() override { return Get([&] { return FF.NPSMinMinToShowOtherQuestion; }); }
  // TQvQorvaBIACE calls this while holding its own lock, so nothing run under this section's lock
  // may call back into that section.
  vcl::String GetServerName() override { return Get([&] { return FF.ServerName; }); }
  vcl::Integer GetPagingCacheMaxAge() override { return Get([&] { return FF.PagingCacheMaxAge; }); }
  vcl::Integer GetPagingCacheMaxItems() override { return Get([&] { return FF.PagingCacheMaxItems; }); }
  vcl::Integer GetBusinessObjectCacheMaxAge() override { return Get([&] { return FF.BusinessObjectCacheMaxAge; }); }
  vcl::Integer GetBusinessObjectCacheMaxItems() override { return Get([&] { return FF.BusinessObjectCacheMaxItems; }); }
  vcl::Integer GetBusinessRollCacheMaxAge() override { return Get([&] { return FF.BusinessRollCacheMaxAge; }); }
  vcl::Integer GetBusinessRollCacheMaxItems() override { return Get([&] { return FF.BusinessRollCacheMaxItems; }); }
  vcl::Integer GetDelayToShowWhisperer() override { return Get([&] { return FF.DelayToShowWhisperer; }); }
  bool GetChromiumCacheInMemory() override { return Get([&] { return FF.ChromiumCacheInMemory; }); }
  vcl::Integer GetSecurityRollAllowedIDsCacheMaxAge() override {
    return Get([&] { return FF.SecurityRollAllowedIDsCacheMaxAge; });
  }
  bool GetModalDialogVeil() override { return Get([&] { return FF.ModalDialogVeil; }); }
  bool GetScriptingARCE() override { return Get([&] { return FF.ScriptingARCE; }); }
  bool GetScriptingARCECheckUseAfterFree() override { return Get([&] { return FF.ScriptingARCECheckUseAfterFree; }); }
  // The value is still served here although LogValues leaves it out.
  bool GetScriptingARCELogCallstackWhenCreated() override {
    return Get([&] { return FF.ScriptingARCELogCallstackWhenCreated; });
  }
  bool GetGlobalScriptingLock() override { return Get([&] { return FF.GlobalScriptingLock; }); }
  vcl::Integer GetAPIScriptingARCE() override { return Get([&] { return FF.APIScriptingARCE; }); }
  bool GetQRFuncIfErrorAsFalse() override { return Get([&] { return FF.QRFuncIfErrorAsFalse; }); }
  // This getter and the next two carry no Get prefix; as overrides they must keep the interface's
  // spelling.
  bool SafeDDL() override { return Get([&] { return FF.SafeDDL; }); }
  bool BackupReadCommited() override { return Get([&] { return FF.BackupReadCommited; }); }
  vcl::Integer ScriptingStackCount() override { return Get([&] { return FF.ScriptingStackCount; }); }
  // Returns the number stored at loading; the default is not computed again per call.
  vcl::Integer GetDBExportThreadCount() override { return Get([&] { return FF.DBExportThreadCount; }); }
  bool GetGlobalPrintingLock() override { return Get([&] { return FF.GlobalPrintingLock; }); }
  vcl::Integer GetIdleMinutToTest() override { return Get([&] { return FF.IdleMinutToTest; }); }
  bool GetShowChromiumDevTool() override { return Get([&] { return FF.ShowChromiumDevTool; }); }
  vcl::Integer GetThrottleLatency() override { return Get([&] { return FF.ThrottleLatency; }); }
  bool GetPreviewWithoutPrinter() override { return Get([&] { return FF.PreviewWithoutPrinter; }); }

 protected:
  /// Every key of the table, in its order, with the field's current value as the default.
  void ReadConfiguration(IQvSectionReader& AReader) override;
  // Assigns the whole record, so it has to run before ReadConfiguration; run afterwards, it would
  // discard what the file gave.
  void SetDefaultValues() override;
  /// Every key but ScriptingARCELogCallstackWhenCreated, QRFuncIfErrorAsFalse and
  /// ScriptingStackCount, each through its getter.
  void LogValues(IQvCfgSectionLog& ALog) override;
  // Appends, so names already in the list stay.
  void AddSections(std::vector<vcl::String>& AList) override { AList.push_back(u"Client"); }

 private:
  // The braces zero the record: false, 0 and empty strings until the first load replaces them with
  // the defaults.
  TValues FF{};
};

}  // namespace project
