// What the database commands need of a session beyond ISession: the persistence descriptors of a
// class, the profiler, the statements the session prepares and keeps under a key, and the service
// operations (object ids, databases, test mode); and of its persistence connection: transactions, the
// client identifier and the database version. The backend service's session implements IDbSession next
// to ISession; the commands reach it by casting the context's session:
//
//   vcl::IPtr<IDbSession> db = AContext->Session().As<IDbSession>();   // EIntfCastError when absent
//   auto c = db->SQLCommand(u"Load" + packedId, [&](bool& AHold) { AHold = false; return text; });
#pragma once

#include <functional>

#include "backend/Context.h"
#include "backend/PersistDescriptor.h"
#include "backend/iPstCon.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvRc.h"

namespace backend {

/// The persistence connection of a session (what ISession::PersistConnection answers), as far as the
/// database commands use it.
struct IQvPersistConnection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{44CEA22A-59A8-4DC3-9FC6-D5ED6CA11137}");
  virtual void StartTransaction(TQvTransactionType ATransactionType) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() = 0;
  virtual bool InTransaction() = 0;
  virtual void SetClientIdentifier(const vcl::String& AValue) = 0;
  virtual vcl::String GetDBVersion() = 0;

 protected:
  ~IQvPersistConnection() = default;
};

/// The database side of a session.
struct IDbSession : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3D8E1B52-7C49-4F0A-A6D3-2B95E4C71F08}");
  /// Answers the text of a statement to prepare and sets its out flag.
  using TSQLProvider = std::function<vcl::String(bool& AFlag)>;

  /// The SQL descriptor of the persistence class APersistClassId.
  virtual vcl::IPtr<qrl::IRc<TQvPersistSQLClassDescriptor>> PersistClassDescriptor(const vcl::TGUID& APersistClassId) = 0;
  /// The extra fields of the table of the persistence class APersistClassId (possibly none).
  virtual vcl::IPtr<qrl::IRc<TQvBOExtraFieldsDescriptor>> ExtraFieldsDescriptor(const vcl::TGUID& APersistClassId) = 0;
  /// The session's profiler, or none.
  virtual vcl::IPtr<profiler::IQvProfiler> Profiler() = 0;
  /// The statement of the text AProvider answers (its flag set when the text is made from this
  /// request's macro values): the one the session keeps under AKey for that text, or one it prepares.
  /// The first member belongs to the session.
  virtual qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> SQLCommand(const vcl::String& AKey,
                                                                          const TSQLProvider& AProvider) = 0;
  /// A new object id for an object of the class AClassId.
  virtual vcl::String CreateOID(const vcl::TGUID& AClassId) = 0;
  virtual void CreateDatabase(const vcl::TGUID& AConnectionId) = 0;
  virtual void DropDatabase(const vcl::TGUID& AConnectionId) = 0;
  virtual void SetRunningTests(bool AIsRunning) = 0;
  /// Tells the session that a test run has begun.
  virtual void TestsStarted() = 0;
  /// The outcome of a connection test with AConnectionParams, as text.
  virtual vcl::String TestConnection(const vcl::String& AConnectionParams) = 0;

 protected:
  ~IDbSession() = default;
};

}  // namespace backend
