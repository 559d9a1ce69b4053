// The marshal, its factories and the serialisable base object.
#include "data/Marshal.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/Exceptions.h"

namespace {

using data::IQvDataTreeNodePtr;
using data::IQvSerializable;
using data::IQvSerializablePtr;
using vcl::String;

// Exercises saving, loading, cloning, comparing and creating serialisable objects through the
// shared marshal, with small probe classes whose state is one number. The fixture registers two of
// them in a fresh factory and hands that factory to the marshal; the tests then go through the
// marshal or call an object or a factory directly. Two globals reach probes that the marshal
// creates itself: one counts state comparisons, the other makes coming loads throw. The marshal
// unit is initialised before a factory is registered, and teardown undoes the two steps in
// reverse.
struct IProbe : virtual IQvSerializable {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0B4F6E0A-6A53-4E0B-9C2E-5B7A0F6D1C11}");
  virtual vcl::Integer Number() = 0;
  virtual void SetNumber(vcl::Integer) = 0;
  virtual bool LoadingSeen() = 0;
};

int gDoSameAsCalls = 0;
int gFailingLoads = 0;  // how many of the next DoLoads fail

// A serialisable class that stores one number as the child "Number" and counts DoSameAs calls.
class TQvProbe : public data::TQvSerializableObject, public virtual IProbe {
  QV_SERIALIZABLE(TQvProbe, data::TQvSerializableObject)
  VCL_INTERFACES(data::TQvSerializableObject, IProbe)
 public:
  vcl::Integer Number() override { return FNumber; }
  void SetNumber(vcl::Integer AN) override { FNumber = AN; }
  bool LoadingSeen() override { return FLoadingSeen; }
  bool Loading() const { return FLoading; }

 protected:
  void DoLoad(const IQvDataTreeNodePtr& AData) override {
    // Copied while the load runs, because the flag is down again by the time the caller of Load
    // can look.
    FLoadingSeen = FLoading;
    FNumber = AData->ReadInteger(u"Number", 0);
    // The throw comes after FNumber has been overwritten, so a failing load really leaves changed
    // state to undo. Each throw uses up one count.
    if (gFailingLoads > 0) {
      --gFailingLoads;
      throw std::runtime_error("load failed");
    }
  }
  void DoSave(const IQvDataTreeNodePtr& AData) override { AData->WriteInteger(u"Number", FNumber, 0); }
  void DoClear() override { FNumber = 0; }
  // The argument is used as an IProbe unchecked, which relies on SameAs having turned away null
  // and other ClassIDs first.
  vcl::Boolean DoSameAs(const IQvSerializablePtr& AObject) override {
    ++gDoSameAsCalls;
    return AObject.As<IProbe>()->Number() == FNumber;
  }

 private:
  vcl::Integer FNumber = -1;  // Clear at construction makes it 0
  bool FLoadingSeen = false;
};

// Another class under its own ClassID.
class TQvOther : public TQvProbe {
  QV_SERIALIZABLE(TQvOther, TQvProbe)
};

// A class that claims the ClassID "Probe" too, with its own display name.
class TQvProbeTwin : public TQvProbe {
  QV_SERIALIZABLE(TQvProbeTwin, TQvProbe)
 public:
  // The ClassID collides with that of TQvProbe on purpose; the differing display name shows which
  // of the two classes a factory used.
  static String DoGetClassID(vcl::TClass) { return u"Probe"; }
  static String DoGetClassDisplayName(vcl::TClass) { return u"Dvojče"; }
};

class MarshalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gDoSameAsCalls = 0;
    gFailingLoads = 0;
    data::InitializeMarshalUnit();
    FFactory = vcl::New<data::TQvSerializableObjectFactory>();
    FFactory->RegisterClass(data::SerializableClassOf<TQvProbe>());
    FFactory->RegisterClass(data::SerializableClassOf<TQvOther>());
    data::Marshal()->RegisterFactory(FFactory);
  }
  // Expects FFactory to be registered still, so a test that takes it out has to put it back.
  void TearDown() override {
    data::Marshal()->UnregisterFactory(FFactory);
    data::FinalizeMarshalUnit();
  }
  static vcl::IPtr<IProbe> NewProbe(vcl::Integer AN) {
    auto p = vcl::New<TQvProbe>();
    p->SetNumber(AN);
    return p;
  }
  vcl::IPtr<data::TQvSerializableObjectFactory> FFactory;
};

