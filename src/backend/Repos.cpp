// Repository commands and messages.
#include "backend/Repos.h"

#include "backend/BackendTexts.h"
#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/Params.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLGuid.h"

namespace backend {

namespace {

const vcl::String kTop = u"\\";
const vcl::String kSecurityKey = u"\\SECURITY";
const vcl::String kPasswordValue = u"DATA";

vcl::IPtr<ReposStorage> SessionRepository(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = AContext->Session()->Repository();
  // Raising here lets each command use the returned storage without a null test of its own.
  if (!storage) throw TError(SReposNoStorage);
  return storage;
}

/// Whether AName names one sub-key: not empty and without a backslash. Any other text would reach
/// another key than the one below the current key (a name with a leading backslash opens from the
/// top), so a command would read, write or delete another key than the one its path names.

std::vector<vcl::String> KeyNames(ReposStorage& AStorage) {
  // The names are copied into a vector, so the caller can move to other keys while it walks
  // through them.
  vcl::TStringList list;
  AStorage.GetKeyNames(list);
  std::vector<vcl::String> names;
  names.reserve(static_cast<size_t>(list.GetCount()));
  for (vcl::Integer i = 0; i < list.GetCount(); ++i) names.push_back(list.Get(i));
  return names;
}

std::vector<vcl::String> ValueNames(ReposStorage& AStorage) {
  vcl::TStringList list;
  AStorage.GetValueNames(list);
  std::vector<vcl::String> names;
  names.reserve(static_cast<size_t>(list.GetCount()));
  for (vcl::Integer i = 0; i < list.GetCount(); ++i) names.push_back(list.Get(i));
  return names;
}

// Reads from the key that is open now, so the caller must have opened the right one. The result
// has one item per name in the order given, and a name given twice appears twice.
std::vector<TReposValueItem> ReadValues(ReposStorage& AStorage, const std::vector<vcl::String>& ANames) {
  std::vector<TReposValueItem> items;
  items.reserve(ANames.size());
  for (const vcl::String& name : ANames) items.push_back(TReposValueItem::Create(name, AStorage.ReadData(name)));
  return items;
}

// ---- the stored password ----

void StorePassword(ReposStorage& AStorage, const vcl::String& APassword) {
  // Changes both the root and the current key of the session's storage, so a caller cannot count
  // on the position it had before.
  AStorage.SetRootKey(TQvRootKey::ROOT);
  VCL_ASSERT(AStorage.OpenKey(kSecurityKey, true));
  AStorage.WriteData(kPasswordValue, vcl::Variant(qrl::QALPassword::Scramble(APassword)));
  // No key is open after this, so StoredPassword has to open the security key again before it
  // reads.
  AStorage.CloseKey();
}

/// The stored password, the empty text when there is none. The older form (a persisted text
/// parameter in binary data) is converted first: read whole, then written over by the scrambled
/// text. It is not deleted before: a write that fails would leave no password at all, and the empty
/// text would pass for it.
vcl::String StoredPassword(ReposStorage& AStorage) {
  AStorage.SetRootKey(TQvRootKey::ROOT);
  // The order matters: the value is looked for only once its key is open. The key is not created
  // just for asking.
  if (!AStorage.OpenKey(kSecurityKey, false) || !AStorage.ValueExists(kPasswordValue)) return vcl::String();
  if (AStorage.GetDataType(kPasswordValue) == TQvStorageDataType::qvBinary) {
    core::TQvStringParameter old;
    old.LoadFromVariant(AStorage.ReadData(kPasswordValue));
    StorePassword(AStorage, old.AsString());
    VCL_ASSERT(AStorage.OpenKey(kSecurityKey, false));
  }
  // Both forms end here. After a conversion the new text is read back from the storage and
  // unscrambled like any other.
  return qrl::QALPassword::Unscramble(AStorage.ReadData(kPasswordValue).AsString());
}

}  // namespace

// ---- the keyed commands ----

void TWireForm<TQvRootKey>::Read(IQvTCPReader& AReader, TQvRootKey& AValue) {
  const int32_t root = AReader.ReadInteger();
  // The number comes from the wire, so it is tested at both ends before the cast. The upper limit
  // is CLASSES_ROOT, so a root key added after that enumerator would be refused until the limit is
  // moved.
  if (root < 0 || root > static_cast<int32_t>(TQvRootKey::CLASSES_ROOT))
    throw vcl::EReadError(u"Unknown repository root key " + vcl::IntToStr(root) + u" in a backend command");
  AValue = static_cast<TQvRootKey>(root);
}

// Walks from the top of the root key down through FPath, one OpenKey per name, and leaves the last
// key open for the caller. APath collects the names without a leading backslash. With A, B, C
// where B cannot be opened, both APath and AFailedPath end as "A\B". An empty FPath succeeds at
// the top. After false the storage stands at some upper level, so callers must not go on with it.
bool TReposPathCmd::Navigate(ReposStorage& AStorage, bool ACanCreate, vcl::String& APath,
                             vcl::String& AFailedPath) {
  APath.clear();
  AStorage.SetRootKey(FRoot);
  // Going to the top first drops any position left by an earlier command. The names below are
  // opened relative to the current key.
  if (!AStorage.OpenKey(kTop, ACanCreate)) {
    AFailedPath = kTop;
    return false;
  }
  for (const vcl::String& name : FPath) {
    if (!APath.empty()) APath += u"\\";
    // Added before the name is tried, so the failed path includes the name that stopped the walk.
    APath += name;
    // The name is checked first, so an empty one or one with a backslash never reaches OpenKey.
    // With ACanCreate set, levels created before a failure stay in the storage.
    if (!IsReposKeyName(name) || !AStorage.OpenKey(name, ACanCreate)) {
      AFailedPath = APath;
      return false;
    }
  }
  return true;
}

vcl::IPtr<IGetReposKeysCmd> TGetReposKeysCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath, bool AWithValues,
                                                  std::vector<vcl::String> ANames) {
  return NewWithFields<TGetReposKeysCmd>(ARoot, std::move(APath), AWithValues, std::move(ANames));
}

