// The backend service runner: service lookup through the thread's cache and the factory, giving
// services back, profiling, and batching of operations.
#include <gtest/gtest.h>

#include <thread>

#include "backend/ServiceFactory.h"
#include "backend/Svc.h"
#include "base/Exceptions.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLThreadCleanup.h"

namespace backend {
namespace {

using Log = std::vector<vcl::String>;

/// A service that records each command's class name and answers what its function makes of it.
class TServiceDouble : public vcl::TInterfacedObject, public IService {
  VCL_CLASS(TServiceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IService)
 public:
  TServiceDouble(Log& ALog, vcl::String AName) : FLog(ALog), FName(std::move(AName)) {}
  // Builds the reply and may throw to play a failing backend. When unset, Execute answers an empty
  // message.
  std::function<vcl::IPtr<IMsg>(const vcl::IPtr<ICmd>&)> Answer;
  TMaybe<TSessionConnectionItem> LastConnection;
  vcl::IPtr<ICmd> LastCmd;

  vcl::IPtr<IMsg> Execute(const vcl::IPtr<ICmd>& ACmd, const TMaybe<TSessionConnectionItem>& AConnection) override {
    // The call is recorded before Answer runs, so a service that throws still leaves its entry,
    // and LastCmd and LastConnection are set as well.
    FLog.push_back(FName + u".Execute " + ACmd->GetClassName());
    LastCmd = ACmd;
    LastConnection = AConnection;
    if (Answer) return Answer(ACmd);
    return TEmptyMsg::New();
  }

 private:
  Log& FLog;
  vcl::String FName;
};

// A service cache whose two ends are not connected: what Put receives goes to Returned and is
// never handed out by Get. A test that wants a pooled service must set Pooled itself.
class TCacheDouble : public vcl::TInterfacedObject, public IBackendServiceCache {
  VCL_CLASS(TCacheDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IBackendServiceCache)
 public:
  explicit TCacheDouble(Log& ALog) : FLog(ALog) {}
  vcl::IPtr<IService> Pooled;  // handed out (once) by Get
  std::vector<vcl::IPtr<IService>> Returned;

  vcl::IPtr<IService> Get() override {
    FLog.push_back(u"Cache.Get");
    // Pooled is emptied as it is handed out, so a second Get answers null and the runner has to
    // turn to the factory.
    return std::exchange(Pooled, nullptr);
  }
  void Put(const vcl::IPtr<IService>& AService) override {
    FLog.push_back(u"Cache.Put");
    // Null is stored too, which lets a test see a Put that follows a failed service creation.
    Returned.push_back(AService);
  }

 private:
  Log& FLog;
};

// Answers the same cache on whichever thread it is called. The number of "Provider.GetThreadCache"
// entries therefore shows how often the runner had no cache of its own to use.
class TCacheProviderDouble : public vcl::TInterfacedObject, public BackendServiceCache {
  VCL_CLASS(TCacheProviderDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, BackendServiceCache)
 public:
  TCacheProviderDouble(Log& ALog, vcl::IPtr<IBackendServiceCache> ACache) : FLog(ALog), FCache(std::move(ACache)) {}
  vcl::IPtr<IBackendServiceCache> GetThreadCache() override {
    FLog.push_back(u"Provider.GetThreadCache");
    return FCache;
  }

 private:
  Log& FLog;
  vcl::IPtr<IBackendServiceCache> FCache;
};

// Answers the object it was given, unchecked, so a test can supply a service, an object that is no
// service, or null.
class TSvcFactoryDouble : public vcl::TInterfacedObject, public BackendServiceFactory {
  VCL_CLASS(TSvcFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, BackendServiceFactory)
 public:
  TSvcFactoryDouble(Log& ALog, vcl::IPtr<vcl::IInterface> AObject) : FLog(ALog), FObject(std::move(AObject)) {}
  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    FLog.push_back(u"Factory.CreateObject");
    EXPECT_EQ(ACLSID, CLSID_BackendService);
    return FObject;
  }

