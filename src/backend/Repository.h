// The repository access object: how every part of the platform reads and writes the repository of
// object definitions.
//
// TQvRepository takes a storage from the application context (a local one from the context's pool, or
// a new one from its factory), forwards key and value operations to it, keeps the current key path so
// that opening the same key again costs nothing, converts typed values to and from the storage's
// Variants and exports a key tree as text:
//
//   TQvRepository repos(appContext, /*AUseLocalStorage=*/true);
//   repos.SetRootKey(TQvRootKey::ROOT);
//   if (repos.OpenKey(u"\\PERSISTENCE\\CLASSES", false)) n = repos.ReadInteger(u"Count");
//
// One object per user and thread; it takes no locks.
#pragma once

#include <functional>
#include <memory>

#include "backend/iComStorage.h"
#include "base/Currency.h"
#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "runtime/QvApplicationContext.h"

namespace backend {

/// Raised by the descriptor iterators when asked to create a repository object where one is already
/// assigned; the message is "RepositoryAlreadyAssigned".
class ERepositoryAlreadyAssigned : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"ERepositoryAlreadyAssigned"; }
};

struct TQvKeyInfo {
  vcl::Integer NumSubKeys = 0;
  vcl::Integer MaxSubKeyLen = 0;
  vcl::Integer NumValues = 0;
  vcl::Integer MaxValueLen = 0;
  vcl::Integer MaxDataLen = 0;
};

struct TQvDataInfo {
  TQvStorageDataType DataType = TQvStorageDataType::qvUnknown;
  vcl::Integer DataSize = 0;
};

/// The prefix that marks a value type in the text export: "integer:", "binary:", ... and the empty
/// text for qvString.
vcl::String StorageDataTypePrefix(TQvStorageDataType AType);

/// Whether AName names one key below the current one: not empty and no path (no backslash). Any other
/// name would open from the top, or name the current key itself.
bool IsReposKeyName(const vcl::String& AName);

class TQvRepository : public vcl::TObject {
  VCL_CLASS(TQvRepository, vcl::TObject)
 public:
  using TAppContext = vcl::IPtr<qrl::IQvApplicationContext>;

  /// Takes a storage from AAppContext (GetStorage) and opens it with the machine and the user name.
  /// A null context is an assertion. When the context gives no storage the object is made, and every
  /// storage operation afterwards raises EInvalidOperation. The context's casts raise EIntfCastError.
  TQvRepository(TAppContext AAppContext, bool AUseLocalStorage);
  /// Closes the storage (a failure of Close is ignored) and gives a local storage back to the pool.
  ~TQvRepository() override;
  TQvRepository(const TQvRepository&) = delete;
  TQvRepository& operator=(const TQvRepository&) = delete;

  // ---- properties ----

  vcl::String FileName();
  vcl::String CurrentUser();
  vcl::String CurrentMachine();
  /// The cached current key path; asked of the storage only while nothing is cached.
  vcl::String CurrentPath();
  /// The root last selected (not asked of the storage).
  TQvRootKey RootKey() const { return FCachedRoot; }
  /// Selects the root in the storage; its top "\" becomes the cached path.
  void SetRootKey(TQvRootKey AValue);

  // ---- keys ----

  /// True without asking the storage when Key is exactly the cached path. Otherwise the storage's
  /// answer: on success an absolute Key becomes the cached path and a relative one is appended to it
  /// (after a "\"); on failure, an error of the storage included, nothing is cached. A relative Key
  /// opened while nothing is cached (after DeleteKey, MoveKey, RenameKey or a failed open) leaves
  /// nothing cached: only the storage knows where it stands.
  bool OpenKey(const vcl::String& Key, bool CanCreate);
  /// Back to the top "\" (nothing is asked when the cached path is already the top).
  void CloseKey();
  /// Leaves the current key for its parent: true at once at the top, else the storage's answer, and
  /// the cached path becomes the parent with a trailing "\" ("\A\B" gives "\A\", "\A" gives "\");
  /// while nothing is cached, or when the storage answers false or fails, nothing is cached afterwards.
  bool CloseStorage();
  bool CreateKey(const vcl::String& Key);
  bool KeyExists(const vcl::String& Key);
  bool HasSubKeys();
  void GetKeyNames(vcl::TStrings& Strings);
  void GetValueNames(vcl::TStrings& Strings);
  bool GetKeyInfo(TQvKeyInfo& Value);
  bool LoadKey(const vcl::String& FileName);
  bool SaveKey(const vcl::String& FileName);
  bool LockKey(bool& WasUnLocked);
  bool UnLockKey();
  /// Forwarded (the storage's RenameStorage); afterwards no path is cached.
  bool RenameKey(const vcl::String& OldName, const vcl::String& NewName);
  /// Forwarded; afterwards no path is cached.
  bool DeleteKey(const vcl::String& Key);
  /// Forwarded; afterwards no path is cached.
  bool MoveKey(const vcl::String& OldName, const vcl::String& NewName, bool Delete);

