// Named server locks: service keys, mutual exclusion through the wrapper, set requests, and the
// serialised access to a local file.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "ServerLockDoubles.h"
#include "backend/uServerLock.h"
#include "runtime/QALJclUtils.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using qrl::QRLGuid;
using test::TScopedLockService;
using vcl::String;

// The key test spells out NamespaceA's packed form as a literal, so changing these digits means
// changing that literal too.
constexpr vcl::TGUID NamespaceA = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
constexpr vcl::TGUID NamespaceB = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
constexpr vcl::TGUID Connection1 = vcl::GuidOf("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

// gtest builds a new fixture for each test, so FScope is constructed before the body and destroyed
// after it.
class ServerLock : public ::testing::Test {
 protected:
  TScopedLockService FScope;
  test::TLockServiceDouble& Service() { return *FScope.Service; }
};

TEST_F(ServerLock, EveryKeyIsPrefixedWithTheNamespaceAndConnection) {
  const String zeros(26, u'0');
  ASSERT_EQ(QRLGuid::Pack(vcl::GUID_NULL), zeros);
  TQvServerLock fileLock(ClientAccessToLocalFileLockID, vcl::GUID_NULL, -1);
  EXPECT_EQ(fileLock.ServiceKey(u"X"), QRLGuid::Pack(ClientAccessToLocalFileLockID) + zeros + u"X");
  // 26 packed characters for the namespace, 26 for the connection and 1 for the name make 53; a
  // null connection still takes its 26 zeros.
  EXPECT_EQ(fileLock.ServiceKey(u"X").size(), 53u);

  TQvServerLock lock(NamespaceA, Connection1, 5);
  // A literal instead of a Pack call pins the key format itself: a change in Pack would otherwise
  // alter both sides of the comparison.
  const String prefix = u"GX2MA0HFLBRWU0D3CPNSNEYHXW" + QRLGuid::Pack(Connection1);
  TQvLockInfo info;
  core::TQvParameters params;
  auto keys = qrl::CFxHashSetFactory<String>::New(0);
  keys->Add(u"s");
  // Each form of Acquire reaches its own service entry: a bare key logs Lock, an info record
  // LockInfo, added parameters LockParams, a set LockSet. AcquireWA also logs LockInfo, so this
  // log cannot tell it from Acquire with info; the ReleaseAtDestroy test does.
  lock.Acquire(u"a");
  lock.Acquire(u"b", info);
  lock.Acquire(u"c", info, &params);
  lock.AcquireWA(u"d", info);
  lock.Acquire(keys);
  lock.IsAcquired(u"e");
  lock.IsAcquired(u"f", info, &params);
  lock.IsAnyAcquired(u"pre");
  lock.Release(u"a");
  lock.Release(u"b", info.GUID);
  lock.Release(keys);
  lock.ReleaseAll();
  // The log must match in call order. The set forms show one entry because the set holds one key,
  // and ReleaseAll passes no prefix on.
  const std::vector<String> expected = {
      u"Lock " + prefix + u"a",        u"LockInfo " + prefix + u"b",     u"LockParams " + prefix + u"c",
      u"LockInfo " + prefix + u"d",    u"LockSet " + prefix + u"s",      u"IsLocked " + prefix + u"e",
      u"IsLockedInfo " + prefix + u"f", u"IsAnyLocked " + prefix + u"pre", u"Unlock " + prefix + u"a",
      u"UnlockGuid " + prefix + u"b",  u"Unlock " + prefix + u"s",       u"UnlockAll"};
  EXPECT_EQ(Service().TakeLog(), expected);
}

TEST_F(ServerLock, OnlyOneHolderPerNamespaceConnectionAndKey) {
  TQvServerLock a1(NamespaceA, vcl::GUID_NULL, 0), a2(NamespaceA, vcl::GUID_NULL, 0);
  TQvServerLock b(NamespaceB, vcl::GUID_NULL, 0), aOther(NamespaceA, Connection1, 0);
  EXPECT_TRUE(a1.Acquire(u"K"));
  EXPECT_FALSE(a2.Acquire(u"K"));
  EXPECT_TRUE(b.Acquire(u"K"));       // another namespace
  EXPECT_TRUE(aOther.Acquire(u"K"));  // another connection
  EXPECT_TRUE(a2.IsAcquired(u"K"));
  // The argument is a key prefix: the empty one matches the held K, while L matches nothing.
  EXPECT_TRUE(a2.IsAnyAcquired(u""));
  EXPECT_FALSE(a2.IsAnyAcquired(u"L"));
  a1.Release(u"K");
  EXPECT_FALSE(a2.IsAcquired(u"K"));
  EXPECT_TRUE(a2.Acquire(u"K"));
}

TEST_F(ServerLock, ReleaseFlagAndParametersReachTheService) {
  TQvServerLock lock(NamespaceA, vcl::GUID_NULL, 0);
  TQvLockInfo info;
  info.Init();
  info.UserName = u"novák";
  info.GUID = QRLGuid::CreateNew();
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"Note")->SetAsString(u"účet");
  ASSERT_TRUE(lock.Acquire(u"p", info, &params));
  ASSERT_TRUE(lock.AcquireWA(u"w", info));
  // The same info went in twice, so the flag comes from the method: Acquire sets ReleaseAtDestroy,
  // AcquireWA leaves it off. Held is indexed by the full service key, not the caller's name.
  EXPECT_TRUE(Service().Held[lock.ServiceKey(u"p")].ReleaseAtDestroy);
  EXPECT_FALSE(Service().Held[lock.ServiceKey(u"w")].ReleaseAtDestroy);

  TQvLockInfo seen;
  core::TQvParameters stored;
  ASSERT_TRUE(lock.IsAcquired(u"p", seen, &stored));
  EXPECT_EQ(seen.UserName, u"novák");
  // The value went in as Note and comes back as Stored, so it is read from the service's answer
  // and not from the caller's list.
  EXPECT_EQ(stored.ParamAsString(u"Stored", u""), u"účet");

  lock.Release(u"p", QRLGuid::CreateNew());  // another instance: stays
  EXPECT_TRUE(lock.IsAcquired(u"p"));
  lock.Release(u"p", info.GUID);
  EXPECT_FALSE(lock.IsAcquired(u"p"));
}

