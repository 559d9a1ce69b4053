// A named registry of factory functions. A unit that offers an implementation registers a factory
// under a fixed name; a unit that needs one asks the registry for a new instance by that name without
// knowing the class. A factory can be replaced for a while (tests, special builds) and restored.
//
//   vcl::IPtr<qrl::IQvSimpleIOC> ioc = vcl::New<qrl::TQvSimpleIOC>();
//   ioc->RegisterType(u"ProjectExtensions2", [] { return vcl::IPtr<vcl::IInterface>(...); });
//   vcl::IPtr<vcl::IInterface> obj = ioc->New(u"ProjectExtensions2");
//   ioc->Exchange(u"ProjectExtensions2", fakeFactory);   // until RestoreAll
//
// Names compare without regard to letter case (the locale's case mapping). The registry has no lock:
// registrations belong to unit initialisations; Exchange and RestoreAll must not run while other
// threads call New.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace qrl {

/// A factory: makes an object and returns it as IInterface. May capture state.
using TIOCFunc = std::function<vcl::IPtr<vcl::IInterface>()>;

/// Failures of the factory registry.
class ESimpleIOC : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ESimpleIOC"; }
};
VCL_DECLARE_EXCEPTION(ESimpleIOC_EmptyTypeName, ESimpleIOC);
VCL_DECLARE_EXCEPTION(ESimpleIOC_NilProc, ESimpleIOC);
VCL_DECLARE_EXCEPTION(ESimpleIOC_AlreadyRegistered, ESimpleIOC);
VCL_DECLARE_EXCEPTION(ESimpleIOC_HaveNotBeenRegistered, ESimpleIOC);

struct IQvSimpleIOC : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8B2DF6C4-A307-403F-A3B2-27E662B9551B}");

  /// Registers AProc under AName. Raises ESimpleIOC_EmptyTypeName "Název musí být vyplněn!" for an
  /// empty name (checked first), ESimpleIOC_NilProc "Proc pro typ %s musí být předána!" for an empty
  /// factory, ESimpleIOC_AlreadyRegistered "Druhá registrace třídy %s!" when the name (in any letter
  /// case) is taken; a failed registration changes nothing.
  virtual void RegisterType(const vcl::String& AName, const TIOCFunc& AProc) = 0;
  /// Calls the name's override when one is set, else its registered factory, and returns what it
  /// returns (the factory runs on every call). Raises ESimpleIOC_HaveNotBeenRegistered
  /// "Třída %s nebyla registrována!" for an unknown name; the factory's exceptions pass unchanged.
  virtual vcl::IPtr<vcl::IInterface> New(const vcl::String& AName) = 0;
  /// The same as New.
  virtual vcl::IPtr<vcl::IInterface> Resolve(const vcl::String& AName) = 0;
  /// Validates as RegisterType. A registered name gets AProc as its override (replacing an earlier
  /// one; the registered factory is kept); an unknown name is registered with AProc as its factory.
  virtual void Exchange(const vcl::String& AName, const TIOCFunc& AProc) = 0;
  /// Drops every override, so New uses the registered factories again. Registrations stay.
  virtual void RestoreAll() = 0;

 protected:
  ~IQvSimpleIOC() = default;
};

/// The registry. Held as an interface or as a plain object freed by its owner.
class TQvDeprecatedIOC : public vcl::TInterfacedObject, public IQvSimpleIOC {
  VCL_CLASS(TQvDeprecatedIOC, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvSimpleIOC)
 public:
  /// A registered factory and its temporary replacement.
  struct TItem {
    TIOCFunc Proc;
    TIOCFunc OverrideProc;
    explicit TItem(const TIOCFunc& AProc) : Proc(AProc) {}
  };

  TQvDeprecatedIOC() = default;
  ~TQvDeprecatedIOC() override = default;

  void RegisterType(const vcl::String& AName, const TIOCFunc& AProc) override;
  vcl::IPtr<vcl::IInterface> New(const vcl::String& AName) override;
  vcl::IPtr<vcl::IInterface> Resolve(const vcl::String& AName) override { return New(AName); }
  void Exchange(const vcl::String& AName, const TIOCFunc& AProc) override;
  void RestoreAll() override;

 private:
  struct TNameLess {
    bool operator()(const vcl::String& AA, const vcl::String& AB) const;
  };
  std::map<vcl::String, std::unique_ptr<TItem>, TNameLess> FList;
};

/// The registry every unit instantiates.
class TQvSimpleIOC : public TQvDeprecatedIOC {
  VCL_CLASS(TQvSimpleIOC, TQvDeprecatedIOC)
 public:
  TQvSimpleIOC() = default;
};

}  // namespace qrl
