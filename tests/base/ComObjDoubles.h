// Test doubles of the COM-object classes: an outer object that aggregates the object a factory
// makes, for the tests of aggregation in every layer that builds on base/ComObj.h.
#pragma once

#include "base/ComObj.h"

namespace vcltest {

/// An outer object that aggregates the object `factory` makes: it answers for the inner object's
/// interfaces and keeps its own identity. Counts its destruction in `*destroyed` when given one.
class TAggregatingOuter : public vcl::TInterfacedObject {
  VCL_CLASS(TAggregatingOuter, vcl::TInterfacedObject)
 public:
  explicit TAggregatingOuter(vcl::TComObjectFactory& AFactory, int* ADestroyed = nullptr) : FDestroyed(ADestroyed) {
    FInner = AFactory.CreateComObject(static_cast<vcl::IInterface*>(this));
  }
  ~TAggregatingOuter() override {
    if (FDestroyed) ++*FDestroyed;
  }
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (vcl::TInterfacedObject::QueryInterface(AIid, AObj) == vcl::S_OK) return vcl::S_OK;
    return FInner->QueryInterface(AIid, AObj);
  }
  vcl::IPtr<vcl::IInterface> FInner;

 private:
  int* FDestroyed;
};

}  // namespace vcltest
