// COM objects, their class factories and the class manager.
#include "base/ComObj.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/Format.h"
#include "base/ScopeGuard.h"

namespace vcl {

// ---- TComObject ----

void TComObject::AfterConstruction() {
  // CreateComObject fills in the factory beforehand, so the lookup runs just for objects made
  // another way. It matches the exact class, so a descendant without its own factory raises even
  // when its parent has one.
  if (FFactory == nullptr) {
    FFactory = ComClassManager().GetFactoryFromClass(ClassType());
    if (FFactory == nullptr) throw EOleError(Format(u"Object factory for class %s missing", {ClassName()}));
  }
  Initialize();
  // Lowered directly rather than through ObjRelease, which would delete the object on reaching 0.
  // Until here the count of 1 shields it: a reference taken and dropped in Initialize goes 1, 2,
  // 1.
  FRefCount.fetch_sub(1);
}

void TComObject::Initialize() {}

HRESULT TComObject::QueryInterface(const TGUID& AIid, void** AObj) noexcept {
  return FController != nullptr ? FController->QueryInterface(AIid, AObj) : ObjQueryInterface(AIid, AObj);
}

int32_t TComObject::AddRef() noexcept {
  return FController != nullptr ? FController->AddRef() : ObjAddRef();
}

int32_t TComObject::Release() noexcept {
  return FController != nullptr ? FController->Release() : ObjRelease();
}

// fetch_add gives the old value, hence the + 1. During destruction the stored 0x40000000 becomes
// 0x40000001, and the mask makes that 1.
int32_t TComObject::ObjAddRef() noexcept { return (FRefCount.fetch_add(1) + 1) & ~kDestroying; }

HRESULT TComObject::ObjQueryInterface(const TGUID& AIid, void** AObj) noexcept {
  if (AIid == IInterface::IID) {
    // Not aggregated, the object's own IInterface already behaves as the non-delegating identity.
    IInterface* identity = FController != nullptr ? static_cast<IInterface*>(&FIdentity)
                                                  : static_cast<IInterface*>(this);
    *AObj = identity;
    // Both identities end in ObjAddRef here, since the object itself is chosen just when there is
    // no controller. The outer object's count is left alone.
    identity->AddRef();
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

int32_t TComObject::ObjRelease() noexcept {
  const int32_t r = FRefCount.fetch_sub(1) - 1;
  // Tested before masking: once marked, a take and drop ends at 0x40000000, not 0, so the delete
  // is not entered again.
  if (r == 0) {
    // Mark first: references taken and dropped by the destructor must not delete the object again.
    FRefCount.fetch_or(kDestroying);
    delete this;
  }
  // Uses the local copy, as the object may already be gone.
  return r & ~kDestroying;
}

// ---- TComObjectFactory ----

TComObjectFactory::TComObjectFactory(TClass AComClass, const TGUID& AClassID)
    : FComClass(AComClass), FClassID(AClassID) {
  if (AComClass == nullptr || !AComClass->InheritsFrom(TComObject::StaticClass()) || AComClass->Factory == nullptr)
    throw EArgumentException(u"A class factory needs a COM class with a default constructor");
  // Comes last: if it throws, the destructor does not run, and the registry has not stored the
  // pointer.
  ComClassManager().AddObjectFactory(this);
}

TComObjectFactory::~TComObjectFactory() { ComClassManager().RemoveObjectFactory(this); }

IPtr<IInterface> TComObjectFactory::CreateComObject(IInterface* AController) {
  TObject* created = FComClass->Factory();
  auto* object = dynamic_cast<TComObject*>(created);
  if (object == nullptr) {  // the constructor checked the class; kept for safety
    delete created;
    throw EOleError(Format(u"Object factory for class %s missing", {FComClass->ClassName()}));
  }
  // Both fields must be set before AfterConstruction, which skips the lookup when it finds a
  // factory and lets Initialize see the controller.
  object->FFactory = this;
  object->FController = AController;
  {
    TScopeExit destroy([&] { delete object; });
    object->AfterConstruction();
    destroy.Dismiss();
  }
  void* identity = nullptr;
  // The count is 0 after construction unless Initialize left references; this call raises it by
  // one, and Adopt takes over that reference.
  object->ObjQueryInterface(IInterface::IID, &identity);
  return IPtr<IInterface>::Adopt(static_cast<IInterface*>(identity));
}

// ---- TComClassManager ----

namespace {

struct FactoryRegistry {
  mutable std::shared_mutex Lock;
  std::vector<TComObjectFactory*> Factories;
};

FactoryRegistry& Registry() {
  // Built on first use, so factories with static storage can register from any source file
  // whatever the initialization order.
  static FactoryRegistry registry;
  return registry;
}

}  // namespace

void TComClassManager::AddObjectFactory(TComObjectFactory* AFactory) {
  FactoryRegistry& reg = Registry();
  // One exclusive lock spans the checks and the insertion, so two threads cannot both register the
  // same class ID.
  std::unique_lock lock(reg.Lock);
  for (TComObjectFactory* f : reg.Factories) {
    // Checked first, or a factory registered twice would clash with its own class ID.
    if (f == AFactory) return;
    if (f->ClassID() == AFactory->ClassID())
      throw EOleError(Format(u"Class ID %s is already registered", {GUIDToString(AFactory->ClassID())}));
    if (f->ComClass() == AFactory->ComClass())
      throw EOleError(Format(u"Class %s already has an object factory", {AFactory->ComClass()->ClassName()}));
  }
  reg.Factories.push_back(AFactory);
}

void TComClassManager::RemoveObjectFactory(TComObjectFactory* AFactory) noexcept {
  FactoryRegistry& reg = Registry();
  std::unique_lock lock(reg.Lock);
  std::erase(reg.Factories, AFactory);
}

TComObjectFactory* TComClassManager::GetFactoryFromClass(TClass AClass) const {
  FactoryRegistry& reg = Registry();
  std::shared_lock lock(reg.Lock);
  for (TComObjectFactory* f : reg.Factories)
    if (f->ComClass() == AClass) return f;
  return nullptr;
}

TComObjectFactory* TComClassManager::GetFactoryFromClassID(const TGUID& AClassID) const {
  FactoryRegistry& reg = Registry();
  std::shared_lock lock(reg.Lock);
  // AddObjectFactory keeps class IDs unique, so the first match is the sole one. The lock ends on
  // return and does not keep the factory alive.
  for (TComObjectFactory* f : reg.Factories)
    if (f->ClassID() == AClassID) return f;
  return nullptr;
}

TComClassManager& ComClassManager() {
  static TComClassManager manager;
  return manager;
}

}  // namespace vcl
