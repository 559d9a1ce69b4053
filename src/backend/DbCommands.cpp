#include "backend/DbCommands.h"

#include <cstring>
#include <utility>

#include "backend/DbStatements.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "qrl/QRLGuid.h"
#include "vcl/SysUtils.h"

namespace backend {

using vcl::IPtr;
using vcl::String;

namespace {

TDbActionHandlers gActionHandlers;

IPtr<IQvPersistConnection> ConnectionOf(const IPtr<IContext>& AContext) {
  return AContext->Session()->PersistConnection().As<IQvPersistConnection>();
}

IPtr<IDbSession> DbSessionOf(const IPtr<IContext>& AContext) { return AContext->Session().As<IDbSession>(); }

/// The object id AObjId stands for: the value of the variable of that name when the context's names
/// know it, otherwise AObjId itself.
String ResolveObjId(const IPtr<IContext>& AContext, const String& AObjId) {
  const IPtr<IEnv> env = AContext->Env();
  if (!env) return AObjId;
  const vcl::Variant v = env->Apply(AObjId);
  return vcl::VarIsEmpty(v) ? AObjId : vcl::VarToStrDef(v, String());
}

template <class T>
IPtr<qrl::IRc<T>> ReadBuffer(IQvTCPReader& AReader) {
  IPtr<qrl::IRc<T>> buffer = qrl::TRc<T>::New(new T());
  buffer->Get()->NetLoad(AReader);
  return buffer;
}

template <class T>
void WriteBuffer(IQvTCPWriter& AWriter, const IPtr<qrl::IRc<T>>& ABuffer, const char16_t* AWhat) {
  if (!ABuffer || !ABuffer->Get()) throw TError(String(AWhat) + u" is written without its row buffer");
  ABuffer->Get()->NetSaveS(AWriter);
}

void WriteResult(IQvTCPWriter& AWriter, const TActionResult& AResult, const char16_t* AWhat) {
  if (!AResult.Rows || !AResult.Rows->Get()) throw TError(String(AWhat) + u" is written without its rows");
  AResult.Serialize(AWriter);
}

void WriteAction(IQvTCPWriter& AWriter, const TActionItem& AAction, const char16_t* AWhat) {
  if (!AAction.Params || !AAction.Params->Get()) throw TError(String(AWhat) + u" is written without its parameters");
  AAction.Serialize(AWriter);
}

[[noreturn]] void RaiseNoActions() {
  throw core::QvError(core::qeNotSupported, core::SQvNotSupported, core::esSerious);
}

IPtr<IMsg> Empty() { return TEmptyMsg::New(); }

}  // namespace

vcl::Variant RowValueToVariant(TQvCustomRowBuffer& ABuffer, vcl::Integer AIndex) {
  switch (ABuffer.Structure().GetField(AIndex)->fDataType) {
    case core::dtString: return vcl::Variant(ABuffer.GetStrData(AIndex));
    case core::dtMemo: return vcl::Variant(ABuffer.GetMemoData(AIndex));
    case core::dtInteger: return vcl::Variant(static_cast<int32_t>(ABuffer.GetIntData(AIndex)));
    case core::dtInt64: return vcl::Variant(static_cast<int64_t>(ABuffer.GetInt64Data(AIndex)));
    case core::dtFloat: return vcl::Variant(static_cast<double>(ABuffer.GetFloatData(AIndex)));
    case core::dtVarBytes: {
      const vcl::TBytes bytes = ABuffer.GetBlobData(AIndex);
      const auto count = static_cast<vcl::Integer>(bytes.size());
      vcl::Variant result = vcl::VarArrayCreate({0, count - 1}, vcl::varByte);
      if (count > 0) {
        std::memcpy(vcl::VarArrayLock(result), bytes.data(), bytes.size());
        vcl::VarArrayUnlock(result);
      }
      return result;
    }
    default: return vcl::Variant();
  }
}

void SetDbActionHandlers(TDbActionHandlers AHandlers) { gActionHandlers = std::move(AHandlers); }

// ---- transactions ----

IPtr<IStartTransactionCmd> TStartTransactionCmd::New(TQvTransactionType ATransactionType) {
  auto cmd = vcl::New<TStartTransactionCmd>();
  cmd->fTransactionType = ATransactionType;
  return cmd;
}
IPtr<IMsg> TStartTransactionCmd::Run(const IPtr<IContext>& AContext) {
  ConnectionOf(AContext)->StartTransaction(fTransactionType);
  return Empty();
}
void TStartTransactionCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteInteger(static_cast<int32_t>(fTransactionType)); }
void TStartTransactionCmd::Deserialize(IQvTCPReader& AReader) {
  const int32_t ordinal = AReader.ReadInteger();
  if (ordinal < 0 || ordinal > static_cast<int32_t>(TQvTransactionType::taBackup))
    throw TError(u"Unknown transaction type " + vcl::IntToStr(ordinal));
  fTransactionType = static_cast<TQvTransactionType>(ordinal);
}

