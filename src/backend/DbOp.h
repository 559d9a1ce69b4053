// The database operation factory of the business layer, and who the current user is.
//
// The business layer never builds database commands itself: it asks DbOp for an operation (a
// command paired with the function that turns the command's answer into a typed result) and runs
// it through Run, alone or with others in one batch:
//
//   Run::OpVoid(space, DbOp::StartTransaction(TQvTransactionType::taReadCommited));
//   Run::OpVoid(space, DbOp::UpdateEntity(CLSID_FirmP, objId, &params));   // params, then OBJID
//   vcl::Integer n = Run::Op(space, DbOp::EntityCount(CLSID_FirmP));
//   Run::OpVoid(space, DbOp::CommitTransaction());
//
// DbOp is the whole factory: it adds the database operations below to the combinators and the
// entity loads (LoadOp) and to the operation of a bare command (Op::FromCmd), so that callers name
// one class. Operations are values; building one sends nothing.
#pragma once

#include "backend/CommandTypes.h"
#include "backend/DbCommands.h"
#include "backend/DbLoad.h"
#include "backend/DbTypes.h"
#include "backend/iPstCon.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QvRc.h"

namespace core {
class TQvParameters;
}

namespace backend {

/// The operations of the database backend. Each one builds its command with the command class's
/// New from its arguments in the same order. Handlers of the answer:
/// - "none": the answer is ignored and the result is TVoid;
/// - "value": the answer must be an IValueMsg, its Value is converted to the result type as the
///   class library converts Variants (a Null value raises EVariantTypeCastError);
/// - "result": the answer must be the named action message, its Result is the result.
/// An answer of another kind (or none) raises EIntfCastError.
struct DbOp : Op, LoadOp {
  DbOp() = delete;

  using TInputParams = vcl::IPtr<qrl::IRc<TQvInputRowBuffer>>;
  using TSetParams = TProcRef<TQvInputRowBuffer&>;

  // ---- transactions ----

  /// TStartTransactionCmd; none.
  static TOp<TVoid> StartTransaction(TQvTransactionType ATransactionType);
  /// TCommitTransactionCmd; none.
  static TOp<TVoid> CommitTransaction();
  /// TRollbackTransactionCmd; none.
  static TOp<TVoid> RollbackTransaction();

  // ---- entities ----

  /// TEntityExistsCmd; the value as a Boolean.
  static TOp<bool> EntityExists(const vcl::TGUID& APersistClassId, const vcl::String& AObjId);
  /// TDeleteEntityCmd; none.
  static TOp<TVoid> DeleteEntity(const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                                 vcl::Integer AObjVer);
  /// TInsertEntityCmd with the given fields; none. The buffer is shared with the command, not copied.
  static TOp<TVoid> InsertEntity(const vcl::TGUID& APersistClassId, TInputParams AParams);
  /// A new input buffer, filled by ASetParams at once (while the operation is built, not when it
  /// runs), then inserted as above. ASetParams must be assigned (EAssertionFailed otherwise); what it
  /// raises propagates and no operation is built.
  static TOp<TVoid> InsertEntity(const vcl::TGUID& APersistClassId, const TSetParams& ASetParams);
  /// The parameters of AParams in order (none for nullptr), then the dtString field "OBJID" with
  /// AObjId. AParams is read at once and not kept. An "OBJID" of AParams' own (letter case ignored)
  /// that holds AObjId is the one field of that name; one that names another object raises
  /// EArgumentException and no operation is built.
  static TOp<TVoid> InsertEntity(const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                                 const core::TQvParameters* AParams);
  /// TUpdateEntityCmd with the given fields; none. The buffer is shared with the command, not copied.
  static TOp<TVoid> UpdateEntity(const vcl::TGUID& APersistClassId, TInputParams AParams);
  /// As InsertEntity with ASetParams, for an update.
  static TOp<TVoid> UpdateEntity(const vcl::TGUID& APersistClassId, const TSetParams& ASetParams);
  /// As InsertEntity with AObjId and AParams, for an update: "OBJID" is the last field (unless
  /// AParams hold it).
  static TOp<TVoid> UpdateEntity(const vcl::TGUID& APersistClassId, const vcl::String& AObjId,
                                 const core::TQvParameters* AParams);
  /// TEntityCountCmd; the value as an Integer.
  static TOp<vcl::Integer> EntityCount(const vcl::TGUID& APersistClassId);

  // ---- actions ----

  /// TExecuteActionCmd; the result of the IExecuteActionMsg.
  static TOp<TActionResult> ExecuteAction(const TActionItem& AnAction);
  /// The command of ExecuteAction; its result is read (so a wrong answer still raises) and dropped.
  static TOp<TVoid> ExecuteVoidAction(const TActionItem& AnAction);
  /// TExecuteActionNextDataCmd; the result of the IExecuteActionMsg.
  static TOp<TActionResult> ExecuteActionNextData(const TActionResult& AAction);
  /// TPrepareActionCmd; the result of the IPrepareActionMsg.
  static TOp<TActionResult> PrepareAction(const TActionItem& AnAction);

  // ---- database service ----

  /// TCreateOIDCmd; the value as a string.
  static TOp<vcl::String> CreateOID(const vcl::TGUID& AClassId);
  /// TGetDBVersionCmd; the value as a string.
  static TOp<vcl::String> GetDBVersion();
  /// TSetClientIdentifierCmd; none.
  static TOp<TVoid> SetClientIdentifier(const vcl::String& AValue);
  /// TCreateDatabaseCmd; none.
  static TOp<TVoid> CreateDatabase(const vcl::TGUID& AConnectionId);
  /// TDropDatabaseCmd; none.
  static TOp<TVoid> DropDatabase(const vcl::TGUID& AConnectionId);
  /// TSetRunningTestsCmd; none.
  static TOp<TVoid> SetRunningTests(bool AIsRunning);
  /// TTestConnectionCmd; the value as a string.
  static TOp<vcl::String> TestConnection(const vcl::String& AConnectionParams);
};

/// The user id a change or a per-user setting is stamped with: the GetUserID of AObject when it is
/// a company cache (core::IQvCompanyCache), otherwise "SUPER00000". AObject must be assigned
/// (EAssertionFailed otherwise).
vcl::String GetCurrentUserID(const vcl::IPtr<vcl::IInterface>& AObject);

}  // namespace backend
