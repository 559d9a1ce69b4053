// Test doubles of the lock service and of the application context's object creation.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "backend/ServiceFactory.h"
#include "backend/iComServerLock.h"
#include "runtime/QvApplicationContext.h"

namespace backend::test {

/// An in-memory lock service: a key is granted to one holder at a time. Records every call as
/// "<operation> <key>".
class TLockServiceDouble : public vcl::TInterfacedObject, public IQvComServerLock {
  // The overloads that take a lock go through Take, so grants, refusals and log entries follow one
  // rule. The operation name in the log tells which overload was called.
  VCL_CLASS(TLockServiceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvComServerLock)
 public:
  // What a grant leaves behind for a test to inspect. ReleaseAtDestroy is only recorded here; no
  // method of the double acts on it.
  struct THeld {
    TQvLockInfo Info;
    bool ReleaseAtDestroy = false;
    vcl::String Parameters;  // the stored list's text
  };

  bool Lock(const vcl::String& AKey, int32_t ATimeOut) override {
    TQvLockInfo info;
    return Take(u"Lock", AKey, ATimeOut, info, nullptr, true);
  }
  bool Lock(const vcl::String& AKey, int32_t ATimeOut, TQvLockInfo& ALockInfo, bool ARelease) override {
    return Take(u"LockInfo", AKey, ATimeOut, ALockInfo, nullptr, ARelease);
  }
  bool Lock(const vcl::String& AKey, int32_t ATimeOut, TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters,
            bool ARelease) override {
    return Take(u"LockParams", AKey, ATimeOut, ALockInfo, AParameters, ARelease);
  }
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> Lock(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys,
                                               int32_t ATimeOut) override {
    auto granted = qrl::CFxHashSetFactory<vcl::String>::New(0);
    AKeys->Each([&](const vcl::String& AKey) {
      TQvLockInfo info;
      // Refused keys are just left out of the answer, so a set request can be granted in part.
      // Each key leaves its own "LockSet" entry.
      if (Take(u"LockSet", AKey, ATimeOut, info, nullptr, true)) granted->Add(AKey);
    });
    return granted;
  }
  void Unlock(const vcl::String& AKey) override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"Unlock " + AKey);
    Held.erase(AKey);
  }
  void Unlock(const vcl::String& AKey, const vcl::TGUID& AGuid) override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"UnlockGuid " + AKey);
    auto it = Held.find(AKey);
    // The key is let go only when the GUID matches the stored one; with another GUID the holder
    // stays, though the call is logged either way.
    if (it != Held.end() && it->second.Info.GUID == AGuid) Held.erase(it);
  }
  void Unlock(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) override {
    // Goes through the single-key Unlock, so the log shows "Unlock <key>" for each key and FMutex
    // is taken anew for each one.
    AKeys->Each([&](const vcl::String& AKey) { Unlock(AKey); });
  }
  bool IsAnyLocked(const vcl::String& APrefix) override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"IsAnyLocked " + APrefix);
    for (const auto& [key, held] : Held)
      if (key.compare(0, APrefix.size(), APrefix) == 0) return true;
    return false;
  }
  bool IsLocked(const vcl::String& AKey) override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"IsLocked " + AKey);
    return Held.count(AKey) != 0;
  }
  bool IsLocked(const vcl::String& AKey, TQvLockInfo& ALockInfo, core::TQvParameters* AParameters) override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"IsLockedInfo " + AKey);
    auto it = Held.find(AKey);
    // When nobody holds the key, ALockInfo and AParameters stay as the caller passed them.
    if (it == Held.end()) return false;
    ALockInfo = it->second.Info;
    if (AParameters) AParameters->NewFromDataType(core::dtString, u"Stored")->SetAsString(it->second.Parameters);
    return true;
  }
  void UnlockAll() override {
    std::lock_guard guard(FMutex);
    Log.push_back(u"UnlockAll");
    Held.clear();
  }

  std::vector<vcl::String> TakeLog() {
    std::lock_guard guard(FMutex);
    // Hands over the entries and leaves the log empty, so the next check sees only the calls made
    // since.
    return std::exchange(Log, {});
  }

  // The methods use this map under FMutex. Direct access does not take the mutex, so it belongs
  // where no other thread is calling the service.
  std::map<vcl::String, THeld> Held;
  std::vector<vcl::String> Log;
  /// Called after a refused request with the key and the number of refusals so far (another
  /// holder may let the key go there).
  std::function<void(const vcl::String& AKey, int ARefusals)> OnRefused;

 private:
  // The timeout is ignored: a refusal comes back at once instead of waiting for the holder.
  bool Take(const vcl::String& AOp, const vcl::String& AKey, int32_t, TQvLockInfo& AInfo,
            const core::TQvParameters* AParameters, bool ARelease) {
    std::lock_guard guard(FMutex);
    Log.push_back(AOp + u" " + AKey);
    if (Held.count(AKey)) {
      // The refused caller learns who holds the key: it gets the holder's stored info, marked as
      // not its own lock.
      AInfo = Held[AKey].Info;
      AInfo.IsOwnLock = false;
      ++FRefusals;
      // Runs with FMutex held. Even if the hook unlocks the key, this request is still refused;
      // only the next one can succeed.
      if (OnRefused) OnRefused(AKey, FRefusals);
      return false;
    }
    AInfo.IsOwnLock = true;
    // Keeps the caller's info, GUID included, which the GUID form of Unlock compares later. Of the
    // parameters only "Note" is kept, as text.
    Held[AKey] = THeld{AInfo, ARelease, AParameters ? AParameters->ParamAsString(u"Note", u"") : vcl::String()};
    return true;
  }

  // Recursive because OnRefused is called inside Take and may call Unlock on the same thread; a
  // plain mutex would deadlock there.
  std::recursive_mutex FMutex;
  int FRefusals = 0;
};

/// The host's object creation: answers the lock service double for its class identifier.
class TServiceFactoryDouble : public vcl::TInterfacedObject, public BackendServiceFactory {
  VCL_CLASS(TServiceFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, BackendServiceFactory)
 public:
  explicit TServiceFactoryDouble(vcl::IPtr<IQvComServerLock> AService) : FService(std::move(AService)) {}
  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    if (ACLSID != CLSID_QvComServerLock) throw vcl::Exception(u"Class not registered");
    return FService;
  }

 private:
  vcl::IPtr<IQvComServerLock> FService;
};

/// Registers a factory answering a fresh lock service double in the process-wide context for a scope.
class TScopedLockService {
 public:
  // Service is created first and then shared with the factory, so the calls made by the code under
  // test can be read from it.
  TScopedLockService() : Service(vcl::New<TLockServiceDouble>()) {
    if (!qrl::GetGlobalAppContext()) qrl::InitializeAppContextUnit();
    Internals()->RegisterExtension(BackendServiceFactory::IID, vcl::New<TServiceFactoryDouble>(Service));
  }
  ~TScopedLockService() { Internals()->UnregisterExtension(BackendServiceFactory::IID, false); }
  // A copy's destructor would unregister the factory while the original scope is still using it.
  TScopedLockService(const TScopedLockService&) = delete;
  TScopedLockService& operator=(const TScopedLockService&) = delete;

  vcl::IPtr<TLockServiceDouble> Service;

 private:
  static vcl::IPtr<qrl::IQvApplicationContextInternals> Internals() {
    return qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  }
};

}  // namespace backend::test
