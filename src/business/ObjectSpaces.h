// Object spaces and the application services around them, as the module declares them for the
// hosting application: the object space over one database connection with its cache, the
// persistence actions, the run environment with its services and windows, window events and the
// scripting and environment add-ins. The host (or another subsystem) implements them.
//
//   vcl::IPtr<IQvObjectSpace> os = ...;                   // from the host
//   vcl::IPtr<IQvBusinessObject> o = os->Load(clsid, oid, false, sbocEnable);   // or null
//   vcl::TGUID persist = GetPersistClassId(os, clsid);   // through the class's template object
//
// Identifiers and operation order are part of the contract with the host.
#pragma once

#include <cstdint>

#include "backend/BusinessModel.h"
#include "backend/Data.h"
#include "backend/DbTypes.h"
#include "backend/Svc.h"
#include "backend/iPstCon.h"
#include "base/Classes.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "business/BusinessClasses.h"
#include "business/BusinessObjects.h"
#include "business/BusinessStructure.h"
#include "core/Params.h"
#include "core/Qorva.h"
#include "core/WaitWin.h"
#include "project/QorvaEnvACe.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvManagedCache.h"
#include "runtime/QvRc.h"
#include "runtime/QvScriptingACe.h"

namespace business {

enum TQvObjecSpaceCachingType : uint8_t {
  oscPersistActionExecute,
  oscBussinesObjectLoadData,
  oscInstanceLoadedBusinessObject
};
/// A set of caching types: bit n stands for the type of ordinal n.
using TQvObjecSpaceCachingTypes = uint8_t;
/// Whether Load may serve the object from the object space's cache.
enum TQvSupportsBOCaching : uint8_t { sbocDisable, sbocEnable };
enum TQvRunEnvironmentType : uint8_t {
  reDebugger,
  reRuntimeExe,
  reDevelopmentEnvironment,
  reShell,
  reOLEAutomation,
  reWebServices,
  reAutoServer,
  reToolExe
};
enum TQvServiceType : uint8_t { stStandard, stResident, stUnloadAfterExecute };
enum TQvServiceUnloadingReason : uint8_t { urRunEnvironmentClosingDown, urIsIdle, urCloseQuery };
/// A keyboard message as window events receive it.
struct TQvWMKey {
  uint32_t Msg = 0;
  uint16_t CharCode = 0;
  int32_t KeyData = 0;
};
/// The shift keys and mouse buttons held: bit 0 shift, 1 alt, 2 ctrl, 3 left, 4 right, 5 middle.
using TQvShiftState = uint8_t;

using core::IQvWaitWinObject;
using project::IQvQorvaEnvACe;

struct IQvObjectSpace;
struct IQvAppWindow;
struct IQvService;

// The common services extend the platform's object-space handle, so that an object space passes
// wherever the lower layers hand one around (one chain of parents, one IInterface).
struct IQvObjectSpaceCommonServices : core::IQvObjectSpace {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4ADA26E0-ACF9-11D1-950D-0000E8D78F59}");
  virtual bool GetInTransaction() = 0;
  virtual vcl::IPtr<IQvBusinessObject> CreateObject(const vcl::TGUID& ACLSID) = 0;
  virtual vcl::IPtr<IQvBusinessObject> CreateObject(const vcl::String& APackedClsid) = 0;
  virtual vcl::IPtr<IQvBusinessClass> CreateClassObject(const vcl::TGUID& AClsid) = 0;

 protected:
  ~IQvObjectSpaceCommonServices() = default;
};

struct IQvObjectSpaceCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BF5BE72B-D1BD-457F-A598-DF4A2945EFA5}");
  using TMaker = qrl::CoreTypes::TFuncRef<vcl::IPtr<IQvObjectSpace>, vcl::IPtr<vcl::IInterface>>;
  using TParams = vcl::IPtr<qrl::IRc<core::TQvParameters>>;
  virtual vcl::IPtr<vcl::IInterface> GetInterface(const vcl::TGUID& AID, const TMaker& AFunc) = 0;
  virtual vcl::IPtr<vcl::IInterface> GetInterface(const vcl::TGUID& AID, const TParams& AParams, const TMaker& AFunc) = 0;
  virtual void RemoveCache(const vcl::TGUID& AID, const TParams& AParams) = 0;
  virtual vcl::IPtr<IQvBusinessObject> BOLoad(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ACallTest,
                                              TQvSupportsBOCaching ASupportsBOCaching) = 0;
  virtual void NotifyBOChange(const vcl::IPtr<IQvBusinessObject>& ABusinessObject) = 0;
  virtual void NotifyBOChange(const vcl::TGUID& AClassID) = 0;
  virtual void Clear() = 0;

 protected:
  ~IQvObjectSpaceCache() = default;
};