IPtr<ICommitTransactionCmd> TCommitTransactionCmd::New() { return vcl::New<TCommitTransactionCmd>(); }
IPtr<IMsg> TCommitTransactionCmd::Run(const IPtr<IContext>& AContext) {
  ConnectionOf(AContext)->Commit();
  return Empty();
}

IPtr<IRollbackTransactionCmd> TRollbackTransactionCmd::New() { return vcl::New<TRollbackTransactionCmd>(); }
IPtr<IMsg> TRollbackTransactionCmd::Run(const IPtr<IContext>& AContext) {
  ConnectionOf(AContext)->Rollback();
  return Empty();
}

// ---- entity commands ----

IPtr<ILoadEntityCmd> TLoadEntityCmd::New(const vcl::TGUID& APersistClassId, const String& AObjId, bool ACached) {
  auto cmd = vcl::New<TLoadEntityCmd>();
  cmd->fPersistClassId = APersistClassId;
  cmd->fObjId = AObjId;
  cmd->fCached = ACached;
  return cmd;
}
IPtr<IMsg> TLoadEntityCmd::Run(const IPtr<IContext>& AContext) {
  const String id = ResolveObjId(AContext, fObjId);
  if (core::IsEmptyOID(id)) return Empty();
  const String key = qrl::QRLGuid::Pack(fPersistClassId) + id;
  // A context without a key set holds nothing for the client: the row is loaded and sent.
  const IPtr<qrl::IQvHashSet<String>> cache = fCached ? AContext->Cache() : nullptr;
  if (cache && cache->Contains(key)) return TCachedMsg::New(key);
  IPtr<qrl::IRc<TQvRowBuffer>> row = ExecuteLoadSQL(AContext, fPersistClassId, id);
  if (!row) return Empty();
  if (cache) cache->Add(key);
  return TLoadEntityMsg::New(std::move(row), key);
}
void TLoadEntityCmd::Serialize(IQvTCPWriter& AWriter) {
  AWriter.WriteGuid(fPersistClassId);
  AWriter.WriteString(fObjId);
  AWriter.WriteBoolean(fCached);
}
void TLoadEntityCmd::Deserialize(IQvTCPReader& AReader) {
  fPersistClassId = AReader.ReadGuid();
  fObjId = AReader.ReadString();
  fCached = AReader.ReadBoolean();
}

IPtr<IEntityExistsCmd> TEntityExistsCmd::New(const vcl::TGUID& APersistClassId, const String& AObjId) {
  auto cmd = vcl::New<TEntityExistsCmd>();
  cmd->fPersistClassId = APersistClassId;
  cmd->fObjId = AObjId;
  return cmd;
}
IPtr<IMsg> TEntityExistsCmd::Run(const IPtr<IContext>& AContext) {
  const String id = ResolveObjId(AContext, fObjId);
  if (core::IsEmptyOID(id)) return TValueMsg::New(false);
  return TValueMsg::New(static_cast<bool>(ExecuteLoadSQL(AContext, fPersistClassId, id)));
}
void TEntityExistsCmd::Serialize(IQvTCPWriter& AWriter) {
  AWriter.WriteGuid(fPersistClassId);
  AWriter.WriteString(fObjId);
}
void TEntityExistsCmd::Deserialize(IQvTCPReader& AReader) {
  fPersistClassId = AReader.ReadGuid();
  fObjId = AReader.ReadString();
}

IPtr<IDeleteEntityCmd> TDeleteEntityCmd::New(const vcl::TGUID& APersistClassId, const String& AObjId,
                                             vcl::Integer AObjVer) {
  auto cmd = vcl::New<TDeleteEntityCmd>();
  cmd->fPersistClassId = APersistClassId;
  cmd->fObjId = AObjId;
  cmd->fObjVer = AObjVer;
  return cmd;
}
IPtr<IMsg> TDeleteEntityCmd::Run(const IPtr<IContext>& AContext) {
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteDeleteSQL(AContext, fPersistClassId, fObjId, fObjVer);
        return Empty();
      },
      false);
}
void TDeleteEntityCmd::Serialize(IQvTCPWriter& AWriter) {
  AWriter.WriteGuid(fPersistClassId);
  AWriter.WriteString(fObjId);
  AWriter.WriteInteger(fObjVer);
}
void TDeleteEntityCmd::Deserialize(IQvTCPReader& AReader) {
  fPersistClassId = AReader.ReadGuid();
  fObjId = AReader.ReadString();
  fObjVer = AReader.ReadInteger();
}

