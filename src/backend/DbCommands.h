// The database commands and messages: transactions, the entity commands (load, exists, insert,
// update, delete, count), the action commands and the database service commands, with the implicit
// transaction that wraps the writing commands. RegisterDatabaseClasses makes them known to the
// command and message registries so that they can travel:
//
//   IPtr<ICmd> cmd = TLoadEntityCmd::New(persistClassId, u"0000000042", true);
//   IPtr<IMsg> msg = cmd->Run(context);      // TLoadEntityMsg, TCachedMsg or TEmptyMsg
//   msg->NewEnv()->Apply(u"NAME");           // a field of the loaded row
#pragma once

#include <exception>
#include <functional>
#include <type_traits>

#include "backend/CommandTypes.h"
#include "backend/Context.h"
#include "backend/Data.h"
#include "backend/DbSession.h"
#include "backend/DbTypes.h"
#include "backend/iPstCon.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/ScopeGuard.h"
#include "base/Variant.h"
#include "runtime/QvRc.h"

namespace backend {

// ---- the implicit transaction ----

/// Runs a statement inside a read-committed transaction of its own when none is open.
class Transaction {
 public:
  Transaction() = delete;
  /// ABody's answer. Unless AIsSelect, and when the session's connection is in no transaction, ABody
  /// runs between StartTransaction(taReadCommited) and Commit, and a failure of the body or of the
  /// commit rolls back and is raised again (a failure of the rollback is dropped). A select, or a
  /// statement joining an open transaction, runs as it is; its failure leaves the transaction to its
  /// owner.
  template <class T>
  static T Run(const vcl::IPtr<IContext>& AContext, const std::function<T()>& ABody, bool AIsSelect) {
    vcl::IPtr<IQvPersistConnection> connection;
    if (!AIsSelect) {
      connection = AContext->Session()->PersistConnection().template As<IQvPersistConnection>();
      if (connection->InTransaction()) connection = nullptr;
    }
    if (!connection) return ABody();
    connection->StartTransaction(TQvTransactionType::taReadCommited);
    vcl::TScopeExit rollback([&] { connection->Rollback(); });
    T result = ABody();
    connection->Commit();
    rollback.Dismiss();
    return result;
  }
};

/// The value of the field AIndex of the buffer's current row: strings and memos as strings, integers
/// as Integer, Int64 and Double variants, var-bytes as a byte array with bounds 0 … N − 1; dates,
/// times and every other type Unassigned.
vcl::Variant RowValueToVariant(TQvCustomRowBuffer& ABuffer, vcl::Integer AIndex);

/// The wire form of a transaction type: its ordinal as Integer; an ordinal outside the transaction
/// types raises TError.
template <>
struct TWireForm<TQvTransactionType> {
  static void Write(IQvTCPWriter& AWriter, TQvTransactionType AValue) {
    AWriter.WriteInteger(static_cast<int32_t>(AValue));
  }
  static void Read(IQvTCPReader& AReader, TQvTransactionType& AValue);
};

// ---- interfaces ----

struct IStartTransactionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F685E354-45A7-451D-8A73-1DA45AC79F66}");
  virtual TQvTransactionType TransactionType() = 0;
};
struct ICommitTransactionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BC08E039-4C23-4BAE-87A5-9DB687DE5A99}");
};
struct IRollbackTransactionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EAB62528-AF29-41B4-AE7D-AD0822E8A926}");
};
struct ILoadEntityCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DB7FDFDF-9493-4892-A041-A7ADA4280BA4}");
  virtual vcl::TGUID PersistClassId() = 0;
  virtual vcl::String ObjId() = 0;
  virtual bool Cached() = 0;
};
struct IEntityExistsCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{09B95749-0229-4F6E-809C-F01408D42F53}");
  virtual vcl::TGUID PersistClassId() = 0;
  virtual vcl::String ObjId() = 0;
};
struct IDeleteEntityCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{27C11DD5-8213-47D1-95B4-C61708770A32}");
  virtual vcl::TGUID PersistClassId() = 0;
  virtual vcl::String ObjId() = 0;
  virtual vcl::Integer ObjVer() = 0;
};
struct IInsertEntityCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3198A782-5F48-4278-9996-8BD904502C44}");
  virtual vcl::TGUID PersistClassId() = 0;
  virtual vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> Params() = 0;
};
struct IUpdateEntityCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1F184098-E31F-4E29-B682-67A2BC026567}");
  virtual vcl::TGUID PersistClassId() = 0;
  virtual vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> Params() = 0;
};
struct IEntityCountCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{24D6FE69-656C-4AC2-9574-0D2AC7177F7B}");
  virtual vcl::TGUID PersistClassId() = 0;
};
struct IExecuteActionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FC1212D9-8DDC-4F7A-9D23-C44C7031EF66}");
  virtual TActionItem Action() = 0;
};
struct IExecuteActionNextDataCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ECA2CADC-4658-453D-A38F-7FAACCCB7337}");
};
struct ICreateOIDCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{643802BB-2A45-4A10-A2AA-7FBA20679CFE}");
};
struct IGetDBVersionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5456C113-F395-49C2-8AF5-7CD5D961951B}");
};
struct ISetClientIdentifierCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0E251ADA-F37E-4076-BDA7-F9E0F2262E87}");
  virtual vcl::String Value() = 0;
};
struct ICreateDatabaseCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C26F7058-1742-443D-92C5-4BD8B504953B}");
  virtual vcl::TGUID ConnectionId() = 0;
};
struct IDropDatabaseCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{527962B7-8A5B-47C0-8CAF-2731CE0AE712}");
  virtual vcl::TGUID ConnectionId() = 0;
};
struct IPrepareActionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F4A3E8DB-81F1-460D-957E-077D4E7373C2}");
  virtual TActionItem Action() = 0;
};
struct ISetRunningTestsCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E41FD7F8-92BE-433C-A8F0-13FF6528C3BD}");
  virtual bool IsRunning() = 0;
};
struct ITestConnectionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{12456B8A-76FF-4774-9B9F-16720B227D17}");
};

