// The client-side wrapper of the lock service.
#include "backend/uServerLock.h"

#include "backend/ServiceFactory.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SyncObjs.h"
#include "runtime/QALJclUtils.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"

namespace backend {

namespace {

// The length of the two packed GUIDs in front of every service key.
constexpr size_t ServiceKeyPrefixLength = 52;

vcl::IPtr<IQvComServerLock> CreateLockService() {
  vcl::IPtr<qrl::IQvApplicationContext> ctx = qrl::GetGlobalAppContext();
  if (!ctx) throw vcl::EIntfCastError(u"Interface not supported");
  vcl::IPtr<BackendServiceFactory> factory = ctx.As<BackendServiceFactory>();
  return factory->CreateObject(CLSID_QvComServerLock).As<IQvComServerLock>();
}

}  // namespace

TQvServerLock::TQvServerLock(const vcl::TGUID& ALockID, const vcl::TGUID& AConnectionID, int32_t ATimeOut)
    : TQvServerLock(CreateLockService(), ALockID, AConnectionID, ATimeOut) {}

TQvServerLock::TQvServerLock(vcl::IPtr<IQvComServerLock> ALocks, const vcl::TGUID& ALockID,
                             const vcl::TGUID& AConnectionID, int32_t ATimeOut)
    : fLocks(std::move(ALocks)),
      fLockID(qrl::QRLGuid::Pack(ALockID)),
      fConnectionID(qrl::QRLGuid::Pack(AConnectionID)),
      fTimeOut(ATimeOut) {
  VCL_ASSERT(fLocks);
}

bool TQvServerLock::Acquire(const vcl::String& AKey) { return fLocks->Lock(ServiceKey(AKey), fTimeOut); }

bool TQvServerLock::Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo) {
  return fLocks->Lock(ServiceKey(AKey), fTimeOut, ALockInfo, true);
}

bool TQvServerLock::Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters) {
  return fLocks->Lock(ServiceKey(AKey), fTimeOut, ALockInfo, AParameters, true);
}

bool TQvServerLock::AcquireWA(const vcl::String& AKey, TQvLockInfo& ALockInfo) {
  return fLocks->Lock(ServiceKey(AKey), fTimeOut, ALockInfo, false);
}

vcl::IPtr<qrl::IQvHashSet<vcl::String>> TQvServerLock::Acquire(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) {
  auto keys = qrl::CFxHashSetFactory<vcl::String>::New(AKeys ? AKeys->GetCount() : 0);
  if (AKeys) AKeys->Each([&](const vcl::String& key) { keys->Add(ServiceKey(key)); });
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> answered = fLocks->Lock(keys, fTimeOut);
  auto result = qrl::CFxHashSetFactory<vcl::String>::New(answered ? answered->GetCount() : 0);
  if (answered)
    answered->Each([&](const vcl::String& key) {
      result->Add(key.size() > ServiceKeyPrefixLength ? key.substr(ServiceKeyPrefixLength) : vcl::String());
    });
  return result;
}

void TQvServerLock::Release(const vcl::String& AKey) { fLocks->Unlock(ServiceKey(AKey)); }

void TQvServerLock::Release(const vcl::String& AKey, const vcl::TGUID& ALockInfoGUID) {
  fLocks->Unlock(ServiceKey(AKey), ALockInfoGUID);
}

void TQvServerLock::Release(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) {
  auto keys = qrl::CFxHashSetFactory<vcl::String>::New(AKeys ? AKeys->GetCount() : 0);
  if (AKeys) AKeys->Each([&](const vcl::String& key) { keys->Add(ServiceKey(key)); });
  fLocks->Unlock(keys);
}

bool TQvServerLock::IsAcquired(const vcl::String& AKey) { return fLocks->IsLocked(ServiceKey(AKey)); }

bool TQvServerLock::IsAcquired(const vcl::String& AKey, TQvLockInfo& ALockInfo, core::TQvParameters* AParameters) {
  return fLocks->IsLocked(ServiceKey(AKey), ALockInfo, AParameters);
}

bool TQvServerLock::IsAnyAcquired(const vcl::String& AKeyPrefix) {
  return fLocks->IsAnyLocked(ServiceKey(AKeyPrefix));
}

void TQvServerLock::ReleaseAll() { fLocks->UnlockAll(); }

void TQvServerLock::ClientAccessToLocalFile(const vcl::String& AFileName, const std::function<void()>& AProc) {
  TQvServerLock lock(ClientAccessToLocalFileLockID, vcl::GUID_NULL, -1);
  const vcl::String key = qrl::QALJclUtils::GetLocalComputerName() + u" " + AFileName;
  while (!lock.Acquire(key)) vcl::Sleep(10);
  vcl::TScopeExit release([&] { lock.Release(key); });
  AProc();
}

}  // namespace backend