IPtr<IInsertEntityCmd> TInsertEntityCmd::New(const vcl::TGUID& APersistClassId,
                                             IPtr<qrl::IRc<TQvInputRowBuffer>> AParams) {
  auto cmd = vcl::New<TInsertEntityCmd>();
  cmd->fPersistClassId = APersistClassId;
  cmd->fParams = std::move(AParams);
  return cmd;
}
IPtr<IMsg> TInsertEntityCmd::Run(const IPtr<IContext>& AContext) {
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteInsertSQL(AContext, fPersistClassId, fParams);
        return Empty();
      },
      false);
}
void TInsertEntityCmd::Serialize(IQvTCPWriter& AWriter) {
  AWriter.WriteGuid(fPersistClassId);
  WriteBuffer(AWriter, fParams, u"TInsertEntityCmd");
}
void TInsertEntityCmd::Deserialize(IQvTCPReader& AReader) {
  const vcl::TGUID id = AReader.ReadGuid();
  fParams = ReadBuffer<TQvInputRowBuffer>(AReader);
  fPersistClassId = id;
}

IPtr<IUpdateEntityCmd> TUpdateEntityCmd::New(const vcl::TGUID& APersistClassId,
                                             IPtr<qrl::IRc<TQvInputRowBuffer>> AParams) {
  auto cmd = vcl::New<TUpdateEntityCmd>();
  cmd->fPersistClassId = APersistClassId;
  cmd->fParams = std::move(AParams);
  return cmd;
}
IPtr<IMsg> TUpdateEntityCmd::Run(const IPtr<IContext>& AContext) {
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteUpdateSQL(AContext, fPersistClassId, fParams);
        return Empty();
      },
      false);
}
void TUpdateEntityCmd::Serialize(IQvTCPWriter& AWriter) {
  AWriter.WriteGuid(fPersistClassId);
  WriteBuffer(AWriter, fParams, u"TUpdateEntityCmd");
}
void TUpdateEntityCmd::Deserialize(IQvTCPReader& AReader) {
  const vcl::TGUID id = AReader.ReadGuid();
  fParams = ReadBuffer<TQvInputRowBuffer>(AReader);
  fPersistClassId = id;
}

IPtr<IEntityCountCmd> TEntityCountCmd::New(const vcl::TGUID& APersistClassId) {
  auto cmd = vcl::New<TEntityCountCmd>();
  cmd->fPersistClassId = APersistClassId;
  return cmd;
}
IPtr<IMsg> TEntityCountCmd::Run(const IPtr<IContext>& AContext) {
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&]() -> IPtr<IMsg> {
        return TValueMsg::New(static_cast<int32_t>(ExecuteCountSQL(AContext, fPersistClassId)));
      },
      false);
}
void TEntityCountCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteGuid(fPersistClassId); }
void TEntityCountCmd::Deserialize(IQvTCPReader& AReader) { fPersistClassId = AReader.ReadGuid(); }

// ---- action commands ----

IPtr<IExecuteActionCmd> TExecuteActionCmd::New(const TActionItem& AAction) {
  auto cmd = vcl::New<TExecuteActionCmd>();
  cmd->fAction = AAction;
  return cmd;
}
IPtr<IMsg> TExecuteActionCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.Execute) RaiseNoActions();
  return TExecuteActionMsg::New(gActionHandlers.Execute(AContext, fAction));
}
void TExecuteActionCmd::Serialize(IQvTCPWriter& AWriter) { WriteAction(AWriter, fAction, u"TExecuteActionCmd"); }
void TExecuteActionCmd::Deserialize(IQvTCPReader& AReader) { fAction.Deserialize(AReader); }

