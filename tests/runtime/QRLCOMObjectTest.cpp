// The platform's COM-object bases (TQRLCOMObject, TQvCOMObject).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ReleaseRace.h"
#include "base/ComObjDoubles.h"
#include "base/Utf.h"
#include "runtime/QRLObjects.h"

namespace {

using qrl::IQvCOMObject;
using qrl::IQvHeldObject;
using qrl::IQvInstance;
using vcl::IInterface;
using vcl::IPtr;

// An interface of the probe's own, so that the tests can reach the object through something other
// than the platform's interfaces.
struct IComProbe : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5D7A9C31-2E4F-4A6B-8C0D-1E2F3A4B5C01}");
  virtual int Value() = 0;
};

constexpr vcl::TGUID CLSID_Probe = vcl::GuidOf("{5D7A9C31-2E4F-4A6B-8C0D-1E2F3A4B5C10}");

// What the probe's destruction did, and switches that make it misbehave. It lives outside the
// object because it is read after the object is gone.
struct TComTally {
  int destroyed = 0;
  // Count returned by the Release inside the destructor; -99 means that it didn't run.
  int32_t innerRelease = -99;
  bool selfRefInDestructor = false;
  bool failBeforeDestruction = false;
  bool selfRefBeforeDestruction = false;
};
TComTally gTally;
// Counted apart from the tally: objects of one test may go on several threads at once.
std::atomic<int> gBeforeDestructions{0}, gDestructions{0};

// Object under test. On request it takes references to itself while it is being destroyed, or
// throws from the hook before destruction, and it counts both steps.
class TComProbe : public qrl::TQvCOMObject, public IComProbe {
  VCL_CLASS(TComProbe, qrl::TQvCOMObject)
  VCL_COM_INTERFACES(qrl::TQvCOMObject, IComProbe)
 public:
  ~TComProbe() override {
    // These references bring the count up and back to its floor during destruction. Each such
    // return must not start a second destruction, which would show as destroyed == 2.
    if (gTally.selfRefInDestructor) {
      IComProbe* self = this;
      self->AddRef();
      gTally.innerRelease = self->Release();
      IPtr<IComProbe> again(this);
      IPtr<IInterface> identity = again.As<IInterface>();
    }
    ++gTally.destroyed;
    ++gDestructions;
  }
  int Value() override { return 21; }
  void BeforeDestruction() override {
    // Counted before anything can throw, so a failing hook is counted as well.
    ++gBeforeDestructions;
    if (gTally.selfRefBeforeDestruction) {
      IPtr<IComProbe> self(this);
      IPtr<IInterface> identity = self.As<IInterface>();
    }
    if (gTally.failBeforeDestruction) throw vcl::EInvalidOperation(u"cannot let go");
  }
};

class QRLCOMObjectTest : public ::testing::Test {
 protected:
  // The tally is global, so each test has to start from a clean one.
  void SetUp() override { gTally = TComTally(); }
  // A new probe through its factory, as the interface asked for; the object beside it.
  template <class I>
  IPtr<I> Make(TComProbe** AObject = nullptr) {
    IPtr<I> result = FFactory.CreateComObject().As<I>();
    // The instance pointer is borrowed and adds no reference; the temporary interface is released
    // at the end of the statement. The object is valid only as long as the caller keeps a
    // reference.
    if (AObject) *AObject = dynamic_cast<TComProbe*>(result.template As<IQvInstance>()->GetInstance());
    return result;
  }
  vcl::TComObjectFactory FFactory{TComProbe::StaticClass(), CLSID_Probe};
};

