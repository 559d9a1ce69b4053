#include "runtime/QvApplicationContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/RaisedMessage.h"
#include "base/Utf.h"

namespace {

using vcltest::MessageOf;

using qrl::EApplicationContext;
using qrl::EApplicationContextDependenceNotFound;
using qrl::IQvApplicationContext;
using qrl::IQvApplicationContextInternals;
using vcl::IInterface;
using vcl::IPtr;
using vcl::String;
using vcl::TGUID;

struct IA : virtual qrl::IQvApplicationContextExtension {
  static constexpr TGUID IID = vcl::GuidOf("{A0000000-1111-4222-8333-444444444401}");
};
struct IB : virtual qrl::IQvApplicationContextExtension {
  static constexpr TGUID IID = vcl::GuidOf("{A0000000-1111-4222-8333-444444444402}");
};
struct IC : virtual qrl::IQvApplicationContextExtension {
  static constexpr TGUID IID = vcl::GuidOf("{A0000000-1111-4222-8333-444444444403}");
};
struct ID : virtual qrl::IQvApplicationContextExtension {
  static constexpr TGUID IID = vcl::GuidOf("{A0000000-1111-4222-8333-444444444404}");
};
struct INobody : virtual qrl::IQvApplicationContextExtension {  // implemented by no add-in
  static constexpr TGUID IID = vcl::GuidOf("{A0000000-1111-4222-8333-4444444444FF}");
};

using Journal = std::vector<std::string>;

// An add-in that writes its initialisations and disposals into a journal.
class TRecAddIn : public qrl::TQvApplicationContextExtension, public IA, public IB, public IC, public ID {
  VCL_CLASS(TRecAddIn, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IA, IB, IC, ID)
 public:
  TRecAddIn(std::string AName, Journal* AJournal, std::vector<String> ARequired = {})
      : FName(std::move(AName)), FJournal(AJournal), FRequired(std::move(ARequired)) {}
  bool failDispose = false;
  bool lockOnDispose = false;  // takes the add-in's own lock while disposing, as a configuration does
  std::atomic<bool> disposing{false};  // the disposal has reached this add-in (and asks for its lock)
  std::atomic<int> inits{0};
  void Dispose() override {
    disposing = true;
    qrl::TQvApplicationContextExtension::Dispose();
  }
  std::atomic<int> disposals{0};
  IPtr<IQvApplicationContext> seenContext;  // the context DoInit saw

 protected:
  void DoInit() override {
    ++inits;
    seenContext = GetAppContext();
    if (FJournal) FJournal->push_back("init " + FName);
  }
  void DoDispose() override {
    if (lockOnDispose) {
      Lock();
      Unlock();
    }
    ++disposals;
    seenContext = nullptr;
    if (FJournal) FJournal->push_back("dispose " + FName);
    if (failDispose) throw vcl::EInvalidOperation(u"refused");
  }
  void AddRequiredExtensions(std::vector<String>& AList) override {
    AList.insert(AList.end(), FRequired.begin(), FRequired.end());
  }

 private:
  std::string FName;
  Journal* FJournal;
  std::vector<String> FRequired;
};

String G(const TGUID& AG) { return vcl::GUIDToString(AG); }

class AppContextTest : public ::testing::Test {
 protected:
  Journal FJournal;
  IPtr<IQvApplicationContext> FCtx = vcl::New<qrl::TQvApplicationContext>();

  void TearDown() override {
    if (FCtx) FCtx.As<qrl::IQvDisposable>()->Dispose();
  }
  IPtr<IQvApplicationContextInternals> In(const IPtr<IQvApplicationContext>& AC) {
    return AC.As<IQvApplicationContextInternals>();
  }
  IPtr<TRecAddIn> Add(const IPtr<IQvApplicationContext>& AC, const TGUID& AIid, const std::string& AName,
                      std::vector<String> ARequired = {}) {
    IPtr<TRecAddIn> a = vcl::New<TRecAddIn>(AName, &FJournal, std::move(ARequired));
    In(AC)->RegisterExtension(AIid, IPtr<IInterface>(static_cast<IA*>(a.get())));
    return a;
  }
};

TEST_F(AppContextTest, AddInIsInitialisedOnceAtItsFirstQuery) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  EXPECT_EQ(a->inits, 0) << "registration does not initialise";
  IPtr<IA> first = FCtx->GetExtension<IA>();
  IPtr<IA> second = FCtx->GetExtension<IA>();
  EXPECT_EQ(first.get(), static_cast<IA*>(a.get()));
  EXPECT_EQ(second, first);
  EXPECT_EQ(a->inits, 1);
  EXPECT_TRUE(a->GetInitialized());
  EXPECT_EQ(a->GetAppContext(), FCtx);
}

