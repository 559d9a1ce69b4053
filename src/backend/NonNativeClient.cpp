// The foreign-language client registry.
#include "backend/NonNativeClient.h"

#include <atomic>
#include <mutex>

#include "backend/BOSwitches.h"
#include "backend/BackendTexts.h"
#include "backend/Repository.h"
#include "backend/uServerLock.h"
#include "base/DateUtils.h"
#include "base/ModuleInit.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/ThreadLocal.h"
#include "core/DatabaseLocalization.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLPlatform.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvLog.h"

namespace backend {

namespace {

// Outlives every thread that may still ask; the module's release frees it.
struct TRegistryLock {
  std::mutex Lock;
};
std::mutex& RegistryLock() { return vcl::ModuleLifetime<TRegistryLock>().Lock; }

std::atomic<vcl::TStringList*> gList{nullptr};
std::atomic<qrl::TQvCustomLog*> gLog{nullptr};
// The number of entries, changed under the lock next to the list, so that the emptiness tests need not
// read the list itself while another thread changes it.
std::atomic<vcl::Integer> gCount{0};

/// The calling thread's key in the registry.
vcl::String ThreadKey() { return vcl::IntToStr(static_cast<vcl::Int64>(qrl::QRLSystem::GetCurrentThreadId())); }

qrl::TQvCustomLog* ActiveLog() {
  qrl::TQvCustomLog* log = gLog.load();
  return log && log->Active() ? log : nullptr;
}

/// The calling thread's entry; call under the registry's lock.
TQvNonNativeClientInfo* FindEntry(vcl::TStringList& AList, const vcl::String& AKey, vcl::Integer& AIndex) {
  if (!AList.Find(AKey, AIndex)) return nullptr;
  return static_cast<TQvNonNativeClientInfo*>(AList.Objects(AIndex));
}

bool ListIsEmpty() { return gCount.load() == 0; }

/// Takes the entry of the thread AKey out of the registry, with the log's event; nothing when it has none.
void DeleteEntry(const vcl::String& AKey) {
  if (ListIsEmpty()) return;
  std::lock_guard guard(RegistryLock());
  vcl::TStringList* list = gList.load();
  vcl::Integer index = 0;
  if (!list || !FindEntry(*list, AKey, index)) return;
  if (qrl::TQvCustomLog* log = ActiveLog()) log->WriteEventFmt(qrl::logNotice, SLogClientEnded, {AKey});
  list->Delete(index);  // frees the info
  --gCount;
}

/// Made when a thread registers; the thread's end frees it, and with it the thread's entry, so that a
/// thread that ends without DeleteClient leaves nothing for a later thread the system gives its
/// identifier.
struct TThreadEntryOwner {
  vcl::String Key;
  ~TThreadEntryOwner() {
    try {
      DeleteEntry(Key);
    } catch (...) {
      // The thread ends whatever the log does.
    }
  }
};
vcl::TThreadLocal<TThreadEntryOwner> tEntryOwner;

}  // namespace

vcl::TStrings& CFxNonNativeClient::List() {
  if (vcl::TStringList* list = gList.load()) return *list;
  std::lock_guard guard(RegistryLock());
  if (!gList.load()) {
    auto* list = new vcl::TStringList(vcl::dupIgnore, true, false);
    list->SetOwnsObjects(true);
    gList.store(list);
  }
  return *gList.load();
}

bool CFxNonNativeClient::IsNonNativeClient() {
  if (ListIsEmpty()) return false;
  auto& list = static_cast<vcl::TStringList&>(List());
  std::lock_guard guard(RegistryLock());
  vcl::Integer index = 0;
  return FindEntry(list, ThreadKey(), index) != nullptr;
}

vcl::String CFxNonNativeClient::ClientLanguage() {
  if (!NonNativeClientsEnabled.load() || ListIsEmpty()) return core::CFxUserLang::UserLanguage();
  auto& list = static_cast<vcl::TStringList&>(List());
  std::lock_guard guard(RegistryLock());
  vcl::Integer index = 0;
  const TQvNonNativeClientInfo* info = FindEntry(list, ThreadKey(), index);
  if (info && !info->ClientLanguage().empty()) return info->ClientLanguage();
  return core::CFxUserLang::UserLanguage();
}

void CFxNonNativeClient::SetClientLanguage(const vcl::String& ALanguage) {
  // An empty language would make a foreign client that reads the copy of no language.
  if (ALanguage == core::CFxUserLang::UserLanguage() || ALanguage.empty()) return;
  auto& list = static_cast<vcl::TStringList&>(List());
  const vcl::String key = ThreadKey();
  tEntryOwner.Get().Key = key;
  {
    std::lock_guard guard(RegistryLock());
    vcl::Integer index = 0;
    if (FindEntry(list, key, index)) return;  // the language first registered stays
    list.AddObject(key, new TQvNonNativeClientInfo(true, ALanguage));
    ++gCount;
  }
  if (qrl::TQvCustomLog* log = ActiveLog()) {
    log->WriteEventFmt(qrl::logInfo, u"New client id = %s", {key});
    log->WriteEventFmt(qrl::logInfo, u"Client id = %s; Language = %s; IsNonNative = %s",
                       {key, ALanguage, vcl::String(u"-1")});
  }
}

void CFxNonNativeClient::DeleteClient() { DeleteEntry(ThreadKey()); }

void CFxNonNativeClient::TestInstrumentedStorage(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  if (!IsNonNativeClient()) return;
  const vcl::String machine = qrl::QRLSystem::GetMachineName();
  // The copy is prepared by one client of the machine at a time: the others wait for the lock, and
  // then find the copy made.
  TQvServerLock lock(ReposStorageSetupLockID, vcl::GUID_NULL, -1);
  lock.RunHolding(machine, [&] {
    TQvRepository repos(AAppContext, true);
    repos.SetRootKey(TQvRootKey::ROOT);
    const vcl::String languageKey = u"\\LANG\\" + core::CFxUserLang::UserLanguage();
    if (!repos.KeyExists(languageKey)) {
      if (qrl::TQvCustomLog* log = ActiveLog()) log->WriteEvent(qrl::logNotice, SLogReposInstrumented);
      vcl::String folder = qrl::QRLQorvaEnv::QRLPackagePath();
      if (!folder.empty() && folder.back() != u'/' && folder.back() != u'\\') folder += u'/';
      bool loaded = false;
      // Loaded anywhere else (the key current when the copy's key cannot be made), the file would land
      // at the top of the repository.
      if (!repos.OpenKey(languageKey, true)) return;
      {
        // no half-made copy that the next client would take as done
        vcl::TScopeExit deleteCopy([&] { repos.DeleteKey(languageKey); });
        loaded = repos.LoadKey(folder + u"Storage.stf");
        deleteCopy.Dismiss();
      }
      repos.CloseKey();
      if (!loaded) {
        // A copy that failed to load is no copy: without the key the next client tries again.
        repos.DeleteKey(languageKey);
      } else if (repos.OpenKey(languageKey, false)) {
        repos.WriteString(u"InstrumentedAt", qrl::CFxDateTime::DateTimeToStr(vcl::Now()));
        repos.WriteString(u"InstrumentedBy", qrl::QRLSystem::GetUserName());
        repos.WriteString(u"MachineName", machine);
        repos.CloseKey();
      }
    }
  });
}

void InitializeBackendNonNativeClientUnit() {
  if (!gLog.load()) gLog.store(qrl::NewLog<qrl::TQvCustomLog>(vcl::String(u"NonNativeClients"), true));
}

void FinalizeBackendNonNativeClientUnit() {
  {
    std::lock_guard guard(RegistryLock());
    delete gList.exchange(nullptr);  // every info with it
    gCount = 0;
  }
  if (qrl::TQvCustomLog* log = gLog.exchange(nullptr)) log->Free();
}

}  // namespace backend