TEST_F(ServerLock, SetRequestAnswersTheCallersKeys) {
  TQvServerLock lock(NamespaceA, Connection1, 0), other(NamespaceA, Connection1, 0);
  ASSERT_TRUE(other.Acquire(u"taken"));
  auto keys = qrl::CFxHashSetFactory<String>::New(0);
  for (const char16_t* k : {u"taken", u"free", u"", u"čtvrtý"}) keys->Add(k);
  // The other wrapper has the same namespace and connection, so its key blocks one of the four: 4
  // - 1 = 3 granted. The result carries the caller's names without the 52 character prefix, and an
  // empty name is a valid key.
  const auto granted = lock.Acquire(keys);
  ASSERT_TRUE(granted);
  EXPECT_EQ(granted->GetCount(), 3);
  EXPECT_TRUE(granted->Contains(u"free"));
  EXPECT_TRUE(granted->Contains(u""));
  EXPECT_TRUE(granted->Contains(u"čtvrtý"));
  EXPECT_EQ(keys->GetCount(), 4);  // the caller's set is untouched

  lock.Release(granted);
  EXPECT_FALSE(other.IsAcquired(u"free"));
  EXPECT_TRUE(other.IsAcquired(u"taken"));
}

// The lock lives in the service under its key, not in the wrapper, so a holder must call Release
// itself; a second wrapper with the same namespace and connection still finds K.
TEST_F(ServerLock, DestroyingTheWrapperReleasesNothing) {
  { TQvServerLock lock(NamespaceA, vcl::GUID_NULL, 0); ASSERT_TRUE(lock.Acquire(u"K")); }
  TQvServerLock again(NamespaceA, vcl::GUID_NULL, 0);
  EXPECT_TRUE(again.IsAcquired(u"K"));
}