TEST_F(AppContextTest, RequiredAddInRegisteredLaterInitialisesFirstAndIsDisposedLater) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A", {G(IB::IID)});
  IPtr<TRecAddIn> b = Add(FCtx, IB::IID, "B");
  FCtx->GetExtension<IA>();
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(FJournal, (Journal{"init B", "init A", "dispose A", "dispose B"}));
}

TEST_F(AppContextTest, MissingRequiredAddInFailsTheQueryUntilItIsRegistered) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A", {G(IB::IID)});
  EXPECT_EQ(MessageOf<EApplicationContextDependenceNotFound>([&] { FCtx->GetExtension<IA>(); }),
            "Inicializace vyžaduje doplněk {A0000000-1111-4222-8333-444444444402}.");
  EXPECT_FALSE(a->GetInitialized());
  EXPECT_EQ(a->inits, 0);
  // A cast reads the failure as "not supported".
  EXPECT_FALSE(vcl::Supports<IA>(FCtx));
  Add(FCtx, IB::IID, "B");
  EXPECT_TRUE(FCtx->TryGetExtension<IA>());
  EXPECT_EQ(FJournal, (Journal{"init B", "init A"}));
}

TEST_F(AppContextTest, MalformedRequirementAndCycleLeaveTheAddInUninitialised) {
  IPtr<TRecAddIn> bad = Add(FCtx, IC::IID, "C", {u"{not a guid}"});
  EXPECT_THROW(FCtx->GetExtension<IC>(), vcl::EConvertError);
  EXPECT_FALSE(bad->GetInitialized());

  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A", {G(IB::IID)});
  IPtr<TRecAddIn> b = Add(FCtx, IB::IID, "B", {G(IA::IID)});
  EXPECT_THROW(FCtx->GetExtension<IA>(), EApplicationContext);
  EXPECT_FALSE(a->GetInitialized());
  EXPECT_FALSE(b->GetInitialized());
  EXPECT_TRUE(FJournal.empty());
}

TEST_F(AppContextTest, ChildFindsItsParentsAddInInitialisedWithTheParent) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  IPtr<IQvApplicationContext> grandchild = In(child)->NewChildContext();
  EXPECT_EQ(grandchild->GetExtension<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_EQ(a->GetAppContext(), FCtx);
  EXPECT_EQ(a->seenContext, FCtx);
  // A cast of the child goes the same way.
  EXPECT_EQ(child.As<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_THROW(child.As<INobody>(), vcl::EIntfCastError);
  child.As<qrl::IQvDisposable>()->Dispose();
  grandchild.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, ChildKeepsItsOwnAddInWhenTheParentRegistersTheSameGuidLater) {
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  IPtr<TRecAddIn> own = Add(child, IA::IID, "own");
  IPtr<TRecAddIn> parents = Add(FCtx, IA::IID, "parent's");
  EXPECT_EQ(child->GetExtension<IA>().get(), static_cast<IA*>(own.get()));
  EXPECT_EQ(FCtx->GetExtension<IA>().get(), static_cast<IA*>(parents.get()));
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, RegistrationRefusals) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  IPtr<IQvApplicationContext> grandchild = In(child)->NewChildContext();
  IPtr<IInterface> other(static_cast<IA*>(vcl::New<TRecAddIn>("X", nullptr).get()));

  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(FCtx)->RegisterExtension(IA::IID, other); }),
            "Doplněk {A0000000-1111-4222-8333-444444444401} je již zaregistrovaný.");
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(grandchild)->RegisterExtension(IA::IID, other); }),
            "Doplněk {A0000000-1111-4222-8333-444444444401} obsahuje rodičovský kontext.");
  EXPECT_THROW(In(FCtx)->RegisterExtension(IB::IID, nullptr), vcl::EArgumentNilException);
  // Nothing was added anywhere: the grandchild still finds the root's add-in, and B is unknown.
  EXPECT_EQ(grandchild->GetExtension<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_FALSE(grandchild->TryGetExtension<IB>());
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { grandchild->GetExtension<IB>(); }),
            "Doplněk {A0000000-1111-4222-8333-444444444402} není zaregistrovaný.");
  child.As<qrl::IQvDisposable>()->Dispose();
  grandchild.As<qrl::IQvDisposable>()->Dispose();
}

