// The built-in commands run in a context: empty, batch, nested, with-lock, no-operation and release.
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "backend/CommandTypes.h"
#include "backend/Context.h"
#include "base/DateUtils.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvStrings.h"

namespace backend {
namespace {

using vcl::IPtr;
using vcl::String;
using vcl::Variant;
using TEntries = qrl::IQvStrings<IPtr<IQvServerLockParameters>>;

// ---- doubles of the service's side ----

class TLockTableDouble : public vcl::TInterfacedObject, public IServerLockTable {
  VCL_CLASS(TLockTableDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IServerLockTable)
 public:
  vcl::Integer Add(const String& ALockId, const IPtr<IQvServerLockParameters>& AParameters) override {
    // FDepth is above zero just between LockList and UnlockList, so an Add outside such a pair
    // fails the test. The check is an EXPECT, so the entry is still added and the run goes on.
    EXPECT_GT(FDepth, 0) << "added to an unlocked table";
    return FEntries->AddData(ALockId, AParameters);
  }
  IPtr<TEntries> LockList() override {
    // The mutex stays held after the return, until UnlockList. It is taken before FDepth changes,
    // because FDepth is a plain int that this mutex guards.
    FMutex.lock();
    ++FDepth;
    ++Locks;
    return FEntries;
  }
  void UnlockList() override {
    // The depth goes down while the mutex is still held. After the unlock another thread could be
    // changing it at the same time.
    --FDepth;
    ++Unlocks;
    FMutex.unlock();
  }
  // Direct access for the tests, under the table's lock.
  template <class F>
  auto With(F AProc) {
    // This takes the mutex without LockList, so a look into the table from a test changes neither
    // Locks nor Unlocks, and the tests can expect exact counts of the command's own calls.
    std::lock_guard guard(FMutex);
    return AProc(*FEntries);
  }
  // Atomic because the tests read them without holding the mutex.
  std::atomic<int> Locks{0}, Unlocks{0};

 private:
  IPtr<TEntries> FEntries = qrl::TQvStrings<IPtr<IQvServerLockParameters>>::New();
  // Recursive, so a thread that is already inside LockList can call With without blocking itself.
  std::recursive_mutex FMutex;
  int FDepth = 0;
};

// Hands out the table behind a second interface. The session's LockHost answers a bare IInterface,
// so a command has to ask that object for LockTableProvider before it gets to the table.
class TLockHostDouble : public vcl::TInterfacedObject, public LockTableProvider {
  VCL_CLASS(TLockHostDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, LockTableProvider)
 public:
  explicit TLockHostDouble(IPtr<IServerLockTable> ATable) : FTable(std::move(ATable)) {}
  IPtr<IServerLockTable> ServerLockTable() override { return FTable; }

 private:
  IPtr<IServerLockTable> FTable;
};

class TClientDouble : public vcl::TInterfacedObject, public IClientInfo, public IClientDetails {
  VCL_CLASS(TClientDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IClientInfo, IClientDetails)
 public:
  // One object plays both roles: the login name comes from IClientInfo itself, the other values
  // from the details.
  IPtr<IClientDetails> Details() override { return this; }
  String LoginUserName() override { return u"jnovak"; }
  // The value needs more than 32 bits: cut to 32 bits it would read 2, and the comparison in the
  // with-lock test would fail.
  uint64_t ProcessID() override { return 0x1'0000'0002ull; }
  String UserName() override { return u"Jan Novák"; }
  String MachineName() override { return u"ÚČTÁRNA-1"; }
};

class TSessionDouble : public vcl::TInterfacedObject, public ISession {
  VCL_CLASS(TSessionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ISession)
 public:
  IPtr<vcl::IInterface> LockHost() override { return FLockHost; }
  IPtr<IClientInfo> ClientInfo() override { return FClient; }
  IPtr<ReposStorage> Repository() override { return nullptr; }
  IPtr<vcl::IInterface> PersistConnection() override {
    // Counted so that a test can tell a command that touches the connection from one that does
    // not.
    ++ConnectionReads;
    return FConnection;
  }
  IPtr<vcl::IInterface> FLockHost;
  IPtr<IClientInfo> FClient;
  IPtr<vcl::IInterface> FConnection = vcl::New<vcl::TInterfacedObject>();
  int ConnectionReads = 0;
};

class TContextDouble : public vcl::TInterfacedObject, public IContext {
  VCL_CLASS(TContextDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IContext)
 public:
  TContextDouble(IPtr<ISession> ASession, IPtr<IEnv> AEnv) : FSession(std::move(ASession)), FEnv(std::move(AEnv)) {}
  IPtr<IEnv> Env() override { return FEnv; }
  IPtr<IContext> WithEnv(const IPtr<IEnv>& AEnv) override {
    // The inner context shares the session but starts with its own cache and its own
    // SessionReleases, so a release called on it would not show in the outer context's count.
    auto inner = vcl::New<TContextDouble>(FSession, AEnv);
    inner->FOuter = this;
    return inner;
  }
  IPtr<qrl::IQvHashSet<String>> Cache() override { return FCache; }
  IPtr<ISession> Session() override { return FSession; }
  void ReleaseSession() override { ++SessionReleases; }

