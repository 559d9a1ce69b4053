/*
 * Checks the life of COM objects made through a class factory: their reference counts during and
 * after construction, their destruction, aggregation under an outer object, and the class
 * manager's lookup of factories. The fixture clears the shared gTally and registers one factory
 * for TComProbe. The probe's Initialize and destructor write what they saw into gTally, and two
 * switches in it, set before the object is made, steer them. Results are read from the tally
 * because the object is gone by the time its destruction is checked.
 */
#include "base/ComObj.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ComObjDoubles.h"

namespace {

using vcl::IInterface;
using vcl::IPtr;

struct IProbe : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8E0C2A41-6B3D-4F5E-A1B2-C3D4E5F60701}");
  virtual int Value() = 0;
};
struct IAbsent : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8E0C2A41-6B3D-4F5E-A1B2-C3D4E5F60702}");
};

constexpr vcl::TGUID CLSID_Probe = vcl::GuidOf("{8E0C2A41-6B3D-4F5E-A1B2-C3D4E5F60710}");
constexpr vcl::TGUID CLSID_Other = vcl::GuidOf("{8E0C2A41-6B3D-4F5E-A1B2-C3D4E5F60711}");

// What the probes saw; reset by each test.
struct Tally {
  int destroyed = 0;
  // Starts at -1, so the 1 a test expects also proves that Initialize ran.
  int32_t countInInitialize = -1;
  bool controlledInInitialize = false;
  int32_t innerRelease = -99;  // what a release taken inside the destructor answered
  bool failInitialize = false;
  bool selfRefInDestructor = false;
};
Tally gTally;

class TComProbe : public vcl::TComObject, public IProbe {
  VCL_CLASS(TComProbe, vcl::TComObject)
  VCL_COM_INTERFACES(vcl::TComObject, IProbe)
 public:
  ~TComProbe() override {
    // The pair takes the count up and back to zero while the object is already being destroyed. A
    // Release that began a second destruction here would raise the destroyed count twice. The
    // smart pointer then repeats the pair.
    if (gTally.selfRefInDestructor) {
      IProbe* self = this;
      self->AddRef();
      gTally.innerRelease = self->Release();
      IPtr<IProbe> again(this);
    }
    ++gTally.destroyed;
  }
  int Value() override { return 11; }

 protected:
  void Initialize() override {
    // Recorded before the throw below, so the tally is filled for a failing start too.
    gTally.countInInitialize = RefCount();
    gTally.controlledInInitialize = Controller() != nullptr;
    IPtr<IProbe> self(this);  // taken and dropped while constructing: must not free the object
    if (gTally.failInitialize) throw vcl::EInvalidOperation(u"cannot start");
  }
};

// A class without a factory of its own.
class TUnregistered : public vcl::TComObject {
  VCL_CLASS(TUnregistered, vcl::TComObject)
 public:
  // Counts into the same tally as TComProbe, which lets a test see that an object refused for want
  // of a factory is still destroyed.
  ~TUnregistered() override { ++gTally.destroyed; }
};

class ComObjTest : public ::testing::Test {
 protected:
  void SetUp() override { gTally = Tally(); }
  // Registered for the length of one test: the destructor takes the factory out of the class
  // manager, so the next test can register the same class and class ID again.
  vcl::TComObjectFactory FFactory{TComProbe::StaticClass(), CLSID_Probe};
};

TEST_F(ComObjTest, NewFindsTheFactoryAndCountsFromOne) {
  {
    IPtr<TComProbe> obj = vcl::New<TComProbe>();
    EXPECT_EQ(gTally.countInInitialize, 1) << "Initialize runs while construction still counts";
    EXPECT_FALSE(gTally.controlledInInitialize);
    // No reference from construction is left over: obj accounts for the whole count.
    EXPECT_EQ(obj->RefCount(), 1);
    EXPECT_EQ(obj->Factory(), &FFactory);
    EXPECT_EQ(obj->Controller(), nullptr);
    // The temporary identity pointer drops its reference at the end of the statement, which leaves
    // obj and probe.
    IPtr<IProbe> probe = IPtr<IInterface>(obj.get()).As<IProbe>();
    EXPECT_EQ(obj->RefCount(), 2);
    EXPECT_EQ(probe->Value(), 11);
    // Starts non-null to show that the failed query itself clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(probe->QueryInterface(IAbsent::IID, &out), vcl::E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(obj->RefCount(), 2);
  }
  EXPECT_EQ(gTally.destroyed, 1);
}

TEST_F(ComObjTest, FactoryHandsOutTheIdentityWithTheOnlyReference) {
  IPtr<IInterface> identity = FFactory.CreateComObject();
  // A raw pointer, so that looking at the object adds nothing to the count under test.
  auto* obj = dynamic_cast<TComProbe*>(identity.get());
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->RefCount(), 1);
  EXPECT_EQ(obj->Factory(), &FFactory);
  // Every interface answers the same identity.
  IPtr<IProbe> probe = identity.As<IProbe>();
  EXPECT_EQ(probe.As<IInterface>(), identity);
  EXPECT_EQ(obj->RefCount(), 2);
  probe = nullptr;
  // This drops the last reference; obj dangles from here on and must not be used.
  identity = nullptr;
  EXPECT_EQ(gTally.destroyed, 1);
}