IPtr<TExecuteActionNextDataCmd> TExecuteActionNextDataCmd::New(const TActionResult& AAction) {
  auto cmd = vcl::New<TExecuteActionNextDataCmd>();
  cmd->fAction = AAction;
  return cmd;
}
IPtr<IMsg> TExecuteActionNextDataCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.NextData) RaiseNoActions();
  return TExecuteActionMsg::New(gActionHandlers.NextData(AContext, fAction));
}
void TExecuteActionNextDataCmd::Serialize(IQvTCPWriter& AWriter) {
  WriteResult(AWriter, fAction, u"TExecuteActionNextDataCmd");
}
void TExecuteActionNextDataCmd::Deserialize(IQvTCPReader& AReader) { fAction.Deserialize(AReader); }

IPtr<IPrepareActionCmd> TPrepareActionCmd::New(const TActionItem& AAction) {
  auto cmd = vcl::New<TPrepareActionCmd>();
  cmd->fAction = AAction;
  return cmd;
}
IPtr<IMsg> TPrepareActionCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.Prepare) RaiseNoActions();
  return TPrepareActionMsg::New(gActionHandlers.Prepare(AContext, fAction));
}
void TPrepareActionCmd::Serialize(IQvTCPWriter& AWriter) { WriteAction(AWriter, fAction, u"TPrepareActionCmd"); }
void TPrepareActionCmd::Deserialize(IQvTCPReader& AReader) { fAction.Deserialize(AReader); }

// ---- database service commands ----

IPtr<ICreateOIDCmd> TCreateOIDCmd::New(const vcl::TGUID& AClassId) {
  auto cmd = vcl::New<TCreateOIDCmd>();
  cmd->fClassId = AClassId;
  return cmd;
}
IPtr<IMsg> TCreateOIDCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(DbSessionOf(AContext)->CreateOID(fClassId));
}
void TCreateOIDCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteGuid(fClassId); }
void TCreateOIDCmd::Deserialize(IQvTCPReader& AReader) { fClassId = AReader.ReadGuid(); }

IPtr<IGetDBVersionCmd> TGetDBVersionCmd::New() { return vcl::New<TGetDBVersionCmd>(); }
IPtr<IMsg> TGetDBVersionCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(ConnectionOf(AContext)->GetDBVersion());
}

IPtr<ISetClientIdentifierCmd> TSetClientIdentifierCmd::New(const String& AValue) {
  auto cmd = vcl::New<TSetClientIdentifierCmd>();
  cmd->fValue = AValue;
  return cmd;
}
IPtr<IMsg> TSetClientIdentifierCmd::Run(const IPtr<IContext>& AContext) {
  ConnectionOf(AContext)->SetClientIdentifier(fValue);
  return Empty();
}
void TSetClientIdentifierCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteString(fValue); }
void TSetClientIdentifierCmd::Deserialize(IQvTCPReader& AReader) { fValue = AReader.ReadString(); }

IPtr<ICreateDatabaseCmd> TCreateDatabaseCmd::New(const vcl::TGUID& AConnectionId) {
  auto cmd = vcl::New<TCreateDatabaseCmd>();
  cmd->fConnectionId = AConnectionId;
  return cmd;
}
IPtr<IMsg> TCreateDatabaseCmd::Run(const IPtr<IContext>& AContext) {
  DbSessionOf(AContext)->CreateDatabase(fConnectionId);
  return Empty();
}
void TCreateDatabaseCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteGuid(fConnectionId); }
void TCreateDatabaseCmd::Deserialize(IQvTCPReader& AReader) { fConnectionId = AReader.ReadGuid(); }

IPtr<IDropDatabaseCmd> TDropDatabaseCmd::New(const vcl::TGUID& AConnectionId) {
  auto cmd = vcl::New<TDropDatabaseCmd>();
  cmd->fConnectionId = AConnectionId;
  return cmd;
}
IPtr<IMsg> TDropDatabaseCmd::Run(const IPtr<IContext>& AContext) {
  DbSessionOf(AContext)->DropDatabase(fConnectionId);
  return Empty();
}
void TDropDatabaseCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteGuid(fConnectionId); }
void TDropDatabaseCmd::Deserialize(IQvTCPReader& AReader) { fConnectionId = AReader.ReadGuid(); }

IPtr<ISetRunningTestsCmd> TSetRunningTestsCmd::New(bool AIsRunning) {
  auto cmd = vcl::New<TSetRunningTestsCmd>();
  cmd->fIsRunning = AIsRunning;
  return cmd;
}
IPtr<IMsg> TSetRunningTestsCmd::Run(const IPtr<IContext>& AContext) {
  const IPtr<IDbSession> session = DbSessionOf(AContext);
  session->SetRunningTests(fIsRunning);
  if (fIsRunning) session->TestsStarted();
  return Empty();
}
void TSetRunningTestsCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteBoolean(fIsRunning); }
void TSetRunningTestsCmd::Deserialize(IQvTCPReader& AReader) { fIsRunning = AReader.ReadBoolean(); }

