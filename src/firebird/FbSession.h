// The database side of a backend session on Firebird: the persistence descriptors the host gives
// it, the statements it prepares once per key and keeps, the statements held open between chunks of
// an action's rows, object ids from the database's sequence, and the service operations (create,
// drop and test a database). The database commands reach it through the context's session:
//
//   auto session = vcl::New<TFbDbSession>(TFbConnection::Open({u"/data/bank.fdb"}));
//   session->AddPersistClass(CLSID_Firm, firmDescriptor, nullptr);
//   backend::TLoadEntityCmd::New(CLSID_Firm, id, false)->Run(context);   // context->Session() is it
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "backend/Context.h"
#include "backend/DbAction.h"
#include "backend/DbSession.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "firebird/FbConnection.h"
#include "firebird/FbSQLCommand.h"

namespace fbdb {

/// Error code of a connection id the session does not know.
enum : vcl::Integer { qeFbUnknownConnection = 12405 };
/// Error code of an object id the sequence can no longer give: its next value has no ten-digit form.
enum : vcl::Integer { qeFbOIDOutOfRange = 12407 };

class TFbDbSession : public vcl::TInterfacedObject,
                     public backend::ISession,
                     public backend::IDbSession,
                     public backend::IDbHoldSession {
  VCL_CLASS(TFbDbSession, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, backend::ISession, backend::IDbSession, backend::IDbHoldSession)
 public:
  using TDescriptor = vcl::IPtr<qrl::IRc<backend::TQvPersistSQLClassDescriptor>>;
  using TExtraFields = vcl::IPtr<qrl::IRc<backend::TQvBOExtraFieldsDescriptor>>;

  /// A session on AConnection (not none).
  explicit TFbDbSession(vcl::IPtr<TFbConnection> AConnection);
  /// Frees the kept statements before the connection goes.
  ~TFbDbSession() override;

  /// Makes ADescriptor (and AFields, possibly none) the descriptors of the persistence class AId,
  /// replacing earlier ones; the kept statements that are not held are dropped.
  void AddPersistClass(const vcl::TGUID& AId, TDescriptor ADescriptor, TExtraFields AFields);
  /// Names the database the connection id AId stands for in CreateDatabase and DropDatabase.
  void AddDatabase(const vcl::TGUID& AId, const TFbConnectParams& AParams);
  /// Sets the profiler Profiler answers (none: no profiling).
  void SetProfiler(vcl::IPtr<profiler::IQvProfiler> AProfiler) { FProfiler = std::move(AProfiler); }
  /// The session's connection.
  const vcl::IPtr<TFbConnection>& Connection() const { return FConnection; }
  /// Whether SetRunningTests last switched test mode on, and whether TestsStarted was called.
  bool RunningTests() const { return FRunningTests; }
  bool TestsWereStarted() const { return FTestsStarted; }

  // ISession
  vcl::IPtr<vcl::IInterface> LockHost() override { return nullptr; }
  vcl::IPtr<backend::IClientInfo> ClientInfo() override { return nullptr; }
  vcl::IPtr<backend::ReposStorage> Repository() override { return nullptr; }
  /// The TFbConnection.
  vcl::IPtr<vcl::IInterface> PersistConnection() override;

  // IDbSession
  /// The descriptor given by AddPersistClass; none for an unknown class.
  TDescriptor PersistClassDescriptor(const vcl::TGUID& APersistClassId) override;
  TExtraFields ExtraFieldsDescriptor(const vcl::TGUID& APersistClassId) override;
  vcl::IPtr<profiler::IQvProfiler> Profiler() override { return FProfiler; }
  /// The statement of AProvider's text (asked for on every request): the one kept under AKey when it
  /// has that text, else a new one prepared from it that is kept from now on. A text made from macro
  /// parameters (AProvider's flag set) differs from run to run: its statement is neither taken from
  /// nor kept under AKey (first member false). While the kept statement is held open, a new one is
  /// answered unkept.
  qrl::CoreTypes::TPair<bool, vcl::IPtr<backend::IQvSQLCommand>> SQLCommand(const vcl::String& AKey,
                                                                           const TSQLProvider& AProvider) override;
  /// The next value of the database's sequence MV$OID (created on first use) as ten base-36 digits,
  /// whatever AClassId.
  vcl::String CreateOID(const vcl::TGUID& AClassId) override;
  /// Creates the database named by AddDatabase for AConnectionId; QvError 12405 when none is.
  void CreateDatabase(const vcl::TGUID& AConnectionId) override;
  /// Drops that database; QvError 12405 when none is named.
  void DropDatabase(const vcl::TGUID& AConnectionId) override;
  void SetRunningTests(bool AIsRunning) override { FRunningTests = AIsRunning; }
  void TestsStarted() override { FTestsStarted = true; }
  /// Attaches to the database AConnectionParams names (a path or "host/port:path"), as the user of
  /// the session's connection, and detaches: "OK", or the engine's message.
  vcl::String TestConnection(const vcl::String& AConnectionParams) override;

  // IDbHoldSession
  vcl::String HoldSQLCommand(const vcl::String& AKey, const vcl::TGUID& APersistClassId, vcl::Integer ACode,
                             const backend::TMaybe<vcl::String>& AObjId,
                             const qrl::CoreTypes::TPair<bool, vcl::IPtr<backend::IQvSQLCommand>>& ACommand) override;
  backend::THoldSQLCommand HeldSQLCommand(const vcl::String& AHoldId) override;
  /// Ends the hold and closes the statement.
  void ReleaseSQLCommand(const vcl::String& AHoldId) override;

 private:
  bool IsHeld(const backend::IQvSQLCommand* ACommand) const;
  const TFbConnectParams& DatabaseOf(const vcl::TGUID& AId) const;

  vcl::IPtr<TFbConnection> FConnection;
  std::map<vcl::TGUID, std::pair<TDescriptor, TExtraFields>> FClasses;
  std::map<vcl::TGUID, TFbConnectParams> FDatabases;
  std::map<vcl::String, vcl::IPtr<TFbSQLCommand>> FCommands;
  std::map<vcl::String, backend::THoldSQLCommand> FHolds;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
  vcl::Integer FNextCommandId = 0;
  vcl::Integer FNextHoldId = 0;
  bool FRunningTests = false;
  bool FTestsStarted = false;
};

}  // namespace fbdb
