// Doubles of the database side of a session for the tests of the database commands: a session that
// hands out descriptors and keeps one statement double per key, the statement, the profiler and a
// context. Everything they are asked is written to one shared log, so that tests see the order.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "backend/Context.h"
#include "backend/DbSession.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvHashSet.h"

namespace backend::test {

using TLog = std::shared_ptr<std::vector<vcl::String>>;

// Spells a flag out so that it can be joined to a log entry: SetRunningTests(true) leaves
// "SetRunningTests true".
inline vcl::String YesNo(bool AValue) { return AValue ? u"true" : u"false"; }

/// A statement whose answers the test sets; its calls go to the log.
class TSQLCommandDouble : public vcl::TInterfacedObject, public IQvSQLCommand {
  VCL_CLASS(TSQLCommandDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvSQLCommand)
 public:
  // ALog must point to a vector, because the logging methods push into it without checking for
  // null.
  TSQLCommandDouble(TLog ALog, vcl::String ASQL) : FLog(std::move(ALog)), FSQL(std::move(ASQL)) {}

  bool GetEOF() override { return true; }
  bool GetOpened() override { return false; }
  vcl::String GetSQL() override { return FSQL; }
  // Replaces the text without a log entry; the session's Prepared still holds the text the
  // statement was made with.
  void SetSQL(const vcl::String& AValue) override { FSQL = AValue; }
  void Close() override { FLog->push_back(u"Close"); }
  // The call is logged before anything can go wrong, so a load that throws or finds nothing still
  // shows in the log. On false AResult is left as it came; on true it is filled only if the test
  // has set OnLoad.
  bool Load(const vcl::String& AOID, TQvRowBuffer& AResult) override {
    FLog->push_back(u"Load " + AOID);
    Fail();
    if (!LoadAnswer) return false;
    if (OnLoad) OnLoad(AResult);
    return true;
  }
  void Execute(TQvRowBuffer&, TQvMultiRowsBuffer&) override {}
  void PrepareStructure(TQvRowBufferStructure&, TQvRowBuffer&) override {}
  bool GetIsSelectSQL() override { return false; }
  void Fetch(TQvMultiRowsBuffer&) override {}
  bool Next() override { return false; }
  // Keeps the address of the caller's buffer, not a copy, so BoundParams may be read only while
  // that buffer lives.
  void BindServerInputParams(TQvInputRowBuffer& AParams) override {
    FLog->push_back(u"Bind");
    BoundParams = &AParams;
  }
  vcl::Integer GetSQLCommandID() override { return 0; }
  bool Test(const vcl::String&) override { return false; }
  // Logs both arguments: Delete(u"42", 7) leaves "Delete 42 7". The answer comes from WorkAnswer,
  // which Save uses too.
  bool Delete(const vcl::String& AOID, vcl::Integer AVersion) override {
    FLog->push_back(u"Delete " + AOID + u" " + vcl::IntToStr(AVersion));
    Fail();
    return WorkAnswer;
  }
  // Has no result, so a test can make it fail only through Throws. SavedParams is set before
  // Fail(), which lets a test look at the passed buffer even when the call throws.
  void Insert(TQvRowBuffer& AParams) override {
    FLog->push_back(u"Insert");
    SavedParams = &AParams;
    Fail();
  }
  bool Save(TQvRowBuffer& AParams) override {
    FLog->push_back(u"Save");
    SavedParams = &AParams;
    Fail();
    return WorkAnswer;
  }
  vcl::Integer GetObjectCount() override {
    FLog->push_back(u"Count");
    Fail();
    return Count;
  }
  vcl::Integer RowsAffected() override { return 0; }
  void ClearInputParametersIndexCache() override {}

  // The defaults describe a statement that succeeds: the row is found, the work is done and
  // nothing throws. A test changes only what it needs.
  bool LoadAnswer = true;
  std::function<void(TQvRowBuffer&)> OnLoad;
  bool WorkAnswer = true;
  vcl::Integer Count = 0;
  // Makes Load, Delete, Insert, Save and GetObjectCount throw once they have logged their call;
  // Close and BindServerInputParams ignore it.
  bool Throws = false;
  // Both pointers are borrowed and stay null until the matching call is made. Insert and Save
  // share SavedParams, so the later call wins.
  TQvRowBuffer* BoundParams = nullptr;
  TQvRowBuffer* SavedParams = nullptr;