IPtr<ITestConnectionCmd> TTestConnectionCmd::New(const String& AConnectionParams) {
  auto cmd = vcl::New<TTestConnectionCmd>();
  cmd->fConnectionParams = AConnectionParams;
  return cmd;
}
IPtr<IMsg> TTestConnectionCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(DbSessionOf(AContext)->TestConnection(fConnectionParams));
}
void TTestConnectionCmd::Serialize(IQvTCPWriter& AWriter) { AWriter.WriteString(fConnectionParams); }
void TTestConnectionCmd::Deserialize(IQvTCPReader& AReader) { fConnectionParams = AReader.ReadString(); }

// ---- messages ----

IPtr<ILoadEntityMsg> TLoadEntityMsg::New(IPtr<qrl::IRc<TQvRowBuffer>> ARow, const String& AKey) {
  auto msg = vcl::New<TLoadEntityMsg>();
  msg->fRow = std::move(ARow);
  msg->fKey = AKey;
  return msg;
}
void TLoadEntityMsg::Serialize(IQvTCPWriter& AWriter) {
  WriteBuffer(AWriter, fRow, u"TLoadEntityMsg");
  AWriter.WriteString(fKey);
}
void TLoadEntityMsg::Deserialize(IQvTCPReader& AReader) {
  IPtr<qrl::IRc<TQvRowBuffer>> row = ReadBuffer<TQvRowBuffer>(AReader);
  fKey = AReader.ReadString();
  fRow = std::move(row);
}
IPtr<IEnv> TLoadEntityMsg::NewEnv() { return vcl::New<TEnv>(fRow); }

IPtr<IExecuteActionMsg> TExecuteActionMsg::New(const TActionResult& AResult) {
  auto msg = vcl::New<TExecuteActionMsg>();
  msg->fResult = AResult;
  return msg;
}
void TExecuteActionMsg::Serialize(IQvTCPWriter& AWriter) { WriteResult(AWriter, fResult, u"TExecuteActionMsg"); }
void TExecuteActionMsg::Deserialize(IQvTCPReader& AReader) { fResult.Deserialize(AReader); }
IPtr<IEnv> TExecuteActionMsg::NewEnv() { return vcl::New<TEnv>(fResult.Rows); }

IPtr<IPrepareActionMsg> TPrepareActionMsg::New(const TActionResult& AResult) {
  auto msg = vcl::New<TPrepareActionMsg>();
  msg->fResult = AResult;
  return msg;
}
void TPrepareActionMsg::Serialize(IQvTCPWriter& AWriter) { WriteResult(AWriter, fResult, u"TPrepareActionMsg"); }
void TPrepareActionMsg::Deserialize(IQvTCPReader& AReader) { fResult.Deserialize(AReader); }
IPtr<IEnv> TPrepareActionMsg::NewEnv() { return vcl::New<TEnv>(fResult.Rows); }

// ---- unit ----

void RegisterDatabaseClasses() {
  TCmd::Register({TStartTransactionCmd::StaticClass(), TCommitTransactionCmd::StaticClass(),
                  TRollbackTransactionCmd::StaticClass(), TLoadEntityCmd::StaticClass(),
                  TEntityExistsCmd::StaticClass(), TDeleteEntityCmd::StaticClass(), TInsertEntityCmd::StaticClass(),
                  TUpdateEntityCmd::StaticClass(), TEntityCountCmd::StaticClass(), TExecuteActionCmd::StaticClass(),
                  TExecuteActionNextDataCmd::StaticClass(), TCreateOIDCmd::StaticClass(),
                  TGetDBVersionCmd::StaticClass(), TSetClientIdentifierCmd::StaticClass(),
                  TCreateDatabaseCmd::StaticClass(), TDropDatabaseCmd::StaticClass(), TPrepareActionCmd::StaticClass(),
                  TSetRunningTestsCmd::StaticClass(), TTestConnectionCmd::StaticClass()});
  TMsg::Register({TLoadEntityMsg::StaticClass(), TExecuteActionMsg::StaticClass(), TPrepareActionMsg::StaticClass()});
}

void InitializeBackendDbUnit() { RegisterDatabaseClasses(); }

void FinalizeBackendDbUnit() { gActionHandlers = TDbActionHandlers{}; }

}  // namespace backend
