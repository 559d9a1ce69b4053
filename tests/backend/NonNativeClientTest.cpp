// The foreign-language client registry: registering threads, their language, the registry's events,
// and the one-time preparation of the repository's language copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ServerLockDoubles.h"
#include "TestTempFolder.h"
#include "backend/BOSwitches.h"
#include "backend/NonNativeClient.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "backend/uServerLock.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvEventMonitor.h"
#include "runtime/QvLog.h"
#include "runtime/QvLogs.h"

namespace backend {
namespace {

using test::TComStorageDouble;
using test::TMemoryStore;
using vcl::String;

// Gives the registry's key for the calling thread, the decimal text of its identifier. To get
// another thread's key it has to be called on that thread.
String ThreadKey() { return vcl::IntToStr(static_cast<vcl::Int64>(qrl::QRLSystem::GetCurrentThreadId())); }

/// Turns foreign languages on for one scope.
struct TLanguagesOn {
  // The switch is global, so it affects every thread. The destructor sets it to false whatever it
  // was before, so an inner scope would also end an outer one.
  TLanguagesOn() { NonNativeClientsEnabled = true; }
  ~TLanguagesOn() { NonNativeClientsEnabled = false; }
};

class NonNativeClients : public ::testing::Test {
 protected:
  // Removes the entry of the test's own thread. Threads that a test starts have to take care of
  // theirs.
  ~NonNativeClients() override { CFxNonNativeClient::DeleteClient(); }
};

// The comparison with the native language is exact: "cs" and an empty text do not register, while
// "CS" counts as foreign.
TEST_F(NonNativeClients, OnlyAForeignLanguageRegistersAndTheFirstOneStays) {
  const struct {
    const char16_t* language;
    bool registers;
  } cases[] = {{u"cs", false}, {u"", false}, {u"CS", true}, {u"en", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.language));
    CFxNonNativeClient::SetClientLanguage(c.language);
    EXPECT_EQ(CFxNonNativeClient::IsNonNativeClient(), c.registers);
    TLanguagesOn on;
    // Even with foreign languages on, a thread that is not registered gets "cs".
    EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), c.registers ? String(c.language) : String(u"cs"));
    CFxNonNativeClient::DeleteClient();
  }
  CFxNonNativeClient::SetClientLanguage(u"en");
  // The second language is ignored while the thread is registered. Changing it takes a
  // DeleteClient first.
  CFxNonNativeClient::SetClientLanguage(u"de");
  TLanguagesOn on;
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"en");
}

TEST_F(NonNativeClients, TheLanguageIsTheUserLanguageWhileForeignLanguagesAreOff) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"cs");
  EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());  // a foreign client all the same
  TLanguagesOn on;
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"en");
}

TEST_F(NonNativeClients, TheRegistryHoldsOneEntryPerThreadKeyedByItsIdentifier) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  vcl::TStrings& list = CFxNonNativeClient::List();
  vcl::Integer index = -1;
  // Find belongs to TStringList, hence the cast. It searches by key and returns the position
  // through index, which is meaningful only when the result is true.
  ASSERT_TRUE(static_cast<vcl::TStringList&>(list).Find(ThreadKey(), index));
  const auto* info = dynamic_cast<const TQvNonNativeClientInfo*>(list.Objects(index));
  ASSERT_NE(info, nullptr);
  EXPECT_TRUE(info->IsNonNative());
  EXPECT_EQ(info->ClientLanguage(), u"en");
  const vcl::Integer before = list.Count();
  CFxNonNativeClient::DeleteClient();
  EXPECT_EQ(list.Count(), before - 1);
  EXPECT_FALSE(static_cast<vcl::TStringList&>(list).Find(ThreadKey(), index));
}

TEST_F(NonNativeClients, EachThreadSeesOnlyItsOwnLanguage) {
  TLanguagesOn on;
  const std::vector<String> languages = {u"en", u"de", u"sk", u"pl", u"hu", u"fr", u"it", u"es"};
  // Each thread changes only its own element, so the counters need no lock, and they are read
  // after all threads have been joined.
  std::vector<int> right(languages.size(), 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < languages.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < 50; ++round) {
        CFxNonNativeClient::SetClientLanguage(languages[i]);
        // A round adds one if the thread sees its own language and loses one if the entry survives
        // DeleteClient. The total of 50 is therefore reached only when both hold in every round.
        if (CFxNonNativeClient::IsNonNativeClient() && CFxNonNativeClient::ClientLanguage() == languages[i]) ++right[i];
        CFxNonNativeClient::DeleteClient();
        if (CFxNonNativeClient::IsNonNativeClient()) --right[i];
      }
    });
  }
  for (auto& t : threads) t.join();
  for (size_t i = 0; i < languages.size(); ++i) EXPECT_EQ(right[i], 50) << i;
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());  // the test's own thread was never registered
}