// A context is no add-in: a context answers what it does not implement itself from its add-ins, so
// one registered as an add-in (the context itself, a child or another root) would have a query go
// round for ever. It is refused, and the query still answers.
TEST_F(AppContextTest, AContextIsRefusedAsAnAddIn) {
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  IPtr<IQvApplicationContext> other = vcl::New<qrl::TQvApplicationContext>();
  const std::string refused = "Doplněk {A0000000-1111-4222-8333-444444444401} je aplikační kontext.";
  for (const IPtr<IQvApplicationContext>& into : {FCtx, child}) {
    for (const IPtr<IQvApplicationContext>& candidate : {FCtx, child, other}) {
      EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(into)->RegisterExtension(IA::IID, candidate.As<IInterface>()); }),
                refused);
      IPtr<IInterface> found;
      EXPECT_EQ(into->QueryExtension(IA::IID, found), vcl::E_NOINTERFACE);
    }
  }
  child.As<qrl::IQvDisposable>()->Dispose();
  other.As<qrl::IQvDisposable>()->Dispose();
}

class TNobodyAddIn : public qrl::TQvApplicationContextExtension, public INobody {
  VCL_CLASS(TNobodyAddIn, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, INobody)
};

TEST_F(AppContextTest, AddInLackingTheInterfaceIsNotLookedForInTheParent) {
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  // Registered in the child under a GUID whose interface the add-in does not implement...
  IPtr<TRecAddIn> wrong = Add(child, INobody::IID, "wrong");
  // ...while the parent, registering later, has a proper one.
  In(FCtx)->RegisterExtension(INobody::IID, IPtr<IInterface>(static_cast<INobody*>(vcl::New<TNobodyAddIn>().get())));
  IPtr<IInterface> found;
  EXPECT_EQ(child->QueryExtension(INobody::IID, found), vcl::E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(wrong->GetInitialized()) << "found and initialised all the same";
  EXPECT_TRUE(FCtx->TryGetExtension<INobody>());
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, UnregisterRemovesAndOptionallyDisposes) {
  struct Row {
    bool dispose;
    int disposals;
  };
  static const Row rows[] = {{true, 1}, {false, 0}};
  for (const Row& row : rows) {
    IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
    FCtx->GetExtension<IA>();
    In(FCtx)->UnregisterExtension(IA::IID, row.dispose);
    EXPECT_EQ(a->disposals, row.disposals);
    EXPECT_FALSE(FCtx->TryGetExtension<IA>());
    In(FCtx)->UnregisterExtension(IA::IID, true);  // unknown now: nothing
    EXPECT_EQ(a->disposals, row.disposals);
  }
  // Registered again after each removal; the context's disposal reaches only the last one.
  IPtr<TRecAddIn> last = Add(FCtx, IA::IID, "last");
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(last->disposals, 1);
}

TEST_F(AppContextTest, UnregisteredAddInFallsBackToTheParents) {
  IPtr<TRecAddIn> parents = Add(FCtx, IA::IID, "parent's");
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  In(child)->UnregisterExtension(IA::IID, true);  // not the child's: the parent is not consulted
  EXPECT_EQ(parents->disposals, 0);
  In(FCtx)->UnregisterExtension(IA::IID, false);
  IPtr<TRecAddIn> own = Add(child, IA::IID, "own");  // allowed now that the parent gave it up
  EXPECT_EQ(child->GetExtension<IA>().get(), static_cast<IA*>(own.get()));
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, DisposalOrderInitialisedFirstThenByRegistrationEachOnce) {
  // Registered A, D, B, C; initialised A, B, C; D never used.
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  IPtr<TRecAddIn> d = Add(FCtx, ID::IID, "D");
  IPtr<TRecAddIn> b = Add(FCtx, IB::IID, "B");
  IPtr<TRecAddIn> c = Add(FCtx, IC::IID, "C");
  FCtx->GetExtension<IA>();
  FCtx->GetExtension<IB>();
  FCtx->GetExtension<IC>();
  FJournal.clear();
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(FJournal, (Journal{"dispose C", "dispose B", "dispose A", "dispose D"}));
  for (const auto* addin : {a.get(), b.get(), c.get(), d.get()}) EXPECT_EQ(addin->disposals, 1);
  EXPECT_EQ(a->GetAppContext(), nullptr);
  EXPECT_TRUE(a->GetInitialized()) << "disposal keeps the initialised state";
}

TEST_F(AppContextTest, AddInRegisteredUnderTwoGuidsIsDisposedOnce) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  In(FCtx)->RegisterExtension(IB::IID, IPtr<IInterface>(static_cast<IA*>(a.get())));
  FCtx->GetExtension<IB>();
  FCtx->GetExtension<IA>();
  EXPECT_EQ(a->inits, 1);
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(a->disposals, 1);
}

