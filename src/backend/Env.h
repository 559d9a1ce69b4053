// Name environments: small immutable objects that answer the value of a name.
//
// A command reads values from the environment of its context, and every message offers one made from
// its content, so a command nested inside another can refer to parts of an earlier result by name.
//
//   IPtr<IEnv> e = New::Nested(u"P", New::Value(u"Value", 7));
//   e->Apply(u"P.Value");   // 7
//   e->Apply(u"P");         // Unassigned: not known
//
// Unassigned means "not known"; every other value, Null included, is a known value. Names compare
// exactly (letter case counts).
#pragma once

#include "base/Interface.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace backend {

/// Answers the value of a name.
struct IEnv : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{878911A3-6C99-4C3D-BB44-02ED5127C2B6}");
  /// The value of AName; Unassigned when the environment does not know the name.
  virtual vcl::Variant Apply(const vcl::String& AName) = 0;
};

/// Knows no name.
class TEmptyEnv : public vcl::TInterfacedObject, public IEnv {
  VCL_CLASS(TEmptyEnv, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEnv)
 public:
  vcl::Variant Apply(const vcl::String& AName) override;
};

/// Asks fExt first and fOrig only when fExt answers Unassigned (a Null from fExt is final).
///
/// Environments extended one by one (those of a batch's messages) make a chain as long as the list:
/// it is walked and let go link by link, so its length is not bounded by the stack.
class TExtendedEnv : public vcl::TInterfacedObject, public IEnv {
  VCL_CLASS(TExtendedEnv, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEnv)
 public:
  TExtendedEnv(vcl::IPtr<IEnv> AExt, vcl::IPtr<IEnv> AOrig);
  ~TExtendedEnv() override;
  vcl::Variant Apply(const vcl::String& AName) override;

 private:
  vcl::IPtr<IEnv> FExt;
  vcl::IPtr<IEnv> FOrig;
};

/// Knows one name.
class TValueEnv : public vcl::TInterfacedObject, public IEnv {
  VCL_CLASS(TValueEnv, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEnv)
 public:
  TValueEnv(vcl::String AName, vcl::Variant AValue);
  vcl::Variant Apply(const vcl::String& AName) override;

 private:
  vcl::String FName;
  vcl::Variant FValue;
};

/// Knows "<fName>.<X>" for every X that fEnv knows.
class TNestedEnv : public vcl::TInterfacedObject, public IEnv {
  VCL_CLASS(TNestedEnv, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IEnv)
 public:
  TNestedEnv(vcl::String AName, vcl::IPtr<IEnv> AEnv);
  /// Splits AName at its first full stop; the part before must equal fName, and fEnv answers the
  /// part after (possibly empty, possibly with further full stops). No full stop: Unassigned.
  vcl::Variant Apply(const vcl::String& AName) override;

 private:
  vcl::String FName;
  vcl::IPtr<IEnv> FEnv;
};

/// The factories of the four environments.
struct New {
  /// The environment that knows nothing.
  static vcl::IPtr<IEnv> Empty();
  /// AExt in front of AOrig. A missing environment knows nothing.
  static vcl::IPtr<IEnv> Extend(vcl::IPtr<IEnv> AExt, vcl::IPtr<IEnv> AOrig);
  /// AName with AValue.
  static vcl::IPtr<IEnv> Value(const vcl::String& AName, const vcl::Variant& AValue);
  /// Every name X of AEnv as "AName.X". A missing AEnv knows nothing.
  static vcl::IPtr<IEnv> Nested(const vcl::String& AName, vcl::IPtr<IEnv> AEnv);
};

}  // namespace backend
