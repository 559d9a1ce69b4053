#include "vcl/Interface.h"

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

}  // namespace