 private:
  Log& FLog;
  vcl::IPtr<vcl::IInterface> FObject;
};

// A profiler that reports itself enabled and writes its enter and exit calls to the shared log,
// where their order against the service and cache calls can be checked. The using declarations
// keep the base overloads visible, which the overrides would otherwise hide.
class TProfilerDouble : public profiler::TQvDummyProfiler {
  VCL_CLASS(TProfilerDouble, profiler::TQvDummyProfiler)
 public:
  explicit TProfilerDouble(Log& ALog) : profiler::TQvDummyProfiler(u"BND"), FLog(ALog) {}
  bool GetEnabled() override { return true; }
  using profiler::TQvDummyProfiler::EnterProc;
  using profiler::TQvDummyProfiler::ExitProc;
  void EnterProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FLog.push_back(u"Enter " + AClass + u" " + AMethod);
  }
  void ExitProc(const vcl::String& AClass, const vcl::String& AMethod, const vcl::IPtr<profiler::IQvMethodData>&) override {
    FLog.push_back(u"Exit " + AClass + u" " + AMethod);
  }

 private:
  Log& FLog;
};

// The profiler add-in of a context. Its getter entry in the log shows when the runner fetches a
// profiler rather than using one it already has.
class TProfilerACeDouble : public qrl::TQvApplicationContextExtension, public profiler::IQvProfilerACe {
  VCL_CLASS(TProfilerACeDouble, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, profiler::IQvProfilerACe)
 public:
  TProfilerACeDouble(Log& ALog, vcl::IPtr<profiler::IQvProfiler> AProfiler) : FLog(ALog), FProfiler(std::move(AProfiler)) {}
  // Every area answers the same profiler; only the backend's getter leaves a trace.
#define SVC_TEST_GETTER(Name, Code) \
  vcl::IPtr<profiler::IQvProfiler> Get##Name##Profiler() override { return Answer(u"Get" #Name "Profiler"); }
  // Expands to one getter per profiler area, each passing its own name to Answer. The area called
  // Backend yields "GetBackendProfiler", the name Answer compares with.
  MIRVANE_PROFILER_AREAS(SVC_TEST_GETTER)
#undef SVC_TEST_GETTER
  vcl::IPtr<profiler::IQvProfiler> Answer(const vcl::String& AGetter) {
    if (AGetter == u"GetBackendProfiler") FLog.push_back(AGetter);
    return FProfiler;
  }

 private:
  Log& FLog;
  vcl::IPtr<profiler::IQvProfiler> FProfiler;
};

/// An object space over a context and a connection.
class TObjectSpaceDouble : public vcl::TInterfacedObject,
                           public core::IQvObjectSpace,
                           public IQvObjectSpaceBackend,
                           public IConnectionItem {
  VCL_CLASS(TObjectSpaceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvObjectSpaceBackend, IConnectionItem)
 public:
  TObjectSpaceDouble(vcl::IPtr<qrl::IQvApplicationContext> ACtx, TSessionConnectionItem AItem)
      : FCtx(std::move(ACtx)), FItem(std::move(AItem)) {}
  vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() override { return FCtx; }
  // The object is its own connection item, so the runner gets FItem through GetConnection and then
  // GetSessionConnectionItem.
  vcl::IPtr<IConnectionItem> GetConnection() override { return vcl::IPtr<IConnectionItem>(this); }
  TSessionConnectionItem GetSessionConnectionItem() override { return FItem; }

 private:
  vcl::IPtr<qrl::IQvApplicationContext> FCtx;
  TSessionConnectionItem FItem;
};

vcl::IPtr<IMsg> ValueMsg(int AV) { return TValueMsg::New(vcl::Variant(AV)); }
// Fails with a cast error when the message is no value message. It also has the shape of an
// operation handler and is passed as one further down.
int ValueOf(const vcl::IPtr<IMsg>& AMsg) { return AMsg.As<IValueMsg>()->Value().AsInteger(); }

