// Reference counting of interfaced objects.
#include "base/Interface.h"

namespace vcl {

void RaiseIntfCastError() { throw EIntfCastError(u"Interface not supported"); }

IInterface* IdentityOf(IInterface* AP) noexcept {
  IPtr<IInterface> identity;
  if (!AP || !Supports(AP, identity)) return AP;
  return identity.get();  // the object lives on through p's reference
}

bool SameObject(IInterface* AA, IInterface* AB) noexcept { return AA == AB || IdentityOf(AA) == IdentityOf(AB); }

HRESULT TInterfacedObject::QueryInterface(const TGUID& AIid, void** AObj) noexcept {
  if (AIid == IInterface::IID) {
    *AObj = static_cast<IInterface*>(this);
    AddRef();
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

int32_t TInterfacedObject::AddRef() noexcept { return (FRefCount.fetch_add(1) + 1) & ~kDestroying; }

int32_t TInterfacedObject::Release() noexcept {
  const int32_t r = FRefCount.fetch_sub(1) - 1;
  if (r == 0) {
    // Mark first: references taken and dropped by the destructor must not delete the object again.
    FRefCount.fetch_or(kDestroying);
    delete this;
  }
  return r & ~kDestroying;
}

void TInterfacedObject::AfterConstruction() { FRefCount.fetch_sub(1); }

}  // namespace vcl