// A thread that ends while registered takes its entry with it, so that a later thread the system gives
// the same identifier does not start out as that thread's foreign-language client.
TEST_F(NonNativeClients, AThreadThatEndsRegisteredLeavesNoEntryBehind) {
  const struct {
    const char* name;
    std::function<void()> body;
  } cases[] = {
      {"registered", [] { CFxNonNativeClient::SetClientLanguage(u"en"); }},
      {"deleted", [] {
         CFxNonNativeClient::SetClientLanguage(u"en");
         CFxNonNativeClient::DeleteClient();
       }},
      {"registered again", [] {
         CFxNonNativeClient::SetClientLanguage(u"en");
         CFxNonNativeClient::DeleteClient();
         CFxNonNativeClient::SetClientLanguage(u"de");
       }},
  };
  CFxNonNativeClient::SetClientLanguage(u"sk");  // this thread's entry stays while others end
  auto& list = static_cast<vcl::TStringList&>(CFxNonNativeClient::List());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    String key;
    std::thread([&] {
      c.body();
      // The key is taken on the ending thread itself, and join makes it ready to read here.
      // Afterwards the identifier could already belong to another thread.
      key = ThreadKey();
    }).join();
    vcl::Integer index = -1;
    EXPECT_FALSE(list.Find(key, index));
    // The one entry left is this thread's own, so the cleanup removed neither too little nor too
    // much.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  }
}

// ---- the registry's log and the unit's life ----

class NonNativeClientLog : public NonNativeClients {
 protected:
  // The configuration path is set before the log unit starts, and the registry's unit comes after
  // the monitor and the log it writes to. The log is looked up once all of them are up.
  void SetUp() override {
    qrl::SetLogsConfigurationFile((FDir / "QORVA.CFG").u16string());
    qrl::InitializeEventMonitorUnit();
    qrl::InitializeLogUnit();
    InitializeBackendNonNativeClientUnit();
    FLog = qrl::TQvLogSettings::FindLog(u"NonNativeClients");
    ASSERT_NE(FLog, nullptr);
    FLog->SetEnabled(true);
    FLog->SetLevel(qrl::logDebug);
    // Events go to memory, where Memory() picks them up as text.
    FLog->SetTargets({qrl::ltMemory});
    FLog->SetLineFormat(u"%3:s");
    // Drops whatever was recorded during initialization, so the tests see only their own events.
    qrl::GetMonitorList()->Get()->Clear();
  }
  void TearDown() override {
    // The units are closed in reverse order. FinalizationForgetsEveryClient has already finalized
    // the registry by the time this runs, so a second finalization must be harmless. The base
    // destructor then still calls DeleteClient, after all units are gone.
    FinalizeBackendNonNativeClientUnit();
    qrl::FinalizeLogUnit();
    qrl::FinalizeEventMonitorUnit();
    qrl::SetLogsConfigurationFile(String());
  }
  static std::string Memory() { return vcl::StringToUtf8(qrl::GetMonitorList()->Get()->Summary()); }

  // The folder must be declared before FDir, which is initialized from its path.
  mirvanetest::TempFolder FFolder{"nonnative-"};
  std::filesystem::path FDir{FFolder.Path()};
  qrl::TQvCustomLog* FLog = nullptr;
};

TEST_F(NonNativeClientLog, RegisteringAndEndingAClientAreLogged) {
  const std::string key = vcl::StringToUtf8(ThreadKey());
  CFxNonNativeClient::DeleteClient();  // nobody to end: no event
  CFxNonNativeClient::SetClientLanguage(u"cs");  // no client: no event
  // The fragment "lient" occurs in "New client", "Client id" and the Czech "klient", so a single
  // search rules out all the registry's messages.
  EXPECT_EQ(Memory().find("lient"), std::string::npos) << Memory();

  CFxNonNativeClient::SetClientLanguage(u"en");
  std::string memory = Memory();
  EXPECT_NE(memory.find("New client id = " + key), std::string::npos) << memory;
  // True is logged as -1, not 1.
  EXPECT_NE(memory.find("Client id = " + key + "; Language = en; IsNonNative = -1"), std::string::npos) << memory;

  // The earlier messages contain the same text, so they are cleared before checking that the
  // second call logs nothing.
  qrl::GetMonitorList()->Get()->Clear();
  CFxNonNativeClient::SetClientLanguage(u"de");  // already registered: nothing new
  EXPECT_EQ(Memory().find("Client id"), std::string::npos) << Memory();

  CFxNonNativeClient::DeleteClient();
  memory = Memory();
  EXPECT_NE(memory.find("Ukončen klient " + key), std::string::npos) << memory;
}