 private:
  void Fail() {
    if (Throws) throw vcl::Exception(u"spojení přerušeno");
  }
  TLog FLog;
  vcl::String FSQL;
};

/// A profiler, on unless the test gives it a switch.
class TProfilerDouble : public profiler::TQvDummyProfiler {
  VCL_CLASS(TProfilerDouble, profiler::TQvDummyProfiler)
 public:
  explicit TProfilerDouble(TLog ALog) : profiler::TQvDummyProfiler(u"BND"), FLog(std::move(ALog)) {}
  // The switch is asked again at each call, so a test can turn the profiler on or off in the
  // middle of an operation.
  bool GetEnabled() override { return Enabled ? Enabled() : true; }
  using profiler::TQvDummyProfiler::EnterProc;
  using profiler::TQvDummyProfiler::ExitProc;
  // The method data is not logged. The using-declarations above keep other overloads of the base
  // class visible, which this override and the next would otherwise hide.
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FLog->push_back(u"Enter " + AClass + u" " + AMethod);
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FLog->push_back(u"Exit " + AClass + u" " + AMethod);
  }
  std::function<bool()> Enabled;

 private:
  TLog FLog;
};

/// A connection that keeps the transaction flag the way a database would: start sets it, commit and
/// rollback clear it.
class TPersistConnectionDouble : public vcl::TInterfacedObject, public IQvPersistConnection {
  VCL_CLASS(TPersistConnectionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvPersistConnection)
 public:
  explicit TPersistConnectionDouble(TLog ALog) : FLog(std::move(ALog)) {}
  // The type is logged as its ordinal number. A transaction that is already open is not refused.
  void StartTransaction(TQvTransactionType AType) override {
    FLog->push_back(u"Start " + vcl::IntToStr(static_cast<vcl::Integer>(AType)));
    InTx = true;
  }
  // A refused commit is logged and leaves InTx set, so InTransaction() still answers true and the
  // code under test can be seen to roll back.
  void Commit() override {
    FLog->push_back(u"Commit");
    if (CommitThrows) throw vcl::Exception(u"commit odmítnut");
    InTx = false;
  }
  void Rollback() override {
    FLog->push_back(u"Rollback");
    InTx = false;
  }
  bool InTransaction() override { return InTx; }
  void SetClientIdentifier(const vcl::String& AValue) override { FLog->push_back(u"ClientIdentifier " + AValue); }
  vcl::String GetDBVersion() override { return u"3.14"; }

  // Public, so a test can begin inside a transaction without a "Start" entry in the log.
  bool InTx = false;
  bool CommitThrows = false;

 private:
  TLog FLog;
};