// Each test starts with the unit initialized and ends with it finalized. The runner keeps its
// cache and profiler per thread, and tests share the test thread, so without this one test's state
// would reach the next.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeBackendSvcUnit(); }
  // TearDown runs before the fixture's destructor, so the thread's cache is forgotten before the
  // contexts are disposed.
  void TearDown() override { FinalizeBackendSvcUnit(); }

  /// A context with the cache provider and, when asked, the factory and the profiler add-in.
  vcl::IPtr<qrl::IQvApplicationContext> MakeContext(bool AFactory = true, bool AProfiler = false) {
    auto ctx = vcl::New<qrl::TQvApplicationContext>();
    auto internals = vcl::IPtr<qrl::IQvApplicationContext>(ctx).As<qrl::IQvApplicationContextInternals>();
    // Each call replaces FCache and FCreated. A test with two contexts must copy the first pair
    // before it makes the second.
    FCache = vcl::New<TCacheDouble>(FLog);
    FCreated = vcl::New<TServiceDouble>(FLog, u"Created");
    internals->RegisterExtension(BackendServiceCache::IID, vcl::New<TCacheProviderDouble>(FLog, FCache));
    if (AFactory) internals->RegisterExtension(BackendServiceFactory::IID, vcl::New<TSvcFactoryDouble>(FLog, FCreated));
    if (AProfiler)
      internals->RegisterExtension(profiler::IQvProfilerACe::IID,
                                   vcl::New<TProfilerACeDouble>(FLog, vcl::New<TProfilerDouble>(FLog)));
    // Kept so that the destructor can dispose the context; a test that builds its own context has
    // to add it here too.
    FContexts.push_back(ctx);
    return ctx;
  }
  ~RunTest() override {
    for (auto& c : FContexts) vcl::IPtr<qrl::IQvApplicationContext>(c).As<qrl::IQvDisposable>()->Dispose();
  }

  // The doubles hold references to this log. It is declared first, so it is destroyed after the
  // other members of the fixture that lead to them.
  Log FLog;
  vcl::IPtr<TCacheDouble> FCache;
  vcl::IPtr<TServiceDouble> FCreated;
  std::vector<vcl::IPtr<qrl::TQvApplicationContext>> FContexts;
  TMaybe<TSessionConnectionItem> FNone;
};

TEST_F(RunTest, NoCommandAnswersNoneWithoutTouchingTheContext) {
  // The context is null as well, so the missing command must be noticed before the context is
  // used.
  EXPECT_EQ(Run::Cmd(nullptr, FNone, nullptr), nullptr);
  auto ctx = MakeContext();
  EXPECT_EQ(Run::Cmd(ctx, FNone, nullptr), nullptr);
  EXPECT_TRUE(FLog.empty());
}

TEST_F(RunTest, FirstCommandTakesTheCacheAndCreatesAServiceSecondReusesTheCache) {
  auto ctx = MakeContext();
  FCreated->Answer = [](const vcl::IPtr<ICmd>&) { return ValueMsg(7); };
  EXPECT_EQ(ValueOf(Run::Cmd(ctx, FNone, TNopeCmd::New())), 7);
  // The whole path of a first command: get the thread's cache, find it empty, create a service,
  // execute, then put the created service into the cache.
  EXPECT_EQ(FLog, (Log{u"Provider.GetThreadCache", u"Cache.Get", u"Factory.CreateObject", u"Created.Execute TNopeCmd",
                      u"Cache.Put"}));
  ASSERT_EQ(FCache->Returned.size(), 1u);
  EXPECT_EQ(FCache->Returned[0].get(), static_cast<IService*>(FCreated.get()));

  // the cache now hands out a pooled service: neither the provider nor the factory is asked
  FLog.clear();
  auto pooled = vcl::New<TServiceDouble>(FLog, u"Pooled");
  FCache->Pooled = pooled;
  Run::Cmd(ctx, FNone, TEmptyCmd::New());
  EXPECT_EQ(FLog, (Log{u"Cache.Get", u"Pooled.Execute TEmptyCmd", u"Cache.Put"}));
  EXPECT_EQ(FCache->Returned.back().get(), static_cast<IService*>(pooled.get()));
}