TEST_F(NonNativeClientLog, FinalizationForgetsEveryClient) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  FinalizeBackendNonNativeClientUnit();
  // Finalization removes the entry although nobody called DeleteClient. Setting a language
  // afterwards builds a new registry, which has to work without a log.
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
  CFxNonNativeClient::SetClientLanguage(u"de");  // a new registry, and no log left to write to
  EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  TLanguagesOn on;
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"de");
}

// ---- the language copy of the repository ----

/// A storage whose LoadKey can fail, and which may refuse to make new keys.
class TLoadingStorage : public TComStorageDouble {
  VCL_CLASS(TLoadingStorage, TComStorageDouble)
 public:
  TLoadingStorage(std::shared_ptr<TMemoryStore> AStore, bool ALoads, bool ACreates)
      : TComStorageDouble(std::move(AStore)), FLoads(ALoads), FCreates(ACreates) {}
  bool LoadKey(const vcl::String& AFileName) override {
    // The base call is made even when the load is to fail, so the attempt still appears in the
    // store's Calls. The flag changes only the result that is reported.
    TComStorageDouble::LoadKey(AFileName);
    return FLoads;
  }
  bool OpenKey(const vcl::String& AKey, bool ACanCreate) override {
    // Refuses only when the key would have to be made; a key that exists opens as usual.
    if (ACanCreate && !FCreates && !KeyExists(AKey)) return false;
    return TComStorageDouble::OpenKey(AKey, ACanCreate);
  }

 private:
  bool FLoads;
  bool FCreates;
};

// Acts as both the source registered in the context and the pool that the source returns, so one
// object can count and configure every storage handed out.
class TPoolDouble : public vcl::TInterfacedObject, public LocalStoragePool, public LocalStorageSource {
  VCL_CLASS(TPoolDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, LocalStoragePool, LocalStorageSource)
 public:
  explicit TPoolDouble(std::shared_ptr<TMemoryStore> AStore) : FStore(std::move(AStore)) {}
  int HandedOut = 0;
  bool Loads = true;
  bool Creates = true;
  vcl::IPtr<IQvComStorage> Get() override {
    ++HandedOut;
    // The flags are copied into the storage when it is handed out. Changing them later affects the
    // next Get, not storages already given. All storages share one store.
    return vcl::IPtr<IQvComStorage>(vcl::New<TLoadingStorage>(FStore, Loads, Creates));
  }
  void Put(const vcl::IPtr<IQvComStorage>&) override {}
  vcl::IPtr<LocalStoragePool> GetLocalStoragePool() override { return vcl::IPtr<LocalStoragePool>(this); }

 private:
  std::shared_ptr<TMemoryStore> FStore;
};

class InstrumentedStorage : public NonNativeClients {
 protected:
  InstrumentedStorage() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        LocalStorageSource::IID, FPool);
  }
  ~InstrumentedStorage() override { vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose(); }
  vcl::IPtr<qrl::IQvApplicationContext> Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }
  std::vector<String> LockCalls() const { return FLocks.Service->Log; }
  // Counts the logged calls that begin with APrefix: rfind with position 0 can match only at the
  // start, and each match adds one.
  int Calls(const String& APrefix) const {
    int n = 0;
    for (const auto& c : FStore->Calls) n += c.rfind(APrefix, 0) == 0;
    return n;
  }

  test::TScopedLockService FLocks;
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  vcl::IPtr<TPoolDouble> FPool = vcl::New<TPoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
  // The key joins the setup lock, a null identifier and the machine name. All clients of one
  // machine therefore compete for one lock, while other machines use their own.
  const String FLockKey = qrl::QRLGuid::Pack(ReposStorageSetupLockID) + qrl::QRLGuid::Pack(vcl::GUID_NULL) +
                         qrl::QRLSystem::GetMachineName();
};

// This thread is not registered, so the method returns before it takes the lock or asks for a
// storage.
TEST_F(InstrumentedStorage, ANativeClientTouchesNothing) {
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  EXPECT_TRUE(LockCalls().empty());
  EXPECT_EQ(FPool->HandedOut, 0);
}

TEST_F(InstrumentedStorage, APreparedCopyIsLeftAloneUnderTheMachineLock) {
  // The mark InstrumentedBy in the key of the copy is enough for it to count as prepared. The key
  // is "cs" although the client is English.
  FStore->Seed(TQvRootKey::ROOT, u"\\LANG\\cs", u"InstrumentedBy", String(u"someone"));
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  // The lock is taken even though there is nothing to do, because whether the copy is ready may be
  // checked only while holding it.
  EXPECT_EQ(LockCalls(), (std::vector<String>{u"Lock " + FLockKey, u"Unlock " + FLockKey}));
  EXPECT_EQ(Calls(u"LoadKey"), 0);
}