  IPtr<ISession> FSession;
  IPtr<IEnv> FEnv;
  IPtr<qrl::IQvHashSet<String>> FCache = qrl::CFxHashSetFactory<String>::New(0);
  IPtr<IContext> FOuter;
  int SessionReleases = 0;
};

// A command whose run is a test's function.
class TProbeCmd : public TCmd {
  VCL_CLASS(TProbeCmd, TCmd)
 public:
  using TBody = std::function<IPtr<IMsg>(const IPtr<IContext>&)>;
  // The body is stored after construction and has to be callable, since Run invokes it unchecked
  // and an empty std::function throws std::bad_function_call.
  static IPtr<ICmd> New(TBody ABody) {
    auto cmd = vcl::New<TProbeCmd>();
    cmd->FBody = std::move(ABody);
    return cmd;
  }
  // The body's answer goes out as it is, null included, which lets the tests play a command that
  // returns no message.
  IPtr<IMsg> Run(const IPtr<IContext>& AContext) override { return FBody(AContext); }

 private:
  TBody FBody;
};

// Answers AMsg and appends ATag to ALog.
IPtr<ICmd> Logging(std::vector<String>& ALog, const String& ATag, IPtr<IMsg> AMsg) {
  // The log is captured by reference and has to outlive the command; the tag and the message are
  // copies. Each run answers the same message object, so tests can compare pointers instead of
  // contents.
  return TProbeCmd::New([&ALog, ATag, AMsg](const IPtr<IContext>&) {
    // The tag is logged before the answer is given, so a command that returns null still leaves
    // its mark.
    ALog.push_back(ATag);
    return AMsg;
  });
}

// Joins the doubles into one session: context to session, session to lock host, lock host to
// table. Google Test builds a new fixture for each test, so counters, log and table start empty
// every time.
class BuiltInCommands : public ::testing::Test {
 protected:
  BuiltInCommands() {
    FSession->FLockHost = vcl::New<TLockHostDouble>(FTable);
    FSession->FClient = vcl::New<TClientDouble>();
  }
  IPtr<TLockTableDouble> FTable = vcl::New<TLockTableDouble>();
  IPtr<TSessionDouble> FSession = vcl::New<TSessionDouble>();
  // Members are built in the order of their declaration, so the session has to stand above the
  // context that takes it. The name Outer is there for the nested test, which checks that a child
  // does not see it.
  IPtr<TContextDouble> FContext = vcl::New<TContextDouble>(FSession, New::Value(u"Outer", 1));
  std::vector<String> FLog;