TEST_F(RunTest, ThreadsKeepTheirOwnCacheAndTheCleanupClearsIt) {
  auto ctx = MakeContext();
  Run::Cmd(ctx, FNone, TNopeCmd::New());
  // The two threads never use FLog at the same time: the first command is finished before this
  // thread starts, and the test does nothing but wait in join until it ends.
  std::thread other([&] {
    Run::Cmd(ctx, FNone, TNopeCmd::New());
    // Clears what the runner keeps for this thread, and has to run on the thread itself before it
    // ends.
    qrl::RunFinalizeProcs();
  });
  other.join();
  // One request from the test thread and one from the other. A cache shared between threads would
  // give 1.
  EXPECT_EQ(std::count(FLog.begin(), FLog.end(), u"Provider.GetThreadCache"), 2);
  // the unit's clean-up forgets this thread's cache: the next command asks the provider again
  FinalizeBackendSvcUnit();
  InitializeBackendSvcUnit();
  FLog.clear();
  Run::Cmd(ctx, FNone, TNopeCmd::New());
  EXPECT_EQ(FLog.front(), u"Provider.GetThreadCache");
}

// The thread's cache and profiler belong to the context they came from: a second context used on the
// same thread runs through its own cache, services and profiler, and the first one again through its own.
TEST_F(RunTest, ASecondContextOnTheThreadRunsThroughItsOwnCacheAndProfiler) {
  auto first = MakeContext(true, true);
  // Copied now because the second MakeContext overwrites both members.
  const vcl::IPtr<TCacheDouble> firstCache = FCache;
  const vcl::IPtr<TServiceDouble> firstService = FCreated;
  Run::Cmd(first, FNone, TNopeCmd::New());
  auto second = MakeContext(true, true);
  FLog.clear();
  Run::Cmd(second, FNone, TEmptyCmd::New());
  // The log was cleared after the second context was made, so this is a complete first run again:
  // cache, service and profiler are all asked for anew although the thread already had them from
  // the first context.
  EXPECT_EQ(FLog, (Log{u"Provider.GetThreadCache", u"Cache.Get", u"Factory.CreateObject", u"GetBackendProfiler",
                      u"Enter Run TEmptyCmd", u"Created.Execute TEmptyCmd", u"Exit Run TEmptyCmd", u"Cache.Put"}));
  EXPECT_EQ(FCache->Returned.size(), 1u);
  EXPECT_EQ(firstCache->Returned.size(), 1u);
  // The first service still has its own command as the last one, so TEmptyCmd did not reach it.
  EXPECT_EQ(firstService->LastCmd->GetClassName(), u"TNopeCmd");

  FLog.clear();
  Run::Cmd(first, FNone, TEmptyCmd::New());
  // Returning to the first context asks its provider again: the thread remembers the context used
  // last, not one entry per context.
  EXPECT_EQ(FLog.front(), u"Provider.GetThreadCache");
  // One Put from the first command and one from this one; the second context's cache stays at 1.
  EXPECT_EQ(firstCache->Returned.size(), 2u);
  EXPECT_EQ(FCache->Returned.size(), 1u);
  // the same context again: nothing asked anew
  FLog.clear();
  Run::Cmd(first, FNone, TNopeCmd::New());
  EXPECT_EQ(std::count(FLog.begin(), FLog.end(), u"Provider.GetThreadCache"), 0);
  EXPECT_EQ(std::count(FLog.begin(), FLog.end(), u"GetBackendProfiler"), 0);
}

TEST_F(RunTest, ServiceFailureStillGivesTheServiceBackAndClosesTheProfile) {
  auto ctx = MakeContext(true, true);
  // The return type is spelled out because the body only throws; it would otherwise be deduced as
  // void and not fit Answer.
  FCreated->Answer = [](const vcl::IPtr<ICmd>&) -> vcl::IPtr<IMsg> { throw TError(u"backend down"); };
  EXPECT_THROW(Run::Cmd(ctx, FNone, TNopeCmd::New()), TError);
  // The exception still leaves in order: the profile is closed first, then the service is put
  // back, just as after a successful command.
  EXPECT_EQ(FLog, (Log{u"Provider.GetThreadCache", u"Cache.Get", u"Factory.CreateObject", u"GetBackendProfiler",
                      u"Enter Run TNopeCmd", u"Created.Execute TNopeCmd", u"Exit Run TNopeCmd", u"Cache.Put"}));
  // the profiler is kept for the thread
  FLog.clear();
  // Without an Answer the service replies normally again, so the checks below show a regular run
  // after a failed one.
  FCreated->Answer = nullptr;
  Run::Cmd(ctx, FNone, TNopeCmd::New());
  EXPECT_EQ(std::count(FLog.begin(), FLog.end(), u"GetBackendProfiler"), 0);
  EXPECT_EQ(std::count(FLog.begin(), FLog.end(), u"Exit Run TNopeCmd"), 1);
}

