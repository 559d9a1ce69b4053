/*
 * Carries out the database commands: a Run method takes the context, reaches the session or its
 * persist connection through it, and answers with a message. Load and exists first resolve the
 * object id against the context's names, and load can answer with just a key when the context's
 * key set already holds it. Delete, insert, update and count go through Transaction::Run, which
 * joins a transaction opened earlier by TStartTransactionCmd or opens its own. Action commands
 * hand their work to the handlers in gActionHandlers, so SetDbActionHandlers has to come before
 * them. RegisterDatabaseClasses makes the classes known to the registries.
 */
#include "backend/DbCommands.h"

#include <cstring>
#include <utility>

#include "backend/DbStatements.h"
#include "base/SysUtils.h"
#include "core/CFxString.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"

namespace backend {

using vcl::IPtr;
using vcl::String;

namespace {

// Shared by the action commands of all contexts. The three slots start empty and are tested one by
// one, so a set with only Execute installed still refuses NextData and Prepare.
TDbActionHandlers gActionHandlers;

// Takes the same route to the connection as Transaction::Run, so a transaction started by a
// command here is the one InTransaction reports there.
IPtr<IQvPersistConnection> ConnectionOf(const IPtr<IContext>& AContext) {
  return AContext->Session()->PersistConnection().As<IQvPersistConnection>();
}

IPtr<IDbSession> DbSessionOf(const IPtr<IContext>& AContext) { return AContext->Session().As<IDbSession>(); }

/// The object id AObjId stands for: the value of the variable of that name when the context's names
/// know it, otherwise AObjId itself.
String CommandObjId(const IPtr<IContext>& AContext, const String& AObjId) {
  // With u"ID" and names that give ID the value 42, the result is "42"; an id such as
  // u"0000000042" that matches no name comes back unchanged.
  const IPtr<IEnv> env = AContext->Env();
  if (!env) return AObjId;
  const vcl::Variant v = env->Apply(AObjId);
  // Only an Unassigned value counts as an unknown name. A variable that exists but holds Null does
  // not fall back to AObjId.
  return vcl::VarIsEmpty(v) ? AObjId : vcl::VarToStrDef(v, String());
}

// Guards the handler calls: invoking an empty std::function would throw std::bad_function_call
// instead of a QvError the caller can recognise.
[[noreturn]] void RaiseNoActions() {
  throw core::QvError(core::qeNotSupported, core::SQvNotSupported, core::esSerious);
}

IPtr<IMsg> Empty() { return TEmptyMsg::New(); }

}  // namespace

vcl::Variant RowValueToVariant(TQvCustomRowBuffer& ABuffer, vcl::Integer AIndex) {
  switch (ABuffer.Structure().GetField(AIndex)->FDataType) {
    case core::dtString: return vcl::Variant(ABuffer.GetStrData(AIndex));
    case core::dtMemo: return vcl::Variant(ABuffer.GetMemoData(AIndex));
    // The casts fix the integer width, and so the kind of variant that is built, whatever type the
    // buffer getter returns.
    case core::dtInteger: return vcl::Variant(static_cast<int32_t>(ABuffer.GetIntData(AIndex)));
    case core::dtInt64: return vcl::Variant(static_cast<int64_t>(ABuffer.GetInt64Data(AIndex)));
    case core::dtFloat: return vcl::Variant(static_cast<double>(ABuffer.GetFloatData(AIndex)));
    case core::dtVarBytes: {
      const vcl::TBytes bytes = ABuffer.GetBlobData(AIndex);
      const auto count = static_cast<vcl::Integer>(bytes.size());
      // The bounds are inclusive: 3 bytes give 0..2, and an empty blob gives 0..-1, an array
      // without elements rather than Unassigned.
      vcl::Variant result = vcl::VarArrayCreate({0, count - 1}, vcl::varByte);
      // An empty vector may return a null data pointer, which memcpy must not be given even for
      // zero bytes.
      if (count > 0) {
        std::memcpy(vcl::VarArrayLock(result), bytes.data(), bytes.size());
        vcl::VarArrayUnlock(result);
      }
      return result;
    }
    // Through TRowEnv such a field looks the same as an unknown name, so CommandObjId would then
    // use the name itself as the id.
    default: return vcl::Variant();
  }
}

// Replaces the whole set; slots left empty in AHandlers end up empty even if they were filled
// before.
void SetDbActionHandlers(TDbActionHandlers AHandlers) { gActionHandlers = std::move(AHandlers); }

// ---- transactions ----

IPtr<IStartTransactionCmd> TStartTransactionCmd::New(TQvTransactionType ATransactionType) {
  return NewWithFields<TStartTransactionCmd>(ATransactionType);
}
IPtr<IMsg> TStartTransactionCmd::Run(const IPtr<IContext>& AContext) {
  // The transaction stays open after the command returns. Later delete, insert, update and count
  // commands on this connection join it, until a commit or rollback command ends it.
  ConnectionOf(AContext)->StartTransaction(FTransactionType);
  return Empty();
}
void TWireForm<TQvTransactionType>::Read(IQvTCPReader& AReader, TQvTransactionType& AValue) {
  const int32_t ordinal = AReader.ReadInteger();
  // The ordinal comes from the wire, so it is checked before the cast, and AValue is untouched on
  // failure. The check takes taBackup as the highest ordinal; a type added after it would be
  // refused.
  if (ordinal < 0 || ordinal > static_cast<int32_t>(TQvTransactionType::taBackup))
    throw TError(u"Unknown transaction type " + vcl::IntToStr(ordinal));
  AValue = static_cast<TQvTransactionType>(ordinal);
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
  return NewWithFields<TLoadEntityCmd>(APersistClassId, AObjId, ACached);
}
IPtr<IMsg> TLoadEntityCmd::Run(const IPtr<IContext>& AContext) {
  const String id = CommandObjId(AContext, FObjId);
  // No id means no object: the answer is an empty message and no statement is run.
  if (core::IsEmptyOID(id)) return Empty();
  // The class is part of the key, so equal ids in two classes do not collide in the key set.
  const String key = qrl::QRLGuid::Pack(FPersistClassId) + id;
  // A context without a key set holds nothing for the client: the row is loaded and sent.
  const IPtr<qrl::IQvHashSet<String>> cache = FCached ? AContext->Cache() : nullptr;
  // Only the key is sent and no SQL runs; the receiver is expected to hold the row from an earlier
  // load.
  if (cache && cache->Contains(key)) return TCachedMsg::New(key);
  IPtr<qrl::IRc<TQvRowBuffer>> row = ExecuteLoadSQL(AContext, FPersistClassId, id);
  if (!row) return Empty();
  // Recorded only once a row was found. Adding the key earlier would make the next load of a
  // missing object answer TCachedMsg instead of an empty message.
  if (cache) cache->Add(key);
  return TLoadEntityMsg::New(std::move(row), key);
}

IPtr<IEntityExistsCmd> TEntityExistsCmd::New(const vcl::TGUID& APersistClassId, const String& AObjId) {
  return NewWithFields<TEntityExistsCmd>(APersistClassId, AObjId);
}
IPtr<IMsg> TEntityExistsCmd::Run(const IPtr<IContext>& AContext) {
  const String id = CommandObjId(AContext, FObjId);
  if (core::IsEmptyOID(id)) return TValueMsg::New(false);
  // Existence is tested by loading the row with the statement TLoadEntityCmd uses and checking for
  // a non-null result. The key set is neither read nor filled.
  return TValueMsg::New(static_cast<bool>(ExecuteLoadSQL(AContext, FPersistClassId, id)));
}

IPtr<IDeleteEntityCmd> TDeleteEntityCmd::New(const vcl::TGUID& APersistClassId, const String& AObjId,
                                             vcl::Integer AObjVer) {
  return NewWithFields<TDeleteEntityCmd>(APersistClassId, AObjId, AObjVer);
}
IPtr<IMsg> TDeleteEntityCmd::Run(const IPtr<IContext>& AContext) {
  // The closing false says this is not a select, so the delete gets its own transaction when none
  // is open. FObjId is passed as it stands, without the CommandObjId lookup that load and exists
  // make.
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteDeleteSQL(AContext, FPersistClassId, FObjId, FObjVer);
        return Empty();
      },
      false);
}

