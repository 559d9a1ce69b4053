// The bases of the platform's reference-counted objects.
#include "runtime/QRLObjects.h"

#include <atomic>

#include "base/Format.h"
#include "base/Utf.h"
#include "runtime/QRLSystem.h"

namespace qrl {

namespace {

void ReportReleaseError(const vcl::TObject& AObj, const std::exception& AE) noexcept {
  try {
    const auto* ve = dynamic_cast<const vcl::Exception*>(&AE);
    QRLSystem::ODS(u"Error in %s.ObjRelease()\r\n%s",
                   {AObj.ClassName(), ve ? ve->Message() : vcl::Utf8ToString(AE.what())});
  } catch (...) {
  }
}

// Runs the last release's BeforeDestruction. A release never raises: an error goes to the debugger
// output, and the object is destroyed all the same.
template <class T>
void RunBeforeDestruction(T& AObj) noexcept {
  try {
    AObj.BeforeDestruction();
  } catch (const std::exception& e) {
    ReportReleaseError(AObj, e);
  } catch (...) {
  }
}

// Lowers ACount by one unless this release holds the last reference; true when it does, and the
// count is then left for the release that destroys the object. A compare-and-swap: of two threads
// dropping the last two references at once exactly one finds itself holding the last, so the
// object's disposal runs once and never is skipped. AMarks are bits of the count that are no
// references.
bool LowerUnlessLast(std::atomic<int32_t>& ACount, int32_t AMarks, int32_t& ANew) noexcept {
  int32_t count = ACount.load(std::memory_order_acquire);
  while ((count & ~AMarks) != 1)
    if (ACount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
      ANew = (count - 1) & ~AMarks;
      return false;
    }
  return true;
}

}  // namespace

// ---- TQRLInterfacedObject ----

int32_t TQRLInterfacedObject::Release() noexcept {
  if (FDestroying.load(std::memory_order_acquire)) {
    // A reference taken and dropped while the object goes (by its BeforeDestruction, which runs
    // while the last reference is still counted, or by its destructor): the count stays in step,
    // so the release under way still finds the last reference and destroys the object.
    FRefCount.fetch_sub(1, std::memory_order_acq_rel);
    return 0;
  }
  int32_t remaining = 0;
  if (!LowerUnlessLast(FRefCount, kDestroying, remaining)) return remaining;
  FDestroying.store(true, std::memory_order_release);
  RunBeforeDestruction(*this);
  return vcl::TInterfacedObject::Release();
}

vcl::String TQRLInterfacedObject::GetDebugDescription() {
  return vcl::Format(u"%s (%p)", {ClassName(), static_cast<const void*>(this)});
}

bool TQRLInterfacedObject::IsValidObject() { return true; }

void TQRLInterfacedObject::BeforeDestruction() {}

// ---- TQRLInterfacedObject2 ----

TQRLInterfacedObject2::~TQRLInterfacedObject2() { FAppContext = nullptr; }

void TQRLInterfacedObject2::BeforeDestruction() { Dispose(); }

vcl::IPtr<vcl::IInterface> TQRLInterfacedObject2::KeepAlive() {
  // An object on its way out (its last release is disposing of it), or one nobody counts, is left
  // to its owner.
  if (FDestroying.load(std::memory_order_acquire) || RefCount() == 0) return nullptr;
  return vcl::IPtr<vcl::IInterface>(vcl::Identity(this));
}

void TQRLInterfacedObject2::ConnectToAppContext(const vcl::IPtr<IQvApplicationContext>& AAppContext) {
  // The context let go of may hold the last reference to this object.
  const vcl::IPtr<vcl::IInterface> keep = KeepAlive();
  FAppContext = AAppContext;
  AfterConnect();
}

vcl::IPtr<IQvApplicationContext> TQRLInterfacedObject2::GetAppContext() { return FAppContext; }

void TQRLInterfacedObject2::Dispose() {
  // The disposal may let go of the last reference to this object.
  const vcl::IPtr<vcl::IInterface> keep = KeepAlive();
  DoDispose();
  FAppContext = nullptr;
}

void TQRLInterfacedObject2::DoDispose() {}

void TQRLInterfacedObject2::AfterConnect() {}

// ---- TQvRefCountImplementation ----

void TQvRefCountImplementation::MyNewInstance(int32_t& FRefCount) noexcept {
  std::atomic_ref<int32_t>(FRefCount).store(1);
}

void TQvRefCountImplementation::MyAfterConstruction(int32_t& FRefCount) noexcept {
  std::atomic_ref<int32_t>(FRefCount).fetch_sub(1);
}

int32_t TQvRefCountImplementation::AddRef(int32_t& FRefCount) noexcept {
  return std::atomic_ref<int32_t>(FRefCount).fetch_add(1) + 1;
}

int32_t TQvRefCountImplementation::Release(vcl::TObject* AObject, int32_t& FRefCount) noexcept {
  const int32_t r = std::atomic_ref<int32_t>(FRefCount).fetch_sub(1) - 1;
  if (r == 0) delete AObject;
  return r;
}

// ---- TQvNoRefCountObject ----

vcl::HRESULT TQvNoRefCountObject::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  return TQvNoRefCountImplementation::QueryInterface<TQvNoRefCountObject>(this, AIid, AObj);
}

