// The host's moniker factory for the tests of the layers that make monikers of new objects: the
// factory notes what it is asked and makes monikers that take keys and are bound later, and either
// can be told to fail at one step. An application context that offers the factory.
//
//   auto factory = vcl::New<business::test::TMonikerFactoryDouble>();
//   space->AppContext = business::test::ContextWithFactory(factory);
//   factory->FailAt = business::test::TMonikerStep::Bind;      // Bind raises
#pragma once

#include <tuple>
#include <vector>

#include "business/BusinessDoubles.h"
#include "business/MonikerFactory.h"
#include "business/MonikerPackages.h"
#include "runtime/QvApplicationContext.h"

namespace business::test {

/// The steps of making a moniker for a new object at which the doubles can fail.
enum class TMonikerStep {
  None,
  NewMoniker,         // the factory raises
  NoMoniker,          // the factory answers null
  SetKeysDefinition,  // giving the moniker its keys raises
  Bind,               // binding it raises
  ReadOID,            // reading its identifier (the key of a row ordered by identifier) raises
};

/// A moniker made by the factory: no object until Bind; keeps the keys definition it is given.
class TNewMonikerDouble : public TBusinessMonikerDouble, public IQvMonikerKeys, public IQvMonikerAssignment {
  VCL_CLASS(TNewMonikerDouble, TBusinessMonikerDouble)
  VCL_INTERFACES(TBusinessMonikerDouble, IQvMonikerKeys, IQvMonikerAssignment)
 public:
  TMonikerStep FailAt = TMonikerStep::None;
  vcl::IPtr<IQvKeysDefinition> Keys;
  /// AOwned of every Bind.
  std::vector<bool> Binds;

  vcl::String GetOID() override {
    if (FailAt == TMonikerStep::ReadOID) throw vcl::Exception(u"identifier unreadable");
    return TBusinessMonikerDouble::GetOID();
  }
  vcl::IPtr<IQvKeysDefinition> GetKeysDefinition() override { return Keys; }
  void SetKeysDefinition(const vcl::IPtr<IQvKeysDefinition>& AValue) override {
    if (FailAt == TMonikerStep::SetKeysDefinition) throw vcl::Exception(u"keys refused");
    Keys = AValue;
  }
  vcl::String GetKeyValue(vcl::Integer) override { return GetOID(); }
  void SetKeyValues(const vcl::TStrings*) override { qrl::QRLSystem::NotImplemented(); }
  void Bind(const vcl::IPtr<IQvBusinessObject>& AObject, bool AOwned) override {
    if (FailAt == TMonikerStep::Bind) throw vcl::Exception(u"bind refused");
    Binds.push_back(AOwned);
    Object = AObject;
  }
  void SetOID(const vcl::String&) override { qrl::QRLSystem::NotImplemented(); }
  void AssignMoniker(const vcl::IPtr<IQvBusinessMoniker>&) override { qrl::QRLSystem::NotImplemented(); }
};

/// The host's moniker factory: notes the arguments of every NewMoniker and the monikers it made.
class TMonikerFactoryDouble : public vcl::TInterfacedObject, public IQvMonikerFactory {
  VCL_CLASS(TMonikerFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvMonikerFactory)
 public:
  TMonikerStep FailAt = TMonikerStep::None;
  std::vector<std::tuple<vcl::Integer, vcl::Integer, vcl::TGUID, vcl::String, vcl::Integer>> Asked;
  std::vector<vcl::IPtr<TNewMonikerDouble>> Made;

  vcl::IPtr<IQvBusinessMoniker> NewMoniker(vcl::Integer A1, vcl::Integer A2, const vcl::TGUID& ACLSID,
                                           const vcl::String& AOID, vcl::Integer A3) override {
    Asked.emplace_back(A1, A2, ACLSID, AOID, A3);
    if (FailAt == TMonikerStep::NewMoniker) throw vcl::Exception(u"no moniker for the class");
    if (FailAt == TMonikerStep::NoMoniker) return nullptr;
    auto m = vcl::New<TNewMonikerDouble>();
    m->Object = nullptr;
    m->CLSID = ACLSID;
    m->FailAt = FailAt;
    Made.push_back(m);
    return m;
  }
  vcl::IPtr<IQvBusinessMoniker> NewMonikerByOID(const vcl::TGUID&, const vcl::String&, bool) override {
    qrl::QRLSystem::NotImplemented();
  }
};

/// A new application context that offers AFactory as the moniker factory.
inline vcl::IPtr<qrl::IQvApplicationContext> ContextWithFactory(const vcl::IPtr<TMonikerFactoryDouble>& AFactory) {
  vcl::IPtr<qrl::IQvApplicationContext> context(vcl::New<qrl::TQvApplicationContext>());
  context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(IQvMonikerFactory::IID,
                                                                        vcl::IPtr<vcl::IInterface>(AFactory.get()));
  return context;
}

}  // namespace business::test