IPtr<IInsertEntityCmd> TInsertEntityCmd::New(const vcl::TGUID& APersistClassId,
                                             IPtr<qrl::IRc<TQvInputRowBuffer>> AParams) {
  return NewWithFields<TInsertEntityCmd>(APersistClassId, std::move(AParams));
}
IPtr<IMsg> TInsertEntityCmd::Run(const IPtr<IContext>& AContext) {
  // Capturing by reference is fine because Transaction::Run calls the body before it returns. If
  // the insert throws, the exception still reaches the caller after any rollback.
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteInsertSQL(AContext, FPersistClassId, FParams);
        return Empty();
      },
      false);
}

IPtr<IUpdateEntityCmd> TUpdateEntityCmd::New(const vcl::TGUID& APersistClassId,
                                             IPtr<qrl::IRc<TQvInputRowBuffer>> AParams) {
  return NewWithFields<TUpdateEntityCmd>(APersistClassId, std::move(AParams));
}
IPtr<IMsg> TUpdateEntityCmd::Run(const IPtr<IContext>& AContext) {
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&] {
        ExecuteUpdateSQL(AContext, FPersistClassId, FParams);
        return Empty();
      },
      false);
}

IPtr<IEntityCountCmd> TEntityCountCmd::New(const vcl::TGUID& APersistClassId) {
  return NewWithFields<TEntityCountCmd>(APersistClassId);
}
IPtr<IMsg> TEntityCountCmd::Run(const IPtr<IContext>& AContext) {
  // Although it only reads, the count is passed as a non-select, so it too runs in a
  // read-committed transaction of its own when none is open. The result travels as a 32-bit
  // integer.
  return Transaction::Run<IPtr<IMsg>>(
      AContext,
      [&]() -> IPtr<IMsg> {
        return TValueMsg::New(static_cast<int32_t>(ExecuteCountSQL(AContext, FPersistClassId)));
      },
      false);
}