TEST_F(RunTest, MissingInterfacesOfTheContextAreCastErrors) {
  {
    auto bare = vcl::New<qrl::TQvApplicationContext>();
    FContexts.push_back(bare);
    // The bare context has no cache provider, so the lookup fails at its first step.
    EXPECT_THROW(Run::Cmd(bare, FNone, TNopeCmd::New()), vcl::EIntfCastError);
  }
  // no factory while the cache has no service: the error, and the (absent) service is still put back
  auto ctx = MakeContext(false);
  EXPECT_THROW(Run::Cmd(ctx, FNone, TNopeCmd::New()), vcl::EIntfCastError);
  EXPECT_EQ(FLog.back(), u"Cache.Put");

  // a factory whose object is no service
  FinalizeBackendSvcUnit();
  InitializeBackendSvcUnit();
  // Built by hand because MakeContext always registers a factory that answers a proper service, or
  // none at all.
  auto ctx2 = vcl::New<qrl::TQvApplicationContext>();
  FContexts.push_back(ctx2);
  auto internals = vcl::IPtr<qrl::IQvApplicationContext>(ctx2).As<qrl::IQvApplicationContextInternals>();
  internals->RegisterExtension(BackendServiceCache::IID, vcl::New<TCacheProviderDouble>(FLog, FCache));
  // A cache double stands in for the wrong object: it is a valid interface but does not implement
  // IService.
  internals->RegisterExtension(BackendServiceFactory::IID, vcl::New<TSvcFactoryDouble>(FLog, vcl::New<TCacheDouble>(FLog)));
  EXPECT_THROW(Run::Cmd(ctx2, FNone, TNopeCmd::New()), vcl::EIntfCastError);
  internals->UnregisterExtension(BackendServiceFactory::IID, false);
  // The factory is replaced by one that answers null, which must end in the same cast error as a
  // wrong object.
  internals->RegisterExtension(BackendServiceFactory::IID, vcl::New<TSvcFactoryDouble>(FLog, nullptr));
  EXPECT_THROW(Run::Cmd(ctx2, FNone, TNopeCmd::New()), vcl::EIntfCastError);
}

TEST_F(RunTest, OpsSendOneCommandItselfAndSeveralAsOneBatch) {
  auto ctx = MakeContext();
  auto handler = [](int AAdd) {
    // AAdd is captured by value because the handler runs after the outer lambda has returned and
    // its parameter is gone.
    return [AAdd](const vcl::IPtr<IMsg>& AM) { return ValueOf(AM) + AAdd; };
  };

  // none: nothing sent
  EXPECT_EQ(Run::Ops<int>(ctx, FNone, std::vector<TOp<int>>{}).Count(), 0);
  EXPECT_TRUE(FLog.empty());

  // one: the command itself
  FCreated->Answer = [](const vcl::IPtr<ICmd>&) { return ValueMsg(1); };
  // The message carries 1 and the handler adds 10, giving 11.
  EXPECT_EQ(Run::Op<int>(ctx, FNone, TOp<int>::Create(TNopeCmd::New(), handler(10))), 11);
  // Entry 3 follows the provider, cache and factory entries of a first run. It names TNopeCmd, so
  // a single operation is not wrapped in a batch.
  EXPECT_EQ(FLog[3], u"Created.Execute TNopeCmd");

  // two: one batch with both commands in order; each handler gets its own item
  FLog.clear();
  // Different values and different additions reveal a mix-up: the right pairs give 1 + 10 = 11 and
  // 2 + 20 = 22, swapped messages would give 12 and 21.
  FCreated->Answer = [](const vcl::IPtr<ICmd>&) { return TBatchMsg::New({ValueMsg(1), ValueMsg(2)}); };
  auto ops = TVec<TOp<int>>::FromArray({TOp<int>::Create(TNopeCmd::New(), handler(10)),
                                        TOp<int>::Create(TEmptyCmd::New(), handler(20))});
  TVec<int> results = Run::Ops<int>(ctx, FNone, ops);
  ASSERT_EQ(results.Count(), 2);
  EXPECT_EQ(results.Items(0), 11);
  EXPECT_EQ(results.Items(1), 22);
  // One Execute for both commands. The provider is missing because the thread kept its cache; the
  // factory is asked again because the cache double does not pool what it gets back.
  EXPECT_EQ(FLog, (Log{u"Cache.Get", u"Factory.CreateObject", u"Created.Execute TBatchCmd", u"Cache.Put"}));
  auto sent = FCreated->LastCmd.As<IBatchCmd>()->Items();
  ASSERT_EQ(sent.Count(), 2);
  EXPECT_EQ(sent.Items(0)->GetClassName(), u"TNopeCmd");
  EXPECT_EQ(sent.Items(1)->GetClassName(), u"TEmptyCmd");
}