  // ---- values ----

  bool ValueExists(const vcl::String& Name);
  bool DeleteValue(const vcl::String& Name);
  bool RenameValue(const vcl::String& OldName, const vcl::String& NewName);
  TQvStorageDataType GetDataType(const vcl::String& ValueName);
  vcl::Integer GetDataSize(const vcl::String& ValueName);
  bool GetDataInfo(const vcl::String& ValueName, TQvDataInfo& Value);

  /// The stored value converted by the Variant conversions (they raise for a value without such a
  /// form). The date and float readers all read a double; a date is its day number.
  bool ReadBool(const vcl::String& Name);
  vcl::Currency ReadCurrency(const vcl::String& Name);
  vcl::TDateTime ReadDate(const vcl::String& Name);
  vcl::TDateTime ReadDateTime(const vcl::String& Name);
  double ReadFloat(const vcl::String& Name);
  vcl::Integer ReadInteger(const vcl::String& Name);
  vcl::String ReadString(const vcl::String& Name);
  vcl::TDateTime ReadTime(const vcl::String& Name);

  void WriteBool(const vcl::String& Name, bool Value);
  void WriteCurrency(const vcl::String& Name, const vcl::Currency& Value);
  void WriteDate(const vcl::String& Name, vcl::TDateTime Value);
  void WriteDateTime(const vcl::String& Name, vcl::TDateTime Value);
  void WriteFloat(const vcl::String& Name, double Value);
  void WriteInteger(const vcl::String& Name, vcl::Integer Value);
  void WriteString(const vcl::String& Name, const vcl::String& Value);
  void WriteTime(const vcl::String& Name, vcl::TDateTime Value);

  /// Stores a copy of Size bytes at Value as a byte array (0..Size-1). A negative Size, or a null
  /// Value with a positive Size, raises EInvalidArgument before anything is written.
  void WriteBinaryData(const vcl::String& Name, const void* Value, vcl::Integer Size);
  /// Buffer must be empty on entry (else QvError 1800 "PointerMustBeNil", before anything is read).
  /// When the value is a one-dimensional array, Buffer receives a copy of its elements as bytes (the
  /// caller owns it) and the count is answered; any other value answers 0 and leaves Buffer empty.
  vcl::Integer ReadBinaryData(const vcl::String& Name, std::unique_ptr<vcl::Byte[]>& Buffer);

  void ReadValues(const vcl::String& Names, vcl::Variant& Values);
  void WriteValues(const vcl::String& Names, const vcl::Variant& Values);
  /// Forwarded; when the storage answers true and StayIn is set, the cached path follows Key as a
  /// successful OpenKey would. Otherwise the cached path is left alone.
  bool ReadValuesEx(const vcl::String& Key, bool CanCreate, bool StayIn, const vcl::String& Names,
                    vcl::Variant& Values);
  bool WriteValuesEx(const vcl::String& Key, bool CanCreate, bool StayIn, const vcl::String& Names,
                     const vcl::Variant& Values);

  // ---- export ----

  /// Writes the current key and every key below it to FileName as text in code page 1250 without a
  /// byte-order mark: per key a line "[path]", one line "name=<type prefix><value>" per value and an
  /// empty line, then its sub-keys. The file appears whole under its name or not at all (a failure
  /// raises and leaves no file); the current key is opened again afterwards. Answers true.
  bool SaveKeyToText(const vcl::String& FileName);

 protected:
  /// Obtains the storage from the context: a local one from the context's LocalStorageSource pool or
  /// else its factory, a shared one from its factory. May answer none.
  virtual vcl::IPtr<IQvComStorage> GetStorage();

 private:
  /// The storage; EInvalidOperation when there is none.
  IQvComStorage& Storage();
  /// The cached path after a successful open of AKey.
  void FollowKey(const vcl::String& AKey);
  /// AStep's answer, a step of the storage that opens Key on its way (and stays there with StayIn);
  /// nothing is cached while it runs, nor after it fails.
  bool WithKeyOpened(const vcl::String& Key, bool StayIn, const std::function<bool(IQvComStorage&)>& AStep);
  void ExportKey(const vcl::String& AKey, vcl::TStrings& ALines, int ADepth);
  vcl::String ValueText(const vcl::String& AName, TQvStorageDataType AType);

  vcl::IPtr<IQvComStorage> FStorage;
  TQvRootKey FCachedRoot = TQvRootKey::ROOT;
  vcl::String FCachedKey;
  TAppContext FAppContext;
  bool FUseLocalStorage = false;
};

}  // namespace backend