/// The business layer's working context over one database connection.
struct IQvObjectSpace : IQvObjectSpaceCommonServices {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{72FC3660-AC39-11D1-950D-0000E8D78F59}");
  virtual vcl::IPtr<backend::IConnectionItem> GetConnection() = 0;
  virtual vcl::String GetConnectionName() = 0;
  virtual vcl::IPtr<IQvBusinessClass> GetBusinessClass(const vcl::TGUID& ACLSID) = 0;
  virtual void StartTransaction(backend::TQvTransactionType ATransactionType) = 0;
  virtual void Commit() = 0;
  virtual void RollBack() = 0;
  virtual void Open(const vcl::TGUID& AConnection, const vcl::String& APassphrase, bool AIsSupporting) = 0;
  virtual void OpenInServiceMode(const vcl::TGUID& AConnection) = 0;
  virtual void UseCache(TQvObjecSpaceCachingTypes ACachingTypes, const qrl::CoreTypes::TProcRef<>& AProc) = 0;
  virtual bool UseCache(TQvObjecSpaceCachingTypes ACachingTypes, const qrl::CoreTypes::TFuncRef<bool>& AProc) = 0;
  virtual vcl::IPtr<IQvObjectSpaceCache> GetCache() = 0;
  virtual void DeprecatedStartBussinesObjectLoadDataCaching() = 0;
  virtual void DeprecatedStopBussinesObjectLoadDataCaching() = 0;
  virtual void SuspendQueryCaching() = 0;
  virtual void ResumeQueryCaching() = 0;
  virtual bool GetQueryCaching() = 0;
  virtual bool GetQueryCachingSuspended() = 0;
  virtual vcl::IPtr<qrl::IQvManagedCache<vcl::String, backend::TActionResult>> GetQueryCache() = 0;
  virtual bool GetBussinesObjectLoadDataCaching() = 0;
  virtual bool GetBussinesObjectCaching() = 0;
  virtual bool TableExists(const vcl::String& AName) = 0;
  virtual bool TableColumnExists(const vcl::String& ATableName, const vcl::String& ATableColumnName) = 0;
  virtual bool ProcedureExists(const vcl::String& AName) = 0;
  virtual bool TriggerExists(const vcl::String& AName) = 0;
  virtual void GetTables(vcl::TStrings* AList) = 0;
  virtual void GetProcedures(vcl::TStrings* AList) = 0;
  virtual void GetTriggers(vcl::TStrings* AList) = 0;
  virtual vcl::String GetPrimaryKey(const vcl::String& ATableName) = 0;
  virtual void ClearDummyBusinessObject(const vcl::TGUID& AClsid) = 0;
  virtual void ClearDummyBusinessObject(const vcl::String& APackedClsid) = 0;
  /// The template object of the class.
  virtual vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::TGUID& AClsid) = 0;
  virtual vcl::IPtr<IQvBusinessObject> GetDummyObject(const vcl::String& APackedClsid) = 0;
  virtual vcl::IPtr<IQvBusinessObjectHasScriptCache> GetHasScriptCache(const vcl::TGUID& ACLSID) = 0;
  virtual void ClearHasScriptCache() = 0;
  virtual vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() = 0;
  /// The object of the class and identifier, or null.
  virtual vcl::IPtr<IQvBusinessObject> Load(const vcl::TGUID& ACLSID, const vcl::String& AOID, bool ACallTest,
                                            TQvSupportsBOCaching ASupportsBOCaching) = 0;
  virtual vcl::IPtr<IQvBusinessObject> LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID) = 0;
  virtual bool LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                              vcl::IPtr<IQvBusinessObject>& AResult) = 0;
  virtual bool LoadWhenExists(const vcl::TGUID& ACLSID, const vcl::String& AOID, vcl::IPtr<IQvBusinessObject>& AResult,
                              vcl::String& AErrorTxt) = 0;
  virtual vcl::IPtr<IQvBusinessMoniker> GetBusinessMoniker(const vcl::TGUID& ACLSID, const vcl::String& AOID,
                                                           bool AUseCompanyCache) = 0;

 protected:
  ~IQvObjectSpace() = default;
};

