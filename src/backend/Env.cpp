// Name environments.
#include "backend/Env.h"

#include <utility>

namespace backend {

// Resolves a name by passing it through linked environments until one gives a value other than
// Unassigned. A chain of extensions is searched in one loop along its FOrig links, while a nested
// environment strips its prefix before asking the inner one. No lookup here changes an
// environment, so one can be shared by several chains.
vcl::Variant TEmptyEnv::Apply(const vcl::String&) { return vcl::Unassigned(); }

TExtendedEnv::TExtendedEnv(vcl::IPtr<IEnv> AExt, vcl::IPtr<IEnv> AOrig)
    : FExt(std::move(AExt)), FOrig(std::move(AOrig)) {}

TExtendedEnv::~TExtendedEnv() {
  // The links that only this chain holds go one after the other, not each inside the one before.
  vcl::IPtr<IEnv> next = std::move(FOrig);
  while (next) {
    auto* link = dynamic_cast<TExtendedEnv*>(next.get());
    // A count of 1 means next is the sole holder. A link held elsewhere still needs its FOrig, so
    // the loop stops there.
    if (!link || link->RefCount() != 1) break;
    // FOrig is emptied before the link is released, so the link's own destructor finds nothing to
    // descend into.
    vcl::IPtr<IEnv> after = std::move(link->FOrig);
    next = std::move(after);
  }
}

vcl::Variant TExtendedEnv::Apply(const vcl::String& AName) {
  for (TExtendedEnv* link = this;;) {
    // FExt is asked by an ordinary call, so depth on that side does use the stack.
    vcl::Variant v = link->FExt ? link->FExt->Apply(AName) : vcl::Unassigned();
    if (!vcl::VarIsEmpty(v)) return v;
    if (!link->FOrig) return vcl::Unassigned();
    auto* next = dynamic_cast<TExtendedEnv*>(link->FOrig.get());
    if (!next) return link->FOrig->Apply(AName);
    link = next;
  }
}

TValueEnv::TValueEnv(vcl::String AName, vcl::Variant AValue) : FName(std::move(AName)), FValue(std::move(AValue)) {}

vcl::Variant TValueEnv::Apply(const vcl::String& AName) {
  if (AName == FName) return FValue;
  return vcl::Unassigned();
}

TNestedEnv::TNestedEnv(vcl::String AName, vcl::IPtr<IEnv> AEnv) : FName(std::move(AName)), FEnv(std::move(AEnv)) {}

vcl::Variant TNestedEnv::Apply(const vcl::String& AName) {
  const size_t dot = AName.find(u'.');
  if (dot == vcl::String::npos) return vcl::Unassigned();
  if (vcl::StringView(AName).substr(0, dot) != FName) return vcl::Unassigned();
  if (!FEnv) return vcl::Unassigned();
  // With FName "P", "P.Firm.Name" has its dot at 1 and asks FEnv for "Firm.Name".
  return FEnv->Apply(AName.substr(dot + 1));
}

vcl::IPtr<IEnv> New::Empty() { return vcl::New<TEmptyEnv>(); }

vcl::IPtr<IEnv> New::Extend(vcl::IPtr<IEnv> AExt, vcl::IPtr<IEnv> AOrig) {
  return vcl::New<TExtendedEnv>(std::move(AExt), std::move(AOrig));
}

vcl::IPtr<IEnv> New::Value(const vcl::String& AName, const vcl::Variant& AValue) {
  return vcl::New<TValueEnv>(AName, AValue);
}

vcl::IPtr<IEnv> New::Nested(const vcl::String& AName, vcl::IPtr<IEnv> AEnv) {
  return vcl::New<TNestedEnv>(AName, std::move(AEnv));
}

}  // namespace backend
