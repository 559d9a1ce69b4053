// The repository access object: obtaining and giving back the storage, the current-path cache, typed
// values, binary data and the text export.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestTempFolder.h"
#include "backend/ReposDoubles.h"
#include "backend/Repository.h"
#include "backend/ServiceFactory.h"
#include "base/DateUtils.h"
#include "core/QvError.h"

namespace backend {
namespace {

using test::TComStorageDouble;
using test::TMemoryStore;
using Calls = std::vector<vcl::String>;

// Hands out one storage at most: the exchange in Get empties Pooled, so a second request gets
// null, and so does every request in a test that never sets it. Returned keeps what was put back,
// in order.
class TRepositoryPoolDouble : public vcl::TInterfacedObject, public LocalStoragePool {
  VCL_CLASS(TRepositoryPoolDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, LocalStoragePool)
 public:
  vcl::IPtr<IQvComStorage> Pooled;
  std::vector<vcl::IPtr<IQvComStorage>> Returned;
  vcl::IPtr<IQvComStorage> Get() override { return std::exchange(Pooled, nullptr); }
  void Put(const vcl::IPtr<IQvComStorage>& AStorage) override { Returned.push_back(AStorage); }
};

// Pool is looked up on every call, so a test can replace it or set it to null after the source has
// been registered with the context.
class TSourceDouble : public vcl::TInterfacedObject, public LocalStorageSource {
  VCL_CLASS(TSourceDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, LocalStorageSource)
 public:
  vcl::IPtr<LocalStoragePool> Pool;
  vcl::IPtr<LocalStoragePool> GetLocalStoragePool() override { return Pool; }
};

// Gives the same Object whatever class is asked for, so repositories created one after another
// through it work on one storage double and see the same failure flags. Asked is the only trace of
// which class was wanted.
class TFactoryDouble : public vcl::TInterfacedObject, public BackendServiceFactory {
  VCL_CLASS(TFactoryDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, BackendServiceFactory)
 public:
  vcl::IPtr<vcl::IInterface> Object;
  std::vector<vcl::TGUID> Asked;
  vcl::IPtr<vcl::IInterface> CreateObject(const vcl::TGUID& ACLSID) override {
    Asked.push_back(ACLSID);
    return Object;
  }
};

// Builds a context in which a repository can find both ways to a storage. The members are
// initialised in the order they are declared, before the constructor body runs, so FStore has to
// stay above FStorage, which is built on it.
class RepositoryTest : public ::testing::Test {
 protected:
  // The starting state is a pool that is present but empty: a local repository asks it, gets null
  // and falls back to the factory. Local and shared repositories therefore both end up on FStorage
  // unless a test sets Pooled or changes the doubles.
  RepositoryTest() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    auto internals = vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>();
    FSource->Pool = FPool;
    FFactory->Object = vcl::IPtr<IQvComStorage>(FStorage);
    internals->RegisterExtension(LocalStorageSource::IID, FSource);
    internals->RegisterExtension(BackendServiceFactory::IID, FFactory);
  }
  // Runs before the members are released, so the registered source and factory are still alive
  // while the context is disposed.
  ~RepositoryTest() override { vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose(); }

