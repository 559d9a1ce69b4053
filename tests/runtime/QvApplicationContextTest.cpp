#include "runtime/QvApplicationContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
  TRecAddIn(std::string name, Journal* journal, std::vector<String> required = {})
      : fName(std::move(name)), fJournal(journal), fRequired(std::move(required)) {}
  bool failDispose = false;
  bool lockOnDispose = false;  // takes the add-in's own lock while disposing, as a configuration does
  std::atomic<int> inits{0};
  std::atomic<int> disposals{0};
  IPtr<IQvApplicationContext> seenContext;  // the context DoInit saw

 protected:
  void DoInit() override {
    ++inits;
    seenContext = GetAppContext();
    if (fJournal) fJournal->push_back("init " + fName);
  }
  void DoDispose() override {
    if (lockOnDispose) {
      Lock();
      Unlock();
    }
    ++disposals;
    seenContext = nullptr;
    if (fJournal) fJournal->push_back("dispose " + fName);
    if (failDispose) throw vcl::EInvalidOperation(u"refused");
  }
  void AddRequiredExtensions(std::vector<String>& AList) override {
    AList.insert(AList.end(), fRequired.begin(), fRequired.end());
  }

 private:
  std::string fName;
  Journal* fJournal;
  std::vector<String> fRequired;
};

String G(const TGUID& g) { return vcl::GUIDToString(g); }

class AppContextTest : public ::testing::Test {
 protected:
  Journal journal;
  IPtr<IQvApplicationContext> ctx = vcl::New<qrl::TQvApplicationContext>();

  void TearDown() override {
    if (ctx) ctx.As<qrl::IQvDisposable>()->Dispose();
  }
  IPtr<IQvApplicationContextInternals> In(const IPtr<IQvApplicationContext>& c) {
    return c.As<IQvApplicationContextInternals>();
  }
  IPtr<TRecAddIn> Add(const IPtr<IQvApplicationContext>& c, const TGUID& iid, const std::string& name,
                      std::vector<String> required = {}) {
    IPtr<TRecAddIn> a = vcl::New<TRecAddIn>(name, &journal, std::move(required));
    In(c)->RegisterExtension(iid, IPtr<IInterface>(static_cast<IA*>(a.get())));
    return a;
  }
};

TEST_F(AppContextTest, AddInIsInitialisedOnceAtItsFirstQuery) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  EXPECT_EQ(a->inits, 0) << "registration does not initialise";
  IPtr<IA> first = ctx->GetExtension<IA>();
  IPtr<IA> second = ctx->GetExtension<IA>();
  EXPECT_EQ(first.get(), static_cast<IA*>(a.get()));
  EXPECT_EQ(second, first);
  EXPECT_EQ(a->inits, 1);
  EXPECT_TRUE(a->GetInitialized());
  EXPECT_EQ(a->GetAppContext(), ctx);
}

TEST_F(AppContextTest, RequiredAddInRegisteredLaterInitialisesFirstAndIsDisposedLater) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A", {G(IB::IID)});
  IPtr<TRecAddIn> b = Add(ctx, IB::IID, "B");
  ctx->GetExtension<IA>();
  ctx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(journal, (Journal{"init B", "init A", "dispose A", "dispose B"}));
}

TEST_F(AppContextTest, MissingRequiredAddInFailsTheQueryUntilItIsRegistered) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A", {G(IB::IID)});
  EXPECT_EQ(MessageOf<EApplicationContextDependenceNotFound>([&] { ctx->GetExtension<IA>(); }),
            "Inicializace vyžaduje doplněk {A0000000-1111-4222-8333-444444444402}.");
  EXPECT_FALSE(a->GetInitialized());
  EXPECT_EQ(a->inits, 0);
  // A cast reads the failure as "not supported".
  EXPECT_FALSE(vcl::Supports<IA>(ctx));
  Add(ctx, IB::IID, "B");
  EXPECT_TRUE(ctx->TryGetExtension<IA>());
  EXPECT_EQ(journal, (Journal{"init B", "init A"}));
}

TEST_F(AppContextTest, MalformedRequirementAndCycleLeaveTheAddInUninitialised) {
  IPtr<TRecAddIn> bad = Add(ctx, IC::IID, "C", {u"{not a guid}"});
  EXPECT_THROW(ctx->GetExtension<IC>(), vcl::EConvertError);
  EXPECT_FALSE(bad->GetInitialized());

  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A", {G(IB::IID)});
  IPtr<TRecAddIn> b = Add(ctx, IB::IID, "B", {G(IA::IID)});
  EXPECT_THROW(ctx->GetExtension<IA>(), EApplicationContext);
  EXPECT_FALSE(a->GetInitialized());
  EXPECT_FALSE(b->GetInitialized());
  EXPECT_TRUE(journal.empty());
}

