// The object and interface parameters with the reference-counted object Variants registered.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "QvErrorCode.h"
#include "base/Component.h"
#include "base/Interface.h"
#include "base/Variant.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "runtime/VariantARC.h"

using namespace core;

namespace {

// Adds one to a caller's counter when destroyed, so a test can tell whether a parameter freed the
// object it holds. The counter is held by reference and must outlive the object.
class TThing : public vcl::TObject {
  VCL_CLASS(TThing, vcl::TObject)
 public:
  explicit TThing(int& ADead) : FDead(ADead) {}
  ~TThing() override { ++FDead; }

 private:
  int& FDead;
};

class TToken : public vcl::TInterfacedObject {
  VCL_CLASS(TToken, vcl::TInterfacedObject)
};

using coretest::QvCode;

// Each test runs with the ARC Variant type registered. A test that unregisters it midway must
// register it again before it ends, because TearDown finalizes the unit once more.
class ObjectParameter : public ::testing::Test {
 protected:
  void SetUp() override { qrl::InitializeVariantARCUnit(); }
  void TearDown() override { qrl::FinalizeVariantARCUnit(); }
};

TEST_F(ObjectParameter, HoldsTheObjectInAnExpropriatedARCVariantAndNeverFreesIt) {
  int dead = 0;
  TThing thing(dead);
  {
    // The list lives in an inner block so that it is destroyed before the object, which sits on
    // the stack; the count checked after the block then covers the parameter's destructor as well.
    TQvParameters list;
    auto* o = list.NewFromDataType(dtObject, u"Obj");
    EXPECT_EQ(o->AsString(), u"");
    EXPECT_EQ(o->AsObject(), nullptr);
    o->SetAsObject(&thing);
    EXPECT_EQ(o->AsObject(), &thing);
    EXPECT_EQ(o->AsString(), u"TThing");
    const vcl::Variant v = o->AsVariant();
    ASSERT_TRUE(qrl::VarIsARC(v)) << "a script reading it gets the object";
    EXPECT_TRUE(qrl::VarARCInfo(v)->FExpropriated);
    // Converted to a 64-bit integer, the ARC Variant gives the object's address.
    EXPECT_EQ(vcl::VarAsType(v, vcl::varInt64).AsInt64(), reinterpret_cast<intptr_t>(&thing));

    std::unique_ptr<TQvParameter> copy(o->Clone());
    EXPECT_EQ(copy->AsObject(), &thing);
    EXPECT_TRUE(o->IsSameValue(copy.get(), ckBasic));
    EXPECT_EQ(qrl::VarARCRefCount(v), 3) << "the parameter, its clone and the local copy";
    copy.reset();
    o->ClearData();
    EXPECT_EQ(o->AsObject(), nullptr);
    EXPECT_TRUE(vcl::VarIsEmpty(o->AsVariant()));
    EXPECT_EQ(dead, 0);
    o->SetAsObject(&thing);
  }
  EXPECT_EQ(dead, 0) << "destroying the parameter leaves the object alone";
}

TEST_F(ObjectParameter, AComponentFreedByItsOwnerIsReportedInsteadOfHandedOut) {
  auto* owner = new vcl::TComponent(nullptr);
  auto* part = new vcl::TComponent(owner);
  TQvParameters list;
  auto* o = list.NewFromDataType(dtObject, u"Part");
  o->SetAsObject(part);
  EXPECT_EQ(o->AsObject(), part);
  // Freeing the owner frees the part while the parameter still refers to it. Reading the object
  // and reading the text then raise different exceptions, but ClearData still works and brings the
  // parameter back to null.
  owner->Free();
  EXPECT_THROW(o->AsObject(), qrl::EVariantARCUseAfterInstanceRelease);
  EXPECT_THROW(o->AsString(), qrl::EVariantARCInvalidUse);
  o->ClearData();
  EXPECT_EQ(o->AsObject(), nullptr);
}

TEST_F(ObjectParameter, NoDataFormAndAPlainIntegerVariantWithoutTheARCType) {
  TQvObjectParameter o;
  TQvInterfaceParameter i;
  char buf[8] = {};
  EXPECT_EQ(QvCode([&] { o.GetData(buf, 8); }), 9);
  EXPECT_EQ(QvCode([&] { o.SetData(buf, 8); }), 9);
  EXPECT_EQ(QvCode([&] { i.GetData(buf, 8); }), 9);
  EXPECT_EQ(QvCode([&] { i.SetData(buf, 8); }), 9);

  vcl::IPtr<vcl::IInterface> token = vcl::New<TToken>().As<vcl::IInterface>();
  i.SetAsInterface(token);
  EXPECT_EQ(i.AsInterface(), token);
  EXPECT_EQ(i.AsString(), u"") << "whatever it holds";
  i.ClearData();
  EXPECT_EQ(i.AsInterface(), nullptr);

  // Without the registered type a parameter keeps the address as a plain 64-bit integer Variant,
  // yet AsObject still gives back the object.
  qrl::FinalizeVariantARCUnit();
  int dead = 0;
  TThing thing(dead);
  o.SetAsObject(&thing);
  EXPECT_EQ(o.AsVariant().VarType(), vcl::varInt64);
  EXPECT_EQ(o.AsObject(), &thing);
  o.ClearData();
  EXPECT_EQ(o.AsVariant().VarType(), vcl::varInt64) << "nil as the integer 0";
  EXPECT_EQ(o.AsObject(), nullptr);
  qrl::InitializeVariantARCUnit();
}

}  // namespace