  // Holds the key tree and the call log for the doubles built on it. Both outlast a repository, so
  // a test can look at them after the repository is gone.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  vcl::IPtr<TComStorageDouble> FStorage = vcl::New<TComStorageDouble>(FStore);
  vcl::IPtr<TRepositoryPoolDouble> FPool = vcl::New<TRepositoryPoolDouble>();
  vcl::IPtr<TSourceDouble> FSource = vcl::New<TSourceDouble>();
  vcl::IPtr<TFactoryDouble> FFactory = vcl::New<TFactoryDouble>();
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

// ---- the storage ----

TEST_F(RepositoryTest, LocalStorageComesFromThePoolAndGoesBackToItClosed) {
  // A second double over the same store: its calls land in the common log, yet its address differs
  // from FStorage, so the last check can tell which storage came back.
  auto pooled = vcl::New<TComStorageDouble>(FStore);
  FPool->Pooled = pooled;
  {
    TQvRepository repos(FCtx, true);
    EXPECT_EQ(FStore->Calls.size(), 1u);
    // rfind from position 0 finds a match only at the start, so this checks the prefix and leaves
    // the rest of the logged text open.
    EXPECT_EQ(FStore->Calls[0].rfind(u"Open ", 0), 0u);
    EXPECT_TRUE(FFactory->Asked.empty());
  }
  // The repository's destructor ran at the brace above; Close must be the last thing it asked of
  // the storage before giving it back.
  EXPECT_EQ(FStore->Calls.back(), u"Close");
  ASSERT_EQ(FPool->Returned.size(), 1u);
  // The cast picks the interface part of the double, so that two pointers of the same interface
  // type are compared.
  EXPECT_EQ(FPool->Returned[0].get(), static_cast<IQvComStorage*>(pooled.get()));
}

TEST_F(RepositoryTest, StorageFromTheFactoryByKind) {
  struct Case {
    bool local;
    bool withPool;
    vcl::TGUID clsid;
  } cases[] = {
      {true, false, CLSID_LocalComStorage},   // no pool
      {true, true, CLSID_LocalComStorage},    // a pool that hands out nothing
      {false, true, CLSID_SharedComStorage},  // the shared storage never asks the pool
  };
  for (const Case& c : cases) {
    // The doubles live through the whole loop, so what the row before recorded has to go, or the
    // counts below would add up.
    FFactory->Asked.clear();
    FPool->Returned.clear();
    // With no pool the source itself stays registered and answers null, which is the first row:
    // nothing to ask and nowhere to return the storage to.
    FSource->Pool = c.withPool ? vcl::IPtr<LocalStoragePool>(FPool) : nullptr;
    { TQvRepository repos(FCtx, c.local); }
    ASSERT_EQ(FFactory->Asked.size(), 1u);
    EXPECT_EQ(FFactory->Asked[0], c.clsid);
    // a local storage goes to the pool whichever way it came; a shared one never does
    EXPECT_EQ(FPool->Returned.size(), c.local && c.withPool ? 1u : 0u);
  }
}

// The repository closes its storage in the destructor, where an escaping exception would end the
// program. The error must be swallowed there, and the return to the pool must come after it all
// the same.
TEST_F(RepositoryTest, AFailingCloseIsIgnoredAndTheStorageStillGoesBack) {
  FStorage->FailClose = true;
  { TQvRepository repos(FCtx, true); }
  EXPECT_EQ(FPool->Returned.size(), 1u);
}

TEST_F(RepositoryTest, WithoutAStorageEveryOperationFails) {
  // The factory is found but yields null. The constructor accepts that, and the error comes only
  // with the first operation, hence the checks on single calls rather than on the construction.
  FFactory->Object = nullptr;
  TQvRepository repos(FCtx, false);
  EXPECT_THROW(repos.OpenKey(u"\\A", false), vcl::EInvalidOperation);
  EXPECT_THROW(repos.ReadInteger(u"X"), vcl::EInvalidOperation);
  EXPECT_THROW(repos.CurrentPath(), vcl::EInvalidOperation);
  EXPECT_THROW(repos.SetRootKey(TQvRootKey::CLASSES_ROOT), vcl::EInvalidOperation);
  EXPECT_THROW(repos.SaveKeyToText(u"/nonexistent/x.txt"), vcl::EInvalidOperation);
}

TEST_F(RepositoryTest, AContextWithoutTheFactoryFailsTheCast) {
  auto bare = vcl::New<qrl::TQvApplicationContext>();
  // The constructor throws, so r never exists and no destructor runs for it. The context is
  // disposed by hand below because the fixture only looks after FCtx.
  EXPECT_THROW(TQvRepository r(bare, false), vcl::EIntfCastError);
  vcl::IPtr<qrl::IQvApplicationContext>(bare).As<qrl::IQvDisposable>()->Dispose();
}

// ---- the path cache ----

TEST_F(RepositoryTest, OpeningTheCachedPathDoesNotReachTheStorageUntilAKeyIsDeleted) {
  TQvRepository repos(FCtx, true);
  // Nothing has been seeded, so the key has to be created by this open; it also puts \A in the
  // cache.
  ASSERT_TRUE(repos.OpenKey(u"\\A", true));
  FStore->Calls.clear();
  EXPECT_TRUE(repos.OpenKey(u"\\A", false));
  EXPECT_TRUE(FStore->Calls.empty());
  // There is no key Z here. The delete drops the cached path regardless of whether it removed
  // anything, so the same open that was silent above now shows up in the log.
  repos.DeleteKey(u"Z");
  FStore->Calls.clear();
  EXPECT_TRUE(repos.OpenKey(u"\\A", false));
  EXPECT_EQ(FStore->Calls, (Calls{u"OpenKey \\A"}));
  // the comparison is exact: another letter case asks the storage
  FStore->Calls.clear();
  // The result is left unchecked on purpose: only the call in the log matters here.
  repos.OpenKey(u"\\a", false);
  EXPECT_EQ(FStore->Calls, (Calls{u"OpenKey \\a"}));
}

TEST_F(RepositoryTest, RelativeOpensExtendTheCachedPath) {
  struct Case {
    const char16_t* first;  // opened before, or null for nothing cached
    const char16_t* key;
    const char16_t* cached;
  } cases[] = {
      {u"\\A", u"B", u"\\A\\B"},
      {u"\\A\\", u"B", u"\\A\\B"},
      {nullptr, u"B", u"\\B"},
      {u"\\A", u"", u"\\A\\"},  // an empty key leaves a trailing backslash
      {u"\\A", u"\\C", u"\\C"},
  };
  for (const Case& c : cases) {
    // An empty value name with an unassigned value seeds just the key. The keys must exist
    // beforehand because the opens below do not create them.
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"", vcl::Unassigned());
    FStore->Seed(TQvRootKey::ROOT, u"\\B", u"", vcl::Unassigned());
    FStore->Seed(TQvRootKey::ROOT, u"\\C", u"", vcl::Unassigned());
    FStore->SetRoot(TQvRootKey::ROOT);  // the storage starts at the top
    // The cache belongs to the repository, so each row needs a new one; for the null row this is
    // what leaves nothing cached.
    TQvRepository repos(FCtx, true);
    if (c.first) {
      ASSERT_TRUE(repos.OpenKey(c.first, false));
    }
    ASSERT_TRUE(repos.OpenKey(c.key, false));
    EXPECT_EQ(repos.CurrentPath(), c.cached);
  }
}

// Where no path is cached (after a delete, a move or a failed open) the storage still stands
// somewhere: a relative open or a step up from there leaves the place to the storage, so that a
// later open of an absolute key reaches the storage and a value lands in the key it names.
TEST_F(RepositoryTest, MovesFromAPlaceNotCachedFollowTheStorage) {
  // Three ways to lose the cached path while the storage itself does not move. The missing key
  // must fail to open, which is checked inside the step because it runs twice per round.
  const std::function<void(TQvRepository&)> forget[] = {
      [](TQvRepository& ARepos) { ARepos.DeleteKey(u"Z"); },
      [](TQvRepository& ARepos) { ARepos.MoveKey(u"Y", u"Z", false); },
      [](TQvRepository& ARepos) { EXPECT_FALSE(ARepos.OpenKey(u"\\Missing", false)); },
  };
  for (size_t i = 0; i < std::size(forget); ++i) {
    SCOPED_TRACE(i);
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"", vcl::Unassigned());
    FStore->Seed(TQvRootKey::ROOT, u"\\B", u"", vcl::Unassigned());
    TQvRepository repos(FCtx, true);
    ASSERT_TRUE(repos.OpenKey(u"\\A", false));
    forget[i](repos);
    // With \A no longer cached, B must not be taken for \B. If \B were cached here, the open of \B
    // below would be answered from the cache, the storage would still be on \A\B, and X would be
    // written there.
    ASSERT_TRUE(repos.OpenKey(u"B", false));  // the storage goes to \A\B
    EXPECT_EQ(repos.CurrentPath(), u"\\A\\B");
    ASSERT_TRUE(repos.OpenKey(u"\\B", false));
    repos.WriteString(u"X", u"in B");
    // A missing value becomes an empty variant, so the comparison fails with a message instead of
    // following a null pointer.
    EXPECT_EQ(vcl::VarToStr(FStore->Find(u"\\B")->Value(u"X") ? FStore->Find(u"\\B")->Value(u"X")->Data : vcl::Variant()),
              u"in B");

    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    forget[i](repos);
    // The same trap going up: if the top were cached here, the open of the top below would not
    // reach the storage, which stands on \A, and T would land in \A. The two checks on T tell
    // these cases apart.
    ASSERT_TRUE(repos.CloseStorage());  // the storage goes up to \A
    EXPECT_EQ(repos.CurrentPath(), u"\\A");
    ASSERT_TRUE(repos.OpenKey(u"\\", false));
    repos.WriteString(u"T", u"at the top");
    EXPECT_NE(FStore->Find(u"\\")->Value(u"T"), nullptr);
    EXPECT_EQ(FStore->Find(u"\\A")->Value(u"T"), nullptr);
  }
}