TEST_F(AppContextTest, ChildFindsItsParentsAddInInitialisedWithTheParent) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  IPtr<IQvApplicationContext> grandchild = In(child)->NewChildContext();
  EXPECT_EQ(grandchild->GetExtension<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_EQ(a->GetAppContext(), ctx);
  EXPECT_EQ(a->seenContext, ctx);
  // A cast of the child goes the same way.
  EXPECT_EQ(child.As<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_THROW(child.As<INobody>(), vcl::EIntfCastError);
  child.As<qrl::IQvDisposable>()->Dispose();
  grandchild.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, ChildKeepsItsOwnAddInWhenTheParentRegistersTheSameGuidLater) {
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  IPtr<TRecAddIn> own = Add(child, IA::IID, "own");
  IPtr<TRecAddIn> parents = Add(ctx, IA::IID, "parent's");
  EXPECT_EQ(child->GetExtension<IA>().get(), static_cast<IA*>(own.get()));
  EXPECT_EQ(ctx->GetExtension<IA>().get(), static_cast<IA*>(parents.get()));
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, RegistrationRefusals) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  IPtr<IQvApplicationContext> grandchild = In(child)->NewChildContext();
  IPtr<IInterface> other(static_cast<IA*>(vcl::New<TRecAddIn>("X", nullptr).get()));

  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(ctx)->RegisterExtension(IA::IID, other); }),
            "Doplněk {A0000000-1111-4222-8333-444444444401} je již zaregistrovaný.");
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { In(grandchild)->RegisterExtension(IA::IID, other); }),
            "Doplněk {A0000000-1111-4222-8333-444444444401} obsahuje rodičovský kontext.");
  EXPECT_THROW(In(ctx)->RegisterExtension(IB::IID, nullptr), vcl::EArgumentNilException);
  // Nothing was added anywhere: the grandchild still finds the root's add-in, and B is unknown.
  EXPECT_EQ(grandchild->GetExtension<IA>().get(), static_cast<IA*>(a.get()));
  EXPECT_FALSE(grandchild->TryGetExtension<IB>());
  EXPECT_EQ(MessageOf<EApplicationContext>([&] { grandchild->GetExtension<IB>(); }),
            "Doplněk {A0000000-1111-4222-8333-444444444402} není zaregistrovaný.");
  child.As<qrl::IQvDisposable>()->Dispose();
  grandchild.As<qrl::IQvDisposable>()->Dispose();
}

class TNobodyAddIn : public qrl::TQvApplicationContextExtension, public INobody {
  VCL_CLASS(TNobodyAddIn, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, INobody)
};

TEST_F(AppContextTest, AddInLackingTheInterfaceIsNotLookedForInTheParent) {
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  // Registered in the child under a GUID whose interface the add-in does not implement...
  IPtr<TRecAddIn> wrong = Add(child, INobody::IID, "wrong");
  // ...while the parent, registering later, has a proper one.
  In(ctx)->RegisterExtension(INobody::IID, IPtr<IInterface>(static_cast<INobody*>(vcl::New<TNobodyAddIn>().get())));
  IPtr<IInterface> found;
  EXPECT_EQ(child->QueryExtension(INobody::IID, found), vcl::E_NOINTERFACE);
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(wrong->GetInitialized()) << "found and initialised all the same";
  EXPECT_TRUE(ctx->TryGetExtension<INobody>());
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, UnregisterRemovesAndOptionallyDisposes) {
  struct Row {
    bool dispose;
    int disposals;
  };
  static const Row rows[] = {{true, 1}, {false, 0}};
  for (const Row& row : rows) {
    IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
    ctx->GetExtension<IA>();
    In(ctx)->UnregisterExtension(IA::IID, row.dispose);
    EXPECT_EQ(a->disposals, row.disposals);
    EXPECT_FALSE(ctx->TryGetExtension<IA>());
    In(ctx)->UnregisterExtension(IA::IID, true);  // unknown now: nothing
    EXPECT_EQ(a->disposals, row.disposals);
  }
  // Registered again after each removal; the context's disposal reaches only the last one.
  IPtr<TRecAddIn> last = Add(ctx, IA::IID, "last");
  ctx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(last->disposals, 1);
}