// ---- TQvInterfacedObject ----

TQvInterfacedObject::~TQvInterfacedObject() {
  // Freed directly while held: the holder's release must not destroy this object again.
  FDestroying.store(true);
  delete std::exchange(FHolder, nullptr);
}

void TQvInterfacedObject::Hold() {
  vcl::IPtr<vcl::IInterface> self(vcl::Identity(this));
  TQvInterfaceHolder* previous = FHolder;
  FHolder = new TQvInterfaceHolder(std::move(self));
  delete previous;
}

void TQvInterfacedObject::Unhold() {
  // Taken out first: when the holder's reference is the last, this object is gone after the delete.
  delete std::exchange(FHolder, nullptr);
}

// ---- TQRLCOMObject ----

int32_t TQRLCOMObject::ObjAddRef() noexcept { return vcl::TComObject::ObjAddRef(); }

int32_t TQRLCOMObject::ObjRelease() noexcept {
  if (FDestroying.load(std::memory_order_acquire)) {
    FRefCount.fetch_sub(1, std::memory_order_acq_rel);  // as TQRLInterfacedObject::Release
    return 0;
  }
  // The COM count is compared whole.
  int32_t remaining = 0;
  if (!LowerUnlessLast(FRefCount, 0, remaining)) return remaining;
  FDestroying.store(true, std::memory_order_release);
  RunBeforeDestruction(*this);
  return vcl::TComObject::ObjRelease();
}

vcl::String TQRLCOMObject::GetDebugDescription() {
  return vcl::Format(u"%s (%p)", {ClassName(), static_cast<const void*>(this)});
}

bool TQRLCOMObject::IsValidObject() { return true; }

bool TQRLCOMObject::FastClassNameIs(vcl::TClass AClass, std::string_view AClassName) noexcept {
  if (AClass == nullptr) return false;
  const std::u16string_view own(AClass->Name);
  if (own.size() != AClassName.size()) return false;
  for (size_t i = 0; i < own.size(); ++i)
    if (own[i] != static_cast<unsigned char>(AClassName[i])) return false;
  return true;
}

void TQRLCOMObject::BeforeDestruction() {}

// ---- TQvCOMObject ----

TQvCOMObject::~TQvCOMObject() {
  // Freed directly while held: the holder's release must not destroy this object again.
  FDestroying.store(true);
  delete std::exchange(FHolder, nullptr);
}

void TQvCOMObject::Hold() {
  void* identity = nullptr;
  ObjQueryInterface(vcl::IInterface::IID, &identity);  // the COM identity, counted on the COM count
  auto self = vcl::IPtr<vcl::IInterface>::Adopt(static_cast<vcl::IInterface*>(identity));
  TQvInterfaceHolder* previous = FHolder;
  FHolder = new TQvInterfaceHolder(std::move(self));
  delete previous;
}

void TQvCOMObject::Unhold() {
  // Taken out first: when the holder's reference is the last, this object is gone after the delete.
  delete std::exchange(FHolder, nullptr);
}

vcl::TGUID TQvCOMObject::GetCOMCLSID() {
  return Factory() != nullptr ? Factory()->ClassID() : vcl::GUID_NULL;
}

}  // namespace qrl
