// Reference counting of interfaced objects.
#include "base/Interface.h"

namespace vcl {

void RaiseIntfCastError() { throw EIntfCastError(u"Interface not supported"); }

IInterface* IdentityOf(IInterface* p) noexcept {
  IPtr<IInterface> identity;
  if (!p || !Supports(p, identity)) return p;
  return identity.get();  // the object lives on through p's reference
}

bool SameObject(IInterface* a, IInterface* b) noexcept { return a == b || IdentityOf(a) == IdentityOf(b); }

HRESULT TInterfacedObject::QueryInterface(const TGUID& iid, void** obj) noexcept {
  if (iid == IInterface::IID) {
    *obj = static_cast<IInterface*>(this);
    AddRef();
    return S_OK;
  }
  *obj = nullptr;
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
