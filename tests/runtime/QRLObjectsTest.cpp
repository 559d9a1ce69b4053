/*
 * Checks when reference-counted objects are destroyed, and that it happens exactly once, by
 * counting destructor runs in variables that outlive the objects. The first groups cover plain
 * counting, explicit holding and the stand-alone counting policies; the later ones cover objects
 * that connect to a context and are disposed of before they go. Most probes take or drop
 * references to themselves at awkward moments, such as in a constructor, a destructor or a
 * disposal. Raw pointers kept beside the smart ones do not count as references, so they may be
 * used only while some owner is known to remain.
 */
#include "runtime/QRLObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ReleaseRace.h"
#include "base/Utf.h"

namespace {

using qrl::IQvHeldObject;
using qrl::IQvInstance;
using vcl::IInterface;
using vcl::IPtr;

struct IProbe : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3C1F6E52-8A0D-4B7E-9E21-5D6C7B8A9F01}");
  virtual int Value() = 0;
};
// No class here implements this interface, so a query for it has to fail and clear the out
// pointer.
struct IAbsent : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3C1F6E52-8A0D-4B7E-9E21-5D6C7B8A9F02}");
};

// Counts destructions and what a release taken inside the destructor answered.
struct Tally {
  int destroyed = 0;
  // Starts at a value that no release in these tests returns, so reading 0 later proves that the
  // release in the destructor really ran.
  int32_t innerRelease = -99;
};

// Reports its destruction to a Tally, which may be null when a test does not count. With
// ASelfRefInDestructor set it also takes and drops references to itself while being destroyed.
class TProbe : public qrl::TQvInterfacedObject, public IProbe {
  VCL_CLASS(TProbe, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IProbe)
 public:
  explicit TProbe(Tally* ATally, bool ASelfRefInDestructor = false)
      : FTally(ATally), FSelfRef(ASelfRefInDestructor) {
    IPtr<IProbe> self(this);  // taken and dropped while constructing: must not free the object
  }
  TProbe() : TProbe(nullptr) {}
  ~TProbe() override {
    if (FSelfRef && FTally) {
      IProbe* self = this;
      // By now the last reference is gone. If this release, or the one made by the smart pointer
      // below, started destruction again, the destroyed count would rise above 1.
      self->AddRef();
      FTally->innerRelease = self->Release();
      IPtr<IProbe> again(this);  // and through a smart pointer
    }
    if (FTally) ++FTally->destroyed;
  }
  int Value() override { return 7; }
  int32_t Count() const { return RefCount(); }

 private:
  Tally* FTally;
  bool FSelfRef;
};

TEST(QRLObjects, ReleaseInsideTheDestructorDestroysOnce) {
  Tally t;
  {
    IPtr<IProbe> p = vcl::New<TProbe>(&t, true);
    EXPECT_EQ(static_cast<TProbe*>(p.get())->Count(), 1);
    // The count goes from 1 to 2 here and back to 1 with the release by hand, which leaves p as
    // the one owner.
    IPtr<IProbe> q = p;
    EXPECT_EQ(q->Release(), 1);  // an extra release by hand...
    // Without the detach, q would release again at the end of the scope and destroy the object,
    // and p would then release one that no longer exists.
    q.detach();                  // ...that q no longer owns
  }
  EXPECT_EQ(t.destroyed, 1);
  EXPECT_EQ(t.innerRelease, 0);
}

TEST(QRLObjects, FreeingWithReferencesOutstandingRaisesNothing) {
  Tally t;
  TProbe* obj = new TProbe(&t);
  // The object comes from plain new, so the test ends the construction phase itself before it
  // takes references.
  obj->AfterConstruction();
  obj->AddRef();
  obj->AddRef();
  // The two references are bare counts with no pointer behind them, so nothing touches the object
  // after the delete.
  EXPECT_NO_THROW(delete obj);
  EXPECT_EQ(t.destroyed, 1);
}

