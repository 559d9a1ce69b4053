// Turning an interface back into the platform COM object behind it.
#include <gtest/gtest.h>

#include "base/ComObjDoubles.h"
#include "core/QRLProperty.h"
#include "runtime/QRLObjects.h"

namespace {

using vcl::IInterface;
using vcl::IPtr;

struct IProbe : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A3C5E7F9-1B2D-4E6F-8A9B-0C1D2E3F4A01}");
  virtual int Value() = 0;
};

class TComProbe : public qrl::TQvCOMObject, public IProbe {
  VCL_CLASS(TComProbe, qrl::TQvCOMObject)
  VCL_COM_INTERFACES(qrl::TQvCOMObject, IProbe)
 public:
  int Value() override { return 1; }
};

// Hands out its instance, but is no COM object.
class TPlainInstance : public qrl::TQvInterfacedObject, public IProbe {
  VCL_CLASS(TPlainInstance, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IProbe)
 public:
  int Value() override { return 2; }
};

// Does not hand out its instance.
class TNoInstance : public vcl::TInterfacedObject, public IProbe {
  VCL_CLASS(TNoInstance, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IProbe)
 public:
  int Value() override { return 3; }
};

using TOuter = vcltest::TAggregatingOuter;

TEST(CFxCOMObjects, Interface2InstanceFindsTheCOMObject) {
  // The factory is declared before probe and outer, so it is destroyed after both; outer is built
  // from it.
  vcl::TComObjectFactory factory(TComProbe::StaticClass(), vcl::GuidOf("{A3C5E7F9-1B2D-4E6F-8A9B-0C1D2E3F4A10}"));
  EXPECT_EQ(core::CFxCOMObjects::Interface2Instance(nullptr), nullptr);

  IPtr<IProbe> probe = vcl::New<TComProbe>();
  qrl::TQvCOMObject* obj = core::CFxCOMObjects::Interface2Instance(probe.get());
  // IProbe and TQvCOMObject are separate bases of TComProbe and may lie at different addresses, so
  // the expected pointer goes down to the class first and then up to the other base.
  EXPECT_EQ(obj, static_cast<qrl::TQvCOMObject*>(static_cast<TComProbe*>(probe.get())));
  EXPECT_EQ(static_cast<TComProbe*>(probe.get())->RefCount(), 1) << "the lookup keeps no reference";

  // An aggregated object is found through the outer object's interfaces.
  IPtr<TOuter> outer = vcl::New<TOuter>(factory);
  // Going through IInterface makes As ask the outer object for IProbe, the path a client of the
  // aggregate would take.
  IPtr<IProbe> outerProbe = IPtr<IInterface>(static_cast<IInterface*>(outer.get())).As<IProbe>();
  EXPECT_EQ(core::CFxCOMObjects::Interface2Instance(outerProbe.get()),
            static_cast<qrl::TQvCOMObject*>(dynamic_cast<TComProbe*>(outerProbe.get())));
}

TEST(CFxCOMObjects, Interface2InstanceRefusesOtherObjects) {
  IPtr<IProbe> plain = vcl::New<TPlainInstance>();
  // The message is checked as well as the type, which EXPECT_THROW alone cannot do.
  try {
    core::CFxCOMObjects::Interface2Instance(plain.get());
    ADD_FAILURE() << "an object that is no COM object was taken for one";
  } catch (const vcl::EInvalidCast& e) {
    EXPECT_EQ(e.Message(), u"Invalid class typecast");
  }
  IPtr<IProbe> none = vcl::New<TNoInstance>();
  // Having no instance to hand out raises its own exception type, distinct from the bad cast
  // above.
  EXPECT_THROW(core::CFxCOMObjects::Interface2Instance(none.get()), vcl::EIntfCastError);
  // A refused lookup must leave both counts at 1, the reference its IPtr holds; an extra one would
  // keep the object alive forever.
  EXPECT_EQ(static_cast<TNoInstance*>(none.get())->RefCount(), 1);
  EXPECT_EQ(static_cast<TPlainInstance*>(plain.get())->RefCount(), 1);
}

}  // namespace