vcl::IPtr<IMsg> TGetReposKeysCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // A path that does not exist counts as having no sub-keys and is not an error. The empty reply
  // still has the type the caller asked for.
  if (!Navigate(*storage, false, path, failed)) {
    if (FWithValues) return TReposKeysWithValuesMsg::New({});
    return TReposKeysMsg::New({});
  }
  std::vector<vcl::String> keys = KeyNames(*storage);
  if (!FWithValues) return TReposKeysMsg::New(std::move(keys));

  // Remembered because opening a sub-key moves the current key. Without the return at the end of
  // each round, the second of two siblings A and B would be looked for as A\B.
  const vcl::String current = storage->GetCurrentPath();
  std::vector<TReposKeyItem> items;
  items.reserve(keys.size());
  for (const vcl::String& key : keys) {
    // The name was listed a moment ago, so a failure here is raised instead of silently leaving
    // the key out of the reply.
    if (!storage->OpenKey(key, false)) throw TError(SReposKeyNotOpened + path + u"\\" + key);
    // An empty FNames asks for whatever values each key has. Otherwise every key is read with the
    // same names, so the items line up between keys.
    const std::vector<vcl::String> names = FNames.empty() ? ValueNames(*storage) : FNames;
    items.push_back(TReposKeyItem::Create(key, ReadValues(*storage, names)));
    VCL_ASSERT(storage->OpenKey(current, false));
  }
  return TReposKeysWithValuesMsg::New(std::move(items));
}

vcl::IPtr<IDeleteReposKeyCmd> TDeleteReposKeyCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                                      const vcl::String& AName) {
  return NewWithFields<TDeleteReposKeyCmd>(ARoot, std::move(APath), AName);
}