TEST(QRLObjects, ConcurrentReferencesDestroyOnce) {
  Tally t;
  {
    IPtr<IProbe> p = vcl::New<TProbe>(&t);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([p] {
        // The lambda captured p by value, so each thread owns a reference for its whole run and
        // the count cannot reach zero in this loop. Every pass adds two more references, one by
        // copying and one by querying, and drops both.
        for (int k = 0; k < 2000; ++k) {
          IPtr<IProbe> local = p;
          IPtr<IInterface> base = local.As<IInterface>();
        }
      });
    for (auto& th : threads) th.join();
    // The joined threads have given up their copies, so p alone remains. An increment or decrement
    // lost between threads would show as a count other than 1, or as an early destruction.
    EXPECT_EQ(static_cast<TProbe*>(p.get())->Count(), 1);
  }
  EXPECT_EQ(t.destroyed, 1);
}

TEST(QRLObjects, DebugDescriptionIsClassNameAndAddress) {
  IPtr<IProbe> p = vcl::New<TProbe>(nullptr);
  auto* obj = static_cast<TProbe*>(p.get());
  // The text takes 8 characters for the name and opening bracket, 16 hex digits and a closing
  // bracket, 25 in all, plus the terminator.
  char expected[64];
  // The address printed is that of the TQRLInterfacedObject part. With several bases the IProbe
  // pointer may hold a different address, hence the cast before formatting.
  std::snprintf(expected, sizeof expected, "TProbe (%016llX)",
                static_cast<unsigned long long>(
                    reinterpret_cast<uintptr_t>(static_cast<qrl::TQRLInterfacedObject*>(obj))));
  EXPECT_EQ(vcl::StringToUtf8(obj->GetDebugDescription()), expected);
  EXPECT_TRUE(obj->IsValidObject());
}

TEST(QRLObjects, InstanceTurnsTheInterfaceBackIntoItsObject) {
  IPtr<IProbe> p = vcl::New<TProbe>(nullptr);
  IPtr<IQvInstance> inst = p.As<IQvInstance>();
  vcl::TObject* obj = inst->GetInstance();
  // The object is reached by two routes, through IQvInstance and by a cast from IProbe. Both sides
  // are brought to TProbe* first, because pointers to different bases of one object need not be
  // equal.
  EXPECT_EQ(dynamic_cast<TProbe*>(obj), static_cast<TProbe*>(p.get()));
  EXPECT_EQ(obj->ClassName(), u"TProbe");
  EXPECT_TRUE(obj->InheritsFrom(qrl::TQRLInterfacedObject::StaticClass()));
}

// ---- holder ----

class HeldTest : public ::testing::Test {
 protected:
  // The framework builds a new fixture for each test, so the tally starts from zero every time.
  Tally FT;
  // Leaves AHeld as the sole owner, with a count of 1, since the temporary references are gone
  // when each statement ends. The returned pointer is not counted and is valid only while AHeld or
  // a hold keeps the object.
  TProbe* Make(IPtr<IQvHeldObject>& AHeld) {
    AHeld = vcl::New<TProbe>(&FT).As<IQvHeldObject>();
    return dynamic_cast<TProbe*>(AHeld.As<IQvInstance>()->GetInstance());
  }
};

TEST_F(HeldTest, HoldKeepsTheObjectAliveUntilUnhold) {
  IPtr<IQvHeldObject> held;
  TProbe* obj = Make(held);
  held->Hold();
  EXPECT_EQ(obj->Count(), 2);
  // Unhold has to be called after held is cleared, so the interface pointer is kept uncounted. The
  // holder's reference keeps it valid until that call.
  IQvHeldObject* raw = held.get();
  held = nullptr;  // the last outside reference
  EXPECT_EQ(FT.destroyed, 0);
  EXPECT_TRUE(obj->IsHeld());
  raw->Unhold();  // the holder's reference was the last
  EXPECT_EQ(FT.destroyed, 1);
}

TEST_F(HeldTest, HoldTwiceLeavesOneHolder) {
  IPtr<IQvHeldObject> held;
  TProbe* obj = Make(held);
  held->Hold();
  held->Hold();
  EXPECT_EQ(obj->Count(), 2);  // one outside reference, one holder
  held->Unhold();
  EXPECT_EQ(obj->Count(), 1);
  EXPECT_FALSE(obj->IsHeld());
  held->Unhold();  // without a holder: nothing
  EXPECT_EQ(obj->Count(), 1);
  EXPECT_EQ(FT.destroyed, 0);
  held = nullptr;
  EXPECT_EQ(FT.destroyed, 1);
}