TEST_F(RunTest, BadBatchAnswersFailBeforeAnyHandler) {
  auto ctx = MakeContext();
  // Shared by the cases and never reset, so a handler that runs in one of them fails that check
  // and the later ones.
  bool handled = false;
  auto h = [&](const vcl::IPtr<IMsg>&) {
    handled = true;
    return TVoid{};
  };
  // Two operations are needed here, since a single one is sent without a batch and its answer
  // would not be checked as one.
  std::vector<TOp<TVoid>> ops{TOp<TVoid>::Create(TNopeCmd::New(), h), TOp<TVoid>::Create(TNopeCmd::New(), h)};
  struct Case {
    const char* name;
    std::function<vcl::IPtr<IMsg>()> answer;
    bool castError;
  };
  // A reply that is no batch, or is null, fails the cast. A batch with 1 item for 2 operations
  // passes the cast and fails on the count, with a different error.
  for (const Case& c : {Case{"not a batch", [] { return ValueMsg(1); }, true},
                        Case{"no message", [] { return vcl::IPtr<IMsg>(); }, true},
                        Case{"too few items", [] { return vcl::IPtr<IMsg>(TBatchMsg::New({ValueMsg(1)})); }, false}}) {
    SCOPED_TRACE(c.name);
    // Captures the current case by reference, so it must be set again in each round before the
    // operations run.
    FCreated->Answer = [&](const vcl::IPtr<ICmd>&) { return c.answer(); };
    if (c.castError) {
      EXPECT_THROW(Run::OpsVoid(ctx, FNone, ops), vcl::EIntfCastError);
    } else {
      EXPECT_THROW(Run::OpsVoid(ctx, FNone, ops), vcl::EInvalidOperation);
    }
    EXPECT_FALSE(handled);
  }
}

TEST_F(RunTest, ObjectSpaceSuppliesContextAndConnection) {
  auto ctx = MakeContext();
  TSessionConnectionItem item = TSessionConnectionItem::Create(vcl::TGUID{}, true, u"heslo", u"klient", false);
  vcl::IPtr<core::IQvObjectSpace> space = vcl::New<TObjectSpaceDouble>(ctx, item);
  FCreated->Answer = [](const vcl::IPtr<ICmd>&) { return ValueMsg(5); };
  EXPECT_EQ(Run::Op<int>(space, TOp<int>::Create(TNopeCmd::New(), ValueOf)), 5);
  // The other tests pass FNone; here the connection must arrive from the object space without
  // being passed in.
  ASSERT_TRUE(FCreated->LastConnection.IsJust());
  EXPECT_EQ(FCreated->LastConnection.FValue.SessionID, item.SessionID);
  EXPECT_EQ(FCreated->LastConnection.FValue.ClientIdentifier, u"klient");
  Run::OpsVoid(space, {Op::FromCmd(TNopeCmd::New())});
  // A command without a handler follows the same rule: one alone is sent as itself, not as a
  // batch.
  EXPECT_EQ(FCreated->LastCmd->GetClassName(), u"TNopeCmd");
}

}  // namespace
}  // namespace backend