TEST_F(ComObjTest, FailingConstructionDestroysTheObjectAndRaises) {
  gTally.failInitialize = true;
  EXPECT_THROW(FFactory.CreateComObject(), vcl::EInvalidOperation);
  EXPECT_EQ(gTally.destroyed, 1);
  EXPECT_THROW(vcl::New<TComProbe>(), vcl::EInvalidOperation);
  EXPECT_EQ(gTally.destroyed, 2);
  try {
    vcl::New<TUnregistered>();
    ADD_FAILURE() << "a class without a factory was made";
  } catch (const vcl::EOleError& e) {
    EXPECT_EQ(e.Message(), u"Object factory for class TUnregistered missing");
  }
  // The refused TUnregistered had already been constructed when the lookup failed, so its
  // destructor adds one to the two above.
  EXPECT_EQ(gTally.destroyed, 3);
}

TEST_F(ComObjTest, ReleaseInsideTheDestructorDestroysOnce) {
  gTally.selfRefInDestructor = true;
  // The factory's identity reference is a temporary, so probe ends up with the only one and
  // clearing it starts the destruction.
  IPtr<IProbe> probe = FFactory.CreateComObject().As<IProbe>();
  probe = nullptr;
  EXPECT_EQ(gTally.destroyed, 1);
  EXPECT_EQ(gTally.innerRelease, 0);
}

using TOuter = vcltest::TAggregatingOuter;

TEST_F(ComObjTest, AggregatedObjectDelegatesToItsController) {
  int outerDestroyed = 0;
  {
    IPtr<TOuter> outer = vcl::New<TOuter>(FFactory, &outerDestroyed);
    // The outer constructor passes itself to the factory, so the controller is known before the
    // inner Initialize runs.
    EXPECT_TRUE(gTally.controlledInInitialize);
    IPtr<IInterface> outerIdentity(static_cast<IInterface*>(outer.get()));
    IPtr<IProbe> probe = outerIdentity.As<IProbe>();  // served by the inner object
    ASSERT_TRUE(probe);
    auto* inner = dynamic_cast<TComProbe*>(probe.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Controller(), outerIdentity);
    // The one reference is the outer object's FInner.
    EXPECT_EQ(inner->RefCount(), 1) << "references to its interfaces count on the outer object";
    EXPECT_EQ(outer->RefCount(), 3);  // outer, outerIdentity and probe
    // The identity asked of an inner interface is the outer one, not the inner unknown.
    EXPECT_EQ(probe.As<IInterface>(), outerIdentity);
    EXPECT_NE(outer->FInner, outerIdentity);
    // The inner unknown counts on the inner object itself.
    outer->FInner->AddRef();
    EXPECT_EQ(inner->RefCount(), 2);
    outer->FInner->Release();
    EXPECT_EQ(inner->RefCount(), 1);
  }
  EXPECT_EQ(outerDestroyed, 1);
  EXPECT_EQ(gTally.destroyed, 1) << "the outer object's last release frees the inner one";
}

TEST_F(ComObjTest, ClassManagerFindsFactoriesByClassAndClassID) {
  vcl::TComClassManager& manager = vcl::ComClassManager();
  EXPECT_EQ(manager.GetFactoryFromClass(TComProbe::StaticClass()), &FFactory);
  EXPECT_EQ(manager.GetFactoryFromClassID(CLSID_Probe), &FFactory);
  EXPECT_EQ(manager.GetFactoryFromClass(vcl::TComObject::StaticClass()), nullptr) << "a parent's class is not its";
  EXPECT_EQ(manager.GetFactoryFromClassID(CLSID_Other), nullptr);
  {
    vcl::TComObjectFactory other(TUnregistered::StaticClass(), CLSID_Other);
    EXPECT_EQ(manager.GetFactoryFromClassID(CLSID_Other), &other);
    EXPECT_EQ(other.ClassID(), CLSID_Other);
    EXPECT_EQ(other.ComClass(), TUnregistered::StaticClass());
  }
  EXPECT_EQ(manager.GetFactoryFromClassID(CLSID_Other), nullptr) << "a factory leaves with its destruction";
  EXPECT_EQ(manager.GetFactoryFromClass(TUnregistered::StaticClass()), nullptr);
}

TEST_F(ComObjTest, BadFactoriesAreRefused) {
  struct Row {
    const char* what;
    vcl::TClass cls;
    vcl::TGUID clsid;
    bool argumentError;  // EArgumentException, else EOleError
  };
  // The first two rows clash in one key each: a free class with the fixture's class ID, then the
  // fixture's class with a free ID.
  const Row rows[] = {
      {"class ID taken", TUnregistered::StaticClass(), CLSID_Probe, false},
      {"class served", TComProbe::StaticClass(), CLSID_Other, false},
      {"no COM class", vcl::TObject::StaticClass(), CLSID_Other, true},
      {"no class", nullptr, CLSID_Other, true},
  };
  for (const Row& row : rows) {
    if (row.argumentError) {
      EXPECT_THROW(vcl::TComObjectFactory(row.cls, row.clsid), vcl::EArgumentException) << row.what;
    } else {
      EXPECT_THROW(vcl::TComObjectFactory(row.cls, row.clsid), vcl::EOleError) << row.what;
    }
    // A refused factory must leave the manager as it was, neither displacing FFactory nor leaving
    // an entry behind.
    EXPECT_EQ(vcl::ComClassManager().GetFactoryFromClassID(CLSID_Probe), &FFactory) << row.what;
    EXPECT_EQ(vcl::ComClassManager().GetFactoryFromClassID(CLSID_Other), nullptr) << row.what;
  }
}

}  // namespace