// ---- action commands ----

IPtr<IExecuteActionCmd> TExecuteActionCmd::New(const TActionItem& AAction) {
  return NewWithFields<TExecuteActionCmd>(AAction);
}
IPtr<IMsg> TExecuteActionCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.Execute) RaiseNoActions();
  // No transaction is opened here, unlike in the entity commands that write; that is left to the
  // handler.
  return TExecuteActionMsg::New(gActionHandlers.Execute(AContext, FAction));
}

IPtr<TExecuteActionNextDataCmd> TExecuteActionNextDataCmd::New(const TActionResult& AAction) {
  return NewWithFields<TExecuteActionNextDataCmd>(AAction);
}
IPtr<IMsg> TExecuteActionNextDataCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.NextData) RaiseNoActions();
  // Takes an earlier TActionResult and answers with the same message type as TExecuteActionCmd, so
  // the new result can be put into another command of this kind to go on.
  return TExecuteActionMsg::New(gActionHandlers.NextData(AContext, FAction));
}

IPtr<IPrepareActionCmd> TPrepareActionCmd::New(const TActionItem& AAction) {
  return NewWithFields<TPrepareActionCmd>(AAction);
}
IPtr<IMsg> TPrepareActionCmd::Run(const IPtr<IContext>& AContext) {
  if (!gActionHandlers.Prepare) RaiseNoActions();
  return TPrepareActionMsg::New(gActionHandlers.Prepare(AContext, FAction));
}

// ---- database service commands ----

IPtr<ICreateOIDCmd> TCreateOIDCmd::New(const vcl::TGUID& AClassId) {
  return NewWithFields<TCreateOIDCmd>(AClassId);
}
IPtr<IMsg> TCreateOIDCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(DbSessionOf(AContext)->CreateOID(FClassId));
}

IPtr<IGetDBVersionCmd> TGetDBVersionCmd::New() { return vcl::New<TGetDBVersionCmd>(); }
IPtr<IMsg> TGetDBVersionCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(ConnectionOf(AContext)->GetDBVersion());
}