struct ILoadEntityMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{77F2EFE4-A0AD-45A6-82A2-D12F510801F3}");
  virtual vcl::IPtr<qrl::IRc<TQvRowBuffer>> Row() = 0;
  virtual vcl::String Key() = 0;
};
struct IExecuteActionMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{EE817E6F-1B59-4F6C-AEF2-84BD1012D478}");
  virtual TActionResult Result() = 0;
};
struct IPrepareActionMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D50E03FE-9B56-4CA3-B0DB-ED1052BB6E03}");
  virtual TActionResult Result() = 0;
};

// ---- the names of a row buffer ----

/// The fields of a buffer's current row by name (case ignored); unknown names, and every name of a
/// multi-row buffer without rows, are Unassigned.
template <class TBuffer>
class TRowEnv : public vcl::TInterfacedObject, public IEnv {
  VCL_CLASS(TRowEnv, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEnv)
 public:
  explicit TRowEnv(vcl::IPtr<qrl::IRc<TBuffer>> ABuffer) : FBuffer(std::move(ABuffer)) {}
  vcl::Variant Apply(const vcl::String& AName) override {
    if (!FBuffer || !FBuffer->Get()) return vcl::Variant();
    TBuffer& buffer = *FBuffer->Get();
    const vcl::Integer index = buffer.Structure().FindField(AName);
    if (index < 0) return vcl::Variant();
    // A result without rows has no current row: its names are unassigned too.
    if constexpr (std::is_base_of_v<TQvMultiRowsBuffer, TBuffer>)
      if (buffer.RowCount() == 0) return vcl::Variant();
    return RowValueToVariant(buffer, index);
  }

 private:
  vcl::IPtr<qrl::IRc<TBuffer>> FBuffer;
};

// ---- shapes shared by several commands and messages ----

/// The entity commands that carry a persistence class and a row of parameters (insert, update). The
/// parameters travel as the row-buffer form with structure; writing a command without them raises
/// TError.
template <class Self, class I>
class TEntityParamsCmd : public TWireFields<Self, TCmd>, public I {
 public:
  vcl::TGUID PersistClassId() override { return FPersistClassId; }
  vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> Params() override { return FParams; }

 protected:
  vcl::TGUID FPersistClassId{};
  vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> FParams;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"PersistClassId", &TEntityParamsCmd::FPersistClassId),
                                                vcl::Field(u"Params", &TEntityParamsCmd::FParams).Required());
};

/// The commands on one database connection (create, drop).
template <class Self, class I>
class TConnectionCmd : public TWireFields<Self, TCmd>, public I {
 public:
  vcl::TGUID ConnectionId() override { return FConnectionId; }

 protected:
  vcl::TGUID FConnectionId{};

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"ConnectionId", &TConnectionCmd::FConnectionId));
};

/// The commands that carry an action (execute, prepare); writing one without its parameters raises
/// TError.
template <class Self, class I>
class TActionCmd : public TWireFields<Self, TCmd>, public I {
 public:
  TActionItem Action() override { return FAction; }