TEST_F(MarshalTest, ClassIDsAndDisplayNamesComeFromTheClassName) {
  auto p = NewProbe(0);
  EXPECT_EQ(p->GetClassID(), u"Probe");
  EXPECT_EQ(p->GetClassDisplayName(), u"Probe");
  EXPECT_EQ(p->GetDisplayName(), u"Probe");
  auto twin = vcl::New<TQvProbeTwin>();
  EXPECT_EQ(twin->GetClassID(), u"Probe");
  EXPECT_EQ(twin->GetClassDisplayName(), u"Dvojče");
  EXPECT_EQ(p->Number(), 0) << "a new object starts cleared";
}

TEST_F(MarshalTest, SaveWritesClassIDAndContentAndLoadRebuildsTheObject) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Thing", NewProbe(42));
  auto child = root->GetChild(u"Thing");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->ReadStringAttribute(u"ClassID", u""), u"Probe");
  EXPECT_EQ(child->ReadInteger(u"Number", 0), 42);

  IQvSerializablePtr loaded = data::Marshal()->Load(root, u"thing");  // names ignore ASCII case
  ASSERT_TRUE(loaded);
  auto probe = loaded.As<IProbe>();
  EXPECT_EQ(probe->Number(), 42);
  EXPECT_TRUE(probe->LoadingSeen()) << "fLoading is set while DoLoad runs";
}

TEST_F(MarshalTest, AbsentObjectsAndChildren) {
  auto root = data::NewDataTree();
  data::Marshal()->Save(root, u"Nothing", nullptr);
  EXPECT_FALSE(root->GetFirstChild()) << "a null object adds no child";
  EXPECT_FALSE(data::Marshal()->Load(root, u"Nothing"));
  // A null node gives a null object, whereas a node that exists but has no ClassID raises.
  EXPECT_FALSE(data::Marshal()->Load(IQvDataTreeNodePtr()));
  EXPECT_FALSE(data::Marshal()->CloneObject(nullptr));
}

TEST_F(MarshalTest, UnknownOrMissingClassIDRaisesNamingIt) {
  struct Case {
    const char16_t* classID;  // null: no attribute at all
    const char16_t* message;
  };
  const Case cases[] = {
      {nullptr, u"Nepodařilo se vytvořit objekt třídy \"\"."},
      {u"Nowhere", u"Nepodařilo se vytvořit objekt třídy \"Nowhere\"."},
  };
  for (const Case& c : cases) {
    auto root = data::NewDataTree();
    if (c.classID) root->WriteStringAttribute(u"ClassID", c.classID, u"");
    try {
      data::Marshal()->Load(root);
      // Without this, a Load that returned normally would let the case pass unnoticed.
      ADD_FAILURE() << "no exception";
    } catch (const data::EQvMarshal& e) {
      EXPECT_EQ(e.Message(), c.message);
    }
  }
}

TEST_F(MarshalTest, TheFactoryRegisteredFirstWins) {
  auto second = vcl::New<data::TQvSerializableObjectFactory>();
  second->RegisterClass(data::SerializableClassOf<TQvProbeTwin>());
  // Both factories now answer to "Probe", with FFactory ahead in order of registration.
  data::Marshal()->RegisterFactory(second);
  EXPECT_EQ(data::Marshal()->CreateObject(u"Probe")->GetClassDisplayName(), u"Probe");
  EXPECT_EQ(data::Marshal()->GetClassDisplayName(u"probe"), u"Probe");

  // With the first factory gone, the same ClassID falls through to the second, so the display name
  // changes.
  data::Marshal()->UnregisterFactory(FFactory);
  EXPECT_EQ(data::Marshal()->CreateObject(u"Probe")->GetClassDisplayName(), u"Dvojče");
  EXPECT_EQ(data::Marshal()->GetClassDisplayName(u"Unknown"), u"");
  data::Marshal()->UnregisterFactory(second);
  data::Marshal()->RegisterFactory(FFactory);  // for TearDown
}

