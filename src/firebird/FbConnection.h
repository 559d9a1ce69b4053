// One attachment to a Firebird database and its transactions: what the database commands call the
// persistence connection. A database is named by its file path (the engine runs inside the process)
// or by "host/port:path" (a server). Statements outside an explicit transaction run in the
// connection's own transactions: reading ones in a read-only read-committed transaction kept open,
// writing ones each in a read-committed transaction committed right after them.
//
//   vcl::IPtr<TFbConnection> c = TFbConnection::Create({u"/var/lib/mv/bank.fdb"});  // new, empty file
//   c->StartTransaction(backend::TQvTransactionType::taRepeatableRead);
//   ... statements ...
//   c->Commit();
#pragma once

#include <ibase.h>

#include <cstdint>
#include <utility>

#include "backend/DbSession.h"
#include "backend/iPstCon.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace fbdb {

/// Error codes of the database layer's own checks (the engine's errors carry the engine's codes).
enum : vcl::Integer {
  qeFbTransactionActive = 12400,    ///< a transaction is started while one is open
  qeFbNoTransaction = 12401,        ///< commit or rollback without a transaction
  qeFbMissingParam = 12402,         ///< a statement's parameter has no value of that name
  qeFbNotOpened = 12403,            ///< a statement is read that has not been run
  qeFbUnsupportedType = 12404,      ///< a column or parameter of a type the row buffers cannot hold
  qeFbDatabaseFileGone = 12405,     ///< the file of an embedded database was deleted or replaced
  qeFbCursorTransactionEnded = 12406,  ///< rows are read on from a transaction that has ended
};

/// Where and as whom to attach.
struct TFbConnectParams {
  /// The file path (embedded engine) or "host/port:path" (server).
  vcl::String Database;
  vcl::String User = u"SYSDBA";
  /// Needed by a server; the embedded engine ignores it.
  vcl::String Password;
  /// Seconds a writing statement waits for a row another transaction holds before it fails with
  /// the engine's lock conflict.
  vcl::Integer LockTimeout = 10;
};

class TFbConnection : public vcl::TInterfacedObject, public backend::IQvPersistConnection {
  VCL_CLASS(TFbConnection, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::IQvPersistConnection)
 public:
  /// Attaches to the existing database AParams.Database. Raises the engine's error (no such file,
  /// server unreachable, login refused) or vcl::ELibraryNotLoaded when the client library is missing.
  static vcl::IPtr<TFbConnection> Open(const TFbConnectParams& AParams);
  /// Creates the database AParams.Database (UTF8 default character set, dialect 3) and attaches to
  /// it. Raises the engine's error, also when the file exists.
  static vcl::IPtr<TFbConnection> Create(const TFbConnectParams& AParams);
  /// Rolls back an open transaction and detaches; failures are dropped.
  ~TFbConnection() override;

  /// Starts the explicit transaction of ATransactionType. QvError 12400 when one is open.
  void StartTransaction(backend::TQvTransactionType ATransactionType) override;
  /// Commits the explicit transaction; after a failure it stays open for the caller's rollback.
  /// QvError 12401 when none is open. For a database in a file of its own (the embedded engine),
  /// QvError 12405 when the path no longer names the file attached to: it was deleted or replaced,
  /// and what the engine wrote there is lost (before the commit: nothing is committed; after it:
  /// the commit did not last).
  void Commit() override;
  /// Rolls back the explicit transaction; nothing when none is open. A failure (a lost connection)
  /// is raised and the transaction is forgotten: the engine undoes what it never saw committed.
  void Rollback() override;
  bool InTransaction() override { return FTransaction != 0; }
  /// Keeps AValue as the session's context variable CLIENT_IDENTIFIER (rdb$get_context).
  void SetClientIdentifier(const vcl::String& AValue) override;
  /// The engine's version text (for example "LI-V3.0.11.33637 Firebird 3.0").
  vcl::String GetDBVersion() override;

  /// Drops the database and detaches; the connection is unusable afterwards.
  void Drop();
  /// Runs ASQL (no parameters, no rows: DDL and the like) in the explicit transaction, or, when
  /// none is open or AOwnTransaction, in one of its own that is committed at once.
  void ExecuteImmediate(const vcl::String& ASQL, bool AOwnTransaction = false);

  /// The attachment's handle (for the statements of this connection).
  isc_db_handle* Handle() { return &FDb; }
  /// The transaction a statement runs in: the explicit one when open; otherwise the read-only one
  /// for AForWrite false, else a new one that the caller ends with EndAutoTransaction.
  isc_tr_handle* WorkTransaction(bool AForWrite);
  /// Commits AHandle (ACommit) or rolls it back when it is an own writing transaction of
  /// WorkTransaction; nothing for the explicit or the read-only transaction. A commit checks the
  /// database's file as Commit does and rolls back when it is gone.
  void EndAutoTransaction(isc_tr_handle* AHandle, bool ACommit);
  /// Takes over the attached handle ADb of the database AParams (Open and Create make connections).
  /// A database named by a file path (the embedded engine) notes the file attached to.
  TFbConnection(isc_db_handle ADb, TFbConnectParams AParams);
  /// Where and as whom the connection attached.
  const TFbConnectParams& Params() const { return FParams; }
  /// Whether AHandle (from WorkTransaction) is the explicit transaction.
  bool IsExplicit(const isc_tr_handle* AHandle) const { return AHandle == &FTransaction; }
  /// How many explicit transactions have ended (committed or rolled back) on this connection: a
  /// cursor opened in one can tell whether its transaction is still the one running.
  vcl::Integer TransactionEnds() const { return FTransactionEnds; }

 private:
  isc_tr_handle Start(const char* ATpb, short ALength);
  /// QvError 12405 when the database's file is no longer the one attached to (nothing for a
  /// server's database).
  void CheckDatabaseFile() const;
  isc_db_handle FDb = 0;
  bool FOwnFile = false;  // a file path: fFileDevice and fFileInode name the file attached to
  std::string FFilePath;  // that file, made absolute when attached (the process may change folder)
  uint64_t FFileDevice = 0;
  uint64_t FFileInode = 0;
  TFbConnectParams FParams;
  isc_tr_handle FTransaction = 0;
  isc_tr_handle FReadTransaction = 0;
  isc_tr_handle FAutoTransaction = 0;
  vcl::Integer FTransactionEnds = 0;
};

}  // namespace fbdb