  int TableCount() {
    return FTable->With([](TEntries& AE) { return AE.GetCount(); });
  }
};

// ---- the simple commands ----

TEST_F(BuiltInCommands, EmptyNopeAndReleaseAnswerAnEmptyMessage) {
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TEmptyCmd::New()->Run(FContext)));
  // The counters add up over the whole test, so each group of checks shows what the latest command
  // added: nothing for the empty one, one connection read for TNopeCmd, one release for the last.
  EXPECT_EQ(FSession->ConnectionReads, 0);
  EXPECT_EQ(FContext->SessionReleases, 0);

  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TNopeCmd::New()->Run(FContext)));
  EXPECT_EQ(FSession->ConnectionReads, 1);
  EXPECT_EQ(FContext->SessionReleases, 0);

  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(TReleaseSessionCmd::New()->Run(FContext)));
  EXPECT_EQ(FContext->SessionReleases, 1);
  // Still 1 from the command before: releasing the session does not read the connection.
  EXPECT_EQ(FSession->ConnectionReads, 1);
}

// ---- batch ----

TEST_F(BuiltInCommands, BatchRunsItsItemsInOrderInTheSameContext) {
  const IPtr<IMsg> m1 = TValueMsg::New(1), m2 = TEmptyMsg::New(), m3 = TValueMsg::New(u"tři");
  std::vector<IContext*> seen;
  const IPtr<IMsg> result =
      TBatchCmd::New({Logging(FLog, u"1", m1), Logging(FLog, u"2", m2), TProbeCmd::New([&](const IPtr<IContext>& AC) {
                        seen.push_back(AC.get());
                        return m3;
                      })})
          ->Run(FContext);
  const auto batch = result.As<IBatchMsg>()->Items();
  ASSERT_EQ(batch.Count(), 3);
  // Compared by pointer: the batch hands on the very messages its items answered, in the order of
  // the items.
  EXPECT_EQ(batch.Items(0).get(), m1.get());
  EXPECT_EQ(batch.Items(1).get(), m2.get());
  EXPECT_EQ(batch.Items(2).get(), m3.get());
  EXPECT_EQ(FLog, (std::vector<String>{u"1", u"2"}));
  // The item got the batch's own context, not one derived through WithEnv.
  EXPECT_EQ(seen, std::vector<IContext*>{FContext.get()});

  // Without items the answer is still a batch message, with a count of 0, and not an empty
  // message.
  EXPECT_EQ(TBatchCmd::New({})->Run(FContext).As<IBatchMsg>()->Items().Count(), 0);
}

// The second command answers null. The batch checks each answer before it goes on to the next
// item, so the third command does not run.
TEST_F(BuiltInCommands, BatchItemWithoutMessageStopsTheBatch) {
  const IPtr<ICmd> batch =
      TBatchCmd::New({Logging(FLog, u"1", TEmptyMsg::New()), Logging(FLog, u"nil", nullptr), Logging(FLog, u"3", TEmptyMsg::New())});
  try {
    batch->Run(FContext);
    FAIL() << "no assertion";
  } catch (const vcl::EAssertionFailed& e) {
    // The text names the class of the command that answered null, here the probe, and not the
    // batch around it.
    EXPECT_NE(vcl::String(e.Message()).find(u"The return value of class \"TProbeCmd\" is Nil, it must be a child of IMsg."),
              String::npos)
        << e.what();
  }
  // The tag "nil" is present because that command did run; what failed was its answer.
  EXPECT_EQ(FLog, (std::vector<String>{u"1", u"nil"}));
}

// A batch, nested or with-lock command built without one of its commands fails its assertion when
// run, before the items after it, instead of calling through nothing.
TEST_F(BuiltInCommands, AMissingInnerCommandIsAnAssertion) {
  // The batch logs "1" and stops at the null item. The nested command without a parent logs
  // nothing. The one without a child runs its parent first; that parent answers a value because an
  // empty message would end the run before the child is needed. The with-lock command has nothing
  // to log.
  const IPtr<ICmd> cases[] = {
      TBatchCmd::New({Logging(FLog, u"1", TEmptyMsg::New()), nullptr, Logging(FLog, u"3", TEmptyMsg::New())}),
      TNestedCmd::New(u"P", nullptr, Logging(FLog, u"child", TEmptyMsg::New())),
      TNestedCmd::New(u"P", Logging(FLog, u"parent", TValueMsg::New(1)), nullptr),
      TWithLockCmd::New(u"L", nullptr),
  };
  for (const IPtr<ICmd>& c : cases) EXPECT_THROW(c->Run(FContext), vcl::EAssertionFailed);
  // One log is shared by the four cases, so it holds "1" from the batch and "parent" from the
  // third case, and nothing from the other two.
  EXPECT_EQ(FLog, (std::vector<String>{u"1", u"parent"}));
  EXPECT_EQ(TableCount(), 0);  // the with-lock entry goes with the failure
}

