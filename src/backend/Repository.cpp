// The repository access object.
#include "backend/Repository.h"

#include <cstring>
#include <functional>
#include <utility>

#include "backend/ServiceFactory.h"
#include "base/Classes.h"
#include "base/FloatFormat.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "core/QvError.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLSystem.h"

namespace backend {

namespace {

// Path text of the top of a root, which is the cached path after SetRootKey or CloseKey. An empty
// cached path means something else: the place is not known and the storage has to be asked.
const vcl::String kRepositoryTop = u"\\";

// The deepest key tree the text export follows; a storage that keeps listing sub-keys ends here.
constexpr int kMaxExportDepth = 512;

// Adds a backslash only where none ends the text, so a name can be appended directly: "\A" becomes
// "\A\", while "\" stays "\". Empty text becomes "\".
vcl::String WithTrailingBackslash(const vcl::String& APath) {
  if (!APath.empty() && APath.back() == u'\\') return APath;
  return APath + u"\\";
}

// Strips every closing backslash, so the top "\" comes back as empty text. Callers must read empty
// as the top or put a backslash back.
vcl::String WithoutTrailingBackslashes(vcl::String APath) {
  while (!APath.empty() && APath.back() == u'\\') APath.pop_back();
  return APath;
}

}  // namespace

// Text placed between "=" and the value in an exported line. Plain strings get no prefix, so
// Name="abc" is a string and Name=ansi:"abc" an ANSI one. The return after the switch covers a
// number that matches no enumerator.
vcl::String StorageDataTypePrefix(TQvStorageDataType AType) {
  switch (AType) {
    case TQvStorageDataType::qvUnknown: return u"unknown:";
    case TQvStorageDataType::qvCurrency: return u"currency:";
    case TQvStorageDataType::qvBinary: return u"binary:";
    case TQvStorageDataType::qvBoolean: return u"boolean:";
    case TQvStorageDataType::qvDateTime: return u"datetime:";
    case TQvStorageDataType::qvFloat: return u"float:";
    case TQvStorageDataType::qvInteger: return u"integer:";
    case TQvStorageDataType::qvAnsiString: return u"ansi:";
    case TQvStorageDataType::qvString: return u"";
  }
  return u"unknown:";
}

// A usable name stands for exactly one level. A backslash would make it a path of several keys,
// and an empty name would point at no sub-key.
bool IsReposKeyName(const vcl::String& AName) {
  return !AName.empty() && AName.find(u'\\') == vcl::String::npos;
}

// ---- life cycle ----

TQvRepository::TQvRepository(TAppContext AAppContext, bool AUseLocalStorage)
    : FAppContext(std::move(AAppContext)), FUseLocalStorage(AUseLocalStorage) {
  VCL_ASSERT(FAppContext);
  // Qualified because a base constructor cannot reach an override in a derived class. A null
  // result is accepted here; the object then exists, but the first use of Storage() raises.
  FStorage = TQvRepository::GetStorage();
  if (FStorage) FStorage->Open(qrl::QRLSystem::GetMachineName(), qrl::QRLSystem::GetUserName());
}

// Closes the storage first and only then offers it to the pool, so the next taker gets a closed
// one. Only local storages go back to the pool; a shared one is just released. Both steps swallow
// exceptions, since one leaving a destructor would end the program.
TQvRepository::~TQvRepository() {
  if (!FStorage) return;
  try {
    FStorage->Close();
  } catch (...) {
    // a storage that fails to close is still given back and released
  }
  if (FUseLocalStorage) {
    try {
      vcl::IPtr<LocalStorageSource> source;
      if (vcl::Supports<LocalStorageSource>(FAppContext, source)) {
        vcl::IPtr<LocalStoragePool> pool = source->GetLocalStoragePool();
        if (pool) pool->Put(FStorage);
      }
    } catch (...) {
      // no exception leaves a destructor; the storage is released below
    }
  }
  FStorage = nullptr;
}

// Finds the storage for this object. In local mode a pooled instance is preferred and a new one is
// created only when there is no pool or the pool is empty; in shared mode a new object is created
// each time. Returns null when the factory creates nothing.
vcl::IPtr<IQvComStorage> TQvRepository::GetStorage() {
  if (FUseLocalStorage) {
    vcl::IPtr<LocalStoragePool> pool = FAppContext.As<LocalStorageSource>()->GetLocalStoragePool();
    if (pool) {
      vcl::IPtr<IQvComStorage> pooled = pool->Get();
      if (pooled) return pooled;
    }
    vcl::IPtr<vcl::IInterface> obj = FAppContext.As<BackendServiceFactory>()->CreateObject(CLSID_LocalComStorage);
    if (!obj) return nullptr;
    return obj.As<IQvComStorage>();
  }
  vcl::IPtr<vcl::IInterface> obj = FAppContext.As<BackendServiceFactory>()->CreateObject(CLSID_SharedComStorage);
  if (!obj) return nullptr;
  obj.As<IQvSharedComStorage>();
  return obj.As<IQvComStorage>();
}

// Single access point to the storage, so a missing one raises here instead of being dereferenced.
// Methods that change the cached path call it first, which leaves the cache untouched when there
// is no storage.
IQvComStorage& TQvRepository::Storage() {
  if (!FStorage) throw vcl::EInvalidOperation(u"The repository has no storage.");
  return *FStorage;
}

// ---- properties and the path cache ----

vcl::String TQvRepository::FileName() { return Storage().Get_FileName(); }
vcl::String TQvRepository::CurrentUser() { return Storage().Get_CurrentUser(); }
vcl::String TQvRepository::CurrentMachine() { return Storage().Get_CurrentMachine(); }

// Answers from the cache and asks the storage only when the cache is empty, keeping the answer for
// the next call.
vcl::String TQvRepository::CurrentPath() {
  if (FCachedKey.empty()) FCachedKey = Storage().Get_CurrentPath();
  return FCachedKey;
}

void TQvRepository::SetRootKey(TQvRootKey AValue) {
  IQvComStorage& storage = Storage();
  FCachedKey.clear();  // a storage that fails on the way stands where only it knows
  storage.Set_RootKey(AValue);
  // Reached only when the storage accepted the root; if it raises, the former root stays recorded
  // and the path stays uncached.
  FCachedRoot = AValue;
  FCachedKey = kRepositoryTop;
}

// Moves the cached path along after the storage has opened AKey. An absolute key replaces it; a
// relative one is appended: from "\A", "B" gives "\A\B", from "\" it gives "\B", and "\X" gives
// "\X" from anywhere.
void TQvRepository::FollowKey(const vcl::String& AKey) {
  if (!AKey.empty() && AKey.front() == u'\\')
    FCachedKey = AKey;
  else if (!FCachedKey.empty())
    FCachedKey = WithTrailingBackslash(FCachedKey) + AKey;
  // A relative key opened where no path is cached (after a delete, a move or a failed open) lies
  // below a place only the storage knows: the path stays uncached and CurrentPath asks the storage.
}

bool TQvRepository::OpenKey(const vcl::String& Key, bool CanCreate) {
  // Shortcut for the key already open. The texts must match exactly: with "\A\" cached, "\A" still
  // goes to the storage.
  if (!FCachedKey.empty() && Key == FCachedKey) return true;
  IQvComStorage& storage = Storage();
  // Until the storage answers, no path is cached: a storage that fails on the way may stand anywhere.
  const vcl::String from = std::exchange(FCachedKey, vcl::String());
  if (!storage.OpenKey(Key, CanCreate)) return false;
  // The old path must be back before FollowKey runs, because a relative key is appended to it.
  FCachedKey = from;
  FollowKey(Key);
  return true;
}

// Returns to the top of the current root, not to the parent; CloseStorage is the one that goes up
// a single level.
void TQvRepository::CloseKey() {
  if (FCachedKey == kRepositoryTop) return;
  IQvComStorage& storage = Storage();
  FCachedKey.clear();  // a storage that fails on the way stands where only it knows
  storage.CloseKey();
  FCachedKey = kRepositoryTop;
}

// Goes up one level and works out the parent's path from the text. From "\A\B" the last name is
// "B" and the parent "\A", cached as "\A\"; from "\A" the parent is empty, which gives "\". At the
// top there is nothing to do and the answer is true.
bool TQvRepository::CloseStorage() {
  if (FCachedKey == kRepositoryTop) return true;
  IQvComStorage& storage = Storage();
  // Until the storage answers, no path is cached: one that did not go up stands where it stood, and
  // one that failed on the way wherever it got; only it knows, and it is asked.
  const vcl::String from = std::exchange(FCachedKey, vcl::String());
  const bool result = storage.CloseStorage();
  if (!result || from.empty()) return result;  // the parent of a place not cached is not known either
  const vcl::String path = WithoutTrailingBackslashes(from);
  const size_t slash = path.rfind(u'\\');
  vcl::String lastName, parent;
  if (slash != vcl::String::npos) {
    lastName = path.substr(slash + 1);
    parent = WithoutTrailingBackslashes(path.substr(0, slash));
  } else {
    lastName = path;
  }
  // The parent is cached with a closing backslash, so code that compares or splits FCachedKey must
  // allow for one.
  FCachedKey = lastName.empty() ? kRepositoryTop : WithTrailingBackslash(parent);
  return result;
}

// ---- keys ----

bool TQvRepository::CreateKey(const vcl::String& Key) { return Storage().CreateKey(Key); }
bool TQvRepository::KeyExists(const vcl::String& Key) { return Storage().KeyExists(Key); }
bool TQvRepository::HasSubKeys() { return Storage().HasSubKeys(); }
void TQvRepository::GetKeyNames(vcl::TStrings& Strings) { Storage().GetKeyNames(Strings); }
void TQvRepository::GetValueNames(vcl::TStrings& Strings) { Storage().GetValueNames(Strings); }

// Unpacks the storage's Variant array, whose elements 0 to 4 hold the figures in the order read
// below. Value is left as it was when the storage answers false.
bool TQvRepository::GetKeyInfo(TQvKeyInfo& Value) {
  vcl::Variant info;
  if (!Storage().GetKeyInfo(info)) return false;
  Value.NumSubKeys = vcl::VarArrayGet(info, {0}).AsInteger();
  Value.MaxSubKeyLen = vcl::VarArrayGet(info, {1}).AsInteger();
  Value.NumValues = vcl::VarArrayGet(info, {2}).AsInteger();
  Value.MaxValueLen = vcl::VarArrayGet(info, {3}).AsInteger();
  Value.MaxDataLen = vcl::VarArrayGet(info, {4}).AsInteger();
  return true;
}

bool TQvRepository::LoadKey(const vcl::String& FileName) { return Storage().LoadKey(FileName); }
bool TQvRepository::SaveKey(const vcl::String& FileName) { return Storage().SaveKey(FileName); }
bool TQvRepository::LockKey(bool& WasUnLocked) { return Storage().LockKey(WasUnLocked); }
bool TQvRepository::UnLockKey() { return Storage().UnLockKey(); }
bool TQvRepository::RenameKey(const vcl::String& OldName, const vcl::String& NewName) {
  IQvComStorage& storage = Storage();
  // The renamed key may be the current one or lie above it: the path cached before may name a key
  // that is gone, as after a delete or a move.
  FCachedKey.clear();
  return storage.RenameStorage(OldName, NewName);
}

bool TQvRepository::DeleteKey(const vcl::String& Key) {
  IQvComStorage& storage = Storage();
  // Dropped before the call, so the path stays uncached even if the storage raises halfway; the
  // next CurrentPath asks the storage.
  FCachedKey.clear();
  return storage.DeleteKey(Key);
}

bool TQvRepository::MoveKey(const vcl::String& OldName, const vcl::String& NewName, bool Delete) {
  IQvComStorage& storage = Storage();
  // The path is forgotten whatever Delete says and whether or not the move succeeds.
  FCachedKey.clear();
  return storage.MoveKey(OldName, NewName, Delete);
}

// ---- values ----

bool TQvRepository::ValueExists(const vcl::String& Name) { return Storage().ValueExists(Name); }
bool TQvRepository::DeleteValue(const vcl::String& Name) { return Storage().DeleteValue(Name); }
bool TQvRepository::RenameValue(const vcl::String& OldName, const vcl::String& NewName) {
  return Storage().RenameValue(OldName, NewName);
}
TQvStorageDataType TQvRepository::GetDataType(const vcl::String& ValueName) {
  return Storage().GetDataType(ValueName);
}
vcl::Integer TQvRepository::GetDataSize(const vcl::String& ValueName) { return Storage().GetDataSize(ValueName); }

bool TQvRepository::GetDataInfo(const vcl::String& ValueName, TQvDataInfo& Value) {
  vcl::Variant info;
  if (!Storage().GetDataInfo(ValueName, info)) return false;
  const vcl::Integer type = vcl::VarArrayGet(info, {0}).AsInteger();
  // The type arrives as a plain number. One below 0 or above the ordinal of qvString becomes
  // qvUnknown, so the cast never yields a value outside the enumeration.
  Value.DataType = type >= 0 && type <= static_cast<vcl::Integer>(TQvStorageDataType::qvString)
                       ? static_cast<TQvStorageDataType>(type)
                       : TQvStorageDataType::qvUnknown;
  Value.DataSize = vcl::VarArrayGet(info, {1}).AsInteger();
  return true;
}

bool TQvRepository::ReadBool(const vcl::String& Name) { return Storage().ReadData(Name).AsBoolean(); }
vcl::Currency TQvRepository::ReadCurrency(const vcl::String& Name) {
  // The scaled integer passes straight from the Variant into the Currency, with no detour through
  // a double that could round it.
  return vcl::Currency::FromScaled(Storage().ReadData(Name).AsCurrency());
}
// ReadDate, ReadDateTime and ReadTime make the same read: the whole date and time value comes
// back, and none of them cuts off the other part.
vcl::TDateTime TQvRepository::ReadDate(const vcl::String& Name) { return Storage().ReadData(Name).AsDouble(); }
vcl::TDateTime TQvRepository::ReadDateTime(const vcl::String& Name) { return Storage().ReadData(Name).AsDouble(); }
double TQvRepository::ReadFloat(const vcl::String& Name) { return Storage().ReadData(Name).AsDouble(); }
vcl::Integer TQvRepository::ReadInteger(const vcl::String& Name) { return Storage().ReadData(Name).AsInteger(); }
vcl::String TQvRepository::ReadString(const vcl::String& Name) { return Storage().ReadData(Name).AsString(); }
vcl::TDateTime TQvRepository::ReadTime(const vcl::String& Name) { return Storage().ReadData(Name).AsDouble(); }

void TQvRepository::WriteBool(const vcl::String& Name, bool Value) { Storage().WriteData(Name, vcl::Variant(Value)); }
void TQvRepository::WriteCurrency(const vcl::String& Name, const vcl::Currency& Value) {
  Storage().WriteData(Name, vcl::Variant::FromCurrency(Value.Scaled()));
}
void TQvRepository::WriteDate(const vcl::String& Name, vcl::TDateTime Value) {
  // Stored as a date Variant rather than a plain double, so the storage can tell it from what
  // WriteFloat hands over.
  Storage().WriteData(Name, vcl::Variant::FromDateTime(Value));
}
void TQvRepository::WriteDateTime(const vcl::String& Name, vcl::TDateTime Value) {
  Storage().WriteData(Name, vcl::Variant::FromDateTime(Value));
}
void TQvRepository::WriteFloat(const vcl::String& Name, double Value) {
  Storage().WriteData(Name, vcl::Variant(Value));
}
void TQvRepository::WriteInteger(const vcl::String& Name, vcl::Integer Value) {
  Storage().WriteData(Name, vcl::Variant(Value));
}
void TQvRepository::WriteString(const vcl::String& Name, const vcl::String& Value) {
  Storage().WriteData(Name, vcl::Variant(Value));
}
void TQvRepository::WriteTime(const vcl::String& Name, vcl::TDateTime Value) {
  Storage().WriteData(Name, vcl::Variant::FromDateTime(Value));
}

// Wraps the bytes in a one-dimensional byte array. A null Value is accepted only with Size 0; a
// bad pair raises before anything is written.
void TQvRepository::WriteBinaryData(const vcl::String& Name, const void* Value, vcl::Integer Size) {
  IQvComStorage& storage = Storage();
  if (Size < 0 || (Size > 0 && Value == nullptr))
    throw vcl::EArgumentException(u"WriteBinaryData: no data for the size given.");
  // The upper bound is inclusive: 3 bytes give bounds 0 to 2, and Size 0 gives 0 to -1, an empty
  // array that is still written.
  vcl::Variant bytes = vcl::VarArrayCreate({0, Size - 1}, vcl::varByte);
  if (Size > 0) {
    void* p = vcl::VarArrayLock(bytes);
    std::memcpy(p, Value, static_cast<size_t>(Size));
    vcl::VarArrayUnlock(bytes);
  }
  storage.WriteData(Name, bytes);
}

// Allocates the block itself and hands it to the caller, so Buffer must come in empty. Returns the
// byte count, or 0 with Buffer still empty when the value is no one-dimensional array or has no
// elements.
vcl::Integer TQvRepository::ReadBinaryData(const vcl::String& Name, std::unique_ptr<vcl::Byte[]>& Buffer) {
  if (Buffer) throw core::QvError(1800, u"PointerMustBeNil", core::esFatal);
  vcl::Variant value = Storage().ReadData(Name);
  if (!vcl::VarIsArray(value) || vcl::VarArrayDimCount(value) != 1) return 0;
  // The elements from the low bound on; an array that does not start at 0 is read whole, never past
  // its end.
  const vcl::Integer low = vcl::VarArrayLowBound(value, 1);
  const vcl::Integer high = vcl::VarArrayHighBound(value, 1);
  if (high < low) return 0;
  // Counted in 64 bits because the bounds are 32-bit: 0 to 2147483647 would already overflow.
  // Bounds 1 to 4 give 4 elements.
  const int64_t count = static_cast<int64_t>(high) - low + 1;
  auto block = std::make_unique<vcl::Byte[]>(static_cast<size_t>(count));
  // Byte arrays are copied as one block. Other element types are converted one at a time, keeping
  // the low eight bits: 300 becomes 44.
  if ((vcl::VarType(value) & vcl::varTypeMask) == vcl::varByte) {
    const void* p = vcl::VarArrayLock(value);
    std::memcpy(block.get(), p, static_cast<size_t>(count));
    vcl::VarArrayUnlock(value);
  } else {
    for (int64_t i = 0; i < count; ++i)
      block[static_cast<size_t>(i)] =
          static_cast<vcl::Byte>(vcl::VarArrayGet(value, {static_cast<vcl::Integer>(low + i)}).AsInteger());
  }
  // Handed over only once filled, so an exception during the conversion leaves Buffer empty.
  Buffer = std::move(block);
  return static_cast<vcl::Integer>(count);
}

void TQvRepository::ReadValues(const vcl::String& Names, vcl::Variant& Values) { Storage().ReadValues(Names, Values); }
void TQvRepository::WriteValues(const vcl::String& Names, const vcl::Variant& Values) {
  Storage().WriteValues(Names, Values);
}

bool TQvRepository::ReadValuesEx(const vcl::String& Key, bool CanCreate, bool StayIn, const vcl::String& Names,
                                 vcl::Variant& Values) {
  // StayIn goes to both sides: the storage uses it to decide where to stand afterwards,
  // WithKeyOpened to keep the cached path in step.
  return WithKeyOpened(Key, StayIn, [&](IQvComStorage& AStorage) {
    return AStorage.ReadValuesEx(Key, CanCreate, StayIn, Names, Values);
  });
}

bool TQvRepository::WriteValuesEx(const vcl::String& Key, bool CanCreate, bool StayIn, const vcl::String& Names,
                                  const vcl::Variant& Values) {
  return WithKeyOpened(Key, StayIn, [&](IQvComStorage& AStorage) {
    return AStorage.WriteValuesEx(Key, CanCreate, StayIn, Names, Values);
  });
}

// Runs a storage call that opens Key by itself and then brings the cached path into line. If AStep
// raises, the path stays uncached.
bool TQvRepository::WithKeyOpened(const vcl::String& Key, bool StayIn,
                                  const std::function<bool(IQvComStorage&)>& AStep) {
  IQvComStorage& storage = Storage();
  // The storage opens Key on the way: one that fails there may stand anywhere, and while it works
  // no path is cached.
  const vcl::String from = std::exchange(FCachedKey, vcl::String());
  const bool result = AStep(storage);
  // After a false answer, or without StayIn, the storage is taken to stand where it did before, so
  // the old path holds again. Otherwise FollowKey extends it, which is why it is restored first.
  FCachedKey = from;
  if (result && StayIn) FollowKey(Key);
  return result;
}

// ---- export ----

vcl::String TQvRepository::ValueText(const vcl::String& AName, TQvStorageDataType AType) {
  // Picks the typed reader that matches AType. An unknown type is not read at all, so its exported
  // line ends after the "unknown:" prefix.
  switch (AType) {
    case TQvStorageDataType::qvUnknown: return vcl::String();
    case TQvStorageDataType::qvCurrency: return vcl::CurrToStr(ReadCurrency(AName));
    case TQvStorageDataType::qvBinary: {
      std::unique_ptr<vcl::Byte[]> bytes;
      const vcl::Integer n = ReadBinaryData(AName, bytes);
      static constexpr char16_t kHex[] = u"0123456789ABCDEF";
      vcl::String text;
      text.reserve(static_cast<size_t>(n) * 2);
      // Two digits per byte, high half first: the byte 0x4F gives "4F". With n = 0 the loop never
      // touches bytes, which is then null.
      for (vcl::Integer i = 0; i < n; ++i) {
        text += kHex[bytes[static_cast<size_t>(i)] >> 4];
        text += kHex[bytes[static_cast<size_t>(i)] & 0x0F];
      }
      return text;
    }
    case TQvStorageDataType::qvBoolean: return ReadBool(AName) ? u"True" : u"False";
    case TQvStorageDataType::qvDateTime: return qrl::CFxDateTime::DateTimeToStr(ReadDateTime(AName));
    case TQvStorageDataType::qvFloat: return vcl::FloatToStr(ReadFloat(AName));
    case TQvStorageDataType::qvInteger: return vcl::IntToStr(ReadInteger(AName));
    case TQvStorageDataType::qvAnsiString:
    case TQvStorageDataType::qvString: {
      vcl::String quoted = u"\"";
      quoted += ReadString(AName);
      quoted += u'"';
      return quoted;
    }
  }
  return vcl::String();
}

// Writes one key and then, depth first, everything below it: the header, the values, a separator,
// the sub-keys. AKey is an absolute path when it starts from CurrentPath, so each recursive call
// can open its key wherever the storage stands.
void TQvRepository::ExportKey(const vcl::String& AKey, vcl::TStrings& ALines, int ADepth) {
  // The first key has depth 0, so depth 512 is still exported and 513 raises.
  if (ADepth > kMaxExportDepth) throw vcl::EInvalidOperation(u"The repository key tree is nested too deeply.");
  const vcl::String restore = CurrentPath();
  const bool opened = OpenKey(AKey, false);
  ALines.Add(u"[" + AKey + u"]");
  // A key the storage lists but cannot open is exported empty: its parent's values and sub-keys are
  // not listed under its name again.
  if (opened) {
    vcl::TStringList names;
    GetValueNames(names);
    for (vcl::Integer i = 0; i < names.GetCount(); ++i) {
      const vcl::String name = names.Get(i);
      const TQvStorageDataType type = GetDataType(name);
      ALines.Add(name + u"=" + StorageDataTypePrefix(type) + ValueText(name, type));
    }
  }
  // The item is itself a line break and saving adds another after it, so two empty lines separate
  // the keys.
  ALines.Add(u"\r\n");
  if (opened) {
    // All names are collected before the first recursive call, because that call moves the storage
    // to another key.
    vcl::TStringList keys;
    GetKeyNames(keys);
    // Stripping the closing backslash first keeps the separator single: "\A" with sub-key "B"
    // gives "\A\B", and the top "\" gives "\B".
    for (vcl::Integer i = 0; i < keys.GetCount(); ++i)
      ExportKey(WithoutTrailingBackslashes(AKey) + u"\\" + keys.Get(i), ALines, ADepth + 1);
  }
  // Puts the storage back where the caller had it. An exception skips this line at every level,
  // and the guard in SaveKeyToText then does the restoring.
  OpenKey(restore, false);
}

// Exports the current key with all its sub-keys. There is no false answer: a failure leaves as an
// exception.
bool TQvRepository::SaveKeyToText(const vcl::String& FileName) {
  const vcl::String saved = CurrentPath();
  vcl::TStringList lines;
  lines.SetLineBreak(u"\r\n");
  lines.SetWriteBOM(false);
  {
    // Runs at the end of the inner block, on success and on failure alike, so the current key is
    // restored before the file is written.
    vcl::TScopeExit restore([&] { OpenKey(saved, false); });  // the export's failure is the one reported
    ExportKey(saved, lines, 0);
  }
  // The file is touched only after the whole export has succeeded, so a failed export leaves an
  // existing file as it was. Characters missing from the ANSI code page are not preserved.
  lines.SaveToFile(FileName, &qrl::QRLEncoding::GetAnsiEncoding());
  return true;
}

}  // namespace backend