 protected:
  TActionItem FAction;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Action", &TActionCmd::FAction));
};

/// The messages of what an action gave back; their names are the fields of the result's current row.
/// Writing one without rows raises TError.
template <class Self, class I>
class TActionResultMsg : public TWireFields<Self, TMsg>, public I {
 public:
  using TEnv = TRowEnv<TQvParamMultiRowsBuffer>;
  TActionResult Result() override { return FResult; }
  vcl::IPtr<IEnv> NewEnv() override { return vcl::New<TEnv>(FResult.Rows); }

 protected:
  TActionResult FResult;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Result", &TActionResultMsg::FResult));
};

// ---- commands ----

class TStartTransactionCmd : public TWireFields<TStartTransactionCmd, TCmd>, public IStartTransactionCmd {
  VCL_CLASS(TStartTransactionCmd, TCmd)
  VCL_INTERFACES(TCmd, IStartTransactionCmd)
 public:
  static vcl::IPtr<IStartTransactionCmd> New(TQvTransactionType ATransactionType);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  TQvTransactionType TransactionType() override { return FTransactionType; }

 protected:
  TQvTransactionType FTransactionType = TQvTransactionType::taReadCommited;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"TransactionType", &TStartTransactionCmd::FTransactionType));
};

class TCommitTransactionCmd : public TCmd, public ICommitTransactionCmd {
  VCL_CLASS(TCommitTransactionCmd, TCmd)
  VCL_INTERFACES(TCmd, ICommitTransactionCmd)
 public:
  static vcl::IPtr<ICommitTransactionCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TRollbackTransactionCmd : public TCmd, public IRollbackTransactionCmd {
  VCL_CLASS(TRollbackTransactionCmd, TCmd)
  VCL_INTERFACES(TCmd, IRollbackTransactionCmd)
 public:
  static vcl::IPtr<IRollbackTransactionCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// Loads one object. ObjId may name a variable of the context's names holding the id.
class TLoadEntityCmd : public TWireFields<TLoadEntityCmd, TCmd>, public ILoadEntityCmd {
  VCL_CLASS(TLoadEntityCmd, TCmd)
  VCL_INTERFACES(TCmd, ILoadEntityCmd)
 public:
  static vcl::IPtr<ILoadEntityCmd> New(const vcl::TGUID& APersistClassId, const vcl::String& AObjId, bool ACached);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::TGUID PersistClassId() override { return FPersistClassId; }
  vcl::String ObjId() override { return FObjId; }
  bool Cached() override { return FCached; }

 protected:
  vcl::TGUID FPersistClassId{};
  vcl::String FObjId;
  bool FCached = false;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"PersistClassId", &TLoadEntityCmd::FPersistClassId),
                     vcl::Field(u"ObjId", &TLoadEntityCmd::FObjId), vcl::Field(u"Cached", &TLoadEntityCmd::FCached));
};

class TEntityExistsCmd : public TWireFields<TEntityExistsCmd, TCmd>, public IEntityExistsCmd {
  VCL_CLASS(TEntityExistsCmd, TCmd)
  VCL_INTERFACES(TCmd, IEntityExistsCmd)
 public:
  static vcl::IPtr<IEntityExistsCmd> New(const vcl::TGUID& APersistClassId, const vcl::String& AObjId);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::TGUID PersistClassId() override { return FPersistClassId; }
  vcl::String ObjId() override { return FObjId; }

 protected:
  vcl::TGUID FPersistClassId{};
  vcl::String FObjId;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"PersistClassId", &TEntityExistsCmd::FPersistClassId),
                     vcl::Field(u"ObjId", &TEntityExistsCmd::FObjId));
};

class TDeleteEntityCmd : public TWireFields<TDeleteEntityCmd, TCmd>, public IDeleteEntityCmd {
  VCL_CLASS(TDeleteEntityCmd, TCmd)
  VCL_INTERFACES(TCmd, IDeleteEntityCmd)
 public:
  static vcl::IPtr<IDeleteEntityCmd> New(const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                                         vcl::Integer AObjVer);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::TGUID PersistClassId() override { return FPersistClassId; }
  vcl::String ObjId() override { return FObjId; }
  vcl::Integer ObjVer() override { return FObjVer; }

 protected:
  vcl::TGUID FPersistClassId{};
  vcl::String FObjId;
  vcl::Integer FObjVer = 0;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"PersistClassId", &TDeleteEntityCmd::FPersistClassId),
                     vcl::Field(u"ObjId", &TDeleteEntityCmd::FObjId),
                     vcl::Field(u"ObjVer", &TDeleteEntityCmd::FObjVer));
};

