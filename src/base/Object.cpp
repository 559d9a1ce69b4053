// The process-wide class registry.
#include "base/Object.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "base/Exceptions.h"

namespace vcl {

namespace {

struct TClassRegistry {
  std::shared_mutex Lock;
  std::vector<TClass> Classes;  // registration order; names are few, a scan is fast enough
};

TClassRegistry& Registry() {
  static TClassRegistry* registry = new TClassRegistry;  // never destroyed: used until the very end
  return *registry;
}

bool SameName(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    Char x = a[i], y = b[i];
    if (x >= u'a' && x <= u'z') x = static_cast<Char>(x - 32);
    if (y >= u'a' && y <= u'z') y = static_cast<Char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

TClass FindLocked(const TClassRegistry& r, StringView name) {
  for (TClass c : r.Classes)
    if (SameName(c->Name, name)) return c;
  return nullptr;
}

}  // namespace

void RegisterClass(TClass cls) {
  VCL_ASSERT(cls != nullptr);
  TClassRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  if (TClass found = FindLocked(r, cls->Name)) {
    if (found == cls) return;
    throw EFilerError(u"A class named " + String(cls->Name) + u" already exists");
  }
  r.Classes.push_back(cls);
}

void UnRegisterClass(TClass cls) {
  TClassRegistry& r = Registry();
  std::unique_lock lock(r.Lock);
  std::erase(r.Classes, cls);
}

TClass GetClass(StringView className) {
  TClassRegistry& r = Registry();
  std::shared_lock lock(r.Lock);
  return FindLocked(r, className);
}

TClass FindClass(StringView className) {
  if (TClass c = GetClass(className)) return c;
  throw EClassNotFound(u"Class " + String(className) + u" not found");
}

}  // namespace vcl