TEST_F(RepositoryTest, AFailedOpenLeavesNoPathCached) {
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\A", true);
  // The storage itself stays on \A, so the answer below equals the old path; only the log shows
  // that it was asked for and not remembered.
  EXPECT_FALSE(repos.OpenKey(u"\\Missing", false));
  FStore->Calls.clear();
  EXPECT_EQ(repos.CurrentPath(), u"\\A");  // asked of the storage again
  EXPECT_EQ(FStore->Calls, (Calls{u"Get_CurrentPath"}));
}

// A rename of the current key, or of a key above it, takes the storage along to the new name: the
// path cached before names a key that is gone, and opening it must not be answered from the cache
// (the values written next would land in the renamed key).
TEST_F(RepositoryTest, AKeyRenamedOnTheCurrentPathIsOpenedAgainByTheStorage) {
  struct TCase {
    const char* What;
    const char16_t* Old;
    const char16_t* New;
    const char16_t* Renamed;  // where the storage stands afterwards
  } cases[] = {
      {"the current key", u"\\A\\B", u"C", u"\\A\\C"},
      {"a key above it", u"\\A", u"Z", u"\\Z\\B"},
  };
  // The value V at a key, "-" where there is no key or no value.
  const auto valueAt = [&](const vcl::String& AKey) -> vcl::String {
    // The key may be gone after a rename, so both the node and the value are tested before use.
    TMemoryStore::TNode* node = FStore->Find(AKey);
    TMemoryStore::TValue* value = node ? node->Value(u"V") : nullptr;
    return value ? vcl::VarToStr(value->Data) : vcl::String(u"-");
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"V", vcl::Variant(vcl::String(u"kept")));
    TQvRepository repos(FCtx, true);
    // Choosing the root puts the storage at the top, whatever key the round before left it on.
    repos.SetRootKey(TQvRootKey::ROOT);
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    // The old key is given by its full path, the new one by name alone: \A\B with C becomes \A\C,
    // while \A with Z becomes \Z and carries the current key along to \Z\B.
    ASSERT_TRUE(repos.RenameKey(c.Old, c.New));
    EXPECT_EQ(repos.CurrentPath(), c.Renamed);
    // The old name no longer exists, so a true here could only come from a stale cache.
    EXPECT_FALSE(repos.OpenKey(u"\\A\\B", false));
    // This time the key is created anew, giving two separate keys: the renamed one must keep its
    // value and the new one must take the write.
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", true));
    repos.WriteString(u"V", u"new");
    EXPECT_EQ(valueAt(c.Renamed), u"kept");
    EXPECT_EQ(valueAt(u"\\A\\B"), u"new");
    // Go back to the top before deleting, so that the storage does not stand inside a key being
    // removed. Both names are cleared because the rows leave different ones behind.
    repos.SetRootKey(TQvRootKey::ROOT);
    repos.DeleteKey(u"\\A");
    repos.DeleteKey(u"\\Z");
  }
}