TEST_F(AppContextTest, FailingDisposalDoesNotStopTheOthers) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  IPtr<TRecAddIn> b = Add(FCtx, IB::IID, "B");
  b->failDispose = true;
  FCtx->GetExtension<IB>();
  EXPECT_NO_THROW(FCtx.As<qrl::IQvDisposable>()->Dispose());
  EXPECT_EQ(FJournal, (Journal{"init B", "dispose B", "dispose A"}));
}

TEST_F(AppContextTest, DisposedContextRefusesRegistrationAndFindsNothing) {
  Add(FCtx, IA::IID, "parent's");
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  Add(child, IB::IID, "B");
  child.As<qrl::IQvDisposable>()->Dispose();
  const std::string disposed = "Operace není proveditelná, protože instance již uvolnila své zdroje!";
  IPtr<IInterface> other(static_cast<IA*>(vcl::New<TRecAddIn>("X", nullptr).get()));
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(child)->RegisterExtension(IC::IID, other); }), disposed);
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(child)->UnregisterExtension(IB::IID, true); }), disposed);
  EXPECT_FALSE(child->TryGetExtension<IB>());
  EXPECT_FALSE(child->TryGetExtension<IA>()) << "the parent is released";
  EXPECT_THROW(child->GetExtension<IA>(), EApplicationContext);
  EXPECT_NO_THROW(child.As<qrl::IQvDisposable>()->Dispose());
  EXPECT_TRUE(FCtx->TryGetExtension<IA>()) << "the parent itself lives on";
}

TEST_F(AppContextTest, ConcurrentFirstQueriesInitialiseOnce) {
  IPtr<TRecAddIn> b = Add(FCtx, IB::IID, "B");
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A", {G(IB::IID)});
  IPtr<IQvApplicationContext> child = In(FCtx)->NewChildContext();
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k)
        if ((i % 2 ? child : FCtx)->TryGetExtension<IA>()) ++found;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(found, 1200);
  EXPECT_EQ(a->inits, 1);
  EXPECT_EQ(b->inits, 1);
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST(GlobalAppContext, CreatedByTheUnitAndDisposedAtItsEnd) {
  qrl::FinalizeAppContextUnit();  // whatever an earlier test left
  EXPECT_EQ(qrl::GetGlobalAppContext(), nullptr);
  qrl::InitializeAppContextUnit();
  IPtr<IQvApplicationContext> global = qrl::GetGlobalAppContext();
  ASSERT_TRUE(global);
  qrl::InitializeAppContextUnit();
  EXPECT_EQ(qrl::GetGlobalAppContext(), global) << "created once";
  Journal journal;
  IPtr<TRecAddIn> a = vcl::New<TRecAddIn>("A", &journal);
  global.As<IQvApplicationContextInternals>()->RegisterExtension(IA::IID, IPtr<IInterface>(static_cast<IA*>(a.get())));
  global->GetExtension<IA>();
  qrl::FinalizeAppContextUnit();
  EXPECT_EQ(journal, (Journal{"init A", "dispose A"}));
  EXPECT_EQ(qrl::GetGlobalAppContext(), nullptr);
  EXPECT_FALSE(global->TryGetExtension<IA>());
  qrl::FinalizeAppContextUnit();  // again: nothing
}

}  // namespace