struct IQvObjectSpaceKeeper : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{87DD040E-E48B-4617-99FB-17D64826A04C}");
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace() = 0;

 protected:
  ~IQvObjectSpaceKeeper() = default;
};

struct IQvObjectSpaceInjection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{76DA7494-D83E-4AFA-B058-995BA1626C75}");
  virtual void SetObjectSpace(const vcl::IPtr<IQvObjectSpace>& AValue) = 0;

 protected:
  ~IQvObjectSpaceInjection() = default;
};

struct IQvObtainObjectSpace : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1D5369F3-63B6-4FCA-A904-583464D2595F}");
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace() = 0;

 protected:
  ~IQvObtainObjectSpace() = default;
};

struct IQvCustomPersistAction : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6A5A1D6C-514D-41D0-9D19-89BB11D115AF}");
  /// The input row to fill before Execute.
  virtual backend::TQvInputRowBuffer* GetInputParams() = 0;
  virtual void ReleaseAction() = 0;

 protected:
  ~IQvCustomPersistAction() = default;
};

struct IQvPersistAction : virtual IQvCustomPersistAction {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2F913B67-1B7B-409B-9EF4-3FC2812D4827}");
  virtual bool ReadLine(core::TQvParameters* AParams) = 0;
  /// Moves to the next result row; false when there is none.
  virtual bool ReadLine() = 0;
  /// The current result row.
  virtual backend::TQvCustomRowBuffer* GetReadBuffer() = 0;
  virtual vcl::Integer GetRowsAffected() = 0;
  virtual void Execute(bool ACanCache) = 0;
  virtual void ExecuteSQL(const vcl::String& ASQL, bool ACanCache) = 0;
  virtual void Prepare(backend::TQvRowBufferStructure* AStructure) = 0;
  virtual void Close() = 0;

 protected:
  ~IQvPersistAction() = default;
};

struct IQvRunEnvironment : virtual core::IQvRunEnvironment {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{42202821-B4E1-11D1-BFD4-0020AFF92537}");
  virtual TQvRunEnvironmentType GetEnvironmentType() = 0;
  virtual vcl::Word GetVersion() = 0;
  virtual vcl::IPtr<IQvAppWindow> GetAppWindow(const vcl::String& Name) = 0;
  virtual void EnumAppWindows(const vcl::String& ANamePrefix, vcl::TStrings* AStrings) = 0;
  virtual vcl::IPtr<IQvService> GetService(const vcl::String& Name) = 0;
  virtual bool IsServiceRunning(const vcl::String& Name) = 0;
  virtual bool IsServiceInstalled(const vcl::String& Name) = 0;
  virtual void InstalledServices(vcl::TStrings* AServices) = 0;
  virtual void Run(const vcl::String& ACommand) = 0;
  virtual vcl::String GetServiceXMLInfo(const vcl::String& Name) = 0;

 protected:
  ~IQvRunEnvironment() = default;
};

struct IQvService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{42202822-B4E1-11D1-BFD4-0020AFF92537}");
  virtual bool Init(const vcl::IPtr<IQvRunEnvironment>& AnRunEnvironment) = 0;
  virtual bool IsRunEnvironmentSupported(TQvRunEnvironmentType RunEnvironmentType, vcl::Integer Version) = 0;
  virtual void AboutToUnload(TQvServiceUnloadingReason Reason, bool& AllowUnload) = 0;
  virtual void Execute() = 0;
  virtual void Execute(core::TQvParameters* AParams) = 0;
  virtual void Execute(core::TQvParameters* AParams, const vcl::IPtr<vcl::IInterface>& AContext) = 0;
  virtual vcl::String GetName() = 0;
  virtual vcl::IPtr<IQvRunEnvironment> GetRunEnvironment() = 0;

 protected:
  ~IQvService() = default;
};

/// An application window of the host; its operations belong to the host.
struct IQvAppWindow : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{42202824-B4E1-11D1-BFD4-0020AFF92537}");

 protected:
  ~IQvAppWindow() = default;
};