// A storage that does not go up stays where it was, and one that fails on the way stands wherever it
// got: the path cached afterwards is the storage's own, and a relative key opened next lies below it.
TEST_F(RepositoryTest, ACloseTheStorageRefusesOrFailsLeavesThePathToTheStorage) {
  // A storage that fails after it went up, and a relative key there.
  {
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"", vcl::Unassigned());
    TQvRepository repos(FCtx, true);
    repos.SetRootKey(TQvRootKey::ROOT);
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    // This flag makes the double throw after it has moved up, so the storage is on \A although the
    // call failed. It is reset at once, as the later steps use the same double.
    FStorage->FailCloseStorage = true;
    EXPECT_THROW(repos.CloseStorage(), vcl::Exception);
    FStorage->FailCloseStorage = false;
    EXPECT_EQ(repos.CurrentPath(), u"\\A");
    // Had \A\B stayed cached, this open would be answered without moving the storage and V would
    // be written to \A.
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    repos.WriteString(u"V", u"in B");
    EXPECT_NE(FStore->Find(u"\\A\\B")->Value(u"V"), nullptr);
    EXPECT_EQ(FStore->Find(u"\\A")->Value(u"V"), nullptr);
  }
  // A key C exists below both A and B, so a path built on the wrong parent still opens something
  // and is betrayed only by the value it reaches.
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\B\\C", u"V", vcl::Variant(vcl::String(u"below B")));
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\C", u"V", vcl::Variant(vcl::String(u"below A")));
  TQvRepository repos(FCtx, true);
  repos.SetRootKey(TQvRootKey::ROOT);
  ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
  // Here the double returns false and does not move. If the cache went up to \A anyway, opening C
  // would record \A\C while the storage stood on \A\B\C; the later open of \A\C would then be
  // skipped and the write would overwrite "below B".
  FStorage->RefuseCloseStorage = true;
  EXPECT_FALSE(repos.CloseStorage());
  EXPECT_EQ(repos.CurrentPath(), u"\\A\\B");
  ASSERT_TRUE(repos.OpenKey(u"C", false));  // the storage opens \A\B\C
  EXPECT_EQ(repos.CurrentPath(), u"\\A\\B\\C");
  ASSERT_TRUE(repos.OpenKey(u"\\A\\C", false));
  repos.WriteString(u"V", u"written");
  EXPECT_EQ(vcl::VarToStr(FStore->Find(u"\\A\\C")->Value(u"V")->Data), u"written");
  EXPECT_EQ(vcl::VarToStr(FStore->Find(u"\\A\\B\\C")->Value(u"V")->Data), u"below B");
}

// A storage that fails while it opens a key may stand anywhere on the way: nothing stays cached, and
// the key opened next is opened by the storage.
TEST_F(RepositoryTest, AnOpenTheStorageFailsLeavesThePathToTheStorage) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\B\\C", u"", vcl::Unassigned());
  TQvRepository repos(FCtx, true);
  repos.SetRootKey(TQvRootKey::ROOT);
  ASSERT_TRUE(repos.OpenKey(u"\\A", false));
  // The double fails when it comes to a path in this set. On the way from \A to \A\B\C it gets as
  // far as \A\B and stops there.
  FStore->Broken = {u"\\A\\B"};
  EXPECT_THROW(repos.OpenKey(u"\\A\\B\\C", false), vcl::Exception);  // the storage stays on \A\B
  FStore->Broken.clear();
  EXPECT_EQ(repos.CurrentPath(), u"\\A\\B");
  // \A was cached before the failure. If it still were, this open would return true with the
  // storage left on \A\B, and V would go into the wrong key.
  ASSERT_TRUE(repos.OpenKey(u"\\A", false));
  repos.WriteString(u"V", u"written");
  EXPECT_NE(FStore->Find(u"\\A")->Value(u"V"), nullptr);
  EXPECT_EQ(FStore->Find(u"\\A\\B")->Value(u"V"), nullptr);
}

// Values read or written at a key the storage is to stay in: a storage that fails on the way may
// stand anywhere, and the key opened next is opened by the storage.
TEST_F(RepositoryTest, ValuesAtAKeyTheStorageFailsOnLeaveThePathToTheStorage) {
  // Both steps ask to stay in the key, by the third argument, so both really move the storage and
  // can be interrupted on the way.
  const std::function<void(TQvRepository&)> steps[] = {
      [](TQvRepository& ARepos) {
        vcl::Variant values;
        ARepos.ReadValuesEx(u"\\A\\B\\C", false, true, u"X", values);
      },
      [](TQvRepository& ARepos) {
        ARepos.WriteValuesEx(u"\\A\\B\\C", false, true, u"X", vcl::VarArrayOf({vcl::Variant(1)}));
      },
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B\\C", u"", vcl::Unassigned());
    TQvRepository repos(FCtx, true);
    repos.SetRootKey(TQvRootKey::ROOT);
    ASSERT_TRUE(repos.OpenKey(u"\\A", false));
    FStore->Broken = {u"\\A\\B"};
    EXPECT_THROW(steps[i](repos), vcl::Exception);  // the storage stays on \A\B
    FStore->Broken.clear();
    ASSERT_TRUE(repos.OpenKey(u"\\A", false));
    repos.WriteString(u"V", u"written");
    EXPECT_NE(FStore->Find(u"\\A")->Value(u"V"), nullptr);
    EXPECT_EQ(FStore->Find(u"\\A\\B")->Value(u"V"), nullptr);
    // Removes V together with the key; otherwise the value written in the first round would
    // satisfy the check in the second.
    repos.DeleteKey(u"\\A");
  }
}

