// Action execution of the database backend: the numbered class and object actions of a persistence
// class, run with their parameters, fetched in chunks of a data size limit, and the statements a
// session holds open for the next chunk:
//
//   TActionResult r = ExecuteActionSQL(ctx, item);           // first chunk; r.HoldSQLCommandID when rows remain
//   r = RunActionNextData(ctx, r);                           // next chunk, releases the hold at the end
//
// A field of the parameters whose name is longer than one character and starts with "@" is a macro:
// its string value replaces the placeholder named like it without the "@" ("@{SQL}" fills "{SQL}").
#pragma once

#include "backend/Context.h"
#include "backend/DbSession.h"
#include "backend/DbTypes.h"
#include "backend/iPstCon.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "runtime/QvLogs.h"

namespace backend {

/// Error code of an action that changed no row or more than one row where one was expected.
enum : vcl::Integer { qeDbActionRowsAffected = 1110 };

/// The held statements of a session. The backend service's session implements it next to IDbSession;
/// the action commands reach it by casting the context's session.
struct IDbHoldSession : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8B1F0C7E-2D64-4E39-9A57-C3E0B41D6F92}");
  /// Keeps ACommand open under a new hold id and answers the id.
  virtual vcl::String HoldSQLCommand(const vcl::String& AKey, const vcl::TGUID& APersistClassId, vcl::Integer ACode,
                                     const TMaybe<vcl::String>& AObjId,
                                     const qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>>& ACommand) = 0;
  /// What is held under AHoldId; a record without command when nothing is.
  virtual THoldSQLCommand HeldSQLCommand(const vcl::String& AHoldId) = 0;
  /// Ends the hold AHoldId (nothing when there is none).
  virtual void ReleaseSQLCommand(const vcl::String& AHoldId) = 0;

 protected:
  ~IDbHoldSession() = default;
};

/// The statement of the action AItem under the session key AKey; its text, when the session prepares
/// it, is the descriptor's object action (ObjId present) or class action with the macro parameters
/// filled in, and the out flag says whether macros were found.
qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> GetCommandForAction(const vcl::IPtr<IDbSession>& ASession,
                                                                         const TActionItem& AItem,
                                                                         const vcl::String& AKey);
/// Runs the action AItem and answers its first chunk of rows. With CheckOneRowAffected, a statement
/// that affected other than one row raises QvError 1110 inside its transaction: a transaction it
/// opened itself is rolled back, one the client holds stays open for its owner to end. A failure
/// after the statement was held (the commit of its own transaction) ends the hold and closes the
/// statement: the caller gets no hold id, so nothing stays held.
TActionResult ExecuteActionSQL(const vcl::IPtr<IContext>& AContext, const TActionItem& AItem);
/// The column structure of the action's result, without rows.
TActionResult PrepareActionSQL(const vcl::IPtr<IContext>& AContext, const TActionItem& AItem);
/// The next chunk of the statement held under the previous result's hold id.
TActionResult RunActionNextData(const vcl::IPtr<IContext>& AContext, const TActionResult& AAction);
/// Fetches rows into ARows until the end or until their data exceed ALimit (ALimit <= 0: all);
/// answers whether rows remain.
bool FetchRows(IQvSQLCommand& ACommand, TQvParamMultiRowsBuffer& ARows, vcl::Integer ALimit);
/// QvError 1110 when ACheck and ARowsAffected is not 1; ExtendedText carries the "OBJID" parameter.
void CheckRowsAffected(bool ACheck, vcl::Integer ARowsAffected, TQvParamRowBuffer* AParams);

/// Runs the action AItem once per batch row, all inside one transaction (its own unless one is open),
/// with the action's parameters followed by the values of the row; the answer's rows are all the rows
/// the executions yielded. A batch without rows is an assertion.
TActionResult ExecuteBatchActionSQL(const vcl::IPtr<IContext>& AContext, const TActionItem& AItem);
/// Fills AParams with a copy of ABase followed by one field per batch field (strings as wide as the
/// batch's longest value) and answers the index of the first batch field.
vcl::Integer BuildBatchParams(TQvInputRowBuffer& AParams, TQvBatchRowsBuffer& ABatch, TQvInputRowBuffer& ABase);
/// Copies the values of ARow's current row (nulls included) into the fields of AParams from AOffset on.
void CopyBatchRow(TQvBatchRowsBuffer& ARow, vcl::Integer AOffset, TQvInputRowBuffer& AParams);

/// The error log failures of actions are written to before they propagate (none: not written).
void SetActionErrorLog(qrl::TQvErrorLog* ALog);

/// The unit's initialization: installs the action execution into the action commands. Runs after
/// InitializeBackendDbUnit.
void InitializeBackendDbActionUnit();
/// Drops the installed action execution.
void FinalizeBackendDbActionUnit();

}  // namespace backend