// The last Release destroys the object exactly once, returns 0 and lets no exception out, even
// when the hook throws.
TEST_F(QRLCOMObjectTest, GuardedReleaseDestroysOnce) {
  struct Row {
    const char* what;
    bool selfRef, failBefore, selfRefBefore;
  };
  const Row rows[] = {
      {"plain", false, false, false},
      {"references taken inside the destructor", true, false, false},
      {"failing hook before destruction", false, true, false},
      {"references taken by the hook before destruction", false, false, true},
  };
  for (const Row& row : rows) {
    gTally = TComTally();
    gTally.selfRefInDestructor = row.selfRef;
    gTally.failBeforeDestruction = row.failBefore;
    gTally.selfRefBeforeDestruction = row.selfRefBefore;
    TComProbe* obj = nullptr;
    IPtr<IComProbe> p = Make<IComProbe>(&obj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->RefCount(), 1) << row.what;
    // Detaching hands the reference over to the raw pointer, so the Release below is the last one
    // and its result can be read.
    IComProbe* raw = p.detach();
    EXPECT_EQ(raw->Release(), 0) << row.what;
    EXPECT_EQ(gTally.destroyed, 1) << row.what;
    if (row.selfRef) {
      // Inside the destructor the count seen by the extra pair of calls goes back to 0, not below
      // it.
      EXPECT_EQ(gTally.innerRelease, 0) << row.what;
    }
  }
}

TEST_F(QRLCOMObjectTest, FreeingWithReferencesOutstandingRaisesNothing) {
  TComProbe* obj = nullptr;
  IPtr<IComProbe> p = Make<IComProbe>(&obj);
  obj->ObjAddRef();
  // Gives up the pointer without a release: two references are still counted when the object is
  // deleted directly.
  p.detach();
  EXPECT_NO_THROW(delete obj);
  EXPECT_EQ(gTally.destroyed, 1);
}

TEST_F(QRLCOMObjectTest, ConcurrentReferencesDestroyOnce) {
  {
    TComProbe* obj = nullptr;
    IPtr<IComProbe> p = Make<IComProbe>(&obj);
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
      threads.emplace_back([p] {
        for (int k = 0; k < 2000; ++k) {
          IPtr<IComProbe> local = p;
          IPtr<IInterface> identity = local.As<IInterface>();
        }
      });
    for (auto& th : threads) th.join();
    // After the joins the threads' copies are gone and only p is left.
    EXPECT_EQ(obj->RefCount(), 1);
  }
  EXPECT_EQ(gTally.destroyed, 1);
}

// Two threads drop the last two references of each of many objects at the same moment: the
// release that destroys an object always runs its BeforeDestruction first, once.
TEST_F(QRLCOMObjectTest, LastTwoReferencesDroppedAtOnceRunBeforeDestructionOnce) {
  // Many rounds, because one round may well miss the moment when both releases overlap.
  constexpr int kRounds = 20000;
  gBeforeDestructions = 0;
  gDestructions = 0;
  releaserace::DropLastTwoReferencesAtOnce<IComProbe>(kRounds, [this] { return Make<IComProbe>(); });
  EXPECT_EQ(gDestructions.load(), kRounds);
  EXPECT_EQ(gBeforeDestructions.load(), kRounds);
}

TEST_F(QRLCOMObjectTest, InstanceAndClassID) {
  TComProbe* obj = nullptr;
  IPtr<IQvCOMObject> com = Make<IQvCOMObject>(&obj);
  EXPECT_EQ(com->GetCOMCLSID(), CLSID_Probe);
  // The instance is the TObject part of the object, so the cast is needed to compare the same
  // address.
  EXPECT_EQ(com.As<IQvInstance>()->GetInstance(), static_cast<vcl::TObject*>(obj));
  EXPECT_EQ(com.As<IComProbe>()->Value(), 21);
  EXPECT_TRUE(obj->IsValidObject());
  char expected[64];
  // The description holds the address of the TQRLCOMObject part, as 16 upper-case hexadecimal
  // digits.
  std::snprintf(expected, sizeof expected, "TComProbe (%016llX)",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(static_cast<qrl::TQRLCOMObject*>(obj))));
  EXPECT_EQ(vcl::StringToUtf8(obj->GetDebugDescription()), expected);
}