TEST_F(ServerLock, LocalFileAccessHoldsTheLockOnlyWhileTheProcedureRuns) {
  TQvServerLock probe(ClientAccessToLocalFileLockID, vcl::GUID_NULL, 0);
  // The lock name is the computer name, a space and the path as given; the probe has to build the
  // same string to see it.
  const String key = qrl::QALJclUtils::GetLocalComputerName() + u" /data/výpis.txt";
  bool ran = false;
  TQvServerLock::ClientAccessToLocalFile(u"/data/výpis.txt", [&] {
    ran = true;
    EXPECT_TRUE(probe.IsAcquired(key));
  });
  EXPECT_TRUE(ran);
  EXPECT_FALSE(probe.IsAcquired(key));

  EXPECT_THROW(TQvServerLock::ClientAccessToLocalFile(u"/data/výpis.txt", [] { throw vcl::EInOutError(u"disk"); }),
               vcl::EInOutError);
  EXPECT_FALSE(probe.IsAcquired(key));
}

TEST_F(ServerLock, LocalFileAccessWaitsForTheHolder) {
  TQvServerLock holder(ClientAccessToLocalFileLockID, vcl::GUID_NULL, 0);
  const String key = qrl::QALJclUtils::GetLocalComputerName() + u" f";
  ASSERT_TRUE(holder.Acquire(key));
  std::atomic<bool> released{false}, ran{false};
  std::thread waiter([&] {
    TQvServerLock::ClientAccessToLocalFile(u"f", [&] {
      EXPECT_TRUE(released.load());
      ran = true;
    });
  });
  // The pause gives the waiter time to try the lock. If the thread has not started by then, ran is
  // still false and the check holds.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran.load());
  // The flag is set before the lock is given up; in the other order the waiter could enter first
  // and read false.
  released = true;
  holder.Release(key);
  waiter.join();
  EXPECT_TRUE(ran.load());
}

TEST(ServerLockService, MissingServiceRaisesBeforeAnythingIsLocked) {
  if (!qrl::GetGlobalAppContext()) qrl::InitializeAppContextUnit();
  EXPECT_THROW(TQvServerLock(NamespaceA, vcl::GUID_NULL, 0), vcl::EIntfCastError);
}

TEST(ServerLockParameters, KeepCopiesOfTheDescriptionAndTheList) {
  TQvLockInfo info;
  info.CreatedAt = 46000.5;
  info.TimeOut = 7;
  info.UserName = u"u";
  info.MachineName = u"m";
  info.ZefaLoginUserName = u"z";
  info.ClientPID = 42;
  info.GUID = NamespaceA;
  info.IsOwnLock = true;
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"Note")->SetAsString(u"before");

  vcl::IPtr<IQvServerLockParameters> holder = vcl::New<TQvServerLockParameters>(info, &params);
  params.ParamByName(u"Note")->SetAsString(u"after");
  info.UserName = u"changed";
  EXPECT_EQ(holder->GetParameters().ParamAsString(u"Note", u""), u"before");
  const TQvLockInfo kept = holder->GetLockInfo();
  EXPECT_EQ(kept.UserName, u"u");
  EXPECT_EQ(kept.ClientPID, 42u);
  EXPECT_EQ(kept.GUID, NamespaceA);

  // A null list is allowed and yields an empty one, so GetParameters can be read without a check.
  vcl::IPtr<IQvServerLockParameters> bare = vcl::New<TQvServerLockParameters>(info, nullptr);
  EXPECT_EQ(bare->GetParameters().Count(), 0);

  info.Init();
  EXPECT_EQ(info.CreatedAt, 0);
  EXPECT_EQ(info.TimeOut, 0);
  EXPECT_TRUE(info.UserName.empty() && info.MachineName.empty() && info.ZefaLoginUserName.empty());
  EXPECT_EQ(info.ClientPID, 0u);
  EXPECT_EQ(info.GUID, vcl::GUID_NULL);
  EXPECT_FALSE(info.IsOwnLock);
}

}  // namespace
}  // namespace backend
