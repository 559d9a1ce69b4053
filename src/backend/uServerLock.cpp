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

// Goes to the process-wide context and its factory on each call and keeps nothing, so every
// wrapper built without a given service makes its own request. The context is tested first because
// the cast and the factory call both go through it.
vcl::IPtr<IQvComServerLock> CreateLockService() {
  vcl::IPtr<qrl::IQvApplicationContext> ctx = qrl::GetGlobalAppContext();
  if (!ctx) throw vcl::EIntfCastError(u"Interface not supported");
  vcl::IPtr<BackendServiceFactory> factory = ctx.As<BackendServiceFactory>();
  return factory->CreateObject(CLSID_QvComServerLock).As<IQvComServerLock>();
}

}  // namespace

// Obtains the service first and leaves the rest to the constructor below; when creation raises, no
// wrapper comes into being.
TQvServerLock::TQvServerLock(const vcl::TGUID& ALockID, const vcl::TGUID& AConnectionID, int32_t ATimeOut)
    : TQvServerLock(CreateLockService(), ALockID, AConnectionID, ATimeOut) {}

// Both GUIDs are packed once here because ServiceKey puts them in front of every key. Together
// they make the 52 characters that the set form of Acquire cuts off again.
TQvServerLock::TQvServerLock(vcl::IPtr<IQvComServerLock> ALocks, const vcl::TGUID& ALockID,
                             const vcl::TGUID& AConnectionID, int32_t ATimeOut)
    : FLocks(std::move(ALocks)),
      FLockID(qrl::QRLGuid::Pack(ALockID)),
      FConnectionID(qrl::QRLGuid::Pack(AConnectionID)),
      FTimeOut(ATimeOut) {
  // Tests the member, since ALocks has already been moved from. The other methods use FLocks
  // without a test of their own.
  VCL_ASSERT(FLocks);
}

// The service's answer is passed on and not recorded, so the caller has to remember which keys it
// was granted and release them itself.
bool TQvServerLock::Acquire(const vcl::String& AKey) { return FLocks->Lock(ServiceKey(AKey), FTimeOut); }

bool TQvServerLock::Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo) {
  return FLocks->Lock(ServiceKey(AKey), FTimeOut, ALockInfo, true);
}

bool TQvServerLock::Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters) {
  return FLocks->Lock(ServiceKey(AKey), FTimeOut, ALockInfo, AParameters, true);
}

// Differs from the Acquire with the same parameters only in the last flag, false instead of true.
bool TQvServerLock::AcquireWA(const vcl::String& AKey, TQvLockInfo& ALockInfo) {
  return FLocks->Lock(ServiceKey(AKey), FTimeOut, ALockInfo, false);
}

// The keys travel with the prefix and come back without it: for "A" and "B" the service gets two
// strings of 53 characters, and if it answers the second, the result holds just "B". A null AKeys
// is sent as an empty set, and a null answer becomes an empty result, so the caller gets a set
// either way.
vcl::IPtr<qrl::IQvHashSet<vcl::String>> TQvServerLock::Acquire(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) {
  auto keys = qrl::CFxHashSetFactory<vcl::String>::New(AKeys ? AKeys->GetCount() : 0);
  if (AKeys) AKeys->Each([&](const vcl::String& AKey) { keys->Add(ServiceKey(AKey)); });
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> answered = FLocks->Lock(keys, FTimeOut);
  auto result = qrl::CFxHashSetFactory<vcl::String>::New(answered ? answered->GetCount() : 0);
  if (answered)
    answered->Each([&](const vcl::String& AKey) {
      // An answered string of 52 characters or fewer has no caller's part left and is entered as
      // the empty key.
      result->Add(AKey.size() > ServiceKeyPrefixLength ? AKey.substr(ServiceKeyPrefixLength) : vcl::String());
    });
  return result;
}

void TQvServerLock::Release(const vcl::String& AKey) { FLocks->Unlock(ServiceKey(AKey)); }

void TQvServerLock::Release(const vcl::String& AKey, const vcl::TGUID& ALockInfoGUID) {
  FLocks->Unlock(ServiceKey(AKey), ALockInfoGUID);
}

// The service knows the keys only in their prefixed form, so the set is rebuilt just as Acquire
// built it. A null set still leads to an Unlock call, with an empty set.
void TQvServerLock::Release(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) {
  auto keys = qrl::CFxHashSetFactory<vcl::String>::New(AKeys ? AKeys->GetCount() : 0);
  if (AKeys) AKeys->Each([&](const vcl::String& AKey) { keys->Add(ServiceKey(AKey)); });
  FLocks->Unlock(keys);
}

bool TQvServerLock::IsAcquired(const vcl::String& AKey) { return FLocks->IsLocked(ServiceKey(AKey)); }

bool TQvServerLock::IsAcquired(const vcl::String& AKey, TQvLockInfo& ALockInfo, core::TQvParameters* AParameters) {
  return FLocks->IsLocked(ServiceKey(AKey), ALockInfo, AParameters);
}

// An empty AKeyPrefix still sends the 52 packed characters, which keeps the question to this
// namespace and connection.
bool TQvServerLock::IsAnyAcquired(const vcl::String& AKeyPrefix) {
  return FLocks->IsAnyLocked(ServiceKey(AKeyPrefix));
}

void TQvServerLock::ReleaseAll() { FLocks->UnlockAll(); }

void TQvServerLock::RunHolding(const vcl::String& AKey, const std::function<void()>& AProc) {
  while (!Acquire(AKey)) vcl::Sleep(10);
  // Set up only after the loop has ended with a grant, so an exception from Acquire leaves without
  // a Release.
  vcl::TScopeExit release([&] { Release(AKey); });
  AProc();
}

void TQvServerLock::ClientAccessToLocalFile(const vcl::String& AFileName, const std::function<void()>& AProc) {
  TQvServerLock lock(ClientAccessToLocalFileLockID, vcl::GUID_NULL, -1);
  lock.RunHolding(qrl::QALJclUtils::GetLocalComputerName() + u" " + AFileName, AProc);
}

}  // namespace backend