vcl::IPtr<IMsg> TDeleteReposKeyCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // The tests run from left to right and stop at the first false one. A missing path, an unusable
  // name or a missing key ends as success, since there is nothing to delete. Only a refused
  // deletion of an existing key raises an error.
  if (Navigate(*storage, false, path, failed) && IsReposKeyName(FName) && storage->KeyExists(FName) &&
      !storage->DeleteKey(FName))
    throw TError(SReposKeyNotDeleted + path + u"/" + FName);
  return TEmptyMsg::New();
}

vcl::IPtr<IReposValueExistsCmd> TReposValueExistsCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                                          const vcl::String& AName) {
  return NewWithFields<TReposValueExistsCmd>(ARoot, std::move(APath), AName);
}

vcl::IPtr<IMsg> TReposValueExistsCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // A value below a missing path cannot exist, so the answer is false and not an error.
  if (!Navigate(*storage, false, path, failed)) return TValueMsg::New(vcl::Variant(false));
  return TValueMsg::New(vcl::Variant(storage->ValueExists(FName)));
}

vcl::IPtr<IGetReposValueNamesCmd> TGetReposValueNamesCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath) {
  return NewWithFields<TGetReposValueNamesCmd>(ARoot, std::move(APath));
}

vcl::IPtr<IMsg> TGetReposValueNamesCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  if (!Navigate(*storage, false, path, failed)) return TReposKeysMsg::New({});
  // Value names travel in the same message type as key names, so its environment shows them under
  // "Keys" too.
  return TReposKeysMsg::New(ValueNames(*storage));
}

vcl::IPtr<IGetReposValuesCmd> TGetReposValuesCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath) {
  return NewWithFields<TGetReposValuesCmd>(ARoot, std::move(APath));
}

vcl::IPtr<IMsg> TGetReposValuesCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  if (!Navigate(*storage, false, path, failed)) return TReposValuesMsg::New({});
  // The names are collected first and then read one by one, both from the key Navigate left open.
  return TReposValuesMsg::New(ReadValues(*storage, ValueNames(*storage)));
}

vcl::IPtr<IReadReposValueCmd> TReadReposValueCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                                      const vcl::String& AName) {
  return NewWithFields<TReadReposValueCmd>(ARoot, std::move(APath), AName);
}

vcl::IPtr<IMsg> TReadReposValueCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // A missing path is answered with an unassigned value, so the caller has to be ready for one.
  if (!Navigate(*storage, false, path, failed)) return TValueMsg::New(vcl::Unassigned());
  return TValueMsg::New(storage->ReadData(FName));
}

vcl::IPtr<IWriteReposValueCmd> TWriteReposValueCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                                        const vcl::String& AName, const vcl::Variant& AValue) {
  return NewWithFields<TWriteReposValueCmd>(ARoot, std::move(APath), AName, AValue);
}

vcl::IPtr<IMsg> TWriteReposValueCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // The only keyed command that lets Navigate create missing levels. Failure is raised here,
  // because an empty reply would look like a finished write. The message names the level that
  // could not be opened.
  if (!Navigate(*storage, true, path, failed)) throw TError(SReposKeyNotOpened + failed);
  storage->WriteData(FName, FValue);
  return TEmptyMsg::New();
}

vcl::IPtr<IDeleteReposValueCmd> TDeleteReposValueCmd::New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                                          const vcl::String& AName) {
  return NewWithFields<TDeleteReposValueCmd>(ARoot, std::move(APath), AName);
}

vcl::IPtr<IMsg> TDeleteReposValueCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  vcl::String path, failed;
  // Nothing is created on the way, and a missing path counts as already deleted.
  if (Navigate(*storage, false, path, failed)) storage->DeleteValue(FName);
  return TEmptyMsg::New();
}

// ---- the commands without a key ----

vcl::IPtr<IUpdateReposTimestampCmd> TUpdateReposTimestampCmd::New() { return vcl::New<TUpdateReposTimestampCmd>(); }

