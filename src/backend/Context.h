// What a backend command gets from the service that runs it: the context (names, cache, session) and
// the session (database connection, client description, the table of named server locks).
//
// The backend service implements these interfaces; the program only calls them. Only the operations the
// program's commands use are declared here.
#pragma once

#include <cstdint>

#include "backend/Env.h"
#include "backend/iComServerLock.h"
#include "backend/iComStorage.h"
#include "base/Interface.h"
#include "runtime/QvHashSet.h"
#include "runtime/QvStrings.h"

namespace backend {

/// The details of a session's client.
struct IClientDetails : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0E2F5C9B-3A7D-4F61-9B48-6C1D2E7A5F30}");
  virtual uint64_t ProcessID() = 0;
  virtual vcl::String UserName() = 0;
  virtual vcl::String MachineName() = 0;

 protected:
  ~IClientDetails() = default;
};

/// The description of a session's client.
struct IClientInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6B1A0D47-92C3-4E8F-A5D1-3F7E8C2B9A64}");
  virtual vcl::IPtr<IClientDetails> Details() = 0;
  /// The client's login user name in the platform.
  virtual vcl::String LoginUserName() = 0;

 protected:
  ~IClientInfo() = default;
};

/// The named locks shared by all sessions of the service. Every use of the entries lies between
/// LockList and UnlockList, which exclude other threads; Add is called by the thread holding that
/// lock, so the lock must let its holder in again.
struct IServerLockTable : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C4A9E2D1-5B7F-4A36-8E0C-91D2F3B6A875}");
  /// Adds an entry and answers its index. Only while the table is locked.
  virtual vcl::Integer Add(const vcl::String& ALockId, const vcl::IPtr<IQvServerLockParameters>& AParameters) = 0;
  /// Locks the table against other threads and answers its entries: lock ids with their holders.
  virtual vcl::IPtr<qrl::IQvStrings<vcl::IPtr<IQvServerLockParameters>>> LockList() = 0;
  virtual void UnlockList() = 0;

 protected:
  ~IServerLockTable() = default;
};

/// What ISession::LockHost answers the server-lock table through.
struct LockTableProvider : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4E52ACF1-0940-4866-89E4-CE0AF1685B89}");
  virtual vcl::IPtr<IServerLockTable> ServerLockTable() = 0;

 protected:
  ~LockTableProvider() = default;
};

/// The repository storage of a session, as the repository commands use it. The operations mean what
/// the IQvComStorage operations of the same names mean.
struct ReposStorage : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9C3E5A17-4D2B-4E80-B6F1-7A2D8C0E3B95}");
  /// Deletes a sub-key of the current key.
  virtual bool DeleteKey(const vcl::String& AName) = 0;
  /// A key beginning with a backslash is absolute, any other relative to the current key.
  virtual bool OpenKey(const vcl::String& AKey, bool ACanCreate) = 0;
  virtual void CloseKey() = 0;
  virtual bool KeyExists(const vcl::String& AName) = 0;
  virtual vcl::Variant ReadData(const vcl::String& AName) = 0;
  virtual void DeleteValue(const vcl::String& AName) = 0;
  virtual TQvStorageDataType GetDataType(const vcl::String& AName) = 0;
  /// Names of the current key's sub-keys.
  virtual void GetKeyNames(vcl::TStrings& AList) = 0;
  /// Names of the current key's values.
  virtual void GetValueNames(vcl::TStrings& AList) = 0;
  virtual bool ValueExists(const vcl::String& AName) = 0;
  virtual void WriteData(const vcl::String& AName, const vcl::Variant& AValue) = 0;
  virtual vcl::String GetCurrentPath() = 0;
  virtual void SetRootKey(TQvRootKey ARoot) = 0;
  /// Stamps the repository as changed.
  virtual void SetTimestamp(const vcl::TGUID& AValue) = 0;

 protected:
  ~ReposStorage() = default;
};

/// The session a command runs for.
struct ISession : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7A13934A-0CC2-4559-A29A-9469CD2F9CEA}");
  /// Cast to LockTableProvider to reach the server-lock table.
  virtual vcl::IPtr<vcl::IInterface> LockHost() = 0;
  /// The description of the session's client, or none.
  virtual vcl::IPtr<IClientInfo> ClientInfo() = 0;
  /// The session's repository storage.
  virtual vcl::IPtr<ReposStorage> Repository() = 0;
  /// The session's database connection.
  virtual vcl::IPtr<vcl::IInterface> PersistConnection() = 0;

 protected:
  ~ISession() = default;
};

/// The context a command runs in.
struct IContext : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{51E8756C-A655-4700-8A8A-DCC66627ED67}");
  /// The names visible to the command.
  virtual vcl::IPtr<IEnv> Env() = 0;
  /// A context for a command running inside this one, whose names are AEnv.
  virtual vcl::IPtr<IContext> WithEnv(const vcl::IPtr<IEnv>& AEnv) = 0;
  /// The keys of the results the client already holds.
  virtual vcl::IPtr<qrl::IQvHashSet<vcl::String>> Cache() = 0;
  virtual vcl::IPtr<ISession> Session() = 0;
  /// Ends the session the context belongs to.
  virtual void ReleaseSession() = 0;

 protected:
  ~IContext() = default;
};

}  // namespace backend