TEST_F(InstrumentedStorage, TheCopyIsLoadedFromThePackageFolderAndMarked) {
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  EXPECT_EQ(LockCalls(), (std::vector<String>{u"Lock " + FLockKey, u"Unlock " + FLockKey}));
  ASSERT_EQ(Calls(u"LoadKey"), 1);
  for (const auto& c : FStore->Calls)
    if (c.rfind(u"LoadKey", 0) == 0) {
      // "/Storage.stf" is 12 characters long. Including the slash ensures that this is the whole
      // file name and not the end of a longer one.
      EXPECT_EQ(c.substr(c.size() - 12), u"/Storage.stf");
    }
  FStore->SetRoot(TQvRootKey::ROOT);
  TMemoryStore::TNode* copy = FStore->Find(u"\\LANG\\cs");
  ASSERT_NE(copy, nullptr);
  for (const char16_t* name : {u"InstrumentedAt", u"InstrumentedBy", u"MachineName"})
    EXPECT_NE(copy->Value(name), nullptr) << vcl::StringToUtf8(name);
  EXPECT_EQ(vcl::VarToStr(copy->Value(u"MachineName")->Data), qrl::QRLSystem::GetMachineName());

  // prepared once: the next client finds it
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  EXPECT_EQ(Calls(u"LoadKey"), 1);
}

TEST_F(InstrumentedStorage, ACopyThatFailsToLoadIsNotLeftBehindAsPrepared) {
  FPool->Loads = false;
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  EXPECT_EQ(LockCalls(), (std::vector<String>{u"Lock " + FLockKey, u"Unlock " + FLockKey}));
  FStore->SetRoot(TQvRootKey::ROOT);
  // The key must be gone after a failed load. If it stayed with its marks, later clients would
  // take the empty copy for a finished one.
  EXPECT_EQ(FStore->Find(u"\\LANG\\cs"), nullptr);
  FPool->Loads = true;  // the next client tries again
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  // Two calls: the failed load and the repeated one.
  EXPECT_EQ(Calls(u"LoadKey"), 2);
  FStore->SetRoot(TQvRootKey::ROOT);
  EXPECT_NE(FStore->Find(u"\\LANG\\cs"), nullptr);
}

// Another client of the machine holds the lock while it prepares the copy: this one waits for the
// lock before it looks at the repository, and never lets go of a lock it was refused (which would
// open the preparation to a third client while the holder still works).
TEST_F(InstrumentedStorage, AClientFindingTheMachineLockHeldWaitsForItAndFreesOnlyItsOwn) {
  FLocks.Service->Held[FLockKey] = test::TLockServiceDouble::THeld{};
  int touchedWhileRefused = 0;
  // The double reports each refusal with its running count. The third one frees the lock, so the
  // fourth attempt succeeds, which gives the four Lock entries and the single Unlock expected
  // below.
  FLocks.Service->OnRefused = [&](const String& AKey, int ARefusals) {
    // HandedOut keeps growing, so a storage taken at any point before a refusal makes this sum
    // nonzero.
    touchedWhileRefused += FPool->HandedOut;
    if (AKey == FLockKey && ARefusals == 3) FLocks.Service->Held.erase(AKey);  // the holder is done
  };
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  const String lock = u"Lock " + FLockKey;
  EXPECT_EQ(LockCalls(), (std::vector<String>{lock, lock, lock, lock, u"Unlock " + FLockKey}));
  EXPECT_EQ(touchedWhileRefused, 0);
  EXPECT_EQ(Calls(u"LoadKey"), 1);
  // Nothing is held any more, so the client also gave back the lock it finally got.
  EXPECT_TRUE(FLocks.Service->Held.empty());
}

// A storage that cannot make the key of the copy loads nothing: the file would go to whatever key
// was current (the top of the repository) and be loaded there again by every later client.
TEST_F(InstrumentedStorage, ACopyWhoseKeyCannotBeMadeLoadsNothing) {
  FPool->Creates = false;
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::TestInstrumentedStorage(Ctx());
  // The lock is released on this path too; otherwise the other clients of the machine would wait
  // for it in vain.
  EXPECT_EQ(LockCalls(), (std::vector<String>{u"Lock " + FLockKey, u"Unlock " + FLockKey}));
  EXPECT_EQ(Calls(u"LoadKey"), 0);
  FStore->SetRoot(TQvRootKey::ROOT);
  EXPECT_EQ(FStore->Find(u"\\LANG\\cs"), nullptr);
}

}  // namespace
}  // namespace backend