TEST_F(HeldTest, FreeingAHeldObjectDirectlyDestroysItOnce) {
  IPtr<IQvHeldObject> held;
  TProbe* obj = Make(held);
  held->Hold();
  // Detaching hands over the reference without releasing it, and the release by hand then takes
  // the count from 2 to 1.
  held.detach()->Release();  // only the holder keeps it now
  // The holder's reference is still counted at this point. Letting go of it during destruction
  // must not lead to a second delete.
  delete obj;
  EXPECT_EQ(FT.destroyed, 1);
}

// ---- reference-count policies ----

// A class that keeps its own count through the policy class.
class TSelfCounted : public vcl::TObject, public IProbe {
 public:
  explicit TSelfCounted(int* ADestroyed) : FDestroyed(ADestroyed) {
    // Sets the count to 1 for the time of construction, so a reference taken and dropped meanwhile
    // cannot bring it to zero. EndConstruction takes that 1 away again.
    qrl::TQvRefCountImplementation::MyNewInstance(FRefCount);
  }
  ~TSelfCounted() override { ++*FDestroyed; }
  void EndConstruction() { qrl::TQvRefCountImplementation::MyAfterConstruction(FRefCount); }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    return qrl::TQvRefCountImplementation::QueryInterface<TSelfCounted, IProbe>(this, AIid, AObj);
  }
  int32_t AddRef() noexcept override { return qrl::TQvRefCountImplementation::AddRef(FRefCount); }
  // The policy gets the object as well as the counter because it deletes the object at zero.
  // FRefCount is part of that object, so it must not be read after such a release.
  int32_t Release() noexcept override { return qrl::TQvRefCountImplementation::Release(this, FRefCount); }
  int Value() override { return 3; }
  int32_t FRefCount = 0;

 private:
  int* FDestroyed;
};

TEST(QRLObjects, RefCountPolicyReleaseFreesOnlyAtTheLastReference) {
  struct Row {
    int refs;          // count before the release
    int32_t expected;  // what the release returns
    int destroyed;
  };
  static const Row rows[] = {{1, 0, 1}, {2, 1, 0}, {3, 2, 0}};
  for (const Row& row : rows) {
    int destroyed = 0;
    auto* obj = new TSelfCounted(&destroyed);
    EXPECT_EQ(obj->FRefCount, 1) << "counted while constructing";
    obj->EndConstruction();
    EXPECT_EQ(obj->FRefCount, 0);
    // AddRef returns the new count, so with refs at 3 the answers are 1, 2 and 3.
    for (int i = 0; i < row.refs; ++i) EXPECT_EQ(obj->AddRef(), i + 1);
    // In the first row this call deletes obj, so the lines after it look at the local destroyed
    // and not at the object.
    EXPECT_EQ(qrl::TQvRefCountImplementation::Release(obj, obj->FRefCount), row.expected) << row.refs;
    EXPECT_EQ(destroyed, row.destroyed) << row.refs;
    // Rows two and three still have 1 and 2 references counted, but no pointer owns them, so the
    // survivor is deleted directly to avoid a leak.
    if (!destroyed) delete obj;
  }
}

TEST(QRLObjects, PolicyQueryInterface) {
  int destroyed = 0;
  {
    auto* obj = new TSelfCounted(&destroyed);
    obj->EndConstruction();
    IPtr<IProbe> p(obj);
    // Starting from a non-null value shows that a failed query really writes null instead of
    // leaving the pointer alone.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(obj->QueryInterface(IAbsent::IID, &out), vcl::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IPtr<IInterface> base;
    ASSERT_TRUE(vcl::Supports(p, base));
    // One reference belongs to p and one to base. The query on the next line adds a third, which
    // ends with its statement.
    EXPECT_EQ(obj->FRefCount, 2);
    EXPECT_EQ(base.As<IProbe>()->Value(), 3);
  }
  EXPECT_EQ(destroyed, 1);
}

// Its lifetime belongs to whoever created it; AddRef and Release answer -1 and change nothing.
class TUncounted : public qrl::TQvNoRefCountObject, public IProbe {
  VCL_CLASS(TUncounted, qrl::TQvNoRefCountObject)
  VCL_INTERFACES(qrl::TQvNoRefCountObject, IProbe)
 public:
  int Value() override { return 5; }
};