// A storage that fails while it goes to the top, or to another root, stands wherever it got: the
// key opened next is opened by the storage, not answered from the path cached before.
TEST_F(RepositoryTest, AMoveToTheTopTheStorageFailsOnLeavesThePathToTheStorage) {
  // Fail raises the failure flag on the double, expects the exception and lowers the flag again,
  // so the opens that follow run on a working storage.
  struct TCase {
    const char* What;
    std::function<void(TComStorageDouble&, TQvRepository&)> Fail;
  } cases[] = {
      {"closing the key",
       [](TComStorageDouble& AStorage, TQvRepository& ARepos) {
         AStorage.FailCloseKey = true;
         EXPECT_THROW(ARepos.CloseKey(), vcl::Exception);
         AStorage.FailCloseKey = false;
       }},
      {"choosing the root",
       [](TComStorageDouble& AStorage, TQvRepository& ARepos) {
         AStorage.FailSetRootKey = true;
         EXPECT_THROW(ARepos.SetRootKey(TQvRootKey::ROOT), vcl::Exception);
         AStorage.FailSetRootKey = false;
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"", vcl::Unassigned());
    TQvRepository repos(FCtx, true);
    repos.SetRootKey(TQvRootKey::ROOT);
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    c.Fail(*FStorage, repos);  // the storage stands at the top
    // The path is the same as before the failure, which makes it the one open a stale cache would
    // answer. V would then be written at the top, which the second check below rules out.
    ASSERT_TRUE(repos.OpenKey(u"\\A\\B", false));
    repos.WriteString(u"V", u"in B");
    EXPECT_NE(FStore->Find(u"\\A\\B")->Value(u"V"), nullptr);
    EXPECT_EQ(FStore->Find(u"\\")->Value(u"V"), nullptr);
    // The key goes with its value, so the next row cannot pass on what this one wrote.
    repos.DeleteKey(u"\\A");
  }
}

// The parent is cut from the cached path and keeps its trailing backslash: \A\B gives \A\, and so
// does \A\B\, whose own last backslash is not taken for a level. The storage would report \A
// without it, so the ending shows that the answer came from the cache.
TEST_F(RepositoryTest, CloseStorageMovesTheCacheToTheParent) {
  struct Case {
    const char16_t* open;
    const char16_t* after;
  } cases[] = {{u"\\A\\B", u"\\A\\"}, {u"\\A", u"\\"}, {u"\\A\\B\\", u"\\A\\"}};
  for (const Case& c : cases) {
    TQvRepository repos(FCtx, true);
    ASSERT_TRUE(repos.OpenKey(c.open, true));
    FStore->Calls.clear();
    EXPECT_TRUE(repos.CloseStorage());
    EXPECT_EQ(FStore->Calls, (Calls{u"CloseStorage"}));
    EXPECT_EQ(repos.CurrentPath(), c.after);
  }
  // At the top there is no parent: the call succeeds and the storage is not bothered.
  TQvRepository repos(FCtx, true);
  repos.SetRootKey(TQvRootKey::ROOT);
  FStore->Calls.clear();
  EXPECT_TRUE(repos.CloseStorage());
  EXPECT_TRUE(FStore->Calls.empty());
}

TEST_F(RepositoryTest, RootKeyAndCloseKeyKeepTheCacheAtTheTop) {
  TQvRepository repos(FCtx, true);
  EXPECT_EQ(repos.RootKey(), TQvRootKey::ROOT);
  repos.OpenKey(u"\\A", true);
  // Changing the root puts the storage at the top of the new one, so the path is known without
  // asking. The empty log checked below covers both reading the path and closing a key when
  // already at the top.
  repos.SetRootKey(TQvRootKey::CURRENT_MACHINE);
  EXPECT_EQ(repos.RootKey(), TQvRootKey::CURRENT_MACHINE);
  FStore->Calls.clear();
  EXPECT_EQ(repos.CurrentPath(), u"\\");
  repos.CloseKey();
  EXPECT_TRUE(FStore->Calls.empty());
  repos.OpenKey(u"\\M", true);
  repos.CloseKey();
  EXPECT_EQ(FStore->Calls.back(), u"CloseKey");
  EXPECT_EQ(repos.CurrentPath(), u"\\");
}

TEST_F(RepositoryTest, ValuesExOnlyMoveTheCacheWhenTheyStayIn) {
  FStore->Seed(TQvRootKey::ROOT, u"\\K", u"X", 5);
  TQvRepository repos(FCtx, true);
  repos.SetRootKey(TQvRootKey::ROOT);
  vcl::Variant values;
  // The names are a list separated by semicolons; a trailing one adds no further name, and the
  // single name without it works too, as the last read shows.
  ASSERT_TRUE(repos.ReadValuesEx(u"\\K", false, false, u"X;", values));
  EXPECT_EQ(vcl::VarArrayGet(values, {0}).AsInteger(), 5);
  EXPECT_EQ(repos.CurrentPath(), u"\\");
  // \W does not exist yet and is created by this write, but the repository still remains at the
  // top because it was not told to stay.
  ASSERT_TRUE(repos.WriteValuesEx(u"\\W", true, false, u"Y;", vcl::VarArrayOf({7})));
  EXPECT_EQ(repos.CurrentPath(), u"\\");
  // Staying was asked for, but the key is missing: a failed read must not move the path.
  EXPECT_FALSE(repos.ReadValuesEx(u"\\Missing", false, true, u"X", values));
  EXPECT_EQ(repos.CurrentPath(), u"\\");
  ASSERT_TRUE(repos.ReadValuesEx(u"\\K", false, true, u"X", values));
  EXPECT_EQ(repos.CurrentPath(), u"\\K");
}

// ---- values ----

TEST_F(RepositoryTest, TypedValuesComeBackWithTheirTypes) {
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\V", true);
  // A date with a time of day: WriteDate is expected to store it whole, since ReadDate below must
  // return the 10:30 as well.
  const vcl::TDateTime when = vcl::EncodeDate(2026, 12, 12) + vcl::EncodeTime(10, 30, 0, 0);
  repos.WriteBool(u"B", true);
  // Currency is scaled by 10000, so this is 12.3456; comparing the scaled integers avoids any
  // rounding.
  repos.WriteCurrency(u"C", vcl::Currency::FromScaled(123456));
  repos.WriteDate(u"D", when);
  repos.WriteDateTime(u"DT", when);
  repos.WriteTime(u"T", 0.25);
  repos.WriteFloat(u"F", 2.5);
  repos.WriteInteger(u"I", -7);
  repos.WriteString(u"S", u"Žluťoučký");
  EXPECT_TRUE(repos.ReadBool(u"B"));
  EXPECT_EQ(repos.ReadCurrency(u"C").Scaled(), 123456);
  EXPECT_DOUBLE_EQ(repos.ReadDate(u"D"), when);
  EXPECT_DOUBLE_EQ(repos.ReadDateTime(u"DT"), when);
  EXPECT_DOUBLE_EQ(repos.ReadTime(u"T"), 0.25);
  EXPECT_DOUBLE_EQ(repos.ReadFloat(u"F"), 2.5);
  EXPECT_EQ(repos.ReadInteger(u"I"), -7);
  EXPECT_EQ(repos.ReadString(u"S"), u"Žluťoučký");
  // A date, a time and a full timestamp are not told apart by the storage: D and T both report the
  // date-time type.
  const std::pair<const char16_t*, TQvStorageDataType> types[] = {
      {u"B", TQvStorageDataType::qvBoolean}, {u"C", TQvStorageDataType::qvCurrency},
      {u"D", TQvStorageDataType::qvDateTime}, {u"T", TQvStorageDataType::qvDateTime},
      {u"F", TQvStorageDataType::qvFloat},    {u"I", TQvStorageDataType::qvInteger},
      {u"S", TQvStorageDataType::qvString}};
  for (const auto& [name, type] : types) EXPECT_EQ(repos.GetDataType(name), type);

  TQvDataInfo info;
  ASSERT_TRUE(repos.GetDataInfo(u"I", info));
  EXPECT_EQ(info.DataType, TQvStorageDataType::qvInteger);
  EXPECT_EQ(info.DataSize, 7);
  EXPECT_FALSE(repos.GetDataInfo(u"Missing", info));
  TQvKeyInfo keyInfo;
  ASSERT_TRUE(repos.GetKeyInfo(keyInfo));
  EXPECT_EQ(keyInfo.NumValues, 8);
  EXPECT_EQ(keyInfo.MaxDataLen, 13);
}

TEST_F(RepositoryTest, BinaryDataRoundTripsAndNeedsAnEmptyBuffer) {
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\V", true);
  // The last byte is zero, so the length has to come from the count and not from a terminator.
  const vcl::Byte bytes[] = {0x0A, 0xFF, 0x00};
  repos.WriteBinaryData(u"Bin", bytes, 3);
  // A null pointer is accepted as long as the count is 0; with a positive count it is refused at
  // the end of this test.
  repos.WriteBinaryData(u"Empty", nullptr, 0);
  std::unique_ptr<vcl::Byte[]> buffer;
  ASSERT_EQ(repos.ReadBinaryData(u"Bin", buffer), 3);
  EXPECT_EQ(std::vector<vcl::Byte>(buffer.get(), buffer.get() + 3), std::vector<vcl::Byte>(bytes, bytes + 3));

  // a buffer already given is refused before anything is read
  FStore->Calls.clear();
  // Written out as a try block because the code and message are checked as well as the type; FAIL
  // covers the case where nothing is thrown.
  try {
    repos.ReadBinaryData(u"Bin", buffer);
    FAIL() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1800);
    EXPECT_EQ(e.Message(), u"PointerMustBeNil");
  }
  EXPECT_TRUE(FStore->Calls.empty());

  // no array, or an empty one: 0 and nothing allocated
  repos.WriteInteger(u"I", 3);
  // An integer, an empty array and a missing value are treated alike: no exception, a count of 0
  // and the pointer left null.
  for (const char16_t* name : {u"I", u"Empty", u"Missing"}) {
    std::unique_ptr<vcl::Byte[]> none;
    EXPECT_EQ(repos.ReadBinaryData(name, none), 0);
    EXPECT_EQ(none, nullptr);
  }

  // an array of Variants, and one that does not start at 0, are read whole and never past their end
  FStore->Put(u"Vars", vcl::VarArrayOf({1, 2, 255}));
  // The bounds are 1 and 2, so this array has two elements. The value comes before the index in
  // the calls below: 9 at index 1 must become byte 0 of the result and 8 at index 2 byte 1.
  vcl::Variant shifted = vcl::VarArrayCreate({1, 2}, vcl::varByte);
  vcl::VarArrayPut(shifted, 9, {1});
  vcl::VarArrayPut(shifted, 8, {2});
  FStore->Put(u"Shifted", shifted);
  std::unique_ptr<vcl::Byte[]> vars, shiftedBytes;
  ASSERT_EQ(repos.ReadBinaryData(u"Vars", vars), 3);
  EXPECT_EQ(vars[2], 255);
  ASSERT_EQ(repos.ReadBinaryData(u"Shifted", shiftedBytes), 2);
  EXPECT_EQ(shiftedBytes[0], 9);
  EXPECT_EQ(shiftedBytes[1], 8);

  EXPECT_THROW(repos.WriteBinaryData(u"Bad", nullptr, 2), vcl::EArgumentException);
  EXPECT_THROW(repos.WriteBinaryData(u"Bad", bytes, -1), vcl::EArgumentException);
  // The arguments are checked before anything is written, so neither refused call leaves a value
  // behind.
  EXPECT_FALSE(repos.ValueExists(u"Bad"));
}