// ---- nested ----

TEST_F(BuiltInCommands, NestedReturnsAnEmptyOrCachedParentWithoutRunningTheChild) {
  for (const IPtr<IMsg>& parent : {IPtr<IMsg>(TEmptyMsg::New()), IPtr<IMsg>(TCachedMsg::New(u"k"))}) {
    FLog.clear();
    const IPtr<IMsg> result =
        TNestedCmd::New(u"P", Logging(FLog, u"parent", parent), Logging(FLog, u"child", TEmptyMsg::New()))->Run(FContext);
    // The parent's message comes back itself, not wrapped in a nested message.
    EXPECT_EQ(result.get(), parent.get());
    EXPECT_EQ(FLog, std::vector<String>{u"parent"});
  }
}

// The parent answers a value, since an empty answer would return before the child. The child's
// probe copies what it sees into locals, and the checks follow after the run.
TEST_F(BuiltInCommands, NestedChildSeesTheParentsResultUnderTheVariable) {
  const IPtr<IMsg> parent = TValueMsg::New(5);
  const IPtr<IMsg> childMsg = TEmptyMsg::New();
  Variant seenValue, seenBare, seenOuter;
  IPtr<IContext> childContext;
  const IPtr<IMsg> result = TNestedCmd::New(u"P", Logging(FLog, u"parent", parent), TProbeCmd::New([&](const IPtr<IContext>& AC) {
                                              childContext = AC;
                                              seenValue = AC->Env()->Apply(u"P.Value");
                                              // Without the prefix "P." the parent's value is not
                                              // found; an unknown name gives an empty variant and
                                              // no exception.
                                              seenBare = AC->Env()->Apply(u"Value");
                                              seenOuter = AC->Env()->Apply(u"Outer");
                                              return childMsg;
                                            }))
                                ->Run(FContext);
  EXPECT_EQ(seenValue, Variant(5));
  EXPECT_TRUE(vcl::VarIsEmpty(seenBare));
  EXPECT_TRUE(vcl::VarIsEmpty(seenOuter));  // the inner context's names are the parent's result alone
  // ASSERT rather than EXPECT, because the lines below dereference the pointer.
  ASSERT_TRUE(childContext);
  EXPECT_NE(childContext.get(), static_cast<IContext*>(FContext.get()));
  // The context is a new one, but it works over the same session as the outer context.
  EXPECT_EQ(childContext->Session().get(), static_cast<ISession*>(FSession.get()));

  const auto nested = result.As<INestedMsg>();
  EXPECT_EQ(nested->Parent().get(), parent.get());
  EXPECT_EQ(nested->Child().get(), childMsg.get());
}

TEST_F(BuiltInCommands, NestedChildReadsTheNamesOfALongBatchParent) {
  // The names of a batch's answer chain one environment per item; a long batch must neither
  // overflow the stack when a name is looked up through all of them nor when the chain is let go.
  constexpr int kItems = 100000;
  std::vector<IPtr<ICmd>> items;
  items.reserve(kItems);
  for (int i = 0; i < kItems; ++i) items.push_back(TEmptyCmd::New());
  // Just the last item carries a value, so P.Value has a single possible source among the 100000
  // answers.
  items.back() = Logging(FLog, u"last", TValueMsg::New(7));
  Variant seenValue, seenMissing;
  TNestedCmd::New(u"P", TBatchCmd::New(std::move(items)), TProbeCmd::New([&](const IPtr<IContext>& AC) {
                    seenValue = AC->Env()->Apply(u"P.Value");
                    // No item has this name, so the lookup has to pass through all the
                    // environments, whichever end it starts from.
                    seenMissing = AC->Env()->Apply(u"P.Other");
                    return TEmptyMsg::New();
                  }))
      ->Run(FContext);
  EXPECT_EQ(seenValue, Variant(7));
  EXPECT_TRUE(vcl::VarIsEmpty(seenMissing));
}