/// A session with one SQL descriptor, optional extra fields and one statement double per key.
class TDbSessionDouble : public vcl::TInterfacedObject, public ISession, public IDbSession {
  VCL_CLASS(TDbSessionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ISession, IDbSession)
 public:
  // The application context has to be made first, because both descriptors receive it through
  // Ctx(). Connection and FConnection refer to the same double: the first gives tests its flags,
  // the second is what PersistConnection() hands out.
  explicit TDbSessionDouble(TLog ALog) : FLog(std::move(ALog)) {
    AppContext = vcl::New<qrl::TQvApplicationContext>();
    Descriptor = std::make_unique<TQvPersistSQLClassDescriptor>(Ctx());
    Fields = std::make_unique<TQvBOExtraFieldsDescriptor>(Ctx());
    Connection = vcl::New<TPersistConnectionDouble>(FLog);
    FConnection = vcl::IPtr<IQvPersistConnection>(Connection);
  }
  // Members are destroyed only after this body has run, so the descriptors are released here by
  // hand; otherwise they would outlive the disposal of the context they were made with.
  ~TDbSessionDouble() override {
    Descriptor.reset();
    Fields.reset();
    vcl::IPtr<qrl::IQvApplicationContext>(AppContext).As<qrl::IQvDisposable>()->Dispose();
  }
  TQvCustomDescriptor::TAppContext Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(AppContext); }

  // ISession
  vcl::IPtr<vcl::IInterface> LockHost() override { return nullptr; }
  vcl::IPtr<IClientInfo> ClientInfo() override { return nullptr; }
  vcl::IPtr<ReposStorage> Repository() override { return nullptr; }
  vcl::IPtr<vcl::IInterface> PersistConnection() override { return FConnection; }

  // IDbSession
  vcl::IPtr<qrl::IRc<TQvPersistSQLClassDescriptor>> PersistClassDescriptor(const vcl::TGUID&) override {
    FLog->push_back(u"Descriptor");
    // A test gets the null answer by resetting Descriptor.
    if (!Descriptor) return nullptr;
    // The deleter does nothing because the session's unique_ptr stays the owner; a real one would
    // free the descriptor twice. The wrapper must therefore not be used after the session is gone.
    return qrl::TRc<TQvPersistSQLClassDescriptor>::New(Descriptor.get(), [](TQvPersistSQLClassDescriptor*) {});
  }
  vcl::IPtr<qrl::IRc<TQvBOExtraFieldsDescriptor>> ExtraFieldsDescriptor(const vcl::TGUID&) override {
    FLog->push_back(u"ExtraFields");
    // Fields exists from the constructor on, so HasFields alone decides whether the class appears
    // to have extra fields.
    if (!HasFields) return nullptr;
    return qrl::TRc<TQvBOExtraFieldsDescriptor>::New(Fields.get(), [](TQvBOExtraFieldsDescriptor*) {});
  }
  vcl::IPtr<profiler::IQvProfiler> Profiler() override { return FProfiler; }
  // The first request for a key asks AProvider for the text and makes the statement; later
  // requests return the same double without calling AProvider or Prepare. A double that a test
  // puts into Commands beforehand is returned in the same way.
  qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>> SQLCommand(const vcl::String& AKey,
                                                                  const TSQLProvider& AProvider) override {
    FLog->push_back(u"SQLCommand " + AKey);
    auto found = Commands.find(AKey);
    if (found == Commands.end()) {
      bool flag = true;
      const vcl::String text = AProvider(flag);
      Prepared.push_back(text);
      // Records the flag as it stands after the provider's call, at the same index as the text in
      // Prepared.
      ProviderFlags.push_back(flag);
      auto command = vcl::New<TSQLCommandDouble>(FLog, text);
      // Runs before the caller receives the statement, so that a test can set its answers, such as
      // LoadAnswer = false, in time for the first use.
      if (Prepare) Prepare(*command);
      found = Commands.emplace(AKey, command).first;
    }
    // The first item is true for a new statement and a kept one alike.
    return qrl::CoreTypes::TPair<bool, vcl::IPtr<IQvSQLCommand>>::Create(true, found->second);
  }

  vcl::String CreateOID(const vcl::TGUID& AClassId) override {
    FLog->push_back(u"CreateOID " + vcl::GUIDToString(AClassId));
    return u"000000001A";
  }
  void CreateDatabase(const vcl::TGUID& AConnectionId) override {
    FLog->push_back(u"CreateDatabase " + vcl::GUIDToString(AConnectionId));
  }
  void DropDatabase(const vcl::TGUID& AConnectionId) override {
    FLog->push_back(u"DropDatabase " + vcl::GUIDToString(AConnectionId));
  }
  void SetRunningTests(bool AIsRunning) override { FLog->push_back(u"SetRunningTests " + YesNo(AIsRunning)); }
  void TestsStarted() override { FLog->push_back(u"TestsStarted"); }
  vcl::String TestConnection(const vcl::String& AConnectionParams) override {
    FLog->push_back(u"TestConnection " + AConnectionParams);
    return u"OK";
  }

  /// Adds a string extra field named AName.
  void AddField(const vcl::String& AName) {
    // Without this, ExtraFieldsDescriptor would go on answering null although Fields has a field.
    HasFields = true;
    Fields->BOExtraFields().Add(core::TQvParameter::CreateFromDataType(core::dtString, AName));
  }

  vcl::IPtr<qrl::TQvApplicationContext> AppContext;
  std::unique_ptr<TQvPersistSQLClassDescriptor> Descriptor;
  std::unique_ptr<TQvBOExtraFieldsDescriptor> Fields;
  bool HasFields = false;
  // Null until a test assigns one, so by default the session has no profiler.
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
  vcl::IPtr<TPersistConnectionDouble> Connection;
  vcl::IPtr<vcl::IInterface> FConnection;
  std::function<void(TSQLCommandDouble&)> Prepare;
  std::map<vcl::String, vcl::IPtr<TSQLCommandDouble>> Commands;
  // Grows once per statement made, not per request: two requests for one new key add one text.
  std::vector<vcl::String> Prepared;
  std::vector<bool> ProviderFlags;

 private:
  TLog FLog;
};

// A context over a given session and environment. It writes nothing to the log, and its members
// are public so that tests can read or replace them.
class TDbContextDouble : public vcl::TInterfacedObject, public IContext {
  VCL_CLASS(TDbContextDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IContext)
 public:
  TDbContextDouble(vcl::IPtr<ISession> ASession, vcl::IPtr<IEnv> AEnv)
      : FSession(std::move(ASession)), FEnv(std::move(AEnv)) {}
  vcl::IPtr<IEnv> Env() override { return FEnv; }
  // Returns a new context and leaves this one as it is. The session is shared, but the new context
  // gets a cache of its own from the initializer of FCache.
  vcl::IPtr<IContext> WithEnv(const vcl::IPtr<IEnv>& AEnv) override { return vcl::New<TDbContextDouble>(FSession, AEnv); }
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> Cache() override { return FCache; }
  vcl::IPtr<ISession> Session() override { return FSession; }
  // Does nothing, so Session() gives the same session afterwards.
  void ReleaseSession() override {}

  vcl::IPtr<ISession> FSession;
  vcl::IPtr<IEnv> FEnv;
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> FCache = qrl::CFxHashSetFactory<vcl::String>::New(0);
};

}  // namespace backend::test