TEST_F(RepositoryTest, ForwardedOperationsReachTheStorage) {
  TQvRepository repos(FCtx, true);
  // Drops what the constructor logged, so the list below holds these forwarded calls alone, in the
  // order they are made. RenameKey appears there as RenameStorage.
  FStore->Calls.clear();
  // Starts as false so that the true expected later can only have been set by the call.
  bool wasUnlocked = false;
  repos.CreateKey(u"N");
  repos.KeyExists(u"N");
  repos.HasSubKeys();
  repos.LoadKey(u"in.rep");
  repos.SaveKey(u"out.rep");
  repos.LockKey(wasUnlocked);
  repos.UnLockKey();
  repos.RenameKey(u"N", u"M");
  repos.RenameValue(u"a", u"b");
  repos.MoveKey(u"M", u"O", true);
  repos.GetDataSize(u"a");
  EXPECT_EQ(repos.FileName(), u"repos.dat");
  EXPECT_EQ(repos.CurrentUser(), u"uzivatel");
  EXPECT_EQ(repos.CurrentMachine(), u"STROJ");
  EXPECT_TRUE(wasUnlocked);
  EXPECT_EQ(FStore->Calls, (Calls{u"CreateKey N", u"KeyExists N", u"HasSubKeys", u"LoadKey in.rep", u"SaveKey out.rep",
                                 u"LockKey", u"UnLockKey", u"RenameStorage N M", u"RenameValue a b", u"MoveKey M O",
                                 u"GetDataSize a", u"Get_FileName", u"Get_CurrentUser", u"Get_CurrentMachine"}));
  // MoveKey drops the cached path
  FStore->Calls.clear();
  repos.CurrentPath();
  EXPECT_EQ(FStore->Calls, (Calls{u"Get_CurrentPath"}));
}