// Only the object's own class counts: the name of its parent fails, as do other letter case, a
// shorter name and a trailing space.
TEST_F(QRLCOMObjectTest, FastClassNameIsComparesTheOwnNameExactly) {
  struct Row {
    const char* name;
    bool expected;
  };
  const Row rows[] = {
      {"TComProbe", true},   {"tcomprobe", false},    {"TCOMPROBE", false}, {"TQvCOMObject", false},
      {"TComProb", false},   {"TComProbe ", false},   {"", false},
  };
  TComProbe* obj = nullptr;
  IPtr<IComProbe> p = Make<IComProbe>(&obj);
  for (const Row& row : rows) {
    EXPECT_EQ(obj->FastClassNameIs(row.name), row.expected) << row.name;
    EXPECT_EQ(qrl::TQRLCOMObject::FastClassNameIs(TComProbe::StaticClass(), row.name), row.expected) << row.name;
  }
  EXPECT_TRUE(qrl::TQRLCOMObject::FastClassNameIs(qrl::TQvCOMObject::StaticClass(), "TQvCOMObject"));
}

// ---- holder ----

TEST_F(QRLCOMObjectTest, HoldKeepsTheObjectAliveUntilUnhold) {
  TComProbe* obj = nullptr;
  IPtr<IQvHeldObject> held = Make<IQvHeldObject>(&obj);
  held->Hold();
  EXPECT_EQ(obj->RefCount(), 2);
  EXPECT_TRUE(obj->IsHeld());
  // A raw pointer without a reference, usable below only because the holder keeps the object
  // alive.
  IQvHeldObject* raw = held.get();
  held = nullptr;  // the last outside reference
  EXPECT_EQ(gTally.destroyed, 0);
  raw->Unhold();  // the holder's reference was the last
  EXPECT_EQ(gTally.destroyed, 1);
}

TEST_F(QRLCOMObjectTest, HoldTwiceLeavesOneHolder) {
  TComProbe* obj = nullptr;
  IPtr<IQvHeldObject> held = Make<IQvHeldObject>(&obj);
  held->Hold();
  held->Hold();
  // The second Hold adds no reference, so a single Unhold is enough; holds are not nested.
  EXPECT_EQ(obj->RefCount(), 2);  // one outside reference, one holder
  held->Unhold();
  EXPECT_EQ(obj->RefCount(), 1);
  EXPECT_FALSE(obj->IsHeld());
  held->Unhold();  // without a holder: nothing
  EXPECT_EQ(obj->RefCount(), 1);
  held = nullptr;
  EXPECT_EQ(gTally.destroyed, 1);
}

TEST_F(QRLCOMObjectTest, FreeingAHeldObjectDirectlyDestroysItOnce) {
  TComProbe* obj = nullptr;
  IPtr<IQvHeldObject> held = Make<IQvHeldObject>(&obj);
  held->Hold();
  // Drops the outside reference by hand; held is empty afterwards and won't release again.
  held.detach()->Release();  // only the holder keeps it now
  // Deleting must also deal with the holder's reference without destroying the object a second
  // time.
  delete obj;
  EXPECT_EQ(gTally.destroyed, 1);
}

using TOuter = vcltest::TAggregatingOuter;

// Inside an outer object, ordinary references go to the outer count. The hold has to go to the
// inner object's own count, or it would keep the outer one alive.
TEST_F(QRLCOMObjectTest, AggregatedObjectHoldsOnItsOwnCount) {
  IPtr<TOuter> outer = vcl::New<TOuter>(FFactory);
  IPtr<IQvHeldObject> held = IPtr<IInterface>(static_cast<IInterface*>(outer.get())).As<IQvHeldObject>();
  auto* inner = dynamic_cast<TComProbe*>(held.As<IQvInstance>()->GetInstance());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(held.As<IQvCOMObject>()->GetCOMCLSID(), CLSID_Probe);
  const int32_t outerCount = outer->RefCount();
  held->Hold();
  EXPECT_EQ(inner->RefCount(), 2) << "the holder keeps the inner identity";
  EXPECT_EQ(outer->RefCount(), outerCount);
  held->Unhold();
  EXPECT_EQ(inner->RefCount(), 1);
  held = nullptr;
  // The outer object's end releases the inner one, which is destroyed just once.
  outer = nullptr;
  EXPECT_EQ(gTally.destroyed, 1);
}

}  // namespace