TEST_F(AppContextTest, UnregisteredAddInFallsBackToTheParents) {
  IPtr<TRecAddIn> parents = Add(ctx, IA::IID, "parent's");
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  In(child)->UnregisterExtension(IA::IID, true);  // not the child's: the parent is not consulted
  EXPECT_EQ(parents->disposals, 0);
  In(ctx)->UnregisterExtension(IA::IID, false);
  IPtr<TRecAddIn> own = Add(child, IA::IID, "own");  // allowed now that the parent gave it up
  EXPECT_EQ(child->GetExtension<IA>().get(), static_cast<IA*>(own.get()));
  child.As<qrl::IQvDisposable>()->Dispose();
}

TEST_F(AppContextTest, DisposalOrderInitialisedFirstThenByRegistrationEachOnce) {
  // Registered A, D, B, C; initialised A, B, C; D never used.
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  IPtr<TRecAddIn> d = Add(ctx, ID::IID, "D");
  IPtr<TRecAddIn> b = Add(ctx, IB::IID, "B");
  IPtr<TRecAddIn> c = Add(ctx, IC::IID, "C");
  ctx->GetExtension<IA>();
  ctx->GetExtension<IB>();
  ctx->GetExtension<IC>();
  journal.clear();
  ctx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(journal, (Journal{"dispose C", "dispose B", "dispose A", "dispose D"}));
  for (const auto* addin : {a.get(), b.get(), c.get(), d.get()}) EXPECT_EQ(addin->disposals, 1);
  EXPECT_EQ(a->GetAppContext(), nullptr);
  EXPECT_TRUE(a->GetInitialized()) << "disposal keeps the initialised state";
}

TEST_F(AppContextTest, AddInRegisteredUnderTwoGuidsIsDisposedOnce) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  In(ctx)->RegisterExtension(IB::IID, IPtr<IInterface>(static_cast<IA*>(a.get())));
  ctx->GetExtension<IB>();
  ctx->GetExtension<IA>();
  EXPECT_EQ(a->inits, 1);
  ctx.As<qrl::IQvDisposable>()->Dispose();
  EXPECT_EQ(a->disposals, 1);
}

TEST_F(AppContextTest, FailingDisposalDoesNotStopTheOthers) {
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  IPtr<TRecAddIn> b = Add(ctx, IB::IID, "B");
  b->failDispose = true;
  ctx->GetExtension<IB>();
  EXPECT_NO_THROW(ctx.As<qrl::IQvDisposable>()->Dispose());
  EXPECT_EQ(journal, (Journal{"init B", "dispose B", "dispose A"}));
}

TEST_F(AppContextTest, DisposedContextRefusesRegistrationAndFindsNothing) {
  Add(ctx, IA::IID, "parent's");
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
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
  EXPECT_TRUE(ctx->TryGetExtension<IA>()) << "the parent itself lives on";
}

TEST_F(AppContextTest, ConcurrentFirstQueriesInitialiseOnce) {
  IPtr<TRecAddIn> b = Add(ctx, IB::IID, "B");
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A", {G(IB::IID)});
  IPtr<IQvApplicationContext> child = In(ctx)->NewChildContext();
  std::vector<std::thread> threads;
  std::atomic<int> found{0};
  for (int i = 0; i < 6; ++i)
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k)
        if ((i % 2 ? child : ctx)->TryGetExtension<IA>()) ++found;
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
  IPtr<TRecAddIn> a = Add(ctx, IA::IID, "A");
  a->lockOnDispose = true;
  Add(ctx, IB::IID, "B");
  IPtr<IA> initialised = ctx->GetExtension<IA>();
  initialised = nullptr;
  a->Lock();
  std::thread disposer([&] { ctx.As<qrl::IQvDisposable>()->Dispose(); });
  // The disposal reaches A's lock and waits there (after giving up the context's lock).
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  std::atomic<bool> answered{false};
  std::thread reader([&] {
    IPtr<IInterface> found;
    ctx->TryGetExtension(IB::IID, found);
    answered = true;
  });
  for (int i = 0; i < 200 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const bool answeredWhileHeld = answered;
  a->Unlock();  // lets a deadlocked pair go on, so the test ends either way
  reader.join();
  disposer.join();
  EXPECT_TRUE(answeredWhileHeld) << "the read waited for the disposal that waited for the read's lock";
  EXPECT_EQ(a->disposals, 1);
}

}  // namespace
