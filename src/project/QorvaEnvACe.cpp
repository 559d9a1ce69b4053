// The environment add-in.
#include "project/QorvaEnvACe.h"

#include <filesystem>

#include "base/Format.h"
#include "base/StrUtils.h"
#include "base/Utf.h"
#include "os/Environment.h"
#include "os/FileSys.h"
#include "os/Process.h"
#include "os/RegistryStore.h"
#include "project/ProjectTexts.h"

namespace project {

namespace {

vcl::String WithDelimiter(vcl::String AFolder) {
  if (!AFolder.empty() && AFolder.back() != u'/') AFolder.push_back(u'/');
  return AFolder;
}

/// The variable's value when it is set and not empty. An empty value counts as not set.
bool ReadVariable(const vcl::String& AName, vcl::String& AValue) {
  return os::Environment::Get(AName, AValue) && !AValue.empty();
}


/// True when the stored flag is exactly "1"; False when the store, the key or the value is missing
/// or cannot be read.
bool ReadFlag(const vcl::String& AValueName) {
  const vcl::String path = os::RegistryStore::DefaultPath();
  if (path.empty()) return false;
  try {
    const os::RegistryStore store(path);
    vcl::String value;
    if (!store.KeyExists(kQorvaRegistryKey)) return false;
    return store.ReadString(kQorvaRegistryKey, AValueName, value) && value == u"1";
  } catch (const vcl::Exception&) {
    return false;
  }
}

/// True stores "1" (creating the key); False deletes the value when the key exists and the store
/// can be opened.
void WriteFlag(const vcl::String& AValueName, bool AValue) {
  const vcl::String path = os::RegistryStore::DefaultPath();
  if (AValue) {
    try {
      if (path.empty()) throw vcl::Exception(u"no store");
      os::RegistryStore store(path);
      store.CreateKey(kQorvaRegistryKey);
      store.WriteString(kQorvaRegistryKey, AValueName, u"1");
    } catch (const vcl::Exception&) {
      throw EQvQorvaEnvACe(vcl::Format(
          SRegistryNotWritten, {u"HKEY_CURRENT_USER/" + vcl::String(kQorvaRegistryKey) + u"/" + AValueName}));
    }
    return;
  }
  if (path.empty()) return;
  try {
    os::RegistryStore store(path);
    if (store.KeyExists(kQorvaRegistryKey)) store.DeleteValue(kQorvaRegistryKey, AValueName);
  } catch (const vcl::Exception&) {
    // A store that cannot be opened holds no value to remove, as a missing key does not.
  }
}

/// A flag variable: anything but "0" is set.
bool FlagOf(const vcl::String& AValue) { return AValue != u"0"; }

int gAnchor;  // an address inside this module

}  // namespace

vcl::String TQvQorvaEnvACe::GetExePath() {
  std::lock_guard guard(FLock);
  if (FExePath.empty()) {
    const vcl::String module = os::Process::GetModuleFileName(&gAnchor);
    const size_t slash = module.find_last_of(u'/');
    FExePath = slash == vcl::String::npos ? vcl::String() : module.substr(0, slash + 1);
  }
  return FExePath;
}

vcl::String TQvQorvaEnvACe::GetLocalDir() {
  std::lock_guard guard(FLock);
  if (FLocalDir.empty()) {
    vcl::String value;
    if (ReadVariable(u"LOCALDIR", value)) FLocalDir = WithDelimiter(value);
  }
  return FLocalDir;
}

vcl::String TQvQorvaEnvACe::DefsDir(const char16_t* AName) {
  const vcl::String local = GetLocalDir();
  return local.empty() ? vcl::String() : local + u"defs/" + AName + u"/";
}

vcl::String TQvQorvaEnvACe::GetDevtoolsDir() {
  const vcl::String local = GetLocalDir();
  return local.empty() ? vcl::String() : local + u"devtools/";
}

vcl::String TQvQorvaEnvACe::GetDefsDir_Export() { return DefsDir(u"exports"); }
vcl::String TQvQorvaEnvACe::GetDefsDir_Report() { return DefsDir(u"reports"); }
vcl::String TQvQorvaEnvACe::GetDefsDir_B2BExport() { return DefsDir(u"b2bexports"); }
vcl::String TQvQorvaEnvACe::GetDefsDir_UserForms() { return DefsDir(u"userforms"); }

vcl::String TQvQorvaEnvACe::GetDatabaseDir() {
  const vcl::String local = GetLocalDir();
  return local.empty() ? GetExePath() : local + u"db/";
}

bool TQvQorvaEnvACe::Exists(const vcl::String& APath) { return os::FileSys::FileExists(APath); }

bool TQvQorvaEnvACe::IsFromLocalDir(const vcl::String& APath) {
  const vcl::String local = GetLocalDir();
  if (local.empty()) return true;
  std::error_code error;
  std::filesystem::path full = std::filesystem::absolute(vcl::StringToUtf8(APath), error);
  if (error) return false;
  const vcl::String expanded = vcl::Utf8ToString(full.lexically_normal().string());
  return vcl::AnsiStartsText(local, expanded);
}

bool TQvQorvaEnvACe::GetIsDeveloper() {
  vcl::String value;
  if (ReadVariable(u"QORVA_IS_DEVELOPER", value)) return FlagOf(value);
  return ReadFlag(u"Development");
}

bool TQvQorvaEnvACe::GetIsSystemUser() {
  if (GetIsDeveloper()) return true;
  vcl::String value;
  if (ReadVariable(u"QORVA_IS_SYSTEM_USER", value)) return FlagOf(value);
  return ReadFlag(u"SystemUser");
}

bool TQvQorvaEnvACe::GetIsWageDeveloper() { return ReadFlag(u"WageDevelopment"); }
bool TQvQorvaEnvACe::GetIsSecretOle() { return ReadFlag(u"SecretOLE"); }
void TQvQorvaEnvACe::SetIsDeveloper(bool Value) { WriteFlag(u"Development", Value); }
void TQvQorvaEnvACe::SetIsSystemUser(bool Value) { WriteFlag(u"SystemUser", Value); }
void TQvQorvaEnvACe::SetIsSecretOle(bool Value) { WriteFlag(u"SecretOLE", Value); }

}  // namespace project
