// The process-wide class registry.
#include "base/Object.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/Exceptions.h"
#include "base/ModuleInit.h"

namespace vcl {

namespace {

// Look-ups share Lock, registering and removing hold it alone. The registry keeps class pointers
// without owning the records.
struct TClassRegistry {
  std::shared_mutex Lock;
  std::vector<TClass> Classes;  // registration order; names are few, a scan is fast enough
};

// Not destroyed as a static, used until the very end; the module's release frees it.
TClassRegistry& Registry() { return ModuleLifetime<TClassRegistry>(); }

// Folds only ASCII letters, to upper case: u'q' (113) becomes 81, u'Q'. Other characters must
// match exactly.
bool SameName(StringView AA, StringView AB) {
  if (AA.size() != AB.size()) return false;
  for (size_t i = 0; i < AA.size(); ++i) {
    Char x = AA[i], y = AB[i];
    if (x >= u'a' && x <= u'z') x = static_cast<Char>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<Char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

// The caller must already hold the lock, because std::shared_mutex cannot be taken twice by one
// thread.
TClass FindLocked(const TClassRegistry& AR, StringView AName) {
  for (TClass c : AR.Classes)
    if (SameName(c->Name, AName)) return c;
  return nullptr;
}

}  // namespace

void RegisterClass(TClass ACls) {
  VCL_ASSERT(ACls != nullptr);
  TClassRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  // The search and the insertion share one exclusive lock, so two threads cannot both enter the
  // same name.
  if (TClass found = FindLocked(r, ACls->Name)) {
    if (found == ACls) return;
    throw EFilerError(u"A class named " + String(ACls->Name) + u" already exists");
  }
  r.Classes.push_back(ACls);
}

void UnRegisterClass(TClass ACls) {
  TClassRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  // Removes by record address, not by name, so another class registered under an equal name stays.
  std::erase(r.Classes, ACls);
}

TClass GetClass(StringView AClassName) {
  TClassRegistry& r = Registry();
  std::shared_lock lock(r.Lock);
  return FindLocked(r, AClassName);
}

TClass FindClass(StringView AClassName) {
  if (TClass c = GetClass(AClassName)) return c;
  throw EClassNotFound(u"Class " + String(AClassName) + u" not found");
}

}  // namespace vcl