struct IQvWindowEvents : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{071B2D20-CB41-11D2-A712-006008A9D450}");
  virtual void CloseQuery(bool& CanClose) = 0;
  virtual void Close() = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void Resize() = 0;
  virtual void KeyPress(vcl::Char& Key) = 0;
  virtual void KeyDown(vcl::Word& Key, TQvShiftState Shift) = 0;
  virtual void KeyUp(vcl::Word& Key, TQvShiftState Shift) = 0;
  virtual bool WantKeyEvents() = 0;
  virtual void GotFocus() = 0;
  virtual void LostFocus() = 0;
  virtual void DoNotConfirmWhenClose() = 0;
  virtual bool IsShortCut(TQvWMKey& AMessage) = 0;
  virtual bool HandleExtendedShortCuts(TQvWMKey& AMessage) = 0;

 protected:
  ~IQvWindowEvents() = default;
};

/// The host's scripting settings: the application context's declaration.
using qrl::IQvQorvaScriptingACe;

/// The class object of a persistence class, as the host's persistence service hands it out.
struct IQvPersistClassObject : vcl::IInterface {
  /// The persistence action number AAction of the class (with the host's flag AFlag); it supports
  /// IQvPersistAction.
  virtual vcl::IPtr<vcl::IInterface> GetPersistAction(vcl::Integer AAction, bool AFlag) = 0;

 protected:
  ~IQvPersistClassObject() = default;
};

/// The host's persistence service of an object space (found by interface query on the object space).
struct IQvPersistenceService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{72FC3661-AC39-11D1-950D-0000E8D78F59}");
  /// The class object of the persistence class APersistClsid.
  virtual vcl::IPtr<IQvPersistClassObject> GetPersistClassObject(const vcl::TGUID& APersistClsid) = 0;

 protected:
  ~IQvPersistenceService() = default;
};

/// Object versions read through the dynamic-SQL persistence class.
class CFxDynammicSqlClass {
 public:
  CFxDynammicSqlClass() = delete;

  /// The dynamic-SQL persistence class.
  static constexpr vcl::TGUID PersistClsid = vcl::GuidOf("{C5819FA0-EE61-11D1-950D-0000E8D78F59}");
  /// The persistence action that reads an object's version.
  static constexpr vcl::Integer VersionAction = 13;
  /// Error code of a table name that is no name (QvError).
  static constexpr vcl::Integer qeInvalidTableName = 19403;

  /// The version of the row AId of table ATableName: runs action 13 of the dynamic-SQL persistence
  /// class with "@{TableName}" and "ID"; true and AObjVersion set from the first column of the first
  /// result row, false (AObjVersion untouched) without a row. A table name that is no plain SQL name
  /// (CFxStructure::ValidateNameForSQL) raises QvError qeInvalidTableName before anything runs, as
  /// the name becomes part of the statement's text. An object space without the persistence
  /// service, or an action without IQvPersistAction, raises EIntfCastError; errors of the host and the
  /// backend pass through.
  static bool GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::String& ATableName,
                               const vcl::String& AId, vcl::Integer& AObjVersion);
  /// The same with the table of the persistence class APersistClsid (from the persistence descriptors
  /// of the process-wide application context). A class whose descriptor names no table has no stored
  /// row: false (AObjVersion untouched) without running the action, which would be asked for a row
  /// of a table without a name. An object space that is not assigned still fails the assertion.
  static bool GetObjectVersion(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& APersistClsid,
                               const vcl::String& AId, vcl::Integer& AObjVersion);
};

/// The persist class of the business class ACLSID: the third operation of the persistence
/// information of the class's template object. An unassigned object space fails an assertion; a
/// template object without persistence information raises EIntfCastError.
vcl::TGUID GetPersistClassId(const vcl::IPtr<IQvObjectSpace>& AObjectSpace, const vcl::TGUID& ACLSID);

/// The object layer's answers to the backend's entity queries (backend::SetBusinessModel): the
/// template object through the object space's GetDummyObject (EIntfCastError for an object space
/// that is not one of the object layer's), the field links through the structure manager's fields
/// structure of the class (StructureManager).
backend::TQvBusinessModel EntityModel();

}  // namespace business