// The parent runs and answers null. The assertion comes before the child is started, so "parent"
// is the sole entry in the log.
TEST_F(BuiltInCommands, NestedParentWithoutMessageIsAnAssertion) {
  EXPECT_THROW(TNestedCmd::New(u"P", Logging(FLog, u"parent", nullptr), Logging(FLog, u"child", TEmptyMsg::New()))->Run(FContext),
               vcl::EAssertionFailed);
  EXPECT_EQ(FLog, std::vector<String>{u"parent"});
}

// ---- with lock ----

TEST_F(BuiltInCommands, WithLockRunsTheCommandWhileItsEntryIsInTheTable) {
  const IPtr<IMsg> inner = TValueMsg::New(7);
  TQvLockInfo during;
  String idDuring;
  // Taken before the run so that, with a second reading after it, the entry's creation time is
  // enclosed from both sides. The bounds allow equality because the clock may not have moved
  // between the readings.
  const vcl::TDateTime before = vcl::Now();
  const IPtr<IMsg> result = TWithLockCmd::New(u"Platby", TProbeCmd::New([&](const IPtr<IContext>& AC) {
                                                EXPECT_EQ(AC.get(), static_cast<IContext*>(FContext.get()));
                                                // The entry exists just while the command runs, so
                                                // its id and lock information are copied out here
                                                // for the checks that follow.
                                                FTable->With([&](TEntries& AE) {
                                                  EXPECT_EQ(AE.GetCount(), 1);
                                                  idDuring = AE.GetString(0);
                                                  during = AE.GetDataValue(0)->GetLockInfo();
                                                  return 0;
                                                });
                                                return inner;
                                              }))
                                .get()
                                ->Run(FContext);
  // A run that entered answers an optional message that holds the command's own message object.
  EXPECT_EQ(result.As<IOptionalMsg>()->Msg().get(), inner.get());
  EXPECT_EQ(idDuring, u"Platby");
  EXPECT_EQ(during.UserName, u"Jan Novák");
  EXPECT_EQ(during.MachineName, u"ÚČTÁRNA-1");
  EXPECT_EQ(during.ZefaLoginUserName, u"jnovak");
  EXPECT_EQ(during.ClientPID, 0x1'0000'0002ull);
  EXPECT_FALSE(qrl::QRLGuid::IsNull(during.GUID));
  EXPECT_GE(during.CreatedAt, before);
  EXPECT_LE(during.CreatedAt, vcl::Now());
  EXPECT_EQ(during.TimeOut, 0);

  EXPECT_EQ(TableCount(), 0);
  // One lock to put the entry in and one to take it out again. The calls of With are not counted.
  EXPECT_EQ(FTable->Locks.load(), 2);
  EXPECT_EQ(FTable->Unlocks.load(), 2);

  // The lock id is free again: a new run enters.
  EXPECT_TRUE(TWithLockCmd::New(u"Platby", Logging(FLog, u"again", TEmptyMsg::New()))->Run(FContext).As<IOptionalMsg>()->Msg());
  EXPECT_EQ(FLog, std::vector<String>{u"again"});
}

// With no client in the session the entry is still made: the client's fields stay empty or zero,
// and the GUID is filled all the same.
TEST_F(BuiltInCommands, WithLockWithoutClientInformationStillEnters) {
  FSession->FClient = nullptr;
  TQvLockInfo during;
  TWithLockCmd::New(u"L", TProbeCmd::New([&](const IPtr<IContext>&) {
                      // The comma expression copies the lock information out and gives the lambda
                      // the value 0 to return.
                      FTable->With([&](TEntries& AE) { return (during = AE.GetDataValue(0)->GetLockInfo(), 0); });
                      return IPtr<IMsg>(TEmptyMsg::New());
                    }))
      ->Run(FContext);
  EXPECT_TRUE(during.UserName.empty());
  EXPECT_TRUE(during.MachineName.empty());
  EXPECT_TRUE(during.ZefaLoginUserName.empty());
  EXPECT_EQ(during.ClientPID, 0u);
  EXPECT_FALSE(qrl::QRLGuid::IsNull(during.GUID));
}