namespace {

// A configuration read holds an add-in's lock and asks the context for another add-in, while the
// context is being disposed on another thread, which disposes that add-in. Both lock orders met
// would deadlock; the read must finish while the add-in's lock is still held.
TEST_F(AppContextTest, AReadHoldingAnAddInsLockNeverDeadlocksWithDisposal) {
  IPtr<TRecAddIn> a = Add(FCtx, IA::IID, "A");
  a->lockOnDispose = true;
  Add(FCtx, IB::IID, "B");
  IPtr<IA> initialised = FCtx->GetExtension<IA>();
  initialised = nullptr;
  a->Lock();
  std::thread disposer([&] { FCtx.As<qrl::IQvDisposable>()->Dispose(); });
  // The disposal reaches A's lock and waits there (after giving up the context's lock).
  while (!a->disposing) std::this_thread::yield();
  std::mutex lock;
  std::condition_variable changed;
  bool answered = false;
  std::thread reader([&] {
    IPtr<IInterface> found;
    FCtx->TryGetExtension(IB::IID, found);
    std::lock_guard guard(lock);
    answered = true;
    changed.notify_all();
  });
  // The read answers while A's lock is held; the limit only keeps a deadlocked pair from holding the
  // test (A's lock is then given up, so it ends either way).
  bool answeredWhileHeld;
  {
    std::unique_lock guard(lock);
    answeredWhileHeld = changed.wait_for(guard, std::chrono::minutes(1), [&] { return answered; });
  }
  a->Unlock();  // lets a deadlocked pair go on, so the test ends either way
  reader.join();
  disposer.join();
  EXPECT_TRUE(answeredWhileHeld) << "the read waited for the disposal that waited for the read's lock";
  EXPECT_EQ(a->disposals, 1);
}

}  // namespace

namespace {

// An add-in whose first look-up on another thread stops between the context finding it and its
// set-up, until the test lets it go on.
class TPausedAddIn : public TRecAddIn {
  VCL_CLASS(TPausedAddIn, TRecAddIn)
 public:
  using TRecAddIn::TRecAddIn;
  std::atomic<bool> armed{false};
  std::mutex lock;
  std::condition_variable changed;
  bool reached = false, released = false;

  vcl::HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override {
    if (AIid == qrl::IQvApplicationContextExtensionInternals::IID && armed.exchange(false)) {
      std::unique_lock guard(lock);
      reached = true;
      changed.notify_all();
      changed.wait(guard, [&] { return released; });
    }
    return TRecAddIn::QueryInterface(AIid, AObj);
  }
};

// A worker asks for an add-in for the first time just as the context is disposed (the module
// unloading): the add-in is not set up for a context that is gone, and it does not keep that
// context alive.
TEST_F(AppContextTest, AnAddInFirstAskedForWhileTheContextIsDisposedIsNotSetUpForIt) {
  IPtr<TPausedAddIn> a = vcl::New<TPausedAddIn>("A", &FJournal);
  In(FCtx)->RegisterExtension(IA::IID, IPtr<IInterface>(static_cast<IA*>(a.get())));
  a->armed = true;
  IPtr<IInterface> found;
  std::thread worker([&] { FCtx->TryGetExtension(IA::IID, found); });
  {
    std::unique_lock guard(a->lock);
    a->changed.wait(guard, [&] { return a->reached; });
  }
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  {
    std::lock_guard guard(a->lock);
    a->released = true;
    a->changed.notify_all();
  }
  worker.join();
  EXPECT_FALSE(found) << "a disposed context finds nothing";
  EXPECT_EQ(a->GetAppContext(), nullptr) << "the add-in holds the disposed context";
  EXPECT_EQ(FJournal.empty() ? std::string() : FJournal.back(), "dispose A") << "set up after its disposal";
}

// An add-in taken out of the context (not disposed) while a first look-up sets it up is left to the
// one who took it out: the context's disposal does not dispose it.
TEST_F(AppContextTest, AnAddInUnregisteredWhileItIsSetUpIsNotDisposedWithTheContext) {
  IPtr<TPausedAddIn> a = vcl::New<TPausedAddIn>("A", &FJournal);
  In(FCtx)->RegisterExtension(IA::IID, IPtr<IInterface>(static_cast<IA*>(a.get())));
  a->armed = true;
  std::thread worker([&] {
    IPtr<IInterface> found;
    FCtx->TryGetExtension(IA::IID, found);
  });
  {
    std::unique_lock guard(a->lock);
    a->changed.wait(guard, [&] { return a->reached; });
  }
  In(FCtx)->UnregisterExtension(IA::IID, false);
  {
    std::lock_guard guard(a->lock);
    a->released = true;
    a->changed.notify_all();
  }
  worker.join();
  FCtx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(FJournal, (Journal{"init A"}));
  EXPECT_EQ(a->disposals, 0);
}

}  // namespace