TEST_F(MarshalTest, FactoryLooksUpIgnoringCaseAndRefusesASecondRegistration) {
  auto f = vcl::New<data::TQvSerializableObjectFactory>();
  // A factory that does not know the ClassID returns null; raising is left to the marshal's Load.
  EXPECT_FALSE(f->CreateObject(u"Probe"));
  f->RegisterClass(data::SerializableClassOf<TQvProbe>());
  auto obj = f->CreateObject(u"PROBE");
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->GetClassID(), u"Probe");
  // The twin is a different class, but its ClassID is already taken, and that alone gets it
  // refused.
  EXPECT_THROW(f->RegisterClass(data::SerializableClassOf<TQvProbeTwin>()), vcl::EAssertionFailed);
  EXPECT_THROW(f->RegisterClass(nullptr), vcl::EAssertionFailed);
  f->UnregisterClass(data::SerializableClassOf<TQvProbe>());
  EXPECT_FALSE(f->CreateObject(u"Probe"));
  EXPECT_EQ(f->GetClassDisplayName(u"Probe"), u"");
  f->UnregisterClass(data::SerializableClassOf<TQvProbe>());  // absent: nothing
}

TEST_F(MarshalTest, SameAsNeedsTheExactClassIDBeforeComparingState) {
  auto a = NewProbe(5);
  EXPECT_FALSE(a->SameAs(nullptr));
  auto other = vcl::New<TQvOther>();
  // The same number as in a, so only the ClassID can make the two differ.
  other->SetNumber(5);
  EXPECT_FALSE(a->SameAs(other));
  EXPECT_EQ(gDoSameAsCalls, 0) << "another class is not compared";
  EXPECT_TRUE(a->SameAs(NewProbe(5)));
  EXPECT_FALSE(a->SameAs(NewProbe(6)));
  EXPECT_EQ(gDoSameAsCalls, 2);
}

TEST_F(MarshalTest, CloneIsADistinctObjectWithTheSameState) {
  auto a = NewProbe(7);
  IQvSerializablePtr clone = data::Marshal()->CloneObject(a);
  ASSERT_TRUE(clone);
  // Both sides are IProbe pointers before the cast, so differing addresses mean two objects, not
  // two bases of one.
  EXPECT_NE(static_cast<void*>(clone.As<IProbe>().get()), static_cast<void*>(a.get()));
  EXPECT_TRUE(clone->SameAs(a));
  clone.As<IProbe>()->SetNumber(8);
  EXPECT_EQ(a->Number(), 7);
}

TEST_F(MarshalTest, LoadClearsFirstAndAFailedOneLeavesTheObjectAsItWas) {
  auto p = vcl::New<TQvProbe>();
  p->SetNumber(9);
  p->Load(nullptr);
  EXPECT_EQ(p->Number(), 0) << "loading nothing only clears";

  auto root = data::NewDataTree();
  // The number goes straight onto the root without a ClassID: loading into an existing object
  // creates nothing.
  root->WriteInteger(u"Number", 3, 0);
  p->SetNumber(5);
  // One failure hits only the load itself: DoLoad reads 3 and throws, then the way back runs with
  // the count at 0 and restores 5.
  gFailingLoads = 1;
  EXPECT_THROW(p->Load(root), std::runtime_error);
  EXPECT_FALSE(p->Loading());
  EXPECT_EQ(p->Number(), 5) << "a failed load leaves the object as it was";
  // When even the way back fails, the object is left cleared rather than part loaded.
  gFailingLoads = 2;
  // The first failure hits the load and the second the restoring of 5, so the number ends as 0,
  // neither 3 nor 5.
  EXPECT_THROW(p->Load(root), std::runtime_error);
  EXPECT_FALSE(p->Loading());
  EXPECT_EQ(p->Number(), 0);
  // Both failures are used up, so the same object loads normally again.
  p->Load(root);
  EXPECT_EQ(p->Number(), 3);
  // Unlike Load, which takes null as nothing to read, Save insists on a node.
  EXPECT_THROW(p->Save(nullptr), vcl::EAssertionFailed);
}

}  // namespace