// A client description that has no details to give: its login name is still taken.
class TClientWithoutDetails : public vcl::TInterfacedObject, public IClientInfo {
  VCL_CLASS(TClientWithoutDetails, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IClientInfo)
 public:
  IPtr<IClientDetails> Details() override { return nullptr; }
  String LoginUserName() override { return u"jnovak"; }
};

// The login name comes from the client object itself and is kept, while the fields that come from
// the details stay empty or zero when Details answers null.
TEST_F(BuiltInCommands, WithLockWithAClientWithoutDetailsStillEnters) {
  FSession->FClient = vcl::New<TClientWithoutDetails>();
  TQvLockInfo during;
  const IPtr<IMsg> result = TWithLockCmd::New(u"L", TProbeCmd::New([&](const IPtr<IContext>&) {
                                                FTable->With([&](TEntries& AE) {
                                                  return (during = AE.GetDataValue(0)->GetLockInfo(), 0);
                                                });
                                                return IPtr<IMsg>(TEmptyMsg::New());
                                              }))
                                ->Run(FContext);
  EXPECT_TRUE(result.As<IOptionalMsg>()->Msg());
  EXPECT_EQ(during.ZefaLoginUserName, u"jnovak");
  EXPECT_TRUE(during.UserName.empty());
  EXPECT_TRUE(during.MachineName.empty());
  EXPECT_EQ(during.ClientPID, 0u);
  EXPECT_EQ(TableCount(), 0);
}

TEST_F(BuiltInCommands, WithLockOnAHeldIdAnswersNothingAndLeavesTheTable) {
  TQvLockInfo other;
  other.Init();
  other.GUID = qrl::QRLGuid::CreateNew();
  // The other holder's entry is added through With, so the table's lock counters are still 0 when
  // the command starts.
  FTable->With([&](TEntries& AE) { return AE.AddData(u"L", vcl::New<TQvServerLockParameters>(other, nullptr)); });

  const IPtr<IMsg> result = TWithLockCmd::New(u"L", Logging(FLog, u"cmd", TEmptyMsg::New()))->Run(FContext);
  // A held id is no error: the answer is an optional message with nothing in it, and that is how a
  // caller learns that the command did not run.
  EXPECT_FALSE(result.As<IOptionalMsg>()->Msg());
  EXPECT_TRUE(FLog.empty());
  EXPECT_EQ(TableCount(), 1);
  // Each lock has its unlock on this path too; otherwise the mutex would stay held and block other
  // threads.
  EXPECT_EQ(FTable->Locks.load(), FTable->Unlocks.load());

}

// Two promises fix the order of the threads: entered tells the test that the first command is
// inside, finish lets that command end. The second run falls between the two.
TEST_F(BuiltInCommands, SecondRunWithTheSameIdDoesNotEnterWhileTheFirstRuns) {
  std::promise<void> entered, finish;
  auto finished = finish.get_future().share();
  std::atomic<int> runs{0};
  const IPtr<ICmd> first = TWithLockCmd::New(u"Běh", TProbeCmd::New([&](const IPtr<IContext>&) {
                                               ++runs;
                                               entered.set_value();
                                               finished.wait();
                                               return IPtr<IMsg>(TEmptyMsg::New());
                                             }));
  // The async policy is needed for a thread of its own. A deferred start would wait for get, and
  // the wait for entered below would never end.
  auto firstResult = std::async(std::launch::async, [&] { return first->Run(FContext); });
  entered.get_future().wait();

  // This run returns while the first command is still waiting, which also shows that the table is
  // not kept locked during a command; if it were, this thread would block here.
  const IPtr<IMsg> second = TWithLockCmd::New(u"Běh", TProbeCmd::New([&](const IPtr<IContext>&) {
                                                ++runs;
                                                return IPtr<IMsg>(TEmptyMsg::New());
                                              }))
                                ->Run(FContext);
  EXPECT_FALSE(second.As<IOptionalMsg>()->Msg());
  // Has to come before firstResult.get, since the first command waits for it and the two would
  // otherwise wait for each other.
  finish.set_value();
  EXPECT_TRUE(firstResult.get().As<IOptionalMsg>()->Msg());
  // One run, not two: the second body was never called.
  EXPECT_EQ(runs.load(), 1);
  EXPECT_EQ(TableCount(), 0);
}

