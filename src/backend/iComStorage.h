// The repository storage component: a registry-like store of keys, each holding sub-keys and named,
// typed values, reached through IQvComStorage.
//
// The store lies outside the module; the application context hands it out (see backend/Repository.h).
// Only the operations the module calls are declared here.
#pragma once

#include <cstdint>

#include "base/Interface.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {
class TStrings;
}

namespace backend {

/// The four roots of the repository; selecting one makes its top ("\") the current key.
enum class TQvRootKey : uint8_t { ROOT = 0, CURRENT_USER = 1, CURRENT_MACHINE = 2, CLASSES_ROOT = 3 };

/// The type the storage reports for a stored value.
enum class TQvStorageDataType : uint8_t {
  qvUnknown = 0,
  qvCurrency = 1,
  qvBinary = 2,
  qvBoolean = 3,
  qvDateTime = 4,
  qvFloat = 5,
  qvInteger = 6,
  qvAnsiString = 7,
  qvString = 8,
};

/// The storage. Key paths use "\" between names; a path beginning with "\" is absolute (from the top
/// of the selected root), any other is relative to the current key.
///
/// The multi-value operations take the value names separated by ";" (a ";" after the last name is
/// allowed) and a one-dimensional Variant array from 0 with one element per name, in the same order.
struct IQvComStorage : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6F6DC081-1FF4-11D1-8D57-B4B12E3D801B}");

  virtual vcl::String Get_CurrentMachine() = 0;
  /// The storage's current key path.
  virtual vcl::String Get_CurrentPath() = 0;
  virtual vcl::String Get_CurrentUser() = 0;
  virtual vcl::String Get_FileName() = 0;
  virtual void Set_RootKey(TQvRootKey ARootKey) = 0;
  virtual void Close() = 0;
  virtual void CloseKey() = 0;
  /// Leaves the current key for its parent.
  virtual bool CloseStorage() = 0;
  virtual bool CreateKey(const vcl::String& AKey) = 0;
  virtual bool DeleteKey(const vcl::String& AKey) = 0;
  virtual bool DeleteValue(const vcl::String& AName) = 0;
  /// On success AValue is an array: element 0 the data type, element 1 the data size.
  virtual bool GetDataInfo(const vcl::String& AValueName, vcl::Variant& AValue) = 0;
  virtual vcl::Integer GetDataSize(const vcl::String& AValueName) = 0;
  virtual TQvStorageDataType GetDataType(const vcl::String& AValueName) = 0;
  /// On success AValue is an array of the five TQvKeyInfo fields in order.
  virtual bool GetKeyInfo(vcl::Variant& AValue) = 0;
  /// Fills AStrings with the names of the current key's sub-keys.
  virtual void GetKeyNames(vcl::TStrings& AStrings) = 0;
  /// Fills AStrings with the names of the current key's values.
  virtual void GetValueNames(vcl::TStrings& AStrings) = 0;
  virtual bool HasSubKeys() = 0;
  virtual bool KeyExists(const vcl::String& AKey) = 0;
  /// Loads a key tree from a file into the current key.
  virtual bool LoadKey(const vcl::String& AFileName) = 0;
  virtual bool LockKey(bool& AWasUnLocked) = 0;
  virtual bool MoveKey(const vcl::String& AnOldName, const vcl::String& ANewName, bool ADelete) = 0;
  virtual void Open(const vcl::String& AMachineName, const vcl::String& AUserName) = 0;
  /// Makes AKey current; with ACanCreate a missing key is created.
  virtual bool OpenKey(const vcl::String& AKey, bool ACanCreate) = 0;
  virtual vcl::Variant ReadData(const vcl::String& AName) = 0;
  virtual void ReadValues(const vcl::String& ANames, vcl::Variant& AValues) = 0;
  /// Opens AKey first (creating it with ACanCreate); with AStayIn it stays current afterwards,
  /// without it the current key is left as it was.
  virtual bool ReadValuesEx(const vcl::String& AKey, bool ACanCreate, bool AStayIn, const vcl::String& ANames,
                            vcl::Variant& AValues) = 0;
  virtual bool RenameStorage(const vcl::String& AnOldName, const vcl::String& ANewName) = 0;
  virtual bool RenameValue(const vcl::String& AnOldName, const vcl::String& ANewName) = 0;
  virtual bool SaveKey(const vcl::String& AFileName) = 0;
  virtual bool UnLockKey() = 0;
  virtual bool ValueExists(const vcl::String& AName) = 0;
  virtual void WriteData(const vcl::String& AName, const vcl::Variant& ABuffer) = 0;
  virtual void WriteValues(const vcl::String& ANames, const vcl::Variant& AValues) = 0;
  virtual bool WriteValuesEx(const vcl::String& AKey, bool ACanCreate, bool AStayIn, const vcl::String& ANames,
                             const vcl::Variant& AValues) = 0;

 protected:
  ~IQvComStorage() = default;
};

/// A pool of local storages.
struct LocalStoragePool : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2D8C4E6A-7B13-4F95-A0C2-5E9D81B7F364}");
  /// A storage to use, or none.
  virtual vcl::IPtr<IQvComStorage> Get() = 0;
  /// Takes a storage back.
  virtual void Put(const vcl::IPtr<IQvComStorage>& AStorage) = 0;

 protected:
  ~LocalStoragePool() = default;
};

/// What the application context answers the local storage pool through.
struct LocalStorageSource : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{398F240E-8809-4CE7-9175-983B96189526}");
  /// The pool, or none.
  virtual vcl::IPtr<LocalStoragePool> GetLocalStoragePool() = 0;

 protected:
  ~LocalStorageSource() = default;
};

/// The interface a shared storage object supports besides IQvComStorage; nothing of it is used.
struct IQvSharedComStorage : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{60E7A003-6E7B-442C-BAE7-CFFE99341B3F}");

 protected:
  ~IQvSharedComStorage() = default;
};

/// The class identifiers the application context's factory creates storages under.
inline constexpr vcl::TGUID CLSID_LocalComStorage = vcl::GuidOf("{6F6DC082-1FF4-11D1-8D57-B4B12E3D801B}");
inline constexpr vcl::TGUID CLSID_SharedComStorage = vcl::GuidOf("{7F6DC082-1FF4-11D1-8D57-B4B12E3D801B}");

}  // namespace backend