class TInsertEntityCmd : public TEntityParamsCmd<TInsertEntityCmd, IInsertEntityCmd> {
  VCL_CLASS(TInsertEntityCmd, TCmd)
  VCL_INTERFACES(TCmd, IInsertEntityCmd)
 public:
  static vcl::IPtr<IInsertEntityCmd> New(const vcl::TGUID& APersistClassId,
                                         vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> AParams);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TUpdateEntityCmd : public TEntityParamsCmd<TUpdateEntityCmd, IUpdateEntityCmd> {
  VCL_CLASS(TUpdateEntityCmd, TCmd)
  VCL_INTERFACES(TCmd, IUpdateEntityCmd)
 public:
  static vcl::IPtr<IUpdateEntityCmd> New(const vcl::TGUID& APersistClassId,
                                         vcl::IPtr<qrl::IRc<TQvInputRowBuffer>> AParams);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TEntityCountCmd : public TWireFields<TEntityCountCmd, TCmd>, public IEntityCountCmd {
  VCL_CLASS(TEntityCountCmd, TCmd)
  VCL_INTERFACES(TCmd, IEntityCountCmd)
 public:
  static vcl::IPtr<IEntityCountCmd> New(const vcl::TGUID& APersistClassId);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::TGUID PersistClassId() override { return FPersistClassId; }

 protected:
  vcl::TGUID FPersistClassId{};

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"PersistClassId", &TEntityCountCmd::FPersistClassId));
};

class TExecuteActionCmd : public TActionCmd<TExecuteActionCmd, IExecuteActionCmd> {
  VCL_CLASS(TExecuteActionCmd, TCmd)
  VCL_INTERFACES(TCmd, IExecuteActionCmd)
 public:
  static vcl::IPtr<IExecuteActionCmd> New(const TActionItem& AAction);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  /// The action's TriggeredByUser.
  bool GetTriggeredByUser() override { return FAction.TriggeredByUser; }
};

class TExecuteActionNextDataCmd : public TWireFields<TExecuteActionNextDataCmd, TCmd>,
                                  public IExecuteActionNextDataCmd {
  VCL_CLASS(TExecuteActionNextDataCmd, TCmd)
  VCL_INTERFACES(TCmd, IExecuteActionNextDataCmd)
 public:
  /// The command object itself.
  static vcl::IPtr<TExecuteActionNextDataCmd> New(const TActionResult& AAction);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  const TActionResult& Action() const { return FAction; }

 protected:
  TActionResult FAction;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Action", &TExecuteActionNextDataCmd::FAction));
};

class TCreateOIDCmd : public TWireFields<TCreateOIDCmd, TCmd>, public ICreateOIDCmd {
  VCL_CLASS(TCreateOIDCmd, TCmd)
  VCL_INTERFACES(TCmd, ICreateOIDCmd)
 public:
  static vcl::IPtr<ICreateOIDCmd> New(const vcl::TGUID& AClassId);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;

 protected:
  vcl::TGUID FClassId{};

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"ClassId", &TCreateOIDCmd::FClassId));
};

