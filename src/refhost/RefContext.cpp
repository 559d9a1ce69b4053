/*
 * Keeps services, roll makers and object makers in maps keyed by the text of a GUID, and saved
 * properties in one parameter tree that mirrors a file. A context holds the company cache it was
 * given, and a cache can make contexts that point back to it. Makers must be registered before the
 * matching request, since a lookup that finds none raises. Each change to the tree goes to disk at
 * once through Write.
 */
#include "refhost/RefContext.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "os/FileSys.h"
#include "refhost/RefHostTexts.h"
#include "runtime/QvApplicationContext.h"

namespace refhost {

// ---- services ----

void TRefServices::Register(const vcl::TGUID& AKey, const vcl::IPtr<vcl::IInterface>& AService) {
  const vcl::String key = vcl::GUIDToString(AKey);
  if (!AService || AKey == vcl::GUID_NULL) throw vcl::EInvalidOperation(SServiceCannotRegister + key);
  auto found = FServices.find(key);
  if (found != FServices.end()) {
    // The comparison is by interface pointer, so repeating a registration with the same pointer is
    // harmless.
    if (found->second == AService) return;
    throw vcl::EInvalidOperation(vcl::Format(SServiceRegistered, {key}));
  }
  FServices.emplace(key, AService);
}

void TRefServices::Unregister(const vcl::TGUID& AKey) { FServices.erase(vcl::GUIDToString(AKey)); }

vcl::IPtr<vcl::IInterface> TRefServices::Get(const vcl::TGUID& AKey) const {
  auto found = FServices.find(vcl::GUIDToString(AKey));
  return found == FServices.end() ? nullptr : found->second;
}

// ---- company cache ----

TRefCompanyCache::TRefCompanyCache(const vcl::String& AFileName, const vcl::String& ACompanyName)
    : FFileName(AFileName), FCompanyName(ACompanyName) {
  if (os::FileSys::FileExists(FFileName)) FStore.LoadFromFile(FFileName);
}

void TRefCompanyCache::Write() const { FStore.SaveToFile(FFileName); }

void TRefCompanyCache::SaveProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) {
  // The copy is taken before anything is deleted, so AParams may even be the stored entry itself.
  // A null AParams leaves the copy empty, and an empty list is stored.
  core::TQvParameters copy;
  if (AParams) copy.Assign(AParams);
  // Repeats until nothing is deleted, so no second entry of that name can survive beside the new
  // one.
  while (FStore.DeleteByName(ASubKey)) {
  }
  auto* entry = static_cast<core::TQvParameters*>(FStore.NewFromDataType(core::dtList, ASubKey));
  entry->Assign(&copy);
  // Set after Assign, so the entry is found under ASubKey whatever name the source list had.
  entry->SetName(ASubKey);
  Write();
}

void TRefCompanyCache::LoadProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) {
  core::TQvParameter* entry = FStore.ParamByName(ASubKey);
  if (!entry || !AParams) return;
  // The caller's list keeps its own name; only its contents come from the store.
  const vcl::String name = AParams->Name();
  AParams->Assign(entry);
  AParams->SetName(name);
}

void TRefCompanyCache::DeleteProperties(const vcl::String& ASubKey) {
  bool deleted = false;
  while (FStore.DeleteByName(ASubKey)) deleted = true;
  // An unknown key leaves the file untouched.
  if (deleted) Write();
}

void TRefCompanyCache::GetPropertiesNames(const vcl::String& ASubKey, vcl::TStrings* ANames) {
  // The trailing backslash keeps siblings out: for "Forms", the entry "Forms\Main\Grid" matches
  // "FORMS\" and yields "Main", while "Forms" and "FormsOld\X" are skipped.
  const vcl::String prefix = vcl::UpperCase(ASubKey) + u"\\";
  for (vcl::Integer i = 0; i < FStore.Count(); ++i) {
    const vcl::String name = FStore.GetParam(i)->Name();
    if (vcl::UpperCase(name).rfind(prefix, 0) != 0) continue;
    vcl::String rest = name.substr(prefix.size());
    // Without a further backslash find gives npos, and the whole rest is kept.
    rest = rest.substr(0, rest.find(u'\\'));
    // ANames is not cleared first, so names the caller already put there stay and are not added
    // twice.
    if (!rest.empty() && ANames->IndexOf(rest) < 0) ANames->Add(rest);
  }
}

vcl::IPtr<core::IQvContext> TRefCompanyCache::CreateContext() {
  // Each call makes a new context with no services or makers registered.
  return vcl::New<TRefContext>(vcl::IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(this)));
}

// ---- context ----

TRefContext::TRefContext(const vcl::IPtr<core::IQvCompanyCache>& ACompanyCache) : FCompanyCache(ACompanyCache) {}

void TRefContext::RegisterRoll(const vcl::TGUID& AClassID, const TRefRollMaker& AMaker) {
  FRolls[vcl::GUIDToString(AClassID)] = AMaker;
}

void TRefContext::RegisterClass(const vcl::TGUID& AClassID, const TRefObjectMaker& AMaker) {
  FClasses[vcl::GUIDToString(AClassID)] = AMaker;
}

vcl::IPtr<dynsql::IQvRoll> TRefContext::GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) {
  auto found = FRolls.find(vcl::GUIDToString(AClassID));
  if (found == FRolls.end())
    throw vcl::EInvalidOperation(vcl::Format(SRollNotRegistered, {vcl::GUIDToString(AClassID)}));
  // The maker runs on every call; no roll is kept here.
  return found->second(AMask);
}

vcl::IPtr<core::IQvContextualObject> TRefContext::CreateContextualObject(const vcl::TGUID& AClassId) {
  auto found = FClasses.find(vcl::GUIDToString(AClassId));
  if (found == FClasses.end())
    throw vcl::EInvalidOperation(vcl::Format(SClassNotRegistered, {vcl::GUIDToString(AClassId)}));
  return found->second(vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(this)));
}

vcl::IPtr<core::IQvContext> TRefContext::Clone(core::TQvContextLevel ALevel) {
  (void)ALevel;
  // Services and makers registered through the result therefore show up in this context too.
  return vcl::IPtr<core::IQvContext>(static_cast<core::IQvContext*>(this));
}

vcl::IPtr<qrl::IQvApplicationContext> TRefContext::GetAppContext() { return qrl::GetGlobalAppContext(); }

}  // namespace refhost