vcl::IPtr<IMsg> TUpdateReposTimestampCmd::Run(const vcl::IPtr<IContext>& AContext) {
  // The stamp is a fresh GUID, so two stamps can be compared for equality but do not tell which is
  // later.
  SessionRepository(AContext)->SetTimestamp(qrl::QRLGuid::CreateNew());
  return TEmptyMsg::New();
}

vcl::IPtr<IVerifyPasswordCmd> TVerifyPasswordCmd::New(const vcl::String& APassword) {
  return NewWithFields<TVerifyPasswordCmd>(APassword);
}

vcl::IPtr<IMsg> TVerifyPasswordCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  // Checking can also write: StoredPassword converts a password still kept in the older form
  // before it is compared. The comparison is exact, including letter case.
  return TValueMsg::New(vcl::Variant(StoredPassword(*storage) == FPassword));
}

vcl::IPtr<ISetPasswordCmd> TSetPasswordCmd::New(const vcl::String& AOldPassword, const vcl::String& ANewPassword) {
  return NewWithFields<TSetPasswordCmd>(AOldPassword, ANewPassword);
}

vcl::IPtr<IMsg> TSetPasswordCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<ReposStorage> storage = SessionRepository(AContext);
  // The old password is compared before anything is replaced, and a mismatch is answered with
  // false, not an error. When none is stored yet, the old password to give is the empty text.
  if (StoredPassword(*storage) != FOldPassword) return TValueMsg::New(vcl::Variant(false));
  StorePassword(*storage, FNewPassword);
  return TValueMsg::New(vcl::Variant(true));
}

// ---- messages ----

vcl::IPtr<IReposKeysMsg> TReposKeysMsg::New(std::vector<vcl::String> AKeys) {
  return NewWithFields<TReposKeysMsg>(std::move(AKeys));
}

vcl::IPtr<IEnv> TReposKeysMsg::NewEnv() {
  // The array builder takes variants, so each name is wrapped in one first. The whole list becomes
  // a single entry of the environment.
  std::vector<vcl::Variant> keys(FKeys.begin(), FKeys.end());
  return backend::New::Value(u"Keys", vcl::VarArrayOf(std::span<const vcl::Variant>(keys)));
}

vcl::IPtr<IReposKeysWithValuesMsg> TReposKeysWithValuesMsg::New(std::vector<TReposKeyItem> AKeys) {
  return NewWithFields<TReposKeysWithValuesMsg>(std::move(AKeys));
}

vcl::IPtr<IReposValuesMsg> TReposValuesMsg::New(std::vector<TReposValueItem> AValues) {
  return NewWithFields<TReposValuesMsg>(std::move(AValues));
}

vcl::IPtr<IEnv> TReposValuesMsg::NewEnv() {
  // Starts from the empty environment and wraps it once per value, each under its own name. No
  // values therefore give an empty environment, not a null one.
  vcl::IPtr<IEnv> env = backend::New::Empty();
  for (const TReposValueItem& item : FValues)
    env = backend::New::Extend(backend::New::Value(item.Name, item.Value), env);
  return env;
}

// ---- unit ----

void InitializeBackendReposUnit() {
  // The command classes and the message classes go into separate registries. A class added to this
  // unit belongs in the matching list.
  TCmd::RegisterClasses<TGetReposKeysCmd, TDeleteReposKeyCmd, TReposValueExistsCmd, TGetReposValueNamesCmd,
                        TGetReposValuesCmd, TReadReposValueCmd, TWriteReposValueCmd, TDeleteReposValueCmd,
                        TUpdateReposTimestampCmd, TVerifyPasswordCmd, TSetPasswordCmd>();
  TMsg::RegisterClasses<TReposKeysMsg, TReposKeysWithValuesMsg, TReposValuesMsg>();
}

void FinalizeBackendReposUnit() {}

}  // namespace backend
