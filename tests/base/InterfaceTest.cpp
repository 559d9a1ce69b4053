#include "base/Interface.h"

#include <gtest/gtest.h>

namespace {

struct IThing : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6B1D3C52-0A4E-4F0B-9B1C-1F2E3D4C5B6A}");
  virtual int Value() = 0;
};
struct IOther : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
};

int gDestroyed = 0;
int32_t gInnerRelease = -1;  // what a release inside the destructor returned

class TThing : public vcl::TInterfacedObject, public IThing {
  VCL_CLASS(TThing, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IThing)
 public:
  TThing() {
    // A reference taken and dropped while constructing must not free the object.
    vcl::IPtr<IThing> self(this);
  }
  ~TThing() override {
    // Nor must one taken and dropped while destroying.
    { vcl::IPtr<IThing> self(this); }
    AddRef();
    gInnerRelease = Release();  // back to the being-destroyed mark alone: reads as 0, deletes nothing
    ++gDestroyed;
  }
  int Value() override { return 42; }
};

TEST(Interface, CountedConstructionAndGuardedRelease) {
  gDestroyed = 0;
  {
    vcl::IPtr<IThing> a = vcl::New<TThing>();
    EXPECT_EQ(static_cast<TThing*>(a.get())->RefCount(), 1);
    vcl::IPtr<IThing> b = a;
    EXPECT_EQ(static_cast<TThing*>(a.get())->RefCount(), 2);
    EXPECT_EQ(b->Value(), 42);
  }
  EXPECT_EQ(gDestroyed, 1);
  EXPECT_EQ(gInnerRelease, 0);
}

TEST(Interface, QueryAndSupports) {
  vcl::IPtr<IThing> a = vcl::New<TThing>();
  vcl::IPtr<vcl::IInterface> base;
  EXPECT_TRUE(vcl::Supports(a, base));
  EXPECT_FALSE(vcl::Supports<IOther>(a));
  EXPECT_THROW(a.As<IOther>(), vcl::EIntfCastError);
  EXPECT_EQ(base.As<IThing>().get(), a.get());
  EXPECT_EQ(static_cast<TThing*>(a.get())->ClassName(), u"TThing");
  EXPECT_TRUE(static_cast<TThing*>(a.get())->InheritsFrom(vcl::TInterfacedObject::StaticClass()));
}

class TFailingThing : public vcl::TInterfacedObject, public IThing {
  VCL_CLASS(TFailingThing, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IThing)
 public:
  ~TFailingThing() override { ++gDestroyed; }
  void AfterConstruction() override {
    vcl::TInterfacedObject::AfterConstruction();
    throw vcl::EInvalidOperation(u"not ready");
  }
  int Value() override { return 0; }
};

TEST(Interface, FailedAfterConstructionDestroysTheObject) {
  gDestroyed = 0;
  EXPECT_THROW(vcl::New<TFailingThing>(), vcl::EInvalidOperation);
  EXPECT_EQ(gDestroyed, 1);  // and the leak checker sees nothing left behind
}

TEST(Interface, DestroyingWithReferencesLeftAndReleaseWhileDestroying) {
  gDestroyed = 0;
  // Freeing an object that still has references outstanding is allowed and raises nothing.
  vcl::IPtr<IThing> a = vcl::New<TThing>();
  TThing* raw = static_cast<TThing*>(a.detach());
  raw->AddRef();
  EXPECT_EQ(raw->RefCount(), 2);
  delete raw;
  EXPECT_EQ(gDestroyed, 1);
}

// Each interface of an object brings its own IInterface sub-object; the object still has one count
// and one identity, whichever interface or class pointer it is reached through.
struct IThird : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3A5C7E91-B2D4-4F6A-8C1E-9D0B2F4A6C8E}");
  virtual int Third() = 0;
};

class TTwoThings : public vcl::TInterfacedObject, public IThing, public IOther {
  VCL_CLASS(TTwoThings, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IThing, IOther)
 public:
  ~TTwoThings() override { ++gDestroyed; }
  int Value() override { return 2; }
};

// A descendant adding an interface: its overriders cover the base's interfaces too.
class TThreeThings : public TTwoThings, public IThird {
  VCL_CLASS(TThreeThings, TTwoThings)
  VCL_INTERFACES(TTwoThings, IThird)
 public:
  int Third() override { return 3; }
};

TEST(Interface, EveryInterfaceCountsOnTheObjectAndAnswersOneIdentity) {
  gDestroyed = 0;
  {
    vcl::IPtr<TThreeThings> obj = vcl::New<TThreeThings>();
    vcl::IPtr<IThing> thing = obj;
    vcl::IPtr<IOther> other = thing.As<IOther>();
    vcl::IPtr<IThird> third = other.As<IThird>();
    EXPECT_EQ(obj->RefCount(), 4);
    EXPECT_EQ(third.As<IThing>()->Value(), 2);
    EXPECT_EQ(thing.As<IThird>()->Third(), 3);

    vcl::IInterface* identity = vcl::Identity(obj.get());
    EXPECT_EQ(identity, static_cast<vcl::IInterface*>(static_cast<vcl::TInterfacedObject*>(obj.get())));
    EXPECT_EQ(vcl::IPtr<vcl::IInterface>(obj).get(), identity);
    EXPECT_EQ(vcl::IPtr<vcl::IInterface>(obj.get()).get(), identity);
    for (const vcl::IPtr<vcl::IInterface>& viaInterface :
         {thing.As<vcl::IInterface>(), other.As<vcl::IInterface>(), third.As<vcl::IInterface>()})
      EXPECT_EQ(viaInterface.get(), identity);

    vcl::IPtr<IThird> found;
    EXPECT_TRUE(vcl::Supports(obj.get(), found));  // a class pointer is queried as well
    EXPECT_EQ(found.get(), third.get());
    EXPECT_EQ(obj->RefCount(), 5);
    obj = nullptr;
    thing = nullptr;
    other = nullptr;
    found = nullptr;
    EXPECT_EQ(gDestroyed, 0);
  }
  EXPECT_EQ(gDestroyed, 1);  // released through the last interface, once
}

}  // namespace