// ---- the text export ----

class RepositoryExportTest : public RepositoryTest {
 protected:
  // Must stay above FDir, which is initialised from its path.
  mirvanetest::TempFolder FFolder{"repos-export-"};
  std::filesystem::path FDir{FFolder.Path()};

  // Widens the path one char at a time, which keeps it intact as long as the temporary path is
  // plain ASCII.
  vcl::String File(const char* AName) {
    const std::string s = (FDir / AName).string();
    return vcl::String(s.begin(), s.end());
  }
  // Opened in binary mode so that the CR LF pairs are compared exactly as written. A file that
  // cannot be opened reads as an empty string.
  std::string Read(const char* AName) {
    std::ifstream in(FDir / AName, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(RepositoryExportTest, AKeyTreeExportsAsText) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"X", 5);
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"N", u"ab");
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"F", true);
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\A", false);
  EXPECT_TRUE(repos.SaveKeyToText(File("a.txt")));
  // Each key gives a header with its full path, one line per value and two empty lines. A key
  // comes before its sub-keys, and X before N shows that values keep the storage's order and are
  // not sorted.
  EXPECT_EQ(Read("a.txt"), "[\\A]\r\nX=integer:5\r\nN=\"ab\"\r\n\r\n\r\n[\\A\\B]\r\nF=boolean:True\r\n\r\n\r\n");
  // The export has to go down into \A\B, so it must also find its way back to where it started.
  EXPECT_EQ(repos.CurrentPath(), u"\\A");
}