IPtr<ISetClientIdentifierCmd> TSetClientIdentifierCmd::New(const String& AValue) {
  return NewWithFields<TSetClientIdentifierCmd>(AValue);
}
IPtr<IMsg> TSetClientIdentifierCmd::Run(const IPtr<IContext>& AContext) {
  ConnectionOf(AContext)->SetClientIdentifier(FValue);
  return Empty();
}

IPtr<ICreateDatabaseCmd> TCreateDatabaseCmd::New(const vcl::TGUID& AConnectionId) {
  return NewWithFields<TCreateDatabaseCmd>(AConnectionId);
}
IPtr<IMsg> TCreateDatabaseCmd::Run(const IPtr<IContext>& AContext) {
  // Goes to the session, not to its persist connection, because FConnectionId says which
  // connection is meant. No implicit transaction is put around it.
  DbSessionOf(AContext)->CreateDatabase(FConnectionId);
  return Empty();
}

IPtr<IDropDatabaseCmd> TDropDatabaseCmd::New(const vcl::TGUID& AConnectionId) {
  return NewWithFields<TDropDatabaseCmd>(AConnectionId);
}
IPtr<IMsg> TDropDatabaseCmd::Run(const IPtr<IContext>& AContext) {
  DbSessionOf(AContext)->DropDatabase(FConnectionId);
  return Empty();
}

IPtr<ISetRunningTestsCmd> TSetRunningTestsCmd::New(bool AIsRunning) {
  return NewWithFields<TSetRunningTestsCmd>(AIsRunning);
}
IPtr<IMsg> TSetRunningTestsCmd::Run(const IPtr<IContext>& AContext) {
  const IPtr<IDbSession> session = DbSessionOf(AContext);
  session->SetRunningTests(FIsRunning);
  // The flag is set first, so TestsStarted already runs with it on. Switching off only clears the
  // flag.
  if (FIsRunning) session->TestsStarted();
  return Empty();
}

IPtr<ITestConnectionCmd> TTestConnectionCmd::New(const String& AConnectionParams) {
  return NewWithFields<TTestConnectionCmd>(AConnectionParams);
}
IPtr<IMsg> TTestConnectionCmd::Run(const IPtr<IContext>& AContext) {
  return TValueMsg::New(DbSessionOf(AContext)->TestConnection(FConnectionParams));
}

// ---- messages ----

IPtr<ILoadEntityMsg> TLoadEntityMsg::New(IPtr<qrl::IRc<TQvRowBuffer>> ARow, const String& AKey) {
  return NewWithFields<TLoadEntityMsg>(std::move(ARow), AKey);
}
// The names share the row by reference-counted pointer, so they stay usable after the message is
// released.
IPtr<IEnv> TLoadEntityMsg::NewEnv() { return vcl::New<TEnv>(FRow); }

IPtr<IExecuteActionMsg> TExecuteActionMsg::New(const TActionResult& AResult) {
  return NewWithFields<TExecuteActionMsg>(AResult);
}

IPtr<IPrepareActionMsg> TPrepareActionMsg::New(const TActionResult& AResult) {
  return NewWithFields<TPrepareActionMsg>(AResult);
}

// ---- unit ----

void RegisterDatabaseClasses() {
  // A new command class has to be added to this list, or it cannot be recreated from its wire
  // form.
  TCmd::RegisterClasses<TStartTransactionCmd, TCommitTransactionCmd, TRollbackTransactionCmd, TLoadEntityCmd,
                        TEntityExistsCmd, TDeleteEntityCmd, TInsertEntityCmd, TUpdateEntityCmd, TEntityCountCmd,
                        TExecuteActionCmd, TExecuteActionNextDataCmd, TCreateOIDCmd, TGetDBVersionCmd,
                        TSetClientIdentifierCmd, TCreateDatabaseCmd, TDropDatabaseCmd, TPrepareActionCmd,
                        TSetRunningTestsCmd, TTestConnectionCmd>();
  TMsg::RegisterClasses<TLoadEntityMsg, TExecuteActionMsg, TPrepareActionMsg>();
}

void InitializeBackendDbUnit() { RegisterDatabaseClasses(); }

// Also destroys whatever the handlers captured. An action command run after this ends in
// RaiseNoActions.
void FinalizeBackendDbUnit() { gActionHandlers = TDbActionHandlers{}; }

}  // namespace backend