TEST_F(BuiltInCommands, WithLockFailureReachesTheCallerAndFreesTheId) {
  // The return type is written out because the body only throws; deduced, it would be void and
  // would not fit TBody.
  const IPtr<ICmd> failing = TWithLockCmd::New(u"L", TProbeCmd::New([](const IPtr<IContext>&) -> IPtr<IMsg> {
                                                 throw TError(u"databáze nedostupná");
                                               }));
  try {
    failing->Run(FContext);
    FAIL() << "no exception";
  } catch (const TError& e) {
    EXPECT_EQ(e.Message(), u"databáze nedostupná");
  }
  EXPECT_EQ(TableCount(), 0);
  // The exception leaves no lock behind, and the run below enters with the same id again.
  EXPECT_EQ(FTable->Locks.load(), FTable->Unlocks.load());
  EXPECT_TRUE(TWithLockCmd::New(u"L", Logging(FLog, u"cmd", TEmptyMsg::New()))->Run(FContext).As<IOptionalMsg>()->Msg());
}

// Entries are A, B, L when the command starts, so its own is at index 2. Deleting A gives B, L;
// inserting C gives C, B, L; the exchange gives C, L, B. Removal by the remembered index 2 would
// take B and leave L behind, so the entry has to be found anew when the command ends.
TEST_F(BuiltInCommands, WithLockRemovesItsOwnEntryAfterOthersMoved) {
  TQvLockInfo other;
  other.Init();
  other.GUID = qrl::QRLGuid::CreateNew();
  FTable->With([&](TEntries& AE) {
    AE.AddData(u"A", vcl::New<TQvServerLockParameters>(other, nullptr));
    return AE.AddData(u"B", vcl::New<TQvServerLockParameters>(other, nullptr));
  });
  // While the command runs, an earlier entry goes and another holder's entry takes the index.
  TWithLockCmd::New(u"L", TProbeCmd::New([&](const IPtr<IContext>&) {
                      FTable->With([&](TEntries& AE) {
                        AE.Delete(0);
                        AE.InsertData(0, u"C", vcl::New<TQvServerLockParameters>(other, nullptr));
                        AE.Exchange(1, 2);  // now C, L, B
                        return 0;
                      });
                      return IPtr<IMsg>(TEmptyMsg::New());
                    }))
      ->Run(FContext);
  const auto ids = FTable->With([](TEntries& AE) { return AE.ToStringArray(); });
  EXPECT_EQ(std::vector<String>(ids.begin(), ids.end()), (std::vector<String>{u"C", u"B"}));
}

TEST_F(BuiltInCommands, WithLockNeedsALockTableProvider) {
  // A lock host without the provider, and none at all (a session that keeps no lock table).
  for (const IPtr<vcl::IInterface>& host : {IPtr<vcl::IInterface>(vcl::New<vcl::TInterfacedObject>()), IPtr<vcl::IInterface>()}) {
    // Replaces the host set by the fixture, so the session no longer leads to the table.
    FSession->FLockHost = host;
    EXPECT_THROW(TWithLockCmd::New(u"L", Logging(FLog, u"cmd", TEmptyMsg::New()))->Run(FContext), vcl::EIntfCastError);
  }
  EXPECT_TRUE(FLog.empty());
  // The cast fails before the table is locked and before the command runs.
  EXPECT_EQ(FTable->Locks.load(), 0);
}

}  // namespace
}  // namespace backend