TEST_F(RepositoryExportTest, EachTypeHasItsPrefixAndText) {
  // Only serves to create the key \T; the value is replaced by the byte array below.
  FStore->Seed(TQvRootKey::ROOT, u"\\T", u"Bin", vcl::Unassigned());
  // Put writes to the key the store stands on, so the store is moved there first and taken back to
  // the top before the repository is created.
  FStore->Open(u"\\T", false);
  vcl::Variant bin = vcl::VarArrayCreate({0, 2}, vcl::varByte);
  vcl::VarArrayPut(bin, 0x0A, {0});
  vcl::VarArrayPut(bin, 0xFF, {1});
  vcl::VarArrayPut(bin, 0x00, {2});
  FStore->Put(u"Bin", bin);
  // Scaled by 10000 as above, so 125000 is 12.5 and is exported with a decimal comma.
  FStore->Put(u"Cur", vcl::Variant::FromCurrency(125000));
  // Midnight is exported as the date alone, while Stamp below gets its time added, with no leading
  // zero on the hour.
  FStore->Put(u"Date", vcl::Variant::FromDateTime(vcl::EncodeDate(2026, 3, 4)));
  FStore->Put(u"Stamp", vcl::Variant::FromDateTime(vcl::EncodeDate(2026, 3, 4) + vcl::EncodeTime(5, 6, 7, 0)));
  FStore->Put(u"Flt", 0.1);
  FStore->Put(u"Off", false);
  FStore->Put(u"Empty", u"");
  // The value is stored under the unknown type: its line keeps the name and the prefix, but 42 is
  // not written out.
  FStore->PutTyped(u"Odd", 42, TQvStorageDataType::qvUnknown);
  FStore->Put(u"Ansi", vcl::Variant::FromAnsi("xy", 1250));
  FStore->Put(u"Czech", u"Příliš žluťoučký");
  FStore->Open(u"\\", false);
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\T", false);
  repos.SaveKeyToText(File("t.txt"));
  // The file holds one byte per character in code page 1250, not UTF-8: ř from the Czech value is
  // F8 and š is 9A. Binary data is written as two hex digits per byte with no separators.
  const std::string expected =
      "[\\T]\r\n"
      "Bin=binary:0AFF00\r\n"
      "Cur=currency:12,5\r\n"
      "Date=datetime:04.03.2026\r\n"
      "Stamp=datetime:04.03.2026 5:06:07\r\n"
      "Flt=float:0,1\r\n"
      "Off=boolean:False\r\n"
      "Empty=\"\"\r\n"
      "Odd=unknown:\r\n"
      "Ansi=ansi:\"xy\"\r\n"
      "Czech=\"P\xF8\xED\x6C\x69\x9A \x9E\x6C\x75\x9D\x6F\x75\xE8\x6B\xFD\"\r\n"
      "\r\n\r\n";
  EXPECT_EQ(Read("t.txt"), expected);
}

TEST_F(RepositoryExportTest, TheTopExportsItsSubKeysWithOneBackslash) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"", vcl::Unassigned());
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\B", u"", vcl::Unassigned());
  TQvRepository repos(FCtx, true);
  repos.SetRootKey(TQvRootKey::ROOT);
  repos.SaveKeyToText(File("top.txt"));
  // The path of the top already ends with a backslash, so a sub-key must come out as \A and not
  // with two. A key without values still gets its header and the empty lines.
  EXPECT_EQ(Read("top.txt"), "[\\]\r\n\r\n\r\n[\\A]\r\n\r\n\r\n[\\A\\B]\r\n\r\n\r\n");
}

TEST_F(RepositoryExportTest, AListedKeyThatCannotBeOpenedIsExportedEmpty) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"X", 1);
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\Locked", u"Y", 2);
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\Locked\\Inner", u"", vcl::Unassigned());
  // The key is still listed under \A but refuses to open. Its header is written, while its value Y
  // and everything below it, here Inner, are left out, and the export goes on without an error.
  FStore->Refused.insert(u"\\A\\Locked");
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\A", false);
  repos.SaveKeyToText(File("l.txt"));
  EXPECT_EQ(Read("l.txt"), "[\\A]\r\nX=integer:1\r\n\r\n\r\n[\\A\\Locked]\r\n\r\n\r\n");
}

TEST_F(RepositoryExportTest, AFailedExportLeavesNoFileAndTheKeyOpen) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"S", vcl::Null());
  FStore->Open(u"\\A", false);
  // A null stored under the integer type makes the typed read throw while the export is under way.
  // PutTyped works on the current key, which is why the store is opened on \A around it.
  FStore->PutTyped(u"S", vcl::Null(), TQvStorageDataType::qvInteger);  // no integer can be read
  FStore->Open(u"\\", false);
  TQvRepository repos(FCtx, true);
  repos.OpenKey(u"\\A", false);
  EXPECT_THROW(repos.SaveKeyToText(File("f.txt")), vcl::EVariantTypeCastError);
  EXPECT_FALSE(std::filesystem::exists(FDir / "f.txt"));
  EXPECT_EQ(repos.CurrentPath(), u"\\A");
  // The repository's path may come from its cache, so the store is asked directly too: the way
  // back must also be taken when the export throws.
  EXPECT_EQ(FStore->Path(), u"\\A");
}

}  // namespace
}  // namespace backend
