// Named server locks: the contract of the lock service, the description of a lock holder and the
// parameters object handed along with a lock request.
//
// The lock service runs on the platform's server and is reached through IQvComServerLock; clients on
// every computer coordinate through it. TQvServerLock (uServerLock.h) is the wrapper the program uses.
#pragma once

#include <cstdint>
#include <memory>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/Params.h"
#include "runtime/QvHashSet.h"

namespace backend {

/// Who holds a lock, and since when.
struct TQvLockInfo {
  vcl::TDateTime CreatedAt = 0;
  int32_t TimeOut = 0;
  vcl::String UserName;
  vcl::String MachineName;
  /// The holder's login name in the platform.
  vcl::String ZefaLoginUserName;
  uint64_t ClientPID = 0;
  /// The identifier of this lock instance.
  vcl::TGUID GUID{};
  /// Filled by the service.
  bool IsOwnLock = false;

  /// Back to the empty description: zero times, empty texts, PID 0, null GUID, not own.
  void Init();
};

/// The lock service.
struct IQvComServerLock : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D3CDE403-4967-11D1-BB67-0020AFF92537}");
  /// True when the lock on AKey was granted.
  virtual bool Lock(const vcl::String& AKey, int32_t ATimeOut) = 0;
  /// As above, and describes the holder in ALockInfo.
  virtual bool Lock(const vcl::String& AKey, int32_t ATimeOut, TQvLockInfo& ALockInfo,
                    bool AReleaseFromMainListAtDestroy) = 0;
  /// As above, with AParameters (may be null) stored with the lock.
  virtual bool Lock(const vcl::String& AKey, int32_t ATimeOut, TQvLockInfo& ALockInfo,
                    const core::TQvParameters* AParameters, bool AReleaseFromMainListAtDestroy) = 0;
  /// A set request; the service answers a set of keys.
  virtual vcl::IPtr<qrl::IQvHashSet<vcl::String>> Lock(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys,
                                                       int32_t ATimeOut) = 0;
  virtual void Unlock(const vcl::String& AKey) = 0;
  /// Releases the lock instance with that GUID.
  virtual void Unlock(const vcl::String& AKey, const vcl::TGUID& ALockInfoGUID) = 0;
  virtual void Unlock(const vcl::IPtr<qrl::IQvHashSet<vcl::String>>& AKeys) = 0;
  virtual bool IsAnyLocked(const vcl::String& AKeyPrefix) = 0;
  virtual bool IsLocked(const vcl::String& AKey) = 0;
  /// Also describes the holder and fills AParameters (may be null) with the stored parameters.
  virtual bool IsLocked(const vcl::String& AKey, TQvLockInfo& ALockInfo, core::TQvParameters* AParameters) = 0;
  virtual void UnlockAll() = 0;

 protected:
  ~IQvComServerLock() = default;
};

/// The class identifier under which the lock service is created.
inline constexpr vcl::TGUID CLSID_QvComServerLock = vcl::GuidOf("{D3CDE404-4967-11D1-BB67-0020AFF92537}");

/// A lock holder's description together with the parameters of the request.
struct IQvServerLockParameters : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{29F31291-B427-406E-9F09-6EC8139E2B05}");
  /// A copy of the description.
  virtual TQvLockInfo GetLockInfo() = 0;
  /// The parameter list, owned by the object.
  virtual core::TQvParameters& GetParameters() = 0;

 protected:
  ~IQvServerLockParameters() = default;
};

class TQvServerLockParameters : public vcl::TInterfacedObject, public IQvServerLockParameters {
  VCL_CLASS(TQvServerLockParameters, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvServerLockParameters)
 public:
  /// Keeps a copy of ALockInfo and a deep copy of AParameters (an empty list when null).
  TQvServerLockParameters(const TQvLockInfo& ALockInfo, const core::TQvParameters* AParameters);

  TQvLockInfo GetLockInfo() override { return FLockInfo; }
  core::TQvParameters& GetParameters() override { return *FParameters; }
  const TQvLockInfo& LockInfo() const { return FLockInfo; }
  const core::TQvParameters& Parameters() const { return *FParameters; }

 private:
  TQvLockInfo FLockInfo;
  std::unique_ptr<core::TQvParameters> FParameters;
};

}  // namespace backend