TEST(QRLObjects, NoRefCountObjectIsNeverFreedByItsReferences) {
  // The object lives on the stack, so a release that tried to delete it would corrupt the program.
  TUncounted obj;
  IProbe* p = &obj;
  for (int i = 0; i < 5; ++i) {
    // One AddRef is set against two releases on purpose. A real count starting at 0 would be back
    // at 0 after the first release and would free the object.
    EXPECT_EQ(p->AddRef(), -1);
    EXPECT_EQ(p->Release(), -1);
    EXPECT_EQ(p->Release(), -1);
  }
  {
    IPtr<IProbe> a(p);
    IPtr<IInterface> b = a.As<IInterface>();
    EXPECT_EQ(b.As<IProbe>()->Value(), 5);
  }
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(obj.QueryInterface(IAbsent::IID, &out), vcl::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(qrl::TQvNoRefCountImplementation::AddRef(), -1);
  EXPECT_EQ(qrl::TQvNoRefCountImplementation::Release(), -1);
  EXPECT_EQ(obj.Value(), 5);  // still alive; freed by its owner (the stack) here
}

TEST(QRLObjects, InterfaceHolderOwnsOneReference) {
  Tally t;
  {
    IPtr<IProbe> p = vcl::New<TProbe>(&t);
    // The holder keeps its own reference beside p, which makes 2. Once p is cleared the holder's
    // is the last, so deleting the holder destroys the probe.
    auto* holder = new qrl::TQvInterfaceHolder(p.As<IInterface>());
    EXPECT_EQ(static_cast<TProbe*>(p.get())->Count(), 2);
    EXPECT_EQ(holder->GetInterface().As<IProbe>()->Value(), 7);
    p = nullptr;
    EXPECT_EQ(t.destroyed, 0);
    delete holder;
  }
  EXPECT_EQ(t.destroyed, 1);
}

// ---- objects living in a context ----

class TLiving : public qrl::TQRLInterfacedObject2 {
  VCL_CLASS(TLiving, qrl::TQRLInterfacedObject2)
 public:
  explicit TLiving(std::vector<std::string>* ALog) : FLog(ALog) {}
  std::vector<std::string>* FLog;

 protected:
  // Recording whether the context is set shows the order of steps: a disposal logged as connected
  // ran before the reference to the context was dropped.
  void DoDispose() override { FLog->push_back(FAppContext ? "dispose(connected)" : "dispose(alone)"); }
  void AfterConnect() override { FLog->push_back(FAppContext ? "connect" : "connect(nil)"); }
};

TEST(QRLObjects, ObjectInAContextConnectsAndDisposes) {
  std::vector<std::string> log;
  IPtr<qrl::IQvApplicationContext> ctx = vcl::New<qrl::TQvApplicationContext>();
  {
    IPtr<qrl::IQvAppContext2> obj = vcl::New<TLiving>(&log);
    EXPECT_EQ(obj.As<qrl::IQvAppContext>()->GetAppContext(), nullptr);
    obj->ConnectToAppContext(ctx);
    EXPECT_EQ(obj.As<qrl::IQvAppContext>()->GetAppContext(), ctx);
    // One reference is the local ctx and the other is the object's. Disposal gives the second
    // back, so the count returns to 1 below.
    EXPECT_EQ(static_cast<qrl::TQvApplicationContext*>(ctx.get())->RefCount(), 2);
    obj.As<qrl::IQvDisposable>()->Dispose();
    EXPECT_EQ(obj.As<qrl::IQvAppContext>()->GetAppContext(), nullptr);
    EXPECT_EQ(static_cast<qrl::TQvApplicationContext*>(ctx.get())->RefCount(), 1);
    // A disposed object can be connected again. This gives the second connect and dispose pair in
    // the log.
    obj->ConnectToAppContext(ctx);
  }  // destruction disposes again, with the context still connected
  // No "connect(nil)" appears, so dropping the context during disposal does not go through
  // AfterConnect.
  EXPECT_EQ(log, (std::vector<std::string>{"connect", "dispose(connected)", "connect", "dispose(connected)"}));
  EXPECT_EQ(static_cast<qrl::TQvApplicationContext*>(ctx.get())->RefCount(), 1);
}

// A context that holds one object (as a context holds its add-ins).
class THoldingContext : public vcl::TInterfacedObject, public qrl::IQvApplicationContext {
  VCL_CLASS(THoldingContext, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvApplicationContext)
 public:
  // Once the held object is connected to this context the two keep each other alive, until the
  // object moves to another context.
  IPtr<IInterface> FHeld;
  void GetExtension(const vcl::TGUID&, IPtr<IInterface>&) override {}
  bool TryGetExtension(const vcl::TGUID&, IPtr<IInterface>&) override { return false; }
  vcl::HRESULT QueryExtension(const vcl::TGUID&, IPtr<IInterface>&) override { return vcl::E_NOINTERFACE; }
};

// An object kept alive only by itself (until its disposal) or by its context.
class TKeptAlive : public TLiving {
  VCL_CLASS(TKeptAlive, TLiving)
 public:
  TKeptAlive(std::vector<std::string>* ALog, int* ADestroyed) : TLiving(ALog), FDestroyed(ADestroyed) {}
  ~TKeptAlive() override { ++*FDestroyed; }
  IPtr<IInterface> FSelf;

 protected:
  void DoDispose() override {
    TLiving::DoDispose();
    // This may drop the last reference while DoDispose is still running, so the caller has to keep
    // the object in existence until the disposal is complete.
    FSelf = nullptr;
  }

 private:
  int* FDestroyed;
};

// Disposing of an object, or connecting it to another context, lets go of the last reference to it
// (its own, or the context's it leaves): the step is finished first, and the object then destroyed
// once.
TEST(QRLObjects, AStepLettingGoOfTheLastReferenceFinishesBeforeTheObjectGoes) {
  // In each row setUp arranges that one reference remains after the outside one is gone, and step
  // makes the object lose it from within its own method. The log lists the hooks expected in
  // order, including the disposal that comes with destruction.
  static const struct {
    const char* name;
    void (*setUp)(TKeptAlive&, IPtr<THoldingContext>&);
    void (*step)(TKeptAlive&, const IPtr<THoldingContext>&);
    std::vector<std::string> log;
  } rows[] = {
      {"Dispose dropping its own reference",
       [](TKeptAlive& AObj, IPtr<THoldingContext>&) { AObj.FSelf = IPtr<IInterface>(vcl::Identity(&AObj)); },
       [](TKeptAlive& AObj, const IPtr<THoldingContext>&) {
         static_cast<qrl::IQvDisposable&>(AObj).Dispose();
       },
       {"dispose(alone)", "dispose(alone)"}},
      {"ConnectToAppContext leaving the context that held it",
       [](TKeptAlive& AObj, IPtr<THoldingContext>& AOld) {
         AOld = vcl::New<THoldingContext>();
         AOld->FHeld = IPtr<IInterface>(vcl::Identity(&AObj));
         static_cast<qrl::IQvAppContext2&>(AObj).ConnectToAppContext(AOld);
         AOld = nullptr;  // kept by the object, which it keeps
       },
       [](TKeptAlive& AObj, const IPtr<THoldingContext>& ANew) {
         // Leaving the old context drops its last reference. That context then releases FHeld, the
         // last reference to the object whose method is still running. The log shows AfterConnect
         // called for the new context before the final disposal.
         static_cast<qrl::IQvAppContext2&>(AObj).ConnectToAppContext(ANew);
       },
       {"connect", "connect", "dispose(connected)"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> log;
    int destroyed = 0;
    IPtr<THoldingContext> other;
    TKeptAlive* object = nullptr;
    {
      IPtr<qrl::IQvDisposable> obj = vcl::New<TKeptAlive>(&log, &destroyed);
      object = static_cast<TKeptAlive*>(obj.get());
      row.setUp(*object, other);
    }
    // An assertion that stops the test, because the step below would otherwise call into a
    // destroyed object.
    ASSERT_EQ(destroyed, 0);
    IPtr<THoldingContext> next = vcl::New<THoldingContext>();
    // The object is gone when this returns, so only the counters, the log and next are examined
    // afterwards.
    row.step(*object, next);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(log, row.log);
    EXPECT_EQ(next->RefCount(), 1) << "the object gone lets go of its context";
  }
}

}  // namespace

namespace {

class TFailingDispose : public qrl::TQRLInterfacedObject2 {
  VCL_CLASS(TFailingDispose, qrl::TQRLInterfacedObject2)
 public:
  explicit TFailingDispose(int* ADestroyed) : FDestroyed(ADestroyed) {}
  ~TFailingDispose() override { ++*FDestroyed; }

 protected:
  // Throws on every call, so both the explicit disposal and the one at the last release meet the
  // exception.
  void DoDispose() override { throw vcl::EInvalidOperation(u"cannot let go"); }

 private:
  int* FDestroyed;
};

// Disposal that takes references to its own object and drops them again, as a disposal that hands
// the object to a helper does: the last release still destroys it, once.
class TSelfTouchingDispose : public qrl::TQRLInterfacedObject2 {
  VCL_CLASS(TSelfTouchingDispose, qrl::TQRLInterfacedObject2)
 public:
  explicit TSelfTouchingDispose(int* ADestroyed) : FDestroyed(ADestroyed) {}
  ~TSelfTouchingDispose() override { ++*FDestroyed; }
  int32_t InnerRelease = -99;

 protected:
  void DoDispose() override {
    IPtr<qrl::IQvDisposable> self(this);
    IPtr<qrl::IQvAppContext> other = self.As<qrl::IQvAppContext>();
    qrl::IQvDisposable* raw = this;
    raw->AddRef();
    // During the explicit Dispose the outside pointer, self, other and raw make 4 references, so
    // this release returns 3.
    InnerRelease = raw->Release();
  }

 private:
  int* FDestroyed;
};

TEST(QRLObjects, DisposalTakingReferencesToItsObjectStillDestroysIt) {
  int destroyed = 0;
  TSelfTouchingDispose* object = nullptr;
  {
    IPtr<qrl::IQvDisposable> obj = vcl::New<TSelfTouchingDispose>(&destroyed);
    object = static_cast<TSelfTouchingDispose*>(obj.get());
    obj->Dispose();  // by hand, while alive: the references count as usual
    EXPECT_EQ(object->RefCount(), 1);
    EXPECT_GT(object->InnerRelease, 0);
  }  // the last release disposes again
  EXPECT_EQ(destroyed, 1);
}

TEST(QRLObjects, FailingDisposeAtTheLastReleaseStillDestroys) {
  int destroyed = 0;
  IPtr<qrl::IQvDisposable> obj = vcl::New<TFailingDispose>(&destroyed);
  EXPECT_THROW(obj->Dispose(), vcl::EInvalidOperation) << "an explicit Dispose reports it";
  // The last release disposes too, but the exception must stop there and the destructor must still
  // run.
  EXPECT_NO_THROW(obj = nullptr);
  EXPECT_EQ(destroyed, 1);
}

}  // namespace

namespace {

class TCountedDispose : public qrl::TQRLInterfacedObject2 {
  VCL_CLASS(TCountedDispose, qrl::TQRLInterfacedObject2)
 public:
  // The counters are atomic because the last release, and with it the disposal and destructor, may
  // happen on either thread.
  TCountedDispose(std::atomic<int>* ADisposed, std::atomic<int>* ADestroyed)
      : FDisposed(ADisposed), FDestroyed(ADestroyed) {}
  ~TCountedDispose() override { ++*FDestroyed; }

 protected:
  void DoDispose() override { ++*FDisposed; }

 private:
  std::atomic<int>* FDisposed;
  std::atomic<int>* FDestroyed;
};

// Two threads drop the last two references at the same moment, many times over: whichever of them
// is the last, the object is disposed of before it goes, exactly once.
TEST(QRLObjects, LastTwoReferencesDroppedAtOnceDisposeOnce) {
  constexpr int kRounds = 20000;
  std::atomic<int> disposed{0}, destroyed{0};
  // One round seldom hits the critical moment, hence the many repetitions. The lambda supplies a
  // new object, whose query result is the reference handed over.
  releaserace::DropLastTwoReferencesAtOnce<qrl::IQvDisposable>(kRounds, [&] {
    return vcl::New<TCountedDispose>(&disposed, &destroyed).As<qrl::IQvDisposable>();
  });
  // A total above kRounds would mean an object destroyed or disposed of twice, and one below it an
  // object that was missed.
  EXPECT_EQ(destroyed.load(), kRounds);
  EXPECT_EQ(disposed.load(), kRounds);
}

}  // namespace