class TGetDBVersionCmd : public TCmd, public IGetDBVersionCmd {
  VCL_CLASS(TGetDBVersionCmd, TCmd)
  VCL_INTERFACES(TCmd, IGetDBVersionCmd)
 public:
  static vcl::IPtr<IGetDBVersionCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TSetClientIdentifierCmd : public TWireFields<TSetClientIdentifierCmd, TCmd>, public ISetClientIdentifierCmd {
  VCL_CLASS(TSetClientIdentifierCmd, TCmd)
  VCL_INTERFACES(TCmd, ISetClientIdentifierCmd)
 public:
  static vcl::IPtr<ISetClientIdentifierCmd> New(const vcl::String& AValue);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::String Value() override { return FValue; }

 protected:
  vcl::String FValue;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Value", &TSetClientIdentifierCmd::FValue));
};

class TCreateDatabaseCmd : public TConnectionCmd<TCreateDatabaseCmd, ICreateDatabaseCmd> {
  VCL_CLASS(TCreateDatabaseCmd, TCmd)
  VCL_INTERFACES(TCmd, ICreateDatabaseCmd)
 public:
  static vcl::IPtr<ICreateDatabaseCmd> New(const vcl::TGUID& AConnectionId);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TDropDatabaseCmd : public TConnectionCmd<TDropDatabaseCmd, IDropDatabaseCmd> {
  VCL_CLASS(TDropDatabaseCmd, TCmd)
  VCL_INTERFACES(TCmd, IDropDatabaseCmd)
 public:
  static vcl::IPtr<IDropDatabaseCmd> New(const vcl::TGUID& AConnectionId);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TPrepareActionCmd : public TActionCmd<TPrepareActionCmd, IPrepareActionCmd> {
  VCL_CLASS(TPrepareActionCmd, TCmd)
  VCL_INTERFACES(TCmd, IPrepareActionCmd)
 public:
  static vcl::IPtr<IPrepareActionCmd> New(const TActionItem& AAction);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TSetRunningTestsCmd : public TWireFields<TSetRunningTestsCmd, TCmd>, public ISetRunningTestsCmd {
  VCL_CLASS(TSetRunningTestsCmd, TCmd)
  VCL_INTERFACES(TCmd, ISetRunningTestsCmd)
 public:
  static vcl::IPtr<ISetRunningTestsCmd> New(bool AIsRunning);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  bool IsRunning() override { return FIsRunning; }

 protected:
  bool FIsRunning = false;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"IsRunning", &TSetRunningTestsCmd::FIsRunning));
};

class TTestConnectionCmd : public TWireFields<TTestConnectionCmd, TCmd>, public ITestConnectionCmd {
  VCL_CLASS(TTestConnectionCmd, TCmd)
  VCL_INTERFACES(TCmd, ITestConnectionCmd)
 public:
  static vcl::IPtr<ITestConnectionCmd> New(const vcl::String& AConnectionParams);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;

 protected:
  vcl::String FConnectionParams;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"ConnectionParams", &TTestConnectionCmd::FConnectionParams));
};

// ---- messages ----

/// A loaded row with its cache key; its names are the row's fields.
class TLoadEntityMsg : public TWireFields<TLoadEntityMsg, TMsg>, public ILoadEntityMsg {
  VCL_CLASS(TLoadEntityMsg, TMsg)
  VCL_INTERFACES(TMsg, ILoadEntityMsg)
 public:
  using TEnv = TRowEnv<TQvRowBuffer>;
  static vcl::IPtr<ILoadEntityMsg> New(vcl::IPtr<qrl::IRc<TQvRowBuffer>> ARow, const vcl::String& AKey);
  vcl::IPtr<qrl::IRc<TQvRowBuffer>> Row() override { return FRow; }
  vcl::String Key() override { return FKey; }
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  vcl::IPtr<qrl::IRc<TQvRowBuffer>> FRow;
  vcl::String FKey;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Row", &TLoadEntityMsg::FRow).Required(), vcl::Field(u"Key", &TLoadEntityMsg::FKey));
};

/// What an action gave back.
class TExecuteActionMsg : public TActionResultMsg<TExecuteActionMsg, IExecuteActionMsg> {
  VCL_CLASS(TExecuteActionMsg, TMsg)
  VCL_INTERFACES(TMsg, IExecuteActionMsg)
 public:
  static vcl::IPtr<IExecuteActionMsg> New(const TActionResult& AResult);
};

/// What the preparation of an action gave back.
class TPrepareActionMsg : public TActionResultMsg<TPrepareActionMsg, IPrepareActionMsg> {
  VCL_CLASS(TPrepareActionMsg, TMsg)
  VCL_INTERFACES(TMsg, IPrepareActionMsg)
 public:
  static vcl::IPtr<IPrepareActionMsg> New(const TActionResult& AResult);
};

// ---- what the action commands run (the action execution) ----

/// The action execution the action commands hand their work to. Until it is installed the action
/// commands raise QvError 9 "Funkce není podporována".
struct TDbActionHandlers {
  std::function<TActionResult(const vcl::IPtr<IContext>&, const TActionItem&)> Execute;
  std::function<TActionResult(const vcl::IPtr<IContext>&, const TActionResult&)> NextData;
  std::function<TActionResult(const vcl::IPtr<IContext>&, const TActionItem&)> Prepare;
};
/// Installs the action execution (the unit that runs actions calls it in its initialization).
void SetDbActionHandlers(TDbActionHandlers AHandlers);

// ---- unit ----

/// Registers the nineteen command classes and the three message classes.
void RegisterDatabaseClasses();

/// The unit's initialization: RegisterDatabaseClasses. Runs after the command and message registries
/// exist (InitializeBackendTypesUnit).
void InitializeBackendDbUnit();
/// Unregisters nothing (the registries go with their own unit); drops the installed action execution.
void FinalizeBackendDbUnit();

}  // namespace backend
