// The client-side wrapper of the lock service.
//
// Every wrapper puts its keys into a namespace of its own: the key handed to the service is the packed
// namespace GUID, the packed connection GUID and the caller's key, with nothing between them.
//
//   TQvServerLock lock(LockNamespace, ConnectionID, -1);
//   if (lock.Acquire(u"Účet 1")) { ...; lock.Release(u"Účet 1"); }
//
// The service is created through the process-wide application context (class identifier
// CLSID_QvComServerLock). A wrapper is used by one thread; destroying it releases no lock.
#pragma once

#include <functional>

#include "backend/iComServerLock.h"

namespace backend {

/// The namespace of ClientAccessToLocalFile.
inline constexpr vcl::TGUID ClientAccessToLocalFileLockID = vcl::GuidOf("{C8D83020-198C-413A-99D0-B804D5A84202}");
/// The namespace of the one-time set-up of a non-native client's repository storage (key: machine name).
inline constexpr vcl::TGUID ReposStorageSetupLockID = vcl::GuidOf("{B6957437-B309-4643-A9D2-C9D1383BEE13}");

class TQvServerLock : public vcl::TObject {
  VCL_CLASS(TQvServerLock, vcl::TObject)
 public:
  /// Obtains the service from the process-wide application context; its failures pass on.
  TQvServerLock(const vcl::TGUID& ALockID, const vcl::TGUID& AConnectionID, int32_t ATimeOut);
  /// As above with a given service (must not be null).
  TQvServerLock(vcl::IPtr<IQvComServerLock> ALocks, const vcl::TGUID& ALockID, const vcl::TGUID& AConnectionID,
                int32_t ATimeOut);

  bool Acquire(const vcl::String& AKey);
  bool Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo);
  bool Acquire(const vcl::String& AKey, TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters);
  /// As Acquire, but the service keeps the lock in its main list when the holder goes.
  bool AcquireWA(const vcl::String& AKey, TQvLockInfo& ALockInfo);
  /// Asks for all AKeys at once; answers the caller's keys of the keys the service answered.
  vcl::IPtr<qrl::IQvHashSet<vcl::String>> Acquire(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys);

  void Release(const vcl::String& AKey);
  void Release(const vcl::String& AKey, const vcl::TGUID& ALockInfoGUID);
  void Release(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys);

  bool IsAcquired(const vcl::String& AKey);
  bool IsAcquired(const vcl::String& AKey, TQvLockInfo& ALockInfo, core::TQvParameters* AParameters);
  bool IsAnyAcquired(const vcl::String& AKeyPrefix);

  /// The service's UnlockAll (not limited to this namespace).
  void ReleaseAll();

  /// The key handed to the service for the caller's AKey.
  vcl::String ServiceKey(const vcl::String& AKey) const { return FLockID + FConnectionID + AKey; }

  /// Runs AProc while holding the lock on AKey: asks for it until it is granted (every 10 ms, without
  /// limit), and releases it after AProc, also when AProc raises. A lock that was refused is never
  /// released here: it is another holder's.
  void RunHolding(const vcl::String& AKey, const std::function<void()>& AProc);

  /// Serialises AProc among the clients on this computer that name the same file: RunHolding the lock
  /// on "<computer name> <AFileName>".
  static void ClientAccessToLocalFile(const vcl::String& AFileName, const std::function<void()>& AProc);

 private:
  vcl::IPtr<IQvComServerLock> FLocks;
  vcl::String FLockID;
  vcl::String FConnectionID;
  int32_t FTimeOut;
};

}  // namespace backend
